#pragma once
// The muscle clip: the compiled form of a clip that the animator plays, one relocatable blob inside the
// clip's chained allocator. It holds the clip's timing and loop settings, the root and foot transforms at
// its start, its average speeds, the humanoid pose change over the clip, the map from humanoid values to
// curves, and the curves themselves.
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/Clip.h"
#include "engine/animation/kinemor/HumanPose.h"

#include <cstdint>

// A curve's value at the start and at the stop of the clip.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    DECLARE_SERIALIZE_NO_PPTR(ValueDelta)
};

struct ClipMuscleConstant
{
    ClipMuscleConstant();

    kinemor::HumanPose m_DeltaPose;
    kinemor::xform m_StartX;
    kinemor::xform m_LeftFootStartX;
    kinemor::xform m_RightFootStartX;
    kinemor::float3 m_AverageSpeed;
    kinemor::OffsetPtr<kinemor::Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    // Per humanoid value slot, the curve that animates it; -1 when none.
    int32_t m_IndexArray[kMuscleValueCount];
    kinemor::OffsetArray<ValueDelta> m_ValueArrayDelta;
    kinemor::OffsetArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    // The curve that animates humanoid value `slot`, or -1: a stored index past the clip's curves counts
    // as none.
    int32_t CurveIndexOfValue(int slot) const;

    DECLARE_SERIALIZE_NO_PPTR(ClipMuscleConstant)
};

// The number of curves of the muscle clip (streamed, dense and constant); 0 without curves, and saturated
// at the largest 32-bit count.
uint32_t ClipCurveCount(const ClipMuscleConstant& muscleClip);

template <class TransferFunction> void ValueDelta::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Start);
    TRANSFER(m_Stop);
}

template <class TransferFunction> void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_DeltaPose);
    TRANSFER(m_StartX);
    TRANSFER(m_LeftFootStartX);
    TRANSFER(m_RightFootStartX);
    TRANSFER(m_AverageSpeed);
    kinemor::TransferOffsetPtr<8>(transfer, m_Clip, "m_Clip");
    TRANSFER(m_StartTime);
    TRANSFER(m_StopTime);
    TRANSFER(m_OrientationOffsetY);
    TRANSFER(m_Level);
    TRANSFER(m_CycleOffset);
    TRANSFER(m_AverageAngularSpeed);
    kinemor::TransferStaticArray(transfer, m_IndexArray, "m_IndexArray");
    kinemor::TransferBlobArray(transfer, m_ValueArrayDelta, "m_ValueArrayDelta");
    kinemor::TransferBlobArray(transfer, m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
    TRANSFER(m_Mirror);
    TRANSFER(m_LoopTime);
    TRANSFER(m_LoopBlend);
    // Version 1 had no loop flag of its own: the loop blend made the clip loop.
    if (transfer.IsVersionAtMost(1))
        m_LoopTime = m_LoopBlend;
    TRANSFER(m_LoopBlendOrientation);
    TRANSFER(m_LoopBlendPositionY);
    TRANSFER(m_LoopBlendPositionXZ);
    TRANSFER(m_KeepOriginalOrientation);
    TRANSFER(m_KeepOriginalPositionY);
    TRANSFER(m_KeepOriginalPositionXZ);
    TRANSFER(m_HeightFromFeet);
    transfer.Align();
}
