// torvo_player: the player program. It starts from a bundle folder holding "Data" (--bundle, else
// $TORVO_BUNDLE, else the program's folder) and hands its command line to the shell, which runs the
// engine's start-up; it runs headless for a number of display refreshes (--frames, default 300) or in a
// window (--window, also ended by --frames; headless when no window can be opened). --script
// "<refresh>:<command>;..." gives the headless run scripted lifecycle and touch events (resign,
// activate, background, ...); --check-builtins loads a few built-in resources after the start-up with
// graphics; --null-gfx runs on the null graphics device; --gfx-plugin-probe registers a native plug-in
// that finds the graphics interface by its identifier and prints the device events it receives;
// --write-frames DIR writes every presented frame as a PNG, --last-frame FILE the last one; when frames were
// presented, the stop prints a line of the last one (draw calls, SetPass calls, vertices, centre colour).
// Graphics run on the OpenGL ES device (headless on a surfaceless context), "-batchmode" included; --gfx
// metal runs them on the Metal device over the OpenGL ES-backed Metal layer.
// --job-workers N sizes the job queue; --capture-audio FILE.wav mixes the sound on the kit's capture
// output at the pace of the player's clock and writes it as 16-bit WAV when the player stops. A sample
// level's pilot that did not see its run to the goal makes the exit code 1. The options are in
// PlayerOptions.h; --help prints them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Classes/GfxDeviceEvents.h"
#include "Classes/Keyboard.h"
#include "Classes/NativeMessageQueue.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ProgressWatchdog.h"
#include "Classes/Sensors.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/Screenshot.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoMain.h"
#include "Classes/TorvoView.h"
#include "Nimbrel/source/analytics/Analytics.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceStats.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gi/GITextureDebugView.h"
#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIState.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/objects/Object.h"
#include "engine/particles/ParticleStateHash.h"
#include "engine/interfaces/GUIEventManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/MousePresence.h"
#include "engine/player/PlatformInfo.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "game/audio/InternetReachability.h"
#include "game/services/NativeAchievementReporter.h"
#include "game/services/ServerClock.h"
#include "game/ui/SceneLoader.h"
#include "game/vehicle/screens/StartupSequence.h"
#include "platform/runtime/RegistrationList.h"
#include "platform/runtime/lib/Time.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/ads/TorvoAds.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Sdl.h"
#include "platform/appkit/StopSignals.h"
#include "platform/appkit/UIKit.h"
#include "platform/gles/EAGL.h"
#include "tools/imagediff/ImageDiff.h"
#include "tools/player/CakeRacePilot.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/GUIProbe.h"
#include "tools/player/GamePilot.h"
#include "tools/player/InputProbe.h"
#include "tools/player/TextSizeCheck.h"
#include "tools/player/NetworkPilot.h"
#include "tools/player/PlayerOptions.h"
#include "tools/player/SampleLevelPilot.h"
#include "tools/player/ScreenFramesProbe.h"
#include "tools/player/SdkPayment.h"
#include "tools/player/SdkTimeService.h"
#include "tools/player/ServicesStartup.h"
#include "tools/player/TapCheck.h"
#include "tools/player/WebPilot.h"

namespace
{
bool s_CheckBuiltins = false;
bool s_Windowed = false;
bool s_GfxPluginProbe = false;
// --gi-debug TYPE (negative: none).
int32_t s_GIDebugType = -1;
// The back end whose clock --capture-audio follows and whose refreshes TORVO_DRAWN_FRAMES counts (owned by
// the shell once the player runs).
ak::Backend* s_Backend = nullptr;
int32_t s_JobWorkers = -1;
PlayerEngineHooks s_EngineHooks;

// The probe plug-in: it looks the graphics interface up by identifier when it loads, as a native
// plug-in does, and prints each device event with the renderer the interface reports.
GraphicsPluginInterface* s_ProbeGraphics = nullptr;

void ProbeDeviceEvent(int32_t event)
{
    std::printf("GfxPluginProbe: device event %d, renderer %d\n", event, s_ProbeGraphics->GetRenderer());
    std::fflush(stdout);
    if (event == kPluginGfxDeviceEventShutdown)
        s_ProbeGraphics->UnregisterDeviceEventCallback(&ProbeDeviceEvent);
}

void ProbeLoad()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    s_ProbeGraphics =
        registry != nullptr
            ? static_cast<GraphicsPluginInterface*>(registry->GetInterface(kGraphicsPluginInterfaceGUID))
            : nullptr;
    if (s_ProbeGraphics == nullptr)
    {
        std::printf("GfxPluginProbe: the graphics interface is not registered\n");
        return;
    }
    std::printf("GfxPluginProbe: found the graphics interface, renderer %d\n",
                s_ProbeGraphics->GetRenderer());
    s_ProbeGraphics->RegisterDeviceEventCallback(&ProbeDeviceEvent);
}

// The plug-in loads before the device exists, so it sees the device's initialise event.
bool CreateGfxDeviceWithPlugins()
{
    if (s_GfxPluginProbe)
    {
        NativePluginEntry probe;
        probe.load = &ProbeLoad;
        RegisterNativePlugin("GfxPluginProbe", "", probe);
    }
    return s_EngineHooks.createGfxDevice();
}

// Loads a few rows of the default resource file and says what came back (--check-builtins).
void CheckBuiltinResources()
{
    const std::pair<int32_t, const char*> rows[] = {
        {kBuiltinMaterialClassID, "Arial.ttf"},
        {kBuiltinMonoScriptClassID, "GUISkin"},
        {kBuiltinMonoScriptClassID, "DeveloperConsole"},
        {kBuiltinMeshClassID, "Cube.fbx"},
        {kBuiltinShaderClassID, "Internal-ErrorShader.shader"},
    };
    for (const auto& [classID, name] : rows)
    {
        Object* object = GetBuiltinResourceManager().GetResource(classID, name);
        std::printf("Built-in resource %s: %s\n", name,
                    object != nullptr ? Object::ClassIdToName(object->GetClassID()) : "none");
    }
}

// The rendering size of the screen the device's back buffer takes.
// Until the shell feeds the screen manager, the main screen's size in pixels.
void ScreenRenderingSize(int32_t* width, int32_t* height)
{
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetWidth() > 0)
    {
        *width = screen->GetWidth();
        *height = screen->GetHeight();
        return;
    }
    if (std::shared_ptr<ak::Screen> main = ak::Screen::Main())
    {
        *width = static_cast<int32_t>(main->boundsSize.width * main->scale + 0.5);
        *height = static_cast<int32_t>(main->boundsSize.height * main->scale + 0.5);
    }
}

