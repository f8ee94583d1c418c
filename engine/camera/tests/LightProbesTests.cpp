// The light-probe walk over the small tessellation of LightProbeCells.h.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/camera/LightProbes.h"
#include "engine/camera/tests/LightProbeCells.h"

namespace
{
using namespace light_probe_cells;

TEST(LightProbeWalk, EdgeCases)
{
    struct Case
    {
        const char* what;
        Vector3f position;
        int32_t start;
        int32_t spare;
        int32_t cell;
        float weights[4];
        float hullValue;
        int32_t hint;
    };
    const float t3 = 2.0f * kRootThird;
    const Case cases[] = {
        {"inside the inner cell", {0.1f, 0.2f, 0.3f}, 0, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}, 0, 0},
        {"inside, from the outer cell", {0.1f, 0.2f, 0.3f}, 1, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}, -0.4f, 0},
        {"start -1 is cell 0", {0.1f, 0.2f, 0.3f}, -1, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}, 0, 0},
        {"start past the cells is cell 0", {0.1f, 0.2f, 0.3f}, 99, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}, 0, 0},
        // Outside the hull: the outer cell, w3 = 0 and the centre of the face moved out by t.
        {"outside the hull", {1, 1, 1}, 0, 1, 1, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 0}, t3, 1},
        // Just inside the hull face, the walk at the face's outer cell: (0, 0, 0, -1) sends it in.
        {"just inside the hull face", {0.33f, 0.33f, 0.33f}, 1, 1, 0, {0.33f, 0.33f, 0.33f, 0.01f}, -0.01f, 0},
        // w1 = w2 smallest: neighbour 2 (the outer cell), which sends it back: the walk stops between the two.
        {"a tie goes to the later neighbour", {0.5f, -0.1f, -0.1f}, 0, 1, 0, {0.5f, -0.1f, -0.1f, 0.7f}, -0.7f, 0},
        // Out of steps (two cells, two steps): the weights and cell of the last evaluated cell, the hint
        // its chosen neighbour.
        {"out of steps", {0.5f, -0.1f, -0.1f}, 0, 0, 1, {0, 0, 0, -1}, -0.7f, 0},
        // Smallest weight w1: neighbour 1 does not exist.
        {"no neighbour across the face", {0.5f, -0.2f, 0.1f}, 0, 1, -1, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const LightProbeData data = MakeData(c.spare);
        int32_t hint = c.start;
        LightProbeWeights out;
        FindTetrahedronAndWeights(data, c.position, hint, out);
        EXPECT_EQ(c.cell, out.tetIndex) << c.what;
        EXPECT_EQ(c.hint, hint) << c.what;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(c.weights[i], out.weights[i], 1e-5f) << c.what << " weight " << i;
        if (c.cell == 1 || c.cell == -1)
        {
            EXPECT_NEAR(c.hullValue, out.hull, 1e-5f) << c.what;
        }
    }
}

// Broken data never reads outside its arrays: a corner past the probes or a neighbour past the cells
// gives cell -1, zero weights and zero lighting.
TEST(LightProbeWalk, BadCornersAndNeighboursGiveNoCell)
{
    for (int32_t bad : {0, 1, 2})
    {
        LightProbeData data = MakeData(1);
        if (bad == 0)
            data.tetrahedra[0].indices[3] = 7;
        else if (bad == 1)
            data.tetrahedra[0].neighbors[3] = 40;
        else
            data.hullRays.resize(1);
        int32_t hint = 0;
        LightProbeWeights out;
        FindTetrahedronAndWeights(data, {1, 1, 1}, hint, out);
        EXPECT_EQ(-1, out.tetIndex) << bad;
        EXPECT_EQ(0, hint) << bad;
        for (float w : out.weights)
            EXPECT_EQ(0.0f, w) << bad;
        std::vector<SphericalHarmonicsL2> baked(4);
        for (SphericalHarmonicsL2& sh : baked)
            sh.SetZero(), sh.sh[0] = 1.0f;
        LightProbeContext context;
        context.data = &data;
        context.bakedCoefficients = &baked;
        context.flags = 3;
        SphericalHarmonicsL2 result;
        InterpolateLightProbeCoefficients(context, out, result);
        EXPECT_EQ(0.0f, result.sh[0]) << bad;
    }
}

