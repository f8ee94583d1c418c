// The flow object and the scene road: requests, the mode that applies when the scene being left is
// unloaded, the mode events by frame, the level jump that keeps input disabled; the page rules and
// the next level, with requests past the level list refused before anything is written.
#include <gtest/gtest.h>

#include "game/level/LevelManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include "game/audio/GameAudioSettings.h"
#include "game/audio/PlayCounter.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeButton.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelNeighbours.h"
#include "game/level/SlideShowSequence.h"
#include "game/render/level/LevelDataHelper.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/LevelUtilities.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/SceneShortcutButton.h"
#include "game/ui/SetBProvider.h"
#include "game/ui/UserSettings.h"
#include "game/ui/menus/LevelPackData.h"
#include "game/ui/menus/LevelPackScreen.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/vehicle/parts/PlainPart.h"
#include "game/vehicle/screens/EpisodeView.h"

namespace session_tests
{
namespace fs = std::filesystem;

struct Seen
{
    int frame;
    std::string what;
};
std::vector<Seen> g_seen;
int g_frame = 0;

void OnModeChanged(ModeChangedEvent event)
{
    GameSession* session = GameSession::get_Instance();
    g_seen.push_back({g_frame, "changed " + std::to_string(event.previousMode) + "->" +
                                   std::to_string(event.mode) + " " + rt::StringToUtf8(event.sceneName) +
                                   " (mode " + std::to_string(session->m_mode) + ", pending " +
                                   std::to_string(session->m_pendingMode) + ")"});
}
std::vector<int32_t> g_commands;
void OnCommand(UICommandEvent event)
{
    g_commands.push_back(event.command);
}
void OnCurrentMode(CurrentModeEvent event)
{
    g_seen.push_back({g_frame, "current " + std::to_string(event.mode)});
}

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>");
}

class GameSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        char pattern[] = "/tmp/game-session-XXXXXX";
        m_dir = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = m_dir.string();
        gametest::Engine().activeScene = "Start";
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        // A load an earlier test left running would count as this session's.
        SceneLoader::s_isLoading = false;
        InputLockRegistry::s_instance = nullptr;
        TorvoEngine::SceneManagement::SceneManager::sceneLoaded = nullptr;
        // Handlers an earlier suite left on the bus (their objects gone) would stop a send before the
        // session's own handler.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<ModeChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
        GameAssetBundleManager::s_isReady = true;
        m_input = gametest::Create<InputLockRegistry>();
        m_input->set_InputEnabled(1);
        gametest::NativeOf(m_input)->persistent = true; // the input manager lives across scenes
        // Sessions of earlier suites that never went away still listen for commands; this suite's
        // commands are for its own session only.
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_loader = gametest::Create<SceneLoader>();
        m_loader->Awake();
        EventManager::AddListener<ModeChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<ModeChangedEvent>, &OnModeChanged>());
        EventManager::AddListener<CurrentModeEvent>(
            rt::NewDelegate<EventManager::EventHandler<CurrentModeEvent>, &OnCurrentMode>());
        g_seen.clear();
        g_frame = 0;
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<ModeChangedEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        TorvoEngine::SceneManagement::SceneManager::sceneLoaded = nullptr;
        m_progress->OnDestroy();
        GameAssetBundleManager::s_isReady = false;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        InputLockRegistry::s_instance = nullptr;
        // The session's game data, once a lookup has cached it, is no later test's.
        GameBehaviour::s_gameData = nullptr;
        gametest::ResetEngine();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    void Frame()
    {
        ++g_frame;
        gametest::StepCoroutines();
    }
    // The episode selection screen's view of an episode of `count` levels named L0, L1, ...
    EpisodeView* View(int count)
    {
        auto* view = gametest::Create<EpisodeView>();
        view->m_episodeIndex = 1;
        for (int i = 0; i < count; ++i)
            view->m_levels->Add(rt::NewObject<LevelReference>(
                S("Assets/Resources/Levels/L" + std::to_string(i) + "_level.prefab")));
        for (int page = 0; page * 5 < count; ++page)
            view->m_starRequirements->Add(8);
        view->m_sceneB = S("EpisodeEnd");
        return view;
    }
    // Game data whose episode list holds the view's episode (at its index) after empty episodes.
    GameData* DataWithEpisode(EpisodeView* view)
    {
        auto* data = gametest::Create<GameData>();
        for (int e = 0; e <= view->m_episodeIndex; ++e)
            data->m_episodes->Add(gametest::Create<EpisodeRecord>());
        EpisodeRecord* record = data->m_episodes->get_Item(view->m_episodeIndex);
        for (int i = 0; i < view->m_levels->get_Count(); ++i)
            record->m_levels->Add(view->m_levels->get_Item(i));
        for (int i = 0; i < view->m_starRequirements->get_Count(); ++i)
            record->m_pageStarRequirements->Add(view->m_starRequirements->get_Item(i));
        return data;
    }
    // Request, the frames of the load, and the new scene.
    void Arrive(const char* scene)
    {
        Frame();
        Frame();
        gametest::FinishSceneLoad(scene);
        Frame();
    }

    fs::path m_dir;
    GameProgress* m_progress = nullptr;
    InputLockRegistry* m_input = nullptr;
    GameSession* m_session = nullptr;
    SceneLoader* m_loader = nullptr;
};

TEST_F(GameSessionTest, ALevelStartTravelsTheSceneRoadFrameByFrame)
{
    m_session->LoadFixedScene(true);
    Arrive(game::kSceneHome);
    EXPECT_EQ(m_session->get_Mode(), 2);
    m_session->LoadNamedScene(S("EpisodeSelect"), true);
    Arrive("EpisodeSelect");
    ASSERT_EQ(m_session->get_Mode(), 3);
    m_session->SelectEpisode(View(10));
    EXPECT_EQ(U(m_session->get_ReturnScene()), "EpisodeSelect");
    g_seen.clear();
    g_frame = 0;
    gametest::Engine().requestedScenes.clear();

    m_session->StartLevel(3);
    // The selection is written before the loader runs; input is off at once.
    EXPECT_EQ(m_session->get_LevelIndex(), 3);
    EXPECT_EQ(U(m_session->GetCurrentLevelName()), "EpisodeSelect"); // not in mode 4 yet
    EXPECT_EQ(U(m_session->m_currentLevelName), "L3");
    EXPECT_EQ(m_input->m_inputEnabled, 0);
    EXPECT_TRUE(SceneLoader::get_IsLoading());
    Frame(); // frame 1: the load starts; the announcement waits for the end of the frame
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(m_session->m_pendingMode, 4);
    EXPECT_EQ(m_session->get_Mode(), 3);
    EXPECT_TRUE(g_seen.empty());
    Frame(); // frame 2: end of the request frame
    gametest::FinishSceneLoad(game::kSceneLevel);
    EXPECT_EQ(m_session->get_Mode(), 4);
    EXPECT_EQ(m_session->get_PreviousMode(), 3);
    EXPECT_EQ(m_session->m_pendingMode, 0);
    EXPECT_EQ(U(m_session->GetCurrentLevelName()), "L3");
    Frame(); // frame 3: the frame after the load
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].frame, 2);
    EXPECT_EQ(g_seen[0].what, "changed 3->4 Level (mode 3, pending 4)");
    EXPECT_EQ(g_seen[1].frame, 3);
    EXPECT_EQ(g_seen[1].what, "current 4");
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    EXPECT_FALSE(SceneLoader::get_IsLoading());
    EXPECT_EQ(gametest::Engine().sleepTimeout, -1);
}

