#include "engine/core/threads/Thread.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/internal/ThreadPriority.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <time.h>

#include <cmath>
#include <cstring>

namespace
{
// pthread_t is an integer on this platform; 0 never names a live thread.
std::atomic<pthread_t> s_MainThread{0};

// Records the main thread when the program's static initialisers run.
struct MainThreadRecorder
{
    MainThreadRecorder() { CurrentThread::SetAsMainThread(); }
} s_MainThreadRecorder;

typedef int (*SetNameFunction)(pthread_t, const char*);

void ApplyPlatformThreadName(const char* name)
{
    // Looked up at run time so platforms without the call still run; the OS limit is 15 characters.
    static SetNameFunction setName = (SetNameFunction)dlsym(RTLD_DEFAULT, "pthread_setname_np");
    if (setName == nullptr)
        return;
    char shortName[16];
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    setName(pthread_self(), shortName);
}
} // namespace

namespace CurrentThread
{
ThreadId GetID()
{
    return pthread_self();
}

ThreadId GetMainThreadID()
{
    pthread_t main = s_MainThread.load(std::memory_order_acquire);
    if (main == 0)
    {
        pthread_t self = pthread_self();
        if (s_MainThread.compare_exchange_strong(main, self, std::memory_order_acq_rel))
            return self;
    }
    return main;
}

bool IsMainThread()
{
    return pthread_equal(GetMainThreadID(), pthread_self()) != 0;
}

void SetAsMainThread()
{
    s_MainThread.store(pthread_self(), std::memory_order_release);
}
} // namespace CurrentThread

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_Thread != 0)
        WaitForExit(true);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    MemoryManager::AttachThread(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
        ApplyPlatformThreadName(thread->m_Name);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    thread->m_Running.store(false, std::memory_order_seq_cst);
    AtomicFullBarrier();
    MemoryManager::DetachThread();
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int32_t processorMask)
{
    m_QuitRequested.store(false, std::memory_order_relaxed);
    m_UserData = userData;
    m_EntryPoint = entry;
    m_Running.store(true, std::memory_order_release);
    m_ProcessorMask = processorMask;

    // A thread that sets its own priority at its start waits here until the stored one is applied.
    ScopedMutexLock lock(m_PriorityMutex);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize);
    pthread_create(&m_Thread, &attr, RunThreadWrapper, this);
    pthread_attr_destroy(&attr);

    int policy = 0;
    sched_param param{};
    pthread_getschedparam(m_Thread, &policy, &param);
    m_DefaultPriority = param.sched_priority;
    const ThreadPriority stored = GetPriority();
    if (stored != kNormalPriority)
        ApplyPriority(stored);
}

void Thread::WaitForExit(bool requestQuit)
{
    if (IsRunning() && requestQuit)
    {
        m_QuitRequested.store(true, std::memory_order_seq_cst);
        AtomicFullBarrier();
    }
    if (m_Thread != 0)
    {
        const bool self = pthread_equal(m_Thread, pthread_self()) != 0;
        if (self)
        {
            ReportLogEntry(Format("***Thread '%s' tried to join itself!***", m_Name ? m_Name : ""), 108,
                           kLogModeError);
        }
        // A thread cannot join itself: the platform answers EDEADLK, which is reported like any
        // failed join. Nobody else can join it now, so it releases its resources when it ends.
        void* result = nullptr;
        const int error = self ? EDEADLK : pthread_join(m_Thread, &result);
        if (error != 0)
            ReportLogEntry(Format("Error joining threads: %d", error), 115, kLogModeError);
        if (self)
            pthread_detach(m_Thread);
    }
    m_Thread = 0;
    m_Running.store(false, std::memory_order_release);
}

void Thread::RequestQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
    AtomicFullBarrier();
}

void Thread::SetPriority(ThreadPriority priority)
{
    ScopedMutexLock lock(m_PriorityMutex);
    if (GetPriority() == priority)
        return;
    m_Priority.store(priority, std::memory_order_release);
    if (m_Thread != 0 && IsRunning())
        ApplyPriority(priority);
}

void Thread::ApplyPriority(int32_t priority)
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
        return;
    const int32_t minimum = sched_get_priority_min(policy);
    const int32_t maximum = sched_get_priority_max(policy);
    const int32_t wanted = ComputePlatformPriority(priority, m_DefaultPriority, minimum, maximum);
    if (wanted != param.sched_priority)
    {
        param.sched_priority = wanted;
        pthread_setschedparam(m_Thread, policy, &param);
    }
}

void Thread::Sleep(double seconds)
{
    if (!(seconds > 0.0))
    {
        // A zero sleep is a yield of the processor.
        sched_yield();
        return;
    }
    const double whole = std::floor(seconds);
    timespec request;
    request.tv_sec = (time_t)whole;
    request.tv_nsec = (long)((seconds - whole) * 1000000.0) * 1000;
    timespec remaining;
    // Signals (the script runtime's collector uses them) must not cut the sleep short.
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}
