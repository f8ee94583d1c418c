// Job counts and range splits of parallel-for work.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/threads/JobRanges.h"

TEST(JobRanges, JobCountFollowsWorkersItemsAndTheCap)
{
    struct Case
    {
        int32_t items, minimum, workers, expected;
    };
    const Case cases[] = {
        {10000, 256, 0, 1},   // no workers: one job
        {10000, 256, 1, 4},   // 2 x 1 + 2
        {10000, 256, 7, 16},  // 2 x 7 + 2 = 16, ceil(10000 / 256) = 40
        {10000, 256, 31, 16}, // the cap
        {300, 256, 7, 2},     // ceil(300 / 256)
        {1, 128, 7, 1},       {0, 128, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateJobCountForWorkers(c.items, c.minimum, c.workers))
            << c.items << " items, " << c.workers << " workers";
}

TEST(JobRanges, SplitGivesConsecutiveRangesTheLastTakingTheRest)
{
    JobRange ranges[kMaxJobRanges];
    // 10 items in 4 jobs: size 3, so 4 ranges 3, 3, 3, 1.
    ASSERT_EQ(4, SplitJobRanges(ranges, 10, 4));
    const int32_t expectedCounts[] = {3, 3, 3, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i * 3, ranges[i].start);
        EXPECT_EQ(expectedCounts[i], ranges[i].count);
        EXPECT_EQ(4, ranges[i].rangeCount);
    }
    // 9 items in 4 jobs: size 3, only 3 ranges.
    EXPECT_EQ(3, SplitJobRanges(ranges, 9, 4));
    EXPECT_EQ(0, SplitJobRanges(ranges, 0, 4));
}

namespace
{
struct WaveRecord
{
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> badRanges{0};
    explicit WaveRecord(int32_t items) : runs(size_t(items)) {}
};

void CountWaveItems(void* data, int32_t start, int32_t count)
{
    WaveRecord& record = *static_cast<WaveRecord*>(data);
    record.calls.fetch_add(1);
    if (count <= 0 || start < 0 || start + count > int32_t(record.runs.size()))
        record.badRanges.fetch_add(1);
    for (int32_t i = start; i < start + count && i < int32_t(record.runs.size()); ++i)
        record.runs[size_t(i)].fetch_add(1);
}
} // namespace

TEST(ThreadRangeWave, EveryItemRunsOnceInOneRangeForEachThread)
{
    struct Case
    {
        uint32_t workers;
        int32_t items, expectedRanges, expectedPieces;
    };
    const Case cases[] = {
        {0, 500, 1, 1},  // the caller alone: one call
        {1, 500, 2, 16}, // two ranges of eight pieces
        {7, 500, 8, 64}, //
        {7, 3, 3, 3},    // fewer items than threads: one item a range
        {3, 9, 4, 8},    // two items a range, one a piece
        {3, 1, 1, 1},    //
        {3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        CreateJobQueueWithWorkerCount(c.workers);
        for (int wave = 0; wave < 20; ++wave)
        {
            WaveRecord record(c.items);
            ThreadRangeWave run(c.items, &CountWaveItems, &record);
            EXPECT_EQ(c.expectedRanges, run.GetRangeCount());
            run.Finish();
            EXPECT_EQ(c.expectedPieces, record.calls.load())
                << c.workers << " workers, " << c.items << " items";
            EXPECT_EQ(0, record.badRanges.load());
            for (int32_t i = 0; i < c.items; ++i)
                ASSERT_EQ(1, record.runs[size_t(i)].load())
                    << "item " << i << ", " << c.workers << " workers";
        }
        DestroyJobQueue();
    }
}

// The only worker is held by another job: the calling thread runs the worker's range as well as its own
// instead of waiting for it.
TEST(ThreadRangeWave, TheCallerRunsTheRangeOfAWorkerThatIsBusy)
{
    CreateJobQueueWithWorkerCount(1);
    std::atomic<int32_t> held{0};
    std::atomic<int32_t> release{0};
    struct Hold
    {
        std::atomic<int32_t>* held;
        std::atomic<int32_t>* release;
    } hold{&held, &release};
    JobFence holding;
    ScheduleJob(
        holding,
        [](void* data)
        {
            Hold& h = *static_cast<Hold*>(data);
            h.held->store(1);
            while (h.release->load() == 0)
                std::this_thread::yield();
        },
        &hold);
    while (held.load() == 0)
        std::this_thread::yield();
    WaveRecord record(10);
    RunThreadRangeWave(10, &CountWaveItems, &record);
    EXPECT_EQ(10, record.calls.load()) << "both ranges' five pieces of one item";
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(1, record.runs[size_t(i)].load());
    release.store(1);
    WaitForFence(holding);
    DestroyJobQueue();
}
