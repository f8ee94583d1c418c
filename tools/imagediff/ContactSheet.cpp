/*
 * Shrinks or enlarges pictures by averaging source pixels and lays them out in a grid inside one
 * RGBA image. MakeContactSheet checks its arguments and every picture before it touches the sheet,
 * so a refused call leaves the caller's image as it was. It scales all tiles first, because the
 * row heights and thus the sheet's size depend on them, then fills the ground and copies the tiles
 * over it.
 */
#include "tools/imagediff/ContactSheet.h"

#include <algorithm>

namespace imagediff
{
Image ScaleToWidth(const Image& source, int32_t width)
{
    Image scaled;
    if (source.width < 1 || source.height < 1 || width < 1)
        return scaled;
    scaled.width = width;
    // The product is taken in 64 bits so it cannot overflow. The division rounds down, and the
    // minimum keeps a flat picture from vanishing: 1000 x 3 at width 100 gives 0, raised to 1.
    scaled.height = std::max<int32_t>(1, static_cast<int32_t>(int64_t(source.height) * width / source.width));
    scaled.rgba.assign(size_t(scaled.width) * size_t(scaled.height) * 4, 0);
    for (int32_t y = 0; y < scaled.height; ++y)
    {
        // The source rows and columns this pixel covers: at least one of each.
        const int32_t y0 = int32_t(int64_t(y) * source.height / scaled.height);
        // Enlarging can give an empty range, which would make the count below zero: 2 rows to 4
        // gives row 0 the range 0 to 0, widened to 0 to 1.
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * source.height / scaled.height));
        for (int32_t x = 0; x < scaled.width; ++x)
        {
            const int32_t x0 = int32_t(int64_t(x) * source.width / scaled.width);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.width / scaled.width));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int32_t sy = y0; sy < y1; ++sy)
                for (int32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += source.rgba[(size_t(sy) * size_t(source.width) + size_t(sx)) * 4 + size_t(c)];
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            // Half the count is added to round to nearest: a sum of 7 over 4 pixels gives 2, not
            // 1.
            for (int c = 0; c < 4; ++c)
                scaled.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t((sum[c] + count / 2) / count);
        }
    }
    return scaled;
}

bool MakeContactSheet(const std::vector<Image>& pictures, int32_t columns, int32_t tileWidth, int32_t gap,
                      Image& sheet, std::string* error)
{
    const auto fail = [error](const char* why)
    {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (pictures.empty())
        return fail("no pictures");
    if (columns < 1 || tileWidth < 1 || gap < 0)
        return fail("the columns and the tile's width must be at least 1, the gap at least 0");
    std::vector<Image> tiles;
    for (const Image& picture : pictures)
    {
        if (picture.width < 1 || picture.height < 1)
            return fail("a picture of no pixels");
        tiles.push_back(ScaleToWidth(picture, tileWidth));
    }
    // Rounds up: 7 tiles in 3 columns need 3 rows.
    const int32_t rows = int32_t((tiles.size() + size_t(columns) - 1) / size_t(columns));
    // Fewer pictures than columns make a narrower sheet, not blank columns.
    const int32_t used = std::min<int32_t>(columns, int32_t(tiles.size()));
    std::vector<int32_t> rowHeight(size_t(rows), 0);
    for (size_t i = 0; i < tiles.size(); ++i)
        rowHeight[i / size_t(columns)] = std::max(rowHeight[i / size_t(columns)], tiles[i].height);
    sheet.width = gap + used * (tileWidth + gap);
    sheet.height = gap;
    for (int32_t h : rowHeight)
        sheet.height += h + gap;
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 0);
    // The ground stays visible in the gaps, below shorter tiles and in the unfilled end of the
    // last row.
    for (size_t p = 0; p < sheet.rgba.size(); p += 4)
    {
        sheet.rgba[p] = 24;
        sheet.rgba[p + 1] = 26;
        sheet.rgba[p + 2] = 34;
        sheet.rgba[p + 3] = 255;
    }
    int32_t top = gap;
    for (int32_t r = 0; r < rows; ++r)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            const size_t i = size_t(r) * size_t(columns) + size_t(c);
            if (i >= tiles.size())
                break;
            const Image& tile = tiles[i];
            const int32_t left = gap + c * (tileWidth + gap);
            // Whole pixel rows replace the ground, alpha included, without blending.
            for (int32_t y = 0; y < tile.height; ++y)
                std::copy_n(&tile.rgba[size_t(y) * size_t(tile.width) * 4], size_t(tile.width) * 4,
                            &sheet.rgba[(size_t(top + y) * size_t(sheet.width) + size_t(left)) * 4]);
        }
        top += rowHeight[size_t(r)] + gap;
    }
    return true;
}
} // namespace imagediff
