// An explosive object of the level (not of the vehicle): its explosion pushes every body in its blast,
// tells the objects that react to explosions, plays the blast's sound and two effects, and then shrinks
// away through the area prop among its children, which removes it once it is off. No vehicle is told
// and no joint is torn. A level object is never assembled into a vehicle, so it starts listening for the
// level's explosion state (23) when it starts, and goes off then like the vehicle's explosives.
#pragma once

#include "game/vehicle/parts/ExplosivePart.h"
#include "platform/runtime/Coroutine.h"

struct ExplosiveLevelProp : ExplosivePart
{
    TorvoEngine::GameObject* m_secondEffect;

    // The effects play this far toward the viewer.
    static constexpr float kMainEffectDepth = 5.0f;
    static constexpr float kSecondEffectDepth = 4.0f;

    void Ctor() { ExplosivePart::Ctor(); }
    // Listens for the level's explosion state (the base's destruction stops listening).
    void Start();
    // The explosion that leaves the vehicle out.
    void ExplodeBody();
    // The shrink-away of the object through its child area prop; without one the object stays.
    rt::Iterator EndAnimation();
    void RemoveSelf();

    static void RegisterClass(rt::Image* image);
};
