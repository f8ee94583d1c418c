// Eight threads log while the server logger uploads their records to the fake cloud and the pump runs
// its timer; the session ends in the middle. Run under ThreadSanitizer by ./dev tsan.
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using Route = testserver::TestServer::CloudRoute;

TEST(CloudStressTest, EightThreadsLogDuringUploads)
{
    testserver::TestServer& server = nettest::server();
    server.resetServiceRoutes();
    server.setAccessToken("token-1");
    auto session = roadtest::makeSession(server.httpsUrl(""), "token-1");
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    logger.setup(session, "INFO");
    ASSERT_TRUE(logger.isEnabled());

    std::atomic<int> running{8};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &running]
            {
                for (int i = 0; i < 300; ++i)
                    LANG_LOG("Stress", lang::log::INFO, "thread %d record %d", t, i);
                --running;
            });
    // The game thread pumps (the timer's flushes) while the workers log.
    roadtest::pumpUntil([&] { return running.load() == 0; });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(roadtest::pumpUntil([&] { return !server.cloudRequests(Route::DeviceLogs).empty(); }));
    // Ending the session switches uploading off; an upload still under way may hold the session a moment
    // longer, so the switch happens when it lets go.
    session.reset();
    EXPECT_TRUE(roadtest::pumpUntil([&] { return !logger.isEnabled(); }));
    logger.flush(false);
    logger.waitForUploads();
    roadtest::pumpUntil([] { return false; }, 200);
    server.resetServiceRoutes();
}

} // namespace
