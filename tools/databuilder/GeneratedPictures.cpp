/*
 * Computes pictures pixel by pixel as RGBA bytes: the sheet in its own loop, the two radial ones
 * by giving MakeRadialPicture a function that overwrites only the channels it changes in an opaque
 * white picture.
 */
#include "tools/databuilder/GeneratedPictures.h"

#include <algorithm>

imagediff::Image MakeNumberedSheet(int32_t tilesX, int32_t tilesY)
{
    constexpr int32_t kTile = 32;
    imagediff::Image picture;
    picture.width = tilesX * kTile;
    picture.height = tilesY * kTile;
    picture.rgba.assign((size_t)picture.width * picture.height * 4, 255);
    const int32_t count = tilesX * tilesY;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const int32_t n = (y / kTile) * tilesX + x / kTile;
            const int32_t tx = x % kTile, ty = y % kTile;
            // Six hue sectors around the wheel, one step per tile.
            const float h = 6.0f * float(n) / float(count);
            const int32_t sector = int32_t(h) % 6;
            const float t = h - std::floor(h);
            // In a 4 x 2 sheet tile 1 has h = 0.75, so sector 0 and t = 0.75: the factors 1, 0.75,
            // 0 become 240, 190, 40. Channels stay within 40 to 240, apart from the white marks
            // and the dark border.
            const float rgb[6][3] = {{1, t, 0}, {1 - t, 1, 0}, {0, 1, t}, {0, 1 - t, 1}, {t, 0, 1}, {1, 0, 1 - t}};
            uint8_t* p = &picture.rgba[((size_t)y * picture.width + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(40.0f + 200.0f * rgb[sector][c]);
            // Marks are 2 pixels wide and start every 4 pixels: tile 2 gets columns 2-3, 6-7 and
            // 10-11.
            const bool mark = ty >= kTile - 8 && ty < kTile - 4 && tx >= 2 && (tx - 2) % 4 < 2 && (tx - 2) / 4 <= n;
            const bool border = tx == 0 || ty == 0;
            if (mark)
                p[0] = p[1] = p[2] = 255;
            else if (border)
                p[0] = p[1] = p[2] = 20;
        }
    return picture;
}

imagediff::Image MakeRadialSprite()
{
    return MakeRadialPicture(
        [](float distance, uint8_t* pixel)
        {
            // Corner pixels lie farther than 1 from the centre; without the clamp, squaring would
            // make them visible again. Distance 0.5 gives alpha 64.
            const float fall = std::max(0.0f, 1.0f - distance);
            pixel[3] = uint8_t(255.0f * fall * fall + 0.5f);
        });
}

imagediff::Image MakeLightmapSpot(const float centre[3], const float rim[3])
{
    return MakeRadialPicture(
        [&](float distance, uint8_t* pixel)
        {
            const float t = std::min(1.0f, distance);
            for (int32_t c = 0; c < 3; ++c)
                pixel[c] = uint8_t(std::clamp(centre[c] + (rim[c] - centre[c]) * t, 0.0f, 1.0f) * 255.0f + 0.5f);
        });
}
