#pragma once
// The main of an animation benchmark program: the object model with the transform, behaviour and
// animation classes, then the benchmarks the command line asks for.
#include "bench/ObjectModelBench.h"
#include "engine/animation/DirectorPlayer.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/transform/Transform.h"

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
