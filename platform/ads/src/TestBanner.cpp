/*
 * Draws the test pictures in memory from a small built-in bitmap font and encodes them as PNGs
 * with libpng. Background, stripes and border are painted first, then the letters over them. The
 * PNG functions encode exactly what the pixel functions return, so both forms show the same
 * picture.
 */
#include "platform/ads/TestBanner.h"

#include <png.h>

#include <array>
#include <cstring>
#include <iterator>

namespace ads::torvoads
{
namespace
{
// The letters of "TEST AD" and "TEST VIDEO", 5 x 7 cells each, a row per byte with its leftmost cell in
// bit 4.
struct Glyph
{
    char letter;
    std::array<uint8_t, 7> rows;
};
// For example, the T starts with 0x1f, all five cells set, and goes on with 0x04, the middle cell
// only. The blank has to stay last, since GlyphOf falls back to the final entry.
constexpr Glyph kGlyphs[] = {
    {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}}, {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'D', {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}}, {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph& GlyphOf(char letter)
{
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter)
            return glyph;
    return kGlyphs[std::size(kGlyphs) - 1];
}

// Does no bounds check, so x and y must lie inside the picture. Pixel (1, 1) starts at byte (1 *
// 320 + 1) * 4 = 1284.
void Put(std::vector<uint8_t>& rgba, int x, int y, const std::array<uint8_t, 4>& colour)
{
    std::memcpy(&rgba[(static_cast<size_t>(y) * kTestBannerWidth + static_cast<size_t>(x)) * 4],
                colour.data(), 4);
}
using Colour = std::array<uint8_t, 4>;

// A test picture: a yellow border, diagonal stripes of two shades and the words in the middle, each
// letter cell `cell` pixels square, a cell's gap between letters.
std::vector<uint8_t> TestPicture(const char* text, const Colour& background, const Colour& stripe, int cell)
{
    constexpr Colour kBorder{255, 217, 51, 255};
    constexpr Colour kLetter{255, 255, 255, 255};
    constexpr int kBorderWidth = 6;
    std::vector<uint8_t> rgba(static_cast<size_t>(kTestBannerWidth) * kTestBannerHeight * 4);
    for (int y = 0; y < kTestBannerHeight; ++y)
        for (int x = 0; x < kTestBannerWidth; ++x)
        {
            const bool border = x < kBorderWidth || y < kBorderWidth ||
                                x >= kTestBannerWidth - kBorderWidth || y >= kTestBannerHeight - kBorderWidth;
            // x + y is constant along a diagonal, so the shade changes every 16 pixels: with y =
            // 6, x = 9 gives 15 / 16 = 0, the background, and x = 10 gives 1, the stripe.
            Put(rgba, x, y, border ? kBorder : ((x + y) / 16) % 2 == 0 ? background : stripe);
        }
    const int letters = static_cast<int>(std::strlen(text));
    // Each letter takes six cells, less the gap after the last one. "TEST AD" at cell 6 is (7 * 6
    // - 1) * 6 = 246 pixels wide and starts at x = 37. Text wider than the picture would make this
    // negative and send Put out of range.
    const int left = (kTestBannerWidth - (letters * 6 - 1) * cell) / 2;
    const int top = (kTestBannerHeight - 7 * cell) / 2;
    for (int i = 0; i < letters; ++i)
    {
        const Glyph& glyph = GlyphOf(text[i]);
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
                if ((glyph.rows[static_cast<size_t>(row)] >> (4 - column)) & 1)
                    for (int dy = 0; dy < cell; ++dy)
                        for (int dx = 0; dx < cell; ++dx)
                            Put(rgba, left + (i * 6 + column) * cell + dx, top + row * cell + dy, kLetter);
    }
    return rgba;
}

std::vector<uint8_t> PngOf(const std::vector<uint8_t>& rgba)
{
    png_image image;
    // libpng's simplified API needs the structure zeroed, with its version set, before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kTestBannerWidth;
    image.height = kTestBannerHeight;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, this call only reports the size needed; the second one writes the bytes. A
    // row stride of 0 means tightly packed rows. If either call fails, the result is an empty
    // vector.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    png.resize(size);
    return png;
}
} // namespace

std::vector<uint8_t> TestBannerPixels()
{
    return TestPicture("TEST AD", Colour{38, 89, 191, 255}, Colour{56, 110, 210, 255}, 6);
}

std::vector<uint8_t> TestBannerPng()
{
    return PngOf(TestBannerPixels());
}

std::vector<uint8_t> TestVideoPixels()
{
    // The smaller cell makes the longer text fit: ten letters are 59 cells, 236 pixels at 4 but
    // 354 at 6, more than the 320 available.
    return TestPicture("TEST VIDEO", Colour{120, 40, 150, 255}, Colour{140, 58, 172, 255}, 4);
}

std::vector<uint8_t> TestVideoPng()
{
    return PngOf(TestVideoPixels());
}
} // namespace ads::torvoads
