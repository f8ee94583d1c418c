// The job queue with and without workers, its fences, batches and fence collections, the global
// queue, and shut-down with work still outstanding.
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/internal/JobQueueTestAccess.h"
#include "engine/core/threads/tests/OutsideLatch.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Counter
{
    std::atomic<int> runs{0};
    std::atomic<pthread_t> lastThread{0};
};

void CountRun(void* data)
{
    Counter* counter = static_cast<Counter*>(data);
    counter->lastThread = pthread_self();
    counter->runs.fetch_add(1);
}

struct ForEachState
{
    static constexpr int kCount = 200;
    std::atomic<int> hits[kCount];
    std::atomic<int> done{0};
    std::atomic<int> combines{0};
    std::atomic<int> doneAtCombine{-1};
    ForEachState()
    {
        for (auto& h : hits)
            h = 0;
    }
};

void ForEachHit(void* data, unsigned index)
{
    ForEachState* state = static_cast<ForEachState*>(data);
    state->hits[index].fetch_add(1);
    state->done.fetch_add(1);
}

// Each run is counted once; every index inside it is hit.
void ForEachRunHit(void* data, unsigned begin, unsigned end)
{
    ForEachState* state = static_cast<ForEachState*>(data);
    if (begin >= end || end > unsigned(ForEachState::kCount))
        state->hits[0].fetch_add(1000); // an empty or outside run shows as a wrong count
    for (unsigned i = begin; i < end; ++i)
        ForEachHit(data, i);
}

void ForEachCombine(void* data)
{
    ForEachState* state = static_cast<ForEachState*>(data);
    state->doneAtCombine = state->done.load();
    state->combines.fetch_add(1);
}

// The index a thread is held in: it waits (up to 10 s) until every index from kFreed up has run. The
// indices just after it may lie in the step its thread claimed with it, so they are not waited for.
struct HeldIndex
{
    static constexpr unsigned kHeld = 1;
    static constexpr int kFreed = 32;
    std::atomic<bool> gaveUp{false};
};

bool FreedIndicesRan(const ForEachState& state)
{
    for (int i = HeldIndex::kFreed; i < ForEachState::kCount; ++i)
        if (state.hits[i].load() == 0)
            return false;
    return true;
}
HeldIndex* t_Held = nullptr;

void ForEachHitHoldingOne(void* data, unsigned index)
{
    ForEachState* state = static_cast<ForEachState*>(data);
    if (index == HeldIndex::kHeld)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!FreedIndicesRan(*state))
        {
            if (std::chrono::steady_clock::now() > until)
            {
                t_Held->gaveUp = true;
                break;
            }
            std::this_thread::yield();
        }
    }
    ForEachHit(data, index);
}

// Records the order in which jobs ran.
struct OrderLog
{
    std::atomic<int> next{0};
    std::atomic<int> slots[64];
};
struct OrderedJob
{
    OrderLog* log;
    int id;
};
void LogOrder(void* data)
{
    OrderedJob* job = static_cast<OrderedJob*>(data);
    job->log->slots[job->log->next.fetch_add(1)] = job->id;
}

class JobQueueTest : public testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        queue = new JobQueue(GetParam(), 0x40000, -1, 0, "Test Job System", "Test Worker");
    }
    void TearDown() override { delete queue; }
    JobQueue* queue = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Workers, JobQueueTest, testing::Values(0u, 3u),
                         [](const testing::TestParamInfo<uint32_t>& info)
                         { return std::to_string(info.param) + "Workers"; });

TEST_P(JobQueueTest, SingleJobsRunOnceInEitherModeAndSyncClearsFence)
{
    for (int32_t mode : {kJobScheduleQueued, kJobScheduleImmediate})
    {
        Counter counter;
        JobFence fence;
        queue->ScheduleJob(fence, &CountRun, &counter, mode);
        EXPECT_TRUE(fence.HasJob());
        queue->SyncFence(fence);
        EXPECT_FALSE(fence.HasJob());
        EXPECT_EQ(1, counter.runs.load());
        if (GetParam() == 0)
        {
            EXPECT_TRUE(pthread_equal(pthread_self(), counter.lastThread.load()))
                << "the waiter runs the job";
        }
    }
}

TEST_P(JobQueueTest, ForEachRunsEveryIndexOnceThenCombineOnce)
{
    for (int32_t mode : {kJobScheduleQueued, kJobScheduleImmediate})
    {
        ForEachState state;
        JobFence fence;
        queue->ScheduleJobForEach(fence, &ForEachHit, &state, ForEachState::kCount, &ForEachCombine, mode);
        queue->SyncFence(fence);
        for (int i = 0; i < ForEachState::kCount; ++i)
            ASSERT_EQ(1, state.hits[i].load()) << i;
        EXPECT_EQ(1, state.combines.load());
        EXPECT_EQ(ForEachState::kCount, state.doneAtCombine.load());
    }
}

// Handed over in runs (or per index through the direct form, which runs in them), the indices 0 to
// count - 1 are each in one run of some call, whatever the count against the threads, and the combine
// step follows them all once.
TEST_P(JobQueueTest, ForEachInRunsRunsEveryIndexOnceThenCombineOnce)
{
    for (bool direct : {false, true})
        for (int32_t count : {1, 3, 7, ForEachState::kCount})
            for (int32_t mode : {kJobScheduleQueued, kJobScheduleImmediate})
            {
                SCOPED_TRACE(testing::Message() << count << (direct ? " direct" : " runs"));
                ForEachState state;
                JobFence fence;
                if (direct)
                    queue->ScheduleJobForEachDirect<&ForEachHit>(fence, &state, count, &ForEachCombine, mode);
                else
                    queue->ScheduleJobForEachRange(fence, &ForEachRunHit, &state, count, &ForEachCombine, mode);
                queue->SyncFence(fence);
                for (int i = 0; i < ForEachState::kCount; ++i)
                    ASSERT_EQ(i < count ? 1 : 0, state.hits[i].load()) << i;
                EXPECT_EQ(1, state.combines.load());
                EXPECT_EQ(count, state.doneAtCombine.load());
            }
    ForEachState none;
    JobFence fence;
    queue->ScheduleJobForEachRange(fence, &ForEachRunHit, &none, 0, &ForEachCombine, kJobScheduleImmediate);
    EXPECT_FALSE(fence.HasJob());
    EXPECT_EQ(0, none.combines.load());
}

