/*
 * Bounds the look-ups into a muscle clip's curves, so that a missing blob or a stale index gives
 * -1 or 0.
 */
#include "engine/animation/clips/ClipMuscleConstant.h"

#include <algorithm>

ClipMuscleConstant::ClipMuscleConstant()
{
    // Zero is a real curve index, so "no curve" has to be written as -1.
    std::fill(std::begin(m_IndexArray), std::end(m_IndexArray), -1);
}

int32_t ClipMuscleConstant::CurveIndexOfValue(int slot) const
{
    if (slot < 0 || slot >= kMuscleValueCount)
        return -1;
    const int32_t index = m_IndexArray[slot];
    const kinemor::Clip* clip = m_Clip.Get();
    if (index < 0 || clip == nullptr || static_cast<uint64_t>(index) >= kinemor::ClipTotalCurveCount(*clip))
        return -1;
    return index;
}

uint32_t ClipCurveCount(const ClipMuscleConstant& muscleClip)
{
    const kinemor::Clip* clip = muscleClip.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    // Clamped before narrowing: a total of 4294967296 would otherwise wrap to 0.
    return static_cast<uint32_t>(std::min<uint64_t>(kinemor::ClipTotalCurveCount(*clip), UINT32_MAX));
}
