// The completion evaluation on the game's test engine: level labels, whether the running vehicle
// still carries a part, the achievements and counters written to the progress store (the intact-run
// counter follows the vehicle's detached-parts flag), the result records, the milestone crossed by
// the run's new stars, and the presentation that stores the stars once per completion.
#include <gtest/gtest.h>

#include "game/audio/SoundEffectPlayer.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/ui/GameData.h"
#include "game/level/LevelObjects.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/ui/tests/AchievementSetup.h"

namespace goal_tests
{
// This fixture runs the results screen against two vehicles. Put, Join and Components work on the
// inherited running vehicle m_running, while PutProto fills m_proto, the vehicle as it was built.
// A test about lost or carried parts therefore needs the first, and a test about what the player
// assembled needs the second.
class LevelComplete : public GoalTest
{
protected:
    // The base set-up must run first, because the code after it writes into m_mode and hands
    // m_level to the screen, and both come from GoalTest. The achievements are installed before
    // any test body can call Define or read progress.
    void SetUp() override
    {
        GoalTest::SetUp();
        Checked(
            [&]
            {
                m_achievements = gametest::InstallAchievements();
                m_proto = gametest::Create<Contraption>();
                m_proto->Awake();
                // The mode is the link between the screen and the built vehicle: no test hands
                // m_proto to the screen itself, so without this assignment the parts placed by
                // PutProto would have no path to the code under test.
                m_mode->m_contraptionProto = m_proto;
                m_screen = gametest::Create<LevelCompleteScreen>();
                m_screen->m_levelManager = m_level;
                m_sounds = gametest::Create<SoundEffectPlayer>();
                m_sounds->Awake();
            });
    }
    // The steps undo SetUp in reverse and leave the base class to the end. The sound player's
    // instance pointer is static, so it would outlive the test and still point at this test's
    // object if it were not cleared here.
    void TearDown() override
    {
        gametest::RemoveAchievements();
        SoundEffectPlayer::s_instance = nullptr;
        GoalTest::TearDown();
    }
    // Parts go into row 0, one column per call, and the placement is expected to return null, so
    // the tests give each part of the built vehicle a column of its own. EXPECT rather than ASSERT
    // is needed here, since ASSERT returns without a value and cannot be used in a function that
    // returns a pointer.
    BasePart* PutProto(int32_t x, int32_t type)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        EXPECT_EQ(m_proto->PlacePart(x, 0, part, false), nullptr);
        return part;
    }
    // A key that was not written reads as 0, so an expectation of 0 covers both "absent" and
    // "stored as 0". The 1 passed here is the same one that the tests give to SetInt.
    static int32_t Stored(const char* key) { return GameProgress::GetInt(rt::StringNew(key), 0, 1, nullptr); }
    // Progress is a percentage: the tests expect 100 for a reached achievement and 0 for one that
    // was not reported since the backend was last cleared.
    double Reported(const char* key) const { return m_achievements.Progress(key); }

    gametest::AchievementSetup m_achievements;
    Contraption* m_proto = nullptr;
    LevelCompleteScreen* m_screen = nullptr;
    SoundEffectPlayer* m_sounds = nullptr;
};

TEST(LevelCompleteLabels, BonusSlotsAreNotCounted)
{
    // Slots come in rows of five and the fifth of a row is its bonus level. Index 9 is the last of
    // row two, so it reads B2; an ordinary slot subtracts the bonus slots before it, so index 10
    // gives 10 - 2 + 1 = 9 and index 48 gives 48 - 9 + 1 = 40. From 49 upward, and below 0, the
    // label is a question mark, even where the pattern would continue with a tenth bonus slot.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "1"},  {3, "4"},   {4, "B1"},  {5, "5"},  {8, "8"},  {9, "B2"},
        {10, "9"}, {44, "B9"}, {48, "40"}, {49, "?"}, {54, "?"}, {-1, "?"},
    };
    // FormatLevelLabel returns a runtime string. Converting it to UTF-8 gives a std::string, so
    // the comparison with the literal is by content and not by address.
    for (auto [index, label] : cases)
        EXPECT_EQ(rt::StringToUtf8(LevelCompleteScreen::FormatLevelLabel(index)), label) << index;
}

TEST_F(LevelComplete, ALostPartCountsAsCarriedOnlyBelowTwoAndAHalfFromTheCoreGroup)
{
    Checked(
        [&]
        {
            // The question is asked while the vehicle is still empty, so a search that finds
            // nothing must answer false without needing a driver part.
            EXPECT_FALSE(LevelCompleteScreen::IsPartTypeWithCore(m_running, 32)) << "no such part";
            BasePart* driver = Put(0, 0, 10);
            BasePart* frame = Put(1, 0, 5);
            BasePart* cargo = Put(6, 0, 32);
            Join(driver, frame);
            m_running->m_driverPart = driver;
            Components();
            // The frame stands at x = 1 and belongs to the driver's group, and the distance is
            // measured to the nearest part of that group: at 2.4 the cargo is 3.4 from the driver
            // but still carried. The limit itself is outside, and 1 + 2.5 is exact in float, so
            // the second case really hits the boundary. The unsorted order shows that the answer
            // is worked out anew on each call.
            for (auto [distance, carried] :
                 {std::pair{2.4f, true}, {2.5f, false}, {0.5f, true}, {9.0f, false}})
            {
                At(cargo, 1.0f + distance, 0.0f);
                EXPECT_EQ(LevelCompleteScreen::IsPartTypeWithCore(m_running, 32), carried) << distance;
            }
            // The cargo is still where the last case left it, at x = 10 and nine units from the
            // frame. Joining it makes it part of the driver's group, and Components() runs again
            // after the new joint before the question is repeated, so the distance no longer
            // matters.
            Join(frame, cargo);
            Components();
            EXPECT_TRUE(LevelCompleteScreen::IsPartTypeWithCore(m_running, 32)) << "attached, however far";
        });
}

TEST_F(LevelComplete, AchievementsAndCountersOfTheRunAndTheVehicle)
{
    Checked(
        [&]
        {
            // The second argument is the threshold that a counter or statistic is measured
            // against. The two achievements for part type 32 share one counter but have thresholds
            // 2 and 1, so a single run can complete the second while leaving the first open.
            m_achievements.Define(LevelCompleteScreen::kCarried32First, 2);
            m_achievements.Define(LevelCompleteScreen::kCarried32Second, 1);
            m_achievements.Define(LevelCompleteScreen::kIntact, 1);
            m_achievements.Define(LevelCompleteScreen::kCoreStatA[0], 5);
            m_achievements.Define(LevelCompleteScreen::kCoreStatB[0], 5);
            BasePart* driver = Put(0, 0, 10);
            BasePart* cargo = Put(1, 0, 32);
            Join(driver, cargo);
            m_running->m_driverPart = driver;
            Components();
            // The statistics component sits on the driver's own object, which is where the report
            // has to find it. The two fields cross over on the way out: m_second, here 7.5, is
            // checked under the kCoreStatA names and m_first, here 5, under the kCoreStatB names.
            auto* stats = static_cast<CoreRunStatistics*>(
                gametest::AddSibling(driver, rt::ClassOf<CoreRunStatistics>()));
            stats->m_first = 5.0f;  // not above its threshold
            stats->m_second = 7.5f; // above
            for (int32_t i = 0; i < 3; ++i)
                PutProto(i, 24);
            // The built driver is kept because the second half of the test links another part to
            // it. Until then the built vehicle is three parts of type 24 and this driver, which is
            // what the frames-only and lone-driver achievements accept.
            BasePart* builtDriver = PutProto(3, 10);

            // One call evaluates both vehicles: the carried part, the intact counter and the
            // statistics come from the running one, the frames-only and lone-driver checks from
            // the built one.
            m_screen->ReportCompletionAchievements();
            EXPECT_EQ(Stored(LevelCompleteScreen::kCarried32Counter), 1);
            EXPECT_EQ(Reported(LevelCompleteScreen::kCarried32First), 0.0f)
                << "1 is below its threshold of 2";
            EXPECT_EQ(Reported(LevelCompleteScreen::kCarried32Second), 100.0f);
            // Neither vehicle holds a part of type 42, so that counter must stay untouched even
            // though its sibling for type 32 went up in the same call.
            EXPECT_EQ(Stored(LevelCompleteScreen::kCarried42Counter), 0);
            EXPECT_EQ(Stored(LevelCompleteScreen::kIntactCounter), 1);
            EXPECT_EQ(Reported(LevelCompleteScreen::kIntact), 100.0f);
            // The frames-only and lone-driver achievements were given no threshold by Define
            // above. They depend on a condition and not on a count, and go straight to 100 when it
            // holds.
            EXPECT_EQ(Reported(LevelCompleteScreen::kFramesOnly), 100.0f) << "three frames and the driver";
            EXPECT_EQ(Reported(LevelCompleteScreen::kLoneDriver), 100.0f);
            // The best values are stored whether or not they pass a threshold: the 5.0 of the
            // other statistic is written too, although its achievement stays at 0 because 5 is not
            // above 5.
            EXPECT_FLOAT_EQ(
                GameProgress::GetFloat(rt::StringNew(LevelCompleteScreen::kCoreStatAKey), 0, 1, nullptr),
                7.5f);
            EXPECT_FLOAT_EQ(
                GameProgress::GetFloat(rt::StringNew(LevelCompleteScreen::kCoreStatBKey), 0, 1, nullptr),
                5.0f);
            EXPECT_EQ(Reported(LevelCompleteScreen::kCoreStatA[0]), 100.0f);
            EXPECT_EQ(Reported(LevelCompleteScreen::kCoreStatB[0]), 0.0f)
                << "the statistics need more than the threshold";

            // A second run that lost parts: the intact counter stays; one extra part type spoils the
            // frames-only vehicle; a partner pointing at the driver spoils the lone driver.
            m_achievements.backend->Clear();
            // Clearing the backend above wiped the reported percentages but not the progress
            // store. The carried counter therefore goes on from 1 to 2 and now meets its threshold
            // of 2, while the intact achievement reads 0 because this run, with parts detached,
            // reports nothing for it.
            m_running->MarkPartsDetached();
            PutProto(4, 1);
            builtDriver->set_LinkedBy(PutProto(5, 5));
            m_screen->ReportCompletionAchievements();
            EXPECT_EQ(Stored(LevelCompleteScreen::kCarried32Counter), 2);
            EXPECT_EQ(Reported(LevelCompleteScreen::kCarried32First), 100.0f);
            EXPECT_EQ(Stored(LevelCompleteScreen::kIntactCounter), 1);
            EXPECT_EQ(Reported(LevelCompleteScreen::kIntact), 0.0f);
            EXPECT_EQ(Reported(LevelCompleteScreen::kFramesOnly), 0.0f);
            EXPECT_EQ(Reported(LevelCompleteScreen::kLoneDriver), 0.0f);
        });
}

