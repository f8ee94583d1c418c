#pragma once
// The engine's thread object and the identity of the calling thread.
#include "engine/core/threads/Mutex.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

using ThreadId = pthread_t;

// Scheduling priorities of engine threads; 2 is the priority the thread was created with.
enum ThreadPriority : int32_t
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighestPriority = 4,
};

// The calling thread and the process-wide main thread. The main thread is recorded by a static
// initialiser (the main thread runs them) and again at engine start-up; a query made before either
// records the calling thread, which during static initialisation can only be the main thread.
namespace CurrentThread
{
ThreadId GetID();
bool IsMainThread();
// Records the calling thread as the main thread.
void SetAsMainThread();
ThreadId GetMainThreadID();
} // namespace CurrentThread

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // The owner calls WaitForExit first; a thread still running is asked to quit and joined here.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; stackSize 0 uses the platform default. The processor mask is recorded only.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int32_t processorMask = -1);
    // Joins the thread; with requestQuit the quit flag is set first.
    void WaitForExit(bool requestQuit = false);
    void RequestQuit();
    void SignalQuit() { RequestQuit(); }
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // Safe from the thread itself while Run is still applying the stored priority: whichever comes
    // second wins, and both see the default priority Run read from the new thread.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority.load(std::memory_order_acquire); }

    // The engine name is kept whole; the platform name is cut to 15 characters.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    int32_t GetProcessorMask() const { return m_ProcessorMask; }
    ThreadId GetThreadId() const { return m_Thread; }

    static void Sleep(double seconds);
    static ThreadId GetCurrentThreadId() { return CurrentThread::GetID(); }
    static bool EqualsCurrentThreadID(ThreadId id) { return pthread_equal(id, pthread_self()) != 0; }
    static bool IsMainThread() { return CurrentThread::IsMainThread(); }

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority(int32_t priority);

    ThreadId m_Thread = 0;
    int32_t m_DefaultPriority = 0;
    int32_t m_ProcessorMask = -1;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    std::atomic<ThreadPriority> m_Priority{kNormalPriority};
    // Held by Run from the thread's creation until its stored priority is applied, and by SetPriority:
    // the default priority and the platform priority change under it.
    Mutex m_PriorityMutex;
    uint64_t m_TempAllocatorSize = 0x10000;
    const char* m_Name = nullptr;
};
