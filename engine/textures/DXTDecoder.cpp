// Software decoding of the DXT block formats (DXT1 with its one-bit alpha, DXT3 with explicit four-bit
// alpha, DXT5 with interpolated alpha) into RGBA32, for devices that cannot sample them.
#include "engine/textures/DXTDecoder.h"

#include "engine/textures/FourByFourBlocks.h"

#include <algorithm>

namespace
{
uint16_t ReadLittle16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Widens 5 and 6 bits to 8 by repeating the top bits at the bottom, so that both ends of the range
// are exact: 31 becomes 255, while a plain shift would stop at 248. A value of 16 gives 128 + 4 =
// 132.
void Expand565(uint16_t c, uint8_t out[4])
{
    const uint8_t r = static_cast<uint8_t>((c >> 11) & 31), g = static_cast<uint8_t>((c >> 5) & 63),
                  b = static_cast<uint8_t>(c & 31);
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour half of a block: four colours from the two end points and a 2-bit index per pixel. A DXT1
// block whose first end point is not above the second has three colours and transparent black.
void DecodeColours(const uint8_t* block, bool threeColourMode, uint8_t rgba[16][4])
{
    const uint16_t c0 = ReadLittle16(block), c1 = ReadLittle16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // Only DXT1 may choose by the order of its end points; DXT3 and DXT5 always use four colours.
    // Equal end points in DXT1 select the three-colour form.
    const bool four = !threeColourMode || c0 > c1;
    for (int c = 0; c < 3; ++c)
    {
        const int a = palette[0][c], b = palette[1][c];
        if (four)
        {
            // Integer division rounds down: end points 255 and 0 give 170 and 85.
            palette[2][c] = static_cast<uint8_t>((2 * a + b) / 3);
            palette[3][c] = static_cast<uint8_t>((a + 2 * b) / 3);
        }
        else
        {
            palette[2][c] = static_cast<uint8_t>((a + b) / 2);
            palette[3][c] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = four ? 255 : 0;
    // Two bits per pixel, with pixel 0 in the lowest bits. Byte 7 is widened before the shift
    // because its top bit would otherwise land in the sign bit of an int.
    const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::copy(palette[(indices >> (2 * i)) & 3], palette[(indices >> (2 * i)) & 3] + 4, rgba[i]);
}

// Each byte holds two pixels, the low nibble first. Multiplying by 17 repeats the nibble, so 15
// becomes 255.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16])
{
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t nibble = static_cast<uint8_t>((block[i / 2] >> (4 * (i & 1))) & 15);
        alpha[i] = static_cast<uint8_t>(nibble * 17);
    }
}

// The order of the end points selects the palette. With a0 above a1 there are six steps between
// them: 255 and 0 give 218 as entry 2. Otherwise there are four steps, and the last two entries
// are fixed at 0 and 255.
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1)
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The six bytes after the end points form one 48-bit little-endian number, 3 bits per pixel,
    // so an index may cross a byte boundary.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = static_cast<uint8_t>(palette[(bits >> (3 * i)) & 7]);
}
} // namespace

// Partial blocks count as whole ones, so 5 x 5 pixels need 4 blocks: 32 bytes in DXT1, 64 in the
// others. The 64-bit arithmetic keeps large sides from overflowing.
uint64_t GetDXTSourceBytes(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || format < kDXTFormatDXT1 || format > kDXTFormatDXT5)
        return 0;
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    return blocks * (format == kDXTFormatDXT1 ? 8 : 16);
}

void DecodeDXT(int32_t format, uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
               int32_t destinationWidth, int32_t destinationHeight)
{
    if (format < kDXTFormatDXT1 || format > kDXTFormatDXT5)
        return;
    DecodeFourByFourBlocks(destination, source, width, height, destinationWidth, destinationHeight,
                           format == kDXTFormatDXT1 ? 8 : 16,
                           [format](const uint8_t* block, uint8_t texels[16][4])
                           {
                               // DXT3 and DXT5 blocks have 8 bytes of alpha before the colour
                               // half; DXT1 is the colour half alone.
                               DecodeColours(format == kDXTFormatDXT1 ? block : block + 8,
                                             format == kDXTFormatDXT1, texels);
                               uint8_t alpha[16];
                               if (format == kDXTFormatDXT3)
                                   DecodeExplicitAlpha(block, alpha);
                               else if (format == kDXTFormatDXT5)
                                   DecodeInterpolatedAlpha(block, alpha);
                               // Must follow DecodeColours, which has written 255 into these alpha
                               // bytes. DXT1 keeps what it wrote, including the transparent entry.
                               if (format != kDXTFormatDXT1)
                                   for (int i = 0; i < 16; ++i)
                                       texels[i][3] = alpha[i];
                           });
}
