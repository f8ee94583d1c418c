// A bird's eyes: the direction they look along (kept unless the eyes are locked) and the range of
// every eye, which a caller can scale.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct BirdEyes : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Vector3 m_lookDirection;
    bool m_hasDirection;
    bool m_locked;
    // One range per eye.
    rt::Array<float>* m_ranges;

    void SetLookDirection(TorvoEngine::Vector3 direction);
    void ScaleRanges(float factor);

    static void RegisterClass(rt::Image* image);
};
