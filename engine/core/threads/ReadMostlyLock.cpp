/*
 * Lets a change in only once the announced reads have ended: the mutex keeps other changes out,
 * and m_Changing sends new reads to it.
 */
#include "engine/core/threads/ReadMostlyLock.h"

#include <sched.h>

void ReadMostlyLock::BeginChange()
{
    if (m_Depth++ != 0)
        return;
    // Sequentially consistent, as in Read: either the read sees this flag or the loop below sees
    // its count.
    m_Changing.store(true, std::memory_order_seq_cst);
    // Reads are short: spin, then give the processor up while one is descheduled.
    for (int32_t spins = 0; m_Readers.load(std::memory_order_seq_cst) != 0; ++spins)
    {
        if (spins < 64)
            __builtin_ia32_pause();
        else
            sched_yield();
    }
}

void ReadMostlyLock::Lock()
{
    m_Mutex.Lock();
    BeginChange();
}

bool ReadMostlyLock::TryLock()
{
    if (!m_Mutex.TryLock())
        return false;
    BeginChange();
    return true;
}

void ReadMostlyLock::Unlock()
{
    // Cleared while the mutex is still held, or it could erase the next holder's flag.
    if (--m_Depth == 0)
        m_Changing.store(false, std::memory_order_release);
    m_Mutex.Unlock();
}
