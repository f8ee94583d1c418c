#include "Vortel/modules/lang/Thread.h"

#include "Vortel/modules/lang/AutoreleasePool.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <pthread.h>

namespace lang
{

namespace
{

thread_local std::string t_threadName;
std::atomic<int64_t> g_uptimeOffset{0};

} // namespace

AutoreleasePool::~AutoreleasePool() = default;

int64_t uptimeMillis() noexcept
{
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + g_uptimeOffset.load(std::memory_order_relaxed);
}

void advanceUptime(int64_t millis) noexcept
{
    g_uptimeOffset.fetch_add(millis, std::memory_order_relaxed);
}

int64_t getUptimeOffset() noexcept
{
    return g_uptimeOffset.load(std::memory_order_relaxed);
}

void resetUptimeOffset() noexcept
{
    g_uptimeOffset.store(0, std::memory_order_relaxed);
}

void executeThread(const std::function<void()>& body)
{
    Ptr<AutoreleasePool> pool(new AutoreleasePool);
    try
    {
        body();
    }
    catch (const ThreadInterruptedException&)
    {
        // Ends the thread quietly.
    }
    catch (const std::exception& e)
    {
        log::print("", __FILE__, "executeThread", __LINE__, log::ERROR,
                   "Unhandled exception, terminating. Exception message: %s", e.what());
        std::fflush(stdout);
        std::terminate();
    }
    catch (...)
    {
        log::print("", __FILE__, "executeThread", __LINE__, log::ERROR, "Unhandled exception, terminating");
        std::fflush(stdout);
        std::terminate();
    }
}

Thread::Thread(std::function<void()> body, bool joinOnDestroy)
    : m_joinOnDestroy(joinOnDestroy), m_thread([body = std::move(body)] { executeThread(body); })
{
}

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself: when the last reference goes on the thread's own stack it is
    // detached instead.
    if (m_joinOnDestroy && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else
        m_thread.detach();
}

void Thread::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Thread::sleep(uint32_t millis)
{
    if (millis == 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

void Thread::setCurrentThreadName(const char* name)
{
    t_threadName = name ? name : "";
    char osName[16];
    std::snprintf(osName, sizeof osName, "%s", t_threadName.c_str());
    pthread_setname_np(pthread_self(), osName);
}

std::string Thread::getCurrentThreadName()
{
    return t_threadName;
}

} // namespace lang
