#pragma once
// The humanoid pose of a muscle clip: its body root, goals and degrees of freedom read from the clip's
// humanoid value slots, from sampled values or from the curves' start values.
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanPose.h"

#include <cstdint>

namespace kinemor
{
// Slots of the humanoid values after the root-motion and goal transforms.
constexpr int kBodyDoFSlot = 42;
constexpr int kLeftHandDoFSlot = 94;
constexpr int kRightHandDoFSlot = 114;
constexpr int kTDoFSlot = 134;

// Fills the body root, goal transforms and degrees of freedom of `pose` from `values` (`count` floats
// indexed by curve); a slot without a curve, or whose curve lies past the values, gives 0 (a rotation's w
// 1). Rotations are normalised, scales 1; the pose's other fields stay.
void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, HumanPose& pose);
// The same from the start value of each curve.
void HumanPoseFromStartValues(const ClipMuscleConstant& clip, HumanPose& pose);
// The clip's reference pose: from its reference values when it has them, else from its start values.
void HumanClipReferencePose(const ClipMuscleConstant& clip, HumanPose& pose);
// Evaluates a humanoid clip at the input's times: the pose (relative to the motion), the motion delta and
// velocities, the previous body root and feet relative to the previous motion, the target body part at
// the target time, mirroring, and the feet speeds. `values` are the current samples (`count` floats by
// curve index); the output's previous motion, body root and feet must hold the previous time's transforms
// (SamplePreviousHumanTransforms).
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, const float* values,
                       uint32_t count, MotionOutput& output, HumanPose& pose, ClipMemory& memory);
} // namespace kinemor
