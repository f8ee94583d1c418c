#pragma once
// Retargeting: a muscle-space `HumanPose` becomes a local pose of the avatar's human skeleton, with the
// root and the four goals placed in the avatar's space and the translation values applied. The IK and twist
// passes then work on the result.
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanPose.h"

namespace kinemor
{
// `musclePose`, when not null, gives the goals, muscles, hands and translation values instead of `pose`.
// `outGlobal` is scratch that ends as the global pose the hips were measured in.
void HumanPoseToSkeletonPose(const HumanConstant* human, const HumanPose* pose, const HumanPose* musclePose,
                             const xform& placement, HumanPose* outPose, SkeletonPose* outLocal,
                             SkeletonPose* outGlobal);
// Moves the translation-value bones (spine, chest, neck, upper legs, shoulders) along their reference bone's
// frame; an entry whose bone or reference bone is missing is skipped.
void ApplyTranslationDoF(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                         SkeletonPose* globalPose);
} // namespace kinemor
