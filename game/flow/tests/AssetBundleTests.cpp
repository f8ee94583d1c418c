// The bundle catalogue against the asset service on this machine: the start-up pass that keeps
// built-in copies and downloads newer ones, the failures that must end in a state and the built-in
// copy (no answer, a wrong hash, a stored path outside the bundle folders, no service, services that
// failed, a file that holds no bundle), and the loading and lookups of bundles and their assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/core/tests/TextRecorder.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BundleLoader.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/PressButton.h"
#include "game/services/LocalAssetService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/tests/ServicesSdkReset.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/SmallHudComponents.h"
#include "game/ui/TextMeshHelper.h"

namespace bundle_tests
{
namespace fs = std::filesystem;

int g_readyCalls = 0;
int g_loadedCalls = 0;
void OnReady()
{
    ++g_readyCalls;
}
void OnLoaded()
{
    ++g_loadedCalls;
}

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

void WriteBundle(const fs::path& path, const std::string& assets)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << gametest::kTestBundleMagic << "\n" << assets;
}

class BundleCatalogueTest : public testing::Test
{
public:
    void SetUp() override
    {
        gametest::ResetEngine();
        char pattern[] = "/tmp/game-bundles-XXXXXX";
        m_root = mkdtemp(pattern);
        gametest::Engine().persistentDataPath = (m_root / "persistent").string();
        gametest::Engine().streamingAssetsPath = (m_root / "streaming").string();
        fs::create_directories(m_root / "persistent");
        fs::create_directories(m_root / "server");
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        ResetManagerStatics();
        OnlineServicesManager::s_servicesReady = OnlineServicesManager::s_servicesFailed = nullptr;
        OnlineServicesManager::s_isStarted = false;
        m_service = std::make_unique<LocalAssetService>((m_root / "server").string(),
                                                        U(GameAssetBundleManager::GetDownloadFolder()));
        OnlineServicesManager::SetAssets(m_service.get());
        g_readyCalls = g_loadedCalls = 0;
        rt::EventAdd(GameAssetBundleManager::OnBundlesReady, rt::NewDelegate<GameAction, &OnReady>());
        gametest::LogLines().clear();
        // Two built-in bundles loaded at start, a third one on demand.
        WriteBundle(BuiltIn("episode1"), "intro.txt\n");
        WriteBundle(BuiltIn("episode2"), "intro.txt\nmap.prefab\n");
        WriteBundle(BuiltIn("extras"), "bonus.txt\n");
    }
    void TearDown() override
    {
        OnlineServicesManager::SetAssets(nullptr);
        m_progress->OnDestroy();
        ResetManagerStatics();
        gametest::ResetEngine();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    static void ResetManagerStatics()
    {
        // The managers a test made leave no services handlers behind for the tests after (a later ready
        // notice would reach a manager that is gone).
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_servicesFailed = nullptr;
        GameAssetBundleManager::OnBundlesReady = nullptr;
        GameAssetBundleManager::OnDownloadProgress = nullptr;
        GameAssetBundleManager::s_instance = nullptr;
        GameAssetBundleManager::s_entries = nullptr;
        GameAssetBundleManager::s_isBusy = GameAssetBundleManager::s_isReady =
            GameAssetBundleManager::s_resetRequested = false;
        // A manager's Awake listens to the services' answers: a later test's answer must not reach the
        // destroyed managers of this one.
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_servicesFailed = nullptr;
    }
    fs::path BuiltIn(const std::string& name) const
    {
        return m_root / "streaming" / game::kBundleStreamingFolder / (name + ".bundle");
    }
    void ServerCopy(const std::string& name, const std::string& assets)
    {
        WriteBundle(m_root / "server" / (name + ".bundle"), assets);
    }
    GameAssetBundleManager* Manager()
    {
        auto* manager = gametest::Create<GameAssetBundleManager>();
        for (auto [name, atStart] : {std::pair{"episode1", true}, {"episode2", true}, {"extras", false}})
        {
            auto* definition = rt::NewObject<BundleSpec>();
            definition->m_name = S(name);
            definition->m_loadAtStart = atStart;
            manager->m_definitions->Add(definition);
        }
        return manager;
    }
    // Wakes the manager and starts the services (which hand the manager its start-up pass).
    GameAssetBundleManager* StartWithServices()
    {
        GameAssetBundleManager* manager = Manager();
        manager->Awake();
        OnlineServicesManager::NotifyReady();
        return manager;
    }
    void RunFrames(int frames, float secondsPerFrame = 0.1f)
    {
        for (int i = 0; i < frames; ++i)
        {
            OnlineServicesManager::PumpServices();
            gametest::StepCoroutines();
            gametest::Engine().realtime += secondsPerFrame;
        }
    }
    // Runs frames and collects every state the entry was seen in between frames.
    std::set<BundleState> RunFramesWatching(const char* name, int frames)
    {
        std::set<BundleState> seen;
        for (int i = 0; i < frames; ++i)
        {
            RunFrames(1);
            if (BundleEntry* entry = Entry(name))
                seen.insert(entry->State());
        }
        return seen;
    }
    // A new run of the game over the same files and progress: a new manager, new services.
    void Restart()
    {
        if (GameAssetBundleManager* old = GameAssetBundleManager::s_instance)
        {
            old->OnDestroy();
            gametest::Destroy(old);
        }
        ResetManagerStatics();
        OnlineServicesManager::s_servicesReady = OnlineServicesManager::s_servicesFailed = nullptr;
        OnlineServicesManager::s_isStarted = false;
        m_service = std::make_unique<LocalAssetService>((m_root / "server").string(),
                                                        U(GameAssetBundleManager::GetDownloadFolder()));
        OnlineServicesManager::SetAssets(m_service.get());
        g_readyCalls = 0;
        rt::EventAdd(GameAssetBundleManager::OnBundlesReady, rt::NewDelegate<GameAction, &OnReady>());
    }
    BundleEntry* Entry(const char* name) { return GameAssetBundleManager::FindEntry(S(name)); }
    BundleState StateOf(const char* name) { return Entry(name)->State(); }
    std::string Stored(const std::string& key)
    {
        return U(GameProgress::GetString(S(key), S(""), 1, nullptr));
    }
    bool Logged(const std::string& start)
    {
        for (const std::string& line : gametest::LogLines())
            if (line.compare(0, start.size(), start) == 0)
                return true;
        return false;
    }

    fs::path m_root;
    GameProgress* m_progress = nullptr;
    std::unique_ptr<LocalAssetService> m_service;
};

TEST_F(BundleCatalogueTest, ANewerServerCopyIsDownloadedAndStoredWhileTheOthersStayBuiltIn)
{
    ServerCopy("episode1", "intro.txt\nnew.txt\n");
    WriteBundle(m_root / "server" / "episode2.bundle", "");
    fs::copy_file(BuiltIn("episode2"), m_root / "server" / "episode2.bundle",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(BuiltIn("extras"), m_root / "server" / "extras.bundle");
    StartWithServices();
    EXPECT_TRUE(GameAssetBundleManager::get_IsBusy());
    RunFrames(20);

    ASSERT_EQ(StateOf("episode1"), BundleState::Ready);
    const std::string downloaded = U(Entry("episode1")->m_path);
    EXPECT_EQ(fs::path(downloaded).parent_path(), fs::path(U(GameAssetBundleManager::GetDownloadFolder())));
    EXPECT_TRUE(fs::exists(downloaded));
    EXPECT_EQ(Stored("episode1_bundlePath"), downloaded);
    EXPECT_EQ(Stored("episode1_bundleHash"), LocalAssetService::fileHash(downloaded));
    EXPECT_EQ(U(Entry("episode2")->m_path), BuiltIn("episode2").string());
    EXPECT_EQ(Stored("episode2_bundlePath"), "");
    EXPECT_EQ(U(Entry("extras")->m_path), BuiltIn("extras").string());
    EXPECT_EQ(m_service->loadRequests(), 1);

    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
    EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
    EXPECT_EQ(g_readyCalls, 1);
    EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
    EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode2")));
    EXPECT_FALSE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    EXPECT_NE(GameAssetBundleManager::LoadAsset<TorvoEngine::TextAsset>(S("episode1"), S("new.txt")),
              nullptr);
}

// The scene's services object serves the streaming assets' server folder when nothing else set up an
// asset service, ends the services' start-up in its Start, and takes its service down with it.
TEST_F(BundleCatalogueTest, TheServicesObjectServesTheStreamingServerFolder)
{
    OnlineServicesManager::SetAssets(nullptr);
    const fs::path server = m_root / "streaming" / game::kAssetServerFolder;
    WriteBundle(server / "episode1.bundle", "intro.txt\nfrom-server.txt\n");
    auto* services = gametest::Create<OnlineServicesManager>();
    services->Awake();
    game::Assets* assets = OnlineServicesManager::get_Assets();
    ASSERT_NE(assets, nullptr);
    Manager()->Awake();
    // The services' start-up ends (their login flow has aborted: no server is named).
    OnlineServicesManager::NotifyReady();
    EXPECT_TRUE(OnlineServicesManager::get_IsSecondaryFlag());
    for (int i = 0; i < 20; ++i)
    {
        services->Update();
        gametest::StepCoroutines();
        gametest::Engine().realtime += 0.1f;
    }
    ASSERT_EQ(StateOf("episode1"), BundleState::Ready);
    const std::string downloaded = U(Entry("episode1")->m_path);
    EXPECT_EQ(fs::path(downloaded).parent_path(), fs::path(U(GameAssetBundleManager::GetDownloadFolder())));
    EXPECT_EQ(LocalAssetService::fileHash(downloaded),
              LocalAssetService::fileHash((server / "episode1.bundle").string()));
    EXPECT_EQ(U(Entry("episode2")->m_path), BuiltIn("episode2").string());
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);

    // A service set up before (the start-up's or a test's) is kept.
    auto* second = gametest::Create<OnlineServicesManager>();
    OnlineServicesManager::SetAssets(m_service.get());
    second->Awake();
    EXPECT_EQ(OnlineServicesManager::get_Assets(), m_service.get());
    second->OnDestroy();
    EXPECT_EQ(OnlineServicesManager::get_Assets(), m_service.get());
    // Its own service goes with the object that made it.
    OnlineServicesManager::SetAssets(assets);
    services->OnDestroy();
    EXPECT_EQ(OnlineServicesManager::get_Assets(), nullptr);

    // Without a server folder there is no asset service.
    fs::remove_all(server);
    auto* third = gametest::Create<OnlineServicesManager>();
    third->Awake();
    EXPECT_EQ(OnlineServicesManager::get_Assets(), nullptr);
    third->OnDestroy();
    gametest::ForgetServicesSdk();
}

TEST_F(BundleCatalogueTest, EveryFailureEndsInItsStateAndTheGameGoesOnWithTheBuiltInCopy)
{
    struct Case
    {
        const char* name;
        std::function<void(BundleCatalogueTest&)> arrange;
        BundleState episode1;
        const char* logged;
    };
    const Case cases[] = {
        {"an unanswered check times out",
         [](BundleCatalogueTest& t)
         {
             t.ServerCopy("episode1", "intro.txt\nnew.txt\n");
             t.m_service->setUnanswered("episode1.bundle");
         },
         BundleState::Ready, game::kLogBundleTimedOut},
        {"a download with the wrong hash is discarded",
         [](BundleCatalogueTest& t)
         {
             t.ServerCopy("episode1", "intro.txt\nnew.txt\n");
             t.m_service->setReportedHash("episode1.bundle", "00000000000000000000000000000000");
         },
         BundleState::DownloadFailed, game::kLogBundleHashMismatch},
        {"a failing check", [](BundleCatalogueTest& t) { t.m_service->setFailing("episode1.bundle"); },
         BundleState::CheckFailed, nullptr},
        {"a stored path outside the bundle folders",
         [](BundleCatalogueTest& t)
         {
             WriteBundle(t.m_root / "elsewhere.bundle", "intro.txt\n");
             GameProgress::SetString(S("episode1_bundlePath"), S((t.m_root / "elsewhere.bundle").string()),
                                     1);
         },
         BundleState::Ready, game::kLogBundlePathRefused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange(*this);
        StartWithServices();
        // 40 s of real time: beyond the answer timeout. The failure state holds until the check of
        // the other files ends; then the local copy is taken as it is.
        const std::set<BundleState> seen = RunFramesWatching("episode1", 400);
        if (c.episode1 != BundleState::Ready)
        {
            EXPECT_EQ(seen.count(c.episode1), 1u);
        }
        EXPECT_EQ(StateOf("episode1"), BundleState::Ready);
        EXPECT_TRUE(GameAssetBundleManager::s_isReady);
        EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
        EXPECT_EQ(g_readyCalls, 1);
        // Whatever failed, the built-in copy is the one in use and loaded.
        EXPECT_EQ(U(Entry("episode1")->m_path), BuiltIn("episode1").string());
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
        EXPECT_EQ(Stored("episode1_bundleHash"), "");
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(c.logged));
        }
    }
    // The wrong-hash case deleted its download; the file outside the folders was never touched.
    EXPECT_TRUE(fs::exists(m_root / "elsewhere.bundle"));
}

