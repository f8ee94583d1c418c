#include "engine/core/threads/JobRanges.h"

#include <algorithm>

#include "engine/core/threads/JobQueue.h"

int32_t CalculateJobCountForWorkers(int32_t itemCount, int32_t minimumItemsPerJob, int32_t workerCount)
{
    if (workerCount <= 0 || itemCount <= 0)
        return 1;
    const int32_t minimum = std::max(minimumItemsPerJob, 1);
    const int64_t byItems = (static_cast<int64_t>(itemCount) + minimum - 1) / minimum;
    const int64_t byWorkers = 2 * static_cast<int64_t>(workerCount) + 2;
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>({byItems, byWorkers, kMaxJobRanges})));
}

int32_t CalculateJobCount(int32_t itemCount, int32_t minimumItemsPerJob)
{
    return CalculateJobCountForWorkers(itemCount, minimumItemsPerJob,
                                       static_cast<int32_t>(GetJobQueueThreadCount()));
}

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
