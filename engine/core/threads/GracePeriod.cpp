#include "engine/core/threads/GracePeriod.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace grace_detail
{
constinit thread_local ReaderRecord* t_Reader = nullptr;
} // namespace grace_detail

namespace
{
using grace_detail::ReaderRecord;

// Every record ever made, never freed: a thread that ends gives its record back for the next one.
std::atomic<ReaderRecord*> s_Records{nullptr};
std::mutex s_RecordsMutex;
constinit thread_local bool t_Exiting = false;

// Gives the thread's record back when the thread ends.
struct ThreadExit
{
    ~ThreadExit()
    {
        t_Exiting = true;
        if (ReaderRecord* record = grace_detail::t_Reader)
        {
            grace_detail::t_Reader = nullptr;
            record->inUse.store(false, std::memory_order_release);
        }
    }
};

long Membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

// Registers the process for the expedited barrier once; false when the kernel refuses it.
bool BarrierAvailable()
{
    static const bool s_Available = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    return s_Available;
}
} // namespace

ReaderRecord* grace_detail::RegisterCurrentThread()
{
    if (t_Exiting)
        return nullptr;
    static thread_local ThreadExit s_ThreadExit;
    (void)s_ThreadExit;
    std::lock_guard<std::mutex> lock(s_RecordsMutex);
    ReaderRecord* record = s_Records.load(std::memory_order_relaxed);
    while (record != nullptr && record->inUse.load(std::memory_order_relaxed))
        record = record->next;
    if (record == nullptr)
    {
        record = new ReaderRecord();
        record->next = s_Records.load(std::memory_order_relaxed);
        s_Records.store(record, std::memory_order_release);
    }
    // A record given back holds an even count: no section of its former thread is under way.
    record->inUse.store(true, std::memory_order_relaxed);
    t_Reader = record;
    return record;
}

bool WaitForGracePeriod()
{
    if (!BarrierAvailable() || Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        return false;
    // After the barrier each section under way shows an odd count: wait for that count to move on.
    for (ReaderRecord* record = s_Records.load(std::memory_order_acquire); record != nullptr;
         record = record->next)
    {
        const uint32_t count = record->count.load(std::memory_order_acquire);
        if ((count & 1) == 0)
            continue;
        for (int32_t spins = 0; record->count.load(std::memory_order_acquire) == count; ++spins)
        {
            if (spins < 128)
                __builtin_ia32_pause();
            else
                sched_yield();
        }
    }
    return true;
}