TEST(LightProbeWalk, TheOuterCellRoots)
{
    struct Case
    {
        const char* what;
        int32_t solve; // indices[3]
        float a, b, c;
        float t;
    };
    const Case cases[] = {
        {"quadratic, a and b near 0", -2, 0.0f, 1e-6f, 5.0f, 0.0f},
        {"quadratic, negative discriminant", -2, 1.0f, 0.0f, 1.0f, 0.0f},
        {"quadratic, linear", -2, 0.0f, 2.0f, -3.0f, 1.5f},
        {"quadratic, two roots", -2, 1.0f, -3.0f, 2.0f, 2.0f},
        {"cubic, one real root", -1, 0.0f, 0.0f, -8.0f, 2.0f},
        {"cubic, three real roots", -1, 0.0f, -3.0f, 0.0f, std::sqrt(3.0f)},
    };
    const LightProbeData data = MakeData(0);
    for (const Case& c : cases)
    {
        Tetrahedron tet = Outer();
        tet.indices[3] = c.solve;
        for (float& e : tet.matrix)
            e = 0.0f;
        tet.matrix[9] = c.a, tet.matrix[10] = c.b, tet.matrix[11] = c.c;
        float weights[4];
        float hull = 0.0f;
        CalculateOuterCellWeights(data.positions[0], data.positions[2], data.positions[1], data.hullRays, {1, 1, 1},
                                  tet, weights, hull);
        EXPECT_NEAR(c.t, hull, 1e-5f) << c.what;
        EXPECT_EQ(0.0f, weights[3]) << c.what;
        EXPECT_NEAR(1.0f, weights[0] + weights[1] + weights[2], 1e-5f) << c.what;
    }
}

// The blend of the cell's corner probes, the realtime set on top, and the occlusion of one baked light.
TEST(LightProbeWalk, CoefficientsAndOcclusionBlendTheCornersProbes)
{
    const LightProbeData data = MakeData(0);
    std::vector<SphericalHarmonicsL2> baked(4), realtime(4);
    std::vector<LightProbeOcclusion> occlusion(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        baked[i].SetZero();
        baked[i].sh[0] = (float)(i + 1);
        baked[i].sh[26] = 1.0f;
        realtime[i].SetZero();
        realtime[i].sh[9] = 2.0f;
        occlusion[i] = {i == 3 ? 4 : 5, 0.5f};
    }
    LightProbeContext context;
    context.data = &data;
    context.bakedCoefficients = &baked;
    context.bakedOcclusion = &occlusion;
    context.flags = 3;
    int32_t hint = 0;
    LightProbeWeights weights;
    ASSERT_TRUE(GetLightProbeWeights(context, {0.1f, 0.2f, 0.3f}, hint, weights));
    SphericalHarmonicsL2 sh;
    InterpolateLightProbeCoefficients(context, weights, sh);
    EXPECT_NEAR(0.1f * 1 + 0.2f * 2 + 0.3f * 3 + 0.4f * 4, sh.sh[0], 1e-5f);
    EXPECT_NEAR(1.0f, sh.sh[26], 1e-5f);
    EXPECT_EQ(0.0f, sh.sh[9]);
    context.realtimeCoefficients = &realtime;
    context.realtimeWeight = 0.5f;
    InterpolateLightProbeCoefficients(context, weights, sh);
    EXPECT_NEAR(1.0f, sh.sh[9], 1e-5f) << "2 x 0.5 from every corner, weights summing to 1";

    const int32_t light5 = 5, light4 = 4, other = 9;
    EXPECT_NEAR(0.6f * 0.5f + 0.4f, InterpolateLightProbeOcclusion(context, weights, &light5), 1e-5f);
    EXPECT_NEAR(0.6f + 0.4f * 0.5f, InterpolateLightProbeOcclusion(context, weights, &light4), 1e-5f);
    EXPECT_NEAR(1.0f, InterpolateLightProbeOcclusion(context, weights, &other), 1e-5f);
    EXPECT_EQ(1.0f, InterpolateLightProbeOcclusion(context, weights, nullptr));
    EXPECT_EQ(0.5f, GetProbeOcclusion(context, 0, &light5));
    EXPECT_EQ(1.0f, GetProbeOcclusion(context, 3, &light5));

    // Probes without tetrahedra: no cell, zero lighting, no occlusion.
    LightProbeData flat;
    flat.positions = data.positions;
    context.data = &flat;
    context.flags = 1;
    hint = 3;
    EXPECT_FALSE(GetLightProbeWeights(context, {0, 0, 0}, hint, weights));
    EXPECT_EQ(-1, weights.tetIndex);
    InterpolateLightProbeCoefficients(context, weights, sh);
    EXPECT_EQ(0.0f, sh.sh[0]);
    EXPECT_EQ(1.0f, InterpolateLightProbeOcclusion(context, weights, &light5));

    ExplicitProbeWeights(2, weights);
    EXPECT_EQ(2, weights.tetIndex);
    EXPECT_EQ(0.0f, weights.weights[0] + weights.weights[3] + weights.hull);
    GetProbeCoefficients(context, 2, sh);
    EXPECT_NEAR(3.0f + 0.0f, sh.sh[0], 1e-5f);
    GetProbeCoefficients(context, 7, sh);
    EXPECT_EQ(0.0f, sh.sh[0]) << "past the baked coefficients";
}
} // namespace
