#pragma once
// Application pause, focus and quit: the player's pause state, the subsystems that must stop while
// paused, and the "OnApplicationFocus" and "OnApplicationQuit" messages to every active game object.
#include <cstdint>

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausedInBackground = 2,
};

// What pause and quit need of the managers and modules around them (build settings, player
// settings, audio, time, screen, network managers, preload manager). Their owners install an
// implementation with SetApplicationLifecycleServices; the built-in one answers "not loaded" and
// does nothing.
class ApplicationLifecycleServices
{
public:
    virtual ~ApplicationLifecycleServices() = default;

    virtual bool IsBuildSettingsLoaded() { return false; }  // context slot 10
    virtual bool IsPlayerSettingsLoaded() { return false; } // context slot 0
    virtual bool GetRunInBackground() { return false; }     // a player-settings field
    virtual void SetRunInBackground(bool) {}

    virtual void PauseAudio(bool /*paused*/) {} // when the audio module is present
    virtual void ShutdownAudioPlayback() {}
    virtual void SetFirstFrameAfterPause() {} // the time manager, slot 7
    virtual void ScreenLostApplication() {}   // the screen manager leaves its locked state
    virtual void ScreenLeaveFullscreenAndLock() {}
    virtual void NetworkManagersOnApplicationQuit() {} // slots 13 and 14
    virtual void StopPreloadManager() {}
};

ApplicationLifecycleServices& GetApplicationLifecycleServices();
void SetApplicationLifecycleServices(ApplicationLifecycleServices* services);

void SetPlayerPause(int32_t state, bool notify);
int32_t GetPlayerPause();
void SetApplicationFocus(bool focused);
// Answers true when the application may quit.
bool RequestQuit(bool force);
bool GetRunInBackground();
void SetRunInBackground(bool value);

// Test support: back to running without any notification.
void ResetPlayerPauseForTests();
