/*
 * Implements a sticky flag that threads can sleep on, built from a pthread mutex, a condition
 * variable and an atomic flag in one heap block. Setting the flag wakes all sleepers and lets
 * later waits return at once, until a reset clears it; waiting does not consume it. Construction
 * failures throw, whereas a failed lock or wait is logged and aborts the process.
 */
#include "Vortel/modules/lang/Signal.h"

#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <pthread.h>

namespace lang
{

// The flag is written under the mutex once constructed, but is atomic so that isSet and the first
// check of both waits can read it without locking.
struct Signal::Block
{
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    std::atomic<bool> flag;
};

namespace
{

void lockOrDie(pthread_mutex_t* mutex, const char* operation)
{
    const int rc = pthread_mutex_lock(mutex);
    if (rc != 0)
    {
        log::print("lang::Signal", __FILE__, "Lock", __LINE__, log::ERROR, "%s: pthread_mutex_lock: %d",
                   operation, rc);
        std::abort();
    }
}

timespec monotonicNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

int64_t monotonicMillis()
{
    const timespec ts = monotonicNow();
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

Signal::Signal(bool initiallySet) : m_block(new Block)
{
    // Relaxed is enough here, as no other thread can know the block yet.
    m_block->flag.store(initiallySet, std::memory_order_relaxed);
    int rc = pthread_mutex_init(&m_block->mutex, nullptr);
    if (rc != 0)
    {
        delete m_block;
        throw Exception(Format("lang::Signal: pthread_mutex_init: {0}", rc));
    }
    pthread_condattr_t attributes;
    rc = pthread_condattr_init(&attributes);
    if (rc != 0)
    {
        // The destructor does not run when a constructor throws, so each failure path undoes
        // exactly what was set up before it.
        pthread_mutex_destroy(&m_block->mutex);
        delete m_block;
        throw Exception(Format("lang::Signal: pthread_condattr_init: {0}", rc));
    }
    // Timed waits measure on the monotonic clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    rc = pthread_cond_init(&m_block->cond, &attributes);
    pthread_condattr_destroy(&attributes);
    if (rc != 0)
    {
        pthread_mutex_destroy(&m_block->mutex);
        delete m_block;
        throw Exception(Format("lang::Signal: pthread_cond_init: {0}", rc));
    }
}

Signal::~Signal()
{
    pthread_cond_destroy(&m_block->cond);
    pthread_mutex_destroy(&m_block->mutex);
    delete m_block;
}

void Signal::set()
{
    lockOrDie(&m_block->mutex, "set");
    // Storing under the mutex closes the gap between a waiter's check of the flag and its sleep;
    // otherwise the broadcast could fall in between and be missed.
    m_block->flag.store(true, std::memory_order_release);
    pthread_cond_broadcast(&m_block->cond);
    pthread_mutex_unlock(&m_block->mutex);
}

void Signal::reset()
{
    lockOrDie(&m_block->mutex, "reset");
    m_block->flag.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_block->mutex);
}

bool Signal::isSet() const noexcept
{
    return m_block->flag.load(std::memory_order_acquire);
}

void Signal::wait()
{
    if (m_block->flag.load(std::memory_order_acquire))
        return;
    lockOrDie(&m_block->mutex, "wait");
    // The loop absorbs spurious wake-ups, and also a reset that clears the flag before the woken
    // thread gets the mutex back.
    while (!m_block->flag.load(std::memory_order_acquire))
    {
        const int rc = pthread_cond_wait(&m_block->cond, &m_block->mutex);
        if (rc != 0)
        {
            log::print("lang::Signal", __FILE__, "wait", __LINE__, log::ERROR, "wait: pthread_cond_wait: %d",
                       rc);
            std::abort();
        }
    }
    pthread_mutex_unlock(&m_block->mutex);
}

bool Signal::wait(uint32_t timeoutMillis)
{
    if (m_block->flag.load(std::memory_order_acquire))
        return true;
    // Taken before locking, so time spent blocked on the mutex counts against the time-out.
    const int64_t start = monotonicMillis();
    lockOrDie(&m_block->mutex, "wait(timeout)");
    for (;;)
    {
        if (m_block->flag.load(std::memory_order_acquire))
        {
            pthread_mutex_unlock(&m_block->mutex);
            return true;
        }
        // The remaining span: the time-out minus what has passed since the start (zero once it is over),
        // so spurious wake-ups shorten the wait instead of restarting it.
        const int64_t elapsed = monotonicMillis() - start;
        const int64_t remaining = elapsed >= int64_t(timeoutMillis) ? 0 : int64_t(timeoutMillis) - elapsed;
        timespec deadline = monotonicNow();
        deadline.tv_sec += time_t(remaining / 1000);
        deadline.tv_nsec += long(remaining % 1000) * 1000000L;
        // Carries into the seconds, as tv_nsec must stay below one billion: with 2500 ms remaining
        // and tv_nsec at 700000000, the sum 1200000000 becomes 3 added seconds and 200000000.
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        const int rc = pthread_cond_timedwait(&m_block->cond, &m_block->mutex, &deadline);
        if (rc == ETIMEDOUT)
        {
            // The mutex is held again after a time-out, and a set may have come in just before
            // that, so the flag decides the result.
            const bool signalled = m_block->flag.load(std::memory_order_acquire);
            pthread_mutex_unlock(&m_block->mutex);
            return signalled;
        }
        if (rc != 0)
        {
            log::print("lang::Signal", __FILE__, "wait", __LINE__, log::ERROR,
                       "wait(timeout): pthread_cond_wait: %d", rc);
            std::abort();
        }
    }
}

} // namespace lang
