/*
 * Moves the player between running, paused and paused in the background, and announces focus and
 * quit to active game objects. The pause state is one variable here, written only by
 * SetPlayerPause and the test reset. Work on audio, time, screen and networking goes through the
 * installed services object; the built-in one reports nothing as loaded, so pause and focus calls
 * then do nothing and RequestQuit answers true at once.
 */
#include "engine/objects/ApplicationPause.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PlayerInterface.h"

namespace
{
ApplicationLifecycleServices g_DefaultLifecycleServices;
ApplicationLifecycleServices* g_LifecycleServices = nullptr;
int32_t g_PlayerPause = kPlayerRunning;
} // namespace

ApplicationLifecycleServices& GetApplicationLifecycleServices()
{
    return g_LifecycleServices != nullptr ? *g_LifecycleServices : g_DefaultLifecycleServices;
}

void SetApplicationLifecycleServices(ApplicationLifecycleServices* services)
{
    g_LifecycleServices = services;
}

void SetPlayerPause(int32_t state, bool notify)
{
    ApplicationLifecycleServices& services = GetApplicationLifecycleServices();
    // A background pause is not downgraded: with state 2 stored, a request for 1 is ignored, while
    // 0 resumes.
    if (state == g_PlayerPause || (state == kPlayerPaused && g_PlayerPause == kPlayerPausedInBackground) ||
        !services.IsBuildSettingsLoaded())
        return;
    services.PauseAudio(state != kPlayerRunning);
    services.SetFirstFrameAfterPause();
    if (state == kPlayerPausedInBackground)
        services.ScreenLostApplication();
    // Stored before the callbacks run, so a listener that calls GetPlayerPause gets the new state.
    g_PlayerPause = state;
    // A plain pause is not announced, yet going from 1 to 0 still invokes the callbacks with
    // false.
    if (notify && (state == kPlayerRunning || state == kPlayerPausedInBackground))
        GetGlobalCallbacks().pauseStateChanged.Invoke(state == kPlayerPausedInBackground);
}

int32_t GetPlayerPause()
{
    return g_PlayerPause;
}

void SetApplicationFocus(bool focused)
{
    if (!GetApplicationLifecycleServices().IsBuildSettingsLoaded())
        return;
    MessageData data = MessageData::Bool(focused);
    SendMessageToAllActive(kOnApplicationFocus, data);
}

bool RequestQuit(bool force)
{
    ApplicationLifecycleServices& services = GetApplicationLifecycleServices();
    if (!services.IsPlayerSettingsLoaded())
        return true;
    PlayerServices& player = GetPlayerServices();
    // Raised before the message so that a handler can withdraw the request by clearing it; without
    // force, the quit then ends before any shutdown step.
    player.SetQuitRequested(true);
    MessageData data;
    SendMessageToAllActive(kOnApplicationQuit, data);
    if (!force && !player.IsQuitRequested())
        return false;
    services.ShutdownAudioPlayback();
    services.NetworkManagersOnApplicationQuit();
    services.ScreenLeaveFullscreenAndLock();
    services.StopPreloadManager();
    return true;
}

bool GetRunInBackground()
{
    return GetApplicationLifecycleServices().GetRunInBackground();
}

void SetRunInBackground(bool value)
{
    ApplicationLifecycleServices& services = GetApplicationLifecycleServices();
    if (services.GetRunInBackground() == value)
        return;
    services.SetRunInBackground(value);
    if (value)
        SetPlayerPause(kPlayerRunning, true);
}

void ResetPlayerPauseForTests()
{
    g_PlayerPause = kPlayerRunning;
}
