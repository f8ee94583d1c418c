// The reward machine: a screen of its own where the player loads machine points from the stock into a
// machine whose meter has three thresholds from the remote configuration, and turns the loaded points
// into a random reward of the tier reached. Loading stops at the next threshold; a short stock offers the
// missing points for the premium balance in the buy dialog. A fourth tier (a full machine of 3000 points,
// the next uncollected collectible) exists while the companion reports the extended mode; the meter is
// then a rising bar instead of the dial's needle. A skeletal character acts out every step (its start,
// end and event notifications drive particles, sounds and the screen's busy lock) and every change goes
// out on the event bus as a RewardMachineEvent: 1 intro ended, 2 emptied, 3 loaded, 4 spent, 5 redeemed.
// The timed steps (intro, point flight, reveal) are coroutines that end at their next step once the
// screen is gone, so a scene change never lets them touch a destroyed screen.
#pragma once

#include <cstdint>

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct TextMesh;
struct Transform;
struct ParticleSystem;
} // namespace TorvoEngine
struct SkeletonAnimation;
struct MachineCompanion;
struct MachineBuyDialog;
struct RewardCatalogEntry;

struct MachineSounds;
struct CollectiblePreview;
struct MachineStatusDisplay;

struct RewardMachineScreen : GameBehaviour
{
    static constexpr int32_t kMax = 3000;
    static constexpr const char* kSection = "reward_machine";
    static constexpr const char* kPriceSection = "reward_machine_price";
    static constexpr const char* kShopSection = "reward_machine_shop";
    static constexpr const char* kPricePerPointKey = "price_per_point";
    static constexpr const char* kBonusKey = "bonus";
    static constexpr const char* kMeterKey = "reward_machine_meter";
    static constexpr const char* kUnlockKeyA = "reward_machine_unlock_a";
    static constexpr const char* kUnlockKeyB = "reward_machine_unlock_b";
    static constexpr const char* kRedeemCountPrefix = "reward_machine_redeemed_";
    static constexpr const char* kCollectSource = "reward_machine";
    static constexpr const char* kCounterFormat = "{0}";
    static constexpr const char* kPriceFormat = "{0}";
    static constexpr const char* kScreenName = "RewardMachine";
    static constexpr const char* kRedeemEvent = "reward_machine_redeem";
    // Redeeming a reward of this kind reports the machine's achievement at 100 percent.
    static constexpr int32_t kAchievementKind = 3;
    static constexpr const char* kAchievementKey = "reward_machine_special";
    // The stock gains' item name and sources, and the simple event of a bought load.
    static constexpr const char* kStockItem = "machine_points";
    static constexpr const char* kPurchaseSource = "purchase";
    static constexpr const char* kBonusSource = "bonus";
    static constexpr const char* kPurchaseEvent = "reward_machine_purchase";
    // The screen host's panel a short balance opens (the shop); the buy offer comes back when it closes.
    static constexpr const char* kShortBalancePanel = "shop";
    static constexpr int32_t kScreenKind = 11;
    static constexpr int32_t kBackKey = game::kEscapeKey;
    // The tier names (the configuration's keys for tiers 1 to 3; 4 is the full machine).
    static constexpr const char* kTierNames[5] = {"None", "Tier1", "Tier2", "Tier3", "Tier4"};
    // The animation-event names the character's animations carry, 0 to 5.
    static constexpr const char* kAnimationEvents[6] = {"sparks", "steam", "clank", "ding", "whirl", "pop"};
    // Effect-count entries per tier 1 to 4 (the count of burst effects the reveal spawns).
    static constexpr int32_t kEffectEntries[5] = {0, 13, 14, 15, 25};
    // The reveal's layers: the display's children go on the reveal layer (its renderers on the sorting
    // layer of the same name) while it waits, then its renderers go to the overlay sorting layer and its
    // children to the final layer.
    static constexpr const char* kRevealLayer = "Reveal";
    static constexpr const char* kOverlaySortingLayer = "Overlay";
    static constexpr const char* kFinalLayer = "UI";
    // The screen host's information panel.
    static constexpr const char* kInfoPanel = "reward_machine_info";

