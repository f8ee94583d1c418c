#pragma once
// The device's wall clock as DateTime.UtcNow and DateTime.Now read it: the system clock, unless a
// program sets the device clock to stand at a fixed instant (a player run that must see one date).
#include <cstdint>

namespace rt
{
// Seconds since 1970-01-01 00:00:00 UTC that the wall clock reads from now on.
void SetWallClockSeconds(int64_t seconds);
// Back to the system clock.
void ClearWallClock();
} // namespace rt
