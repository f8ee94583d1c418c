#include "engine/core/threads/SystemInfo.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace
{
// The processors this process may run on (its affinity mask: a player started on two cores of a larger
// machine has two), else the machine's online processors.
int32_t SystemProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return (int32_t)CPU_COUNT(&set);
    return (int32_t)sysconf(_SC_NPROCESSORS_ONLN);
}

// Monotonic clock ticks are nanoseconds on this platform.
MonotonicTimeBase SystemTimeBase()
{
    return MonotonicTimeBase{1, 1};
}

std::atomic<ProcessorCountQuery> s_ProcessorCountQuery{SystemProcessorCount};
std::atomic<int32_t> s_ProcessorCount{0};

std::atomic<MonotonicTimeBaseQuery> s_TimeBaseQuery{SystemTimeBase};
// numerator in the high half, denominator in the low half; valid when s_TimeBaseRead is set.
std::atomic<uint64_t> s_TimeBase{0};
std::atomic<bool> s_TimeBaseRead{false};
} // namespace

int32_t GetProcessorCount()
{
    const int32_t cached = s_ProcessorCount.load(std::memory_order_acquire);
    if (cached > 0)
        return cached;
    const int32_t count = s_ProcessorCountQuery.load(std::memory_order_acquire)();
    if (count <= 0)
        return 1;
    s_ProcessorCount.store(count, std::memory_order_release);
    return count;
}

void SetProcessorCountQuery(ProcessorCountQuery query)
{
    s_ProcessorCountQuery.store(query ? query : SystemProcessorCount, std::memory_order_release);
    s_ProcessorCount.store(0, std::memory_order_release);
}

uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

uint64_t MachTicksToNanoseconds(uint64_t ticks)
{
    if (!s_TimeBaseRead.load(std::memory_order_acquire))
    {
        const MonotonicTimeBase base = s_TimeBaseQuery.load(std::memory_order_acquire)();
        s_TimeBase.store(((uint64_t)base.numerator << 32) | base.denominator, std::memory_order_relaxed);
        s_TimeBaseRead.store(true, std::memory_order_release);
    }
    const uint64_t base = s_TimeBase.load(std::memory_order_relaxed);
    const uint32_t numerator = (uint32_t)(base >> 32);
    const uint32_t denominator = (uint32_t)base;
    if (denominator == 0)
        return 0;
    // The product is formed in 128 bits so large tick counts do not overflow.
    return (uint64_t)((unsigned __int128)ticks * numerator / denominator);
}

void SetMonotonicTimeBaseQuery(MonotonicTimeBaseQuery query)
{
    s_TimeBaseQuery.store(query ? query : SystemTimeBase, std::memory_order_release);
    s_TimeBaseRead.store(false, std::memory_order_release);
}
