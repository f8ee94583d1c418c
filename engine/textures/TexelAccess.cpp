/*
 * Converts between colours and the stored bytes of texels, and builds pixel, rectangle and
 * bilinear access on top of that. Uncompressed data goes through the single-texel readers and
 * writers, which compute nothing about position; the callers resolve coordinates and find the
 * address first. Compressed data can only be read: the blocks around the wanted texels are
 * decompressed into a temporary RGBA32 buffer, copied from there, and the buffer is freed by the
 * function that asked for it. Unsupported formats are logged by the image-level functions, while
 * the texel functions only return false.
 */
#include "engine/textures/TexelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/math/Color.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureDecompression.h"
#include "engine/textures/TextureFormat.h"

namespace
{
const char* const kReadMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
    "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kWriteMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The file and line are taken here, so each logged texel error carries this same location
// whichever function reported it.
void ReportTexelError(const char* message)
{
    ReportLogEntry(message, __FILE__, __LINE__, kLogModeError);
}

// Clamps to 0..1, scales to the largest value that fits in the given bits and adds a half so that
// the cast rounds to nearest. For 0.5 and 5 bits that is 0.5 * 31 + 0.5 = 16.
inline uint32_t ToBits(float c, uint32_t bits)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return (uint32_t)(c * (float)((1u << bits) - 1) + 0.5f);
}
// Builds the value from single bytes, low byte first, so the result depends neither on the
// alignment of p nor on the byte order of the host.
inline uint16_t Load16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
// The index counts components, not bytes. Copying with memcpy avoids a misaligned float access,
// since texel addresses need not be multiples of four.
inline float LoadFloat(const uint8_t* p, int i)
{
    float v;
    std::memcpy(&v, p + i * 4, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, int i, float v)
{
    std::memcpy(p + i * 4, &v, 4);
}
inline float LoadHalf(const uint8_t* p, int i)
{
    return HalfToFloat(Load16(p + i * 2));
}
inline void StoreHalf(uint8_t* p, int i, float v)
{
    Store16(p + i * 2, FloatToHalf(v));
}

// Float formats with component order: writes the listed components of (r, g, b, a).
bool WriteFloatComponents(uint8_t* t, const float c[4], int32_t format)
{
    switch (format)
    {
    // The colour array is in r, g, b, a order while this format stores alpha first, hence the
    // shifted indices.
    case kTexFormatARGBFloat:
        StoreFloat(t, 0, c[3]);
        StoreFloat(t, 1, c[0]);
        StoreFloat(t, 2, c[1]);
        StoreFloat(t, 3, c[2]);
        return true;
    case kTexFormatRGBFloat:
        for (int i = 0; i < 3; ++i)
            StoreFloat(t, i, c[i]);
        return true;
    case kTexFormatRFloat:
        StoreFloat(t, 0, c[0]);
        return true;
    case kTexFormatRGFloat:
        StoreFloat(t, 0, c[0]);
        StoreFloat(t, 1, c[1]);
        return true;
    case kTexFormatRGBAFloat:
        for (int i = 0; i < 4; ++i)
            StoreFloat(t, i, c[i]);
        return true;
    case kTexFormatRHalf:
        StoreHalf(t, 0, c[0]);
        return true;
    case kTexFormatRGHalf:
        StoreHalf(t, 0, c[0]);
        StoreHalf(t, 1, c[1]);
        return true;
    case kTexFormatRGBAHalf:
        for (int i = 0; i < 4; ++i)
            StoreHalf(t, i, c[i]);
        return true;
    // Both texel writers end here for formats they do not handle themselves, so this false is what
    // tells their callers that nothing was written.
    default:
        return false;
    }
}

// The formats that WritePixelFloat rounds to 8 bits per channel and then hands to WritePixel32 for
// the channel order. Alpha8 is absent because WritePixelFloat has its own case for it.
bool IsByteFormat(int32_t format)
{
    return format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32 ||
           format == kTexFormatBGR24 || format == kTexFormatBGRA32 || format == kTexFormatABGR32;
}

// The parameters are 64-bit so that x + w and y + h cannot overflow when callers pass 32-bit
// values near the maximum.
bool InsideLevel(int64_t x, int64_t y, int64_t w, int64_t h, int64_t width, int64_t height)
{
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width && y + h <= height;
}

// Whether an uncompressed level's bytes are all present.
bool HasLevelBytes(size_t dataBytes, int32_t width, int32_t height, int32_t format)
{
    // The sizes are tested first, so CalculateImageSize is never asked about an empty or negative
    // level.
    return width > 0 && height > 0 && (uint64_t)dataBytes >= CalculateImageSize(width, height, format);
}
} // namespace

