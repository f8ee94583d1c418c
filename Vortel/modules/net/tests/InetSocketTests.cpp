// The TCP client socket: a round trip to the test server and local peers for the edge cases.
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/net/InetSocket.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

using nettest::server;

// Hands the exception text back as a value so a test can compare it with EXPECT_EQ. When nothing
// is thrown the caller gets "no exception", which matches none of the expected messages, so a
// missing failure shows up as a plain mismatch. Exceptions of other types pass through.
std::string socketFailureOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "no exception";
}

// A listening socket on 127.0.0.1 whose one accepted connection is handed to a function on a thread.
class LocalPeer
{
public:
    explicit LocalPeer(std::function<void(int)> serve)
    {
        // Listener and port are set before the thread starts, so the thread reads a finished
        // descriptor and port() is valid once the constructor returns.
        m_listener = nettest::listenOnLoopback(1, m_port);
        m_thread = std::thread(
            [this, serve = std::move(serve)]
            {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd >= 0)
                {
                    // The connection is closed as soon as serve returns, so an empty function
                    // gives a peer that hangs up at once.
                    serve(fd);
                    ::close(fd);
                }
            });
    }
    // The shutdown wakes an accept that no client ever reached; without it the join could block
    // forever. The join also waits for serve to finish, so whatever serve captures by reference
    // must be declared before the peer.
    ~LocalPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

int receiveTimeoutMs(int fd)
{
    timeval tv{};
    socklen_t length = sizeof tv;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &length);
    // Seconds and microseconds are joined into milliseconds: 2 s and 0 us give 2 * 1000 + 0 =
    // 2000. If getsockopt fails, the zeroed timeval yields 0 and the caller's comparison fails.
    return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

TEST(InetSocket, RoundTripWithTheTestServer)
{
    lang::Ptr<net::InetSocket> socket = lang::makePtr<net::InetSocket>();
    socket->connect("127.0.0.1", server().httpPort());
    ASSERT_TRUE(socket->isConnected());
    // Connected without a time-out: ten seconds for receive and send.
    EXPECT_EQ(10000, socket->getTimeout());
    EXPECT_EQ(10000, receiveTimeoutMs(socket->getDescriptor()));

    const std::string request = "GET /status/203 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    socket->send(request.data(), request.size());
    std::string reply;
    std::atomic<bool> stop{false};
    // Nothing sets stop here, so the test counts on the server closing the connection after its
    // HTTP/1.0 reply to end the receive.
    socket->receive(1024, 100, &stop, [&](const char* data, size_t size) { reply.append(data, size); });
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(0u, reply.rfind("HTTP/1.1 203", 0)) << reply;
    EXPECT_NE(std::string::npos, reply.find("status 203"));
}

TEST(InetSocket, ATimeoutConnectEndsInBlockingMode)
{
    net::InetSocket socket;
    socket.setTimeout(2000);
    socket.connect("localhost", server().httpPort());
    EXPECT_EQ(2000, socket.getTimeout());
    EXPECT_EQ(2000, receiveTimeoutMs(socket.getDescriptor()));
    EXPECT_EQ(0, ::fcntl(socket.getDescriptor(), F_GETFL) & O_NONBLOCK);
}

TEST(InetSocket, ARefusedPortFailsCleanly)
{
    const int port = nettest::closedPort();
    // The refusal must look the same with a timeout of 0 and of 500; the streamed value tells
    // which pass failed.
    for (const int timeout : {0, 500})
    {
        net::InetSocket socket;
        socket.setTimeout(timeout);
        EXPECT_EQ("Could not connect to host 127.0.0.1",
                  socketFailureOf([&] { socket.connect("127.0.0.1", port); }))
            << timeout;
        EXPECT_FALSE(socket.isConnected());
        EXPECT_EQ(-1, socket.getDescriptor());
        EXPECT_EQ("Trying to send to unconnected socket", socketFailureOf([&] { socket.send("x", 1); }));
    }
}

