/*
 * Takes queued operations through their life: a preload thread performs them by priority, and the
 * main thread integrates them in the order they were taken. m_Mutex guards both lists,
 * m_QueueSemaphore wakes the thread for new work or a stop, and m_IntegrationSemaphore holds it
 * after an operation that must be integrated first. UpdatePreloadingFrame is the per-frame entry;
 * it spends a time budget or tries to finish all pending work, and both ways go through
 * IntegrateStep. Stop ends the thread and releases what was never performed.
 */
#include "engine/player/preload/PreloadManager.h"

#include <climits>
#include <new>
#include <sched.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/PreloadServices.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;
bool s_WholeLoadsEachFrame = false;

uint64_t NowNanoseconds()
{
    return MachTicksToNanoseconds(GetMonotonicTicks());
}
} // namespace

PreloadManager::PreloadManager()
{
    m_Thread.SetName("TorvoPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// Milliseconds per frame: priority 2 gives 10 and priority 4 gives 50, while a value outside 0 to
// 4 gives 4.
int32_t PreloadManager::GetBudgetForPriority(int32_t priority)
{
    static const int32_t kBudgets[] = {2, 4, 10, 4, 50};
    return priority >= 0 && priority <= 4 ? kBudgets[priority] : 4;
}

void PreloadManager::QueueOperation(PreloadManagerOperation* operation)
{
    // This reference belongs to the lists. IntegrateStep drops it, or Stop if the operation was
    // never taken.
    operation->AddRef();
    {
        ScopedMutexLock lock(m_Mutex);
        m_Queue.push_back(operation);
    }
    m_QueueSemaphore.Signal();
    // The thread starts with the first operation queued on the main thread, so the first load is
    // performed at once, as every later one is, and not only from the next integration step. A manager
    // that was stopped starts again with its next integration step, which orders what was queued
    // meanwhile by priority.
    if (CurrentThread::IsMainThread() && !m_QuitRequested.load(std::memory_order_acquire))
        StartThreadIfNeeded(0);
}

bool PreloadManager::HasPendingOperations()
{
    ScopedMutexLock lock(m_Mutex);
    return !m_Queue.empty() || !m_IntegrationList.empty();
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

// Moves the operation between the lists under one lock, so HasPendingOperations does not miss it,
// and before Perform, so the main thread can integrate objects while others are still being read.
// For priorities 0, 2, 2 the second is taken.
PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    ScopedMutexLock lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    // The highest priority wins; among equals the first queued.
    size_t best = 0;
    for (size_t i = 1; i < m_Queue.size(); ++i)
        if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
            best = i;
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + (ptrdiff_t)best);
    m_IntegrationList.push_back(operation);
    return operation;
}

void PreloadManager::Run()
{
    // The services are looked up at each use: their owner may replace them while the thread sleeps.
    GetPreloadServices().AttachThreadToScriptRuntime();
    for (;;)
    {
        m_QueueSemaphore.WaitForSignal();
        GetGlobalCallbacks().preloadThreadWake.Invoke();
        // Tested before an operation is taken, so queued ones stay in m_Queue for Stop to release.
        if (m_QuitRequested.load(std::memory_order_acquire))
            break;
        PreloadManagerOperation* operation = TakeNextOperation();
        if (operation == nullptr)
            continue;
        // Asked before kPerformed is set: from then on the main thread may integrate and release
        // the operation, so it must not be touched here again.
        const bool waitForIntegration = !operation->CanContinueWithoutIntegration();
        operation->Perform();
        operation->SetState(PreloadManagerOperation::kPerformed);
        if (waitForIntegration)
            m_IntegrationSemaphore.WaitForSignal();
        MemoryManager::EndFrameOfThisThread();
    }
    GetPreloadServices().DetachThreadFromScriptRuntime();
}

void PreloadManager::StartThreadIfNeeded(uint32_t flags)
{
    if ((flags & kStoppingStep) != 0 || m_Thread.IsRunning())
        return;
    {
        ScopedMutexLock lock(m_Mutex);
        if (m_Queue.empty())
            return;
    }
    // Left set by Stop, the flag would make the new thread quit at its first wake.
    m_QuitRequested.store(false, std::memory_order_release);
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, kThreadStackSize, 1);
    m_ThreadStarted = true;
}

