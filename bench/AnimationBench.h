#pragma once
// The main of an animation benchmark program: the object model with the transform, behaviour and
// animation classes, then the benchmarks the command line asks for.
#include "bench/ObjectModelBench.h"
#include "engine/animation/DirectorPlayer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

#include <algorithm>
#include <vector>

// The value at `time` of a curve of Hermite keys in increasing time, held before the first key and after
// the last: the hand-written loops' reference sampling.
inline float EvaluateHermiteKeys(const std::vector<HermiteKey>& keys, float time)
{
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const HermiteKey& key) { return t < key.time; });
    if (after == keys.begin())
        return keys.front().value;
    if (after == keys.end())
        return keys.back().value;
    const HermiteKey& a = *(after - 1);
    const HermiteKey& b = *after;
    const float dt = b.time - a.time;
    const float u = (time - a.time) / dt;
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * dt * a.outSlope + (-2 * u3 + 3 * u2) * b.value +
           (u3 - u2) * dt * b.inSlope;
}

inline int RunAnimationBenchmarks(int argc, char** argv)
{
    return RunObjectModelBenchmarks(argc, argv,
                                    []
                                    {
                                        RegisterTransformClassCallbacks();
                                        RegisterBehaviourClassCallbacks();
                                        RegisterAnimationClassCallbacks();
                                    });
}
