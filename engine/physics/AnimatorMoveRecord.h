#pragma once
// The root-motion record the animator hands to the "OnAnimatorMoveBuiltin" handlers of its game
// object (parameter code 100006): how far the animated root moved this frame and where it turns to.
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

struct AnimatorMoveRecord
{
    Vector3f positionDelta{0, 0, 0};
    Quaternionf targetRotation{0, 0, 0, 1};
    float gravityWeight = 0;
    // Set by the first handler that moves a body; later handlers leave the record alone.
    bool handled = false;
};
