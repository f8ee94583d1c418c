#include "Nimbrel/source/analytics/EventDispatcher.h"

#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/HttpTypes.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace hxn::analytics
{

namespace
{
const char* const kTag = "Analytics::EventDispatcher";

// What the time request's callbacks share with the pass that waits for them; they may outlive the wait.
// How often a clock sync's wait looks whether its dispatcher is being destroyed.
constexpr int64_t kSyncWaitSliceMs = 20;

struct ClockSyncState
{
    std::atomic<bool> succeeded{false};
    lang::Signal answered;
};
} // namespace

EventDispatcher::EventDispatcher(std::shared_ptr<IdentitySessionBase> session, EventQueue* queue,
                                 int32_t intervalMs, uint64_t maxStoredBytes, DispatcherTiming timing)
    : AsyncServiceBase(false), m_session(std::move(session)), m_queue(queue),
      m_maxStoredBytes(maxStoredBytes), m_interval(intervalMs), m_baseInterval(intervalMs), m_timing(timing),
      m_configuration(std::make_unique<Configuration>(m_session, this))
{
    if (m_queue)
        m_queue->addListener(this);
    m_firstStart.store(true);
}

EventDispatcher::~EventDispatcher()
{
    if (m_queue)
        m_queue->removeListener(this);
    m_active.store(false);
    m_wake.set();
    if (m_running.load())
    {
        m_running.store(false);
        while (m_threadAlive.load())
        {
            m_uploadSignal.set();
            m_wake.set();
            lang::Thread::sleep(10);
        }
    }
    m_thread.reset();
    // Nothing posted for the dispatcher or its configuration runs once this returns.
    stopThread();
}

void EventDispatcher::start()
{
    m_active.store(true);
    m_deadline.store(lang::uptimeMillis() + m_timing.firstWindow);
    if (m_firstStart.load() && m_interval.load() > m_timing.firstInterval)
    {
        m_firstStart.store(false);
        m_interval.store(m_timing.firstInterval);
    }
    if (!m_thread)
    {
        m_running.store(true);
        m_thread = new lang::Thread([this] { waitAndProcessPendingEvents(); }, true);
    }
}

void EventDispatcher::stop()
{
    m_active.store(false);
    m_wake.set();
}

void EventDispatcher::onQueueEvent(int reason)
{
    if (reason == EventQueue::Pushed)
        m_wake.set();
}

void EventDispatcher::waitAndProcessPendingEvents()
{
    m_threadAlive.store(true);
    lang::Thread::setCurrentThreadName("AnalyticsDispatcher");
    while (m_running.load())
    {
        if (lang::uptimeMillis() >= m_deadline.load())
            m_interval.store(m_baseInterval);
        const int32_t wait = m_interval.load();
        m_wake.wait(uint32_t(wait > 0 ? wait : 0));
        m_wake.reset();
        if (!m_running.load())
            break;
        if (!m_active.load())
        {
            try
            {
                persistPendingEvents();
            }
            catch (const std::exception& e)
            {
                LANG_LOG(kTag, lang::log::WARNING, "Failed to process events: %s", e.what());
            }
            ++m_passes;
            continue;
        }
        try
        {
            processPendingEvents(0, 0.8f);
        }
        catch (const std::exception& e)
        {
            LANG_LOG(kTag, lang::log::WARNING, "Failed to process events: %s", e.what());
        }
        ++m_passes;
    }
    try
    {
        persistPendingEvents();
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kTag, lang::log::WARNING, "Failed to process events: %s", e.what());
    }
    m_threadAlive.store(false);
}

void EventDispatcher::persistPendingEvents()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_queue->isEmpty())
        return;
    StoredLogs logs;
    loadStoredLogs(logs);
    popAndConvertPendingEvents(logs);
    saveStoredLogs(logs);
}

