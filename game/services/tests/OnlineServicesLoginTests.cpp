// The services manager's SDK side: what a failed restore, migration or social link leads to, the device
// session token's store, and a login flow against a server that refuses every connection (the flow gives
// up with the registration's code, the services exist afterwards, a newer flow drops an older flow's
// answer, and quit clears every service slot).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/net/NetSettings.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/DeviceInfo.h"
#include "game/map/DebugOverlay.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/Assets.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/GameBackendSession.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/tests/ServicesSdkReset.h"
#include "game/services/OnlineServicesSdk.h"
#include "game/services/PlayerIdentity.h"
#include "platform/appkit/Keychain.h"
#include "reelwix/channel/Channel.h"

namespace online_services_login_tests
{
using M = OnlineServicesManager;

std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string("<null>");
}

// The player preferences' texts, kept in memory for the test.
std::map<std::string, std::string>& Preferences()
{
    static std::map<std::string, std::string> preferences;
    return preferences;
}

void InstallPreferences()
{
    namespace icall = TorvoEngine::icall;
    Preferences().clear();
    gametest::ReplaceBody<icall::Id::PlayerPrefs_TrySetSetString>(
        [](rt::String* key, rt::String* value) -> bool
        {
            Preferences()[Utf8(key)] = Utf8(value);
            return true;
        });
    gametest::ReplaceBody<icall::Id::PlayerPrefs_GetString>(
        [](rt::String* key, rt::String* fallback) -> rt::String*
        {
            const auto found = Preferences().find(Utf8(key));
            return found != Preferences().end() ? rt::StringNew(found->second.c_str()) : fallback;
        });
}

TEST(OnlineServicesLoginTest, FailedRestoresMigrationsAndLinksLeadOnAsTheErrorSays)
{
    using N = M::Next;
    struct Case
    {
        int32_t error;
        N restore;
        N migration;
        N link;
    };
    // Session errors: 0 invalid, 1 not found, 2 gone, 3 unauthorized, 4 no answer, 6 rejected, 7 other;
    // player errors: 1 is the conflict (the account is another player's).
    const Case cases[] = {
        {0, N::Abort, N::Register, N::DeviceSession},
        {1, N::Register, N::Abort, N::LoginAsLinkedPlayer},
        {2, N::Register, N::Abort, N::DeviceSession},
        {3, N::Abort, N::Abort, N::DeviceSession},
        {4, N::Register, N::Abort, N::DeviceSession},
        {6, N::Abort, N::Abort, N::DeviceSession},
        {7, N::Abort, N::Abort, N::DeviceSession},
        {8, N::Abort, N::Nothing, N::DeviceSession},
        {-1, N::Abort, N::Nothing, N::DeviceSession},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(M::AfterRestoreFailed(c.error), c.restore);
        EXPECT_EQ(M::AfterMigrationFailed(c.error), c.migration);
        EXPECT_EQ(M::AfterLinkFailed(c.error), c.link);
    }
}

TEST(OnlineServicesLoginTest, TheBuildsEnvironmentAndThirdTextPickTheApplicationAndItsSecretSetting)
{
    struct Case
    {
        const char* config;
        const char* appId;
        const char* secretSetting;
        bool alternate;
        bool primary; // the backend's live title
    };
    const Case cases[] = {
        {R"({})", "app1", "TORVO_SERVICES_SECRET", false, false},
        {R"({"text3":"demo"})", "app1.demo", "TORVO_SERVICES_SECRET_DEMO", false, false},
        {R"({"servicesProfile":"live"})", "torvo.live", "TORVO_SERVICES_SECRET_LIVE", false, true},
        {R"({"servicesProfile":"review","text3":"demo"})", "torvo.live.demo",
         "TORVO_SERVICES_SECRET_LIVE_DEMO", false, false},
        {R"({"servicesProfile":"sandbox"})", "app1", "TORVO_SERVICES_SECRET", true, false},
        {R"({"servicesProfile":"elsewhere"})", "app1", "TORVO_SERVICES_SECRET", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config);
        gametest::ResetEngine();
        gametest::InstallBuildConfig(c.config);
        setenv(c.secretSetting, "the-secret", 1);
        EXPECT_EQ(M::GetAppId(), c.appId);
        EXPECT_EQ(M::GetClientSecret(), "the-secret");
        EXPECT_EQ(M::IsAlternateEnvironment(), c.alternate);
        EXPECT_EQ(M::UsesPrimaryEnvironment(), c.primary);
        unsetenv(c.secretSetting);
        EXPECT_EQ(M::GetClientSecret(), "");
    }
    // The platform option: the eleventh option, never on variants 1 and 5.
    gametest::InstallBuildConfig(R"({"option11":true})");
    for (const auto& [variant, enabled] : {std::pair{0, true}, {1, false}, {2, true}, {5, false}})
    {
        DeviceInfo::s_activePlatform = variant;
        EXPECT_EQ(M::IsPlatformOptionEnabled(), enabled) << variant;
    }
    DeviceInfo::s_activePlatform = 0;
    Singleton<BuildConfig>::s_instance = nullptr;
    gametest::ResetEngine();
}

