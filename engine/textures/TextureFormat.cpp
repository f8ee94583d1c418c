/*
 * Answers questions about a numeric texture format from fixed data: bytes per pixel, kind, block
 * geometry, and where each channel sits inside a pixel. Row and padding sizes are derived from the
 * byte table, while the channel records are built at compile time by IntDesc and FloatDesc and
 * handed out by reference. Nothing here changes at run time, so calls need no order or set-up.
 * Many tests use raw numbers instead of the enum names, so a new or renumbered format has to be
 * carried into the table, the ranges and the switches by hand.
 */
#include "engine/textures/TextureFormat.h"

namespace
{
// Indexed directly by the format value, so the entries must stay in numeric order. Index 17
// (RGBAHalf) holds 8, while index 10 (DXT1) holds 0 because a block format has no size for a
// single pixel.
const int32_t kFormatBytes[kTextureFormatTableSize] = {0,  1, 2, 3,  4, 4, 16, 2, 3, 2, // 0-9
                                                       0,  0, 0, 2,  4, 2, 4,  8, 4, 8, // 10-19
                                                       16, 2, 0, 12, 0, 0, 0,  0, 0, 0, // 20-29
                                                       0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 30-39
                                                       0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 40-49
                                                       0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 50-59
                                                       0,  0};

// Integer channel: bit count, shift. A zero count means absent.
constexpr TextureFormatDesc IntDesc(uint8_t bpp, uint8_t aBits, uint8_t aShift, uint8_t rBits, uint8_t rShift,
                                    uint8_t gBits, uint8_t gShift, uint8_t bBits, uint8_t bShift)
{
    // Builds the mask in place: red of RGB565 has 5 bits at shift 11, so 31 << 11 gives 0xF800.
    // Bit counts must stay below 32, since shifting a 32-bit value by 32 is undefined.
    auto m = [](uint8_t bits, uint8_t shift) -> uint32_t
    { return bits == 0 ? 0u : (((1u << bits) - 1u) << shift); };
    return TextureFormatDesc{1,
                             0,
                             0,
                             bpp,
                             {aBits, rBits, gBits, bBits},
                             {aShift, rShift, gShift, bShift},
                             {m(aBits, aShift), m(rBits, rShift), m(gBits, gShift), m(bBits, bShift)}};
}

// Float channel: component index or -1 when absent.
constexpr TextureFormatDesc FloatDesc(bool half, uint8_t bpp, int a, int r, int g, int b)
{
    // An absent channel becomes 0 in all three arrays, so a shift of 0 alone does not tell it from
    // component 0; bits or mask has to be tested. RGHalf yields bits {0,1,1,0}, shift {0,0,1,0}
    // and mask {0,1,2,0}.
    auto bit = [](int i) -> uint8_t { return i < 0 ? 0 : 1; };
    auto sh = [](int i) -> uint8_t { return i < 0 ? 0 : (uint8_t)i; };
    auto m = [](int i) -> uint32_t { return i < 0 ? 0u : (1u << i); };
    return TextureFormatDesc{0,
                             (uint8_t)(half ? 0 : 1),
                             (uint8_t)(half ? 1 : 0),
                             bpp,
                             {bit(a), bit(r), bit(g), bit(b)},
                             {sh(a), sh(r), sh(g), sh(b)},
                             {m(a), m(r), m(g), m(b)}};
}

// Channels are passed as A, R, G, B whatever the format's name says. Shifts count from the low bit
// of the little-endian pixel, so ARGB32 has alpha at shift 0 (its first byte), while ARGB4444 has
// alpha at shift 12, the top of its 16-bit value.
constexpr TextureFormatDesc kDescAlpha8 = IntDesc(1, 8, 0, 0, 0, 0, 0, 0, 0);
constexpr TextureFormatDesc kDescARGB4444 = IntDesc(2, 4, 12, 4, 8, 4, 4, 4, 0);
constexpr TextureFormatDesc kDescRGB24 = IntDesc(3, 0, 0, 8, 0, 8, 8, 8, 16);
constexpr TextureFormatDesc kDescRGBA32 = IntDesc(4, 8, 24, 8, 0, 8, 8, 8, 16);
constexpr TextureFormatDesc kDescARGB32 = IntDesc(4, 8, 0, 8, 8, 8, 16, 8, 24);
constexpr TextureFormatDesc kDescRGB565 = IntDesc(2, 0, 0, 5, 11, 6, 5, 5, 0);
constexpr TextureFormatDesc kDescBGR24 = IntDesc(3, 0, 0, 8, 16, 8, 8, 8, 0);
constexpr TextureFormatDesc kDescRGBA4444 = IntDesc(2, 4, 0, 4, 12, 4, 8, 4, 4);
constexpr TextureFormatDesc kDescBGRA32 = IntDesc(4, 8, 24, 8, 16, 8, 8, 8, 0);
constexpr TextureFormatDesc kDescABGR32 = IntDesc(4, 8, 0, 8, 24, 8, 16, 8, 8);
// From here the numbers are component positions, not bits: alpha is component 0 in ARGBFloat but
// component 3 in RGBAFloat.
constexpr TextureFormatDesc kDescARGBFloat = FloatDesc(false, 16, 0, 1, 2, 3);
constexpr TextureFormatDesc kDescRHalf = FloatDesc(true, 2, -1, 0, -1, -1);
constexpr TextureFormatDesc kDescRGHalf = FloatDesc(true, 4, -1, 0, 1, -1);
constexpr TextureFormatDesc kDescRGBAHalf = FloatDesc(true, 8, 3, 0, 1, 2);
constexpr TextureFormatDesc kDescRFloat = FloatDesc(false, 4, -1, 0, -1, -1);
constexpr TextureFormatDesc kDescRGFloat = FloatDesc(false, 8, -1, 0, 1, -1);
constexpr TextureFormatDesc kDescRGBAFloat = FloatDesc(false, 16, 3, 0, 1, 2);
constexpr TextureFormatDesc kDescRGBFloat = FloatDesc(false, 12, -1, 0, 1, 2);
} // namespace

