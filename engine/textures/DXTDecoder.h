#pragma once
// Software decoding of the DXT block formats into RGBA32 (bytes R, G, B, A).
#include <cstdint>

// The engine texture formats this decoder reads.
constexpr int32_t kDXTFormatDXT1 = 10;
constexpr int32_t kDXTFormatDXT3 = 11;
constexpr int32_t kDXTFormatDXT5 = 12;

// Bytes a level of width x height needs (0 for another format or an empty size).
uint64_t GetDXTSourceBytes(int32_t format, int32_t width, int32_t height);

// Decodes ceil(width / 4) x ceil(height / 4) blocks; pixels outside the destination are never written.
// Destination pitch = destination width x 4.
void DecodeDXT(int32_t format, uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
               int32_t destinationWidth, int32_t destinationHeight);
