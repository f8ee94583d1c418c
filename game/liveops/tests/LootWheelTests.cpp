// The loot wheel: the reward table read from the configuration (worths 10 to 90 give weights of 1/worth
// that add up to 1; unreadable or worthless keys are skipped with one line; a table without a key stays
// unloaded), the slots' rewards and weights, the draw (an exhausted slot is never drawn, also for a draw
// of 0), the price (multiples of 10, halves to even), the grants by kind, and the spinner: arcs, the stop
// angle's margins, the braking distance, the cruise plan, and a whole spin stepped frame by frame that
// stops inside the drawn arc with the flap back at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/GameConfiguration.h"
#include "game/vehicle/common/CoroutineRunner.h"

using namespace TorvoEngine;

namespace
{
constexpr const char* kAmounts = "items_small = 1\nitems_medium = 2\nitems_large = 3\ncoins_small = 4\n"
                                 "coins_large = 5\nconsumable = 6\npart_common = 7\npart_rare = 8\npart_epic = 9\n";
constexpr const char* kValues = "items_small = 10\nitems_medium = 10\nitems_large = 10\ncoins_small = 10\n"
                                "coins_large = 10\nconsumable = 10\npart_common = 10\npart_rare = 10\npart_epic = 10\n";

std::deque<float>* g_values = nullptr;
float ForcedValue()
{
    if (g_values->empty())
        return 0.5f;
    const float v = g_values->front();
    g_values->pop_front();
    return v;
}
std::vector<std::pair<int32_t, int32_t>>* g_ranges = nullptr;
int32_t LowestRange(int32_t min, int32_t max)
{
    g_ranges->push_back({min, max});
    return min;
}

class LootWheelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        gametest::ReplaceBody<icall::Id::Transform_INTERNAL_get_rotation>(
            [](Transform* self, Quaternion* out) { *out = gametest::NativeOf(self->get_gameObject())->rotation; });
        g_values = &m_values;
        g_ranges = &m_ranges;
        LootWheelRewardTable::s_value = &ForcedValue;
        LootWheelRewardTable::s_intRange = &LowestRange;
        LootWheelRewardTable::s_floatRange = [](float min, float max) { return (min + max) / 2; };
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        LootWheelRewardTable::s_value = nullptr;
        LootWheelRewardTable::s_intRange = nullptr;
        LootWheelRewardTable::s_floatRange = nullptr;
        g_values = nullptr;
        g_ranges = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        m_store.Close();
        gametest::PutBackBodies();
    }
    static void Install(const char* amounts, const char* values, const char* price = "ratio = 0\nfactor = 1\n")
    {
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        auto add = [](const char* name, const char* text)
        {
            GameConfiguration::s_sections->Add(
                rt::StringNew(name), LootWheelRewardTable::SectionFromText(rt::StringNew(name), rt::StringNew(text)));
        };
        add(LootWheelRewardTable::kAmountsSection, amounts);
        add(LootWheelRewardTable::kValuesSection, values);
        add(LootWheelRewardTable::kPriceSection, price);
        GameConfiguration::s_isReady = true;
    }
    static LootWheelSlot* Slot(int32_t type, float lower, float upper)
    {
        auto* slot = rt::NewObject<LootWheelSlot>();
        slot->SlotType = type;
        slot->LowerAngle = lower;
        slot->UpperAngle = upper;
        return slot;
    }
    // A wheel of the given slots over the installed table, its spinner on a game object of its own.
    LootWheel* Wheel(std::vector<LootWheelSlot*> slots)
    {
        auto* wheel = gametest::Create<LootWheel>();
        wheel->Ctor();
        wheel->m_slots = rt::NewArray<LootWheelSlot*>(static_cast<int32_t>(slots.size()));
        for (size_t i = 0; i < slots.size(); ++i)
            (*wheel->m_slots)[static_cast<int32_t>(i)] = slots[i];
        wheel->m_wheelTransform = gametest::Create<CoroutineRunner>()->get_transform();
        wheel->m_pointer = gametest::Create<CoroutineRunner>()->get_transform();
        Singleton<CoroutineRunner>::s_instance = gametest::Create<CoroutineRunner>();
        wheel->Awake();
        wheel->Show();
        return wheel;
    }

    gametest::LiveOpsProgress m_store;
    std::deque<float> m_values;
    std::vector<std::pair<int32_t, int32_t>> m_ranges;
};
} // namespace

