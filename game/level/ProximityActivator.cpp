/*
 * Holds a group of rigid bodies still until a target comes close, and separately pins frozen
 * rotation axes. OnEnable records the bodies and their constraints, the run-start command freezes
 * them and looks for a target, and CheckProximity then compares distances on each update and
 * switches between FreezeAll and Unfreeze. The body and constraint arrays are parallel and filled
 * together, so OnEnable has to come before a freeze for the bodies to get their constraints back.
 */
#include "game/level/ProximityActivator.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace proximity_activator
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace proximity_activator

void ProximityActivator::Ctor()
{
    GameBehaviour::Ctor();
    // Compared with a squared length, which spares a square root: 500 is a distance of about 22.4.
    m_sqrActivationDistance = 500.0f;
    m_wakeOnce = true;
}

void ProximityActivator::OnEnable()
{
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &ProximityActivator::OnUiEvent>(this));
    m_frozen = false;
    // True takes in bodies on inactive children. The list is gathered only here, so a body added
    // later is not handled until the next enable.
    m_bodies = get_gameObject()->GetComponentsInChildren<TE::Rigidbody>(true);
    const int32_t n = m_bodies != nullptr ? m_bodies->Length() : 0;
    m_savedConstraints = rt::NewArray<int32_t>(n);
    for (int32_t i = 0; i < n; ++i)
        (*m_savedConstraints)[i] = static_cast<int32_t>((*m_bodies)[i]->get_constraints());
}

void ProximityActivator::OnDisable()
{
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &ProximityActivator::OnUiEvent>(this));
}

void ProximityActivator::OnUiEvent(UICommandEvent event)
{
    if (event.command != kRunStartCommand)
        return;
    // Freezing does not depend on a target: when FindTarget finds none, CheckProximity returns
    // early and the bodies stay frozen.
    FreezeAll();
    FindTarget();
}

void ProximityActivator::FreezeAll()
{
    for (int32_t i = 0; m_bodies != nullptr && i < m_bodies->Length(); ++i)
    {
        TE::Rigidbody* body = (*m_bodies)[i];
        if (!proximity_activator::Live(body))
            continue;
        // 126 contains the three rotation bits (16 + 32 + 64 = 112) that RotationAxisLock tests,
        // so a lock on such a body holds all three axes while it is frozen.
        body->set_constraints(static_cast<TE::RigidbodyConstraints>(kFreezeAll));
        body->Sleep();
    }
    m_frozen = true;
}

void ProximityActivator::Unfreeze()
{
    for (int32_t i = 0; m_bodies != nullptr && i < m_bodies->Length(); ++i)
    {
        TE::Rigidbody* body = (*m_bodies)[i];
        if (!proximity_activator::Live(body))
            continue;
        // The index is shared with m_bodies, which is why dead bodies are skipped and not removed.
        // The constraints return before WakeUp, so the body wakes under its own.
        body->set_constraints(static_cast<TE::RigidbodyConstraints>((*m_savedConstraints)[i]));
        body->WakeUp();
    }
    m_frozen = false;
}

void ProximityActivator::FindTarget()
{
    // A target set beforehand or found earlier is kept for as long as it lives.
    if (proximity_activator::Live(m_watchedTarget))
        return;
    auto* level = rt::As<LevelManager>(get_LevelController());
    if (!proximity_activator::Live(level))
        return;
    Contraption* running = level->get_ContraptionRunning();
    if (!proximity_activator::Live(running))
        return;
    BasePart* part = running->FindPartByType(kTargetPartType);
    if (proximity_activator::Live(part))
        m_watchedTarget = part->get_transform();
}

void ProximityActivator::CheckProximity()
{
    // With m_wakeOnce, the first Unfreeze ends the checks until another run start freezes the
    // bodies. Without it, a live target that is out of range gets them frozen here even before a
    // run starts.
    if (!proximity_activator::Live(m_watchedTarget) || (m_wakeOnce && !m_frozen))
        return;
    const TE::Vector3 d = m_watchedTarget->get_position() - get_transform()->get_position();
    // With the default 500, a target 20 away (400) wakes the bodies; one 23 away (529) freezes
    // them again if m_wakeOnce is off.
    if (d.get_sqrMagnitude() < m_sqrActivationDistance)
    {
        if (m_frozen)
            Unfreeze();
    }
    else if (!m_frozen)
    {
        FreezeAll();
    }
}

// With constraints 0x50, x and z come from start, y and w from current.
TE::Quaternion RotationAxisLock::Locked(TE::Quaternion start, TE::Quaternion current, int32_t constraints)
{
    return TE::Quaternion{(constraints & kFreezeRotationX) != 0 ? start.x : current.x,
                          (constraints & kFreezeRotationY) != 0 ? start.y : current.y,
                          (constraints & kFreezeRotationZ) != 0 ? start.z : current.z, current.w};
}

void RotationAxisLock::Start()
{
    m_body = GetComponent<TE::Rigidbody>();
    m_startRotation = get_transform()->get_localRotation();
}

void RotationAxisLock::Update()
{
    if (!proximity_activator::Live(m_body))
        return;
    // Read on every update, since the constraints can change during play, for example through
    // FreezeAll and Unfreeze.
    const int32_t constraints = static_cast<int32_t>(m_body->get_constraints());
    TE::Transform* t = get_transform();
    t->set_localRotation(Locked(m_startRotation, t->get_localRotation(), constraints));
}

void ProximityActivator::RegisterClass(rt::Image* image)
{
    using P = ProximityActivator;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    const char* ns = game::kGameNamespace;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<P, GameBehaviour>(image, ns, "ProximityActivator", T)
        .TORVO_RT_FIELD(P, m_sqrActivationDistance, F)
        .TORVO_RT_FIELD(P, m_wakeOnce, F)
        .TORVO_RT_FIELD(P, m_watchedTarget, F)
        .TORVO_RT_FIELD(P, m_bodies, H)
        .TORVO_RT_FIELD(P, m_savedConstraints, H)
        .TORVO_RT_FIELD(P, m_frozen, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnUiEvent)
        .TORVO_RT_METHOD(P, FreezeAll)
        .TORVO_RT_METHOD(P, Unfreeze)
        .TORVO_RT_METHOD(P, FindTarget)
        .TORVO_RT_METHOD(P, CheckProximity);
    using R = RotationAxisLock;
    // Registered along with ProximityActivator, so RegisterProximityClasses needs just one call.
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "RotationAxisLock", T)
        .TORVO_RT_FIELD(R, m_body, H)
        .TORVO_RT_FIELD(R, m_startRotation, H)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update);
}

void RegisterProximityClasses(rt::Image* image)
{
    ProximityActivator::RegisterClass(image);
}
