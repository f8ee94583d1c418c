/*
 * Checks an allocator that hands out memory by moving forward through a chain of blocks. The count
 * of blocks is the main witness: it shows when a request fits, when it chains a new block and when
 * it fails without touching the chain. Value arrays are then built in such a chain to check their
 * alignment and initial content.
 */
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using kinemor::memory::ChainedAllocator;

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

TEST(ChainedAllocatorTest, AllocationsBumpThroughAlignedBlocks)
{
    ChainedAllocator allocator(4096);
    EXPECT_EQ(allocator.BlockCount(), 0);
    char* a = static_cast<char*>(allocator.Allocate(3, 1));
    char* b = static_cast<char*>(allocator.Allocate(8, 8));
    char* c = static_cast<char*>(allocator.Allocate(16, 16));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Address(a) % 16, 0u);
    // After 3 bytes the next address that is a multiple of 8 is a + 8, so five bytes are skipped.
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(Address(c) % 16, 0u);
    EXPECT_GE(c, b + 8);
    EXPECT_EQ(allocator.BlockCount(), 1);

    // A request beyond the block size gets a block of its own; the next one chains a default block.
    char* big = static_cast<char*>(allocator.Allocate(10000, 16));
    ASSERT_NE(big, nullptr);
    // Touches the last byte to show that the whole size is usable.
    big[9999] = 1;
    EXPECT_EQ(allocator.BlockCount(), 2);
    EXPECT_NE(allocator.Allocate(16, 16), nullptr);
    // The first block still had room, but allocation goes on from the newest block only.
    EXPECT_EQ(allocator.BlockCount(), 3);

    allocator.Deallocate(a);
    // All pointers handed out so far end here; the allocator itself can be used again.
    allocator.ReleaseAll();
    EXPECT_EQ(allocator.BlockCount(), 0);
    EXPECT_EQ(allocator.BlockSize(), 4096u);
    EXPECT_NE(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.BlockCount(), 1);
}

TEST(ChainedAllocatorTest, AReservedBlockTakesTheFollowingAllocations)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(0);
    EXPECT_EQ(allocator.BlockCount(), 0);
    // Four allocations of 16 bytes need 64, and 15 more cover the worst start address when
    // aligning to 16.
    allocator.Reserve(64 + 15);
    EXPECT_EQ(allocator.BlockCount(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(allocator.Allocate(16, 16), nullptr);
    EXPECT_EQ(allocator.BlockCount(), 1);
    // The reserved block is full: the next allocation chains a block of the default size.
    EXPECT_NE(allocator.Allocate(16, 16), nullptr);
    EXPECT_EQ(allocator.BlockCount(), 2);
}

TEST(ChainedAllocatorTest, SizesThatCannotBeMetFailWithoutLosingTheChain)
{
    ChainedAllocator allocator(4096);
    void* first = allocator.Allocate(8, 8);
    ASSERT_NE(first, nullptr);
    // Adding the alignment to sizes this large would wrap around: SIZE_MAX + 15 becomes 14.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 100, 16), nullptr);
    allocator.Reserve(SIZE_MAX - 8);
    EXPECT_EQ(allocator.BlockCount(), 1);
    EXPECT_NE(allocator.Allocate(8, 8), nullptr);
}

TEST(ChainedAllocatorTest, ValueArraysLiveInTheChain)
{
    ChainedAllocator allocator(4096);
    kinemor::ValueArrayConstant* constant = kinemor::CreateValueArrayConstant(kinemor::kPositionValue, 4, allocator);
    kinemor::ValueArray* values = kinemor::CreateValueArray(constant, allocator);
    ASSERT_EQ(values->m_PositionValues.count, 4u);
    EXPECT_EQ(Address(values->m_PositionValues.begin()) % 16, 0u);
    EXPECT_EQ(values->m_PositionValues[3].w, 0.0f);
    EXPECT_EQ(allocator.BlockCount(), 1);
    // Destroyed in the reverse order of creation, the values before the constant they were made
    // from.
    kinemor::DestroyValueArray(values, allocator);
    kinemor::DestroyValueArrayConstant(constant, allocator);
}
} // namespace
