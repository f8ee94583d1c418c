#pragma once
// Worker job queue with job fences. Every schedule call makes one job group; fences, completion and
// dependencies refer to groups. Ready jobs sit on lock-free stacks (one per worker, each worker
// taking from its own first and then from the others'), queued groups in a lock-free queue, and a group's dependents and waiters are parked in its versioned list. A thread that waits
// for a fence helps by running ready jobs.
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"

#include <cstdint>

class LockFreeStack;
class LockFreeQueue;
struct LockFreeQueueNode;
struct JobGroup;
struct JobNode;
struct JobReadyStack;

typedef void JobFunc(void* data);
typedef void JobForEachFunc(void* data, unsigned index);
// A run of a parallel-for's indices, begin to end - 1, in one call.
typedef void JobForEachRangeFunc(void* data, unsigned begin, unsigned end);

// How a group is handed to the queue.
enum JobScheduleMode : int32_t
{
    // The group waits in the group queue until a worker or a waiter takes it.
    kJobScheduleQueued = 0,
    // The group's jobs become ready at once (or wait on their dependency).
    kJobScheduleImmediate = 1,
    // One job run by the main thread (ExecuteMainThreadJob, or while the main thread waits).
    kJobScheduleMainThread = 4,
};

// The handle a schedule call answers: the group and its completion version. A fence is done when
// it has no group or the group has moved past the fence's scheduled state; a fence of a group that
// was recycled is therefore done.
struct JobFence
{
    JobFence() : group(nullptr), version(0) {}

    bool HasJob() const { return group != nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
    // Waits for the fence (helping with ready jobs) and clears it.
    static void Sync(JobFence& fence);
    void Sync() { Sync(*this); }

    JobGroup* group;
    uint32_t version;
};

struct JobArrayItem
{
    JobFunc* function;
    void* data;
};

class JobQueue
{
public:
    // workerCount threads named threadName, each with tempSize bytes of per-thread temporary
    // memory; worker i gets the processor mask 1 << ((processorBase + i) mod 32), none when
    // processorBase is negative. flags are not used.
    JobQueue(uint32_t workerCount, uint64_t tempSize, int32_t processorBase, uint32_t flags,
             const char* queueName, const char* threadName);
    // Shuts the queue down with quit mode 1.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Each schedule call first waits for and clears any job the output fence still holds.
    void ScheduleJob(JobFence& fence, JobFunc* function, void* data, int32_t mode = kJobScheduleImmediate);
    void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency,
                            int32_t mode = kJobScheduleImmediate);
    // count jobs with indices 0 to count - 1, then combine (data) once when it is not null.
    void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                            JobFunc* combine = nullptr, int32_t mode = kJobScheduleImmediate);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                                   const JobFence& dependency, JobFunc* combine = nullptr,
                                   int32_t mode = kJobScheduleImmediate);
    // The same parallel-for with the indices handed over in runs: each index 0 to count - 1 lies in
    // exactly one call, so a job of a few instructions per index runs as the caller's own loop
    // instead of costing a call each.
    void ScheduleJobForEachRange(JobFence& fence, JobForEachRangeFunc* function, void* data, int32_t count,
                                 JobFunc* combine = nullptr, int32_t mode = kJobScheduleImmediate);
    // The per-index parallel-for with its job named at compile time: the same indices, each in exactly
    // one call of Function, and the same combine, but each claimed run is one loop that calls Function
    // directly (where its body is visible the compiler folds it into the loop) instead of through a
    // pointer per index.
    template <JobForEachFunc* Function>
    void ScheduleJobForEachDirect(JobFence& fence, void* data, int32_t count, JobFunc* combine = nullptr,
                                  int32_t mode = kJobScheduleImmediate)
    {
        ScheduleJobForEachRange(fence, &RunIndicesDirect<Function>, data, count, combine, mode);
    }

    template <JobForEachFunc* Function> static void RunIndicesDirect(void* data, unsigned begin, unsigned end)
    {
        for (unsigned i = begin; i != end; ++i)
            Function(data, i);
    }
    // count single jobs in one group; count 0 schedules nothing and leaves the fence as it is.
    void ScheduleJobArray(JobFence& fence, const JobArrayItem* items, int32_t count,
                          const JobFence& dependency, int32_t mode = kJobScheduleImmediate);
    // One job for the main thread.
    void ScheduleMainThreadJob(JobFence& fence, JobFunc* function, void* data);

    void WaitForFence(const JobFence& fence);
    void SyncFence(JobFence& fence);
    static bool IsFenceDone(const JobFence& fence);

    // Runs at most one job of the main-thread queue; answers whether it ran one.
    bool ExecuteMainThreadJob();
    // Blocks until every job scheduled on the queue so far, and every job those schedule meanwhile, has
    // run, helping with ready and queued work. Main-thread jobs are not waited for; the main thread runs
    // one meanwhile only while another thread waits for it. Jobs added to a batcher count from the moment
    // they are added, so the waiting thread must not hold a batcher that has not kicked them.
    void WaitForAllJobs();
    // A worker's step: runs one ready job or releases one queued group.
    bool HelpWithOneJob();

    void SetWorkerPriority(ThreadPriority priority);
    uint32_t GetWorkerCount() const { return m_WorkerCount; }
    int32_t GetQuitMode() const;
    // Threads currently inside a fence wait on this queue.
    int32_t GetWaitingThreadCount() const;
    const char* GetQueueName() const { return m_QueueName; }
    const char* GetThreadName() const { return m_ThreadName; }

    // Stops the workers (once). Quit mode 1 stops now: jobs not yet started are not run, but their
    // groups are completed so that no wait on their fences blocks. Quit mode 2 lets the workers
    // finish what is ready; anything left is run on the calling thread. While workers finish
    // their current jobs, the calling thread keeps running main-thread jobs they may wait for.
    // Returns once no thread is inside a wait on this queue.
    void Shutdown(int32_t quitMode);