TEST_F(BundleCatalogueTest, AWrongHashDeletesTheNewFileAndKeepsAGoodEarlierDownload)
{
    ServerCopy("episode1", "intro.txt\nv2.txt\n");
    StartWithServices();
    RunFrames(20);
    const std::string good = Stored("episode1_bundlePath");
    ASSERT_FALSE(good.empty());

    // The next run: the server has a newer file but reports a hash that does not match it.
    Restart();
    ServerCopy("episode1", "intro.txt\nv3.txt\n");
    m_service->setReportedHash("episode1.bundle", "ffffffffffffffffffffffffffffffff");
    StartWithServices();
    EXPECT_EQ(RunFramesWatching("episode1", 20).count(BundleState::DownloadFailed), 1u);
    EXPECT_EQ(Stored("episode1_bundlePath"), good);
    EXPECT_TRUE(fs::exists(good));
    EXPECT_EQ(U(Entry("episode1")->m_path), good);
    size_t files = 0;
    for (auto& f : fs::directory_iterator(U(GameAssetBundleManager::GetDownloadFolder())))
        files += f.is_regular_file();
    EXPECT_EQ(files, 1u);
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
}

TEST_F(BundleCatalogueTest, WithoutAServiceOrWhenTheServicesFailTheCatalogueIsDecidedOffline)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE(variant);
        TearDown();
        SetUp();
        GameAssetBundleManager* manager = Manager();
        if (variant == 0)
        {
            // No asset service, the pass started in checking form.
            OnlineServicesManager::SetAssets(nullptr);
            manager->Awake();
            OnlineServicesManager::NotifyReady();
        }
        else if (variant == 1)
        {
            // The services failed before any pass ran.
            manager->Awake();
            OnlineServicesManager::NotifyFailed();
        }
        else
        {
            // No network.
            gametest::Engine().reachability = 0;
            manager->Awake();
            OnlineServicesManager::NotifyReady();
        }
        RunFrames(5);
        EXPECT_EQ(StateOf("episode1"), BundleState::Ready);
        EXPECT_EQ(StateOf("extras"), BundleState::Ready);
        EXPECT_TRUE(GameAssetBundleManager::s_isReady);
        EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
        EXPECT_EQ(m_service->metadataRequests(), 0);
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode2")));
    }
}