// --write-frames: each presented frame as frame-NNNNN.png in the folder (NNNNN: the frame's number among
// the presented frames, from 0), or with TORVO_DRAWN_FRAMES=stored each drawn one.
std::string s_FrameFolder;
int32_t s_FramesWritten = 0;
int64_t s_FramesPresented = 0;
void WritePresentedFrame(const uint8_t* rgba, int32_t width, int32_t height)
{
    imagediff::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05lld.png", (long long)(s_FramesPresented - 1));
    std::string error;
    // Fast: a run writes every frame it presents, and the checks read a few of them once; the default
    // filters and compression took as long as drawing the frame.
    if (imagediff::WritePng(s_FrameFolder + "/" + name, image, &error, true))
        ++s_FramesWritten;
    else if (s_FramesWritten >= 0)
    {
        std::fprintf(stderr, "torvo_player: --write-frames: %s\n", error.c_str());
        s_FramesWritten = -1; // said once
    }
}

// The last presented frame: the device's draw counters of that frame and the colour at its centre for
// the summary line when the player stops, and its pixels for --last-frame. Only --write-frames needs the
// pixels of every frame; otherwise the device hands over none, and the centre (or, with --last-frame, the
// whole frame) is read once from the back buffer when the player stops.
struct LastFrame
{
    bool presented = false;
    bool drawn = true;       // not a frame TORVO_DRAWN_FRAMES=stored left undrawn
    bool pixelsKept = false; // centre and image are those of the last presented frame
    GfxDrawCounters counters;
    uint8_t centre[4] = {0, 0, 0, 0};
    imagediff::Image image;
};
LastFrame s_LastFrame;
bool s_MetalAsked = false; // --gfx metal
std::string s_LastFramePath;

bool s_FrameLeftUndrawn = false; // the frame begun last leaves out its draws (TORVO_DRAWN_FRAMES=stored)

PresentedFramePixels PresentedFramePixelsWanted(void*)
{
    return s_FrameFolder.empty() || s_FrameLeftUndrawn ? PresentedFramePixels::kNone
                                                       : PresentedFramePixels::kWhole;
}

// TORVO_DRAWN_FRAMES=stored (runs whose checks look at a few frames: the frame scenarios, the window
// legs): the back buffer is drawn only in the frames whose picture is taken, a screenshot's (the screen
// frames probe's, --screenshot's, a script's) and the run's last, its stop asked for in the frame or the
// frame limit reached (--last-frame and the summary's centre read it). The others run every script,
// layout and render pass and set every draw's state, without the rasteriser's work. A run that ends
// otherwise (Escape, a signal, a failed pilot) ends on a frame that was not drawn. The Metal device leaves
// out its draws into the back buffer the same way; behind the render thread the main thread decides.
// With --write-frames (the level scenarios' pictures, which name their frames by the pilot's lines "... in
// frame F" and by number) the frames written are the drawn ones: those TORVO_WRITTEN_FRAMES lists (numbers
// from 1, as the pilots count) and every frame in whose updates the run printed a line on its standard
// output, as the pilots' runs observe it (a line about frame F printed after that frame began finds no
// picture of it, and its check fails on the missing file).
bool s_DrawStoredFramesOnly = false;
std::set<int64_t> s_WrittenFrames;
std::atomic<int64_t> s_OutputLines{0}; // the lines the run wrote on its standard output (WatchOutputLine)
int64_t s_OutputLinesAtFrameStart = 0;

// Whether the run wrote a line on its standard output since the last frame began: what it wrote is passed
// on at once, so the lines observed are all of them.
bool OutputSinceLastFrame()
{
    std::fflush(stdout);
    const int64_t lines = s_OutputLines.load();
    const bool grew = lines > s_OutputLinesAtFrameStart;
    s_OutputLinesAtFrameStart = lines;
    return grew;
}
int64_t s_FrameLimit = -1;
int64_t s_FramesDrawn = 0, s_FramesBegun = 0;

bool FrameWanted()
{
    if (!s_DrawStoredFramesOnly || IsScreenshotPending())
        return true;
    if (!s_FrameFolder.empty() && (OutputSinceLastFrame() || s_WrittenFrames.count(s_FramesBegun + 1) > 0))
        return true;
    const InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->ShouldQuit())
        return true;
    if (s_Backend == nullptr || s_FrameLimit <= 0)
        return false;
    // The run's last frame: the display link fires once every interval refreshes (2 at 30 frames a
    // second), so no later frame begins when the next firing lies past the limit.
    const TorvoAppController* controller = GetAppController();
    const ak::DisplayLink* link = controller != nullptr ? controller->displayLink() : nullptr;
    const int64_t interval = link != nullptr ? link->FrameInterval() : 1;
    return static_cast<int64_t>(s_Backend->PilotRefreshes()) + interval > s_FrameLimit;
}

// Behind the render-thread client the real device begins each frame on the render thread, when the main
// thread may have gone on into the next frame's updates and lines: the main thread answers when the client
// records the frame's begin (RecordFrameDrawn), and the device takes the answers in the order of the
// frames. Otherwise the device asks on the main thread itself.
std::mutex s_FrameAnswersMutex;
std::deque<bool> s_FrameAnswers;

bool AnswerFrameDrawn()
{
    const bool drawn = FrameWanted();
    ++s_FramesBegun;
    s_FramesDrawn += drawn ? 1 : 0;
    return drawn;
}

void RecordFrameDrawn()
{
    const bool drawn = AnswerFrameDrawn();
    std::lock_guard<std::mutex> lock(s_FrameAnswersMutex);
    s_FrameAnswers.push_back(drawn);
}

bool FrameDrawn(void*)
{
    std::optional<bool> recorded;
    {
        std::lock_guard<std::mutex> lock(s_FrameAnswersMutex);
        if (!s_FrameAnswers.empty())
        {
            recorded = s_FrameAnswers.front();
            s_FrameAnswers.pop_front();
        }
    }
    const bool drawn = recorded.has_value() ? *recorded : AnswerFrameDrawn();
    s_FrameLeftUndrawn = !drawn;
    return drawn;
}

