// The game's scene road through the player's start-up stages and first-scene load, on the data builder's
// flow bundle (samples/flow.txt): the start scene's persistent managers (progress, session with its game
// data, scene loader with the input manager, online services, bundle catalogue) wake; the session holds
// its game data and the progress its copy, and the progress store is open and saved. The check writes
// the built-in bundles under the streaming assets and a newer copy of one on this machine's asset server
// with the archive writer, and turns the network on through the reachability setting; the catalogue's
// start-up pass downloads the newer copy, keeps the others built-in, opens the start-up bundles through
// file URLs on the shell's web transport and ends ready once. An episode of ten levels is selected and
// its level 3 started. Frame by frame through the player's loop:
// the level's bundle is opened before its scene, the mode announcement goes out at the end of the frame
// in which the load starts, the new mode applies when the old scene unloads, the current-mode event
// comes on the frame after the load, input stays off until the level has loaded, and entering the level
// leaves the store's backup copy. A named scene followed by a level keeps input off through both loads.
// Then the start-up pass runs again on each failure (an unanswered check, a wrong MD5, a stored path
// outside the bundle folders, no asset service) and ends ready on a local copy every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Classes/PlayerPrefsBindings.h"
#include "Classes/Torvo/WWWConnection.h"
#include "Classes/TouchInput.h"
#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/LocalAssetService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/SceneLoader.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;
namespace fs = std::filesystem;

namespace
{
std::string s_Scratch;
bool s_Ready = false;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
std::string U(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>");
}

// An asset bundle file as the archive writer makes it: one serialized file (node "CAB-" + `node`)
// holding the bundle object named `name` with an empty container.
void WriteBundleFile(const fs::path& path, const std::string& name, const std::string& node)
{
    fs::create_directories(path.parent_path());
    const std::string nodeName = "CAB-" + node;
    PersistentManager& manager = GetPersistentManager();
    manager.SetWritingFile(GetArchiveMountPoint(nodeName) + nodeName);
    AssetBundle* bundle = CreateObjectOfClass<AssetBundle>();
    bundle->SetName(name.c_str());
    bundle->m_AssetBundleName.Assign(name.c_str(), kMemString);
    bundle->m_RuntimeCompatibility = 1;
    dynamic_array<uint8_t> object;
    {
        MemoryCacheWriter cache(object);
        StreamedBinaryWriter writer(TransferFileReferences);
        writer.GetCachedWriter().BeginWriting(&cache);
        bundle->TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
    }
    Object::DeleteInstance(bundle);
    manager.ClearWritingFile();
    SerializedFileWriter file(17, false);
    file.AddObject(1, file.AddType(AssetBundle::kClassID, nullptr), (int16_t)AssetBundle::kClassID,
                   object.data(), object.size());
    const dynamic_array<uint8_t> bytes = file.Write();
    ArchiveStorageWriter archive;
    ASSERT_TRUE(archive.Initialize(path.c_str(), false));
    ASSERT_TRUE(archive.BeginBlock(false, 2, 5, 0x20000));
    ASSERT_TRUE(archive.AddData(bytes.data(), bytes.size()));
    ASSERT_TRUE(archive.AddNode(nodeName.c_str(), 4, 0, bytes.size()));
    ASSERT_TRUE(archive.Finalize(nullptr));
}

int g_bundlesReady = 0;
void OnBundlesReady()
{
    ++g_bundlesReady;
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/flow.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        const std::string data = s_Scratch + "/Data";
        // The bundle folder is the application's contents, as on the device: the streaming assets are
        // its "Data/Raw".
        SetApplicationContentsPath(s_Scratch);
        // The shell's player preferences, added before the runtime starts as the shell's launch adds them
        // (the services' start-up reads the stored profile).
        InstallPlayerPrefsBindings();
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(data, s_Scratch, nullptr));
        // The shell's web transport and its completion step in the player loop, installed after the
        // engine's first stage as the shell's start-up installs them: the catalogue opens its bundles
        // through file URLs on it.
        InstallShellWebServices();
        InitTouchInput();
        // The network is up, whatever this machine's is: the catalogue's start-up pass asks the asset
        // service.
        setenv("TORVO_NET_REACHABILITY", "local", 1);
        // The built-in copies of the three bundles under the streaming assets, and a newer copy of
        // episode2 on the asset server of this machine.
        const fs::path streaming = fs::path(data) / "Raw";
        for (const char* name : {"episode1", "episode2", "extras"})
            WriteBundleFile(streaming / game::kBundleStreamingFolder / (std::string(name) + ".bundle"), name,
                            name);
        WriteBundleFile(streaming / game::kAssetServerFolder / "episode2.bundle", "episode2",
                        "episode2-newer");
        // A progress store from an earlier run (current data version, same build) whose stored path of
        // episode1 names a bundle file outside the bundle folders: the catalogue must neither open nor
        // delete it.
        WriteBundleFile(fs::path(s_Scratch) / "outside" / "episode1.bundle", "episode1", "outside");
        fs::create_directories(GetDocumentsDirectory());
        auto* store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((fs::path(GetDocumentsDirectory()) / game::kProgressFileName).c_str()), true,
            rt::StringNew(game::kProgressDefaultPassPhrase));
        store->SetBool(rt::StringNew(game::kProgressInitializedKey), true);
        store->SetInt(rt::StringNew(game::kDataVersionKey), game::kCurrentDataVersion);
        store->SetString(rt::StringNew(game::kLastBuildKey), rt::StringNew(""));
        store->SetString(rt::StringNew((std::string("episode1") + game::kBundlePathKeySuffix).c_str()),
                         rt::StringNew((fs::path(s_Scratch) / "outside" / "episode1.bundle").c_str()));
        ASSERT_TRUE(store->Save());
        rt::EventAdd(GameAssetBundleManager::OnBundlesReady, rt::NewDelegate<GameAction, &OnBundlesReady>());
        LoadFirstSceneEntry();
        s_Ready = true;
    }
    void TearDown() override
    {
        // The engine records of the scripts' coroutines go with their script handles' finalisers, which
        // the runtime runs only when asked.
        rt::CollectGarbage();
        rt::GCWaitForPendingFinalizers();
        StopPlayerStages();
    }
};

