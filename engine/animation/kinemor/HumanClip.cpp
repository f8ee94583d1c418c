#include "engine/animation/kinemor/HumanClip.h"

#include "engine/animation/kinemor/ClipMotion.h"

namespace kinemor
{
namespace
{
// `read(slot, value)` sets value when the slot has a curve.
template <class Read> void FillHumanPose(HumanPose& pose, Read read)
{
    pose.m_RootX = TransformFromSlots(kRootSlot, read);
    for (int g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = TransformFromSlots(kGoalSlot + kTransformSlotCount * g, read);
    auto fill = [&](float* out, int count, int firstSlot) {
        for (int i = 0; i < count; ++i)
        {
            out[i] = 0.0f;
            read(firstSlot + i, out[i]);
        }
    };
    fill(pose.m_DoFArray, kMuscleCount, kBodyDoFSlot);
    fill(pose.m_LeftHandPose.m_DoFArray, kHandDoFCount, kLeftHandDoFSlot);
    fill(pose.m_RightHandPose.m_DoFArray, kHandDoFCount, kRightHandDoFSlot);
    for (int i = 0; i < kTDoFCount; ++i)
    {
        float t[3] = {};
        for (int axis = 0; axis < 3; ++axis)
            read(kTDoFSlot + 3 * i + axis, t[axis]);
        pose.m_TDoFArray[i] = {t[0], t[1], t[2]};
    }
}
} // namespace

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, HumanPose& pose)
{
    FillHumanPose(pose, [&](int slot, float& value) {
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && uint32_t(index) < count)
            value = values[index];
    });
}

void HumanPoseFromStartValues(const ClipMuscleConstant& clip, HumanPose& pose)
{
    FillHumanPose(pose, [&](int slot, float& value) {
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && uint32_t(index) < clip.m_ValueArrayDelta.count)
            value = clip.m_ValueArrayDelta[uint32_t(index)].m_Start;
    });
}

void HumanClipReferencePose(const ClipMuscleConstant& clip, HumanPose& pose)
{
    if (clip.m_ValueArrayReferencePose.count != 0)
        HumanPoseFromValues(clip, clip.m_ValueArrayReferencePose.begin(), clip.m_ValueArrayReferencePose.count,
                            pose);
    else
        HumanPoseFromStartValues(clip, pose);
}
} // namespace kinemor