void KeepLastFramePixels(const uint8_t* rgba, int32_t width, int32_t height)
{
    const size_t centre = (static_cast<size_t>(height / 2) * static_cast<size_t>(width) + width / 2) * 4;
    std::copy(rgba + centre, rgba + centre + 4, s_LastFrame.centre);
    if (!s_LastFramePath.empty())
    {
        s_LastFrame.image.width = width;
        s_LastFrame.image.height = height;
        s_LastFrame.image.rgba.assign(rgba,
                                      rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    }
    s_LastFrame.pixelsKept = true;
}

// TORVO_FRAME_TIMES=N: the stop prints the mean time between the last N presented frames (1 to 10000),
// by the wall clock and by the process's CPU clock (every thread's), for measuring what a screen costs:
// a headless run presents as fast as it draws.
int32_t s_FrameTimesWanted = 0;
std::vector<std::pair<double, double>> s_FrameTimes; // (wall s, CPU s) at each present, a ring
int64_t s_FrameTimesTaken = 0;

void TakeFrameTime()
{
    if (s_FrameTimesWanted <= 0)
        return;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const size_t ring = static_cast<size_t>(s_FrameTimesWanted) + 1;
    if (s_FrameTimes.size() < ring)
        s_FrameTimes.resize(ring);
    s_FrameTimes[static_cast<size_t>(s_FrameTimesTaken % static_cast<int64_t>(ring))] = {
        wall, static_cast<double>(cpu.tv_sec) + 1e-9 * static_cast<double>(cpu.tv_nsec)};
    ++s_FrameTimesTaken;
}

void ReportFrameTimes()
{
    if (s_FrameTimesWanted <= 0)
        return;
    const int64_t ring = static_cast<int64_t>(s_FrameTimesWanted) + 1;
    const int64_t spans = std::min<int64_t>(s_FrameTimesTaken - 1, s_FrameTimesWanted);
    if (spans < 1)
    {
        std::printf("Frame time: fewer than two frames presented\n");
        return;
    }
    const auto& last = s_FrameTimes[static_cast<size_t>((s_FrameTimesTaken - 1) % ring)];
    const auto& first = s_FrameTimes[static_cast<size_t>((s_FrameTimesTaken - 1 - spans) % ring)];
    std::printf("Frame time: %.2f ms by the wall clock, %.2f ms of CPU, mean of the last %lld frames\n",
                1000.0 * (last.first - first.first) / static_cast<double>(spans),
                1000.0 * (last.second - first.second) / static_cast<double>(spans), (long long)spans);
}

void OnPresentedFrame(const uint8_t* rgba, int32_t width, int32_t height, void*)
{
    TakeFrameTime();
    s_LastFrame.presented = true;
    s_LastFrame.drawn = !s_FrameLeftUndrawn;
    ++s_FramesPresented;
    if (IsGfxDevice())
        s_LastFrame.counters = GetRealGfxDevice().GetFrameStats().GetDrawCounters();
    s_LastFrame.pixelsKept = false;
    if (rgba == nullptr)
        return;
    KeepLastFramePixels(rgba, width, height);
    if (!s_FrameFolder.empty())
        WritePresentedFrame(rgba, width, height);
}

// The pixels of the last presented frame when no hand-over carried them: the whole frame for
// --last-frame, else only its centre. Both devices keep the last presented frame for this read.
template <class Device>
void ReadLastFramePixels(Device& device)
{
    if (!s_LastFrame.presented || s_LastFrame.pixelsKept || !s_LastFrame.drawn)
        return;
    const int32_t width = device.BackBufferWidth();
    const int32_t height = device.BackBufferHeight();
    if (!s_LastFramePath.empty())
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (device.ReadPresentedFrame(0, 0, width, height, rgba.data()))
            KeepLastFramePixels(rgba.data(), width, height);
    }
    else if (device.ReadPresentedFrame(width / 2, height / 2, 1, 1, s_LastFrame.centre))
        s_LastFrame.pixelsKept = true;
    if (!s_LastFrame.pixelsKept)
        std::fprintf(stderr, "torvo_player: the back buffer no longer holds the last presented frame\n");
}

// The canvases' work over the run, when it had canvases: batch builds and the frames that started any,
// the last frame's builds and drawn batches, and the UI library's layout and graphic rebuilds (a frame
// where nothing changed builds and rebuilds nothing).
void ReportCanvasWork()
{
    const UI::CanvasRunCounts& canvas = UI::GetCanvasRunCounts();
    if (canvas.frames == 0)
        return;
    const guisystem::RebuildRunCounts& rebuilt = guisystem::GetRebuildRunCounts();
    std::printf("Canvas batches: %lld builds in %lld of %lld frames, the last frame %lld builds and %lld "
                "batches drawn\n",
                (long long)canvas.builds, (long long)canvas.framesWithBuilds, (long long)canvas.frames,
                (long long)canvas.frameBuilds, (long long)canvas.frameBatches);
    std::printf("Canvas rebuilds: %lld layout and %lld graphic in %lld of %lld runs, the last run %lld layout "
                "and %lld graphic\n",
                (long long)rebuilt.layoutRebuilds, (long long)rebuilt.graphicRebuilds,
                (long long)rebuilt.runsWithRebuilds, (long long)rebuilt.runs, (long long)rebuilt.lastLayoutRebuilds,
                (long long)rebuilt.lastGraphicRebuilds);
}

// The summary of the last presented frame, and --last-frame's file.
void ReportLastFrame()
{
    if (!s_LastFrame.presented)
        return;
    ReportFrameTimes();
    // Behind the client the real device counts the draws and the client the passes and shadow casters of
    // the main thread's render loops: the summary takes each from where it is counted.
    GfxDrawCounters c = s_LastFrame.counters;
    if (const auto* client = dynamic_cast<const GfxDeviceClient*>(&GetGfxDevice()))
    {
        c.setPassCalls += client->GetPresentedFrameCounters().setPassCalls;
        c.shadowCasters += client->GetPresentedFrameCounters().shadowCasters;
    }
    // Procedural materials, when the run had any: what was generated and what came from the output cache.
    const SubstanceRunCounts& procedural = GetSubstanceRunCounts();
    if (procedural.outputsUploaded.load() > 0)
        std::printf("Procedural materials: %d outputs uploaded, %d read from the output cache, %d kit "
                    "computations\n",
                    procedural.outputsUploaded.load(), procedural.outputsFromCache.load(),
                    procedural.kitComputations.load());
    // Skinned meshes the device skinned, when the run had any.
    const GPUSkinningCounts& skinned = GetGPUSkinningCounts();
    if (skinned.skinnings > 0)
        std::printf("GPU skinning: %lld skinnings of %lld vertices on the device\n",
                    (long long)skinned.skinnings, (long long)skinned.vertices);
    if (!s_LastFrame.drawn)
    {
        std::printf("Last frame: %d draw calls, %d SetPass calls, %lld vertices, not drawn "
                    "(TORVO_DRAWN_FRAMES)\n",
                    c.calls, c.setPassCalls, (long long)c.vertices);
        if (!s_LastFramePath.empty())
            std::fprintf(stderr, "torvo_player: --last-frame: the run ended on a frame that was not drawn\n");
        return;
    }
    std::printf(
        "Last frame: %d draw calls, %d SetPass calls, %lld vertices, colour at the centre (%d, %d, %d, "
        "%d)\n",
        c.calls, c.setPassCalls, (long long)c.vertices, s_LastFrame.centre[0], s_LastFrame.centre[1],
        s_LastFrame.centre[2], s_LastFrame.centre[3]);
    if (!s_LastFramePath.empty())
    {
        std::string error;
        if (imagediff::WritePng(s_LastFramePath, s_LastFrame.image, &error))
            std::printf("Last frame written to %s\n", s_LastFramePath.c_str());
        else
            std::fprintf(stderr, "torvo_player: --last-frame: %s\n", error.c_str());
    }
}

