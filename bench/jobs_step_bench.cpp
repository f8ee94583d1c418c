// One physics-like step per frame: the main thread schedules a single job of about 0.24 ms of
// work, which on its end schedules a completion job that raises a flag; the main thread helps the
// queue until the flag is up, as the physics module does. Between frames the main thread sleeps
// 1 ms, so the workers have gone to sleep by the next step. Reported at 0, 1 and 7 workers: the
// wall time of a step (manual time), the CPU time of its work (cpu_us), their ratio
// (wall_per_cpu), the mean time from the schedule call to the start of the work (start_us) and
// from the end of the work to the main thread seeing the flag (tail_us), and the share of steps
// the main thread ran itself (main_ran).
//
// BM_ScheduleThenBlockOutside: the main thread schedules one job and then blocks on a condition
// variable that only the job signals, without helping the queue; the time from the schedule call
// to the start of the job (manual time) is what such a scheduler waits for a worker.
//
// BM_ParallelForAfterGap: after a gap on the main thread alone (60 us, about a lit frame's serial light
// blocks, or 1 ms, by which the workers sleep), a parallel-for of 16 ranges of about 10 us each, the main
// thread waiting for its fence (helping). Reported at 1 and 7 workers: the wall time from the schedule call
// to the end of the wait (manual time), the time the schedule call itself takes (schedule_us), the time to
// the first range a worker starts (worker_start_us) and how many threads ran ranges (threads).
#include "bench/BenchSmoke.h"
#include "engine/core/threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <time.h>

namespace
{
typedef std::chrono::steady_clock Clock;

struct Step
{
    JobQueue* queue = nullptr;
    std::atomic<bool> done{false};
    // Nanoseconds of thread CPU time spent in the step's work.
    std::atomic<int64_t> cpuNs{0};
    Clock::time_point workStart, workEnd;
    std::thread::id ranOn;
};

int64_t ThreadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void CompletionJob(void* data)
{
    static_cast<Step*>(data)->done.store(true, std::memory_order_release);
}

// About 0.24 ms of arithmetic on one thread.
void StepJob(void* data)
{
    Step* step = static_cast<Step*>(data);
    step->workStart = Clock::now();
    step->ranOn = std::this_thread::get_id();
    const int64_t start = ThreadCpuNs();
    uint64_t x = 88172645463325252ull;
    while (ThreadCpuNs() - start < 240000)
        for (int i = 0; i < 256; ++i)
        {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
    benchmark::DoNotOptimize(x);
    step->cpuNs.fetch_add(ThreadCpuNs() - start, std::memory_order_relaxed);
    // The continuation is handed to the queue from the thread that ran the step, the fence dropped.
    step->workEnd = Clock::now();
    JobFence fence;
    step->queue->ScheduleJob(fence, &CompletionJob, step, kJobScheduleImmediate);
}

void BM_PhysicsLikeStep(benchmark::State& state)
{
    const uint32_t workers = (uint32_t)state.range(0);
    JobQueue queue(workers, 0x40000, -1, 0, "Bench Step Jobs", "Bench Step Worker");
    Step step;
    step.queue = &queue;
    int64_t cpuNs = 0;
    double wallSeconds = 0, startSeconds = 0, tailSeconds = 0;
    int64_t mainRan = 0;
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step.done.store(false, std::memory_order_relaxed);
        step.cpuNs.store(0, std::memory_order_relaxed);
        const Clock::time_point start = Clock::now();
        JobFence fence;
        queue.ScheduleJob(fence, &StepJob, &step, kJobScheduleImmediate);
        while (!step.done.load(std::memory_order_acquire))
            if (!queue.HelpWithOneJob())
                std::this_thread::yield();
        const Clock::time_point end = Clock::now();
        startSeconds += std::chrono::duration<double>(step.workStart - start).count();
        tailSeconds += std::chrono::duration<double>(end - step.workEnd).count();
        mainRan += step.ranOn == std::this_thread::get_id() ? 1 : 0;
        const double wall = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        cpuNs += step.cpuNs.load(std::memory_order_relaxed);
    }
    const double cpuUs = (double)cpuNs / 1000.0 / (double)state.iterations();
    state.counters["cpu_us"] = cpuUs;
    state.counters["start_us"] = startSeconds * 1e6 / (double)state.iterations();
    state.counters["tail_us"] = tailSeconds * 1e6 / (double)state.iterations();
    state.counters["main_ran"] = (double)mainRan / (double)state.iterations();
    state.counters["wall_per_cpu"] = cpuNs > 0 ? wallSeconds * 1e9 / (double)cpuNs : 0.0;
}
BENCHMARK(BM_PhysicsLikeStep)
    ->Arg(0)
    ->Arg(1)
    ->Arg(7)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(benchsmoke::Iterations(300));
struct OutsideWait
{
    std::mutex mutex;
    std::condition_variable started;
    bool running = false;
    Clock::time_point startedAt;
};

void SignalStart(void* data)
{
    OutsideWait* wait = static_cast<OutsideWait*>(data);
    std::lock_guard<std::mutex> lock(wait->mutex);
    wait->startedAt = Clock::now();
    wait->running = true;
    wait->started.notify_one();
}

void BM_ScheduleThenBlockOutside(benchmark::State& state)
{
    JobQueue queue((uint32_t)state.range(0), 0x40000, -1, 0, "Bench Outside Jobs", "Bench Outside Worker");
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        OutsideWait wait;
        const Clock::time_point start = Clock::now();
        JobFence fence;
        queue.ScheduleJob(fence, &SignalStart, &wait, kJobScheduleImmediate);
        {
            std::unique_lock<std::mutex> lock(wait.mutex);
            wait.started.wait(lock, [&wait] { return wait.running; });
        }
        state.SetIterationTime(std::chrono::duration<double>(wait.startedAt - start).count());
        queue.SyncFence(fence);
    }
}
BENCHMARK(BM_ScheduleThenBlockOutside)
    ->Arg(1)
    ->Arg(7)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(benchsmoke::Iterations(300));

