// The scene loader's loading screen and its hand-over: the screen shows at the request (in front of the
// camera when asked) and hides after the load at its in-front place, the sleep setting follows the new
// mode, the current mode and the flow mode go out on the frame after the load, input ends as asked; the
// level's bundle is waited for only for level targets, and a bundle that never arrives holds the load
// for 30 s of real time, then the scene loads with one line logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/SceneLoader.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace scene_loader_tests
{
namespace fs = std::filesystem;
namespace TE = TorvoEngine;
using TE::Vector3;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::vector<std::string> g_events;
void OnCurrentMode(CurrentModeEvent event)
{
    g_events.push_back("current " + std::to_string(event.mode));
}
void OnFlowMode(FlowModeChangedEvent event)
{
    g_events.push_back("flow " + std::to_string(event.mode));
}

// The level prefab every level load of these tests gives.
TE::GameObject* g_levelPrefab = nullptr;

class SceneLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        char pattern[] = "/tmp/game-scene-loader-XXXXXX";
        m_root = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = (m_root / "persistent").string();
        gametest::Engine().streamingAssetsPath = (m_root / "streaming").string();
        fs::create_directories(m_root / "persistent");
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        SceneLoader::s_isLoading = false;
        InputLockRegistry::s_instance = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        TE::SceneManagement::SceneManager::sceneLoaded = nullptr;
        m_input = gametest::Create<InputLockRegistry>();
        m_input->set_InputEnabled(1);
        gametest::NativeOf(m_input)->persistent = true;
        m_session = gametest::Create<GameSession>();
        m_session->Awake();
        m_loader = gametest::Create<SceneLoader>();
        gametest::NativeOf(m_loader->get_gameObject())->position = Vector3{1.0f, 2.0f, 3.0f};
        m_loader->Awake();
        m_loader->get_gameObject()->SetActive(false);
        EventManager::AddListener<CurrentModeEvent>(
            rt::NewDelegate<EventManager::EventHandler<CurrentModeEvent>, &OnCurrentMode>());
        EventManager::AddListener<FlowModeChangedEvent>(
            rt::NewDelegate<EventManager::EventHandler<FlowModeChangedEvent>, &OnFlowMode>());
        g_events.clear();
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<CurrentModeEvent>::m_handler = nullptr;
        EventManager::ListenerHolder<FlowModeChangedEvent>::m_handler = nullptr;
        // The session's command listener goes with the test (a later suite's session would share it).
        EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
        TE::SceneManagement::SceneManager::sceneLoaded = nullptr;
        gametest::PutBackBodies();
        // The session's command listener goes with it: a later test's session would share the commands.
        m_session->OnDestroy();
        m_progress->OnDestroy();
        ResetBundleStatics();
        OnlineServicesManager::s_servicesReady = OnlineServicesManager::s_servicesFailed = nullptr;
        OnlineServicesManager::s_isStarted = false;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<SceneLoader>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        InputLockRegistry::s_instance = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        g_levelPrefab = nullptr;
        gametest::ResetEngine();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    static void ResetBundleStatics()
    {
        GameAssetBundleManager::OnBundlesReady = nullptr;
        GameAssetBundleManager::OnDownloadProgress = nullptr;
        GameAssetBundleManager::s_instance = nullptr;
        GameAssetBundleManager::s_entries = nullptr;
        GameAssetBundleManager::s_isBusy = GameAssetBundleManager::s_isReady =
            GameAssetBundleManager::s_resetRequested = false;
    }
    bool ScreenShown() { return gametest::NativeOf(m_loader->get_gameObject())->active; }
    Vector3 ScreenAt() { return gametest::NativeOf(m_loader->get_gameObject())->position; }
    void Frame()
    {
        gametest::StepCoroutines();
    }
    // A catalogue ready offline with the built-in "extras" bundle, whose loads never finish, and a
    // session whose current level's prefab needs it.
    void LevelNeedingAStalledBundle()
    {
        const fs::path builtIn = m_root / "streaming" / game::kBundleStreamingFolder / "extras.bundle";
        fs::create_directories(builtIn.parent_path());
        std::ofstream(builtIn) << gametest::kTestBundleMagic << "\nbonus.txt\n";
        ResetBundleStatics();
        OnlineServicesManager::SetAssets(nullptr);
        auto* manager = gametest::Create<GameAssetBundleManager>();
        gametest::NativeOf(manager)->persistent = true;
        auto* definition = rt::NewObject<BundleSpec>();
        definition->m_name = S("extras");
        definition->m_loadAtStart = false;
        manager->m_definitions->Add(definition);
        manager->Awake();
        OnlineServicesManager::NotifyReady();
        for (int i = 0; i < 3; ++i)
        {
            OnlineServicesManager::PumpServices();
            Frame();
        }
        ASSERT_TRUE(GameAssetBundleManager::s_isReady);
        gametest::Engine().downloadFrames = 1000000;
        auto* level = gametest::Create<LevelComponent>();
        level->m_bundleName = S("extras");
        gametest::NativeOf(level->get_gameObject())->persistent = true;
        g_levelPrefab = level->get_gameObject();
        gametest::ReplaceBody<TE::icall::Id::Resources_Load>([](rt::String*, rt::Object*) -> TE::Object*
                                                             { return g_levelPrefab; });
        m_session->m_levels->Add(rt::NewObject<LevelReference>(S("Assets/Resources/Levels/L0_level.prefab")));
        m_session->m_levelIndex = 0;
        m_session->m_levelKind = 1;
    }

    fs::path m_root;
    GameProgress* m_progress = nullptr;
    InputLockRegistry* m_input = nullptr;
    GameSession* m_session = nullptr;
    SceneLoader* m_loader = nullptr;
};

