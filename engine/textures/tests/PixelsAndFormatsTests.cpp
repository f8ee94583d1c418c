// End-to-end pixel work on the CPU: conversions and scaling between formats, sizes, software decoding of
// block formats, resizing and mip chains of decoded images, refusals of oversize and short data, and the
// sampler settings and 2D upload a texture sends to the device.
#include <gtest/gtest.h>

// The system library exports its entry points with C linkage.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math/Half.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"
#include "engine/textures/TexelAccess.h"
#include "engine/textures/TextureDecompression.h"
#include "engine/textures/tests/PixelTestSupport.h"

// The startup object hands the test harness a callback. Through it the class registrations run as
// part of engine startup, before the tests that create a RenderTexture by its class.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
    };
    return startup;
}

using pixels_test::BlockWord;
using pixels_test::F32;
using pixels_test::GuardedBuffer;
using pixels_test::H16;

namespace
{
// One row of the conversion table. Formats are given by number and the row's name spells them out;
// the rows use mode 0 for copies, 1 for point scaling and 2 for bilinear scaling. Source and
// expected hold the complete pixel storage of their images, so multi-byte pixels appear in memory
// order, least significant byte first.
struct BlitCase
{
    const char* name;
    int32_t sourceFormat, destinationFormat, mode;
    int32_t sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected;
};

// Runs one row and returns every byte of the destination, not only the pixels the blit should
// reach. A write too many or too few therefore shows up in the comparison with the expected bytes.
std::vector<uint8_t> RunBlit(const BlitCase& c)
{
    Image source(c.sourceWidth, c.sourceHeight, c.sourceFormat);
    // The source vector must be exactly rowBytes * height long, because the copy below takes its
    // length from the vector and not from the image. EXPECT is used since ASSERT needs a function
    // that returns void.
    EXPECT_EQ((size_t)source.rowBytes * source.height, c.source.size()) << c.name;
    std::memcpy(source.GetData(), c.source.data(), c.source.size());
    Image destination(c.destinationWidth, c.destinationHeight, c.destinationFormat);
    const size_t bytes = (size_t)destination.rowBytes * destination.height;
    // The 0xCC fill makes a refused blit visible: rows that expect a refusal list 0xCC for the
    // whole destination.
    std::memset(destination.GetData(), 0xCC, bytes);
    BlitFrom(destination, source, c.mode);
    return std::vector<uint8_t>(destination.data, destination.data + bytes);
}

// The pixel A, R, G, B = 0x80, 0xF0, 0x44, 0x18 in the integer formats.
const std::vector<uint8_t> kARGB = {0x80, 0xF0, 0x44, 0x18};
const std::vector<uint8_t> kRGBA = {0xF0, 0x44, 0x18, 0x80};
const std::vector<uint8_t> kBGRA = {0x18, 0x44, 0xF0, 0x80};
const std::vector<uint8_t> kABGR = {0x80, 0x18, 0x44, 0xF0};
// The 24-bit orders carry no alpha, so rows that widen them to 32 bits expect 255 there and not
// the 0x80 of the pixel above.
const std::vector<uint8_t> kRGB = {0xF0, 0x44, 0x18};
const std::vector<uint8_t> kBGR = {0x18, 0x44, 0xF0};

TEST(PixelsAndFormats, ConversionAndScalingTable)
{
    // Packed formats keep the top bits of each channel: F0, 44, 18 becomes 30, 17, 3 in RGB565,
    // which is 0xF223 and is stored as 23 F2. Bilinear integer rows truncate after each pass: 10
    // and 21 give 15, 30 and 45 give 37, and those two give 26. Float to byte rounds instead, so
    // 0.5 becomes 128, and channels the float source lacks read as 1. In the half row 65504 is the
    // largest finite value, while 65520 rounds up to infinity, 0x7C00.
    const std::vector<BlitCase> cases = {
        // Direct rows from ARGB32.
        {"ARGB32>Alpha8", 5, 1, 0, 1, 1, 1, 1, kARGB, {0x80}},
        {"ARGB32>RGB565", 5, 7, 0, 1, 1, 1, 1, kARGB, {0x23, 0xF2}},
        {"ARGB32>RGB24", 5, 3, 0, 1, 1, 1, 1, kARGB, kRGB},
        {"ARGB32>ARGB4444", 5, 2, 0, 1, 1, 1, 1, kARGB, {0x41, 0x8F}},
        {"ARGB32>BGR24", 5, 8, 0, 1, 1, 1, 1, kARGB, kBGR},
        {"ARGB32>ABGR32", 5, 1000, 0, 1, 1, 1, 1, kARGB, kABGR},
        {"ARGB32>RGBA4444", 5, 13, 0, 1, 1, 1, 1, kARGB, {0x18, 0xF4}},
        {"ARGB32>BGRA32", 5, 14, 0, 1, 1, 1, 1, kARGB, kBGRA},
        {"ARGB32>RGBA32", 5, 4, 0, 1, 1, 1, 1, kARGB, kRGBA},
        // From RGB565: 0x0841 widens to 8, 8, 8; 0xF81F to 255, 0, 255.
        {"RGB565>RGB24", 7, 3, 0, 1, 1, 1, 1, {0x41, 0x08}, {8, 8, 8}},
        {"RGB565>ARGB32", 7, 5, 0, 1, 1, 1, 1, {0x41, 0x08}, {255, 8, 8, 8}},
        {"RGB565>ARGB32 white", 7, 5, 0, 1, 1, 1, 1, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {"RGB565>BGR24", 7, 8, 0, 1, 1, 1, 1, {0x1F, 0xF8}, {255, 0, 255}},
        {"RGB565>ARGB4444", 7, 2, 0, 1, 1, 1, 1, {0x1F, 0xF8}, {0x0F, 0xFF}},
        // From RGB24.
        {"RGB24>RGB565", 3, 7, 0, 1, 1, 1, 1, kRGB, {0x23, 0xF2}},
        {"RGB24>ARGB4444", 3, 2, 0, 1, 1, 1, 1, kRGB, {0x41, 0xFF}},
        {"RGB24>ARGB32", 3, 5, 0, 1, 1, 1, 1, kRGB, {255, 0xF0, 0x44, 0x18}},
        // From ARGB4444 0x8F41: nibbles widen by x 17 (x 2 + 1 into 5 bits, x 4 + 1 into 6).
        {"ARGB4444>RGB565", 2, 7, 0, 1, 1, 1, 1, {0x41, 0x8F}, {0x22, 0xFA}},
        {"ARGB4444>RGB24", 2, 3, 0, 1, 1, 1, 1, {0x41, 0x8F}, {255, 68, 17}},
        {"ARGB4444>ARGB32", 2, 5, 0, 1, 1, 1, 1, {0x41, 0x8F}, {0x88, 255, 68, 17}},
        {"ARGB4444>ABGR32", 2, 1000, 0, 1, 1, 1, 1, {0x41, 0x8F}, {0x88, 17, 68, 255}},
        // Single-destination rows.
        {"Alpha8>ARGB32", 1, 5, 0, 1, 1, 1, 1, {0x80}, {0x80, 0, 0, 0}},
        {"BGR24>ARGB32", 8, 5, 0, 1, 1, 1, 1, kBGR, {255, 0xF0, 0x44, 0x18}},
        {"RGBA4444>ARGB32", 13, 5, 0, 1, 1, 1, 1, {0x18, 0xF4}, {0x88, 0xFF, 0x44, 0x11}},
        {"RGBA4444>ABGR32", 13, 1000, 0, 1, 1, 1, 1, {0x18, 0xF4}, {0x88, 0x11, 0x44, 0xFF}},
        {"BGRA32>ARGB32", 14, 5, 0, 1, 1, 1, 1, kBGRA, kARGB},
        {"BGRA32>ABGR32", 14, 1000, 0, 1, 1, 1, 1, kBGRA, kABGR},
        {"RGBA32>ARGB32", 4, 5, 0, 1, 1, 1, 1, kRGBA, kARGB},
        {"RGBA32>ABGR32", 4, 1000, 0, 1, 1, 1, 1, kRGBA, kABGR},
        {"ABGR32>ARGB32", 1000, 5, 0, 1, 1, 1, 1, kABGR, kARGB},
        // Two-step pairs through ARGB32.
        {"RGB24>RGBA32", 3, 4, 0, 1, 1, 1, 1, kRGB, {0xF0, 0x44, 0x18, 255}},
        {"Alpha8>RGB24", 1, 3, 0, 1, 1, 1, 1, {0x80}, {0, 0, 0}},
        {"BGR24>RGB565", 8, 7, 0, 1, 1, 1, 1, kBGR, {0x23, 0xF2}},
        {"RGBA4444>RGB24", 13, 3, 0, 1, 1, 1, 1, {0x18, 0xF4}, {255, 68, 17}},
        {"ABGR32>BGRA32", 1000, 14, 0, 1, 1, 1, 1, kABGR, kBGRA},
        // Copies take the top-left overlap.
        {"copy overlap", 1, 1, 0, 3, 2, 2, 1, {1, 2, 3, 4, 5, 6}, {1, 2}},
        // Point scaling both ways: 4 -> 2 takes pixels 1 and 3; 2 -> 4 repeats.
        {"point shrink", 1, 1, 1, 4, 1, 2, 1, {10, 20, 30, 40}, {20, 40}},
        {"point enlarge", 1, 1, 1, 2, 1, 4, 1, {10, 20}, {10, 10, 20, 20}},
        {"point shrink RGB565", 7, 7, 1, 2, 1, 1, 1, {0x11, 0x11, 0x22, 0x22}, {0x22, 0x22}},
        // Bilinear both ways: 2 -> 3 keeps the ends and averages (truncated) between them.
        {"bilinear enlarge", 1, 1, 2, 2, 1, 3, 1, {10, 21}, {10, 15, 21}},
        {"bilinear half RGBA32",
         4,
         4,
         2,
         2,
         2,
         1,
         1,
         {10, 1, 2, 3, 21, 1, 2, 3, 30, 1, 2, 3, 45, 1, 2, 3},
         {26, 1, 2, 3}},
        {"bilinear half RGB24>RGBA32",
         3,
         4,
         2,
         2,
         2,
         1,
         1,
         {10, 0, 0, 21, 0, 0, 30, 0, 0, 45, 0, 0},
         {26, 0, 0, 255}},
        {"bilinear RGB565",
         7,
         7,
         2,
         2,
         1,
         3,
         1,
         {0x00, 0x00, 0xFF, 0xFF},
         {0x00, 0x00, 0xEF, 0x7B, 0xFF, 0xFF}},
        {"bilinear ARGB4444",
         2,
         2,
         2,
         2,
         1,
         3,
         1,
         {0x00, 0x00, 0xFF, 0xFF},
         {0x00, 0x00, 0x77, 0x77, 0xFF, 0xFF}},
        // Float and half paths.
        {"RFloat>ARGB32", 18, 5, 0, 1, 1, 1, 1, F32({0.5f}), {255, 128, 255, 255}},
        {"ARGB32>RGBAHalf", 5, 17, 0, 1, 1, 1, 1, {255, 255, 0, 51}, H16({0x3C00, 0x0000, 0x3266, 0x3C00})},
        {"RGBAHalf>RGBAFloat", 17, 20, 0, 1, 1, 1, 1, H16({0x3555, 0x3C00, 0x0000, 0xC000}),
         F32({0.333251953125f, 1.0f, 0.0f, -2.0f})},
        {"RFloat>RGBAFloat", 18, 20, 0, 1, 1, 1, 1, F32({0.25f}), F32({0.25f, 1.0f, 1.0f, 1.0f})},
        {"ARGBFloat>RGBAFloat", 6, 20, 0, 1, 1, 1, 1, F32({0.25f, 1.0f, 0.5f, 0.0f}),
         F32({1.0f, 0.5f, 0.0f, 0.25f})},
        {"RGFloat>RHalf rounds", 19, 15, 0, 2, 1, 2, 1, F32({65504.0f, 0.0f, 65520.0f, 0.0f}),
         H16({0x7BFF, 0x7C00})},
        {"RGBAFloat>BGRA32", 20, 14, 0, 1, 1, 1, 1, F32({1.0f, 0.5f, 0.0f, 2.0f}), {0, 128, 255, 255}},
        {"RHalf bilinear enlarge", 15, 15, 2, 2, 1, 3, 1, H16({0x3C00, 0x4000}),
         H16({0x3C00, 0x3E00, 0x4000})},
        {"RFloat point is bilinear", 18, 18, 1, 4, 1, 2, 1, F32({0.0f, 1.0f, 2.0f, 3.0f}), F32({0.5f, 2.5f})},
        {"ARGB32>RFloat scaled",
         5,
         18,
         2,
         2,
         1,
         1,
         1,
         {255, 0, 0, 0, 255, 255, 0, 0},
         F32({0.5f * (255 * 0.003921569f)})},
        {"RGBAFloat>RGBA32 scaled",
         20,
         4,
         2,
         2,
         1,
         1,
         1,
         F32({1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f}),
         {128, 0, 128, 255}},
        // Refused: scaling between two different float formats, and formats outside the blit lists.
        {"RFloat>RGFloat scaled refused",
         18,
         19,
         2,
         2,
         1,
         1,
         1,
         F32({1.0f, 2.0f}),
         {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
        {"YUV422>RGBA32 refused", 21, 4, 0, 1, 1, 1, 1, {1, 2}, {0xCC, 0xCC, 0xCC, 0xCC}},
        {"mode 4 does nothing", 4, 4, 4, 1, 1, 1, 1, kRGBA, {0xCC, 0xCC, 0xCC, 0xCC}},
    };
    // The capture has to exist before the first blit, as the count after the loop covers the
    // messages of the whole table.
    objects_test::LogCapture log;
    for (const BlitCase& c : cases)
        EXPECT_EQ(c.expected, RunBlit(c)) << c.name;
    // Exactly one row may log this: RFloat to RGFloat with scaling. Scaling within one float
    // format, or between a float and an integer format, must work without the message, and the
    // other two refusals must not produce it either.
    EXPECT_EQ(1u, log.Count("Bilinear floating-point blitter is not supported for different pixel formats"));
}

TEST(PixelsAndFormats, SizesAndOversizeRefusal)
{
    // Partial blocks count as whole ones: 5 x 5 needs 2 x 2 blocks of 8 bytes, which is 32.
    EXPECT_EQ(32u, CalculateImageSize(5, 5, kTexFormatDXT1));
    EXPECT_EQ(16u, CalculateImageSize(10, 10, kTexFormatASTC_RGB_10x10));
    // PVRTC has a minimum of 2 x 2 blocks of 8 bytes, so even a single pixel takes 32 bytes.
    EXPECT_EQ(32u, CalculateImageSize(1, 1, kTexFormatPVRTC_RGB2));
    // The longer side decides the count: 256 halves eight times to reach 1, which makes nine
    // levels.
    EXPECT_EQ(9, CalculateMipCount(256, 128, 1));
    // The levels are 4 x 4, 2 x 2 and 1 x 1 at 4 bytes a pixel: 64 + 16 + 4 = 84.
    EXPECT_EQ(84u, CalculateFullMipChainSize(4, 4, kTexFormatRGBA32));
    // 16384 x 16384 x 16 is 2^32: counted in 64 bits, and refused rather than wrapped to a tiny buffer.
    EXPECT_EQ(1ull << 32, CalculateImageSize(16384, 16384, kTexFormatRGBAFloat));
    EXPECT_FALSE(IsImageSizeAcceptable(16384, 16384, kTexFormatRGBAFloat));
    // A zero side is refused as well, so an acceptable size is never an empty one.
    EXPECT_FALSE(IsImageSizeAcceptable(0, 4, kTexFormatRGBA32));
    // 4096 x 4096 x 16 is 2^28 bytes, which shows that the refusal above comes from the total size
    // and not from the format.
    EXPECT_TRUE(IsImageSizeAcceptable(4096, 4096, kTexFormatRGBAFloat));
    // An image of a refused size can still be constructed, but its data stays null. Code that
    // creates images from outside sizes has to test data before it touches pixels.
    Image huge(16384, 16384, kTexFormatRGBAFloat);
    EXPECT_EQ(nullptr, huge.data);
    Image small(2, 2, kTexFormatRGBA32);
    uint8_t before[16];
    // The snapshot takes whatever the small image holds. The check at the end is about change, not
    // about particular values.
    std::memcpy(before, small.data, 16);
    huge.Reformat(16384, 16384, kTexFormatRGBAFloat, false);
    EXPECT_EQ(nullptr, huge.data);
    // Blitting from an image without data must leave the destination as it was, even though the
    // source still names a size far larger than the destination.
    BlitFrom(small, huge, kBlitCopy);
    EXPECT_EQ(0, std::memcmp(before, small.data, 16));
}

// ---- Decoding ----

// Decodes one 4 x 4 block of the format into 16 RGBA32 pixels (row-major).
std::vector<uint8_t> DecodeBlock(int32_t format, const std::vector<uint8_t>& block)
{
    // The 0xEE fill differs from the values the tests expect, so a pixel the decoder skips fails
    // the comparison instead of passing by luck.
    std::vector<uint8_t> out(64, 0xEE);
    EXPECT_TRUE(DecompressToRGBA32(format, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    return out;
}

// Valid only for pictures 4 pixels wide, since the row length is fixed at 4 here. Pixel (1, 3)
// starts at byte (3 * 4 + 1) * 4 = 52. Larger pictures in the tests below index their bytes
// directly.
std::vector<uint8_t> PixelOf(const std::vector<uint8_t>& pixels, int x, int y)
{
    return std::vector<uint8_t>(pixels.begin() + (y * 4 + x) * 4, pixels.begin() + (y * 4 + x) * 4 + 4);
}

// Comparisons wrap Px{...} in an extra pair of parentheses, because the preprocessor would
// otherwise split the macro's arguments at the commas inside the braces.
typedef std::vector<uint8_t> Px;

TEST(PixelsAndFormats, ETCIndividualAndDifferentialModes)
{
    // Individual: base 4-bit colours (8, 4, 2) and (1, 2, 3) -> (136, 68, 34) and (17, 34, 51); table rows
    // 0 {2, 8, -2, -8} and 7 {47, 183, -47, -183}; no flip: sub-block 2 is columns 2 and 3.
    BlockWord individual;
    // The two 4-bit values of a channel sit side by side, first sub-block in the higher bits: red
    // at 60 and 56, green at 52 and 48, blue at 44 and 40. A nibble widens by x 17, so 8 gives
    // 136.
    individual.Set(60, 4, 8).Set(56, 4, 1).Set(52, 4, 4).Set(48, 4, 2).Set(44, 4, 2).Set(40, 4, 3);
    // Bits 37 and 34 start the two 3-bit table rows, bit 33 selects the differential mode and bit
    // 32 the flip. Both stay 0 here.
    individual.Set(37, 3, 0).Set(34, 3, 7).Set(33, 1, 0).Set(32, 1, 0);
    // Pixel index 0 adds the small step of the row, 1 adds the large one, 2 subtracts the small
    // and 3 the large. Pixels not named keep index 0. Columns 0 and 1 use the first colour,
    // columns 2 and 3 the second.
    individual.Index(0, 0, 0).Index(3, 0, 3).Index(2, 1, 1).Index(1, 3, 2);
    // ETC2 keeps the individual mode of ETC, so the same block must give the same pixels in both
    // formats.
    for (int32_t format : {kTexFormatETC_RGB4, kTexFormatETC2_RGB})
    {
        const std::vector<uint8_t> p = DecodeBlock(format, individual.Bytes());
        EXPECT_EQ((Px{138, 70, 36, 255}), PixelOf(p, 0, 0));
        EXPECT_EQ((Px{0, 0, 0, 255}), PixelOf(p, 3, 0));       // 17 - 183 clamps to 0
        EXPECT_EQ((Px{200, 217, 234, 255}), PixelOf(p, 2, 1)); // + 183
        EXPECT_EQ((Px{134, 66, 32, 255}), PixelOf(p, 1, 3));   // - 2
    }
    // Differential: 5-bit (16, 8, 31) with deltas (+3, -4, 0) -> (132, 66, 255) and (156, 33, 255); flip:
    // sub-block 2 is rows 2 and 3; table rows 1 {5, 17, -5, -17} and 2 {9, 29, -9, -29}.
    BlockWord differential;
    // The delta is a 3-bit two's complement number, so 4 stands for -4. Every sum has to stay
    // within 0 to 31 (19, 4 and 31 here), since a sum outside that range selects one of the other
    // ETC2 modes. Five bits widen by repeating the top three: 19 gives 152 + 4 = 156.
    differential.Set(59, 5, 16).Set(56, 3, 3).Set(51, 5, 8).Set(48, 3, 4).Set(43, 5, 31).Set(40, 3, 0);
    differential.Set(37, 3, 1).Set(34, 3, 2).Set(33, 1, 1).Set(32, 1, 1);
    // With the flip set, (0, 0) and (3, 1) lie in the upper sub-block and (0, 3) in the lower.
    // Hence +5 and +17 on the first colour, and -29 on the second: 156 - 29 = 127.
    differential.Index(0, 0, 0).Index(0, 3, 3).Index(3, 1, 1);
    const std::vector<uint8_t> p = DecodeBlock(kTexFormatETC2_RGB, differential.Bytes());
    EXPECT_EQ((Px{137, 71, 255, 255}), PixelOf(p, 0, 0));
    EXPECT_EQ((Px{127, 4, 226, 255}), PixelOf(p, 0, 3));
    EXPECT_EQ((Px{149, 83, 255, 255}), PixelOf(p, 3, 1));
}

// DXT blocks: end points red and blue with the first row's indices 0 to 3. DXT1 has four colours when the
// first end point is above the second, else three and transparent black; DXT3 takes explicit 4-bit alpha,
// DXT5 alpha interpolated between its two end points.
TEST(PixelsAndFormats, DXTColourAndAlphaModes)
{
    // The end points are 16-bit RGB565 words, low byte first: 0xF800 is red and 0x001F is blue.
    // The index byte 0xE4 is binary 11 10 01 00, read from the low bits, so the first row uses
    // indices 0, 1, 2, 3.
    const std::vector<uint8_t> redBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // The same end points swapped. 0x001F is below 0xF800, which selects the three-colour mode:
    // index 2 becomes the truncated half, 127, and index 3 becomes transparent.
    const std::vector<uint8_t> blueRed = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    struct Case
    {
        const char* name;
        int32_t format;
        std::vector<uint8_t> block;
        Px first[4];
    };
    // The alpha half of a DXT3 or DXT5 block comes first and the colour half follows. The argument
    // is taken by value, so the lambda can extend its own copy and return it.
    auto withAlpha = [&](std::vector<uint8_t> alpha)
    {
        alpha.insert(alpha.end(), redBlue.begin(), redBlue.end());
        return alpha;
    };
    // Colours 2 and 3 lie at thirds: (2 * 255 + 0) / 3 = 170 and 255 / 3 = 85. DXT3 alpha nibbles
    // are read low half first and widen by x 17, so 8 gives 136. DXT5 indices take 3 bits each: 0,
    // 1, 2, 7 pack to 0x0E88, stored as 88 0E. Index 2 is 6 * 255 / 7 = 218 and index 7 is 255 / 7
    // = 36, both truncated.
    const Case cases[] = {
        {"DXT1, four colours",
         10,
         redBlue,
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1, three colours and transparent black",
         10,
         blueRed,
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT3, explicit alpha 15, 0, 8, 0",
         11,
         withAlpha({0x0F, 0x08, 0, 0, 0, 0, 0, 0}),
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 136}, {85, 0, 170, 0}}},
        {"DXT5, alpha indices 0, 1, 2 and 7 between 255 and 0",
         12,
         withAlpha({255, 0, 0x88, 0x0E, 0, 0, 0, 0}),
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 218}, {85, 0, 170, 36}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> p = DecodeBlock(c.format, c.block);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.first[x], PixelOf(p, x, 0)) << c.name << ": pixel " << x;
        // Colour index 0 everywhere else (DXT3's other alphas are 0).
        const Px other = PixelOf(p, 2, 3);
        // Only red, green and blue are compared, because the alpha of this pixel differs between
        // the formats.
        EXPECT_EQ(Px(c.first[0].begin(), c.first[0].begin() + 3), Px(other.begin(), other.begin() + 3))
            << c.name;
    }
}

TEST(PixelsAndFormats, ETC2TAndHAndPlanarModes)
{
    // T mode (red overflows): R1 from bits 60-59 and 57-56 = 13 -> 221, G1 2 -> 34, B1 3 -> 51; second
    // colour (170, 85, 0); distance index (2 << 1) | 1 = 5 -> 32.
    BlockWord t;
    // Red 31 with delta +1 gives 32, outside 0 to 31, and that overflow selects the T mode while
    // bit 33 is set. The red bits then serve twice: 60-59 hold 3 and 57-56 hold 1, so the first
    // red is (3 << 2) | 1 = 13.
    t.Set(59, 5, 31).Set(56, 3, 1).Set(52, 4, 2).Set(48, 4, 3).Set(44, 4, 0xA).Set(40, 4, 5).Set(36, 4, 0);
    t.Set(34, 2, 2).Set(33, 1, 1).Set(32, 1, 1);
    // In T mode index 0 is the first colour alone, and 1, 2 and 3 are the second colour plus the
    // distance, unchanged and minus the distance. For index 3 that is 170 - 32 = 138, with blue
    // clamped at 0.
    t.Index(0, 0, 0).Index(0, 1, 1).Index(0, 2, 2).Index(0, 3, 3);
    std::vector<uint8_t> p = DecodeBlock(kTexFormatETC2_RGB, t.Bytes());
    EXPECT_EQ((Px{221, 34, 51, 255}), PixelOf(p, 0, 0));
    EXPECT_EQ((Px{202, 117, 32, 255}), PixelOf(p, 0, 1));
    EXPECT_EQ((Px{170, 85, 0, 255}), PixelOf(p, 0, 2));
    EXPECT_EQ((Px{138, 53, 0, 255}), PixelOf(p, 0, 3));

    // H mode (green overflows): colours (6, 5, 10) -> (102, 85, 170) and (12, 3, 9) -> (204, 51, 153);
    // the first is the smaller, so the distance index is (1 << 2) | (1 << 1) | 0 = 6 -> 41.
    BlockWord h;
    // Green 31 + 1 overflows here, while red must stay in range (6 + 2 = 8), because red is tested
    // first. The first colour is scattered: green 5 comes from bits 58-56 and 52, blue 10 from bit
    // 51 and bits 49-47.
    h.Set(63, 1, 0).Set(59, 4, 6).Set(56, 3, 2).Set(51, 5, 31).Set(48, 3, 1).Set(47, 1, 0);
    h.Set(43, 4, 0xC).Set(39, 4, 3).Set(35, 4, 9).Set(34, 1, 1).Set(33, 1, 1).Set(32, 1, 1);
    // In H mode each colour serves two indices: 0 and 1 are the first colour plus and minus the
    // distance, 2 and 3 the second. Red gives 102 + 41 = 143, 61, 245 and 163.
    h.Index(1, 0, 0).Index(1, 1, 1).Index(1, 2, 2).Index(1, 3, 3);
    p = DecodeBlock(kTexFormatETC2_RGB, h.Bytes());
    EXPECT_EQ((Px{143, 126, 211, 255}), PixelOf(p, 1, 0));
    EXPECT_EQ((Px{61, 44, 129, 255}), PixelOf(p, 1, 1));
    EXPECT_EQ((Px{245, 92, 194, 255}), PixelOf(p, 1, 2));
    EXPECT_EQ((Px{163, 10, 112, 255}), PixelOf(p, 1, 3));

    // Planar (blue overflows): O = (130, 64, 105), H = (255, 0, 255), V = (0, 255, 0).
    BlockWord planar;
    // Red and green must not overflow, so bits 63 and 55 are 0 and the sums stay at 8. Blue 31 + 1
    // does, and selects planar. The origin's blue is split over bits 48, 44-43 and 41-39: 0, 3 and
    // 2 make 26, which widens to 105.
    planar.Set(63, 1, 0).Set(57, 6, 32).Set(56, 1, 0).Set(55, 1, 0).Set(49, 6, 32).Set(48, 1, 0);
    // H's red goes around bit 33, which must remain 1: five bits start at 34 and the last one is
    // bit 32. Together they are 63, which widens to 255.
    planar.Set(43, 5, 31).Set(40, 3, 1).Set(39, 1, 0).Set(34, 5, 31).Set(33, 1, 1).Set(32, 1, 1);
    planar.Set(25, 7, 0).Set(19, 6, 63).Set(13, 6, 0).Set(6, 7, 127).Set(0, 6, 0);
    p = DecodeBlock(kTexFormatETC2_RGB, planar.Bytes());
    EXPECT_EQ((Px{130, 64, 105, 255}), PixelOf(p, 0, 0));
    // Each channel is (x * (H - O) + y * (V - O) + 4 * O + 2) >> 2, clamped to a byte. For red at
    // x 3, y 0 that is (375 + 520 + 2) >> 2 = 224.
    EXPECT_EQ((Px{224, 16, 218, 255}), PixelOf(p, 3, 0));
    EXPECT_EQ((Px{33, 207, 26, 255}), PixelOf(p, 0, 3));
    EXPECT_EQ((Px{126, 159, 139, 255}), PixelOf(p, 3, 3));
}

TEST(PixelsAndFormats, ETC2PunchThroughAndEACAlpha)
{
    // Opaque bit 0: index 2 is transparent black, index 0 gets no modifier, 1 and 3 the table's +-8.
    BlockWord punch;
    // In this format bit 33 no longer chooses between the individual and differential modes; it is
    // the opaque flag, and the base colours are differential either way. The deltas are 0, so both
    // sub-blocks have 16, widened to 132.
    punch.Set(59, 5, 16).Set(51, 5, 16).Set(43, 5, 16).Set(33, 1, 0);
    punch.Index(0, 0, 0).Index(1, 0, 1).Index(2, 0, 2).Index(3, 0, 3);
    std::vector<uint8_t> p = DecodeBlock(kTexFormatETC2_RGBA1, punch.Bytes());
    EXPECT_EQ((Px{132, 132, 132, 255}), PixelOf(p, 0, 0));
    EXPECT_EQ((Px{140, 140, 140, 255}), PixelOf(p, 1, 0));
    EXPECT_EQ((Px{0, 0, 0, 0}), PixelOf(p, 2, 0));
    EXPECT_EQ((Px{124, 124, 124, 255}), PixelOf(p, 3, 0));
    // The opaque bit set: ordinary differential decoding (index 2 is -2).
    punch.Set(33, 1, 1);
    // The block is otherwise unchanged, so the same index 2 that was transparent now gives 132 - 2
    // = 130 with full alpha.
    p = DecodeBlock(kTexFormatETC2_RGBA1, punch.Bytes());
    EXPECT_EQ((Px{130, 130, 130, 255}), PixelOf(p, 2, 0));

    // EAC: multiplier 0 gives the base everywhere; row 13 {-1, -2, -3, -10, 0, 1, 2, 9} with multiplier 2.
    BlockWord colour;
    colour.Set(59, 5, 16).Set(51, 5, 16).Set(43, 5, 16).Set(33, 1, 1);
    BlockWord flat;
    // The index bits hold an arbitrary mixed pattern, so an equal alpha in all pixels can only
    // come from the zero multiplier.
    flat.Set(56, 8, 100).Set(52, 4, 0).Set(48, 4, 5).Set(0, 48, 0x123456789ABCull);
    std::vector<uint8_t> block = flat.Bytes();
    // An RGBA8 block is 16 bytes, the alpha word first and the colour word after it. Swapping the
    // two appends would decode each as the other.
    colour.AppendTo(block);
    p = DecodeBlock(kTexFormatETC2_RGBA8, block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(100, p[i * 4 + 3]);
    EXPECT_EQ((Px{134, 134, 134, 100}), PixelOf(p, 0, 0));
    BlockWord eac;
    // Alpha indices take 3 bits each from bit 47 downwards, and pixels run down the columns: pixel
    // 0 is at bit 45, pixel 1 at bit 42 and pixel 15 at bit 0.
    eac.Set(56, 8, 128).Set(52, 4, 2).Set(48, 4, 13).Set(45, 3, 3).Set(42, 3, 7).Set(0, 3, 0);
    block = eac.Bytes();
    colour.AppendTo(block);
    p = DecodeBlock(kTexFormatETC2_RGBA8, block);
    EXPECT_EQ(108, PixelOf(p, 0, 0)[3]); // pixel 0: 128 - 10 x 2
    EXPECT_EQ(146, PixelOf(p, 0, 1)[3]); // pixel 1 (x 0, y 1): 128 + 9 x 2
    EXPECT_EQ(126, PixelOf(p, 3, 3)[3]); // index 0: 128 - 1 x 2
    uint8_t alpha[16];
    // The block decoder returns alphas in the block's own column order. alpha[1] is therefore the
    // pixel at x 0, y 1, the same 146 that the full image shows one row down.
    DecodeEACAlphaBlock(eac.Bytes().data(), alpha);
    EXPECT_EQ(108, alpha[0]);
    EXPECT_EQ(146, alpha[1]);
}

TEST(PixelsAndFormats, ETCImageOfSixBySixKeepsItsGuards)
{
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
    {
        BlockWord w;
        // Both halves share one colour, with red 0, 4, 8 and 12 telling the four blocks apart.
        // Index 0 of table row 0 adds 2, so block 3 has red 12 * 17 + 2 = 206, and green is
        // clamped at 255.
        w.Set(60, 4, (uint64_t)(i * 4)).Set(56, 4, (uint64_t)(i * 4)).Set(52, 4, 15).Set(48, 4, 15);
        w.AppendTo(blocks);
    }
    // Two by two blocks cover 8 x 8 pixels, but the buffer holds only 6 x 6. The decoder must cut
    // the right and bottom blocks, or the guard zone behind the buffer changes.
    GuardedBuffer out(6 * 6 * 4);
    ASSERT_TRUE(DecompressToRGBA32(kTexFormatETC_RGB4, 6, 6, blocks.data(), blocks.size(), 6, 6, out.data()));
    EXPECT_TRUE(out.GuardsIntact());
    // Every one of the 36 pixels was written: block 3 is the bottom-right one.
    EXPECT_EQ((Px{2, 255, 2, 255}), (Px(out.data(), out.data() + 4)));
    const uint8_t* last = out.data() + (5 * 6 + 5) * 4;
    EXPECT_EQ((Px{206, 255, 2, 255}), (Px(last, last + 4)));
    // The buffer starts out filled with 0x5A, so an alpha of 255 proves that the pixel was
    // written.
    for (size_t i = 3; i < out.size(); i += 4)
        EXPECT_EQ(255, out.data()[i]);
}

TEST(PixelsAndFormats, ASTCBlocksDecodeAsTheCodecDoes)
{
    // 12 is not a multiple of the 5-pixel block, so the last row and column of blocks are cut to 2
    // pixels. Three blocks a side at 16 bytes each make the 144 bytes reserved below.
    const int w = 12, h = 12;
    std::vector<uint8_t> picture(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &picture[(y * w + x) * 4];
            p[0] = (uint8_t)(x * 21);
            p[1] = (uint8_t)(y * 21);
            p[2] = (uint8_t)((x * y) & 0xFF);
            p[3] = (uint8_t)(255 - x * 10);
        }
    astcenc_config config;
    ASSERT_EQ(ASTCENC_SUCCESS, astcenc_config_init(ASTCENC_PRF_LDR, 5, 5, 1, ASTCENC_PRE_FAST, 0, &config));
    astcenc_context* context = nullptr;
    ASSERT_EQ(ASTCENC_SUCCESS, astcenc_context_alloc(&config, 1, &context));
    void* slices[1] = {picture.data()};
    astcenc_image image{(unsigned)w, (unsigned)h, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> blocks(3 * 3 * 16);
    ASSERT_EQ(ASTCENC_SUCCESS,
              astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0));
    // The compression is lossy, so the original picture cannot serve as the expected result. The
    // codec's own decoding of the same blocks does.
    std::vector<uint8_t> reference(w * h * 4);
    void* referenceSlices[1] = {reference.data()};
    astcenc_image referenceImage{(unsigned)w, (unsigned)h, 1, ASTCENC_TYPE_U8, referenceSlices};
    ASSERT_EQ(ASTCENC_SUCCESS,
              astcenc_decompress_image(context, blocks.data(), blocks.size(), &referenceImage, &swizzle, 0));
    astcenc_context_free(context);

    EXPECT_EQ(blocks.size(), CalculateImageSize(w, h, kTexFormatASTC_RGBA_5x5));
    // Both formats are expected to give the reference unchanged, so the RGB variant too returns
    // the alpha stored in the blocks and does not force 255.
    for (int32_t format : {kTexFormatASTC_RGB_5x5, kTexFormatASTC_RGBA_5x5})
    {
        GuardedBuffer out(w * h * 4);
        ASSERT_TRUE(DecompressToRGBA32(format, w, h, blocks.data(), blocks.size(), w, h, out.data()));
        EXPECT_EQ(reference, Px(out.data(), out.data() + out.size()));
        EXPECT_TRUE(out.GuardsIntact());
    }
    // A narrower destination gets the rows cut to its width instead of overrun.
    GuardedBuffer narrow(8 * 12 * 4);
    ASSERT_TRUE(DecompressToRGBA32(kTexFormatASTC_RGBA_5x5, w, h, blocks.data(), blocks.size(), 8, 12,
                                   narrow.data()));
    EXPECT_TRUE(narrow.GuardsIntact());
    // The last row is compared because it depends on every stride before it: row 11 starts at 8 *
    // 4 * 11 in the narrow buffer but at 12 * 4 * 11 in the reference.
    EXPECT_EQ(0, std::memcmp(narrow.data() + 8 * 4 * 11, reference.data() + 12 * 4 * 11, 8 * 4));
    // Rectangle reads of the decoded level agree with the codec.
    ColorRGBA32 texels[4];
    // The 2 x 2 rectangle at (4, 9) lies across the corner of four 5 x 5 blocks, so each texel
    // comes from a different block. Texels are returned row by row: the first is (4, 9) and the
    // last (5, 10).
    ASSERT_TRUE(
        GetImagePixels32(blocks.data(), blocks.size(), w, h, kTexFormatASTC_RGBA_5x5, 4, 9, 2, 2, texels));
    EXPECT_EQ(reference[(9 * w + 4) * 4 + 0], texels[0].r);
    EXPECT_EQ(reference[(10 * w + 5) * 4 + 3], texels[3].a);
}

TEST(PixelsAndFormats, PVRTCLevelAtMinimumDecompressionSize)
{
    // Four equal blocks: opaque low colour (31, 0, 15 -> 31) and high colour (0, 31, 31), modulation 0.
    const uint32_t colour = (0x83FFu << 16) | 0xFC1Eu;
    std::vector<uint8_t> level;
    // Appends one 8-byte block, the modulation word before the colour word, each low byte first.
    auto addBlock = [&](uint32_t modulation, uint32_t colourWord)
    {
        for (uint32_t v : {modulation, colourWord})
            for (int i = 0; i < 4; ++i)
                level.push_back((uint8_t)(v >> (8 * i)));
    };
    for (int i = 0; i < 4; ++i)
        addBlock(0, colour);
    // A 4 x 4 level already occupies the minimum of 2 x 2 blocks, 32 bytes. That is the size of an
    // 8 x 8 level, so the same data can be decoded at the minimum size of 8.
    ASSERT_EQ(CalculateImageSize(4, 4, kTexFormatPVRTC_RGBA4), level.size());
    EXPECT_EQ(8, GetMinimumDecompressionSize(kTexFormatPVRTC_RGBA4));
    GuardedBuffer out(8 * 8 * 4);
    ASSERT_TRUE(
        DecompressToRGBA32(kTexFormatPVRTC_RGBA4, 8, 8, level.data(), level.size(), 8, 8, out.data()));
    EXPECT_TRUE(out.GuardsIntact());
    // PVRTC blends the colours of neighbouring blocks. With four equal blocks the blend is
    // constant, and modulation 0 picks the low colour in each pixel.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ((Px{255, 0, 255, 255}), (Px(out.data() + i * 4, out.data() + i * 4 + 4))) << i;
    // Punch-through blocks with modulation 2 everywhere: half way between the colours, alpha 0.
    level.clear();
    // 0xAAAAAAAA repeats the bits 10, which is modulation 2 for every pixel, and setting the
    // lowest colour bit switches the block to the punch-through mode. Red and green then become
    // 255 / 2 = 127.
    for (int i = 0; i < 4; ++i)
        addBlock(0xAAAAAAAAu, colour | 1u);
    ASSERT_TRUE(
        DecompressToRGBA32(kTexFormatPVRTC_RGBA4, 8, 8, level.data(), level.size(), 8, 8, out.data()));
    // Bytes 36 to 39 are pixel 9, which is (1, 1) in a picture 8 pixels wide.
    EXPECT_EQ((Px{127, 127, 255, 0}), (Px(out.data() + 36, out.data() + 40)));
    // A height of 0 writes nothing and succeeds; a side that is not a power of two is refused.
    GuardedBuffer untouched(8 * 8 * 4);
    EXPECT_TRUE(
        DecompressToRGBA32(kTexFormatPVRTC_RGBA4, 8, 0, level.data(), level.size(), 8, 8, untouched.data()));
    // The size passed is larger than the vector really is, so that the refusal cannot come from
    // too little data. It has to be decided from the width before a block is read.
    EXPECT_FALSE(
        DecompressToRGBA32(kTexFormatPVRTC_RGBA4, 12, 8, level.data(), 1024, 8, 8, untouched.data()));
    EXPECT_TRUE(untouched.Untouched());
}

TEST(PixelsAndFormats, ShortAndUndecodableDataIsRefused)
{
    // 31 bytes is one short of the 32 that four 8-byte blocks need, so the 8-byte formats are
    // tested right at their limit. Where a single 16-byte block is wanted, 15 is passed instead.
    std::vector<uint8_t> blocks(31, 0);
    GuardedBuffer out(8 * 8 * 4);
    // 8 x 8 ETC needs four 8-byte blocks; ASTC 4 x 4 of 8 x 8 needs 64 bytes.
    EXPECT_FALSE(
        DecompressToRGBA32(kTexFormatETC_RGB4, 8, 8, blocks.data(), blocks.size(), 8, 8, out.data()));
    EXPECT_FALSE(DecompressToRGBA32(kTexFormatETC2_RGBA8, 4, 4, blocks.data(), 15, 8, 8, out.data()));
    EXPECT_FALSE(
        DecompressToRGBA32(kTexFormatASTC_RGB_4x4, 8, 8, blocks.data(), blocks.size(), 8, 8, out.data()));
    EXPECT_FALSE(
        DecompressToRGBA32(kTexFormatPVRTC_RGB2, 16, 8, blocks.data(), blocks.size(), 16, 8, out.data()));
    // DXT needs 8 or 16 bytes per block; ATC, EAC and crunched data have no software decoder here.
    EXPECT_FALSE(DecompressToRGBA32(10, 8, 8, blocks.data(), blocks.size(), 8, 8, out.data()));
    EXPECT_FALSE(DecompressToRGBA32(12, 4, 4, blocks.data(), 15, 4, 4, out.data()));
    // 31 bytes are enough for one 4 x 4 block of 16 bytes, so these calls fail because of the
    // format and not the length.
    for (int32_t format : {28, 35, 41, 43, 60})
        EXPECT_FALSE(DecompressToRGBA32(format, 4, 4, blocks.data(), blocks.size(), 4, 4, out.data()))
            << format;
    // One buffer serves all the refused calls, so this single check covers each of them: a refusal
    // must come before the first write.
    EXPECT_TRUE(out.Untouched());
    ColorRGBAf colours[4];
    // Reading a rectangle obeys the same rule: the 2 x 2 corner lies in the first block, which is
    // present, but the level as a whole is too short and the read fails.
    EXPECT_FALSE(GetImagePixels(blocks.data(), blocks.size(), 8, 8, kTexFormatETC_RGB4, 0, 0, 2, 2, colours));
}

// ---- Decoded images through resize and mips ----

std::vector<uint8_t> DecodedETCImage()
{
    std::vector<uint8_t> blocks;
    // Blocks are stored row by row: red and green on top, blue and grey below.
    const uint64_t colours[4][3] = {{15, 0, 0}, {0, 15, 0}, {0, 0, 15}, {8, 8, 8}};
    for (const auto& c : colours)
    {
        BlockWord w;
        w.Set(60, 4, c[0])
            .Set(56, 4, c[0])
            .Set(52, 4, c[1])
            .Set(48, 4, c[1])
            .Set(44, 4, c[2])
            .Set(40, 4, c[2]);
        // Two texels differ from the rest of their block, so averages have something to round. The
        // other texels get +2, (1, 1) gets +8 and (2, 2) gets -8. In the red block that makes
        // (255, 2, 2), (255, 8, 8) and (247, 0, 0).
        w.Index(1, 1, 1).Index(2, 2, 3);
        w.AppendTo(blocks);
    }
    std::vector<uint8_t> pixels(8 * 8 * 4);
    EXPECT_TRUE(
        DecompressToRGBA32(kTexFormatETC_RGB4, 8, 8, blocks.data(), blocks.size(), 8, 8, pixels.data()));
    return pixels;
}

TEST(PixelsAndFormats, DecodedImagesGetBilinearMipChains)
{
    const std::vector<uint8_t> level0 = DecodedETCImage();
    // The chain holds 8 x 8, 4 x 4, 2 x 2 and 1 x 1 pixels one after the other: 256 + 64 + 16 + 4
    // = 340 bytes. Level 0 must be in place before the generator runs, since it fills in the rest
    // from there.
    std::vector<uint8_t> chain(CalculateFullMipChainSize(8, 8, kTexFormatRGBA32));
    std::memcpy(chain.data(), level0.data(), level0.size());
    GenerateMipMaps(chain.data(), 8, 8, 1, kTexFormatRGBA32);
    // Halving takes the 2 x 2 average, truncated after the horizontal and after the vertical pass.
    const uint8_t* previous = chain.data();
    int size = 8;
    for (int level = 1; level < 4; ++level)
    {
        const int next = size / 2;
        // Levels follow each other without padding, so the next one starts where the previous one
        // ends.
        const uint8_t* current = previous + size * size * 4;
        for (int y = 0; y < next; ++y)
            for (int x = 0; x < next; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // The lambda reads previous and size by reference, so it must be used before
                    // both move on at the end of the level.
                    auto at = [&](int px, int py) { return (int)previous[(py * size + px) * 4 + c]; };
                    // Truncating twice can differ from one average of four: 0, 1 over 1, 2 gives 0
                    // and 1, then 0, while 4 / 4 would be 1. In the red block, green 2, 2 over 2,
                    // 8 gives 2 and 5, then 3.
                    const int top = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) >> 1;
                    const int bottom = (at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 1;
                    EXPECT_EQ((top + bottom) >> 1, current[(y * next + x) * 4 + c])
                        << level << " " << x << "," << y;
                }
        // Each level is checked against the generated level above it, so an error in one level is
        // reported there and is not carried on into the expected values of the next.
        previous = current;
        size = next;
    }
}

TEST(PixelsAndFormats, DecodedImagesResizeFiltered)
{
    const std::vector<uint8_t> pixels = DecodedETCImage();
    // The row length of 32 bytes is 8 pixels of 4 bytes.
    const ImageView decoded(8, 8, 32, kTexFormatRGBA32, pixels.data());
    Image half(4, 4, kTexFormatRGBA32);
    std::memset(half.GetData(), 0xCC, 64);
    BlitFrom(half, decoded, kBlitFiltered);
    // The top-left block is red with two modified texels: its quarter stays red-dominant and opaque.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const uint8_t* p = half.data + (y * 4 + x) * 4;
            // The source texels of this quarter have red from 247 to 255 and green of at most 8,
            // so the bounds leave room for the filter. They fail if another block's colour or the
            // 0xCC fill gets in.
            EXPECT_GT(p[0], 150) << x << "," << y;
            EXPECT_LT(p[1], 100) << x << "," << y;
            EXPECT_EQ(255, p[3]);
        }
    // A uniform decoded picture stays uniform at every size, in the working format and through a conversion.
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
        BlockWord()
            .Set(60, 4, 9)
            .Set(56, 4, 9)
            .Set(52, 4, 3)
            .Set(48, 4, 3)
            .Set(44, 4, 12)
            .Set(40, 4, 12)
            .AppendTo(blocks);
    // Index 0 adds 2 to each widened nibble: 9, 3 and 12 become 153, 51 and 204, then 155, 53 and
    // 206, the values expected at the end.
    std::vector<uint8_t> flat(8 * 8 * 4);
    ASSERT_TRUE(
        DecompressToRGBA32(kTexFormatETC_RGB4, 8, 8, blocks.data(), blocks.size(), 8, 8, flat.data()));
    const ImageView flatView(8, 8, 32, kTexFormatRGBA32, flat.data());
    // 13 x 5 from 8 x 8 enlarges one axis and shrinks the other in the same blit. The loop below
    // steps 3 bytes per pixel across row ends, which relies on RGB24 rows without padding (13 * 3
    // = 39 bytes).
    Image larger(13, 5, kTexFormatRGB24);
    BlitFrom(larger, flatView, kBlitFiltered);
    for (int i = 0; i < 13 * 5; ++i)
        EXPECT_EQ((Px{155, 53, 206}), (Px(larger.data + i * 3, larger.data + i * 3 + 3))) << i;
}

// ---- Texture settings and uploads on the recording device ----

class PixelsTextureDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global and the tests change them. This copy is taken before a test
        // starts, so that TearDown can put the old values back.
        m_Caps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture and is destroyed with it, so the global pointer
        // must be cleared first.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_Caps;
    }
    // GoogleTest builds a new fixture for each test, so the recorded lists start empty and the
    // tests can count from zero.
    pixels_test::RecordingTextureDevice m_Device;
    GraphicsCaps m_Caps;
};

TEST_F(PixelsTextureDevice, PixelsAndFormats_NonPowerOfTwoSamplesWithClamp)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasNonPowerOfTwoTextures = false;
    caps.npotRenderTextureLevel = 1;
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    ASSERT_NE(nullptr, texture);
    texture->Reset();
    // Wrap mode 0 is repeat and 1 is clamp. The texture keeps asking for repeat throughout; only
    // what is sent to the device changes.
    texture->GetSettings().m_WrapMode = 0;
    RenderTextureDesc desc;
    desc.width = 100;
    desc.height = 60;
    texture->SetDesc(desc);
    texture->ApplySettings();
    // Exactly one call means that SetDesc alone sends no sampler settings. They reach the device
    // through ApplySettings.
    ASSERT_EQ(1u, m_Device.params_.size());
    EXPECT_EQ(texture->GetTextureID().m_ID, m_Device.params_[0].texture);
    EXPECT_EQ(1, m_Device.params_[0].params.wrapU);
    EXPECT_EQ(1, m_Device.params_[0].params.wrapV);
    // A power-of-two size keeps repeat; so does full support.
    desc.width = 64;
    desc.height = 64;
    texture->SetDesc(desc);
    texture->ApplySettings();
    EXPECT_EQ(0, m_Device.params_.back().params.wrapU);
    // 100 x 64 again has a side that is not a power of two, so repeat can now come only from the
    // capability switched on below.
    desc.width = 100;
    texture->SetDesc(desc);
    caps.hasNonPowerOfTwoTextures = true;
    texture->ApplySettings();
    EXPECT_EQ(0, m_Device.params_.back().params.wrapU);
    // Setting the wrap mode it already has does not reach the device.
    const size_t calls = m_Device.params_.size();
    texture->SetWrapMode(0);
    EXPECT_EQ(calls, m_Device.params_.size());
    // The texture is deleted while the recording device is still installed; TearDown removes the
    // device afterwards.
    Object::DeleteInstance(texture);
}

