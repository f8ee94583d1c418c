// The terrain's 2D geometry: intersections with their slack, point in triangle, the ear clipper's
// orientation and area, the bounds sides and snapping, the fill outline and the collider band.
#include <gtest/gtest.h>

#include <cmath>

#include "game/terrain/TerrainGeometry.h"

namespace
{
using TorvoEngine::Vector2;

float TriangleArea(const std::vector<Vector2>& p, const std::vector<int32_t>& t, size_t i)
{
    const Vector2 a = p[t[i]], b = p[t[i + 1]], c = p[t[i + 2]];
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

TEST(TerrainGeometry, SegmentTestsHonourTheirSlackAndRejectParallelLines)
{
    struct Case
    {
        Vector2 p1, p2, p3, p4;
        bool hit;
    } cases[] = {
        {{0, 0}, {0, 1}, {-1, 1.005f}, {1, 1.005f}, true}, // vertical first segment: 0.01 slack
        {{0, 0}, {1, 1}, {0, 1}, {1, 0}, true},
        {{0, 0}, {1, 1}, {2, 0}, {3, 1}, false},       // parallel
        {{0, 0}, {1, 2}, {0, 2.5f}, {3, 2.5f}, false}, // beyond the end, no slack
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainGeometry::SegmentsIntersect(c.p1, c.p2, c.p3, c.p4), c.hit);
    Vector2 q;
    ASSERT_TRUE(TerrainGeometry::SegmentIntersection(q, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    EXPECT_FLOAT_EQ(q.y, 1.0f);
    EXPECT_FALSE(TerrainGeometry::RayLineIntersection(q, {0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_FALSE(TerrainGeometry::RayLineIntersection(q, {0, 0}, {1, 0}, {-2, -1}, {-2, 1})); // behind
    EXPECT_TRUE(TerrainGeometry::RayLineIntersection(q, {0, 0}, {1, 0}, {2, -1}, {2, 1}));
}

TEST(TerrainGeometry, PointInTriangleIsStrict)
{
    EXPECT_TRUE(TerrainGeometry::PointInTriangle({0.2f, 0.2f}, {0, 0}, {1, 0}, {0, 1}));
    EXPECT_FALSE(TerrainGeometry::PointInTriangle({0.5f, 0.0f}, {0, 0}, {1, 0}, {0, 1})); // on an edge
    EXPECT_FALSE(TerrainGeometry::PointInTriangle({1, 1}, {0, 0}, {1, 0}, {0, 1}));
}

// Both orientations give triangles of one winding, and the triangles cover the polygon's area.
TEST(TerrainGeometry, EarClippingCoversThePolygonInOneWinding)
{
    const std::vector<Vector2> ccw = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
    const std::vector<Vector2> cw(ccw.rbegin(), ccw.rend());
    for (const auto* polygon : {&ccw, &cw})
    {
        Triangulator t(*polygon);
        const std::vector<int32_t> indices = t.Triangulate();
        ASSERT_EQ(indices.size(), 9u);
        EXPECT_FALSE(t.get_GaveUp());
        float sum = 0.0f;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const float a = TriangleArea(*polygon, indices, i);
            EXPECT_GT(a, 0.0f);
            sum += a;
        }
        EXPECT_NEAR(sum, std::fabs(Triangulator(*polygon).Area()), 1e-4f);
    }
    EXPECT_TRUE(Triangulator(std::vector<Vector2>{{0, 0}, {1, 0}}).Triangulate().empty());
    // A bow tie is not simple: the clipper gives up and says so.
    Triangulator bowTie(std::vector<Vector2>{{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    bowTie.Triangulate();
    EXPECT_TRUE(bowTie.get_GaveUp());
}

// The clipper's ring walk and point grid give exactly the triangles of the plain slot-array walk with
// the full emptiness test, for simple and for self-crossing outlines.
std::vector<int32_t> PlainEarClipping(const std::vector<Vector2>& points)
{
    Triangulator t(points);
    std::vector<int32_t> result;
    const int32_t n = int32_t(points.size());
    std::vector<int32_t> slots(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        slots[i] = t.Area() > 0.0f ? i : n - 1 - i;
    int32_t nv = n, counter = 2 * nv, v = nv - 1;
    while (nv > 2 && counter-- > 0)
    {
        int32_t u = v >= nv ? 0 : v;
        v = u + 1 >= nv ? 0 : u + 1;
        const int32_t w = v + 1 >= nv ? 0 : v + 1;
        if (t.Snip(u, v, w, nv, slots))
        {
            result.insert(result.end(), {slots[u], slots[v], slots[w]});
            slots.erase(slots.begin() + v);
            counter = 2 * --nv;
        }
    }
    return result;
}

TEST(TerrainGeometry, EarClippingMatchesThePlainWalk)
{
    std::vector<std::vector<Vector2>> polygons;
    std::vector<Vector2> ground = {{100, -20}, {0, -20}};
    for (int32_t i = 0; i < 300; ++i)
        ground.push_back(
            {float(i) / 3.0f, 5.0f * std::sin(float(i) * 0.37f) + 2.0f * std::sin(float(i) * 1.9f)});
    polygons.push_back(ground);
    uint32_t seed = 12345;
    auto random = [&] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (int32_t k = 0; k < 20; ++k)
    {
        std::vector<Vector2> star;
        const int32_t n = 5 + k * 7;
        for (int32_t i = 0; i < n; ++i)
        {
            const float angle = 6.2831853f * float(i) / float(n), radius = 1.0f + 3.0f * random();
            star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        if (k % 5 == 4)
            std::swap(star[1], star[n / 2]); // crosses itself
        polygons.push_back(star);
    }
    // Points that are not finite or coincide.
    polygons.push_back({{0, 0}, {4, 0}, {INFINITY, 2}, {2, 3}, {0, 3}});
    polygons.push_back({{0, 0}, {4, 0}, {NAN, 2}, {2, 3}, {0, 3}});
    polygons.push_back({{0, 0}, {4, 0}, {4, 0}, {2, 3}, {2, 3}, {0, 3}});
    for (size_t i = 0; i < polygons.size(); ++i)
        EXPECT_EQ(Triangulator(polygons[i]).Triangulate(), PlainEarClipping(polygons[i])) << i;
}

TEST(TerrainGeometry, BoundsSidesAndSnapping)
{
    const TerrainRect r{0, 0, 10, 5};
    EXPECT_EQ(r.ProjectToSide(4, {3, 3}), (Vector2{0, 0}));
    EXPECT_EQ(r.ProjectToSide(0, {3, 3}), (Vector2{3, 0}));
    EXPECT_EQ(r.ProjectToSide(3, {3, 3}), (Vector2{10, 3}));
    // A point whose every straight path to a side crosses the curve still snaps: to the nearest side
    // by distance. The curve boxes the point (4, 2) in.
    const std::vector<Vector2> box = {{3, 1}, {5, 1}, {5, 3}, {3, 3}, {3, 1}};
    const TerrainCurve curve{box, r, false};
    Vector2 p{4, 1.5f};
    EXPECT_EQ(curve.SnapToSide(p, 0, 4), 0);
    EXPECT_EQ(p, (Vector2{4, 0}));
}

TEST(TerrainGeometry, OutlineOfAnOpenCurveWalksTheCorners)
{
    // Bounds x 0..10, y 0..5 and the curve (0, 5), (10, 5): the first node lies on the left side, the
    // last on the top; the outline is (10, 5), (10, 0), (0, 0), (0, 5), the repeated end removed.
    const std::vector<Vector2> nodes = {{0, 5}, {10, 5}};
    const TerrainCurve curve{nodes, TerrainRect{0, 0, 10, 5}, false};
    const std::vector<Vector2> outline = curve.BuildOutline();
    const std::vector<Vector2> expected = {{10, 5}, {10, 0}, {0, 0}, {0, 5}};
    ASSERT_EQ(outline.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(outline[i], expected[i]) << i;
    // Both ends on the bottom, the first between the last and the bottom's left corner: no corner.
    const std::vector<Vector2> dip = {{2, 1}, {4, 3}, {6, 1}};
    const TerrainCurve low{dip, TerrainRect{0, 0, 10, 5}, false};
    const std::vector<Vector2> lowOutline = low.BuildOutline();
    ASSERT_EQ(lowOutline.size(), 5u);
    EXPECT_EQ(lowOutline[0], (Vector2{6, 0}));
    EXPECT_EQ(lowOutline[1], (Vector2{2, 0}));
    // A closed curve whose last node equals its first: the nodes without the repeat.
    const std::vector<Vector2> loop = {{1, 1}, {3, 1}, {2, 3}, {1, 1}};
    EXPECT_EQ((TerrainCurve{loop, TerrainRect{0, 0, 10, 5}, true}.BuildOutline().size()), 3u);
}

// Ends on a bounds side keep their inner vertex on the node; under a sharp peak the inner offsets
// cross, and the crossing points collapse onto the intersection so that the strip has no loop.
TEST(TerrainGeometry, OffsetCurveKeepsEndsOnTheSidesAndCutsLoops)
{
    const std::vector<Vector2> nodes = {{0, 1}, {4, 5}, {5, 5}, {9, 1}};
    const TerrainCurve curve{nodes, TerrainRect{0, 0, 9, 5}, false};
    const std::vector<Vector2> offsets = curve.ComputeOffsetCurve({3, 3, 3, 3});
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0], nodes[0]);
    EXPECT_EQ(offsets[3], nodes[3]);
    EXPECT_EQ(offsets[1], offsets[2]);
    EXPECT_NEAR(offsets[1].x, 4.5f, 1e-3f);
    EXPECT_LT(offsets[1].y, 5.0f);
    const TerrainStrip strip = BuildEdgeStrip(curve, {3, 3, 3, 3});
    EXPECT_EQ(strip.vertices.size(), 8u);
    EXPECT_EQ(strip.indices.size(), 18u);
    EXPECT_FLOAT_EQ(strip.colors[0].r, 1.0f);
    EXPECT_FLOAT_EQ(strip.colors[1].r, 0.0f);
}

TEST(TerrainGeometry, ColliderBandIsClosed)
{
    const std::vector<Vector2> outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const TerrainBand band = BuildColliderBand(outline, 10.0f);
    const int32_t n = 4;
    ASSERT_EQ(band.vertices.size(), size_t(2 * n));
    ASSERT_EQ(band.indices.size(), size_t(6 * n));
    EXPECT_FLOAT_EQ(band.vertices[0].z, -5.0f);
    EXPECT_FLOAT_EQ(band.vertices[1].z, 5.0f);
    const std::vector<int32_t> last(band.indices.end() - 6, band.indices.end());
    EXPECT_EQ(last, (std::vector<int32_t>{2 * n - 2, 2 * n - 1, 0, 0, 2 * n - 1, 1}));
}
} // namespace
