#pragma once
// Joint2D (class 230): the base of the 2D joint components. It holds the Box2D joint, the break limits
// and the link into the manager's joint list; the joint kinds build their Box2D joints themselves.
#include <cstdint>
#include <limits>

#include "engine/core/math/Vector2.h"
#include "engine/objects/Behaviour.h"
#include "engine/physics2d/Physics2DManager.h"

class b2Joint;

class Joint2D : public Behaviour
{
    TORVO_DECLARE_CLASS(Joint2D, Behaviour, 230)

public:
    Joint2D(MemoryLabel label, CreationRegistration mode);
    ~Joint2D() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // The reaction of the last step (zero without a joint or when dt is below 0.0001).
    Vector2f GetReactionForce(float dt) const;
    float GetReactionTorque(float dt) const;
    // Builds the Box2D joint again (the joint kinds override it); final true only releases it.
    virtual void Recreate(bool final);
    void ReleaseJoint(bool final);

    b2Joint* GetJoint() const { return m_Joint; }
    // Takes a Box2D joint whose user data is this component.
    void SetJoint(b2Joint* joint) { m_Joint = joint; }

    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();
    ListNode2D<Joint2D> m_JointLink;

protected:
    b2Joint* m_Joint = nullptr;
};

void RegisterJoint2DClassCallbacks();
