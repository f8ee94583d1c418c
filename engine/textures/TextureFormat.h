#pragma once
// Texture formats: the numbered pixel formats stored in files, their byte sizes, kind tests, block
// geometry and the channel description the blitters read. Block-compressed facts the device layer also
// needs (IsBlockCompressedTextureFormat, GetTextureFormatBytesPerPixel) live in engine/gfx.
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUV422 = 21,
    kTexFormatRGBFloat = 23,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4_ALT = 60,
    kTexFormatETC_RGBA8_ALT = 61,
    kTexFormatABGR32 = 1000,
};

constexpr int32_t kTextureFormatTableSize = 62;

// Bytes of one pixel (0 for block formats and unknown values); the 62-entry table plus ABGR32.
int32_t GetBytesFromTextureFormat(int32_t format);
// Bytes of `count` pixels, in 64 bits.
int64_t GetRowBytesFromWidthAndFormat(int64_t count, int32_t format);
// Values texture creation accepts: 1-22, 30-36, 41-61.
bool IsValidTextureFormat(int32_t format);
// The compressed test: 10-12, 28-36 and 41-59 (60 and 61 are block-sized but not compressed).
bool IsCompressedTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
bool IsHalfFormat(int32_t format);
bool IsFloatFormat(int32_t format);
bool IsASTCFormat(int32_t format);
bool IsPVRTCFormat(int32_t format);
// The image formats an ImageView may hold: 1-8, 13-21, 23 and 1000.
bool IsImageFormat(int32_t format);
// 4 for the 4 x 4 block families, else 1.
int32_t GetTextureFormatBlockAlignment(int32_t format);
// The smallest size a level is decompressed at (16 for PVRTC 2 bpp, 8 for PVRTC 4 bpp and 60, 61, 4 for
// the 4 x 4 families, else 1).
int32_t GetMinimumDecompressionSize(int32_t format);
// Bytes a texture pixel buffer holds beyond its images: one pixel for uncompressed formats.
int32_t GetTexturePaddingBytes(int32_t format);
// The ASTC block edge (4, 5, 6, 8, 10 or 12), 0 for other formats.
int32_t GetASTCBlockEdge(int32_t format);

// The channel description of a format, read by the blitters and the clear.
struct TextureFormatDesc
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    uint8_t bytesPerPixel;
    // Per channel A, R, G, B. Integer formats: bit count, shift and mask in the little-endian pixel.
    // Float and half formats: bits = 1 when present, shift = component index, mask = 1 << index.
    uint8_t bits[4];
    uint8_t shift[4];
    uint32_t mask[4];
};
// The record of the format; a value without its own record gets RGBA32's.
const TextureFormatDesc& GetTextureFormatDesc(int32_t format);
