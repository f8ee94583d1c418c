// The cake race: track identity and identifiers, the table's lookups (and its refusal of named races no
// identifier can reach), the record's score rule and JSON form, the camera tour's segments, the bonus
// part's seeded draws, the mode's scoring and finish, and the season arithmetic of the hub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/BuildConfigData.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/PropController.h"
#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceHud.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceLevelSelector.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/cakerace/CameraTour.h"
#include "game/level/cakerace/FeatureUnlock.h"
#include "game/level/cakerace/RaceCake.h"
#include "game/level/cakerace/SeasonRewardDialog.h"
#include "game/level/camera/GoalMarker.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/shop/ShopGoods.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/render/level/LevelReference.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/BackendIntegration.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/tests/BackendTestSupport.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/menus/League.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace cake_race_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The engine generator's bodies as the player binds them (the state words and integer ranges).
uint32_t Draw()
{
    TE::RandomState& s = TE::GetScriptingRandomState();
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

void InstallRandomBodies()
{
    // With these two bodies a caller can copy the whole generator state out, seed and draw as it
    // likes, and write the copy back; the BonusPartSelector test below relies on that. A test that
    // installs them ends with PutBackBodies.
    gametest::ReplaceBody<Id::Random_INTERNAL_get_state>([](TE::RandomState* out) { *out = TE::GetScriptingRandomState(); });
    gametest::ReplaceBody<Id::Random_INTERNAL_set_state>([](TE::RandomState* in) { TE::GetScriptingRandomState() = *in; });
    gametest::ReplaceBody<Id::Random_RandomRangeInt>(
        [](int32_t min, int32_t max) -> int32_t
        {
            if (min < max)
                return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                            Draw() % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
            return min;
        });
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

std::string Utf8(rt::String* s)
{
    return s == nullptr ? std::string("(null)") : rt::StringToUtf8(s);
}

void Configure(const char* json)
{
    GameConfiguration::s_sections = nullptr;
    auto* configuration = rt::NewObject<GameConfiguration>();
    configuration->OnDataFileLoaded(S(json));
}

CakeRaceTable* Table()
{
    // The table is built to make near misses possible: an episode race 1-3_2, a name that begins
    // with a dash and otherwise reads like that episode race, a named race with the same indices,
    // and a second entry of the first identity. The limits 12 and 99 are what tells the two equal
    // entries apart.
    auto* table = rt::New<CakeRaceTable>();
    table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    auto* episode = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    episode->m_timeLimit = 12;
    table->m_races->Add(episode);
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1));
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("-1-3"), 2));
    // A named race whose indices equal the episode race's: neither lookup sees the other.
    auto* named = rt::NewObject<CakeRaceInfo>(S("Hill-1"), 2);
    named->m_episodeIndex = 1;
    named->m_levelIndex = 3;
    table->m_races->Add(named);
    // A second entry of the same identity: the first always wins.
    auto* second = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    second->m_timeLimit = 99;
    table->m_races->Add(second);
    return table;
}

// The part before the underscore picks the race and the number after it the track. 1-3_2_9 still
// finds 1-3_2, so what follows a second underscore is ignored; 1-3_x, 1-3 and the empty text have
// no track number; Forest_1 and x_1 lack the dash; 1-4_2 and Forest-2_2 are well formed but not in
// the table. The leading dash of -1-3_2 leads to the named race, not to episode 1.
TEST(CakeRaceTable, FindByIdentifierReadsEpisodeAndNamedIdentifiersAndRefusesTheRest)
{
    CakeRaceTable* table = Table();
    const struct
    {
        const char* text;
        bool found;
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
        if (result != nullptr)
        {
            EXPECT_EQ(Utf8(result->get_Identifier()), c.identifier) << c.text;
        }
    }
    CakeRaceInfo* first = nullptr;
    ASSERT_TRUE(table->FindByIdentifier(S("1-3_2"), &first));
    EXPECT_EQ(first->m_timeLimit, 12);
    // first still points at the entry found above, so the null check after this call proves that a
    // failed lookup clears the out parameter rather than leaving the old entry in it.
    EXPECT_FALSE(table->FindByIdentifier(nullptr, &first));
    EXPECT_EQ(first, nullptr);
    // Counting differs from looking up: both entries with the identity 1-3_2 count, giving 2,
    // while Hill-1 is left out although its indices are also 1 and 3. An empty name counts no
    // race.
    EXPECT_EQ(table->CountEpisodeTracks(1, 3), 2);
    EXPECT_EQ(table->CountNamedTracks(S("Forest-2")), 1);
    EXPECT_EQ(table->CountNamedTracks(S("")), 0);
}

// OnEnable is the step that filters. Of the three entries only Forest goes, since an identifier
// such as Forest_1 could not be looked up; Forest-2 stays, and so does the episode race with all
// indices 0, because the dash rule concerns names alone. The log is emptied just before, so the
// line found must come from this call.
TEST(CakeRaceTable, ANamedRaceWithoutADashIsDroppedWithALogLineWhenTheTableLoads)
{
    auto* table = rt::New<CakeRaceTable>();
    table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest"), 1));
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1));
    table->m_races->Add(rt::NewObject<CakeRaceInfo>(0, 0, 0));
    gametest::LogLines().clear();
    table->OnEnable();
    EXPECT_EQ(table->m_races->get_Count(), 2);
    EXPECT_EQ(table->CountNamedTracks(S("Forest")), 0);
    bool logged = false;
    for (const std::string& line : gametest::LogLines())
        logged = logged || line.find("\"Forest\"") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Two infos are equal when the name and the three numbers agree; the time limit and the reference
// record set on b do not count. A changed track number, null, or a string spelling the same
// identifier is unequal.
TEST(CakeRaceInfo, IdentityIgnoresEverythingButTheFourIdentityFieldsAndTheHashWraps)
{
    auto* a = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    auto* b = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    b->m_timeLimit = 40;
    b->m_referenceRecord = S("{}");
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(rt::NewObject<CakeRaceInfo>(1, 3, 1)));
    EXPECT_FALSE(a->EqualsObject(nullptr));
    EXPECT_FALSE(a->EqualsObject(S("1-3_2")));
    EXPECT_TRUE(a->EqualsObject(b));
    // Any zero index makes the product 0, yet equality still tells them apart.
    auto* zero = rt::NewObject<CakeRaceInfo>(0, 3, 2);
    EXPECT_EQ(zero->GetHashCode(), 0);
    EXPECT_FALSE(zero->Equals(rt::NewObject<CakeRaceInfo>(0, 4, 2)));
    // The expected value is multiplied in uint32_t, where overflow wraps modulo 2 to the 32nd by
    // definition; the same product in int32_t could overflow, which is undefined. The cast back
    // gives the signed value that GetHashCode returns.
    const uint32_t expected = 1u * 3u * 2u * static_cast<uint32_t>(rt::StringHash(S(""))) * 23877197u;
    EXPECT_EQ(a->GetHashCode(), static_cast<int32_t>(expected));
    EXPECT_EQ(Utf8(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1)->get_Identifier()), "Forest-2_1");
    EXPECT_TRUE(rt::NewObject<CakeRaceInfo>(S("Forest-2"), 1)->get_IsNamedRace());
}

// A row is a bit mask of cells. In {0, 5, 1, 0} the widest row is 5, binary 101, whose highest bit
// is the third, so the width is 3, and two rows are non-zero, so used is 2. An empty row between
// used ones does not count, as 0b0110, 0, 0b1 shows with 3 and 2. A negative row such as -8 counts
// neither for the width nor as used, and 1 << 30 gives the width 31.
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
        int32_t width = -1, used = -1;
        area->GetSize(&width, &used);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(area->get_RowList()->get_Count(), static_cast<int32_t>(c.rows.size()));
    }
    auto* none = rt::NewObject<ConstructionAreaInfo>();
    int32_t width = -1, used = -1;
    none->GetSize(&width, &used);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(used, 0);
}

// The score is value × level × bonus factor in floats, cut to an integer. The level is held
// between 1 and 30, so 45 gives 101 × 30 = 3030 and -5 counts as 1. A factor of 0.5 is raised to
// 1, and 1.5 turns 101 into 151.5, hence 151, but only when the bonus flag is set. A negative key
// counts a tenth: 1234 / 10 × 2 = 246.8 gives 246.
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
        // Negative values do not grow with the level: -1 at level 3 stays -1, and INT32_MIN at
        // level 30 stays INT32_MIN. At the other end a product beyond the integer range, here
        // through the factor 1e30, comes out as INT32_MAX; a plain cast of such a float would be
        // undefined.
        Configure(c.config);
        EXPECT_EQ(CakeRaceRecord::EntryScore(c.negative, c.value, c.level, c.bonus), c.expected)
            << c.config << " " << c.value << " at level " << c.level;
    }
    Configure("{}");
    auto* times = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    times->Add(0, 700);
    times->Add(1, 300);
    times->Add(-1, 1234);
    // At level 2 the entries give 700 × 2, 300 × 2 and, for the key -1, a tenth of 1234 × 2 cut to
    // 246. Only keys from 0 up are cakes, so three entries contain two collected cakes. A key that
    // is absent reads -1, and the display name ends at the bar.
    auto* record = rt::NewObject<CakeRaceRecord>(S("1-3_2"), S("Ann|x"), 2, false, times);
    EXPECT_EQ(CakeRaceRecord::TotalScore(record), 1400 + 600 + 246);
    EXPECT_EQ(CakeRaceRecord::TotalScore(nullptr), 0);
    EXPECT_EQ(record->get_CollectedCakeCount(), 2);
    EXPECT_EQ(record->get_EntryCount(), 3);
    EXPECT_EQ(record->GetTime(5), -1);
    EXPECT_EQ(Utf8(record->get_DisplayName()), "Ann");
}

// Broken parts are treated in two ways. A level text that is no number reads 0, and a cake entry
// with a bad key or value is skipped, yet the record stays valid. A missing id, name or level, a
// level that is not a string, a cakes member that is no object, or text that does not parse makes
// it invalid. Keys are compared as numbers: 01 and 1 are the same cake, so the second makes the
// record invalid with one entry kept. A missing bonus just reads false.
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
        // The result is not null for these inputs, null text included, so callers test m_isValid
        // and not the pointer. An invalid record can still hold the fields that could be read:
        // without an id the level is still 2.
        CakeRaceRecord* record = CakeRaceRecord::FromJson(S(c.json));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_isValid, c.valid) << c.json;
        EXPECT_EQ(record->m_playerLevel, c.level) << c.json;
        EXPECT_EQ(record->m_bonus, c.bonus) << c.json;
        EXPECT_EQ(record->get_EntryCount(), c.entries) << c.json;
    }
    EXPECT_FALSE(CakeRaceRecord::FromJson(nullptr)->m_isValid);
}

// The cakes are added as 2, 0, -1 and written in that order, not sorted, with numbers and the
// bonus flag as strings, which is the form FromJson demands of the level. Reading the text back
// and writing it again gives the same text, so neither escaping nor entry order is lost on the
// way.
TEST(CakeRaceRecord, ToJsonReadsBackEqualEvenWithQuotesAndBackslashesInTheTexts)
{
    auto* times = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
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
    EXPECT_EQ(back->GetTime(-1), -1);
    EXPECT_EQ(Utf8(back->ToJson()), json);
    EXPECT_TRUE(CakeRaceRecord::FromJson(record->ToReadableJson())->m_isValid);
}

// Builds a tour over points at x = 0, 10, 20 and so on, all with zoom 5. Segment and speed are set
// by hand before Prepare, which takes the raw list and sets up the points that Step flies along.
// The duration is for the whole tour, not for one segment.
CameraTourPath* Tour(int32_t points, float duration)
{
    auto* tour = rt::New<CameraTourPath>();
    tour->m_segment = 1;
    tour->m_speed = 1;
    tour->m_duration = duration;
    auto* list = rt::NewObject<rt::List<CameraTourPoint*>>();
    for (int32_t i = 0; i < points; ++i)
        list->Add(rt::NewObject<CameraTourPoint>(TE::Vector2{10.0f * static_cast<float>(i), 0.0f}, 5.0f, 3));
    tour->Prepare(list);
    return tour;
}

TEST(CameraTour, ThreePointsFlyTwoSegmentsAndAShorterTourIsFinishedAtOnce)
{
    CameraTourPath* tour = Tour(3, 2.0f);
    // Three points become five entries in the prepared list, two more than were given. The tour
    // starts at segment 1 and ends at segment 3, so two segments are flown.
    ASSERT_EQ(tour->m_points->get_Count(), 5);
    TE::Vector3 camera{0, 0, -10};
    float zoom = 5.0f;
    int32_t steps = 0;
    // The step limit keeps a tour that does not finish from hanging the test. At 0.1 s a step a
    // tour of 2 s takes about 20 steps; the window of 16 to 23 leaves room for rounding and for
    // the segment changes.
    while (!tour->get_IsFinished() && steps < 1000)
    {
        tour->Step(&camera, &zoom, 0.1f, false);
        ++steps;
    }
    EXPECT_TRUE(tour->get_IsFinished());
    EXPECT_EQ(tour->m_segment, 3);
    EXPECT_EQ(camera.z, -10.0f);
    EXPECT_GT(steps, 15);
    EXPECT_LE(steps, 23);
    for (int32_t points : {0, 1, 2})
    {
        CameraTourPath* shortTour = Tour(points, 2.0f);
        EXPECT_TRUE(shortTour->get_IsFinished()) << points;
        TE::Vector3 at{1, 2, 3};
        float z = 4.0f;
        shortTour->Step(&at, &z, 0.1f, false);
        EXPECT_EQ(at.x, 1.0f);
        EXPECT_EQ(z, 4.0f);
    }
}

TEST(CameraTour, AHeldTouchMakesTheRestSixTimesFasterAndAZeroDurationEndsEverySegmentAtOnce)
{
    // Two equal tours of 3 s at 0.01 s a step differ only in the first step, where fast gets the
    // touch. The speed of 6 stays although the later steps pass false, so one touch is enough.
    // Slow needs about 300 steps and fast about 50; the factor 5 in the comparison leaves a margin
    // below the nominal 6.
    CameraTourPath* slow = Tour(4, 3.0f);
    CameraTourPath* fast = Tour(4, 3.0f);
    TE::Vector3 a{0, 0, 0}, b{0, 0, 0};
    float za = 5.0f, zb = 5.0f;
    slow->Step(&a, &za, 0.01f, false);
    fast->Step(&b, &zb, 0.01f, true);
    EXPECT_EQ(fast->m_speed, 6);
    int32_t slowSteps = 1, fastSteps = 1;
    while (!slow->get_IsFinished())
        slow->Step(&a, &za, 0.01f, false), ++slowSteps;
    while (!fast->get_IsFinished())
        fast->Step(&b, &zb, 0.01f, false), ++fastSteps;
    EXPECT_EQ(fast->m_speed, 6);
    EXPECT_LT(fastSteps * 5, slowSteps);
    // Four points make three segments, and with a duration of 0 each step completes one, hence 3
    // steps. The camera starts far from the points, at (50, 50) with zoom 9, so no segment is
    // skipped for being close already.
    CameraTourPath* instant = Tour(4, 0.0f);
    TE::Vector3 c{50, 50, 0};
    float zc = 9.0f;
    int32_t steps = 0;
    while (!instant->get_IsFinished())
        instant->Step(&c, &zc, 0.02f, false), ++steps;
    EXPECT_EQ(steps, 3);
}

