// The shipped player's start-up, frame and stop inside a benchmark process, for the benchmarks that run a
// sample's bundle as the player runs it headless: the data builder's bundle of the sample in a scratch
// folder (also the run's app root), the player's start-up stages on the OpenGL ES device (Mesa's software
// rasteriser on a surfaceless context) with a back buffer of the benchmark's size, the shell's game view
// and touch table on the headless back end, and display refreshes of 0.02 s of a stepped clock (one
// fixed step each) through the player loop. The device hands every presented frame to a sink that keeps
// the draw counters and, when asked for whole frames, the frame's centre colour.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/PlayerPrefsBindings.h"
#include "bench/BenchSmoke.h"
#include "Classes/TouchInput.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/PersistentManager.h"
#include "engine/player/FrameStats.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/GfxPlayerServices.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/GameObject.h"
#include "platform/appkit/Backend.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerTouchShellTestStartup.h"

namespace playerbench
{
using Clock = std::chrono::steady_clock;

inline double Now()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

inline double ThreadCpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

inline int EnvInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// The engine's console log, counted and dropped (the pilots' lines are written by themselves, not
// through it).
inline int g_LogRecords = 0;
inline int g_LogErrors = 0;
inline bool CountLogRecord(LogType type, const char*, va_list)
{
    ++g_LogRecords;
    if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
        ++g_LogErrors;
    return false;
}

inline std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

inline rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

template <class T> T* FindComponent(const char* objectName)
{
    TorvoEngine::GameObject* object = TorvoEngine::GameObject::Find(S(objectName));
    return TorvoEngine::Object::op_Implicit(object) ? object->GetComponent<T>() : nullptr;
}

inline double Percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, (size_t)(q * (double)(values.size() - 1) + 0.5));
    return values[index];
}

inline double PeakResidentMegabytes()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss / 1024.0;
}

// The CPU time of the software rasteriser's worker threads (Mesa names them "llvmpipe-N"), read through
// each thread's own CPU clock: the pixel work a frame hands them, which the main thread's CPU time leaves
// out. Find() looks the threads up once the device exists (none on a single processor).
struct RasteriserThreads
{
    std::vector<clockid_t> clocks;

    void Find()
    {
        clocks.clear();
        std::error_code code;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", code))
        {
            char name[32] = {};
            if (FILE* comm = std::fopen((task.path() / "comm").c_str(), "r"))
            {
                if (std::fgets(name, sizeof(name), comm) == nullptr)
                    name[0] = 0;
                std::fclose(comm);
            }
            if (std::strncmp(name, "llvmpipe-", 9) != 0)
                continue;
            // The kernel's per-thread scheduler clock of a thread id of this process.
            const pid_t tid = (pid_t)std::atoi(task.path().filename().c_str());
            clocks.push_back((clockid_t)((~(unsigned)tid << 3) | 6u));
        }
    }