// The pilots' idle watchdog of a run on the virtual clock, fed with the lines of standard output (headless
// and without pilot lines, with the game flow's step instead) and looked at every half second of the run;
// a stall becomes the run's failure, which ends it at the end of the frame.
// Never destroyed: standard output is flushed through it after the static objects are gone.
ProgressWatchdog* s_Watchdog = nullptr;
std::atomic<uint64_t> s_WatchedRefresh{0};
constexpr uint64_t kWatchdogPeriod = 30;

void WatchOutputLine(std::string_view line)
{
    ++s_OutputLines;
    s_Watchdog->OnLine(line, s_WatchedRefresh.load(std::memory_order_relaxed));
}

// The last progress the watchdog had when last looked at, and the real time it was first seen.
uint64_t s_SeenProgress = 0;
std::chrono::steady_clock::time_point s_SeenProgressAt;
std::chrono::seconds s_IdleWindow{60};

bool NoteNewProgress(std::chrono::steady_clock::time_point now)
{
    const uint64_t progress = s_Watchdog->LastProgress();
    if (progress == s_SeenProgress)
        return false;
    s_SeenProgress = progress;
    s_SeenProgressAt = now;
    return true;
}

// The step the game flow is in the middle of, for the idle watchdog of a headless run without pilots: a
// scene the scene loader is loading, or the start-up sequence (its splashes, its waits for the services and
// the bundles), unless it waits for a person's answer; "" while the game waits on nothing but a person.
std::string GameFlowStep()
{
    if (SceneLoader::get_IsLoading())
    {
        rt::String* scene = SceneLoader::IsInstantiated() ? SceneLoader::get_Instance()->get_SceneName() : nullptr;
        return "loading the scene \"" + (scene != nullptr ? rt::StringToUtf8(scene) : std::string()) + "\" (load " +
               std::to_string(SceneLoader::s_loadSerial) + ")";
    }
    auto* startup = TorvoEngine::Object::FindObjectOfType<StartupSequence>();
    if (TorvoEngine::Object::op_Implicit(startup) && !startup->m_waitingForAnswer)
        return "the start-up sequence";
    return std::string();
}

// Looked at every half second of the run, and once at its last refresh (lastRefresh): a run that reaches
// its frame limit with the window passed and no progress has stalled, however little real time its
// refreshes took (a quick player plays its frames out sooner than the window's real time).
void LookAtProgress(uint64_t refresh, bool lastRefresh = false, bool headless = false)
{
    s_WatchedRefresh.store(refresh, std::memory_order_relaxed);
    // Headless, a run without pilots is watched through its game flow.
    if (headless)
        s_Watchdog->OnFlowStep(GameFlowStep(), refresh);
    const auto now = std::chrono::steady_clock::now();
    NoteNewProgress(now);
    if (!s_Watchdog->Due(refresh))
        return;
    // Lines still in standard output's buffer are progress too: a quiet pilot's lines reach the watchdog
    // only when the buffer is written, which into a file or a pipe may be long after they were printed.
    std::fflush(stdout);
    if (NoteNewProgress(now))
        return;
    // A run that waits on the world outside (another process, a server's answer) spends refreshes of the
    // virtual clock without that world's time passing: before its last refresh it has stalled only once the
    // window has passed in real time too.
    if (!lastRefresh && now - s_SeenProgressAt < s_IdleWindow)
        return;
    if (std::string reason; s_Watchdog->Stalled(refresh, &reason))
        NoteRunFailure(reason);
}

