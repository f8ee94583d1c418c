/*
 * Checks a pool that hands out 32-bit handles made of a slot index in the low 24 bits and a
 * generation in the high 8. Reusing a slot raises its generation, which is how an old handle is
 * told from the slot's new owner. The tests follow slots through allocation, free and reuse, then
 * cover stale frees, release and exhaustion. Handle 0 stands for failure, so index 0 is not handed
 * out.
 */
#include "engine/core/utilities/VersionedHandlePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
uint32_t Index(uint32_t h)
{
    return VersionedHandlePool::GetIndex(h);
}
uint32_t Generation(uint32_t h)
{
    return VersionedHandlePool::GetGeneration(h);
}
} // namespace

TEST(VersionedHandlePool, FirstHandleAndReuseBumpGeneration)
{
    VersionedHandlePool pool(kMemDefault);
    // Generation 1 shifted left by 24, plus index 1, gives 0x01000001.
    const uint32_t h = pool.Allocate();
    EXPECT_EQ(Index(h), 1u);
    EXPECT_EQ(Generation(h), 1u);
    EXPECT_EQ(h, 0x01000001u);
    EXPECT_TRUE(pool.IsValid(h));

    pool.Free(h);
    EXPECT_FALSE(pool.IsValid(h));
    const uint32_t again = pool.Allocate();
    EXPECT_EQ(Index(again), 1u);
    EXPECT_EQ(Generation(again), 2u);
    EXPECT_FALSE(pool.IsValid(h));
    EXPECT_TRUE(pool.IsValid(again));
}

TEST(VersionedHandlePool, InvalidHandles)
{
    VersionedHandlePool pool(kMemDefault);
    EXPECT_FALSE(pool.IsValid(0));
    EXPECT_FALSE(pool.IsValid(0x00FFFFFF)); // the word of slot 0 with its own index bits
    EXPECT_FALSE(pool.IsValid(0x01000005)); // beyond the slots
    const uint32_t h = pool.Allocate();
    EXPECT_FALSE(pool.IsValid(h + 0x01000000)); // right index, wrong generation
}

TEST(VersionedHandlePool, IndicesAreHandedOutInOrderAndFreedLastInFirstOut)
{
    VersionedHandlePool pool(kMemDefault);
    std::vector<uint32_t> h;
    for (int i = 0; i < 5; ++i)
        h.push_back(pool.Allocate());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Index(h[i]), (uint32_t)i + 1);
    // Slots 2 and 4 are freed in that order, so 4 comes back first, then 2. With the free list
    // empty, the pool goes on to the unused index 6.
    pool.Free(h[1]);
    pool.Free(h[3]);
    EXPECT_EQ(Index(pool.Allocate()), 4u);
    EXPECT_EQ(Index(pool.Allocate()), 2u);
    EXPECT_EQ(Index(pool.Allocate()), 6u);
    // Returns the bare index, without generation bits.
    EXPECT_EQ(pool.AllocateIndex(), 7u);
}

TEST(VersionedHandlePool, FreeAllPutsHighestIndexFirst)
{
    VersionedHandlePool pool(kMemDefault);
    const uint32_t a = pool.Allocate(), b = pool.Allocate(), c = pool.Allocate();
    pool.FreeAll();
    EXPECT_FALSE(pool.IsValid(a));
    EXPECT_FALSE(pool.IsValid(b));
    EXPECT_FALSE(pool.IsValid(c));
    EXPECT_EQ(Index(pool.Allocate()), 3u);
    EXPECT_EQ(Index(pool.Allocate()), 2u);
    EXPECT_EQ(Index(pool.Allocate()), 1u);
    EXPECT_EQ(Index(pool.Allocate()), 4u);
}

TEST(VersionedHandlePool, GenerationWrapsAfter256Reuses)
{
    VersionedHandlePool pool(kMemDefault);
    const uint32_t first = pool.Allocate();
    uint32_t h = first;
    // A single free slot is always reused first, so the loop stays on one slot. The generation has
    // 8 bits: 1 + 256 wraps to 1, and a handle kept across exactly 256 reuses reads as valid
    // again.
    for (int i = 0; i < 256; ++i)
    {
        pool.Free(h);
        h = pool.Allocate();
    }
    EXPECT_EQ(h, first); // the generation went 1 -> 255 -> 0 -> 1
    EXPECT_TRUE(pool.IsValid(first));
}

TEST(VersionedHandlePool, StaleAndDoubleFreesAreIgnored)
{
    VersionedHandlePool pool(kMemDefault);
    const uint32_t old = pool.Allocate();
    pool.Free(old);
    const uint32_t current = pool.Allocate(); // same slot, next generation
    pool.Free(old);                           // must not free the slot's new owner
    EXPECT_TRUE(pool.IsValid(current));
    pool.Free(current);
    pool.Free(current); // a second free must not link the slot to itself
    // Had the double free linked the slot to itself, both allocations would return it.
    const uint32_t x = pool.Allocate();
    const uint32_t y = pool.Allocate();
    EXPECT_NE(Index(x), Index(y));
    pool.FreeIndex(Index(y));
    pool.FreeIndex(Index(y));
    // An index beyond the slots is ignored as well.
    pool.FreeIndex(999);
    EXPECT_TRUE(pool.IsValid(x));
    EXPECT_NE(Index(pool.Allocate()), Index(pool.Allocate()));
}

TEST(VersionedHandlePool, ReleaseLeavesThePoolUnusable)
{
    VersionedHandlePool pool(kMemDefault);
    const uint32_t h = pool.Allocate();
    // From here on allocation answers 0 and both kinds of free do nothing; the destructor still
    // runs on the released pool.
    pool.Release();
    EXPECT_EQ(pool.GetSlotCount(), 0u);
    EXPECT_FALSE(pool.IsValid(h));
    EXPECT_EQ(pool.Allocate(), 0u);
    pool.Free(h);
    pool.FreeAll();
}

TEST(VersionedHandlePool, ExhaustionAnswersZeroInsteadOfReusingSlotZero)
{
    VersionedHandlePool pool(kMemDefault);
    uint32_t last = 0;
    for (uint32_t i = 1; i <= VersionedHandlePool::kMaxIndex; ++i)
        last = pool.Allocate();
    EXPECT_EQ(Index(last), VersionedHandlePool::kMaxIndex);
    // Keeps anything the failed allocation prints out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Allocate(), 0u);
    testing::internal::GetCapturedStdout();
    // Exhaustion is not final: one freed slot can be handed out again.
    pool.Free(last);
    EXPECT_EQ(Index(pool.Allocate()), VersionedHandlePool::kMaxIndex);
}
