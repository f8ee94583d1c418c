#pragma once
// The 3D physics components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"
#include "engine/physics/PhysicsManager.h"

#include <vector>

// A 3D rigid body: its kit actor (null without one) and its places in the physics manager's depth
// and interpolation lists. The actor's user data is the rigid body.
class Rigidbody : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody, Torvo::Component, 54)

public:
    Rigidbody(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode)
    {
        m_Node.body = this;
    }

    physx::PxRigidDynamic* GetActor() const { return m_Node.actor; }
    // Takes the actor (not owned here) and points its user data at this body.
    void SetActor(physx::PxRigidDynamic* actor);
    RigidbodyNode& GetNode() { return m_Node; }

private:
    RigidbodyNode m_Node;
};

// The abstract base of the 3D colliders: the kit shape it owns (null without one) and the colliders
// it must not collide with, kept sorted by address without duplicates.
class Collider : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Collider, Torvo::Component, 56)

public:
    Collider(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    // Leaves the ignore list of every collider it ignores, so none keeps its address.
    ~Collider() override;

    physx::PxShape* GetShape() const { return m_Shape; }
    void SetShape(physx::PxShape* shape) { m_Shape = shape; }
    // Nothing for this collider itself; otherwise inserts or erases other.
    void SetIgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoring(const Collider* other) const;
    const std::vector<Collider*>& GetIgnoreList() const { return m_IgnoreList; }

private:
    physx::PxShape* m_Shape = nullptr;
    std::vector<Collider*> m_IgnoreList;
};

// X(class, base, class ID, declaration, implementation): see engine/objects/PlaceholderClasses.h.
#define TORVO_PHYSICS_CLASSES(X)                                                                             \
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
