// The rewarded video's cooldown on server time: the timer keeps the server time of the last watched
// video in the progress store and, from each server-time answer, when the next video may be shown on
// the real-time clock (pausing the game does not stop it); the cooldown label counts the time down and
// rewrites its text only when a shown number changes.
#pragma once

#include <cstdint>

#include "game/core/GameBehaviour.h"
#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Time.h"

struct TextProvider;

namespace TorvoEngine
{
struct TextMesh;
struct Renderer;
struct Collider;
struct GameObject;
struct Transform;
struct Component;
} // namespace TorvoEngine

struct RewardedVideoRequest;
struct ServerTimeRequest;
struct DialogWindow;

// The availability answer of the rewarded video (true: a video became ready).
struct VideoAvailabilityHandler : rt::TypedDelegate<void(bool)>
{
};

// The two duration texts of the live events (the session timers' unit texts).
struct LiveEventTimeText
{
    static rt::String* HoursMinutes(rt::TimeSpan span);
    static rt::String* HoursMinutesSeconds(rt::TimeSpan span);
};

// The cooldown arithmetic, apart from the engine. The stored watch time comes from a file, the server
// time from the network and the cooldown from remote configuration: sums are taken in 64 bits.
struct VideoCooldown
{
    // Seconds of cooldown left at the server time; 0 means none (never watched: stored -1, or 0).
    static int64_t Remaining(int32_t storedWatchTime, int32_t cooldownSeconds, int32_t serverTime);
    // The span of a number of seconds: NaN gives 0, negatives 0, values past the largest span that span.
    static rt::TimeSpan SpanOfSeconds(double seconds);
    // The hours-and-minutes text whenever the span's total minutes (fractional) are above 0, else the
    // text with seconds: a positive span below a minute therefore gives an empty text.
    static rt::String* DurationText(rt::TimeSpan span);
};

struct VideoRewardTimer : Singleton<VideoRewardTimer>
{
    GameAction* m_initialisedEvent;
    GameAction* m_completedEvent;
    GameAction* m_unavailableEvent;
    GameAction* m_closedEvent;
    VideoAvailabilityHandler* m_availabilityEvent;
    RewardedVideoRequest* m_placement;
    ServerTimeRequest* m_request;
    GameAction* m_configurationHandler;
    int32_t m_cooldownSeconds;
    int32_t m_rewardAmount;
    float m_lastSyncTime;
    float m_nextAvailableTime;
    bool m_available;
    bool m_requesting;
    int32_t m_initialised;

    static constexpr const char* kWatchTimeKey = "VideoWatchTime";
    static constexpr const char* kConfigSection = "rewarded_video";
    static constexpr const char* kCooldownKey = "cooldown_seconds";
    static constexpr const char* kRewardKey = "reward_amount";

    void Ctor();
    // Reads the cooldown and reward from the configuration (or waits for it), then `Initialise`.
    void Awake();
    void OnConfigurationLoaded();
    // The video placement with its six notifications, its state refreshed, and the periodic server-time
    // request started.
    void Initialise();
    void Update();
    void OnDestroy();
    void ReadConfiguration();
    bool get_IsCoolingDown() { return get_SecondsLeft() > 0.0f; }
    float get_SecondsLeft();
    float get_SecondsSinceSync();
    int32_t get_RewardAmount() { return m_rewardAmount; }
    bool get_IsInitialised() { return m_initialised != 0; }
    bool get_IsVideoAvailable() { return m_available; }
    bool get_IsRequesting() { return m_requesting; }
    rt::String* GetCooldownText();
    rt::String* GetTimeLeftText();
    void OnDebugCommand(int32_t) {}
    // Shows the video when one is available.
    void ShowVideo();
    // Asks the placement for its state unless it is already fetching a video.
    void RefreshIfIdle();
    // Starts the periodic server-time request again (after the stored watch time was rewritten).
    void RequestServerTime();
    // The placement name of the rewarded video.
    static rt::String* get_PlacementName();

    // The periodic server-time answer: the cooldown from the stored watch time, then the first
    // initialised event.
    void OnServerTime(int32_t serverTime);
    // The one-shot answer after a watched video: the watch time stored and the cooldown started.
    void OnWatchTimeStored(bool success, int32_t serverTime);
    void OnVideoReady();
    void OnVideoUnavailable();
    void OnVideoCompleted();
    void OnVideoRequested();
    void OnVideoShowing() {}
    void OnVideoClosed();

    void add_Initialised(GameAction* handler) { rt::EventAdd(m_initialisedEvent, handler); }
    void remove_Initialised(GameAction* handler) { rt::EventRemove(m_initialisedEvent, handler); }
    void add_Completed(GameAction* handler) { rt::EventAdd(m_completedEvent, handler); }
    void remove_Completed(GameAction* handler) { rt::EventRemove(m_completedEvent, handler); }
    void add_Unavailable(GameAction* handler) { rt::EventAdd(m_unavailableEvent, handler); }
    void remove_Unavailable(GameAction* handler) { rt::EventRemove(m_unavailableEvent, handler); }
    void add_Closed(GameAction* handler) { rt::EventAdd(m_closedEvent, handler); }
    void remove_Closed(GameAction* handler) { rt::EventRemove(m_closedEvent, handler); }
    void add_AvailabilityResult(VideoAvailabilityHandler* handler) { rt::EventAdd(m_availabilityEvent, handler); }
    void remove_AvailabilityResult(VideoAvailabilityHandler* handler)
    {
        rt::EventRemove(m_availabilityEvent, handler);
    }

