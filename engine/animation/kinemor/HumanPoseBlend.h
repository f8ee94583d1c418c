#pragma once
// The pose arithmetic of the animation playables: the mixer's weighted average of human poses, the layer
// mixer's masked override and additive layers, composition, difference and scaling of poses, and the
// left-right mirror. The transforms of a pose are its root and its four goals' `m_X`; its values are the
// muscles, both hands' finger values and the translation values. A result may be one of the inputs.
#include "engine/animation/kinemor/HumanPose.h"

namespace kinemor
{
// Transforms get zero translation and rotation and unit scale; values 0.
void ZeroHumanPoseForAccumulate(HumanPose* pose);
// Adds `input` with weight `w`: values and translations summed, rotations sign-fixed towards the sum.
void AccumulateHumanPose(HumanPose* accumulator, const HumanPose* input, float w);
// Fills a total weight below 1 with the identity rotation and normalises every rotation.
void NormalizeAccumulatedHumanPose(HumanPose* pose, float totalWeight);
// Override: the selected parts move towards `input` by `w` (copied at w >= 1, untouched at w <= 0).
void BlendHumanPose(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, float w);
// Additive: the selected parts gain `input` scaled by `w` (nothing unless w > 0).
void AddHumanPoseWeighted(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, float w);
// result := a composed with b (b's transforms in a's frame); values summed.
void HumanPoseAdd(HumanPose* result, const HumanPose* a, const HumanPose* b);
// result := a relative to b, unit scales; values a - b.
void HumanPoseSub(HumanPose* result, const HumanPose* a, const HumanPose* b);
// result := pose scaled by `w`: translations and values times w, rotations scale(q, w), unit scales.
void HumanPoseWeight(HumanPose* result, const HumanPose* pose, float w);
// Left-right mirror in place; applying it twice restores the pose.
void MirrorHumanPose(HumanPose* pose);
} // namespace kinemor
