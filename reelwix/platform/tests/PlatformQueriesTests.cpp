// The channel's screen size in pixels for the interface orientation, and the bundle identifier.
#include "platform/appkit/Facts.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/platform/PlatformQueries.h"

#include <gtest/gtest.h>

namespace
{

using namespace reelwix;

TEST(ChannelPlatformQueries, ScreenSidesFollowTheOrientation)
{
    // The bounds come both ways round, so a landscape case passes only if the longer side becomes
    // the width, while upside-down portrait keeps 480 x 320 unswapped. The last row checks
    // rounding of halves: 667 * 2.5 = 1667.5 gives 1668, and 375 * 2.5 = 937.5 gives 938.
    struct Case
    {
        double w, h, scale;
        int orientation;
        int width, height;
    } cases[] = {
        {320, 480, 2, ak::kOrientationLandscapeRight, 960, 640},
        {480, 320, 2, ak::kOrientationLandscapeLeft, 960, 640},
        {320, 480, 2, ak::kOrientationPortrait, 640, 960},
        {480, 320, 2, ak::kOrientationPortraitUpsideDown, 960, 640},
        {414, 736, 3, ak::kOrientationPortrait, 1242, 2208},
        {0.25, 0.1, 2, ak::kOrientationPortrait, 1, 0}, // 0.5 + 0.5 rounds down to 1; 0.2 + 0.5 to 0
        {667, 375, 2.5, ak::kOrientationLandscapeRight, 1668, 938},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(screenSideInPixels(c.w, c.h, c.scale, c.orientation, true), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(screenSideInPixels(c.w, c.h, c.scale, c.orientation, false), c.height) << c.w << "x" << c.h;
    }
}

TEST(ChannelPlatformQueries, MainScreenAndBundle)
{
    // The screen list and the orientation are shared by the whole process, so both are saved here
    // and put back below. The checks in between are EXPECT, which carries on after a failure, so
    // the restoring still runs.
    const auto saved = ak::Screen::Screens();
    ak::Screen screen;
    screen.boundsSize = {320, 480};
    screen.scale = 2;
    ak::Screen::SetScreens({screen});
    const int savedOrientation = ak::Application::Shared().StatusBarOrientation();
    ak::Application::Shared().SetStatusBarOrientation(ak::kOrientationLandscapeRight);
    EXPECT_EQ(getScreenWidthInPixels(), 960);
    EXPECT_EQ(getScreenHeightInPixels(), 640);
    ak::Application::Shared().SetStatusBarOrientation(savedOrientation);
    std::vector<ak::Screen> restored;
    // SetScreens takes screens by value, while the saved list holds pointers.
    for (const auto& s : saved)
        restored.push_back(*s);
    ak::Screen::SetScreens(restored);
    EXPECT_EQ(getBundleIdentifier(), ak::MainBundleIdentifier());
    EXPECT_FALSE(getBundleIdentifier().empty());
}

} // namespace
