// Reward box loot tables: running sums of the weight lists, the category lists with and without
// collectibles, rolls with forced draws, currency variation, previews and their order, box-type masks,
// repeated loads, and damaged remote text that leaves the tables unloaded with one log line.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/core/JsonParser.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/liveops/RewardBox.h"
#include "game/ui/RemoteConfigValue.h"

namespace
{
using Entries = std::vector<std::pair<int32_t, int32_t>>;

// Copies a pair list into plain numbers so that whole lists can be compared at once. A null list
// comes out empty, so these checks do not tell null from empty.
template <class K> Entries EntriesOf(rt::List<PairValue<K, int32_t>*>* list)
{
    Entries out;
    if (list != nullptr)
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out.push_back({static_cast<int32_t>(list->get_Item(i)->m_first), list->get_Item(i)->m_second});
    return out;
}

// ForcedRange is installed as a plain function pointer and can't capture the fixture, so it
// reaches the draws and ranges through these globals.
std::deque<int32_t>* g_draws = nullptr;
std::vector<std::pair<int32_t, int32_t>>* g_ranges = nullptr;

// The forced draws, in order; each asked range is kept.
int32_t ForcedRange(int32_t min, int32_t max)
{
    // Noted before a draw is taken, so a request made with no draws left is recorded too.
    g_ranges->push_back({min, max});
    // With the draws used up the lower bound comes back, which for a weighted pick means the first
    // entry.
    if (g_draws->empty())
        return min;
    // Handed out without a check against the range, so a case can force a draw that a real
    // generator would not give.
    const int32_t r = g_draws->front();
    g_draws->pop_front();
    return r;
}

// Every category: parts, consumables by name, collectibles with the special entry, currency, second
// currency; weights below 1 left out.
constexpr const char* kFullTable = R"({"partWeight": 10, "consumableWeight": 20, "collectibleWeight": 5,
    "currencyWeight": 30, "secondCurrencyWeight": 2, "specialCollectibleWeight": 3, "variationPercent": 10,
    "boxTypes": 9,
    "parts": {"Common": 6, "Rare": 3, "Epic": 1},
    "consumables": {"Glue": 4, "Magnet": 0, "Boost": "2", "Lamp": -1},
    "collectibles": {"1": 7, "3": 1},
    "currency": {"100": 5, "250": 5},
    "secondCurrency": {"5": 1}})";

class RewardBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        g_draws = &m_draws;
        g_ranges = &m_ranges;
        RewardBox::s_range = &ForcedRange;
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        // The draws and ranges are members of the fixture, so the globals must not outlive it.
        g_draws = nullptr;
        g_ranges = nullptr;
        m_store.Close();
    }
    // Builds a single table straight from its JSON, without loading it or filing it under box
    // types.
    static RewardBoxLootTable* Table(const char* json)
    {
        return rt::NewObject<RewardBoxLootTable>(rt::As<rt::Hashtable>(JsonParser::Decode(rt::StringNew(json))));
    }
    // Takes one or more tables separated by commas and wraps them in the document that LoadTables
    // expects.
    static void Load(const std::string& tables)
    {
        RewardBox::LoadTables(rt::StringNew(("{\"tables\": [" + tables + "]}").c_str()));
    }
    static int32_t Count(int32_t type) { return RewardBox::get_Tables()->get_Item(type)->get_Count(); }
    // The flag stays set for the rest of the test, so locked cases have to come before this call.
    static void UnlockCollectibles()
    {
        GameProgress::SetBool(RT_STR(RewardBox::kCollectiblesUnlockedKey), true, GameProgress::kLocal);
    }

    gametest::LiveOpsProgress m_store;
    std::deque<int32_t> m_draws;
    std::vector<std::pair<int32_t, int32_t>> m_ranges;
};

