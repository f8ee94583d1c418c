#pragma once
// The SDK's analytics service. One instance, made with the identity session, numbers the application's
// usage sessions (a counter kept in the registry), reports foreground and background changes as events,
// and owns the queue, log listener and dispatcher that deliver every event logged in the process (through
// lang::analytics::logEvent, from anywhere) to the analytics backend.
#include "Nimbrel/source/analytics/EventDispatcher.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hxn
{

class IdentitySessionBase;

namespace analytics
{
class AnalyticsLogListener;

// The constants of the service; tests scale them down.
struct ServiceOptions
{
    int32_t intervalMs = 60000;
    uint64_t maxStoredBytes = 5000000;
    DispatcherTiming timing;
    int64_t newSessionAfterMs = 10000; // a resume at least this long after the suspend starts a new session
};

class SessionManager
{
public:
    explicit SessionManager(std::shared_ptr<IdentitySessionBase> session, const ServiceOptions& options = {});
    virtual ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Registers the listener, starts the dispatcher and logs "PlatformIDs".
    void start();
    void stop();
    bool isStarted() const noexcept { return m_started; }
    EventDispatcher& getDispatcher() { return *m_dispatcher; }

private:
    std::unique_ptr<EventQueue> m_queue;
    std::unique_ptr<EventDispatcher> m_dispatcher;
    std::unique_ptr<AnalyticsLogListener> m_listener;
    bool m_started = false;
};
} // namespace analytics

class Analytics
{
public:
    explicit Analytics(std::shared_ptr<IdentitySessionBase> session,
                       const analytics::ServiceOptions& options = analytics::ServiceOptions());
    // Hands the implementation to a thread of its own, which saves the queued events and ends the
    // dispatcher; returns at once.
    virtual ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    static void log(const std::string& name, const std::map<std::string, std::string>& parameters);
    static void log(const std::string& name);

    // The passes its dispatcher has ended so far (a pass ends once the server answered its upload, or the
    // upload failed); a caller about to quit can wait for the first.
    uint64_t dispatchPasses() const;

    // Deletions still running on their threads. The quit notification and the process exit wait for them
    // (at most kQuitWaitMs each).
    static int pendingDeletions();
    // Waits until none is pending; false when the limit passed first.
    static bool waitForPendingDeletions(int limitMs);
    static constexpr int kQuitWaitMs = 10000;
    // The registry key of the session counter: "Analytics::Impl" "." "session_id".
    static const std::string& sessionCounterKey();

    class Impl;

private:
    Impl* m_impl;
};

} // namespace hxn