TEST(CameraTour, ACameraWithinHalfAUnitOfTheNextPointInPositionAndZoomSkipsToTheFollowingSegment)
{
    // Both distances count. 10.4 with zoom 5.4 is 0.4 off in each and skips to segment 2; 10.6 is
    // too far in position and 5.6 too far in zoom, so either alone keeps segment 1.
    struct Row
    {
        float x, zoom;
        int32_t segment;
    };
    // The next point sits at x = 10 with zoom 5.
    for (const Row& r : {Row{10.0f, 5.0f, 2}, Row{10.4f, 5.4f, 2}, Row{10.6f, 5.0f, 1}, Row{10.0f, 5.6f, 1}})
    {
        CameraTourPath* tour = Tour(4, 3.0f);
        TE::Vector3 camera{r.x, 0, -10};
        float zoom = r.zoom;
        tour->Step(&camera, &zoom, 0.01f, false);
        EXPECT_EQ(tour->m_segment, r.segment) << r.x << " " << r.zoom;
        if (r.segment == 2)
        {
            EXPECT_FLOAT_EQ(camera.x, 10.0f);
        }
    }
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
    // The same draw is taken twice from the seed 1234, once directly and once after ApplySeed has
    // run twice. They agree only when ApplySeed puts the state back as it found it; otherwise a
    // seed for the bonus part would shift the random numbers drawn by other code.
    const int32_t expected = TE::Random::Range(0, 1000);
    TE::Random::InitState(1234);
    auto* selector = rt::New<BonusPartSelector>();
    selector->ApplySeed(42);
    selector->ApplySeed(42);
    EXPECT_EQ(selector->m_seed, 42);
    EXPECT_EQ(TE::Random::Range(0, 1000), expected);
    // A title-data text that is no number applies nothing and ends the fetch.
    selector->m_isFetching = true;
    // The seed 7 and the fetching flag are set by hand, so both outcomes show: the flag has to
    // fall even on a bad text, or the selector would count as fetching from then on, and the seed
    // already held must survive.
    selector->m_seed = 7;
    selector->OnSeedReceived(S("x12"));
    EXPECT_FALSE(selector->m_isFetching);
    EXPECT_EQ(selector->m_seed, 7);
    gametest::PutBackBodies();
}

// Each test built on this begins inside a running race: StartRace has already been called on the
// track 1-3_2 with cakes 0, 1 and 2 and nothing collected. Progress, configuration, clock and
// backend are set up anew for each test, but much of the race's state is static, so SetUp assigns
// it and TearDown clears part of it again.
struct CakeRaceModeTest : ::testing::Test
{
    void SetUp() override
    {
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        Configure(R"({"cake_race":{"reward_kinds":"5,7,9"},)"
                  R"("cake_race_seasons":{"0":"1-3_2,a-1_0,a-2_0,a-3_0,a-4_0,a-5_0,a-6_0"}})");
        m_backend = std::make_unique<gametest::TestBackend>();
        // The server time is fixed, so tests can move it by known amounts from there.
        // LoadSeasonTracks reads the lists that Configure has just set: season 0 with seven
        // tracks, the raced one at index 0.
        ServerClock::Receive(1767225600); // 2026-01-01 00:00 UTC, a Thursday
        CakeRaceHub::LoadSeasonTracks();
        CakeRaceHub::s_winCount = 0;
        CakeRaceMode::s_rewardKind = -1;
        auto* info = rt::NewObject<CakeRaceInfo>(1, 3, 2);
        CakeRaceMode::SetTrackInfo(info);
        CakeRaceMode::s_referenceRecord = CakeRaceRecord::FromJson(
            S(R"({"id":"1-3_2","name":"Rival","level":"1","cakes":{"0":"700","1":"300"}})"));
        m_mode = rt::NewObject<CakeRaceMode>();
        m_mode->m_cakes = rt::NewObject<rt::List<RaceCake*>>();
        for (int32_t i = 0; i < 3; ++i)
        {
            auto* cake = rt::New<RaceCake>();
            cake->m_number = i;
            m_mode->m_cakes->Add(cake);
        }
        m_mode->StartRace();
    }
    void TearDown() override
    {
        m_mode->RemoveRaceSubscription();
        m_mode->RemoveRunSubscription();
        CakeRaceMode::s_trackInfo = nullptr;
        ServerClock::Reset();
        GameConfiguration::s_sections = nullptr;
        m_backend.reset();
    }
    CakeRaceMode* m_mode = nullptr;
    std::unique_ptr<gametest::TestBackend> m_backend;
};

TEST_F(CakeRaceModeTest, CakesScoreTheirHundredthsLeftAndTheLastCakeFinishesAtFullRate)
{
    // Cakes are worth the hundredths left on the clock: 8.0 s give 800, 5.5 s add 550 for 1350,
    // 2.0 s add 200 for 1550. The third cake is the last, so collecting it also ends the race, and
    // its 200 is paid in full and not at the tenth that a negative key would get.
    m_mode->m_timeLeft = 8.0f;
    m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(0));
    EXPECT_EQ(m_mode->m_playerScore, 800);
    m_mode->m_timeLeft = 5.5f;
    m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(1));
    EXPECT_EQ(m_mode->m_playerScore, 1350);
    m_mode->m_timeLeft = 2.0f;
    m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(2));
    EXPECT_FALSE(m_mode->m_raceActive);
    EXPECT_EQ(m_mode->m_playerScore, 1550);
    EXPECT_EQ(CakeRaceMode::s_ownRecord->GetTime(2), 200);
    EXPECT_EQ(CakeRaceMode::s_ownRecord->GetTime(-1), -1);
    EXPECT_EQ(m_mode->m_referenceScore, 1000);
    EXPECT_TRUE(m_mode->get_IsWinning());
    // The reward was chosen with the win count still at 0, which picks the first kind, 5, of the
    // list 5,7,9; the count then goes to 1.
    EXPECT_EQ(CakeRaceMode::s_rewardKind, 5);
    EXPECT_EQ(CakeRaceHub::s_winCount, 1);
    // The backend has the win, the day's record (public) and the weekly total on the league's board of
    // this season (the stored season 0 is even: the plain name).
    m_backend->Pump();
    EXPECT_EQ(m_backend->Statistic(CakeRaceHub::kStatisticNames[0]), 1);
    EXPECT_EQ(m_backend->Statistic(CakeRaceHub::kStatisticNames[1]), 1550);
    // The track is the season's first: its weekday record is stored and uploaded.
    CakeRaceRecord* stored = CakeRaceMode::LoadCurrentTrackRecord();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(CakeRaceRecord::TotalScore(stored), 1550);
    const std::string dayKey = rt::StringToUtf8(CakeRaceMode::DayUploadKey(0));
    ASSERT_NE(m_backend->UserData(dayKey), nullptr);
    EXPECT_EQ(m_backend->account().userData.at(dayKey).permission, CakeRaceMode::kPublicUserData);
    EXPECT_EQ(GameProgress::GetInt(S(CakeRaceHub::kWinsKey), 0, GameProgress::kLocal, nullptr), 1);
    // A run ends once.
    m_mode->Finish(-1, true);
    EXPECT_EQ(m_mode->m_playerScore, 1550);
}

// A goal of the level reached (a finish line among the track's objects) during the run ends it with its end
// sequence and asks for the finish shot; reached after the run it asks only for the shot; before the
// set-up's subscription, or after the shutdown, nothing listens.
TEST_F(CakeRaceModeTest, AGoalReachedEndsTheRunWithItsSequenceAndAsksForTheFinishShot)
{
    // The first event reaches only the handler that StartRace added, so the race ends but no shot
    // is asked for. AddRaceSubscription adds the second handler; the same event sent again then
    // raises the flag although the race is over, which shows that the two handlers are
    // independent.
    EventManager::Send<ObjectTriggeredEvent>(ObjectTriggeredEvent{});
    EXPECT_FALSE(m_mode->m_raceActive) << "the run's own subscription ends it";
    EXPECT_FALSE(m_mode->m_showFinishCamera) << "no set-up subscription yet";
    m_mode->AddRaceSubscription();
    EventManager::Send<ObjectTriggeredEvent>(ObjectTriggeredEvent{});
    EXPECT_TRUE(m_mode->m_showFinishCamera);
    const int32_t score = m_mode->m_playerScore;
    m_mode->m_showFinishCamera = false;
    m_mode->ShutdownOverride();
    EventManager::Send<ObjectTriggeredEvent>(ObjectTriggeredEvent{});
    EXPECT_FALSE(m_mode->m_showFinishCamera);
    EXPECT_EQ(m_mode->m_playerScore, score) << "a run ends once";
}

// A restart registers where the props that are on stand; back in building after the reload of that scene
// (the stored retry scene is the active one) they are switched on again, once: the scene name is cleared.
TEST_F(CakeRaceModeTest, ARestartedRaceSwitchesThePropsThatWereOnBackOn)
{
    auto* level = gametest::Create<LevelManager>();
    m_mode->m_levelManager = level;
    const auto prop = [](float x, bool on)
    {
        auto* p = gametest::Create<PropController>();
        p->get_transform()->set_position(TE::Vector3{x, 2.0f, 0.0f});
        p->m_active = on;
        return p;
    };
    PropController* wasOn = prop(1.0f, true);
    PropController* wasOff = prop(3.0f, false);
    m_mode->PreHandleCommand(LevelCommand::Restart);
    ASSERT_NE(CakeRaceMode::s_propRegistry, nullptr);
    EXPECT_EQ(CakeRaceMode::s_propRegistry->get_Count(), 1);
    rt::String* key = S(game::kRetrySceneKey);
    rt::String* scene = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
    struct Case
    {
        const char* stored; // null: the active scene's name
        bool restored;
    } const cases[] = {{"another scene", false}, {nullptr, true}};
    // The order of the cases matters. The wrong scene comes first: it restores nothing and leaves
    // the stored name in place. The matching scene then switches on the prop at x = 1 and removes
    // the name, so a case after it would find none. The prop that was off must stay off in both.
    for (const Case& c : cases)
    {
        wasOn->m_active = false;
        GameProgress::SetString(key, c.stored != nullptr ? S(c.stored) : scene, GameProgress::kLocal);
        CakeRaceMode::RestoreSceneProps();
        EXPECT_EQ(wasOn->get_IsActive(), c.restored) << (c.stored != nullptr ? c.stored : "the active scene");
        EXPECT_FALSE(wasOff->get_IsActive());
        EXPECT_EQ(GameProgress::HasKey(key, GameProgress::kLocal, nullptr), !c.restored);
    }
    // Without the stored name nothing is switched on.
    wasOn->m_active = false;
    CakeRaceMode::RestoreSceneProps();
    EXPECT_FALSE(wasOn->get_IsActive());
    CakeRaceMode::s_propRegistry = nullptr;
}