TEST_F(BundleCatalogueTest, AStartUpLoadThatFailsStillEndsTheStartUp)
{
    std::ofstream(BuiltIn("episode2")) << "not a bundle";
    OnlineServicesManager::SetAssets(nullptr);
    StartWithServices();
    RunFrames(5);
    EXPECT_EQ(StateOf("episode2"), BundleState::None);
    EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
    EXPECT_EQ(g_readyCalls, 1);
    EXPECT_TRUE(Logged(game::kLogBundleLoadFailed));
}

// A button's bundle request starts once, through the catalogue; a loader without a request or without a
// name starts nothing, and a request for a loaded bundle loads nothing again.
TEST_F(BundleCatalogueTest, AButtonsPendingBundleRequestStartsOnceThroughTheCatalogue)
{
    OnlineServicesManager::SetAssets(nullptr);
    StartWithServices();
    RunFrames(3);
    ASSERT_TRUE(GameAssetBundleManager::s_isReady);
    auto* idle = gametest::Create<BundleLoader>();
    EXPECT_FALSE(idle->get_HasPendingLoad());
    idle->StartPendingLoad();
    auto* unnamed = gametest::Create<BundleLoader>();
    unnamed->Request(S(""));
    EXPECT_FALSE(unnamed->get_HasPendingLoad());
    unnamed->StartPendingLoad();
    RunFrames(2);
    EXPECT_FALSE(BundleLoader::IsLoaded(S("extras")));

    auto* loader = gametest::Create<BundleLoader>();
    loader->Request(S("extras"));
    EXPECT_TRUE(loader->get_HasPendingLoad());
    loader->StartPendingLoad();
    EXPECT_FALSE(loader->get_HasPendingLoad()) << "the request is used up";
    RunFrames(3);
    EXPECT_TRUE(BundleLoader::IsLoaded(S("extras")));
    loader->Request(S("extras"));
    loader->StartPendingLoad();
    RunFrames(2);
    EXPECT_TRUE(BundleLoader::IsLoaded(S("extras")));
}