struct ParallelFor
{
    std::atomic<int64_t> firstWorkerStartNs{INT64_MAX};
    std::thread::id mainThread;
    std::atomic<uint32_t> threadSlots[16];
    std::atomic<int32_t> threadCount{0};
    Clock::time_point start;
};

void ParallelRange(void* data, unsigned)
{
    ParallelFor* run = static_cast<ParallelFor*>(data);
    const std::thread::id self = std::this_thread::get_id();
    if (self != run->mainThread)
    {
        const int64_t ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - run->start).count();
        int64_t seen = run->firstWorkerStartNs.load(std::memory_order_relaxed);
        while (ns < seen && !run->firstWorkerStartNs.compare_exchange_weak(seen, ns))
        {
        }
    }
    const uint32_t key = (uint32_t)std::hash<std::thread::id>()(self) | 1u;
    bool known = false;
    const int32_t count = run->threadCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count && !known; ++i)
        known = run->threadSlots[i].load(std::memory_order_relaxed) == key;
    if (!known)
    {
        const int32_t slot = run->threadCount.fetch_add(1);
        if (slot < 16)
            run->threadSlots[slot].store(key, std::memory_order_relaxed);
    }
    const int64_t begin = ThreadCpuNs();
    uint64_t x = 88172645463325252ull;
    while (ThreadCpuNs() - begin < 10000)
        for (int i = 0; i < 64; ++i)
        {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
    benchmark::DoNotOptimize(x);
}

void BM_ParallelForAfterGap(benchmark::State& state)
{
    JobQueue queue((uint32_t)state.range(0), 0x40000, -1, 0, "Bench For Jobs", "Bench For Worker");
    const auto gap = std::chrono::microseconds(state.range(1));
    double scheduleSeconds = 0, workerStartSeconds = 0, threads = 0;
    int64_t workerStarts = 0;
    for (auto _ : state)
    {
        // The gap is spent running, as a frame's serial work is, not sleeping.
        const Clock::time_point gapEnd = Clock::now() + gap;
        while (Clock::now() < gapEnd)
        {
        }
        ParallelFor run;
        run.mainThread = std::this_thread::get_id();
        run.start = Clock::now();
        JobFence fence;
        queue.ScheduleJobForEach(fence, &ParallelRange, &run, 16);
        const Clock::time_point scheduled = Clock::now();
        queue.WaitForFence(fence);
        const Clock::time_point end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - run.start).count());
        scheduleSeconds += std::chrono::duration<double>(scheduled - run.start).count();
        const int64_t first = run.firstWorkerStartNs.load();
        if (first != INT64_MAX)
        {
            workerStartSeconds += (double)first * 1e-9;
            ++workerStarts;
        }
        threads += (double)std::min(run.threadCount.load(), 16);
    }
    const double frames = (double)state.iterations();
    state.counters["schedule_us"] = scheduleSeconds * 1e6 / frames;
    state.counters["worker_start_us"] =
        workerStarts > 0 ? workerStartSeconds * 1e6 / (double)workerStarts : 0.0;
    state.counters["threads"] = threads / frames;
}
BENCHMARK(BM_ParallelForAfterGap)
    ->Args({1, 60})
    ->Args({7, 60})
    ->Args({1, 1000})
    ->Args({7, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(benchsmoke::Iterations(300));
} // namespace

BENCHMARK_MAIN();
