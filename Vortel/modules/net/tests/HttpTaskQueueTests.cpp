// Asynchronous requests against the local test server, over HTTPS unless a test says otherwise.
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "tools/testserver/Certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <set>
#include <unistd.h>

namespace
{

using nettest::Consumer;
using nettest::send;
using nettest::server;
using nettest::waitUntil;
using testserver::TestServer;

// The whole line is compared, case included, so "Content-Length: 21" matches only with that
// spelling and that one space after the colon.
bool hasHeader(const net::HttpResponse& response, const std::string& line)
{
    return std::find(response.headers.begin(), response.headers.end(), line) != response.headers.end();
}

class HttpTaskQueueTest : public ::testing::Test
{
protected:
    // Runs even when a fatal assertion ended the test body early, so a test that stalls a response
    // needs no release of its own on its way out.
    void TearDown() override
    {
        // Stalled responses of a test must not hold the server's workers for the next one.
        server().releaseStalls();
    }
};

// An HTTP error status is still a complete answer: a 404 must arrive through the completion
// callback with its body, while the failure callback is for requests that got no usable response.
TEST_F(HttpTaskQueueTest, NotFoundBodyReachesTheOwnerThread)
{
    testserver::Response missing;
    missing.status = 404;
    // The text is 21 bytes long, the number the Content-Length check below expects, so the two
    // have to change together.
    missing.body = "nothing at this place";
    missing.contentType = "application/octet-stream";
    server().script("GET", "/queue/missing", missing);

    Consumer consumer;
    auto outcome =
        send(net::AsyncHttpRequest::get(server().httpsUrl("/queue/missing"), 5000), consumer.queue());
    ASSERT_TRUE(outcome->wait());
    // wait is true after a failure as well, as the timeout test shows, so completion is asserted
    // separately before the response is read.
    ASSERT_TRUE(outcome->completed);
    EXPECT_FALSE(outcome->failed);
    // The callback ran on the thread that runs the queue and not on the one that sent the request.
    EXPECT_EQ(consumer.threadId(), outcome->thread);
    EXPECT_EQ(404, outcome->response.statusCode);
    EXPECT_EQ("nothing at this place", outcome->response.body);
    EXPECT_EQ(server().httpsUrl("/queue/missing"), outcome->response.url);
    EXPECT_TRUE(hasHeader(outcome->response, "Content-Length: 21"));
}

TEST_F(HttpTaskQueueTest, MethodsBodiesAndHeadersReachTheServer)
{
    Consumer consumer;
    // The server and its request log are shared by the tests, so earlier /echo requests have to go
    // or the count of three below would not hold.
    server().clearRequests();

    auto post = net::AsyncHttpRequest::post(server().httpsUrl("/echo"), 5000);
    post.setHeader("Content-Type", "application/json");
    // addHeader takes a whole line where setHeader takes a name and a value. The space after the
    // colon is not part of what the server reports: the log check below expects a bare 42.
    post.addHeader("X-Trace: 42");
    // Two appends make one body: the server must receive both pieces in order with nothing in
    // between, as {"a":1}.
    post.appendBody(std::string("{\"a\":"));
    post.appendBody(std::string("1}"));
    auto posted = send(std::move(post), consumer.queue());

    auto put = net::AsyncHttpRequest::put(server().httpsUrl("/echo"), 5000);
    put.appendBody(std::string("replace"));
    auto putted = send(std::move(put), consumer.queue());

    auto deleted = send(net::AsyncHttpRequest::del(server().httpsUrl("/echo"), 5000), consumer.queue());
    // A HEAD answer announces 1000 bytes and sends none. The client has to complete with an empty
    // body instead of waiting for the announced bytes until the timeout.
    auto headed =
        send(net::AsyncHttpRequest::head(server().httpsUrl("/large?bytes=1000"), 5000), consumer.queue());

    // The four requests are in flight together and may finish in any order. Each has its own
    // outcome, so waiting for them one after another loses nothing.
    for (auto* outcome : {&posted, &putted, &deleted, &headed})
    {
        ASSERT_TRUE((*outcome)->wait());
        ASSERT_TRUE((*outcome)->completed) << (*outcome)->error.message;
        EXPECT_EQ(200, (*outcome)->response.statusCode);
    }
    EXPECT_EQ("{\"a\":1}", posted->response.body);
    EXPECT_TRUE(hasHeader(posted->response, "X-Echo-Method: POST"));
    EXPECT_EQ("replace", putted->response.body);
    EXPECT_TRUE(hasHeader(putted->response, "X-Echo-Method: PUT"));
    EXPECT_TRUE(hasHeader(deleted->response, "X-Echo-Method: DELETE"));
    EXPECT_EQ("", headed->response.body);
    EXPECT_TRUE(hasHeader(headed->response, "Content-Length: 1000"));

    // The HEAD request went to /large, which leaves POST, PUT and DELETE in the log for /echo.
    const auto log = server().requests("/echo");
    ASSERT_EQ(3u, log.size());
    // Concurrent requests have no fixed order of arrival, so the POST is looked up by its method
    // and not by its position.
    const auto postLog =
        std::find_if(log.begin(), log.end(), [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(log.end(), postLog);
    EXPECT_EQ("42", postLog->header("X-Trace"));
    EXPECT_EQ("application/json", postLog->header("Content-Type"));
    EXPECT_EQ("{\"a\":1}", postLog->body);
}

TEST_F(HttpTaskQueueTest, CookiesComeBackAsNetscapeLines)
{
    // Cookies are kept outside the queues and outlive a request, so the test empties the storage
    // before it starts and again at its end.
    net::clearCookies();
    server().route("GET", "/jar/set",
                   [](const testserver::Request&, testserver::Response& res)
                   {
                       res.setCookie("session=abc; Path=/jar");
                       res.setCookie("persist=xyz; Path=/jar; Max-Age=3600");
                       res.setCookie("secret=s; Path=/jar; Secure; HttpOnly");
                       // The path /elsewhere does not cover /jar/set. This cookie must be missing
                       // from the response's list, which therefore holds three entries and not
                       // four, and from the request sent later.
                       res.setCookie("other=o; Path=/elsewhere");
                       res.body = "set";
                   });
    server().script("GET", "/jar/check", testserver::Response());

    Consumer consumer;
    // Read before the request goes out, so the server's expiry is counted from this moment or a
    // little later.
    const auto before = static_cast<long long>(std::time(nullptr));
    auto set = send(net::AsyncHttpRequest::get(server().httpsUrl("/jar/set"), 5000), consumer.queue());
    ASSERT_TRUE(set->wait());
    ASSERT_TRUE(set->completed) << set->error.message;

    const std::vector<std::string>& cookies = set->response.cookies;
    ASSERT_EQ(3u, cookies.size()) << ::testing::PrintToString(cookies);
    // The tabs on both sides make the name match a whole field and not a part of one. The value is
    // the last field and has no tab after it, so it cannot match by mistake. A missing cookie
    // gives an empty string, which then fails the comparison.
    auto line = [&](const std::string& name)
    {
        for (const std::string& c : cookies)
            if (c.find("\t" + name + "\t") != std::string::npos)
                return c;
        return std::string();
    };
    const std::string prefix = "127.0.0.1\tTRUE\t/jar\t";
    // A cookie without Max-Age has an empty expiry field, hence the two tabs in a row; it is not
    // written as 0.
    EXPECT_EQ(prefix + "FALSE\t\tsession\tabc", line("session"));
    // Secure shows as TRUE in the fourth field, while HttpOnly leaves no trace in the line.
    EXPECT_EQ(prefix + "TRUE\t\tsecret\ts", line("secret"));
    // persist: an expiry in whole seconds about an hour ahead.
    const std::string persist = line("persist");
    const std::string head = prefix + "FALSE\t";
    ASSERT_EQ(0u, persist.rfind(head, 0)) << persist;
    const std::string tail = "\tpersist\txyz";
    // The sizes are unsigned, so a shorter line would make the subtraction below wrap around. The
    // strict comparison also leaves at least one character for the expiry, and std::stoll throws
    // on an empty string.
    ASSERT_GT(persist.size(), head.size() + tail.size());
    EXPECT_EQ(tail, persist.substr(persist.size() - tail.size()));
    const std::string expiry = persist.substr(head.size(), persist.size() - head.size() - tail.size());
    EXPECT_EQ(std::string::npos, expiry.find_first_not_of("0123456789")) << expiry;
    // Max-Age is 3600 seconds, and the two bounds leave 100 seconds on either side for rounding
    // and a slow machine.
    EXPECT_GE(std::stoll(expiry), before + 3500);
    EXPECT_LE(std::stoll(expiry), before + 3700);

    // The storage sends them back; a plain-HTTP URL does not see the secure one.
    auto check = send(net::AsyncHttpRequest::get(server().httpsUrl("/jar/check"), 5000), consumer.queue());
    ASSERT_TRUE(check->wait());
    const auto log = server().requests("/jar/check");
    ASSERT_FALSE(log.empty());
    const std::string sent = log.back().header("Cookie");
    for (const char* pair : {"session=abc", "persist=xyz", "secret=s"})
        EXPECT_NE(std::string::npos, sent.find(pair)) << sent;
    EXPECT_EQ(std::string::npos, sent.find("other=o"));
    // Over plain HTTP session and persist remain: secret is marked Secure, and other belongs to
    // another path.
    EXPECT_EQ(2u, net::getCookies(server().httpUrl("/jar/x")).size());
    net::clearCookies();
    // Asked with the HTTPS URL, which would see the secure cookie too, so an empty result shows
    // that the whole storage is gone.
    EXPECT_TRUE(net::getCookies(server().httpsUrl("/jar/x")).empty());
}

TEST_F(HttpTaskQueueTest, RequestCookiesJoinTheCookieHeader)
{
    // The header is compared as a whole below, so no stored cookie may join it.
    net::clearCookies();
    Consumer consumer;
    auto request = net::AsyncHttpRequest::get(server().httpsUrl("/echo?cookies"), 5000);
    request.setHeader("Cookie", "x=9");
    request.setCookie("a", "1");
    request.setCookie("B", "2");
    // Cookie names are matched without regard to case here. A=3 takes the place of a=1 and brings
    // its own spelling, so it stays ahead of B=2 instead of being added at the end.
    request.setCookie("A", "3");
    auto outcome = send(std::move(request), consumer.queue());
    ASSERT_TRUE(outcome->wait());
    const auto log = server().requests("/echo");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("x=9; A=3; B=2", log.back().header("Cookie"));
}

TEST_F(HttpTaskQueueTest, StallsTimeOut)
{
    Consumer consumer;
    // The limit of 300 ms runs out long before the stall of 20000 ms, so it is the client's own
    // timeout that ends the request.
    auto beforeHeaders =
        send(net::AsyncHttpRequest::get(server().httpsUrl("/stall?ms=20000"), 300), consumer.queue());
    // Here the answer has already begun when it stalls. The request must still end as a timeout
    // and not as a completion with a partial body.
    auto midBody = send(
        net::AsyncHttpRequest::get(server().httpsUrl("/stall-body?bytes=100000&after=2000&ms=20000"), 300),
        consumer.queue());
    for (auto* outcome : {&beforeHeaders, &midBody})
    {
        ASSERT_TRUE((*outcome)->wait());
        ASSERT_TRUE((*outcome)->failed);
        EXPECT_EQ(-1001, (*outcome)->error.code);
        EXPECT_EQ("The request timed out.", (*outcome)->error.message);
        EXPECT_EQ(consumer.threadId(), (*outcome)->thread);
    }
}

TEST_F(HttpTaskQueueTest, ABodyCutShortIsAConnectionLoss)
{
    Consumer consumer;
    // With an announced length the client can tell the loss by counting: the connection closes
    // before all 200000 bytes have come.
    auto fixed =
        send(net::AsyncHttpRequest::get(server().httpsUrl("/close-body?bytes=200000&after=100000"), 5000),
             consumer.queue());
    // A chunked body announces no total. What gives the loss away is the missing final chunk, and
    // the result must be the same error code.
    auto chunked = send(net::AsyncHttpRequest::get(
                            server().httpsUrl("/close-body?bytes=200000&after=100000&chunked=1"), 5000),
                        consumer.queue());
    for (auto* outcome : {&fixed, &chunked})
    {
        ASSERT_TRUE((*outcome)->wait());
        ASSERT_TRUE((*outcome)->failed);
        EXPECT_EQ(-1005, (*outcome)->error.code) << (*outcome)->error.message;
    }
}

TEST_F(HttpTaskQueueTest, DataCallbackGetsTheBodyAndProgressTracksIt)
{
    Consumer consumer;
    for (const bool chunked : {false, true})
    {
        std::string received;
        net::Progress last;
        auto request = net::AsyncHttpRequest::get(
            server().httpsUrl(std::string("/large?bytes=300000&chunked=") + (chunked ? "1" : "0")), 5000);
        // With a data callback set, the body goes there and response.body stays empty. The
        // callbacks write to plain locals without a lock, which works because the test reads them
        // only after wait has returned.
        request.onReceive([&received](const char* data, size_t size) { received.append(data, size); });
        request.onProgress(
            [&last](net::Progress progress)
            {
                last = progress;
                // true lets the transfer go on; the next test returns false to cancel it.
                return true;
            });
        auto outcome = send(std::move(request), consumer.queue());
        ASSERT_TRUE(outcome->wait());
        ASSERT_TRUE(outcome->completed) << outcome->error.message;
        EXPECT_TRUE(outcome->response.body.empty());
        // The comparison is made inside EXPECT_TRUE so that a mismatch does not print two strings
        // of 300000 bytes.
        EXPECT_TRUE(received == TestServer::patternBody(300000)) << "chunked " << chunked;
        EXPECT_EQ(300000u, last.received);
        EXPECT_EQ(300000u, last.total); // from Content-Length, or equal to what arrived without one
    }
}

TEST_F(HttpTaskQueueTest, AProgressCallbackCancelDeliversNothing)
{
    Consumer consumer;
    std::atomic<int> progressCalls{0};
    auto request = net::AsyncHttpRequest::get(server().httpsUrl("/large?bytes=2000000"), 5000);
    // The first call already refuses, and a count of exactly one at the end shows that progress is
    // not reported again after a cancel.
    request.onProgress(
        [&](net::Progress)
        {
            ++progressCalls;
            return false;
        });
    auto cancelled = send(std::move(request), consumer.queue());
    // A running count of zero means that the transfer is over, not that its delivery is. A wrongly
    // queued callback could still be waiting, which the later request brings to light.
    ASSERT_TRUE(waitUntil([&] { return consumer.queue().getRunningCount() == 0; }));

    // Deliveries keep their order, so once a later request is delivered the cancelled one would have been.
    auto later = send(net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000), consumer.queue());
    ASSERT_TRUE(later->wait());
    EXPECT_FALSE(cancelled->done);
    EXPECT_EQ(1, progressCalls.load());
}

TEST_F(HttpTaskQueueTest, HundredConcurrentRequestsComplete)
{
    Consumer first;
    Consumer second;
    std::vector<std::shared_ptr<nettest::Outcome>> outcomes;
    // The timeout is far above what a loaded machine needs; only a hang reaches it.
    for (int i = 0; i < 100; ++i)
    {
        // Sizes run from 1000 bytes at i = 0 to 4663 at i = 99 and no two are equal, so a body
        // handed to the wrong request fails the size check.
        const std::string url = server().url(i % 3 != 0, "/large?bytes=" + std::to_string(1000 + i * 37));
        outcomes.push_back(
            send(net::AsyncHttpRequest::get(url, 60000), i % 2 ? first.queue() : second.queue()));
    }
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(outcomes[i]->wait()) << i;
        ASSERT_TRUE(outcomes[i]->completed) << i << ": " << outcomes[i]->error.message;
        EXPECT_EQ(static_cast<size_t>(1000 + i * 37), outcomes[i]->response.body.size());
    }
    // All fifty requests of this queue used the same timeout, and sessions are kept per timeout,
    // so a single one served them all.
    EXPECT_EQ(1u, first.queue().getSessionCount());
    EXPECT_EQ(0u, first.queue().getRunningCount());
}

// Thousands of requests at once: a host runs a few at a time and the rest wait their turn, each timed from
// its start, so every one completes with its own body.
TEST_F(HttpTaskQueueTest, FiveThousandPostsAllComplete)
{
    constexpr int kCount = 5000;
    Consumer consumer;
    server().clearRequests();
    std::vector<std::shared_ptr<nettest::Outcome>> outcomes;
    for (int i = 0; i < kCount; ++i)
    {
        auto post = net::AsyncHttpRequest::post(server().httpsUrl("/echo"), 10000);
        post.appendBody("post " + std::to_string(i));
        outcomes.push_back(send(std::move(post), consumer.queue()));
    }
    for (int i = 0; i < kCount; ++i)
    {
        // The wait covers the time in line as well as the transfer, so it is far longer than the
        // request's own limit of 10 seconds.
        ASSERT_TRUE(outcomes[i]->wait(120000)) << i;
        ASSERT_TRUE(outcomes[i]->completed)
            << i << ": " << outcomes[i]->error.code << " " << outcomes[i]->error.message;
        ASSERT_EQ("post " + std::to_string(i), outcomes[i]->response.body);
    }
    EXPECT_EQ(0u, consumer.queue().getRunningCount());
    // Exactly as many requests as were posted: none was lost on the way and none was sent twice.
    EXPECT_EQ(static_cast<size_t>(kCount), server().requests("/echo").size());
}

TEST_F(HttpTaskQueueTest, AStalledConsumerDoesNotStallOtherQueues)
{
    // A queue of two places whose owner does not deliver yet: six completions arrive.
    net::HttpTaskQueue stalled(2);
    std::atomic<int> delivered{0};
    // With two places for six completions, two can be queued and the other four have to be held
    // back until the owner makes room.
    for (int i = 0; i < 6; ++i)
    {
        auto request = net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000);
        request.onComplete(
            [&](net::HttpResponse&& r)
            {
                // Only a 200 is counted, since the increment stands behind the status check. The
                // sixth one calls stop from inside run, on the owner's thread, and that is what
                // lets the join below return.
                if (r.statusCode == 200 && ++delivered == 6)
                    stalled.stop();
            });
        request.execute(stalled);
    }
    // A request stops counting as running when its transfer ends. The count reaches zero here
    // although no callback has been delivered and some completions have no place in the queue.
    ASSERT_TRUE(waitUntil([&] { return stalled.getRunningCount() == 0; }));

