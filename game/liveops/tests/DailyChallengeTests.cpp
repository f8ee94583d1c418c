// The daily challenges: the five pools of levels, the weighted pick with forced draws and its bounded
// retries, the piece position, the configuration columns, and the day's set over the session timers:
// drawn once per server day, stored slot by slot, reloaded after a restart, renewed at the next server
// midnight and announced by two notifications.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/ConfigData.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/level/GameReadyState.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/liveops/ChallengeSchedule.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/RewardBox.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/level/DefaultLevelMode.h"

namespace daily_tests
{
namespace fs = std::filesystem;

// The replacements for the random functions are plain functions and cannot hold a fixture, so they
// reach the running test's queues through these pointers, which SetUp fills and TearDown clears.
std::deque<float>* g_rolls = nullptr;
std::deque<int32_t>* g_ints = nullptr;
// Counts every float roll, including those made after the queue has run dry, so a test can tell
// how many attempts a pick took.
int g_rollCount = 0;

// Returns the queued values in order and ignores the upper bound. An empty queue gives the lower
// bound, so a test that does not care about the roll may leave it empty.
float ForcedRoll(float min, float)
{
    ++g_rollCount;
    if (g_rolls->empty())
        return min;
    const float r = g_rolls->front();
    g_rolls->pop_front();
    return r;
}
// Like the float version, but not counted. A queued value is returned even when it lies outside
// the asked range, which is how the tests feed invalid draws such as 5 or -1.
int32_t ForcedInt(int32_t min, int32_t)
{
    if (g_ints->empty())
        return min;
    const int32_t r = g_ints->front();
    g_ints->pop_front();
    return r;
}

std::vector<ScheduledNotification*>* g_posted = nullptr;
// Takes the place of the real posting and keeps the notification objects, so their number and fire
// date can be read back in posting order.
void RecordPost(ScheduledNotification* n)
{
    g_posted->push_back(n);
}

// A delegate target that counts its calls. The count is static, so it can be read without keeping
// the instance that the delegate was made with.
struct CounterProbe : rt::Object
{
    static inline int s_count = 0;
    void Count() { ++s_count; }
};

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Offers two ways to get a daily challenge. Challenge() gives one with its configuration read but
// no start-up, for testing single operations; StartedChallenge() runs Awake and lets the
// coroutines do the rest. Both need the levels and the configuration to be prepared first.
class DailyChallengeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open(R"({"appVersion":"1"})");
        Singleton<GameSession>::s_instance = nullptr;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_data = gametest::Create<GameData>();
        m_session->m_gameData = m_data;
        // The class is registered once for the whole run, while SetUp runs before every test, so a
        // second registration is skipped.
        if (rt::ClassFromName("GameTests", "CounterProbe") == nullptr)
            rt::ClassBuilder<CounterProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "CounterProbe")
                .TORVO_RT_METHOD(CounterProbe, Count);
        CounterProbe::s_count = 0;
        g_rolls = &m_rolls;
        g_ints = &m_ints;
        g_rollCount = 0;
        g_posted = &m_posted;
        // The level picks and position draws go through these two function pointers, which makes
        // each pick repeatable.
        DailyChallenge::s_floatRange = &ForcedRoll;
        DailyChallenge::s_intRange = &ForcedInt;
        NotificationScheduler::s_post = &RecordPost;
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        // The queues belong to the fixture and die with it, so the pointers to them must not
        // outlive it.
        g_rolls = nullptr;
        g_ints = nullptr;
        g_posted = nullptr;
        Singleton<GameSession>::s_instance = nullptr;
        m_store.Close();
    }
    // Six episodes: `levels` levels in episode 0 (named E0L<i>) and `others` in the others.
    void AddEpisodes(int levels, int others = 0)
    {
        for (int e = 0; e < 6; ++e)
        {
            auto* record = gametest::Create<EpisodeRecord>();
            // Only episode 0 takes the first count. With the default of 0 the other five episodes
            // exist but offer no candidates.
            const int count = e == 0 ? levels : others;
            for (int i = 0; i < count; ++i)
                record->m_levels->Add(rt::NewObject<LevelReference>(
                    S("Levels/E" + std::to_string(e) + "L" + std::to_string(i) + "_scene.prefab")));
            // One star requirement per started group of five levels: 10 levels give two, 3 levels
            // give one, and no levels give none.
            for (int group = 0; group * 5 < count; ++group)
                record->m_pageStarRequirements->Add(9);
            m_data->m_episodes->Add(record);
        }
    }
    static void Complete(int episode, int level)
    {
        // Writes the completion key of a level, such as E0L1 followed by the suffix, into the
        // local store. No game object is told, so it must be called before the pools are built.
        GameProgress::SetInt(S("E" + std::to_string(episode) + "L" + std::to_string(level) + game::kCompletionSuffix), 1,
                             GameProgress::kLocal);
    }
    // The configuration section with the weights and limits of column 0 (types 3, 4 and the rest).
    static void Configure(std::vector<std::string> weights, int near = 2, int scan = 4)
    {
        // Values go in as text because the configuration is read from text. The weights list must
        // hold at least five entries, one for each chance name in the order below.
        auto* section = rt::NewObject<ConfigData>(S(DailyChallenge::kSection), nullptr);
        const char* names[5] = {"unlockedLevelChance", "nearLockedLevelChance", "farLockedLevelChance",
                                "unlockedFifthLevelChance", "lockedFifthLevelChance"};
        for (int i = 0; i < 5; ++i)
            section->Add(S(std::string(names[i]) + "0"), S(weights[i]));
        section->Add(S("nearLockedCount0"), S(std::to_string(near)));
        section->Add(S("lockedScanLimit0"), S(std::to_string(scan)));
        // The whole dictionary is replaced, so any other section must be added after this call or
        // it is lost.
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->Add(S(DailyChallenge::kSection), section);
    }
    // A daily challenge whose configuration is read, without its start-up.
    DailyChallenge* Challenge()
    {
        auto* daily = gametest::Create<DailyChallenge>();
        daily->m_schedule = rt::NewObject<ChallengeSchedule>();
        // The section is read here, once. A test that changes the weights has to call Configure
        // and then make a new challenge, or the old numbers stay in use.
        daily->m_configs = ChallengeConfigs::FromSection(GameConfiguration::GetSection(S(DailyChallenge::kSection)));
        // The newest challenge takes the singleton's place, so each call supersedes the one
        // before.
        Singleton<DailyChallenge>::s_instance = daily;
        return daily;
    }
    static std::vector<std::string> Names(const std::vector<ChallengeInfo>& pool)
    {
        // Keeps the order of the pool, since the tests compare whole lists and not just their
        // contents.
        std::vector<std::string> names;
        for (const ChallengeInfo& info : pool)
            names.push_back(rt::StringToUtf8(info.levelName));
        return names;
    }
    // The session timers synchronised at `server` seconds with `offset` seconds to the local calendar.
    SessionTimerManager* Timers(int32_t server, int32_t offset)
    {
        auto* timers = gametest::Create<SessionTimerManager>();
        timers->Awake();
        // The offset is stored before the server time arrives, so the first calendar day is
        // already worked out with it. For example, -18000 seconds puts the player 5 hours behind
        // UTC.
        GameProgress::SetInt(RT_STR(SessionTimerManager::kClockOffsetKey), offset, GameProgress::kLocal);
        // The session start and the server time go together: the profile switch test repeats this
        // same pair to synchronise the timers again.
        timers->m_sessionStart = SessionTimerManager::s_clock - 1.0;
        timers->OnServerTime(server);
        return timers;
    }
    // Everything the daily challenge waits for, but the session timers.
    void MakeServicesReady()
    {
        RewardBox::s_remoteValue = rt::NewObject<RemoteConfigValue>(S(RewardBox::kRemoteKey), rt::StringEmpty());
        RewardBox::s_loaded = true;
        // Ready means only that loading has ended. The section for the daily challenges may still
        // be absent, which one test relies on.
        GameConfiguration::s_isReady = true;
        auto* ready = gametest::Create<GameReadyState>();
        ready->Start();
        Singleton<GameReadyState>::s_instance = ready;
    }
    DailyChallenge* StartedChallenge()
    {
        auto* daily = gametest::Create<DailyChallenge>();
        daily->Awake();
        daily->m_schedule->OnDatesLoaded(rt::StringEmpty());
        // Key 0 is Sunday and 6 is Saturday, matching the dates used below. Only types 3 and 4
        // appear, and both read column 0, the one column that Configure fills.
        daily->m_schedule->OnWeekdaysLoaded(S(R"({"0": [3, 4, 3], "1": [4, 4, 4], "6": [3, 3, 3]})"));
        return daily;
    }
    static std::string Stored(int field, int slot)
    {
        // The default of "?" keeps a key that was never written apart from one that holds an empty
        // text.
        return rt::StringToUtf8(
            GameProgress::GetString(DailyChallenge::SlotKey(field, slot), S("?"), GameProgress::kLocal, nullptr));
    }

    gametest::LiveOpsProgress m_store;
    GameSession* m_session = nullptr;
    GameData* m_data = nullptr;
    std::deque<float> m_rolls;
    std::deque<int32_t> m_ints;
    std::vector<ScheduledNotification*> m_posted;
};