TEST(InetSocket, ATimeoutConnectToAPeerThatNeverAnswersEndsAtItsTimeout)
{
    // A listener whose accept queue is full drops every further connection request unanswered.
    int port = 0;
    const int listener = nettest::listenOnLoopback(0, port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // This connection is never accepted, so it stays in the queue and fills it.
    const int queued = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(0, ::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Gives the queued connection time to settle in the accept queue before the socket under test
    // tries to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    net::InetSocket socket;
    socket.setTimeout(500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("Could not connect to host 127.0.0.1",
              socketFailureOf([&] { socket.connect("127.0.0.1", port); }));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The lower bound leaves 50 ms of slack under the 500 ms timeout. The upper one is loose for
    // slow machines, yet still shows that the connect did not wait for the system's own, much
    // longer limit.
    EXPECT_GE(waited.count(), 450);
    EXPECT_LT(waited.count(), 5000);
    EXPECT_FALSE(socket.isConnected());
    EXPECT_EQ(-1, socket.getDescriptor());
    ::close(queued);
    ::close(listener);
}

TEST(InetSocket, MisuseIsReported)
{
    net::InetSocket socket;
    EXPECT_EQ("Failed to resolve address for ", socketFailureOf([&] { socket.connect("", 80); }));
    EXPECT_EQ("Trying to send to unconnected socket", socketFailureOf([&] { socket.send("x", 1); }));
    EXPECT_EQ("Trying to recv from unconnected socket",
              socketFailureOf([&] { socket.receive(16, 10, nullptr, [](const char*, size_t) {}); }));

    // With a live peer the same socket gets past the unconnected check, so the missing handler is
    // what receive reports.
    LocalPeer peer([](int) {});
    socket.connect("127.0.0.1", peer.port());
    EXPECT_EQ("Missing data received handler", socketFailureOf([&] { socket.receive(16, 10, nullptr, nullptr); }));
}

TEST(InetSocket, ReceiveEndsWhenThePeerCloses)
{
    LocalPeer peer([](int fd) { ::send(fd, "hello", 5, MSG_NOSIGNAL); });
    net::InetSocket socket;
    socket.connect("127.0.0.1", peer.port());
    std::string got;
    std::atomic<bool> stop{false};
    // The size of 2 is smaller than the five-byte message. The handler appends, so the result does
    // not depend on how the bytes are split between calls.
    socket.receive(2, 50, &stop, [&](const char* data, size_t size) { got.append(data, size); });
    EXPECT_EQ("hello", got);
}

TEST(InetSocket, TheStopFlagEndsAQuietReceive)
{
    std::atomic<bool> release{false};
    // Holds the connection open without sending, so neither data nor a close can end the receive
    // before the stop flag does.
    LocalPeer peer([&](int) { nettest::waitUntil([&] { return release.load(); }); });
    net::InetSocket socket;
    socket.connect("127.0.0.1", peer.port());
    std::atomic<bool> stop{false};
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop = true;
        });
    int calls = 0;
    socket.receive(64, 20, &stop, [&](const char*, size_t) { ++calls; });
    stopper.join();
    // Must come before the peer is destroyed, whose join would otherwise wait until waitUntil
    // gives up after 20 seconds.
    release = true;
    EXPECT_EQ(0, calls);
}

TEST(InetSocket, LargeSendsArriveWhole)
{
    // 16u << 20 is 16,777,216 bytes, at least 256 full reads of the peer's 65,536-byte buffer.
    const std::string payload = testserver::TestServer::patternBody(16u << 20);
    // Lives outside the inner block because the peer's thread fills it; leaving the block joins
    // that thread, so the comparison below reads it without a race.
    std::string arrived;
    {
        LocalPeer peer(
            [&](int fd)
            {
                char buffer[65536];
                for (;;)
                {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    arrived.append(buffer, static_cast<size_t>(n));
                }
            });
        net::InetSocket socket;
        socket.connect("127.0.0.1", peer.port());
        socket.send(payload.data(), payload.size());
        ::shutdown(socket.getDescriptor(), SHUT_WR);
        // The shutdown of the sending side makes the peer's recv return 0 and leave its loop.
        // Without it the peer would wait for more data while this receive waits for the peer to
        // close.
        std::atomic<bool> stop{false};
        socket.receive(16, 50, &stop, [](const char*, size_t) {}); // until the peer closes
    }
    // A plain boolean check keeps a failure from printing both 16 MiB strings.
    EXPECT_TRUE(arrived == payload);
}

TEST(InetSocket, SendingToAClosedPeerFailsWithoutASignal)
{
    LocalPeer peer([](int) {});
    net::InetSocket socket;
    socket.connect("127.0.0.1", peer.port());
    std::atomic<bool> stop{false};
    socket.receive(16, 50, &stop, [](const char*, size_t) {}); // the peer closes at once
    const std::string chunk(65536, 'x');
    std::string message;
    // A send right after the peer closed may still succeed, since the kernel only buffers the data
    // and learns of the reset later. Hence up to 100 tries, with "no exception" cleared to keep
    // the loop going.
    for (int i = 0; i < 100 && message.empty(); ++i)
    {
        message = socketFailureOf([&] { socket.send(chunk.data(), chunk.size()); });
        if (message == "no exception")
            message.clear();
    }
    // Only the prefix is compared, as the error that follows can differ. If all tries succeed,
    // message is empty and the check fails.
    EXPECT_EQ(0u, message.rfind("Send failed, error: ", 0)) << message;
}

} // namespace
