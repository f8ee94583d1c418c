/*
 * Captures a chain link's local pose and hinge settings, then uses them to put the link back after
 * its hinge is lost. InitializeLink captures and starts the first reset; StartReset only runs the
 * reset again, so both restore the state of the last SaveState. The reset waits for two physics
 * steps and must keep its order: freeze, pose, hinge, release.
 */
#include "game/vehicle/level/JointChainLink.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void JointChainLink::Awake()
{
    m_transform = get_transform();
    m_hinge = GetComponent<HingeJoint>();
}

void JointChainLink::InitializeLink(bool staysKinematic)
{
    m_staysKinematic = staysKinematic;
    m_kinematicAtRest = false;
    SaveState();
    StartCoroutine(ResetRoutine());
}

void JointChainLink::SaveState()
{
    Transform* own = get_transform();
    m_savedLocalPosition = own->get_localPosition();
    m_savedLocalRotation = own->get_localRotation();
    // A link without a hinge keeps only its pose; with no settings record, RestoreJoints then adds
    // no hinge.
    if (!Object::op_Implicit(m_hinge))
        return;
    if (m_hingeSettings == nullptr)
        m_hingeSettings = rt::NewObject<HingeJointSettings>();
    // Without the collision and preprocessing flags: a new record keeps both off.
    m_hingeSettings->CaptureFrom(m_hinge, false);
}

void JointChainLink::StartReset()
{
    StartCoroutine(ResetRoutine());
}

void JointChainLink::RestorePose()
{
    if (!Object::op_Implicit(m_transform))
        m_transform = get_transform();
    m_transform->set_localPosition(m_savedLocalPosition);
    m_transform->set_localRotation(m_savedLocalRotation);
}

void JointChainLink::RestoreJoints()
{
    // A destroyed hinge tests false here while its settings remain, so a new component is added; a
    // surviving hinge just has its settings applied again.
    if (!Object::op_Implicit(m_hinge) && m_hingeSettings != nullptr)
        m_hinge = get_gameObject()->AddComponent<HingeJoint>();
    if (m_hingeSettings == nullptr || !Object::op_Implicit(m_hinge))
        return;
    m_hingeSettings->ApplyTo(m_hinge);
}

void JointChainLink::ActivatePhysics()
{
    auto* body = Deref(rt::As<Rigidbody>(GetCachedComponent()));
    body->Sleep();
    body->set_isKinematic(m_staysKinematic);
    if (!m_staysKinematic)
        body->WakeUp();
}

rt::Iterator JointChainLink::ResetRoutine()
{
    Deref(rt::As<Rigidbody>(GetCachedComponent()))->set_isKinematic(true);
    co_yield rt::NewObject<WaitForFixedUpdate>();
    // The pose comes before the hinge so that a newly added joint is created with the link at its
    // captured place, not wherever it had swung.
    RestorePose();
    RestoreJoints();
    co_yield rt::NewObject<WaitForFixedUpdate>();
    ActivatePhysics();
}

void JointChainLink::RegisterClass(rt::Image* image)
{
    using S = JointChainLink;
    rt::ClassBuilder<S, BreakableProp>(image, game::kGameNamespace, "JointChainLink",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_staysKinematic, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Initialize)
        .TORVO_RT_METHOD(S, InitializeLink)
        .TORVO_RT_METHOD(S, SaveState)
        .TORVO_RT_METHOD(S, StartReset)
        .TORVO_RT_METHOD(S, RestorePose)
        .TORVO_RT_METHOD(S, RestoreJoints)
        .TORVO_RT_METHOD(S, ActivatePhysics)
        .TORVO_RT_METHOD(S, ResetRoutine);
}