// A pack screen's start makes its scene the return scene (level kind 2); a pack it opens keeps its
// identifier and level name and loads the level scene in mode 4, from whose level the return goes back to
// the pack screen; without the screen the level name is the default one.
TEST_F(GameSessionTest, APackOpensTheLevelSceneWithItsLevelNameAndTheReturnIsThePackScreen)
{
    m_session->m_gameData = gametest::Create<GameData>();
    m_session->LoadNamedScene(S("Pack"), true);
    Arrive("Pack");
    auto* screen = gametest::Create<LevelPackScreen>();
    auto* packs = rt::As<LevelReferenceCopy>(gametest::AddSibling(screen, rt::ClassOf<LevelReferenceCopy>()));
    packs->m_entries->Add(LevelPackEntry::Make("dash", 12, "Packs/Dash_Pack.asset"));
    screen->m_levelPacks = packs;
    m_session->RememberPackScreen(screen);
    EXPECT_EQ(U(m_session->get_ReturnScene()), "Pack");
    EXPECT_EQ(m_session->get_LevelKind(), 2);
    gametest::Engine().requestedScenes.clear();
    screen->OpenPack(S("dash"));
    EXPECT_EQ(U(m_session->m_openPackId), "dash");
    EXPECT_EQ(U(m_session->m_currentLevelName), "Dash");
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneLevel});
    Frame();
    gametest::FinishSceneLoad(game::kSceneLevel);
    Frame();
    EXPECT_EQ(m_session->get_Mode(), 4);
    EXPECT_EQ(U(m_session->GetCurrentLevelName()), "Dash");
    EXPECT_EQ(U(m_session->GetModeIdentifier()), "dash");
    EXPECT_EQ(U(m_session->get_ReturnScene()), "Pack");
    // The screen gone with its scene: the pack's level name is the default one.
    gametest::Destroy(screen);
    m_session->OpenPack(S("lift"));
    EXPECT_EQ(U(m_session->m_currentLevelName), LevelPackScreen::kDefaultLevelName);
}

// A pack's level played to its end leads on into the episode that holds it (the pack's id is the level's
// name there): to the level after it, past a fifth level, once it is unlocked or the pack's own level is
// completed; nowhere from another kind of level, a pack the episodes lack or the episode's last level.
TEST_F(GameSessionTest, APacksLevelLeadsOnToTheNextLevelOfItsEpisode)
{
    auto* data = gametest::Create<GameData>();
    auto* episode = gametest::Create<EpisodeRecord>();
    for (const char* name : {"dash", "lift", "L2", "L3", "L4", "L5"})
        episode->m_levels->Add(rt::NewObject<LevelReference>(S(std::string("Levels/") + name + "_level")));
    episode->m_pageStarRequirements->Add(8);
    data->m_episodes->Add(episode);
    m_session->m_gameData = data;
    struct Case
    {
        const char* name;
        int kind;
        const char* pack;
        const char* packLevel;  // the pack's level name, the key its progress is kept under
        const char* completed;  // a level marked completed, or null
        int level;              // the level led on to; -1: none
    };
    const Case cases[] = {
        {"nothing completed", 2, "dash", "Dash", nullptr, -1},
        {"the pack's level completed", 2, "dash", "Dash", "Dash", 1},
        {"the episode's level completed", 2, "dash", "Dash", "dash", 1},
        {"past the fifth level", 2, "L3", "L3pack", "L3pack", 5},
        {"the episode's last level", 2, "L5", "L5pack", "L5pack", -1},
        {"a pack the episodes lack", 2, "roll", "Roll", "Roll", -1},
        {"an episode's own level", 1, "dash", "Dash", "Dash", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const char* key : {"Dash", "dash", "L3pack", "L5pack", "Roll"})
            GameProgress::DeleteKey(S(key), 1);
        if (c.completed != nullptr)
            GameProgress::SetSuffixedValueOne(S(c.completed));
        m_session->m_levelKind = c.kind;
        m_session->m_openPackId = S(c.pack);
        m_session->m_currentLevelName = S(c.packLevel);
        int32_t e = -1, level = -1;
        EXPECT_EQ(m_session->FindEpisodeLevelAfterPack(&e, &level), c.level >= 0);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(e, c.level >= 0 ? 0 : -1);
    }
    // Leading on, the session plays the episode: its levels, kind 1, the home scene's level selection to
    // return to, the level's scene requested.
    m_session->m_levelKind = 2;
    m_session->m_openPackId = S("dash");
    m_session->m_currentLevelName = S("Dash");
    m_session->m_returnScene = S("Pack");
    gametest::Engine().requestedScenes.clear();
    m_session->ContinueInEpisode(0, 1);
    EXPECT_EQ(m_session->get_LevelKind(), 1);
    EXPECT_EQ(m_session->get_SubIndex(), 0);
    EXPECT_EQ(U(m_session->get_ReturnScene()), game::kSceneHome);
    EXPECT_EQ(m_session->GetLevelCount(), 6);
    EXPECT_EQ(m_session->get_LevelIndex(), 1);
    EXPECT_EQ(U(m_session->m_currentLevelName), "lift");
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneLevel});
    EXPECT_TRUE(m_session->HasNextLevel());
}

// A pack of the pack selection keeps its identifier and level name, makes the level kind 3 and opens the
// packs' level selection in mode 4 with input back on (the scene loader's cases show that scene is no
// level target).
TEST_F(GameSessionTest, APackOfTheSelectionOpensThePackScreenInModeFourWithItsLevelName)
{
    m_session->m_gameData = gametest::Create<GameData>();
    auto* screen = gametest::Create<PackSelectScreen>();
    screen->m_levelTable = gametest::Create<LevelTable>();
    screen->m_levelTable->m_levels->Add(LevelPackEntry::Make("dash", 12, "Packs/Dash_Pack.asset"));
    gametest::Engine().requestedScenes.clear();
    screen->OpenPack(S("dash"));
    EXPECT_EQ(U(m_session->m_openPackId), "dash");
    EXPECT_EQ(U(m_session->m_currentLevelName), "Dash");
    EXPECT_EQ(m_session->get_LevelKind(), 3);
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kScenePack});
    Frame();
    gametest::FinishSceneLoad(game::kScenePack);
    Frame();
    EXPECT_EQ(m_session->get_Mode(), 4);
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    EXPECT_FALSE(SceneLoader::get_IsLoading());
    // An identifier the table does not hold opens with the default level name.
    screen->OpenPack(S("none"));
    EXPECT_EQ(U(m_session->m_currentLevelName), PackSelectScreen::kDefaultLevelName);
}

