/*
 * Measures ping round trips on a worker thread and finds the machine's own IPv4 address. StartPing
 * takes a reference and either starts the thread or queues the record; Update later starts the
 * next queued one when the thread is idle. On the thread, Run calls Measure, which sends one echo
 * request, waits for its reply and stores the outcome through Record, and then drops the
 * reference. The record's mutex guards the result between the threads, while the queue has a mutex
 * of its own. The local address lookup is separate and shares only the probe address.
 */
#include "engine/network/Ping.h"

#include "engine/core/utilities/Logging.h"
#include "platform/rudp/RakNetTypes.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
constexpr int kReceiveBufferBytes = 61440;
constexpr unsigned char kEchoReplyV4 = 0;
constexpr unsigned char kEchoReplyV6 = 129;

Mutex g_ProbeMutex;
std::string g_ProbeAddress = "192.0.2.1";

void ReportError(const char* message)
{
    ReportLogEntry(message, __LINE__, kLogModeError);
}

// Each routine's own echo identifier, so replies to other pings of this machine are passed over.
uint16_t NextIdentifier()
{
    // Seeded once from the process ID, so that two processes are likely to start from different
    // values. The 16-bit counter wraps from 65535 to 0.
    static std::atomic<uint16_t> next{static_cast<uint16_t>(getpid() * 31)};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The socket of one ping, closed when the routine leaves by any path.
struct Socket
{
    // -1 means that nothing is owned; code that closes the descriptor itself has to set this back
    // to -1.
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0 && close(fd) != 0)
            std::fprintf(stderr, "Ping: Error closing socket\n");
    }
};
} // namespace

PingTime::PingTime(std::string ip) : m_IP(std::move(ip)) {}

void PingTime::AddRef()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PingTime::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means that this was the last
    // reference. The acquire-release order makes the other threads' writes visible before the
    // delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int32_t PingTime::GetTime()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::GetIsDone()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetIP()
{
    ScopedMutexLock lock(m_Mutex);
    return m_IP;
}

void PingTime::Record(int32_t time)
{
    // Time and done change under one lock, so a caller who sees done as true then reads the final
    // time. A timeout is recorded too, as done with -1.
    ScopedMutexLock lock(m_Mutex);
    m_Time = time;
    m_Done = true;
}

