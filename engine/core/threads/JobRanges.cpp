/*
 * Splits an item count into contiguous ranges for parallel jobs, in two ways. The free functions
 * pick a job count from the items and the workers, then fill an array of near-equal ranges.
 * ThreadRangeWave cuts the items into small pieces instead: its constructor schedules helper jobs,
 * and Finish makes the calling thread work too, then waits. Threads share only the taken flags,
 * through which each piece goes to a single thread.
 */
#include "engine/core/threads/JobRanges.h"

#include <algorithm>

#include "engine/core/threads/JobQueue.h"

int32_t CalculateJobCountForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workerCount)
{
    if (workerCount <= 0 || itemCount <= 0)
        return 1;
    const int32_t minimum = std::max(minimumItemsPerJob, 1);
    const int64_t byItems = (static_cast<int64_t>(itemCount) + minimum - 1) / minimum;
    // With 3 workers the cap is 8, so 100 items at a minimum of 16 give min(7, 8) = 7 jobs, if
    // kMaxJobRanges allows it.
    const int64_t byWorkers = 2 * static_cast<int64_t>(workerCount) + 2;
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>({byItems, byWorkers, kMaxJobRanges})));
}

int32_t CalculateJobCount(int32_t itemCount, int32_t minimumItemsPerJob)
{
    return CalculateJobCountForWorkers(itemCount, minimumItemsPerJob,
                                       static_cast<int32_t>(GetJobQueueThreadCount()));
}

// Rounding the size up can leave fewer ranges than jobs: 10 items for 6 jobs give size 2 and 5
// ranges. Callers must use the returned count.
int32_t SplitJobRanges(JobRange* out, int32_t itemCount, int32_t jobCount)
{
    if (itemCount <= 0)
        return 0;
    jobCount = std::max(jobCount, 1);
    const int32_t size = static_cast<int32_t>((static_cast<int64_t>(itemCount) + jobCount - 1) / jobCount);
    const int32_t ranges = (itemCount + size - 1) / size;
    for (int32_t i = 0; i < ranges; ++i)
    {
        out[i].start = i * size;
        out[i].count = std::min(size, itemCount - i * size);
        out[i].rangeCount = ranges;
    }
    return ranges;
}

int32_t CalculateJobChunks(JobRange* out, int32_t itemCount, int32_t minimumItemsPerJob)
{
    return SplitJobRanges(out, itemCount, CalculateJobCount(itemCount, minimumItemsPerJob));
}

ThreadRangeWave::ThreadRangeWave(int32_t itemCount, JobRangeFunc* function, void* data)
    : m_Function(function), m_Data(data), m_Items(std::max(itemCount, 0))
{
    JobQueue* queue = GetJobQueue();
    const int32_t threads = queue != nullptr ? static_cast<int32_t>(queue->GetWorkerCount()) + 1 : 1;
    m_Ranges = std::min({threads, m_Items, kMaxThreadRanges});
    if (m_Ranges > 1)
        m_PiecesPerRange = std::clamp(m_Items / m_Ranges, 1, kThreadRangePieces);
    // The flags must be cleared before scheduling, since a job may start claiming pieces at once.
    for (int32_t p = 0; p < GetPieceCount(); ++p)
        m_Taken[p].store(0, std::memory_order_relaxed);
    // One job for each range but the caller's; a job runs whatever pieces its thread finds.
    if (m_Ranges > 1)
        queue->ScheduleJobForEach(m_Fence, &ThreadRangeWave::WorkerJob, this, m_Ranges - 1);
}

ThreadRangeWave::~ThreadRangeWave()
{
    Finish();
}

void ThreadRangeWave::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    RunRanges(m_Ranges - 1);
    // Running out of pieces to claim is not the end: workers may still be inside theirs, and the
    // jobs hold a pointer to this wave.
    if (m_Fence.HasJob())
        GetJobQueue()->WaitForFence(m_Fence);
}

void ThreadRangeWave::WorkerJob(void* data, unsigned)
{
    ThreadRangeWave& wave = *static_cast<ThreadRangeWave*>(data);
    wave.RunRanges(GetCurrentJobWorkerIndex());
}

bool ThreadRangeWave::Take(int32_t piece)
{
    // The plain load spares taken pieces a contended write; the exchange decides the one winner.
    return m_Taken[piece].load(std::memory_order_relaxed) == 0 &&
           m_Taken[piece].exchange(1, std::memory_order_acq_rel) == 0;
}

void ThreadRangeWave::RunPiece(int32_t piece)
{
    const int32_t pieces = GetPieceCount();
    // Each end equals the next start, so nothing is skipped or repeated: 10 items in 4 pieces
    // start at 0, 2, 5 and 7.
    const int32_t start = static_cast<int32_t>(static_cast<int64_t>(m_Items) * piece / pieces);
    const int32_t end = static_cast<int32_t>(static_cast<int64_t>(m_Items) * (piece + 1) / pieces);
    m_Function(m_Data, start, end - start);
}

void ThreadRangeWave::RunRanges(int32_t own)
{
    if (own >= 0 && own < m_Ranges)
        for (int32_t p = own * m_PiecesPerRange; p < (own + 1) * m_PiecesPerRange; ++p)
            if (Take(p))
                RunPiece(p);
    // Sweeping backwards meets an owner, who goes forwards, at the far end of its range. An index
    // outside the ranges, such as -1, comes straight here.
    for (int32_t p = GetPieceCount() - 1; p >= 0; --p)
        if (Take(p))
            RunPiece(p);
}

void RunThreadRangeWave(int32_t itemCount, JobRangeFunc* function, void* data)
{
    ThreadRangeWave wave(itemCount, function, data);
    wave.Finish();
}
