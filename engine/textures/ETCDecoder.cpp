// ETC1, ETC2 and EAC block decoders (the OpenGL ES 3.0 formats). Blocks are 64-bit words read most
// significant byte first; pixel (x, y) of a block takes index bit x * 4 + y.
#include <algorithm>

#include "engine/textures/FourByFourBlocks.h"
#include "engine/textures/TextureDecompression.h"

namespace
{
// The row is the block's table number and the column the pixel index, whose high bit selects the
// negative values and whose low bit the larger ones.
const int32_t kETCModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                     {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                     {33, 106, -33, -106}, {47, 183, -47, -183}};
const int32_t kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is chosen per block and the column by each pixel's 3-bit index.
const int32_t kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The first byte ends up in bits 56 to 63, so bit positions below count down from the start of the
// block.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline int32_t Clamp255(int32_t v)
{
    return std::clamp(v, 0, 255);
}
// Extracts count bits whose lowest is at position low. The count must stay below 64, since a shift
// by the full width is undefined.
inline uint32_t Bits(uint64_t w, int low, int count)
{
    return (uint32_t)((w >> low) & ((1ull << count) - 1));
}
// The Expand functions repeat the top bits in the freed low ones, so zero stays 0 and the largest
// input becomes 255.
inline int32_t Expand4(uint32_t v)
{
    return (int32_t)(v * 17);
}
inline int32_t Expand5(uint32_t v)
{
    return (int32_t)((v << 3) | (v >> 2));
}
inline int32_t Expand6(uint32_t v)
{
    return (int32_t)((v << 2) | (v >> 4));
}
inline int32_t Expand7(uint32_t v)
{
    return (int32_t)((v << 1) | (v >> 6));
}
// A 3-bit two's complement delta.
inline int32_t SignExtend3(uint32_t v)
{
    // Moves the sign bit of the delta to bit 31 and back down with an arithmetic shift: 7 becomes
    // -1 and 4 becomes -4.
    return (int32_t)(v << 29) >> 29;
}

// One decoded block: 16 pixels in pixel order x * 4 + y, RGBA.
struct DecodedBlock
{
    uint8_t rgba[16][4];
};

// Colours are clamped here, so callers may pass sums outside 0..255. Alpha is not clamped; it is
// given as 0 or 255.
inline void SetPixel(DecodedBlock& b, int p, int32_t r, int32_t g, int32_t bl, int32_t a)
{
    b.rgba[p][0] = (uint8_t)Clamp255(r);
    b.rgba[p][1] = (uint8_t)Clamp255(g);
    b.rgba[p][2] = (uint8_t)Clamp255(bl);
    b.rgba[p][3] = (uint8_t)a;
}

// The two index bits of a pixel lie 16 apart: the high one at 16 + p, the low one at p.
inline uint32_t PixelIndex(uint64_t w, int p)
{
    return (Bits(w, 16 + p, 1) << 1) | Bits(w, p, 1);
}

// T and H modes: four paint colours chosen by the pixel index; index 2 is transparent when `punch`.
void DecodePaintColours(uint64_t w, const int32_t paint[4][3], bool punch, DecodedBlock& out)
{
    for (int p = 0; p < 16; ++p)
    {
        const uint32_t idx = PixelIndex(w, p);
        if (punch && idx == 2)
        {
            SetPixel(out, p, 0, 0, 0, 0);
            continue;
        }
        SetPixel(out, p, paint[idx][0], paint[idx][1], paint[idx][2], 255);
    }
}

// One separate colour, plus a second one with a lighter and a darker variant. The first red value
// is split around bit 58, because that bit and bits 61 to 63 serve to push the red sum out of
// range and so signal this mode.
void DecodeTMode(uint64_t w, bool punch, DecodedBlock& out)
{
    const uint32_t r1 = (Bits(w, 59, 2) << 2) | Bits(w, 56, 2);
    const int32_t c1[3] = {Expand4(r1), Expand4(Bits(w, 52, 4)), Expand4(Bits(w, 48, 4))};
    const int32_t c2[3] = {Expand4(Bits(w, 44, 4)), Expand4(Bits(w, 40, 4)), Expand4(Bits(w, 36, 4))};
    // Bit 33 is skipped, as it is the mode bit. Bits 34 and 35 set with bit 32 clear give index 6,
    // a distance of 41.
    const int32_t d = kETCDistances[(Bits(w, 34, 2) << 1) | Bits(w, 32, 1)];
    int32_t paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c];
        paint[1][c] = Clamp255(c2[c] + d);
        paint[2][c] = c2[c];
        paint[3][c] = Clamp255(c2[c] - d);
    }
    DecodePaintColours(w, paint, punch, out);
}

