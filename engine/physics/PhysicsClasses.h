#pragma once
// The 3D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PHYSICS_CLASSES(X)                                                                             \
    X(Rigidbody, Torvo::Component, 54, PLAIN, CLASS)                                                         \
    X(Collider, Torvo::Component, 56, PLAIN, ABSTRACT_CLASS)                                                 \
    X(BoxCollider, Collider, 65, PLAIN, CLASS)                                                               \
    X(SphereCollider, Collider, 135, PLAIN, CLASS)                                                           \
    X(CapsuleCollider, Collider, 136, PLAIN, CLASS)                                                          \
    X(MeshCollider, Collider, 64, PLAIN, CLASS)                                                              \
    X(Joint, Torvo::Component, 57, PLAIN, ABSTRACT_CLASS)                                                    \
    X(HingeJoint, Joint, 59, PLAIN, CLASS)                                                                   \
    X(FixedJoint, Joint, 138, PLAIN, CLASS)                                                                  \
    X(SpringJoint, Joint, 145, PLAIN, CLASS)                                                                 \
    X(ConfigurableJoint, Joint, 153, PLAIN, CLASS)                                                           \
    X(ConstantForce, Behaviour, 75, BEHAVIOUR, CLASS)

TORVO_PHYSICS_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysicsClassCallbacks();