TEST_F(RewardBoxTest, ATableKeepsRunningSumsAndTwoCategoryLists)
{
    RewardBoxLootTable* t = Table(kFullTable);
    // Weights 6, 3 and 1 are kept as the running sums 6, 9 and 10. A draw picks the first entry
    // whose sum is above it.
    EXPECT_EQ(EntriesOf(t->m_partItems), (Entries{{1, 6}, {2, 9}, {3, 10}}));
    // Magnet with 0 and Lamp with -1 are left out, while Boost's quoted "2" is read as a number:
    // 4, then 4 + 2 = 6.
    EXPECT_EQ(EntriesOf(t->m_consumableItems), (Entries{{1, 4}, {3, 6}}));
    // The collectible weights 7 and 1 give 7 and 8; the special weight 3 is added under key 0,
    // which gives 11.
    EXPECT_EQ(EntriesOf(t->m_collectibleItems), (Entries{{1, 7}, {3, 8}, {0, 11}})) << "the special entry last";
    EXPECT_EQ(EntriesOf(t->m_currencyItems), (Entries{{100, 5}, {250, 10}}));
    EXPECT_EQ(EntriesOf(t->m_secondCurrencyItems), (Entries{{5, 1}}));
    EXPECT_EQ(EntriesOf(t->m_categoryWeights), (Entries{{1, 10}, {2, 30}, {3, 35}, {4, 65}, {5, 67}}));
    // Without the collectibles' 5, currency ends at 60 instead of 65 and the second currency at 62
    // instead of 67.
    EXPECT_EQ(EntriesOf(t->m_categoryWeightsWithoutCollectibles), (Entries{{1, 10}, {2, 30}, {4, 60}, {5, 62}}));
    struct Case
    {
        int32_t category, weight;
    } cases[] = {{1, 10}, {2, 6}, {3, 11}, {4, 10}, {5, 1}, {0, 0}, {6, 0}};
    // A category's weight is the last running sum of its items, not its configured weight:
    // consumables give 6, not 20. Numbers that are no category give 0.
    for (const Case& c : cases)
        EXPECT_EQ(t->CategoryWeight(c.category), c.weight) << c.category;
    // The sum of the five item lists: 10 + 6 + 11 + 10 + 1.
    EXPECT_EQ(t->TotalWeight(), 38);
    // Also a running sum: Rare gives 6 + 3 = 9, not its own weight of 3.
    EXPECT_EQ(t->PartEntryWeight(2), 9);
    EXPECT_EQ(t->PartEntryWeight(4), 0);
    // The mask 9 has bits 0 and 3 set.
    EXPECT_TRUE(t->HasBoxType(0));
    EXPECT_TRUE(t->HasBoxType(3));
    EXPECT_TRUE(t->HasBoxType(32 + 3)) << "the bit number is taken modulo 32";
    EXPECT_FALSE(t->HasBoxType(1));
}

TEST_F(RewardBoxTest, RollsFollowTheForcedDraws)
{
    RewardBoxLootTable* t = Table(kFullTable);
    // Unlocked first, so draws 30 to 34 fall to collectibles and the category sums run up to 67.
    UnlockCollectibles();
    struct Case
    {
        // The first draw picks the category, the second the entry in it, and currency takes a
        // third for the variation in percent.
        std::vector<int32_t> draws;
        int32_t category, value;
    } cases[] = {
        {{0, 0}, 1, 1},      // parts, the first entry
        {{9, 9}, 1, 3},      // the last part weight
        {{10, 4}, 2, 3},     // consumables: 4 is past Glue's 4
        {{34, 10}, 3, 0},    // collectibles: the special collectible
        {{35, 5, 0}, 4, 250}, // currency at variation 0
        {{64, 0, -10}, 4, 90},
        {{64, 0, 9}, 4, 109},
        {{66, 0}, 5, 5},
        {{67, 0}, 0, 0}, // no entry above the draw
    };
    for (const Case& c : cases)
    {
        // For example {35, 5, 0}: 35 is not below the collectibles' 35, so currency is chosen; 5
        // is not below the first entry's 5, so 250 is chosen. A variation of -10 turns 100 into
        // 90.
        m_draws.assign(c.draws.begin(), c.draws.end());
        const RewardRoll roll = t->Roll();
        EXPECT_EQ(roll.m_category, c.category) << c.draws[0];
        EXPECT_EQ(roll.m_value, c.value) << c.draws[0];
        EXPECT_EQ(roll.ValueOf(static_cast<RewardCategory>(c.category)), c.category == 0 ? 0 : c.value);
    }
    // Drops the ranges asked by the cases above, so the next check sees one roll only.
    m_ranges.clear();
    m_draws.assign({35, 0, 0});
    t->Roll();
    // The ranges are the category total, the total of the currency entries and the variation. They
    // must match the sums, or some entries would be rolled too often or never.
    EXPECT_EQ(m_ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 67}, {0, 10}, {-10, 10}}))
        << "ranges exclude their upper bound: variation 10 gives 0.90 to 1.09";
}

