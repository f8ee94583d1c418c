#pragma once
// Splitting a count of items into consecutive ranges for parallel-for jobs.
#include <cstdint>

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
