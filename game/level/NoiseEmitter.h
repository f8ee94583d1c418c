// How loud a sound object is to the level's creatures: its volume factor times its audio source's
// volume over its divisor. Sound prefabs of engines and propellers carry one.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct NoiseEmitter : TorvoEngine::MonoBehaviour
{
    float m_volumeFactor;
    float m_divisor;

    void Ctor();
    // The factor times the sibling audio source's volume (1 without one) over the divisor.
    float get_Loudness();

    static void RegisterClass(rt::Image* image);
};
