#pragma once
// Blending the motion outputs of animation playables: initialisation, reset, copy, weighted accumulation
// with its normalisation, and the override blend of a layer. A root flag, a human flag and the body mask
// select the groups of fields each operation touches; with neither flag set nothing is touched.
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanPose.h"

namespace kinemor
{
// Body-mask bits of the body root and the two feet.
constexpr int kBodyRootMaskBit = 0;
constexpr int kLeftFootMaskBit = 53;
constexpr int kRightFootMaskBit = 54;

void MotionOutputInit(MotionOutput& output);
// Clears the motion of an evaluation; the previous motion transform and the foot speeds stay.
void MotionOutputReset(MotionOutput& output);
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool root, bool human,
                      const HumanPoseMask& mask);
// Zeros the sums: rotations (0, 0, 0, 0), scales 1.
void MotionOutputClearBlend(MotionOutput& output);
// sum += weight * input on the selected groups, rotations in the sum's hemisphere; foot speeds take the
// larger value.
void MotionOutputAccumulate(MotionOutput& sum, const MotionOutput& input, bool root, bool human,
                            const HumanPoseMask& mask, float weight);
// Divides the sums by the total weight and gives the remaining weight to the identity rotation.
void MotionOutputFinishBlend(MotionOutput& sum, bool root, bool human, const HumanPoseMask& mask,
                             float totalWeight);
// result blended towards the layer by `weight`; a weight of 1 or more copies the layer.
void MotionOutputBlendLayer(MotionOutput& result, const MotionOutput& layer, bool root, bool human,
                            const HumanPoseMask& mask, float weight);
} // namespace kinemor
