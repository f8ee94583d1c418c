/*
 * Owns the background worker queue and a locked list of main-thread callbacks. CreateWorkers must
 * run before ExecuteMainThreadJobs does anything; callbacks queued earlier, or left over after
 * StopWorkers, stay in the list until workers exist again.
 */
#include "engine/objects/BackgroundJobQueue.h"

#include <new>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<BackgroundJobQueue> s_BackgroundJobQueue(kMemJobScheduler, 16, "BackgroundJobQueue",
                                                          "BaseObject", kRegisteredStaticCreateOnFirstUse, 0);
} // namespace

BackgroundJobQueue::BackgroundJobQueue()
    : m_Workers(nullptr), m_MainThreadJobs(kMemDynamicArray), m_WorkersCreated(false)
{
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    StopWorkers();
}

BackgroundJobQueue& BackgroundJobQueue::Get()
{
    return *s_BackgroundJobQueue.Get();
}

bool BackgroundJobQueue::CreateWorkers()
{
    if (m_Workers != nullptr)
        return false;
    const int32_t processors = GetProcessorCount();
    void* memory = TORVO_MALLOC_ALIGNED(kMemJobScheduler, sizeof(JobQueue), alignof(JobQueue));
    // A processor count of 0 or less still gives one worker.
    m_Workers = new (memory) JobQueue(static_cast<uint32_t>(processors > 0 ? processors : 1), 0x8000, -1, 0,
                                      "Background Workers", "BackgroundWorker");
    m_WorkersCreated = true;
    return true;
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    if (!m_WorkersCreated)
        return;
    dynamic_array<MainThreadJob> jobs(kMemDynamicArray);
    {
        // The lock is held just for the swap, so a running job can queue another: that one lands
        // in the emptied member list, not in the array being walked.
        ScopedMutexLock lock(m_Lock);
        if (!m_MainThreadJobs.empty())
            jobs.swap(m_MainThreadJobs);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].function(jobs[i].userData);
}

void BackgroundJobQueue::StopWorkers()
{
    if (m_Workers == nullptr)
        return;
    // Shutdown comes before the queue is destroyed. The destructor is called by hand because the
    // object was built with placement new in memory from TORVO_MALLOC_ALIGNED.
    m_Workers->Shutdown(1);
    m_Workers->~JobQueue();
    TORVO_FREE(kMemJobScheduler, m_Workers);
    m_Workers = nullptr;
    m_WorkersCreated = false;
}

void BackgroundJobQueue::QueueMainThreadJob(MainThreadJobFunction function, void* userData)
{
    ScopedMutexLock lock(m_Lock);
    m_MainThreadJobs.push_back(MainThreadJob{function, userData});
}

size_t BackgroundJobQueue::GetPendingMainThreadJobCount()
{
    ScopedMutexLock lock(m_Lock);
    return m_MainThreadJobs.size();
}
