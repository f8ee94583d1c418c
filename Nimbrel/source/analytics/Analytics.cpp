#include "Nimbrel/source/analytics/Analytics.h"

#include "Nimbrel/source/analytics/EventQueue.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/Registry.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace hxn
{

namespace
{

// The deletions running on their own threads, awaited at quit and at exit so that none still runs
// while the process tears its statics down.
struct PendingDeletions
{
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

PendingDeletions& pending()
{
    static PendingDeletions* p =
        new PendingDeletions; // never destroyed: deletion threads may outlive statics
    return *p;
}

bool awaitDeletions(int limitMs)
{
    PendingDeletions& p = pending();
    std::unique_lock<std::mutex> lock(p.mutex);
    return p.done.wait_for(lock, std::chrono::milliseconds(limitMs), [&p] { return p.count == 0; });
}

void installDeletionWaits()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       pending();
                       std::atexit([] { awaitDeletions(Analytics::kQuitWaitMs); });
                       // Made after the default processor, so it goes before the processor at exit.
                       static const lang::Ptr<lang::event::Link> quitLink =
                           lang::event::EventProcessor::getDefault().doListen(
                               core::quitEvent(),
                               std::function<void()>([] { awaitDeletions(Analytics::kQuitWaitMs); }), true);
                   });
}

} // namespace

namespace analytics
{

SessionManager::SessionManager(std::shared_ptr<IdentitySessionBase> session, const ServiceOptions& options)
    : m_queue(std::make_unique<EventQueue>(30)),
      m_dispatcher(std::make_unique<EventDispatcher>(std::move(session), m_queue.get(), options.intervalMs,
                                                     options.maxStoredBytes, options.timing)),
      m_listener(std::make_unique<AnalyticsLogListener>(this, m_queue.get()))
{
}

SessionManager::~SessionManager()
{
    stop();
    m_listener.reset();
    m_dispatcher.reset();
    m_queue.reset();
}

void SessionManager::start()
{
    if (m_started)
        return;
    lang::analytics::addListener(m_listener.get());
    m_dispatcher->start();
    m_started = true;
    lang::Ptr<pf::DeviceID> device(new pf::DeviceID());
    const std::map<std::string, std::string> ids = device->getPlatformIds();
    if (!ids.empty())
        lang::analytics::logEvent("PlatformIDs", ids);
}

void SessionManager::stop()
{
    if (!m_started)
        return;
    lang::analytics::removeListener(m_listener.get());
    m_dispatcher->stop();
    m_started = false;
}

} // namespace analytics

class Analytics::Impl
{
public:
    Impl(std::shared_ptr<IdentitySessionBase> session, const analytics::ServiceOptions& options)
        : m_sessionManager(std::move(session), options), m_newSessionAfterMs(options.newSessionAfterMs)
    {
        m_sessionManager.start();
        startSession();
        lang::analytics::logEvent("App Comes Foreground", {});
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        m_suspendLink =
            processor.doListen(core::backgroundEvent(), std::function<void()>([this] { onSuspend(); }), true);
        m_resumeLink =
            processor.doListen(core::foregroundEvent(), std::function<void()>([this] { onResume(); }), true);
    }

    void startSession()
    {
        {
            util::RegistryAccessor access;
            util::JSON& root = access.registry();
            if (root.type() == util::JSON::Type::Object)
                if (const util::JSON* entry = root.tryGet(sessionCounterKey()))
                {
                    entry->checkType(util::JSON::Type::Number);
                    m_sessionCounter = int32_t(uint32_t(entry->getInt()) + 1u);
                }
        }
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_sessionCounter);
        lang::analytics::logEvent("session_started", {{"session_id", text}});
    }

    void saveSessionCounter()
    {
        util::RegistryAccessor access;
        access.registry()[sessionCounterKey()] = util::JSON(m_sessionCounter);
    }

    void onSuspend()
    {
        saveSessionCounter();
        lang::analytics::logEvent("App Goes Background", {});
        m_sessionManager.stop();
        m_resumeDeadline = lang::uptimeMillis() + m_newSessionAfterMs;
        m_inBackground = true;
    }

    void onResume()
    {
        if (!m_inBackground)
            return;
        m_sessionManager.start();
        lang::analytics::logEvent("App Comes Foreground", {});
        if (lang::uptimeMillis() >= m_resumeDeadline)
        {
            m_inBackground = false;
            startSession();
        }
    }

    uint64_t dispatchPasses() { return m_sessionManager.getDispatcher().getPassCount(); }

    // The lifecycle events stop reaching this object here, on the thread that dispatches them; the rest
    // of the teardown (the dispatcher's last save and the end of its thread) runs on a thread of its own.
    void deleteLater()
    {
        m_suspendLink->detach();
        m_resumeLink->detach();
        {
            std::lock_guard<std::mutex> lock(pending().mutex);
            ++pending().count;
        }
        Impl* self = this;
        try
        {
            lang::Ptr<lang::Thread> thread(new lang::Thread(
                [self]
                {
                    delete self;
                    PendingDeletions& p = pending();
                    std::lock_guard<std::mutex> lock(p.mutex);
                    --p.count;
                    p.done.notify_all();
                },
                false));
        }
        catch (const std::exception&)
        {
            // No thread to be had: delete here.
            delete self;
            PendingDeletions& p = pending();
            std::lock_guard<std::mutex> lock(p.mutex);
            --p.count;
            p.done.notify_all();
        }
    }

private:
    analytics::SessionManager m_sessionManager;
    int32_t m_sessionCounter = 0;
    int64_t m_resumeDeadline = 0;
    bool m_inBackground = false;
    int64_t m_newSessionAfterMs;
    lang::Ptr<lang::event::Link> m_suspendLink;
    lang::Ptr<lang::event::Link> m_resumeLink;
};

const std::string& Analytics::sessionCounterKey()
{
    static const std::string key = std::string("Analytics::Impl") + "." + "session_id";
    return key;
}

Analytics::Analytics(std::shared_ptr<IdentitySessionBase> session, const analytics::ServiceOptions& options)
{
    installDeletionWaits();
    m_impl = new Impl(std::move(session), options);
}

Analytics::~Analytics()
{
    m_impl->deleteLater();
}

void Analytics::log(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    lang::analytics::logEvent(name, parameters);
}

void Analytics::log(const std::string& name)
{
    lang::analytics::logEvent(name, {});
}

uint64_t Analytics::dispatchPasses() const
{
    return m_impl->dispatchPasses();
}

int Analytics::pendingDeletions()
{
    std::lock_guard<std::mutex> lock(pending().mutex);
    return pending().count;
}

bool Analytics::waitForPendingDeletions(int limitMs)
{
    return awaitDeletions(limitMs);
}

} // namespace hxn
