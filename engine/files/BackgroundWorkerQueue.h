#pragma once
// BackgroundWorkerQueue: a second job queue for background work, with one low-priority "BackgroundWorker"
// thread per processor core, and a list of callbacks to run on the main thread. Created, and thereby
// started, on first use; destroyed by the static callback list's shut-down pass.
#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/DynamicArray.h"

#include <cstdint>

class JobQueue;

class BackgroundWorkerQueue
{
public:
    typedef void (*MainThreadCallback)(void* userData);

    BackgroundWorkerQueue();
    ~BackgroundWorkerQueue();
    BackgroundWorkerQueue(const BackgroundWorkerQueue&) = delete;
    BackgroundWorkerQueue& operator=(const BackgroundWorkerQueue&) = delete;

    // The process-wide object, created on first use.
    static BackgroundWorkerQueue& Get();
    // The object when it exists; null before the first Get and after shut-down.
    static BackgroundWorkerQueue* GetIfExists();
    // Destroys the process-wide object (shut-down and tests).
    static void DestroyInstance();

    // Starts the queue; false when it already runs.
    bool Start();
    // Stops the workers and deletes the queue; jobs not yet started still complete their fences.
    void Stop();
    bool IsStarted() const { return m_Started; }
    JobQueue* GetJobQueue() const { return m_JobQueue; }

    void AddMainThreadCallback(MainThreadCallback callback, void* userData);
    // Runs, on the calling (main) thread, the callbacks added so far; those added meanwhile wait for the
    // next call.
    void ExecuteMainThreadCallbacks();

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
