// The front screens' cameras keep the whole 16:9 layout in view on every window shape: a narrower
// screen grows the view's height until the layout's width fits, a wider one keeps the height.
#include <gtest/gtest.h>

#include "game/ui/ScreenViewFit.h"

namespace
{
TEST(ScreenViewFit, EveryWindowShapeShowsTheWholeLayout)
{
    constexpr float kBase = 5.0f;
    constexpr float kAspect = 16.0f / 9.0f;
    const struct
    {
        const char* name;
        float width, height;
        float size; // the fitted orthographic size
    } cases[] = {
        {"16:9 667 x 375", 667, 375, 5.0f},
        {"16:9 1334 x 750", 1334, 750, 5.0f},
        {"16:9 1920 x 1080", 1920, 1080, 5.0f},
        {"19.5:9 812 x 375", 812, 375, 5.0f},
        {"19.5:9 1624 x 750", 1624, 750, 5.0f},
        {"16:10 1280 x 800", 1280, 800, 5.0f * kAspect / 1.6f},
        {"3:2 900 x 600", 900, 600, 5.0f * kAspect / 1.5f},
        {"4:3 1024 x 768", 1024, 768, 5.0f * kAspect * 0.75f},
        {"4:3 500 x 375", 500, 375, 5.0f * kAspect * 0.75f},
        {"no screen yet", 0, 0, 5.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float size = ScreenViewFit::FitSize(kBase, kAspect, c.width, c.height);
        EXPECT_NEAR(size, c.size, 1e-4f);
        if (c.height <= 0.0f)
            continue;
        // The layout's 17.8 x 10 units lie inside the view: both half extents at least the layout's.
        EXPECT_GE(size + 1e-4f, kBase);
        EXPECT_GE(size * c.width / c.height + 1e-3f, kBase * kAspect);
    }
}
} // namespace

namespace
{
// A level's HUD rides on the level's camera: on a narrower screen it shrinks about the view's centre by
// the screen's share of the 16:9 width, so its left and right columns (the parts bar) stay in view.
TEST(HudViewFit, NarrowerScreensShrinkTheHudToTheirShareOfTheLayoutsWidth)
{
    constexpr float kAspect = 16.0f / 9.0f;
    const struct
    {
        const char* name;
        float width, height, scale;
    } cases[] = {
        {"16:9", 1334, 750, 1.0f},       {"19.5:9", 812, 375, 1.0f},        {"16:10", 1280, 800, 0.9f},
        {"3:2", 900, 600, 0.84375f},     {"4:3", 1024, 768, 0.75f},         {"no screen yet", 0, 0, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(HudViewFit::FitScale(kAspect, c.width, c.height), c.scale, 1e-4f);
    }
}
} // namespace
