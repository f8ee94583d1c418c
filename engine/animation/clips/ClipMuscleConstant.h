#pragma once
// The head of the muscle clip: the compiled form of a clip that the animator plays, one blob inside the
// clip's chained allocator. These are the timing and speed values the clip answers from; the curves and
// poses below them are read with the blob.
#include "engine/core/math/Vector3.h"

struct ClipMuscleConstant
{
    Vector3f m_AverageSpeed = Vector3f(0.0f, 0.0f, 0.0f);
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_AverageAngularSpeed = 0.0f;
    bool m_LoopTime = false;
};