private:
    friend class JobBatcher;
    friend class FenceCollector;

    static void* WorkerEntry(void* queue);
    void WorkerLoop();
    static void* StandbyEntry(void* queue);
    void StandbyLoop();

    JobGroup* CreateGroup(int32_t jobCount, const JobFence& dependency);
    JobFence ScheduleGroup(JobGroup* group, int32_t mode);
    // A parallel-for group over count indices; function is a JobForEachRangeFunc when inRuns, else a
    // JobForEachFunc.
    JobFence ScheduleRangeGroup(JobFence& fence, void (*function)(), bool inRuns, void* data, int32_t count,
                                const JobFence& dependency, JobFunc* combine, int32_t mode);
    void AttachJobs(JobNode* first, JobNode* last, JobGroup* dependency, uint32_t dependencyVersion);
    int ExecuteJob(JobNode* node, uint64_t completionVersion, uint32_t decrement);
    // Hands run (begin, end) every step of a parallel-for group this thread claims: from the node's own
    // share, then from parts of the others' shares it takes over, until none has indices left.
    template <typename RunFunction> void ClaimRange(JobGroup* group, uint32_t share, RunFunction&& run);
    void CompleteGroup(JobGroup* group, uint64_t completionVersion);
    int KickGroup(JobGroup* group, JobNode* list, uint64_t version, uint32_t decrement);
    void HelpDependency(JobGroup* dependency, uint32_t fenceVersion);
    bool RunReadyJob(JobGroup** ranGroup, bool* completed);
    bool ReleaseQueuedGroup(bool kick);
    bool RunMainQueueItem();
    void ReleaseLink(JobGroup* group);
    void WaitForGroup(JobGroup* group, uint32_t fenceVersion, bool helpMainQueue);
    // Wakes one worker for jobCount new jobs and leaves the rest of the wake-ups (up to the worker
    // count) as a debt that woken workers pay (PassWakeOn).
    void WakeWorkers(int32_t jobCount);
    // A worker that just woke pays up to two wake-ups of the debt while jobs are ready.
    void PassWakeOn();
    // The calling thread keeps the wake-up of one job it just made ready, because it is about to
    // take a job itself (true), unless it already keeps one or there are no workers (false).
    bool OweWake();
    // The calling thread took a job or is about to sleep: the wake-up it kept is no longer owed.
    void SettleOwedWake();
    // Spins briefly; true as soon as there is work, a quit request, or (with a group) the group
    // has left the scheduled state of fenceVersion.
    bool SpinForWork(const JobGroup* group, uint32_t fenceVersion);
    // The ready stacks: a worker pushes onto its own, other threads spread their pushes over all.
    void PushReady(JobNode* first, JobNode* last);
    JobNode* PopReady();
    bool HasReadyJobs() const;
    // The calling thread's own ready stack, or -1 when it is not one of this queue's workers.
    int32_t OwnReadyStack() const;
    bool IsRealDependency(const JobGroup* group) const { return group != nullptr && group != m_RootGroup; }
    int32_t GetPendingJobCount() const;

    // One ready stack per worker (one when there are none), each on a cache line of its own.
    JobReadyStack* m_ReadyStacks;
    uint32_t m_ReadyStackCount;
    LockFreeQueue* m_GroupQueue;
    LockFreeQueue* m_MainQueue;
    JobGroup* m_RootGroup;
    uint32_t m_RootVersion;
    uint32_t m_WorkerCount;
    Thread* m_Workers;
    // The counters every thread writes each get a cache line of their own, so that changing one
    // does not take from the other threads the line with the fields they only read.
    alignas(64) CappedSemaphore m_WakeSemaphore;
    // Pending jobs are the jobs scheduled minus the jobs taken to run, kept as two counters that
    // only grow (modulo 2^32): schedulers write one and the threads running jobs the other, so a
    // scheduler does not wait for the line of a counter that every worker changes at every job.
    alignas(64) uint32_t m_PendingJobs;
    alignas(64) uint32_t m_TakenJobs;
    // Jobs that do not run on the main thread, counted when they are handed over and when they have run
    // (their group's combine included): equal counts mean nothing is outstanding (WaitForAllJobs).
    alignas(64) uint32_t m_CountedJobs;
    alignas(64) uint32_t m_FinishedJobs;
    // Threads other than the main thread inside a wait for a main-thread job.
    alignas(64) int32_t m_MainJobWaiters;
    alignas(64) int32_t m_ActiveWorkers;
    int32_t m_QuitMode;
    const char* m_QueueName;
    const char* m_ThreadName;
    // Threads inside a fence wait; shut-down frees nothing while one is.
    alignas(64) int32_t m_ActiveWaits;
    // Set at shut-down with quit mode 1: jobs taken from then on complete without running.
    alignas(64) int32_t m_CancelJobs;
    // Workers started so far; each takes the next ready stack.
    int32_t m_StartedWorkers;
    bool m_ShutDown;
    // Wake-ups owed to sleeping workers beyond the one a scheduler gave (WakeWorkers).
    alignas(64) int32_t m_WakeDebt;
    // Wake-ups that scheduling threads kept for themselves (see OweWake): the standby epoch in
    // bits 32-63, the count kept during the previous epoch in bits 16-31 and during the current
    // one in bits 0-15. The standby thread ends an epoch every kStandbyTickNs while any are owed
    // and wakes a worker for each wake-up still owed from the epoch before, so no job made ready
    // waits longer than two epochs for a thread, whatever its scheduler does meanwhile.
    alignas(64) uint64_t m_OwedWakes;
    // 1 while the standby thread counts epochs; 0 while it sleeps on m_StandbySemaphore.
    alignas(64) int32_t m_StandbyArmed;
    int32_t m_StandbyQuit;
    uint32_t m_Serial;
    Semaphore m_StandbySemaphore;
    Thread* m_Standby;
};