TEST_F(LootWheelTest, WorthsTenToNinetyGiveWeightsOfOneOverWorthAddingUpToOne)
{
    Install(kAmounts, kValues);
    auto* table = rt::NewObject<LootWheelRewardTable>();
    ASSERT_TRUE(table->get_IsLoaded());
    EXPECT_EQ(table->m_totalWorth, 450);
    EXPECT_FLOAT_EQ(table->m_averageWorth, 50.0f);
    // Six single slots (definitions 4, 5, 1, 2, 3, 6) and the part slot (7, 8, 9): all nine keys.
    std::vector<LootWheelSlot*> slots;
    for (int32_t type : {1, 2, 3, 4, 5, 6, 0})
    {
        slots.push_back(Slot(type, 0, 10));
        slots.back()->Setup(table);
    }
    double sum = 0.0;
    for (LootWheelSlot* slot : slots)
        for (int32_t i = 0; i < slot->RewardCount(); ++i)
        {
            const int64_t worth = (*slot->Rewards)[i].Worth();
            sum += (*slot->Weights)[i];
            // weight x worth is the same for every key: 1 / sum(1/worth_k).
            EXPECT_NEAR((*slot->Weights)[i] * static_cast<double>(worth), 3.53486, 1e-4) << worth;
        }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(slots[6]->RewardCount(), 3);
    EXPECT_EQ((*slots[5]->Rewards)[0].m_kind, static_cast<int32_t>(LootWheelRewardKind::Consumable));
    EXPECT_EQ((*slots[5]->Rewards)[0].m_subKind, 1) << "the first of the sub-kinds {1, 5, 2, 3}";
}

TEST_F(LootWheelTest, BadOrWorthlessKeysAreSkippedWithOneLineAndAnEmptyTableStaysUnloaded)
{
    Install("a = 2\nb = x\nc = 0\nd = -3\ne = 3000000\n", "a = 5\nb = 5\nc = 5\nd = 5\ne = 3000000\nf = 1\n");
    auto* table = rt::NewObject<LootWheelRewardTable>();
    ASSERT_TRUE(table->get_IsLoaded());
    EXPECT_EQ(table->m_keys->get_Count(), 2) << "a and e";
    EXPECT_EQ(table->m_totalWorth, 10 + 9000000000000LL) << "worths add up wide";
    int skipped = 0;
    for (const std::string& line : gametest::LogLines())
        skipped += line.find("skipped") != std::string::npos;
    EXPECT_EQ(skipped, 4) << "b (no number), c and d (worth nothing), f (no amount)";

    Install("a = 0\n", "a = 5\n");
    EXPECT_FALSE(rt::NewObject<LootWheelRewardTable>()->get_IsLoaded());
    Install("", "");
    EXPECT_FALSE(rt::NewObject<LootWheelRewardTable>()->get_IsLoaded());
}

// A reward whose key the table left out (here the third of three huge worths, which would take the total past
// its range) is never drawn: its slot weighs nothing, and the counted ones keep weights within one.
TEST_F(LootWheelTest, ARewardLeftOutOfTheTableWeighsNothing)
{
    Install("items_small = 2147483647\nitems_medium = 2147483647\nitems_large = 2147483647\n",
            "items_small = 2147483647\nitems_medium = 2147483647\nitems_large = 2147483647\n");
    auto* table = rt::NewObject<LootWheelRewardTable>();
    ASSERT_TRUE(table->get_IsLoaded());
    ASSERT_EQ(table->m_keys->get_Count(), 2);
    EXPECT_FALSE(table->Counts(3));
    for (const auto& [type, weight] : std::vector<std::pair<int32_t, float>>{{3, 0.5f}, {4, 0.5f}, {5, 0.0f}})
    {
        LootWheelSlot* slot = Slot(type, 0, 10);
        slot->Setup(table);
        EXPECT_FLOAT_EQ(slot->GetWeight(), weight) << "slot type " << type;
    }
}

