// The loot wheel: a prize wheel of slots (wedges), each holding one or three rewards. A spin draws one
// slot by weight (rewards of low worth likely, high worth rare), charges the spin's price (the first spin
// after each opening is free, later ones rise with every spin), turns the wheel so that the drawn slot
// stops under the pointer, then grants the slot's next reward and presents it. Every reward of the wheel
// is given once per opening; when all are given, no spin is offered until the dialog opens again. The
// reward table comes from three sections of the game configuration: the amounts and values of the nine
// reward keys and the two price settings.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct BasePart;
struct ConfigData;
struct LootWheelDialog;
struct LootWheelRewardReveal;
struct SkeletonAnimation;
namespace TorvoEngine
{
struct Rigidbody;
}

enum class LootWheelRewardKind : int32_t
{
    None = 0,
    RandomItems = 1,
    Currency = 2,
    Consumable = 3,
    Part = 4,
};

// One reward: units, the worth of one unit, the kind, the consumable counter (1..5) and the part.
struct LootWheelReward
{
    int32_t m_amount;
    int32_t m_value;
    int32_t m_kind;
    int32_t m_subKind;
    BasePart* m_part;

    int64_t Worth() const { return int64_t{m_amount} * m_value; }
    int32_t get_Amount() const { return m_amount; }
    int32_t get_Kind() const { return m_kind; }
    static LootWheelReward Empty() { return LootWheelReward{0, 0, 0, 0, nullptr}; }
};

struct LootWheelRewardTable : rt::Object
{
    bool m_isLoaded;
    int64_t m_totalWorth;
    float m_inverseWorthSum;
    float m_averageWorth;
    float m_priceRatio;
    float m_priceFactor;
    ConfigData* m_amounts;
    ConfigData* m_values;
    // The keys that count (both numbers read and a worth above 0), in the values section's order.
    rt::List<rt::String*>* m_keys;
    GameAction* m_loaded;
    GameAction* m_onConfigurationLoaded;

    static constexpr const char* kAmountsSection = "wheel_amounts";
    static constexpr const char* kValuesSection = "wheel_values";
    static constexpr const char* kPriceSection = "wheel_price";
    static constexpr const char* kPartConversionSection = "wheel_part_conversion";
    static constexpr const char* kPriceRatioKey = "ratio";
    static constexpr const char* kPriceFactorKey = "factor";
    // The nine reward definitions' keys (definition index - 1).
    static constexpr const char* kDefinitionKeys[9] = {"items_small", "items_medium", "items_large",
                                                       "coins_small", "coins_large",  "consumable",
                                                       "part_common", "part_rare",    "part_epic"};
    // The consumable counters a consumable reward draws from (never 4).
    static constexpr int32_t kConsumableSubKinds[4] = {1, 5, 2, 3};

    // Reads the configuration at once when it is loaded, else at its loaded event.
    void Ctor();
    void Load();
    void OnConfigurationLoaded();
    // The reward of definition 1..9 (any other index raises the argument error).
    // Whether the key of reward definition `index` (1 to 9) is among the keys the table counted.
    bool Counts(int32_t index);
    LootWheelReward GetDefinition(int32_t index);
    // Reads (amount, value) of a key; false (with one log line) when either is missing or not a number.
    bool ReadKey(rt::String* key, int32_t* amount, int32_t* value);
    bool get_IsLoaded() { return m_isLoaded; }
    void add_Loaded(GameAction* handler) { rt::EventAdd(m_loaded, handler); }
    void remove_Loaded(GameAction* handler) { rt::EventRemove(m_loaded, handler); }
    // The same build from two sections' texts (the configuration's, or outside text in tests and the
    // fuzz target): "key = number" lines.
    static ConfigData* SectionFromText(rt::String* name, rt::String* text);

    static inline int32_t (*s_intRange)(int32_t min, int32_t max) = nullptr;
    static inline float (*s_value)() = nullptr;
    static inline float (*s_floatRange)(float min, float max) = nullptr;
    // The wheel's draws (the engine's generator unless replaced): an int in [min, max), a float in
    // [min, max] and a float in [0, 1].
    static int32_t IntRange(int32_t min, int32_t max);
    static float FloatRange(float min, float max);
    static float RandomValue() { return s_value != nullptr ? s_value() : EngineValue(); }
    static float EngineValue();
};

