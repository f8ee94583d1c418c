#pragma once
// The 2D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PHYSICS2D_CLASSES(X)                          \
    X(Rigidbody2D, Torvo::Component, 50, PLAIN, CLASS)      \
    X(Collider2D, Behaviour, 53, BEHAVIOUR, ABSTRACT_CLASS) \
    X(CircleCollider2D, Collider2D, 58, PLAIN, CLASS)       \
    X(PolygonCollider2D, Collider2D, 60, PLAIN, CLASS)      \
    X(BoxCollider2D, Collider2D, 61, PLAIN, CLASS)          \
    X(Joint2D, Behaviour, 230, BEHAVIOUR, ABSTRACT_CLASS)   \
    X(AnchoredJoint2D, Joint2D, 229, PLAIN, ABSTRACT_CLASS) \
    X(HingeJoint2D, AnchoredJoint2D, 233, PLAIN, CLASS)

TORVO_PHYSICS2D_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysics2DClassCallbacks();
