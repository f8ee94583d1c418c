// The row of timed reward box slots (four by default). A box won in the cake race goes locked into the
// first free slot; unlocking takes a time by box type, kept as a named timer of the session timers and
// counted against server time, one box at a time; a ready box opens on a tap through ShowRewardBox. The
// wait can be skipped for a cost that falls with the time left. When all slots are full a won box is
// offered once, for a price, the next time the row is made. Each slot's state is one stored text:
// "State,BoxType" (and ",new" for a box just added).
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct GameAction;
struct SkeletonAnimation;
struct RewardBoxSlot;
namespace TorvoEngine
{
struct TextMesh;
struct Renderer;
}

enum class RewardBoxSlotState : int32_t
{
    Empty = 0,
    Locked = 1,
    Unlocking = 2,
    Ready = 3,
};

// An open request of the box-unlock popup: what it shows and what its confirmation does.
// The box-unlock popup, the component of the row's popup prefab: opened for one box with its mode (0
// pay to open while it unlocks, 1 pay to open while another unlocks, 2 start unlocking, 3 buy a box that
// found no free slot), the cost, the seconds left, the box's prefab and type, and the callback its confirm
// runs. The row closes it after the confirm or on a decline.
struct BoxUnlockPopup : GameBehaviour
{
    int32_t m_type;
    int32_t m_cost;
    float m_seconds;
    int32_t m_mode;
    TorvoEngine::GameObject* m_boxPrefab;
    GameAction* m_confirm;
    bool m_isOpen;

    void Ctor() { GameBehaviour::Ctor(); }
    // Shows the popup's object.
    void Open();
    void SetMode(int32_t mode) { m_mode = mode; }
    void SetConfirmCallback(GameAction* confirm) { m_confirm = confirm; }
    void Configure(int32_t cost, float seconds, TorvoEngine::GameObject* boxPrefab, int32_t type);
    int32_t get_Cost() { return m_cost; }
    // The player agreed: the callback runs (once per opening).
    void Confirm();
    // The popup of a new copy of the prefab (added to it when the prefab has none).
    static BoxUnlockPopup* Make(TorvoEngine::GameObject* prefab);
};

struct RewardBoxSlotManager : GameBehaviour
{
    TorvoEngine::GameObject* m_slotPrefab;
    int32_t m_slotCount;
    TorvoEngine::GameObject* m_unlockDialogPrefab;
    TorvoEngine::GameObject* m_fullIndicator;
    BoxUnlockPopup* m_unlockDialog;
    rt::Array<RewardBoxSlot*>* m_slots;

    static inline int32_t s_pendingBoxType = -1;
    static inline RewardBoxSlotManager* s_instance = nullptr;
    // Slots of the last row made; -1 while no row was made in this process (the default count serves).
    static inline int32_t s_slotCount = -1;

    static constexpr int32_t kDefaultSlotCount = 4;
    static constexpr const char* kSlotKeyFormat = "reward_slot_%d";
    static constexpr const char* kUnlockingKey = "reward_slot_unlocking";
    static constexpr const char* kReceivedKey = "reward_boxes_received";
    static constexpr const char* kUnlockedKey = "reward_boxes_unlocked";
    static constexpr const char* kNewMarker = "new";
    static constexpr const char* kSlotNameFormat = "Slot %d";
    static constexpr const char* kUnlockTimeSection = "box_unlock_seconds";
    static constexpr const char* kSkipCostSection = "box_skip_rate";
    static constexpr const char* kReceivedEvent = "reward_box_received";
    static constexpr const char* kUnlockedEvent = "reward_box_unlocked";
    static constexpr const char* kPendingSource = "PendingBox";
    static constexpr const char* kSkipSource = "SkipWait";
    static constexpr const char* kTimerSource = "Timer";
    static constexpr int32_t kNotificationBase = 7;
    static constexpr const char* kStateNames[4] = {"Empty", "Locked", "Unlocking", "Ready"};

    void Ctor();
    void Awake();
    void OnDestroy();

