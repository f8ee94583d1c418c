// Strip conversion: degenerate joins are skipped and odd positions keep the strip's winding.
#include <gtest/gtest.h>

#include <vector>

#include "engine/meshes/MeshStrips.h"

// Converts a small index strip into separate triangles and checks the count, the written indices
// and the appending form against each other. The count tells how large the output must be, so it
// comes before the conversion.
TEST(MeshStrips, TwoStripsJoinedByDegenerates)
{
    // Strip 0 1 2 3, joined by repeating 3 and 4, then strip 4 5 6.
    const uint16_t strip[] = {0, 1, 2, 3, 3, 4, 4, 5, 6};
    EXPECT_EQ(3, CountStripTriangles(strip, 9));
    std::vector<uint16_t> out(9);
    ConvertStripToTriangles(strip, 9, out.data());
    // Positions 0 (even), 1 (odd), 6 (even).
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}), out);

    dynamic_array<uint32_t> appended;
    appended.push_back(99);
    // Appending must leave what the array already holds: 99 stays at index 0 and the nine new
    // indices follow it.
    AppendStripAsTriangles(strip, 9, appended);
    ASSERT_EQ(10u, appended.size());
    EXPECT_EQ(99u, appended[0]);
    for (size_t i = 0; i != 9; ++i)
        EXPECT_EQ(out[i], appended[i + 1]) << i;
}

TEST(MeshStrips, ShortAndFullyDegenerateStrips)
{
    const uint16_t two[] = {0, 1};
    EXPECT_EQ(0, CountStripTriangles(two, 2));
    EXPECT_EQ(0, CountStripTriangles(two, 0));
    const uint16_t same[] = {5, 5, 5, 5};
    EXPECT_EQ(0, CountStripTriangles(same, 4));
    // Position 0 (1 1 2) is skipped but still counts for parity, so 1 2 3 sits at odd position 1
    // and comes out as 2 1 3.
    const uint16_t oddStart[] = {1, 1, 2, 3};
    uint16_t out[3];
    ASSERT_EQ(1, CountStripTriangles(oddStart, 4));
    ConvertStripToTriangles(oddStart, 4, out);
    EXPECT_EQ(2, out[0]);
    EXPECT_EQ(1, out[1]);
    EXPECT_EQ(3, out[2]);
}
