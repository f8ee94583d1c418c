// A level prop's switch: on or off, and whether its activation step ran.
#pragma once

#include "game/core/GameBehaviour.h"

struct PropController : GameBehaviour
{
    bool m_active;
    int32_t m_activations;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_active = true;
    }
    // Switching on runs the activation step.
    void SetActiveState(bool on);
    bool get_Active() { return m_active; }
    static void RegisterClass(rt::Image* image);
};
