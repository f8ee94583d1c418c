// Scheduling 10,000 empty jobs and waiting for all of them: the engine's lock-free job queue
// (single jobs, one parallel-for, and a batch) against a plain pool of std::threads sharing a
// mutex-guarded queue and condition variables. Both sides use the same number of workers.
#include "engine/core/threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const int kJobs = 10000;
const uint32_t kWorkers = 3;

void EmptyJob(void*)
{
    benchmark::ClobberMemory();
}
void EmptyForEachJob(void*, unsigned)
{
    benchmark::ClobberMemory();
}

JobQueue& EngineQueue()
{
    static JobQueue* queue = new JobQueue(kWorkers, 0x40000, -1, 0, "Bench Jobs", "Bench Worker");
    return *queue;
}

void BM_JobQueueSingleJobs(benchmark::State& state)
{
    JobQueue& queue = EngineQueue();
    std::vector<JobFence> fences(kJobs);
    for (auto _ : state)
    {
        for (auto& fence : fences)
            queue.ScheduleJob(fence, &EmptyJob, nullptr, kJobScheduleImmediate);
        for (auto& fence : fences)
            queue.SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_JobQueueSingleJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JobQueueBatch(benchmark::State& state)
{
    JobQueue& queue = EngineQueue();
    std::vector<JobFence> fences(kJobs);
    for (auto _ : state)
    {
        {
            JobBatcher batcher(0, 64, &queue);
            for (auto& fence : fences)
                batcher.Add(fence, &EmptyJob, nullptr);
        }
        for (auto& fence : fences)
            queue.SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_JobQueueBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JobQueueForEach(benchmark::State& state)
{
    JobQueue& queue = EngineQueue();
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJobForEach(fence, &EmptyForEachJob, nullptr, kJobs, nullptr, kJobScheduleImmediate);
        queue.SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_JobQueueForEach)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The usual pool: one mutex, a condition variable for work and one for completion.
class StdThreadPool
{
public:
    explicit StdThreadPool(uint32_t workers)
    {
        for (uint32_t i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Run(); });
    }
    ~StdThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkReady.notify_all();
        for (auto& t : m_Threads)
            t.join();
    }
    void Schedule(void (*function)(void*), void* data)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Jobs.push_back({function, data});
            ++m_Outstanding;
        }
        m_WorkReady.notify_one();
    }
    void WaitAll()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_Outstanding == 0; });
    }

private:
    struct Job
    {
        void (*function)(void*);
        void* data;
    };
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_WorkReady.wait(lock, [this] { return m_Quit || !m_Jobs.empty(); });
            if (m_Jobs.empty())
                return;
            Job job = m_Jobs.front();
            m_Jobs.pop_front();
            lock.unlock();
            job.function(job.data);
            lock.lock();
            if (--m_Outstanding == 0)
                m_AllDone.notify_all();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_AllDone;
    std::deque<Job> m_Jobs;
    int m_Outstanding = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

void BM_StdThreadPool(benchmark::State& state)
{
    static StdThreadPool pool(kWorkers);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobs; ++i)
            pool.Schedule(&EmptyJob, nullptr);
        pool.WaitAll();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_StdThreadPool)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
