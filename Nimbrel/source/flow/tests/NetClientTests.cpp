// The flow transport against plain listening sockets on 127.0.0.1: refused and repeated connects,
// buffers queued before a connection, a large buffer written whole, the reports of a peer's close on
// the event processor, silent disconnects (also from two threads at once) and a reconnect elsewhere.
#include "Nimbrel/source/flow/NetClient.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using hxn::flow::NetClient;
using Bytes = std::vector<uint8_t>;
using roadtest::pumpUntil;

// One listening socket; accepts a single peer and reads what it sends.
class Listener
{
public:
    // The address is zeroed, so the port is 0 and the system picks a free one; getsockname then
    // reads back which. Tests running side by side thus do not compete for a fixed port.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    ~Listener()
    {
        closePeer();
        ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    // Blocks until a peer is there. A connect already succeeds once the system has queued it in
    // the listen backlog, so a test can connect first and accept afterwards on the same thread.
    void accept() { m_peer = ::accept(m_fd, nullptr, nullptr); }
    // Reads until the count has arrived or the peer closes.
    Bytes read(size_t count)
    {
        Bytes got;
        std::vector<uint8_t> buffer(65536);
        while (got.size() < count)
        {
            // Never asks for more than is still missing, so bytes beyond the count stay in the
            // socket for a later read.
            const ssize_t n = ::recv(m_peer, buffer.data(), std::min(buffer.size(), count - got.size()), 0);
            // Zero is the peer's orderly close and a negative value an error; both end the read
            // with what has arrived so far.
            if (n <= 0)
                break;
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        }
        return got;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    void write(const Bytes& bytes) { ::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void closePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        // The reset makes a second call harmless: the destructor calls this again after a test has
        // closed the peer itself.
        m_peer = -1;
    }

private:
    int m_fd = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
};

// Collects what the client reports. The lock lets the test read the records while a handler may be
// running on another thread.
struct Recorder
{
    std::mutex mutex;
    std::vector<int> states;
    Bytes received;
    std::thread::id stateThread;
    NetClient::StateHandler stateHandler()
    {
        return [this](NetClient::ConnectionState s)
        {
            std::lock_guard<std::mutex> lock(mutex);
            states.push_back(s);
            // Holds the thread of the latest report only, enough to check where the last state was
            // delivered.
            stateThread = std::this_thread::get_id();
        };
    }
    NetClient::DataHandler dataHandler()
    {
        return [this](const Bytes& b)
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.insert(received.end(), b.begin(), b.end());
        };
    }
    std::vector<int> statesNow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    size_t receivedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
};

// The port was really bound a moment ago and has no listener any more, so a connect to it is
// refused quickly instead of running into the timeout.
uint16_t closedPort()
{
    Listener gone;
    return gone.port(); // nothing listens once it is destroyed
}

TEST(NetClientTest, ConnectFailsWhenRefusedConnectedOrWithoutHandler)
{
    NetClient client;
    Recorder r;
    EXPECT_EQ(client.getConnectionState(), NetClient::NotConnected);
    EXPECT_EQ(client.connect("127.0.0.1", closedPort(), 2000, r.stateHandler(), r.dataHandler()).result, 2);
    // The ending .invalid is reserved and does not resolve, so this takes the path of a failed
    // name lookup.
    EXPECT_EQ(client.connect("host.invalid", 1, 2000, r.stateHandler(), r.dataHandler()).result, 2);
    EXPECT_EQ(client.getConnectionState(), NetClient::NotConnected);

    Listener l;
    // The listener is ready, so the missing data handler is the only thing that can make this
    // fail.
    EXPECT_EQ(client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), NetClient::DataHandler()).result,
              2);
    const NetClient::ConnectResult ok =
        client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), r.dataHandler());
    EXPECT_EQ(ok.result, 1);
    EXPECT_TRUE(ok.message.empty());
    // One successful connect reports 1 twice, as the later tests with a single connect show too,
    // so the refused attempts above reported nothing.
    EXPECT_EQ(r.statesNow(), (std::vector<int>{1, 1}));
    EXPECT_EQ(r.stateThread, std::this_thread::get_id());
    // A second connect on a live connection is refused and leaves that connection as it was.
    EXPECT_EQ(client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), r.dataHandler()).result, 2);
    EXPECT_EQ(client.getConnectionState(), NetClient::Connected);
    client.disconnect();
    EXPECT_EQ(client.getConnectionState(), NetClient::Disconnected);
    EXPECT_EQ(r.statesNow(), (std::vector<int>{1, 1})) << "disconnect reports nothing";
}