// A thread held inside one index holds up no more than the step it claimed: the rest of the part of the
// range that thread started on is run by the other threads meanwhile.
// (Workers are needed: a single thread cannot run beside the index it is held in.)
TEST(JobQueueWithWorkers, ForEachIndicesBesideAHeldOneRunOnOtherThreads)
{
    JobQueue* queue = new JobQueue(3, 0x40000, -1, 0, "Test Job System", "Test Worker");
    for (bool inRuns : {false, true})
    {
        SCOPED_TRACE(inRuns ? "direct" : "per index");
        HeldIndex held;
        t_Held = &held;
        ForEachState state;
        JobFence fence;
        if (inRuns)
            queue->ScheduleJobForEachDirect<&ForEachHitHoldingOne>(fence, &state, ForEachState::kCount,
                                                                   &ForEachCombine);
        else
            queue->ScheduleJobForEach(fence, &ForEachHitHoldingOne, &state, ForEachState::kCount,
                                      &ForEachCombine);
        queue->SyncFence(fence);
        EXPECT_FALSE(held.gaveUp.load()) << "the rest waited for the held index";
        for (int i = 0; i < ForEachState::kCount; ++i)
            ASSERT_EQ(1, state.hits[i].load()) << i;
        EXPECT_EQ(1, state.combines.load());
        t_Held = nullptr;
    }
    delete queue;
}

// Many tiny indices over eight threads, where threads that finish their part take halves of the others'
// parts over and over: still every index once, in either form, round after round.
struct ManyIndices
{
    std::vector<std::atomic<uint8_t>> hits;
    std::atomic<int> combines{0};
    explicit ManyIndices(size_t count) : hits(count) {}
};
void HitMany(void* data, unsigned index)
{
    static_cast<ManyIndices*>(data)->hits[index].fetch_add(1, std::memory_order_relaxed);
}
void HitManyRun(void* data, unsigned begin, unsigned end)
{
    for (unsigned i = begin; i < end; ++i)
        HitMany(data, i);
}
void CombineMany(void* data)
{
    static_cast<ManyIndices*>(data)->combines.fetch_add(1);
}

TEST(JobQueueWithWorkers, ManyTinyIndicesRunOnceEachOnEightThreads)
{
    JobQueue* queue = new JobQueue(7, 0x40000, -1, 0, "Test Job System", "Test Worker");
    for (int32_t count : {9, 1000, 100003})
        for (bool inRuns : {false, true})
            for (int round = 0; round < 20; ++round)
            {
                SCOPED_TRACE(testing::Message()
                             << count << (inRuns ? " in runs" : " per index") << " round " << round);
                ManyIndices many((size_t)count);
                JobFence fence;
                if (inRuns)
                    queue->ScheduleJobForEachRange(fence, &HitManyRun, &many, count, &CombineMany);
                else
                    queue->ScheduleJobForEach(fence, &HitMany, &many, count, &CombineMany);
                queue->SyncFence(fence);
                int32_t wrong = 0;
                for (int32_t i = 0; i < count; ++i)
                    wrong += many.hits[(size_t)i].load() != 1;
                ASSERT_EQ(0, wrong);
                ASSERT_EQ(1, many.combines.load());
            }
    delete queue;
}

TEST_P(JobQueueTest, ForEachOfZeroAnswersEmptyFence)
{
    ForEachState state;
    JobFence fence;
    queue->ScheduleJobForEach(fence, &ForEachHit, &state, 0, nullptr, kJobScheduleImmediate);
    EXPECT_FALSE(fence.HasJob());
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    queue->SyncFence(fence);
    queue->ScheduleJobForEach(fence, &ForEachHit, &state, 0, &ForEachCombine, kJobScheduleQueued);
    EXPECT_FALSE(fence.HasJob());
    EXPECT_EQ(0, state.combines.load());
}

struct DependencyCheck
{
    ForEachState* before;
    std::atomic<int> seenDone{-1};
};
void CheckDependencyDone(void* data)
{
    DependencyCheck* check = static_cast<DependencyCheck*>(data);
    check->seenDone = check->before->done.load();
}

TEST_P(JobQueueTest, JobDependingOnUnscheduledQueuedGroupRunsAfterAllItsJobs)
{
    ForEachState first;
    JobFence firstFence;
    queue->ScheduleJobForEach(firstFence, &ForEachHit, &first, ForEachState::kCount, nullptr,
                              kJobScheduleQueued);
    DependencyCheck check;
    check.before = &first;
    JobFence secondFence;
    queue->ScheduleJobDepends(secondFence, &CheckDependencyDone, &check, firstFence, kJobScheduleImmediate);
    queue->SyncFence(secondFence);
    EXPECT_EQ(ForEachState::kCount, check.seenDone.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(firstFence));
    queue->SyncFence(firstFence);
}

TEST_P(JobQueueTest, DependencyChainsRunInOrderWhateverTheModes)
{
    const int32_t modes[][3] = {{0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 1}};
    for (const auto& m : modes)
    {
        OrderLog log;
        OrderedJob jobs[3] = {{&log, 0}, {&log, 1}, {&log, 2}};
        JobFence a, b, c;
        queue->ScheduleJob(a, &LogOrder, &jobs[0], m[0]);
        queue->ScheduleJobDepends(b, &LogOrder, &jobs[1], a, m[1]);
        queue->ScheduleJobDepends(c, &LogOrder, &jobs[2], b, m[2]);
        queue->SyncFence(c);
        ASSERT_EQ(3, log.next.load());
        EXPECT_EQ(0, log.slots[0].load());
        EXPECT_EQ(1, log.slots[1].load());
        EXPECT_EQ(2, log.slots[2].load());
        queue->SyncFence(a);
        queue->SyncFence(b);
    }
}

