#include "engine/core/threads/JobQueue.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/VersionedList.h"
#include "engine/core/threads/internal/JobQueueTestAccess.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <new>

// One job: called as function (data), or function (data, index) when bit 31 of index is set.
struct JobNode : LockFreeNode
{
    void (*function)();
    void* data;
    uint32_t index;
    JobGroup* group;
};

// One claiming node's share of a parallel-for: indices next to end - 1, as (end << 32) | next in one
// word. Its node claims steps from the front; a node whose share is used up takes the upper half of
// another's (all of it when a step or less is left) by lowering its end, and makes that its own share.
// A line each, so that a thread claiming from its own share does not take the line another claims from.
struct alignas(64) JobRangeSlot
{
    uint64_t word;
};

// Cache-line aligned, so that groups that different threads complete never share a line.
struct alignas(64) JobGroup
{
    // Before scheduling: the group's own jobs; afterwards: parked dependents and waiter markers.
    VersionedList state;
    // Bits 0-30: unfinished jobs (+1 for the combine step); bit 31: a queue or batch holds the link.
    uint32_t remaining;
    JobNode* last;
    JobFunc* combine;
    void* combineData;
    // The queue node that carries the group: payload 0 is the group, payload 1 a main-thread job.
    LockFreeQueueNode* link;
    JobGroup* dependency;
    uint32_t dependencyVersion;
    // Read by waiters holding old fences while the group is reused, hence atomic.
    int32_t mode;
    // A parallel-for group: its few job nodes claim indices 0 to rangeCount - 1 in steps of
    // rangeGrain, so the cost per index does not depend on the node machinery. The indices are
    // split into one share per node (rangeSlots, rangeSlotCount of them): a node claims from its own
    // share, then takes part of another's as its own (JobRangeSlot). rangeCount is 0 for groups of
    // single jobs.
    uint32_t rangeCount;
    uint32_t rangeGrain;
    // The nodes' function takes each claimed step whole (JobForEachRangeFunc), not index by index.
    uint32_t rangeInRuns;
    uint32_t rangeSlotCount;
    // Kept with the record when it is recycled, and grown when a parallel-for needs more shares.
    uint32_t rangeSlotCapacity;
    JobRangeSlot* rangeSlots;
    // The group's first job node lives in the group record, so a single job takes no node
    // from the shared free list and gives none back.
    JobNode inlineNode;
};

namespace
{
const uint32_t kLinkHeld = 0x80000000u;
const uint32_t kCountMask = 0x7fffffffu;
const uint32_t kIndexFlag = 0x80000000u;
// A collecting FenceCollector slot carries an odd version; real fences are even.
const uint32_t kCollectingVersion = 1;

// Fence versions are 32 bits; only the low 32 bits of a group's version are compared, so the test
// stays right after the group's version passes 2^32.
inline bool IsScheduledVersion(uint64_t groupVersion, uint32_t fenceVersion)
{
    return (uint32_t)groupVersion == fenceVersion - 1;
}
inline bool IsUnscheduledVersion(uint64_t groupVersion, uint32_t fenceVersion)
{
    return (uint32_t)groupVersion == fenceVersion - 2;
}
inline bool IsPendingVersion(uint64_t groupVersion, uint32_t fenceVersion)
{
    return IsScheduledVersion(groupVersion, fenceVersion) || IsUnscheduledVersion(groupVersion, fenceVersion);
}

inline JobGroup* LinkGroup(const LockFreeQueueNode* link)
{
    return static_cast<JobGroup*>(link->GetPayload(0));
}

// A waiter marker is recognised by this function; its data is the waiter's semaphore.
void SignalWaiter(void* data)
{
    static_cast<Semaphore*>(data)->Signal();
}
inline bool IsWaiterMarker(const JobNode* node)
{
    return node->function == reinterpret_cast<void (*)()>(&SignalWaiter);
}

// Free lists of groups (by their links) and of job nodes, shared by every queue; they exist while
// at least one queue does.
Mutex s_FreeListMutex;
int32_t s_QueueCount = 0;
LockFreeStack* s_GroupFreeList = nullptr;
LockFreeStack* s_NodeFreeList = nullptr;

void AcquireFreeLists()
{
    ScopedMutexLock lock(s_FreeListMutex);
    if (s_QueueCount++ == 0)
    {
        AtomicStore(&s_GroupFreeList, CreateLockFreeStack());
        AtomicStore(&s_NodeFreeList, CreateLockFreeStack());
    }
}

void ReleaseFreeLists()
{
    ScopedMutexLock lock(s_FreeListMutex);
    if (--s_QueueCount != 0)
        return;
    // Records are freed only with the last queue: another queue could still be reading them.
    LockFreeNode* link = s_GroupFreeList->PopAll();
    while (link != nullptr)
    {
        LockFreeNode* next = link->GetNext();
        JobGroup* group = LinkGroup(static_cast<LockFreeQueueNode*>(link));
        if (group->rangeSlots != nullptr)
            TORVO_FREE(kMemThread, group->rangeSlots);
        group->~JobGroup();
        TORVO_FREE(kMemThread, group);
        FreeLockFreeQueueNode(static_cast<LockFreeQueueNode*>(link));
        link = next;
    }
    LockFreeNode* node = s_NodeFreeList->PopAll();
    while (node != nullptr)
    {
        LockFreeNode* next = node->GetNext();
        TORVO_FREE(kMemThread, node);
        node = next;
    }
    DestroyLockFreeStack(s_GroupFreeList);
    DestroyLockFreeStack(s_NodeFreeList);
    AtomicStore(&s_GroupFreeList, (LockFreeStack*)nullptr);
    AtomicStore(&s_NodeFreeList, (LockFreeStack*)nullptr);
}

JobNode* AllocateNode()
{
    if (LockFreeNode* recycled = s_NodeFreeList->Pop())
        return static_cast<JobNode*>(recycled);
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, sizeof(JobNode), 16);
    return new (memory) JobNode();
}

inline void RecycleNode(JobNode* node)
{
    s_NodeFreeList->Push(node);
}

// A recycled group was last written by the thread that completed it, so taking one from the free
// list stalls on its lines. A scheduler therefore fetches ahead, in two steps spread over its work
// on the current group: the link now on top of the free list, then the group that link carries.
// Both are hints: the list may have changed meanwhile, and the records stay valid memory.
inline void PrefetchNextFreeLink()
{
    if (LockFreeNode* top = s_GroupFreeList->PeekTop())
        __builtin_prefetch(top, 1);
}

inline void PrefetchNextFreeGroup()
{
    LockFreeNode* top = s_GroupFreeList->PeekTop();
    if (top == nullptr)
        return;
    if (void* group = static_cast<LockFreeQueueNode*>(top)->GetPayload(0))
    {
        __builtin_prefetch(group, 1);
        __builtin_prefetch(static_cast<char*>(group) + 64, 1);
    }
}

LockFreeQueueNode* AllocateGroupLink()
{
    if (LockFreeNode* recycled = s_GroupFreeList->Pop())
    {
        PrefetchNextFreeLink();
        return static_cast<LockFreeQueueNode*>(recycled);
    }
    // A link on a cache line of its own: the thread that completes a group writes its link, the
    // thread that takes the group from the free list reads it.
    void* linkMemory = TORVO_MALLOC_ALIGNED(kMemThread, 64, 64);
    LockFreeQueueNode* link = new (linkMemory) LockFreeQueueNode();
    link->m_Next = nullptr;
    link->m_Payload[0] = link->m_Payload[1] = link->m_Payload[2] = nullptr;
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup));
    JobGroup* group = new (memory) JobGroup();
    group->state.Reset();
    group->rangeSlotCapacity = 0;
    group->rangeSlots = nullptr;
    group->link = link;
    link->SetPayload(0, group);
    return link;
}

