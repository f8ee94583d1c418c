// Random draws of their own for what only sounds or looks different from one time to the next: the
// variation and pitch of a sound, a face's glances, moods and blinks. Each stream keeps its own state of
// the engine's generator and puts the shared state back after its draw, so a sound played or a blink
// more or less never shifts the draws that move bodies, place effects or pick rewards.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector2.h"

enum class RandomStream : int32_t
{
    Sounds,
    Faces,
};

struct RandomStreams
{
    // Between min and max, both ends reachable (the engine's float range).
    static float Range(RandomStream stream, float min, float max);
    // From min up to but excluding max (the engine's integer range).
    static int32_t Range(RandomStream stream, int32_t min, int32_t max);
    // Inside or on the unit circle.
    static TorvoEngine::Vector2 PointInUnitCircle(RandomStream stream);
    // Every stream starts again from its fixed first state (tests; a process starts with fresh streams).
    static void Reset();
};