TEST_P(JobQueueTest, ManyDependentsOfOneGroupAllRunAfterIt)
{
    ForEachState first;
    JobFence firstFence;
    queue->ScheduleJobForEach(firstFence, &ForEachHit, &first, ForEachState::kCount, nullptr,
                              kJobScheduleQueued);
    DependencyCheck checks[8];
    JobFence fences[8];
    for (int i = 0; i < 8; ++i)
    {
        checks[i].before = &first;
        queue->ScheduleJobDepends(fences[i], &CheckDependencyDone, &checks[i], firstFence, i % 2);
    }
    for (int i = 0; i < 8; ++i)
    {
        queue->SyncFence(fences[i]);
        EXPECT_EQ(ForEachState::kCount, checks[i].seenDone.load()) << i;
    }
}

TEST_P(JobQueueTest, SchedulingIntoBusyFenceFirstCompletesItsJob)
{
    Counter first, second;
    JobFence fence;
    queue->ScheduleJob(fence, &CountRun, &first, kJobScheduleQueued);
    queue->ScheduleJob(fence, &CountRun, &second, kJobScheduleQueued);
    EXPECT_EQ(1, first.runs.load());
    queue->SyncFence(fence);
    EXPECT_EQ(1, second.runs.load());
}

TEST_P(JobQueueTest, FenceOfRecycledGroupIsDone)
{
    Counter counter;
    JobFence fence;
    queue->ScheduleJob(fence, &CountRun, &counter, kJobScheduleImmediate);
    const JobFence old = fence;
    queue->SyncFence(fence);
    EXPECT_TRUE(JobQueue::IsFenceDone(old));
    // Reuse the group records with jobs that stay pending (queued, nobody waits yet).
    JobFence pending[4];
    for (auto& f : pending)
        queue->ScheduleJob(f, &CountRun, &counter, kJobScheduleQueued);
    EXPECT_TRUE(JobQueue::IsFenceDone(old));
    queue->WaitForFence(old); // returns at once
    for (auto& f : pending)
        queue->SyncFence(f);
    EXPECT_EQ(5, counter.runs.load());
}

TEST_P(JobQueueTest, JobArrayRunsEveryPairAndCountZeroLeavesFence)
{
    Counter counters[5];
    JobArrayItem items[5];
    for (int i = 0; i < 5; ++i)
        items[i] = {&CountRun, &counters[i]};
    JobFence fence;
    queue->ScheduleJobArray(fence, items, 5, JobFence(), kJobScheduleQueued);
    const JobFence held = fence;
    queue->ScheduleJobArray(fence, items, 0, JobFence(), kJobScheduleQueued);
    EXPECT_EQ(held.group, fence.group);
    EXPECT_EQ(held.version, fence.version);
    queue->SyncFence(fence);
    for (auto& c : counters)
        EXPECT_EQ(1, c.runs.load());
}

TEST_P(JobQueueTest, BatcherHandsOverOnKickAndAtDestruction)
{
    Counter counter;
    JobFence fences[5];
    {
        JobBatcher batcher(0, -1, queue);
        for (auto& f : fences)
            batcher.Add(f, &CountRun, &counter);
        EXPECT_EQ(5, batcher.GetCount());
        // A waiter may take a batched job before the hand-over; it still runs once.
        queue->SyncFence(fences[2]);
        EXPECT_EQ(1, counter.runs.load());
        batcher.Kick();
        EXPECT_EQ(0, batcher.GetCount());
        for (auto& f : fences)
            queue->SyncFence(f);
        EXPECT_EQ(5, counter.runs.load());

        batcher.Add(fences[0], &CountRun, &counter);
        batcher.Add(fences[1], &CountRun, &counter);
    }
    queue->SyncFence(fences[0]);
    queue->SyncFence(fences[1]);
    EXPECT_EQ(7, counter.runs.load());
}

TEST_P(JobQueueTest, BatcherKicksAtBatchSizeAndHonoursDependencies)
{
    JobBatcher automatic(0, -2, queue);
    EXPECT_EQ(GetParam() == 0 ? 1 : (int32_t)GetParam(), automatic.GetBatchSize());

    ForEachState first;
    JobFence firstFence;
    queue->ScheduleJobForEach(firstFence, &ForEachHit, &first, ForEachState::kCount, nullptr,
                              kJobScheduleQueued);
    JobBatcher batcher(0, 2, queue);
    batcher.SetDefaultDependency(firstFence);
    DependencyCheck checks[3];
    JobFence fences[3];
    for (int i = 0; i < 3; ++i)
    {
        checks[i].before = &first;
        batcher.Add(fences[i], &CheckDependencyDone, &checks[i]);
    }
    EXPECT_EQ(1, batcher.GetCount()); // two went at the batch size
    batcher.Kick();
    for (int i = 0; i < 3; ++i)
    {
        queue->SyncFence(fences[i]);
        EXPECT_EQ(ForEachState::kCount, checks[i].seenDone.load());
    }
}

