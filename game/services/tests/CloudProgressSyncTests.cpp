#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/GameBackendSession.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/services/WebViewOverlay.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace names = backend::names;

// One episode of three levels; no special levels.
ProgressLevelLists* Levels()
{
    static uint32_t handle = 0;
    if (handle == 0)
    {
        auto* lists = rt::New<ProgressLevelLists>();
        lists->m_episodes = rt::NewList<rt::List<rt::String*>*>();
        auto* episode = rt::NewList<rt::String*>();
        for (const char* name : {"Level1", "Level2", "Level3"})
            episode->Add(rt::StringNew(name));
        lists->m_episodes->Add(episode);
        lists->m_third = rt::NewList<rt::String*>();
        handle = rt::GCHandleNew(lists);
    }
    return static_cast<ProgressLevelLists*>(rt::GCHandleGetTarget(handle));
}

class CloudProgressSyncTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gametest::ReplaceBody<TorvoEngine::icall::Id::Time_get_fixedDeltaTime>([]() -> float { return 0.02f; });
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        EventManager::ListenerHolder<CloudSyncEvent>::m_handler = nullptr;
        CloudProgressSync::s_waitingForCloudData = false;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_levelSource = GameProgress::s_levelSource;
        GameProgress::s_levelSource = &Levels;
        backend::InstallBackend(&m_client);
        m_session = gametest::Create<GameBackendSession>();
        m_session->Awake();
        m_info = rt::New<OnlineSessionInfo>();
        m_info->m_accountId = rt::StringNew("device-1");
        m_info->m_shortId = rt::StringNew("abcdef");
        m_info->m_playerId = rt::StringNew("maker-1");
        std::filesystem::remove(CloudProgressSync::MirrorPath("maker-1"));
    }
    void TearDown() override
    {
        if (m_sync != nullptr)
        {
            m_sync->OnDestroy();
            gametest::Destroy(m_sync);
        }
        m_session->OnDestroy();
        gametest::Destroy(m_session);
        m_progress->OnDestroy();
        GameProgress::s_levelSource = m_levelSource;
        backend::InstallBackend(nullptr);
        OnlineServicesManager::s_backendLoginFinished = nullptr;
        CloudProgressSync::s_waitingForCloudData = false;
        std::filesystem::remove(CloudProgressSync::MirrorPath("maker-1"));
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_session->Update();
            gametest::StepCoroutines();
        }
    }
    // Logs in; the sync component wakes with the login finished and reads the backend's records.
    void Start()
    {
        m_session->Login(m_info);
        Frames(2);
        ASSERT_TRUE(m_session->get_IsLoggedIn());
        m_sync = gametest::Create<CloudProgressSync>();
        m_sync->Awake();
    }
    const std::string& Stored(const std::string& key)
    {
        static const std::string none = "(none)";
        const backend::GameBackend::Account* account = m_client.CurrentAccount();
        if (account == nullptr || account->userData.count(key) == 0)
            return none;
        return account->userData.at(key).value;
    }

    backend::GameBackend m_client;
    GameProgress* m_progress = nullptr;
    GameBackendSession* m_session = nullptr;
    CloudProgressSync* m_sync = nullptr;
    OnlineSessionInfo* m_info = nullptr;
    ProgressLevelLists* (*m_levelSource)() = nullptr;
};

TEST_F(CloudProgressSyncTest, AFirstRunUploadsEveryRecordWholeThenSendsDifferences)
{
    GameProgress::SetBalance(50);
    GameProgress::SetCounterB(4);
    EXPECT_FALSE(GameProgress::get_IsCloudStoreReady());
    Start();
    EXPECT_TRUE(GameProgress::get_IsCloudStoreReady()) << "the cloud copy's store is open";
    EXPECT_TRUE(CloudProgressSync::get_IsWaitingForCloudData());
    Frames(2);
    EXPECT_FALSE(CloudProgressSync::get_IsWaitingForCloudData());
    Frames(150);
    EXPECT_EQ(Stored("inventory"), "50,0,0,0,0,0,0,0");
    EXPECT_EQ(Stored("counters"), "0,4,0,0,0");
    EXPECT_EQ(Stored("episode0"), "AAAAAAAAAAAAAAAA");
    EXPECT_EQ(Stored("flags"), "0,0,0,0,0,0,0");
    EXPECT_EQ(m_sync->m_dataVersion, 1);

    // A goal gained offline: the save sends the episode's difference, whose merge comes back.
    GameProgress::SetSuffixedValueOne(rt::StringNew("Level2"));
    GameProgress::SetBalance(45);
    m_sync->SyncAndSend();
    Frames(3);
    EXPECT_EQ(Stored("episode0"), cloud::ToBase64(cloud::IntsToBytes({0, 1, 0})));
    EXPECT_EQ(Stored("inventory"), "45,0,0,0,0,0,0,0");
    m_sync->ReleaseMirror();
    EXPECT_FALSE(GameProgress::get_IsCloudStoreReady());
}

