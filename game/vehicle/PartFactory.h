// Part templates and the vehicle prefab for tests, tools and the sample data: an inactive game object
// per part type with its part component and a collider (a 1 x 1 box, or a sphere of radius 0.5 for
// round parts), and the vehicle root with its Contraption and Rigidbody.
#pragma once

#include "engine/scripting/api/core/GameObject.h"

struct BasePart;
struct Contraption;

struct PartFactory
{
    // The thrust parts' force and top speed at power factor 1.
    static constexpr float kPropellerForce = 6.0f;
    static constexpr float kPropellerMaxSpeed = 4.0f;
    // The rope template's nodes and the elastic link template's loose end.
    static constexpr float kRopeNodeRadius = 0.1f;
    static constexpr float kRopeNodeMass = 0.1f;
    // The grapple template's rope: shortest and longest length, reel speed and spring.
    static constexpr float kGrappleMinLength = 2.0f;
    static constexpr float kGrappleMaxLength = 8.0f;
    static constexpr float kGrappleReelSpeed = 3.0f;
    static constexpr float kGrappleSpring = 50.0f;
    // The explosive template's blast.
    static constexpr float kExplosionForce = 30.0f;
    static constexpr float kExplosionRadius = 3.0f;

    // Whether the type's template is round (sphere collider) rather than a box.
    static bool IsRound(int32_t type);
    // The part component class of a type: the part kinds of game/vehicle/parts, EnginePart or
    // BasePart.
    static rt::Class* PartClassOf(int32_t type);
    // The type's defaults on a part: type, connections, rule, joint strength, mass.
    static void Configure(BasePart* part, int32_t type);
    // An inactive template of the type; null outside 0..49.
    static BasePart* CreatePartTemplate(int32_t type);
    // The vehicle's root: a game object with a Rigidbody and a Contraption.
    static Contraption* CreateVehiclePrefab();
};
