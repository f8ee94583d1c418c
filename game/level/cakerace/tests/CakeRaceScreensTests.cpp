// The race's screens: the result screen's balance, events and presentation, the finish shot, the HUD's
// clock and character, the score panel's stars and the reference replay's credits.
#include <gtest/gtest.h>

#include "game/core/tests/TextRecorder.h"
#include "game/level/cakerace/tests/CakeRaceTestSupport.h"

namespace cake_race_tests
{
TEST(CakeRaceResultScreen, TheBalanceLeansTowardsTheWinner)
{
    const struct
    {
        int32_t player, reference;
        float balance;
    } cases[] = {{500, 500, 0.0f},  {0, 0, 0.0f},       {0, 700, -1.0f},
                 {300, 600, -0.5f}, {2000, 1000, 0.5f}, {700, 0, 1.0f}};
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
    auto* audio = gametest::Create<GameAudioManager>();
    audio->Ctor();
    GameAudioManager::s_instance = audio;
    const auto prefab = [](const char* name) { return rt::NewObject<TE::GameObject>(S(name)); };
    auto* data = gametest::Create<GameData>();
    data->m_audioSettings->m_soundNames = rt::NewObject<rt::List<rt::String*>>();
    data->m_audioSettings->m_sounds = rt::NewObject<rt::List<TE::GameObject*>>();
    for (const char* name : {"step", "whoosh"})
    {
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
    GameAudioManager::s_instance = nullptr;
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
    gametest::RecordTexts(s_texts);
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
    for (int32_t frame = 0; frame < 45; ++frame)
        gametest::AdvanceFrame();
    EXPECT_EQ(playing(4), "appear");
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
    auto* credited = rt::NewObject<rt::List<bool>>();
    for (int32_t i = 0; i < reference->get_EntryCount(); ++i)
        credited->Add(false);
    int32_t count = 0;
    EXPECT_EQ(CakeRaceHud::CreditEntries(reference, 701, credited, &count), 0);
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
