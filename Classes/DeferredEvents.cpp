/*
 * Collects platform events as flags and turns them into script calls when the player loop asks.
 * The Mark functions set one byte each; ProcessDeferredPlatformEvents walks the bytes in enum
 * order, sending those below kPause through a table of static methods and the last two through the
 * pause broadcast. The Query functions read engine settings for the shell and fall back to a
 * default when the settings object is null.
 */
#include "Classes/DeferredEvents.h"

#include "engine/player/FrameStats.h"

#include <algorithm>

#include "Classes/TorvoAppController.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerSettings.h"

namespace
{
// The order here is the order of the calls. Values below kPause also index kStaticCalls, so a new
// static event goes before kPause, with its row at the same place in the table.
enum DeferredFlag
{
    kDisplaysUpdated,
    kBannerClicked,
    kBannerLoaded,
    kBannerFailed,
    kInterstitialLoaded,
    kInterstitialViewed,
    kPause,
    kResume,
    kFlagCount
};
// A flag does not count: three marks before the next processing give one call.
uint8_t g_Flags[kFlagCount] = {};
DeferredEventScriptCalls g_Calls;

struct StaticCall
{
    const char* nameSpace;
    const char* className;
    const char* method;
};
// Row and flag must match by position. Too few rows would still compile and leave null names at
// the end.
const StaticCall kStaticCalls[kPause] = {
    {"TorvoEngine", "Display", "FireDisplaysUpdated"},
    {"TorvoEngine.iOS", "ADBannerView", "FireBannerWasClicked"},
    {"TorvoEngine.iOS", "ADBannerView", "FireBannerWasLoaded"},
    {"TorvoEngine.iOS", "ADBannerView", "FireBannerFailedToLoad"},
    {"TorvoEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded"},
    {"TorvoEngine.iOS", "ADInterstitialAd", "FireInterstitialWasViewed"},
};

void BroadcastPause(bool paused)
{
    // An installed callback replaces the engine's own broadcast; the message is not sent twice.
    if (g_Calls.broadcastPause != nullptr)
    {
        g_Calls.broadcastPause(paused);
        return;
    }
    MessageData data = MessageData::Bool(paused);
    SendMessageToAllActive(kOnApplicationPause, data);
}
} // namespace

void SetDeferredEventScriptCalls(const DeferredEventScriptCalls& calls)
{
    // The structure is copied, so the caller's may go away, but the functions it points to must
    // stay callable.
    g_Calls = calls;
}

void MarkDisplaysUpdated()
{
    g_Flags[kDisplaysUpdated] = 1;
}
void MarkBannerClicked()
{
    g_Flags[kBannerClicked] = 1;
}
void MarkBannerLoaded()
{
    g_Flags[kBannerLoaded] = 1;
}
void MarkBannerFailed()
{
    g_Flags[kBannerFailed] = 1;
}
void MarkInterstitialLoaded()
{
    g_Flags[kInterstitialLoaded] = 1;
}
void MarkInterstitialViewed()
{
    g_Flags[kInterstitialViewed] = 1;
}
void MarkPauseForScripts()
{
    g_Flags[kPause] = 1;
}
void MarkResumeForScripts()
{
    g_Flags[kResume] = 1;
}

void ProcessDeferredPlatformEvents()
{
    // When both pause and resume were raised since the last run, scripts get true and then false,
    // whichever was marked first.
    for (int flag = 0; flag < kFlagCount; ++flag)
    {
        if (g_Flags[flag] == 0)
            continue;
        // Cleared first: a call that raises its own flag again is processed next frame.
        g_Flags[flag] = 0;
        try
        {
            if (flag < kPause)
            {
                // Without a callback the event is dropped, not kept: its flag is already cleared.
                if (g_Calls.invokeStatic != nullptr)
                    g_Calls.invokeStatic(kStaticCalls[flag].nameSpace, kStaticCalls[flag].className,
                                         kStaticCalls[flag].method);
            }
            else
                BroadcastPause(flag == kPause);
        }
        catch (...)
        {
            // A script exception that escaped its invocation does not stop the other events.
            TORVO_ERROR("A deferred platform event raised an exception");
        }
    }
}

void ResetDeferredEventsForTests()
{
    std::fill(g_Flags, g_Flags + kFlagCount, uint8_t(0));
    // The listener is detached while the rate goes back to unset, so the shell is not told of the
    // reset, and attached again afterwards.
    SetTargetFrameRateListener(nullptr);
    SetTargetFrameRate(kTargetFrameRateUnset);
    SetTargetFrameRateListener(&NotifyFrameRateChange);
}

bool QueryDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

bool QueryUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->useOSAutorotation;
}

int32_t QueryAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}

int32_t QueryAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

int32_t QuerySurfaceAntiAliasing(int32_t defaultSamples)
{
    int32_t samples = defaultSamples;
    // The current quality level wins over the caller's default, which counts only without quality
    // settings. The clamp applies to both: 8 becomes 4 and -1 becomes 0.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        samples = quality->GetCurrent().antiAliasing;
    return std::clamp(samples, 0, 4);
}

bool QueryLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

int32_t QueryTargetFrameRateForDisplayLink()
{
    // The scripts' rate may be the unset value, so it is converted to a display-link rate before
    // the shell gets it.
    return GetDisplayLinkFrameRate(GetTargetFrameRate());
}

void InstallTargetFrameRateListener()
{
    SetTargetFrameRateListener(&NotifyFrameRateChange);
}