// Modes 1 and 7 share one result, as do 2 and 5, and both pairs depend on the linear flag. Mode 4
// and the default ignore it.
Vector4f GetHDRDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
    case 1:
    case 7:
        return linear ? Vector4f(4.594794f, 0.01f, 0.0f, 0.0f) : Vector4f(2.0f, 0.01f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linear ? Vector4f(34.493244f, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}

// Same modes as GetHDRDecodeValues, with the intensity worked into the first component. When
// linear is false, an intensity of 1 gives the same values as that function, for example 2.0 for
// mode 1 and 5.0 for mode 2. Mode 4 and unknown modes ignore the intensity.
Vector4f GetHDRDecodeValuesWithIntensity(int32_t usageMode, bool linear, float intensity)
{
    switch (usageMode)
    {
    case 0:
        return Vector4f(linear ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f);
    case 1:
    case 7:
        // The factor 2 is applied before the conversion to linear space, whereas modes 2 and 5
        // convert the intensity alone and multiply afterwards. The conversion is not a plain
        // scale, so the two orders are not interchangeable.
        return Vector4f(linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 0.01f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linear ? Vector4f(GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 0.0f)
                      : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}

bool WritePixel32(uint8_t* t, const ColorRGBA32& c, int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        t[0] = c.a;
        return true;
    case kTexFormatRGB24:
        t[0] = c.r;
        t[1] = c.g;
        t[2] = c.b;
        return true;
    case kTexFormatBGR24:
        t[0] = c.b;
        t[1] = c.g;
        t[2] = c.r;
        return true;
    case kTexFormatRGBA32:
        t[0] = c.r;
        t[1] = c.g;
        t[2] = c.b;
        t[3] = c.a;
        return true;
    case kTexFormatARGB32:
        t[0] = c.a;
        t[1] = c.r;
        t[2] = c.g;
        t[3] = c.b;
        return true;
    case kTexFormatBGRA32:
        t[0] = c.b;
        t[1] = c.g;
        t[2] = c.r;
        t[3] = c.a;
        return true;
    case kTexFormatABGR32:
        t[0] = c.a;
        t[1] = c.b;
        t[2] = c.g;
        t[3] = c.r;
        return true;
    case kTexFormatRGB565:
        // The shifts drop the low bits instead of rounding. The colour (255, 128, 0) gives 31 <<
        // 11 | 32 << 5 | 0, which is 0xFC00. WritePixelFloat rounds instead, so a red of 7 becomes
        // 0 here but 1 when it arrives there as 7 / 255.
        Store16(t, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        return true;
    case kTexFormatARGB4444:
        Store16(t, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
        return true;
    case kTexFormatRGBA4444:
        Store16(t, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        return true;
    // Stops here, before the float path that knows this format, so byte colours are refused for it
    // while WritePixelFloat accepts float colours.
    case kTexFormatARGBFloat:
        return false;
    default:
        break;
    }
    // The factor is 1/255 in float precision, turning a byte into the 0..1 range that the half and
    // float formats store.
    const float k = 0.003921569f;
    const float f[4] = {c.r * k, c.g * k, c.b * k, c.a * k};
    return WriteFloatComponents(t, f, format);
}

// The packed 16-bit formats are quantized straight from the float, because going through 8 bits
// first would lose the rounding. For 0.12 and 4 bits the direct way gives 2, but 0.12 becomes 31
// in 8 bits and 31 >> 4 is 1.
bool WritePixelFloat(uint8_t* t, const ColorRGBAf& c, int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        t[0] = (uint8_t)ToBits(c.a, 8);
        return true;
    case kTexFormatARGB4444:
        Store16(t, (ToBits(c.a, 4) << 12) | (ToBits(c.r, 4) << 8) | (ToBits(c.g, 4) << 4) | ToBits(c.b, 4));
        return true;
    case kTexFormatRGBA4444:
        Store16(t, (ToBits(c.r, 4) << 12) | (ToBits(c.g, 4) << 8) | (ToBits(c.b, 4) << 4) | ToBits(c.a, 4));
        return true;
    case kTexFormatRGB565:
        Store16(t, (ToBits(c.r, 5) << 11) | (ToBits(c.g, 6) << 5) | ToBits(c.b, 5));
        return true;
    default:
        break;
    }
    if (IsByteFormat(format))
        return WritePixel32(t,
                            ColorRGBA32((uint8_t)ToBits(c.r, 8), (uint8_t)ToBits(c.g, 8),
                                        (uint8_t)ToBits(c.b, 8), (uint8_t)ToBits(c.a, 8)),
                            format);
    // Half and float formats receive the colour unclamped, so values above 1 or below 0 are not
    // cut off as they are in the other branches.
    const float f[4] = {c.r, c.g, c.b, c.a};
    return WriteFloatComponents(t, f, format);
}

// Channels that a format lacks are filled with 1, for colour as well as alpha. This function and
// ReadPixel32 call each other, but each passes on only formats that the other handles or rejects
// itself, so the calls cannot go round in a loop. Keep that split when adding a format.
bool ReadPixelFloat(const uint8_t* t, int32_t format, ColorRGBAf& out)
{
    switch (format)
    {
    case kTexFormatARGB4444:
    {
        const uint32_t w = Load16(t);
        // Dividing by 15 maps the full nibble to exactly 1. The word 0xF80F reads as alpha 15/15,
        // red 8/15, green 0 and blue 15/15.
        out =
            ColorRGBAf(((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f, (w >> 12) / 15.0f);
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t w = Load16(t);
        out =
            ColorRGBAf((w >> 12) / 15.0f, ((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f);
        return true;
    }
    case kTexFormatRGB565:
    {
        const uint32_t w = Load16(t);
        out = ColorRGBAf((w >> 11) / 31.0f, ((w >> 5) & 63) / 63.0f, (w & 31) / 31.0f, 1.0f);
        return true;
    }
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
    {
        ColorRGBA32 c;
        // The result can be ignored because each of the six formats listed above has its own case
        // in ReadPixel32.
        ReadPixel32(t, format, c);
        out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        return true;
    }
    case kTexFormatRHalf:
        out = ColorRGBAf(LoadHalf(t, 0), 1.0f, 1.0f, 1.0f);
        return true;
    case kTexFormatRGHalf:
        out = ColorRGBAf(LoadHalf(t, 0), LoadHalf(t, 1), 1.0f, 1.0f);
        return true;
    case kTexFormatRGBAHalf:
        out = ColorRGBAf(LoadHalf(t, 0), LoadHalf(t, 1), LoadHalf(t, 2), LoadHalf(t, 3));
        return true;
    case kTexFormatRFloat:
        out = ColorRGBAf(LoadFloat(t, 0), 1.0f, 1.0f, 1.0f);
        return true;
    case kTexFormatRGFloat:
        out = ColorRGBAf(LoadFloat(t, 0), LoadFloat(t, 1), 1.0f, 1.0f);
        return true;
    case kTexFormatRGBFloat:
        out = ColorRGBAf(LoadFloat(t, 0), LoadFloat(t, 1), LoadFloat(t, 2), 1.0f);
        return true;
    case kTexFormatRGBAFloat:
        out = ColorRGBAf(LoadFloat(t, 0), LoadFloat(t, 1), LoadFloat(t, 2), LoadFloat(t, 3));
        return true;
    case kTexFormatARGBFloat:
        // Alpha is stored first, so red starts at component 1, mirroring the order used in
        // WriteFloatComponents.
        out = ColorRGBAf(LoadFloat(t, 1), LoadFloat(t, 2), LoadFloat(t, 3), LoadFloat(t, 0));
        return true;
    default:
        return false;
    }
}

bool ReadPixel32(const uint8_t* t, int32_t format, ColorRGBA32& out)
{
    switch (format)
    {
    // Only alpha is stored, so the colour is reported as white.
    case kTexFormatAlpha8:
        out = ColorRGBA32(255, 255, 255, t[0]);
        return true;
    case kTexFormatRGB24:
        out = ColorRGBA32(t[0], t[1], t[2], 255);
        return true;
    case kTexFormatBGR24:
        out = ColorRGBA32(t[2], t[1], t[0], 255);
        return true;
    case kTexFormatRGBA32:
        out = ColorRGBA32(t[0], t[1], t[2], t[3]);
        return true;
    case kTexFormatARGB32:
        out = ColorRGBA32(t[1], t[2], t[3], t[0]);
        return true;
    case kTexFormatBGRA32:
        out = ColorRGBA32(t[2], t[1], t[0], t[3]);
        return true;
    case kTexFormatARGB4444:
    {
        const uint32_t w = Load16(t);
        // Multiplying by 17 repeats the nibble in both halves of the byte, so 0 stays 0, 8 becomes
        // 136 and 15 becomes 255.
        out = ColorRGBA32((uint8_t)(((w >> 8) & 15) * 17), (uint8_t)(((w >> 4) & 15) * 17),
                          (uint8_t)((w & 15) * 17), (uint8_t)((w >> 12) * 17));
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const uint32_t w = Load16(t);
        out = ColorRGBA32((uint8_t)((w >> 12) * 17), (uint8_t)(((w >> 8) & 15) * 17),
                          (uint8_t)(((w >> 4) & 15) * 17), (uint8_t)((w & 15) * 17));
        return true;
    }
    case kTexFormatRGB565:
    {
        const uint32_t w = Load16(t);
        // The top bits of each channel are copied into the low bits left empty by the shift, so
        // the full range is reached. A red of 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132,
        // where a plain shift would end at 248.
        const uint32_t r = w >> 11, g = (w >> 5) & 63, b = w & 31;
        out = ColorRGBA32((uint8_t)((r << 3) | (r >> 2)), (uint8_t)((g << 2) | (g >> 4)),
                          (uint8_t)((b << 3) | (b >> 2)), 255);
        return true;
    }
    default:
        break;
    }
    // The remaining formats are read as floats and then converted to bytes. When the format is
    // unknown, out is left as it was.
    ColorRGBAf f;
    if (!ReadPixelFloat(t, format, f))
        return false;
    out = ColorRGBA32::FromColorRGBA(f);
    return true;
}

// The result is in 0 .. size - 1 for a positive size and 0 for an empty one, which the callers
// rely on when they compute addresses.
int32_t ResolveTexelCoordinate(int32_t c, int32_t size, bool clamp)
{
    if (clamp)
    {
        if (c < 0 || size < 1)
            return 0;
        return c > size - 1 ? size - 1 : c;
    }
    if (size <= 0)
        return 0;
    // Negative coordinates are lifted by enough whole sizes to be non-negative, since % would keep
    // the sign. With size 4, -1 becomes 3 and -5 becomes -5 + 8 = 3. An exact multiple such as -4
    // becomes 4, which the final modulo turns into 0. The sum is 64-bit because it can exceed 32
    // bits for very negative coordinates.
    int64_t v = c;
    if (v < 0)
        v += (1 - v / size) * (int64_t)size;
    return (int32_t)(v % size);
}

// Coordinates outside the image are moved inside rather than rejected, so a write beyond the edge
// changes an existing texel. A view without data is skipped silently.
void SetImagePixel(const ImageView& view, int32_t x, int32_t y, bool clamp, const ColorRGBAf& color)
{
    if (view.data == nullptr)
        return;
    x = ResolveTexelCoordinate(x, view.width, clamp);
    y = ResolveTexelCoordinate(y, view.height, clamp);
    uint8_t* t =
        ViewData(view) + (int64_t)y * view.rowBytes + (int64_t)x * GetBytesFromTextureFormat(view.format);
    if (!WritePixelFloat(t, color, view.format))
        ReportTexelError(kWriteMessage);
}

// Does no wrapping or bounds check: x and y must already lie inside the view, so callers pass them
// through ResolveTexelCoordinate first.
ColorRGBAf GetViewPixel(const ImageView& view, int32_t x, int32_t y)
{
    ColorRGBAf out(0.0f, 0.0f, 0.0f, 0.0f);
    if (view.data == nullptr)
        return out;
    const uint8_t* t =
        view.data + (int64_t)y * view.rowBytes + (int64_t)x * GetBytesFromTextureFormat(view.format);
    // A failed read does not touch out, so an unsupported format yields transparent black along
    // with the logged error.
    if (!ReadPixelFloat(t, view.format, out))
        ReportTexelError(kReadMessage);
    return out;
}

// The range test needs the ETC2 constants between the two ends to stay consecutive.
bool IsReadableCompressedFormat(int32_t format)
{
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
           IsASTCFormat(format) || IsPVRTCFormat(format);
}

// Ownership of the buffer passes to the caller only on success. Each failure path returns a
// default region with null pixels and has already freed what it allocated.
DecompressedRegion DecompressImageRegion(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height,
                                         int32_t format, int32_t x, int32_t y, int32_t blockWidth,
                                         int32_t blockHeight)
{
    DecompressedRegion region;
    if (data == nullptr || width <= 0 || height <= 0 || !IsReadableCompressedFormat(format))
        return region;
    // The limit is applied to the whole level as RGBA32, even if a small region is wanted. Two
    // positive 32-bit sizes multiplied together and by 4 still fit in 64 unsigned bits, so the
    // product cannot wrap.
    if ((uint64_t)width * (uint64_t)height * 4 >= kMaxImageBytes)
        return region;
    if (IsPVRTCFormat(format))
    {
        // PVRTC blocks blend with their neighbours: the whole level is decoded.
        uint8_t* pixels =
            (uint8_t*)LabeledAllocate((uint64_t)width * height * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        if (!DecompressToRGBA32(format, width, height, data, dataBytes, width, height, pixels))
        {
            LabeledFree(pixels, kMemTempAlloc);
            return region;
        }
        // The region offsets keep their default of 0, because the buffer starts at the first texel
        // of the level.
        region.pixels = pixels;
        region.rowLength = width;
        region.rows = height;
        return region;
    }
    const int32_t edge = IsASTCFormat(format) ? GetASTCBlockEdge(format) : 4;
    const int32_t blockBytes = (format == kTexFormatETC2_RGBA8 || IsASTCFormat(format)) ? 16 : 8;
    // Rounds up so that a partly used last block counts: a width of 10 with edge 4 gives 13 / 4 =
    // 3 blocks.
    const int64_t blocksX = ((int64_t)width + edge - 1) / edge;
    const int64_t blocksY = ((int64_t)height + edge - 1) / edge;
    // The widened region, kept inside the level's block grid.
    const int64_t bx0 = std::clamp<int64_t>(x, 0, width - 1) / edge;
    const int64_t by0 = std::clamp<int64_t>(y, 0, height - 1) / edge;
    // The end is exclusive and rounded up. With edge 4 in a level 16 wide, x = 3 and blockWidth =
    // 2 give blocks 0 up to 2, that is texels 0 to 7. The lower bound bx0 + 1 keeps at least one
    // block, and it never exceeds blocksX because bx0 comes from a texel inside the level.
    const int64_t bx1 = std::clamp<int64_t>(((int64_t)x + blockWidth + edge - 1) / edge, bx0 + 1, blocksX);
    const int64_t by1 = std::clamp<int64_t>(((int64_t)y + blockHeight + edge - 1) / edge, by0 + 1, blocksY);
    // Data for the whole level is required even for a small region, which keeps all the block
    // offsets computed below inside the buffer.
    if ((uint64_t)(blocksX * blocksY * blockBytes) > dataBytes)
        return region;
    // The buffer covers whole blocks and may reach past the level: a level 10 wide with edge 4 can
    // give a region 12 wide, whose last two columns are not texels of the level.
    const int32_t regionWidth = (int32_t)((bx1 - bx0) * edge);
    const int32_t regionHeight = (int32_t)((by1 - by0) * edge);
    uint8_t* pixels = (uint8_t*)LabeledAllocate((uint64_t)regionWidth * regionHeight * 4, 16, kMemTempAlloc,
                                                0, __FILE__, __LINE__);
    // Decoded one block row at a time, because the rows of a partial region are not adjacent in
    // the data: each starts blocksX blocks after the one before. With blocksX = 4, bx0 = 1 and
    // 8-byte blocks, row 2 starts at byte 9 * 8 = 72.
    for (int64_t by = by0; by < by1; ++by)
    {
        const uint64_t offset = (uint64_t)(by * blocksX + bx0) * (uint64_t)blockBytes;
        uint8_t* out = pixels + (uint64_t)(by - by0) * edge * regionWidth * 4;
        if (!DecompressToRGBA32(format, regionWidth, edge, data + offset, dataBytes - offset, regionWidth,
                                edge, out))
        {
            LabeledFree(pixels, kMemTempAlloc);
            return region;
        }
    }
    region.pixels = pixels;
    region.regionX = (int32_t)(bx0 * edge);
    region.regionY = (int32_t)(by0 * edge);
    region.rowLength = regionWidth;
    region.rows = regionHeight;
    region.blockEdge = edge;
    return region;
}

namespace
{
// The common part of the rectangle reads: checks, then either the compressed copy or texel reads.
template <typename Out, typename ReadTexel, typename FromBytes>
bool ReadRectangle(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                   int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Out* out,
                   ReadTexel readTexel, FromBytes fromBytes)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ReportTexelError("Width and height must be positive");
        return false;
    }
    char message[256];
    // An empty string stands for no error. Each later check overwrites the message, so when
    // several fail only the last one is logged.
    message[0] = 0;
    if (x < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", y);
    if ((int64_t)x + blockWidth > width)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth,
                      width);
    if ((int64_t)y + blockHeight > height)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight,
                      height);
    if (message[0] != 0)
    {
        ReportTexelError(message);
        return false;
    }
    // Missing data fails without a log entry, but only after the rectangle has been checked and
    // any error in it reported.
    if (data == nullptr)
        return false;
    if (IsCompressedTextureFormat(format))
    {
        // PVRTC is accepted only for the full level, so other callers that need single texels of
        // it must go through GetImagePixel.
        const bool whole = x == 0 && y == 0 && blockWidth == width && blockHeight == height;
        if (!IsReadableCompressedFormat(format) || (IsPVRTCFormat(format) && !whole))
        {
            ReportTexelError(kReadMessage);
            return false;
        }
        DecompressedRegion region =
            DecompressImageRegion(data, dataBytes, width, height, format, x, y, blockWidth, blockHeight);
        if (region.pixels == nullptr)
            return false;
        for (int32_t row = 0; row < blockHeight; ++row)
        {
            // Level coordinates are turned into buffer coordinates by subtracting the region's
            // start. With x = 5 and edge 4 the region starts at 4, so copying begins in column 1
            // of the buffer.
            const uint8_t* in =
                region.pixels +
                ((int64_t)(y + row - region.regionY) * region.rowLength + (x - region.regionX)) * 4;
            for (int32_t i = 0; i < blockWidth; ++i)
                out[(int64_t)row * blockWidth + i] = fromBytes(in + i * 4);
        }
        LabeledFree(region.pixels, kMemTempAlloc);
        return true;
    }
    // This list is narrower than what the texel readers accept; ARGB4444, for example, is refused
    // here. Each format in it is handled by both readers, which is why their results are not
    // checked in the loop below.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        break;
    default:
        ReportTexelError(kReadMessage);
        return false;
    }
    if (!HasLevelBytes(dataBytes, width, height, format))
        return false;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    // Rows in the data follow each other without padding, width * bpp bytes apart. The output is
    // packed by blockWidth, so out needs room for blockWidth * blockHeight entries.
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        const uint8_t* in = data + ((int64_t)(y + row) * width + x) * bpp;
        for (int32_t i = 0; i < blockWidth; ++i)
            readTexel(in + (int64_t)i * bpp, format, out[(int64_t)row * blockWidth + i]);
    }
    return true;
}
} // namespace

// Compressed texels arrive as RGBA32 bytes and are divided by 255, so they are always in 0..1,
// while half and float formats keep their stored range.
bool GetImagePixels(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                    int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBAf* out)
{
    return ReadRectangle(
        data, dataBytes, width, height, format, x, y, blockWidth, blockHeight, out,
        [](const uint8_t* t, int32_t f, ColorRGBAf& o) { ReadPixelFloat(t, f, o); },
        [](const uint8_t* p)
        { return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f); });
}

// Formats with 8 bits per channel and decompressed texels are copied as bytes without a detour
// through floats.
bool GetImagePixels32(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                      int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA32* out)
{
    return ReadRectangle(
        data, dataBytes, width, height, format, x, y, blockWidth, blockHeight, out,
        [](const uint8_t* t, int32_t f, ColorRGBA32& o) { ReadPixel32(t, f, o); },
        [](const uint8_t* p) { return ColorRGBA32(p[0], p[1], p[2], p[3]); });
}

// All checks come before the first write, so a false result means the level is unchanged. No byte
// count is passed: data must hold the complete level with unpadded rows.
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t colorCount, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ReportTexelError(kWriteMessage);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ReportTexelError("Width and height must be positive");
        return false;
    }
    // More colours than needed are allowed and the surplus is ignored. The product is 64-bit so
    // that large sizes cannot wrap to a small number and pass.
    if ((int64_t)colorCount < (int64_t)blockWidth * blockHeight)
    {
        ReportTexelError("Array size must be at least width*height");
        return false;
    }
    if (!InsideLevel(x, y, blockWidth, blockHeight, width, height))
    {
        ReportTexelError("Texture rectangle is out of bounds");
        return false;
    }
    // Not the same list as for rectangle reads: the one- and two-channel half and float formats
    // can be written but not read as a rectangle, and BGRA32 the other way round.
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatRHalf:
    case kTexFormatRGHalf:
    case kTexFormatRGBAHalf:
    case kTexFormatRFloat:
    case kTexFormatRGFloat:
    case kTexFormatRGBAFloat:
        break;
    default:
        ReportTexelError(kWriteMessage);
        return false;
    }
    if (data == nullptr)
        return false;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    for (int32_t row = 0; row < blockHeight; ++row)
    {
        uint8_t* t = data + ((int64_t)(y + row) * width + x) * bpp;
        for (int32_t i = 0; i < blockWidth; ++i)
            WritePixelFloat(t + (int64_t)i * bpp, colors[(int64_t)row * blockWidth + i], format);
    }
    return true;
}