TEST_F(DailyChallengeTest, PoolsSortLevelsByLockAndFifthAndStopAtTheScanLimit)
{
    AddEpisodes(10);
    Complete(0, 0);
    Complete(0, 1);
    Configure({"10", "10", "10", "10", "10"}, 2, 4);
    DailyChallenge* daily = Challenge();
    // Without this flag the pools hold level 0 alone, as the second half of the test shows.
    DailyChallenge::SetFirstCompletionFlag(true);
    ChallengePools pools;
    daily->BuildPools(3, pools);
    // Levels 0 and 1 are completed and level 2 is the next one open, so three levels count as
    // unlocked.
    EXPECT_EQ(Names(pools[0]), (std::vector<std::string>{"E0L0", "E0L1", "E0L2"}));
    // Two locked levels count as near, L3 and L4. L4 is the fifth of its group and goes to the
    // locked fifth pool, yet it still uses up a near place; otherwise L5 would stand here.
    EXPECT_EQ(Names(pools[1]), (std::vector<std::string>{"E0L3"}));
    // The scan limit of 4 covers L3, L4, L5 and L6, so L7 to L9 are never candidates. L4 counts
    // against this limit as well.
    EXPECT_EQ(Names(pools[2]), (std::vector<std::string>{"E0L5", "E0L6"}));
    // The only fifth level within reach, L4, is locked, so the pool of unlocked fifth levels stays
    // empty.
    EXPECT_TRUE(pools[3].empty());
    EXPECT_EQ(Names(pools[4]), (std::vector<std::string>{"E0L4"}));
    EXPECT_EQ(pools[2][1].episodeIndex, 0);
    EXPECT_EQ(pools[2][1].levelIndex, 6);

    DailyChallenge::SetFirstCompletionFlag(false);
    // The same pools object is filled again on purpose: the old entries must be gone, not added
    // to.
    daily->BuildPools(3, pools);
    EXPECT_EQ(Names(pools[0]), (std::vector<std::string>{"E0L0"})) << "before the first completion";
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(pools[i].empty());
}

