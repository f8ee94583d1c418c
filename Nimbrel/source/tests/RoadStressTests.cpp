// The road's threads at once: service threads, workers posting and sending, curl's callback thread and
// the pump, with services torn down while their callables are queued or running. Run under
// ThreadSanitizer by ./dev tsan.
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using roadtest::PlainService;

TEST(RoadStressTest, WorkersPostWhileThePumpRunsAndServicesGo)
{
    constexpr int kServices = 4;
    constexpr int kPosts = 500;
    std::vector<std::unique_ptr<PlainService>> services;
    for (int i = 0; i < kServices; ++i)
        services.push_back(std::make_unique<PlainService>(i % 2 == 0));
    std::atomic<int> ran{0};
    std::atomic<int> finishedWorkers{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kServices; ++i)
        workers.emplace_back(
            [&, service = services[size_t(i)].get()]
            {
                for (int n = 0; n < kPosts; ++n)
                    service->postEvent([&ran] { ran.fetch_add(1); });
                finishedWorkers.fetch_add(1);
            });
    ASSERT_TRUE(roadtest::pumpUntil([&] { return finishedWorkers.load() == kServices; }));
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(roadtest::pumpUntil([&] { return ran.load() == kServices * kPosts; }));

    // Queued callables of destroyed services never run.
    for (auto& service : services)
        for (int n = 0; n < 10; ++n)
            service->postEvent([&ran] { ran.fetch_add(1000000); });
    services.clear();
    for (int n = 0; n < 3; ++n)
        hxn::Services::update();
    EXPECT_EQ(ran.load(), kServices * kPosts);
}

TEST(RoadStressTest, AServiceDestroyedOnAnotherThreadWhileItsCallablesRun)
{
    for (int round = 0; round < 20; ++round)
    {
        auto service = std::make_unique<PlainService>();
        std::atomic<int> ran{0};
        std::atomic<bool> gone{false};
        std::atomic<bool> ranAfterGone{false};
        for (int n = 0; n < 200; ++n)
            service->postEvent(
                [&]
                {
                    if (gone.load())
                        ranAfterGone = true;
                    ran.fetch_add(1);
                });
        std::thread destroyer(
            [&]
            {
                while (ran.load() == 0)
                    std::this_thread::yield();
                service.reset();
                gone = true;
            });
        while (!gone.load())
            hxn::Services::update();
        destroyer.join();
        hxn::Services::update();
        EXPECT_FALSE(ranAfterGone.load()) << round;
    }
}

TEST(RoadStressTest, AuthenticatedCallsFromWorkersWithARefresh)
{
    testserver::TestServer& server = nettest::server();
    server.resetServiceRoutes();
    server.route("GET", "/stress/1/item",
                 server.requireAccessToken([](const testserver::Request&, testserver::Response& r)
                                           { r.body = "ok"; }));
    server.setAccessToken("server-token");
    auto session = roadtest::makeSession(server.httpsUrl(""), "stale-token");
    PlainService service;
    constexpr int kCalls = 40;
    std::atomic<int> answered{0};
    std::atomic<int> delivered{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&]
            {
                for (int n = 0; n < kCalls / 4; ++n)
                    service.sessionHttpGet(
                        session, hxn::ServiceRequest("stress", "1", "item", false),
                        [&](const net::HttpResponse&& r)
                        {
                            answered.fetch_add(1);
                            const int status = r.statusCode;
                            service.postEvent([&delivered, status]
                                              { delivered.fetch_add(status == 200 ? 1 : 0); });
                        },
                        [&](const net::HttpError&&) { answered.fetch_add(1); });
            });
    for (auto& w : workers)
        w.join();
    EXPECT_TRUE(roadtest::pumpUntil([&] { return delivered.load() == kCalls; }, 60000)) << delivered.load();
    // The 401s that arrive after the renewal are resent with its token, not renewed again.
    EXPECT_EQ(server.refreshCount(), 1u);
    server.removeRoute("GET", "/stress/1/item");
    server.resetServiceRoutes();
}

} // namespace