// Returns transparent black for missing or short data and for formats it cannot read.
ColorRGBAf GetImagePixel(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                         bool clamp, int32_t x, int32_t y)
{
    ColorRGBAf out(0.0f, 0.0f, 0.0f, 0.0f);
    if (data == nullptr || width <= 0 || height <= 0)
        return out;
    // Resolved before anything is decoded, so the single texel asked for below is inside the level
    // and its block exists.
    x = ResolveTexelCoordinate(x, width, clamp);
    y = ResolveTexelCoordinate(y, height, clamp);
    if (IsCompressedTextureFormat(format))
    {
        if (!IsReadableCompressedFormat(format))
        {
            ReportTexelError(kReadMessage);
            return out;
        }
        // Decodes the block that holds the texel, or the whole level for PVRTC, on every call.
        // Reading many texels this way is costly; GetImagePixels decodes once per rectangle.
        DecompressedRegion region = DecompressImageRegion(data, dataBytes, width, height, format, x, y, 1, 1);
        if (region.pixels == nullptr)
            return out;
        const uint8_t* p =
            region.pixels + ((int64_t)(y - region.regionY) * region.rowLength + (x - region.regionX)) * 4;
        out = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        LabeledFree(region.pixels, kMemTempAlloc);
        return out;
    }
    if (!HasLevelBytes(dataBytes, width, height, format))
        return out;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    return GetViewPixel(ImageView(width, height, width * bpp, format, data), x, y);
}