// How often the remote configuration's two notifications were raised.
int& ConfigurationsReceived()
{
    static int count = 0;
    return count;
}
int& ConfigurationsFailed()
{
    static int count = 0;
    return count;
}
int& SessionsReady()
{
    static int count = 0;
    return count;
}
void OnSessionReadyRaised()
{
    ++SessionsReady();
}
void OnConfigurationReceived()
{
    ++ConfigurationsReceived();
}
void OnConfigurationFailed()
{
    ++ConfigurationsFailed();
}

class OnlineServicesLoginFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::InstallBuildConfig(R"({"appVersion":"2.0.1","buildLabel":"Login 2","analyticsEnabled":true})");
        InstallPreferences();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        ak::SetKeychainFolder(gametest::ProcessDataFolder() + "/keychain");
        std::filesystem::remove_all(gametest::ProcessDataFolder() + "/keychain");
        ResetStatics();
        // Nothing listens on the discard port: every request of the flow is refused at once.
        setenv("TORVO_SERVICES_SERVER", "http://127.0.0.1:9", 1);
        setenv("TORVO_SERVICES_SECRET", "login-secret", 1);
    }
    void TearDown() override
    {
        if (m_manager != nullptr)
            m_manager->OnApplicationQuit();
        // The services on this machine that the wake made go with the component.
        if (m_woken != nullptr)
            m_woken->OnDestroy();
        unsetenv("TORVO_SERVICES_SERVER");
        unsetenv("TORVO_SERVICES_SECRET");
        ResetStatics();
        services_sdk::Sdk().session.reset();
        ak::SetKeychainFolder("");
        Singleton<BuildConfig>::s_instance = nullptr;
        m_progress->OnDestroy();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static void ResetStatics()
    {
        gametest::ForgetServicesSdk();
        // The notifications and callbacks these tests hand the manager.
        M::s_loginFlowAborted = nullptr;
        M::s_identityLinked = nullptr;
        M::s_servicesReady = nullptr;
        M::s_servicesFailed = nullptr;
        M::s_remoteConfigReceived = nullptr;
        M::s_remoteConfigFailed = nullptr;
        M::s_sessionReady = nullptr;
        M::s_playerChanged = nullptr;
        M::s_cloudAnalytics = nullptr;
    }
    OnlineServicesManager* Wake()
    {
        m_manager = gametest::Create<OnlineServicesManager>();
        m_manager->Awake();
        m_woken = m_manager;
        return m_manager;
    }
    // Pumps the SDK until the flow has ended (at most 20 s of real time).
    bool PumpUntilAborted()
    {
        return hxn::Services::pumpUntil([] { return M::s_loginAborted; });
    }

    OnlineServicesManager* m_manager = nullptr;
    OnlineServicesManager* m_woken = nullptr;
    GameProgress* m_progress = nullptr;
};

