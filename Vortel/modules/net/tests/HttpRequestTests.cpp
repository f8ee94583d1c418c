// The blocking request against the local test server.
#include "Vortel/modules/net/HttpRequest.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using nettest::server;
using testserver::TestServer;

std::string failureOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const net::HttpRequestException& e)
    {
        return e.what();
    }
    return "no exception";
}

class HttpRequestTest : public ::testing::Test
{
protected:
    void TearDown() override { server().releaseStalls(); }
};

TEST_F(HttpRequestTest, ErrorStatusesAreResponses)
{
    testserver::Response failing;
    failing.status = 500;
    failing.body = "server trouble";
    server().script("GET", "/sync/fail", failing);

    net::HttpRequest request;
    const net::HttpResponse response = request.get(server().httpsUrl("/sync/fail"));
    EXPECT_EQ(500, response.statusCode);
    EXPECT_EQ("server trouble", response.body);
}

TEST_F(HttpRequestTest, BodiesAndHeaderLinesAreSent)
{
    server().clearRequests();
    net::HttpRequest request;
    request.addHeader("Content-Type: text/plain");
    request.addHeader("X-Client:  two blanks");
    request.setTimeout(5000);
    EXPECT_EQ("payload", request.post(server().httpsUrl("/echo"), "payload").body);
    EXPECT_EQ("", request.put(server().httpsUrl("/echo"), "").body);
    EXPECT_EQ(200, request.del(server().httpsUrl("/echo")).statusCode);
    EXPECT_EQ("", request.head(server().httpsUrl("/large?bytes=10")).body);

    const auto log = server().requests("/echo");
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("POST", log[0].method);
    EXPECT_EQ("text/plain", log[0].header("Content-Type"));
    EXPECT_EQ("two blanks", log[0].header("X-Client"));
    EXPECT_EQ("PUT", log[1].method);
    EXPECT_EQ("0", log[1].header("Content-Length")); // an empty body is still a body
    EXPECT_EQ("DELETE", log[2].method);
}

TEST_F(HttpRequestTest, DataCallbackTakesTheBody)
{
    std::string received;
    net::HttpRequest request;
    request.setDataCallback(net::HttpDataHandler(std::function<size_t(const char*, size_t)>(
        [&](const char* data, size_t size)
        {
            received.append(data, size);
            return size;
        })));
    const net::HttpResponse response = request.get(server().httpsUrl("/large?bytes=500000"));
    EXPECT_EQ(200, response.statusCode);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(received == TestServer::patternBody(500000));
}

TEST_F(HttpRequestTest, CallbacksThatStopGiveRequestCancelled)
{
    const std::string expected = "HTTP request failed with code 0: Request cancelled";

    // A data callback that consumes less than it was given.
    net::HttpRequest shortConsumer;
    shortConsumer.setDataCallback(net::HttpDataHandler(
        std::function<size_t(const char*, size_t)>([](const char*, size_t size) { return size - 1; })));
    EXPECT_EQ(expected, failureOf([&] { shortConsumer.get(server().httpsUrl("/large?bytes=200000")); }));

    // A progress callback that says stop; it always sees 1.0 and 1.0 for the upload.
    std::atomic<int> calls{0};
    double uploadTotal = 0, uploaded = 0;
    net::HttpRequest stopper;
    stopper.setProgressCallback(net::HttpProgressHandler(std::function<bool(double, double, double, double)>(
        [&](double, double, double ut, double un)
        {
            uploadTotal = ut;
            uploaded = un;
            return ++calls < 2;
        })));
    EXPECT_EQ(expected, failureOf([&] { stopper.get(server().httpsUrl("/large?bytes=2000000")); }));
    EXPECT_EQ(2, calls.load());
    EXPECT_DOUBLE_EQ(1.0, uploadTotal);
    EXPECT_DOUBLE_EQ(1.0, uploaded);
}