// The progress object wakes with one enabled sync of its own (waking again keeps it), and that sync,
// woken after the backend login, sends the progress up: the game's progress store needs no sync placed
// beside it.
TEST_F(CloudProgressSyncTest, TheProgressObjectCarriesTheSyncThatSendsItsProgress)
{
    TorvoEngine::GameObject* object = m_progress->get_gameObject();
    ASSERT_EQ(object->GetComponents<CloudProgressSync>()->Length(), 1);
    CloudProgressSync* own = object->GetComponent<CloudProgressSync>();
    EXPECT_TRUE(own->get_enabled());
    m_progress->OnDestroy();
    m_progress->Awake();
    EXPECT_EQ(object->GetComponents<CloudProgressSync>()->Length(), 1);
    EXPECT_EQ(object->GetComponent<CloudProgressSync>(), own);

    GameProgress::SetBalance(30);
    m_session->Login(m_info);
    Frames(2);
    ASSERT_TRUE(m_session->get_IsLoggedIn());
    m_sync = own;
    own->Awake();
    Frames(150);
    EXPECT_EQ(Stored("inventory"), "30,0,0,0,0,0,0,0");
    EXPECT_EQ(own->m_dataVersion, 1);
}

TEST_F(CloudProgressSyncTest, TheBackendsValuesWinAtStartUpAndMissingKeysAreUploaded)
{
    backend::LoginRequest request;
    request.titleId = rt::StringToUtf8(m_session->get_TitleId());
    request.customId = "device-1";
    m_client.Login(request, nullptr, nullptr);
    m_client.Pump();
    m_client.SeedUserData(m_client.PlayerId(), "counters", "7,7,7,7,7");
    m_client.SeedUserData(m_client.PlayerId(), "episode0", cloud::ToBase64(cloud::IntsToBytes({1 | 8 | 256, 0, 2})));
    m_client.Logout();
    Start();
    Frames(2);
    EXPECT_EQ(GameProgress::GetCounterC(), 7);
    EXPECT_TRUE(GameProgress::IsSuffixedValueOne(rt::StringNew("Level1")));
    EXPECT_TRUE(GameProgress::IsIndexedCountAboveOne(rt::StringNew("Level1"), 0));
    EXPECT_TRUE(GameProgress::IsIndexedCountAboveZero(rt::StringNew("Level3"), 1));
    // Bit 8: the level's second kind count, counted once however often the records are written.
    EXPECT_EQ(GameProgress::GetKindCount(1, rt::StringNew("Level1")), 1);
    Frames(150);
    // The keys the backend lacked went up whole; the others kept the backend's values.
    EXPECT_EQ(Stored("inventory"), "0,0,0,0,0,0,0,0");
    EXPECT_EQ(Stored("counters"), "7,7,7,7,7");
}

TEST_F(CloudProgressSyncTest, ACorruptCloudValueChangesNothingAndTheWaitEnds)
{
    backend::LoginRequest request;
    request.titleId = rt::StringToUtf8(m_session->get_TitleId());
    request.customId = "device-1";
    m_client.Login(request, nullptr, nullptr);
    m_client.Pump();
    m_client.SeedUserData(m_client.PlayerId(), "episode0", "not*base64");
    m_client.SeedUserData(m_client.PlayerId(), "counters", "1,2,3,4,5");
    m_client.Logout();
    GameProgress::SetSuffixedValueOne(rt::StringNew("Level3"));
    Start();
    Frames(2);
    EXPECT_FALSE(CloudProgressSync::get_IsWaitingForCloudData());
    EXPECT_EQ(GameProgress::GetCounterE(), 5);
    EXPECT_TRUE(GameProgress::IsSuffixedValueOne(rt::StringNew("Level3")));
    // Sync goes on: the next change is reported; the backend cannot merge into its damaged value and
    // asks for the whole one, which replaces it.
    GameProgress::SetSuffixedValueOne(rt::StringNew("Level1"));
    m_sync->SyncAndSend();
    Frames(150);
    EXPECT_EQ(Stored("episode0"), cloud::ToBase64(cloud::IntsToBytes({1, 0, 1})));
}

TEST_F(CloudProgressSyncTest, CloudDataForAReplacedSessionIsDropped)
{
    backend::CallHook late;
    late.delayPumps = 5;
    m_client.SetHook(names::kGetUserData, late);
    GameProgress::SetCounterA(3);
    Start();
    m_session->ResetLogin();
    Frames(10);
    EXPECT_FALSE(CloudProgressSync::get_IsWaitingForCloudData());
    Frames(150);
    // Nothing was uploaded for the old session.
    EXPECT_EQ(Stored("counters"), "(none)");
}
} // namespace