TEST_F(OnlineServicesLoginFlowTest, TheSessionIsBuiltFromTheBuildAndARefusedRegistrationAbortsWithItsCode)
{
    EXPECT_FALSE(M::get_IsInitialized());
    EXPECT_TRUE(M::get_IsLoginAborted()); // no manager: waiting code does not wait
    OnlineServicesManager* manager = Wake();
    ASSERT_TRUE(M::get_IsInitialized());
    const hxn::IdentitySessionParameters& parameters = services_sdk::Sdk().parameters;
    EXPECT_EQ(parameters.serverUrl, "http://127.0.0.1:9");
    EXPECT_EQ(parameters.appId, "app1");
    EXPECT_EQ(parameters.clientSecret, "login-secret");
    EXPECT_EQ(parameters.clientVersion, "2.0.1");
    EXPECT_EQ(parameters.buildId, "Login 2");
    EXPECT_TRUE(parameters.locale.empty());
    EXPECT_TRUE(parameters.definition.empty());
    ASSERT_NE(services_sdk::Sdk().session, nullptr);
    EXPECT_FALSE(M::s_servicesCreated);
    EXPECT_FALSE(M::get_IsLoginAborted());

    ConfigurationsReceived() = 0;
    ConfigurationsFailed() = 0;
    SessionsReady() = 0;
    M::add_SessionReady(rt::NewDelegate<ServicesNotification, &OnSessionReadyRaised>());
    M::add_RemoteConfigReceived(rt::NewDelegate<GameAction, &OnConfigurationReceived>());
    M::add_RemoteConfigFailed(rt::NewDelegate<GameAction, &OnConfigurationFailed>());
    manager->RegisterPlayer();
    ASSERT_TRUE(PumpUntilAborted());
    EXPECT_EQ(M::s_lastAbortCode, M::kAbortRegistration);
    // The abort's line says why: the session keeps what the transport met (no answer from the refusing
    // port), which the line carries after the SDK's error.
    ASSERT_NE(services_sdk::Sdk().session, nullptr);
    EXPECT_EQ(services_sdk::Sdk().session->getLastFailure().rfind("no answer: ", 0), 0u)
        << services_sdk::Sdk().session->getLastFailure();
    EXPECT_FALSE(M::get_IsSecondaryFlag());
    EXPECT_EQ(SessionsReady(), 0) << "an aborted flow sets no session flag";
    // Whatever the outcome, the services exist and the start-up has ended.
    EXPECT_TRUE(M::s_servicesCreated);
    // The services asked the refusing server for the remote configuration: its request ends once, as a
    // failure, and the loaders are told so (no text).
    EXPECT_TRUE(hxn::Services::pumpUntil([] { return M::s_remoteConfigEnded && !M::s_remoteConfigFetching; }));
    EXPECT_EQ(ConfigurationsFailed(), 1);
    EXPECT_EQ(ConfigurationsReceived(), 0);
    EXPECT_EQ(M::get_RemoteConfigText(), nullptr);
    EXPECT_NE(M::get_Analytics(), nullptr);
    EXPECT_TRUE(M::s_isStarted);
    // The test-device option is off: no test device.
    EXPECT_EQ(Utf8(M::get_TestDeviceId()), "");
    ASSERT_NE(M::get_CurrentPlayer(), nullptr);
    EXPECT_EQ(Utf8(M::get_CurrentPlayer()->get_PlayerId()), "");
    // The menus' session shows the same player.
    ASSERT_NE(M::get_Session(), nullptr);
    EXPECT_EQ(Utf8(M::get_Session()->get_PlayerId()), "");
}

int& AbortsHeard()
{
    static int heard = 0;
    return heard;
}
void OnAbortHeard()
{
    ++AbortsHeard();
}

int& ReadyHeard()
{
    static int heard = 0;
    return heard;
}
int& FailedHeard()
{
    static int heard = 0;
    return heard;
}
void OnReadyHeard()
{
    ++ReadyHeard();
}
void OnFailedHeard()
{
    ++FailedHeard();
}

// Without a named server the SDK is set up against the production address, which no machine serves: the
// start-up runs as on a device without network, the same way on every machine. The flow aborts (offline
// before asking the SDK; after a checker's "connected", because the SDK's registration fails at once),
// the services are made, the start-up ends once with the ready notification, the session flag follows
// it, and not one request reaches the transfer machinery.
// With the test-device option the services make the SDK's test-device service: the developer overlay's
// button sends its request through it (to the refusing server here), the request stays in progress until
// the SDK's answer arrives on the game thread, and a refused register or unregister leaves the stored flag.
TEST_F(OnlineServicesLoginFlowTest, TheOverlaysTestDeviceButtonGoesThroughTheSdksServiceAndARefusalStoresNothing)
{
    Singleton<BuildConfig>::get_Instance()->Data()->m_option04 = true;
    OnlineServicesManager* manager = Wake();
    manager->RegisterPlayer();
    ASSERT_TRUE(PumpUntilAborted());
    ASSERT_TRUE(M::s_servicesCreated);
    ASSERT_NE(M::get_TestDevice(), nullptr);
    EXPECT_EQ(Utf8(M::get_TestDeviceName()).size(), 6u) << "the device's short code";
    auto* overlay = gametest::Create<DebugOverlay>();
    rt::String* key = rt::StringNew(DebugOverlay::kRegisteredKey);
    for (bool registered : {false, true})
    {
        GameProgress::SetBool(key, registered, GameProgress::kLocal);
        ASSERT_TRUE(overlay->PressTestDevice(registered));
        EXPECT_TRUE(overlay->m_registering);
        EXPECT_TRUE(hxn::Services::pumpUntil([overlay] { return !overlay->m_registering; })) << registered;
        EXPECT_EQ(GameProgress::GetBool(key, !registered, GameProgress::kLocal, nullptr), registered)
            << "a refused request changes nothing";
    }
    DebugOverlay::s_registering = nullptr;
}

