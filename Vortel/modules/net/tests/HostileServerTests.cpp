// Answers that break the protocol or abuse the client, from a bare server on loopback: each must end as a
// failure with its own error, never as a success and never held open for as long as the server likes.
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace
{

using nettest::Consumer;
using nettest::send;

// What the server sends for one path: the head as it stands, then the body, one byte every trickleMs
// when that is above 0, then it closes the connection.
struct Reply
{
    std::string head;
    std::string body;
    int trickleMs = 0;
};

// One connection per request; the reply is chosen by the request's path. Keeps the most connections that
// were open at once, counting at each new one those whose client had not closed its side.
class HostileServer : public nettest::BareServer
{
public:
    explicit HostileServer(std::map<std::string, Reply> replies) : m_replies(std::move(replies)) { start(); }
    ~HostileServer() override { stop(); }
    int mostAtOnce() const { return m_mostAtOnce.load(); }

private:
    void accepted(int connection) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int open = 1;
        for (const int other : m_open)
        {
            pollfd p{other, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) == 0)
                ++open;
        }
        m_open.push_back(connection);
        m_mostAtOnce = std::max(m_mostAtOnce.load(), open);
    }
    // The path of the request line of the head.
    static std::string pathOf(const std::string& head)
    {
        const size_t from = head.find(' ');
        const size_t to = from == std::string::npos ? from : head.find(' ', from + 1);
        return to == std::string::npos ? std::string() : head.substr(from + 1, to - from - 1);
    }
    bool sendAll(int fd, const char* data, size_t size) const
    {
        while (size > 0 && !stopping())
        {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= size_t(sent);
        }
        return size == 0;
    }
    void serve(int fd) override
    {
        const auto reply = m_replies.find(pathOf(readHead(fd)));
        if (reply != m_replies.end())
        {
            const Reply& r = reply->second;
            if (sendAll(fd, r.head.data(), r.head.size()))
            {
                if (r.trickleMs <= 0)
                    sendAll(fd, r.body.data(), r.body.size());
                else
                    for (size_t i = 0; i < r.body.size() && sendAll(fd, &r.body[i], 1); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
        ::close(fd);
    }

    const std::map<std::string, Reply> m_replies;
    std::mutex m_mutex;
    std::vector<int> m_open; // the connections being served
    std::atomic<int> m_mostAtOnce{0};
};

std::string gzipped(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string chunked(const std::string& body, size_t chunk)
{
    std::string out;
    char size[32];
    for (size_t at = 0; at < body.size(); at += chunk)
    {
        const size_t n = std::min(chunk, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(body, at, n);
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

// A status line and header lines of about 60 bytes each, up to the given size.
std::string manyHeaders(size_t bytes)
{
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; head.size() < bytes; ++i)
        head += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f') + "\r\n";
    return head;
}

class HostileServerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        net::setMaxTransfersPerHost(16);
        net::setRequestDeadlineFactor(4.0);
        net::setMaxResponseBodyBytes(net::kDefaultMaxResponseBodyBytes);
    }
};

TEST_F(HostileServerTest, AbusiveAnswersFailWithTheirOwnError)
{
    constexpr uint64_t kLimit = 1 << 20;
    net::setMaxResponseBodyBytes(kLimit);
    net::setRequestDeadlineFactor(3.0);
    const std::string big(4 * kLimit, 'z');
    const std::string bomb = gzipped(big);

    struct Case
    {
        const char* path;
        Reply reply;
        int timeoutMs;
        int code; // 0: a 200 with body "ok"
    };
    const Case cases[] = {
        {"/sound", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"}, 5000, 0},
        // The idle time-out restarts with every byte; the whole request still has its deadline.
        {"/trickle",
         {"HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n", std::string(200, 't'), 100},
         400,
         -1001},
        {"/gzip-bomb",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) +
              "\r\n\r\n",
          bomb},
         5000,
         -1103},
        {"/chunked-big",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", chunked(big, 65536)},
         5000,
         -1103},
        {"/declared-big",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n", big},
         5000,
         -1103},
        {"/length-overflow",
         {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\n", "ab"},
         5000,
         -1011},
        {"/length-past-int64",
         {"HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n", "ab"},
         5000,
         -1011},
        {"/length-text", {"HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\n", "ab"}, 5000, -1011},
        {"/length-negative", {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "ab"}, 5000, -1011},
        {"/length-differs", {"HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\n", "ab"}, 5000, -1011},
        {"/huge-header",
         {"HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\n\r\n", "ok"},
         5000,
         -1011},
        // A head of many short lines, 1 MB in all.
        {"/many-headers", {manyHeaders(1 << 20) + "Content-Length: 2\r\n\r\n", "ok"}, 5000, -1011},
        // The head itself trickled: the deadline counts from the start, not from the status line.
        {"/trickle-head",
         {"", "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(100, 's') + "\r\nContent-Length: 2\r\n\r\nok", 100},
         400,
         -1001},
        // A chunk size past 64 bits ends the transfer as a broken one.
        {"/chunk-overflow",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "ffffffffffffffffff\r\nab\r\n0\r\n\r\n"},
         5000,
         -1005},
        {"/garbage", {"GARBAGE\r\n\r\n", "ok"}, 5000, -1011},
        {"/huge-status", {"HTTP/1.1 99999999999 Big\r\nContent-Length: 2\r\n\r\n", "ok"}, 5000, -1011},
        {"/short-status", {"HTTP/1.1 20 Short\r\nContent-Length: 2\r\n\r\n", "ok"}, 5000, -1011},
    };
    std::map<std::string, Reply> replies;
    for (const Case& c : cases)
        replies[c.path] = c.reply;
    HostileServer hostile(replies);

    Consumer consumer;
    std::vector<std::shared_ptr<nettest::Outcome>> outcomes;
    for (const Case& c : cases)
        outcomes.push_back(
            send(net::AsyncHttpRequest::get(hostile.url(c.path), c.timeoutMs), consumer.queue()));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        const auto& outcome = outcomes[i];
        ASSERT_TRUE(outcome->wait());
        if (c.code == 0)
        {
            ASSERT_TRUE(outcome->completed) << outcome->error.code << " " << outcome->error.message;
            EXPECT_EQ(200, outcome->response.statusCode);
            EXPECT_EQ("ok", outcome->response.body);
            continue;
        }
        ASSERT_TRUE(outcome->failed) << "delivered as " << outcome->response.statusCode << " with "
                                     << outcome->response.body.size() << " bytes";
        EXPECT_EQ(c.code, outcome->error.code) << outcome->error.message;
    }

    // A body handed to a receive callback is its receiver's to bound: it arrives whole.
    auto received = std::make_shared<std::atomic<size_t>>(0);
    auto streamed = std::make_shared<nettest::Outcome>();
    auto request = net::AsyncHttpRequest::get(hostile.url("/chunked-big"), 5000);
    request.onReceive([received](const char*, size_t size) { *received += size; });
    nettest::capture(request, streamed);
    request.execute(consumer.queue());
    ASSERT_TRUE(streamed->wait());
    ASSERT_TRUE(streamed->completed) << streamed->error.code << " " << streamed->error.message;
    EXPECT_EQ(big.size(), received->load());
}

// While every connection a host may have is held by a trickled answer, a further request waits for one;
// its time-out counts from there, so it is answered once the trickled ones reach their deadline.
TEST_F(HostileServerTest, AQueuedRequestsTimeOutStartsWithItsConnection)
{
    net::setMaxTransfersPerHost(2);
    net::setRequestDeadlineFactor(3.0);
    HostileServer hostile({
        {"/trickle", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", std::string(100, 't'), 100}},
        {"/ok", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"}},
    });
    Consumer consumer;
    auto first = send(net::AsyncHttpRequest::get(hostile.url("/trickle"), 1000), consumer.queue());
    auto second = send(net::AsyncHttpRequest::get(hostile.url("/trickle"), 1000), consumer.queue());
    auto queued = send(net::AsyncHttpRequest::get(hostile.url("/ok"), 1000), consumer.queue());
    for (auto* outcome : {&first, &second})
    {
        ASSERT_TRUE((*outcome)->wait());
        ASSERT_TRUE((*outcome)->failed);
        EXPECT_EQ(-1001, (*outcome)->error.code);
    }
    ASSERT_TRUE(queued->wait());
    ASSERT_TRUE(queued->completed) << queued->error.code << " " << queued->error.message;
    EXPECT_EQ("ok", queued->response.body);
    EXPECT_EQ(2, hostile.mostAtOnce());
}

// Without a setting a host runs 16 transfers at once; the others wait for room without a connection.
TEST_F(HostileServerTest, AHostRunsSixteenTransfersAtOnceByDefault)
{
    EXPECT_EQ(16u, net::getMaxTransfersPerHost());
    EXPECT_EQ(4.0, net::getRequestDeadlineFactor());
    // Each answer is held past the request's deadline (4 x 200 ms), so every transfer holds its connection
    // until it times out.
    HostileServer hostile(
        {{"/held", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", std::string(100, 'h'), 50}}});
    Consumer consumer;
    std::vector<std::shared_ptr<nettest::Outcome>> outcomes;
    for (int i = 0; i < 40; ++i)
        outcomes.push_back(send(net::AsyncHttpRequest::get(hostile.url("/held"), 200), consumer.queue()));
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        ASSERT_TRUE(outcomes[i]->wait()) << i;
        ASSERT_TRUE(outcomes[i]->failed) << i;
        EXPECT_EQ(-1001, outcomes[i]->error.code) << i;
    }
    EXPECT_EQ(16, hostile.mostAtOnce());
}

} // namespace
