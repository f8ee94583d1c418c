/*
 * Swings a gate leaf between two rotations in answer to switch events. Start finds the leaf,
 * records both goals, bounds the hinge and subscribes. The two handlers only write m_motion;
 * FixedUpdate reads it on each physics step to push, snap or freeze the leaf, so an event in
 * mid-swing simply turns the torque round on the next step. Start must run first, because
 * FixedUpdate uses the leaf, body and hinge it stores.
 */
#include "game/level/props/HingedGate.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void HingedGate::Ctor()
{
    GameBehaviour::Ctor();
    m_torqueFactor = 100.0f;
    // Closing rather than resting, so the first physics step of a leaf already near angle 0 snaps
    // it to the closed rotation and the step after freezes it.
    m_motion = kClosing;
    m_closedRotation = Quaternion::get_identity();
    m_openRotation = Quaternion::get_identity();
}

void HingedGate::Start()
{
    Transform* leaf = Deref(get_transform()->Find(rt::StringNew(kLeafName)));
    m_leaf = leaf;
    m_leafBody = leaf->GetComponent<Rigidbody>();
    m_closedRotation = leaf->get_localRotation();
    m_hinge = leaf->GetComponent<HingeJoint>();
    JointLimits limits{};
    // The limits must run from low to high, so the sign picks the side: 90 gives 0 to 90, and -90
    // gives -90 to 0.
    if (m_openAngle > 0.0f)
    {
        limits.max = m_openAngle;
        limits.min = 0.0f;
    }
    else if (m_openAngle < 0.0f)
    {
        limits.max = 0.0f;
        limits.min = m_openAngle;
    }
    if (Object::op_Implicit(m_hinge))
        m_hinge->set_limits(limits);
    m_openRotation = Quaternion::AngleAxis(m_openAngle, Vector3{0.0f, 0.0f, 1.0f});
    EventManager::AddListener<SwitchPressedEvent>(
        EventManager::Handler<SwitchPressedEvent, &HingedGate::OnSwitchPressed>(this));
    EventManager::AddListener<SwitchReleasedEvent>(
        EventManager::Handler<SwitchReleasedEvent, &HingedGate::OnSwitchReleased>(this));
    if (m_startsOpen)
        m_motion = kOpening;
}

void HingedGate::OnDestroy()
{
    // The handlers are built again from the same method and object as in Start, since that pair
    // identifies the subscription.
    EventManager::RemoveListener<SwitchPressedEvent>(
        EventManager::Handler<SwitchPressedEvent, &HingedGate::OnSwitchPressed>(this));
    EventManager::RemoveListener<SwitchReleasedEvent>(
        EventManager::Handler<SwitchReleasedEvent, &HingedGate::OnSwitchReleased>(this));
}

void HingedGate::OnSwitchPressed(SwitchPressedEvent event)
{
    // m_startsOpen swaps the switch's effect: a press shuts such a gate, and the release opens it
    // again.
    if (event.switchId == m_switchId)
        m_motion = m_startsOpen ? kClosing : kOpening;
}

void HingedGate::OnSwitchReleased(SwitchReleasedEvent event)
{
    if (event.switchId == m_switchId)
        m_motion = m_startsOpen ? kOpening : kClosing;
}

void HingedGate::FixedUpdate()
{
    const float angle = Deref(m_hinge)->get_angle();
    // Magnitudes serve both directions: with an open angle of -90 and the leaf at -60, 90 - 60
    // leaves 30 degrees to go.
    const float remaining = std::fabs(m_openAngle) - std::fabs(angle);
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    switch (m_motion)
    {
    case kOpening:
        // A resting leaf is kinematic and would not answer to torque, so it is freed first.
        Deref(m_leafBody)->set_isKinematic(false);
        if (remaining >= kSnapAngle)
            m_leafBody->AddTorque(forward * (m_openAngle * m_torqueFactor));
        else
        {
            m_motion = kResting;
            Deref(m_leaf)->set_localRotation(m_openRotation);
        }
        break;
    case kClosing:
        Deref(m_leafBody)->set_isKinematic(false);
        // The torque is the opening one reversed: open angle 90 and factor 100 give -9000. At
        // exactly 1 degree closing already snaps, while opening with exactly 1 degree left still
        // pushes.
        if (std::fabs(angle) > kSnapAngle)
            m_leafBody->AddTorque(forward * (-m_openAngle * m_torqueFactor));
        else
        {
            m_motion = kResting;
            Deref(m_leaf)->set_localRotation(m_closedRotation);
        }
        break;
    case kResting:
        if (!Deref(m_leafBody)->get_isKinematic())
            m_leafBody->set_isKinematic(true);
        break;
    default:
        break;
    }
}

void HingedGate::RegisterClass(rt::Image* image)
{
    using S = HingedGate;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "HingedGate",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_switchId, F)
        .TORVO_RT_FIELD(S, m_openAngle, F)
        .TORVO_RT_FIELD(S, m_startsOpen, F)
        .TORVO_RT_FIELD(S, m_torqueFactor, F)
        .TORVO_RT_FIELD(S, m_leaf, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_leafBody, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_closedRotation, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_openRotation, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_hinge, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_motion, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, OnSwitchPressed)
        .TORVO_RT_METHOD(S, OnSwitchReleased)
        .TORVO_RT_METHOD(S, get_Motion);
}
