// The disk cache of secure loads in a process of its own (it hooks every load of the process): a stored
// answer is served without the network, even after its max-age; max-age 604800 stores, 604799 does not;
// a redirected load, a plain "http" load and a load carrying the access token are never stored.
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "platform/net/UrlConnection.h"
#include "reelwix/channel/CachedURLProtocol.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{

// Tells by the server's request counter whether the network or the disk answered a load. The
// fixture starts a local server, makes its certificate trusted and then hooks the loads of the
// process. Its load() starts a connection whose delegate gathers the answer under a mutex and
// signals the end to the waiting test. The test loads each address twice and compares the counter
// before and after, and the hook is removed before the server stops.
struct Outcome : net::UrlConnectionDelegate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int status = 0;
    std::string body;
    std::string contentType;

    bool willRedirect(const net::UrlResponse&, const std::string&) override { return true; }
    void didReceiveResponse(const net::UrlResponse& response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = response.status;
        for (const auto& [name, value] : response.headers)
            if (name == "Content-Type")
                contentType = value;
    }
    void didReceiveData(const char* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        body.append(bytes, size);
    }
    void didSendBodyData(int64_t, int64_t) override {}
    bool didReceiveChallenge(const net::AuthChallenge&, std::string&, std::string&) override { return false; }
    void didFail(int, const std::string&) override { finish(); }
    void didFinish() override { finish(); }
    // Failure and success both end here, so a failed load wakes load() at once with whatever body
    // has arrived, instead of using up the timeout.
    void finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
};

class ChannelCachedURLE2E : public roadtest::ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        ::mkdir(cachePath("").c_str(), 0777);
        server.route("GET", "/asset/*", [this](const testserver::Request& request, testserver::Response& r)
                     {
                         // The number goes into the body, so two network answers for one address
                         // differ and equal bodies mean a stored answer. Any path containing
                         // "short" gets an age one second under the threshold of 604800, which is
                         // 7 * 24 * 3600.
                         ++hits;
                         r.contentType = "text/javascript";
                         const std::string age = request.path.find("short") != std::string::npos ? "604799" : "604800";
                         r.addHeader("Cache-Control", "public, max-age=" + age);
                         r.body = "body " + std::to_string(hits.load());
                     });
        // This handler leaves the counter alone, so a redirected load adds one hit, made at its
        // target. The target's own max-age is 604800, so only the redirect can keep that answer
        // from being stored.
        server.route("GET", "/moved", [](const testserver::Request&, testserver::Response& r)
                     {
                         r.status = 302;
                         r.addHeader("Location", "/asset/after-redirect");
                     });
        server.start();
        net::SetTrustedCertificateFile(server.caFile());
        reelwix::registerCachedURLProtocol(true);
    }
    void TearDown() override
    {
        // The test has already unregistered by the time it ends normally, so a repeated call must
        // do no harm. This one covers a test that stops early, before the server goes away.
        reelwix::registerCachedURLProtocol(false);
        net::SetTrustedCertificateFile("");
        server.stop();
        ScratchTest::TearDown();
    }
    std::string load(const std::string& url, net::HeaderList headers = {})
    {
        auto outcome = std::make_shared<Outcome>();
        net::UrlRequest request;
        request.url = url;
        request.headers = std::move(headers);
        net::UrlConnection connection(request, outcome);
        connection.start();
        std::unique_lock<std::mutex> lock(outcome->mutex);
        // The predicate makes a load that finished before the wait return immediately. A timeout
        // is recorded as a failure but does not stop the test, because ASSERT macros cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(outcome->changed.wait_for(lock, std::chrono::seconds(20), [&] { return outcome->done; }));
        // The entry is written after the delegate heard the end.
        lock.unlock();
        connection.cancel();
        return outcome->body;
    }

    testserver::TestServer server;
    std::atomic<int> hits{0};
};

TEST_F(ChannelCachedURLE2E, HitsMissesAndTheSevenDayThreshold)
{
    struct Case
    {
        const char* path;
        bool secure;
        const char* header;
        bool storedAfter; // the second load is served from disk
    };
    const Case cases[] = {
        {"/asset/long?v=1", true, "", true},
        {"/asset/long?v=2", true, "", true}, // another query: an entry of its own
        {"/asset/short", true, "", false},
        {"/asset/plain", false, "", false},
        {"/asset/token", true, "Tazel-Access-Token", false},
        {"/moved", true, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        net::HeaderList headers;
        if (*c.header)
            headers.emplace_back(c.header, "secret");
        const std::string url = server.url(c.secure, c.path);
        const int before = hits.load();
        const std::string first = load(url, headers);
        // The first load must reach the server in each row, so no two rows may share an address
        // that gets stored. The first row takes hit 1 and gets "body 1" twice; the "short" row
        // takes hits 3 and 4.
        EXPECT_EQ(before + 1, hits.load());
        const std::string second = load(url, headers);
        if (c.storedAfter)
        {
            EXPECT_EQ(before + 1, hits.load()) << "served from disk";
            EXPECT_EQ(first, second);
        }
        else
            EXPECT_EQ(before + 2, hits.load());
    }
    // Unregistered, the network answers again.
    reelwix::registerCachedURLProtocol(false);
    // The entry for this address is still on disk from the first row, so the extra hit shows that
    // the lookup itself is gone.
    const int before = hits.load();
    load(server.httpsUrl("/asset/long?v=1"));
    EXPECT_EQ(before + 1, hits.load());
}

} // namespace
