// Pushes its vehicle part up with a constant force every physics step: one strength while the part is
// free, another while another part holds it in its cell. A negative strength pulls it down.
#pragma once

#include "game/core/GameBehaviour.h"

struct BasePart;

struct LiftForce : GameBehaviour
{
    float m_freeLift;
    float m_heldLift;
    BasePart* m_part;

    void Awake();
    void FixedUpdate();
    // The force of this step: the held strength while a holder exists, else the free one.
    float CurrentLift();

    static void RegisterClass(rt::Image* image);
};