// The finish marks every entry of the level camera's goal marker reached and lowers the marker 4 units
// over 1.5 s on the coroutine runner; a camera without a marker, or no camera, finishes all the same.
TEST_F(CakeRaceModeTest, TheFinishMarksTheGoalMarkerReachedAndLowersItFourUnitsInOneAndAHalfSeconds)
{
    // A frame of 0.25 s divides the 1.5 s into six equal steps of 4/6 units, which makes each
    // position on the way predictable. The runner singleton is cleared so that the coroutine does
    // not run on an object of an earlier test.
    gametest::Engine().deltaTime = 0.25f;
    Singleton<CoroutineRunner>::s_instance = nullptr;
    m_mode->m_levelManager = gametest::Create<LevelManager>();
    m_mode->RemoveRunSubscription();
    auto* camera = gametest::Create<TouchCameraInput>();
    auto* marker = gametest::Create<GoalMarker>();
    marker->Ctor();
    marker->get_transform()->set_position(TE::Vector3{34.0f, 3.0f, 0.0f});
    for (int32_t i = 0; i < 2; ++i)
        marker->m_entries->Add(rt::NewObject<GoalMarkerEntry>());
    // A null entry in the marker's list has to be passed over: two of the three entries are
    // counted as reached.
    marker->m_entries->Add(nullptr);
    const struct
    {
        bool registered, held;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    // The same marker serves all three cases, and only the last lowers it, so the first two can
    // expect it untouched at y = 3 with nothing reached. StartRace is called in each case because
    // a finished race does not finish a second time.
    for (const auto& c : cases)
    {
        m_mode->StartRace();
        LevelCameraLink::s_controller = c.registered ? camera : nullptr;
        camera->m_goalMarker = c.held ? marker : nullptr;
        m_mode->FinishWithoutSequence();
        EXPECT_FALSE(m_mode->m_raceActive) << c.registered << c.held;
        const bool lowered = c.registered && c.held;
        EXPECT_EQ(marker->CountReached(), lowered ? 2 : 0) << c.registered << c.held;
        // The finish frame, then a frame of 0.25 s each.
        std::vector<float> ys{marker->get_transform()->get_position().y};
        for (int frame = 0; frame < 7; ++frame)
        {
            gametest::StepCoroutines();
            ys.push_back(marker->get_transform()->get_position().y);
        }
        // Eight samples are taken: one in the finish frame, then one after each of seven steps.
        // The y values go 3, 2.33, 1.67, 1, 0.33, -0.33 and -1 after six steps, and the seventh
        // must add nothing, so the last two are both -1. Without a registered camera that holds
        // the marker, y stays 3 throughout.
        const std::vector<float> expected = lowered ? std::vector<float>{3.0f,
                                                                         3.0f - 4.0f / 6.0f,
                                                                         3.0f - 8.0f / 6.0f,
                                                                         1.0f,
                                                                         3.0f - 16.0f / 6.0f,
                                                                         3.0f - 20.0f / 6.0f,
                                                                         -1.0f,
                                                                         -1.0f}
                                                    : std::vector<float>(8, 3.0f);
        for (size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR(ys[i], expected[i], 1e-5f) << "frame " << i << ", " << c.registered << c.held;
        EXPECT_EQ(marker->get_transform()->get_position().x, 34.0f);
    }
    LevelCameraLink::s_controller = nullptr;
}

// The resume request (7) of the race's state table: from building (1) or its pause (10) back to building,
// from 20 to 20, from 21 to the run unless the goal was reached, from the run's pause to the run, or to
// the goal state (8) once it was reached.
TEST_F(CakeRaceModeTest, AResumeRequestResolvesByWhereItComesFromAndTheGoalFlag)
{
    auto* level = gametest::Create<LevelManager>();
    m_mode->m_levelManager = level;
    const struct
    {
        int32_t from;
        bool goal;
        int32_t resolved;
    } cases[] = {{1, false, 1}, {10, true, 1}, {20, false, 20}, {21, false, 6},
                 {21, true, 8}, {9, false, 6}, {9, true, 8}};
    for (const auto& c : cases)
    {
        // The goal flag is the level's completed state. It is set to true for state 10 as well,
        // where the answer must still be 1: on the way back to building the goal is not looked at,
        // whereas from 21 and 9 it decides between 6 and 8.
        level->set_Completed(c.goal);
        EXPECT_EQ(m_mode->ResolveTransition(c.from, 7), c.resolved) << c.from << (c.goal ? " goal" : "");
    }
}

TEST_F(CakeRaceModeTest, ATimeOutStoresTheEndEntryAndALossStoresNoDayRecord)
{
    // The clock is just past zero, so the time left in hundredths is -1. That goes into the record
    // under the key -1 and, being negative, counts as -1 and not as a tenth. -1 against 1000 is a
    // loss: no reward is chosen, the day record stays absent and the local loss counter rises to
    // 1.
    m_mode->m_timeLeft = -0.01f;
    m_mode->FinishWithSequence();
    EXPECT_EQ(CakeRaceMode::s_ownRecord->GetTime(-1), -1);
    EXPECT_EQ(m_mode->m_playerScore, -1);
    EXPECT_FALSE(m_mode->get_IsWinning());
    EXPECT_EQ(CakeRaceMode::s_rewardKind, -1);
    EXPECT_EQ(CakeRaceMode::LoadCurrentTrackRecord(), nullptr);
    EXPECT_EQ(GameProgress::GetInt(S(CakeRaceHub::kLossesKey), 0, GameProgress::kLocal, nullptr), 1);
    const std::string season = Utf8(CakeRaceMode::SeasonKey());
    EXPECT_EQ(season, "season_0_2026");
}

// With analytics on, the finish reports the race's result once, with the counters as the finish left them;
// with analytics off nothing is reported.
TEST_F(CakeRaceModeTest, TheFinishReportsTheResultForAnalyticsWithTheCountersAfterIt)
{
    gametest::ReplaceBody<TE::icall::Id::Application_get_isPlaying>([]() -> bool { return true; });
    AnalyticsEvents::s_events = nullptr;
    // Collects the result events as plain maps so that a whole event can be compared at once. A
    // parameter that is absent or null becomes "-" and would thus show up as a difference. The
    // list is tested for null first, because it was reset above and may not have been made again.
    auto results = []()
    {
        std::vector<std::map<std::string, std::string>> found;
        for (int32_t i = 0; AnalyticsEvents::s_events != nullptr && i < AnalyticsEvents::Events()->get_Count(); ++i)
        {
            AnalyticsRecord* r = AnalyticsEvents::Events()->get_Item(i);
            if (Utf8(r->m_name) != CakeRaceMode::kResultEvent || r->m_parameters == nullptr)
                continue;
            std::map<std::string, std::string> pairs;
            for (const char* key : {"player_level", "result", "track", "cakes", "season", "season_wins",
                                    "season_losses", "wins", "losses"})
            {
                rt::String* value = nullptr;
                pairs[key] = r->m_parameters->TryGetValue(S(key), &value) && value != nullptr ? Utf8(value) : "-";
            }
            found.push_back(pairs);
        }
        return found;
    };
    gametest::InstallBuildConfig(R"({"appVersion":"1.0"})");
    // This race is finished while analytics is off. It is not reported, but it is counted as a
    // loss, which is why the reported event further down has the losses at 2.
    m_mode->m_timeLeft = -0.01f;
    m_mode->FinishWithSequence();
    EXPECT_TRUE(results().empty()) << "analytics off";

    gametest::InstallBuildConfig(R"({"appVersion":"1.0","analyticsEnabled":true})");
    // A new race is needed, as the one before is over. One cake is collected and the clock then
    // runs out, so the event says one cake and lost: the cake's 800 points stay below the
    // reference's 1000.
    m_mode->StartRace();
    m_mode->m_timeLeft = 8.0f;
    m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(0));
    m_mode->m_timeLeft = -0.01f;
    m_mode->FinishWithSequence();
    m_mode->FinishWithSequence(); // a run ends once
    const std::vector<std::map<std::string, std::string>> reported = results();
    ASSERT_EQ(reported.size(), 1u);
    const std::map<std::string, std::string> expected = {
        {"player_level", "1"}, {"result", "lost"},       {"track", "1-3_2"},       {"cakes", "1"}, {"season", "season_0_2026"},
        {"season_wins", "0"},  {"season_losses", "2"},   {"wins", "0"},            {"losses", "2"}};
    EXPECT_EQ(reported[0], expected);
    AnalyticsEvents::s_events = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::PutBackBodies();
}

TEST_F(CakeRaceModeTest, AnIgnoredCakeIsNotCountedAndATieIsAWin)
{
    m_mode->m_cakes->get_Item(0)->m_ignored = true;
    m_mode->m_timeLeft = 9.0f;
    m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(0));
    EXPECT_EQ(m_mode->m_cakeCount, 0);
    EXPECT_EQ(m_mode->m_playerScore, 0);
    // Ending by hand under the key -1 with 10.0 s left stores 1000 hundredths, of which a tenth
    // counts: 100 points.
    m_mode->m_timeLeft = 10.0f;
    m_mode->Finish(-1, false);
    EXPECT_EQ(m_mode->m_playerScore, 100);
    // Without a reference record the score to beat is 0. A new race that ends at 0.0 s scores 0 as
    // well, and 0 against 0 is a win: the player has to reach the reference, not to exceed it.
    CakeRaceMode::s_referenceRecord = nullptr;
    m_mode->StartRace();
    m_mode->m_timeLeft = 0.0f;
    m_mode->Finish(-1, false);
    EXPECT_EQ(m_mode->m_playerScore, 0);
    EXPECT_EQ(m_mode->m_referenceScore, 0);
    EXPECT_TRUE(m_mode->get_IsWinning());
}

// The win count walks the list in a circle: 4 wins on three entries is index 4 % 3 = 1, the kind
// 7, and 0 wins is the kind 5. An entry that is no number reads as 3, as does a missing list,
// while -1 is a valid entry and is returned as it stands. The result is also kept in s_rewardKind,
// so both are compared.
TEST_F(CakeRaceModeTest, ChooseRewardWalksTheConfiguredListAndReadsBadEntriesAsThree)
{
    const struct
    {
        const char* config;
        int32_t wins, kind;
    } cases[] = {
        {R"({"cake_race":{"reward_kinds":"5,7,9"}})", 4, 7},
        {R"({"cake_race":{"reward_kinds":"5,x,9"}})", 1, 3},
        {R"({"cake_race":{"reward_kinds":"5,7,9"}})", 0, 5},
        {R"({"cake_race":{"reward_kinds":"-1"}})", 3, -1},
        {"{}", 2, 3},
    };
    for (const auto& c : cases)
    {
        Configure(c.config);
        EXPECT_EQ(CakeRaceMode::ChooseReward(c.wins), c.kind) << c.config;
        EXPECT_EQ(CakeRaceMode::s_rewardKind, c.kind);
    }
}

TEST_F(CakeRaceModeTest, ADayRecordIsReplacedOnlyByABetterScore)
{
    // With no record stored for the day, a score of 0 is still no best, but 1 is. Against a stored
    // record of 500 (one cake, level 1) the comparison is strict: 500 does not replace it and 501
    // does. After the clearing, 1 is enough again.
    EXPECT_FALSE(CakeRaceMode::IsNewDayBest(3, 0));
    EXPECT_TRUE(CakeRaceMode::IsNewDayBest(3, 1));
    CakeRaceMode::SaveDayRecord(3, S(R"({"id":"a-3_0","name":"A","level":"1","cakes":{"0":"500"}})"));
    EXPECT_FALSE(CakeRaceMode::IsNewDayBest(3, 500));
    EXPECT_TRUE(CakeRaceMode::IsNewDayBest(3, 501));
    CakeRaceMode::ClearDayRecords();
    EXPECT_TRUE(CakeRaceMode::IsNewDayBest(3, 1));
}

TEST_F(CakeRaceModeTest, TheSeasonIndexAddsTheOffsetInSixtyFourBitsAndWrapsOverTheWeek)
{
    Configure(R"({"cake_race_seasons":{"0":"a-0_0,a-1_0,a-2_0,a-3_0,a-4_0,a-5_0,a-6_0",)"
              R"("1":"b","2":"c","3":"d-0_0,d-1_0,d-2_0,d-3_0,d-4_0,d-5_0,d-6_0","5":"skipped"}})");
    CakeRaceHub::LoadSeasonTracks();
    // Five lists are configured but four are loaded: the keys 0 to 3 follow one another, and 5
    // comes after a gap.
    EXPECT_EQ(CakeRaceHub::s_seasonTracks->get_Count(), 4);
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(42, 3), 3);
    CakeRaceHub::s_seasonIndex = 0;
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(INT32_MAX, 5), INT32_MAX % 7);
    CakeRaceHub::s_seasonIndex = 0;
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(-50, 3), 0);
    // With season 3 selected, its own track d-4_0 is found at index 4, while a-4_0 is not found
    // although season 0 has it. A full week needs seven tracks, which season 3 has; season 1 has
    // the single track b.
    CakeRaceHub::s_seasonIndex = 3;
    EXPECT_TRUE(CakeRaceHub::HasFullWeek());
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("d-4_0"), false), 4);
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("d-4_0"), true), 4);
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("a-4_0"), false), -1);
    CakeRaceHub::s_seasonIndex = 1;
    EXPECT_FALSE(CakeRaceHub::HasFullWeek());
}

// The place table is read by its limits: place 2 falls under limit 3, 300 coins, and league 2 adds
// 50 percent for 450; place 11 falls under 100, 20 + 10 = 30. Beyond the last limit, and for place
// 0, nothing is paid. The keys 05 and 5 are the same limit and the first one counts, so place 4 in
// league 1, which has no bonus, gets 7.
TEST_F(CakeRaceModeTest, PlaceRewardsTakeTheSmallestLimitAtOrAboveThePlacePlusTheLeagueBonus)
{
    Configure(R"({"cake_race_place_rewards":{"1":"500","3":"300","10":"100","100":"20","05":"7","5":"8"},)"
              R"("cake_race_league_bonus":{"2":"50"},"cake_race_league_items":{"2":"11"}})");
    const struct
    {
        int32_t league, place, amount;
    } cases[] = {{2, 2, 450}, {2, 11, 30}, {2, 101, 0}, {2, 0, 0}, {1, 4, 7}, {1, 1, 500}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CakeRaceHub::RewardAmount(c.league, c.place), c.amount) << c.place;
    }
    EXPECT_EQ(CakeRaceHub::RewardItem(2, 5), 11);
    EXPECT_EQ(CakeRaceHub::RewardItem(2, 6), -1);
    EXPECT_EQ(CakeRaceHub::RewardItem(3, 1), -1);
    // A leaderboard position counts from 0 and a place from 1, so position 499 is place 500. A
    // value of 0 on the board pays nothing even at a position that would otherwise be paid.
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 499, 10), CakeRaceHub::RewardAmount(2, 500));
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 500, 10), 0);
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 1, 0), 0);
}
std::vector<std::pair<int32_t, int64_t>> g_hubPosts; // number, fire-date ticks

void RecordHubPost(ScheduledNotification* entry)
{
    g_hubPosts.emplace_back(entry->m_number, entry->m_fireDate.get_Ticks());
}

