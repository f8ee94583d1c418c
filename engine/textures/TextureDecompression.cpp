// Software decompression of GPU texture formats into RGBA32: PVRTC1 here, DXT through DXTDecoder, ETC
// through ETCDecoder and ASTC through the ASTC codec library behind ASTCDecoder.
#include "engine/textures/TextureDecompression.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/textures/ASTCDecoder.h"
#include "engine/textures/DXTDecoder.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// Zero needs its own test, because 0 & -1 is 0 and would otherwise pass as a power of two.
bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// ---- PVRTC1 ----

struct PVRTCColour
{
    // Colours from a block hold r, g, b in 0..31 and a in 0..15; after PVRTCInterpolate all four
    // are in 0..255. The fields are signed because the interpolation steps by differences that may
    // be negative.
    int32_t r, g, b, a;
};

// The low colour of the colour word: 5-5-4 opaque or 4-4-3 translucent, widened to 5 bits and 4 of alpha.
PVRTCColour PVRTCColourA(uint32_t c)
{
    // Bit 15 selects the opaque layout. Bit 0 is masked out of blue because it is the block's
    // modulation mode flag, so blue has only 4 stored bits and its top bit is repeated at the
    // bottom.
    if (c & 0x8000)
        return {(int32_t)((c & 0x7C00) >> 10), (int32_t)((c & 0x3E0) >> 5),
                (int32_t)((c & 0x1E) | ((c & 0x1E) >> 4)), 0xF};
    // Short channels are widened by repeating their high bits, so full scale stays full scale: red
    // 0xF gives 0x1E | 1 = 31. The 3 bits of alpha are only shifted, so translucent alpha is even
    // and at most 14.
    return {(int32_t)(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)),
            (int32_t)(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)), (int32_t)(((c & 0xE) << 1) | ((c & 0xE) >> 2)),
            (int32_t)((c & 0x7000) >> 11)};
}

// The high colour of the colour word: 5-5-5 opaque or 4-4-4 translucent.
PVRTCColour PVRTCColourB(uint32_t c)
{
    // Bit 31 is this colour's own opaque flag, independent of bit 15, so one block can mix an
    // opaque and a translucent colour.
    if (c & 0x80000000u)
        return {(int32_t)((c & 0x7C000000) >> 26), (int32_t)((c & 0x3E00000) >> 21),
                (int32_t)((c & 0x1F0000) >> 16), 0xF};
    return {(int32_t)(((c & 0xF000000) >> 23) | ((c & 0xF000000) >> 27)),
            (int32_t)(((c & 0xF00000) >> 19) | ((c & 0xF00000) >> 23)),
            (int32_t)(((c & 0xF0000) >> 15) | ((c & 0xF0000) >> 19)), (int32_t)((c & 0x70000000) >> 27)};
}

// One 8-byte block as stored, modulation first. Besides both colours, the colour half carries the
// modulation mode in bit 0 and the opaque flags in bits 15 and 31.
struct PVRTCWord
{
    uint32_t modulation;
    uint32_t colour;
};