// The results' way back: the level list the level was picked on (the return scene, its page stored as a
// user setting) opens as a named scene with game time running; without a return scene the home scene.
TEST_F(GameSessionTest, TheLevelListIsTheReturnSceneAtItsStoredPageOrElseTheHomeScene)
{
    UserSettings::s_store = nullptr; // the settings of this test's persistent folder
    m_session->m_returnScene = S("Pack");
    UserSettings::SetInt(S("Pack_page"), 4);
    GameTime::SetPaused(true);
    gametest::Engine().requestedScenes.clear();
    m_session->OpenLevelList(0);
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_EQ(UserSettings::GetInt(S("Pack_page"), -1), 0);
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{"Pack"});
    Frame();
    gametest::FinishSceneLoad("Pack");
    Frame();
    EXPECT_EQ(m_session->get_Mode(), 3);

    m_session->m_returnScene = nullptr;
    gametest::Engine().requestedScenes.clear();
    m_session->OpenLevelList(2);
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneHome});
}

TEST_F(GameSessionTest, AnEpisodeButtonPressRecordsTheChoiceClearsItsBadgeAndOpensTheScene)
{
    UserSettings::s_store = nullptr; // the settings of this test's persistent folder
    auto* button = gametest::Create<EpisodeButton>();
    gametest::NativeOf(button->get_gameObject())->name = "Episode 2";
    gametest::NativeOf(button->get_gameObject())->persistent = true; // pressed again after the scene change
    button->m_bundleName = S("episode2");
    button->m_badgePrefab = rt::NewObject<TorvoEngine::GameObject>(S("Badge(Clone)")); // the badge shown
    const std::string badgeKey = std::string("episode2") + EpisodeButton::kBadgeSuffix;
    button->OnPressed(S("EpisodeSelect"));
    EXPECT_FALSE(GameProgress::GetBool(S(badgeKey), true, 1, nullptr));
    EXPECT_EQ(U(UserSettings::GetString(S(EpisodeButton::kLastPressedKey), nullptr)), "Episode 2");
    Arrive("EpisodeSelect");
    EXPECT_EQ(m_session->get_Mode(), 3);
    EXPECT_EQ(gametest::Engine().activeScene, "EpisodeSelect");

    // Without a badge shown the flag stays as it was.
    GameProgress::SetBool(S(badgeKey), true, 1);
    button->m_badgePrefab = nullptr;
    button->OnPressed(S("EpisodeSelect"));
    EXPECT_TRUE(GameProgress::GetBool(S(badgeKey), false, 1, nullptr));
}

TEST_F(GameSessionTest, ARepeatedRequestAppliesOnlyTheLastModeAndOnlyOnce)
{
    m_session->LoadFixedScene(true);
    Frame();
    m_session->LoadMode6Scene();
    Frame();
    EXPECT_EQ(m_session->m_pendingMode, 6);
    gametest::FinishSceneLoad(game::kSceneMode6);
    EXPECT_EQ(m_session->get_Mode(), 6);
    EXPECT_EQ(m_session->get_PreviousMode(), 0);
    Frame();
    Frame();
    EXPECT_EQ(m_session->get_Mode(), 6);
    EXPECT_EQ(m_session->get_PreviousMode(), 0);
}

TEST_F(GameSessionTest, ALevelAfterANamedSceneKeepsInputDisabledUntilTheLevelHasLoaded)
{
    m_session->SelectEpisode(View(10));
    m_session->LoadNamedSceneThenLevel(S("EpisodeSelect"), 3);
    std::vector<int32_t> input{m_input->m_inputEnabled};
    Frame();
    input.push_back(m_input->m_inputEnabled);
    gametest::FinishSceneLoad("EpisodeSelect"); // the level request follows at once
    input.push_back(m_input->m_inputEnabled);
    EXPECT_EQ(m_session->get_Mode(), 3);
    EXPECT_EQ(m_session->get_LevelIndex(), 3);
    EXPECT_FALSE(m_session->m_levelJumpPending);
    for (int i = 0; i < 3; ++i)
    {
        Frame();
        input.push_back(m_input->m_inputEnabled);
    }
    EXPECT_EQ(input, std::vector<int32_t>(input.size(), 0));
    gametest::FinishSceneLoad(game::kSceneLevel);
    Frame();
    EXPECT_EQ(m_session->get_Mode(), 4);
    EXPECT_EQ(m_input->m_inputEnabled, 1);
}

TEST_F(GameSessionTest, NextLevelsAndRequestsPastTheListChangeNothing)
{
    m_session->SelectEpisode(View(10));
    const std::pair<int, int> next[] = {{0, 1}, {2, 3}, {3, 5}, {7, 8}, {9, 9}, {8, 10}};
    for (auto [from, to] : next)
    {
        m_session->m_levelIndex = from;
        EXPECT_EQ(m_session->GetNextLevelIndex(), to) << from;
    }
    // From 8 the next index is past the list: nothing is written, nothing requested, one line logged.
    m_session->m_levelIndex = 8;
    m_session->m_currentLevelName = S("L8");
    m_session->StartNextLevelDirect();
    Frame();
    EXPECT_EQ(m_session->get_LevelIndex(), 8);
    EXPECT_EQ(U(m_session->m_currentLevelName), "L8");
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty());
    EXPECT_FALSE(SceneLoader::get_IsLoading());
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_EQ(gametest::LogLines()[0], std::string(game::kLogLevelOutOfRange) + "10");
    m_session->StartLevel(-1);
    EXPECT_EQ(m_session->get_LevelIndex(), 8);
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty());
}

TEST_F(GameSessionTest, TheNextLevelRemembersItsPageOfFifteen)
{
    UserSettings::s_store = nullptr; // the settings of this test's persistent folder
    gametest::Engine().activeScene = "EpisodeSelect";
    EpisodeView* view = View(30);
    m_session->SelectEpisode(view);
    // The page gate asks the unlock rule, which reads the game data's episodes: every level done.
    m_session->m_gameData = DataWithEpisode(view);
    for (int i = 0; i < 30; ++i)
        GameProgress::SetSuffixedValueOne(S("L" + std::to_string(i)));
    rt::String* key = S("EpisodeSelect_page");
    const std::pair<int, int> pages[] = {{0, 0}, {12, 0}, {13, 1}, {16, 1}, {27, 1}, {28, 1}};
    for (auto [from, page] : pages)
    {
        UserSettings::SetInt(key, -1);
        m_session->m_levelIndex = from;
        m_session->StartNextLevel();
        // A user setting: the return scene's paged view reads its saved page there.
        EXPECT_EQ(UserSettings::GetInt(key, -1), page) << from;
        EXPECT_FALSE(GameProgress::HasKey(key, 1, nullptr)) << from;
    }
    m_session->ReturnToHome();
    EXPECT_TRUE(UserSettings::GetBool(S(game::kReturnedHomeKey), false));
    m_session->ClearEpisode();
    EXPECT_EQ(m_session->get_ReturnScene(), nullptr);
    EXPECT_EQ(m_session->GetLevelCount(), 0);
}

