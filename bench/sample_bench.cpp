// The sample level as the player runs it headless: the data builder's bundle of the level, the player's
// start-up stages on the OpenGL ES device (Mesa's software rasteriser on a surfaceless context) with a
// 1280 x 720 back buffer, the shell's game view and touch table on the headless back end, then 600
// display refreshes of 0.02 s (one fixed step each) through the player loop: the vehicle is built by
// touches on the building screen and run. Reports the frame time's median and 99th percentile, the
// shares of the frame spent in physics, culling, drawing and script updates (timed on the player loop's
// hook slots and the cameras' script callbacks, which wrap the engine's own functions), the level's load
// time (from the scene load request to the first presented frame) and the peak resident memory.
//
// The level is samples/dash.txt (TORVO_SAMPLE_BENCH_SAMPLE names another sample file, e.g.
// samples/drop.txt). A scene with an object "Pilot" (the demo scripts' pilot, as in dash) builds and runs
// its vehicle itself by touches and prints its lines; otherwise the benchmark drags the driver, the frame
// and the third part to cells (0, 0), (-1, 0) and (1, 0) and starts the run.
//
// The engine's console log (the start-up's lines, the device's capabilities, unresolved script types) is
// kept off standard output so that the figures stay readable; its record count (and errors among them)
// is printed after the run. TORVO_SAMPLE_BENCH_LOG=1 prints the log as it comes.
//
// TORVO_SAMPLE_BENCH_FRAMES changes the number of refreshes (e.g. for a profiler run); the refresh
// TORVO_SAMPLE_BENCH_PROFILED_FRAME (default 300) runs through ProfiledFrame, a function of its own, so
// that a profiler can collect that one frame (callgrind, with LP_NUM_THREADS=0 so that the rasteriser
// runs on the frame's thread: --collect-atstart=no '--toggle-collect=*ProfiledFrame*', the pattern
// matching the anonymous namespace's name of it).
//
// TORVO_SAMPLE_BENCH_WORKERS=N sizes the job queue (as the player's --job-workers does; by default it has
// one worker per processor but one). Physics is reported as its wall time per frame (physics_ms), the main
// thread's CPU time inside it (physics_main_cpu_ms), the time the main thread spent off its processor
// inside it, waiting runnable or asleep (physics_main_off_cpu_ms), and the CPU time the job workers spent
// inside the simulation slot, running the step or spinning for work (physics_worker_cpu_ms).
//
// The device hands every presented frame to a frame sink as the player installs one. By default the sink
// takes pixels as the player now asks for them (none per frame; the centre read once at the end);
// TORVO_SAMPLE_BENCH_WHOLE_FRAMES=1 makes it take every frame whole, the reference the player's frame
// time is compared with (run the two one after the other, in turns). The "sink_centre" counter is the
// last frame's centre colour, the same either way.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PlayerBenchSession.h"
#include "engine/camera/Camera.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
using namespace playerbench;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kDefaultFrames = 600;

// ---- Where the frame's time goes -------------------------------------------------------------------
// Every slot of the player loop's hook table holds a trampoline of its own while the run is measured:
// it notes the time on entry and exit, calls the module's function when the slot had one, and
// attributes the time between the previous slot's exit and its own entry to that pair of slots (the
// loop's own steps between them: script updates between 21 and 22, late updates between 28 and 45, ...).
struct Phases
{
    double slotSelf[kPlayerLoopHookCount] = {};
    double gap[kPlayerLoopHookCount][kPlayerLoopHookCount] = {};
    double cullStart = 0, renderStart = 0;
    double culling = 0, drawing = 0;
    int32_t lastExit = -1;
    double lastExitTime = 0;
    // CPU time of the main thread in the physics slots, and of the job workers in the simulation slot.
    double physicsMainCpu = 0, physicsWorkerCpu = 0;
};
Phases g_Phases;