// Bilinear upscale of the four blocks' colours over the quad between their centres, widened to 8 bits.
void PVRTCInterpolate(const PVRTCColour& p, const PVRTCColour& q, const PVRTCColour& r, const PVRTCColour& s,
                      int32_t wordWidth, bool twoBit, PVRTCColour* out)
{
    const int32_t wordHeight = 4;
    // The sums stay unnormalised to keep precision. At column x, hp is p * (wordWidth - x) + q *
    // x, and hr is the same for r and s.
    PVRTCColour hp = {p.r * wordWidth, p.g * wordWidth, p.b * wordWidth, p.a * wordWidth};
    PVRTCColour hr = {r.r * wordWidth, r.g * wordWidth, r.b * wordWidth, r.a * wordWidth};
    const PVRTCColour qmp = {q.r - p.r, q.g - p.g, q.b - p.b, q.a - p.a};
    const PVRTCColour smr = {s.r - r.r, s.g - r.g, s.b - r.b, s.a - r.a};
    for (int32_t x = 0; x < wordWidth; ++x)
    {
        // Starting at 4 * hp and adding hr - hp per row gives hp * (4 - y) + hr * y, so the total
        // weight is 4 * wordWidth: 16 for 4-bit blocks and 32 for 2-bit ones.
        PVRTCColour result = {4 * hp.r, 4 * hp.g, 4 * hp.b, 4 * hp.a};
        const PVRTCColour dy = {hr.r - hp.r, hr.g - hp.g, hr.b - hp.b, hr.a - hp.a};
        for (int32_t y = 0; y < wordHeight; ++y)
        {
            PVRTCColour& o = out[y * wordWidth + x];
            if (twoBit)
            {
                // Divides out the weight of 32 and widens to 8 bits in one step. Full red is 31 *
                // 32 = 992, giving 7 + 248 = 255; full alpha is 15 * 32 = 480, giving 15 + 240 =
                // 255.
                o.r = (result.r >> 7) + (result.r >> 2);
                o.g = (result.g >> 7) + (result.g >> 2);
                o.b = (result.b >> 7) + (result.b >> 2);
                o.a = (result.a >> 5) + (result.a >> 1);
            }
            else
            {
                // The same with a weight of 16: red 31 * 16 = 496 gives 7 + 248 = 255, and alpha
                // 15 * 16 = 240 gives 15 + 240 = 255.
                o.r = (result.r >> 6) + (result.r >> 1);
                o.g = (result.g >> 6) + (result.g >> 1);
                o.b = (result.b >> 6) + (result.b >> 1);
                o.a = (result.a >> 4) + result.a;
            }
            result.r += dy.r;
            result.g += dy.g;
            result.b += dy.b;
            result.a += dy.a;
        }
        hp.r += qmp.r;
        hp.g += qmp.g;
        hp.b += qmp.b;
        hp.a += qmp.a;
        hr.r += smr.r;
        hr.g += smr.g;
        hr.b += smr.b;
        hr.a += smr.a;
    }
}

// Modulation grid of a 2 x 2 block quad: [y][x], 8 rows by up to 16 columns.
struct PVRTCModulation
{
    // For 4-bit blocks these are final weights in eighths, or 14 for a transparent pixel. For
    // 2-bit blocks they are raw codes 0..3 that PVRTCModulationAt turns into weights.
    int32_t values[8][16];
    // Read only for 2-bit blocks: 0 means every pixel has its own code, 1 averages four
    // neighbours, 2 the left and right ones, 3 the upper and lower ones.
    int32_t modes[8][16];
};