TEST_F(DailyChallengeTest, TypesSelectTheirColumns)
{
    // Types 0 and 5 read column 1; types 1, 2 and 6 read column 2. Everything else falls back to
    // column 0, including types outside the valid range such as -1, 7 and 100.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 0}, {4, 0}, {5, 1},
                                                 {6, 2}, {7, 0}, {-1, 0}, {100, 0}};
    for (auto [type, column] : cases)
        EXPECT_EQ(ChallengeConfigs::Column(type), column) << type;
    auto* section = rt::NewObject<ConfigData>(S(DailyChallenge::kSection), nullptr);
    section->Add(S("unlockedLevelChance1"), S("12.5"));
    section->Add(S("lockedScanLimit2"), S("7"));
    const ChallengeConfigs configs = ChallengeConfigs::FromSection(section);
    // The getters take a type, not a column: type 0 leads to column 1 and so to the key ending in
    // 1.
    EXPECT_FLOAT_EQ(configs.GetUnlockedLevelChance(0), 12.5f) << "read in the invariant form";
    EXPECT_FLOAT_EQ(configs.GetUnlockedLevelChance(3), 0.0f) << "a missing key gives 0";
    // Type 6 leads to column 2, whose limit was set to 7.
    EXPECT_EQ(configs.GetLockedScanLimit(6), 7);
    // A key that is present but not a number is an error, unlike a missing key; the exception
    // comes from reading the section, not from a getter.
    section->Add(S("farLockedLevelChance0"), S("often"));
    EXPECT_THROW(ChallengeConfigs::FromSection(section), rt::ManagedException);
}

