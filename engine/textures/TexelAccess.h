#pragma once
// Texel reads and writes of any supported format, coordinate wrapping, bilinear sampling, rectangle reads
// and writes with their checks, compressed reads through software decompression, and HDR decode values.
// Functions that read stored texture data take its byte count: nothing is read past it.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector4.h"
#include "engine/gfx/GfxDeviceTypes.h"

Vector4f GetHDRDecodeValues(int32_t usageMode, bool linear);
Vector4f GetHDRDecodeValuesWithIntensity(int32_t usageMode, bool linear, float intensity);

// Single texels; false (nothing written) for a format the operation does not support.
bool WritePixel32(uint8_t* texel, const ColorRGBA32& color, int32_t format);
bool WritePixelFloat(uint8_t* texel, const ColorRGBAf& color, int32_t format);
bool ReadPixel32(const uint8_t* texel, int32_t format, ColorRGBA32& out);
bool ReadPixelFloat(const uint8_t* texel, int32_t format, ColorRGBAf& out);

// A coordinate outside 0 .. size - 1, clamped or repeated.
int32_t ResolveTexelCoordinate(int32_t c, int32_t size, bool clamp);

void SetImagePixel(const ImageView& view, int32_t x, int32_t y, bool clamp, const ColorRGBAf& color);
ColorRGBAf GetViewPixel(const ImageView& view, int32_t x, int32_t y);
ColorRGBAf GetImagePixel(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                         bool clamp, int32_t x, int32_t y);
ColorRGBAf SampleImageBilinear(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height,
                               int32_t format, bool clamp, float u, float v);

bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                    int32_t blockWidth, int32_t blockHeight, int32_t colorCount, const ColorRGBAf* colors);
bool GetImagePixels(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                    int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBAf* out);
bool GetImagePixels32(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height, int32_t format,
                      int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA32* out);

// Readable compressed formats: ETC 34, ETC2 45-47 and ASTC 48-59; PVRTC 30-33 only as a whole level.
bool IsReadableCompressedFormat(int32_t format);

// The region grown outwards to whole blocks (and kept inside the level), decompressed into a temporary
// RGBA32 buffer that the caller frees with kMemTempAlloc. regionX, regionY: the buffer's first texel in
// the level; rowLength: its pixels per row. Null when the format cannot be read or the data is short.
struct DecompressedRegion
{
    uint8_t* pixels = nullptr;
    int32_t regionX = 0;
    int32_t regionY = 0;
    int32_t rowLength = 0;
    int32_t rows = 0;
    int32_t blockEdge = 1;
};
DecompressedRegion DecompressImageRegion(const uint8_t* data, size_t dataBytes, int32_t width, int32_t height,
                                         int32_t format, int32_t x, int32_t y, int32_t blockWidth,
                                         int32_t blockHeight);
