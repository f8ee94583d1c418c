// The race mode: its scoring and finish, restarts, resumes, time-outs, analytics, rewards, day records
// and the season arithmetic, then the offered parts and the prompts on returns to building.
#include <gtest/gtest.h>

#include "game/level/cakerace/tests/CakeRaceTestSupport.h"

namespace cake_race_tests
{
TEST_F(CakeRaceModeTest, CakesScoreTheirHundredthsLeftAndTheLastCakeFinishesAtFullRate)
{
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
    marker->m_entries->Add(nullptr);
    const struct
    {
        bool registered, held;
    } cases[] = {{false, true}, {true, false}, {true, true}};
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
        level->set_Completed(c.goal);
        EXPECT_EQ(m_mode->ResolveTransition(c.from, 7), c.resolved) << c.from << (c.goal ? " goal" : "");
    }
}

TEST_F(CakeRaceModeTest, ATimeOutStoresTheEndEntryAndALossStoresNoDayRecord)
{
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
    m_mode->m_timeLeft = -0.01f;
    m_mode->FinishWithSequence();
    EXPECT_TRUE(results().empty()) << "analytics off";

    gametest::InstallBuildConfig(R"({"appVersion":"1.0","analyticsEnabled":true})");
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
    m_mode->m_timeLeft = 10.0f;
    m_mode->Finish(-1, false);
    EXPECT_EQ(m_mode->m_playerScore, 100);
    CakeRaceMode::s_referenceRecord = nullptr;
    m_mode->StartRace();
    m_mode->m_timeLeft = 0.0f;
    m_mode->Finish(-1, false);
    EXPECT_EQ(m_mode->m_playerScore, 0);
    EXPECT_EQ(m_mode->m_referenceScore, 0);
    EXPECT_TRUE(m_mode->get_IsWinning());
}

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
    EXPECT_EQ(CakeRaceHub::s_seasonTracks->get_Count(), 4);
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(42, 3), 3);
    CakeRaceHub::s_seasonIndex = 0;
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(INT32_MAX, 5), INT32_MAX % 7);
    CakeRaceHub::s_seasonIndex = 0;
    EXPECT_EQ(CakeRaceHub::SeasonIndexFor(-50, 3), 0);
    CakeRaceHub::s_seasonIndex = 3;
    EXPECT_TRUE(CakeRaceHub::HasFullWeek());
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("d-4_0"), false), 4);
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("d-4_0"), true), 4);
    EXPECT_EQ(CakeRaceHub::IndexOfTrack(S("a-4_0"), false), -1);
    CakeRaceHub::s_seasonIndex = 1;
    EXPECT_FALSE(CakeRaceHub::HasFullWeek());
}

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
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 499, 10), CakeRaceHub::RewardAmount(2, 500));
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 500, 10), 0);
    EXPECT_EQ(CakeRaceHub::SeasonRewardForPosition(2, 1, 0), 0);
}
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
    for (const auto& c : cases)
    {
        ServerClock::Receive(start + c.minutesLater * 60);
        EXPECT_EQ(fifthReturn(), c.queued) << c.minutesLater;
    }
    // The global flag holds it back; so does a build without the option.
    ServerClock::Receive(ServerClock::s_serverSeconds + 1441 * 60);
    GameProgress::SetInt(S(CakeRaceMode::kGlobalPromptFlag), 1, 1);
    EXPECT_FALSE(fifthReturn());
    GameProgress::SetInt(S(CakeRaceMode::kGlobalPromptFlag), 0, 1);
    config->m_data->m_option07 = false;
    EXPECT_FALSE(fifthReturn());
    config->m_data->m_option07 = true;
    EXPECT_TRUE(fifthReturn());
    Singleton<BuildConfig>::s_instance = nullptr;
}
} // namespace cake_race_tests
