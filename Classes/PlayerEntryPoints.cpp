/*
 * Takes the player through its life as the shell calls in: command line, engine without graphics,
 * graphics device, first scene, frames, pause and focus changes, and cleanup. The heavy steps go
 * through the g_Hooks table, which starts with the engine's own functions and can be replaced; in
 * the start-up steps a null hook is skipped and counts as success. PlayerPreInitFromCommandLine
 * has to come first, since it sets the screen manager factory and the threading mode that later
 * steps use. The remaining functions answer the shell's questions about rendering interfaces,
 * extensions and orientation, or forward events.
 */
#include "Classes/PlayerEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "Classes/AssetCatalogFileSystem.h"
#include "Classes/DeferredEvents.h"
#include "Classes/GfxDeviceEvents.h"
#include "Classes/GameCenter.h"
#include "Classes/GameCenterBindings.h"
#include "Classes/NativeMessageQueue.h"
#include "Classes/NotificationBindings.h"
#include "Classes/PlayerPrefs.h"
#include "Classes/PlayerPrefsBindings.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScreenOrientation.h"
#include "Classes/Sensors.h"
#include "Classes/ShellSystemBindings.h"
#include "Classes/SystemFont.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceMTL.h"
#include "Classes/Torvo/Screenshot.h"
#include "Classes/Torvo/WWWConnection.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/player/PlatformInfo.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/bindings/GraphicsStateReset.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/GfxPlayerServices.h"
#include "engine/player/startup/PlayerStartup.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"

namespace
{
// The time manager reads the platform's media clock (the virtual clock of a headless run).
class MediaClock : public RealTimeClock
{
public:
    // Time runs from the construction of this object, which happens when graphics initialisation
    // first succeeds, not from process launch.
    double GetTimeSinceStartup() override { return ak::CurrentMediaTime() - m_Start; }
    double m_Start = ak::CurrentMediaTime();
};

bool EngineInitNoGraphics(const char* dataFolder, const char* bundlePath)
{
    return PlayerInitEngineNoGraphics(dataFolder, bundlePath);
}

bool EngineInitGraphics()
{
    if (!PlayerInitEngineGraphics())
        return false;
    if (TimeManager* time = GetTimeManagerPtr())
    {
        // Static so that the pointer given to the time manager stays valid. ResetTime follows
        // SetClock so that it runs with the new clock in place.
        static MediaClock s_Clock;
        time->SetClock(&s_Clock);
        time->ResetTime(true);
    }
    return true;
}

PlayerEngineHooks g_Hooks = GetEnginePlayerEngineHooks();
void (*g_BundleDataMissing)(const char* managersPath) = nullptr;
bool g_PreInitialized = false;
// One-shot flag: the two resign functions set it, and the next PlayerSetPausedIOS uses it up.
bool g_SuppressPauseMessage = false;
// Set at the start of PlayerCleanupIOS, and cleared only by the test reset.
bool g_CleanedUp = false;
int32_t g_GfxThreadingMode = kGfxThreadingDefault;

// A hook, when set, replaces the engine message; the two are never both sent.
void Broadcast(void (*hook)(bool), const EngineMessage& message, bool value)
{
    if (hook != nullptr)
    {
        hook(value);
        return;
    }
    MessageData data = MessageData::Bool(value);
    SendMessageToAllActive(message, data);
}

void ShellScreenSize(int32_t* width, int32_t* height)
{
    *width = GetScreenManager().GetWidth();
    *height = GetScreenManager().GetHeight();
}

void ShellCursorInside(bool inside)
{
    GetScreenManager().SetCursorInsideWindow(inside);
}

// Needs the player settings, so it runs after the engine has loaded its data; without them the
// screen manager is left as it was. The allowed orientations are handed over before the request is
// made.
void SetUpScreenFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    ScreenManager& screen = GetScreenManager();
    screen.SetAllowedOrientationsFromSettings(
        settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
        settings->allowedAutorotateToLandscapeRight, settings->allowedAutorotateToLandscapeLeft);
    if (settings->defaultScreenOrientation == kSettingAutoRotation)
        screen.RequestOrientation(kAutoRotation);
    else
        screen.RequestDefaultOrientation(settings->defaultScreenOrientation);
}
} // namespace