TEST_F(GameSessionTest, PageBonusRules)
{
    m_session->SelectEpisode(View(10));
    const int stars[] = {3, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
        GameProgress::SetInt(S("L" + std::to_string(5 + i) + "_stars"), stars[i], 1);
    m_session->m_levelIndex = 7;
    EXPECT_EQ(m_session->GetPageBonusLevelIndex(), 9);
    EXPECT_EQ(U(TorvoEngine::Deref(m_session->GetPageBonusLevel())->get_LevelName()), "L9");
    EXPECT_TRUE(m_session->IsPageBonusOpen());
    m_session->m_pageStarRequirements->set_Item(1, 9);
    EXPECT_FALSE(m_session->IsPageBonusOpen());
    m_session->SelectEpisode(View(4));
    m_session->m_levelIndex = 2;
    EXPECT_FALSE(m_session->IsPageBonusOpen());
    EXPECT_EQ(m_session->GetPageBonusLevel(), nullptr);

    const struct
    {
        int level, bonusUnlocks;
        bool special;
    } specials[] = {{28, 1, false}, {28, 2, true}, {13, 0, false}, {13, 1, true}, {12, 2, false}};
    for (const auto& c : specials)
    {
        m_session->m_levelIndex = c.level;
        m_session->m_bonusLevelsUnlocked = c.bonusUnlocks;
        EXPECT_EQ(m_session->IsSpecialBonusLevel(), c.special) << c.level << "/" << c.bonusUnlocks;
    }
    const std::pair<int, const char*> numbers[] = {{0, "1"}, {3, "4"},  {4, "B1"},
                                                   {5, "5"}, {9, "B2"}, {54, "B"}};
    for (auto [index, text] : numbers)
        EXPECT_EQ(U(EpisodeView::GetLevelNumberText(index)), text) << index;
}
// The level prefab of a stand-alone level comes from its set's record: set A by name, set B by name
// through the provider that serves it when there is one; a record without a path loads nothing.
std::vector<std::string> g_loadedPaths;
TEST_F(GameSessionTest, AStandAloneLevelsPrefabIsLoadedFromItsSetRecordsPath)
{
    gametest::ReplaceBody<TorvoEngine::icall::Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> TorvoEngine::Object*
        {
            g_loadedPaths.push_back(U(path));
            return nullptr;
        });
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    auto record = [](const char* key, const char* path)
    {
        auto* r = rt::NewObject<LevelSetRecord>(S(key), S("L"));
        r->m_assetPath = path != nullptr ? S(path) : nullptr;
        return r;
    };
    data->m_setA->m_records->Add(record("A01", "Assets/Resources/Levels/LA1_sand.prefab"));
    data->m_setA->m_records->Add(record("A02", nullptr));
    data->m_setB->m_records->Add(record("B01", "Assets/Resources/Levels/LB1.prefab"));
    auto* provider = rt::NewObject<SetBProvider>();
    provider->m_records->m_records->Add(record("B01", "Assets/Resources/Served/LB1.prefab"));
    struct Case
    {
        int32_t kind;
        const char* name;
        bool withProvider;
        const char* loaded; // null: nothing is loaded
    };
    const Case cases[] = {{3, "A01", false, "Levels/LA1_sand"},
                          {3, "A02", false, nullptr},
                          {3, "nope", false, nullptr},
                          {2, "B01", false, "Levels/LB1"},
                          {2, "B01", true, "Served/LB1"}};
    for (const Case& c : cases)
    {
        g_loadedPaths.clear();
        m_session->m_levelKind = c.kind;
        m_session->m_setALevelName = m_session->m_setBLevelName = S(c.name);
        m_session->m_setBProvider = c.withProvider ? provider : nullptr;
        EXPECT_EQ(m_session->LoadLevelPrefab(), nullptr);
        EXPECT_EQ(g_loadedPaths,
                  c.loaded != nullptr ? std::vector<std::string>{c.loaded} : std::vector<std::string>{})
            << c.kind << " " << c.name;
    }
    // An episode's level: the data object of its level record, by the record's asset path.
    g_loadedPaths.clear();
    m_session->m_levelKind = 1;
    m_session->m_levels->Clear();
    m_session->m_levels->Add(rt::NewObject<LevelReference>(S("Assets/Resources/Levels/L1_dash.prefab")));
    m_session->m_levelIndex = 0;
    EXPECT_EQ(m_session->LoadLevelPrefab(), nullptr);
    EXPECT_EQ(g_loadedPaths, std::vector<std::string>{"Levels/L1_dash"});
    gametest::PutBackBodies();
}