TEST_F(RewardBoxTest, CollectiblesStayOutUntilUnlockedWhilePlaying)
{
    RewardBoxLootTable* t = Table(kFullTable);
    // Compares pointers: the table hands out one of its own two lists and not a copy.
    EXPECT_EQ(t->GetCategoryWeights(), t->m_categoryWeightsWithoutCollectibles);
    gametest::Engine().isPlaying = false;
    EXPECT_EQ(t->GetCategoryWeights(), t->m_categoryWeights) << "outside play every category counts";
    // Play is switched back on so that the next check depends on the unlock flag alone.
    gametest::Engine().isPlaying = true;
    UnlockCollectibles();
    EXPECT_EQ(t->GetCategoryWeights(), t->m_categoryWeights);
    // Special collectible weight without a collectible category: listed and counted, never rolled.
    RewardBoxLootTable* special = Table(R"({"partWeight": 0, "consumableWeight": 0, "collectibleWeight": 0,
        "currencyWeight": 4, "secondCurrencyWeight": 0, "specialCollectibleWeight": 2, "variationPercent": 0,
        "boxTypes": 1, "currency": {"30": 1}})");
    EXPECT_EQ(EntriesOf(special->m_collectibleItems), (Entries{{0, 2}}));
    EXPECT_EQ(EntriesOf(special->m_categoryWeights), (Entries{{4, 4}}));
    // The special entry still counts as collectible weight, although the category list has no
    // entry for it.
    EXPECT_EQ(special->CategoryWeight(3), 2);
    // One currency entry of weight 1 plus the special weight 2.
    EXPECT_EQ(special->TotalWeight(), 3);
    // 3 is the highest draw below the currency weight of 4, and it still gives currency although
    // collectibles are unlocked by now.
    m_draws.assign({3, 0, 0});
    EXPECT_EQ(special->Roll().m_category, 4);
}

// Every table of a box rolls with the same category list: without collectibles while they are locked in
// play, with them once unlocked or outside play; the rolls come in the tables' order.
TEST_F(RewardBoxTest, ABoxRollsEveryTableWithTheSameCategoryChoice)
{
    Load(std::string(kFullTable) + "," + kFullTable);
    struct Case
    {
        const char* name;
        bool playing;
        bool unlocked;
        int32_t total;
    } cases[] = {
        {"locked in play", true, false, 62},
        {"outside play", false, false, 67},
        {"unlocked in play", true, true, 67},
    };
    // The unlocked case has to stay last, because nothing locks the collectibles again within the
    // test.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::Engine().isPlaying = c.playing;
        if (c.unlocked)
            UnlockCollectibles();
        m_ranges.clear();
        // The first table rolls parts (Epic), the second consumables (Glue).
        m_draws.assign({9, 9, 10, 0});
        // The category draws 9 and 10 lie below the point where the two category lists part, so
        // the same draws give the same rewards in all three cases and only the asked totals
        // differ.
        rt::Array<RewardRoll>* rolls = RewardBox::RollContents(0);
        ASSERT_EQ(rolls->Length(), 2);
        EXPECT_EQ(rolls->Data()[0].m_category, 1);
        EXPECT_EQ(rolls->Data()[0].m_value, 3);
        EXPECT_EQ(rolls->Data()[1].m_category, 2);
        EXPECT_EQ(rolls->Data()[1].m_value, 1);
        // Two ranges for each table, category and then entry. Neither table rolls currency, so no
        // variation is asked for.
        EXPECT_EQ(m_ranges,
                  (std::vector<std::pair<int32_t, int32_t>>{{0, c.total}, {0, 10}, {0, c.total}, {0, 6}}));
    }
    gametest::Engine().isPlaying = true;
}

TEST_F(RewardBoxTest, CurrencyVariationRoundsHalvesToEven)
{
    RewardBoxLootTable* t = Table(R"({"partWeight": 0, "consumableWeight": 0, "collectibleWeight": 0,
        "currencyWeight": 1, "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 50,
        "boxTypes": 1, "currency": {"2": 1, "6": 1}})");
    struct Case
    {
        // Worked out: 2 × 1.25 = 2.5 gives 2, 6 × 1.25 = 7.5 gives 8, 2 × 0.75 = 1.5 gives 2, and
        // 6 × 0.75 = 4.5 gives 4. Plain rounding up of halves would give 3 and 5 for the first and
        // the fourth.
        int32_t entryDraw, variation, value;
    } cases[] = {{0, 25, 2}, {1, 25, 8}, {0, -25, 2}, {1, -25, 4}, {1, 0, 6}};
    for (const Case& c : cases)
    {
        // The leading 0 picks currency, the only category with a weight.
        m_draws.assign({0, c.entryDraw, c.variation});
        EXPECT_EQ(t->Roll().m_value, c.value) << c.entryDraw << " " << c.variation;
    }
}