// The global queue "Torvo Job System" with min(processor count - 1, 128) workers "Worker Thread".
void CreateJobQueue();
// The global queue with a given worker count (tests that compare results across worker counts).
void CreateJobQueueWithWorkerCount(uint32_t workers);
// Shuts the global queue down (quit mode 1) and deletes it.
void DestroyJobQueue();
JobQueue* GetJobQueue();
uint32_t GetJobQueueThreadCount();
// The calling thread's place among the global queue's workers (0 to worker count - 1), or -1 on any other
// thread (the main thread among them) or without a global queue.
int32_t GetCurrentJobWorkerIndex();
// Runs at most one job of the global queue's main-thread queue (once per frame).
void ExecuteMainThreadJob();
// Waits until every job scheduled on the global queue has run (JobQueue::WaitForAllJobs); at once
// without a global queue.
void WaitForAllJobs();
// One worker step on the global queue; false when there is no queue or nothing to do.
bool HelpWithOneJob();
void SetWorkerPriority(JobQueue* queue, ThreadPriority priority);

// Fences and scheduling on the global queue. Without a global queue, jobs run at once on the
// calling thread and waits return at once.
void ScheduleJob(JobFence& fence, JobFunc* function, void* data, int32_t mode = kJobScheduleImmediate);
void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency,
                        int32_t mode = kJobScheduleImmediate);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                        JobFunc* combine = nullptr, int32_t mode = kJobScheduleImmediate);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* data, int32_t count,
                               const JobFence& dependency, JobFunc* combine = nullptr,
                               int32_t mode = kJobScheduleImmediate);
