// Vertex welding: merging rules (exact positions, attribute tolerance, signed zero, NaN), the remap and
// rewritten indices, the nothing-merged answer, and the 16-bit limit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/VertexWelding.h"

namespace
{
std::vector<uint16_t> V(const dynamic_array<uint16_t>& a)
{
    return std::vector<uint16_t>(a.begin(), a.end());
}

// One float and one word vary while the rest stay 0, so a test can set the tolerated part and the
// exactly compared part separately.
WeldVertexAttributes Attr(float v, uint32_t w)
{
    return WeldVertexAttributes{{v, 0, 0, 0}, {w, 0, 0, 0}};
}
} // namespace

TEST(VertexWelding, DuplicatesMergeAndIndicesFollowTheRemap)
{
    // Vertex 2 repeats 0 and vertex 4 repeats 1, leaving 0, 1 and 3.
    dynamic_array<Vector3f> positions{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    dynamic_array<uint16_t> indices{0, 1, 3, 2, 4, 3};
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(3u, positions.size());
    // The remap goes from old index to compacted index, so old vertex 3 becomes 2 once the
    // duplicate before it is gone.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 2, 1}), V(remap));
    // Both triangles now name the same three vertices, and both stay: welding rewrites indices but
    // drops no triangle.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 1, 2}), V(indices));
    EXPECT_EQ(0.0f, positions[2].x);
    EXPECT_EQ(1.0f, positions[2].y);
}

TEST(VertexWelding, NothingMergedLeavesIndicesAndGivesIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN never equals itself, so two NaN vertices stay apart.
    dynamic_array<Vector3f> positions{{nan, 0, 0}, {nan, 0, 0}, {2, 0, 0}};
    dynamic_array<uint16_t> indices{2, 1, 0};
    dynamic_array<uint16_t> remap;
    // False here means that nothing merged. The remap is still filled, with the identity, unlike
    // the refusal for too many vertices, which leaves it empty.
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), V(remap));
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), V(indices));
    EXPECT_EQ(3u, positions.size());
}

TEST(VertexWelding, SignedZeroMerges)
{
    // The two vertices differ in their bytes but are equal as floats, so a bytewise comparison or
    // hash would keep them apart.
    dynamic_array<Vector3f> positions{{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}};
    dynamic_array<uint16_t> indices{0, 1};
    dynamic_array<uint16_t> remap;
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(1u, positions.size());
}

TEST(VertexWelding, AttributesWithinToleranceAndEqualWordsMerge)
{
    dynamic_array<Vector3f> positions{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Against the first vertex, the second is 5e-7 off and merges, the third is 1e-5 off and
    // stays, and the fourth has an equal float but another word, which has no tolerance.
    dynamic_array<WeldVertexAttributes> attributes{Attr(0.5f, 7), Attr(0.5f + 5e-7f, 7),
                                                   Attr(0.5f + 1e-5f, 7), Attr(0.5f, 8)};
    dynamic_array<uint16_t> indices{0, 1, 2, 3};
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVerticesWithAttributes(positions, attributes, indices, remap));
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 1, 2}), V(remap));
    ASSERT_EQ(3u, attributes.size());
    // Attributes are compacted along with the positions: old vertex 3, with word 8, now sits at
    // index 2.
    EXPECT_EQ(8u, attributes[2].words[0]);
}

TEST(VertexWelding, MostRecentlyKeptMatchWins)
{
    // Vertex 2 matches both 0 and 1 within tolerance; 1 was kept last.
    dynamic_array<Vector3f> positions{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Vertices 0 and 1 are 1.5e-6 apart, too far to merge, so both are kept. Vertex 2 lies 0.8e-6
    // from the first and 0.7e-6 from the second.
    dynamic_array<WeldVertexAttributes> attributes{Attr(0.0f, 1), Attr(1.5e-6f, 1), Attr(0.8e-6f, 1)};
    dynamic_array<uint16_t> indices{2};
    dynamic_array<uint16_t> remap;
    ASSERT_TRUE(WeldVerticesWithAttributes(positions, attributes, indices, remap));
    EXPECT_EQ(1, remap[2]);
    EXPECT_EQ(1, indices[0]);
}

TEST(VertexWelding, MoreVerticesThanSixteenBitIndicesRefused)
{
    dynamic_array<Vector3f> positions;
    // All positions are equal and would merge if welding ran, so the false below comes from the
    // size limit.
    positions.resize_initialized(kMaxWeldVertices + 1, Vector3f{0, 0, 0});
    dynamic_array<uint16_t> indices{0, 1};
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(WeldVertices(positions, indices, remap));
    EXPECT_TRUE(remap.empty());
    EXPECT_EQ(kMaxWeldVertices + 1, positions.size());

    // Shrinking by one keeps the zero positions already stored. Exactly kMaxWeldVertices is still
    // accepted, and they collapse into one.
    positions.resize_uninitialized(kMaxWeldVertices);
    EXPECT_TRUE(WeldVertices(positions, indices, remap));
    EXPECT_EQ(1u, positions.size());
}
