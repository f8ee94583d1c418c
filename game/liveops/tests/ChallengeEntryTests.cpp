// A daily challenge's texts and keys (level labels with every fifth level named, the preview's asset key,
// the table key, equality ignoring the name and flags), the challenge level table, and the daily set's
// ready flag before the first set.
#include <gtest/gtest.h>

#include <string>

#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
std::string U(rt::String* text)
{
    return rt::StringToUtf8(text);
}

// For a zero-based level n, a level with n + 1 divisible by 5 shows (n + 1) / 5 as a Roman
// numeral; the others show n + 1 less the named levels passed so far. Level 15 gives 16 - 3 = 13
// and level 48 gives 49 - 9 = 40. Level 49 would be the tenth named level, past the nine labels,
// so the call throws.
TEST(ChallengeEntry, LevelLabelsNumberOrdinaryLevelsAndNameEveryFifth)
{
    struct Case
    {
        int32_t level;
        const char* label;
    } cases[] = {{0, "1"},  {3, "4"},  {4, "I"},  {5, "5"},   {8, "8"},    {9, "II"},
                 {10, "9"}, {14, "III"}, {15, "13"}, {44, "IX"}, {48, "40"}};
    for (const Case& c : cases)
        EXPECT_EQ(U(ChallengeInfo::GetLevelLabel(c.level)), c.label) << "level " << c.level;
    EXPECT_THROW(ChallengeInfo::GetLevelLabel(49), rt::ManagedException) << "nine labels only";
}

TEST(ChallengeEntry, KeysAndTextsOfAnEntry)
{
    // The level key keeps the raw numbers (2-15), while the display name and the asset key add 1
    // to the episode and use the level's label: episode 2 becomes 3 and level 15 becomes 13. The
    // asset key ends with the variant index, which is 0 when only Make has run.
    ChallengeInfo entry = ChallengeInfo::Make(S("E2L15"), 2, 15);
    entry.variantIndex = 3;
    EXPECT_EQ(U(entry.GetAssetKey()), "challenge_3_13_3");
    EXPECT_EQ(U(entry.GetLevelKey()), "2-15");
    EXPECT_EQ(U(entry.GetDisplayName()), "3-13");
    EXPECT_EQ(U(entry.ToString()), "E2L15 (episode 2, level 15, variant 3)");
    ChallengeInfo special = ChallengeInfo::Make(S("E0L14"), 0, 14);
    EXPECT_EQ(U(special.GetAssetKey()), "challenge_1_III_0");
    // Level 0 has a valid label, so the exception here can only come from the episode number.
    for (int32_t episode : {-1, 6})
    {
        ChallengeInfo outside = ChallengeInfo::Make(S("x"), episode, 0);
        EXPECT_THROW(outside.GetAssetKey(), rt::ManagedException) << "episode " << episode;
    }
}

TEST(ChallengeEntry, EqualityComparesEpisodeLevelAndVariantOnly)
{
    ChallengeInfo a = ChallengeInfo::Make(S("one"), 1, 7);
    ChallengeInfo b = ChallengeInfo::Make(S("two"), 1, 7);
    b.completed = true;
    b.revealedByAd = true;
    EXPECT_TRUE(a.Equals(b));
    b.variantIndex = 1;
    EXPECT_FALSE(a.Equals(b));
}

TEST(ChallengeLevelTable, FindsByKeyAndAddsOnlyMissingRecords)
{
    // FindRecord is called before OnEnable, so a lookup has to cope with zeroed fields.
    auto* table = rt::New<ChallengeLevelTable>(); // as the asset loader makes it: fields zeroed
    EXPECT_EQ(table->get_Count(), 0);
    EXPECT_EQ(table->FindRecord(S("0-1")), nullptr) << "an empty table finds nothing";
    table->OnEnable();
    table->AddIfMissing(ChallengeLevelRecord::New(0, 1, 4));
    table->AddIfMissing(ChallengeLevelRecord::New(1, 0, 2));
    table->AddIfMissing(ChallengeLevelRecord::New(0, 1, 9));
    EXPECT_EQ(table->get_Count(), 2) << "the second record of key 0-1 is not added";
    ChallengeLevelRecord* found = table->FindRecord(S("0-1"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_variantCount, 4) << "the first record of the key";
    // The same characters as 1-0 in another order: the separator's place counts, so neither record
    // matches.
    EXPECT_EQ(table->FindRecord(S("10-")), nullptr);
    EXPECT_EQ(table->FindRecord(S("1-0"))->m_variantCount, 2);
}

TEST(ChallengeReadyFlag, FalseBeforeTheFirstSetIsDrawn)
{
    gametest::LiveOpsProgress store;
    store.Open();
    auto* daily = gametest::Create<DailyChallenge>();
    EXPECT_FALSE(daily->IsInitialized());
    EXPECT_FALSE(daily->HasSet());
    store.Close();
}
} // namespace