    double Seconds() const
    {
        double total = 0;
        for (clockid_t clock : clocks)
        {
            timespec ts{};
            if (clock_gettime(clock, &ts) == 0)
                total += (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
        }
        return total;
    }
};

struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

struct Player
{
    std::string scratch;
    HeadlessTouchShell* shell = nullptr;
    TimeManager* time = nullptr;
    SteppedClock clock;
    uint64_t refresh = 0;
    std::string error;
};

struct PlayerOptions
{
    std::string sample; // the sample file the data builder makes the bundle of
    std::string scratchName = "torvo_player_bench";
    int32_t width = 1280, height = 720;
    bool wholeFrames = false; // the sink takes every presented frame whole
    int workers = -1;         // job workers (-1: the start-up's own choice)
    std::vector<std::string> overrides; // the data builder's "key=value" overrides of the sample's lines
};

// The player's frame sink: the draw counters of each frame (vertices, draw calls) and, when the frame came
// whole, its centre.
struct FrameSink
{
    bool wholeFrames = false;
    bool centreKept = false;
    uint8_t centre[4] = {};
    int64_t vertices = 0;
    int32_t drawCalls = 0;
    int32_t setPassCalls = 0;
    int32_t width = 0, height = 0;
};
inline FrameSink g_Sink;

inline PresentedFramePixels SinkPixels(void*)
{
    return g_Sink.wholeFrames ? PresentedFramePixels::kWhole : PresentedFramePixels::kNone;
}

inline void SinkFrame(const uint8_t* rgba, int32_t width, int32_t height, void*)
{
    const GfxDrawCounters& counters = GetGfxDevice().GetFrameStats().GetDrawCounters();
    g_Sink.vertices = counters.vertices;
    g_Sink.drawCalls = counters.calls;
    g_Sink.setPassCalls = counters.setPassCalls;
    g_Sink.centreKept = rgba != nullptr;
    if (rgba != nullptr)
        std::memcpy(g_Sink.centre, rgba + ((size_t)(height / 2) * (size_t)width + (size_t)(width / 2)) * 4,
                    4);
}

inline void SinkBackBufferSize(int32_t* width, int32_t* height)
{
    *width = g_Sink.width;
    *height = g_Sink.height;
}

// The centre of the last frame, read from the back buffer when the sink was handed no pixels.
inline uint32_t SinkCentre(GfxDeviceGLES& device)
{
    if (!g_Sink.centreKept && device.ReadPresentedFrame(device.BackBufferWidth() / 2,
                                                        device.BackBufferHeight() / 2, 1, 1, g_Sink.centre))
        g_Sink.centreKept = true;
    return ((uint32_t)g_Sink.centre[0] << 24) | ((uint32_t)g_Sink.centre[1] << 16) |
           ((uint32_t)g_Sink.centre[2] << 8) | g_Sink.centre[3];
}

// The player's start-up stages on the bundle's data, as the shell's launch runs them (the shell's touch
// bindings and player preferences before the runtime, the demo scripts as the script module), on the
// OpenGL ES device. The first scene is not loaded yet.
inline bool StartPlayer(Player& player, const PlayerOptions& options, const char* databuilder)
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string folder =
        (std::filesystem::temp_directory_path() / (options.scratchName + "_XXXXXX")).string();
    if (mkdtemp(folder.data()) == nullptr)
        return (player.error = "no scratch folder"), false;
    player.scratch = folder;
    setenv("TORVO_APP_ROOT", folder.c_str(), 1);
    std::string command = Quoted(databuilder) + " " + Quoted(options.sample) + " " + Quoted(folder);
    for (const std::string& line : options.overrides)
        command += " " + Quoted(line);
    command += " >" + Quoted(folder + "/databuilder.log") + " 2>&1";
    if (std::system(command.c_str()) != 0)
        return (player.error = "the data builder failed: " + command), false;
    const std::string data = folder + "/Data";
    PreInitializeEngine();
    RegisterScriptRuntimeModule("Assembly-CSharp", &InstallDemoScripts);
    InstallPlayerPrefsBindings();
    if (!StartEngineScriptRuntime((data + "/Managed").c_str()) || !InitializeEngine())
        return (player.error = "the engine did not start"), false;
    InitPersistentManager();
    if (!PlayerInitEngineNoGraphics(data, folder))
        return (player.error = "the bundle's settings did not load"), false;
    InstallGfxDeviceGLES();
    GfxDeviceGLESOptions device;
    g_Sink.width = options.width;
    g_Sink.height = options.height;
    g_Sink.wholeFrames = options.wholeFrames;
    device.backBufferSize = &SinkBackBufferSize;
    device.presentedFrame = &SinkFrame;
    device.presentedFramePixels = &SinkPixels;
    if (benchsmoke::Running())
        device.frameDrawn = &benchsmoke::FrameDrawn;
    SetGfxDeviceGLESOptions(device);
    // The start-up with graphics makes the job queue unless one exists.
    if (options.workers >= 0)
        CreateJobQueueWithWorkerCount((uint32_t)options.workers);
    if (CreateGfxDevice(kGfxCreateDirect) == nullptr || !PlayerInitEngineGraphics())
        return (player.error = "no OpenGL ES device"), false;
    // The device's frame steps in the player loop (begin, end, present), as the shell installs them.
    InstallGfxPlayerLoopServices();
    ResolveStaticVertexFormats();
    player.shell = StartHeadlessTouchShell(options.width, options.height);
    player.time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
    player.time->SetClock(&player.clock);
    player.time->ResetTime(true);
    player.time->SetMaximumDeltaTime(10.0f);
    player.time->SetFixedDeltaTime(0.02f);
    return true;
}

inline void StopPlayer(Player& player)
{
    if (player.time != nullptr)
        player.time->SetClock(nullptr);
    StopHeadlessTouchShell(player.shell);
    ReleaseSkyboxBuffers();
    PlayerStop(true);
    RemoveGfxPlayerLoopServices();
    DestroyGfxDevice();
    GetStaticCallbackList().RunDestroy();
    if (!player.scratch.empty())
        std::filesystem::remove_all(player.scratch);
}

// One display refresh: the back end's scripted touches due at it, the shell's touch table published
// (as the player's frame does first), then the player loop on a clock `seconds` further on (by default
// 0.02 s: one fixed step a refresh).
inline void Refresh(Player& player, double seconds = 0.02)
{
    player.shell->backend->RunScheduledAt(++player.refresh);
    PublishTouches();
    player.clock.now += seconds;
    PlayerLoop();
}

// The display link's interval for the scripts' target frame rate, as the shell's frame loop paces
// refreshes (1/30 s while no script asked for a rate).
inline double DisplayInterval()
{
    return 1.0 / (double)GetDisplayLinkFrameRate(GetTargetFrameRate());
}
} // namespace playerbench
