// Single texels, coordinate wrapping, bilinear samples, rectangle reads and writes with their messages,
// and HDR decode values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"
#include "engine/textures/TexelAccess.h"

namespace
{
// Checks the texel functions on small byte buffers, so that each expected value can be worked out
// by hand. Single texels come first, then the coordinate rule, then bilinear sampling and
// rectangle transfers, which need both. Failing calls return false or a fallback colour and log
// one exact message, which a LogCapture opened just before the call counts. The two messages below
// are compared literally and must match the engine's text character by character.
const char* const kReadMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
    "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kWriteMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

TEST(TexelAccess, WritesAndReadsOfSingleTexels)
{
    // Sixteen bytes hold the largest texel used here, four floats. The buffer is reused, so some
    // reads depend on the write just before them.
    uint8_t texel[16] = {};
    ASSERT_TRUE(WritePixelFloat(texel, ColorRGBAf(1.2f, -0.5f, 0.5f, 1.0f), kTexFormatRGB565));
    // Out-of-range input is clamped: red 1.2 becomes 31 and green -0.5 becomes 0. Blue is rounded,
    // 0.5 * 31 = 15.5 to 16, giving 31 << 11 | 16 = 0xF810 with the low byte first.
    EXPECT_EQ(0xF810, texel[0] | (texel[1] << 8));
    ASSERT_TRUE(WritePixelFloat(texel, ColorRGBAf(0, 0, 0, 0.5f), kTexFormatAlpha8));
    // 0.5 * 255 = 127.5 is rounded up to 128, which reads back as 128 / 255 = 0.50196.
    EXPECT_EQ(128, texel[0]);
    ColorRGBAf c;
    ASSERT_TRUE(ReadPixelFloat(texel, kTexFormatAlpha8, c));
    EXPECT_EQ(1.0f, c.r);
    EXPECT_NEAR(0.50196f, c.a, 1e-5f);
    // Memory order is alpha, red, green, blue, so the first float ends up in the colour's last
    // component.
    const float argb[4] = {0.25f, 1.0f, 0.5f, 0.0f};
    std::memcpy(texel, argb, 16);
    ASSERT_TRUE(ReadPixelFloat(texel, kTexFormatARGBFloat, c));
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f), c);
    // Channels a format lacks read as 1; RGB565 replicates its top bits in 32-bit reads.
    const float r = 0.75f;
    std::memcpy(texel, &r, 4);
    ASSERT_TRUE(ReadPixelFloat(texel, kTexFormatRFloat, c));
    EXPECT_EQ(ColorRGBAf(0.75f, 1.0f, 1.0f, 1.0f), c);
    // The bytes form 0x0841: red 1, green 2, blue 1. Replication gives 1 << 3 | 1 >> 2 = 8 for
    // five bits and 2 << 2 | 2 >> 4 = 8 for six.
    texel[0] = 0x41;
    texel[1] = 0x08;
    ColorRGBA32 c32;
    ASSERT_TRUE(ReadPixel32(texel, kTexFormatRGB565, c32));
    EXPECT_EQ(ColorRGBA32(8, 8, 8, 255), c32);
    // 32-bit writes keep top bits of 16-bit formats; ABGR32 is write-only; ARGBFloat takes no 32-bit writes.
    ASSERT_TRUE(WritePixel32(texel, ColorRGBA32(0xAB, 0xCD, 0xEF, 0x12), kTexFormatRGBA4444));
    // The high nibble of each channel survives: A, C, E and 1.
    EXPECT_EQ(0xACE1, texel[0] | (texel[1] << 8));
    ASSERT_TRUE(WritePixel32(texel, ColorRGBA32(1, 2, 3, 4), kTexFormatABGR32));
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 2, 1}), std::vector<uint8_t>(texel, texel + 4));
    EXPECT_FALSE(ReadPixel32(texel, kTexFormatABGR32, c32));
    EXPECT_FALSE(WritePixel32(texel, ColorRGBA32(1, 2, 3, 4), kTexFormatARGBFloat));
    ASSERT_TRUE(WritePixel32(texel, ColorRGBA32(255, 0, 0, 0), kTexFormatRHalf));
    // 0x3C00 is 1.0 as a half float, so 255 maps to exactly one.
    EXPECT_EQ(0x3C00, texel[0] | (texel[1] << 8));
}

