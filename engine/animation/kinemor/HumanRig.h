#pragma once
// Between muscle space and the human skeleton: the muscle rig sets the local rotations of the human and
// finger bones from a pose's muscle values, the fold moves the muscles of absent optional bones onto their
// neighbours, the body frame measures the mass-weighted centre and orientation of a global skeleton pose,
// and the goal hint and goal axes give the knee and elbow targets and the goals' frames.
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanPose.h"

namespace kinemor
{
// Moves the muscles of a missing neck to the head, of a missing chest to the spine and a share of a missing
// shoulder's to its upper arm; the moved muscles become 0.
void FoldMissingBoneMuscles(const HumanConstant* human, HumanPose* pose);
// Sets the local rotation of the bone's node (when it has one) from the bone's muscle vector.
void ApplyBoneMuscles(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                      int32_t bone);
// Every bone but the hips, then the fingers of each hand whose flag is set.
void ApplyHumanMuscles(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose);
void ApplyFingerMuscles(const HandConstant* hand, const Skeleton* skeleton, const float* handDoF,
                        SkeletonPose* localPose);

// The point that stands for `bone` in the mass sum of the body frame.
float4 BodyPartPosition(const HumanConstant* human, const SkeletonPose* globalPose, int32_t bone);
// The body's orientation from the hips and shoulders, relative to the human's reference rotation.
float4 ComputeBodyRotation(const HumanConstant* human, const SkeletonPose* globalPose);
// The mass-weighted centre of the present bones and the body rotation. With no mass at all the centre
// stays at the skeleton root's position.
xform ComputeBodyTransform(const HumanConstant* human, const SkeletonPose* globalPose);
// The knee (feet) or elbow (hands) target of a goal 0..3.
float4 ComputeGoalHint(const HumanConstant* human, const SkeletonPose* globalPose, int32_t goal);
// The constant frame rotation of goal 0..3.
float4 GoalAxisRotation(int32_t goal);
} // namespace kinemor
