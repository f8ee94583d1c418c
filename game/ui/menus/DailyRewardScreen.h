// The full-screen calendar of the daily login reward: a row of 30 day slots that scrolls so that the
// current day sits at the centre, three day labels, a title naming the reward, a claim button showing a
// claim text or the countdown to the next reward, a close button, a loading indicator and an offline
// message. The calendar's state belongs to the daily reward manager; the screen reads it, asks it to
// claim, and runs its scroll and claim animations on the manager's object so that they finish even when
// the screen is closed. Every step of those animations checks that the screen is still alive (a scene
// change may destroy it) and ends the animation otherwise: the claim itself is already granted.
//
// While no server time is known the screen shows its loading indicator; after 2 s it offers the close
// button; after 15 s (at once when the device reports no network) it shows the offline message.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"

namespace TorvoEngine
{
struct AnimationCurve;
struct Component;
struct GameObject;
struct Renderer;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine
struct DailyReward;
struct RewardView;
struct DailyRewardManager;
struct KeyCodeHandler;
struct ScreenRelativeSprite;

// The calendar's track marker: one value the screen moves between the first-day and the other days' look.
struct RewardTrackMarker : TorvoEngine::MonoBehaviour
{
    float m_value;

    void Ctor() { MonoBehaviour::Ctor(); }
    float get_Value() { return m_value; }
    void set_Value(float value) { m_value = value; }

    static void RegisterClass(rt::Image* image);
};

// Hours, minutes and seconds of a countdown, each shown when the rule says so.
struct CountdownParts
{
    int32_t hours, minutes, seconds;
    bool showHours, showMinutes;
    static CountdownParts Of(int32_t seconds);
};

struct DailyRewardScreen : TorvoEngine::MonoBehaviour
{
    rt::String* m_multiRewardTitleKey;
    rt::Dictionary<int32_t, rt::String*>* m_rewardTitleKeys;
    TorvoEngine::Component* m_slotContainer;
    TorvoEngine::Component* m_openerObject;
    TorvoEngine::Component* m_closeButton;
    float m_scrollDuration;
    TorvoEngine::Component* m_loadingIndicator;
    TorvoEngine::AnimationCurve* m_popCurve;
    TorvoEngine::AnimationCurve* m_slotScaleCurve;
    TorvoEngine::GameObject* m_titleObject;
    TorvoEngine::GameObject* m_timerObject;
    TorvoEngine::Component* m_centerFrame;
    ScreenRelativeSprite* m_claimButtonSprite;
    rt::String* m_readySprite;
    rt::String* m_waitingSprite;
    rt::Array<TorvoEngine::TextMesh*>* m_dayLabels;
    TorvoEngine::TextMesh* m_messageText;
    TorvoEngine::Transform* m_startMarker;
    TorvoEngine::Renderer* m_startRenderer;
    RewardTrackMarker* m_trackMarker;
    TorvoEngine::GameObject* m_claimSound;
    TorvoEngine::GameObject* m_scrollSound;
    TorvoEngine::TextMesh* m_titleText;
    TorvoEngine::TextMesh* m_timerText;
    rt::Array<TorvoEngine::Transform*>* m_slots;
    bool m_claiming;
    bool m_rewardReady;
    bool m_offline;
    float m_offlineTimeout;
    rt::StringBuilder* m_textBuilder;
    int32_t m_lastSeconds;
    KeyCodeHandler* m_keyHandler;

