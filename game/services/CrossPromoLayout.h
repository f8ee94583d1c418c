// Where the cross-promotion drawer puts its icons: pages of `columns` x `rows` cells on the background
// panel, filled column by column within a row, row by row within a page, page after page to the right
// (the strip scrolls by the panel's width per page). Drawer units, y downwards; a position is where the
// shown sprite's pivot goes.
#pragma once

#include <cstdint>
#include <vector>

namespace promo
{
enum class InstallState : int32_t
{
    NotInstalled = 0,
    Outdated = 1,
    Installed = 2,
};

struct SpriteSize
{
    float width = 0, height = 0;
};

struct LayoutItem
{
    InstallState state = InstallState::NotInstalled;
    SpriteSize installed;    // the installed image's sprite
    SpriteSize notInstalled; // the not-installed image's sprite
    SpriteSize shown;        // the sprite of its state
};

struct LayoutPlacement
{
    float x = 0, y = 0;
    int32_t page = 0;
};

struct LayoutResult
{
    std::vector<LayoutPlacement> placements; // one per item, in order
    int32_t maxPage = 0;
    int32_t newCount = 0; // items not installed or out of date
};

// False (nothing laid out) for a background without width or height or a grid without columns or rows:
// their gaps would divide by zero every frame.
bool LayoutItems(const std::vector<LayoutItem>& items, SpriteSize background, float backgroundPivotX,
                 int32_t columns, int32_t rows, float rowGapFactor, LayoutResult* result);
} // namespace promo