// Going to a menu scene unloads the episode bundles with their assets; other scenes and the other
// bundles are left alone, and a destroyed manager no longer listens.
TEST_F(BundleCatalogueTest, AModeChangeToAMenuSceneUnloadsTheEpisodeBundles)
{
    OnlineServicesManager::SetAssets(nullptr);
    GameAssetBundleManager* manager = StartWithServices();
    RunFrames(3);
    ASSERT_TRUE(GameAssetBundleManager::s_isReady);
    GameAssetBundleManager::LoadBundle(S("extras"), nullptr);
    RunFrames(3);
    ASSERT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    const struct
    {
        const char* scene;
        bool episodesLoaded;
    } cases[] = {{game::kSceneLevel, true}, {"", true}, {game::kSceneHome, false}};
    for (const auto& c : cases)
    {
        ModeChangedEvent event{};
        event.sceneName = S(c.scene);
        EventManager::Send<ModeChangedEvent>(event);
        EXPECT_EQ(GameAssetBundleManager::IsBundleLoaded(S("episode1")), c.episodesLoaded) << c.scene;
        EXPECT_EQ(GameAssetBundleManager::IsBundleLoaded(S("episode2")), c.episodesLoaded) << c.scene;
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("extras"))) << c.scene;
    }
    EXPECT_EQ(gametest::Engine().unloadedBundles, 2);
    GameAssetBundleManager::LoadBundle(S("episode1"), nullptr);
    RunFrames(3);
    ASSERT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
    ModeChangedEvent toSelection{};
    toSelection.sceneName = S(game::kSceneSetASelect);
    EventManager::Send<ModeChangedEvent>(toSelection);
    EXPECT_FALSE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
    manager->OnDestroy();
    const int unloaded = gametest::Engine().unloadedBundles;
    EventManager::Send<ModeChangedEvent>(toSelection);
    EXPECT_EQ(gametest::Engine().unloadedBundles, unloaded);
}

std::map<const void*, std::string> g_noticeTexts;
std::map<const void*, bool> g_noticeRenderers;
TorvoEngine::GameObject* g_noticePrefab = nullptr;

// The notice's text wrapped to the line length, by words or (the languages written without spaces) by
// characters.
std::string Wrapped(const std::string& text, int32_t lineLength, bool byCharacters)
{
    rt::String* managed = rt::StringNew(text.c_str());
    const std::u16string wide(rt::StringChars(managed), static_cast<size_t>(managed->m_length));
    const std::u16string out = TextLocalization::Wrap(wide, lineLength, false, byCharacters);
    return rt::StringToUtf8(rt::StringNewUtf16(out.data(), static_cast<int32_t>(out.size())));
}