inline void RecycleGroup(JobGroup* group)
{
    s_GroupFreeList->Push(group->link);
}

// Groups a worker completed, handed back to the shared free list 16 at a time (one exchange on
// the list's head instead of one per job). Lives on the worker's stack; the worker flushes it
// before it sleeps and before it returns, so nothing is held while the queue shuts down.
struct WorkerGroupBatch
{
    LockFreeNode* first = nullptr;
    LockFreeNode* last = nullptr;
    int32_t count = 0;

    void Flush()
    {
        if (first != nullptr)
            s_GroupFreeList->PushRange(first, last);
        first = last = nullptr;
        count = 0;
    }
};
thread_local WorkerGroupBatch* t_WorkerGroupBatch = nullptr;

inline void RecycleCompletedGroup(JobGroup* group)
{
    WorkerGroupBatch* batch = t_WorkerGroupBatch;
    if (batch == nullptr)
    {
        RecycleGroup(group);
        return;
    }
    LockFreeNode* link = group->link;
    link->SetNext(batch->first);
    batch->first = link;
    if (batch->last == nullptr)
        batch->last = link;
    if (++batch->count == 16)
        batch->Flush();
}

// Waits until a completion in progress has finished (the version is even again).
void WaitForEvenVersion(JobGroup* group)
{
    while ((group->state.GetVersion() & 1) != 0)
        AtomicProcessorYield();
}

// The semaphore a thread sleeps on while it waits for a fence, one per thread.
struct WaiterSemaphoreKey
{
    pthread_key_t key;
    WaiterSemaphoreKey() { pthread_key_create(&key, &FreeSemaphore); }
    ~WaiterSemaphoreKey()
    {
        if (void* semaphore = pthread_getspecific(key))
            FreeSemaphore(semaphore);
        pthread_key_delete(key);
    }
    static void FreeSemaphore(void* semaphore)
    {
        static_cast<Semaphore*>(semaphore)->~Semaphore();
        TORVO_FREE(kMemThread, semaphore);
    }
} s_WaiterSemaphoreKey;

Semaphore* GetWaiterSemaphore()
{
    void* semaphore = pthread_getspecific(s_WaiterSemaphoreKey.key);
    if (semaphore == nullptr)
    {
        semaphore = new (TORVO_MALLOC_ALIGNED(kMemThread, sizeof(Semaphore), 16)) Semaphore();
        pthread_setspecific(s_WaiterSemaphoreKey.key, semaphore);
    }
    return static_cast<Semaphore*>(semaphore);
}

struct FenceCollection
{
    JobQueue* queue;
    int32_t capacity;
    int32_t count;
    bool finished;
    JobFence fences[1];
};

inline FenceCollection* CollectionOf(const JobFence& slot)
{
    return reinterpret_cast<FenceCollection*>(slot.group);
}

void FinishCollectionJob(void* data)
{
    FenceCollection* collection = static_cast<FenceCollection*>(data);
    for (int32_t i = 0; i < collection->count; ++i)
        collection->queue->WaitForFence(collection->fences[i]);
    TORVO_FREE(kMemTempJobAlloc, collection);
}

JobQueue* s_JobQueue = nullptr;

// The queue a worker thread belongs to and the index of its ready stack.
thread_local const JobQueue* t_WorkerQueue = nullptr;
thread_local uint32_t t_WorkerStack = 0;
// Where a thread that is not a worker pushes its next ready jobs and starts looking for one.
thread_local uint32_t t_ReadyCursor = 0;

// The wake-up the calling thread kept (JobQueue::OweWake): the serial of its queue (0: none) and
// the standby epoch it was counted in. Serials rather than queue addresses, so that a queue made
// where a destroyed one was is not taken for it.
thread_local uint32_t t_OwedSerial = 0;
thread_local uint32_t t_OwedEpoch = 0;
uint32_t s_QueueSerial = 0;

// The standby's epoch length. A kept wake-up that is still owed after a whole epoch is handed to a
// worker: long enough for a scheduler to reach its next take, short against a frame.
const long kStandbyTickNs = 50000;
// Epochs the standby keeps counting with nothing owed before it sleeps until the next kept
// wake-up: jobs come in bursts (a step and its continuation, a frame's parallel-fors), and while
// the standby counts, keeping a wake-up costs the scheduler no system call.
const int kStandbyLingerTicks = 20;

inline uint32_t OwedEpoch(uint64_t owed)
{
    return (uint32_t)(owed >> 32);
}
inline uint32_t OwedInPreviousEpoch(uint64_t owed)
{
    return (uint32_t)(owed >> 16) & 0xffffu;
}
inline uint32_t OwedInCurrentEpoch(uint64_t owed)
{
    return (uint32_t)owed & 0xffffu;
}
} // namespace

struct alignas(64) JobReadyStack
{
    LockFreeStack stack;
};

// ---------------------------------------------------------------------------------------------
// Construction and shut-down

JobQueue::JobQueue(uint32_t workerCount, uint64_t tempSize, int32_t processorBase, uint32_t,
                   const char* queueName, const char* threadName)
    : m_WorkerCount(workerCount), m_Workers(nullptr), m_WakeSemaphore((int64_t)workerCount), m_PendingJobs(0),
      m_TakenJobs(0), m_CountedJobs(0), m_FinishedJobs(0), m_MainJobWaiters(0), m_ActiveWorkers(0),
      m_QuitMode(0), m_QueueName(queueName), m_ThreadName(threadName), m_ActiveWaits(0), m_CancelJobs(0),
      m_StartedWorkers(0), m_ShutDown(false), m_WakeDebt(0), m_OwedWakes(0), m_StandbyArmed(0),
      m_StandbyQuit(0), m_Serial(AtomicIncrement(&s_QueueSerial)), m_Standby(nullptr)
{
    AcquireFreeLists();
    m_ReadyStackCount = workerCount > 0 ? workerCount : 1;
    m_ReadyStacks = static_cast<JobReadyStack*>(
        TORVO_MALLOC_ALIGNED(kMemThread, sizeof(JobReadyStack) * m_ReadyStackCount, alignof(JobReadyStack)));
    for (uint32_t i = 0; i < m_ReadyStackCount; ++i)
        new (&m_ReadyStacks[i]) JobReadyStack();
    m_GroupQueue = CreateLockFreeQueue();
    m_MainQueue = CreateLockFreeQueue();
    m_RootGroup = CreateGroup(0, JobFence());
    m_RootVersion = (uint32_t)m_RootGroup->state.GetVersion() + 2;

    if (workerCount == 0)
        return;
    m_Workers = static_cast<Thread*>(TORVO_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * workerCount, 16));
    for (uint32_t i = 0; i < workerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetName(threadName);
        worker->SetTempAllocatorSize(tempSize);
        const int32_t mask = processorBase < 0 ? -1 : (int32_t)(1u << (((uint32_t)processorBase + i) % 32));
        worker->Run(&JobQueue::WorkerEntry, this, 0, mask);
    }
    m_Standby = new (TORVO_MALLOC_ALIGNED(kMemThread, sizeof(Thread), 16)) Thread();
    m_Standby->SetName("Job Standby");
    m_Standby->Run(&JobQueue::StandbyEntry, this);
}

JobQueue::~JobQueue()
{
    Shutdown(1);
    ReleaseFreeLists();
}

int32_t JobQueue::GetQuitMode() const
{
    return AtomicLoad(&m_QuitMode);
}

int32_t JobQueue::GetWaitingThreadCount() const
{
    return AtomicLoad(&m_ActiveWaits);
}