// The driver's run statistics: the distance it travelled and its top speed, counted only while its
// object has a rigidbody (the running copy).
TEST_F(LevelComplete, TheDriversStatisticsAreItsDistanceAndTopSpeedWhileItRuns)
{
    Checked(
        [&]
        {
            // The component starts on an object without a rigidbody, like a part on a vehicle that
            // is still being built. The object's position is set away from the origin so that a
            // distance wrongly counted from zero would show up.
            auto* stats = gametest::Create<CoreRunStatistics>();
            gametest::NativeObject* object = gametest::NativeOf(stats->get_gameObject());
            object->position = {1.0f, 1.0f, 0.0f};
            stats->FixedUpdate();
            EXPECT_EQ(stats->m_first, 0.0f) << "the vehicle being built records nothing";
            // Adding the body to the same object is the switch that turns recording on; nothing
            // else about the component changes between the call above and the steps below.
            auto* body = gametest::AddSibling(stats, rt::ClassFromName("TorvoEngine", "Rigidbody"));
            // Distance adds up and speed keeps its maximum. Step one stays at (1,1), so it adds 0
            // and not the 1.41 from the origin, and sets the top speed to 2. Step two moves by
            // (3,4), which adds 5, and its velocity (0,4,3) has length 5, so the z part counts.
            // Step three moves 3 more for a total of 8, and its speed of 1 leaves the top at 5.
            const struct
            {
                TorvoEngine::Vector3 at, velocity;
                float distance, top;
            } steps[] = {{{1, 1, 0}, {2, 0, 0}, 0.0f, 2.0f},
                         {{4, 5, 0}, {0, 4, 3}, 5.0f, 5.0f},
                         {{4, 2, 0}, {1, 0, 0}, 8.0f, 5.0f}};
            for (const auto& s : steps)
            {
                // Position and velocity are both in place before the update, because FixedUpdate
                // samples them once per call. The rows build on one another, so their order cannot
                // be changed without new expected values.
                object->position = s.at;
                gametest::NativeOf(body)->velocity = s.velocity;
                stats->FixedUpdate();
                EXPECT_FLOAT_EQ(stats->m_first, s.distance);
                EXPECT_FLOAT_EQ(stats->m_second, s.top);
            }
        });
}

TEST_F(LevelComplete, ResultRecordsAddToTheirCountersAndTheMilestoneOfTheNewStarsWins)
{
    Checked(
        [&]
        {
            // A record is a counter key and an amount. Counter 3 already holds 5, so saving has to
            // add and not overwrite: 5 + 10 = 15. Counter 7 starts from nothing and becomes 2, and
            // as the last record in the list its key is the one the screen remembers.
            m_level->m_resultRecords->Add(ResultRecord::Make(3, 10));
            m_level->m_resultRecords->Add(ResultRecord::Make(7, 2));
            GameProgress::AddToIndexedCounter(3, 5, 1);
            m_screen->SaveLevelProgress();
            EXPECT_EQ(GameProgress::GetIndexedCounter(3, 1), 15);
            EXPECT_EQ(GameProgress::GetIndexedCounter(7, 1), 2);
            EXPECT_EQ(m_screen->m_lastRecordKey, 7);
            // Counter 7 holds 2 at this point, so adding the largest int would wrap to a negative
            // number if the sum were not clamped.
            GameProgress::AddToIndexedCounter(7, INT32_MAX, 1);
            EXPECT_EQ(GameProgress::GetIndexedCounter(7, 1), INT32_MAX) << "clamped to the int range";

            struct Case
            {
                // Tiers are pairs of star threshold and reward, flagged tells whether the entry's
                // level flag is set in the store, and a reward of 0 means that no milestone was
                // crossed.
                std::vector<std::pair<int32_t, int32_t>> tiers;
                bool flagged;
                int32_t reward;
            };
            // The stored total of 21 already includes the 3 new stars, so the run went from 18 to
            // 21 and a tier counts when its threshold is above 18 and at most 21. Both 20 and 21
            // qualify in the first two rows and 21 gives its 8 in either order. Thresholds 15 and
            // 18 were reached earlier, 22 is still ahead, and without the flag even 20 pays
            // nothing.
            const Case cases[] = {
                {{{20, 5}, {21, 8}}, true, 8}, {{{21, 8}, {20, 5}}, true, 8},
                {{{15, 1}, {22, 9}}, true, 0}, {{{18, 4}}, true, 0}, // reached before this run
                {{{20, 5}}, false, 0},
            };
            GameProgress::SetInt(rt::StringNew(LevelCompleteScreen::kStoredTotalKey), 21, 1);
            for (const Case& c : cases)
            {
                auto* entry = rt::NewObject<MilestoneEntry>();
                entry->m_key = rt::StringNew("milestones");
                for (auto [threshold, reward] : c.tiers)
                    entry->m_tiers->Add(MilestoneTier::Make(threshold, reward));
                // The cases share one key, so the flag has to be written for each of them,
                // including the false of the last row. Otherwise that row would still see the true
                // left by the row before.
                GameProgress::SetLevelFlag(entry->m_key, c.flagged);
                // The screen evaluates its whole list, so the entry of the previous case is
                // removed before the new one is added.
                m_screen->m_milestones->Clear();
                m_screen->m_milestones->Add(entry);
                EXPECT_EQ(m_screen->EvaluateMilestoneReward(3), c.reward) << c.tiers.front().first;
            }
        });
}

