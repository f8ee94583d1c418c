#pragma once
// Pictures the builder draws: a numbered sheet, radial sprites and lightmap spots.
#include <cstdint>
#include <cmath>

#include "tools/imagediff/ImageDiff.h"
#include "engine/textures/Image.h"

// A texture sheet of tiles X x Y, 32 pixels a tile: tile n (counted along the top row first) in a hue of
// its own with n + 1 white marks along its lower edge, so a drawn frame shows its number.
imagediff::Image MakeNumberedSheet(int32_t tilesX, int32_t tilesY);

// A 64 x 64 opaque white picture whose pixels `shade` sets from their distance to its centre (1 at the
// circle touching the edges).
template <class Shade> imagediff::Image MakeRadialPicture(Shade shade)
{
    constexpr int32_t kSize = 64;
    imagediff::Image picture;
    picture.width = picture.height = kSize;
    picture.rgba.assign((size_t)kSize * kSize * 4, 255);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const float dx = (float(x) + 0.5f) / (0.5f * kSize) - 1.0f;
            const float dy = (float(y) + 0.5f) / (0.5f * kSize) - 1.0f;
            shade(std::sqrt(dx * dx + dy * dy), &picture.rgba[((size_t)y * kSize + x) * 4]);
        }
    return picture;
}
// A round soft sprite of 64 x 64 pixels: white, opaque at the centre and fading to clear at the edge.
imagediff::Image MakeRadialSprite();
// A generated lightmap of 64 x 64 pixels: the centre colour in the middle, fading evenly to the rim
// colour at the circle touching the edges and staying that colour outside it.
imagediff::Image MakeLightmapSpot(const float centre[3], const float rim[3]);