struct LootWheelSlot : rt::Object
{
    float UpperAngle;
    float LowerAngle;
    int32_t SlotType;
    TorvoEngine::GameObject* Label;
    TorvoEngine::GameObject* Highlight;
    TorvoEngine::GameObject* Icon;
    rt::Array<LootWheelReward>* Rewards;
    rt::Array<float>* Weights;
    int32_t Given;
    // The last sum of the weights not given yet, with the reward count given and the two arrays it was
    // taken over: a draw asks every slot each time, and the sum changes only when a reward is given or
    // the slot is set up anew (which makes new arrays; the weights of an array are never rewritten).
    int32_t m_sumGiven;
    rt::Array<LootWheelReward>* m_sumRewards;
    rt::Array<float>* m_sumWeights;
    float m_sum;

    void Ctor() { m_sumGiven = -1; }
    int32_t RewardCount() { return Rewards != nullptr ? Rewards->Length() : 0; }
    int32_t Remaining() { return RewardCount() - Given; }
    bool IsExhausted() { return Given >= RewardCount(); }
    // The weights of the rewards not given yet.
    float GetWeight()
    {
        if (Given == m_sumGiven && Rewards == m_sumRewards && Weights == m_sumWeights)
            return m_sum;
        m_sum = SumWeights();
        m_sumGiven = Given;
        m_sumRewards = Rewards;
        m_sumWeights = Weights;
        return m_sum;
    }
    float SumWeights()
    {
        const int32_t count = RewardCount();
        if (Given >= count || Weights == nullptr)
            return 0.0f;
        const int32_t end = Weights->Length() < count ? Weights->Length() : count;
        const float* weights = Weights->Data();
        float sum = 0.0f;
        for (int32_t i = Given > 0 ? Given : 0; i < end; ++i)
            sum += weights[i];
        return sum;
    }
    void Setup(LootWheelRewardTable* table);
    bool TryTakeReward(LootWheelReward* reward);
    bool TryPeekReward(LootWheelReward* reward);
    void SetHighlight(bool on);
};

// Turns the wheel body about z so that it comes to rest inside a slot's arc: a spin-up at top speed, a
// cruise at a planned constant speed that brings the wheel to the brake-start angle, and braking by a
// constant amount each fixed step; with ticks and the pointer flap kicked by each slot edge.
struct LootWheelSpinner : rt::Object
{
    TorvoEngine::Rigidbody* m_body;
    TorvoEngine::Transform* m_wheel;
    TorvoEngine::Transform* m_pointer;
    rt::Array<LootWheelSlot*>* m_slots;
    bool m_isSpinning;
    float m_speed;
    float m_targetAngle;
    // Fixed steps of the last spin by phase, and the flap's value (0..1).
    int32_t m_spinUpSteps;
    int32_t m_cruiseSteps;
    int32_t m_brakeSteps;
    float m_flap;

    static constexpr float kEdgeMargin = 1.5f;
    static constexpr float kMinDeceleration = 0.05f;
    static constexpr float kFlapAngle = 80.0f;
    static constexpr float kFlapRate = 5.0f;
    static constexpr float kFlapNoRestart = 0.85f;

    void Ctor(TorvoEngine::Rigidbody* body, TorvoEngine::Transform* wheel, TorvoEngine::Transform* pointer,
              rt::Array<LootWheelSlot*>* slots);
    void Spin(LootWheelSlot* slot, GameAction* onDone, float spinUpTime, float topSpeed, float deceleration,
              float tickAngle);
    bool get_IsSpinning() { return m_isSpinning; }
    float GetAngle();
    void SetAngle(float angle);
    float FindLowerBound(float angle);
    static bool IsAngleInArc(float upper, float lower, float angle);
    // The stop angle inside the slot: at least 1.5 degrees from either edge (offset drawn in [1.5,
    // width - 1.5]).
    static float ChooseTarget(float upper, float offset);
    static float BrakingDistance(float topSpeed, float deceleration);
    // The cruise from `current` to the brake-start angle: steps and the speed per step, between
    // topSpeed - deceleration and topSpeed (one more full turn per try).
    static void PlanCruise(float current, float brakeStart, float topSpeed, float deceleration, int32_t* steps,
                           float* speed);
    // The flap's curve: 0 at 0, 1 at 1, flat at both ends.
    static float FlapCurve(float t);

    rt::Iterator SpinRoutine(GameAction* onDone, float spinUpTime, float topSpeed, float deceleration,
                             float tickAngle);
    rt::Iterator Ticks(float tickAngle);
    rt::Iterator Flap();
    void PlaceFlap(float restZ, float t);
};