// Two colours, each with a lighter and a darker variant. The fields avoid the bits that force the
// green sum out of range.
void DecodeHMode(uint64_t w, bool punch, DecodedBlock& out)
{
    const uint32_t r1 = Bits(w, 59, 4);
    const uint32_t g1 = (Bits(w, 56, 3) << 1) | Bits(w, 52, 1);
    const uint32_t b1 = (Bits(w, 51, 1) << 3) | Bits(w, 47, 3);
    const uint32_t r2 = Bits(w, 43, 4), g2 = Bits(w, 39, 4), b2 = Bits(w, 35, 4);
    // The lowest bit of the distance index is not stored but follows from the order of the two
    // colours, compared before expansion as 12-bit numbers. With 0xF00 and 0x0F0 it is 1; if bit
    // 34 is set and bit 32 clear, the index is 5 and the distance 32.
    const uint32_t order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int32_t d = kETCDistances[(Bits(w, 34, 1) << 2) | (Bits(w, 32, 1) << 1) | order];
    const int32_t c1[3] = {Expand4(r1), Expand4(g1), Expand4(b1)};
    const int32_t c2[3] = {Expand4(r2), Expand4(g2), Expand4(b2)};
    int32_t paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = Clamp255(c1[c] + d);
        paint[1][c] = Clamp255(c1[c] - d);
        paint[2][c] = Clamp255(c2[c] + d);
        paint[3][c] = Clamp255(c2[c] - d);
    }
    DecodePaintColours(w, paint, punch, out);
}

