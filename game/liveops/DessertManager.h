// The dessert screen: a character and an inventory of the desserts the player holds. A dessert dragged
// out of the inventory becomes a thrown dessert; when it reaches the character's mouth the character eats
// it and grows (x1.1 a dessert from 3.0); at the size limit 6.0, or when the dessert brings a reward, it
// returns to its start size. A reward is drawn from weighted tables: item counters, coins, gems, or only
// a shown object. Between feedings the character idles with random expressions.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct GameData;
struct GameAction;
struct CharacterExpressions;
struct DessertManager;
namespace TorvoEngine
{
struct TextMesh;
struct AudioClip;
struct Camera;
struct Collision;
}

// The sounds of one expression of the character (sound prefabs, one played at random).
struct StateSound : rt::Object
{
    int32_t m_state;
    rt::Array<TorvoEngine::GameObject*>* m_clips;
    void Ctor() {}
};

// One entry of a reward table: kind 1..9, weight, the prefab shown when won and its scale.
struct DessertReward : rt::Object
{
    int32_t m_kind;
    float m_weight;
    TorvoEngine::GameObject* m_prefab;
    float m_scale;
    void Ctor() { m_scale = 1.0f; }
};

struct InventoryPanel;

// One inventory slot: the dessert kind it holds (the dessert prefab), its count text and icon. While
// pressed it is in use and shows its drag copy (the icon at the drag scale), which follows the finger.
struct DessertSlot : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_dessert;
    TorvoEngine::GameObject* m_icon;
    TorvoEngine::TextMesh* m_countText;
    bool m_inUse;
    int32_t m_count;
    TorvoEngine::GameObject* m_dragCopy;
    float m_dragScale;
    InventoryPanel* m_panel;
    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_dragScale = 1.0f;
    }
    TorvoEngine::GameObject* get_Icon() { return m_icon; }
    TorvoEngine::GameObject* get_DessertPrefab() { return m_dessert; }
    bool get_InUse() { return m_inUse; }
    // In use: the drag copy (made from the icon the first time) shown at the slot.
    void BeginDrag();
    void MoveDragCopy(TorvoEngine::Vector3 world);
    // Not in use: the drag copy hidden and back at the slot's origin.
    void EndDrag();
    static void RegisterClass(rt::Image* image);
};

// A dessert dragged out of the inventory: eaten when it reaches the character's mouth, gone after 10 s
// or when it lands on the floor (the character reacts to a landing faster than 3 units a second).
struct ThrownDessert : TorvoEngine::MonoBehaviour
{
    DessertSlot* m_slot;
    DessertManager* m_manager;

    static constexpr float kLifetime = 10.0f;
    static constexpr float kHardHitSpeed = 3.0f;
    static constexpr const char* kFloorTag = "Ground";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Eat();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    static void RegisterClass(rt::Image* image);
};

struct DessertManager : GameBehaviour
{
    TorvoEngine::GameObject* m_slotPrefab;
    GameData* m_gameData;
    TorvoEngine::GameObject* m_rewardHolder;
    TorvoEngine::GameObject* m_thrownPrefab;
    TorvoEngine::GameObject* m_panelRoot;
    TorvoEngine::GameObject* m_emptyHint;
    float m_resetSize;
    float m_growFactor;
    float m_growAdd;
    float m_maxSize;
    float m_growDuration;
    float m_size;
    float m_growProgress;
    TorvoEngine::Vector3 m_growFrom;
    bool m_busy;
    int32_t m_expression;
    bool m_watching;
    float m_watchSoundTimer;
    TorvoEngine::GameObject* m_dragged;
    float m_rewardChance;
    rt::List<DessertReward*>* m_rewardsA;
    rt::List<DessertReward*>* m_rewardsB;
    rt::List<DessertReward*>* m_rewardsC;
    rt::Array<TorvoEngine::GameObject*>* m_noRewardPrefabs;
    float m_totalWeight;
    float m_idleDelay;
    float m_idleMin;
    float m_idleMax;
    float m_idleTimer;
    float m_idleElapsed;
    float m_idleNext;
    bool m_idleEnabled;
    rt::Array<int32_t>* m_idleExpressions;
    TorvoEngine::GameObject* m_eatSound;
    TorvoEngine::GameObject* m_character;
    CharacterExpressions* m_expressions;
    int32_t m_heldTotal;
    rt::List<DessertSlot*>* m_slots;
    // Rewards given so far by kind (index 0 unused) and feedings, for the pilots.
    int32_t m_feedings;
    int32_t m_resets;
    // The expressions' sounds, the one playing and its expression.
    rt::List<StateSound*>* m_stateSounds;
    TorvoEngine::GameObject* m_stateSource;
    int32_t m_stateSoundState;
    // The camera the inventory is seen through, and the world's (both the main camera when unset).
    TorvoEngine::Camera* m_hudCamera;
    TorvoEngine::Camera* m_worldCamera;
    // The inventory panel (the child kPanelChild of m_panelRoot, else m_panelRoot's own), null without one.
    InventoryPanel* m_panel;
    // The reward the delayed reveal finishes: its kind and the shown prefab's copy.
    int32_t m_revealKind;
    TorvoEngine::GameObject* m_revealShown;