TEST_F(SceneLoaderTest, TheScreenShowsForTheLoadAndTheNewModeDecidesSleepAndTheEventsOfTheNextFrame)
{
    struct Case
    {
        const char* scene;
        int32_t mode;
        bool restoreInput;
        int32_t sleep;
        int32_t inputAfter;
    };
    const Case cases[] = {{game::kSceneHome, 2, true, SceneLoader::kSystemSleep, 1},
                          {"EpisodeSelect", 3, true, SceneLoader::kSystemSleep, 1},
                          {game::kSceneLevel, 4, true, SceneLoader::kNeverSleep, 1},
                          {"EpisodeSelect", 3, false, SceneLoader::kSystemSleep, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scene) + " mode " + std::to_string(c.mode));
        g_events.clear();
        m_loader->LoadScene(S(c.scene), c.mode, false, c.restoreInput);
        EXPECT_TRUE(ScreenShown());
        EXPECT_TRUE(SceneLoader::get_IsLoading());
        EXPECT_EQ(rt::StringToUtf8(m_loader->get_SceneName()), c.scene);
        Frame();
        Frame();
        gametest::FinishSceneLoad(c.scene);
        // Hidden as soon as the scene is there; the routine still runs on the runner.
        EXPECT_FALSE(ScreenShown());
        EXPECT_EQ(gametest::Engine().sleepTimeout, c.sleep);
        EXPECT_TRUE(g_events.empty());
        Frame();
        EXPECT_EQ(g_events, (std::vector<std::string>{"current " + std::to_string(c.mode),
                                                      "flow " + std::to_string(c.mode)}));
        EXPECT_EQ(m_input->m_inputEnabled, c.inputAfter);
        EXPECT_FALSE(SceneLoader::get_IsLoading());
        // Without a main camera the screen stays where it was.
        EXPECT_EQ(ScreenAt().x, 1.0f);
        EXPECT_EQ(ScreenAt().y, 2.0f);
        EXPECT_EQ(ScreenAt().z, 3.0f);
    }
}