// The whole road: the goal completes the level, the level enters the completed state, and the
// screen stores the run's stars and counters once; a new run after building again counts again.
TEST_F(LevelComplete, CompletionRunsOnceAndWritesItsStarsAndCountersToTheStore)
{
    Checked(
        [&]
        {
            gametest::InstallBuildConfig(R"({"appVersion":"1.4.0"})");
            auto* session = gametest::Create<GameSession>();
            // The session, the game data and the level controller have to be in place before the
            // screen is enabled and the goal is touched, because the completion sequence reads
            // them through statics and not through arguments.
            session->m_mode = 4; // level play: the sequence runs
            session->m_gameData = gametest::Create<GameData>();
            Singleton<GameSession>::s_instance = session;
            GameBehaviour::s_levelController = m_level;
            // From here until the completed state the test does not call the screen at all: it has
            // to learn of the completion from the level's state change. Enabling must therefore
            // come before the goal is triggered, and OnDisable at the end matches it before the
            // statics are cleared.
            m_screen->OnEnable();
            BasePart* driver = Put(0, 0, 10);
            m_running->m_driverPart = driver;
            PutProto(0, 10);
            Components();
            // A challenge not completed adds no star.
            auto* challenge = gametest::Create<LevelChallenge>();
            challenge->m_number = 1;
            m_level->get_Objectives()->Add(challenge);
            Collider* collider = ColliderOf(driver);
            // The driver's collider enters the goal twice, as it can when a vehicle rolls over the
            // edge of a trigger. The second entry must not start a second sequence; the single
            // star and the intact count of 1 further down prove it.
            m_goal->OnTriggerEnter(collider);
            m_goal->OnTriggerEnter(collider);
            ASSERT_EQ(m_level->get_GameState(), LevelState::Completed);
            // Stars are stored under the level's name followed by this suffix. The session here
            // was given no current level name, so the suffix alone is the key.
            const std::string starsKey = std::string(game::kStarsSuffix);
            EXPECT_EQ(Stored(starsKey.c_str()), 0) << "nothing is stored before the wait";
            // The sequence is a coroutine with a wait in it, and nothing moves it forward but
            // these steps. Ten rounds are enough to take it past the wait and through the writes.
            for (int i = 0; i < 10; ++i)
                gametest::StepCoroutines();
            EXPECT_EQ(Stored(starsKey.c_str()), 1) << "one star for the completion";
            EXPECT_EQ(m_screen->m_newStars, 1);
            EXPECT_EQ(Stored(LevelCompleteScreen::kIntactCounter), 1);

            // The state announced again changes nothing.
            m_level->SetGameState(LevelState::Completed);
            for (int i = 0; i < 10; ++i)
                gametest::StepCoroutines();
            EXPECT_EQ(Stored(LevelCompleteScreen::kIntactCounter), 1);

            // Back to building and another run: the counter counts the new run; no star beyond the stored
            // one.
            m_level->SetGameState(LevelState::Building);
            // The return to building, just before, is what allows another count: the repeated
            // completed state above left the counter at 1, while this start raises it to 2. The
            // level earns its one star again, but one star is already stored, so there are no new
            // ones.
            m_screen->StartSequence();
            for (int i = 0; i < 10; ++i)
                gametest::StepCoroutines();
            EXPECT_EQ(Stored(LevelCompleteScreen::kIntactCounter), 2);
            EXPECT_EQ(Stored(starsKey.c_str()), 1);
            EXPECT_EQ(m_screen->m_newStars, 0);
            // The statics set in this test are cleared in its body because the fixture's TearDown
            // does not touch them. The static game data is cleared as well, although the test
            // handed its data only to the session.
            m_screen->OnDisable();
            Singleton<BuildConfig>::s_instance = nullptr;
            Singleton<GameSession>::s_instance = nullptr;
            GameBehaviour::s_gameData = nullptr;
            GameBehaviour::s_levelController = nullptr;

            // Without a sound-effect player the counter stays silent instead of failing.
            SoundEffectPlayer::s_instance = nullptr;
            // The instance pointer is cleared before the object is destroyed, so nothing can reach
            // the dead player through it. The call that follows has no expectation: the test
            // passes if it returns without raising an error.
            gametest::Destroy(m_sounds);
            LevelCompleteScreen::PlayCounterSound(m_screen->get_gameObject(), 1, 0.0f);
        });
}
} // namespace goal_tests

#include "game/liveops/DailyChallenge.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/TypeNineBehaviour.h"
#include "game/ui/GameConfiguration.h"

namespace goal_tests
{
TEST_F(LevelComplete, TheDailyWindowIsADayUnlessTheConfigurationGivesAPositiveLength)
{
    Checked(
        [&]
        {
            EXPECT_EQ(GameConfiguration::GetDailyWindowSeconds(), 86400) << "no configuration";
            // The configuration sections are static and shared with other tests, so the old
            // pointer is kept and put back after the last case. The map installed in between
            // belongs to this test alone.
            auto* saved = GameConfiguration::s_sections;
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
            auto* daily = rt::NewObject<ConfigData>(rt::StringNew(GameConfiguration::kDailySection), nullptr);
            GameConfiguration::s_sections->set_Item(rt::StringNew(GameConfiguration::kDailySection), daily);
            EXPECT_EQ(GameConfiguration::GetDailyWindowSeconds(), 86400) << "no value";
            daily->Add(rt::StringNew(GameConfiguration::kDailyWindowKey), rt::StringNew("1"));
            // Only a positive number replaces the default of 86400 seconds, which is 24 * 3600.
            // Zero, a negative value and text that is not a number all fall back to it, so a bad
            // entry cannot produce a window of no length.
            for (auto [text, seconds] :
                 {std::pair{"3600", 3600}, {"0", 86400}, {"-5", 86400}, {"soon", 86400}})
            {
                daily->SetValue(rt::StringNew(GameConfiguration::kDailyWindowKey), rt::StringNew(text));
                EXPECT_EQ(GameConfiguration::GetDailyWindowSeconds(), seconds) << text;
            }
            GameConfiguration::s_sections = saved;

            // No daily challenge and no session timer were created in this test, so these lines
            // fix what callers get without them: a null instance and a time of 0, with no
            // exception.
            EXPECT_EQ(DailyChallenge::get_Instance(), nullptr) << "no daily set";
            EXPECT_EQ(SessionTimerManager::NowSeconds(), 0);
            // Readiness is the opposite of the busy flag, and a newly created object is not busy.
            auto* nine = gametest::Create<TypeNineBehaviour>();
            EXPECT_TRUE(nine->IsReady());
            nine->m_busy = true;
            EXPECT_FALSE(nine->IsReady());
        });
}
} // namespace goal_tests