void JobQueue::Shutdown(int32_t quitMode)
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    AtomicStore(&m_QuitMode, quitMode);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_WakeSemaphore.Signal(1);

    // A worker may be inside a job that waits for a main-thread job: keep running those until
    // every worker has returned, so the join below cannot wait for ever.
    for (;;)
    {
        bool running = false;
        for (uint32_t i = 0; i < m_WorkerCount && !running; ++i)
            running = m_Workers[i].IsRunning();
        if (!running)
            break;
        if (!RunMainQueueItem())
            Thread::Sleep(0.0005);
    }
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].WaitForExit(true);
        m_Workers[i].~Thread();
    }
    if (m_Workers != nullptr)
        TORVO_FREE(kMemThread, m_Workers);
    m_Workers = nullptr;
    // The standby outlives the workers: a worker's last job may still wait for a wake-up it owes.
    if (m_Standby != nullptr)
    {
        AtomicStore(&m_StandbyQuit, 1);
        m_StandbySemaphore.Signal();
        m_Standby->WaitForExit(true);
        m_Standby->~Thread();
        TORVO_FREE(kMemThread, m_Standby);
        m_Standby = nullptr;
    }

    while (RunMainQueueItem())
    {
    }

    // What is left never runs in quit mode 1 but its groups still complete, releasing every
    // dependent and waiter; in quit mode 2 it runs here. Nothing is freed while a thread waits.
    if (quitMode == 1)
        AtomicStore(&m_CancelJobs, 1);
    for (;;)
    {
        bool did = false;
        while (RunReadyJob(nullptr, nullptr) || ReleaseQueuedGroup(false) || RunMainQueueItem())
            did = true;
        if (!did && AtomicLoad(&m_ActiveWaits) == 0 && !HasReadyJobs() && m_GroupQueue->IsEmpty() &&
            m_MainQueue->IsEmpty())
            break;
        if (!did)
            Thread::Sleep(0);
    }

    RecycleGroup(m_RootGroup);
    m_RootGroup = nullptr;
    DestroyLockFreeQueue(m_GroupQueue);
    DestroyLockFreeQueue(m_MainQueue);
    for (uint32_t i = 0; i < m_ReadyStackCount; ++i)
        m_ReadyStacks[i].~JobReadyStack();
    TORVO_FREE(kMemThread, m_ReadyStacks);
    m_GroupQueue = m_MainQueue = nullptr;
    m_ReadyStacks = nullptr;
    m_ReadyStackCount = 0;
}

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (uint32_t i = 0; i < m_WorkerCount && m_Workers != nullptr; ++i)
        m_Workers[i].SetPriority(priority);
}

// ---------------------------------------------------------------------------------------------
// Workers

void* JobQueue::WorkerEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

// Polls before sleeping: jobs usually come in streams, and a sleep and its wake-up cost far more
// than a short job (two system calls and a switch on each side). Between two looks the thread
// pauses a little, so that its reads do not keep taking the lines that schedulers write. The poll
// lasts a time, not a count of pauses: a pause takes a few nanoseconds on some processors and tens
// on others, and what the poll must outlast is a stretch of a frame's serial work between two
// parallel phases (a camera's light blocks between its light lists and the next culling, about
// 50-60 us), so that the workers are still awake for the next phase.
const int64_t kSpinBeforeSleepNs = 100000;
const int kPausesPerSpin = 8;

namespace
{
inline int64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}
} // namespace

bool JobQueue::SpinForWork(const JobGroup* group, uint32_t fenceVersion)
{
    // A worker watches its own stack at every look and the others' at every fourth, so that the
    // lines schedulers push onto are not read by every spinning thread.
    const int32_t own = OwnReadyStack();
    const int64_t end = MonotonicNs() + kSpinBeforeSleepNs;
    for (int i = 0;; ++i)
    {
        const bool ready = own >= 0 && (i & 3) != 0 ? !m_ReadyStacks[own].stack.IsEmpty() : HasReadyJobs();
        if (ready || !m_GroupQueue->IsEmpty() || AtomicLoadRelaxed(&m_QuitMode) != 0)
            return true;
        if (group != nullptr && !IsScheduledVersion(group->state.GetVersion(), fenceVersion))
            return true;
        for (int p = 0; p < kPausesPerSpin; ++p)
            AtomicProcessorYield();
        if ((i & 3) == 3 && MonotonicNs() >= end)
            return false;
    }
}

int32_t JobQueue::GetPendingJobCount() const
{
    // Taken is read first: a job counted as taken was counted as scheduled before, so the answer
    // is not below the true count by more than what changes between the two reads.
    const uint32_t taken = AtomicLoad(&m_TakenJobs);
    return (int32_t)(AtomicLoad(&m_PendingJobs) - taken);
}

int32_t JobQueue::OwnReadyStack() const
{
    return t_WorkerQueue == this ? (int32_t)t_WorkerStack : -1;
}

void JobQueue::PushReady(JobNode* first, JobNode* last)
{
    uint32_t index;
    if (t_WorkerQueue == this)
        index = t_WorkerStack;
    else
        index = t_ReadyCursor++ % m_ReadyStackCount;
    m_ReadyStacks[index].stack.PushRange(first, last);
}

JobNode* JobQueue::PopReady()
{
    const uint32_t count = m_ReadyStackCount;
    const uint32_t start = t_WorkerQueue == this ? t_WorkerStack : t_ReadyCursor % count;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t index = start + i;
        if (index >= count)
            index -= count;
        LockFreeStack& stack = m_ReadyStacks[index].stack;
        if (stack.IsEmpty())
            continue;
        if (LockFreeNode* node = stack.Pop())
            return static_cast<JobNode*>(node);
    }
    return nullptr;
}

bool JobQueue::HasReadyJobs() const
{
    for (uint32_t i = 0; i < m_ReadyStackCount; ++i)
        if (!m_ReadyStacks[i].stack.IsEmpty())
            return true;
    return false;
}

void JobQueue::WorkerLoop()
{
#if defined(__linux__)
    // Workers run as batch threads: waking one does not preempt the thread that woke it, so a
    // scheduler that signals a sleeping worker goes on to its own work (often the very job it
    // scheduled) instead of waiting, runnable, for the worker it woke to give its processor back.
    sched_param batchParam{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batchParam);
#endif
    WorkerGroupBatch batch;
    t_WorkerGroupBatch = &batch;
    // Workers take their stacks in the order they start; the queue has one per worker.
    t_WorkerStack = (uint32_t)AtomicIncrement(&m_StartedWorkers) - 1;
    t_WorkerQueue = this;
    AtomicIncrement(&m_ActiveWorkers);
    while (AtomicLoad(&m_QuitMode) != 1)
    {
        if (RunReadyJob(nullptr, nullptr) || ReleaseQueuedGroup(true))
            continue;
        if (AtomicLoad(&m_QuitMode) == 2)
            break;
        if (SpinForWork(nullptr, 0))
            continue;
        batch.Flush();
        // Nothing was ready while it spun, so whatever it scheduled has been taken.
        SettleOwedWake();
        if (GetPendingJobCount() < AtomicLoad(&m_ActiveWorkers))
        {
            AtomicDecrement(&m_ActiveWorkers);
            m_WakeSemaphore.Wait();
            AtomicIncrement(&m_ActiveWorkers);
            PassWakeOn();
        }
        else
        {
            Thread::Sleep(0);
        }
    }
    batch.Flush();
    t_WorkerGroupBatch = nullptr;
    t_WorkerQueue = nullptr;
    AtomicDecrement(&m_ActiveWorkers);
}

// Waking a sleeping worker is a system call on the waking thread (and on a virtual machine an
// interrupt to another processor): a scheduler that woke a worker per job would stall for all of
// them before it could run a job itself, as the workers could. So a scheduler wakes one worker and
// leaves the other wake-ups it owes as a debt; each worker that wakes takes up to two of them
// (PassWakeOn), so the wake-ups spread over the workers in a tree, as many in all as before.
void JobQueue::WakeWorkers(int32_t jobCount)
{
    const int32_t workers = (int32_t)m_WorkerCount;
    const int32_t n = jobCount < workers ? jobCount : workers;
    if (n <= 0)
        return;
    if (n > 1)
    {
        // Capped at the worker count: a debt nobody takes (the workers were awake) must not grow.
        for (;;)
        {
            const int32_t debt = AtomicLoad(&m_WakeDebt);
            const int32_t next = debt + n - 1 < workers ? debt + n - 1 : workers;
            if (next == debt || AtomicCompareExchange(&m_WakeDebt, debt, next))
                break;
        }
    }
    m_WakeSemaphore.Signal(1);
}