// The notice's texts are hidden while it is laid out and come back after two frames wrapped to the
// language's line length; its button runs the manager's retry for a required bundle and the manager's
// going-on for an optional one.
TEST_F(BundleCatalogueTest, TheMissingBundleNoticeHidesItsTextsForTwoFramesThenWrapsThemAndWiresItsButton)
{
    namespace TE = TorvoEngine;
    using TE::icall::Id;
    gametest::RecordTexts(g_noticeTexts, gametest::TextKey::Mesh, "");
    gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                    { g_noticeRenderers[gametest::NativeOf(r)] = on; });
    gametest::ReplaceBody<Id::Resources_Load>([](rt::String*, rt::Object*) -> TE::Object*
                                              { return g_noticePrefab; });
    // The prefab's instance is the prepared notice itself.
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>([](TE::Object* original) { return original; });
    const std::string message = "The episode could not be loaded please try again";
    struct Case
    {
        const char* what;
        bool required;
        const char* language;
        const char* action;
        std::string wrapped;
        bool testDeviceBuild; // option 4: the notice gets the developer overlay
    } cases[] = {
        {"a required bundle", true, "en", "RetryAfterNotice", Wrapped(message, 32, false), false},
        {"an optional bundle", false, "en", "OnServicesFailed", Wrapped(message, 32, false), false},
        {"a wide-glyph language", true, "ja", "RetryAfterNotice", Wrapped(message, 16, true), false},
        {"a test-device build", true, "en", "RetryAfterNotice", Wrapped(message, 32, false), true},
    };
    ASSERT_NE(Wrapped(message, 32, false), Wrapped(message, 16, true));
    GameAssetBundleManager* manager = Manager();
    auto* localization = gametest::Create<LocalizationManager>();
    Singleton<LocalizationManager>::s_instance = localization;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_noticeTexts.clear();
        g_noticeRenderers.clear();
        localization->m_currentLanguage = S(c.language);
        gametest::InstallBuildConfig(c.testDeviceBuild ? R"({"appVersion":"1.0","option04":true})"
                                                       : R"({"appVersion":"1.0"})");
        auto* button = gametest::Create<PressButton>();
        g_noticePrefab = button->get_gameObject();
        auto* title = gametest::Create<TE::TextMesh>();
        gametest::Place(title, "Title", button);
        auto* titleRenderer =
            static_cast<TE::Renderer*>(gametest::AddSibling(title, rt::ClassOf<TE::Renderer>()));
        title->set_text(S(message));
        manager->m_noticeShown = false;
        manager->StartCoroutine(manager->ShowNotice(c.required));
        EXPECT_FALSE(g_noticeRenderers[gametest::NativeOf(titleRenderer)]);
        EXPECT_EQ(g_noticeTexts[gametest::NativeOf(title)], message);
        ASSERT_NE(button->m_action, nullptr);
        EXPECT_EQ(U(button->m_action->get_MethodName()), c.action);
        EXPECT_EQ(button->m_action->get_Target(), manager->get_gameObject());
        EXPECT_EQ(TE::Object::op_Implicit(button->GetComponent<TestDeviceOverlay>()), c.testDeviceBuild);
        RunFrames(1);
        EXPECT_FALSE(g_noticeRenderers[gametest::NativeOf(titleRenderer)]) << "shown after one frame";
        EXPECT_FALSE(manager->m_noticeShown);
        RunFrames(1);
        EXPECT_TRUE(g_noticeRenderers[gametest::NativeOf(titleRenderer)]);
        EXPECT_EQ(g_noticeTexts[gametest::NativeOf(title)], c.wrapped);
        EXPECT_TRUE(manager->m_noticeShown);
    }
    Singleton<LocalizationManager>::s_instance = nullptr;
    g_noticePrefab = nullptr;
    gametest::PutBackBodies();
}

TEST_F(BundleCatalogueTest, AnEntryWithoutALocalHashIsOutdatedWheneverTheServerKnowsTheFile)
{
    // episode1 has no built-in copy and no download: no hash, no path.
    fs::remove(BuiltIn("episode1"));
    ServerCopy("episode1", "intro.txt\n");
    fs::copy_file(BuiltIn("episode2"), m_root / "server" / "episode2.bundle");
    StartWithServices();
    RunFrames(20);
    EXPECT_EQ(StateOf("episode1"), BundleState::Ready);
    EXPECT_FALSE(Stored("episode1_bundlePath").empty());
    EXPECT_EQ(Stored("episode2_bundlePath"), ""); // same hash: nothing downloaded
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
}

