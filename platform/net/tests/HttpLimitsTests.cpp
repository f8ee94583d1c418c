// The limits of the engine's URL loading against a bare server on 127.0.0.1 that answers what the
// test server never would: lengths that cannot be read or overflow, bodies past the cap, a trickle that
// never ends, a redirect loop and a redirect to a file of the device; and hosts under reserved names,
// which are never looked up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpLimits.h"
#include "platform/net/UrlConnection.h"

// Named: the program is built in unity files, where other tests have helpers of the same names.
namespace urllimits
{

// What the server sends for one path: the head as it stands, then the body, one byte every trickleMs
// when that is above 0; then it closes the connection.
struct Reply
{
    // Must bring its own status line, headers and closing blank line. Nothing is worked out from
    // body, so a case can announce a length that the body does not have.
    std::string head;
    std::string body;
    int trickleMs = 0;
};

// One thread accepts on 127.0.0.1 (a free port), each connection is served on a thread of its own.
class BareServer
{
public:
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads it back. The socket already listens before the thread starts, so a client can connect
    // as soon as the constructor returns. If a step fails, m_Port stays 0.
    explicit BareServer(std::map<std::string, Reply> replies) : m_Replies(std::move(replies))
    {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_Listen, 16) == 0 &&
            ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this] { AcceptAll(); });
    }
    ~BareServer()
    {
        // The order matters: the flag ends the loops, then the acceptor is joined first because it
        // alone adds to m_Connections. After that the vector can no longer grow while it is
        // walked.
        m_Stop = true;
        m_Acceptor.join();
        for (std::thread& t : m_Connections)
            t.join();
        ::close(m_Listen);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    int Port() const { return m_Port; }

private:
    void AcceptAll()
    {
        while (!m_Stop)
        {
            pollfd p{m_Listen, POLLIN, 0};
            // Waits 20 ms at most, so that m_Stop is seen soon; a bare accept could block the
            // destructor's join for good.
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept(m_Listen, nullptr, nullptr);
            if (fd >= 0)
                m_Connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Returns what was read up to the blank line, perhaps with some bytes after it, or an empty
    // string when the client hangs up or a call fails. A stop or 64 KiB without a blank line ends
    // it with what there is.
    std::string ReadHead(int fd) const
    {
        std::string head;
        char buffer[1024];
        // Searches the whole head each time, so a blank line split over two reads is still found.
        while (head.find("\r\n\r\n") == std::string::npos && !m_Stop && head.size() < 65536)
        {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) < 0)
                return {};
            // After a timeout revents is 0, and the loop goes back to check m_Stop.
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return {};
            head.append(buffer, size_t(got));
        }
        return head;
    }
    bool SendAll(int fd, const char* data, size_t size) const
    {
        while (size > 0 && !m_Stop)
        {
            // Clients drop the connection in mid-body when a cap or deadline strikes. MSG_NOSIGNAL
            // turns the send that follows into an error; without it SIGPIPE would end the test
            // process.
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            // send may take only part of the data, so the rest goes out on the next round.
            data += sent;
            size -= size_t(sent);
        }
        return size == 0;
    }
    // The path lies between the first two spaces: in "GET /sound HTTP/1.1" they are at 3 and 10,
    // so substr(4, 6) gives "/sound". An empty head or a path without a reply just closes the
    // connection.
    void Serve(int fd)
    {
        const std::string head = ReadHead(fd);
        const size_t from = head.find(' ');
        const size_t to = from == std::string::npos ? from : head.find(' ', from + 1);
        const std::string path =
            to == std::string::npos ? std::string() : head.substr(from + 1, to - from - 1);
        if (const auto reply = m_Replies.find(path); reply != m_Replies.end())
        {
            const Reply& r = reply->second;
            if (SendAll(fd, r.head.data(), r.head.size()))
            {
                // The trickle sends single bytes and stops once a send fails or m_Stop is set, so
                // a client that gave up does not hold this thread for the whole body.
                if (r.trickleMs <= 0)
                    SendAll(fd, r.body.data(), r.body.size());
                else
                    for (size_t i = 0; i < r.body.size() && SendAll(fd, &r.body[i], 1); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
            }
        }
        ::close(fd);
    }

    // Const, so the connection threads can read it without a lock.
    const std::map<std::string, Reply> m_Replies;
    int m_Listen = -1;
    int m_Port = 0;
    // Atomic because the destructor sets it while the other threads poll it.
    std::atomic<bool> m_Stop{false};
    // Started in the constructor's body, when all members are initialised, m_Connections included.
    std::thread m_Acceptor;
    std::vector<std::thread> m_Connections;
};

// Follows every redirect and gathers the body and the end.
struct Collector : net::UrlConnectionDelegate
{
    // Notes the target before agreeing to it, so a redirect that the connection then refuses is
    // still on record.
    bool willRedirect(const net::UrlResponse&, const std::string& target) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        redirects.push_back(target);
        return true;
    }
    void didReceiveResponse(const net::UrlResponse& response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = response.status;
        // A later response overwrites both fields, so they describe the last one reported.
        expectedLength = response.expectedLength;
    }
    void didReceiveData(const char* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        body.append(bytes, size);
    }
    void didSendBodyData(int64_t, int64_t) override {}
    bool didReceiveChallenge(const net::AuthChallenge&, std::string&, std::string&) override { return false; }
    void didFail(int code, const std::string&) override { End(code); }
    void didFinish() override { End(0); }
    void End(int code)
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = code;
        ended = true;
        changed.notify_all();
    }
    // False when the connection has not ended after the limit, which only guards against a hang.
    bool Wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return ended; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> redirects;
    std::string body;
    int status = 0;
    // Stays -2 until a response is reported, which keeps "no response" apart from the lengths the
    // tests expect.
    int64_t expectedLength = -2;
    int error = 0;
    bool ended = false;
};