TEST_F(PixelsTextureDevice, PixelsAndFormats_MasterLimitKeepsEightPixelsASide)
{
    // The seven levels run 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1: 4096 + 1024 +
    // 256 + 64 + 16 + 8 + 4 = 5468 bytes.
    const uint64_t chain = CalculateMipChainSize(64, 16, kTexFormatRGBA32, 7);
    std::vector<uint8_t> data(chain + 4, 0x11);
    const TextureID id = m_Device.CreateTextureID();
    // A limit of 2 would leave 16 >> 2 = 4 rows: only one level is skipped.
    EXPECT_EQ(1,
              UploadTexture2DData(id, data.data(), chain, 64, 16, kTexFormatRGBA32, 7, 0, 0, 0, 2, m_Device));
    ASSERT_EQ(1u, m_Device.uploads.size());
    // This refers to an element inside the recorded vector. It must be read before the next
    // upload, which can make the vector move its elements.
    const auto& upload = m_Device.uploads[0];
    EXPECT_EQ(32, upload.width);
    EXPECT_EQ(8, upload.height);
    EXPECT_EQ(6, upload.mipCount);
    // Skipping a level only moves the start of the data past its 64 * 16 * 4 = 4096 bytes. The
    // pointer itself is compared, so a copy of the remaining levels would fail, and 5468 - 4096 =
    // 1372 bytes are left.
    EXPECT_EQ(data.data() + 64 * 16 * 4, upload.data);
    EXPECT_EQ(chain - 64 * 16 * 4, upload.bytes.size());
    // Too large at every level: the 1 x 1 placeholder.
    GetGraphicsCaps().maxTextureSize = 16;
    EXPECT_EQ(0, UploadTexture2DData(id, data.data(), CalculateImageSize(64, 16, 4), 64, 16, kTexFormatRGBA32,
                                     1, 0, 0, 0, 0, m_Device));
    const auto& placeholder = m_Device.uploads.back();
    EXPECT_EQ(1, placeholder.width);
    EXPECT_EQ(1, placeholder.height);
    EXPECT_EQ(kTexFormatARGB32, placeholder.format);
    // In ARGB32 byte order this is alpha 255, red 128, green 128 and blue 255.
    EXPECT_EQ((Px{0xFF, 0x80, 0x80, 0xFF}), placeholder.bytes);
}
} // namespace