TEST_F(BundleCatalogueTest, LoadingQueriesAndAssetsOfBundles)
{
    OnlineServicesManager::SetAssets(nullptr);
    GameAssetBundleManager* manager = StartWithServices();
    RunFrames(3);
    ASSERT_TRUE(GameAssetBundleManager::s_isReady);

    // A loaded bundle: no second routine and no call of the action.
    GameAssetBundleManager::LoadBundle(S("episode1"), rt::NewDelegate<GameAction, &OnLoaded>());
    RunFrames(2);
    EXPECT_EQ(g_loadedCalls, 0);

    // The on-demand bundle: loading, then loaded with the action called once.
    gametest::Engine().downloadFrames = 2;
    GameAssetBundleManager::LoadBundle(S("extras"), rt::NewDelegate<GameAction, &OnLoaded>());
    EXPECT_TRUE(GameAssetBundleManager::AnyBundleLoading());
    RunFrames(4);
    EXPECT_EQ(g_loadedCalls, 1);
    EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    EXPECT_FALSE(GameAssetBundleManager::AnyBundleLoading());
    EXPECT_EQ(U(Entry("extras")->m_bundle->get_name()), "extras");

    // Assets: the first bundle in catalogue order that has one; references with the suffix rule.
    auto* intro = GameAssetBundleManager::FindAsset<TorvoEngine::TextAsset>(S("intro.txt"));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(gametest::NativeOf(intro)->name, "intro.txt");
    EXPECT_EQ(GameAssetBundleManager::FindAsset<TorvoEngine::TextAsset>(S("missing.txt")), nullptr);
    EXPECT_EQ(GameAssetBundleManager::LoadAsset<TorvoEngine::TextAsset>(S("nothing"), S("intro.txt")),
              nullptr);
    auto* reference = rt::NewObject<BundleAssetReference>();
    reference->m_bundleName = S("extras");
    reference->m_assetName = S("bonus");
    EXPECT_NE(reference->Load<TorvoEngine::TextAsset>(), nullptr);
    reference->m_assetName = S("bonus.txt");
    EXPECT_EQ(reference->Load<TorvoEngine::TextAsset>(), nullptr);
    reference->m_bundleName = S("");
    reference->m_assetName = S("bonus");
    EXPECT_EQ(reference->Load<TorvoEngine::TextAsset>(), nullptr); // not among the built-in resources

    // Every download was disposed; unloading forgets the bundle, a second unload does nothing.
    EXPECT_EQ(gametest::Engine().disposedDownloads, int(gametest::Engine().openedUrls.size()));
    GameAssetBundleManager::UnloadBundle(S("extras"), true);
    GameAssetBundleManager::UnloadBundle(S("extras"), true);
    EXPECT_EQ(gametest::Engine().unloadedBundles, 1);
    EXPECT_FALSE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    EXPECT_TRUE(GameAssetBundleManager::HasLocalCopy(S("extras")));
    EXPECT_FALSE(GameAssetBundleManager::HasLocalCopy(S("unknown")));

    // A routine stopped while it waits still disposes its download.
    gametest::Engine().downloadFrames = 100;
    const int disposed = gametest::Engine().disposedDownloads;
    rt::Iterator routine = manager->LoadBundleRoutine(S("extras"), nullptr);
    routine.GetIterator()->MoveNext();
    routine.GetIterator()->MoveNext();
    routine.GetIterator()->Dispose();
    EXPECT_EQ(gametest::Engine().disposedDownloads, disposed + 1);

    // A second manager destroys itself and leaves the first in charge.
    GameAssetBundleManager* second = Manager();
    second->Awake();
    EXPECT_TRUE(TorvoEngine::Object::RtIsNull(second));
    EXPECT_EQ(GameAssetBundleManager::s_instance, manager);

    // Destroying the manager unloads everything and forgets the catalogue; queries stay safe.
    manager->OnDestroy();
    EXPECT_EQ(GameAssetBundleManager::s_entries, nullptr);
    EXPECT_FALSE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
    EXPECT_FALSE(GameAssetBundleManager::AnyBundleLoading());
    EXPECT_EQ(GameAssetBundleManager::FindAsset<TorvoEngine::TextAsset>(S("intro.txt")), nullptr);
}

int g_progressOnes = 0;
void OnProgressSeen(BundleProgressInfo* info)
{
    if (info->m_number1 == 1.0 && info->m_number2 == 0.0 && info->m_files == nullptr)
        ++g_progressOnes;
}

TEST_F(BundleCatalogueTest, ProgressListenersSeeEachFileAndReadyOnesTwice)
{
    // Server copies equal to the built-in ones: every check ends Ready without a download.
    for (const char* name : {"episode1", "episode2", "extras"})
        fs::copy_file(BuiltIn(name), m_root / "server" / (std::string(name) + ".bundle"));
    g_progressOnes = 0;
    rt::EventAdd(GameAssetBundleManager::OnDownloadProgress,
                 rt::NewDelegate<BundleProgressAction, &OnProgressSeen>());
    StartWithServices();
    RunFrames(20);
    EXPECT_EQ(g_progressOnes, 6);
    EXPECT_EQ(m_service->loadRequests(), 0);
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
}

TEST_F(BundleCatalogueTest, AllAtOnceDownloadsEveryFileEachStartAndTimesOutWithoutAnAnswer)
{
    for (const char* name : {"episode1", "episode2", "extras"})
        fs::copy_file(BuiltIn(name), m_root / "server" / (std::string(name) + ".bundle"));
    GameAssetBundleManager* manager = Manager();
    manager->m_downloadAllAtOnce = true;
    manager->Awake();
    OnlineServicesManager::NotifyReady();
    RunFrames(20);
    EXPECT_EQ(m_service->metadataRequests(), 0);
    EXPECT_EQ(m_service->loadRequests(), 1);
    for (const char* name : {"episode1", "episode2", "extras"})
        EXPECT_FALSE(Stored(std::string(name) + "_bundlePath").empty()) << name;
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);

    // The next start downloads again; this time the service never answers.
    Restart();
    m_service->setUnanswered("episode1.bundle");
    manager = Manager();
    manager->m_downloadAllAtOnce = true;
    manager->Awake();
    OnlineServicesManager::NotifyReady();
    RunFrames(300);
    EXPECT_EQ(m_service->loadRequests(), 1);
    EXPECT_TRUE(Logged(game::kLogBundleTimedOut));
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
    EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
    EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1"))); // the earlier download
}