namespace goal_tests
{
TEST_F(LevelComplete, TheFirstApplicableAnnouncementIsScheduledOnTheTimeLine)
{
    struct Case
    {
        // The first four fields are the conditions as the screen holds them. The others are the
        // expected outcome: whether a step was scheduled, its kind and delay, and where the time
        // cursor stands afterwards. In the row without a step, kind and delay are placeholders
        // that the loop does not compare.
        bool bonus;
        int32_t reward;
        int32_t record;
        bool unlock;
        bool scheduled;
        int32_t kind;
        float delay;
        float cursorAfter;
    };
    // Each row switches off one more condition than the row before, which fixes the priority:
    // bonus level, milestone, record, unlock. The cursor starts at 2. The bonus step takes it as
    // it is, milestone and record steps are delayed by 1.5 and move it by 1 to 3, and the unlock
    // step is delayed by 1 but leaves it at 2. With no condition left nothing is scheduled.
    const Case cases[] = {
        {true, 5, 3, true, true, LevelCompleteScreen::kBonusStep, 2.0f, 2.0f},
        {false, 5, 3, true, true, LevelCompleteScreen::kMilestoneStep, 3.5f, 3.0f},
        {false, 0, 3, true, true, LevelCompleteScreen::kRecordStep, 3.5f, 3.0f},
        {false, 0, 0, true, true, LevelCompleteScreen::kUnlockStep, 3.0f, 2.0f},
        {false, 0, 0, false, false, -1, 0.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        // The screen is reused for all rows, so the step list is emptied and the four conditions
        // are rewritten each time. The cursor is a fresh local for the same reason, since the call
        // changes it through the pointer.
        m_screen->m_scheduledSteps->Clear();
        m_screen->m_bonusUnlocked = c.bonus;
        m_screen->m_milestoneReward = c.reward;
        m_screen->m_lastRecordKey = c.record;
        m_screen->m_unlockKeyWritten = c.unlock;
        float cursor = 2.0f;
        EXPECT_EQ(m_screen->SetupUnlockOffer(&cursor), c.scheduled);
        EXPECT_FLOAT_EQ(cursor, c.cursorAfter);
        // This must be an ASSERT, because the lines below read item 0, which exists only when the
        // count is right.
        ASSERT_EQ(m_screen->m_scheduledSteps->get_Count(), c.scheduled ? 1 : 0);
        if (!c.scheduled)
            continue;
        EXPECT_EQ(m_screen->m_scheduledSteps->get_Item(0)->m_kind, c.kind);
        EXPECT_FLOAT_EQ(m_screen->m_scheduledSteps->get_Item(0)->m_delay, c.delay);
    }
    EXPECT_EQ(rt::StringToUtf8(m_screen->m_bonusLabel), "B1") << "the bonus level of the first row";

    // With nothing to announce the screen counts up its stars from the start.
    m_screen->m_scheduledSteps->Clear();
    m_screen->m_bonusUnlocked = false;
    m_screen->m_unlockKeyWritten = false;
    // The stars are put into the store and not into the screen, so the value of 2 in the scheduled
    // step shows that Show reads the saved rating. The milestone reward and record key are still 0
    // from the last row of the table, which leaves the star count as the one step to schedule.
    GameProgress::SetInt(rt::StringNew(game::kStarsSuffix), 2, 1);
    m_screen->Show();
    ASSERT_EQ(m_screen->m_scheduledSteps->get_Count(), 1);
    EXPECT_EQ(m_screen->m_scheduledSteps->get_Item(0)->m_kind, LevelCompleteScreen::kStarStep);
    EXPECT_EQ(m_screen->m_scheduledSteps->get_Item(0)->m_value, 2);
}
} // namespace goal_tests

namespace goal_tests
{
TEST_F(LevelComplete, TheThirdItemRisesWithItsMarkerBehindItAndChildEffectsRestartInOrder)
{
    std::vector<std::pair<std::string, bool>> switches;
    // The replacement bodies below are lambdas without captures, so they cannot refer to the local
    // vector. The static pointer is their way to reach it and is set again whenever the test runs.
    static std::vector<std::pair<std::string, bool>>* s_switches = nullptr;
    s_switches = &switches;
    // With every rotation reported as identity the forward axis is the world's z axis, so "behind
    // the item" can be checked as a plain z value.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
        [](Transform*, Quaternion* q) {
            *q = Quaternion{0, 0, 0, 1};
        });
    // Cloning ignores the prefab and returns a new object with a PropController. The test later
    // finds the marker through that component type and its parent.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](Object*) -> Object* { return gametest::Create<PropController>()->get_gameObject(); });
    gametest::ReplaceBody<Id::GameObject_SetActive>(
        [](GameObject* g, bool on)
        {
            // The replaced body has to store the active flag itself, because the original no
            // longer runs. Recording the name and value as well gives the exact order of the
            // switches.
            gametest::NativeOf(g)->active = on;
            s_switches->push_back({gametest::NativeOf(g)->name, on});
        });
    Checked(
        [&]
        {
            auto* items = rt::NewArray<Transform*>(3);
            for (int32_t i = 0; i < 3; ++i)
            {
                auto* holder = gametest::Create<PropController>();
                At(holder, static_cast<float>(i), 2.0f);
                (*items)[i] = holder->get_transform();
            }
            m_screen->m_markerPrefab = gametest::Create<PropController>()->get_gameObject();
            // The three holders start at y = 2. The third must rise by 4 to y = 6 while its
            // neighbour stays at 2, so the call moves one element and not the row.
            m_screen->RaiseThirdItem(items);
            EXPECT_EQ(gametest::NativeOf((*items)[2]->get_gameObject())->position.y, 6.0f);
            EXPECT_EQ(gametest::NativeOf((*items)[1]->get_gameObject())->position.y, 2.0f);
            int markers = 0;
            for (Component* c : *GameObject::FindObjectsOfType<PropController>())
            {
                gametest::NativeObject* native = gametest::NativeOf(c->get_gameObject());
                // The search returns the three holders and the prefab as well as the clone, as
                // they share the component type. The parent is kept as a handle and has to be
                // resolved before it can be compared; what hangs below the third item is the
                // marker.
                if (rt::GCHandleGetTarget(native->parent) != (*items)[2]->get_gameObject())
                    continue;
                ++markers;
                EXPECT_EQ(native->position.z, -2.0f) << "two units behind the raised item";
            }
            EXPECT_EQ(markers, 1);
            // The method addresses the third element directly, so an array of two must end in the
            // runtime's exception and not in a read past its end.
            EXPECT_THROW(m_screen->RaiseThirdItem(rt::NewArray<Transform*>(2)), rt::ManagedException);

            auto* root = gametest::Create<PropController>();
            const char* names[] = {"first", "second"};
            for (const char* name : names)
            {
                auto* effect =
                    static_cast<ParticleSystem*>(gametest::CreateComponent(rt::ClassOf<ParticleSystem>()));
                gametest::Place(effect, name, root);
            }
            // The list is emptied here because earlier calls in this test may have switched
            // objects too, and the comparison below is for the complete sequence.
            switches.clear();
            LevelCompleteScreen::RestartChildObjects(root->get_gameObject());
            // Each child is switched off and on again before the next one is touched. Turning both
            // off first and then both on would contain the same four entries, but in another
            // order, and would fail.
            const std::vector<std::pair<std::string, bool>> want = {
                {"first", false}, {"first", true}, {"second", false}, {"second", true}};
            EXPECT_EQ(switches, want);
        });
}
} // namespace goal_tests

#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/render/level/LevelReference.h"
#include "game/services/AnalyticsEvents.h"

namespace goal_tests
{
// The completion's reports with analytics on: the level-completed, milestone and bonus-level events
// carry the mode identifier; the mode's unlock key is written with its mark; the bonus level's label
// goes into the panel of the session's level set.
class LevelCompleteReports : public LevelComplete
{
protected:
    void SetUp() override
    {
        LevelComplete::SetUp();
        gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true})");
        // The event list is static, so it is dropped here and again in TearDown. The tests compare
        // complete lists and exact counts, and an event left by another test would break them.
        AnalyticsEvents::s_events = nullptr;
        m_session = gametest::Create<GameSession>();
        m_session->m_mode = 10; // the workshop: a fixed mode identifier
        Singleton<GameSession>::s_instance = m_session;
    }
    // The derived fixture clears its own statics first and then lets the base take down the
    // objects they pointed at, which is the reverse of SetUp.
    void TearDown() override
    {
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        AnalyticsEvents::s_events = nullptr;
        LevelComplete::TearDown();
    }
    // The recorded events as "name(key=value,...)" with the keys sorted.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < AnalyticsEvents::Events()->get_Count(); ++i)
        {
            AnalyticsRecord* record = AnalyticsEvents::Events()->get_Item(i);
            std::vector<std::string> pairs;
            // The order of this list makes the text predictable, whatever order the record keeps
            // its parameters in. Parameters outside these three do not appear, so a comparison of
            // the text says nothing about them.
            for (const char* key : {LevelCompleteScreen::kFirstParameter, LevelCompleteScreen::kModeParameter,
                                    LevelCompleteScreen::kRewardParameter})
            {
                rt::String* value = nullptr;
                // A record may carry no parameters at all. It then gives its name with empty
                // brackets, and a parameter that is missing is left out instead of being shown
                // without a value.
                if (record->m_parameters != nullptr &&
                    record->m_parameters->TryGetValue(rt::StringNew(key), &value))
                    pairs.push_back(std::string(key) + "=" + rt::StringToUtf8(value));
            }
            std::string text = rt::StringToUtf8(record->m_name) + "(";
            for (size_t p = 0; p < pairs.size(); ++p)
                text += (p > 0 ? "," : "") + pairs[p];
            out.push_back(text + ")");
        }
        return out;
    }
    GameSession* m_session = nullptr;
};

