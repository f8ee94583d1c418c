// Level features: their answers per frame, the group toggles, the running kinds and connectivity, parts
// that name a level feature, and the props switched on inside the build area.
#include <gtest/gtest.h>

#include "game/level/tests/LevelTestFixture.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/ServerClockTestSetup.h"

namespace level_tests
{
// Checks what FeatureAvailability answers for numbered features while the level state, running
// vehicle, recorder, live event or clock behind them changes. Most tests wake a registry, alter
// one source, then either ask Evaluate directly or call Update and look at what handlers and
// toggles received. The registry instance and several sources are statics that outlive a test, so
// each test puts back the ones it changed. The last two tests need no registry: one covers parts
// that receive a LevelFeature, the other props inside a saved area. g_features holds the answers
// delivered to FeatureWatcher, in order, as (feature, available).
std::vector<std::pair<int32_t, bool>> g_features;
// Derives from rt::Object so that it can be the target of a runtime delegate; the first test
// registers the class and its method with the runtime.
struct FeatureWatcher : rt::Object
{
    void OnChanged(int32_t id, bool available) { g_features.push_back({id, available}); }
};

TEST_F(LevelTest, FeaturesAnswerAtOnceThenOncePerFrameOnChangeUntilUnregistered)
{
    UseMode<RecordingMode>();
    // The class is registered once per process, even if the test body runs again, as with a
    // repeated test run.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<FeatureWatcher>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "FeatureWatcher")
            .TORVO_RT_METHOD(FeatureWatcher, OnChanged);
    }
    auto* registry = gametest::Create<FeatureAvailability>();
    g_features.clear();
    Checked(
        [&]
        {
            registry->Awake();
            auto* watcher = rt::NewObject<FeatureWatcher>();
            // The same handler is kept for Unregister further down.
            auto* handler = rt::NewDelegate<FeatureChangedHandler, &FeatureWatcher::OnChanged>(watcher);
            m_level->set_GameState(LevelState::Building);
            registry->Register(handler, 4);
            EXPECT_EQ(g_features, (std::vector<std::pair<int32_t, bool>>{{4, false}})) << "answered at once";

            // Setting the state tells no handler by itself. Update compares the present answer
            // with the last one given, and here both are false, so the count stays at 1.
            m_level->set_GameState(LevelState::RunPaused);
            m_level->set_GameState(LevelState::Building);
            registry->Update();
            EXPECT_EQ(g_features.size(), 1u) << "a flip and back within one frame is seen by nobody";

            // The first Update reports the change to true; the second finds nothing new, so the
            // list has two entries and not three.
            m_level->set_GameState(LevelState::RunPaused);
            registry->Update();
            registry->Update();
            EXPECT_EQ(g_features, (std::vector<std::pair<int32_t, bool>>{{4, false}, {4, true}}));

            registry->Unregister(handler, 4);
            // Feature 4 turns false again here, which would add a third entry if the handler were
            // still registered.
            m_level->set_GameState(LevelState::Building);
            registry->Update();
            EXPECT_EQ(g_features.size(), 2u);
            // Evaluate answers for features that nobody has registered for.
            EXPECT_TRUE(registry->Evaluate(3));
            EXPECT_FALSE(registry->Evaluate(6));
        });
    // Id 0 is refused with a managed exception.
    auto* watcher = rt::NewObject<FeatureWatcher>();
    EXPECT_THROW(
        registry->Register(rt::NewDelegate<FeatureChangedHandler, &FeatureWatcher::OnChanged>(watcher), 0),
        rt::ManagedException);
    registry->OnDestroy();
    // The static would otherwise still point to this test's registry when the next test starts.
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

// Feature 3 is always available and feature 4 only while the run is paused (see the test above).
TEST_F(LevelTest, AGroupToggleShowsItsObjectOnlyWhileEveryConditionHolds)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    Checked(
        [&]
        {
            registry->Awake();
            m_level->set_GameState(LevelState::Building);
            struct Case
            {
                // Each pair is a feature and an invert flag: {4, false} holds while feature 4 is
                // available, {4, true} while it is not.
                std::vector<std::pair<int32_t, bool>> conditions;
                bool whileBuilding, whilePaused;
            };
            // While building, feature 3 is available and 4 is not; while paused both are. So {3,
            // false} with {4, true} shows the object only while building, and {3, true} can never
            // hold, which hides it in both states. With no conditions, nothing fails and the
            // object is shown.
            const Case cases[] = {
                {{{3, false}, {4, false}}, false, true},
                {{{3, false}, {4, true}}, true, false},
                {{{3, true}, {4, false}}, false, false},
                {{}, true, true},
            };
            for (const Case& c : cases)
            {
                auto* toggle = gametest::Create<FeatureGroupToggle>();
                toggle->m_setActive = true;
                toggle->m_features =
                    rt::NewArray<FeatureCondition*>(static_cast<int32_t>(c.conditions.size()));
                for (size_t i = 0; i < c.conditions.size(); ++i)
                    (*toggle->m_features)[static_cast<int32_t>(i)] =
                        FeatureCondition::Make(c.conditions[i].first, c.conditions[i].second);
                // Brings the registry's remembered answers to the building state before the toggle
                // registers, so every case starts alike.
                m_level->set_GameState(LevelState::Building);
                registry->Update();
                // Applied at the start whatever it showed before.
                gametest::NativeOf(toggle->get_gameObject())->active = !c.whileBuilding;
                toggle->Start();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whileBuilding) << c.conditions.size();
                m_level->set_GameState(LevelState::RunPaused);
                // The toggle hears of the new state through this Update, not from set_GameState.
                registry->Update();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whilePaused) << c.conditions.size();
                // Unregistered, it no longer follows the registry.
                toggle->OnDestroy();
                // In the first two cases a toggle that still listened would flip back here. The
                // other two expect the same value in both states, so they can't show the
                // difference.
                m_level->set_GameState(LevelState::Building);
                registry->Update();
                EXPECT_EQ(toggle->get_gameObject()->get_activeSelf(), c.whilePaused) << c.conditions.size();
            }
        });
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