TEST_F(RewardBoxTest, PreviewsPutPartsFirstByRarity)
{
    struct Case
    {
        const char* json;
        // For parts the value is the rarity; in the other cases here it is 0. The full table shows
        // collectibles although it has all five categories, and the last case shows consumables
        // ahead of its parts and second currency.
        int32_t category, value;
    } cases[] = {
        {R"({"partWeight": 1, "consumableWeight": 0, "collectibleWeight": 0, "currencyWeight": 0,
            "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 0, "boxTypes": 1,
            "parts": {"Rare": 2, "Epic": 1}})",
         1, 2},
        {R"({"partWeight": 0, "consumableWeight": 0, "collectibleWeight": 0, "currencyWeight": 0,
            "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 0, "boxTypes": 1})",
         1, 3}, // no items at all
        {kFullTable, 3, 0},
        {R"({"partWeight": 1, "consumableWeight": 1, "collectibleWeight": 0, "currencyWeight": 0,
            "secondCurrencyWeight": 1, "specialCollectibleWeight": 0, "variationPercent": 0, "boxTypes": 1,
            "parts": {"Common": 1}, "consumables": {"Glue": 1}, "secondCurrency": {"1": 1}})",
         2, 0},
    };
    for (const Case& c : cases)
    {
        PairValue<int32_t, int32_t>* preview = Table(c.json)->GetPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->m_first, c.category);
        EXPECT_EQ(preview->m_second, c.value);
    }
    // The list is empty and not null, so it can be counted at once.
    EXPECT_EQ(RewardBox::GetPreviews(0)->get_Count(), 0) << "nothing before the tables are loaded";
    // Loaded as collectibles, Rare, Epic, the reverse of the expected order, so the check can't
    // pass on load order alone. All three masks include type 0.
    Load(std::string(cases[2].json) + "," + cases[0].json + "," +
         R"({"partWeight": 1, "consumableWeight": 0, "collectibleWeight": 0, "currencyWeight": 0,
            "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 0, "boxTypes": 1,
            "parts": {"Epic": 1}})");
    rt::List<PairValue<int32_t, int32_t>*>* previews = RewardBox::GetPreviews(0);
    ASSERT_EQ(previews->get_Count(), 3);
    // Epic comes before Rare: among parts the higher rarity leads.
    EXPECT_EQ(std::make_pair(previews->get_Item(0)->m_first, previews->get_Item(0)->m_second), std::make_pair(1, 3));
    EXPECT_EQ(std::make_pair(previews->get_Item(1)->m_first, previews->get_Item(1)->m_second), std::make_pair(1, 2));
    EXPECT_EQ(previews->get_Item(2)->m_first, 3);
}

TEST_F(RewardBoxTest, TablesAreFiledUnderTheirBoxTypesAndASecondLoadDoublesThem)
{
    const std::string both = kFullTable; // mask 9: types 0 and 3
    // 384 is 128 + 256.
    const std::string high = R"({"partWeight": 1, "consumableWeight": 0, "collectibleWeight": 0,
        "currencyWeight": 0, "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 0,
        "boxTypes": 384, "parts": {"Common": 1}})"; // bits 7 and 8: no box type
    EXPECT_FALSE(RewardBox::s_loaded);
    // The third entry is an array and not an object. It doesn't make the load fail, and it adds
    // nothing to the counts below.
    Load(both + "," + high + ",[1]");
    EXPECT_TRUE(RewardBox::s_loaded);
    EXPECT_EQ(RewardBox::get_Tables()->get_Count(), 7) << "one list per box type, none for the last value";
    // Only the first table is filed, once under type 0 and once under type 3.
    const std::vector<int32_t> once = {1, 0, 0, 1, 0, 0, 0};
    for (int32_t type = 0; type < 7; ++type)
        EXPECT_EQ(Count(type), once[type]) << type;
    // A load appends to the lists and does not replace them, so loading the same text again makes
    // a box roll twice as many rewards.
    Load(both);
    EXPECT_EQ(Count(0), 2);
    EXPECT_EQ(Count(3), 2);
    m_draws.assign({0, 0, 0, 0});
    rt::Array<RewardRoll>* rolls = RewardBox::RollContents(3);
    ASSERT_EQ(rolls->Length(), 2);
    EXPECT_EQ(rolls->Data()[0].m_category, 1);
    // A type out of range gives null, while a valid type without tables gives an empty array; a
    // caller has to allow for both.
    EXPECT_EQ(RewardBox::RollContents(-1), nullptr);
    EXPECT_EQ(RewardBox::RollContents(1)->Length(), 0);
    // A table that is not an object is empty: it rolls nothing and previews parts.
    RewardBoxLootTable* empty = rt::NewObject<RewardBoxLootTable>(nullptr);
    const RewardRoll nothing = empty->Roll();
    EXPECT_EQ(nothing.m_category, 0);
    EXPECT_EQ(nothing.m_value, 0);
}

