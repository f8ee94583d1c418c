// Scheduling 10,000 empty jobs and waiting for all of them: the engine's lock-free job queue
// (single jobs, one parallel-for, and a batch) against a plain pool of std::threads sharing a
// mutex-guarded queue and condition variables. Both sides use the same number of workers.
#include "engine/core/threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#if TORVO_BENCH_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#endif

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

// ---------------------------------------------------------------------------------------------
// The same schedule-and-wait of empty single jobs at several job counts, engine and pool side by
// side: the cost per job must not grow with the count.
void SetSingleJobsPerJob(benchmark::State& state, int64_t count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_job"] = benchmark::Counter(
        (double)(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SingleJobsCount_JobQueue(benchmark::State& state)
{
    JobQueue& queue = EngineQueue();
    std::vector<JobFence> fences((size_t)state.range(0));
    for (auto _ : state)
    {
        for (auto& fence : fences)
            queue.ScheduleJob(fence, &EmptyJob, nullptr, kJobScheduleImmediate);
        for (auto& fence : fences)
            queue.SyncFence(fence);
    }
    SetSingleJobsPerJob(state, state.range(0));
}
BENCHMARK(BM_SingleJobsCount_JobQueue)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

StdThreadPool& SharedStdThreadPool()
{
    static StdThreadPool pool(kWorkers);
    return pool;
}

void BM_SingleJobsCount_StdThreadPool(benchmark::State& state)
{
    StdThreadPool& pool = SharedStdThreadPool();
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        for (int64_t i = 0; i < count; ++i)
            pool.Schedule(&EmptyJob, nullptr);
        pool.WaitAll();
    }
    SetSingleJobsPerJob(state, count);
}
BENCHMARK(BM_SingleJobsCount_StdThreadPool)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// One parallel-for of tiny jobs and its wait, 7 workers plus the waiting thread, at several job
// counts (the cost per job must not grow with the count). Each job writes its own slot.
const uint32_t kForEachWorkers = 7;

struct TinyJobs
{
    std::vector<uint32_t> out;
};

void TinyForEachJob(void* data, unsigned index)
{
    static_cast<TinyJobs*>(data)->out[index] = index * 3u;
}

JobQueue& ForEachQueue()
{
    static JobQueue* queue =
        new JobQueue(kForEachWorkers, 0x40000, -1, 0, "Bench ForEach Jobs", "Bench ForEach Worker");
    return *queue;
}

void SetPerJob(benchmark::State& state, int64_t count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_job"] = benchmark::Counter(
        (double)(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ForEachTiny_JobQueue(benchmark::State& state)
{
    JobQueue& queue = ForEachQueue();
    const int32_t count = (int32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize((size_t)count);
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJobForEach(fence, &TinyForEachJob, &jobs, count, nullptr, kJobScheduleImmediate);
        queue.SyncFence(fence);
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, count);
}
BENCHMARK(BM_ForEachTiny_JobQueue)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

// The same parallel-for handed over in runs: the job's loop over its run is the caller's own.
void TinyForEachRangeJob(void* data, unsigned begin, unsigned end)
{
    for (unsigned i = begin; i != end; ++i)
        TinyForEachJob(data, i);
}

void BM_ForEachTinyRuns_JobQueue(benchmark::State& state)
{
    JobQueue& queue = ForEachQueue();
    const int32_t count = (int32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize((size_t)count);
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJobForEachRange(fence, &TinyForEachRangeJob, &jobs, count, nullptr,
                                      kJobScheduleImmediate);
        queue.SyncFence(fence);
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, count);
}
BENCHMARK(BM_ForEachTinyRuns_JobQueue)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

// The per-index job of the first row through the direct form: the same job, indices and wait, the job
// named at compile time so each claimed run calls it without a pointer.
void BM_ForEachTinyDirect_JobQueue(benchmark::State& state)
{
    JobQueue& queue = ForEachQueue();
    const int32_t count = (int32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize((size_t)count);
    for (auto _ : state)
    {
        JobFence fence;
        queue.ScheduleJobForEachDirect<&TinyForEachJob>(fence, &jobs, count, nullptr, kJobScheduleImmediate);
        queue.SyncFence(fence);
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, count);
}
BENCHMARK(BM_ForEachTinyDirect_JobQueue)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

// A plain pool: 7 threads woken by a condition variable claim indices one at a time from an
// atomic counter; the caller claims too and then waits for the last index to finish.
class AtomicIndexPool
{
public:
    explicit AtomicIndexPool(uint32_t workers)
    {
        for (uint32_t i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Run(); });
    }
    ~AtomicIndexPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
            ++m_Generation;
        }
        m_Wake.notify_all();
        for (auto& t : m_Threads)
            t.join();
    }
    void ForEach(void (*function)(void*, unsigned), void* data, uint32_t count)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Function = function;
            m_Data = data;
            m_Count = count;
            m_Next.store(0, std::memory_order_relaxed);
            m_Done.store(0, std::memory_order_relaxed);
            ++m_Generation;
        }
        m_Wake.notify_all();
        Claim();
        while (m_Done.load(std::memory_order_acquire) != count)
            std::this_thread::yield();
    }