TEST(TexelAccess, CoordinatesClampOrRepeat)
{
    // The last argument chooses clamping when true and repeating when false. Repeating must handle
    // negatives, where C++'s % gives -1 for -1 % 4 and not the wanted 3.
    EXPECT_EQ(3, ResolveTexelCoordinate(-1, 4, false));
    EXPECT_EQ(0, ResolveTexelCoordinate(-1, 4, true));
    EXPECT_EQ(1, ResolveTexelCoordinate(9, 4, false));
    EXPECT_EQ(3, ResolveTexelCoordinate(9, 4, true));
    EXPECT_EQ(0, ResolveTexelCoordinate(-8, 4, false));
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. Only a
    // non-negative result is required here.
    EXPECT_EQ(2, ResolveTexelCoordinate(-2147483647 - 1, 5, false) >= 0 ? 2 : -1);
    // A size of 0 yields 0 and must not reach a division.
    EXPECT_EQ(0, ResolveTexelCoordinate(5, 0, false));

    Image image(4, 1, kTexFormatAlpha8);
    std::memset(image.GetData(), 0, 4);
    // Column -1 repeats to the last of the four bytes, and below clamps to the first.
    SetImagePixel(image, -1, 0, false, ColorRGBAf(0, 0, 0, 1.0f));
    EXPECT_EQ(255, image.data[3]);
    SetImagePixel(image, -1, 0, true, ColorRGBAf(0, 0, 0, 1.0f));
    EXPECT_EQ(255, image.data[0]);
}

TEST(TexelAccess, BilinearSamples)
{
    const uint8_t row[4] = {0, 100, 200, 40};
    // The sample position is u * width without a half-texel shift: 0.25 * 4 = 1 hits column 1
    // exactly, and 0.125 * 4 = 0.5 lies midway between 0 and 100, giving 50.
    EXPECT_EQ(0.0f, SampleImageBilinear(row, 4, 4, 1, kTexFormatAlpha8, false, 0.0f, 0.0f).a);
    EXPECT_NEAR(100 / 255.0f, SampleImageBilinear(row, 4, 4, 1, kTexFormatAlpha8, false, 0.25f, 0.0f).a,
                1e-6f);
    EXPECT_NEAR(50 / 255.0f, SampleImageBilinear(row, 4, 4, 1, kTexFormatAlpha8, false, 0.125f, 0.0f).a,
                1e-6f);
    // u = 1 wraps to column 0 with repeat and stays on the last column with clamp.
    EXPECT_EQ(0.0f, SampleImageBilinear(row, 4, 4, 1, kTexFormatAlpha8, false, 1.0f, 0.0f).a);
    EXPECT_NEAR(40 / 255.0f, SampleImageBilinear(row, 4, 4, 1, kTexFormatAlpha8, true, 1.0f, 0.0f).a, 1e-6f);
    objects_test::LogCapture log;
    // One 4 x 4 block of DXT5 takes 16 bytes. The sampler cannot read single texels from it, so it
    // returns white and reports once.
    const uint8_t dxt[16] = {};
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), SampleImageBilinear(dxt, 16, 4, 4, kTexFormatDXT5, false, 0.5f, 0.5f));
    EXPECT_EQ(1u, log.CountExact(kReadMessage));
}

