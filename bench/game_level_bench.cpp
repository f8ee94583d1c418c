// The level: one frame of the level's game code on the data builder's level road (samples/levelroad.txt:
// the level manager with its stock, grid and camera limits, the building screen, the level camera on
// the tagged main camera, the HUD panel and its counters, the game session, data and progress), loaded
// through the player's start-up stages and its first-scene load, with the app shell's game view and
// touch table on the headless back end, as the level road's end-to-end tests load it.
//
// Each iteration is one display refresh through the player loop (one fixed step of 0.02 s); its
// measured time is only the behaviour managers' script passes of that frame: the level manager and its
// mode, the building screen, the touch camera, the HUD panel (which has no per-frame method: its
// handlers run from the events the others send) and the scene's other scripts (the input manager, the
// session, the vehicle; the bundle's test probe is removed). The physics step, rendering (on the
// null device), the time and input steps and the shell's touch delivery run between the measured
// passes and are not measured.
//
// Two states:
// - building (state 1) with a drag under way: a finger pressed on the part panel's frame entry starts
//   the drag, then moves over the grid a few pixels a refresh and never lifts, so the dragged part's
//   looks, the cell under it and its highlight follow the finger every frame;
// - running (state 6): a 20-part vehicle (the driver and 19 frames from the level's part prefabs in a
//   5 x 4 block on the vehicle being built), then the play command, as the play button sends it: the
//   mode clones the vehicle, hides it and assembles the copy under the physics world. The copy falls
//   onto the level's slope and slides down it while the camera follows it; every 300 refreshes the
//   level goes back to building and plays again (not measured).
// Goal: at most 2 % of a 16.67 ms frame (333 microseconds); the `framePct` counter is that share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/TouchInput.h"
#include "bench/BenchMainWithSetup.h"
#include "bench/game_run_script_passes.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/PersistentManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/PartSelectorPanel.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/appkit/Backend.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace
{
namespace TE = TorvoEngine;
using TE::Vector3;

// The level is played in landscape on a 1334 x 750 screen, as in its end-to-end tests.
constexpr int32_t kWidth = 1334;
constexpr int32_t kHeight = 750;
constexpr double kStep = 0.02;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int32_t kFramesPerRun = 300;
// The drag's finger goes back and forth over the grid in this many refreshes each way.
constexpr int32_t kDragSweep = 60;

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "game_level_bench: %s\n", why.c_str());
    std::abort();
}