void JobQueue::PassWakeOn()
{
    int32_t debt = AtomicLoad(&m_WakeDebt);
    while (debt > 0)
    {
        // Jobs that were taken meanwhile need nobody: a debt without ready work is dropped.
        const bool work = HasReadyJobs() || !m_GroupQueue->IsEmpty();
        const int32_t take = !work ? debt : (debt < 2 ? debt : 2);
        if (AtomicCompareExchange(&m_WakeDebt, debt, debt - take))
        {
            if (work)
                m_WakeSemaphore.Signal(take);
            return;
        }
        debt = AtomicLoad(&m_WakeDebt);
    }
}

// A thread that makes a job ready and then helps the queue (a waiter, a worker back in its loop,
// the physics step's helping loop) would otherwise wake a worker only to race it for that job, and
// the woken worker can take the scheduler's own processor while the scheduler waits, runnable. So
// the scheduler keeps one wake-up, counted in the current standby epoch. It stops owing it when it
// takes any ready job (RunReadyJob) or finds nothing ready before it sleeps; a wake-up still owed
// when the standby closes the next epoch is given to a worker then. A thread that schedules and
// then blocks outside the queue therefore delays its job by at most two epochs and never strands it.
bool JobQueue::OweWake()
{
    if (m_WorkerCount == 0)
        return false;
    uint64_t owed = AtomicLoad(&m_OwedWakes);
    if (t_OwedSerial != 0)
    {
        // One kept wake-up per thread; one from two epochs back has been handed to a worker.
        if (t_OwedSerial != m_Serial || OwedEpoch(owed) - t_OwedEpoch < 2)
            return false;
        t_OwedSerial = 0;
    }
    do
    {
        if (OwedInCurrentEpoch(owed) == 0xffffu)
            return false;
    } while (!__atomic_compare_exchange_n(&m_OwedWakes, &owed, owed + 1, false, __ATOMIC_SEQ_CST,
                                          __ATOMIC_SEQ_CST));
    t_OwedSerial = m_Serial;
    t_OwedEpoch = OwedEpoch(owed);
    // The standby clears the flag before its last look at the count: one of the two sees the other.
    if (AtomicLoad(&m_StandbyArmed) == 0 && AtomicCompareExchange(&m_StandbyArmed, 0, 1))
        m_StandbySemaphore.Signal();
    return true;
}

void JobQueue::SettleOwedWake()
{
    if (t_OwedSerial != m_Serial)
        return;
    t_OwedSerial = 0;
    const uint32_t epoch = t_OwedEpoch;
    uint64_t owed = AtomicLoad(&m_OwedWakes);
    for (;;)
    {
        uint64_t settled;
        if (OwedEpoch(owed) == epoch)
            settled = owed - 1;
        else if (OwedEpoch(owed) == epoch + 1)
            settled = owed - (1ull << 16);
        else
            return; // the standby has handed it to a worker
        if (__atomic_compare_exchange_n(&m_OwedWakes, &owed, settled, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            return;
    }
}

void* JobQueue::StandbyEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->StandbyLoop();
    return nullptr;
}

// Sleeps until a wake-up is owed, then closes an epoch every kStandbyTickNs: the wake-ups owed
// from the epoch that ends become worker wake-ups, those of the current one move to the previous.
// After kStandbyLingerTicks epochs with nothing owed it sleeps again.
void JobQueue::StandbyLoop()
{
#if defined(__linux__)
    // A batch thread, like the workers, so that arming it does not preempt the scheduler; a fine
    // timer slack keeps its epochs near their length.
    sched_param batchParam{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batchParam);
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
    AtomicStore(&m_StandbyArmed, 1);
    int idleTicks = kStandbyLingerTicks;
    while (AtomicLoad(&m_StandbyQuit) == 0)
    {
        if ((uint32_t)AtomicLoad(&m_OwedWakes) == 0 && idleTicks >= kStandbyLingerTicks)
        {
            AtomicStore(&m_StandbyArmed, 0);
            if ((uint32_t)AtomicLoad(&m_OwedWakes) == 0 && AtomicLoad(&m_StandbyQuit) == 0)
                m_StandbySemaphore.WaitForSignal();
            AtomicStore(&m_StandbyArmed, 1);
            idleTicks = 0;
            continue;
        }
        timespec tick{0, kStandbyTickNs};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &tick, &tick) != 0)
        {
        }
        uint64_t owed = AtomicLoad(&m_OwedWakes);
        if ((uint32_t)owed == 0)
        {
            ++idleTicks;
            continue;
        }
        idleTicks = 0;
        uint64_t next;
        do
        {
            next = ((uint64_t)(OwedEpoch(owed) + 1) << 32) | ((uint64_t)OwedInCurrentEpoch(owed) << 16);
        } while (!__atomic_compare_exchange_n(&m_OwedWakes, &owed, next, false, __ATOMIC_SEQ_CST,
                                              __ATOMIC_SEQ_CST));
        if (const uint32_t stale = OwedInPreviousEpoch(owed))
            WakeWorkers((int32_t)stale);
    }
}

bool JobQueue::HelpWithOneJob()
{
    return RunReadyJob(nullptr, nullptr) || ReleaseQueuedGroup(true);
}

// ---------------------------------------------------------------------------------------------
// Groups

JobGroup* JobQueue::CreateGroup(int32_t jobCount, const JobFence& dependencyFence)
{
    // A collecting slot is not a group: what it collected so far is waited for instead.
    JobFence dependency = dependencyFence;
    if (FenceCollector::IsCollecting(dependency))
    {
        WaitForFence(dependency);
        dependency.Clear();
    }
    LockFreeQueueNode* link = AllocateGroupLink();
    JobGroup* group = LinkGroup(link);
    group->link = link;
    link->SetNext(nullptr);
    link->SetPayload(1, nullptr);
    // Until it is scheduled the group is the creating thread's alone; scheduling publishes these
    // fields with the release of the push or enqueue that hands the group over.
    AtomicStoreRelaxed(&group->remaining, 0u);
    group->last = nullptr;
    group->combine = nullptr;
    group->combineData = nullptr;
    AtomicStoreRelaxed(&group->mode, (int32_t)kJobScheduleQueued);
    group->dependency = dependency.group;
    group->dependencyVersion = dependency.version;
    group->rangeCount = 0;
    group->rangeGrain = 0;
    group->rangeInRuns = 0;
    group->rangeSlotCount = 0;
    if (jobCount <= 0)
        return group;

    JobNode* first = nullptr;
    JobNode* previous = nullptr;
    for (int32_t i = 0; i < jobCount; ++i)
    {
        JobNode* node = i == 0 ? &group->inlineNode : AllocateNode();
        node->group = group;
        node->index = 0;
        node->SetNext(nullptr);
        if (previous != nullptr)
            previous->SetNext(node);
        else
            first = node;
        previous = node;
    }
    group->last = previous;
    AtomicStoreRelaxed(&group->remaining, (uint32_t)jobCount);
    group->state.Store(first, group->state.GetVersion());
    return group;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int32_t mode)
{
    JobFence fence;
    LockFreeNode* list;
    uint64_t version;
    group->state.Load(&list, &version);
    if (list == nullptr)
    {
        // Nothing to run: the group goes straight back to the free list.
        RecycleGroup(group);
        return fence;
    }
    fence.group = group;
    fence.version = (uint32_t)version + 2;
    const int32_t count =
        (int32_t)(AtomicLoad(&group->remaining) & kCountMask) - (group->combine != nullptr ? 1 : 0);
    AtomicAdd(&m_PendingJobs, (uint32_t)count);
    if (mode != kJobScheduleMainThread)
        AtomicAdd(&m_CountedJobs, (uint32_t)count);
    AtomicStoreRelaxed(&group->mode, mode);

    int32_t wake = count;
    if (mode == kJobScheduleImmediate)
    {
        group->state.Store(nullptr, version + 1);
        JobNode* first = static_cast<JobNode*>(list);
        if (IsRealDependency(group->dependency))
        {
            AttachJobs(first, group->last, group->dependency, group->dependencyVersion);
        }
        else
        {
            PushReady(first, group->last);
            if (OweWake())
                --wake;
        }
    }
    else if (mode == kJobScheduleMainThread)
    {
        // The job travels in the link; the group counts as scheduled until the main thread ran it.
        group->link->SetPayload(1, list);
        group->state.Store(nullptr, version + 1);
        AtomicOr(&group->remaining, kLinkHeld);
        m_MainQueue->Enqueue(group->link);
        return fence;
    }
    else
    {
        AtomicOr(&group->remaining, kLinkHeld);
        m_GroupQueue->Enqueue(group->link);
    }
    PrefetchNextFreeGroup();
    WakeWorkers(wake);
    return fence;
}