struct LootWheel : GameBehaviour
{
    TorvoEngine::Transform* m_pointer;
    TorvoEngine::Rigidbody* m_wheelBody;
    TorvoEngine::Transform* m_wheelTransform;
    rt::Array<LootWheelSlot*>* m_slots;
    LootWheelRewardReveal* m_rewardReveal;
    SkeletonAnimation* m_mascot;
    rt::String* m_holderAnimation;
    rt::String* m_celebrateAnimation;
    TorvoEngine::Transform* m_partAnchor3;
    TorvoEngine::Transform* m_partAnchor2;
    TorvoEngine::Transform* m_partAnchor1;
    TorvoEngine::Transform* m_partHolder3;
    TorvoEngine::Transform* m_partHolder2;
    TorvoEngine::Transform* m_partHolder1;
    LootWheelDialog* m_dialog;
    TorvoEngine::GameObject* m_freeSpinObject;
    TorvoEngine::GameObject* m_paidSpinObject;
    TorvoEngine::GameObject* m_currencyModelPrefab;
    TorvoEngine::GameObject* m_amountLabelPrefab;
    float m_spinUpTime;
    float m_deceleration;
    float m_topSpeed;
    float m_tickAngle;
    int32_t m_maxSpins;
    LootWheelSpinner* m_spinner;
    LootWheelRewardTable* m_rewardTable;
    bool m_ready;
    bool m_holderHandlersAdded;
    TorvoEngine::GameObject* m_partModel3;
    TorvoEngine::GameObject* m_partModel2;
    TorvoEngine::GameObject* m_partModel1;
    int32_t m_spinCount;
    int32_t m_price;
    GameAction* m_pendingHolderCallback;
    SkeletonAnimation* m_holderSkeleton3;
    SkeletonAnimation* m_holderSkeleton2;
    SkeletonAnimation* m_holderSkeleton1;
    bool m_setupPending;

    static inline bool s_isShown = false;
    static constexpr const char* kPriceFormat = "%d";
    static constexpr const char* kFreeSpinText = "FREE";
    static constexpr const char* kShopPanelKey = "coins";
    static constexpr const char* kPartUnlockSource = "LootWheel";
    static constexpr const char* kSpinEvent = "loot_wheel_spin";
    static constexpr const char* kSpinEventKeys[5] = {"level", "spin", "price", "reward_kind", "reward_amount"};
    static constexpr const char* kLabelChild = "Label";
    static constexpr const char* kHolderHighlightChild = "Highlight";
    static constexpr const char* kHolderMarkerChild = "WonMarker";

    static bool get_IsShown() { return s_isShown; }
    static void MarkShown(bool shown) { s_isShown = shown; }

    void Ctor();
    void Awake();
    void OnDestroy();
    void Show();
    void Setup();
    void OnTableLoaded();
    void Spin();
    // The turn has ended: the spin counts and the reward granted at the spin's start is presented.
    void OnSpinFinished(LootWheelSlot* slot, int32_t amount, int32_t kind);
    // Grants the slot's next reward (false when all are given) and presents it.
    void GiveReward(LootWheelSlot* slot);
    bool GrantReward(LootWheelSlot* slot, LootWheelReward* reward);
    void PresentReward(LootWheelSlot* slot, int32_t amount, int32_t kind);
    void OfferNextSpin();
    void ShowPrice();
    void ShowSpinKind();
    int32_t GetSpinPrice(int32_t spinsDone);
    bool IsVariantBuild();
    LootWheelSlot* ChooseReward(int32_t start);
    void LogSpinEvent(LootWheelSlot* slot, int32_t price);
    bool get_IsReady() { return m_ready; }
    bool get_HasSpun() { return m_spinCount > 0; }
    int32_t get_TotalRewards();
    int32_t get_RemainingRewards();
    // Presentation.
    TorvoEngine::GameObject* CreateRewardModel(TorvoEngine::Transform* anchor, LootWheelReward reward);
    void HighlightHolder(int32_t number, bool on, GameAction* callback);
    void ShowHolderMarker(int32_t number, bool on);
    void ShowRewardReveal(LootWheelSlot* slot, int32_t amount, int32_t kind, GameAction* afterReveal);
    void OnHolderAnimationComplete(int32_t track, rt::String* animation);
    TorvoEngine::Transform* HolderOf(int32_t number);

    static void RegisterClass(rt::Image* image);
};