uint16_t InternetChecksum(const unsigned char* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    // Bytes pair up high byte first, whatever the host's byte order.
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (i < length)
        sum += static_cast<uint32_t>(bytes[i] << 8);
    // Adds the carries back in until none is left: 0xFFFF + 0x0002 gives 0x10001, which folds to
    // 0x0002 and is inverted to 0xFFFD. One pass may not do, as 0x1FFFF folds to 0x10000 first and
    // then to 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(unsigned char (&request)[kEchoRequestBytes], bool ipv6, uint16_t identifier)
{
    std::memset(request, 'X', sizeof(request));
    request[0] = ipv6 ? 128 : 8;
    request[1] = 0;
    // The checksum field has to be zero while the sum is taken, because the sum runs over the
    // whole message.
    request[2] = request[3] = 0;
    // High byte first, the order in which Measure puts the reply's identifier together again:
    // 0x1234 is sent as 12 34.
    request[4] = static_cast<unsigned char>(identifier >> 8);
    request[5] = static_cast<unsigned char>(identifier);
    request[6] = request[7] = 0;
    request[63] = 0;
    if (!ipv6)
    {
        // The kernel fills the ICMPv6 checksum itself; the IPv4 one is ours.
        const uint16_t checksum = InternetChecksum(request, sizeof(request));
        request[2] = static_cast<unsigned char>(checksum >> 8);
        request[3] = static_cast<unsigned char>(checksum);
    }
}

void* PingTime::Run(void* ping)
{
    PingTime* self = static_cast<PingTime*>(ping);
    self->Measure();
    // Gives up the reference StartPing took. This may delete the record, so `self` must not be
    // touched afterwards.
    self->Release();
    return nullptr;
}

void PingTime::Measure()
{
    {
        // Resets the result first. Only Record sets done, so a path that returns before reaching
        // it leaves the time at -1 and done false.
        ScopedMutexLock lock(m_Mutex);
        m_Time = -1;
        m_Done = false;
    }
    // Works on a copy, so the mutex is not held during the lookup and the network waits, and
    // GetTime and GetIsDone can answer meanwhile.
    const std::string ip = GetIP();
    if (ip.empty())
    {
        ReportError("No IP present in PingTime structure.");
        return;
    }
    // The family is left open, so the lookup may yield IPv4 or IPv6; the first result decides
    // which protocol the rest uses.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(ip.c_str(), nullptr, &hints, &found) != 0 || !found)
    {
        ReportError("Incorrectly formatted IP address.");
        return;
    }
    sockaddr_storage address{};
    const socklen_t addressLength = static_cast<socklen_t>(found->ai_addrlen);
    // Copied out before freeaddrinfo, which frees the memory `ai_addr` points to.
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const int family = found->ai_family;
    freeaddrinfo(found);
    if (family == AF_INET6)
    {
        const unsigned char* bytes = reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr.s6_addr;
        // Ten zero bytes and two of 0xFF open an IPv4-mapped address such as ::ffff:1.2.3.4. Such
        // an address is turned down before a socket is opened.
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(bytes, kMappedPrefix, sizeof(kMappedPrefix)) == 0)
        {
            ReportError("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
            return;
        }
    }
    const bool ipv6 = family == AF_INET6;
    Socket socket;
    socket.fd = ::socket(family, SOCK_RAW, ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    if (socket.fd < 0)
    {
        // Without the permission for raw sockets no ping can be measured: one line, and the time stays -1.
        ReportError("Cannot open socket");
        return;
    }
    const int receiveBuffer = kReceiveBufferBytes;
    setsockopt(socket.fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    // Limits each recv to one second. Without it a lost reply would block the thread for good, and
    // with it the queued pings and the join in Quit.
    timeval timeout{1, 0};
    if (setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        ReportError("Ping: Error setting socket options");
        return;
    }
    // Connecting fixes the peer, so plain send and recv will do and the kernel passes on only
    // packets from that address.
    if (connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0)
    {
        std::fprintf(stderr, "Ping: Error during connect\n");
        return;
    }
    const uint16_t identifier = NextIdentifier();
    unsigned char request[kEchoRequestBytes];
    BuildEchoRequest(request, ipv6, identifier);
    // Taken before the send, so that a very quick reply cannot arrive ahead of the start time.
    const RakNet::Time start = RakNet::GetTime();
    if (send(socket.fd, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request)))
    {
        std::fprintf(stderr, "Ping: Error sending ICMP packet\n");
        return;
    }
    // A raw socket sees every echo message of the machine: only a reply with this routine's identifier
    // counts, until the second of waiting is over.
    int32_t measured = -1;
    for (;;)
    {
        // Room for the echoed 64 bytes behind the longest IPv4 header, which is 60 bytes.
        unsigned char reply[kEchoRequestBytes + 60];
        const ssize_t received = recv(socket.fd, reply, sizeof(reply), 0);
        if (received < 0)
        {
            std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            measured = -1;
            break;
        }
        if (received == 0)
        {
            LogConsolePrintf("Ping: Nothing to receive\n");
            return;
        }
        size_t offset = 0;
        if (!ipv6)
        {
            // IPv4 raw sockets hand over the IP header too.
            offset = static_cast<size_t>(reply[0] & 0x0F) * 4;
        }
        // The low four bits of the first byte give the IPv4 header length in 32-bit words: 5 means
        // 20 bytes, so at least 28 must have come. This guards the reads of the type and
        // identifier below.
        if (static_cast<size_t>(received) < offset + 8)
            continue;
        const unsigned char* icmp = reply + offset;
        const uint16_t replyIdentifier = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
        // The type matters as well as the identifier: when this machine pings itself, the socket
        // can also receive the request, which carries the same identifier.
        if (icmp[0] == (ipv6 ? kEchoReplyV6 : kEchoReplyV4) && replyIdentifier == identifier)
        {
            measured = static_cast<int32_t>(RakNet::GetTime() - start);
            break;
        }
        // Messages that are not ours keep recv from timing out, so the elapsed time is checked
        // here too.
        if (RakNet::GetTime() - start >= 1000)
        {
            std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            measured = -1;
            break;
        }
    }
    if (close(socket.fd) != 0)
        std::fprintf(stderr, "Ping: Error closing socket\n");
    // Keeps the destructor from closing the same number again, which by then might belong to
    // another file.
    socket.fd = -1;
    Record(measured);
}

void SetLocalIPProbeAddress(const std::string& dottedAddress)
{
    ScopedMutexLock lock(g_ProbeMutex);
    g_ProbeAddress = dottedAddress;
}

int GetLocalIPList(char (&addresses)[kLocalIPSlots][kLocalIPSlotBytes])
{
    std::memset(addresses, 0, sizeof(addresses));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        std::fprintf(stderr, "Error getting interface addresses\n");
        return 0;
    }
    int count = 0;
    // Stops at a full table, so `count` is a valid index at the copy below.
    for (ifaddrs* each = interfaces; each && count < kLocalIPSlots; each = each->ifa_next)
    {
        // ifa_addr can be null for an interface without an address, so it is tested before its
        // family is read.
        if (!each->ifa_addr || !(each->ifa_flags & IFF_UP) || each->ifa_addr->sa_family != AF_INET)
            continue;
        char text[kLocalIPSlotBytes] = {};
        if (!inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(each->ifa_addr)->sin_addr, text, sizeof(text)))
        {
            LogConsolePrintf("%s: inet_ntop failed!\n", each->ifa_name);
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        std::memcpy(addresses[count++], text, sizeof(text));
    }
    freeifaddrs(interfaces);
    return count;
}

std::string GetLocalIP()
{
    std::string probe;
    {
        ScopedMutexLock lock(g_ProbeMutex);
        // Copied under the lock, which is released before the socket calls.
        probe = g_ProbeAddress;
    }
    Socket socket;
    socket.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket.fd < 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error setting socket\n");
        return "0.0.0.0";
    }
    auto fromInterfaces = [] {
        char addresses[kLocalIPSlots][kLocalIPSlotBytes];
        return GetLocalIPList(addresses) > 0 ? std::string(addresses[0]) : std::string("0.0.0.0");
    };
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    // Connecting a datagram socket sends nothing; it makes the kernel choose a route and with it
    // the local address that getsockname reads below. A probe text that is not a dotted IPv4
    // address falls back to the interface list.
    if (inet_pton(AF_INET, probe.c_str(), &target.sin_addr) != 1 ||
        connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error during connect\n");
        return fromInterfaces();
    }
    sockaddr_in own{};
    socklen_t ownLength = sizeof(own);
    if (getsockname(socket.fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error using getsockname\n");
        return fromInterfaces();
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
    return text;
}

void PingQueue::StartThread(PingTime* ping)
{
    // Finishes off the previous run before the thread object is used again. Both callers have seen
    // IsRunning answer false, so no ping in progress is waited for.
    m_Thread.WaitForExit();
    m_Thread.SetName("Ping");
    m_Thread.Run(&PingTime::Run, ping);
}

void PingQueue::StartPing(PingTime* ping)
{
    if (!ping)
        return;
    ping->AddRef(); // the ping thread's reference, released by the routine (or by Quit while queued)
    if (m_Thread.IsRunning())
    {
        ScopedMutexLock lock(m_QueueMutex);
        m_Queue.push_back(ping);
        m_Queued.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    StartThread(ping);
}

void PingQueue::Update()
{
    // The atomic count lets the usual case, an empty queue, pass without taking the mutex.
    if (m_Queued.load(std::memory_order_acquire) == 0 || m_Thread.IsRunning())
        return;
    PingTime* next = nullptr;
    {
        ScopedMutexLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
        next = m_Queue.front();
        // The reference taken in StartPing moves along with the pointer, so nothing is released
        // here; Run does that when the ping ends.
        m_Queue.pop_front();
        m_Queued.fetch_sub(1, std::memory_order_acq_rel);
    }
    StartThread(next);
}

void PingQueue::Quit()
{
    // The thread is joined before the queue is emptied. The records are then released outside the
    // lock, and a second call, as from the destructor, finds the queue empty.
    m_Thread.WaitForExit(true);
    std::deque<PingTime*> queued;
    {
        ScopedMutexLock lock(m_QueueMutex);
        queued.swap(m_Queue);
        m_Queued.store(0, std::memory_order_release);
    }
    for (PingTime* ping : queued)
        ping->Release();
}