TEST_F(DailyChallengeTest, TheWeightedPickWithForcedRolls)
{
    AddEpisodes(10);
    Complete(0, 0);
    Complete(0, 1);
    DailyChallenge::SetFirstCompletionFlag(true);
    // Pools: P0 = L0..L2, P1 = L3, P2 = L5 L6, P3 empty, P4 = L4.
    struct Case
    {
        const char* name;
        // The roll is compared with running sums. Weights 50, 10, 10, 10, 10 give the thresholds
        // 50, 60, 70, 80 and 90, so 55 falls to the second pool and 65 to the third. 75 falls to
        // the fourth, which is empty, and the pick moves on to the fifth.
        std::vector<std::string> weights;
        // The first thresholds are exclusive and the last is inclusive. With all weights 0, a roll
        // of 0 is not below any of the first sums but equals the last one, so it lands in the
        // fifth pool and gives L4, not L0.
        std::vector<float> rolls;
        int32_t level; // -1: the all-zero record
        // A roll above the sum costs one attempt and calls the pick again one level deeper. Depths
        // 0 to 100 may roll, which makes 101 rolls before the pick gives up.
        int rolls_used;
    } cases[] = {
        {"below w0", {"50", "10", "10", "10", "10"}, {10.0f}, 0, 1},
        {"below w0 + w1", {"50", "10", "10", "10", "10"}, {55.0f}, 3, 1},
        {"below the third threshold", {"50", "10", "10", "10", "10"}, {65.0f}, 5, 1},
        {"P3 empty: on to step 5", {"50", "10", "10", "10", "10"}, {75.0f}, 4, 1},
        {"the sum itself still picks", {"50", "10", "10", "10", "10"}, {90.0f}, 4, 1},
        {"above the sum: a retry", {"50", "0", "0", "0", "0"}, {70.0f, 20.0f}, 0, 2},
        {"all weights 0, a roll of 0", {"0", "0", "0", "0", "0"}, {0.0f}, 4, 1},
        {"all weights 0: 101 nested attempts", {"0", "0", "0", "0", "0"}, std::vector<float>(101, 1.0f), -1, 101},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Configure(c.weights, 2, 4);
        // A new challenge for each case, since the weights are read when it is made.
        DailyChallenge* daily = Challenge();
        // The integer queue stays empty, so the draw within a pool takes its first entry: L0, L3,
        // L5 or L4.
        m_rolls.assign(c.rolls.begin(), c.rolls.end());
        g_rollCount = 0;
        const ChallengeInfo record = daily->SelectLevel(3, 0);
        if (c.level < 0)
        {
            // Giving up is reported by a null name. The indexes alone cannot tell, because 0 and 0
            // also describe a real level.
            EXPECT_EQ(record.levelName, nullptr);
            EXPECT_EQ(record.episodeIndex, 0);
            EXPECT_EQ(record.levelIndex, 0);
        }
        else
            EXPECT_EQ(record.levelIndex, c.level);
        EXPECT_EQ(g_rollCount, c.rolls_used);
        // No piece positions are listed for these levels, so the variant falls back to 0.
        EXPECT_EQ(record.variantIndex, 0);
    }
    // These weights accept the roll the empty queue returns and the third pool has levels, so the
    // null name below can only come from the depth passed in.
    Configure({"0", "0", "100", "0", "0"}, 2, 4);
    DailyChallenge* daily = Challenge();
    EXPECT_EQ(daily->SelectLevel(3, 101).levelName, nullptr) << "past the depth limit";
}

TEST_F(DailyChallengeTest, ADuplicateRepickEndsAtTheDepthLimit)
{
    AddEpisodes(1);
    DailyChallenge::SetFirstCompletionFlag(true);
    Configure({"100", "0", "0", "0", "0"});
    DailyChallenge* daily = Challenge();
    daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    // The one level there is already stands in slot 0, so every pick meets a duplicate and has to
    // start again.
    daily->m_challenges->Data()[0] = ChallengeInfo::Make(S("E0L0"), 0, 0);
    daily->m_challenges->Data()[1] = ChallengeInfo::Empty();
    daily->m_challenges->Data()[2] = ChallengeInfo::Empty();
    // More rolls than the limit allows, so that the count of 101 shows the limit and not an empty
    // queue. Each roll of 1 is below the weight of 100 and reaches the first pool.
    m_rolls.assign(200, 1.0f);
    const ChallengeInfo record = daily->SelectLevel(3, 0);
    EXPECT_EQ(record.levelName, nullptr) << "the only candidate stands in the set: the all-zero record";
    EXPECT_EQ(g_rollCount, 101);
}

TEST_F(DailyChallengeTest, ThePiecePositionIsDrawnFromTheLevelsList)
{
    AddEpisodes(3);
    // Completing level 0 opens level 1, so the first pool holds both and an integer draw of 0 or 1
    // picks between them.
    Complete(0, 0);
    DailyChallenge::SetFirstCompletionFlag(true);
    Configure({"100", "0", "0", "0", "0"});
    // Level 0-0 has three piece positions, level 0-1 an empty list.
    m_data->m_challengeVariants = rt::NewObject<rt::List<ChallengeVariants*>>();
    auto* three = rt::NewObject<ChallengeVariants>(0, 0);
    for (int32_t i = 0; i < 3; ++i)
        three->AddPosition(TorvoEngine::Vector3{static_cast<float>(i), 0, 0});
    auto* none = rt::NewObject<ChallengeVariants>(0, 1);
    // The list is present but empty, which is a different case from a level with no entry at all.
    none->positions = rt::NewObject<rt::List<TorvoEngine::Vector3>>();
    m_data->m_challengeVariants->Add(three);
    m_data->m_challengeVariants->Add(none);
    DailyChallenge* daily = Challenge();
    struct Case
    {
        int32_t levelDraw;
        // These values are queued after the level draw. In the first case 5 and -1 lie outside the
        // three positions 0 to 2 and are thrown away, then 2 is taken; the last case has none, as
        // an empty list must not draw.
        std::vector<int32_t> variantDraws;
        int32_t variant;
    } cases[] = {{0, {5, -1, 2}, 2}, {0, {0}, 0}, {1, {}, 0}};
    for (const Case& c : cases)
    {
        m_rolls.assign({1.0f});
        m_ints.assign({c.levelDraw});
        // The order matters: the level is drawn first and its position second, from the same
        // queue.
        m_ints.insert(m_ints.end(), c.variantDraws.begin(), c.variantDraws.end());
        const ChallengeInfo record = daily->SelectLevel(3, 0);
        EXPECT_EQ(record.levelIndex, c.levelDraw);
        EXPECT_EQ(record.variantIndex, c.variant) << "an invalid draw is drawn again; an empty list gives 0";
        // An empty queue proves that exactly the expected number of draws was made, not one fewer.
        EXPECT_TRUE(m_ints.empty());
    }
    EXPECT_EQ(rt::StringToUtf8(ChallengeInfo::Make(S("x"), 2, 4).GetDisplayName()), "3-I");
    // Index 6 would be 7 counting from 1, but the fifth level before it took no number, so it
    // reads 6.
    EXPECT_EQ(rt::StringToUtf8(ChallengeInfo::Make(S("x"), 0, 6).GetLevelNumberText()), "6");
}

