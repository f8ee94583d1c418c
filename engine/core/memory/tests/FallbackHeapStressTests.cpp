// Threads churning one locking pool heap at once, with blocks handed to other threads to release
// and threads that exit while they keep released blocks: every block keeps its bytes, and at the end
// the counters and the pools are back to nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/memory/DynamicHeapAllocator.h"

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;

#if defined(__SANITIZE_THREAD__)
constexpr int kSteps = 3000;
#else
constexpr int kSteps = 40000;
#endif
constexpr int kThreads = 8;
// Waves run one after another, so threads of a later wave start after the earlier ones have exited
// and release blocks those left behind.
constexpr int kWaves = 3;

struct Block
{
    uint8_t* data;
    uint32_t size;
    uint8_t seed;
};

// The step of 7 is odd, so the bytes run through all 256 values before they repeat: seed 10 gives
// 10, 17, 24. Bytes moved or written through another block then show up in Intact.
void Fill(const Block& b)
{
    for (uint32_t i = 0; i < b.size; ++i)
        b.data[i] = (uint8_t)(b.seed + i * 7);
}

bool Intact(const Block& b)
{
    for (uint32_t i = 0; i < b.size; ++i)
        if (b.data[i] != (uint8_t)(b.seed + i * 7))
            return false;
    return true;
}

// Blocks on their way from one thread to another.
struct HandOver
{
    std::mutex mutex;
    std::vector<Block> blocks;
};
} // namespace

TEST(FallbackHeapStress, ThreadsShareBlocksAndExitWhileKeepingSome)
{
    PoolHeap heap(0x100000, 0, true, "ALLOC_FALLBACK");
    HandOver handOver[kThreads];
    std::atomic<int> damaged{0};
    for (int wave = 0; wave < kWaves; ++wave)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    // Seeds differ for every wave and thread: t adds at most 7 * 131 = 917, less
                    // than the 977 between waves. The numbers repeat from run to run, though the
                    // interleaving of the threads does not.
                    std::minstd_rand random((uint32_t)(wave * 977 + t * 131 + 1));
                    std::vector<Block> live;
                    for (int step = 0; step < kSteps; ++step)
                    {
                        const uint32_t r = (uint32_t)random();
                        if (live.size() < 64 && (r & 3) != 0)
                        {
                            // Mostly small blocks (the kept sizes), now and then a larger one.
                            const uint32_t size = (r & 63) == 0 ? 2000 + r % 30000 : 1 + (r >> 8) % 1024;
                            Block b{(uint8_t*)heap.Allocate(size, 16), size, (uint8_t)r};
                            // A failed assertion returns from this thread's lambda only; the other
                            // threads carry on.
                            ASSERT_NE(b.data, nullptr);
                            Fill(b);
                            live.push_back(b);
                        }
                        else if (!live.empty())
                        {
                            // Picks a random block and puts the last one in its place, so removal
                            // moves a single entry and the order of live carries no meaning.
                            const size_t k = (r >> 4) % live.size();
                            Block b = live[k];
                            live[k] = live.back();
                            live.pop_back();
                            if (!Intact(b))
                                damaged.fetch_add(1);
                            if ((r & 16) != 0)
                            {
                                // Thread 7 hands to thread 0. The block stays allocated in the
                                // heap until the receiver releases it.
                                HandOver& next = handOver[(t + 1) % kThreads];
                                std::lock_guard<std::mutex> lock(next.mutex);
                                next.blocks.push_back(b);
                            }
                            else
                                heap.Deallocate(b.data);
                        }
                        if ((step & 255) == 0)
                        {
                            std::vector<Block> mine;
                            {
                                // Swaps the list out, so the lock is held only for the exchange
                                // and the sender doesn't wait for the checks and releases below.
                                std::lock_guard<std::mutex> lock(handOver[t].mutex);
                                mine.swap(handOver[t].blocks);
                            }
                            for (const Block& b : mine)
                            {
                                if (!Intact(b))
                                    damaged.fetch_add(1);
                                heap.Deallocate(b.data);
                            }
                        }
                    }
                    // Half of the threads leave their blocks to the next wave's threads.
                    if ((t & 1) == 0)
                    {
                        for (const Block& b : live)
                            heap.Deallocate(b.data);
                    }
                    else
                    {
                        // The thread with the same index in the next wave drains this list; after
                        // the last wave the loop at the end does.
                        std::lock_guard<std::mutex> lock(handOver[t].mutex);
                        handOver[t].blocks.insert(handOver[t].blocks.end(), live.begin(), live.end());
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    // All threads have been joined, so the lists are read without their mutexes. This has to come
    // before the counter checks, since blocks still in a list count as allocated.
    for (HandOver& h : handOver)
    {
        for (const Block& b : h.blocks)
        {
            if (!Intact(b))
                damaged.fetch_add(1);
            heap.Deallocate(b.data);
        }
    }
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.CheckPools(), 0);
    EXPECT_EQ(heap.GetPoolCount(false), 0) << "the exited threads gave back what they kept";
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}
