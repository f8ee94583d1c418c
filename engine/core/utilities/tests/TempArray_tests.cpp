/*
 * Checks at which size TempArray moves from the stack to the heap, and that its data is aligned
 * and writable either way.
 */
#include "engine/core/utilities/TempArray.h"

#include <gtest/gtest.h>

#include <cstdint>

// Arrays whose bytes plus 15 reach 2000 leave the stack for the temporary allocator, 16-byte aligned.
TEST(TempArray, LargeArraysComeFromTheTemporaryAllocator)
{
    EXPECT_FALSE(TempArrayNeedsHeap(1984));
    EXPECT_TRUE(TempArrayNeedsHeap(1985));
    // Floats take 4 bytes: 496 make 1984 (plus 15 is 1999, stack), 497 make 1988 (2003, heap).
    const struct
    {
        size_t count;
        bool heap;
    } cases[] = {{0, false}, {496, false}, {497, true}, {100000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        TempArray<float> array(c.count);
        EXPECT_EQ(array.OnHeap(), c.heap);
        EXPECT_EQ(array.size(), c.count);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 16, 0u);
        for (size_t i = 0; i < c.count; ++i)
            array[i] = float(i);
        // For count 0, count - 1 would wrap around.
        if (c.count != 0)
        {
            EXPECT_EQ(array[c.count - 1], float(c.count - 1));
        }
    }
}
