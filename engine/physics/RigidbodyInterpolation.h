#pragma once
// The pose a rigid body shows between two fixed steps: interpolated between the previous and the
// current simulated pose, or extrapolated from the current pose with the body's velocities.
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

struct InterpolationPose
{
    Vector3f position;
    Quaternionf rotation;
};

// diff = (float) time - (float) fixed time, both converted before the subtraction.
float InterpolationTimeDiff(double time, double fixedTime);
// t = diff / fixed delta time, clamped to 0..1.
float InterpolationFactor(float diff, float fixedDeltaTime);
// Mode 1: t x current + (1 - t) x previous; the rotation by the engine's slerp.
InterpolationPose InterpolatePose(const InterpolationPose& previous, const InterpolationPose& current,
                                  float t);
// Mode 2: position + velocity x diff; the rotation turned by the angular velocity over diff.
InterpolationPose ExtrapolatePose(const InterpolationPose& current, const Vector3f& velocity,
                                  const Vector3f& angularVelocity, float diff);
