#include "engine/scripting/api/core/Random.h"

#include <ctime>

namespace TorvoEngine
{
RandomState MakeRandomState(uint32_t value)
{
    RandomState state;
    state.x = value;
    state.y = value * 1812433253u + 1u;
    state.z = value * 88293849u + 1812433254u;
    state.w = value * 1790253981u + 1900727103u;
    return state;
}

namespace
{
// Plain words set from the time during static initialisation (no engine object is built); the
// time in seconds is truncated to 32 bits.
RandomState s_RandomState = MakeRandomState(static_cast<uint32_t>(std::time(nullptr)));
} // namespace

RandomState& GetScriptingRandomState()
{
    return s_RandomState;
}

void InitScriptingRandomState(uint32_t value)
{
    s_RandomState = MakeRandomState(value);
}
} // namespace TorvoEngine