// The hub: opening it schedules the end-of-week notification (number 6, the localisation keys as texts
// without a localisation, at now + days left + half a day), once per opening; its back key is escape,
// heard only while the input lock is on, and clears the level's hub start; destroyed, it stops listening.
TEST_F(CakeRaceModeTest, TheHubSchedulesTheWeeksEndNotificationAndGoesBackOnEscapeOnlyWithTheInputLockOn)
{
    g_hubPosts.clear();
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    scheduler->AnswerPermission(true);
    NotificationScheduler::s_post = &RecordHubPost;
    NotificationScheduler::s_withdraw = [](int32_t) {};
    InputListenerHub::s_event2 = nullptr;
    auto* listeners = InputListenerHub::s_listeners; // other suites' listener stack
    InputListenerHub::s_listeners = nullptr;

    auto* hub = gametest::Create<CakeRaceHub>();
    hub->m_seasonRequested = true; // the season side is not this test's
    // The fire date is computed from the current time inside OnEnable, so it cannot be matched
    // exactly. Reading the clock before and after the call gives the two bounds between which it
    // has to lie.
    const int64_t before = rt::DateTime::get_Now().get_Ticks();
    hub->OnEnable();
    const int64_t after = rt::DateTime::get_Now().get_Ticks();
    ASSERT_EQ(g_hubPosts.size(), 1u);
    EXPECT_EQ(g_hubPosts[0].first, CakeRaceHub::kWeekNotificationId);
    // Days left plus half a day, in seconds, then in ticks of 100 ns, 10,000,000 to the second.
    // With 3 days left that is 3.5 × 86,400 = 302,400 s. The cast to int64_t comes before the last
    // factor, so that multiplication is done in integers.
    const int64_t offset = static_cast<int64_t>((CakeRaceHub::DaysLeftInWeek() + 0.5) * 86400.0) * 10000000;
    EXPECT_GE(g_hubPosts[0].second, before + offset);
    EXPECT_LE(g_hubPosts[0].second, after + offset);
    ASSERT_EQ(NotificationScheduler::s_scheduled->get_Count(), 1);
    EXPECT_EQ(Utf8(NotificationScheduler::s_scheduled->get_Item(0)->m_title), CakeRaceHub::kWeekTitleKey);
    hub->OnEnable();
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 1) << "scheduled again, replaced";
    EXPECT_EQ(rt::DelegateGetInvocationCount(InputListenerHub::s_event2), 1) << "one key listener";

    auto* input = gametest::Create<InputLockRegistry>();
    input->Awake();
    const struct
    {
        int32_t key;
        bool lockOn;
        int32_t startedFromHub;
    } cases[] = {{27, false, 1}, {13, true, 1}, {27, true, 0}};
    for (const auto& c : cases)
    {
        // The hub start is set to 1 before each case, so a 0 afterwards can only come from the key
        // just raised. The wrong key with the lock on and the right key with it off both leave the
        // 1 standing.
        LevelManager::set_StartedFromHub(1);
        input->set_enabled(c.lockOn);
        InputListenerHub::RaiseEvent2(c.key);
        EXPECT_EQ(LevelManager::get_StartedFromHub(), c.startedFromHub) << c.key << " lock " << c.lockOn;
    }
    hub->OnDestroy();
    EXPECT_EQ(InputListenerHub::s_event2, nullptr) << "no listener left on the key hub";

    input->OnDestroy();
    InputListenerHub::s_listeners = listeners;
    NotificationScheduler::s_post = nullptr;
    NotificationScheduler::s_withdraw = nullptr;
    NotificationScheduler::s_scheduled = nullptr;
    Singleton<NotificationScheduler>::s_instance = nullptr;
    LevelManager::set_StartedFromHub(0);
}
// The hub's play button: waiting until the season is known, then open with its text; a race section whose
// availability reads "closed" takes the button away; a suspended race shows its own text and never waits.
// The scrolling background's offset wraps past 1 and past -1.
// The road between the game's scenes: the race button opens the hub (scene loader mode 12) only once the
// player's level reaches the race's unlock level (any level when none is configured; without the
// player-level singleton the main menu); a named track starts its level of the special set and marks it
// started from the hub, an episode track starts nothing; the result screen's actions load the hub again
// (the next race asks it to start the race itself) and the hub's back clears the hub-start value.
TEST_F(CakeRaceModeTest, TheRaceButtonOpensTheHubFromItsUnlockLevelAndTheHubStartValueFollowsTheRoad)
{
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    auto* data = gametest::Create<GameData>();
    data->get_SetA()->m_records->Add(rt::NewObject<LevelSetRecord>(S("cake-hill"), S("Cake Hill")));
    session->m_gameData = data;
    auto* loader = gametest::Create<SceneLoader>();
    loader->Awake();
    auto* hub = gametest::Create<CakeRaceHub>();
    // Runs one step and returns the scenes requested by it alone: the list is emptied first, and
    // the coroutines are stepped once afterwards so that a request made in a coroutine is
    // included.
    auto requested = [](std::function<void()> step)
    {
        gametest::Engine().requestedScenes.clear();
        step();
        gametest::StepCoroutines();
        return gametest::Engine().requestedScenes;
    };
    const std::vector<std::string> toHub{game::kSceneMode12};
    const std::vector<std::string> toMenu{game::kSceneHome};

    const struct
    {
        const char* unlock;  // the configuration's unlock section, or none
        int32_t playerLevel; // 0: no player-level singleton
        bool opensHub;
    } cases[] = {{"1", 0, false}, {nullptr, 1, true}, {"3", 2, false}, {"3", 3, true}};
    // The case without a player-level singleton has to be first, since the later ones create it.
    // It leads to the menu although the required level is 1. Level 2 is short of 3 and also leads
    // to the menu, level 3 meets it, and with nothing configured the required level reads -1,
    // which level 1 passes.
    for (const auto& c : cases)
    {
        Configure(
            c.unlock == nullptr
                ? "{}"
                : (std::string(R"({"feature_unlock_levels":{"cake_race":")") + c.unlock + "\"}}").c_str());
        EXPECT_EQ(FeatureUnlock::GetRequiredLevel(S(FeatureUnlock::kCakeRaceKey)),
                  c.unlock ? std::atoi(c.unlock) : -1);
        if (c.playerLevel > 0)
        {
            if (Singleton<ExperienceSystem>::s_instance != nullptr)
                gametest::Destroy(Singleton<ExperienceSystem>::s_instance);
            auto* experience = gametest::Create<ExperienceSystem>();
            experience->set_Level(c.playerLevel);
            Singleton<ExperienceSystem>::s_instance = experience;
        }
        EXPECT_EQ(requested([&] { hub->OpenRaceOrMenu(); }), c.opensHub ? toHub : toMenu)
            << (c.unlock ? c.unlock : "none") << " at level " << c.playerLevel;
        if (c.opensHub)
        {
            EXPECT_EQ(session->m_pendingMode, 12);
        }
    }
    gametest::Destroy(Singleton<ExperienceSystem>::s_instance);
    Singleton<ExperienceSystem>::s_instance = nullptr;

    // A track on an episode level requests no scene, yet the hub-start value is set to 1. It is
    // put back to 0 between the steps, so that each start has to set it by itself.
    LevelManager::set_StartedFromHub(0);
    EXPECT_TRUE(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(1, 3, 2)); }).empty())
        << "an episode track is raced where it is";
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);
    EXPECT_EQ(LevelManager::get_CakeRaceRequested(), 1) << "the hub-start value is the race request";
    LevelManager::set_StartedFromHub(0);
    // The named track cake-hill is found in the special set by its name, and the session takes
    // over the record's second text, Cake Hill, as the level's name. The level scene is then
    // requested with the pending mode 4 and the level kind 3.
    EXPECT_EQ(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(S("cake-hill"), 0)); }),
              std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);
    EXPECT_EQ(session->get_LevelKind(), 3);
    EXPECT_EQ(Utf8(session->m_currentLevelName), "Cake Hill");
    EXPECT_EQ(session->m_pendingMode, 4);
    // A track on an episode level goes by the level's name in the session's list.
    if (session->m_levels == nullptr)
        session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    // Two references are added so that taking the first would fail: level-hill belongs to the
    // second, Levels/level-hill_level, and the session has to end at index 1. The track's name is
    // not in the special set, so this is the other way a named track can find its level.
    session->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/dash_level")));
    session->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/level-hill_level")));
    LevelManager::set_StartedFromHub(0);
    EXPECT_EQ(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(S("level-hill"), 0)); }),
              std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(session->get_LevelIndex(), 1);
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);

    CakeRaceHub::s_autoStartRace = false;
    // Action 3 goes back to the hub and leaves the automatic start alone; action 4 goes to the
    // same scene but sets it. The hub-start value survives both and is cleared by the hub's own
    // back step at the end.
    EXPECT_EQ(requested([&] { m_mode->HandleMenuAction(3); }), toHub);
    EXPECT_FALSE(CakeRaceHub::s_autoStartRace);
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1) << "back in the hub the race was still started from it";
    EXPECT_EQ(requested([&] { m_mode->HandleMenuAction(4); }), toHub);
    EXPECT_TRUE(CakeRaceHub::s_autoStartRace) << "the next race starts as the hub opens";
    CakeRaceHub::s_autoStartRace = false;
    EXPECT_EQ(requested([&] { hub->Back(); }), toMenu);
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 0);

    loader->OnDestroy();
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    SceneLoader::s_isLoading = false;
}

