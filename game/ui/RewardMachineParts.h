// The reward machine's companions: the catalogue of rewards by tier, the companion object that tells the
// extended mode (the fourth tier) and plays its opening and closing effects, the menu button that leads
// to the machine once it is unlocked, and the dialog that grants bonus points when it closes.
#pragma once

#include <cstdint>

#include "game/core/GameBehaviour.h"
#include "game/core/LiveLookup.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"

struct DialogWindow;

// The machine's sounds: named one-shot sound prefabs (the lever, points added, redeem pressed, refused,
// redeem, empty, intro, the extended reveal and the animation events "clank", "ding", "pop", "whirl"), and
// the tier loop prefabs by tier (0: the idle loop). A name without a prefab plays nothing.
struct MachineSounds : TorvoEngine::MonoBehaviour
{
    rt::Array<rt::String*>* m_names;
    rt::Array<TorvoEngine::GameObject*>* m_sounds;
    rt::Array<TorvoEngine::GameObject*>* m_tierLoops;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The prefab listed under the name, null when none is.
    TorvoEngine::GameObject* Find(rt::String* name);
    int32_t get_LoopCount() { return m_tierLoops != nullptr ? m_tierLoops->Length() : 0; }
    TorvoEngine::GameObject* GetLoop(int32_t index);
    static void RegisterClass(rt::Image* image);
};

// One reward of the machine: its tier (1 to 4), its kind (indexes the screen's display prefabs), its
// identifier (the collected mark's key) and its model.
struct RewardCatalogEntry : rt::Object
{
    int32_t m_tier;
    int32_t m_kind;
    rt::String* m_id;
    TorvoEngine::GameObject* m_model;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// The scene's catalogue of machine rewards. A reward is available until it is collected.
struct RewardCatalog : GameBehaviour
{
    static constexpr const char* kCollectOwner = "reward_machine";
    static inline RewardCatalog* s_instance = nullptr;
    static inline game::AbsentMark s_absent;

    rt::Array<RewardCatalogEntry*>* m_entries;

    void Ctor();
    void Awake() { s_instance = this; }
    void OnDestroy();
    static RewardCatalog* get_Instance();
    static bool IsAvailable(RewardCatalogEntry* entry);
    // The number of available rewards of the tier (0 without a catalogue).
    static int32_t CountForTier(int32_t tier);
    // A random available reward of the tier, null when none is left.
    static RewardCatalogEntry* PickRandom(int32_t tier);
    // The first available reward of the tier, null when none (the fourth tier's collectible order).
    static RewardCatalogEntry* FindNextUncollected(int32_t tier);
    static void MarkCollected(RewardCatalogEntry* entry);
    static void RegisterClass(rt::Image* image);
};

// The machine's companion: the extended mode (a fourth tier) and its opening and closing effects.
struct MachineCompanion : GameBehaviour
{
    static constexpr const char* kFeatureKey = "reward_machine_extended_seen";

    bool m_extended;
    rt::Array<TorvoEngine::GameObject*>* m_openingObjects;
    // The three notifications the machine screen listens to.
    GameAction* m_opened;
    GameAction* m_closed;
    GameAction* m_changed;

    void Ctor();
    bool get_IsExtended() { return m_extended; }
    static bool get_FeatureFlag();
    static void set_FeatureFlag(bool on);
    void OpenEffect();
    void CloseEffect();
    rt::Iterator CloseSequence();
    static void RegisterClass(rt::Image* image);
};

// Raised right after the machine's second unlock flag turns true.
struct MachineUnlockNotifier : rt::Object
{
    static inline GameAction* s_unlocked = nullptr;
    static void add_Unlocked(GameAction* h) { s_unlocked = rt::Combine(s_unlocked, h); }
    static void remove_Unlocked(GameAction* h) { s_unlocked = rt::Remove(s_unlocked, h); }
    static void Raise();
    static void RegisterClass(rt::Image* image);
};

// The menu button that opens the machine once either unlock flag is set; a "new" badge shows until the
// machine has been seen.
struct RewardMachineButton : GameBehaviour
{
    static constexpr const char* kSeenKey = "reward_machine_seen";

    TorvoEngine::GameObject* m_badgePrefab;
    bool m_badgeShown;
    bool m_subscribed;

    void Ctor();
    void Start() { Setup(); }
    void Setup();
    void ShowBadge();
    // The click: opens the machine's screen.
    void Activate();
    void OnPurchase(int32_t productType);
    void Subscribe();
    void Unsubscribe();
    void OnDestroy() { Unsubscribe(); }
    static void RegisterClass(rt::Image* image);
};

// Beside a dialog: when the dialog closes it adds the configured bonus to the stock (a negative bonus
// grants nothing) and flies at most 200 of the points as an effect.
struct BonusPointsDialog : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kEffectCap = 200;
    static constexpr int32_t kShownEvent = 64;
    static constexpr int32_t kHiddenEvent = 65;

    TorvoEngine::TextMesh* m_amountLabel;
    int32_t m_amount;
    bool m_initialized;
    int32_t m_lastEffect;

    void Ctor();
    void Awake();
    void Initialize();
    void ApplyAmountText();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnClosed();
    DialogWindow* Dialog();
    static void RegisterClass(rt::Image* image);
};

// The machine's preview of the next collectible: shows a copy of a reward's model under itself at local
// position 0 with the identity rotation (replacing the copy shown before), or clears it.
struct CollectiblePreview : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_shown;

    void Ctor();
    // Nothing for a missing model (the old copy still goes).
    void Show(TorvoEngine::GameObject* model);
    void Clear();
    TorvoEngine::GameObject* get_Shown() { return m_shown; }
    static void RegisterClass(rt::Image* image);
};

// The machine's status row in normal mode: three feature objects, the k-th shown while the catalogue still
// has a reward of tier k + 1 to give; refreshed when the machine's screen closes.
struct MachineStatusDisplay : TorvoEngine::MonoBehaviour
{
    rt::Array<TorvoEngine::GameObject*>* m_features;
    int32_t m_refreshes;

    void Ctor();
    void Refresh();
    static void RegisterClass(rt::Image* image);
};