// The job workers' CPU clocks, found by their thread name among the process's threads once the queue is
// made (a thread's CPU clock id is made from its thread id as the kernel defines it).
std::vector<clockid_t> g_WorkerClocks;
void FindWorkerClocks()
{
    g_WorkerClocks.clear();
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    while (const dirent* entry = readdir(tasks))
    {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0)
            continue;
        char path[64], name[32] = {};
        std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", tid);
        if (FILE* comm = std::fopen(path, "r"))
        {
            if (std::fgets(name, sizeof name, comm) != nullptr &&
                std::strncmp(name, "Worker Thread", 13) == 0)
                g_WorkerClocks.push_back((clockid_t)((~(unsigned)tid << 3) | 6));
            std::fclose(comm);
        }
    }
    closedir(tasks);
}

double WorkerCpuSeconds()
{
    double total = 0;
    for (clockid_t clock : g_WorkerClocks)
        total += ThreadCpuSeconds(clock);
    return total;
}

// The physics module's slots: the frozen-time hook, the poses written before the first fixed step, the
// 3D simulation, the 2D step, and the two interpolations (collision and trigger messages to scripts are
// sent from inside the simulation and count as physics).
constexpr int32_t kPhysicsSlots[] = {7, 10, 14, 15, 17, 18};
constexpr int32_t kSimulateSlot = 14;
constexpr bool IsPhysicsSlot(int32_t slot)
{
    for (int32_t s : kPhysicsSlots)
        if (s == slot)
            return true;
    return false;
}
PlayerLoopHook g_Original[kPlayerLoopHookCount] = {};
PlayerLoopHook g_Trampolines[kPlayerLoopHookCount] = {};

template <int Slot> void Trampoline()
{
    // The workers' clocks are read outside the slot's wall time, the main thread's inside it.
    double cpuEntry = 0, workersEntry = 0;
    if constexpr (Slot == kSimulateSlot)
        workersEntry = WorkerCpuSeconds();
    const double entry = Now();
    if (g_Phases.lastExit >= 0)
        g_Phases.gap[g_Phases.lastExit][Slot] += entry - g_Phases.lastExitTime;
    if constexpr (IsPhysicsSlot(Slot))
        cpuEntry = ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    if (g_Original[Slot] != nullptr)
        g_Original[Slot]();
    if constexpr (IsPhysicsSlot(Slot))
        g_Phases.physicsMainCpu += ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuEntry;
    const double exit = Now();
    if constexpr (Slot == kSimulateSlot)
        g_Phases.physicsWorkerCpu += WorkerCpuSeconds() - workersEntry;
    g_Phases.slotSelf[Slot] += exit - entry;
    g_Phases.lastExit = Slot;
    g_Phases.lastExitTime = exit;
}

template <int... Slots> void MakeTrampolines(std::integer_sequence<int, Slots...>)
{
    ((g_Trampolines[Slots] = &Trampoline<Slots>), ...);
}

bool IsDisplaySlot(int32_t slot)
{
    return slot == kPlayerLoopDisplayHookAfterCameras || slot == kPlayerLoopDisplayHookOverlay;
}

// Puts the trampolines in (again, when a module has set a slot since): called before every frame.
void WrapHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int32_t slot = 0; slot < kPlayerLoopHookCount; ++slot)
    {
        if (IsDisplaySlot(slot) || hooks.m_Slots[slot] == g_Trampolines[slot])
            continue;
        g_Original[slot] = hooks.m_Slots[slot];
        hooks.m_Slots[slot] = g_Trampolines[slot];
    }
}

void UnwrapHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int32_t slot = 0; slot < kPlayerLoopHookCount; ++slot)
        if (!IsDisplaySlot(slot) && hooks.m_Slots[slot] == g_Trampolines[slot])
            hooks.m_Slots[slot] = g_Original[slot];
}