TEST_F(DailyChallengeTest, SlotOperationsAndTheirStore)
{
    AddEpisodes(3);
    Configure({"100", "0", "0", "0", "0"});
    DailyChallenge* daily = Challenge();
    // The set is placed by hand, so no draw takes part and each slot's level is known: slot i
    // holds E0L followed by i.
    daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    daily->m_challenges->Data()[0] = ChallengeInfo::Make(S("E0L0"), 0, 0);
    daily->m_challenges->Data()[1] = ChallengeInfo::Make(S("E0L1"), 0, 1);
    daily->m_challenges->Data()[2] = ChallengeInfo::Make(S("E0L2"), 0, 2);
    daily->CompleteChallenge(1);
    EXPECT_FALSE(DailyChallenge::GetFirstCompletionFlag()) << "only slot 0 sets the flag";
    daily->CompleteChallenge(0);
    EXPECT_TRUE(DailyChallenge::GetFirstCompletionFlag());
    daily->CompleteChallenge(7); // ignored
    // Slots 0 and 1 are completed and the call for slot 7 changed nothing, which leaves 1 of 3.
    EXPECT_EQ(daily->RemainingCount(), 1);
    daily->RevealChallenge(0);
    daily->RevealChallenge(1);
    EXPECT_FALSE(daily->AreAllRevealed());
    daily->RevealChallengeByAd(2);
    // These checks read the store, not the array, so they show that each operation saved its slot
    // at once.
    EXPECT_TRUE(DailyChallenge::LoadChallenge(2).revealedByAd);
    EXPECT_TRUE(DailyChallenge::LoadChallenge(0).completed);
    EXPECT_TRUE(DailyChallenge::LoadChallenge(1).revealed);
    int32_t slot = 0;
    EXPECT_TRUE(daily->FindByLevel(0, 2, &slot));
    EXPECT_EQ(slot, 2);
    // A miss must also overwrite the output: it still holds 2 from the search before and has to
    // become -1.
    EXPECT_FALSE(daily->FindByLevel(1, 2, &slot));
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(daily->FindByLevelName(S("E0L1"), &slot));
    EXPECT_EQ(slot, 1);
    // The third argument is not the slot: E0L1 stands in slot 1, yet 0 matches here and 1 does
    // not.
    EXPECT_TRUE(daily->ContainsLevel(0, 1, 0));
    EXPECT_FALSE(daily->ContainsLevel(0, 1, 1));
    // Revealing is stricter than completing: an index outside the set throws here, while
    // CompleteChallenge ignores it.
    EXPECT_THROW(daily->RevealChallenge(3), rt::ManagedException);
    DailyChallenge::ClearStoredSet();
    const ChallengeInfo cleared = DailyChallenge::LoadChallenge(0);
    EXPECT_EQ(rt::StringLength(cleared.levelName), 0);
    // A cleared slot holds -1 in its indexes and so cannot be taken for episode 0, level 0, unlike
    // the all-zero record of a failed pick.
    EXPECT_EQ(cleared.episodeIndex, -1);
    EXPECT_EQ(cleared.variantIndex, -1);
    daily->m_schedule->OnWeekdaysLoaded(S(R"({"0": [1, 2, 3], "1": [4, 5, 6]})"));
    // The override replaces today's type in all three slots, whatever the schedule says.
    daily->SetTypeOverride(true, 5);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(daily->GetChallengeType(i), 5);
    // Both sides ask for the same calendar day, so the check holds on any weekday, including those
    // the schedule does not list.
    EXPECT_EQ(daily->GetTomorrowChallengeType(0), daily->m_schedule->GetType(rt::DateTime::get_Today().AddDays(1), 0))
        << "tomorrow never takes the override";
}

