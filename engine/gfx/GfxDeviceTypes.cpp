#include "engine/gfx/GfxDeviceTypes.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Bytes per pixel of the uncompressed engine texture formats (0: compressed or unknown).
int32_t BytesPerPixel(int32_t format)
{
    switch (format)
    {
    case 1: // alpha 8
        return 1;
    case 2:  // ARGB 4444
    case 7:  // RGB 565
    case 9:  // 16-bit single channel
    case 13: // RGBA 4444
    case 15: // half R
    case 21: // YUY2
        return 2;
    case 3: // RGB 24
    case 8: // BGR 24
        return 3;
    case 4:  // RGBA 32
    case 5:  // ARGB 32
    case 14: // BGRA 32
    case 16: // half RG
    case 18: // float R
    case 22: // shared-exponent RGB
        return 4;
    case 17: // half RGBA
    case 19: // float RG
        return 8;
    case 23: // float RGB
        return 12;
    case 6:  // float ARGB
    case 20: // float RGBA
        return 16;
    case 1000: // the view-only 32-bit RGBA code
        return 4;
    default:
        return 0;
    }
}

// Bytes of one block and the block's width and height for a block-compressed format.
void BlockLayout(int32_t format, int32_t* bytes, int32_t* blockWidth, int32_t* blockHeight)
{
    *blockWidth = 4;
    *blockHeight = 4;
    switch (format)
    {
    case 10:
    case 28:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        *bytes = 8;
        return;
    case 30:
    case 31: // two bits per pixel, 8 x 4 blocks
        *bytes = 8;
        *blockWidth = 8;
        return;
    case 32:
    case 33: // four bits per pixel
        *bytes = 8;
        return;
    default:
        break;
    }
    if (format >= 48 && format <= 59)
    {
        static const int32_t kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
        const int32_t b = kAstcBlock[(format - 48) % 6];
        *blockWidth = b;
        *blockHeight = b;
    }
    *bytes = 16;
}

// Level m of an image of the record's size: the view at data + imageSize * image + the sizes of
// the levels above m.
ImageView LevelView(const uint8_t* data, int32_t imageSize, int32_t width, int32_t height, int32_t format,
                    int32_t image, int32_t mip)
{
    size_t offset = static_cast<size_t>(imageSize) * static_cast<size_t>(image);
    for (int32_t level = 0; level < mip; ++level)
        offset += CalculateImageLevelSize(std::max(1, width >> level), std::max(1, height >> level), format);
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    ImageView view;
    view.data = data + offset;
    view.width = w;
    view.height = h;
    view.rowBytes = w * BytesPerPixel(format);
    view.format = format;
    return view;
}

std::atomic<uint32_t> g_DynamicVBOFrame{0};
std::thread::id g_MainThread = std::this_thread::get_id();
} // namespace

ImageView::ImageView(int32_t width_, int32_t height_, int32_t rowBytes_, int32_t format_,
                     const uint8_t* data_)
    : width(width_), height(height_), rowBytes(rowBytes_), format(format_)
{
    const bool formatOk = (format_ >= 1 && format_ <= 8) || (format_ >= 13 && format_ <= 21) ||
                          format_ == 23 || format_ == 1000;
    if (data_ != nullptr && width_ > 0 && height_ > 0 && formatOk)
        data = data_;
}

bool IsBlockCompressedTextureFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    return BytesPerPixel(format);
}

// Computed in 64 bits; a level of 4 GiB or more (16384 x 16384 RGBAFloat is exactly 2^32) answers
// UINT32_MAX instead of a wrapped small size, so no data buffer ever passes a size check against it.
uint32_t CalculateImageLevelSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t size;
    if (IsBlockCompressedTextureFormat(format))
    {
        int32_t bytes, bw, bh;
        BlockLayout(format, &bytes, &bw, &bh);
        const uint64_t bx = static_cast<uint64_t>((int64_t(width) + bw - 1) / bw);
        const uint64_t by = static_cast<uint64_t>((int64_t(height) + bh - 1) / bh);
        size = bx * by * static_cast<uint64_t>(bytes);
    }
    else
        size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
               static_cast<uint64_t>(BytesPerPixel(format));
    return size >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

SharedTextureData::SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount,
                                     uint32_t initFlags)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if ((initFlags & 0xFF00u) == 0)
        return;
    size_t bytes = static_cast<size_t>(std::max(0, imageSize)) * static_cast<size_t>(std::max(0, imageCount));
    if (!IsBlockCompressedTextureFormat(format))
        bytes += static_cast<size_t>(BytesPerPixel(format));
    m_Data.resize_uninitialized(bytes);
    if ((initFlags & 0xFFu) != 0 && bytes != 0)
        std::memset(m_Data.data(), 0xCD, bytes);
}

bool SharedTextureData::GetImageReference(ImageView* out, int32_t image, int32_t mip) const
{
    *out = ImageView();
    if (m_Data.empty() || IsBlockCompressedTextureFormat(m_Format))
        return false;
    // An image or level outside the texture, or one whose bytes would end past the buffer, is refused
    // rather than read out of bounds.
    if (image < 0 || image >= m_ImageCount || mip < 0 || mip >= std::max(1, m_MipCount) || m_Width <= 0 ||
        m_Height <= 0)
        return false;
    ImageView view = LevelView(m_Data.data(), m_ImageSize, m_Width, m_Height, m_Format, image, mip);
    const size_t begin = static_cast<size_t>(view.data - m_Data.data());
    const size_t size = CalculateImageLevelSize(view.width, view.height, m_Format);
    if (begin > m_Data.size() || size > m_Data.size() - begin)
        return false;
    *out = view;
    return true;
}

ImageView SharedTextureData::GetImageReference(int32_t image, int32_t mip) const
{
    ImageView view;
    GetImageReference(&view, image, mip);
    return view;
}

ImageView GetPlainImageReference(const PlainImageRecord& record, int32_t image, int32_t mip)
{
    return LevelView(record.data, record.imageSize, record.width, record.height, record.format, image, mip);
}

DynamicVBO::DynamicVBO() : m_CreatedAwayFromMainThread(std::this_thread::get_id() != g_MainThread) {}

DynamicVBO::~DynamicVBO() = default;

uint32_t DynamicVBO::GetCurrentFrame()
{
    return g_DynamicVBOFrame.load(std::memory_order_relaxed);
}