void EventDispatcher::processPendingEvents(int32_t requestTimeout, float fillThreshold)
{
    auto logs = std::make_shared<StoredLogs>();
    loadStoredLogs(*logs);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const float fill = float(m_queue->size()) / float(EventQueue::capacity());
        if (logs->logs_size() == 0 || fill > fillThreshold)
            popAndConvertPendingEvents(*logs);
    }
    if (logs->logs_size() == 0)
        return;
    auto remaining = std::make_shared<StoredLogs>();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        saveStoredLogs(*logs);
    }
    uploadStoredLogs(logs, remaining, requestTimeout);
    if (remaining->logs_size() > 0)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        saveStoredLogs(*remaining);
    }
    else
        clearStoredLogs();
}

void EventDispatcher::loadStoredLogs(StoredLogs& logs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    readStoredLogFile(logs);
}

std::string EventDispatcher::accessToken() const
{
    try
    {
        return m_session ? m_session->getAccessTokenString() : std::string();
    }
    catch (const hxn::Exception&)
    {
        return std::string();
    }
}

void EventDispatcher::syncClock()
{
    try
    {
        auto state = std::make_shared<ClockSyncState>();
        NetworkTime time(m_session);
        time.sync(
            [state](uint64_t)
            {
                state->succeeded.store(true);
                state->answered.set();
            },
            [state](int, const std::string&) { state->answered.set(); });
        // The answer comes on the game thread. A dispatcher being destroyed stops waiting for it: at the
        // process's quit the game thread itself waits for that destruction, so no answer could come and
        // the quit stood still for the whole wait.
        const int64_t until = lang::uptimeMillis() + int64_t(m_timing.syncWait);
        for (int64_t left = until - lang::uptimeMillis(); left > 0 && m_running.load();
             left = until - lang::uptimeMillis())
            if (state->answered.wait(uint32_t(std::min(left, kSyncWaitSliceMs))))
                break;
        if (!state->succeeded.load())
            throw hxn::Exception("Cannot sync with the server time");
        const int32_t diff = int32_t(int64_t(time.getTime()) - int64_t(std::time(nullptr)));
        m_clockOffset.store(std::abs(diff) > 3600 ? diff : 0);
        m_synced.store(true);
    }
    catch (const std::exception&)
    {
        // Tried again at the next pass; events keep the current offset.
    }
}

void EventDispatcher::popAndConvertPendingEvents(StoredLogs& logs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::string token = accessToken();
    EventLog* target = nullptr;
    bool appended = false;
    for (int i = 0; i < logs.logs_size() && !target; ++i)
        if (logs.logs(i).sender().compare(0, token.size(), token) == 0)
            target = logs.mutable_logs(i);
    if (!target)
    {
        target = logs.add_logs();
        appended = true;
    }
    if (!m_synced.load())
        syncClock();
    const int64_t offsetMs = int64_t(m_clockOffset.load()) * 1000;
    while (!m_queue->isEmpty())
    {
        const Record record = m_queue->pop();
        Event* event = target->add_events();
        event->set_name(record.name);
        event->set_time(timeText(record.time + offsetMs));
        for (const auto& [key, value] : record.parameters)
        {
            Parameter* parameter = event->add_params();
            parameter->set_key(key);
            parameter->set_value(value);
        }
    }
    if (target->events_size() > 0)
        target->set_sender(senderText(accessToken()));
    else if (appended)
        logs.mutable_logs()->RemoveLast();
}

std::string EventDispatcher::senderText(const std::string& token) const
{
    if (token.empty())
        return token;
    if (auto* full = dynamic_cast<RefreshableSession*>(m_session.get()))
        return token + "," + full->getAppEnvironmentEncoded();
    return token;
}

void EventDispatcher::saveStoredLogs(StoredLogs& logs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::string data = compressedContainer(logs);
    if (data.size() > m_maxStoredBytes)
    {
        const float ratio = float(double(m_maxStoredBytes) * 0.8) / float(data.size());
        trimStoredLogs(logs, ratio);
        data = compressedContainer(logs);
    }
    writeStoredContainer(data);
}