// Leaving a race for the hub (or the next race) from the paused building screen counts one use of each
// power-up the built vehicle has on (A to D: the progress counters B to E); from any other state nothing.
TEST_F(CakeRaceModeTest, LeavingFromThePausedBuildingScreenCountsEachPowerUpTheVehicleHasOn)
{
    auto* level = gametest::Create<LevelManager>();
    m_mode->m_levelManager = level;
    auto* vehicle = gametest::Create<Contraption>();
    vehicle->m_coreComponentEnabled = true; // power-up B
    vehicle->m_boostEnabled = true;         // power-up C
    m_mode->m_contraptionProto = vehicle;
    const auto counters = []
    {
        return std::vector<int32_t>{GameProgress::GetCounterB(), GameProgress::GetCounterC(),
                                    GameProgress::GetCounterD(), GameProgress::GetCounterE()};
    };
    const struct
    {
        int32_t state;
        int32_t action;
        std::vector<int32_t> added;
    } cases[] = {{LevelState::BuildPaused, 3, {0, 1, 1, 0}},
                 {LevelState::BuildPaused, 4, {0, 1, 1, 0}},
                 {LevelState::RunPaused, 3, {0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        // The counters add up over the cases, so each case compares against a reading taken just
        // before it. Both leaving actions count in the paused building state; the same action in
        // the paused run is also handled, returning true, but adds nothing.
        level->set_GameState(c.state);
        const std::vector<int32_t> before = counters();
        EXPECT_TRUE(m_mode->HandleMenuAction(c.action));
        std::vector<int32_t> added = counters();
        for (size_t i = 0; i < added.size(); ++i)
            added[i] -= before[i];
        EXPECT_EQ(added, c.added) << "state " << c.state << ", action " << c.action;
    }
    CakeRaceHub::s_autoStartRace = false;
    m_mode->m_contraptionProto = nullptr;
}

TEST_F(CakeRaceModeTest, TheHubsPlayButtonWaitsForTheSeasonAndTheBackgroundScrollWraps)
{
    auto* hub = gametest::Create<CakeRaceHub>();
    hub->Awake();
    auto* button = gametest::Create<gametest::Plain>();
    auto* wait = gametest::Create<gametest::Plain>();
    hub->m_playButton = button->get_gameObject();
    hub->m_waitIndicator = wait->get_gameObject();
    hub->m_playText = S("Race");
    hub->m_suspendedText = S("Back soon");
    const auto shown = [](gametest::Plain* p) { return gametest::NativeOf(p->get_gameObject())->active; };

    hub->SetPlayButton(false, nullptr, true);
    EXPECT_FALSE(shown(button));
    EXPECT_TRUE(shown(wait));
    hub->OnSeasonIdReceived(S("42"));
    EXPECT_TRUE(shown(button)) << "open once the season is known";
    EXPECT_FALSE(shown(wait));

    Configure(R"({"cake_race":{"availability":"closed"}})");
    hub->OnSeasonIdReceived(S("42"));
    EXPECT_FALSE(shown(button)) << "the race is closed";
    Configure(R"({"cake_race":{"availability":""}})");
    hub->UpdatePlayButton();
    EXPECT_TRUE(shown(button)) << "an empty availability text keeps it open";

    Configure(R"({"cake_race":{"suspended":"true"}})");
    hub->m_seasonRequested = true;
    hub->OnEnable();
    EXPECT_TRUE(shown(button));
    EXPECT_FALSE(shown(wait)) << "a suspended race waits for nothing";
    hub->OnDisable();

    GameTime::s_frameRealDelta = 0.5f;
    // The offset is static because the replaced bodies are lambdas without captures and can write
    // only to static or global data.
    static TE::Vector2 s_offset;
    gametest::ReplaceBody<TE::icall::Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
    gametest::ReplaceBody<TE::icall::Id::Renderer_get_material>(
        [](TE::Renderer*) -> TE::Material*
        {
            static TE::Material* material = nullptr;
            static int native = 0;
            if (material == nullptr)
            {
                material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
                material->m_NativePtr = &native; // a live material
            }
            return material;
        });
    gametest::ReplaceBody<TE::icall::Id::Material_INTERNAL_CALL_SetTextureOffset>(
        [](TE::Material*, rt::String*, TE::Vector2* value) { s_offset = *value; });
    hub->m_scrollRenderer = gametest::Create<TE::Renderer>();
    const struct
    {
        float start, speed, end;
    } cases[] = {{0.9f, 0.4f, 0.1f}, {0.2f, 0.4f, 0.4f}, {-0.9f, -0.4f, -0.1f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        // The offset advances by speed × 0.5 s. 0.9 + 0.2 = 1.1 wraps to 0.1 and -0.9 - 0.2 = -1.1
        // wraps to -0.1, keeping its sign, while 0.4 is left alone. Exactly 1.0 is not wrapped, so
        // the wrap takes place only beyond 1.
        hub->m_scrollOffset = c.start;
        hub->m_scrollSpeed = c.speed;
        hub->Update();
        EXPECT_NEAR(hub->m_scrollOffset, c.end, 1e-5f) << c.start << " + " << c.speed << " x 0.5 s";
        EXPECT_EQ(s_offset.x, hub->m_scrollOffset) << "the texture follows";
    }
    gametest::PutBackBodies();
    GameTime::s_frameRealDelta = 0.0f;
    hub->OnDestroy();
}
// The hub's opening panels: a new player (intro phase) sees the intro hint and no league icon or news; a
// player past the intro sees the league-news mark until it is seen and only the current league's icon; the
// hub's hidden objects go off and the first visit is recorded.
TEST_F(CakeRaceModeTest, TheHubsOpeningPanelsFollowTheIntroPhaseAndTheCurrentLeague)
{
    auto* hub = gametest::Create<CakeRaceHub>();
    hub->Awake();
    auto* panel = gametest::Create<gametest::Plain>();
    auto* hint = gametest::Create<gametest::Plain>();
    auto* news = gametest::Create<gametest::Plain>();
    gametest::Place(hint, CakeRaceHub::kIntroHintChild, panel);
    gametest::Place(news, CakeRaceHub::kLeagueNewsChild, panel);
    hub->m_infoPanel = panel->get_gameObject();
    hub->m_leagueIcons = rt::NewArray<TE::GameObject*>(6);
    std::vector<gametest::Plain*> icons;
    for (int32_t i = 0; i < 6; ++i)
    {
        icons.push_back(gametest::Create<gametest::Plain>());
        (*hub->m_leagueIcons)[i] = icons.back()->get_gameObject();
    }
    auto* hidden = gametest::Create<gametest::Plain>();
    hub->m_hiddenOnEnable = rt::NewArray<TE::GameObject*>(1);
    (*hub->m_hiddenOnEnable)[0] = hidden->get_gameObject();
    const auto shown = [](gametest::Plain* p) { return gametest::NativeOf(p->get_gameObject())->active; };
    const auto iconsShown = [&]
    {
        std::string on;
        for (gametest::Plain* icon : icons)
            on += shown(icon) ? '1' : '0';
        return on;
    };

    hub->ShowOpeningPanels();
    EXPECT_TRUE(shown(hint));
    EXPECT_FALSE(shown(news));
    EXPECT_EQ(iconsShown(), "000000");
    EXPECT_FALSE(shown(hidden));
    EXPECT_TRUE(GameProgress::GetBool(S(CakeRaceHub::kFirstVisitKey), false, GameProgress::kLocal, nullptr));

    // Three stored wins end the intro phase, and the panels read the stored values again at each
    // call. League 2 is the second icon, index 1, and league 6 the last of the array, so a league
    // number is one more than its icon's index.
    GameProgress::SetInt(S(CakeRaceHub::kWinsKey), 3, GameProgress::kLocal);
    GameProgress::SetInt(S(CakeRaceHub::kLeagueKey), 2, GameProgress::kLocal);
    hub->ShowOpeningPanels();
    EXPECT_FALSE(shown(hint));
    EXPECT_TRUE(shown(news)) << "league news not seen yet";
    EXPECT_EQ(iconsShown(), "010000");
    GameProgress::SetBool(S(CakeRaceHub::kLeagueNewsSeenKey), true, GameProgress::kLocal);
    GameProgress::SetInt(S(CakeRaceHub::kLeagueKey), 6, GameProgress::kLocal);
    hub->ShowOpeningPanels();
    EXPECT_FALSE(shown(news));
    EXPECT_EQ(iconsShown(), "000001");
    hub->OnDestroy();
}
// The hub's counts: the days-left format gets the days left (the format's key itself without a
// localisation), the wins text shows only in the intro phase, and the opening clears both first.
TEST_F(CakeRaceModeTest, TheHubsDaysLeftAndWinsTextsFollowTheWeekAndTheIntroPhase)
{
    // Each {0} in the format is replaced, not just the first, and a null format falls back to the
    // bare number.
    EXPECT_EQ(Utf8(CakeRaceHub::FormatCount(S("{0} days, {0} left"), 4)), "4 days, 4 left");
    EXPECT_EQ(Utf8(CakeRaceHub::FormatCount(nullptr, 12)), "12");
    static std::map<const void*, std::string> s_texts;
    // The map is static so that the two capture-free bodies can share it, and is therefore cleared
    // before use. A mesh that was not written yet reads as an empty text, because indexing the map
    // creates the missing entry.
    s_texts.clear();
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
        [](TE::TextMesh* m, rt::String* t) { s_texts[gametest::NativeOf(m)] = t == nullptr ? "" : rt::StringToUtf8(t); });
    gametest::ReplaceBody<TE::icall::Id::TextMesh_get_text>(
        [](TE::TextMesh* m) { return rt::StringNew(s_texts[gametest::NativeOf(m)].c_str()); });
    auto* hub = gametest::Create<CakeRaceHub>();
    hub->Awake();
    hub->m_seasonRequested = true;
    hub->m_daysLeftTexts = rt::NewArray<TE::TextMesh*>(1);
    (*hub->m_daysLeftTexts)[0] = gametest::Create<TE::TextMesh>();
    hub->m_winsTexts = rt::NewArray<TE::TextMesh*>(1);
    (*hub->m_winsTexts)[0] = gametest::Create<TE::TextMesh>();
    hub->m_daysLeftKey = S("{0}d");
    hub->m_winsKey = S("W{0}");
    const auto text = [](rt::Array<TE::TextMesh*>* meshes) { return Utf8((*meshes)[0]->get_text()); };

    (*hub->m_daysLeftTexts)[0]->set_text(S("old"));
    // OnEnable clears the days text, which was given an old value above to make this visible, and
    // it writes the wins at once because the win count is already known. The days come only with
    // the season id.
    CakeRaceHub::s_winCount = 2;
    hub->OnEnable();
    EXPECT_EQ(text(hub->m_daysLeftTexts), "") << "cleared until the season is known";
    EXPECT_EQ(text(hub->m_winsTexts), "W2") << "intro phase: the known wins show";
    hub->OnSeasonIdReceived(S("42"));
    EXPECT_EQ(text(hub->m_daysLeftTexts), std::to_string(CakeRaceHub::DaysLeftInWeek()) + "d");

    GameProgress::SetInt(S(CakeRaceHub::kWinsKey), 3, GameProgress::kLocal);
    hub->ShowWinCount(3);
    EXPECT_EQ(CakeRaceHub::s_winCount, 3);
    EXPECT_EQ(text(hub->m_winsTexts), "") << "past the intro the wins text is empty";
    hub->OnDestroy();
    gametest::PutBackBodies();
    NotificationScheduler::s_scheduled = nullptr;
}
} // namespace cake_race_tests

namespace cake_race_tests
{
// 9.99 as a float is 9.98999977: its hundredths truncate to 98.
// The hub decides nothing before the connection check answers: offline, or online without the online
// services, the play button shows the offline text; online with them it asks for the season.
TEST_F(CakeRaceModeTest, TheHubAsksTheConnectionBeforeTheSeasonAndShowsTheOfflineTextWithoutIt)
{
    // The script's first text, 45, is the season id the backend would answer; finding 45 stored is
    // this test's sign that the hub has asked.
    m_backend->client().SetTitleData("script.raceState", R"({"first":"45"})");
    InternetReachability::s_instance = nullptr;
    OnlineServicesManager::s_isUnavailable = false;
    // Only the hub hears the services' news here (objects of earlier tests may still be subscribed).
    OnlineServicesManager::s_servicesReady = nullptr;
    OnlineServicesManager::s_servicesFailed = nullptr;
    gametest::Engine().reachability = 2;
    auto* hub = gametest::Create<CakeRaceHub>();
    hub->Awake();
    auto* button = gametest::Create<gametest::Plain>();
    auto* wait = gametest::Create<gametest::Plain>();
    hub->m_playButton = button->get_gameObject();
    hub->m_waitIndicator = wait->get_gameObject();
    hub->m_playText = S("Race");
    hub->m_offlineText = S("Offline");
    const auto waiting = [&] { return gametest::NativeOf(wait->get_gameObject())->active; };
    const auto open = [&]
    {
        // Deleting the stored id makes a 45 found later a new answer and not one left from the
        // previous opening. The hub is then closed and opened again, since the connection check
        // starts in OnEnable.
        GameProgress::DeleteKey(S(CakeRaceHub::kSeasonIdKey), GameProgress::kLocal);
        hub->OnDisable();
        hub->OnEnable();
    };
    // The season's answer comes with the backend's next pump.
    const auto seasonAsked = [this]
    {
        m_backend->Pump();
        return CakeRaceHub::StoredSeasonId() == 45;
    };

    open();
    EXPECT_TRUE(waiting());
    EXPECT_FALSE(seasonAsked()) << "before the answer";
    // The check answers when the reachability object is updated. Until then the hub waits and asks
    // nothing; afterwards the wait ends, but with no online services object the season is still
    // not asked for.
    InternetReachability::get_Instance()->Update();
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(seasonAsked()) << "online, but no online services";

    gametest::Create<OnlineServicesManager>();
    // This opening needs no update: the answer received a moment ago is still recent and is given
    // at once. The failed state set next by NotifyFailed stops the season request although the
    // network is there, so both conditions have to hold.
    open();
    EXPECT_TRUE(seasonAsked()) << "a recent answer, at once";
    OnlineServicesManager::NotifyFailed();
    open();
    EXPECT_FALSE(seasonAsked()) << "the services failed";
    OnlineServicesManager::NotifyReady();
    gametest::Engine().reachability = 0;
    open();
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(seasonAsked()) << "offline";

    // A hub gone before the answer is never answered.
    gametest::Engine().reachability = 2;
    // Sixty seconds on the clock age the last answer, so this opening has to wait for a new one.
    // The hub is destroyed while it waits; the update then has nobody left to answer, and nothing
    // may remain pending, or it would call into a destroyed hub.
    gametest::Engine().realtime += 60.0f;
    open();
    hub->OnDestroy();
    InternetReachability::get_Instance()->Update();
    EXPECT_FALSE(seasonAsked());
    EXPECT_EQ(InternetReachability::get_Instance()->m_pending, nullptr);
    InternetReachability::s_instance = nullptr;
    OnlineServicesManager::s_isUnavailable = false;
    gametest::ResetEngine();
}

// The wins: the known count, else the cached statistic, else none logged out, else the backend's
// statistic when it answers (then cached); a won race moves the cached copy on.
TEST_F(CakeRaceModeTest, TheHubReadsTheWinsFromTheCacheOrTheBackend)
{
    const struct
    {
        const char* name;
        int32_t known, cached; // -1: none
        bool loggedIn;
        int32_t wins, cachedAfter;
    } cases[] = {
        {"known", 5, 7, true, 5, 7},
        {"cached", -1, 7, true, 7, 7},
        {"logged out", -1, -1, false, 0, -1},
        {"the backend's", -1, -1, true, 9, 9},
    };
    rt::String* cachedKey = CakeRaceHub::CachedWinsKey();
    m_backend->client().UpdateStatistics({{CakeRaceHub::kStatisticNames[0], 9, 0}}, nullptr, nullptr);
    m_backend->Pump();
    auto* hub = gametest::Create<CakeRaceHub>();
    CakeRaceHub::s_hubActive = true;
    for (const auto& c : cases)
    {
        // Each case sets its sources anew: the cached value is deleted and written only when the
        // case has one. The numbers 5, 7 and 9 differ, so the result names its source. Logged out
        // gives 0 without caching it, which leaves a later request free to ask the backend.
        GameProgress::DeleteKey(cachedKey, GameProgress::kLocal);
        if (c.cached >= 0)
            GameProgress::SetInt(cachedKey, c.cached, GameProgress::kLocal);
        CakeRaceHub::s_winCount = c.known;
        m_backend->SetLoggedIn(c.loggedIn);
        hub->RequestWinCount();
        m_backend->Pump();
        EXPECT_EQ(CakeRaceHub::s_winCount, c.wins) << c.name;
        EXPECT_EQ(GameProgress::HasKey(cachedKey, GameProgress::kLocal, nullptr)
                      ? GameProgress::GetInt(cachedKey, 0, GameProgress::kLocal, nullptr)
                      : -1,
                  c.cachedAfter)
            << c.name;
    }
    // The last case left 9 in the cache, and the fixture's race is still running. Three cakes at
    // 8.0 s make 2400 against 1000, a win, and the cached 9 becomes 10 although the known count
    // was set to 0 here.
    CakeRaceHub::s_winCount = 0;
    m_mode->m_timeLeft = 8.0f;
    for (int32_t i = 0; i < 3; ++i)
        m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(i));
    ASSERT_TRUE(m_mode->get_IsWinning());
    EXPECT_EQ(GameProgress::GetInt(cachedKey, 0, GameProgress::kLocal, nullptr), 10);
    CakeRaceHub::s_hubActive = false;
}

// The unlock popup: made once, in front of the main camera, unless the player is logged in to the
// social network.
TEST_F(CakeRaceModeTest, TheHubMakesItsUnlockPopupOnce)
{
    auto* data = gametest::Create<GameData>();
    data->m_cakeRaceUnlockPopupPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
    GameBehaviour::s_gameData = data;
    GameBehaviour::s_mainCamera = gametest::Create<TE::Camera>();
    GameBehaviour::s_mainCamera->get_transform()->set_position(TE::Vector3{1.0f, 2.0f, 3.0f});
    // The camera's rotation is answered as the identity, so forward is the z axis and the popup's
    // place can be given as plain numbers: camera z 3 + 5 = 8, with x and y unchanged.
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_rotation>(
        [](TE::Transform*, TE::Quaternion* out) {
            *out = TE::Quaternion{0, 0, 0, 1};
        });
    const int before = gametest::Engine().clones;
    gametest::Create<CakeRaceHub>()->Awake();
    EXPECT_EQ(gametest::Engine().clones, before + 1);
    EXPECT_EQ(gametest::Engine().lastClonePosition, (TE::Vector3{1.0f, 2.0f, 8.0f}));
    EXPECT_TRUE(CakeRaceHub::get_UnlockPopupShown());
    gametest::Create<CakeRaceHub>()->Awake();
    EXPECT_EQ(gametest::Engine().clones, before + 1) << "once";
    gametest::PutBackBodies();
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
}

// A new season outside the intro phase presents the last one: a paying place of last season's league
// opens the reward dialog with the place and the coins (paid at once) and grants the league's item when
// it closes; a place that pays nothing shows the league screen when the league changed; a first season
// (no league stored) shows the league screen once the rewards are idle.
namespace
{
TE::GameObject* g_hubMade = nullptr;
} // namespace

TEST_F(CakeRaceModeTest, ANewSeasonPaysLastSeasonsPlaceOrShowsTheLeague)
{
    const struct
    {
        const char* name;
        int32_t storedLeague; // 0: none stored
        int32_t position, value;
        bool dialog;
        int32_t place, coins, item;
        int32_t leagueShown; // 0: the league screen stays shut
    } cases[] = {
        {"second place of league 2", 2, 1, 10, true, 2, 450, 11, 0},
        {"position 499 still pays", 2, 499, 10, true, 500, 30, -1, 0},
        {"position 500 pays nothing, the league changed", 2, 500, 10, false, 0, 0, -1, 1},
        {"a value of 0 pays nothing", 1, 0, 0, false, 0, 0, -1, 0},
        {"no league stored yet", 0, 0, 10, false, 0, 0, -1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh progress folder and a new GameProgress, because the league
        // and the best place are stored there and would carry over into the next case.
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::InstallBuildConfig("{}");
        Configure(R"({"cake_race_seasons":{"0":"1-3_2,a-1_0,a-2_0,a-3_0,a-4_0,a-5_0,a-6_0"},)"
                  R"("cake_race_place_rewards":{"1":"500","3":"300","10":"100","500":"20"},)"
                  R"("cake_race_league_bonus":{"2":"50"},"cake_race_league_items":{"2":"11"}})");
        CakeRaceHub::LoadSeasonTracks();
        // Five wins put the player past the intro phase, and the stored season 41 makes the 42
        // received below a new season. Both are needed, or no last season would be presented.
        GameProgress::SetInt(S(CakeRaceHub::kWinsKey), 5, GameProgress::kLocal);
        GameProgress::SetInt(S(CakeRaceHub::kSeasonIdKey), 41, GameProgress::kLocal);
        if (c.storedLeague > 0)
            GameProgress::SetInt(S(CakeRaceHub::kLeagueKey), c.storedLeague, GameProgress::kLocal);
        // Last season's board of the league: the new season 42 is even, so last season's statistic is
        // the alternate name.
        const int32_t league = c.storedLeague > 0 ? c.storedLeague : 1;
        // The player's entry goes on the board that the hub will ask for. Without a stored league
        // the player is taken to be in league 1. The position counts from 0: position 1 is place
        // 2, paid 300 + 50 percent = 450 with item 11; position 499 is place 500, 20 + 10 = 30
        // without an item; position 500 is past the last limit.
        m_backend->client().SetLeaderboard(std::string(CakeRaceHub::kStatisticNames[league]) + "_alt",
                                           {{m_backend->account().playerId, "", c.value, c.position}});
        const int32_t coinsBefore = GameProgress::GetBalance();
        const int32_t itemsBefore = ShopGoods::GetRewardCount(11);

        auto* hub = gametest::Create<CakeRaceHub>();
        hub->Awake();
        auto* dialog = gametest::Create<SeasonRewardDialog>();
        dialog->Ctor();
        auto* screen = gametest::Create<RankedListScreen>();
        screen->Ctor();
        hub->m_rewardDialogPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
        hub->m_leagueScreenPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
        // Each prefab's copy is the prepared object of its kind.
        static SeasonRewardDialog* s_dialog;
        static RankedListScreen* s_screen;
        static CakeRaceHub* s_hub;
        // The static pointers are assigned in each case, since a static's initialiser would run in
        // the first case only. The replaced body needs them because it cannot capture: it returns
        // the prepared dialog or screen instead of a copy, which lets the test look at the very
        // object the hub uses.
        s_dialog = dialog;
        s_screen = screen;
        s_hub = hub;
        gametest::ReplaceBody<TE::icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
            [](TE::Object* original, TE::Vector3*, TE::Quaternion*) -> TE::Object*
            {
                g_hubMade = original == s_hub->m_rewardDialogPrefab ? s_dialog->get_gameObject()
                                                                    : s_screen->get_gameObject();
                return g_hubMade;
            });
        // The season id starts the presentation, and the pump brings the board's answer, with
        // which the hub makes its dialog or screen. The bodies can be put back after that, because
        // the objects have been made by then.
        hub->OnSeasonIdReceived(S("42"));
        m_backend->Pump();
        gametest::PutBackBodies();

        EXPECT_EQ(hub->m_rewardDialog != nullptr, c.dialog);
        EXPECT_EQ(GameProgress::GetBalance() - coinsBefore, c.coins);
        if (c.dialog)
        {
            EXPECT_EQ(dialog->m_place, c.place);
            EXPECT_EQ(dialog->m_amount, c.coins);
            EXPECT_EQ(dialog->m_itemId, c.item);
            EXPECT_TRUE(dialog->get_IsOpen());
            EXPECT_EQ(GameProgress::GetInt(S(CakeRaceHub::kBestPlaceKey), 0, GameProgress::kLocal, nullptr),
                      c.place);
            EXPECT_EQ(ShopGoods::GetRewardCount(11), itemsBefore) << "granted only when the dialog closes";
            dialog->Close();
            EXPECT_EQ(ShopGoods::GetRewardCount(11) - itemsBefore, c.item == 11 ? 1 : 0);
            EXPECT_EQ(hub->m_rewardDialog, nullptr);
            EXPECT_EQ(hub->m_resultLeague, 1);
        }
        EXPECT_FALSE(hub->m_showingSeasonResult);
        EXPECT_EQ(screen->get_IsOpen(), c.leagueShown > 0);
        if (c.leagueShown > 0)
        {
            EXPECT_EQ(screen->m_shownLeague, c.leagueShown);
            EXPECT_TRUE(GameProgress::GetBool(S(CakeRaceHub::kLeagueNewsSeenKey), false, GameProgress::kLocal,
                                              nullptr));
        }
        hub->OnDestroy();
    }
}

// The result screen's bar: the marker leans towards the winner, halfway for a tie (and for 0 against 0),
// on the reference end for no score against one.
TEST(CakeRaceResultScreen, TheBalanceLeansTowardsTheWinner)
{
    const struct
    {
        int32_t player, reference;
        float balance;
    } cases[] = {{500, 500, 0.0f},  {0, 0, 0.0f},       {0, 700, -1.0f},
                 {300, 600, -0.5f}, {2000, 1000, 0.5f}, {700, 0, 1.0f}};
    // The balance is the difference divided by the larger score: (300 - 600) / 600 = -0.5 and
    // (2000 - 1000) / 2000 = 0.5. For scores from 0 up it thus stays between -1 and 1, and 0
    // against 0, where that division has no result, gives 0.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CakeRaceResultScreen::Balance(c.player, c.reference), c.balance)
            << c.player << " against " << c.reference;
    EXPECT_EQ(CakeRaceResultScreen::EventIndex(S("burst_right")), 10);
    EXPECT_EQ(CakeRaceResultScreen::EventIndex(S("unknown")), -1);
}

// The characters' animation events: the first seven play the game library's sound of the event's name,
// the eighth the first cheer sound, the ninth one of the crowd sounds, the last two drop the event prefab;
// another name does nothing.
TEST(CakeRaceResultScreen, AnimationEventsPlayTheirSoundsOrDropTheEventPrefab)
{
    gametest::ResetEngine();
    InstallRandomBodies();
    // The dropped prefab takes the screen's layer (the test engine keeps no layers: every object's is 5).
    gametest::ReplaceBody<TE::icall::Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 5; });
    gametest::ReplaceBody<TE::icall::Id::GameObject_set_layer>([](TE::GameObject*, int32_t) {});
    auto* audio = gametest::Create<AudioManager>();
    audio->Ctor();
    AudioManager::s_instance = audio;
    const auto prefab = [](const char* name) { return rt::NewObject<TE::GameObject>(S(name)); };
    auto* data = gametest::Create<GameData>();
    data->m_audioSettings->m_soundNames = rt::NewObject<rt::List<rt::String*>>();
    data->m_audioSettings->m_sounds = rt::NewObject<rt::List<TE::GameObject*>>();
    for (const char* name : {"step", "whoosh"})
    {
        // Names and sounds are parallel lists: the name at an index belongs to the prefab at the
        // same index. Only step and whoosh are listed, so clap has no sound and makes nothing.
        data->m_audioSettings->m_soundNames->Add(S(name));
        data->m_audioSettings->m_sounds->Add(prefab((std::string("Sound ") + name).c_str()));
    }
    GameBehaviour::s_gameData = data;
    auto* screen = gametest::Create<CakeRaceResultScreen>();
    screen->m_cheerSounds = rt::NewArray<TE::GameObject*>(2);
    (*screen->m_cheerSounds)[0] = prefab("Cheer A");
    (*screen->m_cheerSounds)[1] = prefab("Cheer B");
    screen->m_crowdSounds = rt::NewArray<TE::GameObject*>(1);
    (*screen->m_crowdSounds)[0] = prefab("Crowd");
    screen->m_eventPrefab = prefab("Confetti");
    const struct
    {
        const char* event;
        const char* sound; // the one-shot started, "" for none
        int clones;        // objects made in all (one per sound or prefab)
    } cases[] = {{"step", "OneShot_Sound step", 1},
                 {"whoosh", "OneShot_Sound whoosh", 1},
                 {"clap", "", 0},
                 {"fanfare", "OneShot_Cheer A", 1},
                 {"crowd", "OneShot_Crowd", 1},
                 {"burst_left", "", 1},
                 {"burst_right", "", 1},
                 {"dance", "", 0}};
    for (const auto& c : cases)
    {
        // The clone count tells whether anything was made and the one-shot list whether it was a
        // sound. burst_left and burst_right make one object, the event prefab, but add no
        // one-shot. A new one-shot is at index shots, the length of the list before the event.
        const int before = gametest::Engine().clones;
        const int32_t shots = audio->m_spawnedOneShots->get_Count();
        screen->OnCharacterEvent(0, nullptr, S(c.event));
        EXPECT_EQ(gametest::Engine().clones - before, c.clones) << c.event;
        const bool played = audio->m_spawnedOneShots->get_Count() > shots;
        EXPECT_EQ(played, *c.sound != '\0') << c.event;
        if (played)
        {
            EXPECT_EQ(Utf8(audio->m_spawnedOneShots->get_Item(shots)->get_name()), c.sound) << c.event;
        }
    }
    GameBehaviour::s_gameData = nullptr;
    AudioManager::s_instance = nullptr;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}