ColorRGBAf SampleImageBilinear(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height,
                               int32_t format, bool clamp, float u, float v)
{
    // There is no half-texel shift: with width 4, u = 0.5 gives 2.0, which is texel 2 with no
    // blending along x.
    const float fxPos = (float)width * u;
    const float fyPos = (float)height * v;
    auto floorOf = [](float f) -> int32_t
    {
        // Written as a negated range test so that NaN also ends up as 0. Values outside the range
        // of int32_t must not reach the cast, where the result would be undefined.
        if (!(f > -2147483520.0f && f < 2147483520.0f))
            return 0;
        // The cast cuts towards zero, so negative values are first lowered by almost 1. For -0.25
        // this gives about -1.25 and then -1, leaving a blend weight of 0.75.
        return (int32_t)(f < 0.0f ? f - 0.99999994f : f);
    };
    const int32_t ix = floorOf(fxPos), iy = floorOf(fyPos);
    const float fx = fxPos - (float)ix, fy = fyPos - (float)iy;
    ColorRGBAf c[4];
    if (IsCompressedTextureFormat(format))
    {
        if (!IsReadableCompressedFormat(format))
        {
            ReportTexelError(kReadMessage);
            return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // When all four texels lie inside the level they are fetched with one 2 x 2 read, so
        // shared blocks are decoded once. At the edges they need clamping or wrapping one by one,
        // and PVRTC does not allow partial rectangles.
        if (!IsPVRTCFormat(format) && ix >= 0 && iy >= 0 && (int64_t)ix + 1 < width &&
            (int64_t)iy + 1 < height)
        {
            if (!GetImagePixels(data, dataBytes, width, height, format, ix, iy, 2, 2, c))
                return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        }
        else
        {
            // Bit 0 of i selects the column and bit 1 the row, giving the same order as the 2 x 2
            // read: c[0] and c[1] from the first row, c[2] and c[3] from the next.
            for (int i = 0; i < 4; ++i)
                c[i] =
                    GetImagePixel(data, dataBytes, width, height, format, clamp, ix + (i & 1), iy + (i >> 1));
        }
    }
    else
    {
        // Checked once for the level, since GetViewPixel knows nothing of the byte count. Failure
        // here gives transparent black, unlike the white returned for compressed formats above.
        if (data == nullptr || !HasLevelBytes(dataBytes, width, height, format))
            return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        const ImageView view(width, height, width * GetBytesFromTextureFormat(format), format, data);
        for (int i = 0; i < 4; ++i)
            c[i] = GetViewPixel(view, ResolveTexelCoordinate((int32_t)((int64_t)ix + (i & 1)), width, clamp),
                                ResolveTexelCoordinate((int32_t)((int64_t)iy + (i >> 1)), height, clamp));
    }
    // Blends along x within both rows, then between the rows. For fx = 0.25 and fy = 0.5 the
    // weights of c[0] to c[3] are 0.375, 0.125, 0.375 and 0.125, which add up to 1.
    return ((1.0f - fx) * c[0] + fx * c[1]) * (1.0f - fy) + ((1.0f - fx) * c[2] + fx * c[3]) * fy;
}
