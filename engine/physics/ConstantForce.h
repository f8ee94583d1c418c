#pragma once
// ConstantForce (class 75): pushes the Rigidbody of its game object every fixed step with a force and
// a torque in world axes and a force and a torque in the body's axes.
#include "engine/core/math/Vector3.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/BehaviourManager.h"

class ConstantForce : public Behaviour
{
    TORVO_DECLARE_CLASS(ConstantForce, Behaviour, 75)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode), m_FixedNode(this) {}
    ~ConstantForce() override {}

    void Reset() override;
    void FixedUpdate() override;
    // Runs with the script fixed updates, order -1.
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force{0, 0, 0};
    Vector3f m_RelativeForce{0, 0, 0};
    Vector3f m_Torque{0, 0, 0};
    Vector3f m_RelativeTorque{0, 0, 0};

private:
    BehaviourListNode m_FixedNode;
};

void RegisterConstantForceClassCallbacks();
