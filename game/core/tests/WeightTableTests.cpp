// Weighted tables from configuration maps: weights below 1 are skipped, Second is the running total,
// enum keys parse in exact case, a roll at or above the total picks 0; the comparer's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/WeightTables.h"

namespace
{
enum class RewardKind : int32_t
{
    Coins = 1,
    Gems = 2,
    Hearts = 3,
};

class WeightTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes stay registered for the whole run while SetUp runs before each test, so the enum
        // is registered the first time only. The names given here are what the text keys are
        // parsed against.
        if (rt::ClassFromName("GameTests", "RewardKind") == nullptr)
            rt::ClassBuilder<RewardKind>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "RewardKind")
                .value("Coins", RewardKind::Coins)
                .value("Gems", RewardKind::Gems)
                .value("Hearts", RewardKind::Hearts);
    }
    // Builds a configuration map with text keys and boxed values. The tests read the table by
    // index, so they count on entries coming out in the order given here.
    static rt::Hashtable* Map(std::initializer_list<std::pair<const char*, rt::Object*>> entries)
    {
        auto* map = rt::NewObject<rt::Hashtable>();
        for (auto& [key, value] : entries)
            map->Add(rt::StringNew(key), value);
        return map;
    }
    static rt::Object* Int(int32_t v) { return rt::BoxValue<int32_t>(v); }
};

TEST_F(WeightTableTest, SkipsLightKeysAndKeepsTheRunningTotal)
{
    // Coins brings the total to 5, Gems with weight 0 is left out, and Hearts, whose weight is the
    // text "3", brings it to 8.
    auto* table = BuildWeightTable<RewardKind, int32_t>(
        Map({{"Coins", Int(5)}, {"Gems", Int(0)}, {"Hearts", rt::StringNew("3")}}));
    ASSERT_EQ(table->get_Count(), 2);
    EXPECT_EQ(table->get_Item(0)->get_First(), RewardKind::Coins);
    EXPECT_EQ(table->get_Item(0)->get_Second(), 5);
    EXPECT_EQ(table->get_Item(1)->get_First(), RewardKind::Hearts);
    EXPECT_EQ(table->get_Item(1)->get_Second(), 8);
    // Rolls 0 to 4 are below 5 and pick Coins; 5 to 7 are below 8 and pick Hearts; 8 and 9 reach
    // the total and fall back to index 0.
    const int expected[] = {0, 0, 0, 0, 0, 1, 1, 1, 0, 0};
    for (int roll = 0; roll < 10; ++roll)
        EXPECT_EQ(PickWeightedIndex(table, roll), expected[roll]) << roll;
}

TEST_F(WeightTableTest, IntKeysAndAnEmptyTable)
{
    // The text keys become integers and a boxed double with a whole value is taken as a weight, so
    // the running totals are 2 and 3.
    auto* table =
        BuildWeightTable<int32_t, int32_t>(Map({{"10", Int(2)}, {"20", rt::BoxValue<double>(1.0)}}));
    ASSERT_EQ(table->get_Count(), 2);
    EXPECT_EQ(table->get_Item(1)->get_First(), 20);
    EXPECT_EQ(table->get_Item(1)->get_Second(), 3);
    auto* empty = BuildWeightTable<int32_t, int32_t>(Map({{"1", Int(0)}, {"2", Int(-4)}}));
    EXPECT_EQ(empty->get_Count(), 0);
    // The answer for an empty table is 0 as well, which is no valid index there. A caller has to
    // look at the count before it uses the index.
    EXPECT_EQ(PickWeightedIndex(empty, 0), 0);
}

TEST_F(WeightTableTest, BadKeysAndWeightsRaiseTheConversionError)
{
    EXPECT_EQ(apitest::Raised(
                  [] {
                      // Differs from the registered name "Coins" in case alone, and that is enough
                      // to be refused.
                      BuildWeightTable<RewardKind, int32_t>(Map({{"coins", Int(1)}}));
                  }),
              "FormatException: Requested value 'coins' was not found.");
    EXPECT_NE(apitest::Raised(
                  [] {
                      // For a weight that is no number, just the fact of an exception is checked,
                      // not its class or text.
                      BuildWeightTable<int32_t, int32_t>(Map({{"1", rt::StringNew("x")}}));
                  }),
              "no exception");
    EXPECT_NE(apitest::Raised(
                  [] {
                      BuildWeightTable<int32_t, int32_t>(Map({{"one", Int(1)}}));
                  }),
              "no exception");
    // Weights whose total leaves the int32 range, and values that are no int32 at all, fail the build.
    for (rt::Object* weight : {rt::BoxValue<double>(1e300), rt::BoxValue<double>(std::nan("")),
                               rt::BoxValue<double>(INFINITY), rt::BoxValue<double>(2147483648.0)})
        EXPECT_NE(apitest::Raised([&] { BuildWeightTable<int32_t, int32_t>(Map({{"1", weight}})); }), "no exception");
    EXPECT_EQ(apitest::Raised(
                  [] {
                      // Both weights are valid by themselves; adding the 1 to INT32_MAX is what
                      // overflows, so the running total is checked as well as the single values.
                      BuildWeightTable<int32_t, int32_t>(Map({{"1", Int(INT32_MAX)}, {"2", Int(1)}}));
                  }),
              "OverflowException: The weights add up to more than an Int32.");
}

TEST_F(WeightTableTest, ComparerPutsTheFirstValueOneFirstByLargerSecond)
{
    using P = PairValue<RewardKind, int32_t>;
    // Hearts has the largest Second, 9, and still has to come last: First is compared before
    // Second. The two Coins entries then order as 7 before 2.
    std::vector<P*> entries = {rt::NewObject<P>(RewardKind::Hearts, 9),
                               rt::NewObject<P>(RewardKind::Coins, 2),
                               rt::NewObject<P>(RewardKind::Coins, 7)};
    // A negative result means that the first argument goes before the second.
    std::stable_sort(entries.begin(), entries.end(),
                     [](P* a, P* b) { return PairValueComparer::Compare(a, b) < 0; });
    EXPECT_EQ(entries[0]->get_Second(), 7);
    EXPECT_EQ(entries[1]->get_Second(), 2);
    EXPECT_EQ(entries[2]->get_First(), RewardKind::Hearts);
    // A pair made without arguments starts with Second at 0.
    P* blank = rt::NewObject<P>();
    EXPECT_EQ(blank->get_Second(), 0);
}
} // namespace
