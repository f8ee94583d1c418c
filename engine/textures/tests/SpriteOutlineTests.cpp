// The outline generator over RGBA pixels: kinds of boundaries, growth, holes, simplification, and
// regions it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/SpriteOutline.h"

namespace
{
// Paints small RGBA regions by alpha, traces them with GenerateOutlineFromPixels and judges the
// returned polygons by area, containment and self-crossing instead of by exact vertices. Region
// holds the pixels and its Outline method also expects the generator to report success, so an
// empty result still counts as a success there. The refusal test bypasses Region and calls the
// generator directly, because it expects failure. The geometry helpers treat a path as closed,
// with an edge from the last point back to the first.
struct Region
{
    int32_t w, h;
    std::vector<uint8_t> rgba;
    // Every pixel starts fully transparent. The width is widened before multiplying, so the byte
    // count is computed in size_t.
    Region(int32_t width, int32_t height) : w(width), h(height), rgba(static_cast<size_t>(width) * height * 4, 0) {}
    // Writes only the alpha byte. In a region 8 wide, pixel (4, 4) is at (4 * 8 + 4) * 4 + 3 =
    // 147. The caller must keep x and y inside the region.
    void Set(int32_t x, int32_t y, uint8_t alpha = 255) { rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = alpha; }
    // The upper bounds are exclusive: 2, 2, 6, 6 covers 4 x 4 = 16 pixels. An alpha of 0 erases,
    // which is how the hole test cuts its opening.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t alpha = 255)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                Set(x, y, alpha);
    }
    std::vector<std::vector<Vector2f>> Outline(const OutlineSettings& s)
    {
        std::vector<std::vector<Vector2f>> paths;
        EXPECT_TRUE(GenerateOutlineFromPixels(rgba.data(), rgba.size(), w, h, s, paths));
        return paths;
    }
};

// Detail from 0 up asks for a fixed amount of simplification, while the hole test passes -1 for
// automatic. Settings not named here keep their defaults.
OutlineSettings Fixed(uint32_t extrude, float detail = 0.0f)
{
    OutlineSettings s;
    s.extrude = extrude;
    s.detail = detail;
    return s;
}

// Sums the cross products of neighbouring points and halves the total. A 16 x 12 rectangle sums to
// 384 in size and so gives 192; the sign depends on the winding, so the caller takes the absolute
// value.
float SignedArea(const std::vector<Vector2f>& p)
{
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector2f& u = p[i];
        const Vector2f& v = p[(i + 1) % p.size()];
        a += u.x * v.y - u.y * v.x;
    }
    return 0.5f * a;
}

// Counts the edges crossed by a ray towards larger x; an odd number means inside. An edge counts
// only if its ends lie on different sides of y, with a point exactly at y counted as not above.
// That skips horizontal edges, so the division never has a zero divisor, and a vertex on the ray
// is not counted twice.
bool Contains(const std::vector<Vector2f>& poly, float x, float y)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    return inside;
}

// True only if each segment has its ends strictly on opposite sides of the other's line. A zero
// cross product, from a touching or collinear end, gives false.
bool ProperCross(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d)
{
    auto cross = [](const Vector2f& o, const Vector2f& p, const Vector2f& q)
    { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const float d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool SelfCrossing(const std::vector<Vector2f>& p)
{
    const size_t n = p.size();
    // Compares all pairs of edges, neighbours included. Those share an end point, which the strict
    // test does not take for a crossing, so they need no exception.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (ProperCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return true;
    return false;
}
} // namespace

TEST(SpriteOutline, OpaqueRegionGivesOneOuterPolygonInsideTheRegion)
{
    Region r(16, 12);
    r.Fill(0, 0, 16, 12);
    // Growth of 1 has nowhere to go in a region that is already full, so the points must still
    // stay within 0 to 16 and 0 to 12.
    const auto paths = r.Outline(Fixed(1, 0.75f));
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_GE(paths[0].size(), 3u);
    for (const Vector2f& p : paths[0])
    {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 16.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 12.0f);
        EXPECT_EQ(p.x, std::floor(p.x));
    }
    EXPECT_NEAR(std::fabs(SignedArea(paths[0])), 16.0f * 12.0f, 1.0f);
}

