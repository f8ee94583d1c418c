// A bobbing motion: the object rises and falls on a sine around its starting local position, in real time,
// so it keeps moving while the game is paused.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

struct Bobbing : GameBehaviour
{
    float m_amplitude;
    float m_speed;
    TorvoEngine::Vector3 m_basePosition;
    TorvoEngine::Transform* m_transform;
    float m_phase;
    float m_period;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_speed = 1.0f;
    }
    void Awake();
    // phase = (phase + unscaled frame time x speed) mod 2 pi; local position = base + (0, sin(phase) x
    // amplitude, 0).
    void Update();

    static void RegisterClass(rt::Image* image);
};