// The sequence, played on the virtual clock in the cake race's level: the texts start empty, the scores,
// names and result line come, the lose object shows only after a loss, the win effects only after a win,
// the panel slides from 10 below back to its rest, and the balance event places the marker between the
// bar's ends. In another mode nothing plays.
TEST_F(CakeRaceModeTest, TheResultScreenPresentsTheScoresNamesAndOutcomeInTheCakeRaceOnly)
{
    static std::map<const void*, std::string> s_texts;
    gametest::ReplaceBody<TE::icall::Id::TextMesh_set_text>(
        [](TE::TextMesh* m, rt::String* t)
        { s_texts[gametest::NativeOf(m)] = t == nullptr ? "" : rt::StringToUtf8(t); });
    // The objects here have no parent: their local position is their position.
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* out) { *out = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* value)
        { gametest::NativeOf(t->get_gameObject())->position = *value; });
    const struct
    {
        int32_t player, reference;
        bool won;
        float markerX;
    } cases[] = {{2285, 1000, true, 4.0f * (1.0f - 1000.0f / 2285.0f)}, {300, 600, false, -2.0f}};
    for (const auto& c : cases)
    {
        s_texts.clear();
        auto* level = gametest::Create<LevelManager>();
        level->m_gameMode = m_mode;
        GameBehaviour::s_levelController = level;
        m_mode->m_playerScore = c.player;
        m_mode->m_referenceScore = c.reference;
        auto* screen = gametest::Create<CakeRaceResultScreen>();
        const auto mesh = []
        {
            auto* meshes = rt::NewArray<TE::TextMesh*>(1);
            (*meshes)[0] = gametest::Create<TE::TextMesh>();
            return meshes;
        };
        const auto text = [](rt::Array<TE::TextMesh*>* meshes)
        { return s_texts[gametest::NativeOf((*meshes)[0])]; };
        screen->m_playerScoreTexts = mesh();
        screen->m_referenceScoreTexts = mesh();
        screen->m_playerNameTexts = mesh();
        screen->m_referenceNameTexts = mesh();
        screen->m_resultTexts = mesh();
        screen->m_winTextKey = S("you won");
        screen->m_loseTextKey = S("you lost");
        screen->m_loseObject = gametest::Create<gametest::Plain>()->get_gameObject();
        auto* effect = gametest::Create<SkeletonAnimation>();
        screen->m_winEffects = rt::NewArray<SkeletonAnimation*>(1);
        (*screen->m_winEffects)[0] = effect;
        auto* panel = gametest::Create<gametest::Plain>()->get_transform();
        // The panel's rest height is 2. Awake moves it down by 10 to -8, and the sequence has to
        // bring it back to exactly 2.
        panel->set_localPosition(TE::Vector3{0.0f, 2.0f, 0.0f});
        screen->m_panel = panel;
        screen->m_playerEnd = gametest::Create<gametest::Plain>()->get_transform();
        screen->m_playerEnd->set_position(TE::Vector3{4.0f, 0.0f, 0.0f});
        screen->m_referenceEnd = gametest::Create<gametest::Plain>()->get_transform();
        screen->m_referenceEnd->set_position(TE::Vector3{-4.0f, 0.0f, 0.0f});
        screen->m_balanceMarker = gametest::Create<gametest::Plain>()->get_transform();
        screen->m_balanceMarker->set_position(TE::Vector3{0.0f, 1.0f, 0.0f});
        const auto active = [](TE::GameObject* o) { return gametest::NativeOf(o)->active; };

        screen->Awake();
        EXPECT_EQ(panel->get_localPosition().y, -8.0f);
        // Timed waits are switched on just for the sequence. The first checks are made right after
        // Start, when the texts are empty and the effect is off; the loop then advances until the
        // screen reports its end, with 600 frames as a stop so that a sequence that hangs fails
        // the test.
        gametest::Engine().timedWaits = true;
        screen->Start();
        EXPECT_EQ(text(screen->m_playerScoreTexts), "");
        EXPECT_EQ(text(screen->m_playerNameTexts), "");
        EXPECT_FALSE(active(effect->get_gameObject()));
        for (int frame = 0; frame < 600 && !screen->get_IsFinished(); ++frame)
            gametest::AdvanceFrame();
        gametest::Engine().timedWaits = false;
        ASSERT_TRUE(screen->get_IsFinished());
        EXPECT_EQ(text(screen->m_playerScoreTexts), std::to_string(c.player));
        EXPECT_EQ(text(screen->m_referenceScoreTexts), std::to_string(c.reference));
        EXPECT_EQ(text(screen->m_playerNameTexts), CakeRaceResultScreen::kPlayerLabelKey);
        EXPECT_EQ(text(screen->m_referenceNameTexts), "Rival");
        EXPECT_EQ(text(screen->m_resultTexts), c.won ? "you won" : "you lost");
        EXPECT_EQ(active(screen->m_loseObject), !c.won);
        EXPECT_EQ(active(effect->get_gameObject()), c.won);
        EXPECT_EQ(panel->get_localPosition(), (TE::Vector3{0.0f, 2.0f, 0.0f}));
        // The marker moves in proportion to the balance: 1 - 1000 / 2285 is about 0.562, times 4
        // is about 2.25; for 300 against 600 it is -0.5 × 4 = -2. Only x moves, so the marker's
        // height of 1 remains.
        screen->OnBalanceEvent(0, nullptr, S(CakeRaceResultScreen::kBalanceEvent));
        EXPECT_NEAR(screen->m_balanceMarker->get_position().x, c.markerX, 1e-5f);
        EXPECT_EQ(screen->m_balanceMarker->get_position().y, 1.0f);
    }

    {
        // Another mode: the screen stays passive.
        auto* level = gametest::Create<LevelManager>();
        level->m_gameMode = nullptr;
        GameBehaviour::s_levelController = level;
        auto* screen = gametest::Create<CakeRaceResultScreen>();
        screen->m_loseObject = gametest::Create<gametest::Plain>()->get_gameObject();
        screen->Start();
        EXPECT_EQ(screen->m_mode, nullptr);
        EXPECT_EQ(screen->m_renderers, nullptr);
        for (int frame = 0; frame < 300; ++frame)
            gametest::AdvanceFrame();
        EXPECT_FALSE(screen->get_IsFinished());
    }
    GameBehaviour::s_levelController = nullptr;
    gametest::PutBackBodies();
}

// The finish shot: 19 units beside the camera towards the running vehicle's part of type 48, 5 ahead.
TEST_F(CakeRaceModeTest, TheFinishShotStandsBesideTheCameraTowardsTheVehicle)
{
    auto* data = gametest::Create<GameData>();
    data->m_finishShotPrefab = gametest::Create<gametest::Plain>()->get_gameObject();
    GameBehaviour::s_gameData = data;
    GameBehaviour::s_mainCamera = gametest::Create<TE::Camera>();
    GameBehaviour::s_mainCamera->get_transform()->set_position(TE::Vector3{10.0f, 1.0f, -10.0f});
    auto* running = gametest::Create<Contraption>();
    running->m_parts = rt::NewObject<rt::List<BasePart*>>();
    auto* part = gametest::Create<BasePart>();
    part->m_partType = CakeRaceMode::kFinishShotPartType;
    running->m_parts->Add(part);
    m_mode->m_contraptionRunning = running;
    static TE::Vector3 s_euler;
    // The conversion from Euler angles is replaced to catch the angles themselves, which are given
    // in radians; the rotation returned is not looked at.
    gametest::ReplaceBody<TE::icall::Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](TE::Vector3* euler, TE::Quaternion* out)
        {
            s_euler = *euler;
            *out = TE::Quaternion{0, 0, 0, 1};
        });
    const struct
    {
        float partX, shotX, tilt;
    } cases[] = {{4.0f, -9.0f, -45.0f}, {10.0f, -9.0f, -45.0f}, {16.0f, 29.0f, 45.0f}};
    for (const auto& c : cases)
    {
        // The camera is at x = 10. A part at 4 is to its left: 10 - 19 = -9 with a tilt of -45
        // degrees. A part at 16 is to its right: 10 + 19 = 29 with 45 degrees. A part exactly at
        // 10 is treated like one on the left. The depth is -10 + 5 = -5 each time, and the height
        // is the camera's.
        part->get_transform()->set_position(TE::Vector3{c.partX, 0.0f, 0.0f});
        const int before = gametest::Engine().clones;
        m_mode->PlayFinishCamera();
        EXPECT_EQ(gametest::Engine().clones, before + 1) << c.partX;
        EXPECT_EQ(gametest::Engine().lastClonePosition, (TE::Vector3{c.shotX, 1.0f, -5.0f})) << c.partX;
        EXPECT_NEAR(s_euler.z, c.tilt * 3.14159265f / 180.0f, 1e-5f) << c.partX;
    }
    gametest::PutBackBodies();
    running->m_parts->Clear();
    const int before = gametest::Engine().clones;
    m_mode->PlayFinishCamera();
    EXPECT_EQ(gametest::Engine().clones, before) << "no part of that type: no shot";
    // The finish shows the running vehicle's driver with its finish face.
    auto* driver = gametest::Create<DriverCharacter>();
    driver->m_partType = 10;
    running->m_parts->Add(driver);
    m_mode->FinishWithoutSequence();
    EXPECT_EQ(driver->m_expression, CakeRaceMode::kFinishExpression);
    GameBehaviour::s_gameData = nullptr;
    GameBehaviour::s_mainCamera = nullptr;
}

