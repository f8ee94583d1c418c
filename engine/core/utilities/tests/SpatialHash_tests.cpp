/*
 * Checks how SpatialHash folds a position, a facing vector and a cell size into one 64-bit key,
 * and how SpatialHashMap stores a plane and two integers under that key. The map tests build on
 * the key tests: two points with the same cell and facing code must reach the same entry, so they
 * insert through one point of a cell and look up through another. They also force the table to
 * grow and use a key equal to the marker for free buckets.
 */
#include "engine/core/utilities/SpatialHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct Plane
{
    float a, b, c, d;
};

Plane MakePlane(float v)
{
    return Plane{v, v + 1, v + 2, v + 3};
}

const Vector3f kUp(0, 1, 0);
const Vector3f kRight(1, 0, 0);

// The default facing has code 2, so tests that vary just the position compare cell hashes under
// one constant facing code.
uint64_t Key(float x, float y, float z, const Vector3f& facing = kUp, float cell = 1.0f)
{
    return SpatialHash::MakeKey(Vector3f(x, y, z), facing, cell);
}
} // namespace

// Y is divided by four cell sizes: 3.9 / 4 floors to 0 and 4.1 / 4 to 1. At cell size 2 a cell
// spans 2 x 8 x 2, so 1.9, 7.9, 1.9 still lies in cell (0, 0, 0).
TEST(SpatialHash, CellsAreFourTimesTallerOnY)
{
    EXPECT_EQ(Key(0.1f, 0, 0), Key(0.9f, 0, 0));
    EXPECT_NE(Key(0.9f, 0, 0), Key(1.1f, 0, 0));
    EXPECT_NE(Key(-0.1f, 0, 0), Key(0.1f, 0, 0)); // floor, not truncation
    EXPECT_EQ(Key(0, 0.1f, 0), Key(0, 3.9f, 0));
    EXPECT_NE(Key(0, 0.1f, 0), Key(0, 4.1f, 0));
    EXPECT_EQ(Key(0, 0, 0.2f), Key(0, 0, 0.7f));
    EXPECT_NE(Key(0, 0, 0.2f), Key(0, 0, 1.2f));
    // The cell size scales all three axes.
    EXPECT_EQ(Key(1.9f, 7.9f, 1.9f, kUp, 2.0f), Key(0.1f, 0.1f, 0.1f, kUp, 2.0f));
}

TEST(SpatialHash, KeyIsCellHashXorFacingCode)
{
    EXPECT_EQ(Key(0.5f, 0.5f, 0.5f, kRight), SpatialHash::HashCell(0, 0, 0) ^ 0u);
    // floor(-2.5) = -3, floor(9 / 4) = 2 and floor(3.5) = 3 give the cell; facing -Z gives code 5.
    EXPECT_EQ(Key(-2.5f, 9.0f, 3.5f, Vector3f(0, 0, -1)), SpatialHash::HashCell(-3, 2, 3) ^ 5u);
}

TEST(SpatialHash, FacingCodes)
{
    // The code is twice the dominant axis (X 0, Y 1, Z 2), plus 1 unless that component is above
    // zero. Length does not matter. Ties go to the earlier axis, so (0, 1, 1) counts as +Y, and
    // the zero vector falls to X without being positive, hence 1.
    const std::pair<Vector3f, uint32_t> cases[] = {
        {Vector3f(1, 0, 0), 0},     {Vector3f(-1, 0, 0), 1},          {Vector3f(0, 2, 0), 2},
        {Vector3f(0, -2, 0), 3},    {Vector3f(0, 0, 3), 4},           {Vector3f(0, 0, -3), 5},
        {Vector3f(1, 1, 0), 0},     {Vector3f(0, 1, 1), 2},           {Vector3f(0, 0, 0), 1},
        {Vector3f(-1, 1, 0.5f), 1}, {Vector3f(0.1f, -0.5f, 0.4f), 3},
    };
    for (const auto& [n, code] : cases)
        EXPECT_EQ(SpatialHash::FacingCode(n), code) << n.x << "," << n.y << "," << n.z;
}

TEST(SpatialHashMap, InsertFindAndOverwrite)
{
    SpatialHashMap<Plane> map;
    Plane p;
    int32_t v1 = 0, v2 = 0;
    EXPECT_FALSE(map.Find(Vector3f(0, 0, 0), kUp, 1.0f, p, v1, v2));

    map.Insert(Vector3f(0.2f, 0.2f, 0.2f), kUp, 1.0f, MakePlane(1), 10, 20);
    map.Insert(Vector3f(0.8f, 0.8f, 0.8f), kUp, 1.0f, MakePlane(2), 11, 21); // same cell and facing
    EXPECT_EQ(map.size(), 1u);
    // Y 3.0 is still in cell 0, as cells are 4 high. The values must be those of the second
    // insert.
    ASSERT_TRUE(map.Find(Vector3f(0.5f, 3.0f, 0.5f), kUp, 1.0f, p, v1, v2));
    EXPECT_EQ(p.a, 2.0f);
    EXPECT_EQ(p.d, 5.0f);
    EXPECT_EQ(v1, 11);
    EXPECT_EQ(v2, 21);
    // Another facing in the same cell is another entry.
    EXPECT_FALSE(map.Find(Vector3f(0.5f, 0.5f, 0.5f), kRight, 1.0f, p, v1, v2));
}