// A level of the day's set gets its slot's piece at the slot's position, wired to complete the slot; a
// level outside the set, a completed slot or a position outside the level's list places nothing.
TEST_F(DailyChallengeTest, ALevelOfTheSetGetsItsPieceAtTheSlotsPosition)
{
    AddEpisodes(3);
    Configure({"100", "0", "0", "0", "0"});
    m_data->m_challengeVariants = rt::NewObject<rt::List<ChallengeVariants*>>();
    // Every level gets the same two positions, so the valid variant indexes are 0 and 1 and the
    // coordinates tell which was used.
    for (int32_t level = 0; level < 3; ++level)
    {
        auto* variants = rt::NewObject<ChallengeVariants>(0, level);
        variants->AddPosition(TorvoEngine::Vector3{1.0f, 2.0f, 0.0f});
        variants->AddPosition(TorvoEngine::Vector3{5.0f, 6.0f, 0.0f});
        m_data->m_challengeVariants->Add(variants);
    }
    m_data->m_challengePieces = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    // One piece per type, indexed by type, as with the icons; the override to type 4 below needs
    // the fifth entry.
    for (int32_t type = 0; type < 7; ++type)
        m_data->m_challengePieces->Add(gametest::Create<DailyChallengeBox>()->get_gameObject());
    // Static because the replaced body is a lambda without captures and can reach nothing else;
    // they keep their contents between runs and are cleared first.
    static std::vector<DailyChallengeBox*> s_pieces;
    static std::vector<TorvoEngine::Vector3> s_at;
    s_pieces.clear();
    s_at.clear();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](TorvoEngine::Object*, TorvoEngine::Vector3* at, TorvoEngine::Quaternion*) -> TorvoEngine::Object*
        {
            // Each placement returns a new box of its own, so the wiring done on it afterwards can
            // be inspected.
            s_pieces.push_back(gametest::Create<DailyChallengeBox>());
            s_at.push_back(*at);
            return s_pieces.back()->get_gameObject();
        });
    auto* level = gametest::Create<LevelManager>();
    level->m_gameMode = rt::NewObject<LevelGameMode>(); // another mode than the episode levels'
    // The daily challenge finds the running level's mode through this static, which is cleared at
    // the end because the level belongs to this test alone.
    GameBehaviour::s_levelController = level;
    DailyChallenge* daily = Challenge();
    daily->SetTypeOverride(true, 4);
    daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    for (int32_t i = 0; i < 3; ++i)
        daily->m_challenges->Data()[i] = ChallengeInfo::Make(S("E0L" + std::to_string(i)), 0, i);
    daily->m_challenges->Data()[1].variantIndex = 1;
    daily->m_challenges->Data()[2].variantIndex = 2; // outside the level's two positions
    daily->m_challenges->Data()[0].completed = true;
    const auto start = [&](int32_t episode, int32_t levelIndex)
    {
        auto* event = rt::NewObject<LevelIndexEvent>();
        event->episodeIndex = episode;
        event->levelIndex = levelIndex;
        daily->OnLevelStarted(event);
    };
    start(1, 1); // not in the set
    start(0, 0); // completed
    start(0, 2); // no such position
    start(0, 1); // a slot's level, but in another mode
    EXPECT_TRUE(s_pieces.empty());
    // Only the mode changes; the set, the positions and the level controller stay the same, so the
    // piece placed next is due to the mode.
    level->m_gameMode = rt::NewObject<DefaultLevelMode>();
    EXPECT_FALSE(daily->IsRevealed(2));
    start(0, 1);
    ASSERT_EQ(s_pieces.size(), 1u);
    // Slot 1 was given variant 1, the second position of its level; variant 0 would have given 1,
    // 2, 0.
    EXPECT_EQ(s_at[0], (TorvoEngine::Vector3{5.0f, 6.0f, 0.0f})) << "the slot's variant";
    EXPECT_TRUE(daily->IsRevealed(1)) << "revealed in memory";
    // The two copies differ on purpose at this point: the slot in memory is revealed while the
    // stored one is not.
    EXPECT_FALSE(DailyChallenge::LoadChallenge(1).revealed) << "not saved by the placement";
    EXPECT_EQ(s_pieces[0]->m_slotIndex, 1);
    ASSERT_NE(s_pieces[0]->m_collected, nullptr);
    // Calling the delegate stands for the player collecting the piece. It has to complete the slot
    // the piece was made for and save it, with no further call from the test.
    s_pieces[0]->m_collected->Invoke();
    EXPECT_TRUE(daily->IsCompleted(1));
    EXPECT_TRUE(DailyChallenge::LoadChallenge(1).completed);
    EXPECT_NE(s_pieces[0]->m_burstCountProvider, nullptr);
    GameBehaviour::s_levelController = nullptr;
}