// Whether the bundle's scripts include a pilot: the managers' assets list every script class its scenes use
// by name, so a bundle with pilots is known before its first scene (whose start-up may never reach them).
bool BundleHasPilots(std::string bundle)
{
    if (bundle.empty())
        if (const char* fromEnvironment = std::getenv("TORVO_BUNDLE"))
            bundle = fromEnvironment;
    if (bundle.empty())
        return false;
    std::FILE* file = std::fopen((bundle + "/Data/globalgamemanagers.assets").c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.append(chunk, n);
    std::fclose(file);
    // A script class name "<Name>Pilot" as the managers store it: its length, then its letters.
    for (size_t at = bytes.find("Pilot"); at != std::string::npos; at = bytes.find("Pilot", at + 1))
    {
        size_t start = at;
        while (start > 0 && std::isalpha(static_cast<unsigned char>(bytes[start - 1])))
            --start;
        const size_t length = at + 5 - start;
        if (start >= 4 && length > 5 && static_cast<unsigned char>(bytes[start - 4]) == length &&
            bytes[start - 3] == 0 && bytes[start - 2] == 0 && bytes[start - 1] == 0)
            return true;
    }
    return false;
}

// When the bundle's data cannot be read, one line of the player's own after the engine's says where it
// looked and how to point it elsewhere.
void ReportMissingBundleData(const char* managersPath)
{
    std::printf("torvo_player: no readable bundle data at %s (give the folder holding \"Data\" with "
                "--bundle FOLDER)\n",
                managersPath);
    std::fflush(stdout);
}

// The GUI's draws as lines, passed on to the device's sink, for the GUI probes that compare what a pass
// drew with a stored list.
class PrintingGUIDrawSink : public GUIDrawSink
{
public:
    GUIDrawSink* next = nullptr;

    void DrawQuad(const GUIQuad& q) override
    {
        Object* texture = Object::IDToPointer(q.texture);
        std::printf("GUIDraw: quad %g, %g, %g, %g %s border %d %d %d %d\n", q.rect.x, q.rect.y, q.rect.width,
                    q.rect.height, texture != nullptr ? texture->GetName() : "(no texture)", q.left, q.right,
                    q.top, q.bottom);
        next->DrawQuad(q);
    }
    void DrawText(const GUITextDraw& t) override
    {
        std::printf("GUIDraw: text %g, %g, %g, %g\n", t.rect.x, t.rect.y, t.rect.width, t.rect.height);
        next->DrawText(t);
    }
};

// What the GUI probe script reads of the native GUI: the dispatched event's type and the event queue.
void InstallGUIProbeSource()
{
    GUIProbeSource source;
    source.currentEventType = [] { return (int32_t)GetCurrentGUIState().GetCurrentEvent().type; };
    source.queuedEvents = []() -> const char*
    {
        static std::string s_Words;
        s_Words.clear();
        const GUIEventManager& queue = GetGUIEventManager();
        for (int32_t i = 0; i < queue.GetEventCount(); ++i)
        {
            const NativeEvent& event = queue.GetEventAt(i);
            s_Words +=
                (i > 0 ? " " : "") + std::to_string(event.type) + "@" + std::to_string(event.displayIndex);
        }
        return s_Words.c_str();
    };
    source.queueEvent = [](int32_t displayIndex, int32_t type, float x, float y)
    {
        NativeEvent event(displayIndex);
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        GetGUIEventManager().QueueEvent(event);
    };
    source.printDraws = [](bool on)
    {
        static PrintingGUIDrawSink s_Printer;
        if (on && s_Printer.next == nullptr)
        {
            s_Printer.next = &GetGUIDrawSink();
            SetGUIDrawSink(&s_Printer);
        }
        else if (!on && s_Printer.next != nullptr)
        {
            SetGUIDrawSink(s_Printer.next); // the device's sink again, or the one before
            s_Printer.next = nullptr;
        }
    };
    SetGUIProbeSource(source);
}

// What the input probe script reads besides its touches (those come through the script API): the input
// manager's state and the shell's extra lines.
void InstallInputProbeSource()
{
    InputProbeSource source;
    source.key = [](int32_t code)
    { return GetInputManagerPtr() != nullptr && GetInputManagerPtr()->GetKey(code); };
    source.keyDown = [](int32_t code)
    { return GetInputManagerPtr() != nullptr && GetInputManagerPtr()->GetKeyDown(code); };
    source.keyUp = [](int32_t code)
    { return GetInputManagerPtr() != nullptr && GetInputManagerPtr()->GetKeyUp(code); };
    source.joystickAxis = [](int32_t row, int32_t axis)
    { return GetInputManagerPtr() != nullptr ? GetInputManagerPtr()->GetJoystickPosition(row, axis) : 0.0f; };
    source.mousePosition = [](float* x, float* y)
    {
        const InputManager* input = GetInputManagerPtr();
        *x = input != nullptr ? input->m_MousePositionX : 0.0f;
        *y = input != nullptr ? input->m_MousePositionY : 0.0f;
    };
    source.screenSize = [](int32_t* width, int32_t* height)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        *width = screen != nullptr ? screen->GetWidth() : 0;
        *height = screen != nullptr ? screen->GetHeight() : 0;
    };
    // The game view's surface, whenever it was rebuilt since the last frame.
    source.shellLine = []() -> const char*
    {
        static int32_t s_Seen = 0;
        static char s_Line[96];
        const TorvoAppController* controller = GetAppController();
        const TorvoView* view =
            controller != nullptr ? dynamic_cast<const TorvoView*>(controller->torvoView()) : nullptr;
        // With $TORVO_INPUT_PROBE_KEYBOARD the probe's second frame opens a keyboard with that text, shown on
        // the frame after; its state is reported whenever it changes.
        static int32_t s_Frame = 0;
        static std::string s_Keyboard;
        ++s_Frame;
        if (const char* initial = std::getenv("TORVO_INPUT_PROBE_KEYBOARD"))
        {
            if (s_Frame == 2)
            {
                KeyboardSetRequest(0, 1, false, false, false, initial, "");
                KeyboardResetState();
            }
            else if (s_Frame == 3)
                KeyboardShow();
            if (s_Frame >= 2)
            {
                const std::string state = "keyboard active " + std::to_string(KeyboardIsActive()) + " done " +
                                          std::to_string(KeyboardIsDone()) + " canceled " +
                                          std::to_string(KeyboardWasCanceled()) + " text '" +
                                          KeyboardGetText() + "'";
                if (state != s_Keyboard)
                {
                    s_Keyboard = state;
                    std::snprintf(s_Line, sizeof(s_Line), "%s", state.c_str());
                    return s_Line;
                }
            }
        }
        // The acceleration, whenever it changed.
        static Vector3Shell s_Acceleration;
        const Vector3Shell a = GetAcceleration();
        if (a.x != s_Acceleration.x || a.y != s_Acceleration.y || a.z != s_Acceleration.z)
        {
            s_Acceleration = a;
            std::snprintf(s_Line, sizeof(s_Line), "acceleration (%.2f, %.2f, %.2f)", a.x, a.y, a.z);
            return s_Line;
        }
        if (view == nullptr || view->surfaceRecreations() == s_Seen)
            return nullptr;
        s_Seen = view->surfaceRecreations();
        int32_t width = 0, height = 0;
        QueryDisplayRenderingSize(ak::Screen::Main().get(), &width, &height);
        std::snprintf(s_Line, sizeof(s_Line), "surface %dx%d, rebuilt %d times, content orientation %d",
                      width, height, s_Seen, view->contentOrientation());
        return s_Line;
    };
    SetInputProbeSource(source);
}

bool InitEngineGraphics()
{
    // The start-up with graphics makes the job queue unless one exists: with --job-workers it is made
    // here first, of that size.
    if (s_JobWorkers >= 0)
        CreateJobQueueWithWorkerCount(static_cast<uint32_t>(s_JobWorkers));
    if (!s_EngineHooks.initEngineGraphics())
        return false;
    // --gfx metal without a Metal device: the shell took the next interface of the list (the layer said
    // why on its own line).
    if (s_MetalAsked && IsGfxDevice() && GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        std::printf("torvo_player: --gfx metal: no Metal device, running on OpenGL ES (renderer %d)\n",
                    int(GetRealGfxDevice().GetRenderer()));
    if (s_JobWorkers >= 0)
        std::printf("Job queue: %u worker threads\n", GetJobQueueThreadCount());
    if (s_CheckBuiltins)
        CheckBuiltinResources();
    if (s_GIDebugType >= 0)
        if (gi::GITextureDebugView* view = gi::GITextureDebugView::Get())
            view->Show(s_GIDebugType);
    return true;
}

// The audio bridge at the stop: the kit's output and driver, its mixing rate, and how many frames the
// master clock has run.
void ReportAudio()
{
    AudioManager* audio = GetAudioManagerPtr();
    FMOD::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    if (system == nullptr)
    {
        std::printf("Audio: not started\n");
        return;
    }
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    int driver = -1, rate = 0, speakers = 0;
    char name[64] = "";
    system->getOutput(&output);
    system->getDriver(&driver);
    if (driver >= 0)
        system->getDriverInfo(driver, name, (int)sizeof(name), nullptr);
    system->getSoftwareFormat(&rate, nullptr, &speakers, nullptr, nullptr, nullptr);
    std::printf("Audio: output %d, driver '%s', %d Hz, %d channels, master clock at %llu frames\n",
                (int)output, name, rate, speakers, (unsigned long long)audio->GetDSPClock());
}

// TORVO_REGISTRATION_LIST=FILE writes every registered script class and member (names, kinds, flags,
// types, order) to FILE at the stop: the listings of two builds show whether they register the same.
void WriteRegistrationList()
{
    const char* path = std::getenv("TORVO_REGISTRATION_LIST");
    if (path == nullptr || *path == 0)
        return;
    const std::string listing = rt::DescribeRegisteredClasses();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(listing.data(), 1, listing.size(), file) != listing.size())
        std::fprintf(stderr, "torvo_player: TORVO_REGISTRATION_LIST: cannot write %s\n", path);
    if (file != nullptr)
        std::fclose(file);
}