    static void AddBox(int32_t type);
    // The same under the name other screens use.
    static void AddReward(int32_t type) { AddBox(type); }
    static bool IsAnyUnlocking();
    static bool IsSlotOccupied(int32_t index);
    static bool AreAllSlotsFull();
    static rt::String* SlotKey(int32_t index);
    static rt::String* GetSlotKey(int32_t index) { return SlotKey(index); }
    static int32_t UnlockSeconds(int32_t type);
    static int32_t SkipCost(int32_t type, float secondsLeft);
    static int32_t HoursToSeconds(float hours);
    static TorvoEngine::GameObject* GetBoxPrefab(int32_t type);
    static void SaveSlot(int32_t index, int32_t type);
    static int32_t TryStartUnlock(int32_t index, int32_t type, rt::Object* callback);
    static void OnBoxUnlocked(rt::String* slotKey, int32_t type, int32_t cost);
    static void LogBoxUnlocked(int32_t type, int32_t cost, rt::String* source);
    static void RefreshFullIndicator();
    static rt::String* TypeName(int32_t type);
    static int32_t ParseType(const std::string& name);
    static int32_t ParseState(const std::string& name);
    // The slot count AddBox searches: the last row's, or the default before any row.
    static int32_t SearchCount() { return s_slotCount >= 0 ? s_slotCount : kDefaultSlotCount; }

    bool IsShowingBoxDialog() { return m_unlockDialog != nullptr; }
    bool get_IsBusy() { return IsShowingBoxDialog(); }
    void ShowFullIndicator(bool shown);
    void ShowUnlockDialog(int32_t type, int32_t cost, float seconds, GameAction* confirm, int32_t mode);
    // The popup's two answers.
    void ConfirmUnlockDialog();
    void DeclineUnlockDialog();
    void OnPendingPurchase();
    int32_t get_SlotCount() { return m_slots != nullptr ? m_slots->Length() : 0; }
    RewardBoxSlot* GetSlot(int32_t index);

    static void RegisterClass(rt::Image* image);
};

struct RewardBoxSlot : GameBehaviour
{
    rt::String* m_unlockingTextKey;
    TorvoEngine::GameObject* m_occupiedRoot;
    TorvoEngine::GameObject* m_emptyRoot;
    TorvoEngine::GameObject* m_readyMarker;
    TorvoEngine::Transform* m_newBoxParent;
    SkeletonAnimation* m_newBoxAnimation;
    TorvoEngine::GameObject* m_costGroup;
    TorvoEngine::GameObject* m_timeGroup;
    TorvoEngine::GameObject* m_boxHolder;
    TorvoEngine::Renderer* m_lockedIcon;
    TorvoEngine::Renderer* m_unlockingIcon;
    rt::Array<TorvoEngine::TextMesh*>* m_timeTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_costTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_statusTexts;
    int32_t m_state;
    int32_t m_boxType;
    int32_t m_slotIndex;
    rt::String* m_saveKey;
    int32_t m_paidCost;
    RewardBoxSlotManager* m_manager;
    float m_nextRefresh;
    bool m_referencesCached;
    bool m_timerFoundAtLoad;
    // The new-box animation played (pilots read it).
    bool m_playedNewBox;

    static constexpr const char* kCostGroupChild = "Cost";
    static constexpr const char* kTimeGroupChild = "Time";
    static constexpr const char* kBoxHolderChild = "Box";
    static constexpr const char* kLockedIconChild = "Locked";
    static constexpr const char* kUnlockingIconChild = "Unlocking";
    static constexpr const char* kLabelChild = "Label";
    static constexpr const char* kStatusChild = "Status";
    static constexpr const char* kCostFormat = "%d";
    static constexpr const char* kNewBoxAnimation = "new_box";
    static constexpr const char* kNotificationTitle = "BOX_READY_TITLE";
    static constexpr const char* kNotificationBody = "BOX_READY_BODY";
    static constexpr const char* kOpenSource = "BoxSlot";

    void Ctor();
    void Update();
    void OnDestroy();
    void Setup(bool isNew, int32_t index, int32_t type);
    void CacheReferences();
    void OnTimersLoaded();
    void SetState(int32_t state);
    float GetTimeLeft();
    bool IsOccupied() { return m_state != static_cast<int32_t>(RewardBoxSlotState::Empty); }
    void OnTap();
    void OnRelease() { OnTap(); }
    void ShowUnlockPopup(int32_t mode);
    void OnUnlockConfirmed0();
    void OnUnlockConfirmed1();
    void OnUnlockConfirmed2();
    void PayAndOpen();
    void StartUnlock();
    void MarkReady(int32_t seconds);
    void MarkReadyNow() { MarkReady(0); }
    void OpenBox();
    void RefreshLabels();
    void PlayNewBoxAnimation();
    int32_t get_State() { return m_state; }
    int32_t get_BoxType() { return m_boxType; }
    static rt::String* FormatTimeLeft(int32_t seconds);

    static void RegisterClass(rt::Image* image);
};
