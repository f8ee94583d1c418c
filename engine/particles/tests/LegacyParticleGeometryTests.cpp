// The legacy particle quads: the UV rect table, the frame a particle shows over its life, the size limit,
// the corners of the camera-facing and stretched modes and the sorted order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/particles/legacy/LegacyParticleGeometry.h"

namespace legacy_geometry_tests
{
using namespace LegacyParticleRenderMode;

// Builds particles and render node data by hand, runs the quad generator on them and compares the
// corners it writes with values worked out on paper. At and Node supply the input, and each test
// then changes only the node fields it is about. Every particle gives four vertices, so particle i
// starts at vertex 4 × i. Area reduces a quad to one number where its shape matters more than its
// exact corners.
LegacyParticle At(const Vector3f& position, float size, float energy = 1.0f)
{
    LegacyParticle p;
    p.position = position;
    p.size = size;
    p.energy = energy;
    p.startEnergy = 1.0f;
    p.color = 0xFF8040C0u;
    return p;
}

// A camera at the origin looking down -z (the world-to-camera matrix is the identity), sizes unlimited.
LegacyParticleRenderNodeData Node(const std::vector<LegacyParticle>& particles, int32_t mode)
{
    // The node only points into the vector, so the vector must outlive it and must not be resized
    // while the node is in use.
    LegacyParticleRenderNodeData node;
    node.renderMode = mode;
    node.sizeFactorB = 1000.0f;
    node.particles = particles.data();
    node.particleCount = int32_t(particles.size());
    return node;
}

TEST(LegacyParticleGeometry, TileRectsRunAlongTheRowsFromTheTop)
{
    dynamic_array<LegacyUVRect> rects(kMemTempAlloc);
    int32_t x = 4, y = 2;
    // The tile counts go in by reference, because the call may write corrected counts back.
    BuildLegacyUVRects(x, y, rects);
    ASSERT_EQ(rects.size(), 8u);
    // V grows upwards, so the top row of two starts at v = 0.5. Rect 5 is row 1, column 1 (5 = 1 ×
    // 4 + 1), hence u = 0.25 and v = 0.
    const LegacyUVRect expected[] = {{0, 0.5f, 0.25f, 0.5f}, {0.25f, 0, 0.25f, 0.5f}};
    for (int k = 0; k < 2; ++k)
    {
        const LegacyUVRect& r = rects[k == 0 ? 0 : 5];
        EXPECT_FLOAT_EQ(r.u, expected[k].u);
        EXPECT_FLOAT_EQ(r.v, expected[k].v);
        EXPECT_FLOAT_EQ(r.width, expected[k].width);
        EXPECT_FLOAT_EQ(r.height, expected[k].height);
    }
    // A single tile is the whole texture, which is expressed as an empty table and also clears the
    // eight rects left from before.
    x = 1, y = 1;
    BuildLegacyUVRects(x, y, rects);
    EXPECT_EQ(rects.size(), 0u);
    x = 0, y = -3; // stored back as 1
    BuildLegacyUVRects(x, y, rects);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(rects.size(), 0u);
}

TEST(LegacyParticleGeometry, AParticleStepsThroughTheRectsOverItsLife)
{
    dynamic_array<LegacyUVRect> rects(kMemTempAlloc);
    int32_t x = 4, y = 2;
    BuildLegacyUVRects(x, y, rects);
    struct Case
    {
        float t;
        int32_t totalFrames;
        int32_t rect;
    };
    // The frame is the spent share of life times totalFrames, wrapped at the rect count. With
    // energy 0.5 of 1, 8 frames give 4. Energy 0.01 gives 7.92, cut to 7. With 16 frames the
    // result is 8, which wraps to rect 0 for the second cycle.
    const Case cases[] = {{1.0f, 8, 0}, {0.5f, 8, 4}, {0.01f, 8, 7}, {0.5f, 16, 0}};
    for (const Case& c : cases)
    {
        std::vector<LegacyParticle> particles = {At(Vector3f(0, 0, -5), 1.0f, c.t)};
        LegacyParticleRenderNodeData node = Node(particles, Billboard);
        node.rects = rects.begin();
        node.rectCount = int32_t(rects.size());
        node.totalFrames = c.totalFrames;
        LegacyParticleVertex v[4];
        GenerateLegacyParticleGeometry(v, node);
        const LegacyUVRect& r = rects[size_t(c.rect)];
        // Vertices 0 and 2 are opposite corners, upper left and lower right, so these two fix the
        // whole rect.
        EXPECT_FLOAT_EQ(v[0].uv[0], r.u) << c.t << " " << c.totalFrames;
        EXPECT_FLOAT_EQ(v[0].uv[1], r.v + r.height) << c.t;
        EXPECT_FLOAT_EQ(v[2].uv[0], r.u + r.width) << c.t;
        EXPECT_FLOAT_EQ(v[2].uv[1], r.v) << c.t;
    }
    // Without rects the whole texture.
    std::vector<LegacyParticle> particles = {At(Vector3f(0, 0, -5), 1.0f)};
    LegacyParticleVertex v[4];
    GenerateLegacyParticleGeometry(v, Node(particles, Billboard));
    const float whole[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].uv[0], whole[2 * k]);
        EXPECT_EQ(v[k].uv[1], whole[2 * k + 1]);
        EXPECT_EQ(v[k].color, 0xFF8040C0u);
        EXPECT_EQ(v[k].normal[2], 1.0f);
    }
}

