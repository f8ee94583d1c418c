#include "Nimbrel/source/core/ServerLogger.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/TestDevice.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <chrono>
#include <thread>

namespace hxn
{

namespace
{

constexpr float kFlushDelaySeconds = 5.0f;
constexpr size_t kBatchSize = 10;

// Set on the threads that do the logger's own work (its upload worker and its service thread): their
// records are never buffered, or every upload would log its way into the next one.
thread_local bool t_serverLoggerThread = false;

std::atomic<ServerLogger*> g_serverLogger{nullptr};

bool isOwnRequestMetrics(const lang::log::Record& record)
{
    return record.tag == "HTTP METRICS" && record.message.find("/test_devices/") != std::string::npos &&
           record.message.find("/logs ") != std::string::npos;
}

} // namespace

ServerLogger& ServerLogger::getInstance()
{
    static ServerLogger* instance = []
    {
        auto* logger = new ServerLogger; // kept until the process ends: records come until then
        g_serverLogger.store(logger, std::memory_order_release);
        return logger;
    }();
    return *instance;
}

bool ServerLogger::hasInstance() noexcept
{
    return g_serverLogger.load(std::memory_order_acquire) != nullptr;
}

ServerLogger::ServerLogger() : core::AsyncServiceBase(false), m_dispatcher(true, false, 1, 1)
{
    updateAcceptedLevel();
    lang::log::addListener(this);
}

ServerLogger::~ServerLogger()
{
    lang::log::removeListener(this);
    stopThread();
}

int ServerLogger::levelFromName(const std::string& name)
{
    if (name == "DEBUG")
        return lang::log::DEBUG;
    if (name == "INFO")
        return lang::log::INFO;
    if (name == "WARN")
        return lang::log::WARNING;
    if (name == "ERROR")
        return lang::log::ERROR;
    return 0;
}

const char* ServerLogger::nameOfLevel(int level)
{
    switch (level)
    {
    case lang::log::DEBUG:
        return "DEBUG";
    case lang::log::INFO:
        return "INFO";
    case lang::log::WARNING:
        return "WARN";
    case lang::log::ERROR:
        return "ERROR";
    default:
        return "OFF";
    }
}

void ServerLogger::armTimer()
{
    lang::event::EventProcessor::getDefault().enqueueToQueue(
        0, [this] { flush(true); }, kFlushDelaySeconds);
}

void ServerLogger::setup(std::weak_ptr<IdentitySessionBase> session, const std::string& levelName)
{
    std::lock_guard<std::recursive_mutex> lock(m_configMutex);
    m_session = std::move(session);
    if (m_session.lock())
        m_path = "test_devices/" + TestDevice::getDeviceCode() + "/logs";
    const int level = levelFromName(levelName);
    m_level.store(level, std::memory_order_release);
    if (!m_enabled.load() && level >= 1 && level <= 4 && !m_path.empty())
    {
        m_enabled.store(true, std::memory_order_release);
        armTimer();
    }
    updateAcceptedLevel();
}

void ServerLogger::updateAcceptedLevel()
{
    // Switched off, the logger takes no record, so printing formats nothing for it.
    setAcceptedLevel(m_enabled.load(std::memory_order_acquire) ? m_level.load(std::memory_order_acquire)
                                                               : -1);
}

void ServerLogger::detach(IdentitySessionBase* session)
{
    std::lock_guard<std::recursive_mutex> lock(m_configMutex);
    const std::shared_ptr<IdentitySessionBase> stored = m_session.lock();
    if (session == nullptr || !stored || stored->sessionIdentity() == session->sessionIdentity())
    {
        m_enabled.store(false, std::memory_order_release);
        m_session.reset();
        updateAcceptedLevel();
    }
}

void ServerLogger::onRecord(const lang::log::Record& record)
{
    log(record);
}

void ServerLogger::log(const lang::log::Record& record)
{
    if (record.level > m_level.load(std::memory_order_acquire) || !m_enabled.load(std::memory_order_acquire))
        return;
    if (t_serverLoggerThread || isOwnRequestMetrics(record))
        return;
    bool full = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_entriesMutex);
        if (m_entries.size() >= kMaxBufferedRecords)
        {
            ++m_droppedRecords;
            return;
        }
        if (m_entries.capacity() < kBatchSize)
            m_entries.reserve(kBatchSize);
        m_entries.push_back(Entry{record.message, record.time, record.tag, record.level});
        full = m_entries.size() >= kBatchSize && m_uploadsInFlight.load() < kMaxUploadsInFlight;
    }
    if (full)
        flush(false);
}