TEST_F(LootWheelTest, PricesAreMultiplesOfTenRoundedHalfToEven)
{
    Install(kAmounts, kValues);
    LootWheel* wheel = Wheel({Slot(1, 0, 180), Slot(2, 180, 360)});
    struct Case
    {
        float average, ratio, factor;
        int32_t n, price;
    };
    const Case cases[] = {
        {15, 0, 1, 1, 20}, {25, 0, 1, 1, 20}, {35, 0, 1, 3, 40}, {50, 0, 1, 0, 0},
        // x = F (n 2AR/N + A(1-R)) with N = 2 rewards: 1 x (2 x 2x50x0.5/2 + 25) = 75 -> 80.
        {50, 0.5f, 1, 2, 80},
    };
    for (const Case& c : cases)
    {
        wheel->m_rewardTable->m_averageWorth = c.average;
        wheel->m_rewardTable->m_priceRatio = c.ratio;
        wheel->m_rewardTable->m_priceFactor = c.factor;
        EXPECT_EQ(wheel->GetSpinPrice(c.n), c.price) << "A " << c.average << ", n " << c.n;
    }
}

TEST_F(LootWheelTest, AnExhaustedSlotIsNeverDrawnNotEvenByADrawOfZero)
{
    Install(kAmounts, kValues);
    LootWheelSlot* first = Slot(1, 0, 180);
    LootWheelSlot* second = Slot(2, 180, 360);
    LootWheel* wheel = Wheel({first, second});
    m_values = {0.0f};
    EXPECT_EQ(wheel->ChooseReward(0), first);
    first->Given = 1;
    m_values = {0.0f};
    EXPECT_EQ(wheel->ChooseReward(0), second) << "weight 0 does not qualify at r = 0";
    second->Given = 1;
    EXPECT_EQ(wheel->ChooseReward(0), nullptr) << "nothing left";
}

TEST_F(LootWheelTest, GrantsByKind)
{
    Install(kAmounts, kValues);
    LootWheelSlot* coins = Slot(1, 0, 120);      // definition 4: 4 coins
    LootWheelSlot* consumable = Slot(6, 120, 240); // definition 6: sub-kind 1 -> counter C
    LootWheelSlot* items = Slot(3, 240, 360);      // definition 1: one random item
    LootWheel* wheel = Wheel({coins, consumable, items});
    const int32_t balance = GameProgress::GetBalance();
    wheel->GiveReward(coins);
    EXPECT_EQ(GameProgress::GetBalance(), balance + 4);
    (*consumable->Rewards)[0].m_amount = 3;
    wheel->GiveReward(consumable);
    EXPECT_EQ(GameProgress::GetCounterC(), 1) << "a consumable adds 1 whatever its amount";
    wheel->GiveReward(coins);
    EXPECT_EQ(GameProgress::GetBalance(), balance + 4) << "a slot gives each reward once";
    EXPECT_EQ(wheel->get_RemainingRewards(), 1);
}