private:
    void Claim()
    {
        uint32_t finished = 0;
        for (;;)
        {
            const uint32_t i = m_Next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_Count)
                break;
            m_Function(m_Data, i);
            ++finished;
        }
        if (finished)
            m_Done.fetch_add(finished, std::memory_order_release);
    }
    void Run()
    {
        uint64_t seen = 0;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_Generation != seen; });
                seen = m_Generation;
                if (m_Quit)
                    return;
            }
            Claim();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    uint64_t m_Generation = 0;
    bool m_Quit = false;
    void (*m_Function)(void*, unsigned) = nullptr;
    void* m_Data = nullptr;
    uint32_t m_Count = 0;
    std::atomic<uint32_t> m_Next{0};
    std::atomic<uint32_t> m_Done{0};
    std::vector<std::thread> m_Threads;
};

void BM_ForEachTiny_AtomicIndexPool(benchmark::State& state)
{
    static AtomicIndexPool pool(kForEachWorkers);
    const uint32_t count = (uint32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize(count);
    for (auto _ : state)
        pool.ForEach(&TinyForEachJob, &jobs, count);
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, count);
}
BENCHMARK(BM_ForEachTiny_AtomicIndexPool)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

#if TORVO_BENCH_HAVE_TBB
// TBB with grain 1 and the simple partitioner (one task per index at most), 8 threads in all.
void BM_ForEachTiny_TBB(benchmark::State& state)
{
    static tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kForEachWorkers + 1);
    const size_t count = (size_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize(count);
    for (auto _ : state)
    {
        tbb::parallel_for(
            tbb::blocked_range<size_t>(0, count, 1),
            [&](const tbb::blocked_range<size_t>& r)
            {
                for (size_t i = r.begin(); i != r.end(); ++i)
                    TinyForEachJob(&jobs, (unsigned)i);
            },
            tbb::simple_partitioner());
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, (int64_t)count);
}
BENCHMARK(BM_ForEachTiny_TBB)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

// TBB as it is used by default: the range split by its auto partitioner, 8 threads in all.
void BM_ForEachTiny_TBBDefault(benchmark::State& state)
{
    static tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kForEachWorkers + 1);
    const size_t count = (size_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize(count);
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, count),
                          [&](const tbb::blocked_range<size_t>& r)
                          {
                              for (size_t i = r.begin(); i != r.end(); ++i)
                                  TinyForEachJob(&jobs, (unsigned)i);
                          });
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, (int64_t)count);
}
BENCHMARK(BM_ForEachTiny_TBBDefault)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();
#endif

// The same jobs as one loop on the calling thread.
void BM_ForEachTiny_Serial(benchmark::State& state)
{
    const uint32_t count = (uint32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize(count);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < count; ++i)
            TinyForEachJob(&jobs, i);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, (int64_t)count);
}
BENCHMARK(BM_ForEachTiny_Serial)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();

// The same jobs as one loop calling the per-index job through a pointer, as the per-index parallel-for
// must (its job is known only at run time): the least work that form can do, on one thread.
void BM_ForEachTiny_SerialThroughPointer(benchmark::State& state)
{
    const uint32_t count = (uint32_t)state.range(0);
    TinyJobs jobs;
    jobs.out.resize(count);
    JobForEachFunc* function = &TinyForEachJob;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(function);
        for (uint32_t i = 0; i < count; ++i)
            function(&jobs, i);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(jobs.out.data());
    SetPerJob(state, (int64_t)count);
}
BENCHMARK(BM_ForEachTiny_SerialThroughPointer)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