// Parks first..last (jobs of a group) on their dependency; an unscheduled dependency is scheduled
// on the way, its own jobs attached to its dependency in turn.
void JobQueue::AttachJobs(JobNode* first, JobNode* last, JobGroup* dependency, uint32_t dependencyVersion)
{
    while (IsRealDependency(dependency))
    {
        LockFreeNode* list;
        uint64_t version;
        dependency->state.Load(&list, &version);
        if (IsUnscheduledVersion(version, dependencyVersion) && list != nullptr)
        {
            LockFreeNode* taken = dependency->state.TakeList(list, version);
            if (taken == nullptr)
            {
                if (!dependency->state.TryPushRange(first, last, version + 1))
                    PushReady(first, last);
                return;
            }
            if (!dependency->state.TryPushRange(first, last, version + 1))
                PushReady(first, last);
            first = static_cast<JobNode*>(taken);
            last = dependency->last;
            dependencyVersion = dependency->dependencyVersion;
            dependency = dependency->dependency;
            continue;
        }
        if (IsScheduledVersion(version, dependencyVersion))
        {
            if (!dependency->state.TryPushRange(first, last, version))
                PushReady(first, last);
            return;
        }
        break;
    }
    PushReady(first, last);
}

template <typename RunFunction> void JobQueue::ClaimRange(JobGroup* group, uint32_t share, RunFunction&& run)
{
    const uint32_t grain = group->rangeGrain;
    const uint32_t shares = group->rangeSlotCount;
    JobRangeSlot* slots = group->rangeSlots;
    JobRangeSlot& own = slots[share];
    for (;;)
    {
        // Steps from the front of the own share. Only this node adds to its word, so the front passes
        // the end by a step at most and never reaches the end's half of the word.
        for (;;)
        {
            const uint64_t seen = AtomicLoadRelaxed(&own.word);
            if ((uint32_t)seen >= (uint32_t)(seen >> 32))
                break;
            const uint64_t word = AtomicAdd(&own.word, (uint64_t)grain) - grain;
            const uint32_t begin = (uint32_t)word;
            const uint32_t end = (uint32_t)(word >> 32);
            if (begin >= end)
                break;
            run(begin, end - begin > grain ? begin + grain : end);
        }
        // The own share is used up: take part of the next share that has indices left. A share seen
        // used up is only read, so the threads still claiming there keep its line.
        bool took = false;
        for (uint32_t i = 1; i < shares && !took; ++i)
        {
            JobRangeSlot& other = slots[share + i < shares ? share + i : share + i - shares];
            uint64_t word = AtomicLoadRelaxed(&other.word);
            for (;;)
            {
                const uint32_t next = (uint32_t)word;
                const uint32_t end = (uint32_t)(word >> 32);
                if (next >= end)
                    break;
                const uint32_t left = end - next;
                const uint32_t middle = left > grain ? next + left / 2 : next;
                if (__atomic_compare_exchange_n(&other.word, &word, ((uint64_t)middle << 32) | next, false,
                                                __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
                {
                    // Published as the own share, so that the others can take part of it in turn.
                    AtomicStore(&own.word, ((uint64_t)end << 32) | middle);
                    took = true;
                    break;
                }
            }
        }
        if (!took)
            return;
    }
}

int JobQueue::ExecuteJob(JobNode* node, uint64_t completionVersion, uint32_t decrement)
{
    AtomicIncrement(&m_TakenJobs);
    JobGroup* group = node->group;
    // Main-thread jobs are not counted by WaitForAllJobs.
    const bool counted = AtomicLoadRelaxed(&group->mode) != kJobScheduleMainThread;
    if (IsRealDependency(group->dependency) &&
        IsPendingVersion(group->dependency->state.GetVersion(), group->dependencyVersion))
        HelpDependency(group->dependency, group->dependencyVersion);

    // Read before the count drops: once it does, another thread may complete and reuse the group.
    JobFunc* combine = group->combine;
    void* combineData = group->combineData;
    const uint32_t rangeCount = group->rangeCount;
    if (AtomicLoad(&m_CancelJobs) == 0)
    {
        if (rangeCount != 0 && group->rangeInRuns != 0)
        {
            JobForEachRangeFunc* function = reinterpret_cast<JobForEachRangeFunc*>(node->function);
            void* data = node->data;
            ClaimRange(group, node->index & ~kIndexFlag,
                       [function, data](uint32_t begin, uint32_t end) { function(data, begin, end); });
        }
        else if (rangeCount != 0)
        {
            JobForEachFunc* function = reinterpret_cast<JobForEachFunc*>(node->function);
            void* data = node->data;
            ClaimRange(group, node->index & ~kIndexFlag,
                       [function, data](uint32_t begin, uint32_t end)
                       {
                           for (uint32_t i = begin; i < end; ++i)
                               function(data, i);
                       });
        }
        else if (node->index & kIndexFlag)
            reinterpret_cast<JobForEachFunc*>(node->function)(node->data, node->index & ~kIndexFlag);
        else
            reinterpret_cast<JobFunc*>(node->function)(node->data);
    }
    uint32_t remaining = AtomicSub(&group->remaining, decrement);
    if (combine != nullptr && (remaining & kCountMask) == 1)
    {
        if (AtomicLoad(&m_CancelJobs) == 0)
            combine(combineData);
        remaining = AtomicDecrement(&group->remaining);
    }
    const bool inlineNode = node == &group->inlineNode;
    if ((remaining & kCountMask) != 0)
    {
        if (!inlineNode)
            RecycleNode(node);
        if (counted)
            AtomicIncrement(&m_FinishedJobs);
        return 0;
    }
    CompleteGroup(group, completionVersion);
    if (remaining == 0)
        RecycleCompletedGroup(group);
    if (!inlineNode)
        RecycleNode(node);
    // Counted once the group's dependents are released, so a wait for all jobs also sees the jobs this
    // completion made ready.
    if (counted)
        AtomicIncrement(&m_FinishedJobs);
    return 1;
}

// Closes the group with its completion version and releases what was parked on it: dependents
// become ready, waiters are signalled.
void JobQueue::CompleteGroup(JobGroup* group, uint64_t completionVersion)
{
    LockFreeNode* parked = group->state.CloseWithVersion(completionVersion);
    JobNode* readyFirst = nullptr;
    JobNode* readyLast = nullptr;
    int32_t readyCount = 0;
    JobNode* markerFirst = nullptr;
    JobNode* markerLast = nullptr;
    while (parked != nullptr)
    {
        JobNode* node = static_cast<JobNode*>(parked);
        parked = node->GetNext();
        node->SetNext(nullptr);
        if (IsWaiterMarker(node))
        {
            Semaphore* semaphore = static_cast<Semaphore*>(node->data);
            if (markerLast != nullptr)
                markerLast->SetNext(node);
            else
                markerFirst = node;
            markerLast = node;
            semaphore->Signal();
        }
        else
        {
            if (readyLast != nullptr)
                readyLast->SetNext(node);
            else
                readyFirst = node;
            readyLast = node;
            ++readyCount;
        }
    }
    if (readyFirst != nullptr)
    {
        PushReady(readyFirst, readyLast);
        WakeWorkers(readyCount);
    }
    if (markerFirst != nullptr)
        s_NodeFreeList->PushRange(markerFirst, markerLast);
}

int JobQueue::KickGroup(JobGroup* group, JobNode* list, uint64_t version, uint32_t decrement)
{
    if (group->state.TakeList(list, version) != nullptr)
    {
        if (IsRealDependency(group->dependency))
        {
            AttachJobs(list, group->last, group->dependency, group->dependencyVersion);
        }
        else if (list == group->last)
        {
            ExecuteJob(list, version + 2, decrement);
            return 1;
        }
        else
        {
            PushReady(static_cast<JobNode*>(list->GetNext()), group->last);
            ExecuteJob(list, version + 2, decrement);
            return -1;
        }
    }
    if (decrement & kLinkHeld)
        ReleaseLink(group);
    return 0;
}

// The holder of the group's link lets go of it; the group is recycled when nothing else is left.
void JobQueue::ReleaseLink(JobGroup* group)
{
    if (AtomicAnd(&group->remaining, ~kLinkHeld) == 0)
    {
        WaitForEvenVersion(group);
        RecycleGroup(group);
    }
}

void JobQueue::HelpDependency(JobGroup* dependency, uint32_t fenceVersion)
{
    LockFreeNode* list;
    uint64_t version;
    dependency->state.Load(&list, &version);
    if (IsUnscheduledVersion(version, fenceVersion) && list != nullptr &&
        KickGroup(dependency, static_cast<JobNode*>(list), version, 1) == 1)
        return;
    const bool mainThread = CurrentThread::IsMainThread();
    while (IsPendingVersion(dependency->state.GetVersion(), fenceVersion))
    {
        JobGroup* ran = nullptr;
        bool completed = false;
        if (mainThread && RunMainQueueItem())
            continue;
        if (RunReadyJob(&ran, &completed))
        {
            if (completed && ran == dependency)
                return;
        }
        else if (!(m_WorkerCount == 0 && ReleaseQueuedGroup(false)))
        {
            Thread::Sleep(0);
        }
    }
}

bool JobQueue::RunReadyJob(JobGroup** ranGroup, bool* completed)
{
    JobNode* node = PopReady();
    if (node == nullptr)
        return false;
    if (t_OwedSerial != 0)
        SettleOwedWake();
    JobGroup* group = node->group;
    const int result = ExecuteJob(node, group->state.GetVersion() + 1, 1);
    if (ranGroup != nullptr)
        *ranGroup = group;
    if (completed != nullptr)
        *completed = result == 1;
    return true;
}

// Takes one group from the group queue. A worker (kick) runs its first job at once; a waiter
// without workers only moves its jobs to the ready stack.
bool JobQueue::ReleaseQueuedGroup(bool kick)
{
    LockFreeQueueNode* link = m_GroupQueue->Dequeue();
    if (link == nullptr)
        return false;
    JobGroup* group = LinkGroup(link);
    group->link = link;
    LockFreeNode* list;
    uint64_t version;
    group->state.Load(&list, &version);
    if (list != nullptr && (version & 1) == 0)
    {
        if (kick)
        {
            KickGroup(group, static_cast<JobNode*>(list), version, kLinkHeld | 1u);
            return true;
        }
        if (group->state.TakeList(list, version) != nullptr)
        {
            JobNode* first = static_cast<JobNode*>(list);
            if (IsRealDependency(group->dependency))
                AttachJobs(first, group->last, group->dependency, group->dependencyVersion);
            else
                PushReady(first, group->last);
        }
    }
    ReleaseLink(group);
    return true;
}

bool JobQueue::RunMainQueueItem()
{
    LockFreeQueueNode* link = m_MainQueue->Dequeue();
    if (link == nullptr)
        return false;
    JobGroup* group = LinkGroup(link);
    JobNode* node = static_cast<JobNode*>(link->GetPayload(1));
    group->link = link;
    // Normally one job; a longer list runs in order, the first job also letting go of the link.
    const uint64_t completionVersion = group->state.GetVersion() + 1;
    uint32_t decrement = kLinkHeld | 1u;
    while (node != nullptr)
    {
        JobNode* next = static_cast<JobNode*>(node->GetNext());
        ExecuteJob(node, completionVersion, decrement);
        decrement = 1;
        node = next;
    }
    return true;
}

bool JobQueue::ExecuteMainThreadJob()
{
    return RunMainQueueItem();
}

void JobQueue::WaitForAllJobs()
{
    AtomicIncrement(&m_ActiveWaits);
    const bool mainThread = CurrentThread::IsMainThread();
    int32_t idle = 0;
    for (;;)
    {
        // The finished count first: when the counted jobs read afterwards equal it, every job handed over
        // by then had run.
        const uint32_t finished = AtomicLoad(&m_FinishedJobs);
        if (AtomicLoad(&m_CountedJobs) == finished)
            break;
        if (RunReadyJob(nullptr, nullptr) || ReleaseQueuedGroup(true))
        {
            idle = 0;
            continue;
        }
        // A worker job that waits for a main-thread job could not finish otherwise.
        if (mainThread && AtomicLoad(&m_MainJobWaiters) > 0 && RunMainQueueItem())
        {
            idle = 0;
            continue;
        }
        // The jobs left run on other threads: yield at first, then sleep briefly between looks.
        Thread::Sleep(++idle < 64 ? 0.0 : 0.0001);
    }
    AtomicDecrement(&m_ActiveWaits);
}

// ---------------------------------------------------------------------------------------------
// Waiting

void JobQueue::WaitForGroup(JobGroup* group, uint32_t fenceVersion, bool helpMainQueue)
{
    if (group == nullptr || !IsPendingVersion(group->state.GetVersion(), fenceVersion))
        return;
    AtomicIncrement(&m_ActiveWaits);
    const bool mainThread = CurrentThread::IsMainThread();

    if (AtomicLoadRelaxed(&group->mode) == kJobScheduleMainThread &&
        IsPendingVersion(group->state.GetVersion(), fenceVersion))
    {
        if (!mainThread)
            AtomicIncrement(&m_MainJobWaiters);
        while (IsPendingVersion(group->state.GetVersion(), fenceVersion))
        {
            if (mainThread)
            {
                if (!RunMainQueueItem())
                    Thread::Sleep(0);
                continue;
            }
            JobGroup* ran = nullptr;
            bool completed = false;
            if (RunReadyJob(&ran, &completed))
            {
                if (completed && ran == group)
                    break;
            }
            else
            {
                Thread::Sleep(0);
            }
        }
        if (!mainThread)
            AtomicDecrement(&m_MainJobWaiters);
        AtomicDecrement(&m_ActiveWaits);
        return;
    }

    LockFreeNode* list;
    uint64_t version = group->state.GetVersion();
    if (IsUnscheduledVersion(version, fenceVersion))
    {
        group->state.Load(&list, &version);
        if (IsUnscheduledVersion(version, fenceVersion) && list != nullptr &&
            KickGroup(group, static_cast<JobNode*>(list), version, 1) == 1)
        {
            AtomicDecrement(&m_ActiveWaits);
            return;
        }
    }

    for (;;)
    {
        version = group->state.GetVersion();
        if (!IsScheduledVersion(version, fenceVersion))
            break;
        if (mainThread && helpMainQueue)
            RunMainQueueItem();
        JobGroup* ran = nullptr;
        bool completed = false;
        if (RunReadyJob(&ran, &completed))
        {
            if (completed && ran == group)
                break;
            continue;
        }
        // Without workers nobody else releases queued groups.
        if (m_WorkerCount == 0 && ReleaseQueuedGroup(false))
            continue;
        // Only the main thread sleeps, and only when workers exist: without them nobody would run
        // jobs that become ready while it sleeps.
        if (!mainThread || m_WorkerCount == 0)
        {
            Thread::Sleep(0);
            continue;
        }
        if (SpinForWork(group, fenceVersion))
            continue;
        Semaphore* semaphore = GetWaiterSemaphore();
        JobNode* marker = AllocateNode();
        marker->function = reinterpret_cast<void (*)()>(&SignalWaiter);
        marker->data = semaphore;
        marker->index = 0;
        marker->group = nullptr;
        // Nothing was ready while it spun: what this thread scheduled has been taken.
        SettleOwedWake();
        if (group->state.TryPushRange(marker, marker, version))
            semaphore->WaitForSignal();
        else
            RecycleNode(marker);
    }
    AtomicDecrement(&m_ActiveWaits);
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    if (FenceCollector::IsCollecting(fence))
    {
        const FenceCollection* collection = CollectionOf(fence);
        for (int32_t i = 0; i < collection->count; ++i)
            if (!IsFenceDone(collection->fences[i]))
                return false;
        return true;
    }
    return !IsPendingVersion(fence.group->state.GetVersion(), fence.version);
}

void JobQueue::WaitForFence(const JobFence& fence)
{
    if (FenceCollector::IsCollecting(fence))
    {
        const FenceCollection* collection = CollectionOf(fence);
        for (int32_t i = 0; i < collection->count; ++i)
            WaitForGroup(collection->fences[i].group, collection->fences[i].version, false);
        return;
    }
    WaitForGroup(fence.group, fence.version, false);
}

void JobQueue::SyncFence(JobFence& fence)
{
    if (fence.group == nullptr)
        return;
    if (FenceCollector::IsCollecting(fence))
        FenceCollector::Finish(fence, kJobScheduleImmediate);
    WaitForGroup(fence.group, fence.version, false);
    fence.Clear();
}

// ---------------------------------------------------------------------------------------------
// Scheduling

void JobQueue::ScheduleJob(JobFence& fence, JobFunc* function, void* data, int32_t mode)
{
    ScheduleJobDepends(fence, function, data, JobFence(), mode);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency,
                                  int32_t mode)
{
    SyncFence(fence);
    JobGroup* group = CreateGroup(1, dependency);
    JobNode* node = static_cast<JobNode*>(group->state.GetList());
    node->function = reinterpret_cast<void (*)()>(function);
    node->data = data;
    fence = ScheduleGroup(group, mode);
}

void JobQueue::ScheduleMainThreadJob(JobFence& fence, JobFunc* function, void* data)
{
    ScheduleJobDepends(fence, function, data, JobFence(), kJobScheduleMainThread);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                                  JobFunc* combine, int32_t mode)
{
    ScheduleJobForEachDepends(fence, function, data, count, JobFence(), combine, mode);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                                         const JobFence& dependency, JobFunc* combine, int32_t mode)
{
    fence = ScheduleRangeGroup(fence, reinterpret_cast<void (*)()>(function), false, data, count, dependency,
                               combine, mode);
}

void JobQueue::ScheduleJobForEachRange(JobFence& fence, JobForEachRangeFunc* function, void* data,
                                       int32_t count, JobFunc* combine, int32_t mode)
{
    fence = ScheduleRangeGroup(fence, reinterpret_cast<void (*)()>(function), true, data, count, JobFence(),
                               combine, mode);
}

JobFence JobQueue::ScheduleRangeGroup(JobFence& fence, void (*function)(), bool inRuns, void* data,
                                      int32_t count, const JobFence& dependency, JobFunc* combine,
                                      int32_t mode)
{
    SyncFence(fence);
    // One claiming node per thread that can run at once (the workers and the waiter); each claims
    // steps of about an eighth of its share, so a slow thread leaves its work to the others.
    const int32_t threads = (int32_t)m_WorkerCount + 1;
    const int32_t nodes = count <= 0 ? 0 : (count < threads ? count : threads);
    JobGroup* group = CreateGroup(nodes, dependency);
    if (nodes > 0)
    {
        const uint32_t grain = (uint32_t)count / ((uint32_t)nodes * 8u);
        group->rangeCount = (uint32_t)count;
        group->rangeGrain = grain > 0 ? grain : 1u;
        group->rangeInRuns = inRuns ? 1u : 0u;
        if (group->rangeSlotCapacity < (uint32_t)nodes)
        {
            if (group->rangeSlots != nullptr)
                TORVO_FREE(kMemThread, group->rangeSlots);
            group->rangeSlots = static_cast<JobRangeSlot*>(TORVO_MALLOC_ALIGNED(
                kMemThread, sizeof(JobRangeSlot) * (uint32_t)nodes, alignof(JobRangeSlot)));
            group->rangeSlotCapacity = (uint32_t)nodes;
        }
        group->rangeSlotCount = (uint32_t)nodes;
        // Node i's share: indices count * i / nodes to count * (i + 1) / nodes - 1.
        for (uint32_t i = 0; i < (uint32_t)nodes; ++i)
        {
            const uint64_t begin = (uint64_t)count * i / (uint32_t)nodes;
            const uint64_t end = (uint64_t)count * (i + 1) / (uint32_t)nodes;
            group->rangeSlots[i].word = (end << 32) | begin;
        }
    }
    uint32_t index = 0;
    for (JobNode* node = static_cast<JobNode*>(group->state.GetList()); node != nullptr;
         node = static_cast<JobNode*>(node->GetNext()))
    {
        node->function = function;
        node->data = data;
        node->index = index++ | kIndexFlag;
    }
    if (combine != nullptr && count > 0)
    {
        group->combine = combine;
        group->combineData = data;
        AtomicIncrement(&group->remaining);
    }
    return ScheduleGroup(group, mode);
}

void JobQueue::ScheduleJobArray(JobFence& fence, const JobArrayItem* items, int32_t count,
                                const JobFence& dependency, int32_t mode)
{
    if (count <= 0)
        return;
    SyncFence(fence);
    JobGroup* group = CreateGroup(count, dependency);
    int32_t i = 0;
    for (JobNode* node = static_cast<JobNode*>(group->state.GetList()); node != nullptr;
         node = static_cast<JobNode*>(node->GetNext()), ++i)
    {
        node->function = reinterpret_cast<void (*)()>(items[i].function);
        node->data = items[i].data;
    }
    fence = ScheduleGroup(group, mode);
}

// ---------------------------------------------------------------------------------------------
// Batches

JobBatcher::JobBatcher(uint32_t, int32_t batchSize, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue()), m_FirstGroup(nullptr), m_LastGroup(nullptr),
      m_BatchSize(batchSize), m_Count(0)
{
    if (m_BatchSize == -2)
    {
        const uint32_t workers = m_Queue != nullptr ? m_Queue->GetWorkerCount() : 0;
        m_BatchSize = workers > 0 ? (int32_t)workers : 1;
    }
}

JobBatcher::~JobBatcher()
{
    Kick();
}

void JobBatcher::Add(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency)
{
    if (m_Queue == nullptr)
    {
        ::ScheduleJobDepends(fence, function, data, dependency);
        return;
    }
    m_Queue->SyncFence(fence);
    JobGroup* group = m_Queue->CreateGroup(1, dependency.HasJob() ? dependency : m_DefaultDependency);
    JobNode* node = static_cast<JobNode*>(group->state.GetList());
    node->function = reinterpret_cast<void (*)()>(function);
    node->data = data;
    AtomicOr(&group->remaining, kLinkHeld);
    // Counted now: a waiter may run the job before the batch is handed over.
    AtomicIncrement(&m_Queue->m_CountedJobs);
    if (m_LastGroup != nullptr)
        m_LastGroup->link->SetNext(group->link);
    else
        m_FirstGroup = group;
    m_LastGroup = group;
    ++m_Count;
    fence.group = group;
    fence.version = (uint32_t)group->state.GetVersion() + 2;
    if (m_BatchSize != -1 && m_Count >= m_BatchSize)
        Kick();
}

void JobBatcher::Kick()
{
    if (m_FirstGroup == nullptr)
        return;
    // Every batched group holds one job. A job that a waiter already ran has taken itself off the
    // pending count, so it is counted here too.
    const int32_t total = m_Count;
    AtomicAdd(&m_Queue->m_PendingJobs, (uint32_t)total);
    m_Queue->m_GroupQueue->EnqueueRange(m_FirstGroup->link, m_LastGroup->link);
    m_Queue->WakeWorkers(total);
    m_FirstGroup = m_LastGroup = nullptr;
    m_Count = 0;
}

// ---------------------------------------------------------------------------------------------
// Fence collections

void FenceCollector::Begin(JobFence& slot, int32_t capacity, JobQueue* queue)
{
    if (queue == nullptr)
        queue = GetJobQueue();
    if (queue != nullptr)
        queue->SyncFence(slot);
    else
        slot.Clear();
    if (capacity <= 0 || queue == nullptr)
        return;
    const uint64_t size = sizeof(FenceCollection) + sizeof(JobFence) * (uint64_t)(capacity - 1);
    FenceCollection* collection =
        static_cast<FenceCollection*>(TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, size, 16));
    collection->queue = queue;
    collection->capacity = capacity;
    collection->count = 0;
    collection->finished = false;
    for (int32_t i = 0; i < capacity; ++i)
        new (&collection->fences[i]) JobFence();
    slot.group = reinterpret_cast<JobGroup*>(collection);
    slot.version = kCollectingVersion;
}

void FenceCollector::AddForEach(JobFence& slot, JobForEachFunc* function, void* data, int32_t count,
                                const JobFence& dependency, JobFunc* combine, int32_t mode)
{
    if (!IsCollecting(slot))
    {
        ::ScheduleJobForEachDepends(slot, function, data, count, dependency, combine, mode);
        return;
    }
    FenceCollection* collection = CollectionOf(slot);
    JobFence fence;
    collection->queue->ScheduleJobForEachDepends(fence, function, data, count, dependency, combine, mode);
    if (!fence.HasJob())
        return;
    if (collection->count < collection->capacity)
        collection->fences[collection->count++] = fence;
    else
        collection->queue->SyncFence(fence);
}

void FenceCollector::Finish(JobFence& slot, int32_t mode)
{
    if (!IsCollecting(slot))
        return;
    FenceCollection* collection = CollectionOf(slot);
    slot.Clear();
    collection->finished = true;
    const JobFence first = collection->count > 0 ? collection->fences[0] : JobFence();
    collection->queue->ScheduleJobDepends(slot, &FinishCollectionJob, collection, first, mode);
}

// ---------------------------------------------------------------------------------------------
// The global queue

void CreateJobQueue()
{
    int32_t workers = GetProcessorCount() - 1;
    if (workers < 0)
        workers = 0;
    if (workers > 128)
        workers = 128;
    CreateJobQueueWithWorkerCount((uint32_t)workers);
}

void CreateJobQueueWithWorkerCount(uint32_t workers)
{
    if (AtomicLoad(&s_JobQueue) != nullptr)
        return;
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, sizeof(JobQueue), 64);
    JobQueue* queue =
        new (memory) JobQueue(workers, 0x40000, -1, 0, "Torvo Job System", "Worker Thread");
    AtomicStore(&s_JobQueue, queue);
}

