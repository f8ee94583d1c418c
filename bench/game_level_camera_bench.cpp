// The level camera's share of a level frame: TouchCameraInput::Update in the building state (build
// view and the pinch check) and in the running state following a 20-part vehicle (lead, auto zoom,
// zoom and pan input, recentring, the fit), on the engine as the player starts it, without physics
// steps or rendering. The level frame's goal is 2 % of 16.67 ms (333 us) for all its game code.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "Classes/TouchInput.h"
#include "engine/camera/CameraClasses.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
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
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "bench/GameBenchEngine.h"
#include "game/GameScripts.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1280; }
    int32_t GetHeight() const override { return 720; }
};

class StepClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_now; }
    double m_now = 0.0;
};


// The script touches read the shell's touch table, as the player's start-up registers them.
void RegisterShellTouches()
{
    namespace icall = TorvoEngine::icall;
    icall::Register<icall::Id::Input_get_touchCount>([]() -> int32_t { return GetTouchCount(); });
    icall::Register<icall::Id::Input_INTERNAL_CALL_GetTouch>(
        [](int32_t index, TorvoEngine::Touch* out)
        {
            TouchRecord record{};
            GetTouch(index, &record);
            std::memcpy(out, &record, sizeof(record));
        });
}

BenchScreen g_screen;
StepClock g_clock;
int32_t g_state = 1;
Contraption* g_running = nullptr;
TouchCameraInput* g_camera = nullptr;
BasePart* g_driver = nullptr;
CameraLevelLink g_link;

// The engine as the player starts it, once, with a camera object under a 30 x 14 level and a running
// vehicle of a driver and 19 frames.
void StartLevel()
{
    static const bool s_started = []
    {
        gamebench::EngineStart start;
        start.physics = true;
        start.registerClasses = [] { RegisterCameraClassCallbacks(); };
        start.afterRuntime = &RegisterShellTouches;
        start.tags = {{20100, "Contraption"}};
        gamebench::StartEngine(start);
        TimeManager* time = GetTimeManagerPtr();
        time->SetClock(&g_clock);
        time->ResetTime(true);
        SetScreenManager(&g_screen);
        // Two clock steps give the frame a delta time of 1/60 s.
        for (int i = 0; i < 2; ++i)
        {
            g_clock.m_now += 1.0 / 60.0;
            time->Update();
        }

        Contraption* vehicle = PartFactory::CreateVehiclePrefab();
        for (int32_t i = 0; i < 20; ++i)
        {
            BasePart* part = PartFactory::CreatePartTemplate(i == 0 ? 10 : 5);
            part->get_gameObject()->SetActive(true);
            vehicle->PlacePart(i % 5, i / 5, part, false);
        }
        vehicle->AssembleForRun();
        g_running = vehicle;
        g_driver = vehicle->m_focusPart;

        g_link.gameState = [](CameraLevelLink::Level) { return g_state; };
        g_link.cameraLimits = [](CameraLevelLink::Level)
        { return LevelCameraLimits::Make(-15.0f, 7.0f, 30.0f, 14.0f); };
        g_link.runningContraption = [](CameraLevelLink::Level) { return g_running; };
        CameraLevelLink::s_link = &g_link;
        GameBehaviour::s_levelController = vehicle;

        // The game's input manager, as every level has one.
        const char* inputComponents[] = {"Transform", nullptr};
        reinterpret_cast<TorvoEngine::GameObject*>(
            Scripting::GetOrCreateScriptingObject(CreateGameObject("Input", inputComponents)))
            ->AddComponent<InputLockRegistry>();
        const char* components[] = {"Transform", "Camera", nullptr};
        ::GameObject* eye = CreateGameObject("Camera", components);
        g_camera = reinterpret_cast<TorvoEngine::GameObject*>(Scripting::GetOrCreateScriptingObject(eye))
                       ->AddComponent<TouchCameraInput>();
        g_camera->Start();
        return g_camera != nullptr && g_driver != nullptr;
    }();
    if (!s_started)
        std::abort();
}

void BM_CameraBuildingFrame(benchmark::State& state)
{
    StartLevel();
    g_state = 1;
    for (auto _ : state)
        g_camera->Update();
    state.counters["mode"] = static_cast<double>(g_camera->get_Mode());
    state.counters["size"] = g_camera->m_size;
}
BENCHMARK(BM_CameraBuildingFrame)->Unit(benchmark::kMicrosecond);

void BM_CameraFollowingFrame(benchmark::State& state)
{
    StartLevel();
    g_state = 6;
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 10.0f ? -10.0f : x + 0.05f;
        g_driver->get_transform()->set_position(TorvoEngine::Vector3{x, 0.0f, 0.0f});
        g_camera->Update();
    }
    state.counters["mode"] = static_cast<double>(g_camera->get_Mode());
    state.counters["x"] = g_camera->m_position.x;
}
BENCHMARK(BM_CameraFollowingFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
