#pragma once
// The flat entry points through which the shell reaches the engine: start-up, frames, pause and focus,
// cleanup, the rendering API preference and the screen. The engine's start-up and cleanup proper are the
// engine's own stages (engine/player/startup), reached through PlayerEngineHooks so a test can replace
// them.
#include <cstdint>
#include <string>

// Graphics threading modes chosen on the command line.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingDirect = 0,
    kGfxThreadingThreaded = 1,
    kGfxThreadingSingleThreaded = 2,
    kGfxThreadingDefault = -1, // no option given: the graphics device's default
};

// The seams between the entry points and the engine that tests replace. The table starts out holding
// the engine's own start-up functions (engine/player/startup); a test replaces the whole table, and a
// null entry is then skipped (a null start-up step succeeds). ResetPlayerEngineHooks restores the
// engine's functions.
struct PlayerEngineHooks
{
    // Starts the script runtime on the "Managed" folder; false ends the process.
    bool (*startScriptRuntime)(const char* managedFolder) = nullptr;
    // Engine start-up without graphics (data folder, bundle path); false ends the process.
    bool (*initEngineNoGraphics)(const char* dataFolder, const char* bundlePath) = nullptr;
    // Graphics device creation; false ends the process.
    bool (*createGfxDevice)() = nullptr;
    // The device's statistics timer at the start of each frame.
    void (*startGfxFrameStats)() = nullptr;
    // After the engine stopped: the device goes (sending its shut-down event) with the graphics services.
    void (*destroyGfxDeviceAndCleanup)() = nullptr;
    // Engine start-up with graphics; false ends the process.
    bool (*initEngineGraphics)() = nullptr;
    // The first scene; false when it could not be loaded, which ends the run with exit code 1.
    bool (*loadFirstScene)() = nullptr;
    // Engine stop with forced quit and the final cleanup.
    void (*playerStop)(bool forcedQuit) = nullptr;
    // Messages to every active game object (null: the engine's broadcast).
    void (*broadcastFocus)(bool focused) = nullptr;
    void (*broadcastPause)(bool paused) = nullptr;
    // Ends the process after a fatal start-up failure (null: exit with the code).
    void (*exitProcess)(int code) = nullptr;
};
// The table holding the engine's own start-up functions.
PlayerEngineHooks GetEnginePlayerEngineHooks();
void ResetPlayerEngineHooks();
PlayerEngineHooks& GetPlayerEngineHooks();
void SetPlayerEngineHooks(const PlayerEngineHooks& hooks);

// Start, frame and stop.
void PlayerPreInitFromCommandLine(int argc, const char* const* argv);
// The start-up's report of unreadable bundle data: called with the path of the "globalgamemanagers" file
// when the engine's start-up without graphics failed and that file cannot be read. Null: nothing is said.
void SetBundleDataMissingHandler(void (*handler)(const char* managersPath));

void PlayerInitEngineNoGraphicsIOS(const char* bundlePath);
void PlayerInitEngineGraphicsIOS();
bool PlayerLoadFirstSceneIOS();
// One frame; afterwards, on a quit request, cleanup and the shell's quit handling.
void PlayerLoopFrameIOS();
void PlayerBeforeFrameIOS();
// Runs once; later calls do nothing.
void PlayerCleanupIOS();
// The frame steps the shell serves itself (deferred events, native messages, the cursor-in-window
// screen size): set on the player loop's services after the engine's start-up without graphics.
void InstallShellPlayerLoopServices();

// Focus and pause.
void PlayerSetFocusIOS(bool focused);
void PlayerSetPausedIOS(bool paused);
bool PlayerIsPausedIOS();
void PlayerMarkResignPause();
void PlayerMarkResumeFromResign();

// Rendering API preference from the build settings: 16 gives 4 (Metal), 11 gives 3, 8 gives 2; answers
// the count written, and writes the single entry 2 when none fits.
int32_t GetPreferredRenderingAPIs(int32_t capacity, int32_t* apis);
// A renderer code (8, 11 or 16) the process asks for first, before the build settings' list (the player's
// --gfx; the build's interfaces remain the fall-back); 0: the build settings decide.
void SetPreferredGraphicsAPIOverride(int32_t renderer);
int32_t MapPreferredRenderingAPIs(const int32_t* graphicsAPIs, int32_t count, int32_t capacity,
                                  int32_t* apis);

// Whether the current OpenGL ES context has the extension (false when the command line holds
// "no-extensions"): on OpenGL ES 2 a whole blank-separated name of the extension string, on OpenGL ES 3
// one of the indexed names.
bool HasGLESExtension(const char* name);
// Whether a blank-separated extension list holds the whole name.
bool ExtensionListHas(const char* extensions, const char* name);
// For native plug-ins that drew with the device's API themselves: the device forgets its cached state and
// keeps its world, view and projection matrices.
void ResetGraphicsStateForPlugin();

// The shell's graphics steps that GetEnginePlayerEngineHooks holds: the device made through the device
// layer's creation (threading mode from the command line, the shell's API choice, "force-gfx-jobs") with
// the player loop's graphics services; the frame statistics; and the device's destruction. When the
// device is the null device, the destruction first prints how many frames it began, ended and presented.
bool CreateShellGfxDevice();
void StartShellGfxFrameStats();
void DestroyShellGfxDeviceAndCleanup();

// The graphics threading mode of the command line, and whether "force-gfx-jobs" was given.
int32_t GetGfxThreadingModeFromCommandLine();
bool IsGfxJobsForced();

// Screen and orientation.
void GetRenderingSizeRequest(int32_t* width, int32_t* height);
bool IsOrientationAllowedForAutorotation(int32_t orientation);
int32_t GetOrientationToApplyIOS();
bool IsAutoRotationRequestedIOS();
int32_t ReportSystemScreenSize(int32_t width, int32_t height, int32_t orientation);

// Ad events forwarded to the deferred-event flags.
void BannerWasClicked();
void BannerWasLoaded();
void BannerFailedToLoad();
void InterstitialWasLoaded();
void InterstitialWasViewed();

// The three-blank start-up failure line, then the end of the process with status 1.
void PrintStartupFailureAndExit(const std::string& text);
// Forgets the engine state of the entry points (tests).
void ResetPlayerEntryPointsForTests();
