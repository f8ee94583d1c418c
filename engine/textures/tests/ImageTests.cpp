// Images and views: validity, storage, reformatting, sub-views, clearing, flipping, format facts, and the
// whole-image operations (filtered resize rules, 3D mips, padding, padded compressed copies, normal maps).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/textures/Image.h"

namespace
{
// A view reports whether its description was accepted solely through its data pointer, so callers
// test data for null instead of checking size and format again.
TEST(TextureImage, ViewsHoldDataOnlyWhenValid)
{
    uint8_t bytes[64] = {};
    struct Case
    {
        int32_t width, height, format;
        bool valid;
    };
    // A zero width, a negative height and formats 0, 9, 10 and 22 must all give null. Formats 1000
    // and 23 pass, so a non-null view is no proof of a known format: IsValidTextureFormat rejects
    // 23 in FormatFacts.
    const Case cases[] = {{0, 4, 4, false},   {4, -1, 4, false}, {4, 4, 0, false},
                          {4, 4, 9, false},   {4, 4, 22, false}, {4, 4, 10, false},
                          {4, 4, 1000, true}, {4, 4, 23, true},  {1, 1, 21, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, ImageView(c.width, c.height, 16, c.format, bytes).data != nullptr)
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureImage, StorageRowsAndZeroTail)
{
    // Four RGB24 pixels take 4 * 3 = 12 bytes, with no rounding of the row up to 16.
    Image rgb(4, 4, kTexFormatRGB24);
    EXPECT_EQ(12, rgb.rowBytes);
    ASSERT_NE(nullptr, rgb.data);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(rgb.data) % 16);
    // The pixels end at byte 4 * 12 = 48. The 16 bytes behind them belong to the allocation and
    // must be readable and zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, rgb.data[48 + i]);
    EXPECT_EQ(64, Image(4, 4, kTexFormatARGBFloat).rowBytes);
    Image empty;
    EXPECT_EQ(nullptr, empty.data);
    EXPECT_EQ(0, empty.width);

    Image image(8, 8, kTexFormatRGBA32);
    const uint8_t* buffer = image.data;
    // With false as the last argument a smaller image keeps its allocation: 256 bytes shrink to
    // 64, the address stays, and only the layout changes. Pointers taken before such a call remain
    // usable.
    image.Reformat(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(buffer, image.data);
    EXPECT_EQ(16, image.rowBytes);
    Image exact(8, 8, kTexFormatRGBA32);
    // With true only a valid buffer and the new row size are required; the address is deliberately
    // not compared.
    exact.Reformat(4, 4, kTexFormatRGBA32, true);
    ASSERT_NE(nullptr, exact.data);
    EXPECT_EQ(16, exact.rowBytes);

    // Copying an image onto itself changes nothing; a copy takes size, format and pixels.
    std::memset(image.GetData(), 7, 64);
    image.CopyFrom(image);
    EXPECT_EQ(7, image.data[63]);
    Image copy;
    copy.CopyFrom(image);
    EXPECT_EQ(4, copy.width);
    EXPECT_EQ(0, std::memcmp(copy.data, image.data, 64));
    // Resizing in place through the blitter.
    copy.ResizeTo(2, 2, kTexFormatRGB24, kBlitBilinear);
    // A uniform image stays uniform under averaging, so 7 must survive both the halving and the
    // change to three channels.
    EXPECT_EQ(2, copy.width);
    EXPECT_EQ(6, copy.rowBytes);
    EXPECT_EQ(7, copy.data[0]);
}

TEST(TextureImage, SubViewClipsFromTheClippedStart)
{
    Image image(10, 10, kTexFormatRGBA32);
    // The start is clipped first and the extent is then measured from the clipped start. x = -2
    // becomes 0 and the width stays 3 rather than shrinking to 1, while height 100 is cut to 10 -
    // 1 = 9.
    const ImageView sub = SubView(image, -2, 1, 3, 100);
    EXPECT_EQ(3, sub.width);
    EXPECT_EQ(9, sub.height);
    // Row 1, column 0 lies 1 * 40 bytes in. The sub-view points into the parent's pixels and keeps
    // the parent's row size, so its rows must be stepped by rowBytes, not by width * 4.
    EXPECT_EQ(image.data + 40, sub.data);
    EXPECT_EQ(40, sub.rowBytes);
    const ImageView outside = SubView(image, 12, 0, 3, 3);
    EXPECT_EQ(nullptr, outside.data);
    EXPECT_EQ(0, outside.width);
    const ImageView none = SubView(ImageView(), 0, 0, 1, 1);
    EXPECT_EQ(0, none.format);
}

TEST(TextureImage, BlitAtClipsAndClearMasksChannels)
{
    Image destination(4, 4, kTexFormatAlpha8);
    std::memset(destination.GetData(), 0, 16);
    Image source(2, 2, kTexFormatAlpha8);
    std::memset(source.GetData(), 9, 4);
    // At (3, -1) the 2 x 2 source overlaps the destination in one pixel: its row 1, column 0 lands
    // on row 0, column 3. Index 2 guards the left side and index 7 the row below.
    BlitAt(destination, 3, -1, source);
    EXPECT_EQ(9, destination.data[3]);
    EXPECT_EQ(0, destination.data[2]);
    EXPECT_EQ(0, destination.data[7]);

    Image rgb565(2, 1, kTexFormatRGB565);
    std::memset(rgb565.GetData(), 0x12, 4);
    const uint8_t red[4] = {255, 0, 0, 77};
    // Mask bit 2 selects alpha and bit 1 colour. RGB565 stores no alpha, so this call must leave
    // the filler bytes alone.
    ClearImage(rgb565, red, 2);
    EXPECT_EQ(0x12, rgb565.data[0]);
    ClearImage(rgb565, red, 1);
    // Full red packs to 0xF800, stored low byte first as 00 F8.
    EXPECT_EQ(0x00, rgb565.data[0]);
    EXPECT_EQ(0xF8, rgb565.data[1]);
    Image argb(1, 1, kTexFormatARGB32);
    std::memset(argb.GetData(), 1, 4);
    ClearImage(argb, red, 2);
    // Only alpha is selected, and ARGB32 keeps it in byte 0; the three colour bytes retain their
    // filler value.
    EXPECT_EQ((std::vector<uint8_t>{77, 1, 1, 1}), std::vector<uint8_t>(argb.data, argb.data + 4));
    objects_test::LogCapture log;
    Image floats(1, 1, kTexFormatRFloat);
    // Float formats are reported through the log, which is why the capture has to exist before
    // this call.
    ClearImage(floats, red, 3);
    EXPECT_EQ(1u, log.Count("Clearing float images not supported in player"));
}

TEST(TextureImage, WideRowsConvertAndHalveLikeSinglePixels)
{
    // Rows long enough for the word and shuffle routines, with tails, against the per-pixel rules.
    for (int32_t width : {1, 4, 5, 6, 11, 33})
    {
        Image rgb(width, 2, kTexFormatRGB24);
        // The stepping pattern gives neighbouring bytes different values, so a swapped channel or
        // a shifted pixel shows up.
        for (int32_t i = 0; i < width * 6; ++i)
            rgb.GetData()[i] = (uint8_t)(i * 29 + 7);
        Image argb(width, 2, kTexFormatARGB32);
        Image rgba(width, 2, kTexFormatRGBA32);
        BlitFrom(argb, rgb, kBlitCopy);
        BlitFrom(rgba, rgb, kBlitCopy);
        // One index runs over both rows, which works because rows are packed without gaps, even at
        // odd widths.
        for (int32_t i = 0; i < width * 2; ++i)
        {
            const uint8_t* in = rgb.data + i * 3;
            EXPECT_EQ((std::vector<uint8_t>{255, in[0], in[1], in[2]}),
                      std::vector<uint8_t>(argb.data + i * 4, argb.data + i * 4 + 4))
                << width << " " << i;
            EXPECT_EQ((std::vector<uint8_t>{in[0], in[1], in[2], 255}),
                      std::vector<uint8_t>(rgba.data + i * 4, rgba.data + i * 4 + 4))
                << width << " " << i;
        }
        // Halving 2w x 2 into w x 1 averages 2 x 2 blocks, truncating after each pass.
        Image wide(2 * width, 2, kTexFormatBGRA32);
        for (int32_t i = 0; i < width * 16; ++i)
            wide.GetData()[i] = (uint8_t)(i * 53 + 11);
        Image half(width, 1, kTexFormatBGRA32);
        BlitFrom(half, wide, kBlitBilinear);
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int32_t px, int32_t py)
                { return (int)wide.data[py * wide.rowBytes + px * 4 + c]; };
                // The order of the passes matters, as each drops its fraction. With 0, 1 above 1,
                // 2 the rows give 0 and 1, and then 0, whereas a single division of the sum 4 by 4
                // would give 1.
                const int top = (at(2 * x, 0) + at(2 * x + 1, 0)) >> 1;
                const int bottom = (at(2 * x, 1) + at(2 * x + 1, 1)) >> 1;
                EXPECT_EQ((top + bottom) >> 1, half.data[x * 4 + c]) << width << " " << x;
            }
    }
}

