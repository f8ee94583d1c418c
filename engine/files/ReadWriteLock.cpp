/*
 * Keeps the two reader counts and the writer count in one word, so that each lock or unlock
 * decides by the single old value its atomic step replaced. A thread that must wait sleeps on a
 * semaphore; on waking it holds the lock and leaves the word alone.
 */
#include "engine/files/ReadWriteLock.h"

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = old;
        if (Writers(old) == 0)
            next += 1;
        else
            next += 1ull << kWaitingShift;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (Writers(old) != 0)
        m_ReaderSemaphore.WaitForSignal();
}

// Every read-modify-write both acquires and releases: a reader that leaves must pass on what earlier
// readers did to the writer the last reader wakes.
void ReadWriteLock::ReadUnlock()
{
    const uint64_t old = m_State.fetch_sub(1, std::memory_order_acq_rel);
    // The last reader out wakes one waiting writer; later readers have queued behind it.
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const uint64_t old = m_State.fetch_add(1ull << kWriterShift, std::memory_order_acq_rel);
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        m_WriterSemaphore.WaitForSignal();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint32_t released;
    do
    {
        next = old - (1ull << kWriterShift);
        released = WaitingReaders(old);
        // The waiting count becomes the active count: 2 writers and 3 waiting readers turn into 1
        // writer and 3 active readers, and the last of those wakes the writer.
        if (released != 0)
            next = (next & ~((kCountMask << kWaitingShift) | kCountMask)) | released;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (released != 0)
    {
        for (uint32_t i = 0; i < released; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(old) > 1)
        m_WriterSemaphore.Signal();
}
