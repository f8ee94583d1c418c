// For determinism tests across worker counts: while it lives the job queue has `workers` workers
// (the processor count answers workers + 1, the count the queue sizes itself from); the queue is made at
// the start and shut down at the end.
#pragma once

#include <cstdint>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"

namespace threads_test
{
class WorkerCountScope
{
public:
    explicit WorkerCountScope(int32_t workers)
    {
        Processors() = workers + 1;
        SetProcessorCountQuery(&ProcessorCount);
        CreateJobQueue();
    }
    ~WorkerCountScope()
    {
        DestroyJobQueue();
        SetProcessorCountQuery(nullptr);
    }
    WorkerCountScope(const WorkerCountScope&) = delete;
    WorkerCountScope& operator=(const WorkerCountScope&) = delete;

private:
    static int32_t& Processors()
    {
        static int32_t processors = 1;
        return processors;
    }
    static int32_t ProcessorCount() { return Processors(); }
};
} // namespace threads_test
