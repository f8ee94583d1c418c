// TorvoEngine.Random: the script face of the engine's one process-wide generator. No script-side
// state: every member is an internal call, and `State` is the generator's four words copied as they
// are (the record of core/Random.h).
#pragma once

#include "engine/scripting/api/core/Random.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Random : rt::Object
{
    using State = RandomState;

    static void set_seed(int32_t seed);
    static void InitState(int32_t seed);
    static State get_state();
    static void set_state(State value);
    // Between min and max, both ends reachable; min > max is allowed.
    static float Range(float min, float max);
    // From min up to but excluding max (in (max, min] when min > max; min itself when equal).
    static int32_t Range(int32_t min, int32_t max);
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static float get_value();
    // Inside or on the unit circle; two draws.
    static Vector2 get_pointInUnitCircle();
};
} // namespace TorvoEngine