TEST(TextureImage, FlipExchangesRows)
{
    // A single row has no partner to swap with and must come through unchanged.
    Image one(2, 1, kTexFormatRGB24);
    std::memset(one.GetData(), 3, 6);
    FlipImageVertically(one);
    EXPECT_EQ(3, one.data[5]);
    Image three(1, 3, kTexFormatRHalf);
    const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(three.GetData(), rows, 6);
    FlipImageVertically(three);
    // The outer rows trade places, the middle row of an odd height stays, and the two bytes of
    // each pixel keep their order.
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 3, 4, 1, 2}), std::vector<uint8_t>(three.data, three.data + 6));
}

TEST(TextureImage, FormatFacts)
{
    EXPECT_TRUE(IsCompressedTextureFormat(kTexFormatETC2_RGBA8));
    // The ALT formats count as uncompressed here, yet the minimum decompression size of
    // ETC_RGB4_ALT is still 8, so one query can't be inferred from the other.
    EXPECT_FALSE(IsCompressedTextureFormat(kTexFormatETC_RGB4_ALT));
    EXPECT_FALSE(IsCompressedTextureFormat(kTexFormatETC_RGBA8_ALT));
    EXPECT_EQ(8, GetMinimumDecompressionSize(kTexFormatETC_RGB4_ALT));
    EXPECT_EQ(16, GetMinimumDecompressionSize(kTexFormatPVRTC_RGBA2));
    EXPECT_EQ(4, GetMinimumDecompressionSize(kTexFormatEAC_RG));
    EXPECT_EQ(1, GetMinimumDecompressionSize(kTexFormatASTC_RGB_4x4));
    EXPECT_EQ(4, GetTextureFormatBlockAlignment(kTexFormatATC_RGBA8));
    EXPECT_EQ(1, GetTextureFormatBlockAlignment(kTexFormatPVRTC_RGB4));
    EXPECT_EQ(1, GetTextureFormatBlockAlignment(kTexFormatASTC_RGB_8x8));
    EXPECT_EQ(0, GetTexturePaddingBytes(kTexFormatDXT5));
    EXPECT_EQ(16, GetTexturePaddingBytes(kTexFormatRGBAFloat));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatASTC_RGBA_12x12));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatABGR32));
    EXPECT_FALSE(IsValidTextureFormat(23));
    EXPECT_FALSE(IsValidTextureFormat(38));
    EXPECT_TRUE(IsValidTextureFormat(61));
    // The device layer's block test agrees with the compressed test.
    for (int32_t f = 0; f < 64; ++f)
        EXPECT_EQ(IsBlockCompressedTextureFormat(f), IsCompressedTextureFormat(f)) << f;
    const TextureFormatDesc& rgb565 = GetTextureFormatDesc(kTexFormatRGB565);
    // Mask index 1 is red, 2 is green and 0 is alpha, which is zero for a format without alpha.
    EXPECT_EQ(0xF800u, rgb565.mask[1]);
    EXPECT_EQ(0x07E0u, rgb565.mask[2]);
    EXPECT_EQ(0u, rgb565.mask[0]);
    // Comparing addresses shows that both formats share one table entry, not merely equal
    // contents.
    EXPECT_EQ(&GetTextureFormatDesc(kTexFormatRGBA32), &GetTextureFormatDesc(kTexFormatYUV422));
    EXPECT_EQ(0x7BFF, FloatToHalfRounded(65504.0f));
    // 65504 is the largest finite half. 65520 lies midway between it and 65536, and rounds up to
    // infinity.
    EXPECT_EQ(0x7C00, FloatToHalfRounded(65520.0f));
    EXPECT_EQ(0x3C00, FloatToHalfRounded(1.0f));
    // Negative zero loses its sign; a plain conversion would give 0x8000.
    EXPECT_EQ(0x0000, FloatToHalfRounded(-0.0f));
    // This is 2^-24, the smallest subnormal half, so tiny values are not flushed to zero.
    EXPECT_EQ(0x0001, FloatToHalfRounded(5.9604645e-8f));
}

