// The cake race's data: track identity and identifiers, the table's lookups (and its refusal of named
// races no identifier can reach), the record's score rule and JSON form, and the bonus part's seeded
// draws.
#include <gtest/gtest.h>

#include "game/level/cakerace/tests/CakeRaceTestSupport.h"

namespace cake_race_tests
{
// A lookup cuts the text into an episode and level, or a name, followed by a track number. What
// follows a second underscore is ignored, so "1-3_2_9" still finds "1-3_2", and the leading minus
// in "-1-3_2" belongs to the episode number. A well-formed text for a track the table lacks, such
// as "1-4_2", is refused just like a malformed one.
TEST(CakeRaceTable, FindByIdentifierReadsEpisodeAndNamedIdentifiersAndRefusesTheRest)
{
    CakeRaceTable* table = Table();
    const struct
    {
        const char* text;
        bool found;
        // The identifier of the race found, which can be shorter than the text looked up. Refused
        // rows leave it unread, because the comparison below runs only for a non-null result.
        const char* identifier;
    } cases[] = {
        {"1-3_2", true, "1-3_2"},       {"1-3_2_9", true, "1-3_2"},  {"Forest-2_1", true, "Forest-2_1"},
        {"-1-3_2", true, "-1-3_2"},     {"Hill-1_2", true, "Hill-1_2"}, {"1-3_x", false, ""},
        {"1-3", false, ""},             {"", false, ""},             {"Forest_1", false, ""},
        {"1-4_2", false, ""},           {"Forest-2_2", false, ""},   {"x_1", false, ""},
    };
    for (const auto& c : cases)
    {
        CakeRaceInfo* result = nullptr;
        EXPECT_EQ(table->FindByIdentifier(S(c.text), &result), c.found) << c.text;
        EXPECT_EQ(result != nullptr, c.found) << c.text;
        // EXPECT does not stop the test, so a failed lookup would otherwise go on to a null
        // dereference here.
        if (result != nullptr)
        {
            EXPECT_EQ(Utf8(result->get_Identifier()), c.identifier) << c.text;
        }
    }
    CakeRaceInfo* first = nullptr;
    ASSERT_TRUE(table->FindByIdentifier(S("1-3_2"), &first));
    EXPECT_EQ(first->m_timeLimit, 12);
    // The pointer still holds the race from the lookup above, so this also shows that a refused
    // lookup clears its output instead of leaving the old race in it.
    EXPECT_FALSE(table->FindByIdentifier(nullptr, &first));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(table->CountEpisodeTracks(1, 3), 2);
    EXPECT_EQ(table->CountNamedTracks(S("Forest-2")), 1);
    EXPECT_EQ(table->CountNamedTracks(S("")), 0);
}

TEST(CakeRaceTable, ANamedRaceWithoutADashIsDroppedWithALogLineWhenTheTableLoads)
{
    auto* table = rt::New<CakeRaceTable>();
    table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest"), 1));
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1));
    // An unnamed race has no dash to miss, so it must survive the load even with all indices zero.
    // It and "Forest-2" make up the count of 2 expected below.
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(0, 0, 0));
    // The log lines are shared between tests; clearing them just before the load keeps an earlier
    // line from satisfying the search.
    gametest::LogLines().clear();
    table->OnEnable();
    EXPECT_EQ(table->m_races->get_Count(), 2);
    EXPECT_EQ(table->CountNamedTracks(S("Forest")), 0);
    bool logged = false;
    // The quotes are part of the searched text, so a line about "Forest-2" would not match.
    for (const std::string& line : gametest::LogLines())
        logged = logged || line.find("\"Forest\"") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(CakeRaceInfo, IdentityIgnoresEverythingButTheFourIdentityFieldsAndTheHashWraps)
{
    auto* a = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    auto* b = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    // Only b gets a time limit and a reference record, so the equality and the equal hashes below
    // hold only if both fields are ignored.
    b->m_timeLimit = 40;
    b->m_referenceRecord = S("{}");
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(rt::NewObject<CakeRaceInfo>(1, 3, 1)));
    EXPECT_FALSE(a->EqualsObject(nullptr));
    // A string spelling the race's own identifier is still not equal to it: the object's type
    // counts as well.
    EXPECT_FALSE(a->EqualsObject(S("1-3_2")));
    EXPECT_TRUE(a->EqualsObject(b));
    // Any zero index makes the product 0, yet equality still tells them apart.
    auto* zero = rt::NewObject<CakeRaceInfo>(0, 3, 2);
    EXPECT_EQ(zero->GetHashCode(), 0);
    EXPECT_FALSE(zero->Equals(rt::NewObject<CakeRaceInfo>(0, 4, 2)));
    // The product is built in uint32_t, where overflow wraps modulo 2^32; in int32_t the same
    // overflow would be undefined behaviour. Being a plain product, it does not depend on the
    // order of the three indices.
    const uint32_t expected = 1u * 3u * 2u * static_cast<uint32_t>(rt::StringHash(S(""))) * 23877197u;
    EXPECT_EQ(a->GetHashCode(), static_cast<int32_t>(expected));
    EXPECT_EQ(Utf8(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1)->get_Identifier()), "Forest-2_1");
    EXPECT_TRUE(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1)->get_IsNamedRace());
}