// Feature 2 needs a running copy with a running action and parts of more than one kind reporting
// theirs; feature 27 a recording client that is supported (as the checks were built) and idle.
TEST_F(LevelTest, TheRunningKindsAndTheIdleRecorderFeaturesFollowTheirSources)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    struct Case
    {
        const char* name;
        bool running;
        int32_t actions;
        std::vector<std::pair<int32_t, int32_t>> counts; // (key, count at index 0)
        bool supported, recording, paused;
        // Expected answers for features 2 and 27. Feature 25 has no column of its own, as it must
        // equal supported.
        bool runningKinds, idleRecorder;
    } cases[] = {
        {"no running copy", false, 1, {{1, 1}, {2, 1}}, false, false, false, false, false},
        {"two kinds in action", true, 1, {{1, 1}, {2, 1}}, true, false, false, true, true},
        {"no running action", true, 0, {{1, 1}, {2, 1}}, true, true, false, false, false},
        {"one kind only", true, 2, {{1, 2}}, true, false, true, false, false},
        {"a kind whose action ended", true, 1, {{1, 1}, {2, 0}}, false, false, false, false, false},
    };
    Checked(
        [&]
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Set before Awake, because the checks take the recorder's support at the time
                // they are built. Feature 27 then needs support with neither recording nor pause:
                // the third case fails on recording, the fourth on the pause.
                ReplayRecording::s_supported = c.supported;
                ReplayRecording::s_recording = c.recording;
                ReplayRecording::s_paused = c.paused;
                // Each case builds the checks anew with its own support value. Evaluate is still
                // expected to answer after OnDestroy.
                registry->Awake();
                registry->OnDestroy();
                Contraption* running = nullptr;
                if (c.running)
                {
                    running = gametest::Create<Contraption>();
                    running->m_runningActionCount = c.actions;
                    // An ended kind is counted up first and down in the second loop: {2, 0} goes
                    // to 1 and back to 0. Its key has then been used but has no active part, so
                    // only one kind remains and feature 2 is false. The count of 2 under a single
                    // key shows that kinds matter, not the number of parts.
                    for (auto [key, count] : c.counts)
                        running->AddActiveCount(key, 0, count == 0 ? 1 : count);
                    for (auto [key, count] : c.counts)
                        if (count == 0)
                            running->AddActiveCount(key, 0, -1);
                }
                // Also run with null, which removes the previous case's copy from the mode data.
                m_level->get_GameModeData()->set_ContraptionRunning(running);
                EXPECT_EQ(registry->Evaluate(2), c.runningKinds);
                EXPECT_EQ(registry->Evaluate(27), c.idleRecorder);
                EXPECT_EQ(registry->Evaluate(25), c.supported);
            }
        });
    ReplayRecording::s_supported = ReplayRecording::s_recording = ReplayRecording::s_paused = false;
    m_level->get_GameModeData()->set_ContraptionRunning(nullptr);
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

