// The two network questions the connectivity checker asks: the address of a host, and a timed round
// trip to an address. Each question is a job the prober fills in once (from whatever thread does the
// work) and the checker polls on the main thread, once per frame, until it is done; a checker that no
// longer wants the answer drops the job, and whatever the work writes into it later is never read.
// Two kinds of probes: the engine's reachability flag, which answers on the spot (the player's
// default, so headless runs never touch the network), and the system's name resolution and a TCP
// connect to port 80, each on a detached worker thread of its own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

struct ProbeJob
{
    // Set once the result below is complete; the result is not written again after that.
    std::atomic<bool> done{false};

    // A look-up's answer: `failed` when it raised an error, else the first address's text (empty when
    // the host has none).
    void FinishLookUp(bool failed, const std::string& address);
    // A round trip's answer: its milliseconds, negative when it failed.
    void FinishRoundTrip(float milliseconds);

    bool Failed();
    std::string Address();
    float Milliseconds();

private:
    std::mutex m_mutex;
    bool m_failed = false;
    std::string m_address;
    float m_milliseconds = -1.0f;
};
using ProbeJobPtr = std::shared_ptr<ProbeJob>;

struct HostResolver
{
    virtual ~HostResolver() = default;
    // Looks up `host`; the job ends with its first address or an error.
    virtual ProbeJobPtr Resolve(const std::string& host) = 0;
};

struct HostPinger
{
    virtual ~HostPinger() = default;
    // A round trip to `address`; the job ends with its time in milliseconds (negative: failed).
    virtual ProbeJobPtr Ping(const std::string& address) = 0;
};

// The engine's reachability flag as both answers, at once: while the engine says reachable every host
// resolves to 127.0.0.1 and a round trip takes 1 ms; otherwise a look-up fails and a round trip too.
std::unique_ptr<HostResolver> MakeFlagResolver();
std::unique_ptr<HostPinger> MakeFlagPinger();
// The system's name resolution (getaddrinfo) and a TCP connect to port 80 of the address, given up
// after `timeoutSeconds`; a refused connection is an answer from the host too, so it counts as a round
// trip. Each job runs on a detached thread.
std::unique_ptr<HostResolver> MakeSystemResolver();
std::unique_ptr<HostPinger> MakeSystemPinger(float timeoutSeconds = 15.0f);