namespace
{
// The progress object's synchronisation component reads busy while the sync waits for the backend's
// records, and the start-up's giving up (state 0) ends the wait.
TEST_F(CloudProgressSyncTest, TheProgressObjectsSyncComponentForwardsTheWait)
{
    auto* component = gametest::Create<BackendSyncComponent>();
    EXPECT_FALSE(component->get_IsBusy());
    Start();
    EXPECT_TRUE(component->get_IsBusy());
    component->set_State(0);
    EXPECT_FALSE(CloudProgressSync::get_IsWaitingForCloudData());
    EXPECT_FALSE(component->get_IsBusy());
    // The late answer then changes nothing.
    Frames(2);
    EXPECT_FALSE(component->get_IsBusy());
    gametest::Destroy(component);
}
} // namespace

namespace
{
// The one episode, and a sandbox list of two levels: "Lift" (identifier "lift", 20 items, whose items
// 12 to 19 are its bonus items) and "Park" (an identifier of no own numbering, 3 items).
ProgressLevelLists* SandboxLevels()
{
    static uint32_t handle = 0;
    if (handle == 0)
    {
        auto* lists = rt::New<ProgressLevelLists>();
        lists->m_episodes = Levels()->m_episodes;
        lists->m_third = rt::NewList<rt::String*>();
        lists->m_sandbox = rt::NewList<rt::String*>();
        lists->m_sandboxIds = rt::NewList<rt::String*>();
        lists->m_sandboxItemCounts = rt::NewList<int32_t>();
        for (auto [id, name, count] : {std::tuple{"lift", "Lift", 20}, std::tuple{"park", "Park", 3}})
        {
            lists->m_sandboxIds->Add(rt::StringNew(id));
            lists->m_sandbox->Add(rt::StringNew(name));
            lists->m_sandboxItemCounts->Add(count);
        }
        handle = rt::GCHandleNew(lists);
    }
    return static_cast<ProgressLevelLists*>(rt::GCHandleGetTarget(handle));
}

// The sync over a sandbox list and the game data's custom parts, the collectibles: two frames (part type
// 5) and one wheel (part type 6).
class CloudSandboxAndCollectiblesTest : public CloudProgressSyncTest
{
protected:
    void SetUp() override
    {
        CloudProgressSyncTest::SetUp();
        GameProgress::s_levelSource = &SandboxLevels;
        CollectibleProgress::s_collectedCount = -1;
        CollectibleProgress::s_collected = nullptr;
        Singleton<AchievementManager>::s_instance = nullptr;
        m_data = gametest::Create<GameData>();
        auto* frames = Set(5);
        m_frameA = Variant(frames, "FrameA");
        m_frameB = Variant(frames, "FrameB");
        m_wheel = Variant(Set(6), "WheelA");
        GameBehaviour::s_gameData = m_data;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        CollectibleProgress::s_collectedCount = -1;
        CloudProgressSyncTest::TearDown();
    }
    CustomPartSet* Set(int32_t type)
    {
        auto* set = rt::NewObject<CustomPartSet>();
        set->m_partType = type;
        m_data->m_customPartSets->Add(set);
        return set;
    }
    static BasePart* Variant(CustomPartSet* set, const char* name)
    {
        auto* part = gametest::Create<BasePart>();
        part->set_name(rt::StringNew(name));
        part->m_partType = set->m_partType;
        part->m_tier = 1;
        set->m_variants->Add(part);
        return part;
    }
    static rt::String* S(const char* text) { return rt::StringNew(text); }
    // The collectibles value of bits per piece (levels 0 to the piece's last level).
    static std::string Pieces(const std::vector<std::vector<uint8_t>>& pieces)
    {
        std::string value;
        for (size_t i = 0; i < pieces.size(); ++i)
            value += (i > 0 ? "," : "") + cloud::ToBase64(pieces[i]);
        return value;
    }