// Unpacks one block into its quarter of the quad's grid. The offsets are 0 or a whole block size,
// all even, so the checkerboard parity of x ^ y is the same in block and grid coordinates.
void PVRTCUnpackModulation(const PVRTCWord& word, int32_t offsetX, int32_t offsetY, bool twoBit,
                           PVRTCModulation& m)
{
    uint32_t mode = word.colour & 1;
    uint32_t bits = word.modulation;
    if (twoBit)
    {
        if (mode)
        {
            // Bit 0 of the modulation says whether one direction is used, and bit 20 then says
            // which. Both are also low bits of stored pixel codes, so the mode must be read before
            // they are overwritten. Bit 20 then takes the value of bit 21, its code's high bit.
            if (bits & 1)
            {
                mode = (bits & (1u << 20)) ? 3 : 2;
                if (bits & (1u << 21))
                    bits |= (1u << 20);
                else
                    bits &= ~(1u << 20);
            }
            // The code of pixel (0, 0) lost its low bit to the flag, so its high bit is copied
            // down and the code can only be 0 or 3.
            if (bits & 2)
                bits |= 1;
            else
                bits &= ~1u;
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 8; ++x)
                {
                    m.modes[y + offsetY][x + offsetX] = (int32_t)mode;
                    // Only the 16 pixels of even parity have a code, 2 bits each, which uses up
                    // the 32 bits. Odd cells keep whatever an earlier quad left there;
                    // PVRTCModulationAt does not read them while their mode is non-zero.
                    if (((x ^ y) & 1) == 0)
                    {
                        m.values[y + offsetY][x + offsetX] = (int32_t)(bits & 3);
                        bits >>= 2;
                    }
                }
        }
        else
        {
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 8; ++x)
                {
                    m.modes[y + offsetY][x + offsetX] = 0;
                    // One bit per pixel picks an end of the scale: code 3 becomes weight 8 and
                    // code 0 weight 0.
                    m.values[y + offsetY][x + offsetX] = (bits & 1) ? 3 : 0;
                    bits >>= 1;
                }
        }
        return;
    }
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            int32_t v = (int32_t)(bits & 3);
            if (mode)
            {
                static const int32_t kPunch[4] = {0, 4, 14, 8}; // 14: weight 4 and transparent
                v = kPunch[v];
            }
            else
            {
                // Maps codes 0, 1, 2, 3 to weights 0, 3, 5, 8: code 2 gives 6, then 5, and code 3
                // gives 9, then 8.
                v = v * 3;
                if (v > 3)
                    v -= 1;
            }
            m.values[y + offsetY][x + offsetX] = v;
            m.modes[y + offsetY][x + offsetX] = (int32_t)mode;
            bits >>= 2;
        }
}

// Returns the weight of the second colour in eighths. Neighbours are read without bounds checks,
// so x and y must stay off the grid's border; the caller's central range, x 4..11 and y 2..5 for
// 2-bit blocks, does so.
int32_t PVRTCModulationAt(const PVRTCModulation& m, int32_t x, int32_t y, bool twoBit)
{
    if (!twoBit)
        return m.values[y][x];
    static const int32_t kRep[4] = {0, 3, 5, 8};
    const int32_t mode = m.modes[y][x];
    if (mode == 0 || ((x ^ y) & 1) == 0)
        return kRep[m.values[y][x]];
    // All direct neighbours of an odd pixel are even, so they hold a code whichever block they
    // belong to. The added 2 rounds to nearest.
    if (mode == 1)
        return (kRep[m.values[y - 1][x]] + kRep[m.values[y + 1][x]] + kRep[m.values[y][x - 1]] +
                kRep[m.values[y][x + 1]] + 2) /
               4;
    // Half rounds up: neighbours of weight 3 and 8 give (3 + 8 + 1) / 2 = 6.
    if (mode == 2)
        return (kRep[m.values[y][x - 1]] + kRep[m.values[y][x + 1]] + 1) / 2;
    return (kRep[m.values[y - 1][x]] + kRep[m.values[y + 1][x]] + 1) / 2;
}

// Blocks are stored in Morton order, with y bits in the even positions and x bits in the odd ones.
// Both sizes must be powers of two for the indices to fill the grid exactly.
uint32_t PVRTCTwiddle(uint32_t sizeX, uint32_t sizeY, uint32_t x, uint32_t y)
{
    uint32_t minDimension = sizeX, maxValue = y, twiddled = 0, source = 1, destination = 1, shift = 0;
    if (sizeY < sizeX)
    {
        minDimension = sizeY;
        maxValue = x;
    }
    while (source < minDimension)
    {
        if (y & source)
            twiddled |= destination;
        if (x & source)
            twiddled |= destination << 1;
        source <<= 1;
        destination <<= 2;
        ++shift;
    }
    // The longer axis has bits left once the shorter one is used up, and they go above the
    // interleaved part. In an 8 by 4 grid, x = 5 and y = 3 interleave to 7, the rest of x is 5 >>
    // 2 = 1, and the index is 7 + 16 = 23.
    maxValue >>= shift;
    return twiddled | (maxValue << (2 * shift));
}