TEST_F(LevelCompleteReports, SavingWritesTheModesUnlockKeyOnceAndReportsTheCompletion)
{
    Checked(
        [&]
        {
            const std::string mode = game::kIdentifierMode10;
            // The session has no mode settings yet. Saving must cope with that: the completion is
            // still reported, but no unlock key is written.
            m_screen->SaveLevelProgress();
            EXPECT_FALSE(m_screen->m_unlockKeyWritten) << "the mode has no unlock key";
            EXPECT_EQ(Events(), std::vector<std::string>{"level_completed(level=" + mode + ")"});

            m_session->m_modeSettings = rt::NewObject<ModeSettingList>();
            // A setting pairs a mode identifier with the key to write for it. The entry of another
            // mode comes first, so the code has to search for the session's identifier and cannot
            // simply take the first entry.
            m_session->m_modeSettings->m_settings->Add(
                rt::NewObject<ModeSetting>(rt::StringNew("gallery"), rt::StringNew("row1")));
            m_session->m_modeSettings->m_settings->Add(
                rt::NewObject<ModeSetting>(rt::StringNew(mode.c_str()), rt::StringNew("row2")));
            m_screen->SaveLevelProgress();
            EXPECT_TRUE(m_screen->m_unlockKeyWritten);
            EXPECT_TRUE(GameProgress::GetPrefixedFlag(rt::StringNew("row2")));
            EXPECT_FALSE(GameProgress::GetPrefixedFlag(rt::StringNew("row1"))) << "another mode's key";
            // The second save reports the completion again, which makes two events. The unlock key
            // adds none of its own.
            EXPECT_EQ(Events().size(), 2u);

            auto* entry = rt::NewObject<MilestoneEntry>();
            entry->m_key = rt::StringNew("milestones");
            entry->m_tiers->Add(MilestoneTier::Make(21, 8));
            GameProgress::SetLevelFlag(entry->m_key, true);
            m_screen->m_milestones->Add(entry);
            GameProgress::SetInt(rt::StringNew(LevelCompleteScreen::kStoredTotalKey), 21, 1);
            // With a stored total of 21 and one new star the run went from 20 to 21, so the tier
            // at 21 is crossed and its reward of 8 is returned and reported. With 0 new stars the
            // range is empty: the result is 0 and the count stays at three events. The event's
            // level parameter carries the milestone's key, not a level name.
            EXPECT_EQ(m_screen->EvaluateMilestoneReward(1), 8);
            EXPECT_EQ(m_screen->EvaluateMilestoneReward(0), 0) << "nothing crossed, nothing reported";
            EXPECT_EQ(Events().back(), "milestone_reward(level=milestones,mode=" + mode + ",reward=8)");
            EXPECT_EQ(Events().size(), 3u);
        });
}

TEST_F(LevelCompleteReports, TheBonusAnnouncementLabelsThePanelOfTheLevelSet)
{
    Checked(
        [&]
        {
            // Panels of the two special sets and of the others; the level's set is the fifth.
            std::vector<TextMesh*> meshes;
            // The panels are created in the order of the name list, so meshes[i] belongs to name
            // i. Each gets a child called Label, which is where the text is expected to arrive.
            for (const char* name : LevelCompleteScreen::kBonusPanelNames)
            {
                auto* panel = gametest::Create<GameBehaviour>();
                gametest::Place(panel, name, m_screen);
                auto* mesh = static_cast<TextMesh*>(gametest::CreateComponent(rt::ClassOf<TextMesh>()));
                gametest::Place(mesh, "Label", panel);
                meshes.push_back(mesh);
            }
            // Index 7 lies in the second row, slots 5 to 9, whose bonus level is B2. Set 5 has a
            // panel of its own, the second in the list, and the two empty meshes checked below
            // prove that the label went nowhere else.
            m_session->m_episodeIndex = 5;
            m_session->m_levelIndex = 7;
            m_screen->m_bonusUnlocked = true;
            float cursor = 1.0f;
            EXPECT_TRUE(m_screen->SetupUnlockOffer(&cursor));
            EXPECT_EQ(rt::StringToUtf8(m_screen->m_bonusLabel), "B2") << "the second row's bonus level";
            EXPECT_EQ(MeshOf(meshes[1]).text, "B2");
            EXPECT_EQ(MeshOf(meshes[0]).text, "");
            EXPECT_EQ(MeshOf(meshes[2]).text, "");
            // The level parameter is the episode identifier, a space and the label. No episode
            // identifier was set up in this test, so the default one is expected.
            EXPECT_EQ(Events(), std::vector<std::string>{std::string("bonus_level_shown(level=") +
                                                         game::kDefaultEpisodeIdentifier +
                                                         " B2,mode=" + game::kIdentifierMode10 + ")"});

            // Any other set takes the plain panel.
            m_session->m_episodeIndex = 2;
            // Index 12 is in the third row, so the label becomes B3, and set 2 has no panel of its
            // own, so the last mesh receives it. The changed label also shows that the screen
            // works it out again for each announcement.
            m_session->m_levelIndex = 12;
            EXPECT_TRUE(m_screen->SetupUnlockOffer(&cursor));
            EXPECT_EQ(MeshOf(meshes[2]).text, "B3");
        });
}

TEST_F(LevelCompleteReports, TheRunWhoseStarsOpenTheRowsBonusLevelAnnouncesIt)
{
    Checked(
        [&]
        {
            // Levels 1 to 5 of an episode; the fifth opens with four stars of the four before it.
            m_session->m_mode = 4;
            m_session->m_levelKind = 1;
            m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
            for (const char* name : {"E1-1", "E1-2", "E1-3", "E1-4", "E1-5"})
            {
                auto* level = rt::NewObject<LevelReference>();
                level->m_levelName = rt::StringNew(name);
                m_session->m_levels->Add(level);
            }
            // The list holds one star requirement per row of five. Four stars are needed for the
            // first row's bonus level, and the two levels stored below bring one each.
            m_session->m_pageStarRequirements = rt::NewObject<rt::List<int32_t>>();
            m_session->m_pageStarRequirements->Add(4);
            for (const char* name : {"E1-1", "E1-2"})
                GameProgress::SetInt(rt::StringNew((std::string(name) + game::kStarsSuffix).c_str()), 1, 1);

            // The third level's first star leaves the row one short.
            GameBehaviour::s_levelController = m_level;
            m_session->m_gameData = gametest::Create<GameData>();
            // The helper starts the sequence and steps it to its end. The caller must set the
            // level index and the level name first, because the stars are stored under the name
            // while the row follows from the index.
            auto runSequence = [&]
            {
                m_screen->StartSequence();
                for (int i = 0; i < 10; ++i)
                    gametest::StepCoroutines();
            };
            // The third level adds its first star, which makes 1 + 1 + 1 = 3 of the 4 needed, so
            // the bonus level stays closed.
            m_session->m_levelIndex = 2;
            m_session->m_currentLevelName = rt::StringNew("E1-3");
            runSequence();
            EXPECT_FALSE(m_screen->m_bonusUnlocked);
            EXPECT_EQ(m_screen->m_scheduledSteps->get_Count(), 0) << "no follow-up: the rating stamp";

            // The fourth level's star opens it: the announcement of the bonus level takes the time line.
            m_level->SetGameState(LevelState::Building);
            // The screen was not enabled in this test, so the state event is passed to it by hand.
            // This has to happen before the sequence is started again, as a completion is counted
            // once until the level goes back to building.
            m_screen->OnStateEvent(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
            m_screen->m_scheduledSteps->Clear();
            // The fourth level's first star brings the row from 3 to 4 and so meets the
            // requirement in this very run. That change, and not the total alone, sets the bonus
            // flag.
            m_session->m_levelIndex = 3;
            m_session->m_currentLevelName = rt::StringNew("E1-4");
            runSequence();
            EXPECT_TRUE(m_screen->m_bonusUnlocked);
            ASSERT_EQ(m_screen->m_scheduledSteps->get_Count(), 1);
            EXPECT_EQ(m_screen->m_scheduledSteps->get_Item(0)->m_kind, LevelCompleteScreen::kBonusStep);
            EXPECT_EQ(rt::StringToUtf8(m_screen->m_bonusLabel), "B1");

            // Its next run adds nothing new: the level was open already.
            m_screen->OnStateEvent(GameStateChangedEvent{LevelState::Building, LevelState::Completed});
            // The fourth level's star is stored already, so the row had its 4 stars before this
            // run and has 4 after it. The flag must go back to false, or the announcement would
            // return with each replay.
            runSequence();
            EXPECT_FALSE(m_screen->m_bonusUnlocked);
            GameBehaviour::s_levelController = nullptr;
            GameBehaviour::s_gameData = nullptr;
        });
}
} // namespace goal_tests

#include "game/flow/EpisodeRecord.h"
#include "game/ui/GameData.h"

