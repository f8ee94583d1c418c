/*
 * Checks that the background worker queue starts its workers on first use, sizes them by the
 * processor count, refuses a second start and runs main-thread callbacks only when told to. Two
 * ways in are covered: the shared instance, which Get() creates and starts, and a queue built
 * directly without workers. The shared instance and the processor-count override outlive a test,
 * so the fixture's TearDown drops both.
 */
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/files/BackgroundWorkerQueue.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// The count query is a plain function pointer that can carry no state, so the fake answer travels
// through this variable.
int32_t s_Cores = 1;
int32_t FakeProcessorCount()
{
    return s_Cores;
}

class BackgroundWorkers : public ::testing::Test
{
protected:
    void TearDown() override
    {
        BackgroundWorkerQueue::DestroyInstance();
        SetProcessorCountQuery(nullptr);
    }
};

TEST_F(BackgroundWorkers, OneWorkerPerCoreAndAtLeastOne)
{
    for (int32_t cores : {1, 3})
    {
        s_Cores = cores;
        SetProcessorCountQuery(&FakeProcessorCount);
        BackgroundWorkerQueue& queue = BackgroundWorkerQueue::Get();
        ASSERT_NE(queue.GetJobQueue(), nullptr);
        EXPECT_EQ(queue.GetJobQueue()->GetWorkerCount(), (uint32_t)cores);
        EXPECT_STREQ(queue.GetJobQueue()->GetQueueName(), "Background Workers");
        EXPECT_STREQ(queue.GetJobQueue()->GetThreadName(), "BackgroundWorker");
        // Get() hands back a living instance, so the one-core queue must be destroyed here;
        // otherwise the second pass would still see one worker instead of three.
        BackgroundWorkerQueue::DestroyInstance();
        EXPECT_EQ(BackgroundWorkerQueue::GetIfExists(), nullptr);
    }
}

TEST_F(BackgroundWorkers, GettingStartsItAndASecondStartIsRefused)
{
    BackgroundWorkerQueue& queue = BackgroundWorkerQueue::Get();
    EXPECT_TRUE(queue.IsStarted());
    JobQueue* jobs = queue.GetJobQueue();
    EXPECT_FALSE(queue.Start());
    EXPECT_EQ(queue.GetJobQueue(), jobs);
    EXPECT_EQ(&BackgroundWorkerQueue::Get(), &queue);

    std::atomic<int> ran{0};
    JobFence fence;
    jobs->ScheduleJob(
        fence, [](void* data) { ++*static_cast<std::atomic<int>*>(data); }, &ran);
    // Waiting on the fence is what makes reading the counter valid, and it keeps the stack
    // variable alive until the job is done with it.
    jobs->SyncFence(fence);
    EXPECT_EQ(ran.load(), 1);

    queue.Stop();
    EXPECT_FALSE(queue.IsStarted());
    EXPECT_TRUE(queue.Start());
}

TEST_F(BackgroundWorkers, MainThreadCallbacksRunOnceInOrder)
{
    BackgroundWorkerQueue& queue = BackgroundWorkerQueue::Get();
    static int order[3];
    static int next = 0;
    // The lambda captures nothing so that it converts to a function pointer, hence the statics;
    // they keep their values if the test is repeated in one process.
    next = 0;
    auto record = [](void* data) { order[next++] = (int)(intptr_t)data; };
    queue.AddMainThreadCallback(record, (void*)1);
    queue.AddMainThreadCallback(record, (void*)2);
    queue.ExecuteMainThreadCallbacks();
    // The first call emptied the list, so this one adds nothing: next stays at 2 instead of
    // reaching 4.
    queue.ExecuteMainThreadCallbacks();
    EXPECT_EQ(next, 2);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
}

void CountJob(void* userData)
{
    ++*static_cast<int*>(userData);
}

// The queue under its other name, made without starting: main-thread jobs wait for the workers.
TEST_F(BackgroundWorkers, MainThreadJobsRunOnlyOnceWorkersExist)
{
    BackgroundJobQueue queue(false);
    int runs = 0;
    queue.QueueMainThreadJob(&CountJob, &runs);
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(queue.GetPendingMainThreadJobCount(), 1u); // kept

    EXPECT_TRUE(queue.CreateWorkers());
    EXPECT_FALSE(queue.CreateWorkers());
    ASSERT_NE(queue.GetWorkers(), nullptr);
    EXPECT_STREQ(queue.GetWorkers()->GetQueueName(), "Background Workers");
    EXPECT_STREQ(queue.GetWorkers()->GetThreadName(), "BackgroundWorker");
    queue.QueueMainThreadJob(&CountJob, &runs);
    // Runs the job kept from before the workers existed together with the new one, taking runs
    // from 0 to 2.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(queue.GetPendingMainThreadJobCount(), 0u);
    queue.StopWorkers();
    EXPECT_FALSE(queue.AreWorkersCreated());
}
} // namespace
