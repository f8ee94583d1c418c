#pragma once
// ASTC decoding through the ASTC codec library (private to engine/textures).
#include <cstddef>
#include <cstdint>

// Decodes an ASTC level (formats 48-59) into RGBA32; the source holds sourceBytes >= the level's size.
bool DecompressASTC(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceBytes,
                    int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination);
