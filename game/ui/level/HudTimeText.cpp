/*
 * Each text is built the same way: bring the time into range where a limit applies, cut it with
 * Split, then join two-digit numbers.
 */
#include "game/ui/level/HudTimeText.h"

#include <algorithm>
#include <cstdio>

namespace game::hud
{
namespace
{
std::string TwoDigits(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}
} // namespace

SecondsAndHundredths Split(float t)
{
    const auto seconds = static_cast<int32_t>(t);
    const float fraction = t - static_cast<float>(seconds);
    return SecondsAndHundredths{seconds, static_cast<int32_t>(fraction * 1000.0f) / 10};
}

std::string TimeLeftText(float t, bool* negative)
{
    // The clamp keeps the seconds to two digits. The sign is taken before the cut, so -0.25 gives
    // "-00:25" and -0.004 still gives "-00:00".
    t = std::clamp(t, -99.999f, 99.999f);
    const bool passed = t < 0.0f;
    if (negative != nullptr)
        *negative = passed;
    const SecondsAndHundredths parts = Split(passed ? -t : t);
    return std::string(passed ? kNegativePrefix : kPositivePrefix) + TwoDigits(parts.seconds) + kTimeSeparator +
           TwoDigits(parts.hundredths);
}

std::string CountdownText(float t)
{
    const SecondsAndHundredths parts = Split(t);
    return std::string(kBonusPrefix) + TwoDigits(parts.seconds) + kTimeSeparator + TwoDigits(parts.hundredths);
}

std::string LevelTimerText(float t)
{
    t = std::min(t, 3599.999f);
    const SecondsAndHundredths parts = Split(t);
    // For 83.25 Split gives 83 and 25, so the text is "01:23:25".
    return TwoDigits(parts.seconds / 60) + kTimeSeparator + TwoDigits(parts.seconds % 60) + kTimeSeparator +
           TwoDigits(parts.hundredths);
}
} // namespace game::hud
