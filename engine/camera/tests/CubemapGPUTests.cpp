// The cube draws without their shaders, and the source levels the convolution's resolve reads.
#include <gtest/gtest.h>

#include "engine/camera/CubemapGPU.h"

namespace
{
// No script mapper holds the hidden shaders here: nothing draws and the calls say so.
TEST(CubemapGPUShaders, WithoutTheShadersBlendIsFalseAndConvolutionMinusOne)
{
    EXPECT_FALSE(BlendCubemaps(nullptr, nullptr, nullptr, 0.5f));
    EXPECT_EQ(-1, ConvolveCubemap(nullptr, nullptr, 1, 0x3f, 2, -1, true));
}

// level = k - 1 + fraction, with 2^k the largest power of two not above L = (m / 6)^1.9 x 2s (k at most 8).
// Small cubes give L below 1: the exponent stays 0 and the fraction 0..1, so the level never goes below -1.
TEST(CubemapGPUShaders, TheResolveLevelGrowsWithTheMipAndNeverGoesBelowMinusOne)
{
    struct Case
    {
        int32_t mip, size;
        float level;
    };
    const Case cases[] = {
        {1, 256, 3.0633f},   // L = 17.01: 2^4
        {6, 256, 8.0f},      // L = 512: k stops at 8, fraction 1
        {3, 128, 5.0717f},   // L = 68.59: 2^6
        {1, 16, -0.9367f},   // L = 1.063: 2^0
        {1, 4, -1.0f},       // L = 0.27: below 1, k 0 and fraction 0 (unclamped: level -3)
        {1, 2, -1.0f},       // L = 0.13
        {2, 2, -1.0f},       // L = 0.49
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.level, GetConvolutionResolveLevel(c.mip, c.size), 1e-3f)
            << "mip " << c.mip << " of size " << c.size;
    for (int32_t size = 1; size <= 2048; size *= 2)
        for (int32_t mip = 1; (size >> mip) > 0; ++mip)
            EXPECT_GE(GetConvolutionResolveLevel(mip, size), -1.0f) << "mip " << mip << " of size " << size;
}

// Each face's corner directions lie on the face: the axis of the face is the same in all four.
TEST(CubemapGPUShaders, EveryCornerOfAFaceLiesOnThatFace)
{
    const int32_t axes[6] = {0, 0, 1, 1, 2, 2};
    const float signs[6] = {1, -1, 1, -1, 1, -1};
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t corner = 0; corner < 4; ++corner)
            EXPECT_EQ(signs[face], GetCubeFaceCorner(face, corner)[axes[face]]) << face << " " << corner;
}
} // namespace
