#pragma once
// Splitting a count of items into consecutive ranges for parallel-for jobs.
#include <atomic>
#include <cstdint>

#include "engine/core/threads/JobQueue.h"

struct JobRange
{
    int32_t start = 0;
    int32_t count = 0;
    int32_t rangeCount = 0; // the number of ranges of the split this range belongs to
};

// At most this many ranges come out of one split.
constexpr int32_t kMaxJobRanges = 16;

// 1 without worker threads; otherwise min(2 x workers + 2, ceil(items / minimum per job), 16), and at
// least 1.
int32_t CalculateJobCount(int32_t itemCount, int32_t minimumItemsPerJob);
// The same for an explicit worker count (the global queue's count is used above).
int32_t CalculateJobCountForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workerCount);
// size = ceil(items / jobs); ceil(items / size) consecutive ranges, the last taking the rest. out holds
// at least jobCount entries. Answers the range count (0 for no items).
int32_t SplitJobRanges(JobRange* out, int32_t itemCount, int32_t jobCount);
// SplitJobRanges with CalculateJobCount; out holds kMaxJobRanges entries.
int32_t CalculateJobChunks(JobRange* out, int32_t itemCount, int32_t minimumItemsPerJob);

// function(data, start, count) runs a range of consecutive items.
typedef void JobRangeFunc(void* data, int32_t start, int32_t count);

// At most this many threads take a range of their own in a thread range wave; threads beyond it only help.
constexpr int32_t kMaxThreadRanges = 130;
// A thread's range is run as up to this many pieces, so that a thread stopped inside its range holds back
// only a piece of it.
constexpr int32_t kThreadRangePieces = 8;

// A wave over itemCount items split into one consecutive range for each thread of the global queue: worker
// i's range is range i and the calling thread's the last. Each thread runs first the pieces of its own
// range, then any piece nobody has taken yet (from the end, where the owner comes last), so while the count
// stays, a thread meets the same items wave after wave and finds their data in its own caches; what a late
// thread has not started goes to the others. The items of a wave must not depend on each other. Without
// workers (or with one item) the calling thread runs everything in Finish, in one call.
class ThreadRangeWave
{
public:
    // Hands the workers their jobs; the calling thread may do other work before Finish.
    ThreadRangeWave(int32_t itemCount, JobRangeFunc* function, void* data);
    // Finishes the wave if Finish has not.
    ~ThreadRangeWave();
    ThreadRangeWave(const ThreadRangeWave&) = delete;
    ThreadRangeWave& operator=(const ThreadRangeWave&) = delete;

    // Runs the calling thread's range and every piece still untaken, then waits for the workers' pieces.
    void Finish();

    // The threads with a range of their own, and the pieces the function is called for.
    int32_t GetRangeCount() const { return m_Ranges; }
    int32_t GetPieceCount() const { return m_Ranges * m_PiecesPerRange; }

private:
    static void WorkerJob(void* data, unsigned index);
    void RunRanges(int32_t own);
    bool Take(int32_t piece);
    void RunPiece(int32_t piece);

    JobRangeFunc* m_Function;
    void* m_Data;
    int32_t m_Items;
    int32_t m_Ranges;
    int32_t m_PiecesPerRange = 1;
    bool m_Finished = false;
    JobFence m_Fence;
    std::atomic<uint8_t> m_Taken[kMaxThreadRanges * kThreadRangePieces];
};

// A whole wave: ThreadRangeWave and Finish.
void RunThreadRangeWave(int32_t itemCount, JobRangeFunc* function, void* data);