TEST(NetClientTest, QueuedAndLargeBuffersArriveWholeAndInOrder)
{
    Listener l;
    NetClient client;
    Recorder r;
    // Nothing is connected yet, so these two buffers have to wait in the client and go out first.
    client.send({1, 2, 3});
    client.send({4});
    ASSERT_EQ(client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), r.dataHandler()).result, 1);
    l.accept();
    // Far more than a socket buffer takes at once, so the writes are partial.
    Bytes large(8 * 1024 * 1024);
    // The term i / 256 shifts the pattern from one block of 256 bytes to the next. Without it all
    // blocks would be equal, and a lost or doubled block would be harder to notice.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 131 + i / 256);
    client.send(large);
    // A small buffer behind the large one shows that it does not overtake a write that is only
    // partly done.
    client.send({9});
    Bytes expected{1, 2, 3, 4};
    expected.insert(expected.end(), large.begin(), large.end());
    expected.push_back(9);
    EXPECT_EQ(l.read(expected.size()), expected);

    l.write({7, 7, 7});
    EXPECT_TRUE(pumpUntil([&] { return r.receivedCount() == 3; }));
    client.disconnect();
}

TEST(NetClientTest, APeerCloseIsReportedOnTheEventProcessorAndTheClientConnectsAgain)
{
    Listener first, second;
    NetClient client;
    Recorder r;
    ASSERT_EQ(client.connect("127.0.0.1", first.port(), 2000, r.stateHandler(), r.dataHandler()).result, 1);
    first.accept();
    first.closePeer();
    // The connect's own pair of reports, then 2 and 3 for the close.
    EXPECT_TRUE(pumpUntil([&] { return r.statesNow().size() == 4; }));
    EXPECT_EQ(r.statesNow(), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(r.stateThread, std::this_thread::get_id()) << "the pumping thread";
    EXPECT_EQ(client.getConnectionState(), NetClient::Disconnected);

    // What is sent while no connection exists goes out on the next one.
    client.send({5, 6});
    ASSERT_EQ(client.connect("127.0.0.1", second.port(), 2000, r.stateHandler(), r.dataHandler()).result, 1);
    second.accept();
    EXPECT_EQ(second.read(2), (Bytes{5, 6}));
    client.disconnect();
}

TEST(NetClientTest, DisconnectFromTwoThreadsEndsTheConnectionOnce)
{
    // Repeated because the two calls meet at a different point each time; one round could miss an
    // unlucky interleaving.
    for (int round = 0; round < 20; ++round)
    {
        Listener l;
        NetClient client;
        Recorder r;
        ASSERT_EQ(client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), r.dataHandler()).result, 1);
        l.accept();
        std::atomic<int> done{0};
        std::thread other(
            [&]
            {
                client.disconnect();
                ++done;
            });
        client.disconnect();
        // Both calls return only once the connection has ended.
        EXPECT_EQ(client.getConnectionState(), NetClient::Disconnected);
        // The thread uses the client and the counter by reference, so it must be joined before the
        // round's locals go.
        other.join();
        EXPECT_EQ(done.load(), 1);
    }
}

TEST(NetClientTest, DestroyingAClientWithAQueuedReportReachesNobody)
{
    Listener l;
    Recorder r;
    {
        // The inner scope destroys the client before anything is pumped, while its report can
        // still be waiting. The wait for the close is bounded at 50 steps of 2 ms.
        NetClient client;
        ASSERT_EQ(client.connect("127.0.0.1", l.port(), 2000, r.stateHandler(), r.dataHandler()).result, 1);
        l.accept();
        l.closePeer();
        // The receive thread sees the close and queues its report; the client goes first.
        for (int i = 0; i < 50 && client.getConnectionState() == NetClient::Connected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Gives a report left in the queue 50 ms to run; the unchanged pair of states then shows that
    // it was dropped.
    hxn::Services::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(r.statesNow(), (std::vector<int>{1, 1}));
}

} // namespace
