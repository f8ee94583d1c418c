// The cake race hub: its notification, its race button, power-ups counted on leaving, the play button
// and the season, the opening panels and texts, the connection and the wins, the unlock popup, last
// season's pay-out and the backend's scripts.
#include <gtest/gtest.h>

#include "game/core/tests/TextRecorder.h"
#include "game/level/cakerace/tests/CakeRaceTestSupport.h"

namespace cake_race_tests
{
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
    const int64_t before = rt::DateTime::get_Now().get_Ticks();
    hub->OnEnable();
    const int64_t after = rt::DateTime::get_Now().get_Ticks();
    ASSERT_EQ(g_hubPosts.size(), 1u);
    EXPECT_EQ(g_hubPosts[0].first, CakeRaceHub::kWeekNotificationId);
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

    LevelManager::set_StartedFromHub(0);
    EXPECT_TRUE(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(1, 3, 2)); }).empty())
        << "an episode track is raced where it is";
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);
    EXPECT_EQ(LevelManager::get_CakeRaceRequested(), 1) << "the hub-start value is the race request";
    LevelManager::set_StartedFromHub(0);
    EXPECT_EQ(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(S("cake-hill"), 0)); }),
              std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);
    EXPECT_EQ(session->get_LevelKind(), 3);
    EXPECT_EQ(Utf8(session->m_currentLevelName), "Cake Hill");
    EXPECT_EQ(session->m_pendingMode, 4);
    // A track on an episode level goes by the level's name in the session's list.
    if (session->m_levels == nullptr)
        session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    session->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/dash_level")));
    session->m_levels->Add(rt::NewObject<LevelReference>(S("Levels/level-hill_level")));
    LevelManager::set_StartedFromHub(0);
    EXPECT_EQ(requested([] { CakeRaceHub::StartRace(rt::NewObject<CakeRaceInfo>(S("level-hill"), 0)); }),
              std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(session->get_LevelIndex(), 1);
    EXPECT_EQ(LevelManager::get_StartedFromHub(), 1);

    CakeRaceHub::s_autoStartRace = false;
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
    EXPECT_EQ(Utf8(CakeRaceHub::FormatCount(S("{0} days, {0} left"), 4)), "4 days, 4 left");
    EXPECT_EQ(Utf8(CakeRaceHub::FormatCount(nullptr, 12)), "12");
    // A format of two forms: the first for one, the second for any other number.
    for (const auto& [n, text] : std::vector<std::pair<int32_t, std::string>>{{0, "0 wins"}, {1, "1 win"}, {2, "2 wins"}})
        EXPECT_EQ(Utf8(CakeRaceHub::FormatCount(S("{0} win|{0} wins"), n)), text);
    static std::map<const void*, std::string> s_texts;
    s_texts.clear();
    gametest::RecordTexts(s_texts, gametest::TextKey::Mesh, "");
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

// 9.99 as a float is 9.98999977: its hundredths truncate to 98.
// The hub decides nothing before the connection check answers: offline, or online without the online
// services, the play button shows the offline text; online with them it asks for the season.
TEST_F(CakeRaceModeTest, TheHubAsksTheConnectionBeforeTheSeasonAndShowsTheOfflineTextWithoutIt)
{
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
    InternetReachability::get_Instance()->Update();
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(seasonAsked()) << "online, but no online services";

    gametest::Create<OnlineServicesManager>();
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

// The wins: the known count, else the cached statistic, else this device's record logged out, else the
// backend's statistic when it answers (then cached); never fewer than the races won on this device (a
// win while logged out never reached the statistic); a won race moves the cached copy on.
TEST_F(CakeRaceModeTest, TheHubReadsTheWinsFromTheCacheOrTheBackend)
{
    const struct
    {
        const char* name;
        int32_t known, cached, local; // -1: none
        bool loggedIn;
        int32_t wins, cachedAfter;
    } cases[] = {
        {"known", 5, 7, -1, true, 5, 7},
        {"cached", -1, 7, -1, true, 7, 7},
        {"cached below this device's wins", -1, 7, 8, true, 8, 7},
        {"logged out", -1, -1, -1, false, 0, -1},
        {"logged out with this device's wins", -1, -1, 2, false, 2, -1},
        {"the backend's", -1, -1, -1, true, 9, 9},
        {"the backend's below this device's wins", -1, -1, 11, true, 11, 9},
    };
    rt::String* cachedKey = CakeRaceHub::CachedWinsKey();
    m_backend->client().UpdateStatistics({{CakeRaceHub::kStatisticNames[0], 9, 0}}, nullptr, nullptr);
    m_backend->Pump();
    auto* hub = gametest::Create<CakeRaceHub>();
    CakeRaceHub::s_hubActive = true;
    for (const auto& c : cases)
    {
        GameProgress::DeleteKey(cachedKey, GameProgress::kLocal);
        if (c.cached >= 0)
            GameProgress::SetInt(cachedKey, c.cached, GameProgress::kLocal);
        GameProgress::DeleteKey(S(CakeRaceHub::kWinsKey), GameProgress::kLocal);
        if (c.local >= 0)
            GameProgress::SetInt(S(CakeRaceHub::kWinsKey), c.local, GameProgress::kLocal);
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
    CakeRaceHub::s_winCount = 0;
    m_mode->m_timeLeft = 8.0f;
    for (int32_t i = 0; i < 3; ++i)
        m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(i));
    ASSERT_TRUE(m_mode->get_IsWinning());
    EXPECT_EQ(GameProgress::GetInt(cachedKey, 0, GameProgress::kLocal, nullptr), 10);
    CakeRaceHub::s_hubActive = false;
}

// A race won logged out (offline, or the services unreachable) is kept on this device: after a restart
// (the store saved and read again, the class-wide count forgotten) the hub opens showing the win at once,
// before and without any backend answer; the week's total, not sent then, goes to the league's board when
// the hub next hears the season.
TEST_F(CakeRaceModeTest, ARaceWonLoggedOutIsKeptAcrossARestartAndItsWeeklyTotalSentAtTheNextLogin)
{
    static std::map<const void*, std::string> s_texts;
    s_texts.clear();
    gametest::RecordTexts(s_texts, gametest::TextKey::Mesh, "");
    m_backend->SetLoggedIn(false);
    m_mode->m_timeLeft = 8.0f;
    for (int32_t i = 0; i < 3; ++i)
        m_mode->OnCakeCollected(m_mode->m_cakes->get_Item(i));
    ASSERT_TRUE(m_mode->get_IsWinning());
    m_backend->Pump();
    EXPECT_EQ(m_backend->Statistic(CakeRaceHub::kStatisticNames[1]), -1) << "nothing sent logged out";
    const int32_t total = CakeRaceRecord::TotalScore(CakeRaceMode::LoadCurrentTrackRecord());
    EXPECT_GT(total, 0) << "the day's record is kept";
    ASSERT_TRUE(GameProgress::Save());

    // The restart.
    CakeRaceHub::s_winCount = -1;
    GameProgress::Load();
    EXPECT_EQ(GameProgress::GetInt(S(CakeRaceHub::kWinsKey), 0, GameProgress::kLocal, nullptr), 1);
    auto* hub = gametest::Create<CakeRaceHub>();
    hub->Awake();
    hub->m_winsTexts = rt::NewArray<TE::TextMesh*>(1);
    (*hub->m_winsTexts)[0] = gametest::Create<TE::TextMesh>();
    hub->m_winsKey = S("{0} win|{0} wins");
    hub->OnEnable();
    EXPECT_EQ(Utf8((*hub->m_winsTexts)[0]->get_text()), "1\nwin") << "kept, and one win is singular";

    m_backend->SetLoggedIn(true);
    hub->OnSeasonIdReceived(S("0"));
    m_backend->Pump();
    EXPECT_EQ(m_backend->Statistic(CakeRaceHub::kStatisticNames[1]), total) << "the owed weekly total";
    EXPECT_FALSE(GameProgress::GetBool(S(CakeRaceMode::kWeeklyTotalOwedKey), false, GameProgress::kLocal, nullptr));
    hub->OnDestroy();
    gametest::PutBackBodies();
    NotificationScheduler::s_scheduled = nullptr;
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
        gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        gametest::InstallBuildConfig("{}");
        Configure(R"({"cake_race_seasons":{"0":"1-3_2,a-1_0,a-2_0,a-3_0,a-4_0,a-5_0,a-6_0"},)"
                  R"("cake_race_place_rewards":{"1":"500","3":"300","10":"100","500":"20"},)"
                  R"("cake_race_league_bonus":{"2":"50"},"cake_race_league_items":{"2":"11"}})");
        CakeRaceHub::LoadSeasonTracks();
        GameProgress::SetInt(S(CakeRaceHub::kWinsKey), 5, GameProgress::kLocal);
        GameProgress::SetInt(S(CakeRaceHub::kSeasonIdKey), 41, GameProgress::kLocal);
        if (c.storedLeague > 0)
            GameProgress::SetInt(S(CakeRaceHub::kLeagueKey), c.storedLeague, GameProgress::kLocal);
        // Last season's board of the league: the new season 42 is even, so last season's statistic is
        // the alternate name.
        const int32_t league = c.storedLeague > 0 ? c.storedLeague : 1;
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
struct ScriptAnswers
{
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

    InstallRandomBodies();
    m_backend->client().SetTitleData(BonusPartSelector::kSeedKey, "42");
    auto* selector = gametest::Create<BonusPartSelector>();
    selector->Start();
    m_backend->Pump();
    EXPECT_EQ(selector->m_seed, 0) << "logged out: no fetch";
    m_backend->SetLoggedIn(true);
    BackendIntegration::RaiseLoggedIn();
    m_backend->Pump();
    EXPECT_EQ(selector->m_seed, 42);
    EXPECT_FALSE(selector->m_isFetching);
    Singleton<BonusPartSelector>::s_instance = nullptr;
    gametest::PutBackBodies();
}
} // namespace cake_race_tests