void ScheduleJobForEachRange(JobFence& fence, JobForEachRangeFunc* function, void* data, int32_t count,
                             JobFunc* combine = nullptr, int32_t mode = kJobScheduleImmediate);
// JobQueue::ScheduleJobForEachDirect on the global queue.
template <JobForEachFunc* Function>
void ScheduleJobForEachDirect(JobFence& fence, void* data, int32_t count, JobFunc* combine = nullptr,
                              int32_t mode = kJobScheduleImmediate)
{
    ScheduleJobForEachRange(fence, &JobQueue::RunIndicesDirect<Function>, data, count, combine, mode);
}
void ScheduleJobArray(JobFence& fence, const JobArrayItem* items, int32_t count, const JobFence& dependency,
                      int32_t mode = kJobScheduleImmediate);
void WaitForFence(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);

// Collects single-job groups and hands them to the group queue in one operation.
class JobBatcher
{
public:
    // batchSize -1: hand over only on Kick or at destruction; -2: the worker count (1 without
    // workers). flags are not used. queue null means the global queue.
    explicit JobBatcher(uint32_t flags = 0, int32_t batchSize = -2, JobQueue* queue = nullptr);
    ~JobBatcher();
    JobBatcher(const JobBatcher&) = delete;
    JobBatcher& operator=(const JobBatcher&) = delete;

    // dependency empty means the batcher's default dependency.
    void Add(JobFence& fence, JobFunc* function, void* data, const JobFence& dependency = JobFence());
    void Kick();
    void SetDefaultDependency(const JobFence& dependency) { m_DefaultDependency = dependency; }
    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetCount() const { return m_Count; }

private:
    JobQueue* m_Queue;
    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_DefaultDependency;
    int32_t m_BatchSize;
    int32_t m_Count;
};

// One fence for many parallel-for jobs. While collecting, the slot holds the collection record
// (a wait on it waits for what has been collected so far); Finish puts one fence in its place.
class FenceCollector
{
public:
    // Waits for the slot's fence; with capacity above 0 starts collecting into the slot.
    static void Begin(JobFence& slot, int32_t capacity, JobQueue* queue = nullptr);
    // Schedules a parallel-for job and adds its fence to the collection. A slot that is not
    // collecting receives the job's fence itself; a full collection waits for the job at once.
    static void AddForEach(JobFence& slot, JobForEachFunc* function, void* data, int32_t count,
                           const JobFence& dependency, JobFunc* combine = nullptr,
                           int32_t mode = kJobScheduleImmediate);
    // The slot receives the fence of one job that completes after every collected fence.
    static void Finish(JobFence& slot, int32_t mode = kJobScheduleImmediate);

    static bool IsCollecting(const JobFence& slot)
    {
        return slot.group != nullptr && (slot.version & 1) != 0;
    }
};
