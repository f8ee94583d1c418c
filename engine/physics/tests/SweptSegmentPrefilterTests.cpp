// The swept-segment box test of the batched sphere queries.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/IRaycast.h"
#include "engine/physics/SweptSegmentPrefilter.h"

namespace
{
// Centre and half extents: the box spans 9 to 11 in x and -1 to 1 in y and z.
const SweptCandidateBox kUnitAtTen{Vector3f(10, 0, 0), Vector3f(1, 1, 1)};

TEST(SweptSegmentPrefilter, SegmentBoxesAgainstCandidates)
{
    // The radius widens the box along each axis without rounding its corners. A sphere of radius 2
    // at (7, 2, 2) is about 2.45 from the nearest corner (9, 1, 1), yet the expected answer is an
    // overlap, because 7 + 2 reaches 9. With 1.99 it ends at 8.99 and misses.
    const struct
    {
        const char* what;
        Vector3f from, to;
        float radius;
        bool overlaps;
    } cases[] = {
        {"through the box", {0, 0, 0}, {20, 0, 0}, 0.0f, true},
        {"reversed", {20, 0, 0}, {0, 0, 0}, 0.0f, true},
        {"short of it", {0, 0, 0}, {8.9f, 0, 0}, 0.0f, false},
        {"touching a face", {0, 0, 0}, {9, 0, 0}, 0.0f, true},
        {"reached by the radius", {0, 0, 0}, {8, 0, 0}, 1.0f, true},
        {"a point inside the radius cube", {7, 2, 2}, {7, 2, 2}, 2.0f, true},
        {"a point just outside it", {7, 2, 2}, {7, 2, 2}, 1.99f, false},
        {"passing above", {0, 5, 0}, {20, 5, 0}, 0.5f, false},
        {"a NaN start", {NAN, 0, 0}, {20, 0, 0}, 0.0f, false},
        {"a NaN radius", {0, 0, 0}, {20, 0, 0}, NAN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SweptSegmentOverlapsAnyBox(c.from, c.to, c.radius, &kUnitAtTen, 1), c.overlaps) << c.what;
}

TEST(SweptSegmentPrefilter, NoBoxesNeverOverlapAndAnyOfSeveralIsEnough)
{
    SphereCastQuery query;
    query.from = Vector3f(0, 0, 0);
    query.to = Vector3f(20, 0, 0);
    query.radius = 0.1f;
    // A null array is accepted together with a count of 0.
    EXPECT_FALSE(SweptSegmentOverlapsAnyBox(query, nullptr, 0));
    const SweptCandidateBox boxes[] = {{Vector3f(0, 50, 0), Vector3f(1, 1, 1)}, kUnitAtTen};
    EXPECT_TRUE(SweptSegmentOverlapsAnyBox(query, boxes, 2));
    // With a count of 1 the scan must stop before kUnitAtTen, leaving just the box at y = 50.
    EXPECT_FALSE(SweptSegmentOverlapsAnyBox(query, boxes, 1));
    // Start and end coincide at the centre of kUnitAtTen, so the touch overload is checked with a
    // segment of no length.
    SphereTouchQuery touch;
    touch.from = Vector3f(10, 0, 0);
    touch.to = Vector3f(10, 0, 0);
    EXPECT_TRUE(SweptSegmentOverlapsAnyBox(touch, boxes, 2));
}
} // namespace