    // The one callback thread still serves everybody else.
    {
        // The inner scope ends this consumer before the stalled queue gets its owner, so its
        // answer cannot have depended on the stalled deliveries moving on.
        Consumer other;
        auto outcome =
            send(net::AsyncHttpRequest::get(server().httpsUrl("/status/201"), 5000), other.queue());
        ASSERT_TRUE(outcome->wait());
        EXPECT_EQ(201, outcome->response.statusCode);
    }

    // Once its owner runs, the held-back completions follow.
    std::thread owner([&] { stalled.run(); });
    owner.join(); // run returns after the sixth delivery stops the queue
    EXPECT_EQ(6, delivered.load());
}

TEST_F(HttpTaskQueueTest, StopDeliversWhatIsQueuedAndDropsTheRest)
{
    net::HttpTaskQueue queue;
    std::atomic<int> delivered{0};
    // Completion and failure raise the same counter, so a request that is wrongly delivered after
    // the stop shows up whichever way it ended.
    auto count = [&](net::AsyncHttpRequest request)
    {
        request.onComplete([&](net::HttpResponse&&) { ++delivered; });
        request.onFail([&](net::HttpError&&) { ++delivered; });
        request.execute(queue);
    };
    for (int i = 0; i < 3; ++i)
        count(net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000));
    // The three transfers have to be over before stop is called; otherwise their completions would
    // come after it and be dropped.
    ASSERT_TRUE(waitUntil([&] { return queue.getRunningCount() == 0; }));
    queue.stop();
    // This one ends after the stop, so its result has no place to go. Delivering it in any form
    // would raise the count to four.
    count(net::AsyncHttpRequest::get(server().httpsUrl("/status/202"), 5000));
    ASSERT_TRUE(waitUntil([&] { return queue.getRunningCount() == 0; }));
    queue.run(); // the three queued ones, then it returns
    EXPECT_EQ(3, delivered.load());

    // Completions held back because the queue was full count as not queued.
    net::HttpTaskQueue small(1);
    std::atomic<int> smallDelivered{0};
    // One completion takes the only place and two are held back. After the stop just the queued
    // one is delivered, whichever of the three came first.
    for (int i = 0; i < 3; ++i)
    {
        auto request = net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000);
        request.onComplete([&](net::HttpResponse&&) { ++smallDelivered; });
        request.execute(small);
    }
    ASSERT_TRUE(waitUntil([&] { return small.getRunningCount() == 0; }));
    small.stop();
    small.run();
    EXPECT_EQ(1, smallDelivered.load());
}

