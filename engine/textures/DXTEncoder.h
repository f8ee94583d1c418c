#pragma once
// DXT5 compression of RGBA32 pixels, for pictures decoded into textures that asked for compression.
#include <cstdint>

// Compresses one level of width x height RGBA32 pixels (tightly packed rows) into DXT5 blocks of 16 bytes,
// block rows in the order of the pixel rows. Blocks at the right and top edges of a side that is not a
// multiple of 4 repeat the last column and row.
void CompressRGBA32ToDXT5(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* blocks);
