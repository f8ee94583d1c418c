/*
 * Manages the buffer behind an owning image and computes how many bytes a level or a mip chain
 * takes. Constructing or reshaping an image sets the view fields first and allocates from them
 * afterwards, so an image whose fields are refused keeps its size and format but has no data, and
 * the blit wrappers at the end then do nothing with it. Copying and resizing build on this and
 * hand the pixel work to the blitter. The size functions are separate arithmetic that also covers
 * block-compressed formats and touches no image.
 */
#include "engine/textures/Image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"

namespace
{
// Bytes of an image buffer for the fields, or 0 when they break the validity rule or reach the limit.
uint64_t ImageBufferBytes(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0 || !IsImageFormat(format))
        return 0;
    const uint64_t bytes = (uint64_t)width * (uint64_t)height * (uint64_t)GetBytesFromTextureFormat(format);
    if (bytes >= kMaxImageBytes)
        return 0;
    return bytes;
}
} // namespace

Image::Image(int32_t width_, int32_t height_, int32_t format_)
{
    width = width_;
    height = height_;
    format = format_;
    // Clamped rather than cast, so a row size beyond 32 bits cannot wrap into a small or negative
    // stride.
    rowBytes =
        (int32_t)std::clamp<int64_t>(GetRowBytesFromWidthAndFormat(width_, format_), INT32_MIN, INT32_MAX);
    Allocate();
}

Image::~Image()
{
    Free();
}

void Image::Allocate()
{
    data = nullptr;
    const uint64_t bytes = ImageBufferBytes(width, height, format);
    if (bytes == 0)
        return;
    // The pixels are not cleared here, only the 16 bytes after them. The label has to stay the one
    // that Free passes.
    uint8_t* buffer = (uint8_t*)LabeledAllocate(bytes + 16, 16, kMemNewDelete, 0, __FILE__, __LINE__);
    std::memset(buffer + bytes, 0, 16);
    data = buffer;
}

void Image::Free()
{
    if (data != nullptr)
        LabeledFree(const_cast<uint8_t*>(data), kMemNewDelete);
    data = nullptr;
}

// Changes the shape without converting pixels: the old bytes stay in place or an uncleared buffer
// replaces them. Without exact a larger buffer is kept, so going from 8 x 8 to 4 x 4 in one format
// does not allocate.
void Image::Reformat(int32_t width_, int32_t height_, int32_t format_, bool exact)
{
    // Must be computed before the fields below are overwritten, since it describes the buffer held
    // now.
    const int64_t oldSize = (int64_t)height * rowBytes + GetBytesFromTextureFormat(format);
    const int64_t newRowBytes = GetRowBytesFromWidthAndFormat(width_, format_);
    const int64_t newSize = newRowBytes * height_ + GetBytesFromTextureFormat(format_);
    const bool hadData = data != nullptr;
    width = width_;
    height = height_;
    format = format_;
    rowBytes = (int32_t)std::clamp<int64_t>(newRowBytes, INT32_MIN, INT32_MAX);
    const bool newValid = ImageBufferBytes(width_, height_, format_) != 0;
    if (hadData && newValid && (exact ? oldSize == newSize : oldSize >= newSize))
        return;
    Free();
    Allocate();
}

void Image::CopyFrom(const ImageView& source)
{
    if (source.data == data && source.width == width && source.height == height && source.format == format)
        return;
    Reformat(source.width, source.height, source.format, true);
    BlitFrom(*this, source, kBlitCopy);
}

// The blit runs before the old buffer is freed, so the source may be this image itself, as in
// ResizeTo.
void Image::RebuildFrom(const ImageView& source, int32_t width_, int32_t height_, int32_t format_,
                        int32_t mode)
{
    Image rebuilt(width_, height_, format_);
    BlitFrom(rebuilt, source, mode);
    Free();
    width = rebuilt.width;
    height = rebuilt.height;
    format = rebuilt.format;
    rowBytes = rebuilt.rowBytes;
    data = rebuilt.data;
    // Ownership has moved to this image; without the reset the destructor of rebuilt would free
    // the same buffer.
    rebuilt.data = nullptr;
}