TEST_F(GameSessionTest, StandAloneSetsAndIdentifiersOfThePlace)
{
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    for (int i = 1; i <= 3; ++i)
        data->m_setA->m_records->Add(
            rt::NewObject<LevelSetRecord>(S("A0" + std::to_string(i)), S("LA" + std::to_string(i))));
    data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S("B01"), S("LB1")));

    // An unknown set-A name is refused before anything is written.
    m_session->StartSetALevel(S("nope"));
    Frame();
    EXPECT_EQ(m_session->get_LevelKind(), 0);
    EXPECT_EQ(U(m_session->m_setALevelName), "");
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty());
    EXPECT_EQ(gametest::LogLines().size(), 1u);

    m_session->StartSetALevel(S("A02"));
    Frame();
    EXPECT_EQ(m_session->get_LevelKind(), 3);
    EXPECT_EQ(U(m_session->m_currentLevelName), "LA2");
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneLevel});
    EXPECT_EQ(U(m_session->GetNextSetALevelName()), "A03");
    EXPECT_FALSE(m_session->IsLastLevel());
    EXPECT_TRUE(m_session->HasNextLevel());
    EXPECT_EQ(U(m_session->GetModeIdentifier()), "A02");
    m_session->m_setALevelName = S("A03");
    EXPECT_TRUE(m_session->IsLastLevel());
    EXPECT_FALSE(m_session->HasNextLevel());
    EXPECT_EQ(U(m_session->GetNextSetALevelName()), game::kSetAEndName);
    // The level after the last one is no record: no request.
    const size_t requests = gametest::Engine().requestedScenes.size();
    m_session->StartNextLevel();
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes.size(), requests);
    EXPECT_EQ(U(m_session->m_setALevelName), "A03");

    // Set B through a provider and from the game data.
    auto* provider = rt::NewObject<SetBProvider>();
    provider->m_records->m_records->Add(rt::NewObject<LevelSetRecord>(S("P1"), S("LP1")));
    m_session->SelectSetB(provider);
    m_session->StartSetBLevel(S("P1"));
    EXPECT_EQ(U(m_session->m_currentLevelName), "LP1");
    EXPECT_EQ(m_session->get_LevelKind(), 2);
    m_session->StartSetBLevel(S("P9"));
    EXPECT_EQ(U(m_session->m_currentLevelName), game::kUnknownSetBLevel);
    m_session->m_setBProvider = nullptr;
    m_session->StartSetBLevel(S("B01"));
    EXPECT_EQ(U(m_session->m_currentLevelName), "LB1");
    m_session->StartSetBLevel(S("B09"));
    EXPECT_EQ(U(m_session->m_setBLevelName), "B01");

    // Identifiers: set B outside a level names the return scene, which ClearEpisode makes null.
    EXPECT_EQ(U(m_session->GetModeIdentifier()), "Start");
    m_session->ClearEpisode();
    EXPECT_EQ(U(m_session->GetModeIdentifier()), game::kFallbackIdentifier);
    m_session->m_mode = 10;
    EXPECT_EQ(U(m_session->GetModeIdentifier()), game::kIdentifierMode10);
    m_session->m_mode = 3;

    // An episode: its identifier and the level-number text; its alternate scene for level starts.
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_name = S("EpisodeSelect");
    episode->m_identifier = S("ep2");
    episode->m_levelCount = 10;
    data->m_episodes->Add(episode);
    gametest::Engine().activeScene = "EpisodeSelect";
    EpisodeView* view = View(10);
    view->m_episodeIndex = 0;
    m_session->SelectEpisode(view);
    m_session->m_levelIndex = 5;
    EXPECT_EQ(U(m_session->GetModeIdentifier()), "ep2_5");
    EXPECT_TRUE(m_session->IsLevelListFull());
    EXPECT_FALSE(m_session->IsEpisodeCompleteThreeStarred());
    for (int i = 4; i < 10; i += 5)
        GameProgress::SetInt(S("L" + std::to_string(i) + "_stars"), 3, 1);
    EXPECT_TRUE(m_session->AreAllBonusLevelsThreeStarred());
    episode->m_alternateScene = true;
    m_session->StartLevelEntry(view->m_levels->get_Item(2));
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes.back(), game::kSceneAlternateLevel);
    EXPECT_EQ(m_session->m_pendingMode, 7);
    EXPECT_EQ(m_session->get_LevelIndex(), 2);
}
// A level scene opened directly: the level name comes from the scene's level data, and the level
// manager's kind picks the set-B record, the episode entry (a later episode with the name wins) or
// the set-A record of that name.
TEST_F(GameSessionTest, ALevelSceneOpenedDirectlyBecomesTheSessionsLevel)
{
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("A01"), S("Other")));
    data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("A02"), S("Shared")));
    data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S("B07"), S("Shared")));
    for (const char* name : {"First", "Second", "Third"})
    {
        auto* episode = gametest::Create<EpisodeRecord>();
        episode->m_name = S(name);
        data->m_episodes->Add(episode);
    }
    auto levels = [&](int e, std::vector<std::string> names)
    {
        for (const std::string& name : names)
            data->m_episodes->get_Item(e)->m_levels->Add(
                rt::NewObject<LevelReference>(S("Assets/Levels/" + name + "_level.prefab")));
    };
    levels(0, {"A", "Shared", "B"});
    levels(1, {"C", "D"});
    levels(2, {"E", "F", "G", "Shared"});

    gametest::Engine().activeScene = "SceneName";
    m_session->SelectLevelFromActiveScene();
    EXPECT_EQ(U(m_session->m_currentLevelName), "SceneName");
    gametest::Create<LevelDataObject>()->m_levelName = S("Shared");
    m_session->SelectLevelFromActiveScene();
    EXPECT_EQ(U(m_session->m_currentLevelName), "Shared");

    m_session->SelectLevelOfOpenedScene(false, false);
    EXPECT_EQ(m_session->m_mode, 4);
    EXPECT_EQ(m_session->get_LevelKind(), 1);
    EXPECT_EQ(m_session->m_episodeIndex, 2);
    EXPECT_EQ(m_session->get_LevelIndex(), 3);
    EXPECT_EQ(U(m_session->get_ReturnScene()), "Third");

    m_session->SelectLevelOfOpenedScene(true, false);
    EXPECT_EQ(m_session->get_LevelKind(), 2);
    EXPECT_EQ(U(m_session->m_setBLevelName), "B07");
    m_session->SelectLevelOfOpenedScene(false, true);
    EXPECT_EQ(m_session->get_LevelKind(), 3);
    EXPECT_EQ(U(m_session->m_setALevelName), "A02");

    // An episode record the bundle could not load is a missing entry of the list: the walk stops with the
    // null-reference error there.
    data->m_episodes->Add(nullptr);
    EXPECT_THROW(m_session->SelectLevelOfOpenedScene(false, false), rt::ManagedException);
}

TEST_F(GameSessionTest, ALevelSceneWithALevelManagerPutsTheSessionInTheLevelModeOfItsKind)
{
    gametest::Engine().activeScene = "Shared";
    m_session->m_mode = 0;
    m_session->SelectLevelFromActiveScene();
    EXPECT_EQ(m_session->m_mode, 0) << "a scene without a level manager is no level";

    auto* level = gametest::Create<LevelManager>();
    const struct
    {
        bool stockIntro, alt, gameData;
        int32_t kind;
        const char* found; // the episode's return scene, the set-B or the set-A key
    } rows[] = {{false, false, false, 1, ""},  {true, false, false, 2, ""},  {false, true, false, 3, ""},
                {false, false, true, 1, "Ep"}, {true, true, true, 2, "B07"}, {false, true, true, 3, "A02"}};
    auto* data = gametest::Create<GameData>();
    data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("A02"), S("Shared")));
    data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S("B07"), S("Shared")));
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_name = S("Ep");
    episode->m_levels->Add(rt::NewObject<LevelReference>(S("Assets/Levels/Shared_level.prefab")));
    data->m_episodes->Add(episode);
    for (const auto& row : rows)
    {
        m_session->m_mode = 0;
        m_session->m_returnScene = m_session->m_setALevelName = m_session->m_setBLevelName = S("");
        m_session->m_gameData = row.gameData ? data : nullptr;
        level->m_stockIntroLevel = row.stockIntro;
        level->m_altLevel = row.alt;
        m_session->SelectLevelFromActiveScene();
        EXPECT_EQ(m_session->m_mode, 4) << row.kind << row.gameData;
        EXPECT_EQ(m_session->get_LevelKind(), row.kind) << row.gameData;
        rt::String* found = row.kind == 1   ? m_session->m_returnScene
                            : row.kind == 2 ? m_session->m_setBLevelName
                                            : m_session->m_setALevelName;
        EXPECT_EQ(U(found), row.found) << row.kind << row.gameData;
    }
}