namespace goal_tests
{
TEST_F(LevelCompleteReports, TheSessionsLevelSetReportsItsLastLevelAndThreeStarAchievements)
{
    Checked(
        [&]
        {
            auto* data = gametest::Create<GameData>();
            m_session->m_gameData = data;
            m_session->m_mode = 4;
            m_session->m_levelKind = 1;
            // The return scene's name matches the second record's name, and the episode index set
            // below also points to that record, so both ways of finding the set lead to Harbour.
            m_session->m_returnScene = rt::StringNew("Harbour");
            m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
            const char* names[] = {"H1", "H2", "H3", "H4", "H5"};
            for (const char* name : names)
            {
                auto* level = rt::NewObject<LevelReference>();
                level->m_levelName = rt::StringNew(name);
                m_session->m_levels->Add(level);
            }
            // Another set first: its achievements never count for this level.
            for (const char* set : {"Dock", "Harbour"})
            {
                auto* record = gametest::Create<EpisodeRecord>();
                record->m_name = rt::StringNew(set);
                record->m_levelCount = 5;
                // The three ids are built from the set's name, so a report made for the wrong set
                // would appear under a Dock id, which the loop below checks as well.
                record->m_lastLevelAchievement = rt::StringNew((std::string(set) + "_last").c_str());
                record->m_allStarsAchievement = rt::StringNew((std::string(set) + "_all").c_str());
                record->m_bonusStarsAchievement = rt::StringNew((std::string(set) + "_bonus").c_str());
                data->m_episodes->Add(record);
            }
            m_session->m_episodeIndex = 1;
            auto stars = [&](std::vector<int32_t> values)
            {
                for (size_t i = 0; i < values.size(); ++i)
                    GameProgress::SetInt(rt::StringNew((std::string(names[i]) + game::kStarsSuffix).c_str()),
                                         values[i], 1);
            };
            struct Case
            {
                int32_t levelIndex;
                std::vector<int32_t> stars;
                bool last, all, bonus;
            };
            // With five levels, index 3 is the last ordinary one and index 4 the bonus level. In
            // the first row the bonus level has 1 star, which costs both the all-stars and the
            // bonus achievement. In the second the 2 stars of H2 cost the all-stars one, while the
            // three stars of H5 are enough for the bonus one.
            const Case cases[] = {
                {3, {3, 3, 3, 3, 1}, true, false, false}, // the last ordinary level; the bonus level short
                {2, {3, 2, 3, 3, 3}, false, false, true}, // not the last; only the bonus level has three
                {3, {3, 3, 3, 3, 3}, true, true, true},
            };
            for (const Case& c : cases)
            {
                // The backend is cleared for each case, because a 100 reported by an earlier row
                // would otherwise hide that this row reports nothing.
                m_achievements.backend->Clear();
                m_session->m_levelIndex = c.levelIndex;
                stars(c.stars);
                LevelCompleteScreen::ReportLevelSetAchievements(m_achievements.manager);
                EXPECT_EQ(Reported("Harbour_last"), c.last ? 100.0f : 0.0f) << c.levelIndex;
                EXPECT_EQ(Reported("Harbour_all"), c.all ? 100.0f : 0.0f) << c.levelIndex;
                EXPECT_EQ(Reported("Harbour_bonus"), c.bonus ? 100.0f : 0.0f) << c.levelIndex;
                EXPECT_EQ(Reported("Dock_last") + Reported("Dock_all") + Reported("Dock_bonus"), 0.0f);
            }

            // A record without achievement ids reports nothing.
            data->m_episodes->get_Item(1)->m_lastLevelAchievement = nullptr;
            m_achievements.backend->Clear();
            LevelCompleteScreen::ReportLevelSetAchievements(m_achievements.manager);
            EXPECT_EQ(Reported("Harbour_last"), 0.0f);
            EXPECT_EQ(Reported("Harbour_all"), 100.0f);
        });
}
} // namespace goal_tests

#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/SceneLoader.h"

namespace goal_tests
{
// The next-step panel under the result panel root: which panel shows for the session's place in its
// set, and the scene offer's binding, progress mark and move toward the viewer.
class NextStepPanel : public LevelCompleteReports
{
protected:
    void SetUp() override
    {
        LevelCompleteReports::SetUp();
        // The offer panel is moved along the forward axis. Identity rotation makes that the z
        // axis, so the move can be read from the panel's z position alone.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
            [](Transform*, Quaternion* q) {
                *q = Quaternion{0, 0, 0, 1};
            });
        Checked(
            [&]
            {
                auto* root = gametest::Create<GameBehaviour>();
                m_screen->m_resultPanelRoot = root->get_gameObject();
                // The panels are created in the order of the name list, so an index into m_panels
                // can be compared directly with the screen's panel constants. Each name carries
                // the common prefix, as the screen looks them up below the root.
                for (const char* name : LevelCompleteScreen::kNextStepPanelNames)
                {
                    auto* panel = gametest::Create<GameBehaviour>();
                    gametest::Place(
                        panel, (std::string(LevelCompleteScreen::kNextStepPanelPrefix) + name).c_str(), root);
                    m_panels.push_back(panel->get_gameObject());
                }
                m_offerButton = gametest::Create<PressButton>();
                // The button sits in the second panel, the one whose binding and position the
                // tests read as the scene offer's.
                gametest::Place(m_offerButton, "Button", m_panels[1]->get_transform());
                m_session->m_mode = 4;
                m_session->m_levelKind = 1;
                m_session->m_episodeSceneB = rt::StringNew("EndScene");
                m_session->m_episodeSceneC = rt::StringNew("SecondScene");
                m_session->m_currentLevelName = rt::StringNew("E1");
            });
    }
    // Builds a set of the given size with the names E1-1, E1-2 and so on, replacing the one
    // before. The current level's name is set apart from this and stays E1.
    void Levels(int32_t count)
    {
        m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
        for (int32_t i = 0; i < count; ++i)
        {
            auto* level = rt::NewObject<LevelReference>();
            level->m_levelName = rt::StringNew(("E1-" + std::to_string(i + 1)).c_str());
            m_session->m_levels->Add(level);
        }
    }
    // Returns the index of the one active panel, -1 when none is active and -2 when there are two
    // or more. A second panel left on by mistake therefore fails the comparison and cannot pass
    // for the right one.
    int32_t ShownPanel()
    {
        int32_t shown = -1;
        for (size_t j = 0; j < m_panels.size(); ++j)
            if (m_panels[j]->get_activeSelf())
                shown = shown == -1 ? static_cast<int32_t>(j) : -2;
        return shown;
    }
    static int32_t Offered(const char* scene)
    {
        return GameProgress::GetInt(
            rt::StringNew((std::string(scene) + LevelCompleteScreen::kSceneOfferedSuffix).c_str()), 0, 1,
            nullptr);
    }
    std::vector<GameObject*> m_panels;
    PressButton* m_offerButton = nullptr;
};

TEST_F(NextStepPanel, ThePanelFollowsTheSessionsPlaceInItsSet)
{
    struct Case
    {
        int32_t levels, index, sub;
        bool option8;
        int32_t stars;
        int32_t shown;       // -1: none
        const char* member;  // the offer button's binding, null when unbound
        const char* offered; // the scene marked as offered, null when none
        float z;             // the offer panel's position along the forward axis
    };
    // In a set of 16, index 2 leads to the next level and index 4 is a bonus slot that ends the
    // row. Index 14 offers the end scene and index 13 with sub 5 the second scene. With option 8
    // on, two stars are too few: the button is already bound, but the panel stays hidden, unmarked
    // and at z = 0. Three stars show it, mark the scene and move it to -8.
    const Case cases[] = {
        {16, 2, 0, false, 0, LevelCompleteScreen::kNextLevelPanel, nullptr, nullptr, 0.0f},
        {16, 4, 0, false, 0, LevelCompleteScreen::kSetEndPanel, nullptr, nullptr, 0.0f}, // a bonus slot
        {16, 14, 0, false, 0, LevelCompleteScreen::kSceneOfferPanel, "OnEndScenePressed", "EndScene", -8.0f},
        {16, 13, 5, false, 0, LevelCompleteScreen::kSceneOfferPanel, "OnSecondScenePressed", "SecondScene",
         -8.0f},
        {10, 8, 0, false, 0, -1, nullptr, nullptr, 0.0f}, // a short set hides the offer
        {16, 14, 0, true, 2, -1, "OnEndScenePressed", nullptr, 0.0f},
        {16, 14, 0, true, 3, LevelCompleteScreen::kSceneOfferPanel, "OnEndScenePressed", "EndScene", -8.0f},
    };
    for (const Case& c : cases)
    {
        // The trace names the row in any failure inside this iteration, which the expectations
        // themselves do not do.
        SCOPED_TRACE(std::to_string(c.levels) + " levels, index " + std::to_string(c.index) + ", sub " +
                     std::to_string(c.sub) +
                     (c.option8 ? ", option 8, stars " + std::to_string(c.stars) : ""));
        Checked(
            [&]
            {
                gametest::InstallBuildConfig(c.option8 ? R"({"appVersion":"1.4.0","option08":true})"
                                                       : R"({"appVersion":"1.4.0"})");
                // The offered marks are written to the store by the cases themselves, so both are
                // reset before each row. The sum checked below would otherwise include marks from
                // earlier rows.
                GameProgress::SetInt(rt::StringNew("EndScene_offered"), 0, 1);
                GameProgress::SetInt(rt::StringNew("SecondScene_offered"), 0, 1);
                GameProgress::SetInt(rt::StringNew((std::string("E1") + game::kStarsSuffix).c_str()), c.stars,
                                     1);
                Levels(c.levels);
                m_session->m_levelIndex = c.index;
                m_session->m_episodeIndex = c.sub;
                // A new, empty reference removes the binding of the row before, so an unbound
                // button reads as the empty string. The panel's position is reset for the same
                // reason, because a move of -8 would carry over.
                m_offerButton->m_action = rt::NewObject<MethodReference>();
                m_panels[1]->get_transform()->set_position(Vector3{0, 0, 0});
                m_screen->SetupNextStepPanel();
                EXPECT_EQ(ShownPanel(), c.shown);
                MethodReference* action = m_offerButton->get_Target();
                EXPECT_EQ(action->get_MethodName() ? rt::StringToUtf8(action->get_MethodName()) : "",
                          c.member ? c.member : "");
                // Each mark is 0 or 1, so the sum shows that at most one scene was marked, and the
                // check that follows shows that it was the right one.
                EXPECT_EQ(Offered("EndScene") + Offered("SecondScene"), c.offered ? 1 : 0);
                if (c.offered != nullptr)
                {
                    EXPECT_EQ(Offered(c.offered), 1);
                }
                EXPECT_FLOAT_EQ(gametest::NativeOf(m_panels[1])->position.z, c.z);
            });
    }
}