TEST_F(OnlineServicesLoginFlowTest, WithoutANamedServerTheStartUpAbortsOfflineAndNothingLeavesTheMachine)
{
    struct Case
    {
        int32_t connected; // -1: the start message runs the flow; else the checker's answer
        int32_t abortCode;
        int32_t requestsRefused; // the registration's
    };
    const Case cases[] = {{-1, M::kAbortOffline, 0}, {0, M::kAbortOffline, 0}, {1, M::kAbortRegistration, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.connected);
        unsetenv("TORVO_SERVICES_SERVER");
        ReadyHeard() = 0;
        FailedHeard() = 0;
        SessionsReady() = 0;
        AbortsHeard() = 0;
        ConfigurationsFailed() = 0;
        M::add_RemoteConfigFailed(rt::NewDelegate<GameAction, &OnConfigurationFailed>());
        M::add_ServicesReady(rt::NewDelegate<GameAction, &OnReadyHeard>());
        M::add_ServicesFailed(rt::NewDelegate<GameAction, &OnFailedHeard>());
        M::add_SessionReady(rt::NewDelegate<ServicesNotification, &OnSessionReadyRaised>());
        M::add_LoginFlowAborted(rt::NewDelegate<ServicesNotification, &OnAbortHeard>());
        const uint64_t submitted = net::getSubmittedRequestCount();
        const uint64_t refused = net::getRefusedRequestCount();

        OnlineServicesManager* manager = Wake();
        game::Ads* machineAds = M::get_Ads();
        game::NetworkTimeService* machineClock = M::get_NetworkTime();
        EXPECT_TRUE(M::get_IsOffline());
        EXPECT_EQ(services_sdk::Sdk().parameters.serverUrl, hxn::Services::kProductionUrl);
        // Offline both getters wait for the end of the start-up.
        EXPECT_FALSE(M::get_IsInitialized());
        EXPECT_FALSE(M::get_IsSecondaryFlag());
        // The start asks no checker: the production address answers no device, so the flow is offline
        // at once, within the start message. A checker's answer (a device that reports a network) still
        // ends in the abort, once the SDK's registration has failed.
        if (c.connected < 0)
        {
            manager->Start();
            EXPECT_TRUE(M::s_loginAborted);
            EXPECT_EQ(ReadyHeard(), 1);
        }
        else
            manager->OnConnectionChecked(c.connected != 0);
        ASSERT_TRUE(PumpUntilAborted());
        EXPECT_EQ(M::s_lastAbortCode, c.abortCode);
        EXPECT_TRUE(M::s_servicesCreated);
        EXPECT_NE(M::get_Analytics(), nullptr);
        EXPECT_NE(M::get_Channel(), nullptr);
        // The remote configuration's request ends as a failure, once: the SDK's own failure, coming a pump
        // later, adds nothing.
        EXPECT_TRUE(
            hxn::Services::pumpUntil([] { return M::s_remoteConfigEnded && !M::s_remoteConfigFetching; }));
        hxn::Services::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(ConfigurationsFailed(), 1);
        for (int i = 0; i < 10; ++i)
            manager->Update();
        EXPECT_EQ(AbortsHeard(), 1);
        EXPECT_EQ(ReadyHeard(), 1);
        EXPECT_EQ(FailedHeard(), 0);
        EXPECT_TRUE(M::get_IsInitialized());
        EXPECT_TRUE(M::get_IsSecondaryFlag());
        EXPECT_EQ(SessionsReady(), 1);
        EXPECT_EQ(M::get_RemoteConfigText(), nullptr);
        // The placements stay on this machine's ad network and the time on its clock: the SDK's own
        // network time only fails (without a session it sends nothing).
        EXPECT_EQ(M::get_Ads(), machineAds);
        EXPECT_EQ(M::get_NetworkTime(), machineClock);
        int timeFailures = 0;
        ASSERT_NE(services_sdk::Sdk().timeFront, nullptr);
        NetworkTimeBinding::Sync(
            services_sdk::Sdk().timeFront.get(), [](int64_t) { ADD_FAILURE() << "a server time offline"; },
            [&](int, const std::string&) { ++timeFailures; });
        EXPECT_TRUE(hxn::Services::pumpUntil([&] { return timeFailures > 0; }));
        EXPECT_EQ(net::getRefusedRequestCount() - refused, uint64_t(c.requestsRefused));
        EXPECT_EQ(net::getSubmittedRequestCount(), submitted) << "a request went to the network";

        manager->OnApplicationQuit();
        m_manager = nullptr;
        m_woken->OnDestroy();
        m_woken = nullptr;
        ResetStatics();
        services_sdk::Sdk().session.reset();
    }
}