    // Set while no screen lives; the screen's coroutines end when they find it set.
    static inline bool s_screenGone = true;

    // Scene references.
    TorvoEngine::TextMesh* m_normalLabel;
    TorvoEngine::TextMesh* m_extendedLabel;
    TorvoEngine::Transform* m_needle;
    TorvoEngine::GameObject* m_continuePrompt;
    rt::Array<TorvoEngine::GameObject*>* m_rewardDisplayPrefabs;
    TorvoEngine::GameObject* m_collectiblePlaceholder;
    TorvoEngine::GameObject* m_rewardAnchor;
    rt::Array<TorvoEngine::GameObject*>* m_screenObjects;
    SkeletonAnimation* m_character;
    rt::String* m_introAnimation;
    rt::String* m_closeAnimation;
    rt::String* m_emptyAnimation;
    rt::String* m_redeemAnimation;
    rt::String* m_redeemExtendedAnimation;
    rt::String* m_addAnimation;
    rt::String* m_nothingToRedeemAnimation;
    rt::Array<rt::String*>* m_tierAddAnimations;
    rt::Array<rt::String*>* m_tierLoopAnimations;
    rt::Array<TorvoEngine::GameObject*>* m_flyingPointPrefabs;
    TorvoEngine::Transform* m_stockAnchor;
    TorvoEngine::Transform* m_machineAnchor;
    TorvoEngine::Transform* m_lever;
    TorvoEngine::ParticleSystem* m_eventParticlesA;
    TorvoEngine::ParticleSystem* m_eventParticlesB;
    TorvoEngine::ParticleSystem* m_tierFourParticles;
    MachineCompanion* m_companion;
    CollectiblePreview* m_collectiblePreview;
    MachineStatusDisplay* m_statusDisplay;
    TorvoEngine::Transform* m_bar;
    float m_barHeight;
    TorvoEngine::GameObject* m_buyDialogPrefab;
    // Run-time state.
    bool m_busy;
    bool m_introRunning;
    rt::String* m_awaitedAnimation;
    float m_needleStartAngle;
    float m_needleTarget;
    float m_wobbleFrequency;
    TorvoEngine::GameObject* m_rewardDisplay;
    int32_t m_pendingLoads;
    MachineBuyDialog* m_buyDialog;
    int32_t m_t1, m_t2, m_t3;
    int32_t m_meterTarget;
    int32_t m_meterShown;
    float m_nextTickTime;
    int32_t m_loopSound;
    int32_t m_redeemCount;
    float m_needleLerp;
    TorvoEngine::Vector3 m_leverRest;
    bool m_handlersRegistered;
    // Sounds played, counted for the log, and the last one's name; each plays the prefab the machine's
    // sound table lists under its name (nothing without one).
    int32_t m_soundsPlayed;
    rt::String* m_lastSound;
    MachineSounds* m_sounds;
    // The tier loop's sound object (under the screen), null before the first switch.
    TorvoEngine::GameObject* m_loopSoundObject;

    void Ctor();

    // Engine messages.
    void Awake();
    void Start() { StartIntro(); }
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Update();

    // Stored values.
    static int32_t GetMeterValue();
    static void SetStoredMeterValue(int32_t value);
    static bool get_UnlockFlagA();
    static void set_UnlockFlagA(bool on);
    static bool get_UnlockFlagB();
    static void set_UnlockFlagB(bool on);
    // The three thresholds from the configuration: missing, negative or non-numeric ones read 0 and log
    // once; out of order they are sorted.
    void ReadThresholds();
    // A tier's price from the configuration (0 when missing or not a positive number).
    static int32_t GetTierPrice(int32_t tier);
    // A configured non-negative int under (section, key): `fallback` (with a log line) when the value is
    // missing, not a number or negative.
    static int32_t ReadConfigInt(const char* section, const char* key, int32_t fallback);

