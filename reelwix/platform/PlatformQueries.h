#pragma once
// What the channel asks the platform about the screen and the application: the screen's size in pixels
// for the current interface orientation, and the bundle identifier. Main thread only.
#include <string>

namespace reelwix
{

int getScreenWidthInPixels();
int getScreenHeightInPixels();
std::string getBundleIdentifier();

// One side in pixels from the screen's bounds (points), scale and orientation: in landscape the width is
// the longer side and the height the shorter; in portrait both as reported. side * scale + 0.5 in single
// precision, rounded down.
int screenSideInPixels(double boundsWidth, double boundsHeight, double scale, int orientation, bool width);

} // namespace reelwix
