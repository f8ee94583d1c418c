// Filtered scaling (blit mode 3), mip generation, edge padding, padded compressed copies and normal-map
// unpacking.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/Image.h"
#include "engine/textures/ImageResizeLibrary.h"

namespace
{
// Filtered scaling runs only in the pixel layouts of the table below, so a blit between other
// formats converts through temporary images on one or both sides of the resize. BlitImageFiltered
// picks the working layout and does those conversions, while ResizeImageFiltered fills in the
// library call and expects both views in one listed format. Mip generation does not use the
// library: it halves each level with bilinear blits and averages slice pairs for volumes. The
// padding, compressed copy and normal-map functions stand alone and write straight into the
// caller's memory. No state is kept between calls.
struct ResizeFormat
{
    int32_t format;
    bool isFloat;
    int32_t channels;
    // Index of the alpha channel within a pixel, -1 for none: 0 where alpha comes first (ARGB), 3
    // where it comes last (RGBA).
    int32_t alpha;
};
const ResizeFormat kResizeFormats[] = {
    {kTexFormatAlpha8, false, 1, 0},   {kTexFormatRGB24, false, 3, -1},   {kTexFormatBGR24, false, 3, -1},
    {kTexFormatRGBA32, false, 4, 3},   {kTexFormatBGRA32, false, 4, 3},   {kTexFormatARGB32, false, 4, 0},
    {kTexFormatRGBFloat, true, 3, -1}, {kTexFormatARGBFloat, true, 4, 0}, {kTexFormatRGBAFloat, true, 4, 3},
};

const ResizeFormat* FindResizeFormat(int32_t format)
{
    for (const ResizeFormat& f : kResizeFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// The first table row that matches either end wins, so table order decides when both formats are
// listed. The destination's format is taken only if that loses no alpha. BGRA32 to RGB24: the
// RGB24 row is passed over because the source has alpha, and the later BGRA32 row matches the
// source.
int32_t ChooseResizeFormat(int32_t source, int32_t destination)
{
    for (const ResizeFormat& f : kResizeFormats)
    {
        if (f.format == source)
            return f.format;
        if (f.format == destination && (!HasAlphaTextureFormat(source) || HasAlphaTextureFormat(destination)))
            return f.format;
    }
    // Reached when no row fitted. Packed 16-bit pixels have no row of their own, so they are
    // scaled in the 8-bit layout with the same channels.
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    // Zero means no working layout; BlitImageFiltered then leaves the destination untouched.
    return 0;
}

// Bytes per block and block edge for the padded compressed copy.
void CompressedBlockGeometry(int32_t format, int32_t* edge, int32_t* bytes)
{
    *edge = IsASTCFormat(format) ? GetASTCBlockEdge(format) : 4;
    // Codes that are not listed count as 16 bytes a block, so the caller has to pass a
    // block-compressed format.
    switch (format)
    {
    case 10:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        *bytes = 8;
        break;
    default:
        *bytes = 16;
        break;
    }
}

// Averages two equally sized slices into the first one. The values are read and written through
// memcpy, so neither buffer has to be aligned for its element type.
void AverageSlices(uint8_t* out, const uint8_t* other, uint64_t bytes, int32_t format)
{
    if (IsHalfFormat(format))
    {
        for (uint64_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, out + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t h = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(out + i, &h, 2);
        }
    }
    else if (IsFloatFormat(format))
    {
        for (uint64_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, out + i, 4);
            std::memcpy(&b, other + i, 4);
            const float v = (a + b) * 0.5f;
            std::memcpy(out + i, &v, 4);
        }
    }
    else
    {
        // The sum is formed as int, so it cannot wrap, and the shift rounds down: 255 and 254 give
        // 254.
        for (uint64_t i = 0; i < bytes; ++i)
            out[i] = (uint8_t)((out[i] + other[i]) >> 1);
    }
}
} // namespace

// Does no conversion: views of different formats, or of a format without a table row, return
// without writing.
void ResizeImageFiltered(const ImageView& source, const ImageView& destination, bool sRGB)
{
    if (source.data == nullptr || destination.data == nullptr || source.format != destination.format)
        return;
    const ResizeFormat* f = FindResizeFormat(source.format);
    if (f == nullptr)
        return;
    ResizeLibraryCall call{};
    call.source = source.data;
    call.sourceWidth = source.width;
    call.sourceHeight = source.height;
    call.sourceRowBytes = source.rowBytes;
    call.destination = ViewData(destination);
    call.destinationWidth = destination.width;
    call.destinationHeight = destination.height;
    call.destinationRowBytes = destination.rowBytes;
    call.isFloat = f->isFloat;
    call.channels = f->channels;
    call.alphaChannel = f->alpha;
    // Only a strictly smaller size counts as shrinking, so an axis that keeps its size gets the
    // enlarging filter. The axes are judged apart: 512 x 64 to 256 x 128 shrinks across and
    // enlarges down.
    call.shrinkHorizontally = destination.width < source.width;
    call.shrinkVertically = destination.height < source.height;
    call.sRGB = sRGB;
    ResizeWithLibrary(call);
}

// The plain copy blits change format at constant size and the resize changes size at constant
// format, so each step does one job. RGB565 to RGB565 at another size takes the longest way:
// expand to RGB24, resize, pack again, with two temporary images.
void BlitImageFiltered(const ImageView& source, const ImageView& destination)
{
    if (source.data == nullptr || destination.data == nullptr)
        return;
    const int32_t working = ChooseResizeFormat(source.format, destination.format);
    if (working == 0)
        return;
    const bool sourceIsWorking = source.format == working;
    const bool destinationIsWorking = destination.format == working;
    if (sourceIsWorking && destinationIsWorking)
    {
        ResizeImageFiltered(source, destination, false);
    }
    else if (sourceIsWorking)
    {
        Image resized(destination.width, destination.height, working);
        ResizeImageFiltered(source, resized, false);
        BlitImage(resized, destination, kBlitCopy);
    }
    else if (destinationIsWorking)
    {
        Image converted(source.width, source.height, working);
        BlitImage(source, converted, kBlitCopy);
        ResizeImageFiltered(converted, destination, false);
    }
    else
    {
        Image converted(source.width, source.height, working);
        BlitImage(source, converted, kBlitCopy);
        Image resized(destination.width, destination.height, working);
        ResizeImageFiltered(converted, resized, false);
        BlitImage(resized, destination, kBlitCopy);
    }
}

// Expects level 0 filled in and room behind it for the whole chain, tightly packed without row
// padding. An 8 x 4 image at 4 bytes a pixel has level 1 at byte 128, level 2 at 160 and level 3
// at 168.
void GenerateMipMaps(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (data == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    if (bpp == 0)
        return;
    const int32_t levels = CalculateMipCount(width, height, depth);
    uint8_t* scratch = nullptr;
    int32_t w = width, h = height, d = depth;
    uint8_t* level = data;
    for (int32_t i = 1; i < levels; ++i)
    {
        const int32_t w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        // Widened before the multiplication so that large levels do not overflow 32 bits.
        const uint64_t slice = (uint64_t)w * h * bpp;
        const uint64_t slice2 = (uint64_t)w2 * h2 * bpp;
        uint8_t* next = level + slice * d;
        if (d < 2)
        {
            BlitImage(ImageView(w, h, w * bpp, format, level), ImageView(w2, h2, w2 * bpp, format, next),
                      kBlitBilinear);
        }
        else
        {
            // Allocated once, at the first volume level. Later slices are never larger, so the
            // same buffer serves them all.
            if (scratch == nullptr)
                scratch = (uint8_t*)LabeledAllocate(slice2, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
            // Output slice k comes from input slices 2k and 2k + 1, both in range because d is at
            // least 2 here. With an odd depth the last slice is not read: depth 5 gives two
            // slices, from 0 to 3.
            for (int32_t k = 0; k < d2; ++k)
            {
                const ImageView out(w2, h2, w2 * bpp, format, next + slice2 * k);
                BlitImage(ImageView(w, h, w * bpp, format, level + slice * (2 * k)), out, kBlitBilinear);
                BlitImage(ImageView(w, h, w * bpp, format, level + slice * (2 * k + 1)),
                          ImageView(w2, h2, w2 * bpp, format, scratch), kBlitBilinear);
                AverageSlices(next + slice2 * k, scratch, slice2, format);
            }
        }
        level = next;
        w = w2;
        h = h2;
        d = d2;
    }
    if (scratch != nullptr)
        LabeledFree(scratch, kMemTempAlloc);
}

// Repeats the last valid column and row outwards, so that filtering near the border does not pick
// up stale texels.
void PadImageEdges(const ImageView& view, int32_t sourceWidth, int32_t sourceHeight)
{
    if (view.data == nullptr || sourceWidth < 1 || sourceWidth > view.width || sourceHeight < 1 ||
        sourceHeight > view.height)
        return;
    const int32_t bpp = GetBytesFromTextureFormat(view.format);
    uint8_t* base = ViewData(view);
    for (int32_t y = 0; y < sourceHeight; ++y)
    {
        uint8_t* row = base + (int64_t)y * view.rowBytes;
        const uint8_t* last = row + (int64_t)(sourceWidth - 1) * bpp;
        for (int32_t x = sourceWidth; x < view.width; ++x)
            std::memcpy(row + (int64_t)x * bpp, last, bpp);
    }
    // Must follow the column pass: the last source row is already extended to full width, so
    // copying it whole fills the corner too.
    const uint8_t* lastRow = base + (int64_t)(sourceHeight - 1) * view.rowBytes;
    for (int32_t y = sourceHeight; y < view.height; ++y)
        std::memcpy(base + (int64_t)y * view.rowBytes, lastRow, (size_t)view.width * bpp);
}

// Works in whole blocks with both images tightly packed. A 10 x 10 source with 4-texel, 16-byte
// blocks has 3 rows of 48 bytes; in a 16 x 16 destination each row spans 64, leaving 16 bytes of
// padding per row and one spare row. Without clearPadding those bytes keep their old contents.
bool CopyCompressedImagePadded(int32_t format, const uint8_t* source, int32_t sourceWidth,
                               int32_t sourceHeight, uint8_t* destination, int32_t destinationWidth,
                               int32_t destinationHeight, bool clearPadding)
{
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    int32_t edge, bytes;
    CompressedBlockGeometry(format, &edge, &bytes);
    // The 64-bit sum keeps the rounding up from overflowing for sizes near the int32 limit.
    const int64_t sourceRows = (sourceHeight + (int64_t)edge - 1) / edge;
    const int64_t sourceRowBytes = (sourceWidth + (int64_t)edge - 1) / edge * bytes;
    const int64_t destinationRows = (destinationHeight + (int64_t)edge - 1) / edge;
    const int64_t destinationRowBytes = (destinationWidth + (int64_t)edge - 1) / edge * bytes;
    // A destination that cannot hold the source is refused instead of overrun.
    if (destinationRows < sourceRows || destinationRowBytes < sourceRowBytes)
        return false;
    for (int64_t r = 0; r < sourceRows; ++r)
    {
        uint8_t* out = destination + r * destinationRowBytes;
        std::memcpy(out, source + r * sourceRowBytes, (size_t)sourceRowBytes);
        if (clearPadding)
            std::memset(out + sourceRowBytes, 0, (size_t)(destinationRowBytes - sourceRowBytes));
    }
    if (clearPadding)
        std::memset(destination + sourceRows * destinationRowBytes, 0,
                    (size_t)((destinationRows - sourceRows) * destinationRowBytes));
    return true;
}

// Rebuilds a plain normal map in place from x in byte 3 and y in byte 1. It must run once per
// image: afterwards byte 3 is 255, and a second pass would read that as x.
void UnpackNormalMap(const ImageView& view)
{
    if (view.data == nullptr || GetBytesFromTextureFormat(view.format) != 4)
        return;
    for (int32_t y = 0; y < view.height; ++y)
    {
        uint8_t* p = ViewData(view) + (int64_t)y * view.rowBytes;
        for (int32_t i = 0; i < view.width; ++i, p += 4)
        {
            const float x = p[3] / 255.0f * 2.0f - 1.0f;
            const float yy = p[1] / 255.0f * 2.0f - 1.0f;
            const float sum = x * x + yy * yy;
            uint32_t b = 0;
            // Rounding can push x and y outside the unit circle; blue then stays 0 instead of
            // taking the root of a negative number. Bytes 128 and 128 give a sum near 0.00003 and
            // a blue of 254.
            if (sum <= 1.0f)
                b = std::min<uint32_t>(255, (uint32_t)(std::sqrt(1.0f - sum) * 255.0f));
            // Byte 3 has to be copied before it is overwritten with 255 below.
            p[0] = p[3];
            p[2] = (uint8_t)b;
            p[3] = 255;
        }
    }
}