    // The tier of a meter value against the thresholds: 4 at exactly 3000, else the highest reached.
    static int32_t GetTier(int32_t value, int32_t t1, int32_t t2, int32_t t3);
    int32_t GetTier(int32_t value) { return GetTier(value, m_t1, m_t2, m_t3); }
    // The needle's angle (degrees, 1 to 164) and wobble frequency for a meter value.
    static float NeedleAngle(int32_t value, int32_t t1, int32_t t2, int32_t t3, float* frequency);

    bool get_IsBusy() { return m_busy || m_introRunning; }
    bool get_IsExtended();
    void Lock() { m_busy = true; }

    // Animation state of the character.
    void RegisterAnimationHandlers();
    void UnregisterAnimationHandlers();
    void PlayAnimation(rt::String* name, bool loop, bool queue, bool awaitEnd);
    void OnAnimationStart(int32_t track, rt::String* animation);
    void OnAnimationEnd(int32_t track, rt::String* animation);
    void OnAnimationComplete(int32_t track, rt::String* animation);
    void OnAnimationEvent(int32_t track, rt::String* animation, rt::String* eventName);
    // The animation name at `index` of `names`, null (with a log line) when the index is out of bounds.
    rt::String* AnimationAt(rt::Array<rt::String*>* names, int32_t index, const char* what);

    // Meter.
    void OnMeterEvent(RewardMachineEvent event);
    void SetMeterValue(int32_t value, bool animated);
    void SetBar(int32_t value, bool animated);
    void UpdateCounterText();
    static int32_t CounterStep(int32_t distance);

    // Operations of the screen's buttons.
    void PullLever();
    void AddPoints();
    void Redeem();
    void SpendPoints(int32_t points);
    void EmptyMachine(bool animate);
    void EmptyWithAnimation() { EmptyMachine(true); }
    void SetTierLoopSound(int32_t index);
    void Close(bool unlock);
    void CloseReveal() { Close(false); }
    void OnRevealTap(PointerPressEvent event);
    void GoBack();
    void OnKeyDown(int32_t key);
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Refresh();
    // The next collectible in the preview while the collectible feature is on (the catalogue has
    // collectibles, tier 4): the placeholder hides while some remain, and shows once none do.
    void RefreshCollectiblePreview();
    // Hides the screen and opens the host's information panel, which shows the screen again when it
    // returns; nothing while the screen is busy.
    void OpenInfoPanel();
    void OnPurchase(int32_t productType);
    void PlaySound(const char* name);

    // Sequences.
    void StartIntro();
    rt::Iterator IntroSequence();
    rt::Iterator FlyPoints(TorvoEngine::Transform* from, TorvoEngine::Transform* to, int32_t count,
                           float delay);
    void ShowReward(RewardCatalogEntry* reward, int32_t effectCount);
    rt::Iterator RevealReward(TorvoEngine::GameObject* display, int32_t effectCount);
    void ShowBuyDialog(int32_t amount, int32_t tier);
    void BuyMissingPoints();
    // The buy dialog's price for `amount` points: price per point x amount in 64 bits; 0 (no offer) when
    // either is below 1 or the product is past the largest 32-bit value.
    static int32_t OfferPrice(int32_t pricePerPoint, int32_t amount);
    // Whether a coroutine of this screen may take its next step.
    bool IsLive();

    static void RegisterClass(rt::Image* image);
};

// The dialog that offers the missing points of a load for the premium balance. Its action buys them.
struct MachineBuyDialog : DialogWindow
{
    int32_t m_amount;
    int32_t m_tier;
    int32_t m_price;
    TorvoEngine::TextMesh* m_priceText;
    DialogNotification* m_action;
    DialogNotification* m_secondary;

    void Ctor();
    void SetOffer(int32_t amount, int32_t tier, int32_t price);
    // The dialog's texts and its own price label.
    void SetPriceText(rt::String* text);
    void set_Action(DialogNotification* action) { m_action = action; }
    void set_SecondaryHandler(DialogNotification* handler) { m_secondary = handler; }
    // The dialog's buy button.
    void Buy();
    static void RegisterClass(rt::Image* image);
};
