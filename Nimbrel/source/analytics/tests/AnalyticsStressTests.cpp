// The analytics pipeline's threads at once: workers logging, the dispatcher converting, storing and
// uploading, the service threads delivering, the pump running the answers, suspends and resumes toggling
// the listener, and the service destroyed while all of it runs. Run under ThreadSanitizer by ./dev tsan.
#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

class AnalyticsStressTest : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        server().resetServiceRoutes();
        server().setAccessToken("token-1");
        server().setTimeKey("secret");
        server().setConfigurationBody(R"({"config":{"AnalyticsUseLegacyBackend":"false"}})");
    }
    void TearDown() override
    {
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
};

TEST_F(AnalyticsStressTest, WorkersLogWhileTheServiceSuspendsResumesUploadsAndGoes)
{
    server().scriptAnalyticsStatuses({503, testserver::TestServer::kDropConnection, 503});
    auto p = roadtest::parametersFor(server().httpsUrl(""));
    p.appId = "abc";
    auto session = std::make_shared<hxn::Session>(p, "token-1", "refresh-0", 3600);
    hxn::analytics::ServiceOptions options;
    options.timing.firstInterval = 20;
    options.timing.firstWindow = 3600000;
    auto analytics = std::make_unique<hxn::Analytics>(session, options);

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back(
            [&stop, w]
            {
                for (int n = 0; !stop.load(); ++n)
                {
                    hxn::Analytics::log("work", {{"worker", std::to_string(w)}, {"n", std::to_string(n)}});
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
    for (int round = 0; round < 10; ++round)
    {
        ASSERT_TRUE(
            roadtest::pumpUntil([&] { return server().analyticsUploads().size() > size_t(round); }, 60000));
        hxn::Services::dispatchBackgroundEvent();
        hxn::Services::update();
        lang::advanceUptime(round % 2 ? 11000 : 1000);
        hxn::Services::dispatchGlobalEvent();
    }
    analytics.reset();
    ASSERT_TRUE(roadtest::pumpUntil([] { return hxn::Analytics::pendingDeletions() == 0; }, 60000));
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(lang::analytics::hasListeners());
}

} // namespace
