/*
 * Opens a TCP connection and moves bytes over it in blocking mode. connect resolves the host,
 * makes a fresh descriptor for each address through createSocket and, when a time-out is set,
 * bounds the attempt with a non-blocking connect followed by a poll. Once connected, the
 * descriptor is blocking and the kernel's receive and send time-outs apply instead. send and
 * receive refuse to run until connect has set m_connected.
 */
#include "Vortel/modules/net/InetSocket.h"

#include "Vortel/modules/lang/Exception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace net
{

namespace
{

// Lets unique_ptr free the whole getaddrinfo list on each way out of connect, exceptions included.
struct AddressListFree
{
    void operator()(addrinfo* list) const noexcept { freeaddrinfo(list); }
};

// The error number is a parameter so that errno is read at the call, before the formatting can
// change it.
[[noreturn]] void throwWithErrno(const char* text, int error)
{
    throw lang::Exception(lang::Format(text, error, std::strerror(error)));
}

// Waits until a connect in progress has finished, at most timeoutMs (negative: no limit), and reads the
// socket's pending error: true only when the connection is established.
bool finishConnect(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that a poll restarted after a signal waits only for the remainder:
    // interrupted after 300 of 1000 ms, it waits about 700 more.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;)
    {
        int wait = -1;
        if (timeoutMs >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the time ran out, a negative value a poll failure other than a signal; both
        // count as not connected.
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return false;
        return error == 0;
    }
}

} // namespace

InetSocket::InetSocket() : m_descriptor(-1), m_connected(false), m_timeout(0) {}

InetSocket::~InetSocket()
{
    closeDescriptor();
}

void InetSocket::closeDescriptor() noexcept
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // The -1 keeps a later call, such as the destructor's after a failed connect, from closing a
    // number that may by then belong to another file.
    m_descriptor = -1;
}

void InetSocket::applyTimeout(int timeoutMs)
{
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 microseconds; an all-zero timeval means no limit to the
    // kernel.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void InetSocket::setTimeout(int timeoutMs)
{
    // Kept even without a descriptor: createSocket applies it to each socket it opens, and connect
    // uses it as the limit of each attempt.
    m_timeout = timeoutMs;
    if (m_descriptor >= 0)
        applyTimeout(timeoutMs > 0 ? timeoutMs : 0);
}

void InetSocket::createSocket(int family)
{
    closeDescriptor();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throwWithErrno("Failed to create socket, error: {0} ({1})", errno);
    m_descriptor = fd;
    // Linux has no per-socket switch against the broken-pipe signal; send passes MSG_NOSIGNAL instead.
    if (m_timeout > 0)
        applyTimeout(m_timeout);
}

void InetSocket::setNonBlocking(bool on)
{
    // The present flags are read and written back, so that only the blocking bit changes.
    int flags = ::fcntl(m_descriptor, F_GETFL, 0);
    if (flags < 0)
        flags = 0;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(m_descriptor, F_SETFL, flags) < 0)
        throw lang::Exception(
            lang::Format("Failed to set the socket into {0}blocking mode", on ? "non" : ""));
}

void InetSocket::connect(const std::string& host, int port)
{
    char portText[16];
    std::snprintf(portText, sizeof portText, "%d", port);
    // AF_UNSPEC lets both IPv6 and IPv4 addresses come back, and SOCK_STREAM avoids an entry per
    // socket type for the same address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), portText, &hints, &found) != 0 || !found)
        throw lang::Exception(lang::Format("Failed to resolve address for {0}", host));
    std::unique_ptr<addrinfo, AddressListFree> addresses(found);

    const int timeout = m_timeout;
    m_connected = false;
    bool connected = false;
    for (addrinfo* address = addresses.get(); address && !connected; address = address->ai_next)
    {
        try
        {
            createSocket(address->ai_family);
        }
        catch (const lang::Exception&)
        {
            continue; // for example an address family the system does not offer
        }
        if (timeout <= 0)
        {
            // A connect interrupted by a signal carries on in the kernel and must not simply be
            // repeated, so its end is awaited with poll, here without a limit.
            if (::connect(m_descriptor, address->ai_addr, address->ai_addrlen) == 0)
                connected = true;
            else if (errno == EINTR)
                connected = finishConnect(m_descriptor, -1);
        }
        else
        {
            setNonBlocking(true);
            if (::connect(m_descriptor, address->ai_addr, address->ai_addrlen) == 0)
                connected = true;
            else if (errno == EINPROGRESS || errno == EINTR)
                // Writable only says the attempt ended; the pending error tells whether it succeeded.
                connected = finishConnect(m_descriptor, timeout);
        }
    }
    if (!connected)
    {
        closeDescriptor();
        throw lang::Exception(lang::Format("Could not connect to host {0}", host));
    }
    // m_timeout itself changes here, so a second connect on the same object takes the timed path,
    // with 10000 ms for each attempt.
    if (timeout <= 0)
    {
        m_timeout = kDefaultConnectedTimeoutMs;
        applyTimeout(m_timeout);
    }
    else
        setNonBlocking(false);
    // Set last: if setNonBlocking throws, send and receive still refuse to run.
    m_connected = true;
}

void InetSocket::send(const void* data, size_t size)
{
    if (!m_connected)
        throw lang::Exception(lang::Format("Trying to send to unconnected socket"));
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t sent = ::send(m_descriptor, bytes, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            throwWithErrno("Send failed, error: {0} ({1})", errno);
        }
        // If 400 of 1000 bytes were accepted, the next pass offers the remaining 600, starting at
        // byte 400.
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
}

void InetSocket::receive(size_t bufferSize, int waitMs, const std::atomic<bool>* stop,
                         const DataHandler& handler)
{
    if (!m_connected)
        throw lang::Exception(lang::Format("Trying to recv from unconnected socket"));
    if (!handler)
        throw lang::Exception(lang::Format("Missing data received handler"));
    // At least one byte, since recv into an empty buffer returns 0, which the loop would take for
    // a closed peer.
    std::vector<char> buffer(std::max<size_t>(bufferSize, 1), '\0');
    auto stopped = [stop] { return stop && stop->load(); };
    // The flag is looked at around each wait, so raising it takes effect after at most waitMs or
    // at the next arrival; a negative waitMs waits for data without limit.
    while (!stopped())
    {
        pollfd p{m_descriptor, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            throwWithErrno("Select failed, error: {0} ({1})", errno);
        }
        if (stopped())
            break;
        if (ready == 0)
            continue;
        const ssize_t got = ::recv(m_descriptor, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The buffer is overwritten by the next arrival, so the handler must copy what it wants to
        // keep.
        handler(buffer.data(), static_cast<size_t>(got));
    }
}

} // namespace net
