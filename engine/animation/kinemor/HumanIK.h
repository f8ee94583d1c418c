#pragma once
// The human IK pass: after retargeting it turns the spine, chest, neck, head and eyes toward the look-at
// position, pulls each hand and foot toward its goal position (with stretch and a knee or elbow hint) and
// turns it toward its goal rotation. It edits the local pose and keeps the global pose in step chain by
// chain; the global pose must match the local pose on entry. Bone arguments of the limb steps are skeleton
// nodes. A limb of zero length or without a bend plane is left as it is.
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanPose.h"

namespace kinemor
{
void SolveHumanIK(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                  SkeletonPose* globalPose, SkeletonPose* workPose);
// The rotation, scaled by weight.x, that turns the gaze of a bone at boneX (along -axis of `frame` from
// `origin`) toward `target`.
float4 LookAtRotation(const xform& boneX, const float4& origin, const float4& frame, const float4& axis,
                      const float4& target, const float4& weight);
// Lengthens the limb's two segments by up to `stretch` when the target lies beyond its reach.
void StretchLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const float4& target,
                 float stretch, SkeletonPose* localPose, const SkeletonPose* globalPose);
// Bends the middle joint and turns the top bone so that the end reaches the goal, blended by `weight`.
void SolveTwoBoneLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end,
                      const float4& goalPosition, SkeletonPose* localPose, SkeletonPose* globalPose,
                      float weight);
// Turns the limb about its top-end line so that the middle joint points toward the hint; no effect on a limb
// bent by less than `minFactor` of its length, growing to the full `weight` at twice that.
void ApplyLimbHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end,
                   const float4& hintPosition, SkeletonPose* localPose, SkeletonPose* globalPose,
                   float weight, float minFactor);
// Gives the goal's bone the desired global rotation and moves its twist into the limb's middle bone.
void ApplyGoalRotation(const HumanConstant* human, const float4& desiredGlobalRotation, int32_t goal,
                       SkeletonPose* localPose, const SkeletonPose* globalPose, SkeletonPose* workPose);
} // namespace kinemor
