// Fixed texts of the game flow. Once files hold them they never change.
#pragma once

namespace game
{
// The texts an outside sender passes to GameTime's pause message (ordinal comparison).
inline constexpr const char* kPauseMessageText = "pause";
inline constexpr const char* kResumeMessageText = "resume";
} // namespace game