void DestroyJobQueue()
{
    JobQueue* queue = AtomicLoad(&s_JobQueue);
    if (queue == nullptr)
        return;
    queue->Shutdown(1);
    AtomicStore(&s_JobQueue, (JobQueue*)nullptr);
    queue->~JobQueue();
    TORVO_FREE(kMemThread, queue);
}

JobQueue* GetJobQueue()
{
    return AtomicLoad(&s_JobQueue);
}

uint32_t GetJobQueueThreadCount()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerCount() : 0;
}

int32_t GetCurrentJobWorkerIndex()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && t_WorkerQueue == queue ? (int32_t)t_WorkerStack : -1;
}

void ExecuteMainThreadJob()
{
    if (JobQueue* queue = GetJobQueue())
        queue->ExecuteMainThreadJob();
}

void WaitForAllJobs()
{
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForAllJobs();
}

bool HelpWithOneJob()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && queue->HelpWithOneJob();
}

void SetWorkerPriority(JobQueue* queue, ThreadPriority priority)
{
    if (queue != nullptr)
        queue->SetWorkerPriority(priority);
}

void JobFence::Sync(JobFence& fence)
{
    if (JobQueue* queue = GetJobQueue())
        queue->SyncFence(fence);
    else
        fence.Clear();
}