TEST_F(HttpTaskQueueTest, TeardownWaitsForTheRunningCallback)
{
    Consumer consumer;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> completed{false};
    auto request = net::AsyncHttpRequest::get(server().httpsUrl("/large?bytes=4000000"), 5000);
    request.onReceive(
        [&](const char*, size_t)
        {
            // exchange returns the old value, so the first piece of data goes on to sleep and
            // later pieces return at once.
            if (entered.exchange(true))
                return;
            // entered is already set during this pause, so the test thread calls shutdown while
            // the callback is still at work. finished is set as the last step: if it is true after
            // shutdown, shutdown has waited.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            finished = true;
        });
    request.onComplete([&](net::HttpResponse&&) { completed = true; });
    request.execute(consumer.queue());
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    consumer.shutdown(); // the destructor detaches, which waits for the callback in progress
    EXPECT_TRUE(finished.load());
    // Detaching drops the rest of the request, so no completion may follow, even though part of
    // the body had been received.
    EXPECT_FALSE(completed.load());
}

TEST_F(HttpTaskQueueTest, ResignActiveClosesOnlyIdleSessions)
{
    Consumer consumer;
    // Sessions are kept per timeout. The 10000 here and the 30000 of the busy request give two
    // sessions, one of which has nothing to do by the time of the notification.
    auto idle = send(net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 10000), consumer.queue());
    ASSERT_TRUE(idle->wait());
    server().clearRequests();
    // The busy request's own timeout must outlast a slow, loaded machine: only releasing the stall ends it.
    auto busy =
        send(net::AsyncHttpRequest::get(server().httpsUrl("/stall?ms=20000"), 30000), consumer.queue());
    // Once the server has logged the request it is certainly under way, so its session counts as
    // busy when the notification comes.
    ASSERT_TRUE(waitUntil([] { return !server().requests("/stall").empty(); }));
    EXPECT_EQ(2u, consumer.queue().getSessionCount());

    // The call has taken effect when it returns: the count drops from two to one without any
    // waiting.
    net::postApplicationWillResignActive();
    EXPECT_EQ(1u, consumer.queue().getSessionCount());

    server().releaseStalls();
    ASSERT_TRUE(busy->wait());
    ASSERT_TRUE(busy->completed) << busy->error.message;
    EXPECT_EQ("stalled", busy->response.body);

    // The session for this timeout was closed above. A new request with the same timeout opens
    // another one, which brings the count back to two.
    auto again = send(net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 10000), consumer.queue());
    ASSERT_TRUE(again->wait());
    EXPECT_EQ(2u, consumer.queue().getSessionCount());
}