namespace
{
// Starting inputs of the texture_decode fuzz target: header (format index, width - 1, height - 1,
// rectangle) and a level. Each must decode; with TORVO_TEXTURE_DECODE_CORPUS set they are written there.
struct CorpusInput
{
    const char* name;
    // A separate number from the engine format beside it: this one goes into the header of the
    // written file, while format is what the test itself decodes with. The two must name the same
    // format in every row.
    uint8_t formatIndex;
    int32_t format, width, height;
    std::vector<uint8_t> level;
};

// Compresses a generated w x h picture with square blocks of the given edge and returns the raw
// blocks, without any file header.
std::vector<uint8_t> ASTCLevel(int32_t edge, int32_t w, int32_t h)
{
    std::vector<uint8_t> picture((size_t)w * h * 4);
    // The pattern depends only on the position and wraps at 256, so every run starts from the same
    // picture.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = (uint8_t)(i * 37 + (i >> 5) * 11);
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, (unsigned)edge, (unsigned)edge, 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slices[1] = {picture.data()};
    astcenc_image image{(unsigned)w, (unsigned)h, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Block counts round up on each axis: 13 x 7 with edge 12 needs 2 x 1 blocks, which is 32
    // bytes.
    std::vector<uint8_t> blocks((size_t)((w + edge - 1) / edge) * ((h + edge - 1) / edge) * 16);
    astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0);
    astcenc_context_free(context);
    return blocks;
}

TEST(TextureDecodeCorpus, InputsDecode)
{
    BlockWord individual, t, h, planar, punch, eac;
    // Fields that are not set stay 0. Bit 33 is therefore clear here, which makes this the
    // individual mode.
    individual.Set(60, 4, 8).Set(56, 4, 1).Set(52, 4, 4).Set(48, 4, 2).Set(34, 3, 7).Index(3, 0, 3).Index(
        2, 1, 1);
    // Red 31 + 1 overflows and selects T. In the two words below green and blue overflow in the
    // same way for H and planar, so together the four blocks take four different paths through the
    // ETC2 decoder.
    t.Set(59, 5, 31).Set(56, 3, 1).Set(52, 4, 2).Set(44, 4, 0xA).Set(34, 2, 2).Set(33, 1, 1).Index(0, 1, 1);
    h.Set(59, 4, 6).Set(56, 3, 2).Set(51, 5, 31).Set(48, 3, 1).Set(43, 4, 0xC).Set(33, 1, 1).Index(1, 2, 2);
    planar.Set(57, 6, 32).Set(49, 6, 32).Set(43, 5, 31).Set(40, 3, 1).Set(33, 1, 1).Set(19, 6, 63);
    punch.Set(59, 5, 16).Set(51, 5, 16).Set(43, 5, 16).Index(2, 0, 2).Index(1, 1, 1);
    eac.Set(56, 8, 128).Set(52, 4, 2).Set(48, 4, 13).Set(45, 3, 3).Set(42, 3, 7);
    std::vector<uint8_t> etc, rgba1, rgba8, pvrtc4, pvrtc2;
    for (const BlockWord* w : {&individual, &t, &h, &planar})
        w->AppendTo(etc);
    // Four blocks cover 8 x 8 pixels, and also 6 x 6 with the edges cut. Each RGBA8 block is the
    // alpha word followed by a colour word, planar for even blocks and H for odd ones.
    for (int i = 0; i < 4; ++i)
    {
        punch.AppendTo(rgba1);
        eac.AppendTo(rgba8);
        (i & 1 ? h : planar).AppendTo(rgba8);
    }
    for (int i = 0; i < 4; ++i)
        for (uint32_t v : {0xAAAA5555u * (uint32_t)(i + 1), (0x83FFu << 16) | 0xFC1Eu | (uint32_t)(i & 1)})
            for (int b = 0; b < 4; ++b)
            {
                // Odd blocks have the lowest colour bit set, so both modulation modes occur within
                // one level. The multiplied modulation word wraps at 32 bits, which is well
                // defined for unsigned values.
                pvrtc4.push_back((uint8_t)(v >> (8 * b)));
                // The multiplication binds before the exclusive or, so block 0 is the same in both
                // levels and later blocks have a few bits flipped in both words. Four blocks are
                // 32 bytes, which fits 8 x 8 at 4 bits a pixel as well as 16 x 8 at 2 bits.
                pvrtc2.push_back((uint8_t)((v ^ 0x00100001u * (uint32_t)i) >> (8 * b)));
            }
    const std::vector<CorpusInput> inputs = {
        {"etc1_modes_8x8", 4, kTexFormatETC_RGB4, 8, 8, etc},
        {"etc2_modes_8x8", 5, kTexFormatETC2_RGB, 8, 8, etc},
        {"etc2_punch_6x6", 6, kTexFormatETC2_RGBA1, 6, 6, rgba1},
        {"etc2_eac_8x8", 7, kTexFormatETC2_RGBA8, 8, 8, rgba8},
        {"pvrtc4_8x8", 3, kTexFormatPVRTC_RGBA4, 8, 8, pvrtc4},
        {"pvrtc2_16x8", 1, kTexFormatPVRTC_RGBA2, 16, 8, pvrtc2},
        {"astc5_12x12", 9, kTexFormatASTC_RGB_5x5, 12, 12, ASTCLevel(5, 12, 12)},
        {"astc4_8x8", 14, kTexFormatASTC_RGBA_4x4, 8, 8, ASTCLevel(4, 8, 8)},
        {"astc12_13x7", 19, kTexFormatASTC_RGBA_12x12, 13, 7, ASTCLevel(12, 13, 7)},
    };
    // Without the variable the test only decodes the inputs and writes no files.
    const char* folder = std::getenv("TORVO_TEXTURE_DECODE_CORPUS");
    for (const CorpusInput& input : inputs)
    {
        std::vector<uint8_t> out((size_t)input.width * input.height * 4);
        EXPECT_TRUE(DecompressToRGBA32(input.format, input.width, input.height, input.level.data(),
                                       input.level.size(), input.width, input.height, out.data()))
            << input.name;
        if (folder == nullptr)
            continue;
        // Nine header bytes: the format index, width - 1 and height - 1 as 16-bit values with the
        // low byte first, then four bytes for the rectangle. A width of 13 is stored as 12, 0. The
        // order must match what the fuzz target reads.
        std::vector<uint8_t> bytes = {input.formatIndex,
                                      (uint8_t)(input.width - 1),
                                      (uint8_t)((input.width - 1) >> 8),
                                      (uint8_t)(input.height - 1),
                                      (uint8_t)((input.height - 1) >> 8),
                                      2,
                                      3,
                                      4,
                                      4};
        // The level follows the header directly and no length is stored, so it runs to the end of
        // the file.
        bytes.insert(bytes.end(), input.level.begin(), input.level.end());
        const std::string path = std::string(folder) + "/" + input.name;
        // Binary mode keeps the bytes unchanged on every platform, and an existing file of that
        // name is replaced. The folder must already exist, because fopen does not create it; if
        // the open fails, the test stops at this input.
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}
} // namespace
