// The road's threads at once: service threads, workers posting and sending, curl's callback thread and
// the pump, with services torn down while their callables are queued or running. Run under
// ThreadSanitizer by ./dev tsan.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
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

// Workers post without pause while the game thread removes the service's hooks again and again (each
// removal makes the next post look its token up anew) and finally stops it: what was posted runs at most
// once, and nothing runs once the stop has returned, also what the workers post after it.
TEST(RoadStressTest, PostsRacingHookRemovalsAndTheStop)
{
    for (int round = 0; round < 10; ++round)
    {
        PlainService service(round % 2 == 0);
        std::atomic<bool> stopped{false};
        std::atomic<bool> ranAfterStop{false};
        std::atomic<bool> quit{false};
        std::atomic<int> ran{0};
        std::atomic<int> posted{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back(
                [&]
                {
                    while (!quit.load())
                    {
                        // A bounded backlog: three posting threads outrun one pumping thread, and an
                        // unbounded queue makes every pump longer than the last.
                        if (posted.load() - ran.load() > 20000)
                        {
                            std::this_thread::yield();
                            continue;
                        }
                        posted.fetch_add(1);
                        service.postEvent(
                            [&]
                            {
                                if (stopped.load())
                                    ranAfterStop = true;
                                ran.fetch_add(1);
                            });
                    }
                });
        ASSERT_TRUE(roadtest::pumpUntil([&] { return ran.load() > 0; })) << round; // the workers post
        for (int n = 0; n < 50; ++n)
        {
            hxn::Services::update();
            if (n % 5 == 0)
                hxn::core::uninstallHooks(&service);
        }
        service.stopThread();
        stopped = true;
        for (int n = 0; n < 5; ++n)
            hxn::Services::update();
        quit = true;
        for (auto& w : workers)
            w.join();
        hxn::Services::update();
        EXPECT_FALSE(ranAfterStop.load()) << round;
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

class RoadServicesStressTest : public roadtest::ScratchTest
{
};

// Cache transfers (curl's thread writes, the worker prepares, the owner's thread finishes), a
// configuration fetch and time syncs, all in flight at once while the game thread pumps.
TEST_F(RoadServicesStressTest, CacheConfigurationAndTimeTogether)
{
    testserver::TestServer& server = nettest::server();
    server.resetServiceRoutes();
    server.setAccessToken("token-1");
    server.setTimeKey("secret");
    server.setConfigurationBody(R"({"config":{"a":true}})");
    auto session = roadtest::makeSession(server.httpsUrl(""), "token-1");
    PlainService owner;
    lang::Ptr<hxn::ContentCache> cache(new hxn::ContentCache(&owner, "stress", 1 << 20));
    int finished = 0;
    int succeeded = 0;
    auto link = lang::event::EventProcessor::getDefault().listen(cache->downloadFinished,
                                                                 std::function<void(std::string, bool)>(
                                                                     [&](std::string, bool ok)
                                                                     {
                                                                         ++finished;
                                                                         succeeded += ok ? 1 : 0;
                                                                     }));
    constexpr int kUrls = 8;
    for (int i = 0; i < kUrls; ++i)
    {
        const std::string url = server.httpsUrl("/large?bytes=" + std::to_string(100000 + i));
        cache->request(url, "");
        cache->request(url, ""); // the second joins the first transfer
    }
    hxn::Configuration config(session);
    bool configured = false;
    config.fetchConfiguration([&] { configured = true; }, [&](const std::string&) { configured = true; });
    hxn::NetworkTime time(session);
    int synced = 0;
    for (int i = 0; i < 4; ++i)
        time.sync([&](uint64_t) { ++synced; }, [&](int, const std::string&) { ++synced; });
    EXPECT_TRUE(
        roadtest::pumpUntil([&] { return finished == 2 * kUrls && configured && synced == 4; }, 60000));
    EXPECT_EQ(succeeded, 2 * kUrls);
    EXPECT_EQ(config.getCachedValue("a"), "true");
    EXPECT_TRUE(time.isSynced());
    link->disconnect();
    server.resetServiceRoutes();
}

} // namespace
