// The float and half blit dispatch: resampling only through the bilinear float resampler (same format
// on both sides, otherwise refused with its message and nothing copied), plain conversions without
// resampling, and the integer side converted through a temporary image.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "engine/core/math/Half.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"

namespace
{
constexpr const char* kDifferentFormats =
    "Bilinear floating-point blitter is not supported for different pixel formats";

// A one-channel half image whose value is the column plus 10 x the row.
void FillHalfRamp(Image& image)
{
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint16_t* row = reinterpret_cast<uint16_t*>(image.GetData() + (int64_t)y * image.rowBytes);
        for (int32_t x = 0; x < image.width; ++x)
            row[x] = FloatToHalfRounded((float)(x + 10 * y));
    }
}

float HalfAt(const Image& image, int32_t x, int32_t y)
{
    const uint16_t* row = reinterpret_cast<const uint16_t*>(image.GetData() + (int64_t)y * image.rowBytes);
    return HalfToFloat(row[x]);
}

std::vector<uint8_t> Bytes(const Image& image)
{
    return std::vector<uint8_t>(image.GetData(), image.GetData() + (int64_t)image.rowBytes * image.height);
}

void Fill(Image& image, uint8_t value)
{
    std::memset(image.GetData(), value, (size_t)image.rowBytes * image.height);
}
} // namespace

TEST(FloatBlit, HalfToHalfResamplesBilinearlyOnlyInScalingModes)
{
    Image source(64, 64, kTexFormatRHalf);
    FillHalfRamp(source);
    struct Case
    {
        int32_t mode;
        bool resampled;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}})
    {
        Image destination(32, 32, kTexFormatRHalf);
        Fill(destination, 0);
        BlitImage(source, destination, c.mode);
        if (!c.resampled)
        {
            // The top-left 32 x 32 pixels, unchanged.
            EXPECT_EQ(31.0f, HalfAt(destination, 31, 0)) << c.mode;
            EXPECT_EQ(341.0f, HalfAt(destination, 31, 31)) << c.mode;
            continue;
        }
        Image bilinear(32, 32, kTexFormatRHalf);
        BlitBilinearFloat(source, bilinear);
        EXPECT_EQ(Bytes(bilinear), Bytes(destination)) << c.mode;
        // The whole source is covered: the last column comes from the source's right half.
        EXPECT_GT(HalfAt(destination, 31, 0), 60.0f) << c.mode;
        EXPECT_GT(HalfAt(destination, 0, 31), 600.0f) << c.mode;
    }
}

TEST(FloatBlit, ResamplingBetweenDifferentFloatFormatsIsRefusedAndCopiesNothing)
{
    struct Case
    {
        int32_t sourceFormat, destinationFormat, mode;
        int32_t sourceSize, destinationSize;
        size_t messages;
    };
    const Case cases[] = {
        {kTexFormatRGBAFloat, kTexFormatRGBAHalf, 2, 32, 64, 1},
        {kTexFormatRGBAFloat, kTexFormatRGBAHalf, 1, 32, 64, 1},
        {kTexFormatRHalf, kTexFormatRFloat, 2, 64, 32, 1},
        {kTexFormatARGBFloat, kTexFormatRGBFloat, 1, 8, 4, 1},
    };
    for (const Case& c : cases)
    {
        Image source(c.sourceSize, c.sourceSize, c.sourceFormat);
        Fill(source, 0x3C);
        Image destination(c.destinationSize, c.destinationSize, c.destinationFormat);
        Fill(destination, 0xCD);
        const std::vector<uint8_t> before = Bytes(destination);
        objects_test::LogCapture log;
        BlitImage(source, destination, c.mode);
        EXPECT_EQ(c.messages, log.CountExact(kDifferentFormats))
            << c.sourceFormat << ">" << c.destinationFormat;
        EXPECT_EQ(before, Bytes(destination)) << c.sourceFormat << ">" << c.destinationFormat;
    }
}