// A colour gradient from three corner values: o at the origin, h at x = 4 and v at y = 4. It has
// no per-pixel indices, so its pixels are always opaque.
void DecodePlanar(uint64_t w, DecodedBlock& out)
{
    const int32_t ro = Expand6(Bits(w, 57, 6));
    const int32_t go = Expand7((Bits(w, 56, 1) << 6) | Bits(w, 49, 6));
    const int32_t bo = Expand6((Bits(w, 48, 1) << 5) | (Bits(w, 43, 2) << 3) | Bits(w, 39, 3));
    const int32_t rh = Expand6((Bits(w, 34, 5) << 1) | Bits(w, 32, 1));
    const int32_t gh = Expand7(Bits(w, 25, 7));
    const int32_t bh = Expand6(Bits(w, 19, 6));
    const int32_t rv = Expand6(Bits(w, 13, 6));
    const int32_t gv = Expand7(Bits(w, 6, 7));
    const int32_t bv = Expand6(Bits(w, 0, 6));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // The + 2 rounds the division by 4. With ro = rv = 0 and rh = 255, x = 3 gives 767 >>
            // 2 = 191. Far from the origin the result can leave 0..255, for example -127, and
            // relies on the clamp in SetPixel.
            const int32_t r = (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2;
            const int32_t g = (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2;
            const int32_t b = (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2;
            SetPixel(out, x * 4 + y, r, g, b, 255);
        }
}

// Individual and differential modes: two sub-blocks with base colours and table rows.
void DecodeSubBlocks(uint64_t w, const int32_t base[2][3], bool punch, DecodedBlock& out)
{
    const uint32_t table[2] = {Bits(w, 37, 3), Bits(w, 34, 3)};
    const bool flip = Bits(w, 32, 1) != 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int p = x * 4 + y;
            // With the flip bit set the halves lie one above the other, otherwise side by side.
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const uint32_t idx = PixelIndex(w, p);
            if (punch && idx == 2)
            {
                SetPixel(out, p, 0, 0, 0, 0);
                continue;
            }
            // Index 2 was handled above, so in punch-through blocks this leaves index 0 with the
            // plain base colour, while 1 and 3 keep the large modifiers.
            const int32_t m = (punch && (idx & 1) == 0) ? 0 : kETCModifiers[table[sub]][idx];
            SetPixel(out, p, base[sub][0] + m, base[sub][1] + m, base[sub][2] + m, 255);
        }
}

// The colour block. `punchThrough` selects the ETC2 RGBA1 reading of bit 33 (opaque flag).
void DecodeColourBlock(uint64_t w, bool punchThrough, DecodedBlock& out)
{
    const bool differentialBit = Bits(w, 33, 1) != 0;
    // The RGBA1 format has no individual mode, because bit 33 has another meaning there: when it
    // is clear, the block may contain transparent pixels.
    const bool differential = punchThrough || differentialBit;
    const bool punch = punchThrough && !differentialBit;
    if (!differential)
    {
        const int32_t base[2][3] = {
            {Expand4(Bits(w, 60, 4)), Expand4(Bits(w, 52, 4)), Expand4(Bits(w, 44, 4))},
            {Expand4(Bits(w, 56, 4)), Expand4(Bits(w, 48, 4)), Expand4(Bits(w, 40, 4))}};
        DecodeSubBlocks(w, base, false, out);
        return;
    }
    const int32_t r = (int32_t)Bits(w, 59, 5), g = (int32_t)Bits(w, 51, 5), b = (int32_t)Bits(w, 43, 5);
    // The second colour is the first plus a delta of -4 to 3. A sum outside 0..31 is no colour but
    // a signal for one of the extra modes.
    const int32_t r2 = r + SignExtend3(Bits(w, 56, 3));
    const int32_t g2 = g + SignExtend3(Bits(w, 48, 3));
    const int32_t b2 = b + SignExtend3(Bits(w, 40, 3));
    // The order of the tests is part of the format: an overflow in red decides the mode whatever
    // green and blue do. Red 30 with a delta of 3 gives 33, hence T mode.
    if (r2 < 0 || r2 > 31)
        DecodeTMode(w, punch, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(w, punch, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(w, out);
    else
    {
        const int32_t base[2][3] = {{Expand5((uint32_t)r), Expand5((uint32_t)g), Expand5((uint32_t)b)},
                                    {Expand5((uint32_t)r2), Expand5((uint32_t)g2), Expand5((uint32_t)b2)}};
        DecodeSubBlocks(w, base, punch, out);
    }
}

enum ETCKind
{
    kETCKindRGB,
    kETCKindRGBA1,
    kETCKindRGBA8
};

// Shared by all three kinds. RGBA8 blocks have 16 bytes, the alpha half first and the colour half
// at byte 8; the others are a single colour half.
void DecodeETCImage(ETCKind kind, uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                    int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeFourByFourBlocks(destination, source, width, height, destinationWidth, destinationHeight,
                           kind == kETCKindRGBA8 ? 16 : 8,
                           [kind](const uint8_t* block, uint8_t texels[16][4])
                           {
                               // The colour block's texels go column by column (texel x * 4 + y).
                               DecodedBlock decoded;
                               DecodeColourBlock(ReadBigEndian64(kind == kETCKindRGBA8 ? block + 8 : block),
                                                 kind == kETCKindRGBA1, decoded);
                               uint8_t alpha[16];
                               // The array is filled for RGBA8 only, and the loop below reads it
                               // only for that kind.
                               if (kind == kETCKindRGBA8)
                                   DecodeEACAlphaBlock(block, alpha);
                               // Turns the column order of the block into the row order of the
                               // texels: texel 1 (x = 1, y = 0) comes from decoded entry 4.
                               for (int x = 0; x < 4; ++x)
                                   for (int y = 0; y < 4; ++y)
                                   {
                                       const uint8_t* in = decoded.rgba[x * 4 + y];
                                       uint8_t* out = texels[y * 4 + x];
                                       out[0] = in[0];
                                       out[1] = in[1];
                                       out[2] = in[2];
                                       out[3] = kind == kETCKindRGBA8 ? alpha[x * 4 + y] : in[3];
                                   }
                           });
}
} // namespace

// Each alpha is the base plus a table value times the multiplier, clamped. Base 128, multiplier 2
// and row 0 give 128 + 14 * 2 = 156 for index 7 and 98 for index 3; a multiplier of 0 gives a flat
// block. The results are in column order, x * 4 + y, so the caller must reorder them.
void DecodeEACAlphaBlock(const uint8_t block[8], uint8_t alpha[16])
{
    const uint64_t w = ReadBigEndian64(block);
    const int32_t base = (int32_t)Bits(w, 56, 8);
    const int32_t multiplier = (int32_t)Bits(w, 52, 4);
    const int32_t* row = kEACModifiers[Bits(w, 48, 4)];
    // Pixel 0 has the highest index bits, 45 to 47, and pixel 15 the lowest three.
    for (int p = 0; p < 16; ++p)
        alpha[p] = (uint8_t)Clamp255(base + row[Bits(w, 45 - 3 * p, 3)] * multiplier);
}

void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                   int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCImage(kETCKindRGB, destination, source, width, height, destinationWidth, destinationHeight);
}

// Uses 8-byte blocks like the RGB variant, but reads bit 33 as the opaque flag, so the same data
// decodes differently in the two.
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                     int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCImage(kETCKindRGBA1, destination, source, width, height, destinationWidth, destinationHeight);
}

void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                     int32_t destinationWidth, int32_t destinationHeight)
{
    DecodeETCImage(kETCKindRGBA8, destination, source, width, height, destinationWidth, destinationHeight);
}