void StopPlayer(bool forced)
{
    WriteRegistrationList();
    if (GetDemoUpdateCount() > 0)
        std::printf("Player stopping after %d frames of the camera mover\n", GetDemoUpdateCount());
    else
        std::printf("Player stopping\n");
    // Said at once: a stop signal's sender sees the stop begin here, before the services' own quit waits.
    std::fflush(stdout);
    if (IsGfxDevice())
        if (auto* gles = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice()))
        {
            ReadLastFramePixels(*gles);
            int32_t width = 0, height = 0;
            ScreenRenderingSize(&width, &height);
            std::printf("OpenGL ES device: renderer %d, level %d, %d frames presented, %d written of %dx%d "
                        "(rendering size %dx%d)\n",
                        gles->GetRenderer(), gles->GetContextLevel(), gles->PresentedFrameCount(),
                        std::max(s_FramesWritten, 0), gles->BackBufferWidth(), gles->BackBufferHeight(),
                        width, height);
            if (s_DrawStoredFramesOnly)
                std::printf("Drawn frames: %lld of %lld (TORVO_DRAWN_FRAMES=stored)\n",
                            (long long)s_FramesDrawn, (long long)s_FramesBegun);
            ReportLastFrame();
        }
    // The Metal device, also behind the client: once the render thread has presented what was recorded.
    if (IsGfxDevice())
        if (auto* metal = dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()))
        {
            GetGfxDevice().FinishRendering();
            ReadLastFramePixels(*metal);
            std::printf("Metal device: renderer %d, %d frames presented\n", int(kGfxRendererMetal),
                        metal->PresentedFrameCount());
            if (s_DrawStoredFramesOnly)
                std::printf("Drawn frames: %lld of %lld (TORVO_DRAWN_FRAMES=stored)\n",
                            (long long)s_FramesDrawn, (long long)s_FramesBegun);
            ReportLastFrame();
        }
    ReportCanvasWork();
    textsizes::Report();
    if (s_Windowed)
        if (const TorvoAppController* controller = GetAppController();
            controller != nullptr && controller->torvoView())
            std::printf("Window: %llu frames shown on the window's surface\n",
                        (unsigned long long)gles::SurfacePresentCount(&controller->torvoView()->GetLayer()));
    ReportAudio();
    // The particle systems of the scenes, when there are any.
    if (const ParticleStateSummary particles = SummarizeParticleSystems(); particles.systems > 0)
        std::printf("particles: %d systems, %llu live, hash %016llx\n", particles.systems,
                    (unsigned long long)particles.live, (unsigned long long)particles.hash);
    // And the legacy emitters, when there are any.
    if (const LegacyParticleStateSummary legacy = SummarizeLegacyParticleEmitters(); legacy.emitters > 0)
        std::printf("legacy particles: %d emitters, %llu live, hash %016llx\n", legacy.emitters,
                    (unsigned long long)legacy.live, (unsigned long long)legacy.hash);
    std::string captured;
    const bool written = FinishAudioCapture(captured);
    if (!captured.empty())
        std::fprintf(written ? stdout : stderr, "%s\n", captured.c_str());
    s_EngineHooks.playerStop(forced);
}
} // namespace