// Once the flow has made the services, the game's server-time requests, asset downloads and ads go to
// the SDK's services (here the refusing server: each ends in its failure, delivered in the pump); after quit
// neither is reachable.
TEST_F(OnlineServicesLoginFlowTest, TheGamesTimeAndDownloadsGoThroughTheSdksServicesOnceTheyExist)
{
    OnlineServicesManager* manager = Wake();
    game::NetworkTimeService* local = M::get_NetworkTime();
    game::Ads* localAds = M::get_Ads();
    ASSERT_NE(local, nullptr); // this machine's clock and ad network until the services exist
    ASSERT_NE(localAds, nullptr);
    manager->RegisterPlayer();
    ASSERT_TRUE(PumpUntilAborted());
    ASSERT_NE(M::get_NetworkTime(), local);
    ASSERT_NE(M::get_Ads(), localAds);
    ASSERT_NE(M::get_Ads(), nullptr);
    EXPECT_EQ(M::get_Ads()->getState("rewardVideo"), game::Ads::kNotReady) << "no ad came from the server";
    ASSERT_NE(M::get_NetworkTime(), nullptr);
    ASSERT_NE(M::get_Assets(), nullptr);

    int timeFailures = 0, timeAnswers = 0;
    NetworkTimeBinding::Sync(
        M::get_NetworkTime(), [&](int64_t) { ++timeAnswers; },
        [&](int, const std::string&) { ++timeFailures; });
    int assetFailures = 0;
    M::get_Assets()->loadMetadataAsync(
        {"levels.bundle"}, [](const auto&) {}, [&](const auto&, const auto&) { ++assetFailures; });
    EXPECT_TRUE(
        hxn::Services::pumpUntil([&] { return timeFailures + timeAnswers > 0 && assetFailures > 0; }));
    EXPECT_EQ(timeFailures, 1);
    EXPECT_EQ(timeAnswers, 0);
    EXPECT_EQ(assetFailures, 1);

    manager->OnApplicationQuit();
    m_manager = nullptr;
    EXPECT_EQ(M::get_NetworkTime(), nullptr);
    EXPECT_EQ(M::get_Assets(), nullptr);
    EXPECT_EQ(M::get_Ads(), nullptr);
}

// The session object the menus show is the one the backend login reads: it follows the current player,
// keeps the display name the backend gave it while the player stays, and a new player starts a new one.
TEST(OnlineSessionTexts, TheSessionFollowsTheCurrentPlayerAndKeepsItsDisplayNameWhileThePlayerStays)
{
    auto* player = rt::New<PlayerIdentity>();
    player->Ctor(rt::StringNew("0123456789ab"), rt::StringNew("c1"));
    M::set_CurrentPlayer(player);
    M::s_session = nullptr;
    OnlineSessionInfo* first = M::RefreshSessionInfo();
    ASSERT_EQ(M::get_Session(), first);
    EXPECT_EQ(Utf8(first->get_AccountId()), "0123456789ab");
    EXPECT_EQ(Utf8(first->get_ShortId()), "01234567");
    EXPECT_EQ(Utf8(first->get_BackendId()), "");
    first->set_DisplayName(rt::StringNew("Ann"));

    player->set_BackendId(rt::StringNew("B7"));
    player->set_FacebookToken(rt::StringNew("tok"));
    EXPECT_EQ(M::RefreshSessionInfo(), first);
    EXPECT_EQ(Utf8(first->get_BackendId()), "B7");
    EXPECT_EQ(Utf8(first->get_FacebookToken()), "tok");
    EXPECT_EQ(Utf8(first->get_DisplayName()), "Ann");

    auto* other = rt::New<PlayerIdentity>();
    other->Ctor(rt::StringNew("ffff"), rt::StringNew("c2"));
    M::set_CurrentPlayer(other);
    OnlineSessionInfo* second = M::RefreshSessionInfo();
    EXPECT_NE(second, first);
    EXPECT_EQ(Utf8(second->get_PlayerId()), "ffff");
    EXPECT_EQ(Utf8(second->get_DisplayName()), "");
    M::s_session = nullptr;
    M::set_CurrentPlayer(nullptr);
}

TEST_F(OnlineServicesLoginFlowTest, ARestoreWithTheDeviceTokenThatFailsAbortsWithTheRestoreCode)
{
    OnlineServicesManager* manager = Wake();
    manager->OpenSession(rt::StringNew("device-token"));
    EXPECT_EQ(M::s_sessionOrigin, 1);
    EXPECT_FALSE(M::s_identityReady);
    // The SDK's session reports a refused connection as its "other" error (7), which aborts the flow.
    ASSERT_TRUE(PumpUntilAborted());
    EXPECT_EQ(M::s_lastAbortCode, M::kAbortRestore);
    EXPECT_TRUE(M::s_servicesCreated);
}

TEST_F(OnlineServicesLoginFlowTest, AnAnswerOfAnOlderFlowIsDroppedOnceANewFlowBegan)
{
    OnlineServicesManager* manager = Wake();
    AbortsHeard() = 0;
    M::add_LoginFlowAborted(rt::NewDelegate<ServicesNotification, &OnAbortHeard>());
    const int32_t first = M::s_flowGeneration;
    manager->RegisterPlayer();
    // A social logout starts a new flow before the registration answers: back to a device player, whose
    // registration is refused as well. Only the newer flow's refusal ends a flow.
    manager->OnFacebookLoggedOut();
    EXPECT_EQ(M::s_flowGeneration, first + 1);
    EXPECT_EQ(M::s_sessionOrigin, 1);
    const int32_t dropped = M::s_droppedAnswers;
    ASSERT_TRUE(hxn::Services::pumpUntil([dropped] { return M::s_loginAborted && M::s_droppedAnswers == dropped + 1; }));
    EXPECT_EQ(AbortsHeard(), 1);
    EXPECT_EQ(M::s_lastAbortCode, M::kAbortRegistration);

    // An older flow's refusal arriving alone changes nothing.
    M::s_loginAborted = false;
    manager->RegisterPlayer();
    ++M::s_flowGeneration;
    ASSERT_TRUE(hxn::Services::pumpUntil([dropped] { return M::s_droppedAnswers == dropped + 2; }));
    EXPECT_EQ(AbortsHeard(), 1);
    EXPECT_FALSE(M::s_loginAborted);
}

TEST_F(OnlineServicesLoginFlowTest, QuitClearsEveryServiceSlotAndLaterEventsStillLog)
{
    OnlineServicesManager* manager = Wake();
    manager->AbortLoginFlow(M::kAbortOffline);
    ASSERT_NE(M::get_Analytics(), nullptr);
    ASSERT_NE(services_sdk::Sdk().networkTime, nullptr);
    manager->OnApplicationQuit();
    m_manager = nullptr;
    EXPECT_EQ(M::get_Analytics(), nullptr);
    EXPECT_EQ(M::get_Storage(), nullptr);
    EXPECT_EQ(services_sdk::Sdk().analytics, nullptr);
    EXPECT_EQ(services_sdk::Sdk().networkTime, nullptr);
    EXPECT_EQ(services_sdk::Sdk().handle, nullptr);
    EXPECT_FALSE(M::s_servicesCreated);
    EXPECT_NO_THROW(AnalyticsEvents::LogEvent(rt::StringNew("after_quit"), nullptr));
    // The offline start reopened the profile kept in the preferences: the device's.
    EXPECT_TRUE(M::s_loginAborted);
    EXPECT_EQ(M::s_lastAbortCode, M::kAbortOffline);
}

TEST_F(OnlineServicesLoginFlowTest, ThePlayerSwitchWaitsForTheBackendsUploadRunToEnd)
{
    EventManager::ListenerHolder<CloudSyncEvent>::m_handler = nullptr;
    OnlineServicesManager* manager = Wake();
    auto* backend = gametest::Create<GameBackendSession>();
    auto* player = rt::New<PlayerIdentity>();
    player->Ctor(rt::StringNew("player-7"), rt::StringNew("\"c7\""));
    player->SetFacebook(rt::StringNew("token"), rt::StringNew("fb-7"));
    M::set_CurrentPlayer(player);
    backend->set_UploadInFlight(true);
    manager->FinishLinking();
    EXPECT_FALSE(M::s_identityReady);
    EventManager::Send<CloudSyncEvent>(CloudSyncEvent{1});
    EXPECT_FALSE(M::s_identityReady);
    backend->set_UploadInFlight(false);
    EventManager::Send<CloudSyncEvent>(CloudSyncEvent{2});
    EXPECT_TRUE(M::s_identityReady);
    EXPECT_EQ(Utf8(GameProgress::s_profileName), "fb-7");
    EXPECT_EQ(Preferences()[M::kProfilePreference], "fb-7");
    // The wait is over: no listener is left on the bus.
    EXPECT_EQ(EventManager::ListenerHolder<CloudSyncEvent>::m_handler, nullptr);
    gametest::Destroy(backend);
}