void EventDispatcher::trimStoredLogs(StoredLogs& logs, float ratio)
{
    int32_t total = int32_t(logs.ByteSizeLong());
    const float target = float(total) * ratio;
    while (logs.logs_size() > 0)
    {
        const int32_t s = int32_t(logs.logs(0).ByteSizeLong());
        if (float(total - s) <= target)
            break;
        total -= s;
        logs.mutable_logs()->DeleteSubrange(0, 1);
    }
    if (logs.logs_size() == 0)
        return;
    EventLog* first = logs.mutable_logs(0);
    while (first->events_size() > 0)
    {
        const int32_t s = int32_t(first->events(0).ByteSizeLong());
        if (float(total - s) <= target)
            break;
        total -= s;
        first->mutable_events()->DeleteSubrange(0, 1);
    }
}

void EventDispatcher::clearStoredLogs()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    clearStoredLogFile();
}

void EventDispatcher::uploadStoredLogs(const std::shared_ptr<StoredLogs>& logs,
                                       const std::shared_ptr<StoredLogs>& remaining, int32_t requestTimeout)
{
    const SendCallback send = [this](const ServiceRequest& request)
    {
        if (!m_running.load())
        {
            m_uploadSignal.set();
            return;
        }
        sessionHttpPost(
            m_session, request,
            [this](const net::HttpResponse&& response)
            {
                if (response.statusCode == 200 || response.statusCode == 400)
                    m_keepLog.store(false);
                m_uploadSignal.set();
            },
            // A transport failure keeps the log for a later pass.
            [this](const net::HttpError&&) { m_uploadSignal.set(); });
    };
    const FailCallback fail = [this](const std::string&) { m_uploadSignal.set(); };

    for (int i = 0; i < logs->logs_size(); ++i)
    {
        EventLog* log = logs->mutable_logs(i);
        // An emptied log (trimming can empty the first) is dropped without stopping the ones behind it.
        if (log->events_size() == 0)
            continue;
        m_keepLog.store(true);
        if (m_running.load())
        {
            m_uploadSignal.reset();
            try
            {
                makeRequest(*log, send, fail, requestTimeout);
            }
            catch (const hxn::Exception&)
            {
                *remaining->add_logs() = *log;
                continue;
            }
            m_uploadSignal.wait();
            if (!m_keepLog.load())
                continue;
        }
        *remaining->add_logs() = *log;
    }
}

ServiceRequest EventDispatcher::buildRequest() const
{
    if (m_useLegacyBackend.load())
        return ServiceRequest("collector", "1.0", "events", false);
    const std::string appId = m_session ? m_session->getParameters().appId : std::string();
    return ServiceRequest("hoarder", "1", "events/apps/" + appId, false);
}

void EventDispatcher::makeRequest(EventLog& log, SendCallback send, FailCallback fail, int32_t requestTimeout)
{
    const std::string token = accessToken();
    if (token.empty())
    {
        fail("Cannot send analytics events without a valid access token");
        return;
    }
    if (log.sender().empty())
        log.set_sender(senderText(token));
    auto sendLog = [this, requestTimeout](const EventLog& copy, const SendCallback& sendTo)
    {
        ServiceRequest request = buildRequest();
        request.setTimeout(requestTimeout);
        const ProtoBufBody content(compressedContainer(copy));
        const CompressGzip body(&content);
        request.setBody(body);
        sendTo(request);
    };
    if (m_backendDecided.load())
    {
        sendLog(log, send);
        return;
    }
    auto copy = std::make_shared<EventLog>(log);
    m_configuration->fetch(
        "AnalyticsUseLegacyBackend",
        [this, copy, send, sendLog](const std::string&, const std::string& value)
        {
            m_useLegacyBackend.store(value != "false");
            m_backendDecided.store(true);
            sendLog(*copy, send);
        },
        [fail](const std::string& message)
        { fail("Failed to resolve the AnalyticsUseLegacyBackend. Error: " + message); });
}

} // namespace hxn::analytics