// The cameras' script callbacks: culling runs from the camera's pre-cull to its pre-render callback
// (the culling jobs are waited for before the pre-render callback), drawing from pre-render to
// post-render (the render loop: render nodes, the forward loop, the device's draws).
CameraScriptCallbacks g_CameraCallbacks;
void PreCull(Camera& camera)
{
    g_Phases.cullStart = Now();
    if (g_CameraCallbacks.preCull != nullptr)
        g_CameraCallbacks.preCull(camera);
}
void PreRender(Camera& camera)
{
    if (g_CameraCallbacks.preRender != nullptr)
        g_CameraCallbacks.preRender(camera);
    g_Phases.renderStart = Now();
    g_Phases.culling += g_Phases.renderStart - g_Phases.cullStart;
}
void PostRender(Camera& camera)
{
    g_Phases.drawing += Now() - g_Phases.renderStart;
    if (g_CameraCallbacks.postRender != nullptr)
        g_CameraCallbacks.postRender(camera);
}

void WrapCameraCallbacks()
{
    CameraScriptCallbacks& callbacks = GetCameraScriptCallbacks();
    if (callbacks.preCull == &PreCull)
        return;
    g_CameraCallbacks = callbacks;
    callbacks.preCull = &PreCull;
    callbacks.preRender = &PreRender;
    callbacks.postRender = &PostRender;
}

void UnwrapCameraCallbacks()
{
    CameraScriptCallbacks& callbacks = GetCameraScriptCallbacks();
    if (callbacks.preCull == &PreCull)
        callbacks = g_CameraCallbacks;
}

double PhysicsSeconds(const Phases& p)
{
    double total = 0;
    for (int32_t slot : kPhysicsSlots)
        total += p.slotSelf[slot];
    return total;
}

// The script updates: the fixed updates (between the fixed step's first hooks and slot 11), the updates
// (between 21 and 22), the late updates (between 28 and 45), and the delayed calls of the frame pass
// that run the coroutines (between 22 and 23, and 32 and 30).
double ScriptSeconds(const Phases& p)
{
    return p.gap[9][11] + p.gap[10][11] + p.gap[21][22] + p.gap[28][45] + p.gap[22][23] + p.gap[32][30];
}

// The refresh a profiler collects, in a function of its own (not a tail call, so that the refresh
// runs inside it).
__attribute__((noinline)) void ProfiledFrame(Player& player)
{
    Refresh(player);
    asm volatile("" ::: "memory");
}

// ---- The building, by touches ----------------------------------------------------------------------
ak::Point ViewPointOf(const Player& player, Vector3 world)
{
    const Vector3 screen = TE::Camera::get_main()->WorldToScreenPoint(world);
    return ak::Point{screen.x, player.shell->height - screen.y};
}

std::string PointText(const ak::Point& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", p.x, p.y);
    return text;
}

// The building by touches, as LevelDropRunTests drags its parts: for each part the finger goes down
// over the panel, the panel's press starts the entry's drag, the finger moves to the cell in two steps
// (the part rides above the finger by the screen's drag offset) and lifts there, six refreshes in all.
// Once the third part is in, the level runs.
class Builder
{
public:
    Builder(Player& player, LevelManager* level, BuildModeController* build)
        : m_player(player), m_level(level), m_build(build)
    {
    }

    // Before a refresh: the next drag's press, when the building screen waits for one.
    void BeforeRefresh()
    {
        if (m_pending == 0 && m_drag < 3 && m_level->get_GameState() == LevelState::Building &&
            m_build->m_touchMode)
        {
            m_player.shell->backend->AddScript(std::to_string(m_player.refresh + 1) + ":touch 1 " +
                                               PointText(Panel()));
            m_pending = 6;
        }
    }