    // The part type the look events carry: the character's look follows them as the building screen's
    // drags (part type 1, the driver).
    static constexpr int32_t kLookPartType = 1;
    static constexpr const char* kSizeKey = "DessertSize";
    static constexpr const char* kRewardSection = "dessert_rewards";
    static constexpr const char* kChanceKey = "chance";
    static constexpr const char* kCoinSection = "dessert_coins";
    static constexpr const char* kGemSection = "dessert_gems";
    static constexpr const char* kMinKey = "min";
    static constexpr const char* kMaxKey = "max";
    static constexpr const char* kSpecialDessert = "GoldenDessert";
    static constexpr const char* kRewardSpot = "RewardSpot";
    static constexpr const char* kCountChild = "Count";
    static constexpr const char* kPanelChild = "Slots";
    static constexpr float kDragScale = 1.75f;
    // What a feeding and a reward report: the feeding's event and its three fixed pairs, the source the
    // rewards' analytics reports name, the two achievements, the sound effect played at the mouth.
    static constexpr const char* kFedEvent = "DessertFed";
    static constexpr const char* kFedPairs[6] = {"screen", "dessert", "action", "feed", "source", "inventory"};
    static constexpr const char* kRewardSource = "dessert";
    static constexpr const char* kFeedingAchievement = "dessert_feeder";
    static constexpr const char* kRewardAchievement = "dessert_reward";
    static constexpr int32_t kRewardEffect = 8;
    static constexpr float kRewardEffectValue = 1.3f;
    static constexpr float kCurrencyRevealDelay = 1.3f;
    static constexpr float kBurstRate = 10.0f;
    static constexpr const char* kKindNames[10] = {"none",  "nothing", "item_b", "item_c", "item_d",
                                                   "item_a", "show",    "item_e", "coins",  "gems"};

    void Ctor();
    void Awake();
    void Start();
    void Update();
    rt::List<DessertReward*>* TableInUse();
    void RefreshInventory();
    void Feed(DessertSlot* slot);
    DessertReward* ChooseReward();
    int32_t GiveReward(TorvoEngine::GameObject* dessertPrefab);
    // The steps after a shown reward (kinds 2 and up): a currency's shown prefab moved to the mouth's
    // place on the HUD with its burst counter set to the amount, the delayed reveal, the mouth's sound
    // effect and the reward achievement.
    void PresentReward(int32_t kind, int32_t amount, TorvoEngine::GameObject* shown);
    // The delayed step: a currency's burst counter plays, any other reward shows the reward holder again.
    void RevealReward();
    void SetIdleEnabled(bool on);
    void StartWatching();
    void StopWatching();
    void OnDessertHitHard();
    // A dessert dragged out of the slot at the world position (in the inventory's camera): the thrown
    // dessert made in the world in front of the character, with a copy of the slot's icon.
    TorvoEngine::GameObject* SpawnThrownDessert(DessertSlot* slot, TorvoEngine::Vector3 worldPosition);
    void PlayStateSound(int32_t expression);
    rt::Iterator DelayedCall(GameAction* action, float seconds);
    rt::Iterator HitTimeline();
    void OnKey(int32_t key);
    void OnDestroy();
    // Pausing the application lets go of a drag in progress in the inventory.
    void OnApplicationPause(bool paused);
    bool IsBusy() { return m_busy; }
    void SetExpression(int32_t expression);
    rt::Iterator EatingTimeline();
    rt::Iterator ResetTimeline(int32_t kind);
    rt::Iterator IdleTimeline();
    TorvoEngine::Transform* SizeTarget();
    static bool HasFedAtLeast(int32_t n);
    static rt::String* GetFedTotalText();

    static inline float (*s_random)() = nullptr;
    static float RandomValue();
    static void RegisterClass(rt::Image* image);
};