TEST(LegacyParticleGeometry, BillboardCornersAndTheSizeLimit)
{
    std::vector<LegacyParticle> particles = {At(Vector3f(1, 2, -5), 2.0f)};
    LegacyParticleVertex v[4];
    GenerateLegacyParticleGeometry(v, Node(particles, Billboard));
    // Centre (1, 2) and size 2 give a half edge of 1. The order is upper left, upper right, lower
    // right, lower left.
    const float corners[4][2] = {{0, 3}, {2, 3}, {2, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(v[k].position[0], corners[k][0], 1e-5f) << k;
        EXPECT_NEAR(v[k].position[1], corners[k][1], 1e-5f) << k;
        EXPECT_NEAR(v[k].position[2], -5.0f, 1e-5f) << k;
    }
    // A largest size of 0 draws every particle with size 0.
    LegacyParticleRenderNodeData node = Node(particles, Billboard);
    node.sizeFactorB = 0.0f;
    GenerateLegacyParticleGeometry(v, node);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(v[k].position[0], 1.0f, 1e-6f);
    // A perspective limit: A × z at depth -5 with A = -0.1 allows 0.5.
    node.sizeFactorA = -0.1f;
    // sizeFactorB is still 0 here, so the limit comes from the depth term alone and cuts the
    // particle's size of 2 down to 0.5.
    GenerateLegacyParticleGeometry(v, node);
    EXPECT_NEAR(v[1].position[0] - v[0].position[0], 0.5f, 1e-5f);
}

// Adds the unsigned areas of triangles 0-1-2 and 0-2-3, so the winding does not matter and a quad
// collapsed to a line or point gives 0.
float Area(const LegacyParticleVertex* v)
{
    const Vector3f a(v[0].position[0], v[0].position[1], v[0].position[2]);
    const Vector3f b(v[1].position[0], v[1].position[1], v[1].position[2]);
    const Vector3f c(v[2].position[0], v[2].position[1], v[2].position[2]);
    const Vector3f d(v[3].position[0], v[3].position[1], v[3].position[2]);
    return Magnitude(Cross(b - a, c - a)) / 2 + Magnitude(Cross(c - a, d - a)) / 2;
}

TEST(LegacyParticleGeometry, StretchedQuadsFollowTheVelocityRelativeToTheCamera)
{
    std::vector<LegacyParticle> particles = {At(Vector3f(0, 0, -5), 1.0f)};
    particles[0].velocity = Vector3f(2, 0, 0);
    for (int32_t mode : {ForwardStretch, Stretch})
    {
        LegacyParticleRenderNodeData node = Node(particles, mode);
        node.lengthScale = 2.0f;
        LegacyParticleVertex v[4];
        GenerateLegacyParticleGeometry(v, node);
        // Length scale 2 × size 1: a strip 1 wide and 2 long, forward or backward.
        EXPECT_NEAR(Area(v), 2.0f, 1e-4f) << mode;
        // Vertex 1 sits at the far end of the strip: ahead of the particle in ForwardStretch,
        // behind it in Stretch.
        EXPECT_NEAR(v[1].position[0], mode == ForwardStretch ? 2.0f : -2.0f, 1e-4f) << mode;
        // Moving with the camera: no area.
        node.cameraVelocity = Vector3f(4, 0, 0);
        // 4 × 0.5 equals the particle's velocity of 2, so the relative velocity is zero and has no
        // direction to normalise. A NaN corner would fail the area check as well.
        node.cameraVelocityScale = 0.5f;
        GenerateLegacyParticleGeometry(v, node);
        EXPECT_NEAR(Area(v), 0.0f, 1e-6f) << mode;
    }
}

TEST(LegacyParticleGeometry, SortedBillboardsDrawTheFarthestFirstAndUnknownModesDrawNothing)
{
    std::vector<LegacyParticle> particles = {At(Vector3f(0, 0, -2), 1.0f), At(Vector3f(0, 0, -10), 1.0f),
                                             At(Vector3f(0, 0, -5), 1.0f)};
    // Three particles at four vertices each. The generator writes through a bare pointer, so the
    // buffer must already have its full size.
    std::vector<LegacyParticleVertex> v(12);
    GenerateLegacyParticleGeometry(v.data(), Node(particles, SortedBillboard));
    EXPECT_NEAR(v[0].position[2], -10.0f, 1e-5f);
    EXPECT_NEAR(v[4].position[2], -5.0f, 1e-5f);
    EXPECT_NEAR(v[8].position[2], -2.0f, 1e-5f);
    for (int32_t mode : {6, -1, 1000})
    {
        // The buffer still holds the sorted quads when mode 6 runs, so zero area shows that the
        // vertices were overwritten, not left alone.
        GenerateLegacyParticleGeometry(v.data(), Node(particles, mode));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Area(&v[size_t(4 * i)]), 0.0f) << mode;
    }
    // Flat in the emitter's x-z plane.
    GenerateLegacyParticleGeometry(v.data(), Node(particles, HorizontalBillboard));
    // Size 1 gives an area of 1, and the height stays at 0 because the first particle itself lies
    // at y = 0.
    EXPECT_NEAR(Area(v.data()), 1.0f, 1e-5f);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(v[size_t(k)].position[1], 0.0f, 1e-6f);
}
} // namespace legacy_geometry_tests