TEST(FloatBlit, IntegerAndFloatSidesConvertInOneStepOrThroughATemporaryImage)
{
    // ARGB32 into RGBAFloat of the same size: one conversion, each byte over 255.
    Image bytes(4, 4, kTexFormatARGB32);
    for (int32_t i = 0; i < 16; ++i)
    {
        uint8_t* p = bytes.GetData() + (i / 4) * bytes.rowBytes + (i % 4) * 4;
        p[0] = 255;                // a
        p[1] = (uint8_t)(i * 16);  // r
        p[2] = (uint8_t)(255 - i); // g
        p[3] = 51;                 // b
    }
    Image floats(4, 4, kTexFormatRGBAFloat);
    BlitImage(bytes, floats, 0);
    const float k = 0.003921569f;
    const float* px =
        reinterpret_cast<const float*>(floats.GetData() + 2 * floats.rowBytes) + 3 * 4; // (3, 2)
    EXPECT_EQ(11 * 16 * k, px[0]);
    EXPECT_EQ((255 - 11) * k, px[1]);
    EXPECT_EQ(51 * k, px[2]);
    EXPECT_EQ(255 * k, px[3]);

    // Scaled: integer to float through a temporary of the source's size in the destination's format,
    // then the bilinear resampler; float to integer through one of the destination's size.
    Image scaledFloat(8, 8, kTexFormatRGBAFloat);
    BlitImage(bytes, scaledFloat, 2);
    Image expectedFloat(8, 8, kTexFormatRGBAFloat);
    BlitBilinearFloat(floats, expectedFloat);
    EXPECT_EQ(Bytes(expectedFloat), Bytes(scaledFloat));

    Image scaledBytes(2, 2, kTexFormatRGBA32);
    BlitImage(floats, scaledBytes, 1);
    Image halved(2, 2, kTexFormatRGBAFloat);
    BlitBilinearFloat(floats, halved);
    Image expectedBytes(2, 2, kTexFormatRGBA32);
    BlitImage(halved, expectedBytes, 0);
    EXPECT_EQ(Bytes(expectedBytes), Bytes(scaledBytes));

    // A float format into another without resampling converts directly: RGBAHalf into ARGBFloat.
    Image half(1, 1, kTexFormatRGBAHalf);
    uint16_t* h = reinterpret_cast<uint16_t*>(half.GetData());
    h[0] = FloatToHalfRounded(0.5f);
    h[1] = FloatToHalfRounded(-2.0f);
    h[2] = FloatToHalfRounded(0.25f);
    h[3] = FloatToHalfRounded(1.0f);
    Image argb(1, 1, kTexFormatARGBFloat);
    BlitImage(half, argb, 2);
    const float* a = reinterpret_cast<const float*>(argb.GetData());
    EXPECT_EQ(1.0f, a[0]);
    EXPECT_EQ(0.5f, a[1]);
    EXPECT_EQ(-2.0f, a[2]);
    EXPECT_EQ(0.25f, a[3]);
}

TEST(FloatBlit, EveryHalfValueConvertsToTheExactFloat)
{
    // All 65536 bit patterns (denormals, infinities and NaNs included), in one- and four-channel rows
    // whose lengths leave a tail after the eight-at-a-time part.
    for (const int32_t format : {kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf})
    {
        const int32_t channels = format == kTexFormatRHalf ? 1 : (format == kTexFormatRGHalf ? 2 : 4);
        const int32_t width = 65536 / channels + 3;
        Image source(width, 1, format);
        uint16_t* in = reinterpret_cast<uint16_t*>(source.GetData());
        for (int32_t i = 0; i < width * channels; ++i)
            in[i] = (uint16_t)(i & 0xFFFF);
        const int32_t floatFormat =
            format == kTexFormatRHalf
                ? kTexFormatRFloat
                : (format == kTexFormatRGHalf ? kTexFormatRGFloat : kTexFormatRGBAFloat);
        Image destination(width, 1, floatFormat);
        BlitImage(source, destination, kBlitCopy);
        const uint32_t* out = reinterpret_cast<const uint32_t*>(destination.GetData());
        int32_t wrong = 0;
        for (int32_t i = 0; i < width * channels; ++i)
            if (out[i] != std::bit_cast<uint32_t>(HalfToFloat(in[i])) && ++wrong < 4)
                ADD_FAILURE() << "format " << format << " half 0x" << std::hex << in[i] << " gave 0x"
                              << out[i];
        EXPECT_EQ(0, wrong) << format;
    }
}
