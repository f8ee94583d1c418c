/*
 * Places items on a grid of equal cells, row by row and page after page, with the pages side by
 * side along x. A first pass over the items finds the cell size, the gaps follow from it, and a
 * second pass places them.
 */
#include "game/services/CrossPromoLayout.h"

#include <algorithm>
#include <cmath>

namespace promo
{
bool LayoutItems(const std::vector<LayoutItem>& items, SpriteSize background, float backgroundPivotX,
                 int32_t columns, int32_t rows, float rowGapFactor, LayoutResult* result)
{
    *result = LayoutResult{};
    // A non-finite size becomes 0 and is rejected below, with the result already reset.
    const int32_t bw = std::isfinite(background.width) ? static_cast<int32_t>(background.width) : 0;
    const int32_t bh = std::isfinite(background.height) ? static_cast<int32_t>(background.height) : 0;
    if (bw <= 0 || bh <= 0 || columns <= 0 || rows <= 0)
        return false;
    int32_t cw = 0;
    int32_t ch = 0;
    for (const LayoutItem& item : items)
    {
        cw = std::max(
            {cw, static_cast<int32_t>(item.installed.width), static_cast<int32_t>(item.notInstalled.width)});
        ch = std::max({ch, static_cast<int32_t>(item.installed.height),
                       static_cast<int32_t>(item.notInstalled.height)});
    }
    const int32_t gapX = (bw - columns * cw) / (columns + 1);
    const int32_t gapY = (bh - rows * ch) / (rows + 1);
    const int32_t hw = cw / 2;
    const int32_t hh = ch / 2;
    int32_t l = 0;
    int32_t j = 0;
    int32_t t = 0;
    for (const LayoutItem& item : items)
    {
        if (item.state != InstallState::Installed)
            ++result->newCount;
        // Taken before t advances, so an exactly full last page adds no empty one.
        result->maxPage = t;
        LayoutPlacement p;
        p.page = t;
        // l runs on across pages, and t adds the closing gap of each earlier page. With bw 100, 3
        // columns, cw and shown width 20, gapX is 10: l = 0 gives 20 and l = 3 on page 1 gives
        // 120, before the pivot term.
        p.x = static_cast<float>(l * gapX) + item.shown.width +
              static_cast<float>((l - 1) * cw + hw + gapX + t * gapX) - 0.5f * backgroundPivotX;
        p.y = item.shown.height + static_cast<float>((j - 1) * ch + hh + gapY) +
              static_cast<float>(j * gapY) * rowGapFactor;
        result->placements.push_back(p);
        if ((l + 1) % columns != 0)
            ++l;
        else
        {
            ++j;
            // Back to this page's first column: with 3 columns, l = 5 returns to 3.
            if (j % rows != 0)
                l = (l / columns) * columns;
            else
            {
                j = 0;
                ++t;
                ++l;
            }
        }
    }
    return true;
}
} // namespace promo