int32_t GetBytesFromTextureFormat(int32_t format)
{
    // ABGR32 is numbered 1000, far outside the table, so it must be answered before the range
    // check turns it into 0.
    if (format == kTexFormatABGR32)
        return 4;
    if (format < 0 || format >= kTextureFormatTableSize)
        return 0;
    return kFormatBytes[format];
}

int64_t GetRowBytesFromWidthAndFormat(int64_t count, int32_t format)
{
    // The 64-bit count makes the product 64-bit too: 268435456 pixels of 16 bytes give 4294967296,
    // which no longer fits 32 bits.
    return count * GetBytesFromTextureFormat(format);
}

bool IsValidTextureFormat(int32_t format)
{
    // A true result does not promise a pixel size: 22, 60 and 61 pass here but have 0 in the byte
    // table.
    return (format >= 1 && format <= 22) || (format >= 30 && format <= 36) || (format >= 41 && format <= 61);
}

bool IsCompressedTextureFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

bool HasAlphaTextureFormat(int32_t format)
{
    switch (format)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 20:
    case 31:
    case 33:
    case 36:
    case 46:
    case 47:
    case 61:
        return true;
    default:
        // The RGBA half of the ASTC range; the RGB variants 48-53 end up false.
        return format >= 54 && format <= 59;
    }
}

bool IsHalfFormat(int32_t format)
{
    return format >= 15 && format <= 17;
}

bool IsFloatFormat(int32_t format)
{
    // Half formats are not included, so code that handles both kinds has to ask IsHalfFormat as
    // well.
    return format == 6 || format == 18 || format == 19 || format == 20 || format == 23;
}

bool IsASTCFormat(int32_t format)
{
    return format >= 48 && format <= 59;
}

bool IsPVRTCFormat(int32_t format)
{
    return format >= 30 && format <= 33;
}

bool IsImageFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == 23 || format == 1000;
}

int32_t GetTextureFormatBlockAlignment(int32_t format)
{
    // PVRTC and ASTC get 1 here, even ASTC 4 x 4; the ASTC footprint comes from GetASTCBlockEdge.
    if ((format >= 10 && format <= 12) || format == 28 || format == 29 || (format >= 34 && format <= 36) ||
        (format >= 41 && format <= 47))
        return 4;
    return 1;
}

int32_t GetMinimumDecompressionSize(int32_t format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33 || format == 60 || format == 61)
        return 8;
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

int32_t GetTexturePaddingBytes(int32_t format)
{
    // Formats 60 and 61 do not count as compressed, yet they also get 0 because their table entry
    // is 0.
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

int32_t GetASTCBlockEdge(int32_t format)
{
    static const int32_t kEdges[6] = {4, 5, 6, 8, 10, 12};
    // The RGB and RGBA ranges list the same six edges in the same order, so the remainder serves
    // both: 57 - 48 = 9, 9 % 6 = 3, edge 8.
    return IsASTCFormat(format) ? kEdges[(format - 48) % 6] : 0;
}

const TextureFormatDesc& GetTextureFormatDesc(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return kDescAlpha8;
    case kTexFormatARGB4444:
        return kDescARGB4444;
    case kTexFormatRGB24:
        return kDescRGB24;
    case kTexFormatARGB32:
        return kDescARGB32;
    case kTexFormatARGBFloat:
        return kDescARGBFloat;
    case kTexFormatRGB565:
        return kDescRGB565;
    case kTexFormatBGR24:
        return kDescBGR24;
    case kTexFormatRGBA4444:
        return kDescRGBA4444;
    case kTexFormatBGRA32:
        return kDescBGRA32;
    case kTexFormatRHalf:
        return kDescRHalf;
    case kTexFormatRGHalf:
        return kDescRGHalf;
    case kTexFormatRGBAHalf:
        return kDescRGBAHalf;
    case kTexFormatRFloat:
        return kDescRFloat;
    case kTexFormatRGFloat:
        return kDescRGFloat;
    case kTexFormatRGBAFloat:
        return kDescRGBAFloat;
    case kTexFormatRGBFloat:
        return kDescRGBFloat;
    case kTexFormatABGR32:
        return kDescABGR32;
    default:
        // Serves RGBA32 itself and also block formats and unknown values, so the result cannot
        // reveal an unsupported format; the caller has to test that first. The reference stays
        // valid, as the records are namespace constants.
        return kDescRGBA32;
    }
}