    static constexpr float kSlotSpacing = 6.8f;
    static constexpr float kScaleDistance = 11.0f;
    static constexpr float kCloseDelay = 2.0f;
    static constexpr float kFirstMarker = 16.0f;
    static constexpr float kOtherMarker = 21.0f;
    static constexpr float kFirstMarkerWidth = 1.8f;
    static constexpr float kCountdownScale = 0.16f;
    static constexpr float kClaimScale = 0.24f;
    static constexpr int32_t kEscapeKey = game::kEscapeKey;
    // Localisation keys and texts of the game.
    static constexpr const char* kMultiRewardTitle = "DAILY_REWARD_TITLE_BUNDLE";
    static constexpr const char* kRewardTitles[5] = {"DAILY_REWARD_TITLE_B", "DAILY_REWARD_TITLE_C",
                                                     "DAILY_REWARD_TITLE_D", "DAILY_REWARD_TITLE_A",
                                                     "DAILY_REWARD_TITLE_E"};
    static constexpr const char* kWaitingTitleKey = "DAILY_REWARD_COME_BACK";
    static constexpr const char* kClaimKey = "DAILY_REWARD_CLAIM";
    static constexpr const char* kFirstDayKey = "DAILY_REWARD_FIRST_DAY";
    static constexpr const char* kDayKey = "DAILY_REWARD_DAY";
    static constexpr const char* kOfflineKey = "DAILY_REWARD_OFFLINE";
    static constexpr const char* kFillerText = "-";
    static constexpr const char* kDayNumberFormat = " {0}";
    static constexpr const char* kHoursFormat = "{0}h ";
    static constexpr const char* kMinutesFormat = "{0}m ";
    static constexpr const char* kSecondsFormat = "{0}s";
    static constexpr const char* kSuffixSeparator = " ";
    static constexpr const char* kLanguages[3] = {"en", "fr", "ja"};
    static constexpr const char* kSlotPrefabPath = "DailyReward/Slot";

    void Ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Update();
    void OnApplicationPause(bool paused);
    void Show();
    void Close();
    void OnClaimPressed();
    void OnKeyPressed(int32_t key);
    void RebuildSlots();
    void UpdateSlotScales();
    void ScrollTo(int32_t index, bool instant);
    void SetTitle(DailyReward reward, bool several);
    void SetDayLabels(int32_t base);
    static void SetDayLabel(TorvoEngine::TextMesh* label, rt::String* key, int32_t number);
    static float GetLabelScale(bool firstDay);
    static int32_t TitleLineLength();
    void UpdateCountdown();
    void RewardReady();
    rt::Iterator OpenRoutine();
    rt::Iterator ScrollRoutine(int32_t index);
    rt::Iterator ClaimAnimationRoutine(int32_t index);
    static void SetLocalizedText(TorvoEngine::TextMesh* mesh, rt::String* key, int32_t lineLength,
                                 rt::String* suffix);
    // Whether the screen is still there for an animation running on the manager.
    bool IsAlive();
    bool get_IsClaiming() { return m_claiming; }
    bool get_IsRewardReady() { return m_rewardReady; }
    bool get_IsOffline() { return m_offline; }

    static void RegisterClass(rt::Image* image);
};

// One day of the calendar: the day's reward picture (a bundle picture for several rewards), the amount,
// a claimed mark and a highlight.
struct DailyRewardSlot : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_rewardAnchor;
    TorvoEngine::GameObject* m_amountObject;
    TorvoEngine::GameObject* m_claimedMark;
    TorvoEngine::GameObject* m_normalLook;
    TorvoEngine::GameObject* m_highlightLook;
    TorvoEngine::TextMesh* m_amountText;
    RewardView* m_rewardView;
    rt::Dictionary<int32_t, TorvoEngine::GameObject*>* m_prefabCache;

    static constexpr const char* kRewardPrefabPaths[5] = {"DailyReward/Reward0", "DailyReward/Reward1",
                                                          "DailyReward/Reward2", "DailyReward/Reward3",
                                                          "DailyReward/Reward4"};
    static constexpr const char* kBundlePrefabPath = "DailyReward/Bundle";
    static constexpr const char* kAmountFormat = "{0}{1}";
    static constexpr const char* kAmountPrefix = "x";
    static constexpr const char* kPopPrefix = "+";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake();
    void Setup(rt::List<DailyReward>* rewards);
    void SetState(int32_t state);
    void SetHighlight(bool on);
    void SetAmount(int32_t amount, rt::String* prefix);
    TorvoEngine::GameObject* GetRewardPrefab(int32_t type);
    RewardView* get_RewardView() { return m_rewardView; }
    TorvoEngine::TextMesh* get_AmountText() { return m_amountText; }

    static void RegisterClass(rt::Image* image);
};