TEST_F(HttpTaskQueueTest, OneSessionPerTimeoutReusesItsConnection)
{
    Consumer consumer;
    server().clearRequests();
    // Returns the client's port as the server saw it, which stands for the connection: the same
    // port twice means the same connection. Each request is waited for before the next starts, so
    // its connection is free to be used again.
    auto get = [&](const char* path, int timeout)
    {
        auto outcome = send(net::AsyncHttpRequest::get(server().httpsUrl(path), timeout), consumer.queue());
        EXPECT_TRUE(outcome->wait());
        EXPECT_TRUE(outcome->completed);
        return server().requests(path).back().remotePort;
    };
    const int first = get("/status/200", 5000);
    const int second = get("/status/200", 5000);
    // The host is the same but the timeout is not, so this request belongs to another session and
    // has to open its own connection.
    const int other = get("/status/204", 10000);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(2u, consumer.queue().getSessionCount());
}

TEST_F(HttpTaskQueueTest, OnlyHttpAndHttpsAreFetched)
{
    Consumer consumer;
    // The first three are refused for their own scheme, the last for the scheme of its redirect
    // target. Both kinds must end in the same error, though the last one does reach the server
    // first.
    const std::string refusedTargets[] = {
        "ftp://127.0.0.1:" + std::to_string(server().httpPort()) + "/x",
        "file:///etc/hostname",
        "gopher://127.0.0.1/",
        // A server may not send the client to another scheme either.
        server().httpsUrl("/redirect?to=file:///etc/hostname"),
    };
    for (const std::string& url : refusedTargets)
    {
        auto outcome = send(net::AsyncHttpRequest::get(url, 5000), consumer.queue());
        ASSERT_TRUE(outcome->wait()) << url;
        ASSERT_TRUE(outcome->failed) << url;
        EXPECT_EQ(-1002, outcome->error.code) << url;
        EXPECT_EQ("unsupported URL", outcome->error.message);
    }

    // Redirects between the two are followed.
    const std::string target = server().httpsUrl("/status/201");
    // The request starts on HTTP and ends on HTTPS. The response carries the final address, not
    // the one that was asked for.
    auto redirected =
        send(net::AsyncHttpRequest::get(server().httpUrl("/redirect?to=" + target), 5000), consumer.queue());
    ASSERT_TRUE(redirected->wait());
    ASSERT_TRUE(redirected->completed) << redirected->error.message;
    EXPECT_EQ(201, redirected->response.statusCode);
    EXPECT_EQ(target, redirected->response.url);
}