TEST_F(SceneLoaderTest, TheScreenStandsInFrontOfTheMainCameraAtTheHomeHeight)
{
    auto* camera = static_cast<TE::Camera*>(gametest::CreateComponent(rt::ClassOf<TE::Camera>()));
    gametest::NativeOf(camera->get_gameObject())->position = Vector3{5.0f, -4.0f, -10.0f};
    gametest::NativeOf(camera->get_gameObject())->persistent = true;
    GameBehaviour::s_mainCamera = camera;
    gametest::ReplaceBody<TE::icall::Id::Camera_get_nearClipPlane>([](TE::Camera*) -> float { return 0.25f; });
    m_loader->LoadScene(S("EpisodeSelect"), 3, true, true);
    EXPECT_TRUE(ScreenShown());
    // x the home x; y the home y less the origin's y seen from the camera (4); z the camera's z plus
    // twice its near clip distance.
    EXPECT_EQ(ScreenAt().x, 1.0f);
    EXPECT_EQ(ScreenAt().y, -2.0f);
    EXPECT_EQ(ScreenAt().z, -9.5f);
    // The scene is there: hidden, and waiting at the in-front place of the new scene's camera.
    gametest::NativeOf(m_loader->get_gameObject())->position = Vector3{};
    gametest::NativeOf(camera->get_gameObject())->position = Vector3{0.0f, 1.0f, -20.0f};
    Frame();
    Frame();
    gametest::FinishSceneLoad("EpisodeSelect");
    EXPECT_FALSE(ScreenShown());
    EXPECT_EQ(ScreenAt().x, 1.0f);
    EXPECT_EQ(ScreenAt().y, 3.0f);
    EXPECT_EQ(ScreenAt().z, -19.5f);
}

TEST_F(SceneLoaderTest, OnlyLevelTargetsWaitForTheLevelsBundle)
{
    LevelNeedingAStalledBundle();
    struct Case
    {
        const char* scene;
        int32_t mode;
        bool waits;
    };
    const Case cases[] = {{game::kSceneLevel, 4, true}, {"Arena", 5, true},
                          {"Arena", 7, true},           {"Arena", 3, false},
                          {game::kSceneHome, 5, false}, {game::kSceneMode1, 7, false},
                          {game::kScenePack, 4, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scene) + " mode " + std::to_string(c.mode));
        gametest::Engine().requestedScenes.clear();
        m_loader->LoadScene(S(c.scene), c.mode, false, true);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(gametest::Engine().requestedScenes.empty(), c.waits);
        // The next case starts afresh: the runner and its routines go.
        gametest::Destroy(CoroutineRunner::get_Instance());
        SceneLoader::s_isLoading = false;
    }
    EXPECT_TRUE(gametest::LogLines().empty());
}

std::vector<int32_t> g_loadingCodes;
void OnLoading(LoadingEvent event)
{
    g_loadingCodes.push_back(event.code);
}

// The bus hears a begin at the request and an end when the scene is in; inside a level's load the wait
// for its bundle is a load of its own (3 and 4), also when the wait runs out.
TEST_F(SceneLoaderTest, TheBusHearsEachLoadBeginAndEndAndTheBundleWaitInsideALevelsLoad)
{
    g_loadingCodes.clear();
    EventManager::ListenerHolder<LoadingEvent>::m_handler = nullptr;
    EventManager::AddListener<LoadingEvent>(rt::NewDelegate<EventManager::EventHandler<LoadingEvent>, &OnLoading>());
    LevelNeedingAStalledBundle();
    gametest::Engine().realtime = 100.0f;
    m_loader->LoadScene(S(game::kSceneLevel), 4, true, true);
    Frame();
    EXPECT_EQ(g_loadingCodes, (std::vector<int32_t>{SceneLoader::kLoadBegins, SceneLoader::kBundleLoadBegins}));
    gametest::Engine().realtime = 130.0f;
    Frame();
    EXPECT_EQ(g_loadingCodes, (std::vector<int32_t>{SceneLoader::kLoadBegins, SceneLoader::kBundleLoadBegins,
                                                    SceneLoader::kBundleLoadEnds}));
    Frame();
    gametest::FinishSceneLoad(game::kSceneLevel);
    Frame();
    EXPECT_EQ(g_loadingCodes, (std::vector<int32_t>{SceneLoader::kLoadBegins, SceneLoader::kBundleLoadBegins,
                                                    SceneLoader::kBundleLoadEnds, SceneLoader::kLoadEnds}));
    g_loadingCodes.clear();
    m_loader->LoadScene(S(game::kSceneHome), 2, false, true);
    EXPECT_EQ(g_loadingCodes, std::vector<int32_t>{SceneLoader::kLoadBegins});
    Frame();
    Frame();
    gametest::FinishSceneLoad(game::kSceneHome);
    Frame();
    EXPECT_EQ(g_loadingCodes, (std::vector<int32_t>{SceneLoader::kLoadBegins, SceneLoader::kLoadEnds}));

    EventManager::ListenerHolder<LoadingEvent>::m_handler = nullptr;
}