void WaitForFence(const JobFence& fence)
{
    if (JobQueue* queue = GetJobQueue())
        queue->WaitForFence(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    return GetJobQueue() == nullptr || JobQueue::IsFenceDone(fence);
}

void ScheduleJob(JobFence& fence, JobFunc* function, void* data, int32_t mode)
{
    ScheduleJobDepends(fence, function, data, JobFence(), mode);
}

void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency,
                        int32_t mode)
{
    if (JobQueue* queue = GetJobQueue())
    {
        queue->ScheduleJobDepends(fence, function, data, dependency, mode);
        return;
    }
    fence.Clear();
    function(data);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                        JobFunc* combine, int32_t mode)
{
    ScheduleJobForEachDepends(fence, function, data, count, JobFence(), combine, mode);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                               const JobFence& dependency, JobFunc* combine, int32_t mode)
{
    if (JobQueue* queue = GetJobQueue())
    {
        queue->ScheduleJobForEachDepends(fence, function, data, count, dependency, combine, mode);
        return;
    }
    fence.Clear();
    for (int32_t i = 0; i < count; ++i)
        function(data, (unsigned)i);
    if (combine != nullptr && count > 0)
        combine(data);
}

void ScheduleJobForEachRange(JobFence& fence, JobForEachRangeFunc* function, void* data, int32_t count,
                             JobFunc* combine, int32_t mode)
{
    if (JobQueue* queue = GetJobQueue())
    {
        queue->ScheduleJobForEachRange(fence, function, data, count, combine, mode);
        return;
    }
    fence.Clear();
    if (count <= 0)
        return;
    function(data, 0u, (unsigned)count);
    if (combine != nullptr)
        combine(data);
}

void ScheduleJobArray(JobFence& fence, const JobArrayItem* items, int32_t count, const JobFence& dependency,
                      int32_t mode)
{
    if (JobQueue* queue = GetJobQueue())
    {
        queue->ScheduleJobArray(fence, items, count, dependency, mode);
        return;
    }
    if (count <= 0)
        return;
    fence.Clear();
    for (int32_t i = 0; i < count; ++i)
        items[i].function(items[i].data);
}

bool JobFenceHasParkedNodes(const JobFence& fence)
{
    return fence.group != nullptr && !FenceCollector::IsCollecting(fence) &&
           fence.group->state.GetList() != nullptr &&
           IsScheduledVersion(fence.group->state.GetVersion(), fence.version);
}
