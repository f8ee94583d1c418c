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

// A bare HTTP server on loopback: it answers the first request of its first connection and keeps that
// connection open, then resets it when the next request arrives there, unanswered, as a server does
// that closes an idle connection just as the client reuses it. Later connections are answered.
class ResettingServer
{
public:
    ResettingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ResettingServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int connections() const { return m_connections.load(); }
    int requests() const { return m_requests.load(); }

private:
    // Waits for a connection until the server stops; -1 then.
    int acceptOne()
    {
        while (!m_stop)
        {
            pollfd fd{m_listen, POLLIN, 0};
            if (::poll(&fd, 1, 50) == 1)
            {
                ++m_connections;
                return ::accept(m_listen, nullptr, nullptr);
            }
        }
        return -1;
    }
    // Reads up to the end of a request head; false when the peer closed first.
    bool readHead(int fd)
    {
        std::string head;
        char buffer[512];
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            pollfd p{fd, POLLIN, 0};
            if (m_stop || ::poll(&p, 1, 50) < 0)
                return false;
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            head.append(buffer, size_t(got));
        }
        ++m_requests;
        return true;
    }
    static void answer(int fd, const std::string& body)
    {
        const std::string text =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    void serve()
    {
        const int first = acceptOne();
        if (first < 0)
            return;
        if (readHead(first))
            answer(first, "first");
        if (readHead(first))
        {
            const linger reset{1, 0};
            ::setsockopt(first, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(first);
        for (int next; (next = acceptOne()) >= 0;)
        {
            while (readHead(next))
                answer(next, "again");
            ::close(next);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// A request that goes out on a pooled connection the server resets before answering has not been
// taken by the server: it goes out once more on a new connection instead of failing with -1005.
TEST_F(HttpRequestTest, AReusedConnectionResetBeforeAnyAnswerIsSentAgainOnANewOne)
{
    for (const std::string method : {"GET", "PUT", "DELETE", "POST"})
    {
        SCOPED_TRACE(method);
        ResettingServer bare;
        net::HttpRequest request;
        auto send = [&]
        {
            return method == "GET"      ? request.get(bare.url())
                   : method == "PUT"    ? request.put(bare.url(), "x")
                   : method == "DELETE" ? request.del(bare.url())
                                        : request.post(bare.url(), "x");
        };
        EXPECT_EQ(send().body, "first");
        std::string second;
        try
        {
            second = send().body;
        }
        catch (const net::HttpRequestException& e)
        {
            second = e.what();
        }
        EXPECT_EQ(second, "again");
        EXPECT_EQ(bare.requests(), 3);
        EXPECT_EQ(bare.connections(), 2);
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