// Works on the front operation only and returns true only when that one is finished and released.
bool PreloadManager::IntegrateStep(uint32_t flags, int32_t milliseconds)
{
    StartThreadIfNeeded(flags);

    PreloadServices& services = GetPreloadServices();
    int32_t timeSlice = 0;
    int32_t bufferSize = 0;
    services.GetAsyncUploadSettings(timeSlice, bufferSize);
    services.SetAsyncUploadSettings(timeSlice, bufferSize);
    // Runs even with no operation to integrate; a Perform on the preload thread can be waiting for
    // this generation.
    if (services.ProceduralIsBusy())
        services.ProceduralIntegrateMainThread(false);

    PreloadManagerOperation* operation = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        if (m_IntegrationList.empty())
            return false;
        operation = m_IntegrationList.front();
    }
    if ((flags & kStoppingStep) != 0)
        operation->SetStopping();

    // Read before the slice. If Perform ends while the slice runs, the queues may have been seen
    // empty too early, so the older state forces one more step.
    const int32_t state = operation->GetState();
    if (!operation->IntegrateTimeSliced(milliseconds))
        return false;
    if (state != PreloadManagerOperation::kPerformed)
        return false;
    if ((flags & (kStoppingStep | kIgnoreSceneActivation)) == 0 && !operation->GetAllowSceneActivation())
        return false;

    {
        ScopedMutexLock lock(m_Mutex);
        m_IntegrationList.erase(m_IntegrationList.begin());
    }
    operation->IntegrateMainThread();
    // Signalled after the integration, so the waiting preload thread cannot begin other work
    // during it.
    if (!operation->CanContinueWithoutIntegration())
        m_IntegrationSemaphore.Signal();
    operation->SetState(PreloadManagerOperation::kDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloadingFrame()
{
    bool mustComplete = false;
    {
        ScopedMutexLock lock(m_Mutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegrationList)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    // One such operation makes the whole backlog complete in this frame, not just itself.
    if (mustComplete)
    {
        CompleteAllOperations();
        return;
    }
    if (s_WholeLoadsEachFrame)
    {
        CompleteQueuedOperations();
        return;
    }
    const int32_t budget = GetBudgetForPriority(m_Thread.GetPriority());
    const uint64_t start = NowNanoseconds();
    int32_t remaining = budget;
    while (IntegrateStep(0, remaining))
    {
        // Whole elapsed milliseconds are subtracted: with a budget of 4, after 1.7 ms the next
        // step gets 3.
        remaining = budget - (int32_t)((NowNanoseconds() - start) / 1000000u);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::CompleteQueuedOperations()
{
    // An operation whose scene may not activate yet stays (the loop would never end); what was queued
    // behind it waits for it, as in the time-sliced step.
    for (;;)
    {
        PreloadManagerOperation* front = nullptr;
        {
            ScopedMutexLock lock(m_Mutex);
            if (m_Queue.empty() && m_IntegrationList.empty())
                return;
            if (!m_IntegrationList.empty())
                front = m_IntegrationList.front();
        }
        if (IntegrateStep(0, INT_MAX))
            continue;
        // A step that returned false has not released the front operation, so the pointer is still
        // valid.
        if (front != nullptr && front->GetState() == PreloadManagerOperation::kPerformed &&
            !front->GetAllowSceneActivation())
            return;
        sched_yield();
        Thread::Sleep(0.001);
    }
}

void PreloadManager::CompleteAllOperations()
{
    const ThreadPriority previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighestPriority);
    while (HasPendingOperations())
    {
        // Ignoring the activation setting keeps a scene that may not activate yet from holding
        // this loop forever.
        IntegrateStep(kIgnoreSceneActivation, INT_MAX);
        sched_yield();
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    m_QuitRequested.store(true, std::memory_order_release);
    AtomicFullBarrier();
    m_QueueSemaphore.Signal();
    for (;;)
    {
        bool integrating = false;
        {
            ScopedMutexLock lock(m_Mutex);
            integrating = !m_IntegrationList.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // The thread may be inside Perform or waiting for an integration, so steps go on until it
        // has ended and the list is empty.
        IntegrateStep(kStoppingStep, INT_MAX);
        Thread::Sleep(0.01);
    }
    if (m_ThreadStarted)
    {
        m_Thread.WaitForExit(true);
        m_ThreadStarted = false;
    }
    // Signals left by the operations dropped below would wake a later thread for nothing.
    m_QueueSemaphore.Reset();

    std::vector<PreloadManagerOperation*> queued;
    {
        ScopedMutexLock lock(m_Mutex);
        queued.swap(m_Queue);
    }
    for (PreloadManagerOperation* operation : queued)
    {
        // These were never performed, so their coroutine is cleaned up instead of invoked.
        operation->CleanupCoroutine();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
    {
        void* memory = TORVO_MALLOC_ALIGNED(kMemManager, sizeof(PreloadManager), alignof(PreloadManager));
        s_PreloadManager = new (memory) PreloadManager();
    }
    return *s_PreloadManager;
}

// Unlike GetPreloadManager this does not create the manager, so it can return null.
PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void SetPreloadWholeLoadsEachFrame(bool whole)
{
    s_WholeLoadsEachFrame = whole;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void ReleasePreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    PreloadManager* manager = s_PreloadManager;
    // Cleared before the destructor runs Stop, so GetPreloadManagerPtr does not hand out a manager
    // that is being destroyed.
    s_PreloadManager = nullptr;
    manager->~PreloadManager();
    TORVO_FREE(kMemManager, manager);
}