TEST_P(JobQueueTest, FenceCollectorGivesOneFenceForAllCollectedJobs)
{
    ForEachState states[4];
    JobFence slot;
    FenceCollector::Begin(slot, 3, queue);
    EXPECT_TRUE(FenceCollector::IsCollecting(slot));
    for (auto& s : states) // the fourth does not fit and completes at once
        FenceCollector::AddForEach(slot, &ForEachHit, &s, ForEachState::kCount, JobFence(), &ForEachCombine,
                                   kJobScheduleQueued);
    EXPECT_EQ(ForEachState::kCount, states[3].done.load());
    FenceCollector::Finish(slot, kJobScheduleImmediate);
    EXPECT_FALSE(FenceCollector::IsCollecting(slot));
    EXPECT_TRUE(slot.HasJob());
    queue->SyncFence(slot);
    for (auto& s : states)
    {
        EXPECT_EQ(ForEachState::kCount, s.done.load());
        EXPECT_EQ(1, s.combines.load());
    }

    // Waiting on a slot that is still collecting waits for what it holds; scheduling into it
    // finishes the collection first.
    ForEachState more;
    FenceCollector::Begin(slot, 2, queue);
    FenceCollector::AddForEach(slot, &ForEachHit, &more, 10, JobFence(), nullptr, kJobScheduleQueued);
    queue->WaitForFence(slot);
    EXPECT_EQ(10, more.done.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(slot));
    Counter counter;
    queue->ScheduleJob(slot, &CountRun, &counter, kJobScheduleQueued);
    queue->SyncFence(slot);
    EXPECT_EQ(1, counter.runs.load());

    // Without capacity the slot simply receives the job's fence.
    FenceCollector::Begin(slot, 0, queue);
    EXPECT_FALSE(FenceCollector::IsCollecting(slot));
    FenceCollector::Finish(slot);
    EXPECT_FALSE(slot.HasJob());
}

struct MainJobRequest
{
    JobQueue* queue;
    Counter counter;
    std::atomic<bool> scheduled{false};
    std::atomic<bool> finished{false};
};

void WaitForMainThreadJob(void* data)
{
    MainJobRequest* request = static_cast<MainJobRequest*>(data);
    JobFence fence;
    request->queue->ScheduleMainThreadJob(fence, &CountRun, &request->counter);
    request->scheduled = true;
    request->queue->SyncFence(fence);
    request->finished = true;
}

