#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/GameBackendSession.h"
#include "game/services/OnlineSessionInfo.h"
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
        GameBackendSession::s_backendLoginFinished = nullptr;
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
    Start();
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
