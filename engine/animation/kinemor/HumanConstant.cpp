/*
 * Tests a humanoid description from its skeleton through the default pose and bones to the hands,
 * stopping at the first failure.
 */
#include "engine/animation/kinemor/HumanConstant.h"

namespace kinemor
{
namespace
{
// Chest, neck, shoulders, toes, eyes and jaw are absent from this list, so they may be -1.
constexpr HumanBone kRequiredBones[] = {
    kHips, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine,
    kHead, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand};

bool IsNodeOrNone(int32_t index, uint32_t nodeCount)
{
    // With 20 nodes, -1 to 19 pass while -2 and 20 fail.
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < nodeCount);
}

bool IsHandValid(const HandConstant* hand, uint32_t nodeCount)
{
    if (hand == nullptr)
        return false;
    for (int32_t index : hand->m_HandBoneIndex)
        if (!IsNodeOrNone(index, nodeCount))
            return false;
    return true;
}
} // namespace

bool IsHumanConstantValid(const HumanConstant* human)
{
    if (human == nullptr)
        return false;
    const Skeleton* skeleton = human->GetSkeleton();
    if (!IsSkeletonValid(skeleton) || skeleton->m_NodeCount == 0)
        return false;
    const uint32_t n = skeleton->m_NodeCount;
    const SkeletonPose* pose = human->m_SkeletonPose.Get();
    if (pose == nullptr || pose->m_X.count != n || pose->m_X.data.IsNull())
        return false;
    for (int32_t index : human->m_HumanBoneIndex)
        if (!IsNodeOrNone(index, n))
            return false;
    // The loop above has already checked the range, so anything but -1 is a node here.
    for (HumanBone bone : kRequiredBones)
        if (human->Node(bone) == -1)
            return false;
    // Finger indices are checked when the flag is set; readers must test the flag before following
    // them.
    if (human->m_HasLeftHand && !IsHandValid(human->m_LeftHand.Get(), n))
        return false;
    if (human->m_HasRightHand && !IsHandValid(human->m_RightHand.Get(), n))
        return false;
    return true;
}
} // namespace kinemor