    GameData* m_data = nullptr;
    BasePart* m_frameA = nullptr;
    BasePart* m_frameB = nullptr;
    BasePart* m_wheel = nullptr;
};

// A first run uploads the sandbox levels' found items and the collected custom parts whole; a later find
// goes up as a difference the backend merges.
TEST_F(CloudSandboxAndCollectiblesTest, FoundItemsAndCollectedPartsGoUpWholeThenAsDifferences)
{
    // Lift's second item, its third bonus item (item 13) and the extra item past the bonus ones (19); the
    // park's third item; the second frame.
    for (const char* suffix : {"item2", "bonus3", "secret"})
        GameProgress::MarkSandboxItem(S("Lift"), S(suffix), false);
    GameProgress::MarkSandboxItem(S("Park"), S("item3"), false);
    GameProgress::SetBool(m_frameB->get_name(), true, GameProgress::kLocal);
    EXPECT_EQ(GameProgress::GetSuffixedInt(S("Lift")), 3); // each new item counts once
    GameProgress::MarkSandboxItem(S("Lift"), S("item2"), false);
    EXPECT_EQ(GameProgress::GetSuffixedInt(S("Lift")), 3);
    Start();
    Frames(152);
    // Bits 1, 13 and 19 of 20 items, the extra bit 20 clear: three bytes.
    EXPECT_EQ(Stored("sandbox_lift"), cloud::ToBase64({0x02, 0x20, 0x08}));
    EXPECT_EQ(Stored("sandbox_park"), cloud::ToBase64({0x04}));
    // Piece 0: the first part of types 5 and 6 (levels 0 to 6), none collected; piece 1: the second frame.
    EXPECT_EQ(Stored("collectibles"), Pieces({{0x00}, {0x20}}));

    // Found later: the lift's first item and the wheel.
    GameProgress::MarkSandboxItem(S("Lift"), S("item1"), false);
    GameProgress::SetBool(m_wheel->get_name(), true, GameProgress::kLocal);
    m_sync->SyncAndSend();
    Frames(3);
    EXPECT_EQ(Stored("sandbox_lift"), cloud::ToBase64({0x03, 0x20, 0x08}));
    EXPECT_EQ(Stored("collectibles"), Pieces({{0x40}, {0x20}}));
}

// The backend's values win at start-up: its items are marked found (counted once, a local find kept),
// the level's extra flag set and its pending number cleared; its collected parts are unlocked and the
// overlay's stored flag set. A damaged value changes nothing.
TEST_F(CloudSandboxAndCollectiblesTest, TheBackendsItemsAndPartsComeBackIntoTheProgress)
{
    backend::LoginRequest request;
    request.titleId = rt::StringToUtf8(m_session->get_TitleId());
    request.customId = "device-1";
    m_client.Login(request, nullptr, nullptr);
    m_client.Pump();
    // Lift: items 0 and 12 ("bonus2"); the park: damaged; collectibles: the wheel (piece 0, level 6).
    m_client.SeedUserData(m_client.PlayerId(), "sandbox_lift", cloud::ToBase64({0x01, 0x10, 0x00}));
    m_client.SeedUserData(m_client.PlayerId(), "sandbox_park", "**");
    m_client.SeedUserData(m_client.PlayerId(), "collectibles", Pieces({{0x40}}));
    m_client.Logout();
    GameProgress::MarkSandboxItem(S("Lift"), S("item2"), false);
    GameProgress::SetPrefixedInt(S("SandboxNew_lift"), 4);
    GameProgress::SetBool(m_frameB->get_name(), true, GameProgress::kLocal);
    Start();
    Frames(2);
    EXPECT_FALSE(CloudProgressSync::get_IsWaitingForCloudData());
    EXPECT_EQ(GameProgress::GetSandboxItem(S("Lift"), S("item1")), 2);
    EXPECT_EQ(GameProgress::GetSandboxItem(S("Lift"), S("bonus2")), 2);
    EXPECT_EQ(GameProgress::GetSandboxItem(S("Lift"), S("item2")), 2); // the local find, flagged now
    EXPECT_EQ(GameProgress::GetSandboxItem(S("Lift"), S("item3")), 0);
    EXPECT_EQ(GameProgress::GetSuffixedInt(S("Lift")), 3);
    EXPECT_TRUE(GameProgress::GetPrefixedFlag(S("lift")));
    EXPECT_EQ(GameProgress::GetPrefixedInt(S("SandboxNew_lift")), 0);
    EXPECT_FALSE(GameProgress::GetPrefixedFlag(S("park")));
    EXPECT_EQ(GameProgress::GetSuffixedInt(S("Park")), 0);
    EXPECT_TRUE(CollectibleProgress::IsCollected(m_wheel));
    EXPECT_TRUE(CollectibleProgress::IsCollected(m_frameB));
    EXPECT_FALSE(CollectibleProgress::IsCollected(m_frameA));
    EXPECT_TRUE(WebViewOverlay::GetStoredFlag());

    // Written again (every merge writes every record): nothing counts twice.
    m_sync->ApplyRecordsToProgress();
    EXPECT_EQ(GameProgress::GetSuffixedInt(S("Lift")), 3);
    EXPECT_EQ(GameProgress::GetSandboxItem(S("Lift"), S("item1")), 2);
    EXPECT_TRUE(CollectibleProgress::IsCollected(m_wheel));
}
} // namespace
