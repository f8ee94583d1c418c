#pragma once
// The 2D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class Rigidbody2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody2D, Torvo::Component, 50)

public:
    Rigidbody2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class Collider2D : public Behaviour
{
    TORVO_DECLARE_CLASS(Collider2D, Behaviour, 53)

public:
    Collider2D(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class CircleCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(CircleCollider2D, Collider2D, 58)

public:
    CircleCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
};

class PolygonCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(PolygonCollider2D, Collider2D, 60)

public:
    PolygonCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
};

class BoxCollider2D : public Collider2D
{
    TORVO_DECLARE_CLASS(BoxCollider2D, Collider2D, 61)

public:
    BoxCollider2D(MemoryLabel label, CreationRegistration mode) : Collider2D(label, mode) {}
};

class Joint2D : public Behaviour
{
    TORVO_DECLARE_CLASS(Joint2D, Behaviour, 230)

public:
    Joint2D(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class AnchoredJoint2D : public Joint2D
{
    TORVO_DECLARE_CLASS(AnchoredJoint2D, Joint2D, 229)

public:
    AnchoredJoint2D(MemoryLabel label, CreationRegistration mode) : Joint2D(label, mode) {}
};

class HingeJoint2D : public AnchoredJoint2D
{
    TORVO_DECLARE_CLASS(HingeJoint2D, AnchoredJoint2D, 233)

public:
    HingeJoint2D(MemoryLabel label, CreationRegistration mode) : AnchoredJoint2D(label, mode) {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysics2DClassCallbacks();
