#pragma once
// A small lock for critical sections of a few dozen instructions that never re-enter or call out
// (the default heap's pointer table and counters): spins briefly, then yields the processor.
#include <sched.h>

#include <atomic>

class MemorySpinLock
{
public:
    void Lock()
    {
        for (;;)
        {
            if (!m_Locked.exchange(true, std::memory_order_acquire))
                return;
            int spins = 0;
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins < 64)
                    __builtin_ia32_pause();
                else
                {
                    sched_yield();
                    spins = 0;
                }
            }
        }
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_Locked{false};
};

class MemorySpinLockScope
{
public:
    explicit MemorySpinLockScope(MemorySpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~MemorySpinLockScope() { m_Lock.Unlock(); }
    MemorySpinLockScope(const MemorySpinLockScope&) = delete;
    MemorySpinLockScope& operator=(const MemorySpinLockScope&) = delete;

private:
    MemorySpinLock& m_Lock;
};