// The player's time manager on a clock the test moves: each frame advances 0.02 s.
struct SteppedClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

// What one frame of the player's loop showed: the events the bus delivered in it and, after it, the
// session's mode, the active scene and the input manager's switch.
struct FrameRecord
{
    std::vector<std::string> events;
    int32_t mode = -1;
    std::string scene;
    int32_t input = -1;
    bool levelBundleLoaded = false; // whether the level's bundle was open at the mode announcement
};
std::vector<FrameRecord> g_frames;

void OnModeChanged(ModeChangedEvent event)
{
    GameSession* session = GameSession::get_Instance();
    g_frames.back().events.push_back("changed " + std::to_string(event.previousMode) + "->" +
                                     std::to_string(event.mode) + " " + U(event.sceneName) + " (mode " +
                                     std::to_string(session->m_mode) + ", pending " +
                                     std::to_string(session->m_pendingMode) + ")");
    g_frames.back().levelBundleLoaded = GameAssetBundleManager::IsBundleLoaded(S("extras"));
}
void OnCurrentMode(CurrentModeEvent event)
{
    g_frames.back().events.push_back("current " + std::to_string(event.mode));
}

class GameFlowScenes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_Ready);
        m_time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
        ASSERT_NE(m_time, nullptr);
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_time->SetMaximumDeltaTime(10.0f);
        EventManager::AddListener<ModeChangedEvent>(ModeListener());
        EventManager::AddListener<CurrentModeEvent>(CurrentListener());
        g_frames.clear();
    }
    void TearDown() override
    {
        EventManager::RemoveListener<ModeChangedEvent>(ModeListener());
        EventManager::RemoveListener<CurrentModeEvent>(CurrentListener());
        m_time->SetClock(nullptr);
    }
    static EventManager::EventHandler<ModeChangedEvent>* ModeListener()
    {
        return rt::NewDelegate<EventManager::EventHandler<ModeChangedEvent>, &OnModeChanged>();
    }
    static EventManager::EventHandler<CurrentModeEvent>* CurrentListener()
    {
        return rt::NewDelegate<EventManager::EventHandler<CurrentModeEvent>, &OnCurrentMode>();
    }
    // Runs one frame of the player's loop, `seconds` after the last, and records it (frame numbers count
    // from 1).
    void Frame(double seconds = 0.02)
    {
        g_frames.emplace_back();
        m_clock.now += seconds;
        PlayerLoop();
        FrameRecord& record = g_frames.back();
        GameSession* session = GameSession::get_Instance();
        record.mode = session != nullptr ? session->m_mode : -1;
        record.scene = U(SM::SceneManager::GetActiveScene().get_name());
        InputLockRegistry* input = InputLockRegistry::get_Instance();
        record.input = input != nullptr ? input->m_inputEnabled : -1;
    }
    // Runs frames until the scene loader is idle in the named scene, for at most 30 s of real time.
    void RunUntilLoadedIn(const char* scene)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Frame();
            if (!SceneLoader::get_IsLoading() && g_frames.back().scene == scene)
                return;
        }
        FAIL() << "the loader did not arrive in " << scene << Dump();
    }
    // The frames (1-based) whose events include one starting with the text.
    static std::vector<int> FramesWith(const std::string& start)
    {
        std::vector<int> found;
        for (size_t f = 0; f < g_frames.size(); ++f)
            for (const std::string& e : g_frames[f].events)
                if (e.compare(0, start.size(), start) == 0)
                    found.push_back(static_cast<int>(f) + 1);
        return found;
    }
    // The recorded frames as text, for failure messages.
    static std::string Dump()
    {
        std::string text;
        for (size_t f = 0; f < g_frames.size(); ++f)
        {
            text += "\n  frame " + std::to_string(f + 1) + ": mode " + std::to_string(g_frames[f].mode) +
                    ", " + g_frames[f].scene + ", input " + std::to_string(g_frames[f].input);
            for (const std::string& e : g_frames[f].events)
                text += "; " + e;
        }
        return text;
    }
    // An episode view of `count` levels named L0, L1, ... with a star requirement per page of five.
    static EpisodeView* View(int count)
    {
        auto* object = rt::NewObject<TE::GameObject>(S("Episode View"));
        auto* view = object->AddComponent<EpisodeView>();
        view->m_episodeIndex = 0;
        for (int i = 0; i < count; ++i)
            view->m_levels->Add(rt::NewObject<LevelReference>(
                S("Assets/Resources/Levels/L" + std::to_string(i) + "_level.prefab")));
        for (int page = 0; page * 5 < count; ++page)
            view->m_starRequirements->Add(8);
        return view;
    }
    static std::string Stored(const std::string& key)
    {
        return U(GameProgress::GetString(S(key), S(""), 1, nullptr));
    }
    static fs::path StoreFile()
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s_Scratch))
            if (entry.path().filename() == game::kProgressFileName)
                return entry.path();
        return {};
    }

    TimeManager* m_time = nullptr;
    SteppedClock m_clock;
};