// Minutes are neither padded nor limited to one digit; seconds and hundredths have two digits.
// Hundredths are cut, not rounded: 75.678 shows 67 and 9.995 shows 99, so the clock does not show
// more time than is left. A negative time shows as zero.
TEST(CakeRaceHud, TheClockShowsMinutesSecondsAndTruncatedHundredthsAndZerosBelowNothing)
{
    const struct
    {
        float seconds;
        const char* text;
    } cases[] = {{75.678f, "1:15:67"}, {-3.0f, "0:00:00"}, {0.0f, "0:00:00"}, {9.99f, "0:09:98"}, {9.995f, "0:09:99"}, {600.5f, "10:00:50"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Utf8(CakeRaceHud::FormatClock(c.seconds)), c.text) << c.seconds;
    }
    EXPECT_EQ(Utf8(CakeRaceHud::DisplayName(S("Ann|42"))), "Ann");
    EXPECT_EQ(Utf8(CakeRaceHud::DisplayName(nullptr)), "Player");
}

// The HUD's character: each key plays its first entry's animation (an empty name plays nothing), and the
// clock's start schedules the two hurry animations on the runner: half the time left and ten seconds
// left, which for an eight-second race is already past and plays at once.
TEST_F(CakeRaceModeTest, TheHudCharacterPlaysItsKeysAndTheClocksStartSchedulesTheHurry)
{
    auto* hud = gametest::Create<CakeRaceHud>();
    auto* character = gametest::Create<SkeletonAnimation>();
    character->Ctor();
    character->InitializeWithText(
        S("skeleton hud\nbone root\nanimation go 1\nanimation wait 1\n"
          "animation hurry 1\nanimation rush 1\nanimation done 1\nanimation other 1\n"));
    hud->m_character = character;
    hud->m_characterAnimations = rt::NewObject<rt::List<CakeRaceCharacterAnimation*>>();
    const std::pair<int32_t, const char*> entries[] = {{0, "go"},   {1, "wait"},  {2, "hurry"}, {3, "rush"},
                                                       {4, "done"}, {4, "other"}, {5, ""}};
    for (auto [key, name] : entries)
    {
        auto* entry = rt::NewObject<CakeRaceCharacterAnimation>();
        entry->m_key = key;
        entry->m_animation = S(name);
        hud->m_characterAnimations->Add(entry);
    }
    const auto current = [&] { return Utf8(character->GetCurrentAnimation(0)); };
    hud->PlayStartAnimations();
    EXPECT_EQ(current(), "wait") << "the start, then at once the idle loop in its place";
    hud->PlayCharacterAnimation(0, true, false);
    EXPECT_EQ(current(), "go");
    hud->PlayCharacterAnimation(4, true, false);
    EXPECT_EQ(current(), "done") << "the first entry of the key";
    hud->PlayCharacterAnimation(5, false, false);
    EXPECT_EQ(current(), "done") << "an empty name plays nothing";
    hud->m_mode = m_mode;
    // With 8 s left, the half-time animation is due in 4 s and the ten-second one was due 2 s ago.
    // A due time in the past is played at once, so rush, key 3, is current as soon as the event
    // has been handled.
    m_mode->m_timeLeft = 8.0f;
    hud->OnGameplayEvent(GameplayEvent{CakeRaceMode::kClockStartedEvent});
    EXPECT_EQ(current(), "rush") << "ten seconds left of eight: at once";
    hud->OnGameplayEvent(GameplayEvent{7});
    hud->PlayCharacterAnimation(4, true, false);
    EXPECT_EQ(current(), "done");
    // A hurry due after the finish leaves the finish playing.
    m_mode->FinishWithoutSequence();
    hud->PlayHalfTimeAnimation();
    EXPECT_EQ(current(), "done");
    // The intro object: hidden for the frame before its animation, shown on the frame after.
    static int s_shown;
    s_shown = -1;
    gametest::ReplaceBody<TE::icall::Id::Renderer_set_enabled>([](TE::Renderer*, bool on) { s_shown = on; });
    auto* intro = gametest::Create<SkeletonAnimation>();
    intro->Ctor();
    intro->InitializeWithText(S("skeleton intro\nbone root\nanimation hello 1\n"));
    auto* look = static_cast<TE::Renderer*>(gametest::AddSibling(intro, rt::ClassOf<TE::Renderer>()));
    hud->m_introObject = intro;
    hud->m_introAnimation = S("hello");
    hud->m_introRenderer = look;
    // The coroutine runs to its first pause at once and hides the renderer. The first step starts
    // the animation while the object is still hidden and the second shows it, so the pose before
    // the animation is not seen.
    hud->StartCoroutine(hud->Intro());
    EXPECT_EQ(s_shown, 0);
    EXPECT_EQ(Utf8(intro->GetCurrentAnimation(0)), "(null)");
    gametest::StepCoroutines();
    EXPECT_EQ(s_shown, 0);
    EXPECT_EQ(Utf8(intro->GetCurrentAnimation(0)), "hello");
    gametest::StepCoroutines();
    EXPECT_EQ(s_shown, 1);
    gametest::PutBackBodies();
}

// The score panel's star slots: without slots they are found among the children a frame later; star j's
// intro comes 1 s + 0.2 s x j after the intro (hidden until then), then its idle loop; earned stars play
// their collect animation in order, and a sixth cake changes no star.
TEST(CakeRaceScorePanel, StarsShowOneAfterAnotherAndPlayTheirCollectAnimationInOrder)
{
    struct TimedWaits
    {
        // The constructor and destructor switch the timed waits, so they are turned off again even
        // when an ASSERT leaves the test early.
        TimedWaits() { gametest::Engine().timedWaits = true; }
        ~TimedWaits() { gametest::Engine().timedWaits = false; }
    } timed;
    auto* panel = gametest::Create<CakeRaceScorePanel>();
    panel->m_starIntroAnimation = S("appear");
    panel->m_starIdleAnimation = S("twinkle");
    panel->m_starCollectAnimation = S("fill");
    SkeletonAnimation* stars[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        stars[i] = gametest::Create<SkeletonAnimation>();
        stars[i]->Ctor();
        stars[i]->InitializeWithText(S("skeleton star\nbone root\nanimation appear 0.1\nanimation twinkle 1\n"
                                       "animation fill 0.5\n"));
        gametest::Place(stars[i], ("Star" + std::to_string(i)).c_str(), panel);
    }
    const auto playing = [&](int32_t i) { return Utf8(stars[i]->GetCurrentAnimation(0)); };
    panel->PlayIntro();
    EXPECT_EQ(panel->m_stars, nullptr) << "looked for a frame later";
    gametest::AdvanceFrame();
    ASSERT_NE(panel->m_stars, nullptr);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((*panel->m_stars)[i], stars[i]) << i;
    // 1.0 s (plus the frames' rounding) after the search: star 0 is showing, star 1 (1.2 s) not yet.
    for (int32_t frame = 0; frame < 52; ++frame)
        gametest::AdvanceFrame();
    EXPECT_EQ(playing(0), "appear");
    EXPECT_EQ(playing(1), "(null)");
    // Star 4 is due at 1 + 0.2 × 4 = 1.8 s. These frames go just past that, while its appear
    // animation of 0.1 s is still the current one and the idle loop has not taken over.
    for (int32_t frame = 0; frame < 45; ++frame)
        gametest::AdvanceFrame();
    EXPECT_EQ(playing(4), "appear");
    // Six calls on five stars: each of the first five fills the next slot, and the sixth finds
    // m_nextStar already at 5 and must neither move it nor reach behind the array.
    for (int32_t i = 0; i < 6; ++i)
        panel->EarnNextStar();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(playing(i), "fill") << i;
    EXPECT_EQ(panel->m_nextStar, 5);
}

TEST(CakeRaceHud, TheReferenceReplayCreditsACakeOnceThePlayersClockIsDownToItsTime)
{
    CakeRaceRecord* reference =
        CakeRaceRecord::FromJson(S(R"({"id":"1-3_2","name":"R","level":"2","cakes":{"0":"700","1":"300","-1":"50"}})"));
    ASSERT_TRUE(reference->m_isValid);
    // There is one flag per entry of the record, the end entry included. The flags last over the
    // calls, which is what keeps the same cake from being paid again at the next, lower clock
    // value.
    auto* credited = rt::NewObject<rt::List<bool>>();
    for (int32_t i = 0; i < reference->get_EntryCount(); ++i)
        credited->Add(false);
    int32_t count = 0;
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, 701, credited, &count), 0);
    // Between 701 and 699 the clock passes 700: cake 0 is credited with 700 × 2 = 1400 at level 2.
    // At 600 nothing new is due, and at 299 cake 1 brings 300 × 2 = 600. The return value is the
    // gain of this call, whereas count adds up over the calls.
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, 699, credited, &count), 1400);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, 600, credited, &count), 0);
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, 299, credited, &count), 600);
    EXPECT_EQ(count, 2);
    // The end entry sits at position 2 under key -1: position 2 has no entry, so it is never credited.
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, -100, credited, &count), 0);
    EXPECT_EQ(count, 2);
}
} // namespace cake_race_tests

namespace cake_race_tests
{
// The track lists five parts of type 48, yet the mode offers one. The other allowance is taken
// over as it is. A bonus part of a type already listed changes nothing, so type 12 stays at 2; a
// new type, 7, is appended with a count of 1. With no bonus part chosen the list has just the
// track's types.
TEST_F(CakeRaceModeTest, EveryRaceOffersOnePartOfType48AndOneBonusPart)
{
    auto* info = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    for (auto [type, count] : {std::pair{48, 5}, std::pair{12, 2}})
    {
        auto* entry = rt::NewObject<PartCount>();
        entry->m_partType = type;
        entry->m_count = count;
        info->m_partAllowances->Add(entry);
    }
    CakeRaceMode::SetTrackInfo(info);
    auto* selector = gametest::Create<BonusPartSelector>();
    Singleton<BonusPartSelector>::s_instance = selector;
    auto* bonus = gametest::Create<BasePart>();
    const struct
    {
        int32_t bonusType; // -1: no bonus part chosen
        std::vector<std::pair<int32_t, int32_t>> expected;
    } cases[] = {
        {12, {{48, 1}, {12, 2}}},
        {7, {{48, 1}, {12, 2}, {7, 1}}},
        {-1, {{48, 1}, {12, 2}}},
    };
    for (const auto& c : cases)
    {
        bonus->m_partType = c.bonusType;
        selector->m_selectedPart = c.bonusType < 0 ? nullptr : bonus;
        auto* mode = rt::NewObject<CakeRaceMode>();
        mode->BuildPartAllowances();
        ASSERT_EQ(mode->m_partAllowances->get_Count(), static_cast<int32_t>(c.expected.size())) << c.bonusType;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(mode->m_partAllowances->get_Item(static_cast<int32_t>(i))->m_partType, c.expected[i].first);
            EXPECT_EQ(mode->m_partAllowances->get_Item(static_cast<int32_t>(i))->m_count, c.expected[i].second);
        }
        EXPECT_EQ(mode->GetPartCountOverride(48), 1);
        EXPECT_EQ(mode->GetPartCountOverride(99), 0);
    }
    Singleton<BonusPartSelector>::s_instance = nullptr;
}

// Returns to building queue the first prompt on the third return (at most three times in all, once a
// level), the offer on every fifth return while an offer object is there (below the configured limit, 2
// without one), and the second prompt on exactly the fifth return when there is no offer and the build
// allows it: three times, then again only once a day has passed since the last one.
TEST_F(CakeRaceModeTest, ReturnsToBuildingQueueThePromptsAndTheOfferOnTheirReturns)
{
    BuildConfig* config = gametest::InstallBuildConfig();
    config->m_data->m_option07 = true;
    struct Step
    {
        int32_t returns;
        bool first, offer, second;
    };
    // One run stands for one visit to the level: a new mode, ten returns. The three flags are
    // lowered before each return, so a step records what that return queued and not what an
    // earlier one did. A plain object serves as the offer.
    auto run = [&](bool withOffer)
    {
        auto* mode = rt::NewObject<CakeRaceMode>();
        mode->m_currentOffer = withOffer ? rt::NewObject<rt::Object>() : nullptr;
        std::vector<Step> seen;
        for (int32_t i = 1; i <= 10; ++i)
        {
            mode->m_firstPromptQueued = mode->m_offerQueued = mode->m_secondPromptQueued = false;
            mode->CountReturn();
            seen.push_back({mode->m_retryCount, mode->m_firstPromptQueued, mode->m_offerQueued,
                            mode->m_secondPromptQueued});
        }
        return seen;
    };
    auto queuedAt = [](const std::vector<Step>& steps, bool Step::*which)
    {
        std::vector<int32_t> at;
        for (const Step& s : steps)
            if (s.*which)
                at.push_back(s.returns);
        return at;
    };
    const int32_t counterA = GameProgress::GetCounterA();
    // No offer: the first prompt on the third return, the second on the fifth (counted once in counter A).
    std::vector<Step> visit = run(false);
    EXPECT_EQ(queuedAt(visit, &Step::first), std::vector<int32_t>{3});
    EXPECT_EQ(queuedAt(visit, &Step::second), std::vector<int32_t>{5});
    EXPECT_TRUE(queuedAt(visit, &Step::offer).empty());
    EXPECT_EQ(GameProgress::GetCounterA(), counterA + 1);
    // The same level again: both prompts are once per level.
    visit = run(false);
    EXPECT_TRUE(queuedAt(visit, &Step::first).empty());
    EXPECT_TRUE(queuedAt(visit, &Step::second).empty());
    // With an offer object: the offer on returns 5 and 10 (the default limit of 2), never the second
    // prompt; a third visit queues no more offers.
    GameProgress::SetInt(S((std::string(CakeRaceMode::kSecondPromptCounter) + "_").c_str()), 0, 1);
    // Shifted by 30 s, the corrected time differs from the raw server time, so the stored first
    // time of the offer shows which of the two was used. The second prompt's key for the level was
    // reset just above; that leaves the offer as the reason why the prompt does not come on the
    // fifth return.
    ServerClock::s_offset = 30; // the timers' correction, which the offer's first time includes
    visit = run(true);
    EXPECT_EQ(queuedAt(visit, &Step::offer), (std::vector<int32_t>{5, 10}));
    EXPECT_TRUE(queuedAt(visit, &Step::second).empty());
    EXPECT_TRUE(queuedAt(run(true), &Step::offer).empty());
    EXPECT_EQ(GameProgress::GetInt(S(CakeRaceMode::kOfferCounter), 0, 1, nullptr), 2);
    EXPECT_EQ(Utf8(GameProgress::GetString(S(CakeRaceMode::kOfferFirstTime), nullptr, 1, nullptr)),
              std::to_string(ServerClock::s_serverSeconds + 30));
    ServerClock::s_offset = 0;
}

