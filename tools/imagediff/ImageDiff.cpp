/*
 * Reads and writes 8-bit RGBA images as PNG through libpng's simplified API, and measures how two
 * images differ. Each PNG function sets up its own zeroed png_image with the version filled in,
 * which libpng needs before its first call. Both writers check the buffer's length against the
 * dimensions first, because libpng receives only a bare pointer to the pixels.
 */
#include "tools/imagediff/ImageDiff.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace imagediff
{
bool ReadPng(const std::string& path, Image& image, std::string* error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // This reads only the header, which gives the dimensions; a failure here leaves the caller's
    // image untouched.
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        if (error != nullptr)
            *error = path + ": " + png.message;
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it, and it makes the final
    // read convert to RGBA.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
    {
        if (error != nullptr)
            *error = path + ": " + png.message;
        png_image_free(&png);
        // The failed read may have filled part of the buffer, so the caller gets an empty image
        // instead.
        image = Image();
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Image& image, std::string* error, bool fast)
{
    // The signs are tested first, since a negative size cast to size_t would become huge.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    {
        if (error != nullptr)
            *error = path + ": the image has no pixels or the wrong number of them";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (fast)
        png.flags |= PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr))
    {
        if (error != nullptr)
            *error = path + ": " + png.message;
        return false;
    }
    return true;
}

bool EncodePng(const Image& image, std::vector<uint8_t>& bytes, std::string* error)
{
    bytes.clear();
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    {
        if (error != nullptr)
            *error = "the image has no pixels or the wrong number of them";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only reports the size needed; the second call writes the
    // bytes and updates the size to the count written.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr) && size > 0)
    {
        bytes.resize(size);
        if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr))
        {
            bytes.resize(size);
            return true;
        }
    }
    bytes.clear();
    if (error != nullptr)
        *error = png.message;
    return false;
}

Difference Compare(const Image& expected, const Image& actual)
{
    Difference d;
    // The buffer lengths must match too, because the loop below indexes both images by the
    // expected one's length.
    d.sameSize = expected.width == actual.width && expected.height == actual.height &&
                 expected.rgba.size() == actual.rgba.size();
    if (!d.sameSize)
    {
        // Images of different sizes report the largest possible difference and leave the
        // difference image empty.
        d.maxDifference = 255;
        d.meanDifference = 255.0;
        return d;
    }
    d.image.width = expected.width;
    d.image.height = expected.height;
    d.image.rgba.assign(expected.rgba.size(), 0);
    uint64_t sum = 0;
    for (size_t p = 0; p < expected.rgba.size(); p += 4)
    {
        int32_t pixelMax = 0;
        for (size_t c = 0; c < 4; ++c)
        {
            const int32_t diff = std::abs(static_cast<int32_t>(expected.rgba[p + c]) - actual.rgba[p + c]);
            sum += static_cast<uint64_t>(diff);
            pixelMax = std::max(pixelMax, diff);
        }
        d.maxDifference = std::max(d.maxDifference, pixelMax);
        // A difference of 3 shows as red 48, and 16 or more saturates at 255.
        const uint8_t shown = static_cast<uint8_t>(std::min(255, pixelMax * 16));
        d.image.rgba[p + 0] = shown;
        d.image.rgba[p + 1] = 0;
        d.image.rgba[p + 2] = 0;
        d.image.rgba[p + 3] = 255;
    }
    // The mean is per channel value, not per pixel: one pixel differing by 4 in a single channel
    // gives 1.0. Two empty images give 0 instead of dividing by zero.
    d.meanDifference =
        expected.rgba.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(expected.rgba.size());
    return d;
}
} // namespace imagediff