    static int32_t GetVideoWatchTime();
    static void SetVideoWatchTime(int32_t serverTime);

    static void RegisterClass(rt::Image* image);
};

// The countdown to the next video, on the timer's clock; one instance.
struct VideoCooldownLabel : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::TextMesh*>* m_texts;
    rt::Array<TorvoEngine::Renderer*>* m_renderers; // the renderers under the label, collected in Awake
    int32_t m_hours, m_minutes, m_seconds;
    rt::String* m_text; // the text last written

    static inline VideoCooldownLabel* s_instance = nullptr;
    static constexpr const char* kHoursFormat = "{0}:{1:00}:{2:00}";
    static constexpr const char* kMinutesFormat = "{0}:{1:00}";
    static constexpr const char* kSecondsFormat = "{0}";

    void Ctor();
    static VideoCooldownLabel* get_Instance() { return s_instance; }
    void Awake();
    // Puts every renderer of the label on the sorting layer of the panel that shows it.
    void SetSortingLayer(rt::String* layerName);
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    // Whether the shown numbers change (and stores the new ones).
    bool HasChanged(int32_t hours, int32_t minutes, int32_t seconds);
    // One frame of the countdown: false once nothing is left (the label then hides itself).
    bool Step(float secondsLeft);
    rt::Iterator Countdown();

    static void RegisterClass(rt::Image* image);
};

struct VideoRewardButton;

// The screen that shows a rewarded-video button: its flag bits 0, 1 and 2 select the three extra rewards.
// Each time the screen is shown it makes itself the button's owner and has the button look at the timer.
struct VideoRewardOwner : TorvoEngine::MonoBehaviour
{
    int32_t m_rewardFlags;
    VideoRewardButton* m_button;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    int32_t get_RewardFlags() { return m_rewardFlags; }
    void set_RewardFlags(int32_t flags) { m_rewardFlags = flags; }

    static void RegisterClass(rt::Image* image);
};

// The rewarded-video button of a screen: hidden until a video is available and no cooldown runs, then
// revealed after a connection check; a press starts one video (the game pauses while it plays) and a
// watched video grants the configured amount plus the owner's extra amounts.
struct VideoRewardButton : GameBehaviour
{
    static constexpr const char* kChildNames[5] = {"Icon", "Frame", "Cooldown", "Badge", "Amount"};
    static constexpr const char* kRevealAnimation = "reveal";
    static constexpr const char* kRewardFormat = "+{0}";
    static constexpr float kTextDelaySeconds = 0.1f;
    static constexpr const char* kExtraSection = "rewarded_video";
    static constexpr const char* kExtraKeys[3] = {"extra_a", "extra_b", "extra_c"};
    static constexpr const char* kRewardEvent = "RewardedVideoReward";

    TorvoEngine::GameObject* m_extraTarget1;
    TorvoEngine::GameObject* m_extraTarget2;
    TorvoEngine::GameObject* m_extraTarget3;
    TorvoEngine::Component* m_skeleton;
    int32_t m_wrapWidth;
    int32_t m_wrapWidthSpecial;
    TorvoEngine::GameObject* m_waitingObject;
    DialogWindow* m_unavailableDialog;
    DialogWindow* m_failureDialog;
    rt::Array<TorvoEngine::Collider*>* m_colliders;
    rt::Array<TorvoEngine::GameObject*>* m_children; // the five named children (null where absent)
    VideoRewardOwner* m_owner;
    bool m_busy;
    bool m_failureDialogMade; // the failure dialog's prefab was tried (it is made on first use)
    int32_t m_granted; // the total of the last reward (read by the screens' texts)
    GameAction* m_refreshHandler;
    VideoAvailabilityHandler* m_availabilityHandler;
    GameAction* m_completedHandler;
    GameAction* m_unavailableHandler;
    GameAction* m_closedHandler;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();
    // Refresh now when the timer has its first server time, else once it has.
    void Activate();
    void Refresh();
    void OnConnectionChecked(bool online);
    void OnAvailabilityResult(bool ready);
    rt::Iterator Reveal();
    void Press();
    void OnVideoUnavailable();
    void OnVideoClosed();
    void OnVideoCompleted();
    void EndVideo();
    void HideAll();
    // A dialog made from the game data's prefab (the unavailable one, else the failure one) at the main
    // camera's position plus (0, 0, 1), closed; null without the prefab or a camera.
    DialogWindow* MakeDialog(bool unavailable);
    void UpdateCooldownText();
    void WrapText(TorvoEngine::TextMesh* mesh);
    // Writes the provider's text into the mesh and wraps it, then waits 0.1 s (a routine a screen runs
    // when it sets the button's texts one after another).
    rt::Iterator SetTextDelayed(TextProvider* provider, TorvoEngine::TextMesh* mesh);
    VideoRewardOwner* get_Owner() { return m_owner; }
    void set_Owner(VideoRewardOwner* owner) { m_owner = owner; }
    TorvoEngine::GameObject* Child(int32_t number); // 1 to 5
    void SetChildRenderers(int32_t number, bool enabled) { SetRenderersEnabled(Child(number), enabled); }
    void SetCollidersEnabled(bool enabled);
    static bool IsOffered();
    static void SetRenderersEnabled(TorvoEngine::GameObject* object, bool enabled);
    static void SetRewardTexts(TorvoEngine::Transform* transform);

    static void RegisterClass(rt::Image* image);
};
