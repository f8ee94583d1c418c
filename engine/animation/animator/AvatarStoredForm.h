#pragma once
// The stored form of an avatar: its skeleton (nodes with parent and joint-frame indexes, node IDs, joint
// frames), its skeleton and default poses, the human description when it is a humanoid (the human skeleton
// and pose, the node of each human bone with its mass, the hands' finger nodes, the twist, stretch and scale
// settings) and its root-motion bone. Plain records that every transfer reads and writes; the evaluation's
// constant is built from them in an arena, and data whose indexes do not hold is refused whole.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/serialize/SerializeTraits.h"

namespace kinemor
{
struct AvatarConstant;
struct Skeleton;
namespace memory
{
class Allocator;
}
} // namespace kinemor

struct StoredSkeletonNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    DECLARE_SERIALIZE_NO_PPTR(Node)
};

struct StoredBoneAxes
{
    kinemor::float4 m_PreQ = {0.0f, 0.0f, 0.0f, 1.0f};
    kinemor::float4 m_PostQ = {0.0f, 0.0f, 0.0f, 1.0f};
    kinemor::float4 m_Sgn = {1.0f, 1.0f, 1.0f, 1.0f};
    kinemor::float4 m_Min = {0.0f, 0.0f, 0.0f, 0.0f};
    kinemor::float4 m_Max = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_Length = 0.0f;
    int32_t m_Type = 0;

    DECLARE_SERIALIZE_NO_PPTR(Axes)
};

struct StoredSkeleton
{
    std::vector<StoredSkeletonNode> m_Node;
    std::vector<uint32_t> m_ID;
    std::vector<StoredBoneAxes> m_AxesArray;

    DECLARE_SERIALIZE_NO_PPTR(Skeleton)
};

struct StoredSkeletonPose
{
    std::vector<kinemor::xform> m_X;

    DECLARE_SERIALIZE_NO_PPTR(SkeletonPose)
};

struct StoredHuman
{
    kinemor::xform m_RootX;
    StoredSkeleton m_Skeleton;
    StoredSkeletonPose m_SkeletonPose;
    // The finger nodes, finger-major, of each hand (15 each when it has that hand).
    std::vector<int32_t> m_LeftHand;
    std::vector<int32_t> m_RightHand;
    // The node and the mass of each of the 24 human bones.
    std::vector<int32_t> m_HumanBoneIndex;
    std::vector<float> m_HumanBoneMass;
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

    DECLARE_SERIALIZE_NO_PPTR(Human)
};

struct StoredAvatar
{
    StoredSkeleton m_AvatarSkeleton;
    StoredSkeletonPose m_AvatarSkeletonPose;
    StoredSkeletonPose m_DefaultPose;
    bool m_IsHuman = false;
    StoredHuman m_Human;
    int32_t m_RootMotionBoneIndex = -1;
    kinemor::xform m_RootMotionBoneX;

    DECLARE_SERIALIZE_NO_PPTR(AvatarConstant)

    bool IsEmpty() const { return m_AvatarSkeleton.m_Node.empty() && !m_IsHuman; }
};

// The transfers, here so that the avatar's own transfer of every kind instantiates them.
template <class TransferFunction> void StoredSkeletonNode::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ParentId);
    TRANSFER(m_AxesId);
}

template <class TransferFunction> void StoredBoneAxes::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_PreQ);
    TRANSFER(m_PostQ);
    TRANSFER(m_Sgn);
    TRANSFER(m_Min);
    TRANSFER(m_Max);
    TRANSFER(m_Length);
    TRANSFER(m_Type);
}

template <class TransferFunction> void StoredSkeleton::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Node);
    TRANSFER(m_ID);
    TRANSFER(m_AxesArray);
}

template <class TransferFunction> void StoredSkeletonPose::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_X);
}

template <class TransferFunction> void StoredHuman::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_RootX);
    TRANSFER(m_Skeleton);
    TRANSFER(m_SkeletonPose);
    TRANSFER(m_LeftHand);
    TRANSFER(m_RightHand);
    TRANSFER(m_HumanBoneIndex);
    TRANSFER(m_HumanBoneMass);
    TRANSFER(m_Scale);
    TRANSFER(m_ArmTwist);
    TRANSFER(m_ForeArmTwist);
    TRANSFER(m_UpperLegTwist);
    TRANSFER(m_LegTwist);
    TRANSFER(m_ArmStretch);
    TRANSFER(m_LegStretch);
    TRANSFER(m_FeetSpacing);
    TRANSFER(m_HasLeftHand);
    TRANSFER(m_HasRightHand);
    TRANSFER(m_HasTDoF);
    transfer.Align();
}

template <class TransferFunction> void StoredAvatar::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_AvatarSkeleton);
    TRANSFER(m_AvatarSkeletonPose);
    TRANSFER(m_DefaultPose);
    TRANSFER(m_IsHuman);
    transfer.Align();
    TRANSFER(m_Human);
    TRANSFER(m_RootMotionBoneIndex);
    TRANSFER(m_RootMotionBoneX);
}

// The stored form of `constant`, its human included.
StoredAvatar StoreAvatarConstant(const kinemor::AvatarConstant& constant);
// The constant of `stored`, every record of it in `arena`; null with `error` set when a count or an index
// does not hold (a pose or ID list of another length than its skeleton, a parent after its child, a bone
// or finger node past the human skeleton, a root-motion bone past the avatar skeleton) or memory fails.
kinemor::AvatarConstant* BuildAvatarConstant(const StoredAvatar& stored, kinemor::memory::Allocator& arena,
                                             std::string& error);