TEST_F(NextStepPanel, ShowingTheScreenSetsUpThePanel)
{
    Checked(
        [&]
        {
            Levels(16);
            m_session->m_levelIndex = 2;
            // The panel is not set up by hand here. Seeing the next-level panel proves that Show
            // itself calls the set-up.
            m_screen->Show();
            EXPECT_EQ(ShownPanel(), LevelCompleteScreen::kNextLevelPanel);
        });
}

// The bonus panel's button, bound by the announcement, plays the bonus level when pressed: the
// method reference calls the screen's member with the level's name through the runtime.
TEST_F(LevelCompleteReports, TheBonusPanelsButtonPlaysTheBonusLevel)
{
    // Both instance pointers are static. They are cleared before the objects are created and again
    // at the end, together with the loading flag, so that neither an earlier nor a later test sees
    // this test's loader.
    InputLockRegistry::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    Checked(
        [&]
        {
            auto* input = gametest::Create<InputLockRegistry>();
            input->set_InputEnabled(1);
            auto* loader = gametest::Create<SceneLoader>();
            loader->Awake();
            auto* panel = gametest::Create<GameBehaviour>();
            gametest::Place(panel, LevelCompleteScreen::kBonusPanelNames[2], m_screen);
            auto* button = gametest::Create<PressButton>();
            gametest::Place(button, "Play", panel);
            m_session->m_mode = 4;
            m_session->m_levelKind = 1;
            m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
            for (const char* name : {"E1-1", "E1-2", "E1-3", "E1-4", "E1-5"})
            {
                auto* level = rt::NewObject<LevelReference>();
                level->m_levelName = rt::StringNew(name);
                m_session->m_levels->Add(level);
            }
            // Index 3 lies in the first row, whose bonus slot is index 4. The announcement
            // therefore binds the button with the fifth name, E1-5, as its argument, and pressing
            // it moves the session from index 3 to 4.
            m_session->m_levelIndex = 3;
            m_screen->m_bonusUnlocked = true;
            float cursor = 0.0f;
            ASSERT_TRUE(m_screen->SetupUnlockOffer(&cursor));
            EXPECT_EQ(rt::StringToUtf8(button->get_Target()->GetArgument<rt::String*>(0)), "E1-5");
            button->Activate();
            EXPECT_EQ(m_session->get_LevelIndex(), 4);
            EXPECT_EQ(rt::StringToUtf8(m_session->GetCurrentLevelName()), "E1-5");
            // The press has to do both: select the level in the session and start the loader. The
            // checks above cover the first and this one the second.
            EXPECT_TRUE(SceneLoader::get_IsLoading());
        });
    SceneLoader::s_isLoading = false;
    InputLockRegistry::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
}

// The unlock announcement's panel button goes to the level list: back to the session's return scene.
TEST_F(LevelCompleteReports, TheUnlockAnnouncementsButtonOpensTheLevelList)
{
    InputLockRegistry::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    Checked(
        [&]
        {
            auto* input = gametest::Create<InputLockRegistry>();
            input->set_InputEnabled(1);
            auto* loader = gametest::Create<SceneLoader>();
            loader->Awake();
            auto* panel = gametest::Create<GameBehaviour>();
            gametest::Place(panel, LevelCompleteScreen::kUnlockPanelName, m_screen);
            auto* button = gametest::Create<PressButton>();
            gametest::Place(button, "Open", panel);
            m_session->m_returnScene = rt::StringNew("LevelSelect");
            // The other announcement conditions keep their default values, so the unlock is the
            // first that applies. The order matters, because a bonus, milestone or record would be
            // taken before it.
            m_screen->m_unlockKeyWritten = true;
            float cursor = 0.0f;
            ASSERT_TRUE(m_screen->SetupUnlockOffer(&cursor));
            EXPECT_EQ(rt::StringToUtf8(button->get_Target()->get_MethodName()), "OpenLevelList");
            EXPECT_EQ(cursor, 0.0f) << "the announcement keeps the cursor";
            button->Activate();
            EXPECT_TRUE(SceneLoader::get_IsLoading());
            EXPECT_EQ(rt::StringToUtf8(loader->m_sceneName), "LevelSelect");
        });
    SceneLoader::s_isLoading = false;
    InputLockRegistry::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
}
} // namespace goal_tests

#include "engine/scripting/api/core/Resources.h"
#include "game/flow/AssetBundleManager.h"
#include "game/level/results/PromoPanelHost.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/DialogWindow.h"

