/*
 * Pins down how dynamic_array grows, copies, borrows storage and accounts for memory. The early
 * tests fix the capacity rules that later ones rely on when they force a reallocation at a chosen
 * push. Borrowed storage and elements that refer to the array itself get tests of their own, since
 * growth replaces the block under them. The last test activates the memory manager and checks
 * which allocator holds the blocks.
 */
#include "engine/core/utilities/DynamicArray.h"

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DynamicArray, PushGrowsCapacityByDoublingFromOne)
{
    dynamic_array<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        capacities.push_back(a.capacity());
    }
    // A push into a full array doubles the capacity: the fifth push finds 4 of 4 used and moves to
    // 8, the ninth goes from 8 to 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DynamicArray, ReserveSetsExactCapacityAndNeverShrinks)
{
    dynamic_array<uint8_t> a;
    a.reserve(37);
    EXPECT_EQ(a.capacity(), 37u);
    a.reserve(5);
    EXPECT_EQ(a.capacity(), 37u);
    a.resize_uninitialized(37);
    // The new slot is returned by reference without a value, so it must be written before it is
    // read. The array is full at 37, and the push doubles that to 74, so growth need not end on a
    // power of two.
    a.push_back_uninitialized() = 9;
    EXPECT_EQ(a.capacity(), 74u);
    EXPECT_EQ(a.back(), 9);
}

TEST(DynamicArray, LabelIsKeptThroughCopiesAndMoves)
{
    dynamic_array<int> a(kMemBaseObject);
    EXPECT_EQ(dynamic_array<int>().get_label(), kMemDynamicArray);
    a.push_back(1);
    // Copy and move construction take over the source's label, while a default-constructed array
    // uses kMemDynamicArray.
    dynamic_array<int> copy(a);
    EXPECT_EQ(copy.get_label(), kMemBaseObject);

    // Assignment keeps the target's label.
    dynamic_array<int> other(kMemSerialization);
    other = a;
    EXPECT_EQ(other.get_label(), kMemSerialization);
    EXPECT_EQ(other.size(), 1u);

    dynamic_array<int> moved(std::move(a));
    EXPECT_EQ(moved.get_label(), kMemBaseObject);
    EXPECT_EQ(moved[0], 1);
    EXPECT_TRUE(a.empty());
}

TEST(DynamicArray, AssignReservesExactlyAndCopies)
{
    const float values[] = {1.5f, 2.5f, 3.5f};
    dynamic_array<float> a;
    a.assign(values, values + 3);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(a[2], 3.5f);

    // Assigning a range of the array itself.
    a.assign(a.begin() + 1, a.end());
    // Source and target overlap, shifted by one slot: 2.5 moves from index 1 to 0 and 3.5 from
    // index 2 to 1. The source must not be released or overwritten before it has been read.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], 2.5f);
    EXPECT_EQ(a[1], 3.5f);
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    // Going from one element to seven passes the capacities 1, 2 and 4, so three of the six pushes
    // reallocate while their argument refers to the old block.
    dynamic_array<int> a;
    a.push_back(42);
    for (int i = 0; i < 6; ++i)
        a.push_back(a[0]); // growth would free the storage the argument lives in
    for (int v : a)
        EXPECT_EQ(v, 42);
}

TEST(DynamicArray, BorrowedStorageIsCopiedOnGrowthAndLeftUntouched)
{
    int borrowed[3] = {7, 8, 9};
    dynamic_array<int> a;
    a.assign_external(borrowed, borrowed + 3);
    EXPECT_FALSE(a.owns_data());
    // Capacity equals the length of the borrowed range, so the array starts out full and the first
    // push has to move to an owned block of 2 * 3 = 6.
    EXPECT_EQ(a.capacity(), 3u);
    EXPECT_EQ(a.data(), borrowed);

    a.push_back(10);
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(a.data(), borrowed);
    EXPECT_EQ(a.capacity(), 6u);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[3], 10);
    // Writing through the array after growth must reach the copy and not the caller's storage.
    a[0] = 100;
    EXPECT_EQ(borrowed[0], 7);
    EXPECT_EQ(borrowed[2], 9);
}