class UrlLimits : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The factor and the cap belong to the process, not to a request, so a value left behind
        // would change the tests that run after this one.
        net::SetRequestDeadlineFactor(4.0);
        net::SetMaxResponseBodyBytes(net::kDefaultMaxResponseBodyBytes);
    }

    // The connection lives only in this call, while the collector is shared and outlives it for
    // the caller's checks. A wait that runs out is recorded as a failure and the test goes on.
    static std::shared_ptr<Collector> Load(net::UrlRequest request)
    {
        auto collector = std::make_shared<Collector>();
        net::UrlConnection connection(std::move(request), collector);
        connection.start();
        EXPECT_TRUE(collector->Wait()) << "the connection never ended";
        return collector;
    }
};

TEST_F(UrlLimits, BrokenAndAbusiveAnswersFailWithTheirOwnError)
{
    constexpr uint64_t kCap = 1 << 20;
    net::SetMaxResponseBodyBytes(kCap);
    net::SetRequestDeadlineFactor(2.0);
    // Twice the cap: 2097152 bytes against 1048576.
    const std::string big(2 * kCap, 'z');
    std::string chunkedBig;
    // Chunk sizes are hexadecimal: 10000 is 65536. The body divides into exactly 32 such chunks; a
    // length that left a remainder would make the last header wrong.
    for (size_t at = 0; at < big.size(); at += 65536)
        chunkedBig += "10000\r\n" + big.substr(at, 65536) + "\r\n";
    chunkedBig += "0\r\n\r\n";
    // Of the two large lengths, 18446744073709551615 still fits 64 unsigned bits and
    // 9223372036854775808 is one past the signed maximum. Equal repeated lengths, as in "2, 2",
    // count as one; "2, 3" contradicts itself.
    BareServer server({
        {"/sound", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"}},
        {"/repeated", {"HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\n", "ok"}},
        // A 304 announces the length of what the client has already: no bytes come, and none are capped.
        {"/not-modified",
         {"HTTP/1.1 304 Not Modified\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n", ""}},
        {"/length-overflow", {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n", "ab"}},
        {"/length-past-int64", {"HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n", "ab"}},
        {"/length-text", {"HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\n", "ab"}},
        {"/length-negative", {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "ab"}},
        {"/length-differs", {"HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\n", "ab"}},
        {"/declared-big",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n", big}},
        {"/chunked-big", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunkedBig}},
        {"/unannounced-big", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", big}},
        // One byte every 100 ms for 20 s: never idle, but far past the deadline.
        {"/trickle", {"HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n", std::string(200, 't'), 100}},
        {"/loop", {"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n", ""}},
        {"/to-file",
         {"HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n", ""}},
    });
    // A null body means that the bytes are not compared, since how many arrive before the load is
    // cut off may vary.
    struct Case
    {
        const char* path;
        int error;
        const char* body;
    };
    // A declared length past the cap fails on the head alone, so no body is delivered. The chunked
    // and unannounced bodies show their size only as they arrive, so some bytes may come first.
    const Case cases[] = {
        {"/sound", 0, "ok"},
        {"/repeated", 0, "ok"},
        {"/not-modified", 0, ""},
        {"/length-overflow", net::kUrlErrorBadServerResponse, ""},
        {"/length-past-int64", net::kUrlErrorBadServerResponse, ""},
        {"/length-text", net::kUrlErrorBadServerResponse, ""},
        {"/length-negative", net::kUrlErrorBadServerResponse, ""},
        {"/length-differs", net::kUrlErrorBadServerResponse, ""},
        {"/declared-big", net::kUrlErrorDataLengthExceedsMaximum, ""},
        {"/chunked-big", net::kUrlErrorDataLengthExceedsMaximum, nullptr},
        {"/unannounced-big", net::kUrlErrorDataLengthExceedsMaximum, nullptr},
        {"/trickle", net::kUrlErrorTimedOut, nullptr},
        {"/loop", net::kUrlErrorHTTPTooManyRedirects, ""},
        {"/to-file", net::kUrlErrorUnsupportedURL, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        net::UrlRequest request;
        request.url = server.Url(c.path);
        request.idleTimeoutMs = 1000; // the deadline: 2 s
        const auto start = std::chrono::steady_clock::now();
        const std::shared_ptr<Collector> got = Load(request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The same lock that the callbacks write under.
        std::lock_guard<std::mutex> lock(got->mutex);
        EXPECT_EQ(got->error, c.error);
        if (c.body != nullptr)
        {
            EXPECT_EQ(got->body, c.body);
        }
        // Also holds the rows with a null body to the cap.
        EXPECT_LE(got->body.size(), kCap);
        // Well above the 2 s deadline, but below the 20 s that the whole trickle would take.
        EXPECT_LT(seconds, 10.0) << "held open for as long as the server likes";
        // A row with error 0 needs a non-null body, as it is dereferenced here. The empty body of
        // /not-modified is left out because its announced length is not 2.
        if (c.error == 0 && c.body[0] != '\0')
        {
            EXPECT_EQ(got->expectedLength, 2);
        }
    }
    // A HEAD's Content-Length announces bytes that never come: it is read, not capped.
    BareServer headServer(
        {{"/", {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(4 * kCap) + "\r\n\r\n", ""}}});
    // The cap of 1 MiB is still in force here, and the announced length is four times that.
    net::UrlRequest head;
    head.method = "HEAD";
    head.url = headServer.Url("/");
    const std::shared_ptr<Collector> got = Load(head);
    EXPECT_EQ(got->error, 0);
    EXPECT_EQ(got->expectedLength, int64_t(4 * kCap));
    // A request's own cap holds over the process's.
    net::UrlRequest small;
    // The same two-byte answer loaded without error above, so only the request's cap of 1 can
    // refuse it.
    small.url = server.Url("/sound");
    small.maxBodyBytes = 1;
    EXPECT_EQ(Load(small)->error, net::kUrlErrorDataLengthExceedsMaximum);
}

// A host under a reserved name is never looked up or connected to: the request fails at once, the same
// on every machine. Followed redirects are held to the same rule.
TEST_F(UrlLimits, ReservedHostsFailAtOnceAlsoAsARedirectTarget)
{
    // The spellings vary what surrounds the reserved last label: a port, capitals with a final
    // dot, a user name.
    for (const char* url : {"http://stats.example/report", "https://api.tazel.example:8443/x",
                            "http://a.TEST./", "http://user@b.invalid/"})
    {
        net::UrlRequest request;
        request.url = url;
        EXPECT_EQ(Load(request)->error, net::kUrlErrorCannotFindHost) << url;
    }
    BareServer server(
        {{"/away",
          {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere.example/\r\nContent-Length: 0\r\n\r\n", ""}}});
    net::UrlRequest request;
    request.url = server.Url("/away");
    const std::shared_ptr<Collector> got = Load(request);
    EXPECT_EQ(got->error, net::kUrlErrorCannotFindHost);
    // The delegate was asked about the target exactly once, before the host was refused.
    EXPECT_EQ(got->redirects, std::vector<std::string>{"http://elsewhere.example/"});
}

// Calls the helpers directly, with no server or connection. It does not use the fixture, so it has
// to put the deadline factor back itself.
TEST(HttpLimits, ContentLengthHostsAndDeadlines)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint64_t value;
    };
    // The limit is the signed 64-bit maximum although the result is unsigned: 9223372036854775807
    // passes and the next number fails. 18446744073709551616 is 2 to the 64th, which would wrap to
    // 0 if the overflow went unnoticed.
    const Case cases[] = {
        {"0", true, 0},
        {" 42 ", true, 42},
        {"7, 7", true, 7},
        {"9223372036854775807", true, 9223372036854775807ull},
        {"9223372036854775808", false, 0},
        {"18446744073709551616", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1 2", false, 0},
        {"2, 3", false, 0},
        {"2,", false, 0},
    };
    for (const Case& c : cases)
    {
        // No row expects 12345, so a parse that reports success without storing a value is caught.
        uint64_t value = 12345;
        EXPECT_EQ(net::ParseContentLength(c.text, value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The host comes back in lower case without user, port or path, but keeps its final dot; an
    // IPv6 address loses its brackets.
    EXPECT_EQ(net::UrlHost("https://User@API.Example.:8443/a?b"), "api.example.");
    EXPECT_EQ(net::UrlHost("http://[::1]:80/"), "::1");
    // The final dot does not hide the reserved label. In "example.com" below, the last label is
    // "com", so that name is an ordinary one.
    EXPECT_TRUE(net::IsReservedHostName("api.example."));
    EXPECT_FALSE(net::IsReservedHostName("127.0.0.1"));
    EXPECT_FALSE(net::IsReservedHostName("example.com"));
    net::SetRequestDeadlineFactor(0.5);
    EXPECT_EQ(net::RequestDeadlineMs(1000), 1000) << "a factor below 1 counts as 1";
    net::SetRequestDeadlineFactor(2.5);
    EXPECT_EQ(net::RequestDeadlineMs(1000), 2500);
    // The same factor that the fixture's TearDown sets.
    net::SetRequestDeadlineFactor(4.0);
}

} // namespace urllimits