TEST_F(HttpTaskQueueTest, CertificatesAreAlwaysChecked)
{
    // Trusting another authority only: the test server's certificate has an unknown root.
    char folder[] = "/tmp/torvo-net-ca-XXXXXX";
    // mkdtemp writes the real name over the X characters, so the array must be writable, and it
    // holds the path of the new folder from here on.
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const testserver::CertificateFiles other = testserver::generateCertificates(folder);
    // The CA file is a setting for the whole process. It is saved here and put back below, or the
    // later tests would no longer accept the server's certificate.
    const std::string trusted = net::getCaFile();
    net::setCaFile(other.caFile);
    {
        // A queue of its own starts without sessions, so no connection made under the former CA
        // file can be reused here.
        Consumer consumer;
        auto outcome =
            send(net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000), consumer.queue());
        // These checks do not end the test when they fail. A fatal one would return at once,
        // leaving the wrong CA file set and the folder on disk.
        EXPECT_TRUE(outcome->wait());
        EXPECT_TRUE(outcome->failed);
        EXPECT_EQ(-1203, outcome->error.code) << outcome->error.message;
    }
    net::setCaFile(trusted);
    // rmdir removes only an empty folder, so the three files have to go first.
    for (const std::string& file : {other.caFile, other.certFile, other.keyFile})
        ::unlink(file.c_str());
    ::rmdir(folder);
}

