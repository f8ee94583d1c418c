// The block compressor is the stb library's, compiled here with private linkage.
#include "engine/textures/DXTEncoder.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

// Does nothing for null pointers or empty sizes. The output needs room for ceil(width / 4) *
// ceil(height / 4) blocks of 16 bytes.
void CompressRGBA32ToDXT5(const uint8_t* rgba, int32_t width, int32_t height, uint8_t* blocks)
{
    if (rgba == nullptr || blocks == nullptr || width <= 0 || height <= 0)
        return;
    unsigned char block[64];
    for (int32_t by = 0; by < height; by += 4)
        for (int32_t bx = 0; bx < width; bx += 4)
        {
            for (int32_t y = 0; y < 4; ++y)
            {
                // Clamping repeats the last row, and likewise the last column below: with width 5,
                // the second block reads column 4 four times.
                const int32_t sy = std::min(by + y, height - 1);
                for (int32_t x = 0; x < 4; ++x)
                {
                    const int32_t sx = std::min(bx + x, width - 1);
                    std::memcpy(block + (y * 4 + x) * 4, rgba + ((size_t)sy * (size_t)width + (size_t)sx) * 4,
                                4);
                }
            }
            // The argument 1 asks stb for alpha as well, which makes the block 16 bytes long.
            stb_compress_dxt_block(blocks, block, 1, STB_DXT_NORMAL);
            blocks += 16;
        }
}
