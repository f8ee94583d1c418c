// The Metal pixel formats of the engine's texture and render-texture formats, with their sRGB variants and
// the formats converted before upload.
#include "engine/gfxdevices/metal/MetalFormats.h"

#include <gtest/gtest.h>

// Runs a table of engine formats through MetalFormatForTextureFormat and checks both parts of each
// result, the Metal pixel format and the engine format the texels are uploaded as; a wrong row
// fails without stopping the rows after it.
TEST(MetalFormats, TextureFormatsMapWithTheirSrgbVariantAndUploadForm)
{
    struct Case
    {
        int32_t format;
        bool srgb;
        uint32_t pixelFormat;
        // Equals format unless the texels are converted first: 2 uploads as 13, while 3 and 8 both
        // upload as 4.
        int32_t uploadAs;
    };
    // Where no Metal format exists (10, 12, 60) the pixel format is 0 and uploadAs still echoes
    // the input. Format 14 is listed twice because sRGB moves it from 80 to 81.
    const Case cases[] = {
        {1, false, 1, 1},    {2, false, 42, 13},   {3, true, 71, 4},     {4, false, 70, 4},
        {8, false, 70, 4},   {6, false, 125, 6},   {7, true, 40, 7},     {9, false, 20, 9},
        {14, false, 80, 14}, {14, true, 81, 14},   {17, false, 115, 17}, {19, false, 105, 19},
        {31, true, 165, 31}, {44, false, 176, 44}, {47, true, 179, 47},  {48, false, 204, 48},
        {53, true, 200, 53}, {54, false, 204, 54}, {59, false, 218, 59}, {10, false, 0, 10},
        {12, false, 0, 12},  {60, false, 0, 60},
    };
    for (const Case& c : cases)
    {
        const MetalTextureFormat m = MetalFormatForTextureFormat(c.format, c.srgb);
        EXPECT_EQ(m.pixelFormat, c.pixelFormat) << c.format << (c.srgb ? " sRGB" : "");
        EXPECT_EQ(m.uploadAs, c.uploadAs) << c.format;
    }
}

TEST(MetalFormats, RenderTextureFormatsMapOrHaveNone)
{
    struct Case
    {
        int32_t format;
        bool srgb;
        uint32_t pixelFormat;
    };
    // Engine formats may share a Metal one: 0 and 20 both give 80 without sRGB, 9 and 22 both give
    // 92. Rows expecting 0 must not fall back to a substitute.
    const Case cases[] = {{0, false, 80}, {0, true, 81},    {20, false, 80}, {2, false, 115},
                          {7, true, 71},  {8, false, 90},   {9, false, 92},  {22, false, 92},
                          {16, true, 11}, {17, false, 123}, {19, false, 53}, {1, false, 0},
                          {3, false, 0},  {10, false, 0},   {21, false, 0},  {23, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MetalFormatForRenderTextureFormat(c.format, c.srgb), c.pixelFormat)
            << c.format << (c.srgb ? " sRGB" : "");
}
