// A vehicle part that fixes itself to another part of the vehicle: when the running vehicle has joined
// its parts, it adds a fixed joint on the target's object holding its own body, with the two parts'
// break forces summed and no joint preprocessing, and registers that joint with the vehicle as the
// connection between the two; its collider then ignores the colliders of the target's objects.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct JointAttachPart : BasePart
{
    BasePart* m_target;

    void Ctor() { BasePart::Ctor(); }
    BasePart* get_Target() { return m_target; }
    void set_Target(BasePart* target) { m_target = target; }
    // The part's step after the vehicle's joints are made; nothing without a live target.
    void OnAssembledBody();

    static void RegisterClass(rt::Image* image);
};
