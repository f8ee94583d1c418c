#pragma once
// Moves analytics events from the queue to the analytics backend on its thread "AnalyticsDispatcher":
// each pass converts the queued events into event logs stamped with the server-corrected clock, keeps the
// logs in the stored-log file until they are delivered, trims that file to its limit and uploads the
// logs one by one. While inactive (the application in the background) a pass only saves.
#include "Nimbrel/source/analytics/EventQueue.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Vortel/modules/lang/Signal.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lang
{
class Thread;
}

namespace hxn
{
class Configuration;
class IdentitySessionBase;
class ServiceRequest;
} // namespace hxn

namespace hxn::analytics
{

class EventLog;
class StoredLogs;

// The start constants of the dispatcher; tests scale them down.
struct DispatcherTiming
{
    int32_t firstInterval = 10000; // the wait between passes right after the first start...
    int32_t firstWindow = 60000;   // ...for this long
    uint32_t syncWait = 5000;      // the longest wait for the server time
};

class EventDispatcher : public EventQueueListener, public core::AsyncServiceBase
{
public:
    EventDispatcher(std::shared_ptr<IdentitySessionBase> session, EventQueue* queue,
                    int32_t intervalMs = 60000, uint64_t maxStoredBytes = 5000000,
                    DispatcherTiming timing = DispatcherTiming());
    ~EventDispatcher() override;

    void start();
    void stop();
    void onQueueEvent(int reason) override;

    // Inspection.
    bool isActive() const noexcept { return m_active.load(); }
    bool isThreadAlive() const noexcept { return m_threadAlive.load(); }
    int32_t getInterval() const noexcept { return m_interval.load(); }
    int32_t getClockOffset() const noexcept { return m_clockOffset.load(); }
    bool isSynced() const noexcept { return m_synced.load(); }
    // Completed passes (processing or saving), for tests that wait for one.
    uint64_t getPassCount() const noexcept { return m_passes.load(); }

    // The steps of a pass, public for the tests that drive them directly.
    void processPendingEvents(int32_t requestTimeout, float fillThreshold);
    void persistPendingEvents();
    void loadStoredLogs(StoredLogs& logs);
    void popAndConvertPendingEvents(StoredLogs& logs);
    void saveStoredLogs(StoredLogs& logs);
    void clearStoredLogs();
    static void trimStoredLogs(StoredLogs& logs, float ratio);
    std::string senderText(const std::string& token) const;

    void uploadStoredLogs(const std::shared_ptr<StoredLogs>& logs,
                          const std::shared_ptr<StoredLogs>& remaining, int32_t requestTimeout);
    using SendCallback = std::function<void(const ServiceRequest&)>;
    using FailCallback = std::function<void(const std::string&)>;
    void makeRequest(EventLog& log, SendCallback send, FailCallback fail, int32_t requestTimeout);
    ServiceRequest buildRequest() const;
    // Marks the process as running the loop, without a thread (tests of single steps).
    void setRunningForTests(bool running) { m_running.store(running); }

private:
    void waitAndProcessPendingEvents();
    void syncClock();
    std::string accessToken() const;

    std::recursive_mutex m_lock;
    lang::Signal m_wake;
    std::shared_ptr<IdentitySessionBase> m_session;
    lang::Ptr<lang::Thread> m_thread;
    EventQueue* m_queue;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_active{false};
    std::atomic<int64_t> m_deadline{0};
    std::atomic<bool> m_synced{false};
    std::atomic<bool> m_firstStart{false};
    std::atomic<int32_t> m_clockOffset{0};
    uint64_t m_maxStoredBytes;
    std::atomic<int32_t> m_interval;
    int32_t m_baseInterval;
    DispatcherTiming m_timing;
    std::unique_ptr<Configuration> m_configuration;
    std::atomic<bool> m_backendDecided{false};
    std::atomic<bool> m_useLegacyBackend{false};
    std::atomic<bool> m_threadAlive{false};
    lang::Signal m_uploadSignal;
    std::atomic<bool> m_keepLog{false};
    std::atomic<uint64_t> m_passes{0};
};

} // namespace hxn::analytics