// A bundle opened on demand (a level's) stays open when a later start-up pass runs, as the retry after the
// missing-bundle notice starts one: the pass ends ready once its start-up bundles are open, neither
// before (when one of them has to be opened again) nor never.
TEST_F(BundleCatalogueTest, ABundleOpenedOnDemandNeitherHastensNorHoldsALaterStartUpPass)
{
    for (const char* name : {"episode1", "episode2", "extras"})
        fs::copy_file(BuiltIn(name), m_root / "server" / (std::string(name) + ".bundle"));
    struct Case
    {
        const char* what;
        bool reopenEpisode2; // episode2 is closed before the pass, which opens it again slowly
    };
    for (const Case& c : {Case{"every start-up bundle still open", false}, Case{"episode2 closed", true}})
    {
        SCOPED_TRACE(c.what);
        Restart();
        gametest::Engine().downloadFrames = 0;
        GameAssetBundleManager* manager = StartWithServices();
        RunFrames(20);
        ASSERT_TRUE(GameAssetBundleManager::s_isReady);
        GameAssetBundleManager::LoadBundle(S("extras"), nullptr);
        RunFrames(2);
        ASSERT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
        if (c.reopenEpisode2)
        {
            GameAssetBundleManager::UnloadBundle(S("episode2"), true);
            gametest::Engine().downloadFrames = 5;
        }

        manager->RetryAfterNotice();
        bool readyEarly = false;
        for (int i = 0; i < 40 && !GameAssetBundleManager::s_isReady; ++i)
        {
            RunFrames(1);
            readyEarly = readyEarly || (GameAssetBundleManager::s_isReady &&
                                        !GameAssetBundleManager::IsBundleLoaded(S("episode2")));
        }
        EXPECT_TRUE(GameAssetBundleManager::s_isReady) << "the pass never ended";
        EXPECT_FALSE(readyEarly) << "ready before episode2 was open again";
        // Each start-up load of a bundle that is open already ends the pass's loads again.
        EXPECT_GE(g_readyCalls, 2);
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode1")));
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("episode2")));
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    }
}

TEST_F(BundleCatalogueTest, AResetDeletesDownloadsAndGoesBackToTheBuiltInCopies)
{
    ServerCopy("episode1", "intro.txt\nnew.txt\n");
    StartWithServices();
    RunFrames(20);
    const std::string downloaded = Stored("episode1_bundlePath");
    ASSERT_TRUE(fs::exists(downloaded));
    // A stored path outside the bundle folders is forgotten, its file left alone.
    WriteBundle(m_root / "keep.bundle", "");
    GameProgress::SetString(S("episode2_bundlePath"), S((m_root / "keep.bundle").string()), 1);

    Restart();
    GameAssetBundleManager::RequestReset();
    GameAssetBundleManager* manager = Manager();
    manager->Awake();
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(Stored("episode1_bundlePath"), BuiltIn("episode1").string());
    EXPECT_EQ(Stored("episode1_bundleHash"), LocalAssetService::fileHash(BuiltIn("episode1").string()));
    EXPECT_EQ(Stored("episode2_bundlePath"), "");
    EXPECT_TRUE(fs::exists(m_root / "keep.bundle"));
    EXPECT_FALSE(GameAssetBundleManager::s_resetRequested);
}

// A stored download whose file has gone: the next start forgets its path and uses the built-in copy.
TEST_F(BundleCatalogueTest, ADownloadWhoseFileWasDeletedFallsBackToTheBuiltInCopy)
{
    ServerCopy("episode1", "intro.txt\nnew.txt\n");
    StartWithServices();
    RunFrames(20);
    const std::string downloaded = Stored("episode1_bundlePath");
    ASSERT_TRUE(fs::exists(downloaded));
    fs::remove(downloaded);

    Restart();
    gametest::Engine().reachability = 0; // an offline start: no new download hides the fallback
    Manager()->Awake();
    OnlineServicesManager::NotifyReady();
    RunFrames(5);
    EXPECT_EQ(Stored("episode1_bundlePath"), "") << "the path key is dropped";
    EXPECT_EQ(U(Entry("episode1")->m_path), BuiltIn("episode1").string());
    EXPECT_EQ(StateOf("episode1"), BundleState::Ready);
    EXPECT_TRUE(GameAssetBundleManager::s_isReady);
}