TEST_F(GameSessionTest, ModeSettingsAndTheChosenPrefab)
{
    // The setting of the current mode's identifier; none, or no list, gives null.
    EXPECT_EQ(m_session->FindModeSetting(), nullptr);
    auto* settings = rt::NewObject<ModeSettingList>();
    auto* workshop = rt::NewObject<ModeSettingList>();
    auto* gallery = rt::NewObject<ModeSettingList>();
    settings->m_settings->Add(rt::NewObject<ModeSetting>(S(game::kIdentifierMode11), gallery));
    settings->m_settings->Add(rt::NewObject<ModeSetting>(S(game::kIdentifierMode10), workshop));
    settings->m_settings->Add(rt::NewObject<ModeSetting>(S(game::kIdentifierMode10), gallery));
    m_session->m_modeSettings = settings;
    m_session->m_mode = 10;
    EXPECT_EQ(m_session->FindModeSetting(), workshop);
    m_session->m_mode = 11;
    EXPECT_EQ(m_session->FindModeSetting(), gallery);
    m_session->m_mode = 12;
    EXPECT_EQ(m_session->FindModeSetting(), nullptr);

    // The stored choice, else the default; nothing when neither exists.
    EXPECT_EQ(m_session->InstantiateStoredChoicePrefab(), nullptr);
    gametest::Engine().resources[game::kDefaultChoiceResource] = "Default";
    gametest::Engine().resources[std::string(game::kChoiceResourceFolder) + "Red"] = "Red";
    auto nameOf = [](TorvoEngine::GameObject* instance)
    { return instance != nullptr ? gametest::NativeOf(instance)->name : std::string("<none>"); };
    EXPECT_EQ(nameOf(m_session->InstantiateStoredChoicePrefab()), "Default(Clone)");
    EXPECT_EQ(gametest::Engine().lastClonePosition.z, 10.0f);
    GameProgress::SetString(S(game::kChoiceKey), S("Red"), 1);
    EXPECT_EQ(nameOf(m_session->InstantiateStoredChoicePrefab()), "Red(Clone)");
    GameProgress::SetString(S(game::kChoiceKey), S("Gone"), 1);
    EXPECT_EQ(nameOf(m_session->InstantiateStoredChoicePrefab()), "Default(Clone)");
}

TEST_F(GameSessionTest, AnalyticsScreenNamesOfTheModes)
{
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_numberText = S("Ep3");
    data->m_episodes->Add(episode);

    struct Case
    {
        int mode, kind, screen; // screen -1: no selection screen object
        std::string expected;
    };
    const std::string sep = game::kAnalyticsScreenSeparator, suffix = game::kAnalyticsScreenSuffix;
    const Case cases[] = {
        {0, 0, -1, "None"},
        {2, 1, -1, "Home"},
        {9, 3, -1, "LevelSetASelect"},
        {12, 0, -1, "FixedScene12"},
        {3, 0, -1, sep + "0" + suffix},
        {3, 1, 2, "Ep3" + sep + "2" + suffix},
        {3, 2, 4, std::string(game::kAnalyticsSetB) + sep + "4" + suffix},
        {3, 3, -1, std::string(game::kAnalyticsSetA) + sep + "0" + suffix},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        SelectionScreen* screen = nullptr;
        if (c.screen >= 0)
        {
            screen = gametest::Create<SelectionScreen>();
            gametest::NativeOf(screen->get_gameObject())->name = "SelectionScreen";
            // Scrolled a little short of the screen: the nearest screen counts.
            screen->m_scrollPosition =
                (static_cast<float>(c.screen) - 0.3f) * static_cast<float>(gametest::Engine().screenWidth);
        }
        m_session->m_mode = c.mode;
        m_session->m_levelKind = c.kind;
        m_session->m_episodeIndex = 0;
        EXPECT_EQ(U(m_session->GetAnalyticsScreenName()), c.expected);
        if (screen != nullptr)
            gametest::Destroy(screen->get_gameObject());
    }
    // A level reports its mode identifier.
    m_session->m_mode = 4;
    m_session->m_levelKind = 3;
    m_session->m_setALevelName = S("A05");
    EXPECT_EQ(U(m_session->GetAnalyticsScreenName()), "A05");
}