// A collected piece grants the experience of its place in the day: the first of the day's pieces the
// first reason, the second and third their own (the box asks before its slot is marked completed).
TEST_F(DailyChallengeTest, EachCollectedPieceGrantsTheExperienceOfItsPlaceInTheDay)
{
    AddEpisodes(3);
    Configure({"100", "0", "0", "0", "0"});
    auto* awards = rt::NewObject<ConfigData>(S(ExperienceSystem::kAwardSection), nullptr);
    for (int32_t reason : {22, 23, 24})
    {
        // The award keys are the names of the reasons, so a reason without a name could not be
        // looked up.
        ASSERT_NE(ExperienceAction::Name(reason), nullptr);
        awards->Add(S(ExperienceAction::Name(reason)), S(std::to_string(reason * 10)));
    }
    // Added after Configure, which would have thrown this section away with the old dictionary.
    GameConfiguration::s_sections->Add(S(ExperienceSystem::kAwardSection), awards);
    GameConfiguration::s_isReady = true;
    auto* experience = gametest::Create<ExperienceSystem>();
    Singleton<ExperienceSystem>::s_instance = experience;
    DailyChallenge* daily = Challenge();
    daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    for (int32_t i = 0; i < 3; ++i)
        daily->m_challenges->Data()[i] = ChallengeInfo::Make(S("E0L" + std::to_string(i)), 0, i);
    // Each award is its reason times 10, so the amount granted shows which reason was used.
    const int32_t expected[3] = {220, 230, 240};
    for (int32_t collected = 0; collected < 3; ++collected)
    {
        EXPECT_EQ(daily->GrantCollectReward(), expected[collected]) << collected << " collected before";
        // The grant comes before the completion, as in play: with none completed it gives 220,
        // with one 230, with two 240. Completing slots 2, 1 and 0 in that order shows that the
        // slot number plays no part.
        daily->CompleteChallenge(2 - collected); // any slot: only the number completed counts
    }
    Singleton<ExperienceSystem>::s_instance = nullptr;
}

TEST_F(DailyChallengeTest, TheDaysSetOverTheServerClock)
{
    AddEpisodes(10, 2);
    Complete(0, 0);
    Configure({"100", "0", "0", "0", "0"});
    MakeServicesReady();
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    // Permission is stored before the challenge starts, so the notifications are posted together
    // with the first set.
    GameProgress::SetBool(RT_STR(NotificationScheduler::kPermissionKey), true, GameProgress::kLocal);
    DailyChallenge* daily = StartedChallenge();
    gametest::StepCoroutines();
    EXPECT_FALSE(daily->IsInitialized()) << "waits for the session timers";
    // 2024-03-10 04:59:50 UTC on a device 5 hours behind: 2024-03-09 23:59:50 on the player's calendar.
    SessionTimerManager* timers = Timers(1710046790, -18000);
    gametest::StepCoroutines();
    ASSERT_TRUE(daily->IsInitialized());
    ASSERT_TRUE(daily->HasSet());
    EXPECT_EQ(Stored(0, 0), "E0L0") << "before the first completion, level 0";
    // All seven fields of all three slots must exist, 21 keys, even where a field holds only its
    // default.
    for (int slot = 0; slot < 3; ++slot)
        for (int field = 0; field < 7; ++field)
            EXPECT_TRUE(GameProgress::HasKey(DailyChallenge::SlotKey(field, slot), GameProgress::kLocal, nullptr))
                << slot << " " << field;
    PersistentTimer* day = timers->FindTimer(S(DailyChallenge::kDayTimer));
    ASSERT_NE(day, nullptr);
    // The day ends at midnight on the player's calendar, 10 seconds after the synchronised time,
    // and not at midnight UTC, which passed almost 5 hours earlier.
    EXPECT_EQ(rt::StringToUtf8(day->get_EndTime().ToString(S("yyyy-MM-dd HH:mm:ss"))), "2024-03-10 00:00:00");
    EXPECT_EQ(daily->GetChallengeType(0), 3) << "Saturday's types";
    EXPECT_EQ(daily->GetTomorrowChallengeType(1), 4) << "Sunday's";
    // Notifications 11 hours after the reset, and a day later, on the local calendar.
    ASSERT_EQ(m_posted.size(), 2u);
    EXPECT_EQ(m_posted[0]->m_number, 0);
    EXPECT_EQ(m_posted[1]->m_number, 1);
    // 10:59:50 is 11 hours after 23:59:50, the player's time when the set was drawn; the second
    // notification follows exactly 24 hours later.
    EXPECT_EQ(rt::StringToUtf8(m_posted[0]->m_fireDate.ToString(S("yyyy-MM-dd HH:mm:ss"))), "2024-03-10 10:59:50");
    EXPECT_EQ(rt::StringToUtf8(m_posted[1]->m_fireDate.ToString(S("yyyy-MM-dd HH:mm:ss"))), "2024-03-11 10:59:50");
    EXPECT_EQ(m_posted[0]->m_fireDate.get_Kind(), rt::DateTimeKind::Local);

    // Past midnight the day timer fires once the server confirms it: a new set, told once.
    daily->add_OnSetChanged(rt::NewDelegate<GameAction, &CounterProbe::Count>(rt::NewObject<CounterProbe>()));
    // Marks the old set, so that the cleared flag checked below shows that a new set was stored
    // over it.
    daily->CompleteChallenge(0);
    day->m_confirmed = true; // the server's reply (the check road is the session timers' own)
    // 11 seconds carry the player's clock from 23:59:50 to 00:00:01, just past the end of the day
    // timer.
    gametest::Engine().deltaTime = 11.0f;
    timers->Update();
    EXPECT_EQ(CounterProbe::s_count, 1);
    EXPECT_TRUE(timers->HasTimer(S(DailyChallenge::kDayTimer)));
    // The timer is set again by the change of set. Its end moves by one day and is still local
    // midnight, so the offset was applied a second time.
    EXPECT_EQ(rt::StringToUtf8(timers->FindTimer(S(DailyChallenge::kDayTimer))->get_EndTime().ToString(
                  S("yyyy-MM-dd HH:mm:ss"))),
              "2024-03-11 00:00:00")
        << "the next midnight keeps the offset";
    EXPECT_FALSE(DailyChallenge::LoadChallenge(0).completed) << "the new set is stored";

    // A restart on the same day loads the stored set.
    daily->CompleteChallenge(2);
    // Read from the store before the restart, to compare with what the new component loads.
    const std::string storedName = Stored(0, 1);
    auto* restarted = StartedChallenge();
    gametest::StepCoroutines();
    ASSERT_TRUE(restarted->IsInitialized());
    // A freshly drawn set would have no completed slot, so this flag shows that the stored one was
    // loaded.
    EXPECT_TRUE(restarted->IsCompleted(2));
    EXPECT_EQ(rt::StringToUtf8(restarted->Slot(1).levelName), storedName);
}

