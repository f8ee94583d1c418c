/*
 * Creates, resets, copies and masks human poses in memory the caller provides. The masked copy and
 * the in-place mask read the same bit layout and leave an excluded part at identity or zero, so
 * their result can be used without consulting the mask again. Reset, copy and mask leave goal
 * weights, hints, the look-at fields and the hands' grab fields of the pose they write as they
 * were, so a caller that needs those changed must set them separately.
 */
#include "engine/animation/kinemor/HumanPose.h"

#include <algorithm>
#include <new>

namespace kinemor
{
namespace
{
void CopyTransforms(HumanPose* destination, const HumanPose* source)
{
    // Whole transforms are assigned, scale included, but the weights and hints beside each goal's
    // transform stay the destination's own.
    destination->m_RootX = source->m_RootX;
    for (int i = 0; i < kHumanGoalCount; ++i)
        destination->m_GoalArray[i].m_X = source->m_GoalArray[i].m_X;
}

void ClearHandDoF(HandPose& hand)
{
    std::fill(std::begin(hand.m_DoFArray), std::end(hand.m_DoFArray), 0.0f);
}
} // namespace

void InitHandPose(HandPose* hand)
{
    hand->m_GrabX = xform();
    ClearHandDoF(*hand);
    hand->m_Override = 0.0f;
    hand->m_CloseOpen = 0.0f;
    hand->m_InOut = 0.0f;
    hand->m_Grab = 0.0f;
}

void CopyHandPoseDoF(const HandPose* source, HandPose* destination)
{
    std::copy(std::begin(source->m_DoFArray), std::end(source->m_DoFArray), destination->m_DoFArray);
}

HumanPose* InitHumanPose(void* memory)
{
    // The record's own initialisers are the initial pose.
    return new (memory) HumanPose();
}

void ResetHumanPose(HumanPose* pose)
{
    pose->m_RootX = xform();
    for (HumanGoal& goal : pose->m_GoalArray)
        goal.m_X = xform();
    std::fill(std::begin(pose->m_DoFArray), std::end(pose->m_DoFArray), 0.0f);
    ClearHandDoF(pose->m_LeftHandPose);
    ClearHandDoF(pose->m_RightHandPose);
    std::fill(std::begin(pose->m_TDoFArray), std::end(pose->m_TDoFArray), float3());
}

void CopyHumanPose(HumanPose* destination, const HumanPose* source, uint32_t flags)
{
    // Only bit 0 is read; other flag bits have no effect.
    if ((flags & 1u) == 0)
        CopyTransforms(destination, source);
    std::copy(std::begin(source->m_DoFArray), std::end(source->m_DoFArray), destination->m_DoFArray);
    CopyHandPoseDoF(&source->m_LeftHandPose, &destination->m_LeftHandPose);
    CopyHandPoseDoF(&source->m_RightHandPose, &destination->m_RightHandPose);
    std::copy(std::begin(source->m_TDoFArray), std::end(source->m_TDoFArray), destination->m_TDoFArray);
}

void CopyHumanPoseMasked(HumanPose* destination, const HumanPose* source, const HumanPoseMask& mask)
{
    // A shortcut with the same result as the steps below. The comparison is exact, so a mask that
    // selects every part but also sets bits above 65 takes the longer path and still copies
    // everything.
    if (mask == FullHumanPoseMask())
    {
        CopyHumanPose(destination, source, 0);
        return;
    }
    for (int j = 0; j < kMuscleCount; ++j)
        destination->m_DoFArray[j] = mask.Test(kMaskFirstMuscleBit + j) ? source->m_DoFArray[j] : 0.0f;
    if (mask.Test(kMaskLeftHandBit))
        CopyHandPoseDoF(&source->m_LeftHandPose, &destination->m_LeftHandPose);
    else
        ClearHandDoF(destination->m_LeftHandPose);
    if (mask.Test(kMaskRightHandBit))
        CopyHandPoseDoF(&source->m_RightHandPose, &destination->m_RightHandPose);
    else
        ClearHandDoF(destination->m_RightHandPose);
    // Goal i is bit 53 + i: the left hand, goal 2, is bit 55, which Test finds as bit 23 of word1.
    for (int i = 0; i < kHumanGoalCount; ++i)
        destination->m_GoalArray[i].m_X =
            mask.Test(kMaskFirstGoalBit + i) ? source->m_GoalArray[i].m_X : xform();
    destination->m_RootX = mask.Test(kMaskRootBit) ? source->m_RootX : xform();
    for (int j = 0; j < kTDoFCount; ++j)
        destination->m_TDoFArray[j] = mask.Test(kMaskFirstTDoFBit + j) ? source->m_TDoFArray[j] : float3();
}

// Gives the selected fields the same outcome as a masked copy of the pose onto itself, but writes
// only the excluded parts.
void ApplyHumanPoseMask(HumanPose* pose, const HumanPoseMask& mask)
{
    if (!mask.Test(kMaskRootBit))
        pose->m_RootX = xform();
    for (int i = 0; i < kHumanGoalCount; ++i)
        if (!mask.Test(kMaskFirstGoalBit + i))
            pose->m_GoalArray[i].m_X = xform();
    for (int j = 0; j < kMuscleCount; ++j)
        if (!mask.Test(kMaskFirstMuscleBit + j))
            pose->m_DoFArray[j] = 0.0f;
    if (!mask.Test(kMaskLeftHandBit))
        ClearHandDoF(pose->m_LeftHandPose);
    if (!mask.Test(kMaskRightHandBit))
        ClearHandDoF(pose->m_RightHandPose);
    for (int j = 0; j < kTDoFCount; ++j)
        if (!mask.Test(kMaskFirstTDoFBit + j))
            pose->m_TDoFArray[j] = float3();
}

HumanPoseMask FullHumanPoseMask()
{
    // The last word needs just its two lowest bits, 64 and 65, for the last two translation
    // values.
    return {0xFFFFFFFFu, 0xFFFFFFFFu, 3u};
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit + 1);
}
} // namespace kinemor