void InstallShellPlayerLoopServices()
{
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.processDeferredPlatformEvents = &ProcessDeferredPlatformEvents;
    services.deliverNativeMessages = &DeliverNativeMessages;
    InstallScriptMessageReceiver();
    services.getScreenSize = &ShellScreenSize;
    services.setCursorInsideWindow = &ShellCursorInside;
    services.getDisplayCount = [] { return int32_t(1); };
    services.runOneGameCenterCallback = &GameCenterRunOneCallback;
    // With a Metal device the loop captures a pending screenshot after the frame's rendering; with
    // OpenGL ES the display surface's present does it with its own framebuffer bound.
    services.capturePendingScreenshot = [] { CaptureScreenshotNow(); };
    // The platform URL from the text, opened by the application object (it refuses schemes it does not
    // open and text that is no URL).
    SetOpenURLHandler([](const char* url) { ak::Application::Shared().OpenURL(url); });
}

// A fresh table of the engine's own steps. It leaves exitProcess and the two broadcast hooks as
// PlayerEngineHooks initialises them.
PlayerEngineHooks GetEnginePlayerEngineHooks()
{
    PlayerEngineHooks hooks;
    hooks.startScriptRuntime = &StartEngineScriptRuntime;
    hooks.initEngineNoGraphics = &EngineInitNoGraphics;
    hooks.createGfxDevice = &CreateShellGfxDevice;
    hooks.startGfxFrameStats = &StartShellGfxFrameStats;
    hooks.destroyGfxDeviceAndCleanup = &DestroyShellGfxDeviceAndCleanup;
    hooks.initEngineGraphics = &EngineInitGraphics;
    // The load entry's outcome is asked for separately, and the hook turns it into true for
    // success.
    hooks.loadFirstScene = []
    {
        LoadFirstSceneEntry();
        return !FirstSceneFailedToLoad();
    };
    hooks.playerStop = [](bool forced) { PlayerStop(forced); };
    return hooks;
}

void ResetPlayerEngineHooks()
{
    g_Hooks = GetEnginePlayerEngineHooks();
}

PlayerEngineHooks& GetPlayerEngineHooks()
{
    return g_Hooks;
}

void SetPlayerEngineHooks(const PlayerEngineHooks& hooks)
{
    g_Hooks = hooks;
}

// The exitProcess hook may return, unlike std::exit, so each caller returns right after this call
// to keep start-up from going on with a failed step.
void PrintStartupFailureAndExit(const std::string& text)
{
    LogConsolePrintf("   %s\n", text.c_str());
    if (g_Hooks.exitProcess != nullptr)
        g_Hooks.exitProcess(1);
    else
        std::exit(1);
}

// The engine preparation happens once, while the arguments are read on every call. A later call
// without a threading option keeps the mode chosen earlier.
void PlayerPreInitFromCommandLine(int argc, const char* const* argv)
{
    if (!g_PreInitialized)
    {
        g_PreInitialized = true;
        PreInitializeEngine();
        // The engine creates the screen manager during its initialisation; the shell provides it.
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        // Dynamic fonts find installed fonts through the shell's font service.
        InstallSystemFontLookup();
    }
    // Batch mode, automated and native-test flags and the stack-trace policy.
    InitCommandLine(argc, argv);
    // The first threading option present wins, in the order direct, st, mt.
    if (HasArgument("force-gfx-direct"))
        g_GfxThreadingMode = kGfxThreadingDirect;
    else if (HasArgument("force-gfx-st"))
        g_GfxThreadingMode = kGfxThreadingSingleThreaded;
    else if (HasArgument("force-gfx-mt"))
        g_GfxThreadingMode = kGfxThreadingThreaded;
}

// The relays, device options and creation environment are installed before CreateGfxDevice, so
// they are in place while the device is made. The loop services follow only once a device exists;
// a false result makes PlayerInitEngineGraphicsIOS stop start-up.
bool CreateShellGfxDevice()
{
    InstallGfxDeviceEventRelays();
    InstallShellDeviceOptionsGLES();
    InstallShellDeviceOptionsMetal();
    GfxDeviceCreationEnvironment environment;
    environment.getApiChoice = [] { return TorvoSelectedRenderingAPI(); };
    environment.setGraphicsJobs = [](bool enable)
    {
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->graphicsJobs = enable;
    };
    SetGfxDeviceCreationEnvironment(environment);
    // No option (-1 here) is the device layer's automatic mode.
    const int32_t mode = GetGfxThreadingModeFromCommandLine();
    SetGfxThreadingMode(mode == kGfxThreadingDefault ? kGfxThreadingModeAutomatic : mode);
    if (CreateGfxDevice(0) == nullptr)
        return false;
    InstallGfxPlayerLoopServices();
    return true;
}