// The engine's console log: errors and exceptions go to standard error, the rest (the start-up's lines,
// unresolved script types) is counted and dropped, so that the figures stay readable.
int g_logRecords = 0;
bool FilterLog(LogType type, const char* format, va_list args)
{
    ++g_logRecords;
    if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
    {
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
    return false;
}

struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string PointText(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", x, y);
    return text;
}

template <class T> T* FindComponent(const char* objectName)
{
    TE::GameObject* object = TE::GameObject::Find(rt::StringNew(objectName));
    return TE::Object::op_Implicit(object) ? object->GetComponent<T>() : nullptr;
}

struct Level
{
    std::string scratch;
    HeadlessTouchShell* shell = nullptr;
    TimeManager* time = nullptr;
    SteppedClock clock;
    uint64_t refresh = 0;
    LevelManager* level = nullptr;
    BuildModeController* build = nullptr;
    DefaultLevelMode* mode = nullptr;
    TouchCameraInput* camera = nullptr;
    LevelHudPanel* hud = nullptr;
    // The drag's sweep: the refreshes it has run and its two ends in view points.
    int32_t dragFrame = 0;
    ak::Point dragFrom{}, dragTo{};
    // The run: its refreshes so far, the key part's start and its greatest distance from it in any run.
    int32_t runFrame = 0;
    int32_t plays = 0;
    Vector3 runStart{};
    float farthest = 0.0f;
};
Level* g_level = nullptr;

// One display refresh: the back end's scripted touches due at it reach the game view, the shell
// publishes the view's touches, then the player loop runs one frame on a clock 0.02 s further on.
void Refresh(Level& l, int n = 1)
{
    for (int i = 0; i < n; ++i)
    {
        l.shell->backend->RunScheduledAt(++l.refresh);
        PublishTouches();
        l.clock.now += kStep;
        PlayerLoop();
    }
}

void Script(Level& l, uint64_t at, const std::string& command)
{
    std::string error;
    if (!l.shell->backend->AddScript(std::to_string(at) + ":" + command, &error))
        Fail("the touch script was refused: " + error);
}

// The view point over a world point (the view's y grows downwards).
ak::Point ViewPointOf(const Level& l, Vector3 world)
{
    const Vector3 screen = TE::Camera::get_main()->WorldToScreenPoint(world);
    return ak::Point{screen.x, l.shell->height - screen.y};
}

// The view point where the finger holds a part dragged over the cell (x, y).
ak::Point CellPoint(const Level& l, int32_t x, int32_t y)
{
    const Vector3 origin = l.build->get_transform()->get_position();
    return ViewPointOf(l, Vector3{origin.x + (float)x, origin.y + (float)y, 0.0f} - l.build->m_dragOffset);
}

void SettleInBuilding(Level& l, int32_t from);

// Building with the vehicle cleared: from the preview with a tap, from a run by the level's
// back-to-building command.
void ToBuilding(Level& l)
{
    const int32_t from = l.level->get_GameState();
    if (l.level->get_GameState() == LevelState::PreviewStart)
        Script(l, l.refresh + 1, "tap 400 300");
    else if (l.level->get_GameState() != LevelState::PreviewFlight &&
             l.level->get_GameState() != LevelState::Building)
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
    SettleInBuilding(l, from);
    l.build->ClearContraption();
    // The cleared parts are destroyed at the end of the frame, before new ones go on.
    SettleInBuilding(l, from);
}

// Refreshes until the level is in building for two refreshes in a row. The idle hint the building
// screen opens is closed, as the player closes it; the mode's one-off prompt after a run (state 18) is
// left for building, as its dialog leaves it.
void SettleInBuilding(Level& l, int32_t from)
{
    for (int i = 0; i < 600; ++i)
    {
        if (l.level->get_GameState() == LevelState::Hint)
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
        else if (l.level->get_GameState() == LevelState::DailyPrompt)
            l.level->SetGameState(LevelState::Building);
        const bool building = l.level->get_GameState() == LevelState::Building;
        Refresh(l);
        if (building && l.level->get_GameState() == LevelState::Building)
            break;
    }
    if (l.level->get_GameState() != LevelState::Building)
        Fail("the level did not reach building from state " + std::to_string(from) + ": state " +
             std::to_string(l.level->get_GameState()));
}

// A drag that is under way ends: the finger lifts where it is.
void EndDrag(Level& l)
{
    if (!l.build->IsDragging())
        return;
    Script(l, l.refresh + 1, "lift 1");
    Refresh(l, 3);
}

// The finger goes down on the part panel's frame entry, whose press starts its drag.
void StartDrag(Level& l)
{
    ToBuilding(l);
    PartStockEntry* frames = l.build->FindEntry(5);
    PartSelectorPanel* panel = l.build->m_panel;
    if (frames == nullptr || !TE::Object::op_Implicit(panel))
        Fail("the building screen has no frame entry on a part panel");
    TE::GameObject* item = panel->GetItem(frames);
    if (!TE::Object::op_Implicit(item) || !item->get_activeInHierarchy())
        Fail("the part panel shows no frame entry");
    const ak::Point press = ViewPointOf(l, item->get_transform()->get_position());
    Script(l, l.refresh + 1, "touch 1 " + PointText(press.x, press.y));
    Refresh(l);
    if (!l.build->IsDragging())
        Fail("the press on the panel's frame entry started no drag");
    // Over the grid, from its top left cell to its bottom right one and back.
    l.dragFrom = CellPoint(l, -2, 2);
    l.dragTo = CellPoint(l, 2, 0);
    l.dragFrame = 0;
    Script(l, l.refresh + 1, "move 1 " + PointText(l.dragFrom.x, l.dragFrom.y));
    Refresh(l, 2);
}

// The next point of the sweep, moved to at the next refresh.
void MoveFinger(Level& l)
{
    const int32_t phase = l.dragFrame++ % (2 * kDragSweep);
    const double t = (phase < kDragSweep ? phase : 2 * kDragSweep - phase) / double(kDragSweep);
    Script(l, l.refresh + 1,
           "move 1 " + PointText(l.dragFrom.x + (l.dragTo.x - l.dragFrom.x) * t,
                                 l.dragFrom.y + (l.dragTo.y - l.dragFrom.y) * t));
}

// A 20-part vehicle on the vehicle being built and the play command.
void Play(Level& l)
{
    EndDrag(l);
    ToBuilding(l);
    PartStockEntry* driver = l.build->FindEntry(10);
    PartStockEntry* frame = l.build->FindEntry(5);
    if (driver == nullptr || frame == nullptr)
        Fail("the building screen has no driver and frame entries");
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = -2; x <= 2; ++x)
            l.build->PlacePart(x, y, (x == 0 && y == 0 ? driver : frame)->m_part);
    Contraption* proto = l.mode->get_ContraptionProto();
    if (!TE::Object::op_Implicit(proto) || proto->get_Parts()->get_Count() != 20)
        Fail("the vehicle being built does not hold 20 parts");
    // The vehicle's assembly and the level's frames draw random numbers; one seed makes every run alike.
    TE::Random::InitState(57);
    EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
    Refresh(l);
    Contraption* running = l.level->get_ContraptionRunning();
    if (l.level->get_GameState() != LevelState::Running || !TE::Object::op_Implicit(running) ||
        running == proto || running->get_Parts()->get_Count() != 20)
        Fail("the play command did not run a 20-part copy: state " +
             std::to_string(l.level->get_GameState()) + ", copy parts " +
             std::to_string(TE::Object::op_Implicit(running) ? running->get_Parts()->get_Count() : -1));
    l.runStart = running->FindPartOfType10()->get_transform()->get_position();
    l.runFrame = 0;
    ++l.plays;
}