int main(int argc, char** argv)
{
    // The thread that runs main is the main thread, whichever thread asks first.
    ak::MarkCurrentThreadAsMain();
    CurrentThread::SetAsMainThread();
    PlayerOptions options;
    std::string error;
    switch (ParsePlayerOptions(argc, argv, options, error))
    {
    case PlayerOptionsResult::kHelp:
        std::fputs(PlayerUsageText(), stdout);
        return 0;
    case PlayerOptionsResult::kError:
        std::fprintf(stderr, "torvo_player: %s\n%s", error.c_str(), PlayerUsageText());
        return 2;
    case PlayerOptionsResult::kRun:
        break;
    }
    for (const std::string& warning : options.warnings)
        std::fprintf(stderr, "torvo_player: warning: %s\n", warning.c_str());
    if (!CheckPlayerEnvironment([](const char* name) -> const char* { return std::getenv(name); }, error) ||
        !CheckPlayerPaths(options, error))
    {
        std::fprintf(stderr, "torvo_player: %s\n", error.c_str());
        return 2;
    }
    SetScreenFramesCapture([](const std::string& path) { RequestScreenshot(path, 1); });
    // SIGTERM and SIGINT stop the run at the end of its frame with the usual stop (saves flushed), before
    // any window or audio library can take them.
    ak::InstallStopSignalHandlers();
    TorvoLaunchOptions launch;
    launch.bundleDataMissing = &ReportMissingBundleData;
    if (!options.bundle.empty())
    {
        std::error_code code;
        const std::filesystem::path bundle = std::filesystem::absolute(options.bundle, code);
        if (code)
        {
            std::fprintf(stderr, "torvo_player: --bundle %s: %s\n", options.bundle.c_str(),
                         code.message().c_str());
            return 2;
        }
        launch.bundlePath = bundle.lexically_normal().string();
    }
    s_CheckBuiltins = options.checkBuiltins;
    s_GfxPluginProbe = options.gfxPluginProbe;
    s_GIDebugType = options.giDebug;
    s_JobWorkers = options.jobWorkers;
    if (options.platform >= 0)
        SetRuntimePlatformOverride(options.platform);
    SetForceNullGfxDevice(options.nullGfx);
    // Mesa's software rasteriser draws with as many workers as the player has processors (its affinity
    // mask: two on two cores of a larger machine), none of its own on one; LP_NUM_THREADS set before wins.
    {
        const int32_t processors = GetProcessorCount();
        setenv("LP_NUM_THREADS", std::to_string(processors > 1 ? processors : 0).c_str(), 0);
    }
    InstallGfxDeviceGLES();
    InstallGfxDeviceClient();
    GfxDeviceGLESOptions gfxOptions;
    gfxOptions.masterContext = &GetSharedGLESContext;
    gfxOptions.backBufferSize = &ScreenRenderingSize;
    if (!options.writeFrames.empty())
    {
        // The folder itself, in a folder that exists (checked above).
        std::error_code code;
        std::filesystem::create_directory(options.writeFrames, code);
        if (code)
        {
            std::fprintf(stderr, "torvo_player: --write-frames %s: %s\n", options.writeFrames.c_str(),
                         code.message().c_str());
            return 2;
        }
        s_FrameFolder = options.writeFrames;
    }
    if (!options.lastFrame.empty())
        s_LastFramePath = options.lastFrame;
    gfxOptions.presentedFrame = &OnPresentedFrame;
    gfxOptions.presentedFramePixels = &PresentedFramePixelsWanted;
    if (const char* times = std::getenv("TORVO_FRAME_TIMES"); times != nullptr && times[0] != '\0')
        s_FrameTimesWanted = std::atoi(times); // checked with the other settings
    if (const char* drawn = std::getenv("TORVO_DRAWN_FRAMES");
        drawn != nullptr && std::string(drawn) == "stored")
    {
        s_DrawStoredFramesOnly = true;
        s_FrameLimit = options.frames;
        gfxOptions.frameDrawn = &FrameDrawn;
        SetGfxDeviceClientFrameRecorded(&RecordFrameDrawn);
        if (!s_FrameFolder.empty())
        {
            const char* listed = std::getenv("TORVO_WRITTEN_FRAMES");
            std::string text = listed != nullptr ? listed : "";
            for (char& c : text)
                if (c == ',')
                    c = ' ';
            size_t at = 0;
            while ((at = text.find_first_not_of(' ', at)) != std::string::npos)
            {
                const size_t end = std::min(text.find(' ', at), text.size());
                const std::string number = text.substr(at, end - at);
                if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9 ||
                    std::stoll(number) < 1)
                {
                    std::fprintf(stderr,
                                 "torvo_player: TORVO_WRITTEN_FRAMES: '%s' is not a frame number (1 or more)\n",
                                 number.c_str());
                    return 2;
                }
                s_WrittenFrames.insert(std::stoll(number));
                at = end;
            }
        }
    }
    SetGfxDeviceGLESOptions(gfxOptions);
    if (options.gfxApi == PlayerGfxApi::kMetal)
    {
        s_MetalAsked = true;
        // TORVO_METAL_NIL_DEVICE=1 makes the layer answer no device (the fall-back's test).
        if (const char* nil = std::getenv("TORVO_METAL_NIL_DEVICE"); nil != nullptr && std::string(nil) == "1")
            mtl::GetTestHooks().forceNilDevice = true;
        // The Metal framework is present, the shell asks for Metal first and the Metal device renders on
        // the shell's Metal device, its frames handed to the same sink.
        mtl::InstallMetalFramework();
        InstallGfxDeviceMetal();
        SetPreferredGraphicsAPIOverride(kGfxRendererMetal);
        GfxDeviceMetalOptions metalOptions;
        metalOptions.device = [] { return static_cast<mtl::Device*>(GetMetalDevice()); };
        metalOptions.backBufferSize = &ScreenRenderingSize;
        metalOptions.presentedFrame = &OnPresentedFrame;
        metalOptions.presentedFrameWanted = [](void* user)
        { return PresentedFramePixelsWanted(user) == PresentedFramePixels::kWhole; };
        if (s_DrawStoredFramesOnly)
            metalOptions.frameDrawn = &FrameDrawn;
        SetGfxDeviceMetalOptions(metalOptions);
    }

    // The sample game's scripts are this program's script module; the shell runs the engine's start-up
    // with the engine's own functions, wrapped here for the player's own lines.
    RegisterScriptRuntimeModule("Assembly-CSharp", &InstallDemoScripts);
    // The game's native plug-ins (the achievement reporter, the cross-app reward) answer through the
    // shell's native message queue.
    game::SetNativeMessageSender(&PostMessageToGameObject);
    InstallInputProbeSource();
    InstallGUIProbeSource();
    s_EngineHooks = GetEnginePlayerEngineHooks();
    PlayerEngineHooks hooks = s_EngineHooks;
    hooks.createGfxDevice = &CreateGfxDeviceWithPlugins;
    hooks.initEngineGraphics = &InitEngineGraphics;
    hooks.playerStop = &StopPlayer;
    SetPlayerEngineHooks(hooks);

    std::unique_ptr<ak::Backend> backend;
    if (options.window)
    {
        ak::SdlOptions sdl;
        sdl.maxFrames = options.frames;
        sdl.script = options.script;
        // The windowed game driven by its pilots (tests): TORVO_WINDOW_PILOTS=1 gives the window the
        // headless run's virtual clock and sends the pilots' touches as the mouse's window events.
        if (const char* pilots = std::getenv("TORVO_WINDOW_PILOTS");
            pilots != nullptr && std::string(pilots) == "1")
            sdl.pilotsDrive = true;
        // A scripted person's run (tests): TORVO_WINDOW_CLOCK=virtual gives the window the virtual clock
        // without the pilots, so the script's mouse and key events land on the same frames every run.
        if (const char* clock = std::getenv("TORVO_WINDOW_CLOCK");
            clock != nullptr && std::string(clock) == "virtual")
            sdl.virtualClock = true;
        // Keys reach the engine's input as the shell's key states (R restarts a sample level).
        sdl.keyChanged = [](int32_t key, bool pressed) { SetKeyStateFromShell(key, pressed); };
        // Escape is the device's back key of the game: while its input hub lives, the game's screens
        // answer it (each closes the front-most one; the title's quit prompt ends the game), so the
        // window does not quit on it. Content without the hub quits on Escape.
        sdl.backKeyTaken = [] { return InputListenerHub::IsInstantiated(); };
        backend = ak::CreateSdlBackend(sdl);
        s_Windowed = backend != nullptr;
        // The window's mouse moves, right and middle buttons and wheel reach the input manager: the
        // engine reports a mouse, so the canvas UI hovers and scrolls with it.
        SetShellMousePresent(s_Windowed);
        if (backend == nullptr)
            std::fprintf(stderr,
                         "torvo_player: no window could be opened, running headless for %lld frames\n",
                         (long long)options.frames);
        else
            for (const PlayerOptions::Screenshot& shot : options.screenshots)
            {
                const std::string path = shot.path;
                const int32_t superSize = shot.superSize;
                ak::ScheduleOnSdlBackend(backend.get(), static_cast<uint64_t>(shot.refresh),
                                         [path, superSize] { RequestScreenshot(path, superSize); });
            }
    }
    if (backend != nullptr)
        InstallServicesPlugins(nullptr);
    if (backend == nullptr)
    {
        ak::HeadlessOptions headlessOptions;
        headlessOptions.maxFrames = options.frames;
        if (options.screenScale > 0)
            for (ak::Screen& screen : headlessOptions.screens)
                screen.scale = screen.nativeScale = options.screenScale;
        InstallServicesPlugins(&headlessOptions);
        auto headless = std::make_unique<ak::HeadlessBackend>(std::move(headlessOptions));
        if (!options.script.empty() && !headless->AddScript(options.script, &error))
        {
            std::fprintf(stderr, "torvo_player: bad --script: %s\n", error.c_str());
            return 2;
        }
        for (const PlayerOptions::Screenshot& shot : options.screenshots)
        {
            const std::string path = shot.path;
            const int32_t superSize = shot.superSize;
            headless->At(static_cast<uint64_t>(shot.refresh),
                         [path, superSize](ak::HeadlessBackend&) { RequestScreenshot(path, superSize); });
        }
        backend = std::move(headless);
    }
    s_Backend = backend.get();
    // A person's window is never ended for idling; the pilots' runs are.
    if (backend->TakesPilotScripts())
    {
        s_Watchdog = new ProgressWatchdog(static_cast<uint64_t>(options.idleSeconds) * 60);
        s_IdleWindow =
            std::chrono::seconds(options.idleRealSeconds >= 0 ? options.idleRealSeconds : options.idleSeconds);
        s_SeenProgressAt = std::chrono::steady_clock::now();
        if (BundleHasPilots(launch.bundlePath))
            s_Watchdog->ArmAt(0);
        ObserveStandardOutputLines(&WatchOutputLine);
        if (auto* headless = dynamic_cast<ak::HeadlessBackend*>(backend.get()))
        {
            static std::function<void(ak::HeadlessBackend&)> s_Look;
            s_Look = [](ak::HeadlessBackend& b)
            {
                LookAtProgress(b.Refreshes(), false, true);
                b.At(b.Refreshes() + kWatchdogPeriod, s_Look);
            };
            headless->At(kWatchdogPeriod, s_Look);
            // TORVO_TEXT_SIZES=1: the texts' sizes, looked at every tenth refresh.
            if (textsizes::Wanted())
            {
                static std::function<void(ak::HeadlessBackend&)> s_Measure;
                s_Measure = [](ak::HeadlessBackend& b)
                {
                    textsizes::Look();
                    b.At(b.Refreshes() + 10, s_Measure);
                };
                headless->At(10, s_Measure);
            }
            if (options.frames > 0)
                headless->At(static_cast<uint64_t>(options.frames),
                             [](ak::HeadlessBackend& b) { LookAtProgress(b.Refreshes(), true, true); });
        }
        else
        {
            static std::function<void()> s_Look;
            s_Look = []
            {
                LookAtProgress(s_Backend->PilotRefreshes());
                ak::ScheduleOnSdlBackend(s_Backend, s_Backend->PilotRefreshes() + kWatchdogPeriod, s_Look);
            };
            ak::ScheduleOnSdlBackend(backend.get(), kWatchdogPeriod, s_Look);
        }
    }
    // A run on the virtual clock (headless, or a window its pilots drive) loads each scene whole in the
    // frame after it was asked for, so its frames keep step with the fixed steps in every run.
    SetPreloadWholeLoadsEachFrame(backend->TakesPilotScripts());
    if (!options.captureAudio.empty())
        StartAudioCapture(options.captureAudio, [] { return s_Backend->Now(); });
    // The game asks the configured session service for the server time; none configured, the game's
    // start-up answers with this machine's clock.
    std::unique_ptr<SdkTimeService> timeServer = InstallTimeServer(options.timeServer);
    ApplyDeviceClockSetting();
    // The game's server time never runs ahead of this machine's own clock (a headless run's virtual clock
    // can run faster than the machine).
    ServerClock::s_machineTicks = &rt::Stopwatch::GetTimestamp;
    // The rewarded-video network in its test mode: the game's ads service plays test videos through it,
    // so a person (or a scripted tap) reveals what a video unlocks.
    if (options.testAdsSeconds > 0.0)
    {
        ads::torvoads::TorvoAds::SetTestAds(options.testAdsSeconds);
        std::printf("test ads: videos of %.1f s\n", options.testAdsSeconds);
    }
    // The game's connectivity checker: the system's probes when asked for; else the engine's
    // reachability flag answers it, so no run touches the network on its own.
    if (options.systemReachability)
    {
        InternetReachability::SetReachabilityProbes(MakeSystemResolver(), MakeSystemPinger(),
                                                    options.reachabilityHost);
        std::printf("reachability: system probes of %s\n", options.reachabilityHost.empty()
                                                               ? "the services host"
                                                               : options.reachabilityHost.c_str());
    }
    // The game's purchases go through the SDK's payment service over the bundle's catalog.
    InstallPayment();
    // The analytics events' cloud sink, when a session service is named.
    std::unique_ptr<hxn::Analytics> cloudAnalytics = InstallCloudAnalytics();
    std::vector<char*> engineArgs;
    for (std::string& argument : options.engineArguments)
        engineArgs.push_back(argument.data());
    engineArgs.push_back(nullptr);
    const int code =
        TorvoMain(static_cast<int>(engineArgs.size()) - 1, engineArgs.data(), std::move(backend), launch);
    UninstallCloudAnalytics(std::move(cloudAnalytics));
    UninstallPayment();
    UninstallTimeServer(timeServer.get());
    timeServer.reset();
    // The player has stopped and cleaned up: the static objects and the memory manager go last.
    EngineFinalCleanup();
    // A pilot's tap on a control a player could not reach, a sample level's pilot that did not see its run
    // through, a web pilot's failed case or a network pilot's failed run turns the usual end into a failure.
    if (code != 0)
        return code;
    if (pilot::TapCheckExitCode() != 0)
        return pilot::TapCheckExitCode();
    if (SampleLevelPilotExitCode() != 0)
        return SampleLevelPilotExitCode();
    if (GamePilotExitCode() != 0)
        return GamePilotExitCode();
    if (CakeRacePilotExitCode() != 0)
        return CakeRacePilotExitCode();
    return WebPilotExitCode() != 0 ? WebPilotExitCode() : NetworkPilotExitCode();
}
