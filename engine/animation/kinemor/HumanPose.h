#pragma once
// The transform and pose records of the human body as the muscle clip stores them: `xform` (translation,
// rotation, scale), the four goals, the two hand poses and the body's degrees of freedom, and the
// `HumanPoseMask` that selects parts of a pose. A default pose is the identity everywhere with zero weights
// and degrees of freedom. The operations below create, reset, copy and mask poses; they never allocate.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/HumanTraits.h"
#include "engine/animation/kinemor/ValueArray.h"

namespace kinemor
{
struct xform
{
    float3 t;
    float4 q = {0.0f, 0.0f, 0.0f, 1.0f};
    float3 s = {1.0f, 1.0f, 1.0f};

    DECLARE_SERIALIZE_NO_PPTR(xform)
};

constexpr int kHumanGoalCount = 4;
constexpr int kHandDoFCount = kFingerCount * kFingerDoFCount;

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;

    DECLARE_SERIALIZE_NO_PPTR(HumanGoal)
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    DECLARE_SERIALIZE_NO_PPTR(HandPose)
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight = {0.0f, 0.0f, 0.0f, 0.0f};
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kMuscleCount] = {};
    float3 m_TDoFArray[kTDoFCount];

    DECLARE_SERIALIZE_NO_PPTR(HumanPose)
};

// Three words forming one bit string (bit n in word n / 32): bit 0 the root, 1-52 the muscles, 53-56 the
// goals (left foot, right foot, left hand, right hand), 57 and 58 the left and right hand's finger values,
// 59-65 the translation values. Bits above 65 mean nothing.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    bool Test(int bit) const
    {
        const uint32_t word = bit < 32 ? word0 : bit < 64 ? word1 : word2;
        return ((word >> (bit % 32)) & 1u) != 0;
    }
    bool operator==(const HumanPoseMask&) const = default;

    DECLARE_SERIALIZE_NO_PPTR(HumanPoseMask)
};

constexpr int kMaskRootBit = 0;
constexpr int kMaskFirstMuscleBit = 1;
constexpr int kMaskFirstGoalBit = 53;
constexpr int kMaskLeftHandBit = 57;
constexpr int kMaskRightHandBit = 58;
constexpr int kMaskFirstTDoFBit = 59;

template <class TransferFunction> void HumanPoseMask::Transfer(TransferFunction& transfer)
{
    TRANSFER(word0);
    TRANSFER(word1);
    TRANSFER(word2);
}

template <class TransferFunction> void xform::Transfer(TransferFunction& transfer)
{
    TRANSFER(t);
    TRANSFER(q);
    TRANSFER(s);
}

template <class TransferFunction> void HumanGoal::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_X);
    TRANSFER(m_WeightT);
    TRANSFER(m_WeightR);
    TRANSFER(m_HintT);
    TRANSFER(m_HintWeightT);
}

template <class TransferFunction> void HandPose::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_GrabX);
    TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
    TRANSFER(m_Override);
    TRANSFER(m_CloseOpen);
    TRANSFER(m_InOut);
    TRANSFER(m_Grab);
}

template <class TransferFunction> void HumanPose::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_RootX);
    TRANSFER(m_LookAtPosition);
    TRANSFER(m_LookAtWeight);
    TransferStaticArray(transfer, m_GoalArray, "m_GoalArray");
    TRANSFER(m_LeftHandPose);
    TRANSFER(m_RightHandPose);
    TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
    TransferStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
}

void InitHandPose(HandPose* hand);
// Copies the 20 finger values only.
void CopyHandPoseDoF(const HandPose* source, HandPose* destination);
// Constructs a pose in `memory` (16-byte aligned, sizeof(HumanPose)): identity transforms, zero weights,
// hints, values and look-at.
HumanPose* InitHumanPose(void* memory);
// Identity root and goal transforms, zero muscles, finger values and translation values; goal weights and
// hints, look-at and the hands' other fields are kept.
void ResetHumanPose(HumanPose* pose);
// Flags bit 0 set: the root and the goals' transforms are not copied. The values always are.
void CopyHumanPose(HumanPose* destination, const HumanPose* source, uint32_t flags);
// destination := source restricted to the mask; excluded parts become identity or zero.
void CopyHumanPoseMasked(HumanPose* destination, const HumanPose* source, const HumanPoseMask& mask);
// Clears in place what the mask excludes.
void ApplyHumanPoseMask(HumanPose* pose, const HumanPoseMask& mask);
HumanPoseMask FullHumanPoseMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);
} // namespace kinemor
