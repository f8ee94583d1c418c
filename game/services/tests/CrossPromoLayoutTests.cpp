// The drawer's icon layout: ten items on pages of three by two (six and four, two pages, the second
// one panel width to the right), the new count, the row gap factor, and the panels and grids it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "game/services/CrossPromoLayout.h"

namespace
{
using promo::InstallState;
using promo::LayoutItem;

LayoutItem Icon(InstallState state)
{
    LayoutItem item;
    item.state = state;
    item.installed = item.notInstalled = item.shown = promo::SpriteSize{64, 64};
    return item;
}

TEST(CrossPromoLayout, TenItemsFillTwoPagesOfThreeByTwo)
{
    std::vector<LayoutItem> items;
    for (int32_t i = 0; i < 10; ++i)
        items.push_back(Icon(i % 3 == 0 ? InstallState::Installed : InstallState::NotInstalled));
    promo::LayoutResult r;
    // Gaps: (300 - 3 x 64) / 4 = 27 across, (200 - 2 x 64) / 3 = 24 down.
    ASSERT_TRUE(promo::LayoutItems(items, {300, 200}, 0, 3, 2, 1.0f, &r));
    EXPECT_EQ(r.maxPage, 1);
    EXPECT_EQ(r.newCount, 6);
    ASSERT_EQ(r.placements.size(), 10u);
    const float xs[] = {59, 150, 241, 59, 150, 241, 359, 450, 541, 359};
    const float ys[] = {56, 56, 56, 144, 144, 144, 56, 56, 56, 144};
    const int32_t pages[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(r.placements[i].x, xs[i]) << i;
        EXPECT_EQ(r.placements[i].y, ys[i]) << i;
        EXPECT_EQ(r.placements[i].page, pages[i]) << i;
    }
    // The row gap factor stretches the gap between rows; the background's pivot shifts every column.
    ASSERT_TRUE(promo::LayoutItems(items, {300, 200}, 40, 3, 2, 2.0f, &r));
    EXPECT_EQ(r.placements[3].y, 168.0f);
    EXPECT_EQ(r.placements[0].x, 39.0f);
}

TEST(CrossPromoLayout, PanelsAndGridsThatCannotHoldIconsAreRefused)
{
    const std::vector<LayoutItem> items = {Icon(InstallState::Outdated)};
    struct Case
    {
        const char* what;
        promo::SpriteSize background;
        int32_t columns, rows;
        bool laidOut;
    } cases[] = {
        {"a panel", {300, 200}, 3, 2, true},     {"no width", {0, 200}, 3, 2, false},
        {"no height", {300, 0.5f}, 3, 2, false}, {"a negative width", {-300, 200}, 3, 2, false},
        {"no columns", {300, 200}, 0, 2, false}, {"negative rows", {300, 200}, 3, -1, false},
    };
    for (const Case& c : cases)
    {
        promo::LayoutResult r;
        EXPECT_EQ(promo::LayoutItems(items, c.background, 0, c.columns, c.rows, 1.0f, &r), c.laidOut)
            << c.what;
        EXPECT_EQ(r.placements.size(), c.laidOut ? 1u : 0u) << c.what;
        EXPECT_EQ(r.newCount, c.laidOut ? 1 : 0) << c.what;
    }
}
} // namespace