// The player's start-up stages on the level road's bundle, as the shell's launch runs them (the shell's
// touch bindings before the runtime, the sample's scripts as the script module), on the null graphics
// device, then the shell, the first scene and the level's preview tapped away.
struct Setup
{
    Level level;

    Setup()
    {
        g_level = &level;
        Level& l = level;
        SetConsoleHook(&FilterLog);
        std::string folder = (std::filesystem::temp_directory_path() / "torvo_level_bench_XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            Fail("no scratch folder");
        l.scratch = folder;
        setenv("TORVO_APP_ROOT", folder.c_str(), 1);
        const std::string command = Quoted(TORVO_DATABUILDER) + " " + Quoted(TORVO_SAMPLES "/levelroad.txt") +
                                    " " + Quoted(folder) + " >" + Quoted(folder + "/databuilder.log") +
                                    " 2>&1";
        if (std::system(command.c_str()) != 0)
            Fail("the data builder failed: " + command);
        const std::string data = folder + "/Data";
        PreInitializeEngine();
        RegisterScriptRuntimeModule("Assembly-CSharp", &InstallDemoScripts);
        if (!StartEngineScriptRuntime((data + "/Managed").c_str()) || !InitializeEngine())
            Fail("the engine did not start");
        InitPersistentManager();
        if (!PlayerInitEngineNoGraphics(data, folder))
            Fail("the bundle's settings did not load");
        SetForceNullGfxDevice(true);
        if (CreateGfxDevice(kGfxCreateDirect) == nullptr || !PlayerInitEngineGraphics())
            Fail("no graphics device");
        ResolveStaticVertexFormats();
        l.shell = StartHeadlessTouchShell(kWidth, kHeight);
        l.time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
        l.time->SetClock(&l.clock);
        l.time->ResetTime(true);
        l.time->SetMaximumDeltaTime(10.0f);
        l.time->SetFixedDeltaTime(static_cast<float>(kStep));
        TE::Random::InitState(56);
        try
        {
            LoadFirstSceneEntry();
            Refresh(l);
            l.level = FindComponent<LevelManager>("Level");
            l.build = FindComponent<BuildModeController>("Building Screen");
            l.camera = FindComponent<TouchCameraInput>("Main Camera");
            l.hud = FindComponent<LevelHudPanel>("HUD Panel");
            if (l.level == nullptr || l.build == nullptr || l.camera == nullptr || l.hud == nullptr)
                Fail("the level road scene lacks its level, building screen, camera or HUD panel");
            // The bundle's probe (it prints every state change for the level road's tests) is no
            // part of the level's game code: it goes.
            TE::GameObject* probe = TE::GameObject::Find(rt::StringNew("Level Road Probe"));
            if (TE::Object::op_Implicit(probe))
                TE::Object::Destroy(probe);
            l.mode = rt::As<DefaultLevelMode>(l.level->get_GameModeData());
            if (l.mode == nullptr)
                Fail("the level made no standard mode");
            ToBuilding(l);
        }
        catch (const rt::ManagedException& e)
        {
            Fail(rt::ClassGetFullName(e.GetClass()) + ": " + e.Message());
        }
        gamebench::WrapScriptPasses();
    }

    ~Setup()
    {
        Level& l = level;
        if (l.time != nullptr)
            l.time->SetClock(nullptr);
        StopHeadlessTouchShell(l.shell);
        ReleaseSkyboxBuffers();
        PlayerStop(true);
        DestroyGfxDevice();
        GetStaticCallbackList().RunDestroy();
        if (!l.scratch.empty())
            std::filesystem::remove_all(l.scratch);
        SetConsoleHook(nullptr);
        std::printf(
            "engine log: %d records kept off the console (errors among them went to standard error)\n",
            g_logRecords);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;
};

// The share of a 16.67 ms frame that the measured passes took, per frame.
void ReportShare(benchmark::State& state, double seconds, int64_t frames)
{
    const double perFrame = frames > 0 ? seconds / static_cast<double>(frames) : 0.0;
    state.counters["framePct"] = 100.0 * perFrame / kFrameSeconds;
}

void BM_LevelFrameBuildingWithADrag(benchmark::State& state)
{
    Level& l = *g_level;
    if (l.level->get_GameState() != LevelState::Building || !l.build->IsDragging())
        StartDrag(l);
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        MoveFinger(l);
        gamebench::ScriptPasses().seconds = 0.0;
        Refresh(l);
        state.SetIterationTime(gamebench::ScriptPasses().seconds);
        seconds += gamebench::ScriptPasses().seconds;
        ++frames;
    }
    if (l.level->get_GameState() != LevelState::Building || !l.build->IsDragging())
        state.SkipWithError("the drag did not stay under way in building");
    ReportShare(state, seconds, frames);
    state.counters["highlighted"] = TE::Object::op_Implicit(l.build->m_highlightedCell) ? 1 : 0;
}
BENCHMARK(BM_LevelFrameBuildingWithADrag)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LevelFrameRunningA20PartVehicle(benchmark::State& state)
{
    Level& l = *g_level;
    if (l.level->get_GameState() != LevelState::Running)
        Play(l);
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (l.runFrame >= kFramesPerRun)
        {
            const Vector3 key =
                l.level->get_ContraptionRunning()->FindPartOfType10()->get_transform()->get_position();
            l.farthest = std::max(l.farthest, Vector3::Distance(key, l.runStart));
            Play(l);
        }
        gamebench::ScriptPasses().seconds = 0.0;
        Refresh(l);
        state.SetIterationTime(gamebench::ScriptPasses().seconds);
        seconds += gamebench::ScriptPasses().seconds;
        ++frames;
        ++l.runFrame;
    }
    Contraption* running = l.level->get_ContraptionRunning();
    if (l.level->get_GameState() != LevelState::Running || !TE::Object::op_Implicit(running))
    {
        state.SkipWithError("the level is not running its copy");
        return;
    }
    ReportShare(state, seconds, frames);
    // How far the key part came in a run of 300 frames (the farthest of the runs so far), and the
    // camera's mode (0: following the vehicle).
    state.counters["keyMoved"] = l.farthest;
    state.counters["cameraMode"] = static_cast<double>(l.camera->get_Mode());
    state.counters["cameraX"] = TE::Camera::get_main()->get_transform()->get_position().x;
    state.counters["timerStarted"] = l.level->get_RunTimerStarted() ? 1 : 0;
    state.counters["plays"] = l.plays;
}
BENCHMARK(BM_LevelFrameRunningA20PartVehicle)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