void StartShellGfxFrameStats()
{
    BeginGfxFrameStats();
}

void DestroyShellGfxDeviceAndCleanup()
{
    // Makes cleanup harmless when start-up ended before a device was created.
    if (!IsGfxDevice())
        return;
    // The counters belong to the device, so they have to be printed before it is destroyed below.
    if (const GfxDeviceNull* null = dynamic_cast<const GfxDeviceNull*>(&GetGfxDevice()))
    {
        const GfxDeviceNull::Counters& counters = null->GetCounters();
        LogConsolePrintf("Null graphics device: %d frames begun, %d ended, %d presented\n",
                         counters.beginFrames, counters.endFrames, counters.presents);
    }
    RemoveGfxPlayerLoopServices();
    DestroyGfxDevice();
}

int32_t GetGfxThreadingModeFromCommandLine()
{
    return g_GfxThreadingMode;
}

bool IsGfxJobsForced()
{
    return HasArgument("force-gfx-jobs");
}

// The handler is called only when engine initialisation has failed and the globalgamemanagers file
// cannot be opened; it runs before the failure is printed.
void SetBundleDataMissingHandler(void (*handler)(const char* managersPath))
{
    g_BundleDataMissing = handler;
}

// A bundle path "/App" gives "/App/Data" for the data and "/App/Data/Managed" for the script
// runtime. A null or empty path gives "Data", relative to the working directory.
void PlayerInitEngineNoGraphicsIOS(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = bundle.empty() ? std::string("Data") : bundle + "/Data";
    const std::string managedFolder = dataFolder + "/Managed";

    InstallShellSystemAnswers();
    // The shell's script bodies are known before the runtime starts.
    InstallPlayerPrefsBindings();
    InstallShellSystemBindings();
    InstallNotificationBindings();
    InstallGameCenterBindings();
    if (g_Hooks.startScriptRuntime != nullptr && !g_Hooks.startScriptRuntime(managedFolder.c_str()))
    {
        PrintStartupFailureAndExit("script runtime intialization failed");
        return;
    }
    // In place before the engine initialises; PlayerCleanupIOS takes it out again.
    InstallAssetCatalogFileSystem();
    if (g_Hooks.initEngineNoGraphics != nullptr &&
        !g_Hooks.initEngineNoGraphics(dataFolder.c_str(), bundle.c_str()))
    {
        // The file is probed only after the failure, to tell missing data apart from other causes.
        // Both cases end in the same message and exit.
        const std::string managers = dataFolder + "/globalgamemanagers";
        if (g_BundleDataMissing != nullptr && !std::ifstream(managers, std::ios::binary).good())
            g_BundleDataMissing(managers.c_str());
        PrintStartupFailureAndExit("engine intialization failed");
        return;
    }
    InstallShellPlayerLoopServices();
    InstallShellWebServices();
    InstallTargetFrameRateListener();
    SetUpScreenFromPlayerSettings();
}

// The device comes first, then touch input and the notice that graphics are ready, then the
// engine's graphics part. Motion sensors start last, so neither failure path leaves them running.
void PlayerInitEngineGraphicsIOS()
{
    if (g_Hooks.createGfxDevice != nullptr && !g_Hooks.createGfxDevice())
    {
        PrintStartupFailureAndExit("gfx device intialization failed");
        return;
    }
    InitTouchInput();
    NotifyGfxInited();
    if (g_Hooks.initEngineGraphics != nullptr && !g_Hooks.initEngineGraphics())
    {
        PrintStartupFailureAndExit("gfx intialization failed");
        return;
    }
    StartMotionSensors();
}

bool PlayerLoadFirstSceneIOS()
{
    return g_Hooks.loadFirstScene == nullptr || g_Hooks.loadFirstScene();
}

void PlayerBeforeFrameIOS()
{
    // This frame's touches are published (then the mouse emulation and the game controllers).
    if (PlayerIsPausedIOS())
        return;
    UpdateMotionSensors();
    PublishTouches();
}