TEST(BundleRecords, NamesFileNamesAndEpisodeBundles)
{
    gametest::ResetEngine();
    auto* entry = rt::NewObject<BundleEntry>();
    entry->Ctor(S(""), S("bundle"), 0, S(""));
    EXPECT_EQ(U(entry->GetFileName()), ".bundle");
    entry->Unload(true); // never set: nothing happens
    EXPECT_EQ(entry->m_bundle, nullptr);
    EXPECT_EQ(entry->State(), BundleState::None);
    for (auto [file, name] :
         {std::pair{"episode1.bundle", "episode1"}, {"a.b.bundle", "a.b"}, {"plain", "plain"}})
        EXPECT_EQ(U(GameAssetBundleManager::BundleNameOf(S(file))), name) << file;

    auto* manager = gametest::Create<GameAssetBundleManager>();
    for (int i = 0; i < 6; ++i)
    {
        auto* definition = rt::NewObject<BundleSpec>();
        definition->m_name = S("def" + std::to_string(i));
        manager->m_definitions->Add(definition);
    }
    GameAssetBundleManager::s_instance = manager;
    const std::pair<int, const char*> episodes[] = {{0, "def0"}, {1, "def2"}, {2, "def3"}, {3, "def1"},
                                                    {4, "def4"}, {5, "def5"}, {6, "def0"}, {-1, "def0"}};
    for (auto [episode, definition] : episodes)
        EXPECT_EQ(U(GameAssetBundleManager::GetEpisodeBundleName(episode)), definition) << episode;
    GameAssetBundleManager::s_instance = nullptr;

    gametest::Engine().streamingAssetsPath = "/data/streaming";
    rt::String* path = nullptr;
    EXPECT_TRUE(GameAssetBundleManager::GetBuiltInPath(S("e.bundle"), &path, true));
    EXPECT_EQ(U(path), "/data/streaming/Bundles/e.bundle");
    EXPECT_TRUE(GameAssetBundleManager::GetBuiltInPath(S("e.bundle"), &path, false));
    EXPECT_EQ(U(path), "file:///data/streaming/Bundles/e.bundle");
    EXPECT_FALSE(GameAssetBundleManager::GetBuiltInPath(S(""), &path, true));
    EXPECT_EQ(U(path), "");

    gametest::Engine().persistentDataPath = "/data/persistent";
    const std::pair<const char*, bool> paths[] = {{"/data/persistent/AssetDownloads/x.bundle", true},
                                                  {"/data/streaming/Bundles/e.bundle", true},
                                                  {"/data/persistent/AssetDownloads/../progress.xml", false},
                                                  {"/data/persistent/AssetDownloads", false},
                                                  {"/etc/passwd", false},
                                                  {"relative.bundle", false},
                                                  {"", false}};
    for (auto [p, allowed] : paths)
        EXPECT_EQ(GameAssetBundleManager::IsAllowedBundlePath(S(p)), allowed) << p;
    gametest::ResetEngine();
}

// The texture binder puts the referenced texture on the shared material at its index when it starts in
// play; a missing renderer, an index outside the materials, a missing material, edit mode or a texture
// that does not load leave the materials as they were.
std::vector<TorvoEngine::Material*> g_sharedMaterials;
std::vector<std::pair<TorvoEngine::Material*, TorvoEngine::Texture*>> g_textured;
bool g_playing = true;
TorvoEngine::Texture* g_loadedTexture = nullptr;

TEST(BundleRecords, TheTextureBinderTexturesTheSharedMaterialAtItsIndexInPlayOnly)
{
    namespace TE = TorvoEngine;
    using TE::icall::Id;
    gametest::ResetEngine();
    gametest::ReplaceBody<Id::Renderer_get_sharedMaterials>(
        [](TE::Renderer*) -> rt::Array<TE::Material*>*
        {
            auto* array = rt::NewArray<TE::Material*>(static_cast<int32_t>(g_sharedMaterials.size()));
            for (size_t i = 0; i < g_sharedMaterials.size(); ++i)
                (*array)[static_cast<int32_t>(i)] = g_sharedMaterials[i];
            return array;
        });
    gametest::ReplaceBody<Id::Material_SetTexture>([](TE::Material* m, int32_t, TE::Texture* t)
                                                   { g_textured.push_back({m, t}); });
    gametest::ReplaceBody<Id::Application_get_isPlaying>([]() -> bool { return g_playing; });
    gametest::ReplaceBody<Id::Resources_Load>([](rt::String*, rt::Object*) -> TE::Object*
                                              { return g_loadedTexture; });
    static int nativeStandIn = 0;
    auto live = [](auto* object)
    {
        object->m_NativePtr = &nativeStandIn;
        return object;
    };
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
    TE::Material* first = live(rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr)));
    TE::Material* second = live(rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr)));
    TE::Texture* texture = live(rt::NewObject<TE::Texture>());
    struct Case
    {
        const char* name;
        bool renderer;
        int32_t index;
        bool secondMissing, playing, loads;
        TE::Material* textured; // null: nothing textured
    } cases[] = {
        {"the second material", true, 1, false, true, true, second},
        {"the first material", true, 0, false, true, true, first},
        {"no renderer", false, 0, false, true, true, nullptr},
        {"a negative index", true, -1, false, true, true, nullptr},
        {"an index equal to the count", true, 2, false, true, true, nullptr},
        {"a missing material", true, 1, true, true, true, nullptr},
        {"in edit mode", true, 0, false, false, true, nullptr},
        {"a texture that does not load", true, 0, false, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_sharedMaterials = {first, c.secondMissing ? nullptr : second};
        g_textured.clear();
        g_playing = c.playing;
        g_loadedTexture = c.loads ? texture : nullptr;
        auto* binder = gametest::Create<BundleTextureBinder>();
        binder->m_texture = rt::NewObject<BundleAssetReference>();
        binder->m_texture->set_AssetName(S("Skin"));
        binder->m_renderer =
            c.renderer ? static_cast<TE::Renderer*>(gametest::AddSibling(binder, rt::ClassOf<TE::Renderer>()))
                       : nullptr;
        binder->m_materialIndex = c.index;
        binder->Start();
        if (c.textured == nullptr)
            EXPECT_TRUE(g_textured.empty());
        else
        {
            ASSERT_EQ(g_textured.size(), 1u);
            EXPECT_EQ(g_textured[0].first, c.textured);
            EXPECT_EQ(g_textured[0].second, texture);
        }
    }
    g_sharedMaterials.clear();
    g_loadedTexture = nullptr;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace bundle_tests
