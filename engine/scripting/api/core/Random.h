// The script API's process-wide random state: four 32-bit words of an xorshift generator, set up
// from the current time when the process starts and re-initialised by the script-side setter.
#pragma once

#include <cstdint>

namespace TorvoEngine
{
struct RandomState
{
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t w;
};

// The four words derived from one 32-bit value (32-bit wrap-around).
RandomState MakeRandomState(uint32_t value);

// The process-wide state (initialised from the time in whole seconds during static initialisation).
RandomState& GetScriptingRandomState();

// Re-initialises the process-wide state from one value, as the script-side setter does.
void InitScriptingRandomState(uint32_t value);
} // namespace TorvoEngine
