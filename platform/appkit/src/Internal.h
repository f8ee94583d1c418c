#pragma once
// Private links between the parts of the application platform.
#include <memory>

namespace ak
{
class Touch;
class View;
// Touches that back ends hand out; a destroyed view is cleared from them so that no touch points at it.
void TrackTouch(const std::shared_ptr<Touch>& touch);
void ForgetViewInTouches(const View* view);
} // namespace ak
