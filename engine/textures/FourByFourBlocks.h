// The walk over an image of 4 x 4 texel blocks that the block decoders share (DXT, ETC and EAC): each
// block is decoded to its 16 RGBA8 texels, row by row (texel y * 4 + x), and written into the destination,
// whose size may cut the last row and column of blocks short (a block's texels past its edge are dropped).
#pragma once

#include <algorithm>
#include <cstdint>

template <class DecodeBlock>
void DecodeFourByFourBlocks(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                            int32_t destinationWidth, int32_t destinationHeight, int32_t blockBytes,
                            DecodeBlock decodeBlock)
{
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const int32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int64_t pitch = int64_t(destinationWidth) * 4;
    for (int32_t by = 0; by < blocksY; ++by)
    {
        const int32_t rows = std::min(4, destinationHeight - 4 * by);
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            const int32_t columns = std::min(4, destinationWidth - 4 * bx);
            if (rows <= 0 || columns <= 0)
                continue;
            uint8_t texels[16][4];
            decodeBlock(source + (int64_t(by) * blocksX + bx) * blockBytes, texels);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < columns; ++x)
                    std::copy(texels[y * 4 + x], texels[y * 4 + x] + 4,
                              destination + int64_t(4 * by + y) * pitch + int64_t(4 * bx + x) * 4);
        }
    }
}