TEST_F(RewardBoxTest, DamagedTextLeavesTheTablesUnloadedWithOneLogLine)
{
    const std::string good = kFullTable;
    std::string noParts = good;
    // The new key is as long as the text it replaces, and the quotes in the search keep it from
    // matching other keys. The table then lacks a category that has a weight.
    noParts.replace(noParts.find("\"parts\""), 7, "\"partz\"");
    std::string noMask = good;
    noMask.replace(noMask.find("\"boxTypes\""), 10, "\"boxTypez\"");
    std::string huge = good;
    // Far beyond what a 32-bit weight can hold.
    huge.replace(huge.find("\"partWeight\": 10"), 16, "\"partWeight\": 1e300");
    std::string nan = good;
    // Quoted numbers are accepted as weights, so a quoted "NaN" has to be refused by its value and
    // not by its type.
    nan.replace(nan.find("\"Common\": 6"), 11, "\"Common\": \"NaN\"");
    std::string overflow = good;
    // The weight itself fits in 32 bits, but the running sum does not: 10 + 20 + 5 + 2147483640 is
    // past 2147483647.
    overflow.replace(overflow.find("\"currencyWeight\": 30"), 20, "\"currencyWeight\": 2147483640");
    const std::string texts[] = {
        "",
        "not json",
        "[" + good + "]",                              // an array at the top
        "{\"tables\": 5}",                            // no list
        "{\"tables\": [" + good + "], \"tables\": 5}", // a duplicate key: the last one counts
        "{\"tables\": [" + good + "," + noParts + "]}",
        "{\"tables\": [" + noMask + "]}",
        "{\"tables\": [" + huge + "]}",
        "{\"tables\": [" + nan + "]}",
        "{\"tables\": [" + overflow + "]}",
    };
    // One fixture serves all the texts, because a refused text leaves nothing behind for the next
    // one.
    for (const std::string& text : texts)
    {
        gametest::LogLines().clear();
        RewardBox::LoadTables(rt::StringNew(text.c_str()));
        EXPECT_FALSE(RewardBox::s_loaded) << text;
        // Type 0 is in the good table's mask, so a good table filed before its damaged neighbour
        // was found would show up here. The load takes all tables or none.
        EXPECT_EQ(Count(0), 0) << "nothing appended: " << text;
        EXPECT_EQ(gametest::LogLines().size(), 1u) << text;
    }
}

TEST_F(RewardBoxTest, TheTablesArriveThroughTheRemoteValue)
{
    // Installs the text under the tables' key; the test itself never calls LoadTables.
    RemoteConfigValue::Install(rt::StringNew(RewardBox::kRemoteKey),
                               rt::StringNew((std::string("{\"tables\": [") + kFullTable + "]}").c_str()));
    EXPECT_TRUE(RewardBox::IsLoaded()) << "the first use asks the remote value";
    EXPECT_EQ(Count(3), 1);
    EXPECT_TRUE(RewardBox::IsLoaded());
    // A second load would have appended the table again and made this 2.
    EXPECT_EQ(Count(3), 1) << "asked once";
}

TEST_F(RewardBoxTest, OpeningABoxLowersItsTypesCountNotBelowZero)
{
    // The stored count that GetBoxCount(3) reads, set to a single box.
    GameProgress::SetInt(rt::StringNew("RewardBoxCount_3"), 1, GameProgress::kLocal);
    RewardBoxSource source{rt::StringNew("daily"), rt::StringNew("slot 1"), 2};
    auto* box = rt::NewObject<RewardBox>(3, source, 12);
    EXPECT_FALSE(box->m_opened);
    EXPECT_EQ(box->m_burstCount, 12);
    EXPECT_EQ(rt::StringToUtf8(box->m_source.m_detail), "slot 1");
    box->MarkOpened();
    EXPECT_TRUE(box->m_opened);
    EXPECT_EQ(GameProgress::GetBoxCount(3), 0);
    // The count is already 0 here, so marking the box again must not take it to -1.
    box->MarkOpened();
    EXPECT_EQ(GameProgress::GetBoxCount(3), 0);
}
} // namespace