namespace goal_tests
{
// The results screen's actions that leave for a level, a recording or the promotion panel.
class ResultsActions : public LevelCompleteReports
{
protected:
    void SetUp() override
    {
        LevelCompleteReports::SetUp();
        InputLockRegistry::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        AnalyticsEvents::s_sharedParameters = nullptr;
        // The bundle catalogue is static, so the existing one is saved and restored in TearDown.
        // The test works on an empty catalogue with a single entry, which it can mark as loaded or
        // not.
        m_savedEntries = GameAssetBundleManager::s_entries;
        GameAssetBundleManager::s_entries = rt::NewObject<BundleCatalogue>();
        Checked(
            [&]
            {
                auto* input = gametest::Create<InputLockRegistry>();
                input->set_InputEnabled(1);
                auto* loader = gametest::Create<SceneLoader>();
                loader->Awake();
                m_session->m_mode = 4;
                m_session->m_levelKind = 1;
                m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
                for (const char* name : {"E1-1", "E1-2", "E1-3"})
                {
                    auto* level = rt::NewObject<LevelReference>();
                    level->m_levelName = rt::StringNew(name);
                    m_session->m_levels->Add(level);
                }
                // The entry is registered under the same name that it carries, the bundle that
                // levels depend on. It has no bundle attached yet, so it counts as not loaded
                // until MarkLoaded is called.
                m_entry = rt::NewObject<BundleEntry>();
                m_entry->Ctor(rt::StringNew(""), rt::StringNew(LevelCompleteScreen::kLevelBundle), 0,
                              rt::StringNew(""));
                GameAssetBundleManager::s_entries->set_Item(rt::StringNew(LevelCompleteScreen::kLevelBundle),
                                                        m_entry);
            });
    }
    // The recorder's flags and the loader's state are static and are reset here, so a test that
    // stops half-way does not pass them on. The base class comes last, since the objects behind
    // these pointers are its concern.
    void TearDown() override
    {
        GameAssetBundleManager::s_entries = m_savedEntries;
        AnalyticsEvents::s_sharedParameters = nullptr;
        SceneLoader::s_isLoading = false;
        InputLockRegistry::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<PromoPanelHost>::s_instance = nullptr;
        GameBehaviour::s_levelController = nullptr;
        ReplayRecording::s_supported = false;
        ReplayRecording::s_hasLastRecording = false;
        ReplayRecording::s_playbacks = 0;
        LevelCompleteReports::TearDown();
    }
    // Attaching any bundle object is what makes the entry count as loaded; no file is read.
    void MarkLoaded()
    {
        m_entry->set_Bundle(rt::As<TorvoEngine::AssetBundle>(gametest::CreateAsset(
            rt::ClassOf<TorvoEngine::AssetBundle>(), LevelCompleteScreen::kLevelBundle)));
    }
    bool Opened(const char* level) const
    {
        // Both conditions are needed: the session could have changed its level without a load
        // starting, and a load could have started for another level.
        return SceneLoader::get_IsLoading() && rt::StringToUtf8(m_session->GetCurrentLevelName()) == level;
    }
    BundleEntry* m_entry = nullptr;
    BundleCatalogue* m_savedEntries = nullptr;
};

TEST_F(ResultsActions, ALevelOpensWhenTheLevelsBundleIsLoadedAndNotBefore)
{
    Checked(
        [&]
        {
            // Loaded already: the level opens in the same call, after the action's report.
            MarkLoaded();
            m_screen->OpenLevelWhenReady(rt::StringNew("E1-2"));
            EXPECT_TRUE(Opened("E1-2"));
            ASSERT_EQ(AnalyticsEvents::Events()->get_Count(), 1);
            EXPECT_EQ(rt::StringToUtf8(AnalyticsEvents::Events()->get_Item(0)->m_name),
                      LevelCompleteScreen::kActionEvent);
        });
    Checked(
        [&]
        {
            // Not loaded: the screen polls every frame and opens on the first frame after the bundle loads.
            SceneLoader::s_isLoading = false;
            m_entry->set_Bundle(nullptr);
            m_screen->OpenLevelWhenReady(rt::StringNew("E1-3"));
            for (int frame = 0; frame < 5; ++frame)
                gametest::AdvanceFrame();
            EXPECT_FALSE(SceneLoader::get_IsLoading());
            MarkLoaded();
            // Attaching the bundle does not open the level by itself. The waiting screen notices
            // it on its next poll, which is why one more frame is needed.
            EXPECT_FALSE(SceneLoader::get_IsLoading());
            gametest::AdvanceFrame();
            EXPECT_TRUE(Opened("E1-3"));
        });
}

TEST_F(ResultsActions, TheStarReportSendsThePartSummaryAndKeepsTheStarsForTheSession)
{
    Checked(
        [&]
        {
            GameBehaviour::s_levelController = m_level;
            // Two parts are placed on the built vehicle, and the summary sent with the report must
            // be that of this vehicle; the search for "2 parts" also rules out an empty summary
            // that would match itself.
            PutProto(0, 10);
            PutProto(1, 22);
            m_level->set_TimerValue(12.5f);
            LevelCompleteScreen::ReportStars(rt::StringNew("level"), rt::StringNew("+first"));
            ASSERT_EQ(AnalyticsEvents::Events()->get_Count(), 1);
            AnalyticsParameters* sent = AnalyticsEvents::Events()->get_Item(0)->m_parameters;
            auto value = [](AnalyticsParameters* p, const char* key)
            {
                rt::String* v = nullptr;
                return p != nullptr && p->TryGetValue(rt::StringNew(key), &v) ? rt::StringToUtf8(v)
                                                                              : "<none>";
            };
            EXPECT_EQ(value(sent, LevelCompleteScreen::kContraptionKey),
                      rt::StringToUtf8(m_proto->GetSummaryText()));
            EXPECT_NE(value(sent, LevelCompleteScreen::kContraptionKey).find("2 parts"), std::string::npos);
            EXPECT_EQ(value(sent, LevelCompleteScreen::kHeldStarsKey), "level");
            EXPECT_EQ(value(sent, LevelCompleteScreen::kNewStarsKey), "+first");
            EXPECT_EQ(value(sent, LevelCompleteScreen::kTimeKey), "12.5");
            // The two star texts are also kept in the shared parameters, which outlast the single
            // event. The summary and the time are checked in the event alone.
            AnalyticsParameters* session = AnalyticsEvents::get_SharedParameters();
            EXPECT_EQ(value(session, LevelCompleteScreen::kHeldStarsKey), "level");
            EXPECT_EQ(value(session, LevelCompleteScreen::kNewStarsKey), "+first");
        });
    Checked(
        [&]
        {
            // Analytics off: no report and the session's values stay as they were.
            gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":false})");
            // The first half filled both statics, so they are emptied before the call. The last
            // check reads the field itself and not the getter used above, so it sees exactly
            // whether anything was stored.
            AnalyticsEvents::s_events = nullptr;
            AnalyticsEvents::s_sharedParameters = nullptr;
            LevelCompleteScreen::ReportStars(rt::StringNew("level+first"), rt::StringNew("+second"));
            EXPECT_EQ(AnalyticsEvents::Events()->get_Count(), 0);
            EXPECT_EQ(AnalyticsEvents::s_sharedParameters, nullptr);
        });
}

TEST_F(ResultsActions, TheReplayButtonPlaysTheLastRecordingOnlyWhenThereIsOne)
{
    Checked(
        [&]
        {
            // The recorder's state is process-wide: an earlier test may have left a recording behind.
            ReplayRecording::s_supported = true;
            ReplayRecording::s_hasLastRecording = false;
            ReplayRecording::s_playbacks = 0;
            // The recorder is supported but has nothing recorded, so the press must do nothing.
            // The flag set after it is the one difference between this call and the next, which
            // plays once.
            m_screen->PlayLastRecording();
            EXPECT_EQ(ReplayRecording::s_playbacks, 0);
            ReplayRecording::s_hasLastRecording = true;
            m_screen->PlayLastRecording();
            EXPECT_EQ(ReplayRecording::s_playbacks, 1);
            ReplayRecording::s_supported = ReplayRecording::s_hasLastRecording = false;
            ReplayRecording::s_playbacks = 0;
        });
}

TEST_F(ResultsActions, ThePromotionPanelOpensInFrontOfTheCameraInABuildThatSells)
{
    Checked(
        [&]
        {
            static GameObject* s_anchor = nullptr;
            auto* camera = gametest::Create<GameBehaviour>();
            s_anchor = camera->get_gameObject();
            // The lookup by tag answers with the camera for the anchor tag alone, so the panel can
            // be placed only if the host asks for that tag. The static pointer is there because
            // the lambda has no captures.
            gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
                [](rt::String* tag) -> GameObject*
                { return rt::StringToUtf8(tag) == PromoPanelHost::kAnchorTag ? s_anchor : nullptr; });
            gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>(
                [](Transform* t, Quaternion* q) { *q = gametest::NativeOf(t->get_gameObject())->rotation; });
            camera->get_transform()->set_position(Vector3{1, 2, -10});
            auto* host = gametest::Create<PromoPanelHost>();
            host->Awake();
            host->m_panel = gametest::Create<DialogWindow>();
            host->m_panel->get_gameObject()->SetActive(false);

            // The option is off, so the call must leave the panel closed and its object inactive.
            // The same call succeeds after the next configuration, with nothing else changed.
            gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","option07":false})");
            m_screen->OpenPromoPanel();
            EXPECT_FALSE(host->m_panel->get_IsOpen());
            EXPECT_FALSE(gametest::NativeOf(host->m_panel->get_gameObject())->active);

            gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","option07":true})");
            m_screen->OpenPromoPanel();
            EXPECT_TRUE(host->m_panel->get_IsOpen());
            EXPECT_TRUE(gametest::NativeOf(host->m_panel->get_gameObject())->active);
            // The camera is at (1, 2, -10) and looks along z, so the panel stands 5 units in front
            // of it: -10 + 5 = -5, with x and y unchanged.
            const Vector3 at = host->m_panel->get_transform()->get_position();
            EXPECT_FLOAT_EQ(at.x, 1.0f);
            EXPECT_FLOAT_EQ(at.y, 2.0f);
            EXPECT_FLOAT_EQ(at.z, -5.0f);

            // A disabled host keeps its panel hidden.
            host->m_panel->Close();
            // The panel was closed first and the option is still on, so the disabled host is the
            // one reason left for the panel to stay shut. The ASSERT makes sure that the flag set
            // on the engine side is really visible through the component.
            gametest::NativeOf(host)->enabled = false;
            ASSERT_FALSE(host->get_enabled());
            m_screen->OpenPromoPanel();
            EXPECT_FALSE(host->m_panel->get_IsOpen());
            EXPECT_FALSE(gametest::NativeOf(host->m_panel->get_gameObject())->active);
        });
}
} // namespace goal_tests