TEST_F(HttpRequestTest, TransportFailuresCarryTheirCode)
{
    net::HttpRequest request;
    request.setTimeout(300);
    EXPECT_EQ("HTTP request failed with code -1001: The request timed out.",
              failureOf([&] { request.get(server().httpsUrl("/stall?ms=20000")); }));
    EXPECT_EQ("HTTP request failed with code -1002: unsupported URL",
              failureOf([&] { request.get("ftp://127.0.0.1/"); }));
}

// A bare HTTP server on loopback that ends kept-alive connections the way a server's idle time-out
// meets a client's reuse: every connection has its first request answered, and is reset, unanswered,
// when a second request arrives on it. The first answers wait until `hold` connections are open, so
// that many parallel requests leave that many connections in the client's pool.
class ResettingServer : public nettest::BareServer
{
public:
    explicit ResettingServer(int hold) : m_hold(hold) { start(); }
    ~ResettingServer() override { stop(); }
    int connections() const { return m_connections.load(); }
    int requests() const { return m_requests.load(); }

private:
    void accepted(int) override { ++m_connections; }
    // Reads one request head; false when the peer closed first or the server stops.
    bool readRequest(int fd)
    {
        if (readHead(fd).empty())
            return false;
        ++m_requests;
        return true;
    }
    void serve(int fd) override
    {
        if (readRequest(fd))
        {
            nettest::waitUntil([this] { return stopping() || m_connections.load() >= m_hold; }, 5000);
            const std::string text = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        }
        if (readRequest(fd))
        {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(fd);
    }

    const int m_hold;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
};

// A request sent on pooled connections that the server has closed (each reset before any answer) has
// not been taken: it goes out again, on a new connection, also when every one of six pooled
// connections proved dead, and also for a POST.
TEST_F(HttpRequestTest, ARequestOnDeadPooledConnectionsGoesOutOnANewOne)
{
    for (const int pooled : {1, 6})
    {
        for (const std::string method : {"GET", "POST"})
        {
            SCOPED_TRACE(method + " after " + std::to_string(pooled) + " pooled connections");
            ResettingServer bare(pooled);
            auto send = [&]
            {
                net::HttpRequest request;
                return method == "GET" ? request.get(bare.url("/")) : request.post(bare.url("/"), "x");
            };
            std::vector<std::thread> parallel;
            std::atomic<int> answered{0};
            for (int i = 0; i < pooled; ++i)
                parallel.emplace_back([&] { answered += send().body == "ok" ? 1 : 0; });
            for (std::thread& t : parallel)
                t.join();
            ASSERT_EQ(answered.load(), pooled);
            ASSERT_EQ(bare.connections(), pooled);
            std::string again;
            try
            {
                again = send().body;
            }
            catch (const net::HttpRequestException& e)
            {
                again = e.what();
            }
            EXPECT_EQ(again, "ok");
            EXPECT_EQ(bare.connections(), pooled + 1);
        }
    }
}

TEST_F(HttpRequestTest, ManyThreadsShareTheQueue)
{
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&, i]
            {
                net::HttpRequest request;
                if (request.get(server().httpsUrl("/status/" + std::to_string(200 + i))).statusCode ==
                    200 + i)
                    ++ok;
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(8, ok.load());
}

TEST_F(HttpRequestTest, RefusedOnTheQueueThreadItself)
{
    // Made from a completion of the shared queue, a blocking request would wait for itself.
    std::string message;
    std::atomic<bool> done{false};
    auto request = net::AsyncHttpRequest::get(server().httpsUrl("/status/200"), 5000);
    request.onComplete(
        [&](net::HttpResponse&&)
        {
            message = failureOf([] { net::HttpRequest().get(server().httpsUrl("/status/200")); });
            done = true;
        });
    request.execute(net::AsyncQueue::instance());
    ASSERT_TRUE(nettest::waitUntil([&] { return done.load(); }));
    EXPECT_NE(std::string::npos, message.find("AsyncHttpQueue")) << message;
}

} // namespace
