#pragma once
// The 2D physics classes. Rigidbody2D, the colliders, the joints and Physics2DSettings have their own
// headers; the polygon collider still takes only its place in the class tree.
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

// Registers the class callbacks of every 2D physics class (before Object::InitializeAllClasses).
void RegisterPhysics2DClassCallbacks();
