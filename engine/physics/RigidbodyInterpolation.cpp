/*
 * Stateless pose arithmetic: a time difference becomes either a clamped factor for blending two
 * poses or, unclamped, the span over which one pose is carried on by its velocities.
 */
#include "engine/physics/RigidbodyInterpolation.h"

#include <cmath>

float InterpolationTimeDiff(double time, double fixedTime)
{
    return static_cast<float>(time) - static_cast<float>(fixedTime);
}

float InterpolationFactor(float diff, float fixedDeltaTime)
{
    const float t = diff / fixedDeltaTime;
    // With a zero step, 0/0 is NaN and gives 0, while a positive diff becomes infinite and gives
    // 1; 0.005 over 0.02 gives 0.25.
    if (!(t > 0.0f)) // NaN and negative values become 0
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

InterpolationPose InterpolatePose(const InterpolationPose& previous, const InterpolationPose& current,
                                  float t)
{
    InterpolationPose out;
    out.position = t * current.position + (1.0f - t) * previous.position;
    out.rotation = Slerp(previous.rotation, current.rotation, t);
    return out;
}

InterpolationPose ExtrapolatePose(const InterpolationPose& current, const Vector3f& velocity,
                                  const Vector3f& angularVelocity, float diff)
{
    InterpolationPose out;
    out.position = current.position + velocity * diff;
    const Vector3f& w = angularVelocity;
    const float speed = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    Quaternionf q(0, 0, 0, 1);
    // Slower spins keep the identity turn, as the axis comes from dividing by speed.
    if (speed > 1e-5f)
    {
        // A quaternion stores half the angle: 2 rad/s over 0.01 s gives 0.01.
        const float half = diff * speed * 0.5f;
        const float s = std::sin(half), c = std::cos(half);
        Quaternionf turn(w.x * s / speed, w.y * s / speed, w.z * s / speed, c);
        const float m = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
        if (m >= 1e-5f)
            q = Quaternionf(turn.x / m, turn.y / m, turn.z / m, turn.w / m);
    }
    out.rotation = q * current.rotation;
    return out;
}
