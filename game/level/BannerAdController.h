// Shows the game's banner ad (the ad placements' banner placement) on the screens that carry it as soon
// as showing is allowed, and hides it when the screen goes away. Showing is allowed when no dialog is open,
// the online services are initialised, the build has ads on, the screen's blocking panel is not shown
// and, inside a level, only in game states 9 and 10; until then the controller tries every frame. Once
// showing stops being allowed (the level resumed, a dialog opened) the banner it showed hides again, and
// waits to be allowed once more: a banner never stays over the level while it runs. A ready report for
// the placement shows it again. The banner's screen rectangle is kept class-wide as the ad
// placements laid it out. PlayLastRecording reports its event and plays back the last gameplay recording.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct TextMesh;
}
struct DialogWindow;

struct BannerAdController : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kModeLabelName = "ModeLabel";
    static constexpr const char* kValueKey = "value";
    static constexpr const char* kRecordingEvent = "banner_recording";

    TorvoEngine::TextMesh* m_modeLabel;
    DialogWindow* m_blockingPanel;
    bool m_pending;
    // Run time: this controller showed the banner and has not hidden it since.
    bool m_shown;

    static inline float s_bannerX = 0.0f;
    static inline float s_bannerY = 0.0f;
    static inline float s_bannerWidth = 0.0f;
    static inline float s_bannerHeight = 0.0f;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void Update();
    void OnDisable();
    void OnAdEvent(AdStateEvent* event);
    void OnStateNotification(int32_t value);
    bool CanShow();
    // Shows the banner and remembers it.
    void Show();

    static void SetBannerRect(float x, float y, float width, float height)
    {
        s_bannerX = x;
        s_bannerY = y;
        s_bannerWidth = width;
        s_bannerHeight = height;
    }
    static void ShowBanner();
    static void HideBanner();
    static rt::Iterator ShowBannerLater(bool show);
    static void LogEvent(rt::String* name, rt::String* value);
    // Reports the recording event with the game mode, then plays back the last gameplay recording when the
    // recording client is there and ready; true when a playback started.
    static bool PlayLastRecording();

    static void RegisterClass(rt::Image* image);
};
