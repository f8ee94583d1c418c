// Tessellation into convex pieces: merge results, winding, holes, crossing contours and empty input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/tess/tesselator.h"

namespace
{
// The tessellator's output copied into plain point lists, one inner vector per piece, so the
// checks need neither index arrays nor a live tessellator.
struct Pieces
{
    std::vector<std::vector<std::pair<float, float>>> polys;
    // Shoelace sum over the edges, halved. The unit square taken counterclockwise gives cross
    // terms 0, 1, 1, 0, so the area is 1. It is signed: a clockwise piece would subtract, so a
    // total that matches the shape also speaks for the winding.
    double Area() const
    {
        double total = 0;
        for (const auto& p : polys)
        {
            double a = 0;
            for (size_t i = 0; i < p.size(); ++i)
                a += p[i].first * p[(i + 1) % p.size()].second - p[i].second * p[(i + 1) % p.size()].first;
            total += 0.5 * a;
        }
        return total;
    }
    // Takes the cross product at each run of three consecutive vertices, wrapping round at the
    // end. Zero fails too, so a piece with a collinear or repeated vertex is rejected. With no
    // pieces at all it answers true, which is why the tests pair it with an area check.
    bool AllConvexCounterClockwise() const
    {
        for (const auto& p : polys)
            for (size_t i = 0; i < p.size(); ++i)
            {
                const auto& o = p[i];
                const auto& a = p[(i + 1) % p.size()];
                const auto& b = p[(i + 2) % p.size()];
                if ((a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first) <= 0)
                    return false;
            }
        return true;
    }
};

// Each contour is a flat x, y, x, y list. A failed tessellation and one without elements both come
// back as an empty Pieces.
Pieces Tessellate(const std::vector<std::vector<float>>& contours, int polySize = 8)
{
    TESStesselator* tess = tessNewTess(nullptr);
    for (const auto& c : contours)
        tessAddContour(tess, 2, c.data(), 8, static_cast<int>(c.size() / 2));
    Pieces out;
    if (tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, polySize, 2, nullptr))
    {
        const TESSreal* v = tessGetVertices(tess);
        const TESSindex* e = tessGetElements(tess);
        for (int i = 0; i < tessGetElementCount(tess); ++i)
        {
            std::vector<std::pair<float, float>> poly;
            // Elements are rows of polySize slots, so with polySize 8 the second one starts at
            // e[8]. A shorter piece ends at its first TESS_UNDEF, and an index of 3 reads v[6] and
            // v[7].
            for (int k = 0; k < polySize && e[i * polySize + k] != TESS_UNDEF; ++k)
                poly.emplace_back(v[e[i * polySize + k] * 2], v[e[i * polySize + k] * 2 + 1]);
            out.polys.push_back(poly);
        }
    }
    tessDeleteTess(tess);
    return out;
}

// Walks the pairs from the back but keeps x before y within each pair, so only the direction of
// travel changes.
std::vector<float> Reversed(const std::vector<float>& c)
{
    std::vector<float> r;
    for (size_t i = c.size(); i >= 2; i -= 2)
    {
        r.push_back(c[i - 2]);
        r.push_back(c[i - 1]);
    }
    return r;
}
} // namespace

TEST(Tesselator, SquareIsOnePieceOfFourEitherWayRound)
{
    const std::vector<float> square = {0, 0, 1, 0, 1, 1, 0, 1};
    for (const auto& c : {square, Reversed(square)})
    {
        const Pieces p = Tessellate({c});
        ASSERT_EQ(p.polys.size(), 1u);
        EXPECT_EQ(p.polys[0].size(), 4u);
        EXPECT_NEAR(p.Area(), 1.0, 1e-6);
        EXPECT_TRUE(p.AllConvexCounterClockwise());
    }
}

TEST(Tesselator, ConcaveShapesBecomeConvexPiecesOfBoundedSize)
{
    // A 2 by 2 square without its upper right unit square: area 3. The inward corner at (1, 1)
    // rules out a single convex piece.
    const std::vector<float> l = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};
    const Pieces pl = Tessellate({l});
    EXPECT_GE(pl.polys.size(), 2u);
    EXPECT_NEAR(pl.Area(), 3.0, 1e-5);
    EXPECT_TRUE(pl.AllConvexCounterClockwise());
    // A positive area for the clockwise contour shows that the output's winding does not follow
    // the input's.
    EXPECT_NEAR(Tessellate({Reversed(l)}).Area(), 3.0, 1e-5);

    std::vector<float> circle;
    for (int i = 0; i < 20; ++i)
    {
        // The step is a twentieth of a full turn, which puts 20 points on the unit circle.
        circle.push_back(std::cos(i * 0.31415927f));
        circle.push_back(std::sin(i * 0.31415927f));
    }
    for (int size : {3, 4, 8})
    {
        SCOPED_TRACE(size);
        const Pieces pc = Tessellate({circle}, size);
        for (const auto& poly : pc.polys)
            EXPECT_LE(poly.size(), static_cast<size_t>(size));
        EXPECT_TRUE(pc.AllConvexCounterClockwise());
        // The polygon is 20 triangles around the centre, each 0.5 * sin(step), about 3.0902
        // together.
        EXPECT_NEAR(pc.Area(), 20 * 0.5 * std::sin(0.31415927), 1e-4);
    }
    // A piece of 8 vertices is made of 6 triangles, so 3 is the fewest possible and the merge has
    // to reach it.
    EXPECT_EQ(Tessellate({circle}, 8).polys.size(), 3u); // 18 triangles into pieces of up to 8
}

TEST(Tesselator, OddWindingLeavesHolesAndCrossingsAreSplit)
{
    const std::vector<float> outer = {0, 0, 4, 0, 4, 4, 0, 4};
    const std::vector<float> inner = {1, 1, 3, 1, 3, 3, 1, 3};
    const Pieces ring = Tessellate({outer, inner});
    // Both contours run the same way, so the inner square is enclosed twice. Under the odd rule
    // that makes it a hole: 16 - 4 = 12.
    EXPECT_NEAR(ring.Area(), 12.0, 1e-5);
    EXPECT_TRUE(ring.AllConvexCounterClockwise());
    // A bow tie: its crossing point is a new vertex, each half a triangle.
    const Pieces tie = Tessellate({{0, 0, 2, 2, 2, 0, 0, 2}});
    // The diagonals cross at (1, 1), and each half has area 1. The input winds round the halves in
    // opposite directions, so their signed areas would cancel if the pieces kept that winding.
    EXPECT_EQ(tie.polys.size(), 2u);
    EXPECT_NEAR(tie.Area(), 2.0, 1e-5);
}

TEST(Tesselator, NothingToTessellate)
{
    EXPECT_TRUE(Tessellate({}).polys.empty());
    EXPECT_TRUE(Tessellate({{0, 0, 1, 1}}).polys.empty());
    EXPECT_TRUE(Tessellate({{0, 0, 1, 1, 2, 2}}).polys.empty()); // collinear
    TESStesselator* tess = tessNewTess(nullptr);
    // An unsupported element type answers 0 and leaves no elements.
    EXPECT_EQ(tessTesselate(tess, TESS_WINDING_ODD, TESS_BOUNDARY_CONTOURS, 8, 2, nullptr), 0);
    EXPECT_EQ(tessGetElementCount(tess), 0);
    tessDeleteTess(tess);
}
