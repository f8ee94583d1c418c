// A small program that shows the engine's core runtime at work: the memory manager with its labelled
// allocators, the job queue and its worker threads, the logging entry with a log callback, and the
// memory overview at the end.
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{

std::atomic<int> g_LogCallbackCount{0};

void CountLogMessages(const std::string&, const std::string&, LogType, bool)
{
    g_LogCallbackCount.fetch_add(1);
}

struct SumJob
{
    int count;
    double partial[64];
};

void SumSlice(void* data, unsigned index)
{
    SumJob* job = static_cast<SumJob*>(data);
    double sum = 0;
    // A slice of the series sum 1/k^2, computed on whichever worker picks the job up.
    for (int k = (int)index * 100000 + 1; k <= (int)(index + 1) * 100000; ++k)
        sum += 1.0 / ((double)k * (double)k);
    job->partial[index] = sum;
}

} // namespace

int main(int argc, char** argv)
{
    InitCommandLine(argc, argv);
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    GetGlobalCallbacks().logMessage.Register(CountLogMessages);

    TORVO_LOG(Format("Torvo core runtime: %d processor cores", GetProcessorCount()).c_str());

    // Labelled memory: game-object memory, temporary memory and a dynamic array.
    void* block = TORVO_MALLOC(kMemBaseObject, 4096);
    void* temp = TORVO_MALLOC(kMemTempAlloc, 512);
    int numberCount = 0;
    {
        dynamic_array<int> numbers(kMemDynamicArray);
        for (int i = 0; i < 10000; ++i)
            numbers.push_back(i);
        numberCount = (int)numbers.size();
    }
    TORVO_FREE(kMemTempAlloc, temp);

    // Jobs: the series split over the workers, waited for with a fence.
    CreateJobQueue();
    SumJob job{};
    job.count = 64;
    JobFence fence;
    ScheduleJobForEach(fence, SumSlice, &job, job.count, nullptr);
    JobFence::Sync(fence);
    double sum = 0;
    for (int i = 0; i < job.count; ++i)
        sum += job.partial[i];
    TORVO_LOG(Format("%u worker threads summed 1/k^2 over %d jobs: pi = %.9f", GetJobQueueThreadCount(),
                     job.count, std::sqrt(6.0 * sum))
                  .c_str());
    DestroyJobQueue();

    TORVO_WARNING(Format("a warning carries its file and line (%d numbers in a labelled array)",
                         numberCount)
                      .c_str());

    TORVO_FREE(kMemBaseObject, block);

    static char overview[16384];
    MemoryManager::AppendMemoryOverview(overview, sizeof(overview));
    std::printf("%s", overview);
    std::printf("log callback saw %d messages\n", g_LogCallbackCount.load());

    GetGlobalCallbacks().logMessage.Unregister(CountLogMessages);
    GetStaticCallbackList().RunDestroy();
    MemoryManager::EndFrame(true);
    MemoryManager::DetachThread();
    return 0;
}