TEST_P(JobQueueTest, MainThreadJobsRunOnlyOnMainThread)
{
    Counter counter;
    JobFence fence;
    queue->ScheduleMainThreadJob(fence, &CountRun, &counter);
    EXPECT_FALSE(JobQueue::IsFenceDone(fence));
    EXPECT_TRUE(queue->ExecuteMainThreadJob());
    EXPECT_FALSE(queue->ExecuteMainThreadJob());
    EXPECT_EQ(1, counter.runs.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    queue->SyncFence(fence);

    // A main-thread parallel-for runs all its indices, then the combine, in one step.
    ForEachState state;
    queue->ScheduleJobForEach(fence, &ForEachHit, &state, 5, &ForEachCombine, kJobScheduleMainThread);
    EXPECT_TRUE(queue->ExecuteMainThreadJob());
    EXPECT_EQ(5, state.done.load());
    EXPECT_EQ(5, state.doneAtCombine.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    queue->SyncFence(fence);

    // The main thread's wait on a main-thread job runs it.
    queue->ScheduleMainThreadJob(fence, &CountRun, &counter);
    queue->SyncFence(fence);
    EXPECT_EQ(2, counter.runs.load());
    EXPECT_TRUE(pthread_equal(pthread_self(), counter.lastThread.load()));

    // Another thread's wait is served by the main thread's per-frame step.
    MainJobRequest request;
    request.queue = queue;
    std::thread other([&] { WaitForMainThreadJob(&request); });
    while (!request.finished.load())
    {
        if (!queue->ExecuteMainThreadJob())
            Thread::Sleep(0.0001);
    }
    other.join();
    EXPECT_EQ(1, request.counter.runs.load());
    EXPECT_TRUE(pthread_equal(pthread_self(), request.counter.lastThread.load()));
}

TEST_P(JobQueueTest, HelpWithOneJobRunsQueuedWork)
{
    Counter counter;
    JobFence fence;
    queue->ScheduleJob(fence, &CountRun, &counter, kJobScheduleQueued);
    if (GetParam() == 0)
    {
        EXPECT_TRUE(queue->HelpWithOneJob());
        EXPECT_EQ(1, counter.runs.load());
        EXPECT_FALSE(queue->HelpWithOneJob());
    }
    while (!JobQueue::IsFenceDone(fence))
        queue->HelpWithOneJob();
    EXPECT_EQ(1, counter.runs.load());
    queue->SyncFence(fence);
}

// Jobs that take a moment, so that a wait which returns early finds some of them unrun.
struct SlowCounter
{
    std::atomic<int> runs{0};
    JobQueue* queue = nullptr;
    JobFence continuation; // scheduled from inside a job
};

void SlowCount(void* data)
{
    Thread::Sleep(0.002);
    static_cast<SlowCounter*>(data)->runs.fetch_add(1);
}

void SlowCountEach(void* data, unsigned)
{
    SlowCount(data);
}

void SlowCountThenContinue(void* data)
{
    SlowCounter* counter = static_cast<SlowCounter*>(data);
    Thread::Sleep(0.002);
    counter->queue->ScheduleJob(counter->continuation, &SlowCount, counter, kJobScheduleImmediate);
    counter->runs.fetch_add(1);
}

// The wait for all jobs returns only once every job handed over has run, whatever way it was scheduled,
// and counts the jobs that running jobs schedule; no fence is waited for or synced before it.
TEST_P(JobQueueTest, WaitForAllJobsReturnsOnlyWhenEveryScheduledJobHasRun)
{
    struct Case
    {
        const char* name;
        int expected;
        void (*schedule)(JobQueue& queue, SlowCounter& counter, std::vector<JobFence>& fences);
    };
    const Case cases[] = {
        {"queued singles", 6,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         {
             for (int i = 0; i < 6; ++i)
                 q.ScheduleJob(f[i], &SlowCount, &c, kJobScheduleQueued);
         }},
        {"immediate singles", 6,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         {
             for (int i = 0; i < 6; ++i)
                 q.ScheduleJob(f[i], &SlowCount, &c, kJobScheduleImmediate);
         }},
        {"for-each with combine", 13,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         { q.ScheduleJobForEach(f[0], &SlowCountEach, &c, 12, &SlowCount, kJobScheduleImmediate); }},
        {"dependency chain", 3,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         {
             q.ScheduleJob(f[0], &SlowCount, &c, kJobScheduleQueued);
             q.ScheduleJobDepends(f[1], &SlowCount, &c, f[0], kJobScheduleImmediate);
             q.ScheduleJobDepends(f[2], &SlowCount, &c, f[1], kJobScheduleQueued);
         }},
        {"job scheduling a job", 2,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         { q.ScheduleJob(f[0], &SlowCountThenContinue, &c, kJobScheduleImmediate); }},
        {"kicked batch", 4,
         [](JobQueue& q, SlowCounter& c, std::vector<JobFence>& f)
         {
             JobBatcher batch(0, -1, &q);
             for (int i = 0; i < 4; ++i)
                 batch.Add(f[i], &SlowCount, &c);
         }},
    };
    for (const Case& c : cases)
    {
        SlowCounter counter;
        counter.queue = queue;
        std::vector<JobFence> fences(8);
        c.schedule(*queue, counter, fences);
        queue->WaitForAllJobs();
        EXPECT_EQ(c.expected, counter.runs.load()) << c.name;
        for (const JobFence& fence : fences)
            EXPECT_TRUE(JobQueue::IsFenceDone(fence)) << c.name;
        EXPECT_TRUE(JobQueue::IsFenceDone(counter.continuation)) << c.name;
        queue->WaitForAllJobs(); // nothing left: returns at once
        EXPECT_EQ(c.expected, counter.runs.load()) << c.name;
    }
}

// Main-thread jobs are left to the main thread's own turn, unless a worker's job waits for one.
TEST_P(JobQueueTest, WaitForAllJobsLeavesMainThreadJobsUnlessAJobWaitsForOne)
{
    Counter counter;
    JobFence fence;
    queue->ScheduleMainThreadJob(fence, &CountRun, &counter);
    queue->WaitForAllJobs();
    EXPECT_EQ(0, counter.runs.load());
    EXPECT_TRUE(queue->ExecuteMainThreadJob());
    EXPECT_EQ(1, counter.runs.load());
    if (GetParam() == 0)
        return; // without workers no other thread can wait for one
    MainJobRequest request;
    request.queue = queue;
    JobFence waiting;
    queue->ScheduleJob(waiting, &WaitForMainThreadJob, &request, kJobScheduleImmediate);
    queue->WaitForAllJobs();
    EXPECT_TRUE(request.finished.load());
    EXPECT_EQ(1, request.counter.runs.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(waiting));
}

TEST_P(JobQueueTest, ManyThreadsScheduleAndWaitTogether)
{
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < 50; ++round)
                {
                    ForEachState state;
                    JobFence fence;
                    queue->ScheduleJobForEach(fence, &ForEachHit, &state, 20, &ForEachCombine, round % 2);
                    DependencyCheck check;
                    check.before = &state;
                    JobFence after;
                    queue->ScheduleJobDepends(after, &CheckDependencyDone, &check, fence, (round + 1) % 2);
                    queue->SyncFence(after);
                    queue->SyncFence(fence);
                    EXPECT_EQ(20, check.seenDone.load());
                    EXPECT_EQ(1, state.combines.load());
                    total.fetch_add(1);
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(150, total.load());
}

// A worker's job schedules children (they go onto that worker's own ready stack) and then blocks
// until they have run without helping: the other workers and the waiting thread must take them
// from its stack. The wait is capped so that a fault fails the test instead of hanging it.
struct BlockedParent
{
    JobQueue* queue = nullptr;
    Counter children;
    JobFence fences[8];
    std::atomic<bool> allRan{false};
};

void ScheduleChildrenAndBlock(void* data)
{
    BlockedParent* parent = static_cast<BlockedParent*>(data);
    for (JobFence& fence : parent->fences)
        parent->queue->ScheduleJob(fence, &CountRun, &parent->children, kJobScheduleImmediate);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (parent->children.runs.load() < 8 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    parent->allRan = parent->children.runs.load() == 8;
}

TEST(JobQueueReadyStacksTest, JobsOnABlockedWorkersStackAreRunByTheOthers)
{
    for (bool mainWaits : {false, true})
    {
        JobQueue queue(3, 0x10000, -1, 0, "Stealing", "Stealing");
        for (int round = 0; round < 20; ++round)
        {
            BlockedParent parent;
            parent.queue = &queue;
            JobFence fence;
            queue.ScheduleJob(fence, &ScheduleChildrenAndBlock, &parent, kJobScheduleQueued);
            if (mainWaits)
                queue.SyncFence(fence);
            else
                while (!JobQueue::IsFenceDone(fence))
                    std::this_thread::yield();
            ASSERT_TRUE(parent.allRan.load()) << "round " << round << (mainWaits ? ", waiter helping" : "");
            for (JobFence& child : parent.fences)
                queue.SyncFence(child);
            EXPECT_EQ(8, parent.children.runs.load());
        }
    }
}

// ---- Shut-down ----------------------------------------------------------------------------------

// A second queue keeps the shared group records alive, so fences can be inspected after the
// queue under test has shut down.
class JobQueueShutdownTest : public testing::Test
{
protected:
    JobQueue keeper{0, 0x10000, -1, 0, "Keeper", "Keeper"};
};

TEST_F(JobQueueShutdownTest, QuitMode1LeavesQueuedJobsUnrunButCompletesTheirFences)
{
    for (uint32_t workers : {0u, 2u})
    {
        JobQueue* queue = new JobQueue(workers, 0x10000, -1, 0, "Stopping", "Stopping");
        // With workers, keep them busy so the queued jobs are still waiting at shut-down.
        std::atomic<bool> release{false};
        struct Blocker
        {
            JobQueue* queue;
            std::atomic<bool>* release;
        } blocker{queue, &release};
        JobFence blockers[2];
        auto block = [](void* data)
        {
            Blocker* b = static_cast<Blocker*>(data);
            while (b->queue->GetQuitMode() == 0)
                Thread::Sleep(0.0001);
        };
        for (uint32_t i = 0; i < workers; ++i)
            queue->ScheduleJob(blockers[i], block, &blocker, kJobScheduleImmediate);
        Counter counter;
        JobFence fences[5];
        if (workers == 0)
            for (auto& f : fences)
                queue->ScheduleJob(f, &CountRun, &counter, kJobScheduleQueued);
        else
            for (auto& f : fences) // parked behind the blockers, released only when they return
                queue->ScheduleJobDepends(f, &CountRun, &counter, blockers[1], kJobScheduleImmediate);
        queue->Shutdown(1);
        EXPECT_EQ(0, counter.runs.load()) << workers;
        for (auto& f : fences)
            EXPECT_TRUE(JobQueue::IsFenceDone(f));
        delete queue;
    }
}

TEST_F(JobQueueShutdownTest, QuitMode2RunsEverythingFirst)
{
    for (uint32_t workers : {0u, 2u})
    {
        JobQueue* queue = new JobQueue(workers, 0x10000, -1, 0, "Draining", "Draining");
        Counter counter;
        ForEachState state;
        JobFence fences[20];
        for (auto& f : fences)
            queue->ScheduleJob(f, &CountRun, &counter, kJobScheduleQueued);
        JobFence forEach;
        queue->ScheduleJobForEachDepends(forEach, &ForEachHit, &state, 50, fences[19], &ForEachCombine,
                                         kJobScheduleQueued);
        queue->Shutdown(2);
        EXPECT_EQ(20, counter.runs.load()) << workers;
        EXPECT_EQ(50, state.done.load());
        EXPECT_EQ(1, state.combines.load());
        delete queue;
    }
}

struct BlockUntilQuit
{
    JobQueue* queue;
    std::atomic<bool> started{false};
};
void BlockUntilQuitJob(void* data)
{
    BlockUntilQuit* b = static_cast<BlockUntilQuit*>(data);
    b->started = true;
    while (b->queue->GetQuitMode() == 0)
        Thread::Sleep(0.0001);
}

TEST_F(JobQueueShutdownTest, SleepingWaiterIsReleasedWhenItsJobsAreCancelled)
{
    JobQueue* queue = new JobQueue(1, 0x10000, -1, 0, "Stopping", "Stopping");
    BlockUntilQuit blocker;
    blocker.queue = queue;
    JobFence blockerFence;
    queue->ScheduleJob(blockerFence, &BlockUntilQuitJob, &blocker, kJobScheduleImmediate);
    while (!blocker.started.load())
        Thread::Sleep(0.0001);
    Counter counter;
    JobFence waited;
    queue->ScheduleJobDepends(waited, &CountRun, &counter, blockerFence, kJobScheduleImmediate);

    // Another thread shuts the queue down once the main thread sleeps on the fence.
    std::thread stopper(
        [&]
        {
            while (!JobFenceHasParkedNodes(waited))
                Thread::Sleep(0.0001);
            queue->Shutdown(1);
        });
    queue->WaitForFence(waited); // the main thread sleeps here until the job is cancelled
    EXPECT_TRUE(JobQueue::IsFenceDone(waited));
    stopper.join();
    EXPECT_EQ(0, counter.runs.load());
    delete queue;
}

TEST_F(JobQueueShutdownTest, WorkerWaitingForMainThreadJobDoesNotBlockShutdown)
{
    JobQueue* queue = new JobQueue(1, 0x10000, -1, 0, "Stopping", "Stopping");
    MainJobRequest request;
    request.queue = queue;
    JobFence fence;
    queue->ScheduleJob(fence, &WaitForMainThreadJob, &request, kJobScheduleImmediate);
    while (!request.scheduled.load())
        Thread::Sleep(0.0001);
    queue->Shutdown(1);
    EXPECT_TRUE(request.finished.load());
    EXPECT_EQ(1, request.counter.runs.load());
    delete queue;
}

// ---- The global queue ---------------------------------------------------------------------------

int32_t g_FakeProcessorCount = 1;
int32_t FakeProcessorCount()
{
    return g_FakeProcessorCount;
}

class GlobalJobQueueTest : public testing::Test
{
protected:
    void Create(int32_t processors)
    {
        g_FakeProcessorCount = processors;
        SetProcessorCountQuery(&FakeProcessorCount);
        CreateJobQueue();
    }
    void TearDown() override
    {
        DestroyJobQueue();
        SetProcessorCountQuery(nullptr);
    }
};

struct JobNameProbe
{
    char name[32];
};
void ReadJobThreadName(void* data)
{
    JobNameProbe* probe = static_cast<JobNameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
}

TEST_F(GlobalJobQueueTest, WorkerCountFollowsProcessorCount)
{
    const struct
    {
        int32_t processors;
        uint32_t workers;
    } cases[] = {{1, 0}, {4, 3}, {200, 128}};
    for (const auto& c : cases)
    {
        Create(c.processors);
        ASSERT_NE(nullptr, GetJobQueue());
        EXPECT_EQ(c.workers, GetJobQueueThreadCount());
        EXPECT_STREQ("Torvo Job System", GetJobQueue()->GetQueueName());
        EXPECT_STREQ("Worker Thread", GetJobQueue()->GetThreadName());
        DestroyJobQueue();
        EXPECT_EQ(nullptr, GetJobQueue());
        EXPECT_EQ(0u, GetJobQueueThreadCount());
    }
}

TEST_F(GlobalJobQueueTest, WorkersCarryTheirName)
{
    Create(3);
    JobNameProbe probe{};
    JobFence fence;
    ScheduleJob(fence, &ReadJobThreadName, &probe, kJobScheduleImmediate);
    // Not waited for with Sync: that could run the job on this thread.
    while (!IsFenceDone(fence))
        Thread::Sleep(0.0001);
    JobFence::Sync(fence);
    EXPECT_STREQ("Worker Thread", probe.name);
    SetWorkerPriority(GetJobQueue(), kBelowNormalPriority);
}

TEST_F(GlobalJobQueueTest, OneCoreDeviceRunsJobsOnTheWaitingThread)
{
    Create(1);
    ForEachState state;
    JobFence fence;
    ScheduleJobForEach(fence, &ForEachHit, &state, ForEachState::kCount, &ForEachCombine, kJobScheduleQueued);
    EXPECT_FALSE(IsFenceDone(fence));
    Counter counter;
    JobFence after;
    ScheduleJobForEachDepends(
        after, [](void* data, unsigned) { CountRun(data); }, &counter, 3, fence, nullptr,
        kJobScheduleImmediate);
    JobArrayItem items[2] = {{&CountRun, &counter}, {&CountRun, &counter}};
    JobFence array;
    ScheduleJobArray(array, items, 2, after, kJobScheduleQueued);
    JobFence::Sync(array);
    EXPECT_EQ(ForEachState::kCount, state.done.load());
    EXPECT_EQ(5, counter.runs.load());
    EXPECT_TRUE(pthread_equal(pthread_self(), counter.lastThread.load()));
    WaitForFence(fence);
    JobFence::Sync(after);

    Counter helped;
    ScheduleJob(fence, &CountRun, &helped, kJobScheduleQueued);
    // Links of groups that waiters already ran are still queued; releasing them counts as work.
    int steps = 0;
    while (HelpWithOneJob())
        ++steps;
    EXPECT_GE(steps, 1);
    EXPECT_EQ(1, helped.runs.load());
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_FALSE(HelpWithOneJob());
    fence.Sync();

    ScheduleJobDepends(fence, &CountRun, &helped, JobFence(), kJobScheduleQueued);
    ExecuteMainThreadJob(); // the main-thread queue is empty: runs nothing
    EXPECT_EQ(1, helped.runs.load());
    fence.Sync();
    EXPECT_EQ(2, helped.runs.load());
}

TEST_F(GlobalJobQueueTest, WithoutQueueJobsRunInlineAndWaitsReturn)
{
    Create(2);
    Counter counter;
    JobFence stale;
    ScheduleJob(stale, &CountRun, &counter, kJobScheduleQueued);
    JobFence::Sync(stale);
    ScheduleJob(stale, &CountRun, &counter, kJobScheduleImmediate);
    while (!IsFenceDone(stale))
        Thread::Sleep(0.0001);
    DestroyJobQueue();

    // A fence kept past the queue's end does not touch the freed records.
    WaitForFence(stale);
    EXPECT_TRUE(IsFenceDone(stale));
    JobFence::Sync(stale);
    EXPECT_FALSE(stale.HasJob());
    EXPECT_FALSE(HelpWithOneJob());
    ExecuteMainThreadJob();
    WaitForAllJobs();

    JobFence fence;
    ScheduleJob(fence, &CountRun, &counter);
    EXPECT_EQ(3, counter.runs.load());
    EXPECT_FALSE(fence.HasJob());
    ForEachState state;
    ScheduleJobForEach(fence, &ForEachHit, &state, 5, &ForEachCombine);
    EXPECT_EQ(5, state.done.load());
    EXPECT_EQ(1, state.combines.load());
    JobBatcher batcher;
    batcher.Add(fence, &CountRun, &counter);
    EXPECT_EQ(4, counter.runs.load());
}
} // namespace

// ---- Work scheduled from inside jobs --------------------------------------------------------------

// Whatever ran the job that schedules more work (a worker, a helping thread, the main-thread
// queue), the scheduled work must start with nobody waiting for it: here the main thread only watches a flag
// after starting the chain. Each link schedules the next one and drops the fence; the last one
// raises the flag. The watch is capped so that a stranded job fails the test instead of hanging it.
struct ContinuationChain
{
    JobQueue* queue = nullptr;
    std::atomic<int> links{0};
    int length = 0;
    // Each link runs after a separate job it schedules first, through a dependency.
    bool throughDependency = false;
    std::atomic<bool> done{false};
};

void EmptyContinuationJob(void*) {}

void ContinuationLink(void* data)
{
    ContinuationChain* chain = static_cast<ContinuationChain*>(data);
    const int link = chain->links.fetch_add(1);
    // The first link outlasts the spin of the worker its schedule woke: the continuation then
    // finds every other worker asleep.
    if (link == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (link + 1 >= chain->length)
    {
        chain->done = true;
        return;
    }
    JobFence next;
    if (chain->throughDependency)
    {
        JobFence before;
        chain->queue->ScheduleJob(before, &EmptyContinuationJob, nullptr, kJobScheduleImmediate);
        chain->queue->ScheduleJobDepends(next, &ContinuationLink, chain, before, kJobScheduleImmediate);
    }
    else
    {
        chain->queue->ScheduleJob(next, &ContinuationLink, chain, kJobScheduleImmediate);
    }
}

enum ChainStart
{
    kStartOnWorker,
    kStartOnHelper,
    kStartOnMainQueue,
};

TEST(JobQueueContinuationTest, WorkScheduledFromJobsStartsWithoutHelp)
{
    struct Case
    {
        const char* name;
        ChainStart start;
        int length;
        bool throughDependency;
    };
    const Case cases[] = {
        {"one continuation of a worker's job", kStartOnWorker, 2, false},
        {"long chain on workers", kStartOnWorker, 200, false},
        {"chain through dependencies on workers", kStartOnWorker, 50, true},
        {"one continuation of a helped job", kStartOnHelper, 2, false},
        {"long chain of a helped job", kStartOnHelper, 200, false},
        {"chain through dependencies of a helped job", kStartOnHelper, 50, true},
        {"continuation of a main-thread job", kStartOnMainQueue, 2, false},
        {"chain of a main-thread job", kStartOnMainQueue, 50, true},
    };
    for (uint32_t workers : {1u, 3u, 7u})
    {
        JobQueue queue(workers, 0x10000, -1, 0, "Continuations", "Continuations");
        for (const Case& c : cases)
        {
            for (int round = 0; round < 5; ++round)
            {
                ContinuationChain chain;
                chain.queue = &queue;
                chain.length = c.length;
                chain.throughDependency = c.throughDependency;
                JobFence first;
                if (c.start == kStartOnMainQueue)
                {
                    queue.ScheduleMainThreadJob(first, &ContinuationLink, &chain);
                    while (!queue.ExecuteMainThreadJob())
                    {
                    }
                }
                else
                {
                    queue.ScheduleJob(first, &ContinuationLink, &chain, kJobScheduleImmediate);
                    if (c.start == kStartOnHelper)
                        queue.HelpWithOneJob();
                }
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!chain.done.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
                ASSERT_TRUE(chain.done.load())
                    << c.name << ", " << workers << " workers, round " << round << ": " << chain.links.load()
                    << " of " << c.length << " links ran";
                queue.SyncFence(first);
            }
        }
    }
}

// ---- A scheduler that blocks outside the queue --------------------------------------------------

// A thread that makes a job ready and then blocks on something only that job releases, without
// helping the queue (a standard condition variable): the job must still get a thread. The
// scheduler is the main thread, a job on a worker, a job the main thread runs while helping, or a
// thread of its own; each round gives the workers time to fall asleep first.
struct OutsideBlocker
{
    JobQueue* queue = nullptr;
    threads_test::OutsideLatch latch;
    std::atomic<bool> released{false};
};

void ScheduleLatchJobAndBlock(void* data)
{
    OutsideBlocker* blocker = static_cast<OutsideBlocker*>(data);
    JobFence fence;
    blocker->queue->ScheduleJob(fence, &threads_test::OutsideLatch::OpenJob, &blocker->latch, kJobScheduleImmediate);
    blocker->released = blocker->latch.WaitOpen();
}

enum BlockingScheduler
{
    kMainThreadBlocks,
    kWorkersJobBlocks,
    kHelpedJobBlocks,
    kOtherThreadBlocks,
};

TEST(JobQueueOutsideBlockTest, JobOfASchedulerBlockedOutsideTheQueueStillRuns)
{
    struct Case
    {
        const char* name;
        BlockingScheduler scheduler;
        // A job on a worker that blocks needs a second worker for what it scheduled.
        uint32_t minWorkers;
    };
    const Case cases[] = {
        {"main thread", kMainThreadBlocks, 1},
        {"job on a worker", kWorkersJobBlocks, 2},
        {"job the main thread runs while helping", kHelpedJobBlocks, 1},
        {"thread of its own", kOtherThreadBlocks, 1},
    };
    for (uint32_t workers : {1u, 2u, 7u})
    {
        JobQueue queue(workers, 0x10000, -1, 0, "Outside Blocks", "Outside Blocks");
        for (const Case& c : cases)
        {
            if (workers < c.minWorkers)
                continue;
            for (int round = 0; round < 10; ++round)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                OutsideBlocker blocker;
                blocker.queue = &queue;
                JobFence fence;
                switch (c.scheduler)
                {
                case kMainThreadBlocks:
                    ScheduleLatchJobAndBlock(&blocker);
                    break;
                case kWorkersJobBlocks:
                    queue.ScheduleJob(fence, &ScheduleLatchJobAndBlock, &blocker, kJobScheduleImmediate);
                    // Not helped: the job must start on a worker.
                    while (!JobQueue::IsFenceDone(fence) && !blocker.released.load())
                        std::this_thread::yield();
                    break;
                case kHelpedJobBlocks:
                    queue.ScheduleJob(fence, &ScheduleLatchJobAndBlock, &blocker, kJobScheduleImmediate);
                    while (!JobQueue::IsFenceDone(fence))
                        queue.HelpWithOneJob();
                    break;
                case kOtherThreadBlocks:
                    std::thread([&blocker] { ScheduleLatchJobAndBlock(&blocker); }).join();
                    break;
                }
                queue.SyncFence(fence);
                ASSERT_TRUE(blocker.released.load())
                    << c.name << ", " << workers << " workers, round " << round << ": the scheduled job never ran";
            }
        }
    }
}

namespace
{
// Each job waits until `needed` jobs run at once (or gives up after two seconds).
struct Rendezvous
{
    int32_t needed = 0;
    std::atomic<int32_t> arrived{0};
    std::atomic<int32_t> metAll{0};
};

void MeetTheOthers(void* data)
{
    Rendezvous* meeting = static_cast<Rendezvous*>(data);
    meeting->arrived.fetch_add(1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (meeting->arrived.load() < meeting->needed && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    if (meeting->arrived.load() >= meeting->needed)
        meeting->metAll.fetch_add(1);
}
} // namespace

TEST(JobQueueOutsideBlockTest, JobsScheduledWhileEveryWorkerSleepsEachGetAWorker)
{
    // The scheduler wakes one sleeping worker and the woken ones wake the rest: jobs that can only finish
    // together must all start, on as many workers, while the scheduler stays out of the queue.
    for (uint32_t workers : {4u, 7u})
    {
        JobQueue queue(workers, 0x10000, -1, 0, "Wake Tree", "Wake Tree");
        for (int round = 0; round < 3; ++round)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Rendezvous meeting;
            meeting.needed = (int32_t)workers;
            std::vector<JobArrayItem> items(workers, JobArrayItem{&MeetTheOthers, &meeting});
            JobFence fence;
            queue.ScheduleJobArray(fence, items.data(), (int32_t)workers, JobFence());
            // Not helped: a job the scheduler ran itself would stand for a worker.
            while (!JobQueue::IsFenceDone(fence))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            queue.SyncFence(fence);
            EXPECT_EQ((int32_t)workers, meeting.metAll.load()) << workers << " workers, round " << round;
        }
    }
}