TEST_F(SceneLoaderTest, ABundleThatNeverArrivesHoldsTheLoadForThirtySecondsOfRealTimeOnly)
{
    LevelNeedingAStalledBundle();
    gametest::Engine().realtime = 100.0f;
    m_loader->LoadScene(S(game::kSceneLevel), 4, true, true);
    Frame();
    EXPECT_EQ(m_input->m_inputEnabled, 0);
    for (float t : {110.0f, 129.9f})
    {
        gametest::Engine().realtime = t;
        Frame();
        EXPECT_TRUE(gametest::Engine().requestedScenes.empty()) << t;
    }
    EXPECT_TRUE(gametest::LogLines().empty());
    gametest::Engine().realtime = 130.0f;
    Frame();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneLevel});
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_EQ(gametest::LogLines()[0], std::string(SceneLoader::kLogBundleWaitEnded) + game::kSceneLevel +
                                           SceneLoader::kLogBundleWaitScene + "extras");
    Frame();
    gametest::FinishSceneLoad(game::kSceneLevel);
    Frame();
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    EXPECT_FALSE(SceneLoader::get_IsLoading());
    EXPECT_EQ(gametest::LogLines().size(), 1u);
}

// A level whose prefab names a scene of its own plays there: the loader asks for that scene in place of
// the level scene (a level reload in mode 4 too); without a name the level scene loads; a scene that is
// no level target keeps its own name, and so does a scene the caller names for the level (modes 5 and 7).
TEST_F(SceneLoaderTest, ALevelPlaysInTheSceneItsPrefabNames)
{
    auto* level = gametest::Create<LevelComponent>();
    level->m_sceneName = S("LiftLevel");
    gametest::NativeOf(level->get_gameObject())->persistent = true;
    g_levelPrefab = level->get_gameObject();
    gametest::ReplaceBody<TE::icall::Id::Resources_Load>([](rt::String*, rt::Object*) -> TE::Object*
                                                         { return g_levelPrefab; });
    m_session->m_levels->Add(rt::NewObject<LevelReference>(S("Assets/Resources/Levels/lift_level.prefab")));
    m_session->m_levelIndex = 0;
    m_session->m_levelKind = 1;
    struct Case
    {
        const char* sceneName; // the prefab's
        const char* scene;     // asked for
        int32_t mode;
        const char* loaded;
    };
    const Case cases[] = {{"LiftLevel", game::kSceneLevel, 4, "LiftLevel"},
                          {"LiftLevel", "LiftLevel", 4, "LiftLevel"},
                          {"", game::kSceneLevel, 4, game::kSceneLevel},
                          {"LiftLevel", "Arena", 3, "Arena"},
                          {"LiftLevel", "Story", 5, "Story"},
                          {"LiftLevel", "EpisodeScene", 7, "EpisodeScene"},
                          {"LiftLevel", game::kScenePack, 4, game::kScenePack}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scene) + " mode " + std::to_string(c.mode));
        level->m_sceneName = S(c.sceneName);
        gametest::Engine().requestedScenes.clear();
        m_loader->LoadScene(S(c.scene), c.mode, false, true);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{c.loaded});
        gametest::Destroy(CoroutineRunner::get_Instance());
        SceneLoader::s_isLoading = false;
    }
}
} // namespace scene_loader_tests