// Assembling the value from bytes makes it independent of the host's byte order and of the
// alignment of p.
uint32_t LoadLE32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// At least two blocks are stored per axis, however small the level is. The size check and the
// decoder both use these helpers, so they agree on the number of source bytes.
int32_t PVRTCBlocksX(int32_t width, bool twoBit)
{
    return std::max(2, width / (twoBit ? 8 : 4));
}
int32_t PVRTCBlocksY(int32_t height)
{
    return std::max(2, height / 4);
}

// Decodes the whole block grid into `out` (blocksX * wordWidth by blocksY * 4 RGBA32 pixels).
void DecodePVRTCGrid(const uint8_t* source, int32_t blocksX, int32_t blocksY, bool twoBit, uint8_t* out)
{
    const int32_t wordWidth = twoBit ? 8 : 4;
    const int32_t wordHeight = 4;
    const int64_t outWidth = (int64_t)blocksX * wordWidth;
    auto word = [&](int32_t bx, int32_t by)
    {
        const uint32_t index = PVRTCTwiddle((uint32_t)blocksX, (uint32_t)blocksY, (uint32_t)bx, (uint32_t)by);
        const uint8_t* p = source + (uint64_t)index * 8;
        return PVRTCWord{LoadLE32(p), LoadLE32(p + 4)};
    };
    PVRTCColour colourA[32], colourB[32];
    PVRTCModulation modulation;
    std::memset(&modulation, 0, sizeof(modulation));
    // Each quad spans the centres of four neighbouring blocks, so starting at -1 covers the outer
    // half blocks by wrapping to the opposite edge. With blocksX = 4, wx = -1 pairs block 3 with
    // block 0. The quads together write every output pixel exactly once.
    for (int32_t wy = -1; wy < blocksY - 1; ++wy)
        for (int32_t wx = -1; wx < blocksX - 1; ++wx)
        {
            const int32_t px = (wx + blocksX) % blocksX, py = (wy + blocksY) % blocksY;
            const int32_t qx = (wx + 1) % blocksX, ry = (wy + 1) % blocksY;
            const PVRTCWord P = word(px, py), Q = word(qx, py), R = word(px, ry), S = word(qx, ry);
            PVRTCUnpackModulation(P, 0, 0, twoBit, modulation);
            PVRTCUnpackModulation(Q, wordWidth, 0, twoBit, modulation);
            PVRTCUnpackModulation(R, 0, wordHeight, twoBit, modulation);
            PVRTCUnpackModulation(S, wordWidth, wordHeight, twoBit, modulation);
            PVRTCInterpolate(PVRTCColourA(P.colour), PVRTCColourA(Q.colour), PVRTCColourA(R.colour),
                             PVRTCColourA(S.colour), wordWidth, twoBit, colourA);
            PVRTCInterpolate(PVRTCColourB(P.colour), PVRTCColourB(Q.colour), PVRTCColourB(R.colour),
                             PVRTCColourB(S.colour), wordWidth, twoBit, colourB);
            for (int32_t y = 0; y < wordHeight; ++y)
                for (int32_t x = 0; x < wordWidth; ++x)
                {
                    // The half-block shift moves from quad coordinates, whose origin is the centre
                    // of P, to the modulation grid, whose origin is P's corner.
                    int32_t mod =
                        PVRTCModulationAt(modulation, x + wordWidth / 2, y + wordHeight / 2, twoBit);
                    bool transparent = false;
                    // Ordinary weights end at 8, so only the punch-through value 14 gets here. It
                    // becomes weight 4 with alpha 0, which keeps an even mix of both colours in
                    // the transparent pixel.
                    if (mod > 10)
                    {
                        transparent = true;
                        mod -= 10;
                    }
                    const PVRTCColour& a = colourA[y * wordWidth + x];
                    const PVRTCColour& b = colourB[y * wordWidth + x];
                    // The quad pixel (x, y) lies in one of the four blocks: its quarter of that block.
                    const int32_t halfW = wordWidth / 2, halfH = wordHeight / 2;
                    const int32_t blockX = x < halfW ? px : qx;
                    const int32_t blockY = y < halfH ? py : ry;
                    // The left half of the quad is the right half of block px, and the right half
                    // is the left half of qx. With 4-pixel blocks, x = 1 lands in column 3 of px
                    // and x = 3 in column 1 of qx.
                    const int64_t ox = (int64_t)blockX * wordWidth + (x < halfW ? x + halfW : x - halfW);
                    const int64_t oy = (int64_t)blockY * wordHeight + (y < halfH ? y + halfH : y - halfH);
                    uint8_t* o = out + (oy * outWidth + ox) * 4;
                    // The weights add up to 8 and both colours are within 0..255, so the cast
                    // cannot cut anything off.
                    o[0] = (uint8_t)((a.r * (8 - mod) + b.r * mod) / 8);
                    o[1] = (uint8_t)((a.g * (8 - mod) + b.g * mod) / 8);
                    o[2] = (uint8_t)((a.b * (8 - mod) + b.b * mod) / 8);
                    o[3] = transparent ? 0 : (uint8_t)((a.a * (8 - mod) + b.a * mod) / 8);
                }
        }
}

