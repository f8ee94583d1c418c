#pragma once
// Twist along the limbs: muscle animation puts a limb's twist on one bone, `DistributeLimbTwist` hands part
// of each arm and leg bone's twist down to the next bone by the avatar's twist factors without changing
// where any bone below points, and `TransferEndTwist` moves an IK end effector's twist up into the limb's
// middle bone. Bones are human bone ids; `workPose` is scratch of the human skeleton's node count.
#include "engine/animation/kinemor/HumanConstant.h"

namespace kinemor
{
void DistributeLimbTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose);
// Keeps `factor.x` of the bone's twist; the child's orientation in the bone's parent frame is unchanged.
void ScaleBoneTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose, int32_t bone,
                    int32_t childBone, const float4& factor);
// Moves the child's twist into the bone over up to `iterations` passes, stopping once the child's twist
// angle is below `minAngleDegrees` or starts to grow.
void TransferEndTwist(const HumanConstant* human, SkeletonPose* localPose, SkeletonPose* workPose,
                      int32_t bone, int32_t childBone, int iterations, float minAngleDegrees);
} // namespace kinemor
