#pragma once
// Small answers about the device and the application that the engine asks the shell for.
#include <cstdint>

bool IsForceTouchAvailable();
bool IsPreciseStylusAvailable();
bool IsTouchPressureSupported();
bool IsMultipleTouchEnabled();
bool IsMousePresent();
void StopDeviceOrientationNotifications();
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);
bool IsIPhone();
int GetDeviceGenerationForScripts();

// The script-side language value of the first preferred language (42 outside the table), computed once.
int32_t GetDeviceSystemLanguage();
// The language value of a language code: exact match, then the first two characters, else 42.
int32_t SystemLanguageFromLanguageCode(const char* code);
constexpr int32_t kDeviceLanguageUnknown = 42;

// The bundle's "UILaunchStoryboardName", read once; null when absent.
const char* GetLaunchStoryboardName();

// 0 not reachable, 1 through the carrier network, 2 through the local network.
int GetInternetReachability();

// Keeps a file out of backups or lets it back in, from the file's old and new flag sets; answers whether
// the attribute call succeeded (true when nothing had to be done).
bool SetFileBackupExclusion(const char* path, uint32_t oldFlags, uint32_t newFlags);

// Seconds since the first call, on the platform's clock (the virtual clock when headless).
double GetTimeSinceStartup();

void PlatformPauseHook(bool paused);
void PlatformFocusHook(bool focused);

// Logs uncaught exceptions ("Uncaught exception: <type>: <what>") before the previous handler ends the
// process.
void InstallUncaughtExceptionLogging();
[[noreturn]] void ForceNativeCrash();

// Forgets every once-computed answer (tests).
void ResetDeviceStateForTests();
