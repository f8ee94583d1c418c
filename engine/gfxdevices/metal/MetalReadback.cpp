/*
 * Copies a rectangle of a Metal texture into the caller's RGBA buffer: bounds and format are
 * tested first, the rows go through a temporary buffer, and the last loop turns them over and
 * swaps red and blue where the format needs it.
 */
#include "engine/gfxdevices/metal/MetalReadback.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/utilities/Logging.h"

bool ReadMetalRegionRGBA8(mtl::Texture& texture, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint8_t* destination)
{
    const int64_t H = texture.height(), W = texture.width();
    // The sums are made in 64 bits, so a large x plus width cannot wrap round and pass the test.
    if (destination == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || int64_t(x) + width > W ||
        int64_t(y) + height > H)
    {
        LogConsolePrintf(
            "Metal: ReadbackImage: the region (%d, %d, %d, %d) is outside the %lldx%lld target\n", x, y,
            width, height, static_cast<long long>(W), static_cast<long long>(H));
        return false;
    }
    const uint32_t format = texture.pixelFormat();
    const bool bgra = format == mtl::kPixelFormatBGRA8Unorm || format == mtl::kPixelFormatBGRA8Unorm_sRGB;
    const bool rgba = format == mtl::kPixelFormatRGBA8Unorm || format == mtl::kPixelFormatRGBA8Unorm_sRGB;
    if (!bgra && !rgba)
    {
        LogConsolePrintf("Metal: ReadbackImage: pixel format %u is not read as 8-bit RGBA\n", format);
        return false;
    }
    const size_t rowBytes = size_t(width) * 4;
    // Reading into a separate buffer leaves destination untouched when getBytes fails.
    std::vector<uint8_t> rows(rowBytes * size_t(height));
    mtl::Region region;
    // With H = 100, y = 10 and height = 20 the origin row is 70, so texture rows 70 to 89 are
    // read.
    region.origin = mtl::Origin{uint32_t(x), uint32_t(H - y - height), 0};
    region.size = mtl::Size{uint32_t(width), uint32_t(height), 1};
    if (!texture.getBytes(rows.data(), rowBytes, region, 0))
        return false;
    for (int32_t r = 0; r < height; ++r)
    {
        // The region's last texture row is the image's first.
        uint8_t* out = destination + size_t(r) * rowBytes;
        std::memcpy(out, rows.data() + size_t(height - 1 - r) * rowBytes, rowBytes);
        if (bgra)
            for (size_t i = 0; i < rowBytes; i += 4)
                std::swap(out[i], out[i + 2]);
    }
    return true;
}
