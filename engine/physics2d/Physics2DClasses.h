#pragma once
// The 2D physics classes. Rigidbody2D, the colliders, Joint2D and Physics2DSettings have their own
// headers; the polygon collider and the joint kinds still take only their place in the class tree.
#include "engine/objects/PlaceholderClasses.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"

class PolygonCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(PolygonCollider2D, Collider2D, 60)

public:
    PolygonCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
    // The polygon's pieces come with the polygon collider; until then it builds no fixture.
    void Create(const Rigidbody2D*) override {}
};

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PHYSICS2D_CLASSES(X)                                                                           \
    X(AnchoredJoint2D, Joint2D, 229, PLAIN, ABSTRACT_CLASS)                                                  \
    X(HingeJoint2D, AnchoredJoint2D, 233, PLAIN, CLASS)

TORVO_PHYSICS2D_CLASSES(TORVO_PLACEHOLDER_DECLARE)

// Registers the class callbacks of every 2D physics class (before Object::InitializeAllClasses).
void RegisterPhysics2DClassCallbacks();
