/*
 * Resumes POSIX semaphore waits that signals interrupt, and puts an atomic count in front of such
 * a semaphore. In CappedSemaphore, Wait sleeps only when it finds no wake-up left, and Signal
 * posts only for sleepers.
 */
#include "engine/core/threads/Semaphore.h"

#include "engine/core/threads/AtomicOps.h"

#include <errno.h>

#include <climits>

Semaphore::Semaphore()
{
    sem_init(&m_Semaphore, 0, 0);
}
Semaphore::~Semaphore()
{
    sem_destroy(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) == -1 && errno == EINTR)
    {
    }
}

bool Semaphore::TryWaitForSignal()
{
    for (;;)
    {
        if (sem_trywait(&m_Semaphore) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

// No thread may be waiting here: POSIX leaves destroying a semaphore with waiters undefined.
void Semaphore::Reset()
{
    sem_destroy(&m_Semaphore);
    sem_init(&m_Semaphore, 0, 0);
}

void CappedSemaphore::Signal(int32_t n)
{
    AtomicFullBarrier();
    int32_t count = AtomicLoad(&m_Count);
    int32_t target;
    for (;;)
    {
        // With count -1, n 3 and cap 1, the sum 2 is cut to 1 and one sleeper is released.
        const int64_t wanted = (int64_t)count + n;
        target = (int32_t)(wanted < m_Cap ? wanted : m_Cap);
        if (target <= count)
            return;
        if (__atomic_compare_exchange_n(&m_Count, &count, target, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            break;
    }
    // One platform signal per sleeping waiter released.
    for (int32_t v = count; v < target && v < 0; ++v)
        m_Semaphore.Signal();
}

void CappedSemaphore::Wait()
{
    int32_t count = AtomicLoad(&m_Count);
    for (;;)
    {
        if (count == INT_MIN + 1)
            return;
        if (__atomic_compare_exchange_n(&m_Count, &count, count - 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            break;
    }
    // count is the value before the decrement: 1 takes the last wake-up, 0 sleeps.
    if (count <= 0)
        m_Semaphore.WaitForSignal();
    AtomicFullBarrier();
}
