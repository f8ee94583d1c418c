// The level: one frame of the level's game code, the input manager, the build screen and the level
// controller with its mode object, in the building state with a drag from the panel under way (the
// pointer moving over the grid) and in the running state following a 20-part vehicle (the timer and
// the key part's start distance), without physics or rendering. Goal: at most 2 % of a 16.67 ms
// frame (333 microseconds).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/camera/CameraClasses.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/player/ModuleInterfaces.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// The engine with the physics and camera classes and the level scene's tags.
void StartEngine()
{
    gamebench::EngineStart start;
    start.physics = true;
    start.registerClasses = [] { RegisterCameraClassCallbacks(); };
    start.tags = {{20100, "Contraption"},
                  {20101, LevelManager::kLevelTag},
                  {20102, LevelManager::kPreviewTag},
                  {20103, LevelGameMode::kRunObjectTag}};
    gamebench::StartEngine(start);
}

namespace TE = TorvoEngine;

struct Level
{
    LevelManager* level;
    BuildModeController* build;
    InputLockRegistry* input;
    DefaultLevelMode* mode;
    PartStockEntry* frames;
};

// The shell's pointer, held down and moving across the grid a pixel a frame.
TE::Vector3 g_mouse{};
void RegisterPointer()
{
    using TE::icall::Id;
    using TE::icall::Register;
    Register<Id::Input_get_touchCount>([]() -> int32_t { return 0; });
    Register<Id::Input_INTERNAL_get_mousePosition>([](TE::Vector3* out) { *out = g_mouse; });
    Register<Id::Input_GetMouseButton>([](int32_t button) -> bool { return button == 0; });
    Register<Id::Input_GetMouseButtonDown>([](int32_t) -> bool { return false; });
    Register<Id::Input_GetMouseButtonUp>([](int32_t) -> bool { return false; });
}

// A level with a 20 x 10 grid, a stock of 40 frames and a driver, and the build screen on it.
Level MakeLevel()
{
    Level l{};
    RegisterPointer();
    auto* camera = rt::NewObject<TE::GameObject>(RT_STR("Main Camera"));
    GameBehaviour::s_currentCamera = camera->AddComponent<TE::Camera>();
    l.input = rt::NewObject<TE::GameObject>(RT_STR("Input"))->AddComponent<InputLockRegistry>();
    Singleton<InputLockRegistry>::s_instance = l.input;
    // Waking, the level sets itself up with the standard mode.
    l.level = rt::NewObject<TE::GameObject>(RT_STR("Level"))->AddComponent<LevelManager>();
    l.mode = rt::Cast<DefaultLevelMode>(l.level->get_GameModeData());
    for (int32_t row = 0; row < 10; ++row)
        l.mode->m_gridMask->Add(0xFFFFF);
    l.build = rt::NewObject<TE::GameObject>(RT_STR("Build"))->AddComponent<BuildModeController>();
    l.level->m_buildModeController = l.build;
    l.build->m_contraption = PartFactory::CreateVehiclePrefab();
    l.mode->set_ContraptionProto(l.build->m_contraption);
    l.level->SetUpGrid(20, 10, -10, 9, 0, 0, 0);
    // The idle hint has had its one check (it reads progress only until then).
    l.build->m_idleHintDone = true;
    l.frames = l.build->AddEntry(PartFactory::CreatePartTemplate(5), 40);
    l.build->AddEntry(PartFactory::CreatePartTemplate(10), 1);
    return l;
}

void BM_LevelFrameBuildingWithADrag(benchmark::State& state)
{
    StartEngine();
    Level l = MakeLevel();
    l.level->set_GameState(LevelState::Building);
    l.build->m_inputDisabled = false;
    l.build->SelectFromPanel(l.frames);
    if (!l.build->IsDragging())
        state.SkipWithError("the drag did not start");
    int32_t frame = 0;
    for (auto _ : state)
    {
        g_mouse = TE::Vector3{static_cast<float>(frame++ % 400), 120.0f, 0.0f};
        l.input->Update();
        l.build->Update();
        l.level->Update();
    }
    if (!l.build->IsDragging())
        state.SkipWithError("the drag ended");
}
BENCHMARK(BM_LevelFrameBuildingWithADrag)->Unit(benchmark::kMicrosecond);

void BM_LevelFrameRunningA20PartVehicle(benchmark::State& state)
{
    StartEngine();
    Level l = MakeLevel();
    Contraption* running = PartFactory::CreateVehiclePrefab();
    for (int32_t i = 0; i < 20; ++i)
    {
        BasePart* part = PartFactory::CreatePartTemplate(i == 19 ? 10 : 5);
        part->get_gameObject()->SetActive(true);
        running->PlacePart(i % 5, i / 5, part, false);
    }
    l.mode->set_ContraptionRunning(running);
    l.level->set_GameState(LevelState::Running);
    for (auto _ : state)
    {
        l.input->Update();
        l.build->Update();
        l.level->Update();
    }
    state.counters["timerStarted"] = l.level->get_RunTimerStarted() ? 1 : 0;
}
BENCHMARK(BM_LevelFrameRunningA20PartVehicle)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (const rt::ManagedException& e)
    {
        std::fprintf(stderr, "%s: %s\n", rt::ClassGetFullName(e.GetClass()).c_str(), e.Message().c_str());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
