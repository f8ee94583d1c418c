/*
 * Pushes the Rigidbody on the same game object in each fixed update, using four serialized
 * vectors. AddToManager puts the component's node on the fixed-update list and RemoveFromManager
 * takes it off. In between, FixedUpdate looks the body up anew each time, so no pointer to it is
 * kept that could go stale.
 */
#include "engine/physics/ConstantForce.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(ConstantForce, "ConstantForce")

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(AsVector3Field(m_Force), "m_Force", "Vector3f");
    transfer.TransferWithTypeString(AsVector3Field(m_RelativeForce), "m_RelativeForce", "Vector3f");
    transfer.TransferWithTypeString(AsVector3Field(m_Torque), "m_Torque", "Vector3f");
    transfer.TransferWithTypeString(AsVector3Field(m_RelativeTorque), "m_RelativeTorque", "Vector3f");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::FixedUpdate()
{
    GameObject* go = GetGameObjectPtr();
    // Looks for the exact class, and a missing game object counts as a missing body.
    Rigidbody* body =
        go != nullptr ? static_cast<Rigidbody*>(go->QueryComponentExactClass(Rigidbody::kClassID)) : nullptr;
    if (body == nullptr)
    {
        // Logged again on each fixed update for as long as the body is missing.
        TORVO_ERROR_OBJ("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force, Rigidbody::kForce);
    body->AddRelativeForce(m_RelativeForce, Rigidbody::kForce);
    body->AddTorque(m_Torque, Rigidbody::kForce);
    body->AddRelativeTorque(m_RelativeTorque, Rigidbody::kForce);
}

void ConstantForce::AddToManager()
{
    // The behaviour managers may not exist when this runs, and both calls then do nothing.
    if (BehaviourManagersExist())
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    if (BehaviourManagersExist())
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
}

void RegisterConstantForceClassCallbacks()
{
    RegisterClassCallbacks(ConstantForce::kClassID, &ConstantForce::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
