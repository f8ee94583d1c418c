// The analytics service end to end: the stand-in session (application "abc") against the local test
// server over HTTPS, with the server's clock two hours ahead.
#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/net/InstallationId.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/pf/TazKeychain.h"
#include "Vortel/modules/util/Registry.h"
#include "platform/appkit/Keychain.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

namespace
{

using testserver::TestServer;

class AnalyticsE2eTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        m_savedTz = tz ? tz : "";
        setenv("TZ", "Etc/GMT-3", 1);
        tzset();
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().setTimeKey("secret");
        server().setFixedTime(uint64_t(std::time(nullptr) + 7200));
        server().setConfigurationBody(R"({"config":{"AnalyticsUseLegacyBackend":"false"}})");
        server().clearRequests();
    }
    void TearDown() override
    {
        EXPECT_TRUE(roadtest::pumpUntil([] { return hxn::Analytics::pendingDeletions() == 0; }, 30000));
        server().releaseStalls();
        server().resetServiceRoutes();
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        ScratchTest::TearDown();
    }
    static TestServer& server() { return nettest::server(); }
    std::shared_ptr<hxn::Session> session()
    {
        auto p = roadtest::parametersFor(server().httpsUrl(""));
        p.appId = "abc";
        return std::make_shared<hxn::Session>(p, "token-1", "refresh-0", 3600);
    }
    // Passes only when woken (a first interval far beyond any test).
    static hxn::analytics::ServiceOptions wakeOnly()
    {
        hxn::analytics::ServiceOptions o;
        o.timing.firstInterval = 3600000;
        o.intervalMs = 3600000;
        return o;
    }
    // A pass every 100 ms.
    static hxn::analytics::ServiceOptions frequent()
    {
        hxn::analytics::ServiceOptions o;
        o.timing.firstInterval = 100;
        o.timing.firstWindow = 3600000;
        return o;
    }
    std::string fileBytes() const
    {
        std::ifstream in(m_dir + "/appdata/" + hxn::analytics::kStoredLogName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> names(const TestServer::AnalyticsUpload& upload)
    {
        std::vector<std::string> out;
        for (const auto& e : upload.events)
            out.push_back(e.name);
        return out;
    }
    static std::vector<std::string> allNames()
    {
        std::vector<std::string> out;
        for (const auto& u : server().analyticsUploads())
            for (const auto& e : u.events)
                out.push_back(e.name);
        return out;
    }
    static bool waitForUploads(size_t n)
    {
        return roadtest::pumpUntil([n] { return server().analyticsUploads().size() >= n; }, 60000);
    }

    bool m_hadTz = false;
    std::string m_savedTz;
};

TEST_F(AnalyticsE2eTest, ABurstWakesTheDispatcherWhichSyncsAndPostsToTheHoarder)
{
    const auto s = session();
    auto analytics = std::make_unique<hxn::Analytics>(s, wakeOnly());
    for (int i = 0; i < 27; ++i)
        hxn::Analytics::log("burst", {{"i", std::to_string(100 + i)}, {"a", "b"}});
    ASSERT_TRUE(waitForUploads(1)) << "no upload after the 30th push";
    const auto upload = server().analyticsUploads()[0];
    EXPECT_EQ(upload.path, "/hoarder/1/events/apps/abc");
    ASSERT_TRUE(upload.decoded);
    EXPECT_EQ(upload.sender, "token-1," + s->getAppEnvironmentEncoded());
    EXPECT_EQ(upload.status, 200);
    ASSERT_EQ(upload.events.size(), 30u);
    EXPECT_EQ(upload.events[0].name, "PlatformIDs");
    bool vendor = false, mac = false;
    for (const auto& [k, v] : upload.events[0].parameters)
    {
        vendor |= k == "IOS_IDFV" && !v.empty();
        mac |= k == "WLAN_MAC";
    }
    EXPECT_TRUE(vendor);
    EXPECT_FALSE(mac);
    EXPECT_EQ(upload.events[1].name, "session_started");
    ASSERT_EQ(upload.events[1].parameters.size(), 1u);
    EXPECT_EQ(upload.events[1].parameters[0], (std::pair<std::string, std::string>("session_id", "0")));
    EXPECT_EQ(upload.events[2].name, "App Comes Foreground");
    for (int i = 0; i < 27; ++i)
    {
        const auto& e = upload.events[size_t(3 + i)];
        EXPECT_EQ(e.name, "burst");
        ASSERT_EQ(e.parameters.size(), 2u);
        EXPECT_EQ(e.parameters[0].first, "a") << "parameters in key order";
        EXPECT_EQ(e.parameters[1].second, std::to_string(100 + i));
    }
    // Times two hours ahead, in the local +0300 form.
    const int64_t aheadMs = (int64_t(std::time(nullptr)) + 7200) * 1000;
    const std::string time = upload.events[3].time;
    ASSERT_EQ(time.size(), 28u) << time;
    EXPECT_EQ(time.substr(23), "+0300");
    bool close = false;
    for (int64_t d = -120; d <= 5; ++d)
        close |= hxn::analytics::timeText(aheadMs + d * 1000).substr(0, 19) == time.substr(0, 19);
    EXPECT_TRUE(close) << time << " vs " << hxn::analytics::timeText(aheadMs);
    EXPECT_EQ(server().requests("/session/1/apps/abc/time").size(), 1u);
    analytics.reset();
}

TEST_F(AnalyticsE2eTest, AnUnavailableBackendKeepsTheEncipheredLogUntilTheNextPass)
{
    server().scriptAnalyticsStatuses({503, TestServer::kDropConnection});
    auto analytics = std::make_unique<hxn::Analytics>(session(), frequent());
    ASSERT_TRUE(waitForUploads(1));
    // Kept after the 503 (and again after the dropped connection), enciphered.
    ASSERT_TRUE(roadtest::pumpUntil([&] { return server().analyticsUploads().size() >= 2; }, 60000));
    ASSERT_TRUE(waitForUploads(3));
    const auto uploads = server().analyticsUploads();
    EXPECT_EQ(uploads[0].status, 503);
    EXPECT_EQ(uploads[1].status, TestServer::kDropConnection);
    EXPECT_EQ(uploads[2].status, 200);
    EXPECT_EQ(names(uploads[2]), names(uploads[0])) << "the same log, delivered at last";
    ASSERT_TRUE(roadtest::pumpUntil([&] { return fileBytes().empty(); }, 30000)) << "the file empties";
    analytics.reset();
}

TEST_F(AnalyticsE2eTest, TheStoredFileIsEncipheredWhileTheBackendRefuses)
{
    server().scriptAnalyticsStatuses(std::vector<int>(1000, 503));
    auto analytics = std::make_unique<hxn::Analytics>(session(), frequent());
    ASSERT_TRUE(waitForUploads(2));
    const std::string bytes = fileBytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 16, 0u);
    EXPECT_EQ(bytes.find("token-1"), std::string::npos);
    EXPECT_EQ(bytes.find("PlatformIDs"), std::string::npos);
    analytics.reset();
    ASSERT_TRUE(roadtest::pumpUntil([] { return hxn::Analytics::pendingDeletions() == 0; }, 30000));
    hxn::analytics::StoredLogs logs;
    hxn::analytics::readStoredLogFile(logs);
    ASSERT_EQ(logs.logs_size(), 1);
    EXPECT_EQ(logs.logs(0).events(0).name(), "PlatformIDs");
}

TEST_F(AnalyticsE2eTest, SuspendAndResumeNumberSessionsOnTheVirtualUptime)
{
    auto analytics = std::make_unique<hxn::Analytics>(session(), wakeOnly());
    hxn::Services::dispatchBackgroundEvent();
    hxn::Analytics::log("lost while suspended");
    lang::advanceUptime(9000);
    hxn::Services::dispatchGlobalEvent();
    hxn::Services::dispatchBackgroundEvent();
    lang::advanceUptime(10000);
    hxn::Services::dispatchGlobalEvent();
    // 3 + 1 + 2 + 1 + 3 = 10 so far; 20 more make the 30th push.
    for (int i = 0; i < 20; ++i)
        hxn::Analytics::log("fill");
    ASSERT_TRUE(roadtest::pumpUntil([] { return allNames().size() >= 30; }, 60000));
    const std::vector<std::string> got = allNames();
    const std::vector<std::string> expected = {
        "PlatformIDs",          "session_started",      "App Comes Foreground", "App Goes Background",
        "PlatformIDs",          "App Comes Foreground", "App Goes Background",  "PlatformIDs",
        "App Comes Foreground", "session_started"};
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(expected.size())), expected);
    for (const std::string& name : got)
        EXPECT_NE(name, "lost while suspended");
    std::string secondSession;
    for (const auto& u : server().analyticsUploads())
        for (const auto& e : u.events)
            if (e.name == "session_started" && !e.parameters.empty())
                secondSession = e.parameters[0].second;
    EXPECT_EQ(secondSession, "1");
    analytics.reset();
}

TEST_F(AnalyticsE2eTest, DestroyingReturnsAtOnceAndTheQueuedEventsReachTheFile)
{
    server().setAccessToken("another"); // nothing would be accepted anyway
    auto analytics = std::make_unique<hxn::Analytics>(session(), wakeOnly());
    for (int i = 0; i < 5; ++i)
        hxn::Analytics::log("queued");
    const auto before = std::chrono::steady_clock::now();
    analytics.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10))
        << "a hang guard: it only starts a thread";
    ASSERT_TRUE(roadtest::pumpUntil([] { return hxn::Analytics::pendingDeletions() == 0; }, 30000));
    hxn::analytics::StoredLogs logs;
    hxn::analytics::readStoredLogFile(logs);
    ASSERT_EQ(logs.logs_size(), 1);
    EXPECT_EQ(logs.logs(0).events_size(), 8);
    EXPECT_EQ(logs.logs(0).events(7).name(), "queued");
    EXPECT_TRUE(server().analyticsUploads().empty());
    EXPECT_FALSE(lang::analytics::hasListeners());
}

TEST_F(AnalyticsE2eTest, TheDeviceIdSurvivesAReinstallAndTheInstallationIdDoesNot)
{
    const std::string unique = lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getUniqueId();
    const std::string installation = net::getInstallationId();
    // Another run of the same installation.
    pf::KeychainAccessController::sharedKeychainController().forgetBufferedValuesForTests();
    EXPECT_EQ(lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getUniqueId(), unique);
    EXPECT_EQ(net::getInstallationId(), installation);

    // A reinstall: the sandbox goes, the platform hands out a new vendor identifier.
    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    ak::DeviceProfile changed = saved;
    changed.identifierForVendor = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
    ak::Device::Current().SetProfile(changed);
    ASSERT_EQ(std::system(("rm -rf '" + m_dir + "/appdata'/*").c_str()), 0);
    pf::KeychainAccessController::sharedKeychainController().forgetBufferedValuesForTests();
    EXPECT_EQ(lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getUniqueId(), unique);
    const std::string fresh = net::getInstallationId();
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_NE(fresh, installation);
    ak::Device::Current().SetProfile(saved);
}

} // namespace

namespace
{

class AnalyticsQuitTest : public AnalyticsE2eTest
{
};

TEST_F(AnalyticsQuitTest, TheQuitNotificationWaitsForAPendingDeletion)
{
    auto options = wakeOnly();
    // The pump is blocked in the quit notification, so no time answer comes: the dispatcher's destruction
    // ends the wait for it, far within the quit's own wait for the deletion.
    options.timing.syncWait = 60000;
    auto analytics = std::make_unique<hxn::Analytics>(session(), options);
    hxn::Analytics::log("before quit");
    analytics.reset();
    hxn::Services::dispatchQuitEvent();
    EXPECT_EQ(hxn::Analytics::pendingDeletions(), 0);
    hxn::analytics::StoredLogs logs;
    hxn::analytics::readStoredLogFile(logs);
    ASSERT_EQ(logs.logs_size(), 1);
    EXPECT_EQ(logs.logs(0).events(logs.logs(0).events_size() - 1).name(), "before quit");
}

TEST_F(AnalyticsQuitTest, ASessionCounterOfAnotherKindIsATypeError)
{
    {
        util::RegistryAccessor access;
        access.registry()[hxn::Analytics::sessionCounterKey()] = util::JSON("7");
    }
    EXPECT_EQ(hxn::Analytics::sessionCounterKey(), "Analytics::Impl.session_id");
    auto options = wakeOnly();
    options.timing.syncWait = 200; // nothing pumps while the constructor unwinds
    EXPECT_THROW(hxn::Analytics(session(), options), util::JSON::JSONException);
    EXPECT_FALSE(lang::analytics::hasListeners()) << "the half-made service unregistered again";
}

} // namespace