TEST_F(LootWheelTest, SpinnerArcsTargetsAndPlan)
{
    struct Arc
    {
        float upper, lower, angle;
        bool inside;
    };
    const Arc arcs[] = {{90, 30, 60, true},  {90, 30, 30, false}, {90, 30, 90, false}, {10, 350, 355, true},
                        {10, 350, 0, true},  {10, 350, 5, true},  {10, 350, 10, false}, {10, 350, 350, false},
                        {10, 350, 180, false}};
    for (const Arc& a : arcs)
    {
        EXPECT_EQ(LootWheelSpinner::IsAngleInArc(a.upper, a.lower, a.angle), a.inside)
            << a.lower << ".." << a.upper << " at " << a.angle;
    }
    // A wrapping wedge of 20 degrees: offsets 1.5 to 18.5 give -8.5 to 8.5.
    EXPECT_FLOAT_EQ(LootWheelSpinner::ChooseTarget(10, 1.5f), 8.5f);
    EXPECT_FLOAT_EQ(LootWheelSpinner::ChooseTarget(10, 18.5f), -8.5f);
    EXPECT_FLOAT_EQ(LootWheelSpinner::BrakingDistance(30, 0.15f), 3015.0f);
    int32_t steps = 0;
    float speed = 0.0f;
    LootWheelSpinner::PlanCruise(100, 100, 30, 0.15f, &steps, &speed);
    EXPECT_EQ(steps, 12) << "equal angles cruise one full turn";
    EXPECT_FLOAT_EQ(speed, 30.0f);
    for (float current : {0.0f, 17.0f, 123.4f, 359.0f})
    {
        LootWheelSpinner::PlanCruise(current, 200, 30, 0.15f, &steps, &speed);
        EXPECT_GE(speed, 29.85f);
        EXPECT_LE(speed, 30.0f);
        const float distance = static_cast<float>(steps) * speed;
        const float expected = current > 200 ? current - 200 : 360 - (200 - current);
        EXPECT_NEAR(std::fmod(distance - expected, 360.0f), 0.0f, 1e-2f) << current;
    }
    // Braking from 30 by 0.15 a step: 200 steps covering 3015 degrees.
    float v = 30.0f, covered = 0.0f;
    int32_t brakeSteps = 0;
    while (v > 0.0f)
    {
        covered += v;
        v -= 0.15f;
        ++brakeSteps;
    }
    EXPECT_NEAR(brakeSteps, 200, 1) << "the float decrements leave a last sliver of speed";
    EXPECT_NEAR(covered, 3015.0f, 0.1f);
    EXPECT_FLOAT_EQ(LootWheelSpinner::FlapCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(LootWheelSpinner::FlapCurve(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(LootWheelSpinner::FlapCurve(0.5f), 0.5f);
}

TEST_F(LootWheelTest, ASpinStopsInsideTheDrawnArcAndThePointerComesBackToRest)
{
    Install(kAmounts, kValues);
    LootWheelSlot* a = Slot(1, 0, 40);
    LootWheelSlot* b = Slot(2, 40, 200);
    LootWheelSlot* c = Slot(3, 200, 360);
    LootWheel* wheel = Wheel({a, b, c});
    ASSERT_TRUE(wheel->get_IsReady());
    m_values = {0.99f}; // the last slot
    wheel->Spin();
    LootWheelSpinner* spinner = wheel->m_spinner;
    ASSERT_TRUE(spinner->get_IsSpinning());
    EXPECT_EQ(c->Given, 1) << "granted with the charge, before the turn";
    EXPECT_EQ(wheel->m_spinCount, 0);
    for (int32_t frame = 0; frame < 2000 && spinner->get_IsSpinning(); ++frame)
        gametest::StepCoroutines();
    ASSERT_FALSE(spinner->get_IsSpinning());
    EXPECT_NEAR(spinner->m_brakeSteps, 200, 1);
    const float angle = spinner->GetAngle();
    EXPECT_NEAR(angle, spinner->m_targetAngle, 0.05f);
    EXPECT_GT(angle, c->LowerAngle + 1.4f);
    EXPECT_LT(angle, c->UpperAngle - 1.4f);
    EXPECT_EQ(wheel->m_spinCount, 1);
    EXPECT_EQ(c->Given, 1) << "the drawn slot's reward was given";
    for (int32_t frame = 0; frame < 100; ++frame)
        gametest::StepCoroutines();
    EXPECT_EQ(spinner->m_flap, 0.0f) << "the flap falls back after the stop";
    EXPECT_EQ(wheel->m_price, 50) << "price factor 1 with A = 50 and ratio 0: 50 for the second spin";
}

// The part slot's weight is the sum over the rewards not given yet, however the count given moves (a
// reward taken, or the count set directly) and when the slot is set up anew over other arrays.
TEST_F(LootWheelTest, ASlotsWeightFollowsTheRewardsGivenAndANewSetup)
{
    Install(kAmounts, kValues);
    auto* table = rt::NewObject<LootWheelRewardTable>();
    ASSERT_TRUE(table->get_IsLoaded());
    LootWheelSlot* slot = Slot(0, 0, 10);
    slot->Setup(table);
    ASSERT_EQ(slot->RewardCount(), 3);
    const float w0 = (*slot->Weights)[0], w1 = (*slot->Weights)[1], w2 = (*slot->Weights)[2];
    struct Case
    {
        int32_t given;
        float weight;
    };
    for (const Case& c :
         {Case{0, w0 + w1 + w2}, Case{2, w2}, Case{1, w1 + w2}, Case{3, 0.0f}, Case{0, w0 + w1 + w2}})
    {
        slot->Given = c.given;
        EXPECT_FLOAT_EQ(slot->GetWeight(), c.weight) << "given " << c.given;
        EXPECT_FLOAT_EQ(slot->GetWeight(), c.weight) << "asked again, given " << c.given;
    }
    LootWheelReward taken;
    ASSERT_TRUE(slot->TryTakeReward(&taken));
    EXPECT_FLOAT_EQ(slot->GetWeight(), w1 + w2) << "one taken";
    auto* weights = rt::NewArray<float>(3);
    (*weights)[0] = 0.5f;
    (*weights)[1] = 0.25f;
    (*weights)[2] = 0.125f;
    slot->Weights = weights;
    EXPECT_FLOAT_EQ(slot->GetWeight(), 0.375f) << "other weights";
    slot->Rewards = rt::NewArray<LootWheelReward>(2);
    EXPECT_FLOAT_EQ(slot->GetWeight(), 0.25f) << "fewer rewards";
}

// A draw lands on the slot whose share of the running sum holds the drawn value, on a wheel of a handful of
// slots and on one of more slots than the draw keeps on the stack; an exhausted slot in between is passed.
TEST_F(LootWheelTest, ADrawLandsOnTheSlotWhoseShareHoldsTheValueOnSmallAndLargeWheels)
{
    for (const int32_t count : {5, 20})
    {
        auto* wheel = rt::NewObject<LootWheel>();
        wheel->m_slots = rt::NewArray<LootWheelSlot*>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            LootWheelSlot* slot = Slot(i, 0, 10);
            slot->Rewards = rt::NewArray<LootWheelReward>(1);
            slot->Weights = rt::NewArray<float>(1);
            (*slot->Weights)[0] = 1.0f;
            (*wheel->m_slots)[i] = slot;
        }
        (*wheel->m_slots)[1]->Given = 1; // exhausted: weighs nothing
        const float total = static_cast<float>(count - 1);
        struct Case
        {
            float value;
            int32_t slot;
        };
        // Shares: slot 0 [0, 1], slot 2 (1, 2], slot 3 (2, 3], ..., the last up to the total.
        for (const Case& c : {Case{0.0f, 0}, Case{1.0f / total, 0}, Case{1.5f / total, 2}, Case{2.5f / total, 3},
                              Case{1.0f, count - 1}})
        {
            m_values = {c.value};
            LootWheelSlot* drawn = wheel->ChooseReward(0);
            ASSERT_NE(drawn, nullptr) << count << " slots, value " << c.value;
            EXPECT_EQ(drawn->SlotType, c.slot) << count << " slots, value " << c.value;
        }
    }
}
