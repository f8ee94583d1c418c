#pragma once
// The avatar's read-only description of a humanoid: its human skeleton and default pose, the skeleton node
// of each of the 24 human bones with its mass, the hands' finger nodes and the twist, stretch and scale
// settings that the retargeting, IK and twist passes read. The index checks of `IsHumanConstantValid` run
// once when a blob is bound, so that the evaluation can follow every index without testing it.
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/animation/kinemor/Skeleton.h"

#include <cstdint>

namespace kinemor
{
enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

constexpr int kHandBoneCount = kFingerCount * kPhalanxCount;

// The finger nodes of one hand in the human skeleton, finger-major (Thumb proximal, intermediate, distal,
// then Index, ...); -1 where the avatar lacks the bone.
struct HandConstant
{
    int32_t m_HandBoneIndex[kHandBoneCount];
};

struct HumanConstant
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose; // default local pose of the human skeleton
    OffsetPtr<HandConstant> m_LeftHand;
    OffsetPtr<HandConstant> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_BoneExtra[kHumanBoneCount]; // filled by the avatar loader, not read by the evaluation
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.0f;
    float m_ForeArmTwist = 0.0f;
    float m_UpperLegTwist = 0.0f;
    float m_LegTwist = 0.0f;
    float m_ArmStretch = 0.0f;
    float m_LegStretch = 0.0f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    int32_t Node(int32_t bone) const { return m_HumanBoneIndex[bone]; }
    const Skeleton* GetSkeleton() const { return m_Skeleton.Get(); }
};

// The limb of each goal (left foot, right foot, left hand, right hand): top, middle and end bone; the end
// bone is the goal's own bone.
struct GoalLimb
{
    HumanBone top, middle, end;
};
inline constexpr GoalLimb kGoalLimbs[4] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                           {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                           {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                           {kRightUpperArm, kRightLowerArm, kRightHand}};

// Whether the human can be evaluated: a valid skeleton with at least one node, a default pose of its node
// count, every bone and finger index -1 or a node (the bones that are always present never -1), and a
// hand description wherever its flag is set.
bool IsHumanConstantValid(const HumanConstant* human);
} // namespace kinemor
