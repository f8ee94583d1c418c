#pragma once
// BackgroundWorkerQueue: the one background job queue ("Background Workers"), with one low-priority
// "BackgroundWorker" thread per processor core, and a list of jobs to run on the main thread. The
// process-wide object is created, and thereby started, on first use and destroyed by the static
// callback list's shut-down pass. BackgroundJobQueue is the same queue under the name the player
// loop and the graphics start-up use.
#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class JobQueue;

class BackgroundWorkerQueue
{
public:
    typedef void (*MainThreadCallback)(void* userData);
    typedef MainThreadCallback MainThreadJobFunction;

    // start false: the workers wait for Start / CreateWorkers.
    explicit BackgroundWorkerQueue(bool start = true);
    ~BackgroundWorkerQueue();
    BackgroundWorkerQueue(const BackgroundWorkerQueue&) = delete;
    BackgroundWorkerQueue& operator=(const BackgroundWorkerQueue&) = delete;

    // The process-wide object, created (and started) on first use.
    static BackgroundWorkerQueue& Get();
    // The object when it exists; null before the first Get and after shut-down.
    static BackgroundWorkerQueue* GetIfExists();
    // Destroys the process-wide object (shut-down and tests).
    static void DestroyInstance();

    // Starts the workers; false when they already run.
    bool Start();
    bool CreateWorkers() { return Start(); }
    // Stops the workers and deletes their queue; jobs not yet started still complete their fences.
    void Stop();
    void StopWorkers() { Stop(); }
    bool IsStarted() const { return m_Started; }
    bool AreWorkersCreated() const { return m_Started; }
    JobQueue* GetJobQueue() const { return m_JobQueue; }
    JobQueue* GetWorkers() const { return m_JobQueue; }

    // Appends a job for the main thread (jobs added while the list runs wait for the next call).
    void AddMainThreadCallback(MainThreadCallback callback, void* userData);
    void QueueMainThreadJob(MainThreadJobFunction function, void* userData)
    {
        AddMainThreadCallback(function, userData);
    }
    // Runs, on the calling (main) thread and outside the lock, the jobs added so far, in order.
    // While the workers are not running nothing runs and the jobs are kept.
    void ExecuteMainThreadCallbacks();
    void ExecuteMainThreadJobs() { ExecuteMainThreadCallbacks(); }
    size_t GetPendingMainThreadJobCount();

private:
    struct CallbackEntry
    {
        MainThreadCallback callback;
        void* userData;
    };

    JobQueue* m_JobQueue;
    dynamic_array<CallbackEntry> m_MainThreadCallbacks;
    Mutex m_MainThreadCallbacksMutex;
    bool m_Started;
};

typedef BackgroundWorkerQueue BackgroundJobQueue;