TEST_F(LevelTest, TheConnectivityFeatureFollowsTheReachabilityCheckersFlag)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    Checked(
        [&]
        {
            registry->Awake();
            EXPECT_FALSE(registry->Evaluate(38)) << "no checker";
            auto* checker = gametest::Create<InternetReachability>();
            InternetReachability::s_instance = checker;
            // Going up and down again with no Update in between shows that the flag is read at
            // each call and no answer is kept.
            for (bool reachable : {false, true, false})
            {
                checker->m_isConnected = reachable;
                EXPECT_EQ(registry->Evaluate(38), reachable);
            }
            // The flag is left true before the checker is destroyed, so the false answer can only
            // come from the object being gone; s_instance still points to it.
            checker->m_isConnected = true;
            gametest::Destroy(checker);
            EXPECT_FALSE(registry->Evaluate(38)) << "a destroyed checker";
        });
    InternetReachability::s_instance = nullptr;
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}
// Feature 36: the recorder holds a recording to play back; 40: the day's live event runs with every item
// finished; 42: the session timers' server date is in December (1 Dec 2026 and 30 Nov 2026, 23:59:59
// UTC, the clock's own seconds).
TEST_F(LevelTest, TheRecordingLiveEventAndDecemberFeaturesFollowTheirServices)
{
    UseMode<RecordingMode>();
    auto* registry = gametest::Create<FeatureAvailability>();
    Checked(
        [&]
        {
            registry->Awake();
            EXPECT_FALSE(registry->Evaluate(40)) << "no live event";
            EXPECT_FALSE(registry->Evaluate(42)) << "no session timers";
            auto* daily = gametest::Create<DailyChallenge>();
            Singleton<DailyChallenge>::s_instance = daily;
            // An instance alone is not enough; m_initialized and the finished items come next.
            EXPECT_FALSE(registry->Evaluate(40)) << "not running yet";
            daily->m_initialized = true;
            daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
            // Marks the first done items as completed: 0, 1 and 2 of 3 give false, 3 of 3 gives
            // true.
            for (int32_t done = 0; done <= 3; ++done)
            {
                for (int32_t i = 0; i < 3; ++i)
                    daily->m_challenges->Data()[i].completed = i < done;
                EXPECT_EQ(registry->Evaluate(40), done == 3) << done << " finished";
            }
            struct Case
            {
                int32_t seconds;
                // The last two values are the other end of the month: 1798761599 is 31 Dec 2026,
                // 23:59:59 UTC, and one second later it is January 2027.
                bool december;
            } cases[] = {{1796083200, true}, {1796083199, false}, {1798761599, true}, {1798761600, false}};
            for (const Case& c : cases)
            {
                gametest::SyncServerClock(c.seconds);
                EXPECT_EQ(registry->Evaluate(42), c.december) << c.seconds;
            }
        });
    gametest::ClearServerClock();
    Singleton<DailyChallenge>::s_instance = nullptr;
    // Feature 36: the recorder can play back a recording it holds (not while it records).
    struct RecorderCase
    {
        // Each of the first three rows breaks one condition: no support, no recording held, or a
        // recording in progress. Only the last row meets them all.
        bool supported, hasRecording, recording, available;
    } recorder[] = {{false, true, false, false},
                    {true, false, false, false},
                    {true, true, true, false},
                    {true, true, false, true}};
    for (const RecorderCase& c : recorder)
    {
        // These change after Awake, and the same registry must answer both false and true, so
        // feature 36 reads support at each call and not when the checks are built, as feature 27
        // does.
        ReplayRecording::s_supported = c.supported;
        ReplayRecording::s_hasLastRecording = c.hasRecording;
        ReplayRecording::s_recording = c.recording;
        EXPECT_EQ(registry->Evaluate(36), c.available) << c.supported << c.hasRecording << c.recording;
    }
    ReplayRecording::s_supported = ReplayRecording::s_hasLastRecording = ReplayRecording::s_recording = false;
    registry->OnDestroy();
    Singleton<FeatureAvailability>::s_instance = nullptr;
}