TEST(SpriteOutline, SmallBoundariesAreDroppedAndGrowthKeepsThem)
{
    struct Case
    {
        const char* name;
        int32_t pixels; // 1: one pixel, 3: an L of three, 4: a 2 x 2 block
        uint32_t extrude;
        size_t paths;
    };
    // Together these place the smallest boundary kept without growth above area 3 and no higher
    // than 4. Growing one pixel adds its four neighbours, 1 + 4 = 5, which passes.
    const Case cases[] = {
        {"one pixel grown into a cross of area 5", 1, 1, 1},
        {"one pixel, area 1", 1, 0, 0},
        {"an L of area 3", 3, 0, 0},
        {"a block of area 4", 4, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Region r(8, 8);
        r.Set(4, 4);
        if (c.pixels >= 3)
        {
            r.Set(5, 4);
            r.Set(4, 5);
        }
        if (c.pixels == 4)
            r.Set(5, 5);
        EXPECT_EQ(r.Outline(Fixed(c.extrude)).size(), c.paths);
    }
    // The alpha tolerance: a pixel is opaque only above it.
    Region r(8, 8);
    r.Fill(2, 2, 6, 6, 100);
    OutlineSettings s = Fixed(0);
    // Equal to the pixels' alpha, so the comparison fails and nothing is traced; at 99 the same 16
    // pixels count as opaque.
    s.alphaTolerance = 100;
    EXPECT_EQ(r.Outline(s).size(), 0u);
    s.alphaTolerance = 99;
    EXPECT_EQ(r.Outline(s).size(), 1u);
}

TEST(SpriteOutline, HolesKeptWithFixedDetailDroppedWhenSmallWithAutomaticDetail)
{
    // A ring in 64 x 64 whose hole of 7 x 4 pixels traces as a boundary of area 10.
    Region r(64, 64);
    r.Fill(10, 10, 40, 40);
    r.Fill(20, 20, 27, 24, 0);
    struct Case
    {
        const char* name;
        bool holes;
        float detail;
        size_t paths;
    };
    // Only the detail differs between the first two cases, so the lost path is due to automatic
    // detail; the third shows that holes can be switched off whatever their size.
    const Case cases[] = {{"fixed detail", true, 0.5f, 2}, {"automatic detail", true, -1.0f, 1}, {"no holes", false, 0.5f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No growth, since added pixels would eat into the hole.
        OutlineSettings s = Fixed(0, c.detail);
        s.holeDetection = c.holes;
        const auto paths = r.Outline(s);
        ASSERT_EQ(paths.size(), c.paths);
        // The outer boundary covers the ring's pixels; the hole's centre is inside the hole path.
        EXPECT_TRUE(Contains(paths[0], 12.5f, 12.5f));
        EXPECT_TRUE(Contains(paths[0], 38.5f, 38.5f));
        if (c.paths == 2)
        {
            EXPECT_TRUE(Contains(paths[1], 23.5f, 22.0f));
            EXPECT_FALSE(Contains(paths[1], 12.5f, 12.5f));
        }
    }
}

TEST(SpriteOutline, SimplificationReachesItsTargetWithoutCrossingEdges)
{
    // A disc and a five-pointed star.
    Region disc(128, 128);
    Region star(128, 128);
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
        {
            // Measured from pixel centres, so both shapes are symmetric about (64, 64).
            const float dx = x + 0.5f - 64, dy = y + 0.5f - 64;
            const float radius = std::sqrt(dx * dx + dy * dy);
            if (radius < 50)
                disc.Set(x, y);
            const float angle = std::atan2(dy, dx);
            // The radius swings between 25 and 55, and the absolute cosine repeats every 72
            // degrees, giving five points. The farthest tip reaches 64 + 55 = 119, which leaves
            // room for growth inside 128.
            if (radius < 25 + 30 * std::fabs(std::cos(2.5f * angle)))
                star.Set(x, y);
        }
    for (Region* r : {&disc, &star})
    {
        const auto full = r->Outline(Fixed(1, 0.0f));
        ASSERT_EQ(full.size(), 1u);
        const size_t n = full[0].size();
        // Makes sure there is something to reduce: from 21 points up, the quarter-based limit
        // below is at least 6 and so above the floor of 5.
        EXPECT_GT(n, 20u);
        const auto reduced = r->Outline(Fixed(1, 0.75f));
        ASSERT_EQ(reduced.size(), 1u);
        // Detail 0.75 should leave about a quarter of the points: 100 would allow 26.
        EXPECT_LE(reduced[0].size(), std::max<size_t>(5, n / 4 + 1));
        EXPECT_GE(reduced[0].size(), 5u);
        EXPECT_FALSE(SelfCrossing(full[0]));
        EXPECT_FALSE(SelfCrossing(reduced[0]));
        // Even the strongest setting must keep at least 5 points and must not fold the outline
        // over itself.
        const auto least = r->Outline(Fixed(1, 1.0f));
        ASSERT_EQ(least.size(), 1u);
        EXPECT_GE(least[0].size(), 5u);
        EXPECT_FALSE(SelfCrossing(least[0]));
        // The centre stays covered.
        EXPECT_TRUE(Contains(reduced[0], 64, 64));
    }
}

TEST(SpriteOutline, RegionsThatDoNotFitTheirPixelsGiveNoPathsAndOneError)
{
    struct Case
    {
        const char* name;
        int32_t w, h;
        size_t bytes;
    };
    // A 4 x 4 region needs 4 * 4 * 4 = 64 bytes, so 60 is one pixel short. For 65536 x 65536 the
    // need is 2^34 bytes, which becomes 0 in 32 bits and would then seem to fit into 64.
    const Case cases[] = {
        {"zero width", 0, 4, 64},
        {"negative height", 4, -1, 64},
        {"span one pixel short", 4, 4, 60},
        {"a size whose byte count overflows 32 bits", 65536, 65536, 64},
    };
    std::vector<uint8_t> pixels(64, 255);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        objects_test::LogCapture log;
        // Starts with one entry, so the empty check proves that a failing call clears old results.
        std::vector<std::vector<Vector2f>> paths(1);
        EXPECT_FALSE(GenerateOutlineFromPixels(pixels.data(), c.bytes, c.w, c.h, OutlineSettings(), paths));
        EXPECT_TRUE(paths.empty());
        EXPECT_EQ(log.Count("Sprite outline generation failed"), 1u);
    }
}