// Decodes into a temporary grid because the block grid can be larger than the image. A 4 x 4 level
// at 4 bits still has 2 x 2 blocks and decodes to 8 x 8 pixels, of which the top left 4 x 4 are
// copied.
bool DecompressPVRTC(int32_t width, int32_t height, const uint8_t* source, bool twoBit,
                     int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const int32_t blocksX = PVRTCBlocksX(width, twoBit);
    const int32_t blocksY = PVRTCBlocksY(height);
    const int32_t gridWidth = blocksX * (twoBit ? 8 : 4);
    const int32_t gridHeight = blocksY * 4;
    const uint64_t gridBytes = (uint64_t)gridWidth * gridHeight * 4;
    uint8_t* grid = (uint8_t*)LabeledAllocate(gridBytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    DecodePVRTCGrid(source, blocksX, blocksY, twoBit, grid);
    // Only the overlap of image and destination is copied, with no scaling; destination pixels
    // beyond it keep their contents.
    const int32_t columns = std::min({width, destinationWidth, gridWidth});
    const int32_t rows = std::min({height, destinationHeight, gridHeight});
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(destination + (int64_t)y * destinationWidth * 4, grid + (int64_t)y * gridWidth * 4,
                    (size_t)columns * 4);
    LabeledFree(grid, kMemTempAlloc);
    return true;
}
} // namespace

// Returns the bytes one level needs, or 0 when the size or format cannot be decoded.
// DecompressToRGBA32 treats 0 as failure, so it must not be read as an empty but valid level.
uint64_t GetDecompressionSourceBytes(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (IsPVRTCFormat(format))
    {
        // The block grid wraps with power-of-two masks: other sizes cannot be decoded.
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
            return 0;
        const bool twoBit = format <= kTexFormatPVRTC_RGBA2;
        return (uint64_t)PVRTCBlocksX(width, twoBit) * (uint64_t)PVRTCBlocksY(height) * 8;
    }
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return GetDXTSourceBytes(format, width, height);
    // Partial blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, 32 bytes at 8 bytes
    // each. Widening before the addition avoids overflow for sizes near the int32_t limit.
    const uint64_t blocks = (((uint64_t)width + 3) / 4) * (((uint64_t)height + 3) / 4);
    switch (format)
    {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return blocks * 8;
    case kTexFormatETC2_RGBA8:
        return blocks * 16;
    default:
        break;
    }
    if (IsASTCFormat(format))
        return CalculateImageSize(width, height, format);
    return 0;
}

