// The time texts of the level's HUD, all in whole seconds and hundredths cut (never rounded) from a
// float, each number written with at least two digits: the time left against the level's limit
// (clamped to +-99.999, "-" before a passed limit), the bonus countdown ("+" before it) and the level
// timer (minutes, seconds and hundredths, at most 59:59:99).
#pragma once

#include <cstdint>
#include <string>

namespace game::hud
{
inline constexpr const char* kTimeSeparator = ":";
inline constexpr const char* kNegativePrefix = "-";
inline constexpr const char* kPositivePrefix = "";
inline constexpr const char* kBonusPrefix = "+";

struct SecondsAndHundredths
{
    int32_t seconds;
    int32_t hundredths;
};
// s = t truncated toward zero; h = ((t - s) x 1000 truncated) / 10, in 32-bit floats.
SecondsAndHundredths Split(float t);
// The time left: `negative` tells whether the limit is passed (the text turns reddish then).
std::string TimeLeftText(float t, bool* negative);
std::string CountdownText(float t);
std::string LevelTimerText(float t);
} // namespace game::hud
