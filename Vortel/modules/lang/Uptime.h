#pragma once
#include <cstdint>

namespace lang
{

// Milliseconds since the system booted (the boot-time clock: it keeps counting while suspended and does
// not move with the wall clock). Safe from any thread.
int64_t uptimeMillis() noexcept;

// The virtual part of the clock: milliseconds added to every uptimeMillis reading, 0 at start. Tests move
// time forward with it instead of waiting; the offset never makes the clock go back by itself.
void advanceUptime(int64_t millis) noexcept;
int64_t getUptimeOffset() noexcept;
void resetUptimeOffset() noexcept;

} // namespace lang