// Each row is a bit mask of cells. In {0, 5, 1, 0} the widest row is 5, binary 101, which gives
// width 3, and the two non-zero rows give 2 used. A negative row such as -8 counts towards
// neither.
TEST(CakeRaceInfo, TheConstructionAreaSizeIsTheWidestUsedBitAndTheRowsThatMarkCells)
{
    const struct
    {
        std::vector<int32_t> rows;
        int32_t width, used;
    } cases[] = {
        {{0, 5, 1, 0}, 3, 2}, {{-8}, 0, 0}, {{}, 0, 0}, {{0b0110, 0, 0b1}, 3, 2}, {{1 << 30}, 31, 1},
    };
    for (const auto& c : cases)
    {
        auto* area = rt::NewObject<ConstructionAreaInfo>();
        area->m_rows = rt::NewObject<rt::List<int32_t>>();
        for (int32_t row : c.rows)
            area->m_rows->Add(row);
        // Starting from -1 tells a written 0 apart from an output that was never touched.
        int32_t width = -1, used = -1;
        area->GetSize(&width, &used);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(used, c.used);
        // The row list keeps empty and negative rows too: the first case has four rows though only
        // two are used.
        EXPECT_EQ(area->get_RowList()->get_Count(), static_cast<int32_t>(c.rows.size()));
    }
    auto* none = rt::NewObject<ConstructionAreaInfo>();
    int32_t width = -1, used = -1;
    none->GetSize(&width, &used);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(used, 0);
}

// A value is multiplied by the level, held within 1 to 30, so 101 at level 45 gives 3030. With the
// bonus, a factor below 1 counts as 1, and 101 times 1.5 is 151.5, cut to 151. The negative flag
// stands for an entry under a negative key, which earns a tenth: 1234 at level 2 gives 246.8, cut
// to 246. Products too large for int32_t end at its limits.
TEST(CakeRaceRecord, EntryScoresInFloatsWithTheLevelClampedAndTheBonusFactorAtLeastOne)
{
    const struct
    {
        const char* config;
        bool negative;
        int32_t value, level;
        bool bonus;
        int32_t expected;
    } cases[] = {
        {"{}", true, 1234, 2, false, 246},
        {"{}", false, 800, 1, false, 800},
        {"{}", false, 101, 45, false, 3030},
        {"{}", false, 101, 30, false, 3030},
        {"{}", false, 100, 0, false, 100},
        {"{}", false, 100, -5, true, 100},
        {R"({"cake_race":{"bonus_factor":"0.5"}})", false, 100, 1, true, 100},
        {R"({"cake_race":{"bonus_factor":"1.5"}})", false, 101, 1, true, 151},
        {R"({"cake_race":{"bonus_factor":"1.5"}})", false, 101, 1, false, 101},
        {"{}", true, -1, 3, false, -1},
        {R"({"cake_race":{"bonus_factor":"1e30"}})", false, 2000000000, 30, true, INT32_MAX},
        {"{}", false, INT32_MIN, 30, false, INT32_MIN},
    };
    for (const auto& c : cases)
    {
        Configure(c.config);
        EXPECT_EQ(CakeRaceRecord::EntryScore(c.negative, c.value, c.level, c.bonus), c.expected)
            << c.config << " " << c.value << " at level " << c.level;
    }
    // The configuration outlives the loop, so it is set back here and the totals below do not
    // depend on which row came last.
    Configure("{}");
    auto* times = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    times->Add(0, 700);
    times->Add(1, 300);
    times->Add(-1, 1234);
    auto* record = rt::NewObject<CakeRaceRecord>(S("1-3_2"), S("Ann|x"), 2, false, times);
    // At level 2 the cakes give 700 x 2 and 300 x 2, and the entry under -1 gives 246. That entry
    // counts as an entry but not as a collected cake.
    EXPECT_EQ(CakeRaceRecord::TotalScore(record), 1400 + 600 + 246);
    EXPECT_EQ(CakeRaceRecord::TotalScore(nullptr), 0);
    EXPECT_EQ(record->get_CollectedCakeCount(), 2);
    EXPECT_EQ(record->get_EntryCount(), 3);
    EXPECT_EQ(record->GetTime(5), -1);
    EXPECT_EQ(Utf8(record->get_DisplayName()), "Ann");
}

