/*
 * Checks how a fixed-size block pool derives its sizes, grows, reuses freed blocks and gives its
 * memory back. A pool hands out blocks carved from larger bubbles, so most tests pick a block and
 * bubble size, work out how many blocks fit, and compare the bubble count after a known number of
 * allocations. The registry test hands pools over to a shared list that destroys them. The last
 * test looks at the memory manager's counters instead, to see under which label a pool's memory is
 * booked.
 */
#include "engine/core/utilities/MemoryPool.h"

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"

#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

TEST(MemoryPool, SizesAreRaisedAndRounded)
{
    // The first pair is what the constructor is given, the rest is what the pool makes of it.
    // Blocks are raised to at least 8 bytes and bubbles rounded up to a multiple of 4096: 4 and
    // 5000 become 8 and 8192, which gives 8192 / 8 = 1024 blocks. A remainder too small for a
    // block is left over: 4096 / 12 = 341, with 4 bytes unused.
    struct Case
    {
        int blockSize, bubbleSize;
        int expectedBlock, expectedBubble, expectedBlocksPerBubble;
    };
    const Case cases[] = {
        {4, 5000, 8, 8192, 1024},
        {8, 4096, 8, 4096, 512},
        {12, 1, 12, 4096, 341},
        {100, 0, 100, 4096, 40},
        // A bubble must hold at least one block.
        {10000, 4096, 10000, 12288, 1},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool("test", c.blockSize, c.bubbleSize);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocksPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u) << "construction allocates nothing";
    }
}

TEST(MemoryPool, BlocksAreDistinctAndAddBubblesAsNeeded)
{
    MemoryPool pool("test", 16, 4096, kMemPoolAlloc, 16);
    ASSERT_EQ(pool.GetBlocksPerBubble(), 256);
    std::set<char*> blocks;
    // Two full bubbles hold 512 blocks, so the 513th allocation forces a third bubble.
    for (int i = 0; i < 256 * 2 + 1; ++i)
    {
        char* b = static_cast<char*>(pool.Allocate());
        ASSERT_NE(b, nullptr);
        std::memset(b, i & 0xFF, 16); // the whole block is usable
        blocks.insert(b);
    }
    EXPECT_EQ(blocks.size(), 513u);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);

    // Blocks never overlap.
    char* previous = nullptr;
    // The set iterates in address order, so comparing each block with its predecessor is enough to
    // find an overlap between any two.
    for (char* b : blocks)
    {
        if (previous)
        {
            EXPECT_GE(b - previous, 16);
        }
        previous = b;
    }
}

TEST(MemoryPool, FreedBlocksAreReusedLastInFirstOut)
{
    MemoryPool pool("test", 32, 4096);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr); // ignored
    // The block freed last is the first to come back, so b is served before a.
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, UnalignedBlockSizesWork)
{
    // Block size 12 puts free-list links at addresses that are not pointer-aligned.
    MemoryPool pool("test", 12, 4096);
    // One bubble holds 341 blocks of 12 bytes, so 400 blocks need two. The second round must be
    // served from the freed blocks alone, or the bubble count would rise above 2.
    void* blocks[400];
    for (void*& b : blocks)
        ASSERT_NE(b = pool.Allocate(), nullptr);
    for (void* b : blocks)
        pool.Deallocate(b);
    for (int i = 0; i < 400; ++i)
        EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST(MemoryPool, OversizedRequestIsReportedAndZeroSizeIsServed)
{
    MemoryPool pool("test", 24, 4096);
    // A non-null start value, so that the null check below shows the call really returned null.
    void* result = reinterpret_cast<void*>(1);
    const std::string console = CaptureConsole([&] { result = pool.Allocate(25); });
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(console.find("requested larger amount than block size! requested: 25, blocksize: 24"),
              std::string::npos)
        << console;
    EXPECT_NE(pool.Allocate(0), nullptr);
    EXPECT_NE(pool.Allocate(24), nullptr);
}

TEST(MemoryPool, DeallocateAllEmptiesButStaysUsable)
{
    MemoryPool pool("test", 64, 4096);
    for (int i = 0; i < 100; ++i)
        pool.Allocate();
    // 4096 / 64 = 64 blocks per bubble, so 100 blocks take two.
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPool, WithoutBubbleAllocationOnlyExistingBlocksAreServed)
{
    // Two blocks of 2048 bytes fill the bubble, so a third request could be met only by a new one.
    MemoryPool pool("test", 2048, 4096);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pool.SetMayAllocateBubbles(false);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Deallocate(a);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

TEST(MemoryPoolRegistry, DestroysEveryRegisteredPool)
{
    CreateMemoryPoolRegistry();
    // Counts are compared with this starting value, because pools registered earlier in the
    // process may already be in the registry.
    const size_t before = GetRegisteredMemoryPoolCount();
    MemoryPool* a = CreateMemoryPool("a", 16, 4096);
    MemoryPool* b = CreateMemoryPool("b", 32, 4096);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Allocate();
    b->Allocate();
    RegisterMemoryPool(a);
    RegisterMemoryPool(b);
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), before + 2);
    // The registry owns what was registered, so a and b dangle from here on and must not be
    // deleted or used.
    DestroyMemoryPoolRegistry(); // leak checkers see the pools and their bubbles freed
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 0u);

    // Registering again creates a fresh registry.
    RegisterMemoryPool(CreateMemoryPool("c", 8, 4096));
    EXPECT_EQ(GetRegisteredMemoryPoolCount(), 1u);
    DestroyMemoryPoolRegistry();
}

TEST(MemoryPool, BubblesLiveUnderThePoolLabel)
{
    ActivateMemoryManagerOnce();
    BaseAllocator* gameObjects = MemoryManager::GetAllocator(kMemBaseObject);
    // Other code may have allocations under this label too, so the test looks at the difference.
    const int32_t countBefore = gameObjects->GetAllocationCount();
    {
        // The inner scope ends the pool before the last check, which expects both allocations to
        // be returned.
        MemoryPool pool("objects", 64, 4096, kMemBaseObject);
        void* block = pool.Allocate();
        EXPECT_EQ(MemoryManager::GetAllocatorContainingPtr(block), gameObjects);
        // One bubble and the bubble list, both with the pool's label.
        EXPECT_EQ(gameObjects->GetAllocationCount(), countBefore + 2);
    }
    EXPECT_EQ(gameObjects->GetAllocationCount(), countBefore);
}