    // After a refresh: the drag's moves and lift once its press arrived; the run once the parts are in.
    void AfterRefresh(int frame)
    {
        if (m_pending == 0)
            return;
        if (m_pending == 6)
        {
            m_build->SelectFromPanel(m_build->m_entries->get_Item(m_drag));
            const Vector3 origin = m_build->get_transform()->get_position();
            const Vector3 cell{origin.x + (float)kCells[m_drag][0], origin.y + (float)kCells[m_drag][1],
                               0.0f};
            const ak::Point target = ViewPointOf(m_player, cell - m_build->m_dragOffset);
            const ak::Point middle{(Panel().x + target.x) / 2, (Panel().y + target.y) / 2};
            const uint64_t k = m_player.refresh;
            m_player.shell->backend->AddScript(std::to_string(k + 2) + ":move 1 " + PointText(middle) + ";" +
                                               std::to_string(k + 3) + ":move 1 " + PointText(target) + ";" +
                                               std::to_string(k + 4) + ":lift 1");
        }
        if (--m_pending == 0 && ++m_drag == 3)
        {
            // Assembly and the level draw random numbers: the run starts from a fixed seed.
            TE::Random::InitState(57);
            m_level->SetGameState(LevelState::Running);
            m_runStart = frame;
        }
    }

    int RunStart() const { return m_runStart; }

private:
    static constexpr int32_t kCells[3][2] = {{0, 0}, {-1, 0}, {1, 0}};
    ak::Point Panel() const { return ak::Point{m_player.shell->width - 40.0, m_player.shell->height - 40.0}; }

    Player& m_player;
    LevelManager* m_level;
    BuildModeController* m_build;
    int m_drag = 0;
    int m_pending = 0;
    int m_runStart = -1;
};

