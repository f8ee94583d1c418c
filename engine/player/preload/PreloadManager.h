#pragma once
// The preload manager: one background thread ("TorvoPreload") that performs queued load operations
// (scene loads, unloads of unused assets, asset-bundle loads) and a per-frame integration step on the
// main thread that finishes them within a time budget. The mutex guards only the two operation
// arrays; an operation's state is published with a barrier.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "engine/player/AsyncOperation.h"

// Base of every queued operation: state 0 queued, 1 performed, 2 done.
class PreloadManagerOperation : public AsyncOperation
{
public:
    explicit PreloadManagerOperation(MemoryLabel label = kMemDefault) : AsyncOperation(label) {}

    bool IsDone() override { return GetState() == kDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // The work on the preload thread.
    virtual void Perform() = 0;
    // Main-thread work in slices; true: ready for the final integration.
    virtual bool IntegrateTimeSliced(int32_t /*milliseconds*/) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False: the preload thread waits until this operation has been integrated.
    virtual bool CanContinueWithoutIntegration() { return true; }

    enum : int32_t
    {
        kQueued = 0,
        kPerformed = 1,
        kDone = 2,
    };
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(int32_t state)
    {
        AtomicFullBarrier();
        m_State.store(state, std::memory_order_release);
    }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    std::atomic<float>& GetProgressField() { return m_Progress; }

    // Set while the manager stops: integration must not wait for anything that may never finish.
    void SetStopping() { m_Stopping.store(true, std::memory_order_release); }
    bool IsStopping() const { return m_Stopping.load(std::memory_order_acquire); }

protected:
    ~PreloadManagerOperation() override {}

private:
    std::atomic<int32_t> m_State{kQueued};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Stopping{false};
};

// Constructs an operation with the memory label its last Release frees it with.
template <class T, class... Args> T* NewPreloadOperation(MemoryLabel label, Args&&... args)
{
    void* memory = TORVO_MALLOC_ALIGNED(label, sizeof(T), alignof(T));
    return new (memory) T(label, static_cast<Args&&>(args)...);
}

class PreloadManager
{
public:
    // Flags of IntegrateStep.
    enum : uint32_t
    {
        kStoppingStep = 1,          // never starts the thread; integrates regardless of scene activation
        kIgnoreSceneActivation = 2, // integrates regardless of scene activation
    };
    static constexpr uint32_t kThreadTempAllocatorSize = 0x40000;
    static constexpr uint32_t kThreadStackSize = 0x20000;

    PreloadManager();
    // Stops first (see Stop).
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference and queues the operation.
    void QueueOperation(PreloadManagerOperation* operation);
    // The player loop's once-per-frame call.
    void UpdatePreloadingFrame();
    // One main-thread step; true when an operation was finished.
    bool IntegrateStep(uint32_t flags, int32_t milliseconds);
    // Runs until nothing is queued or awaiting integration.
    void CompleteAllOperations();
    bool HasPendingOperations();
    // Ends the thread: operations taken by the thread are finished, those still queued are released
    // without their completion callback.
    void Stop();

    // The integration budget in milliseconds at the thread's priority: 2, 4, 10, 4, 50; 4 above.
    static int32_t GetBudgetForPriority(int32_t priority);
    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    const char* GetThreadName() const { return m_Thread.GetName(); }

private:
    static void* ThreadEntry(void* self);
    void Run();
    void StartThreadIfNeeded(uint32_t flags);
    PreloadManagerOperation* TakeNextOperation();
    void CompleteQueuedOperations();

    Thread m_Thread;
    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationSemaphore;
    Mutex m_Mutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_IntegrationList;
    std::atomic<bool> m_QuitRequested{false};
    bool m_ThreadStarted = false;
};

// The one preload manager, created on first use (main thread only).
PreloadManager& GetPreloadManager();
// Null before the first GetPreloadManager and after ReleasePreloadManager.
PreloadManager* GetPreloadManagerPtr();
// Stops the manager when it exists (the player's quit preparation).
void StopPreloadManager();
// Whole loads (off by default): each frame's integration step finishes every operation queued before
// it (but one whose scene may not activate yet), so a load ends in the frame after it was asked for,
// however fast this machine reads. A run on a virtual clock sets it before the player starts: its frames
// do not follow the wall clock, and a load that ended whenever the thread happened to finish would put
// the frames after it out of step with the fixed steps from run to run.
void SetPreloadWholeLoadsEachFrame(bool whole);
// Destroys the manager when it exists.
void ReleasePreloadManager();
