// Four job workers asking declarations while the main thread flushes: every layout is made exactly once,
// every answer is the declaration of the layout asked for, and a map that a flush replaced is never read
// after it was freed (ThreadSanitizer and AddressSanitizer builds both run this).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/gfx/programs/tests/VertexDeclarationTestCache.h"

namespace
{
using gfx_programs_test::CountingDeclarationCache;
using gfx_programs_test::LayoutDeclaration;
using gfx_programs_test::MakeLayout;

#if defined(__SANITIZE_THREAD__)
constexpr int kLookupsPerWorker = 20000;
#else
constexpr int kLookupsPerWorker = 200000;
#endif
constexpr int kWorkers = 4;
constexpr uint32_t kLayouts = 96;

struct StressWork
{
    CountingDeclarationCache cache;
    // The first answer for each layout; every later answer must be the same pointer.
    std::atomic<VertexDeclaration*> firstAnswer[kLayouts];
    std::atomic<int> wrongLayout{0};
    std::atomic<int> changedAnswer{0};
    std::atomic<int> nullAnswer{0};
    std::atomic<int> finished{0};

    StressWork()
    {
        for (auto& a : firstAnswer)
            a.store(nullptr);
    }
};

void AskDeclarations(void* data, unsigned worker)
{
    StressWork& work = *static_cast<StressWork*>(data);
    uint32_t random = 0x9E3779B9u * (worker + 1);
    for (int i = 0; i < kLookupsPerWorker; ++i)
    {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        // New layouts keep arriving through the run, so flushes keep replacing the published map.
        const uint32_t reach = 8 + (uint32_t)((uint64_t)i * (kLayouts - 8) / kLookupsPerWorker);
        const uint32_t which = random % reach;
        const VertexChannelsLayout layout = MakeLayout(which);
        VertexDeclaration* d = work.cache.GetVertexDeclaration(layout);
        if (!d)
        {
            work.nullAnswer.fetch_add(1);
            continue;
        }
        if (!(static_cast<LayoutDeclaration*>(d)->layout == layout))
            work.wrongLayout.fetch_add(1);
        VertexDeclaration* expected = nullptr;
        if (!work.firstAnswer[which].compare_exchange_strong(expected, d) && expected != d)
            work.changedAnswer.fetch_add(1);
    }
    work.finished.fetch_add(1);
}

TEST(VertexDeclarationStress, FourJobWorkersAskWhileTheMainThreadFlushes)
{
    MemoryManager::AttachThread(0x10000);
    StressWork* work = new StressWork();
    JobQueue* queue = new JobQueue(kWorkers, 0x10000, -1, 0, "Declaration Jobs", "Declaration Worker");

    JobFence fence;
    queue->ScheduleJobForEach(fence, &AskDeclarations, work, kWorkers);
    int flushes = 0;
    while (work->finished.load() < kWorkers)
    {
        work->cache.FlushPendingVertexDeclarations();
        ++flushes;
        std::this_thread::yield();
    }
    queue->WaitForFence(fence);
    work->cache.FlushPendingVertexDeclarations();
    delete queue;

    EXPECT_EQ(0, work->nullAnswer.load());
    EXPECT_EQ(0, work->wrongLayout.load());
    EXPECT_EQ(0, work->changedAnswer.load());
    EXPECT_GT(flushes, 0);
    // Each layout asked for was made once and is published now.
    int asked = 0;
    for (auto& a : work->firstAnswer)
        asked += a.load() != nullptr;
    EXPECT_EQ(asked, work->cache.created.load());
    EXPECT_EQ((size_t)asked, work->cache.GetPublishedCount());

    work->cache.ClearVertexDeclarations();
    EXPECT_EQ(asked, work->cache.destroyed.load());
    delete work;
}
} // namespace
