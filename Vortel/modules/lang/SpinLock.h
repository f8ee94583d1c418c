#pragma once
// A lock for short sections that never re-enter or call out (the event queue's lists as posts land):
// taking it free costs one atomic exchange and releasing it a plain store, against a mutex's two atomic
// operations. A waiter spins briefly, then yields the processor. Usable with std::lock_guard.
#include <sched.h>

#include <atomic>

namespace lang
{

class SpinLock
{
public:
    void lock() noexcept
    {
        while (m_locked.exchange(true, std::memory_order_acquire))
        {
            int spins = 0;
            while (m_locked.load(std::memory_order_relaxed))
            {
                if (++spins < 64)
                    pause();
                else
                {
                    sched_yield();
                    spins = 0;
                }
            }
        }
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<bool> m_locked{false};
};

} // namespace lang