TEST_F(CakeRaceModeTest, TheSecondPromptComesThreeTimesThenOnlyAfterADayAndNeverWithTheGlobalFlag)
{
    BuildConfig* config = gametest::InstallBuildConfig();
    config->m_data->m_option07 = true;
    auto fifthReturn = [&]()
    {
        auto* mode = rt::NewObject<CakeRaceMode>();
        for (int32_t i = 0; i < 5; ++i)
            mode->CountReturn();
        // The level's own key is cleared each time: only the count and the time decide.
        GameProgress::SetInt(S((std::string(CakeRaceMode::kSecondPromptCounter) + "_").c_str()), 0, 1);
        return mode->m_secondPromptQueued;
    };
    const int64_t start = ServerClock::s_serverSeconds;
    const struct
    {
        int64_t minutesLater;
        bool queued;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {2 + 1440, false}, {2 + 1441, true}, {3 + 1441, false}};
    // The first three prompts come freely within two minutes. After that the time since the last
    // one decides: 3 minutes is too soon, 2 + 1440 is exactly one day later and still too soon, 2
    // + 1441 is past the day. That prompt starts a new day, so one minute later the answer is no
    // again.
    for (const auto& c : cases)
    {
        ServerClock::Receive(start + c.minutesLater * 60);
        EXPECT_EQ(fifthReturn(), c.queued) << c.minutesLater;
    }
    // The global flag holds it back; so does a build without the option.
    ServerClock::Receive(ServerClock::s_serverSeconds + 1441 * 60);
    // Time is no obstacle here, as more than a day was added above. A prompt held back by the flag
    // or the missing option does not count as shown: with both out of the way the last call still
    // gets it without any further wait.
    GameProgress::SetInt(S(CakeRaceMode::kGlobalPromptFlag), 1, 1);
    EXPECT_FALSE(fifthReturn());
    GameProgress::SetInt(S(CakeRaceMode::kGlobalPromptFlag), 0, 1);
    config->m_data->m_option07 = false;
    EXPECT_FALSE(fifthReturn());
    config->m_data->m_option07 = true;
    EXPECT_TRUE(fifthReturn());
    Singleton<BuildConfig>::s_instance = nullptr;
}

TEST_F(CakeRaceModeTest, TheCameraTourVisitsTheCakesFromTheLastAndEndsOverTheGrid)
{
    // The three cakes are listed from x = 5 to 15 and only the first two have a zoom. The tour
    // goes backwards, so it begins at 15 with the default zoom 6, then takes 5 at x = 10 and 4 at
    // x = 5, and ends at the construction area with zoom 3.
    auto* info = rt::NewObject<CakeRaceInfo>(1, 3, 2);
    for (float x : {5.0f, 10.0f, 15.0f})
        info->m_cakeLocations->Add(rt::NewObject<ObjectLocation>(TE::Vector3{x, 1.0f, 0.0f}, TE::Quaternion{0, 0, 0, 1}, nullptr));
    info->m_cameraZooms->Add(4.0f);
    info->m_cameraZooms->Add(5.0f);
    info->m_constructionArea->m_origin = TE::Vector3{-5.0f, 0.0f, 0.0f};
    info->m_constructionArea->m_rows = rt::NewObject<rt::List<int32_t>>();
    info->m_constructionArea->m_rows->Add(0b0110);
    info->m_constructionArea->m_rows->Add(0);
    info->m_constructionArea->m_rows->Add(0b1);
    CakeRaceMode::SetTrackInfo(info);
    auto* mode = rt::NewObject<CakeRaceMode>();
    rt::List<CameraTourPoint*>* tour = mode->BuildCameraTour();
    ASSERT_EQ(tour->get_Count(), 4);
    const float xs[] = {15.0f, 10.0f, 5.0f, -5.0f};
    const float zooms[] = {6.0f, 5.0f, 4.0f, 3.0f};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tour->get_Item(i)->m_position.x, xs[i]) << i;
        EXPECT_EQ(tour->get_Item(i)->m_zoom, zooms[i]) << i;
    }
    EXPECT_FLOAT_EQ(tour->get_Item(3)->m_position.y, 2 * 0.45f);
}

// The cake race's level book: the season's levels in season order, each with its companion, once each;
// opened at the race being played; turning forward as far as the first track not yet won.
struct CakeRaceSelectorTest : ::testing::Test
{
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        // SetActive writes the flag on the native object, which the last test of this fixture
        // reads to see that the selector has hidden itself.
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        // The book's full list: levels A, B, C, D, each followed by its companion.
        for (int32_t i = 0; i < 8; ++i)
            m_full.push_back(gametest::Create<RaceCake>()->get_gameObject());
        m_table = rt::New<CakeRaceTable>();
        m_table->m_races = rt::NewObject<rt::List<CakeRaceInfo*>>();
        auto* data = gametest::Create<GameData>();
        data->m_cakeRaceTable = m_table;
        auto* session = gametest::Create<GameSession>();
        // The race table is handed over through the persistent session's data: the cached game
        // data is cleared below, so the selector has to find the table by way of the session.
        session->m_gameData = data;
        session->SetAsPersistentInstance();
        GameBehaviour::s_gameData = nullptr;
        CakeRaceHub::s_winCount = 0;
        CakeRaceMode::SetTrackInfo(nullptr);
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        CakeRaceMode::SetTrackInfo(nullptr);
        gametest::PutBackBodies();
    }
    // A named race "T-<n>_0" on the level at `entry` of the full list (-1: no level entry).
    void Track(int32_t n, int32_t entry)
    {
        auto* info = rt::NewObject<CakeRaceInfo>(S(("T-" + std::to_string(n)).c_str()), 0);
        info->m_levelEntry = entry >= 0 ? m_full[entry] : nullptr;
        m_table->m_races->Add(info);
    }
    void Season(const char* tracks)
    {
        Configure((std::string(R"({"cake_race_seasons":{"0":")") + tracks + "\"}}").c_str());
        CakeRaceHub::LoadSeasonTracks();
        CakeRaceHub::s_seasonIndex = 0;
    }
    CakeRaceLevelSelector* Selector()
    {
        auto* selector = gametest::Create<CakeRaceLevelSelector>();
        for (TE::GameObject* entry : m_full)
            selector->m_entries->Add(entry);
        selector->Start();
        return selector;
    }
    int32_t IndexInFull(CakeRaceLevelSelector* selector, int32_t i)
    {
        for (size_t k = 0; k < m_full.size(); ++k)
            if (selector->m_entries->get_Item(i) == m_full[k])
                return static_cast<int32_t>(k);
        return -1;
    }
    std::vector<TE::GameObject*> m_full;
    CakeRaceTable* m_table = nullptr;
};

TEST_F(CakeRaceSelectorTest, TheBookHoldsTheSeasonsLevelsOnceEachAndOpensAtTheRaceBeingPlayed)
{
    // Tracks 1 and 2 share level C (entry 4), track 3 is on level A (entry 0).
    Track(1, 4);
    Track(2, 4);
    Track(3, 0);
    // Track 1 brings the entries 4 and 5, track 2 is on the same level and adds nothing, and track
    // 3 brings 0 and 1: four entries in season order, not in the order of the full list. T-2
    // shares the level of T-1, so both open the book at index 0.
    Season("T-1_0,T-2_0,T-3_0");
    for (const char* playing : {"T-1_0", "T-2_0"})
    {
        auto* info = rt::NewObject<CakeRaceInfo>(S(std::string(playing).substr(0, 3).c_str()), 0);
        CakeRaceMode::SetTrackInfo(info);
        CakeRaceLevelSelector* selector = Selector();
        ASSERT_TRUE(selector->m_built) << playing;
        ASSERT_EQ(selector->m_entries->get_Count(), 4) << playing;
        EXPECT_EQ(IndexInFull(selector, 0), 4) << playing;
        EXPECT_EQ(IndexInFull(selector, 1), 5) << playing; // its companion
        EXPECT_EQ(IndexInFull(selector, 2), 0) << playing;
        EXPECT_EQ(IndexInFull(selector, 3), 1) << playing;
        EXPECT_EQ(selector->m_currentIndex, 0) << playing;
        // No race won: the book turns as far as the last pair added.
        EXPECT_EQ(selector->m_forwardLimit, 2) << playing;
    }
    // Every race won: no track moves the limit on.
    CakeRaceHub::s_winCount = 3;
    // T-3 is on level A, whose pair begins at index 2 of the book, so it opens there. The limit is
    // raised by tracks not yet won; with three wins for three tracks there is none and it stays 0.
    CakeRaceMode::SetTrackInfo(rt::NewObject<CakeRaceInfo>(S("T-3"), 0));
    CakeRaceLevelSelector* selector = Selector();
    EXPECT_EQ(selector->m_currentIndex, 2);
    EXPECT_EQ(selector->m_forwardLimit, 0);
}

TEST_F(CakeRaceSelectorTest, WithoutLevelsTheBookKeepsItsListAndWithoutASeasonItStaysHidden)
{
    // Neither track can give a pair: the first has no level entry, and the second is on entry 7,
    // behind which the list ends. The book then keeps all eight entries, with the forward limit at
    // 8, and still counts as built.
    Track(1, -1);
    Track(2, 7); // the list's last entry has no companion
    Season("T-1_0,T-2_0");
    CakeRaceLevelSelector* selector = Selector();
    EXPECT_TRUE(selector->m_built);
    EXPECT_EQ(selector->m_entries->get_Count(), 8);
    EXPECT_EQ(selector->m_forwardLimit, 8);
    // No season tracks: not built, and the selector hides itself.
    CakeRaceHub::s_seasonTracks = nullptr;
    CakeRaceLevelSelector* hidden = Selector();
    EXPECT_FALSE(hidden->m_built);
    hidden->Update();
    EXPECT_FALSE(gametest::NativeOf(hidden->get_gameObject())->active);
}
} // namespace cake_race_tests

namespace cake_race_tests
{
struct ScriptAnswers
{
    // The answers are collected in a static vector because the delegate is bound to a static
    // function and has no object to write to; each case clears it.
    static inline std::vector<std::string> texts;
    static void OnText(rt::String* text)
    {
        texts.push_back(text != nullptr ? rt::StringToUtf8(text) : "<null>");
    }
};

// The race's backend scripts answer through the session's pump: the state script's first text is the
// season id; the numbers script's run, or, when it has none, the empty text with the hub's opponent lookup
// marked failed; logged out nothing is asked. A selector that starts logged out fetches its seed once the
// backend's login notification comes.
TEST_F(CakeRaceModeTest, TheRacesBackendScriptsAnswerTheSeasonAndTheOpponentAndTheLoginBringsTheSeed)
{
    auto* handler = rt::NewDelegate<ScriptTextAnswer, &ScriptAnswers::OnText>();
    const std::string run = R"({"id":"1-3_2","name":"Rival"})";
    const struct
    {
        const char* name;
        bool loggedIn;
        const char* numbers; // the numbers script's stored answer; null: none
        std::vector<std::string> answers;
        bool lookupFailed;
    } cases[] = {
        {"a run", true, R"({"race":{"value":"{\"id\":\"1-3_2\",\"name\":\"Rival\"}"}})", {"7", run}, false},
        {"no run", true, nullptr, {"7", ""}, true},
        {"logged out", false, R"({"race":{"value":"x"}})", {}, false},
    };
    m_backend->client().SetTitleData("script.raceState", R"({"first":"7","second":"x"})");
    for (const auto& c : cases)
    {
        // Answers and the failure mark are reset per case, and the login state and the numbers
        // script are set before the two requests. With a run the answers are the season 7 and the
        // run's text; without one the second is empty and the lookup is marked failed. Logged out
        // there is no answer, and the mark stays down, since nothing was looked up.
        ScriptAnswers::texts.clear();
        CakeRaceHub::s_opponentLookupFailed = false;
        m_backend->SetLoggedIn(c.loggedIn);
        m_backend->client().SetTitleData("script.raceNumbers", c.numbers != nullptr ? c.numbers : "{}");
        BackendIntegration::GetSeasonId(handler);
        BackendIntegration::GetOpponentRecord(0, 1, 0, handler);
        EXPECT_TRUE(ScriptAnswers::texts.empty()) << c.name << ": answered at the pump";
        m_backend->Pump();
        EXPECT_EQ(ScriptAnswers::texts, c.answers) << c.name;
        EXPECT_EQ(CakeRaceHub::s_opponentLookupFailed, c.lookupFailed) << c.name;
    }
    CakeRaceHub::s_opponentLookupFailed = false;

    // Applying a seed draws random numbers, so the bodies are needed here. The last case of the
    // loop left the backend logged out, and the selector's start depends on that: it finds no
    // login, fetches nothing and waits for the notification.
    InstallRandomBodies();
    m_backend->client().SetTitleData(BonusPartSelector::kSeedKey, "42");
    auto* selector = gametest::Create<BonusPartSelector>();
    selector->Start();
    m_backend->Pump();
    EXPECT_EQ(selector->m_seed, 0) << "logged out: no fetch";
    m_backend->SetLoggedIn(true);
    // SetLoggedIn changes the state of the backend; it is the raised notification that makes the
    // selector ask for the seed, and the pump that brings the 42.
    BackendIntegration::RaiseLoggedIn();
    m_backend->Pump();
    EXPECT_EQ(selector->m_seed, 42);
    EXPECT_FALSE(selector->m_isFetching);
    Singleton<BonusPartSelector>::s_instance = nullptr;
    gametest::PutBackBodies();
}
} // namespace cake_race_tests
