#pragma once
// The process-wide holder of the background workers ("Background Workers") and of a list of jobs for
// the main thread, which the player loop runs once per frame.
#include <cstdint>

#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/DynamicArray.h"

class JobQueue;

class BackgroundJobQueue
{
public:
    typedef void (*MainThreadJobFunction)(void* userData);

    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // The process-wide instance, created on first call.
    static BackgroundJobQueue& Get();

    // Creates and starts one worker per processor when none exist; answers whether it did.
    bool CreateWorkers();
    // The player loop's step: runs the jobs queued so far, in order, outside the lock. Nothing runs
    // before the workers exist.
    void ExecuteMainThreadJobs();
    // Shuts the workers down and waits for their threads.
    void StopWorkers();

    // Appends a job for the main thread (jobs queued while the list runs wait for the next frame).
    void QueueMainThreadJob(MainThreadJobFunction function, void* userData);

    JobQueue* GetWorkers() const { return m_Workers; }
    bool AreWorkersCreated() const { return m_WorkersCreated; }
    size_t GetPendingMainThreadJobCount();

private:
    struct MainThreadJob
    {
        MainThreadJobFunction function;
        void* userData;
    };

    JobQueue* m_Workers;
    dynamic_array<MainThreadJob> m_MainThreadJobs;
    Mutex m_Lock;
    bool m_WorkersCreated;
};