TEST_F(GameSessionTest, TheOneTimePromptShowsOnceAndOnlyWhenEveryGateIsOpen)
{
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    data->m_promptPrefab = gametest::Create<GameData>()->get_gameObject();
    auto* counter = gametest::Create<PlayCounter>();
    auto* dialogs = gametest::Create<DialogManager>();
    dialogs->m_dialog = gametest::Create<GameData>()->get_gameObject();
    auto* thresholds =
        rt::NewObject<ConfigData>(S(game::kThresholdsSection), static_cast<rt::Hashtable*>(nullptr));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    auto send = [](int32_t command) { EventManager::Send<UICommandEvent>(UICommandEvent{command}); };
    const int before = gametest::Engine().clones;

    // Each gate in turn keeps the prompt back.
    send(46); // no thresholds section
    GameConfiguration::s_sections->set_Item(S(game::kThresholdsSection), thresholds);
    send(46); // no threshold configured
    thresholds->Add(S(game::kPromptThresholdName), S("3"));
    counter->m_count = 2;
    send(46); // the counter is below the threshold
    counter->m_count = 3;
    send(46); // a dialog is active
    gametest::NativeOf(dialogs->m_dialog)->active = false;
    LevelObjectBusyFlag::s_busy = true;
    send(46); // a level object is busy
    LevelObjectBusyFlag::s_busy = false;
    send(45); // another command
    EXPECT_EQ(gametest::Engine().clones, before);
    EXPECT_FALSE(GameProgress::HasKey(S(game::kPromptShownKey), 1, nullptr));

    send(46);
    EXPECT_EQ(gametest::Engine().clones, before + 1);
    EXPECT_TRUE(GameProgress::HasKey(S(game::kPromptShownKey), 1, nullptr));
    send(46); // once per progress store
    EXPECT_EQ(gametest::Engine().clones, before + 1);
    GameConfiguration::s_sections = nullptr;
}
TEST_F(GameSessionTest, EpisodeMusicComesFromTheEpisodeElseFromTheAudioDefaults)
{
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_musicOverride = true;
    episode->m_flag = true;
    data->m_episodes->Add(episode);
    // The audio settings resolve their references once the bundles are ready.
    m_session->OnAssetBundlesReady();
    EXPECT_EQ(data->m_audioSettings->m_resolveCount, 1);
    // Episode references with no asset name load nothing; the defaults are asked outside episodes.
    m_session->m_levelKind = 1;
    m_session->m_episodeIndex = 0;
    EXPECT_TRUE(m_session->IsEpisodeMusicOverridden());
    EXPECT_TRUE(m_session->GetEpisodeValue());
    EXPECT_EQ(m_session->GetMusicA(), nullptr);
    m_session->m_levelKind = 0;
    EXPECT_EQ(m_session->GetMusicB(), nullptr);
    // No episode at the index: the null-reference error of a missing record.
    m_session->m_episodeIndex = 3;
    EXPECT_THROW(m_session->IsEpisodeMusicOverridden(), rt::ManagedException);
}
// The progress component takes its game data from the session when it wakes: the level totals and
// the data upgrade then walk the episodes, set B (the sandbox list) and set A (the third list).
TEST_F(GameSessionTest, ProgressWalksTheLevelListsOfTheSessionsGameData)
{
    // The fixture's progress component woke before the session had game data.
    EXPECT_EQ(m_progress->m_gameData, nullptr);
    EXPECT_FALSE(GameProgress::get_IsAvailable());
    EXPECT_EQ(GameProgress::GetTotalStars(), 0);

    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (const char* name : {"E1", "E2"})
        episode->m_levels->Add(
            rt::NewObject<LevelReference>(S(std::string("Assets/Levels/") + name + "_level.prefab")));
    data->m_episodes->Add(episode);
    data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("A01"), S("LA1")));
    data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S("B01"), S("LB1")));

    m_progress->OnDestroy();
    m_progress->Awake();
    EXPECT_EQ(m_progress->m_gameData, data);
    EXPECT_TRUE(GameProgress::get_IsAvailable());

    const std::pair<const char*, int> stars[] = {{"E1", 3}, {"E2", 1}, {"LA1", 2}, {"LB1", 5}, {"X", 9}};
    for (auto [name, count] : stars)
        GameProgress::SetInt(S(std::string(name) + game::kStarsSuffix), count, 1);
    EXPECT_EQ(GameProgress::GetTotalStars(), 3 + 1 + 2 + 5) << "a level outside the game data counts not";

    // Goals stored as bools in an episode level and in a set-A level become the int 1.
    GameProgress::SetBool(S(std::string("E2") + game::kIndexInfix + "2"), true, 1);
    GameProgress::SetBool(S(std::string("LA1") + game::kIndexInfix + "1"), true, 1);
    GameProgress::SetInt(S(game::kDataVersionKey), 4, 1);
    GameProgress::UpgradeProgress();
    EXPECT_TRUE(GameProgress::IsIndexedCountAboveZero(S("E2"), 2));
    EXPECT_TRUE(GameProgress::IsIndexedCountAboveZero(S("LA1"), 1));
    EXPECT_EQ(GameProgress::GetInt(S(game::kDataVersionKey), 1, 1, nullptr), 6);

    // Game data that is gone leaves the component unavailable and the totals empty.
    gametest::Destroy(data);
    EXPECT_FALSE(GameProgress::get_IsAvailable());
    EXPECT_EQ(GameProgress::GetTotalStars(), 0);
}
// With the progressive-unlock build option, a level past the episode's unlock count stays closed
// after one or two stars (the player is told and shown the hint popup, the attempt is recorded); three
// stars raise the count.
TEST_F(GameSessionTest, ProgressiveUnlockGatesTheNextLevel)
{
    gametest::Engine().resources[LevelDataHelper::kHintPopupPath] = "Hint";
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Internal_CloneSingle>(
        [](TorvoEngine::Object* original)
        {
            ++gametest::Engine().clones;
            return original;
        });
    EventManager::AddListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnCommand>());
    m_session->SelectEpisode(View(10)); // episode 1; unlock count 6 by default
    struct Case
    {
        bool option;
        int stars; // of the current level L5
        bool starts;
        int count; // the episode's unlock count afterwards
    };
    const Case cases[] = {{true, 2, false, 6}, {true, 1, false, 6}, {true, 0, true, 6},
                          {true, 3, true, 7},  {false, 2, true, 6}, {false, 3, true, 6}};
    for (const Case& c : cases)
    {
        gametest::InstallBuildConfig(c.option ? R"({"appVersion":"1","option08":true})"
                                              : R"({"appVersion":"1"})");
        GameProgress::SetIndexedSetting(1, 6);
        GameProgress::DeleteKey(S(game::kLockedLevelTriedKey), 1);
        GameProgress::SetInt(S("L5_stars"), c.stars, 1);
        g_commands.clear();
        gametest::Engine().clones = 0;
        gametest::Engine().requestedScenes.clear();
        m_session->m_levelIndex = 5; // the next level, L6, is the sixth regular level
        m_session->StartNextLevel();
        Frame();
        const std::string what = std::to_string(c.option) + "/" + std::to_string(c.stars);
        EXPECT_EQ(m_session->get_LevelIndex(), c.starts ? 6 : 5) << what;
        EXPECT_EQ(gametest::Engine().requestedScenes.empty(), !c.starts) << what;
        EXPECT_EQ(g_commands, c.starts ? std::vector<int32_t>{} : std::vector<int32_t>{3}) << what;
        EXPECT_EQ(GameProgress::GetBool(S(game::kLockedLevelTriedKey), false, 1, nullptr), !c.starts) << what;
        EXPECT_EQ(GameProgress::GetIndexedSetting(1), c.count) << what;
        EXPECT_EQ(gametest::Engine().clones, c.starts ? 0 : 1) << what << ": the hint popup";
    }
    gametest::PutBackBodies();

    // The gating rule itself: bonus levels and other episodes' negative indices are never locked;
    // three stars on the level before raise the count when the level is one short of it.
    gametest::InstallBuildConfig(R"({"appVersion":"1","option08":true})");
    GameProgress::SetIndexedSetting(1, 5);
    EXPECT_FALSE(LevelUnlocks::IsLevelLocked(1, 4));
    EXPECT_FALSE(LevelUnlocks::IsLevelLocked(-1, 7));
    EXPECT_TRUE(LevelUnlocks::IsLevelLocked(1, 5));
    GameProgress::SetInt(S("L2_stars"), 3, 1);
    EXPECT_FALSE(LevelUnlocks::IsLevelLocked(1, 3));
    EXPECT_EQ(GameProgress::GetIndexedSetting(1), 6);
    EXPECT_FALSE(LevelUnlocks::IsLevelLocked(1, 5)) << "the raised count opens one more level";
    Singleton<BuildConfig>::s_instance = nullptr;
}

