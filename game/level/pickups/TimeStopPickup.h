// A level item that stops time when the vehicle collects it: the engine's time scale falls to 0 over a
// few frames (by the game clock's real frame time, so it keeps moving as time slows) and the game
// pauses (the sound-effect player made live for the reward's effects); its reward popup shows with the
// top bar's entry 2 (not tappable), and the item goes. When the item goes, time runs again and the entry
// hides. The time routines run on the persistent coroutine runner, so they outlive the item.
#pragma once

#include "game/level/props/CollectibleObject.h"
#include "platform/runtime/Delegate.h"

struct GameAction;
struct RewardPopup;
namespace TorvoEngine
{
struct Collider;
}

// The count a collect hands to its reward sequence.
struct RewardCountProvider : rt::TypedDelegate<int32_t()>
{
};

struct TimeStopPickup : CollectibleObject
{
    GameAction* m_onCollected;
    RewardCountProvider* m_rewardCount; // none: 0
    int32_t m_itemId;
    RewardPopup* m_rewardPopup;
    int32_t m_rewardAmount;
    bool m_rewardFlag;
    TorvoEngine::Vector3 m_homePosition;
    float m_timeStopSpeed;

    // The progress flag of the first time-stop pickup ever collected, and its achievement.
    static constexpr const char* kFirstPickupKey = "time_stop_first_pickup";
    static constexpr const char* kFirstPickupAchievement = "time_stop_first";
    // The popup shows this far in front of the main camera, with its texts.
    static constexpr float kPopupDistance = 5.0f;
    static constexpr const char* kRewardTextFormat = "+%d";
    static constexpr const char* kRewardSecondText = "Time stop";
    // The top bar's entry shown (taking no taps) from the popup until the item goes.
    static constexpr int32_t kTopBarEntry = 2;

    void Ctor();
    void Start();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void Collect();
    void SetReward(int32_t amount, bool flag)
    {
        m_rewardAmount = amount;
        m_rewardFlag = flag;
    }
    int32_t get_ItemId() { return m_itemId; }
    RewardPopup* get_RewardPopup() { return m_rewardPopup; }
    // The shared reward popup, deactivated (null when the game has none).
    static RewardPopup* FindRewardPopup();
    // The item's handler of the popup's close: the item is destroyed as its popup shows (and leaves the
    // popup's event then), so a close finds nothing of the item's left to do.
    void OnPopupClosed() {}
    // The time scale eased from 1 to 0 (stop) or from 0 to 1, then the pause set to `stop`.
    rt::IEnumerator* TimeScaleRoutine(bool stop);
    // The reward sequence: a wait of 1 / speed on the real clock, the popup, then the item goes.
    rt::IEnumerator* RewardRoutine(int32_t count);
    void ResetPickup();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};

struct TimeScaleRoutine : rt::Object
{
    float m_from;
    float m_to;
    float m_t;
    float m_speed;
    bool m_stop;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

struct TimeStopRewardRoutine : rt::Object
{
    TimeStopPickup* m_item;
    float m_left;
    int32_t m_count;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterTimeStopClasses(rt::Image* image);