// Writes RGBA32 rows of destinationWidth * 4 bytes. It returns false for a format or size it
// cannot decode, missing pointers or too few source bytes, and these checks come before any
// decoder runs.
bool DecompressToRGBA32(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                        size_t sourceBytes, int32_t destinationWidth, int32_t destinationHeight,
                        uint8_t* destination)
{
    const bool decodable = IsPVRTCFormat(format) || format == kTexFormatETC_RGB4 ||
                           (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
                           (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
                           IsASTCFormat(format);
    if (!decodable || width < 0 || height < 0)
        return false;
    // An empty level or destination is a success with nothing written. This comes before the
    // pointer test, so null pointers are accepted for it.
    if (width == 0 || height == 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return true;
    if (source == nullptr || destination == nullptr)
        return false;
    // The size of the level is trusted only as far as the source bytes reach.
    const uint64_t needed = GetDecompressionSourceBytes(format, width, height);
    if (needed == 0 || sourceBytes < needed)
        return false;
    if ((uint64_t)width * (uint64_t)height * 4 >= kMaxImageBytes)
        return false;
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return DecompressPVRTC(width, height, source, true, destinationWidth, destinationHeight, destination);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return DecompressPVRTC(width, height, source, false, destinationWidth, destinationHeight,
                               destination);
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        DecodeDXT(format, destination, source, width, height, destinationWidth, destinationHeight);
        return true;
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
        DecodeETC2RGB(destination, source, width, height, destinationWidth, destinationHeight);
        return true;
    case kTexFormatETC2_RGBA1:
        DecodeETC2RGBA1(destination, source, width, height, destinationWidth, destinationHeight);
        return true;
    case kTexFormatETC2_RGBA8:
        DecodeETC2RGBA8(destination, source, width, height, destinationWidth, destinationHeight);
        return true;
    default:
        // Formats that passed the filter above and have no case of their own go to the ASTC codec,
        // which alone can still report failure. It is given the computed size, not sourceBytes, so
        // trailing data is ignored.
        return DecompressASTC(format, width, height, source, needed, destinationWidth, destinationHeight,
                              destination);
    }
}

// Only logs. Formats outside the listed ranges are reported by number.
void ReportDecompressionWarning(int32_t format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if (format >= 45 && format <= 47)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 28 || format == 29)
        family = "Crunch";
    if (family != nullptr)
        LogConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        LogConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n",
                         format);
}

namespace
{
// The destination takes the level's own size, so rgba32 must have room for width * height * 4
// bytes.
bool DecompressLevelHook(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                         size_t sourceBytes, uint8_t* rgba32)
{
    return DecompressToRGBA32(format, width, height, source, sourceBytes, width, height, rgba32);
}

bool ConvertLevelHook(int32_t sourceFormat, const uint8_t* source, int32_t destinationFormat,
                      uint8_t* destination, int32_t width, int32_t height)
{
    const int32_t sourcePixel = GetTextureFormatBytesPerPixel(sourceFormat);
    const int32_t destinationPixel = GetTextureFormatBytesPerPixel(destinationFormat);
    // The wider of the two rows must fit in int32_t, because the row sizes below are computed as
    // 32-bit products. A width of 600,000,000 at 4 bytes would be 2,400,000,000 and is refused.
    if (sourcePixel <= 0 || destinationPixel <= 0 || width <= 0 || height <= 0 ||
        (int64_t)width * std::max(sourcePixel, destinationPixel) > INT32_MAX)
        return false;
    const ImageView from(width, height, width * sourcePixel, sourceFormat, source);
    const ImageView to(width, height, width * destinationPixel, destinationFormat, destination);
    if (from.data == nullptr || to.data == nullptr)
        return false;
    BlitImage(from, to, kBlitCopy);
    return true;
}
} // namespace

// Hands this module's functions to the hook table, through which code elsewhere can reach the two
// level hooks that are private to this file. It has to run before anything relies on those hooks.
void InstallTexturePixelHooks()
{
    TexturePixelHooks hooks;
    hooks.decompressedSourceBytes = &GetDecompressionSourceBytes;
    hooks.decompress = &DecompressLevelHook;
    hooks.convert = &ConvertLevelHook;
    hooks.reportDecompression = &ReportDecompressionWarning;
    SetTexturePixelHooks(hooks);
}
