// Sixteen threads hammering the default heap and the job queue at once: every block is filled
// with bytes derived from its owner, index and size, its checksum is kept, and the block is
// checked against it before it is released, on its own thread, on another thread or in a job.
#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
#if defined(__SANITIZE_THREAD__)
const int kRounds = 600;
#else
const int kRounds = 12000;
#endif
const int kThreads = 16;
const int kHandOverSlots = 64;

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Mostly page-sized blocks, some beyond the page limit (the C-library path of the same heap).
uint64_t RandomSize(uint32_t& state)
{
    const uint32_t r = NextRandom(state);
    return (r & 15) == 0 ? 16384 + r % 40000 : 1 + r % 4096;
}

struct Block
{
    uint8_t* data = nullptr;
    uint64_t size = 0;
    uint32_t checksum = 0;
};

uint32_t Fill(uint8_t* data, uint64_t size, uint32_t start)
{
    uint32_t sum = 0;
    for (uint64_t i = 0; i < size; ++i)
    {
        data[i] = (uint8_t)(start + i * 31);
        sum = sum * 16777619u ^ data[i];
    }
    return sum;
}

uint32_t Checksum(const uint8_t* data, uint64_t size)
{
    uint32_t sum = 0;
    for (uint64_t i = 0; i < size; ++i)
        sum = sum * 16777619u ^ data[i];
    return sum;
}

Block MakeBlock(uint32_t& random, uint32_t tag)
{
    Block b;
    b.size = RandomSize(random);
    b.data = (uint8_t*)LabeledAllocate(b.size, 16, kMemDefault, 0, __FILE__, __LINE__);
    if (b.data != nullptr)
        b.checksum = Fill(b.data, b.size, tag);
    return b;
}

bool CheckAndFree(const Block& b)
{
    const bool intact = Checksum(b.data, b.size) == b.checksum;
    LabeledFree(b.data, kMemDefault);
    return intact;
}

// A parallel-for whose every index makes, checks and frees blocks of its own.
struct JobWork
{
    std::atomic<int> damaged{0};
    std::atomic<int> ran{0};
    uint32_t tag = 0;
};

void BlockJob(void* data, unsigned index)
{
    JobWork* work = static_cast<JobWork*>(data);
    uint32_t random = work->tag * 2654435761u + index + 1;
    Block blocks[4];
    for (Block& b : blocks)
        b = MakeBlock(random, work->tag + index);
    for (Block& b : blocks)
        if (b.data == nullptr || !CheckAndFree(b))
            work->damaged.fetch_add(1);
    work->ran.fetch_add(1);
}

TEST(HeapAndJobsStressTest, SixteenThreadsKeepEveryBlockIntact)
{
    MemoryManager::AttachThread(0x10000);
    BaseAllocator* heap = MemoryManager::GetAllocator(kMemDefault);
    ASSERT_NE(heap, nullptr);
    const int32_t countBefore = heap->GetAllocationCount();
    const uint64_t usedBefore = heap->GetUsedBytes();

    // Its records come from the heap too; they are freed with the queue, before the counts are
    // compared.
    JobQueue* queuePointer = new JobQueue(4, 0x10000, -1, 0, "Stress Jobs", "Stress Worker");
    JobQueue& queue = *queuePointer;
    // Blocks handed from one thread to another: the receiver checks and frees them.
    std::atomic<Block*> slots[kHandOverSlots];
    for (auto& slot : slots)
        slot.store(nullptr);
    std::atomic<int> damaged{0};
    std::atomic<int> jobsRun{0};
    std::atomic<int> jobsExpected{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                MemoryManager::AttachThread(0x8000);
                uint32_t random = 0x1234567u + (uint32_t)t * 7919u;
                std::vector<Block> own;
                for (int round = 0; round < kRounds; ++round)
                {
                    const uint32_t action = NextRandom(random) % 8;
                    if (action < 4 || own.empty())
                    {
                        Block b = MakeBlock(random, (uint32_t)(t * 1000003 + round));
                        if (b.data == nullptr)
                            damaged.fetch_add(1);
                        else
                            own.push_back(b);
                    }
                    else if (action < 6)
                    {
                        const size_t i = NextRandom(random) % own.size();
                        if (!CheckAndFree(own[i]))
                            damaged.fetch_add(1);
                        own[i] = own.back();
                        own.pop_back();
                    }
                    else if (action == 6)
                    {
                        // Hand a block over; whatever the slot held is checked and freed here.
                        const size_t i = NextRandom(random) % own.size();
                        Block* passed = new Block(own[i]);
                        own[i] = own.back();
                        own.pop_back();
                        Block* previous = slots[NextRandom(random) % kHandOverSlots].exchange(passed);
                        if (previous != nullptr)
                        {
                            if (!CheckAndFree(*previous))
                                damaged.fetch_add(1);
                            delete previous;
                        }
                    }
                    else if (round % 16 == 7)
                    {
                        JobWork work;
                        work.tag = (uint32_t)(t * 977 + round);
                        const int count = 8 + (int)(NextRandom(random) % 24);
                        JobFence fence;
                        queue.ScheduleJobForEach(fence, &BlockJob, &work, count, nullptr,
                                                 (round & 1) ? kJobScheduleImmediate : kJobScheduleQueued);
                        queue.SyncFence(fence);
                        jobsExpected.fetch_add(count);
                        jobsRun.fetch_add(work.ran.load());
                        damaged.fetch_add(work.damaged.load());
                    }
                }
                for (const Block& b : own)
                    if (!CheckAndFree(b))
                        damaged.fetch_add(1);
                MemoryManager::DetachThread();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (auto& slot : slots)
    {
        if (Block* b = slot.exchange(nullptr))
        {
            if (!CheckAndFree(*b))
                damaged.fetch_add(1);
            delete b;
        }
    }
    queue.Shutdown(2);
    delete queuePointer;

    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(jobsRun.load(), jobsExpected.load());
    EXPECT_GT(jobsExpected.load(), 0);
    // Every block made here was released: the heap's counts are back where they were.
    EXPECT_EQ(heap->GetAllocationCount(), countBefore);
    EXPECT_EQ(heap->GetUsedBytes(), usedBefore);
    MemoryManager::DetachThread();
}
} // namespace
