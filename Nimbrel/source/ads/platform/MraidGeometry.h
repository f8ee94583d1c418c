#pragma once
// The rich-media web view's geometry: the close button's gravity from its position name, where the button
// sits for a gravity, and a resize frame kept on the screen.
#include "platform/appkit/UIKit.h"

#include <cstdint>
#include <string>

namespace hxn::ads
{

// Close gravity bits.
enum CloseGravity : int32_t
{
    kGravityTop = 1,
    kGravityBottom = 2,
    kGravityRight = 4,
    kGravityLeft = 8,
    kGravityCenterHorizontal = 16,
    kGravityCenterVertical = 32,
};
constexpr int32_t kDefaultCloseGravity = kGravityTop | kGravityRight;

// "top-right" 5, "top-left" 9, "top-center" 17, "center" 48, "bottom-right" 6, "bottom-left" 10,
// "bottom-center" 18; any other name gives 5.
int32_t closeGravityFromName(const std::string& name);

// The close button's side in points: 60 on an iPad, 50 elsewhere.
double closeButtonSide(bool pad);
// The close button's frame in a view of the given size for a gravity.
ak::Rect closeButtonFrame(int32_t gravity, ak::Size view, bool pad);

// The frame in whole points kept on a screen of the given size: a side that is not positive becomes 1,
// sides at most the screen's, the origin not negative and the frame not past the screen's far edges.
ak::Rect clampToScreenBounds(ak::Rect frame, ak::Size screen);

} // namespace hxn::ads
