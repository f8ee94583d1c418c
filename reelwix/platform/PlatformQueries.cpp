/*
 * Both size getters go through mainScreenSide, which takes the main screen's bounds and scale and
 * the status bar's orientation, and leaves the arithmetic to screenSideInPixels.
 */
#include "reelwix/platform/PlatformQueries.h"

#include "platform/appkit/Facts.h"
#include "platform/appkit/UIKit.h"

#include <cmath>

namespace reelwix
{

int screenSideInPixels(double boundsWidth, double boundsHeight, double scale, int orientation, bool width)
{
    const bool landscape = ak::IsLandscape(orientation);
    // Bounds that already arrive wider than tall stay as they are: 480 x 320 in landscape is not
    // swapped.
    const bool swap = landscape && boundsWidth < boundsHeight;
    const double side = width ? (swap ? boundsHeight : boundsWidth) : (swap ? boundsWidth : boundsHeight);
    return int(std::floor(float(side) * float(scale) + 0.5f));
}

namespace
{

int mainScreenSide(bool width)
{
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    // Without a main screen both sizes are 0.
    if (!screen)
        return 0;
    return screenSideInPixels(screen->boundsSize.width, screen->boundsSize.height, screen->scale,
                              ak::Application::Shared().StatusBarOrientation(), width);
}

} // namespace

int getScreenWidthInPixels()
{
    return mainScreenSide(true);
}

int getScreenHeightInPixels()
{
    return mainScreenSide(false);
}

std::string getBundleIdentifier()
{
    return ak::MainBundleIdentifier();
}

} // namespace reelwix