TEST_F(HttpTaskQueueTest, ARefusedPortFailsAndASpentRequestDoesNotRunAgain)
{
    Consumer consumer;
    auto request =
        net::AsyncHttpRequest::get("http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/", 5000);
    // send takes the request over, so the outcome is attached by hand here to keep the request for
    // a second execute.
    auto outcome = std::make_shared<nettest::Outcome>();
    nettest::capture(request, outcome);
    const net::HttpTask task = request.execute(consumer.queue());
    // Ids of started tasks are above zero; the second execute returns a task with id 0, which
    // marks that nothing was started.
    EXPECT_GT(task.getId(), 0u);
    // The request is spent as soon as execute returns, whatever becomes of it later.
    EXPECT_TRUE(request.isSpent());
    EXPECT_EQ(0u, request.execute(consumer.queue()).getId());
    ASSERT_TRUE(outcome->wait());
    ASSERT_TRUE(outcome->failed);
    EXPECT_EQ(-1004, outcome->error.code);
    EXPECT_EQ("Could not connect to the server.", outcome->error.message);
    EXPECT_EQ(0u, consumer.queue().getRunningCount());
}

TEST_F(HttpTaskQueueTest, MetricsLines)
{
    server().script("GET", "/metrics/plain", testserver::Response());
    server().script("GET", "/metrics/secure", testserver::Response());
    Consumer consumer;
    nettest::clearMetricsLines();
    // The second request is sent only after the first has ended, which fixes the order of the two
    // lines checked below.
    auto plain =
        send(net::AsyncHttpRequest::get(server().httpUrl("/metrics/plain?q=1"), 5000), consumer.queue());
    ASSERT_TRUE(plain->wait());
    auto secure =
        send(net::AsyncHttpRequest::get(server().httpsUrl("/metrics/secure"), 5000), consumer.queue());
    ASSERT_TRUE(secure->wait());
    std::vector<std::string> lines;
    for (const std::string& line : nettest::metricsLines())
        if (line.find("/metrics/") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    // Searching backwards from position 0 tests for a prefix, since the durations after it vary.
    // The port and the query ?q=1 must be absent from the line.
    EXPECT_EQ(0u, lines[0].rfind("(!) http://127.0.0.1/metrics/plain [unsecure, total ", 0)) << lines[0];
    EXPECT_EQ(0u, lines[1].rfind("https://127.0.0.1/metrics/secure [total ", 0)) << lines[1];
    EXPECT_EQ(']', lines[1].back());
}


// A service-like owner of a queue and its delivery thread whose last reference goes inside a callback on
// that very thread: the owner cannot join the thread, and the delivery loop must not touch the queue's
// freed state afterwards (a heap-use-after-free before). The loop returns after that callback.
TEST_F(HttpTaskQueueTest, AnOwnerDestroyedOnItsOwnDeliveryThreadEndsTheLoopCleanly)
{
    // The destructor body stops the queue and tries the join. After it the members go in reverse
    // order, so the thread object is destroyed before the queue.
    struct Owner
    {
        net::HttpTaskQueue queue;
        std::unique_ptr<lang::Thread> thread;
        // Kept behind a shared pointer because the test reads it when the Owner no longer exists.
        std::shared_ptr<std::atomic<bool>> destroyedOnDeliveryThread = std::make_shared<std::atomic<bool>>(false);
        std::thread::id deliveryThread;
        ~Owner()
        {
            queue.stop();
            *destroyedOnDeliveryThread = std::this_thread::get_id() == deliveryThread;
            thread->join(); // a thread cannot join itself: nothing happens then
        }
    };
    auto owner = std::make_shared<Owner>();
    auto loopEnded = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> started{false};
    // The loop gets plain pointers and not a shared one. A shared reference would keep the Owner
    // alive for as long as the loop runs, and the loop ends only when the Owner stops it.
    owner->thread = std::make_unique<lang::Thread>(
        [queue = &owner->queue, loopEnded, &started, raw = owner.get()]
        {
            // Written before started is set, and the test waits for started before it sends the
            // request, so the id is in place when the destructor compares it.
            raw->deliveryThread = std::this_thread::get_id();
            started = true;
            // The Owner is gone when run returns after the last callback, so the step after it may
            // use only loopEnded, of which the lambda holds its own reference.
            queue->run();
            *loopEnded = true;
        },
        true);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    const std::shared_ptr<std::atomic<bool>> destroyedOnDeliveryThread = owner->destroyedOnDeliveryThread;

    // Only the request's callbacks reach the owner; the first of them to run lets it go, on the delivery
    // thread.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Taken before the move on the next statement, which leaves owner empty.
    net::HttpTaskQueue& queue = owner->queue;
    // Both callbacks share this one holder, and it has the only reference to the Owner. Whichever
    // callback runs, a single reset destroys the Owner.
    auto holder = std::make_shared<std::shared_ptr<Owner>>(std::move(owner));
    auto request = net::AsyncHttpRequest::get(server().httpsUrl("/echo"), 5000);
    request.onComplete(
        [holder, done](net::HttpResponse&&)
        {
            *done = true;
            // ~Owner runs inside this call, on the delivery thread and with run still on the stack
            // below it.
            holder->reset();
        });
    request.onFail(
        [holder, done](net::HttpError&&)
        {
            *done = true;
            holder->reset();
        });
    request.execute(queue);
    // Gives up the test's own share of the holder, so from here on the callbacks' copies are what
    // keeps the Owner.
    holder.reset();

    // Waiting for done would be too early: it is set before the Owner is released, while loopEnded
    // is set after run has returned.
    ASSERT_TRUE(waitUntil([&] { return loopEnded->load(); }));
    EXPECT_TRUE(done->load());
    EXPECT_TRUE(destroyedOnDeliveryThread->load()) << "the owner went on the delivery thread";
}
} // namespace