TEST_F(LevelTest, APartNamingTheLevelFeatureGetsItSetUpWhenTheLevelStarts)
{
    Checked(
        [&]
        {
            // Both parts come from the same template number and share the "Other" entry, so the
            // keyword is the only difference between them.
            BasePart* named = PartTemplate(5);
            named->m_features = rt::NewList<rt::String*>();
            named->m_features->Add(rt::StringNew(BasePart::kLevelFeatureKeyword));
            named->m_features->Add(rt::StringNew("Other"));
            BasePart* plain = PartTemplate(5);
            plain->m_features = rt::NewList<rt::String*>();
            plain->m_features->Add(rt::StringNew("Other"));
            // Outside a level nothing is added.
            GameBehaviour::s_levelController = nullptr;
            // This call must leave nothing behind that blocks the next one: the same part gets its
            // feature once a level is set.
            named->OnLevelStarted();
            EXPECT_EQ(named->GetComponent<LevelFeature>(), nullptr);
            GameBehaviour::s_levelController = m_level;
            named->OnLevelStarted();
            plain->OnLevelStarted();
            // Cleared before the assertions, because a failed ASSERT_NE leaves the lambda at once
            // and would skip a later reset.
            GameBehaviour::s_levelController = nullptr;
            LevelFeature* feature = named->GetComponent<LevelFeature>();
            ASSERT_NE(feature, nullptr);
            // The feature is not just added: its setup has already run by the time OnLevelStarted
            // returns.
            EXPECT_TRUE(feature->get_Initialized());
            EXPECT_EQ(plain->GetComponent<LevelFeature>(), nullptr);
        });
}
// A saved area belongs to its scene: building there switches on the props standing inside it (edges
// included) and forgets the scene, so the next building phase switches nothing; another scene's area
// switches nothing.
TEST_F(LevelTest, BuildingInTheSavedSceneSwitchesOnThePropsInsideTheAreaOnce)
{
    DefaultLevelMode* mode = UseMode<DefaultLevelMode>();
    auto propAt = [](Vector3 at)
    {
        auto* prop = gametest::Create<PropController>();
        prop->get_transform()->set_position(at);
        // Props start switched off, so an active one later was switched on by the mode.
        prop->SetActiveState(false);
        return prop;
    };
    Checked(
        [&]
        {
            gametest::Engine().activeScene = "Level_1";
            PropController* inside = propAt(Vector3{2, 3, 0});
            PropController* corner = propAt(Vector3{4, 5, 0});
            PropController* outside = propAt(Vector3{4.5f, 3, 0});
            // The arguments work as a corner and a size: x runs from 1 to 1 + 3 = 4 and y from 1
            // to 1 + 4 = 5. The prop at (4, 5) is exactly on the far corner and counts as inside;
            // x = 4.5 is outside. The area belongs to the scene active at this call, Level_1.
            DefaultLevelMode::SaveArea(1, 1, 3, 4);
            gametest::Engine().activeScene = "Level_2";
            // Building in another scene must not use up the area, since the same call in Level_1
            // below still finds it.
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_FALSE(inside->get_IsActive()) << "another scene";

            gametest::Engine().activeScene = "Level_1";
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_TRUE(inside->get_IsActive());
            EXPECT_TRUE(corner->get_IsActive());
            EXPECT_FALSE(outside->get_IsActive());
            // Switched off by hand so that a second use of the area would show.
            inside->SetActiveState(false);
            mode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_FALSE(inside->get_IsActive()) << "the area is used once";
        });
    // The scene name belongs to the shared test engine, not to this test, so it is set back.
    gametest::Engine().activeScene = "Start";
}
} // namespace level_tests