TEST(TextureImage, FilteredResizeWorkingFormats)
{
    // RHalf to RGHalf has no working format: nothing written.
    Image halfSource(2, 2, kTexFormatRHalf);
    std::memset(halfSource.GetData(), 0, 8);
    Image halfDestination(1, 1, kTexFormatRGHalf);
    std::memset(halfDestination.GetData(), 0xCC, 4);
    BlitFrom(halfDestination, halfSource, kBlitFiltered);
    EXPECT_EQ(0xCC, halfDestination.data[0]);
    // RHalf to RGBA32 goes through an RGBA32 temporary: RHalf 0 reads as (0, 1, 1, 1).
    Image rgba(3, 3, kTexFormatRGBA32);
    BlitFrom(rgba, halfSource, kBlitFiltered);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 255}), std::vector<uint8_t>(rgba.data, rgba.data + 4));
    // A one-pixel-wide source enlarged to 8 gives 8 equal pixels; Alpha8 resizes its one channel.
    Image column(1, 2, kTexFormatAlpha8);
    column.GetData()[0] = 40;
    column.GetData()[1] = 40;
    Image wide(8, 2, kTexFormatAlpha8);
    BlitFrom(wide, column, kBlitFiltered);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(40, wide.data[i]);
    // RGB565 resizes through RGB24 temporaries.
    Image rgb565(2, 2, kTexFormatRGB565);
    for (int i = 0; i < 4; ++i)
    {
        // The pixel is 0xF81F: red and blue full, green zero. Such extremes survive widening to 8
        // bits and packing back exactly.
        rgb565.GetData()[2 * i] = 0x1F;
        rgb565.GetData()[2 * i + 1] = 0xF8;
    }
    Image rgb565Out(3, 3, kTexFormatRGB565);
    BlitFrom(rgb565Out, rgb565, kBlitFiltered);
    // Bytes 8 and 9 are the centre pixel: row 1 starts at 6, and column 1 adds 2.
    EXPECT_EQ(0x1F, rgb565Out.data[8]);
    EXPECT_EQ(0xF8, rgb565Out.data[9]);
}