void Image::ResizeTo(int32_t width_, int32_t height_, int32_t format_, int32_t mode)
{
    if (width_ == width && height_ == height && format_ == format)
        return;
    RebuildFrom(*this, width_, height_, format_, mode);
}

int32_t CalculateMipCount(int32_t width, int32_t height, int32_t depth)
{
    // The 1 in the list makes empty sizes count as one level. A longest side of 5 gives 5, 2, 1,
    // so 3 levels.
    uint32_t side = (uint32_t)std::max({width, height, depth, 1});
    int32_t count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t w = (uint64_t)width;
    const uint64_t h = (uint64_t)height;
    // Partial blocks count as whole ones: 5 x 5 texels need 2 x 2 blocks.
    const uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case 10:
    case 35:
        return blocks * 8;
    case 11:
    case 12:
    case 36:
        return blocks * 16;
    case 30:
    case 31:
        // Small levels are charged at a minimum size: 4 x 4 counts as 16 x 8 at 2 bits, 32 bytes.
        return (std::max<uint64_t>(w, 16) * 2 * std::max<uint64_t>(h, 8) + 7) / 8;
    case 32:
    case 33:
        return (std::max<uint64_t>(w, 8) * 4 * std::max<uint64_t>(h, 8) + 7) / 8;
    case 34:
    case 41:
    case 42:
    case 45:
    case 46:
    case 60:
        return (std::max<uint64_t>(w, 4) * 4 * std::max<uint64_t>(h, 4) + 7) / 8;
    case 43:
    case 44:
    case 47:
    case 61:
        return (std::max<uint64_t>(w, 4) * 8 * std::max<uint64_t>(h, 4) + 7) / 8;
    case 21:
        return w * h * 2;
    default:
        break;
    }
    if (IsASTCFormat(format))
    {
        const uint64_t edge = (uint64_t)GetASTCBlockEdge(format);
        return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * 16;
    }
    return h * w * (uint64_t)GetBytesFromTextureFormat(format);
}

uint64_t CalculateMipChainSize(int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    if (width == 0 || height == 0 || mipCount <= 0)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < mipCount; ++i)
    {
        // Shifting a 32-bit value by 32 or more is undefined, hence the cap.
        const int32_t shift = std::min(i, 31);
        total += CalculateImageSize(std::max(1, width >> shift), std::max(1, height >> shift), format);
    }
    return total;
}

uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format)
{
    return CalculateMipChainSize(width, height, format, CalculateMipCount(width, height, 1));
}

bool IsImageSizeAcceptable(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return false;
    return CalculateImageSize(width, height, format) < kMaxImageBytes;
}

// Clips the rectangle to the view and shares its memory and stride. A negative origin moves to 0
// without shortening the size; x 8 and width 5 in a view 10 wide give width 2.
ImageView SubView(const ImageView& view, int32_t x, int32_t y, int32_t width, int32_t height)
{
    ImageView result;
    result.format = view.format;
    if (view.data == nullptr)
        return result;
    const int64_t W = view.width, H = view.height;
    const int64_t x0 = x < 0 ? 0 : std::min<int64_t>(x, W);
    const int64_t y0 = y < 0 ? 0 : std::min<int64_t>(y, H);
    int64_t w = std::min<int64_t>(x0 + width, W) - x0;
    int64_t h = std::min<int64_t>(y0 + height, H) - y0;
    if (w < 1 || h < 1)
        return result;
    result.width = (int32_t)w;
    result.height = (int32_t)h;
    result.rowBytes = view.rowBytes;
    result.data = view.data + y0 * view.rowBytes + x0 * GetBytesFromTextureFormat(view.format);
    return result;
}

void BlitFrom(const ImageView& destination, const ImageView& source, int32_t mode)
{
    if (destination.data == nullptr || source.data == nullptr)
        return;
    // BlitImage takes the source first, the reverse of the order here.
    if (mode >= 0 && mode <= 2)
        BlitImage(source, destination, mode);
    else if (mode == kBlitFiltered)
        BlitImageFiltered(source, destination);
}

void BlitAt(const ImageView& destination, int32_t x, int32_t y, const ImageView& source)
{
    if (destination.data == nullptr || source.data == nullptr)
        return;
    BlitImageAt(source, destination, x, y);
}
