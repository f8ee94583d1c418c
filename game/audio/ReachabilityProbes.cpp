/*
 * Answers two questions about a host, its address and its round-trip time, through jobs that
 * callers poll instead of waiting on. Each resolver or pinger returns a shared job at once; the
 * result is written under the job's mutex and then announced through its done flag. The flag pair
 * fills the job before returning it, from the engine's reachability state, while the system pair
 * does the network work on a detached thread per request.
 */
#include "game/audio/ReachabilityProbes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "engine/scripting/api/core/Application.h"

namespace TE = TorvoEngine;

void ProbeJob::FinishLookUp(bool failed, const std::string& address)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = failed;
        m_address = address;
    }
    // Set last, with release order, so a thread that sees done through an acquire load also sees
    // the results written above.
    done.store(true, std::memory_order_release);
}

void ProbeJob::FinishRoundTrip(float milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_milliseconds = milliseconds;
    }
    done.store(true, std::memory_order_release);
}

bool ProbeJob::Failed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

std::string ProbeJob::Address()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

float ProbeJob::Milliseconds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_milliseconds;
}

namespace
{
bool EngineReachable()
{
    return TE::Application::get_internetReachability() != TE::NetworkReachability::NotReachable;
}

// Ignores the host name: a reachable network gives the loopback address, an unreachable one a
// failed look-up.
struct FlagResolver final : HostResolver
{
    ProbeJobPtr Resolve(const std::string&) override
    {
        auto job = std::make_shared<ProbeJob>();
        if (EngineReachable())
            job->FinishLookUp(false, "127.0.0.1");
        else
            job->FinishLookUp(true, "");
        return job;
    }
};

struct FlagPinger final : HostPinger
{
    ProbeJobPtr Ping(const std::string&) override
    {
        auto job = std::make_shared<ProbeJob>();
        // No time is measured here; the sign alone carries the answer, negative meaning
        // unreachable as in ConnectTime.
        job->FinishRoundTrip(EngineReachable() ? 1.0f : -1.0f);
        return job;
    }
};

// The text form of the first address getaddrinfo gives; false on an error.
bool LookUp(const std::string& host, std::string& address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return false;
    address.clear();
    // Stops at the first entry that converts to text; entries of other families leave the address
    // empty and the loop goes on.
    for (addrinfo* entry = found; entry != nullptr && address.empty(); entry = entry->ai_next)
    {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (entry->ai_family == AF_INET)
            raw = &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr;
        else if (entry->ai_family == AF_INET6)
            raw = &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        if (raw != nullptr && inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr)
            address = text;
    }
    freeaddrinfo(found);
    return true;
}

// Milliseconds until port 80 of `address` answers (accepts or refuses), negative when it does not
// within the time limit or the address is not one.
float ConnectTime(const std::string& address, float timeoutSeconds)
{
    addrinfo hints{};
    // Accepts numeric addresses only, so a host name fails here at once instead of starting a name
    // look-up.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* target = nullptr;
    if (getaddrinfo(address.c_str(), "80", &hints, &target) != 0)
        return -1.0f;
    const auto start = std::chrono::steady_clock::now();
    float result = -1.0f;
    const int fd = socket(target->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Non-blocking mode makes connect return at once with EINPROGRESS, which leaves the waiting to
    // poll and its time limit.
    if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0)
    {
        int error = 0;
        if (connect(fd, target->ai_addr, target->ai_addrlen) != 0)
        {
            error = errno;
            if (error == EINPROGRESS)
            {
                pollfd wait{fd, POLLOUT, 0};
                // poll takes milliseconds: a limit of 2.5 seconds becomes 2500.
                const int ready = poll(&wait, 1, int(timeoutSeconds * 1000.0f));
                socklen_t length = sizeof error;
                // Assumed until poll reports the socket ready; SO_ERROR then replaces it with 0
                // for a connection or the reason it failed.
                error = ETIMEDOUT;
                if (ready == 1)
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        // A refusal counts as an answer because the connection attempt got a reply. Times are
        // whole milliseconds, so a reply after 0.4 ms gives 0, which is still a success.
        if (error == 0 || error == ECONNREFUSED)
            result = float(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
    }
    if (fd >= 0)
        close(fd);
    freeaddrinfo(target);
    return result;
}

struct SystemResolver final : HostResolver
{
    ProbeJobPtr Resolve(const std::string& host) override
    {
        auto job = std::make_shared<ProbeJob>();
        // The thread holds its own reference to the job and a copy of the host, so both outlive a
        // caller that drops the job early.
        std::thread(
            [job, host]
            {
                std::string address;
                const bool ok = LookUp(host, address);
                job->FinishLookUp(!ok, ok ? address : std::string());
            })
            .detach();
        return job;
    }
};

struct SystemPinger final : HostPinger
{
    explicit SystemPinger(float timeoutSeconds) : m_timeout(timeoutSeconds) {}
    ProbeJobPtr Ping(const std::string& address) override
    {
        auto job = std::make_shared<ProbeJob>();
        // The timeout is copied into the thread rather than read through this, so the pinger may
        // be destroyed while a probe is running.
        std::thread([job, address, timeout = m_timeout]
                    { job->FinishRoundTrip(ConnectTime(address, timeout)); })
            .detach();
        return job;
    }
    float m_timeout;
};
} // namespace

std::unique_ptr<HostResolver> MakeFlagResolver()
{
    return std::make_unique<FlagResolver>();
}

std::unique_ptr<HostPinger> MakeFlagPinger()
{
    return std::make_unique<FlagPinger>();
}

std::unique_ptr<HostResolver> MakeSystemResolver()
{
    return std::make_unique<SystemResolver>();
}

std::unique_ptr<HostPinger> MakeSystemPinger(float timeoutSeconds)
{
    return std::make_unique<SystemPinger>(timeoutSeconds);
}
