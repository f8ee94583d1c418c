/*
 * Checks the echo request's checksum and layout, the ping routine, the queue that runs one ping at
 * a time, and the lookup of local addresses. Some tests call PingTime::Run directly, so the result
 * can be read once it returns; the queue test goes through StartPing, Update and Quit, and holds a
 * record's mutex to keep the routine waiting. Records are reference counted: the test gives up its
 * own reference with Release, and a direct Run needs an extra AddRef first.
 */
#include "engine/core/utilities/Logging.h"
#include "engine/network/Ping.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Errors;

void CaptureReport(const char* message, std::string&, std::string&, int32_t, std::string&, int32_t*, uint32_t mode, int32_t)
{
    if (mode & kLogModeError)
        g_Errors.push_back(message);
}

// Routes logged errors into g_Errors for one scope. The list is cleared on entry, so the count of
// 1 checked below belongs to a single run.
struct CaptureErrors
{
    CaptureErrors()
    {
        g_Errors.clear();
        SetStackTraceProvider(CaptureReport);
    }
    ~CaptureErrors() { SetStackTraceProvider(nullptr); }
};

bool RawIcmpAllowed()
{
    // Opening such a socket is itself the test, because Linux grants raw sockets only to root or
    // to holders of CAP_NET_RAW.
    const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

TEST(PingChecksum, SumsWordsFoldsAndInverts)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        uint16_t checksum;
    };
    // Words are summed high byte first, carries are added back in and the result is inverted: 0001
    // + F203 + F4F5 + F6F7 = 2DDF0, then DDF0 + 2 = DDF2, inverted 220D.
    const Case cases[] = {
        {"the worked example of RFC 1071", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},
        {"an odd last byte counts as a high byte", {0x01, 0x02, 0x03}, static_cast<uint16_t>(~0x0402)},
        {"nothing", {}, 0xFFFF},
        {"a carry folds back in", {0xFF, 0xFF, 0x00, 0x01}, static_cast<uint16_t>(~0x0001)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetChecksum(c.bytes.data(), c.bytes.size()), c.checksum) << c.name;
}

TEST(PingChecksum, TheEchoRequestChecksIn)
{
    unsigned char request[kEchoRequestBytes];
    BuildEchoRequest(request, false, 0x1234);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[4], 0x12);
    EXPECT_EQ(request[5], 0x34);
    EXPECT_EQ(request[8], 'X');
    EXPECT_EQ(request[62], 'X');
    EXPECT_EQ(request[63], 0);
    // The checksum over a request that carries its checksum is 0.
    EXPECT_EQ(InternetChecksum(request, sizeof(request)), 0);
    // Type 128 is the ICMPv6 echo request. Its checksum also covers the IPv6 addresses, and the
    // kernel fills it in for ICMPv6 raw sockets, so the field stays 0 here.
    BuildEchoRequest(request, true, 7);
    EXPECT_EQ(request[0], 128);
    EXPECT_EQ(request[2], 0);
    EXPECT_EQ(request[3], 0);
}

TEST(PingRoutine, AddressesThatCannotBePingedEndNotDone)
{
    struct Case
    {
        const char* ip;
        const char* error;
    };
    for (const Case& c : {Case{"", "No IP present in PingTime structure."},
                          Case{"::ffff:10.1.2.3", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."}})
    {
        CaptureErrors errors;
        PingTime* ping = new PingTime(c.ip);
        ping->AddRef(); // the routine's reference
        PingTime::Run(ping);
        EXPECT_FALSE(ping->GetIsDone()) << c.ip;
        EXPECT_EQ(ping->GetTime(), -1) << c.ip;
        // ASSERT rather than EXPECT, since element 0 is read next.
        ASSERT_EQ(g_Errors.size(), 1u) << c.ip;
        EXPECT_EQ(g_Errors[0], c.error);
        ping->Release();
    }
}

TEST(PingRoutine, ALoopbackPingIsMeasured)
{
    if (!RawIcmpAllowed())
    {
        // The routine then reports that it cannot open its socket, once, and never becomes done.
        CaptureErrors errors;
        PingTime* ping = new PingTime("127.0.0.1");
        ping->AddRef();
        PingTime::Run(ping);
        EXPECT_FALSE(ping->GetIsDone());
        EXPECT_EQ(g_Errors, std::vector<std::string>{"Cannot open socket"});
        ping->Release();
        GTEST_SKIP() << "not on this machine: raw ICMP sockets";
    }
    PingTime* ping = new PingTime("127.0.0.1");
    ping->AddRef();
    PingTime::Run(ping);
    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_GE(ping->GetTime(), 0);
    ping->Release();
}

TEST(PingQueueTest, ASecondPingWaitsForTheFirstAndARecordOutlivesItsScript)
{
    PingQueue queue;
    PingTime* first = new PingTime("");
    PingTime* second = new PingTime("");
    {
        // While the first routine waits for its record, the thread is busy: the second ping is queued.
        ScopedMutexLock hold(first->GetMutex());
        queue.StartPing(first);
        EXPECT_TRUE(queue.IsThreadRunning());
        queue.StartPing(second);
        EXPECT_EQ(queue.QueuedCount(), 1);
        queue.Update();
        EXPECT_EQ(queue.QueuedCount(), 1);
        // The script lets go of the first ping while the routine still holds it.
        first->Release();
    }
    // With the lock gone the routine can finish, and first must not be used any more: the test has
    // given up its reference. Once the thread has ended, Update can take the second ping, and the
    // count falls from 1 to 0.
    while (queue.IsThreadRunning())
        usleep(1000);
    queue.Update();
    EXPECT_EQ(queue.QueuedCount(), 0);
    queue.Quit();
    EXPECT_FALSE(second->GetIsDone());
    second->Release();

    // Pings still queued when the manager quits are released with it.
    PingTime* blocker = new PingTime("");
    PingTime* waiting = new PingTime("");
    {
        ScopedMutexLock hold(blocker->GetMutex());
        queue.StartPing(blocker);
        queue.StartPing(waiting);
    }
    // The lock is released before this call, because the routine cannot finish while the test
    // holds the mutex.
    queue.Quit();
    EXPECT_EQ(queue.QueuedCount(), 0);
    blocker->Release();
    waiting->Release();
}

TEST(LocalAddress, TheLocalAddressIsDottedAndTheListSkipsLoopback)
{
    char addresses[kLocalIPSlots][kLocalIPSlotBytes];
    const int count = GetLocalIPList(addresses);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, kLocalIPSlots);
    // Only the first count slots are read, as the array is not initialised; a count of 0 is
    // accepted.
    for (int i = 0; i < count; ++i)
    {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, addresses[i], &parsed), 1) << addresses[i];
        EXPECT_STRNE(addresses[i], "127.0.0.1");
    }
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, GetLocalIP().c_str(), &parsed), 1);
    // Without a usable probe address the answer is the first interface address, or 0.0.0.0.
    SetLocalIPProbeAddress("not an address");
    EXPECT_EQ(GetLocalIP(), count > 0 ? std::string(addresses[0]) : std::string("0.0.0.0"));
    // The probe address outlives the test, so a parseable one is set again for later callers.
    SetLocalIPProbeAddress("192.0.2.1");
}
} // namespace