TEST_F(OnlineServicesLoginFlowTest, TheDeviceSessionTokenLivesInTheKeychainAndOlderInstallsReadThePreference)
{
    EXPECT_EQ(Utf8(M::ReadDeviceSessionToken()), "");
    TorvoEngine::PlayerPrefs::SetString(rt::StringNew(M::kLegacyDeviceSessionPreference), rt::StringNew("old-token"));
    EXPECT_EQ(Utf8(M::ReadDeviceSessionToken()), "old-token");
    M::StoreDeviceSessionToken(rt::StringNew("new-token"));
    EXPECT_EQ(Utf8(M::ReadDeviceSessionToken()), "new-token");
    ak::KeychainItem item;
    ASSERT_EQ(ak::KeychainCopyMatching(M::kKeychainService, M::kKeychainAccount, &item), ak::kKeychainSuccess);
    EXPECT_EQ(item.data, "new-token");
    M::StoreDeviceSessionToken(rt::StringNew("newer-token"));
    EXPECT_EQ(Utf8(M::ReadDeviceSessionToken()), "newer-token");
    // Clearing clears both places.
    M::StoreDeviceSessionToken(rt::StringEmpty());
    EXPECT_EQ(Utf8(M::ReadDeviceSessionToken()), "");
}
TorvoEngine::AudioClip* NewClip()
{
    static gametest::NativeObject native;
    auto* clip = static_cast<TorvoEngine::AudioClip*>(rt::ObjectNew(rt::ClassOf<TorvoEngine::AudioClip>()));
    clip->m_NativePtr = &native;
    return clip;
}

// The clip the resources answer for "ChannelSounds/channel_swipe" (none for other paths), and the paths asked.
TorvoEngine::AudioClip*& SwipeClip()
{
    static TorvoEngine::AudioClip* clip = nullptr;
    return clip;
}
std::vector<std::string>& PathsAsked()
{
    static std::vector<std::string> paths;
    return paths;
}
std::vector<int32_t>& ChannelResults()
{
    static std::vector<int32_t> results;
    return results;
}
void OnChannelResult(int32_t value)
{
    ChannelResults().push_back(value);
}