TEST(DynamicArray, BorrowedStorageIsNeverFreed)
{
    // The borrowed block lives on the stack: freeing it would crash or be caught by the sanitizers.
    char borrowed[16] = "abcdefghijklmno";
    {
        // Borrowed storage is let go in three ways here: by clear, by destroy and, after the
        // second assign_external, by the destructor.
        dynamic_array<char> a;
        a.assign_external(borrowed, borrowed + 15);
        a.clear();
        a.destroy();
        a.assign_external(borrowed, borrowed + 4);
    }
    EXPECT_EQ(borrowed[0], 'a');
}

TEST(DynamicArray, InsertAndEraseKeepOrder)
{
    dynamic_array<int> a{1, 2, 5};
    const int middle[] = {3, 4};
    // The steps give 1 2 3 4 5, then 0 1 2 3 4 5. Erasing the half-open range from index 1 to 3
    // removes 1 and 2, and the last erase removes 5.
    a.insert(a.begin() + 2, middle, middle + 2);
    a.insert(a.begin(), 0);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    a.erase(a.begin() + 1, a.begin() + 3);
    a.erase(a.end() - 1);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 3, 4}));
}

// Element types with pointers into themselves (such as the standard string's inline buffer) must be moved
// element by element, never bytewise.
TEST(DynamicArray, NonTrivialElementsSurviveGrowthInsertAndErase)
{
    dynamic_array<std::string> a;
    for (int i = 0; i < 20; ++i)
        a.push_back(std::to_string(i));
    a.emplace_back("a text long enough to need a heap block of its own");
    const std::string inserted[] = {"x", "y"};
    a.insert(a.begin() + 1, inserted, inserted + 2);
    a.erase(a.begin() + 5);
    // 20 numbers and the long text make 21, the insert adds 2 and the erase takes 1 away. Before
    // the erase, index 5 held "3"; afterwards "4" has moved there.
    ASSERT_EQ(a.size(), 22u);
    EXPECT_EQ(a[0], "0");
    EXPECT_EQ(a[1], "x");
    EXPECT_EQ(a[2], "y");
    EXPECT_EQ(a[5], "4");
    EXPECT_EQ(a[21], "a text long enough to need a heap block of its own");

    dynamic_array<std::string> copy(a);
    // Shrinking the source must not affect the copy, which owns its own strings.
    a.resize_initialized(2);
    EXPECT_EQ(copy.size(), 22u);
    EXPECT_EQ(copy[20], "19");
    copy.resize_initialized(24, "z");
    EXPECT_EQ(copy[23], "z");
}

TEST(DynamicArray, BitSetWordCount)
{
    // Bits are counted in words of 32, rounded up: 33 bits need 2 words, and 0 bits need none.
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const auto& [bits, words] : cases)
        EXPECT_EQ(BitSetWordCount(bits), words) << bits;
}

TEST(DynamicArray, StorageLivesUnderTheArrayLabel)
{
    ActivateMemoryManagerOnce();
    ASSERT_TRUE(MemoryManager::IsActive());
    // Label 50 has an allocator of its own, distinct from the one behind the default array label.
    BaseAllocator* gameObjects = MemoryManager::GetAllocator(kMemBaseObject);
    BaseAllocator* arrays = MemoryManager::GetAllocator(kMemDynamicArray);
    // If both labels led to the same allocator, the ownership checks below would prove nothing.
    ASSERT_NE(gameObjects, arrays);

    // Other live allocations may exist, so the test compares against this count rather than
    // against zero.
    const int32_t countBefore = gameObjects->GetAllocationCount();
    {
        dynamic_array<uint64_t> a(kMemBaseObject);
        for (uint64_t i = 0; i < 100; ++i)
        {
            a.push_back(i);
            ASSERT_EQ(MemoryManager::GetAllocatorContainingPtr(a.data()), gameObjects) << i;
        }
        // 100 pushes bring the capacity to 128 in eight steps, yet just one more block is live:
        // each outgrown block has been given back.
        EXPECT_EQ(gameObjects->GetAllocationCount(), countBefore + 1) << "growth reallocates the one block";

        dynamic_array<uint64_t> b;
        b.assign(a.begin(), a.end());
        EXPECT_EQ(MemoryManager::GetAllocatorContainingPtr(b.data()), arrays);
    }
    EXPECT_EQ(gameObjects->GetAllocationCount(), countBefore) << "destroy frees with the label";
}
