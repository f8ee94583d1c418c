#pragma once
// The 3D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. The rigid body, the colliders and the constant force
// have their own files; the mesh collider and the joints are registered here without behaviour yet.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PHYSICS_CLASSES(X)                                                                             \
    X(Joint, Torvo::Component, 57, PLAIN, ABSTRACT_CLASS)                                                    \
    X(HingeJoint, Joint, 59, PLAIN, CLASS)                                                                   \
    X(FixedJoint, Joint, 138, PLAIN, CLASS)                                                                  \
    X(SpringJoint, Joint, 145, PLAIN, CLASS)                                                                 \
    X(ConfigurableJoint, Joint, 153, PLAIN, CLASS)

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysicsClassCallbacks();