TEST_F(OnlineServicesLoginFlowTest, PaymentNeedsASessionAndTheServicesMakeTheChannelWithItsSoundsAndItsOpening)
{
    // No session yet: nothing is made.
    services_sdk::Sdk().session.reset();
    EXPECT_EQ(M::InitializePayment("", "catalog", [](const std::string&) {}, nullptr, nullptr), 6);
    EXPECT_EQ(M::get_SdkPayment(), nullptr);

    OnlineServicesManager* manager = Wake();
    EXPECT_EQ(M::get_Channel(), nullptr);
    manager->AbortLoginFlow(M::kAbortOffline);
    ASSERT_TRUE(M::s_servicesCreated);
    EXPECT_NE(M::get_SdkAds(), nullptr);
    EXPECT_NE(M::get_SdkAssets(), nullptr);
    EXPECT_NE(M::get_AppTrack(), nullptr);
    ASSERT_NE(M::get_Channel(), nullptr);
    ASSERT_NE(M::s_channelAudioSource, nullptr);
    EXPECT_EQ(M::s_channelAudioSource->get_gameObject(), manager->get_gameObject());

    // With the session the payment service is made; its initialize's answer comes back (3: no success
    // callback), and a second call replaces the service.
    EXPECT_EQ(M::InitializePayment("", "torvo.catalog", nullptr, nullptr, nullptr), hxn::Payment::kEmptyCallback);
    hxn::Payment* first = M::get_SdkPayment();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(M::InitializePayment("", "torvo.catalog", nullptr, nullptr, nullptr), hxn::Payment::kEmptyCallback);
    EXPECT_NE(M::get_SdkPayment(), nullptr);

    // The channel's sounds: loaded from the resources under their name, played once at volume 1, replaced
    // by a second load, forgotten on unload; unknown names and kinds do nothing.
    PathsAsked().clear();
    gametest::ReplaceBody<TorvoEngine::icall::Id::Resources_Load>(
        [](rt::String* path, rt::Object*) -> TorvoEngine::Object*
        {
            PathsAsked().push_back(Utf8(path));
            return Utf8(path) == "ChannelSounds/channel_swipe" ? SwipeClip() : nullptr;
        });
    std::vector<TorvoEngine::AudioClip*>& shots = gametest::Engine().oneShots;
    shots.clear();
    rt::String* swipe = rt::StringNew("channel_swipe");
    SwipeClip() = NewClip();
    TorvoEngine::AudioClip* firstClip = SwipeClip();
    M::ChannelAudioCallback(hxn::Channel::PLAY, swipe);
    EXPECT_TRUE(shots.empty());
    M::ChannelAudioCallback(hxn::Channel::LOAD, swipe);
    M::ChannelAudioCallback(hxn::Channel::LOAD, rt::StringNew("missing"));
    EXPECT_EQ(PathsAsked(), (std::vector<std::string>{"ChannelSounds/channel_swipe", "ChannelSounds/missing"}));
    EXPECT_EQ(M::s_channelSounds->get_Count(), 1);
    M::ChannelAudioCallback(hxn::Channel::PLAY, rt::StringNew("missing"));
    M::ChannelAudioCallback(hxn::Channel::PLAY, swipe);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], firstClip);
    SwipeClip() = NewClip();
    M::ChannelAudioCallback(hxn::Channel::LOAD, swipe);
    M::ChannelAudioCallback(7, swipe);
    M::ChannelAudioCallback(hxn::Channel::PLAY, swipe);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1], SwipeClip());
    EXPECT_NE(shots[1], firstClip);
    M::ChannelAudioCallback(hxn::Channel::UNLOAD, swipe);
    M::ChannelAudioCallback(hxn::Channel::PLAY, swipe);
    EXPECT_EQ(shots.size(), 2u);

    // Opening: a null argument is a null reference; the empty text opens with the default parameters,
    // whose configuration request the refusing server fails, and the result reaches ChannelResult.
    EXPECT_ANY_THROW(M::OpenChannel(nullptr));
    ChannelResults().clear();
    auto* heard = rt::NewDelegate<ChannelResultHandler, &OnChannelResult>();
    M::add_ChannelResult(heard);
    M::OpenChannel(rt::StringEmpty());
    EXPECT_TRUE(hxn::Services::pumpUntil([] { return !ChannelResults().empty(); }));
    EXPECT_EQ(ChannelResults(), (std::vector<int32_t>{hxn::Channel::FAILED}));
    M::remove_ChannelResult(heard);
    EXPECT_EQ(M::s_channelResult, nullptr);

    // Quit releases them all.
    manager->OnApplicationQuit();
    m_manager = nullptr;
    EXPECT_EQ(M::get_Channel(), nullptr);
    EXPECT_EQ(M::get_SdkAds(), nullptr);
    EXPECT_EQ(M::get_SdkAssets(), nullptr);
    EXPECT_EQ(M::get_AppTrack(), nullptr);
    EXPECT_EQ(M::get_SdkPayment(), nullptr);
    EXPECT_EQ(M::s_channelSounds, nullptr);
}

// A level's score ranks more stars first, then the quicker run; times outside the span and stars outside
// 0 to 3 are held to their ends, so no score passes into the next star's range.
TEST(OnlineServicesLoginTest, LevelScoresRankStarsFirstThenTheQuickerRun)
{
    const int64_t span = M::kScoreTimeSpan;
    struct Case
    {
        int32_t stars;
        float seconds;
        int64_t points;
    };
    for (const Case& c : {Case{3, 0.0f, 3 * span + span - 1}, Case{3, 3.18f, 3 * span + span - 1 - 318},
                          Case{1, 12.5f, span + span - 1 - 1250}, Case{2, 1e9f, 2 * span},
                          Case{2, -4.0f, 2 * span + span - 1}, Case{7, 1.0f, 3 * span + span - 1 - 100}})
        EXPECT_EQ(c.points, M::LevelScorePoints(c.stars, c.seconds)) << c.stars << " stars, " << c.seconds << " s";
    EXPECT_GT(M::LevelScorePoints(3, 9999.0f), M::LevelScorePoints(2, 0.0f));
    EXPECT_GT(M::LevelScorePoints(2, 10.0f), M::LevelScorePoints(2, 10.01f));
}
} // namespace online_services_login_tests
