// Fixed numbers of the game's input handling.
#pragma once

namespace game
{
// A second release within this time and distance of the first is a double tap.
inline constexpr float kDoubleTapSeconds = 0.4f;
inline constexpr float kDoubleTapPixels = 100.0f;
} // namespace game
