#include "Nimbrel/source/core/Services.h"

#include "Nimbrel/source/core/AsyncHttpClient.h"
#include "Nimbrel/source/core/DefaultPaths.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/StdoutLogger.h"
#include "Vortel/modules/lang/Uptime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace hxn
{

namespace
{

std::atomic<int64_t> g_pumpClock{0};
std::unique_ptr<loggers::StdoutLogger> g_stdoutLogger;
// True while this thread is inside the game's log callback: records logged from there are dropped, as
// they would be formatted into the buffer holding the line being delivered.
thread_local bool t_inLogCallback = false;

VortelLogger*& gameLoggerSlot()
{
    static VortelLogger* logger = nullptr;
    return logger;
}

VortelLogger& gameLogger()
{
    VortelLogger*& slot = gameLoggerSlot();
    if (!slot)
    {
        static VortelLogger instance;
        slot = &instance;
    }
    return *slot;
}

} // namespace

const char* const Services::kProductionUrl = "https://api.tazel.example";
const char* const Services::kTestUrl = "https://api-test.tazel.example";
const char* const Services::kTestUrl2 = "https://api-test2.tazel.example";

void Services::initialize(const std::string& publisherName, const std::string& productName)
{
    initDefaultPaths({publisherName, productName, ""});
}

void Services::initializeWithPath(const std::string& absolutePath)
{
    initDefaultPaths({"", "", absolutePath});
}

void Services::setNetworkTimeout(int timeoutMs)
{
    core::AsyncHttpClient::setDefaultTimeout(timeoutMs);
}

float Services::pumpSeconds(int64_t previousMs, int64_t nowMs)
{
    float seconds = float(nowMs - previousMs) * 0.001f;
    if (seconds > 0.2f)
        seconds = 0.2f;
    if (!(seconds >= 0.0f))
        seconds = 0.0f;
    return seconds;
}

void Services::update()
{
    const int64_t now = lang::uptimeMillis();
    const float seconds = pumpSeconds(g_pumpClock.load(), now);
    lang::event::EventProcessor::updateDefault(seconds);
    g_pumpClock.store(now);
}

int64_t Services::getPumpClock()
{
    return g_pumpClock.load();
}

void Services::resetPumpClock()
{
    g_pumpClock.store(0);
}

bool Services::pumpUntil(const std::function<bool()>& predicate, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;)
    {
        update();
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Services::dispatchGlobalEvent()
{
    g_pumpClock.store(lang::uptimeMillis());
    lang::event::EventProcessor::getDefault().dispatch(core::foregroundEvent(), false);
}

void Services::dispatchBackgroundEvent()
{
    lang::event::EventProcessor::getDefault().dispatch(core::backgroundEvent(), false);
}

void Services::dispatchQuitEvent()
{
    lang::event::EventProcessor::getDefault().dispatch(core::quitEvent(), false);
}

void Services::setLogCallback(LogCallback callback)
{
    VortelLogger& logger = gameLogger();
    logger.setCallback(callback);
    lang::log::addListener(&logger);
}

void Services::enableStdoutLogging()
{
    if (!g_stdoutLogger)
        g_stdoutLogger = std::make_unique<loggers::StdoutLogger>();
}

void Services::disableStdoutLogging()
{
    g_stdoutLogger.reset();
}

bool Services::isStdoutLoggingEnabled()
{
    return g_stdoutLogger != nullptr;
}

VortelLogger::VortelLogger()
{
    lang::log::addListener(this);
}

VortelLogger::~VortelLogger()
{
    lang::log::removeListener(this);
    std::free(m_buffer);
    gameLoggerSlot() = nullptr;
}

void VortelLogger::setCallback(Services::LogCallback callback)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_callback = callback;
}

void VortelLogger::onRecord(const lang::log::Record& record)
{
    if (t_inLogCallback)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_callback)
        return;
    const char* level = lang::log::levelName(record.level);
    const size_t levelLength = std::strlen(level);
    uint64_t room;
    if (!record.file)
        room = record.message.size() + 3;
    else if (!record.tag.empty())
        room = record.tag.size() + levelLength + record.message.size() + 14;
    else
        room = record.message.size() + levelLength + 9;
    if (room > UINT32_MAX - 2)
        return;
    if (room > m_capacity)
    {
        std::free(m_buffer);
        m_buffer = static_cast<char*>(std::malloc(room + 2));
        if (!m_buffer)
        {
            m_capacity = 0;
            return;
        }
        m_capacity = uint32_t(room);
    }
    if (!record.file)
        std::snprintf(m_buffer, m_capacity, "%s\n", record.message.c_str());
    else if (!record.tag.empty())
        std::snprintf(m_buffer, m_capacity, "[%s] (%s): %s\n", level, record.tag.c_str(),
                      record.message.c_str());
    else
        std::snprintf(m_buffer, m_capacity, "[%s]: %s\n", level, record.message.c_str());
    t_inLogCallback = true;
    m_callback(m_buffer);
    t_inLogCallback = false;
}

} // namespace hxn