// The quit request is read after the loop has run, so one made during this frame takes effect at
// its end. Without an input manager there is no quit.
void PlayerLoopFrameIOS()
{
    if (g_Hooks.startGfxFrameStats != nullptr)
        g_Hooks.startGfxFrameStats();
    PlayerLoop();
    bool quit = false;
    if (const InputManager* input = GetInputManagerPtr())
        quit = input->ShouldQuit();
    if (quit)
    {
        // Cleanup precedes the controller's quit handling; if that leads to another
        // PlayerCleanupIOS, g_CleanedUp turns it into a no-op.
        PlayerCleanupIOS();
        TorvoAppControllerHandleQuit();
    }
}

void PlayerCleanupIOS()
{
    // Once per process: a quit request cleans up, and a termination that follows must not stop the
    // engine a second time.
    if (g_CleanedUp)
        return;
    // Set before the work starts, so a call made from within one of the steps below also returns
    // at once.
    g_CleanedUp = true;
    UninstallAssetCatalogFileSystem();
    if (g_Hooks.playerStop != nullptr)
        g_Hooks.playerStop(true);
    // Preferences written during the session (also by the quit messages) reach the disk; a quit that no
    // pause preceded would otherwise lose them.
    PlayerPrefs::Sync();
    // The device goes after playerStop, so the engine can still use it while stopping.
    if (g_Hooks.destroyGfxDeviceAndCleanup != nullptr)
        g_Hooks.destroyGfxDeviceAndCleanup();
    ShutdownTouchInput();
    StopMotionSensors();
    WaitForScreenshotWriter();
    ReleaseDisplaysEngineBuffers();
}

void PlayerSetFocusIOS(bool focused)
{
    // Without build settings the focus change is dropped; it is not stored for later.
    if (GetBuildSettingsPtr() == nullptr)
        return;
    Broadcast(g_Hooks.broadcastFocus, kOnApplicationFocus, focused);
}

// The message goes out before the pause state changes. After PlayerMarkResignPause, a call with
// true sends no message, and a following call with false sends one again unless
// PlayerMarkResumeFromResign came in between. Preferences are written on pausing and on resuming.
void PlayerSetPausedIOS(bool paused)
{
    if (!g_SuppressPauseMessage)
        Broadcast(g_Hooks.broadcastPause, kOnApplicationPause, paused);
    g_SuppressPauseMessage = false;
    SetPlayerPause(paused ? kPlayerPausedInBackground : kPlayerRunning, true);
    PlayerPrefs::Sync();
}

// Other pause states of the player do not count here, so frames under them still publish touches.
bool PlayerIsPausedIOS()
{
    return GetPlayerPause() == kPlayerPausedInBackground;
}

void PlayerMarkResignPause()
{
    g_SuppressPauseMessage = true;
    MarkPauseForScripts();
}

void PlayerMarkResumeFromResign()
{
    g_SuppressPauseMessage = true;
    MarkResumeForScripts();
}

// Translates the build's renderer numbers into the shell's: 16 to 4, 11 to 3 and 8 to 2, keeping
// their order and dropping the rest. {16, 8} with capacity 4 writes {4, 2} and returns 2. Capacity
// bounds the entries read, and so also those written. The array is not touched when count is 0, so
// it may then be null.
int32_t MapPreferredRenderingAPIs(const int32_t* graphicsAPIs, int32_t count, int32_t capacity, int32_t* apis)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count && i < capacity; ++i)
    {
        switch (graphicsAPIs[i])
        {
        case 16:
            apis[written++] = 4;
            break;
        case 11:
            apis[written++] = 3;
            break;
        case 8:
            apis[written++] = 2;
            break;
        default:
            break;
        }
    }
    // With nothing usable in the list, the answer is the single entry 2, provided there is room
    // for it; a capacity of 0 returns 0.
    if (written == 0 && capacity > 0)
    {
        apis[0] = 2;
        written = 1;
    }
    return written;
}

namespace
{
// 0 means no override. Other values use the numbering of the build's list, not the mapped one.
int32_t g_PreferredGraphicsAPIOverride = 0;
} // namespace

void SetPreferredGraphicsAPIOverride(int32_t renderer)
{
    g_PreferredGraphicsAPIOverride = renderer;
}