// The table may be at most half full: 16 entries fit in 32 buckets, and the 17th distinct key
// doubles them.
TEST(SpatialHashMap, SeventeenthInsertGrowsTo64Buckets)
{
    SpatialHashMap<Plane> map;
    EXPECT_EQ(map.bucket_count(), 32u);
    for (int i = 0; i < 16; ++i)
        map.Insert(Vector3f((float)i, 0, 0), kUp, 1.0f, MakePlane((float)i), i, -i);
    EXPECT_EQ(map.bucket_count(), 32u);
    // X 0.5 shares cell 0 with the entry for i = 0, so this overwrites and the size stays 16.
    map.Insert(Vector3f(0.5f, 0, 0), kUp, 1.0f, MakePlane(99), 99, 99); // existing key: no growth
    EXPECT_EQ(map.size(), 16u);
    map.Insert(Vector3f(100, 0, 0), kUp, 1.0f, MakePlane(16), 16, -16);
    EXPECT_EQ(map.bucket_count(), 64u);
    EXPECT_EQ(map.size(), 17u);
}

TEST(SpatialHashMap, ManyEntriesSurviveGrowth)
{
    SpatialHashMap<Plane> map;
    const int n = 3000;
    // Each i gets its own cell (i % 50, i / 50, -3); i = 1234 lands in (34, 24, -3). A duplicate
    // cell would make the size check below fail.
    for (int i = 0; i < n; ++i)
        map.Insert(Vector3f((float)(i % 50), (float)(i / 50) * 4.0f, -3.0f), Vector3f(0, 0, 1), 1.0f,
                   MakePlane((float)i), i, i * 2);
    EXPECT_EQ(map.size(), (uint32_t)n);
    EXPECT_LE(map.size(), map.bucket_count() / 2);
    for (int i = 0; i < n; ++i)
    {
        Plane p;
        int32_t v1, v2;
        // The lookup point is moved inside the cell and the facing is twice as long, yet both
        // reduce to the inserted key.
        ASSERT_TRUE(map.Find(Vector3f((float)(i % 50) + 0.5f, (float)(i / 50) * 4.0f + 1.0f, -2.5f),
                             Vector3f(0, 0, 2), 1.0f, p, v1, v2))
            << i;
        EXPECT_EQ(v1, i);
        EXPECT_EQ(v2, i * 2);
        EXPECT_EQ(p.a, (float)i);
    }
    Plane p;
    int32_t v1, v2;
    // Two misses in a well-filled table: an occupied cell with facing code 5 instead of 4, then
    // column 60, where the inserts stopped at 49.
    EXPECT_FALSE(map.Find(Vector3f(0.5f, 1, -2.5f), Vector3f(0, 0, -1), 1.0f, p, v1, v2));
    EXPECT_FALSE(map.Find(Vector3f(60, 1, -2.5f), Vector3f(0, 0, 1), 1.0f, p, v1, v2));
}

// Positions beyond the integer range saturate to the cell (INT_MAX, INT_MAX, INT_MAX); with facing code 0
// their key equals the key that marks free buckets. Such an entry must still be stored and found.
TEST(SpatialHashMap, SaturatedCellWithPositiveXFacingIsStored)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f far(1e30f, inf, 3e9f);
    ASSERT_EQ(SpatialHash::MakeKey(far, kRight, 1.0f), SpatialHash::EmptyKey());

    SpatialHashMap<Plane> map;
    Plane p;
    int32_t v1 = 0, v2 = 0;
    // Free buckets hold this very key, so a plain key comparison would report a hit in an empty
    // map.
    EXPECT_FALSE(map.Find(far, kRight, 1.0f, p, v1, v2));
    map.Insert(far, kRight, 1.0f, MakePlane(7), 70, 71);
    map.Insert(Vector3f(1, 2, 3), kRight, 1.0f, MakePlane(8), 80, 81);
    EXPECT_EQ(map.size(), 2u);
    // Any three coordinates past the integer range saturate to the same cell, so infinities find
    // the entry stored through the finite and infinite mix.
    ASSERT_TRUE(map.Find(Vector3f(inf, inf, inf), kRight, 1.0f, p, v1, v2));
    EXPECT_EQ(v1, 70);
    EXPECT_EQ(p.a, 7.0f);
    ASSERT_TRUE(map.Find(Vector3f(1, 2, 3), kRight, 1.0f, p, v1, v2));
    EXPECT_EQ(v1, 80);

    // Its neighbour with another facing code is an ordinary key.
    map.Insert(far, Vector3f(-1, 0, 0), 1.0f, MakePlane(9), 90, 91);
    ASSERT_TRUE(map.Find(far, Vector3f(-1, 0, 0), 1.0f, p, v1, v2));
    EXPECT_EQ(v1, 90);
    ASSERT_TRUE(map.Find(far, kRight, 1.0f, p, v1, v2));
    EXPECT_EQ(v1, 70);

    // Overwriting keeps one entry; many later inserts (growth) keep it.
    map.Insert(far, kRight, 1.0f, MakePlane(7), 72, 73);
    EXPECT_EQ(map.size(), 3u);
    // With the three entries already stored this makes 103, which needs more than 200 buckets and
    // so several growth steps.
    for (int i = 0; i < 100; ++i)
        map.Insert(Vector3f((float)i, 50, 0), kUp, 1.0f, MakePlane(0), i, i);
    ASSERT_TRUE(map.Find(far, kRight, 1.0f, p, v1, v2));
    EXPECT_EQ(v1, 72);
}

TEST(SpatialHashMap, NaNPositionsUseCellZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // kRight has facing code 0, so the key is the bare cell hash.
    EXPECT_EQ(Key(nan, nan, nan, kRight), SpatialHash::HashCell(0, 0, 0));
}