TEST_F(GameFlowScenes, ALevelStartTravelsTheSceneRoadFrameByFrame)
{
    // The start scene's managers are awake: the session, the progress store open and saved, the loader
    // idle with input on.
    Frame();
    Frame();
    GameSession* session = GameSession::get_Instance();
    ASSERT_FALSE(TE::Object::RtIsNull(session));
    EXPECT_TRUE(GameProgress::get_IsReady());
    EXPECT_TRUE(GameSession::HasGameData()) << "the session's game data reached the player";
    EXPECT_TRUE(GameProgress::get_IsAvailable());
    const fs::path store = StoreFile();
    ASSERT_FALSE(store.empty()) << "the progress store was not saved at start";
    EXPECT_FALSE(fs::exists(store.string() + game::kStoreBackupSuffix));
    EXPECT_EQ(g_frames.back().scene, "Start");
    EXPECT_EQ(g_frames.back().input, 1);
    EXPECT_FALSE(SceneLoader::get_IsLoading());

    // The start-up pass of the bundle catalogue ends ready, once: the server's newer episode2 is
    // downloaded into the asset download folder and its path and hash are stored; the bundles the server
    // does not hold stay on their built-in copies (episode1's stored path outside the bundle folders is
    // dropped, its file left alone). The start-up bundles are open, each from its file URL; the level's
    // bundle is not opened before its level.
    const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!GameAssetBundleManager::s_isReady && std::chrono::steady_clock::now() < readyBy)
        Frame();
    ASSERT_TRUE(GameAssetBundleManager::s_isReady);
    EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
    EXPECT_EQ(g_bundlesReady, 1);
    const fs::path streaming = fs::path(s_Scratch) / "Data" / "Raw";
    BundleEntry* downloaded = GameAssetBundleManager::FindEntry(S("episode2"));
    ASSERT_NE(downloaded, nullptr);
    const std::string serverHash =
        LocalAssetService::fileHash((streaming / game::kAssetServerFolder / "episode2.bundle").string());
    ASSERT_NE(serverHash, LocalAssetService::fileHash(
                              (streaming / game::kBundleStreamingFolder / "episode2.bundle").string()));
    EXPECT_EQ(fs::path(U(downloaded->m_path)).parent_path(),
              fs::path(U(GameAssetBundleManager::GetDownloadFolder())));
    EXPECT_EQ(LocalAssetService::fileHash(U(downloaded->m_path)), serverHash);
    EXPECT_EQ(Stored("episode2_bundlePath"), U(downloaded->m_path));
    EXPECT_EQ(Stored("episode2_bundleHash"), serverHash);
    EXPECT_EQ(Stored("episode1_bundlePath"), "");
    for (const char* name : {"episode1", "episode2"})
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S(name))) << name;
    for (const char* name : {"episode1", "extras"})
    {
        BundleEntry* entry = GameAssetBundleManager::FindEntry(S(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(U(entry->m_path),
                  (streaming / game::kBundleStreamingFolder / (std::string(name) + ".bundle")).string());
    }
    EXPECT_FALSE(GameAssetBundleManager::IsBundleLoaded(S("extras")));
    EXPECT_TRUE(fs::exists(fs::path(s_Scratch) / "outside" / "episode1.bundle"))
        << "a stored path outside the bundle folders is not deleted";

    // The episode's next-level rules on ten levels: the page's bonus level is skipped and the last
    // level stays.
    session->SelectEpisode(View(10));
    for (auto [from, next] : {std::pair{2, 3}, {3, 5}, {9, 9}})
    {
        session->m_levelIndex = from;
        EXPECT_EQ(session->GetNextLevelIndex(), next) << from;
    }

    const int32_t startMode = session->m_mode;
    g_frames.clear();
    session->StartLevel(3);
    EXPECT_EQ(session->m_levelIndex, 3);
    EXPECT_EQ(U(session->m_currentLevelName), "L3");
    LevelComponent* level = session->LoadLevelPrefab();
    ASSERT_FALSE(TE::Object::RtIsNull(level)) << "the level's prefab is a resource of the bundle";
    EXPECT_EQ(U(level->get_BundleName()), "extras");
    RunUntilLoadedIn(game::kSceneLevel);

    // One announcement, at the end of the frame in which the load started (the mode still pending),
    // the mode applied in the frame the start scene went, and the current mode on the frame after.
    const std::string announced = "changed " + std::to_string(startMode) + "->4 " + game::kSceneLevel +
                                  " (mode " + std::to_string(startMode) + ", pending 4)";
    const std::vector<int> changed = FramesWith("changed");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(g_frames[changed[0] - 1].events.front(), announced);
    // The level's bundle was opened from its file URL before its scene began to load.
    EXPECT_TRUE(g_frames[changed[0] - 1].levelBundleLoaded);
    int arrival = 0;
    for (size_t f = 0; f < g_frames.size() && arrival == 0; ++f)
        if (g_frames[f].scene == game::kSceneLevel)
            arrival = static_cast<int>(f) + 1;
    ASSERT_GT(arrival, changed[0]) << "the level scene replaced the start scene after the announcement";
    for (int f = 1; f < arrival; ++f)
    {
        EXPECT_EQ(g_frames[f - 1].mode, startMode) << "frame " << f << " is still before the unload";
        EXPECT_EQ(g_frames[f - 1].input, 0) << "frame " << f << ": input is off while the level loads";
    }
    EXPECT_EQ(g_frames[arrival - 1].mode, 4);
    EXPECT_EQ(session->m_previousMode, startMode);
    EXPECT_EQ(session->m_pendingMode, 0);
    if (FramesWith("current").empty())
        Frame();
    EXPECT_EQ(FramesWith("current"), std::vector<int>{arrival + 1});
    EXPECT_EQ(g_frames[arrival].events.back(), "current 4");
    EXPECT_EQ(g_frames.back().input, 1);
    EXPECT_EQ(U(session->GetCurrentLevelName()), "L3");
    EXPECT_EQ(GameSession::get_Instance(), session) << "the session lives across the scene change";

    // Entering the level copied the store to its backup name.
    EXPECT_TRUE(fs::exists(store.string() + game::kStoreBackupSuffix));

    // A named scene, then a level: the named scene announces mode 3 and arrives, the level start it
    // held back follows at once, and input stays off until the level scene has loaded.
    g_frames.clear();
    session->LoadNamedSceneThenLevel(S(game::kSceneLevel), 3);
    // The engine unloads the unused assets after every scene load, and the next load waits for that
    // operation: the frames this takes follow the machine, so the wait is bounded in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FramesWith("current").size() < 2 && std::chrono::steady_clock::now() < deadline)
        Frame();
    ASSERT_EQ(FramesWith("current").size(), 2u) << Dump();
    const std::vector<int> announcements = FramesWith("changed");
    ASSERT_EQ(announcements.size(), 2u) << Dump();
    EXPECT_EQ(g_frames[announcements[0] - 1].events.front(),
              std::string("changed 4->3 ") + game::kSceneLevel + " (mode 4, pending 3)");
    EXPECT_EQ(g_frames[announcements[1] - 1].events.back(),
              std::string("changed 3->4 ") + game::kSceneLevel + " (mode 3, pending 4)");
    int levelLoaded = 0;
    for (size_t f = announcements[1]; f < g_frames.size() && levelLoaded == 0; ++f)
        if (g_frames[f].mode == 4)
            levelLoaded = static_cast<int>(f) + 1;
    ASSERT_GT(levelLoaded, 0) << Dump();
    for (int f = 1; f < levelLoaded; ++f)
        EXPECT_EQ(g_frames[f - 1].input, 0) << "frame " << f << Dump();
    EXPECT_EQ(g_frames[levelLoaded - 1].input, 1) << Dump();
    const std::vector<int> currents = FramesWith("current");
    EXPECT_LT(currents[0], announcements[1] + 1)
        << "the named scene's mode comes before the level's" << Dump();
    EXPECT_EQ(currents[1], levelLoaded + 1) << Dump();
    EXPECT_EQ(g_frames[currents[1] - 1].events.back(), "current 4");
    EXPECT_EQ(session->m_mode, 4);
    EXPECT_EQ(session->m_levelIndex, 3);
}

// The catalogue's start-up pass once more for each failure the asset service or the stored data can bring,
// started by the game's retry after the missing-bundle notice (a pass in checking form) on the services
// object the start scene made. Every case ends ready on a local copy, with the failure's state seen on the
// way: an unanswered check only after the answer timeout, and a download whose MD5 differs from the
// server's is deleted while the earlier download stays in use.
TEST_F(GameFlowScenes, EveryFailureOfTheStartUpPassEndsReadyOnALocalCopy)
{
    const auto firstPassBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!GameAssetBundleManager::s_isReady && std::chrono::steady_clock::now() < firstPassBy)
        Frame();
    ASSERT_TRUE(GameAssetBundleManager::s_isReady);
    GameAssetBundleManager* manager = GameAssetBundleManager::s_instance;
    ASSERT_FALSE(TE::Object::RtIsNull(manager));
    auto* service = dynamic_cast<LocalAssetService*>(OnlineServicesManager::get_Assets());
    ASSERT_NE(service, nullptr) << "the start scene's services object serves the streaming server folder";
    const fs::path streaming = fs::path(s_Scratch) / "Data" / "Raw";
    const std::string builtIn1 = (streaming / game::kBundleStreamingFolder / "episode1.bundle").string();
    const std::string download2 = Stored("episode2_bundlePath");
    ASSERT_FALSE(download2.empty()) << "the first pass downloaded episode2";
    const std::string outside = (fs::path(s_Scratch) / "outside" / "episode1.bundle").string();
    const fs::path downloads = U(GameAssetBundleManager::GetDownloadFolder());
    auto downloadedFiles = [&downloads]
    {
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(downloads))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    };

    enum class Arrange
    {
        kUnanswered,
        kWrongHash,
        kPathOutside,
        kNoService
    };
    struct Case
    {
        const char* what;
        Arrange arrange;
        const char* bundle;
        BundleState seen; // None: no failure state to see
        std::string path; // the local copy in use at the end
    };
    const Case cases[] = {
        {"an unanswered check", Arrange::kUnanswered, "episode1", BundleState::CheckFailed, builtIn1},
        {"a download with the wrong MD5", Arrange::kWrongHash, "episode2", BundleState::DownloadFailed,
         download2},
        {"a stored path outside the bundle folders", Arrange::kPathOutside, "episode1", BundleState::None,
         builtIn1},
        {"no asset service", Arrange::kNoService, "episode1", BundleState::None, builtIn1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        service->clearTestHooks();
        OnlineServicesManager::SetAssets(service);
        switch (c.arrange)
        {
        case Arrange::kUnanswered:
            service->setUnanswered("episode1.bundle");
            break;
        case Arrange::kWrongHash:
            service->setReportedHash("episode2.bundle", "00000000000000000000000000000000");
            break;
        case Arrange::kPathOutside:
            GameProgress::SetString(S(std::string("episode1") + game::kBundlePathKeySuffix), S(outside), 1);
            break;
        case Arrange::kNoService:
            OnlineServicesManager::SetAssets(nullptr);
            break;
        }
        const int requests = service->metadataRequests();
        const size_t files = downloadedFiles();
        const int readyCalls = g_bundlesReady;
        const double started = m_clock.now;
        double failedAt = -1;
        std::set<BundleState> seen;
        manager->RetryAfterNotice();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!GameAssetBundleManager::s_isReady && std::chrono::steady_clock::now() < deadline)
        {
            Frame(0.5);
            const BundleState state = GameAssetBundleManager::FindEntry(S(c.bundle))->State();
            seen.insert(state);
            if (state == c.seen && failedAt < 0)
                failedAt = m_clock.now;
        }
        ASSERT_TRUE(GameAssetBundleManager::s_isReady);
        EXPECT_FALSE(GameAssetBundleManager::get_IsBusy());
        // Every start-up load of a bundle that is open already ends the pass's loads again, so the
        // readiness event may come more than once here.
        EXPECT_GT(g_bundlesReady, readyCalls);
        if (c.seen != BundleState::None)
        {
            EXPECT_EQ(seen.count(c.seen), 1u);
        }
        BundleEntry* entry = GameAssetBundleManager::FindEntry(S(c.bundle));
        EXPECT_EQ(entry->State(), BundleState::Ready);
        EXPECT_EQ(U(entry->m_path), c.path);
        EXPECT_TRUE(fs::exists(c.path));
        EXPECT_TRUE(GameAssetBundleManager::IsBundleLoaded(S(c.bundle)));
        switch (c.arrange)
        {
        case Arrange::kUnanswered:
            EXPECT_GE(failedAt - started, game::kBundleAnswerTimeout)
                << "the check failed before the timeout";
            break;
        case Arrange::kWrongHash:
            EXPECT_EQ(downloadedFiles(), files) << "the bad download is deleted";
            EXPECT_EQ(Stored("episode2_bundlePath"), download2);
            break;
        case Arrange::kPathOutside:
            EXPECT_EQ(Stored("episode1_bundlePath"), "");
            EXPECT_TRUE(fs::exists(outside));
            break;
        case Arrange::kNoService:
            EXPECT_EQ(service->metadataRequests(), requests) << "the pass ran offline";
            break;
        }
    }
    service->clearTestHooks();
    OnlineServicesManager::SetAssets(service);
}
} // namespace

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-game-flow-XXXXXX";
}
TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
