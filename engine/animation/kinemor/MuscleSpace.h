#pragma once
// Muscle space: each human bone's rotation as up to three muscle values (x twist, y and z the two swings),
// normally in [-1, 1], where -1 and +1 reach the joint's lower and upper limit. The conversions go through
// the node's joint frame (`BoneAxes`); for kinds other than 3 they are inverse to each other within the
// precision of their approximations. Kind 3 joints take Euler angles in radians, without limits or signs.
#include "engine/animation/kinemor/Skeleton.h"

namespace kinemor
{
// Writes the local rotation of `node` from the muscle values in x, y and z of `muscles`.
void MuscleToRotation(const Skeleton* skeleton, SkeletonPose* localPose, const float4& muscles, int32_t node);
// MuscleToRotation for each of `count` nodes in turn (nodes[i] from muscles[i]), four nodes at a time.
void MusclesToRotations(const Skeleton* skeleton, SkeletonPose* localPose, const float4* muscles,
                        const int32_t* nodes, uint32_t count);
// The muscle values of the local rotation of `node` (w 0).
float4 RotationToMuscle(const Skeleton* skeleton, const SkeletonPose* localPose, int32_t node);

namespace math
{
// The polynomial sine, cosine, arc tangent and arc sine of the muscle space.
float Sin(float angle);
float Cos(float angle);
float Atan2(float n, float m);
float Asin(float d);
} // namespace math
} // namespace kinemor
