// Job counts and range splits of parallel-for work.
#include <gtest/gtest.h>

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