void ServerLogger::onUploadEnded()
{
    // A batch that waited for this upload leaves now.
    if (--m_uploadsInFlight < kMaxUploadsInFlight && m_enabled.load(std::memory_order_acquire) &&
        getBufferedCount() >= kBatchSize)
        flush(false);
}

void ServerLogger::flush(bool reschedule)
{
    std::vector<Entry> taken;
    {
        std::lock_guard<std::recursive_mutex> lock(m_entriesMutex);
        taken.swap(m_entries);
    }
    if (!taken.empty())
    {
        ++m_uploadsQueued;
        ++m_uploadsInFlight;
        auto batch = std::make_shared<std::vector<Entry>>(std::move(taken));
        auto slot = std::make_shared<UploadSlot>(this);
        m_dispatcher.dispatch(
            [this, reschedule, batch, slot]() mutable
            {
                t_serverLoggerThread = true;
                doFlush(reschedule, std::move(*batch), slot);
                slot.reset();
                --m_uploadsQueued;
            });
    }
    if (reschedule && m_enabled.load(std::memory_order_acquire))
        armTimer();
}

void ServerLogger::doFlush(bool /*reschedule*/, std::vector<Entry> entries,
                           const std::shared_ptr<UploadSlot>& slot)
{
    util::JSON::array_type logs;
    logs.reserve(entries.size());
    for (Entry& e : entries)
    {
        util::JSON entry(util::JSON::Type::Object);
        entry["message"] = util::JSON(std::move(e.message));
        entry["time"] = util::JSON(e.time);
        entry["tag"] = util::JSON(std::move(e.tag));
        entry["level"] = util::JSON(nameOfLevel(e.level));
        logs.push_back(std::move(entry));
    }
    util::JSON body(util::JSON::Type::Object);
    body["logs"] = util::JSON(std::move(logs));
    std::lock_guard<std::recursive_mutex> flushLock(m_flushMutex);
    std::lock_guard<std::recursive_mutex> configLock(m_configMutex);
    ServiceRequest request("session", "1", m_path, true);
    request.setBody(JsonBody(body));
    try
    {
        const std::shared_ptr<IdentitySessionBase> live = m_session.lock();
        if (!live)
            return;
        const std::weak_ptr<IdentitySessionBase> captured = live;
        sessionHttpPost(
            captured, request,
            [this, captured, slot](const net::HttpResponse&& response)
            {
                t_serverLoggerThread = true;
                if (response.statusCode >= 400)
                    if (const std::shared_ptr<IdentitySessionBase> still = captured.lock())
                        detach(still.get());
            },
            [slot](const net::HttpError&&) { t_serverLoggerThread = true; }, true);
    }
    catch (const Exception&)
    {
        if (const std::shared_ptr<IdentitySessionBase> live = m_session.lock())
            detach(live.get());
    }
}

std::string ServerLogger::getPath()
{
    std::lock_guard<std::recursive_mutex> lock(m_configMutex);
    return m_path;
}

int ServerLogger::getLevel()
{
    return m_level.load();
}

size_t ServerLogger::getBufferedCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_entriesMutex);
    return m_entries.size();
}

void ServerLogger::waitForUploads()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_uploadsQueued.load() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace hxn