TEST(TexelAccess, RectangleChecksAndMessages)
{
    std::vector<uint8_t> data(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colours(16, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    struct Case
    {
        int32_t format, x, y, w, h, count;
        const char* message;
    };
    // Each row breaks one rule: 3 colours for 2 * 2 pixels, or 3 + 2 = 5 columns of 4. The row
    // starting at 2147483647 would overflow if start and height were added as int, and must still
    // be refused.
    const Case writes[] = {
        {kTexFormatDXT1, 0, 0, 1, 1, 1, kWriteMessage},
        {kTexFormatRGBA32, 0, 0, 0, 1, 1, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 3, 0, 2, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, 2147483647, 1, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 1, 1, 1, kWriteMessage},
    };
    for (const Case& c : writes)
    {
        objects_test::LogCapture log;
        EXPECT_FALSE(
            SetImagePixels(data.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colours.data()));
        EXPECT_EQ(1u, log.CountExact(c.message)) << c.message;
    }
    // Refused writes must leave the buffer untouched; this also guarantees zeros for the checks
    // that follow.
    for (uint8_t b : data)
        EXPECT_EQ(0, b);
    ASSERT_TRUE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 1, 2, colours.data()));
    // Pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. The last byte written is the alpha of
    // pixel (2, 2) at 43, and byte 44 must stay 0.
    EXPECT_EQ(255, data[(2 * 4 + 1) * 4]);
    EXPECT_EQ(255, data[(2 * 4 + 2) * 4 + 3]);
    EXPECT_EQ(0, data[(2 * 4 + 3) * 4]);

    ColorRGBA32 out[4];
    {
        objects_test::LogCapture log;
        // Both ends are out of range here, and the message names the far one: -2 + 7 = 5 > 4. A
        // negative start is named only when the far end fits, as in the next block.
        EXPECT_FALSE(GetImagePixels32(data.data(), data.size(), 4, 4, kTexFormatRGBA32, -2, 0, 7, 1, out));
        EXPECT_EQ(1u, log.CountExact("Texture rectangle is out of bounds (-2 + 7 > 4)"));
    }
    {
        objects_test::LogCapture log;
        EXPECT_FALSE(GetImagePixels32(data.data(), data.size(), 4, 4, kTexFormatRGBA32, 0, -3, 1, 1, out));
        EXPECT_EQ(1u, log.CountExact("Texture rectangle is out of bounds (-3 < 0)"));
    }
    {
        objects_test::LogCapture log;
        // A 16-bit format is refused for rectangle reads, although WritePixel32 accepts it for a
        // single texel.
        EXPECT_FALSE(GetImagePixels32(data.data(), data.size(), 4, 4, kTexFormatRGBA4444, 0, 0, 1, 1, out));
        EXPECT_EQ(1u, log.CountExact(kReadMessage));
    }
    ASSERT_TRUE(GetImagePixels32(data.data(), data.size(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 1, out));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out[0]);
    // Short data is not read.
    EXPECT_FALSE(GetImagePixels32(data.data(), data.size() - 1, 4, 4, kTexFormatRGBA32, 0, 0, 1, 1, out));
}

TEST(TexelAccess, HDRDecodeValues)
{
    struct Case
    {
        int32_t mode;
        bool linear;
        Vector4f expected;
    };
    // In linear space some multipliers are raised to 2.2: 2 ^ 2.2 = 4.594794 for mode 7 and 5 ^
    // 2.2 = 34.493244 for mode 5, while mode 4 keeps 2. Modes 0 and 3 give the neutral multiplier
    // 1.
    const Case cases[] = {
        {1, false, {2.0f, 0.01f, 0, 0}},    {7, true, {4.594794f, 0.01f, 0, 0}},
        {2, false, {5.0f, 1.0f, 0, 0}},     {5, true, {34.493244f, 2.2f, 0, 0}},
        {4, true, {2.0f, 0.01f, -1.0f, 0}}, {0, true, {1.0f, 0.01f, 0, 0}},
        {3, false, {1.0f, 0.01f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector4f v = GetHDRDecodeValues(c.mode, c.linear);
        EXPECT_EQ(c.expected.x, v.x) << c.mode;
        EXPECT_EQ(c.expected.y, v.y) << c.mode;
        EXPECT_EQ(c.expected.z, v.z) << c.mode;
    }
    // Outside linear space the intensity scales x directly: 1 * 3 = 3 here and 5 * 2 = 10 in the
    // last check.
    EXPECT_EQ(3.0f, GetHDRDecodeValuesWithIntensity(0, false, 3.0f).x);
    EXPECT_EQ(1.0f, GetHDRDecodeValuesWithIntensity(1, true, 0.5f).x);
    EXPECT_NEAR(34.493244f, GetHDRDecodeValuesWithIntensity(2, true, 1.0f).x, 1e-5f);
    EXPECT_EQ(10.0f, GetHDRDecodeValuesWithIntensity(5, false, 2.0f).x);
}
} // namespace