// An override of 8 with a build list of {16, 8} becomes {8, 16} and is mapped to {2, 4}. Without
// build settings the override stands alone, and with neither the fallback entry 2 results.
int32_t GetPreferredRenderingAPIs(int32_t capacity, int32_t* apis)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (g_PreferredGraphicsAPIOverride != 0)
    {
        // The asked renderer first, then the build's own list after it (without the asked one), so that a
        // device the asked interface cannot make falls back to the build's.
        std::vector<int32_t> renderers{g_PreferredGraphicsAPIOverride};
        if (build != nullptr)
            for (const int32_t renderer : build->m_GraphicsAPIs)
                if (renderer != g_PreferredGraphicsAPIOverride)
                    renderers.push_back(renderer);
        return MapPreferredRenderingAPIs(renderers.data(), static_cast<int32_t>(renderers.size()), capacity,
                                         apis);
    }
    if (build == nullptr)
        return MapPreferredRenderingAPIs(nullptr, 0, capacity, apis);
    return MapPreferredRenderingAPIs(build->m_GraphicsAPIs.data(),
                                     static_cast<int32_t>(build->m_GraphicsAPIs.size()), capacity, apis);
}

// Matches whole names in a space-separated list: "GL_a" is found in "GL_ab GL_a" at the second
// place, since the first match is followed by "b". An empty name is refused because strstr would
// match it everywhere.
bool ExtensionListHas(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    // Every occurrence is tried: a longer name that begins with this one does not hide a later match.
    for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        // The character before the match is read only when the match is not at the start of the
        // list.
        const bool startsName = at == extensions || at[-1] == ' ';
        const bool endsName = at[length] == '\0' || at[length] == ' ';
        if (startsName && endsName)
            return true;
    }
    return false;
}

void ResetGraphicsStateForPlugin()
{
    GraphicsStateResetKeepMatrices();
}

// The GL functions are looked up at run time and need a current context to answer. OpenGL ES 3
// lists extensions one by one; any other selected interface takes the single-string path. The
// no-extensions argument makes every query false.
bool HasGLESExtension(const char* name)
{
    if (name == nullptr || HasArgument("no-extensions"))
        return false;
    typedef const unsigned char* (*GetString)(unsigned);
    typedef const unsigned char* (*GetStringi)(unsigned, unsigned);
    typedef void (*GetIntegerv)(unsigned, int*);
    const unsigned kExtensions = 0x1F03, kNumExtensions = 0x821D;
    if (TorvoSelectedRenderingAPI() == apiOpenGLES3)
    {
        auto getStringi = reinterpret_cast<GetStringi>(gles::GetProcAddress("glGetStringi"));
        auto getIntegerv = reinterpret_cast<GetIntegerv>(gles::GetProcAddress("glGetIntegerv"));
        if (getStringi == nullptr || getIntegerv == nullptr)
            return false;
        // Starts at 0 so that a call that writes nothing leaves the loop empty.
        int count = 0;
        getIntegerv(kNumExtensions, &count);
        for (int i = 0; i < count; ++i)
        {
            const unsigned char* extension = getStringi(kExtensions, static_cast<unsigned>(i));
            if (extension != nullptr && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
                return true;
        }
        return false;
    }
    auto getString = reinterpret_cast<GetString>(gles::GetProcAddress("glGetString"));
    if (getString == nullptr)
        return false;
    return ExtensionListHas(reinterpret_cast<const char*>(getString(kExtensions)), name);
}

void GetRenderingSizeRequest(int32_t* width, int32_t* height)
{
    GetScreenManager().GetRenderingSizeRequest(width, height);
}

bool IsOrientationAllowedForAutorotation(int32_t orientation)
{
    return GetScreenManager().IsOrientationAllowed(orientation);
}

int32_t GetOrientationToApplyIOS()
{
    return GetScreenManager().GetOrientationToApply();
}

bool IsAutoRotationRequestedIOS()
{
    return GetScreenManager().IsAutoRotationRequested();
}

int32_t ReportSystemScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    return GetScreenManager().SetSystemScreenSize(width, height, orientation);
}

void BannerWasClicked()
{
    MarkBannerClicked();
}
void BannerWasLoaded()
{
    MarkBannerLoaded();
}
void BannerFailedToLoad()
{
    MarkBannerFailed();
}
void InterstitialWasLoaded()
{
    MarkInterstitialLoaded();
}
void InterstitialWasViewed()
{
    MarkInterstitialViewed();
}

// Leaves the hooks, the renderer override, the missing-data handler and the pre-initialised state
// alone; ResetPlayerEngineHooks restores the hooks.
void ResetPlayerEntryPointsForTests()
{
    g_SuppressPauseMessage = false;
    g_CleanedUp = false;
    g_GfxThreadingMode = kGfxThreadingDefault;
}
