/*
 * Turns a close position's name into gravity bits and those bits into the button's rectangle, and
 * separately fits a requested resize frame to the screen, all without stored state.
 */
#include "Nimbrel/source/ads/platform/MraidGeometry.h"

#include <algorithm>
#include <cmath>

namespace hxn::ads
{

int32_t closeGravityFromName(const std::string& name)
{
    struct Entry
    {
        const char* name;
        int32_t gravity;
    };
    static const Entry kEntries[] = {
        {"top-right", kGravityTop | kGravityRight},
        {"top-left", kGravityTop | kGravityLeft},
        {"top-center", kGravityTop | kGravityCenterHorizontal},
        {"center", kGravityCenterHorizontal | kGravityCenterVertical},
        {"bottom-right", kGravityBottom | kGravityRight},
        {"bottom-left", kGravityBottom | kGravityLeft},
        {"bottom-center", kGravityBottom | kGravityCenterHorizontal},
    };
    for (const Entry& e : kEntries)
        if (name == e.name)
            return e.gravity;
    return kDefaultCloseGravity;
}

double closeButtonSide(bool pad)
{
    return pad ? 60.0 : 50.0;
}

// Centre bits win over edge bits, and an axis with neither a centre nor a far-edge bit stays at 0:
// gravity 17 in a view 320 wide off the iPad gives x = (320 - 50) / 2 = 135 and y = 0.
ak::Rect closeButtonFrame(int32_t gravity, ak::Size view, bool pad)
{
    const double side = closeButtonSide(pad);
    double x = 0;
    if (gravity & kGravityCenterHorizontal)
        x = (view.width - side) / 2;
    else if (gravity & kGravityRight)
        x = view.width - side;
    double y = 0;
    if (gravity & kGravityCenterVertical)
        y = (view.height - side) / 2;
    else if (gravity & kGravityBottom)
        y = view.height - side;
    return ak::Rect{{x, y}, {side, side}};
}

namespace
{

// A whole number of points; what is not a number becomes 0.
double whole(double v)
{
    return std::isfinite(v) ? std::trunc(v) : 0.0;
}

} // namespace

ak::Rect clampToScreenBounds(ak::Rect frame, ak::Size screen)
{
    const double w = whole(screen.width);
    const double h = whole(screen.height);
    double width = whole(frame.size.width);
    double height = whole(frame.size.height);
    // The sides are settled before the origin, whose limit depends on them: on a 480 by 320
    // screen, a frame 200 wide at x 400 moves to 480 - 200 = 280. A side of 0.6 is cut to 0 and so
    // becomes 1.
    width = width <= 0 ? 1 : std::min(width, w);
    height = height <= 0 ? 1 : std::min(height, h);
    double x = whole(frame.origin.x);
    double y = whole(frame.origin.y);
    x = x < 0 ? 0 : std::min(x, w - width);
    y = y < 0 ? 0 : std::min(y, h - height);
    return ak::Rect{{x, y}, {width, height}};
}

} // namespace hxn::ads