// The level placeholder: the session's current level is cloned in its place and the placeholder goes,
// also when there is no level to clone. The pending-mode trigger makes a pending mode current once.
TorvoEngine::GameObject* g_levelPrefab = nullptr;
TEST_F(GameSessionTest, ThePlaceholderGivesWayToTheCurrentLevelAndTheTriggerAppliesThePendingMode)
{
    auto* level = gametest::Create<LevelComponent>();
    level->get_gameObject()->set_name(S("L7"));
    g_levelPrefab = level->get_gameObject();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> TorvoEngine::Object*
        { return U(path) == "Levels/L7" ? g_levelPrefab : nullptr; });
    auto* data = gametest::Create<GameData>();
    m_session->m_gameData = data;
    auto* record = rt::NewObject<LevelSetRecord>(S("A07"), S("L7"));
    record->m_assetPath = S("Assets/Resources/Levels/L7.prefab");
    data->m_setA->m_records->Add(record);
    m_session->m_levelKind = 3;
    m_session->m_setALevelName = S("A07");

    auto* placeholder = gametest::Create<LevelPlaceholder>();
    const int clonesBefore = gametest::Engine().clones;
    placeholder->Start();
    EXPECT_EQ(gametest::Engine().clones, clonesBefore + 1);
    EXPECT_FALSE(TorvoEngine::Object::op_Implicit(placeholder->get_gameObject())) << "the placeholder is gone";

    m_session->m_setALevelName = S("missing");
    auto* empty = gametest::Create<LevelPlaceholder>();
    empty->Start();
    EXPECT_EQ(gametest::Engine().clones, clonesBefore + 1) << "no level: nothing cloned";
    EXPECT_FALSE(TorvoEngine::Object::op_Implicit(empty->get_gameObject()));
    gametest::PutBackBodies();

    auto* trigger = gametest::Create<PendingModeTrigger>();
    const int32_t mode = m_session->get_Mode();
    trigger->Apply();
    EXPECT_EQ(m_session->get_Mode(), mode) << "no pending mode: nothing changes";
    m_session->m_pendingMode = 9;
    trigger->Apply();
    EXPECT_EQ(m_session->get_Mode(), 9);
    EXPECT_EQ(m_session->m_previousMode, mode);
    EXPECT_EQ(m_session->m_pendingMode, 0);
}

// The title's continue: the game time runs again, the continue setting is on and the home scene is asked
// for with kind 2.
TEST_F(GameSessionTest, ContinueUnpausesSetsItsSettingAndLoadsTheHomeScene)
{
    GameTime::SetPaused(true);
    UserSettings::SetBool(rt::StringNew(GameSession::kContinueSetting), false);
    gametest::Engine().requestedScenes.clear();
    m_session->Continue();
    Frame();
    EXPECT_FALSE(GameTime::get_IsPaused());
    EXPECT_TRUE(UserSettings::GetBool(rt::StringNew(GameSession::kContinueSetting), false));
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneHome});
    EXPECT_EQ(m_session->m_pendingMode, 2);
    gametest::Engine().requestedScenes.clear();
}

// The scene shortcut shows only in builds with option 4 or 5; its press loads the shortcut scene with
// kind 6 through the loader (nothing without a session).
TEST_F(GameSessionTest, TheSceneShortcutShowsWithOption4Or5AndItsPressLoadsTheShortcutScene)
{
    EXPECT_FALSE(SceneShortcutButton::IsShown()) << "no build configuration";
    auto* config = gametest::Create<BuildConfig>();
    config->m_data = rt::NewObject<BuildConfigData>();
    Singleton<BuildConfig>::s_instance = config;
    const struct
    {
        bool option4, option5, shown;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases)
    {
        config->m_data->m_option04 = c.option4;
        config->m_data->m_option05 = c.option5;
        EXPECT_EQ(SceneShortcutButton::IsShown(), c.shown) << c.option4 << c.option5;
    }
    Singleton<BuildConfig>::s_instance = nullptr;

    gametest::Engine().requestedScenes.clear();
    SceneShortcutButton::Press();
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneMode6});
    EXPECT_EQ(m_session->m_pendingMode, 6);

    Singleton<GameSession>::s_instance = nullptr;
    gametest::Engine().requestedScenes.clear();
    SceneShortcutButton::Press();
    Frame();
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty());
}

// The plain part accepts a stacked part; the part base's other answers stay.
TEST(PlainParts, AcceptAStackedPartAndKeepTheBaseAnswersOtherwise)
{
    auto* part = gametest::Create<PlainPart>();
    EXPECT_TRUE(part->AcceptsStackedPart());
    EXPECT_FALSE(part->CanBeStacked());
    EXPECT_FALSE(part->CanBeActivated());
    EXPECT_TRUE(part->IsPlacementValid());
    gametest::ResetEngine();
}
// Continuing the story slide show by its kind: 0 starts level 0 (a show seen before goes to the episode
// instead), 2 starts the session's level, 3 the next level while there is one (else the episode), 5 and
// 1/4 their fixed scenes, 6 or more nothing; at the episode's end every kind but 0 and 5 goes to the
// episode and leaves the show unmarked. Every other continue marks the show seen.
TEST_F(GameSessionTest, TheStoryContinuesByItsKind)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        int32_t levelIndex;
        int32_t levelKind;
        bool seenBefore, endScene;
        const char* scene; // the scene asked for (null: none)
        int32_t levelAfter;
        bool marked;
    };
    const Case cases[] = {
        {"kind 0, first show", 0, 2, 0, false, false, game::kSceneLevel, 0, true},
        {"kind 0, seen before", 0, 2, 0, true, false, "Episode", 2, true},
        {"kind 2", 2, 1, 0, false, false, game::kSceneLevel, 1, true},
        {"kind 3 with a next level", 3, 1, 0, false, false, game::kSceneLevel, 2, true},
        {"kind 3 at the last level", 3, 3, 0, false, false, "Episode", 3, true},
        {"kind 3 with the return flag", 3, 1, 0, false, true, "Episode", 1, true},
        {"kind 5", 5, 1, 0, false, false, game::kSceneMode1, 1, true},
        {"kind 1", 1, 1, 0, false, false, game::kSceneHome, 1, true},
        {"kind 4", 4, 1, 0, false, false, game::kSceneHome, 1, true},
        {"kind 6", 6, 1, 0, false, false, nullptr, 1, true},
        {"kind 2 at the episode's end", 2, 2, 1, false, false, "Episode", 2, false},
        {"kind 0 at the episode's end", 0, 2, 1, false, false, game::kSceneLevel, 0, true},
    };
    m_session->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    for (int i = 0; i < 4; ++i)
        m_session->m_levels->Add(rt::NewObject<LevelReference>(
            S("Assets/Resources/Levels/L" + std::to_string(i) + "_level.prefab")));
    m_session->m_returnScene = S("Episode");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneLoader::s_isLoading = false;
        m_loader->m_sceneName = nullptr;
        m_session->m_levelIndex = c.levelIndex;
        m_session->m_levelKind = c.levelKind;
        m_session->m_endSceneFlag = c.endScene;
        // The show's seen mark is kept under the level's identifier while a level is played.
        m_session->m_mode = 4;
        m_session->m_currentLevelName = S("Story");
        rt::String* key = SlideShowSequence::SeenKey();
        GameProgress::SetInt(key, c.seenBefore ? 1 : 0, 1);
        auto* show = gametest::Create<SlideShowSequence>();
        show->m_kind = c.kind;
        show->Continue();
        rt::String* asked = m_loader->m_sceneName;
        EXPECT_EQ(asked == nullptr ? std::string("(none)") : rt::StringToUtf8(asked),
                  c.scene == nullptr ? std::string("(none)") : std::string(c.scene));
        EXPECT_EQ(m_session->m_levelIndex, c.levelAfter);
        EXPECT_EQ(GameProgress::GetInt(key, 0, 1, nullptr), c.marked || c.seenBefore ? 1 : 0);
    }
    SceneLoader::s_isLoading = false;
}
} // namespace session_tests