TEST_F(DailyChallengeTest, NotificationsWaitForThePermissionAndARefusalSchedulesNothing)
{
    AddEpisodes(3);
    Configure({"100", "0", "0", "0", "0"});
    MakeServicesReady();
    auto* scheduler = gametest::Create<NotificationScheduler>();
    scheduler->Awake();
    // With an offset of 0 the player's calendar is UTC itself; the dates do not matter here, only
    // whether anything is posted.
    Timers(1710046790, 0);
    DailyChallenge* daily = StartedChallenge();
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    ASSERT_TRUE(daily->IsInitialized());
    EXPECT_TRUE(m_posted.empty()) << "not permitted yet";
    // A refusal posts nothing but does not drop the request either: when permission is granted
    // later, both notifications still go out.
    scheduler->AnswerPermission(false);
    EXPECT_TRUE(m_posted.empty());
    scheduler->AnswerPermission(true);
    EXPECT_EQ(m_posted.size(), 2u);
}

TEST_F(DailyChallengeTest, WithoutAConfigurationTheSetIsNotDrawn)
{
    AddEpisodes(3);
    // The configuration counts as ready here although no section for the daily challenges was
    // added, so the missing section is what holds up the start.
    MakeServicesReady();
    SessionTimerManager* timers = Timers(1710046790, 0);
    DailyChallenge* daily = StartedChallenge();
    gametest::StepCoroutines();
    EXPECT_FALSE(daily->IsInitialized());
    EXPECT_FALSE(daily->HasSet() && GameProgress::HasKey(DailyChallenge::SlotKey(0, 0), GameProgress::kLocal, nullptr));
    // Before initialisation the remaining time is 0. That differs from the -1 second returned at
    // the end, when the component is initialised but has no day timer.
    EXPECT_EQ(daily->GetTimeUntilNextSet().get_Ticks(), 0);
    // A progress switch sends an initialized component back to waiting; it then draws with the section.
    Configure({"100", "0", "0", "0", "0"});
    // Set by hand, because the event has to find an initialised component in order to send it back
    // to waiting.
    daily->m_initialized = true;
    EventManager::Send<PlayerProfileChangedEvent>(rt::NewObject<PlayerProfileChangedEvent>());
    EXPECT_FALSE(daily->IsInitialized());
    // The configuration is there by now, but the switch also made the session timers
    // unsynchronised, so one more step must not initialise the component.
    gametest::StepCoroutines();
    EXPECT_FALSE(daily->IsInitialized()) << "the session timers load the new progress's timers first";
    timers->m_sessionStart = SessionTimerManager::s_clock - 1.0;
    // The server time is what the waiting coroutine still lacked; the next step draws the set.
    timers->OnServerTime(1710046790);
    gametest::StepCoroutines();
    EXPECT_TRUE(daily->IsInitialized());
    // Takes away the day timer while the component stays initialised, the one state in which the
    // remaining time is negative.
    timers->RemoveAllTimers();
    EXPECT_EQ(daily->GetTimeUntilNextSet().get_TotalSeconds(), -1.0) << "no day timer: -1 s";
}
} // namespace daily_tests
