#pragma once
#include <cstdint>

namespace lang
{

// Milliseconds since the system booted (the boot-time clock: it keeps counting while suspended and does
// not move with the wall clock). Safe from any thread.
int64_t uptimeMillis() noexcept;

} // namespace lang