void BM_SampleLevel(benchmark::State& state)
{
    static bool s_Ran = false;
    if (s_Ran)
    {
        state.SkipWithError("one run per process: the engine starts once");
        return;
    }
    s_Ran = true;
    MakeTrampolines(std::make_integer_sequence<int, kPlayerLoopHookCount>());
    const int frames = std::max(1, EnvInt("TORVO_SAMPLE_BENCH_FRAMES", kDefaultFrames));
    const int profiled = EnvInt("TORVO_SAMPLE_BENCH_PROFILED_FRAME", 300);
    const bool quiet = EnvInt("TORVO_SAMPLE_BENCH_LOG", 0) == 0;
    if (quiet)
        SetConsoleHook(&CountLogRecord);
    for (auto _ : state)
    {
        Player player;
        const char* sample = std::getenv("TORVO_SAMPLE_BENCH_SAMPLE");
        PlayerOptions options;
        options.sample = sample != nullptr && *sample != '\0' ? sample : TORVO_SAMPLES "/dash.txt";
        options.scratchName = "torvo_sample_bench";
        options.width = kWidth;
        options.height = kHeight;
        options.wholeFrames = EnvInt("TORVO_SAMPLE_BENCH_WHOLE_FRAMES", 0) != 0;
        options.workers = EnvInt("TORVO_SAMPLE_BENCH_WORKERS", -1);
        const bool started = StartPlayer(player, options, TORVO_DATABUILDER);
        FindWorkerClocks();
        if (!started)
        {
            state.SkipWithError(player.error.c_str());
            return;
        }
        // The level: the scene load request, then refreshes until the device presented the first frame.
        TE::Random::InitState(57);
        auto* device = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice());
        const double loadStart = Now();
        LoadFirstSceneEntry();
        while (device != nullptr && device->PresentedFrameCount() == 0 && player.refresh < 100)
            Refresh(player);
        const double loadSeconds = Now() - loadStart;
        if (GameSession::IsInstantiated())
            GameSession::get_Instance()->m_mode = 4;
        LevelManager* level = FindComponent<LevelManager>("Level");
        BuildModeController* build = FindComponent<BuildModeController>("Build Screen");
        if (level == nullptr || build == nullptr || device == nullptr)
        {
            StopPlayer(player);
            state.SkipWithError("the level did not load");
            return;
        }

        // The level opens on its intro; without a pilot the building screen is where the run starts (as
        // LevelDropRunTests starts it).
        const bool piloted = TE::Object::op_Implicit(TE::GameObject::Find(S("Pilot")));
        if (!piloted && level->get_GameState() != LevelState::Building)
            level->SetGameState(LevelState::Building);

        std::vector<double> frameSeconds;
        frameSeconds.reserve((size_t)frames);
        g_Phases = Phases();
        WrapCameraCallbacks();
        int goalStep = -1;
        GoalTrigger* goal = FindComponent<GoalTrigger>("Goal");
        Builder builder(player, level, build);
        int runStart = -1;
        const uint64_t first = player.refresh;
        for (int f = 0; f < frames; ++f)
        {
            if (!piloted)
                builder.BeforeRefresh();
            WrapHooks();
            g_Phases.lastExit = -1;
            const double start = Now();
            if (player.refresh + 1 == first + (uint64_t)profiled)
                ProfiledFrame(player);
            else
                Refresh(player);
            frameSeconds.push_back(Now() - start);
            if (!piloted)
                builder.AfterRefresh(f);
            else if (runStart < 0 && level->get_GameState() == LevelState::Running)
                runStart = f;
            // The goal's step counts from the run's start: the refresh that started it (one fixed step per
            // refresh), the benchmark's own or, when piloted, the first one that left the level running.
            if (goalStep < 0 && TE::Object::op_Implicit(goal) && goal->get_Reached())
                goalStep = f - std::max(piloted ? runStart : builder.RunStart(), 0);
        }
        UnwrapHooks();
        UnwrapCameraCallbacks();

        double total = 0;
        for (double s : frameSeconds)
            total += s;
        const Phases& p = g_Phases;
        const int32_t parts = TE::Object::op_Implicit(build->m_contraption)
                                  ? build->m_contraption->get_Parts()->get_Count()
                                  : 0;
        state.SetIterationTime(total);
        state.counters["frames"] = (double)frameSeconds.size();
        state.counters["frame_median_ms"] = Percentile(frameSeconds, 0.5) * 1e3;
        state.counters["frame_p99_ms"] = Percentile(frameSeconds, 0.99) * 1e3;
        state.counters["physics_pct"] = 100.0 * PhysicsSeconds(p) / total;
        // Physics per frame in milliseconds (the mean), the figure its budget is set in.
        state.counters["physics_ms"] = PhysicsSeconds(p) * 1e3 / (double)frameSeconds.size();
        const double perFrameMs = 1e3 / (double)frameSeconds.size();
        state.counters["physics_main_cpu_ms"] = p.physicsMainCpu * perFrameMs;
        state.counters["physics_main_off_cpu_ms"] = (PhysicsSeconds(p) - p.physicsMainCpu) * perFrameMs;
        state.counters["physics_worker_cpu_ms"] = p.physicsWorkerCpu * perFrameMs;
        state.counters["workers"] = (double)GetJobQueueThreadCount();
        state.counters["culling_pct"] = 100.0 * p.culling / total;
        state.counters["drawing_pct"] = 100.0 * p.drawing / total;
        state.counters["scripts_pct"] = 100.0 * ScriptSeconds(p) / total;
        // The device's present (the frame's end and the swap onto the shell's surface) and the renderer
        // scene's end of frame, between slots 46 and 47.
        state.counters["present_pct"] = 100.0 * p.gap[46][47] / total;
        state.counters["load_ms"] = loadSeconds * 1e3;
        state.counters["peak_rss_mb"] = PeakResidentMegabytes();
        state.counters["goal_step"] = goalStep;
        state.counters["parts"] = parts;
        state.counters["whole_frames"] = g_Sink.wholeFrames ? 1 : 0;
        state.counters["sink_centre"] = (double)SinkCentre(*device);
        std::printf(
            "sample level: %zu refreshes at %dx%d (%d x %d back buffer), %d parts placed%s, run from refresh "
            "%d, goal at step %d\n",
            frameSeconds.size(), kWidth, kHeight, device->BackBufferWidth(), device->BackBufferHeight(),
            parts, piloted ? " by the pilot" : "", piloted ? runStart : builder.RunStart(), goalStep);
        StopPlayer(player);
        if (quiet)
            std::printf("engine log: %d records kept off the console, %d of them errors "
                        "(TORVO_SAMPLE_BENCH_LOG=1 prints them)\n",
                        g_LogRecords, g_LogErrors);
    }
}
BENCHMARK(BM_SampleLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