// Numbers must arrive as strings: "level":2 is refused, while "level":"x" is accepted and reads as
// 0. A cake whose key or time is no number is skipped without spoiling the record, but "01" and
// "1" are both key 1, and that duplicate makes it invalid. The bonus may be absent and then reads
// as false.
TEST(CakeRaceRecord, FromJsonNeedsEveryRequiredStringMemberAndDistinctCakeKeys)
{
    const struct
    {
        const char* json;
        bool valid;
        int32_t level;
        bool bonus;
        int32_t entries;
    } cases[] = {
        {R"({"id":"1-3_2","name":"Ann","level":"2","bonus":"1","cakes":{"0":"700","1":"300"}})", true, 2, true, 2},
        {R"({"id":"1-3_2","name":"Ann","level":"2","cakes":{}})", true, 2, false, 0},
        {R"({"id":"1-3_2","name":"Ann","level":"x","cakes":{"0":"5"}})", true, 0, false, 1},
        {R"({"id":"1-3_2","name":"Ann","level":"2","cakes":{"a":"5","1":"q","2":"7"}})", true, 2, false, 1},
        {R"({"id":"1-3_2","name":"Ann","level":2,"cakes":{}})", false, 0, false, 0},
        {R"({"id":"1-3_2","name":"Ann","level":"2","cakes":{"01":"5","1":"6"}})", false, 2, false, 1},
        {R"({"id":"1-3_2","name":"Ann","level":"2","cakes":"none"})", false, 2, false, 0},
        {R"({"name":"Ann","level":"2","cakes":{}})", false, 2, false, 0},
        {R"({"id":"1-3_2","level":"2","cakes":{}})", false, 2, false, 0},
        {R"({"id":"1-3_2","name":"Ann","cakes":{}})", false, 0, false, 0},
        {R"([1,2])", false, 0, false, 0},
        {R"({"id":"1-3_2",)", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        CakeRaceRecord* record = CakeRaceRecord::FromJson(S(c.json));
        // Refused text still yields a record, marked invalid and holding whatever was read, so
        // callers must test m_isValid rather than look for null.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_isValid, c.valid) << c.json;
        EXPECT_EQ(record->m_playerLevel, c.level) << c.json;
        EXPECT_EQ(record->m_bonus, c.bonus) << c.json;
        EXPECT_EQ(record->get_EntryCount(), c.entries) << c.json;
    }
    EXPECT_FALSE(CakeRaceRecord::FromJson(nullptr)->m_isValid);
}

TEST(CakeRaceRecord, ToJsonReadsBackEqualEvenWithQuotesAndBackslashesInTheTexts)
{
    auto* times = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    // The keys are added out of numeric order on purpose: the expected JSON lists them as added,
    // not sorted.
    times->Add(2, 150);
    times->Add(0, 700);
    times->Add(-1, -1);
    auto* record = rt::NewObject<CakeRaceRecord>(S("Forest-2_1"), S("A \"quoted\" \\ name"), 7, true, times);
    const std::string json = Utf8(record->ToJson());
    EXPECT_EQ(json, R"({"id":"Forest-2_1","name":"A \"quoted\" \\ name","level":"7","bonus":"1",)"
                    R"("cakes":{"2":"150","0":"700","-1":"-1"}})");
    CakeRaceRecord* back = CakeRaceRecord::FromJson(record->ToJson());
    ASSERT_TRUE(back->m_isValid);
    EXPECT_EQ(Utf8(back->m_raceIdentifier), "Forest-2_1");
    EXPECT_EQ(Utf8(back->m_playerName), "A \"quoted\" \\ name");
    EXPECT_EQ(back->m_playerLevel, 7);
    EXPECT_TRUE(back->m_bonus);
    EXPECT_EQ(back->GetTime(2), 150);
    // GetTime also answers -1 for a key that is absent, so this line alone cannot show that the
    // entry survived; the comparison of the whole JSON below does.
    EXPECT_EQ(back->GetTime(-1), -1);
    EXPECT_EQ(Utf8(back->ToJson()), json);
    EXPECT_TRUE(CakeRaceRecord::FromJson(record->ToReadableJson())->m_isValid);
}
TEST(BonusPartSelector, TheSeedDrawsItsCategoryFirstAndLeavesTheEngineGeneratorAsItWas)
{
    InstallRandomBodies();
    EXPECT_EQ(BonusPartSelector::CategoryOfSeed(0), 2);
    EXPECT_EQ(BonusPartSelector::CategoryOfSeed(42), 3);
    TE::Random::InitState(0);
    const TE::Random::State words = TE::Random::get_state();
    EXPECT_EQ(words.x, 0u);
    EXPECT_EQ(words.y, 1u);
    EXPECT_EQ(words.z, 0x6C078966u);
    EXPECT_EQ(words.w, 0x714ACB3Fu);
    TE::Random::InitState(1234);
    const int32_t expected = TE::Random::Range(0, 1000);
    // The draw above moved the generator on, so it is seeded again. The next draw can equal the
    // expected one only if both ApplySeed calls leave the state as they found it.
    TE::Random::InitState(1234);
    auto* selector = rt::New<BonusPartSelector>();
    selector->ApplySeed(42);
    selector->ApplySeed(42);
    EXPECT_EQ(selector->m_seed, 42);
    EXPECT_EQ(TE::Random::Range(0, 1000), expected);
    // A title-data text that is no number applies nothing and ends the fetch.
    selector->m_isFetching = true;
    selector->m_seed = 7;
    selector->OnSeedReceived(S("x12"));
    EXPECT_FALSE(selector->m_isFetching);
    EXPECT_EQ(selector->m_seed, 7);
    // The random bodies installed at the start are process-wide, so they are put back before other
    // tests run.
    gametest::PutBackBodies();
}
} // namespace cake_race_tests
