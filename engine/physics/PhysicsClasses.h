#pragma once
// The 3D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"

class Rigidbody : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody, Torvo::Component, 54)

public:
    Rigidbody(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class Collider : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Collider, Torvo::Component, 56)

public:
    Collider(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class BoxCollider : public Collider
{
    TORVO_DECLARE_CLASS(BoxCollider, Collider, 65)

public:
    BoxCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
};

class SphereCollider : public Collider
{
    TORVO_DECLARE_CLASS(SphereCollider, Collider, 135)

public:
    SphereCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
};

class CapsuleCollider : public Collider
{
    TORVO_DECLARE_CLASS(CapsuleCollider, Collider, 136)

public:
    CapsuleCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
};

class MeshCollider : public Collider
{
    TORVO_DECLARE_CLASS(MeshCollider, Collider, 64)

public:
    MeshCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
};

class Joint : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Joint, Torvo::Component, 57)

public:
    Joint(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

class HingeJoint : public Joint
{
    TORVO_DECLARE_CLASS(HingeJoint, Joint, 59)

public:
    HingeJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
};

class FixedJoint : public Joint
{
    TORVO_DECLARE_CLASS(FixedJoint, Joint, 138)

public:
    FixedJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
};

class SpringJoint : public Joint
{
    TORVO_DECLARE_CLASS(SpringJoint, Joint, 145)

public:
    SpringJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
};

class ConfigurableJoint : public Joint
{
    TORVO_DECLARE_CLASS(ConfigurableJoint, Joint, 153)

public:
    ConfigurableJoint(MemoryLabel label, CreationRegistration mode) : Joint(label, mode) {}
};

class ConstantForce : public Behaviour
{
    TORVO_DECLARE_CLASS(ConstantForce, Behaviour, 75)

public:
    ConstantForce(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterPhysicsClassCallbacks();
