/*
 * Runs background jobs on a pool of low-priority worker threads and collects callbacks that the
 * main thread runs later. Start builds the job queue and Stop tears it down, after which the
 * object can be started again. Callbacks can be added from other threads under a mutex, and they
 * stay listed until ExecuteMainThreadCallbacks is called while the workers are started.
 */
#include "engine/files/BackgroundWorkerQueue.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/RegisteredStatic.h"

namespace
{
constexpr uint64_t kBackgroundWorkerStackSize = 32768;
constexpr uint32_t kBackgroundQueueOptions = 2;

RegisteredStatic<BackgroundWorkerQueue> s_BackgroundWorkerQueue(kMemJobScheduler, 16, "BackgroundWorkerQueue",
                                                                "Files", kRegisteredStaticCreateOnFirstUse,
                                                                0);
} // namespace

BackgroundWorkerQueue::BackgroundWorkerQueue(bool start)
    : m_JobQueue(nullptr), m_MainThreadCallbacks(kMemDynamicArray), m_Started(false)
{
    if (start)
        Start();
}

BackgroundWorkerQueue::~BackgroundWorkerQueue()
{
    Stop();
}

BackgroundWorkerQueue& BackgroundWorkerQueue::Get()
{
    return *s_BackgroundWorkerQueue.Get();
}

BackgroundWorkerQueue* BackgroundWorkerQueue::GetIfExists()
{
    return s_BackgroundWorkerQueue.GetIfExists();
}

void BackgroundWorkerQueue::DestroyInstance()
{
    s_BackgroundWorkerQueue.Destroy();
}

bool BackgroundWorkerQueue::Start()
{
    if (m_Started)
        return false;
    // A processor count below 1 is raised to 1, so the queue has at least one worker to take its
    // jobs.
    int32_t workers = GetProcessorCount();
    if (workers < 1)
        workers = 1;
    m_JobQueue = LabeledNew<JobQueue>(kMemJobScheduler, (uint32_t)workers, kBackgroundWorkerStackSize, -1,
                                      kBackgroundQueueOptions, "Background Workers", "BackgroundWorker");
    m_JobQueue->SetWorkerPriority(kLowestPriority);
    m_Started = true;
    return true;
}

void BackgroundWorkerQueue::Stop()
{
    // The null test makes a second call harmless, such as the destructor running after an explicit
    // Stop.
    if (m_JobQueue == nullptr)
        return;
    m_JobQueue->Shutdown(1);
    LabeledDelete(m_JobQueue, kMemJobScheduler);
    m_JobQueue = nullptr;
    m_Started = false;
}

void BackgroundWorkerQueue::AddMainThreadCallback(MainThreadCallback callback, void* userData)
{
    ScopedMutexLock lock(m_MainThreadCallbacksMutex);
    m_MainThreadCallbacks.push_back(CallbackEntry{callback, userData});
}

void BackgroundWorkerQueue::ExecuteMainThreadCallbacks()
{
    if (!m_Started)
        return;
    // Swapping the list out keeps the lock short and lets a callback add another without blocking
    // on this mutex. With A and B listed and A adding C, this call runs A and B, and C waits for
    // the next call.
    dynamic_array<CallbackEntry> callbacks(kMemDynamicArray);
    {
        ScopedMutexLock lock(m_MainThreadCallbacksMutex);
        callbacks.swap(m_MainThreadCallbacks);
    }
    for (size_t i = 0; i < callbacks.size(); ++i)
    {
        if (callbacks[i].callback != nullptr)
            callbacks[i].callback(callbacks[i].userData);
    }
}

size_t BackgroundWorkerQueue::GetPendingMainThreadJobCount()
{
    ScopedMutexLock lock(m_MainThreadCallbacksMutex);
    return m_MainThreadCallbacks.size();
}