TEST(TextureImage, ThreeDimensionalMipsAverageSlices)
{
    // 4 x 4 x 4 RGBA32: slices 0 and 1 of level 0 hold 10 and 31 in R.
    std::vector<uint8_t> data(4 * 4 * 4 * 4 + 2 * 2 * 2 * 4 + 4, 0);
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
            data[(z * 16 + i) * 4] = (uint8_t)(z == 0 ? 10 : z == 1 ? 31 : 100);
    GenerateMipMaps(data.data(), 4, 4, 4, kTexFormatRGBA32);
    const uint8_t* level1 = data.data() + 256;
    EXPECT_EQ((10 + 31) >> 1, level1[0]);
    EXPECT_EQ(100, level1[16]); // slice 1 of level 1 from slices 2 and 3
    const uint8_t* level2 = level1 + 32;
    // Each level is built from the one before, so the 20 already truncated from 20.5 is what gets
    // averaged with 100, giving 60.
    EXPECT_EQ((20 + 100) >> 1, level2[0]);
}

TEST(TextureImage, PaddingAndPaddedCompressedCopies)
{
    Image image(4, 4, kTexFormatAlpha8);
    const uint8_t values[16] = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(image.GetData(), values, 16);
    PadImageEdges(image, 3, 2);
    // Column 2 is repeated to the right and then row 1 downwards, so the lower rows end in 6, the
    // corner value, rather than the original 0.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 4, 5, 6, 6}),
              std::vector<uint8_t>(image.data, image.data + 16));
    PadImageEdges(image, 5, 1); // refused: wider than the image
    EXPECT_EQ(3, image.data[3]);

    // DXT1 uses 8 bytes per 4 x 4 block, and 6 x 6 rounds up to 2 x 2 blocks, hence 32 bytes.
    std::vector<uint8_t> source(32, 0x77);
    std::vector<uint8_t> destination(64, 0xEE);
    ASSERT_TRUE(
        CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 6, 6, destination.data(), 8, 8, true));
    // 8 x 8 also needs 2 x 2 blocks, so there is nothing to pad and byte 32 must stay untouched.
    EXPECT_EQ(0x77, destination[31]);
    EXPECT_EQ(0xEE, destination[32]);
    std::fill(destination.begin(), destination.end(), 0xEE);
    ASSERT_TRUE(
        CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 6, 6, destination.data(), 16, 8, true));
    // The destination is now 4 blocks wide: each 32-byte block row takes 16 source bytes followed
    // by 16 zero bytes. The 0xEE fill proves that those zeros are written.
    EXPECT_EQ(0x77, destination[15]);
    EXPECT_EQ(0x00, destination[16]);
    EXPECT_EQ(0x00, destination[31]);
    EXPECT_EQ(0x77, destination[32]);
    EXPECT_EQ(0x00, destination[63]);
    // A destination that cannot hold the source is refused, untouched.
    std::fill(destination.begin(), destination.end(), 0xEE);
    // The first refusal is for a destination one block too narrow, the second for one a block too
    // short.
    EXPECT_FALSE(
        CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 8, 8, destination.data(), 4, 8, true));
    EXPECT_FALSE(
        CopyCompressedImagePadded(kTexFormatDXT1, source.data(), 8, 8, destination.data(), 8, 4, true));
    EXPECT_EQ(0xEE, destination[0]);
}

TEST(TextureImage, NormalMapUnpacking)
{
    Image image(1, 1, kTexFormatRGBA32);
    const uint8_t pixel[4] = {0, 128, 0, 128};
    std::memcpy(image.GetData(), pixel, 4);
    UnpackNormalMap(image);
    // The input carries its 128s in green and alpha. Both mean a component near 0, so the rebuilt
    // third component is almost 1 and is stored as 254; alpha becomes opaque.
    EXPECT_EQ((std::vector<uint8_t>{128, 128, 254, 255}), std::vector<uint8_t>(image.data, image.data + 4));
}
} // namespace
