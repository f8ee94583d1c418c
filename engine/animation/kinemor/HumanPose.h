#pragma once
// The transform and pose records of the human body as the muscle clip stores them: `xform` (translation,
// rotation, scale), the four goals, the two hand poses and the body's degrees of freedom. A default pose is
// the identity everywhere with zero weights and degrees of freedom.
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
} // namespace kinemor
