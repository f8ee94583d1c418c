/*
 * Keeps a prop's bones and trigger colliders in step with its on/off flag. Initialise puts both
 * into the current state at once; after that SetActiveState stores a new flag and Refresh starts
 * the AnimateState coroutine, which scales bones and radii along a curve and then fixes the final
 * state and raises the matching action. ColliderRadius is the common source of the resting radii
 * for Initialise and ApplyColliderState. Initialise needs m_mainBone, m_activeRadius and, for a
 * cone, m_colliderCenter to be filled in first, since it reads them and does not compute them.
 */
#include "game/level/PropController.h"

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/VehiclePhysics.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

using namespace TorvoEngine;

namespace
{
// Changes z alone: x and y are read first and written back, because a position is set as a whole.
void SetLocalZ(Transform* bone, float z)
{
    Vector3 p = bone->get_localPosition();
    p.z = z;
    bone->set_localPosition(p);
}

// Takes the last key as the curve's end, so the curve needs at least one key; with none the index
// would be -1.
float LastKeyTime(AnimationCurve* curve)
{
    rt::Array<Keyframe>* keys = Deref(curve)->get_keys();
    return (*keys)[Deref(keys)->Length() - 1].time;
}
} // namespace

void PropController::Ctor()
{
    GameBehaviour::Ctor();
    m_size = 1.0f;
    m_margin = 0.3f;
    m_coneAngle = 45.0f;
    m_coneExtent = 0.5f;
    m_segments = 100;
    m_secondSize = 0.5f;
    // A prop starts on, but this does not count in m_activations, which only SetActiveState
    // raises.
    m_active = true;
    m_inactiveRadius = 0.2f;
    m_animate = true;
}

AnimationCurve* PropController::get_GrowCurve()
{
    // With the default curve a growing prop is at half its size after 0.15 s, as Evaluate(0.15)
    // gives 0.5.
    if (m_growCurve == nullptr)
        m_growCurve = AnimationCurve::CreateLinear(0.0f, 0.0f, kSwitchTime, 1.0f);
    return m_growCurve;
}

AnimationCurve* PropController::get_ShrinkCurve()
{
    // The shrink curve also gives the fraction of full size, so it starts at 1 and falls;
    // AnimateState can then use either curve in the same way.
    if (m_shrinkCurve == nullptr)
        m_shrinkCurve = AnimationCurve::CreateLinear(0.0f, 1.0f, kSwitchTime, 0.0f);
    return m_shrinkCurve;
}

void PropController::SetActiveState(bool on)
{
    // Stored before Refresh, because AnimateState takes its direction from m_active when it
    // begins.
    m_active = on;
    if (on)
    {
        // Counts calls, not changes: switching on a prop that is already on adds one as well.
        ++m_activations;
        ApplyLayer();
    }
    Refresh();
}

// Does nothing until Initialise has set collider A. A cone's three colliders sit on one child, so
// moving A's object to the layer moves B and C too.
void PropController::ApplyLayer()
{
    if (!Object::op_Implicit(m_colliderA))
        return;
    const int32_t layer = vehicle::physics::NameToLayer(kTriggerLayer);
    if (layer >= 0)
        m_colliderA->get_gameObject()->set_layer(layer);
}

void PropController::Refresh()
{
    // Without a bone there is nothing to animate yet. A state set that early is not lost:
    // Initialise places the bones and sizes the colliders by m_active.
    if (Object::op_Implicit(m_mainBone))
        StartCoroutine(AnimateState());
}

float PropController::ColliderRadius(int32_t which, bool on)
{
    // Off comes first, so A, B and C all shrink to the same radius. When on, a cone with m_size 4
    // and m_secondSize 0.5 gives B 2 and C 1, while A, like a circle's collider, gets
    // m_activeRadius.
    if (!on)
        return m_inactiveRadius;
    if (m_shape == kCone && which == 1)
        return m_size * 0.5f;
    if (m_shape == kCone && which == 2)
        return m_secondSize + 0.5f;
    return m_activeRadius;
}

void PropController::ApplyColliderState(bool on)
{
    if (!m_useColliders)
        return;
    if (m_shape == kCircle)
    {
        // A circular prop's collider is never disabled: it only shrinks.
        if (Object::op_Implicit(m_colliderA))
            m_colliderA->set_radius(ColliderRadius(0, on));
        return;
    }
    if (m_shape != kCone)
        return;
    SphereCollider* colliders[3] = {m_colliderA, m_colliderB, m_colliderC};
    for (int32_t i = 0; i < 3; ++i)
        if (Object::op_Implicit(colliders[i]))
            colliders[i]->set_radius(ColliderRadius(i, on));
    // With this flag set, a cone that is off keeps its colliders working at m_inactiveRadius;
    // otherwise they are disabled as well as shrunk.
    if (m_keepCollidersEnabled)
        return;
    for (SphereCollider* collider : colliders)
        if (Object::op_Implicit(collider))
            collider->set_enabled(on);
}

void PropController::SetupConeCollider(SphereCollider* collider, Vector3 center)
{
    // The role is found by comparing pointers, so the collider must be stored in its member before
    // this call. One that matches neither A nor B is sized as C.
    collider->set_radius(ColliderRadius(collider == m_colliderA   ? 0
                                        : collider == m_colliderB ? 1
                                                                  : 2,
                                        m_active));
    collider->set_isTrigger(true);
    collider->set_center(center);
}

void PropController::Initialise()
{
    // An off prop is placed out of sight at once, at z -100, without running the shrink animation.
    const float z = m_active ? 0.0f : -kHiddenZ;
    SetLocalZ(Deref(m_mainBone), z);
    if (Object::op_Implicit(m_secondBone))
        SetLocalZ(m_secondBone, z);
    if (!m_useColliders)
        return;
    const int32_t layer = vehicle::physics::NameToLayer(kTriggerLayer);
    GameObject* own = get_gameObject();
    Transform* ownTransform = get_transform();
    const Vector3 up = ownTransform->get_up();
    // The batcher calls Initialise after each build. The child made the first time is found again
    // here through its handler, so no second set of colliders is added.
    m_triggerHandler = own->GetComponentInChildren<PropTriggerHandler>(true);
    if (!Object::op_Implicit(m_triggerHandler))
    {
        rt::String* name = rt::StringConcat(own->get_name(), rt::StringNew(kColliderSuffix));
        auto* child = rt::NewObject<GameObject>(name);
        Transform* t = child->get_transform();
        // The parent is set first, since the local values that follow are relative to it. They put
        // the child on the prop's origin.
        t->set_parent(ownTransform);
        t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        t->set_localRotation(Quaternion::get_identity());
        if (layer >= 0)
            child->set_layer(layer);
        // Only a static prop's child gets a body of its own. It is kinematic and without gravity,
        // so forces do not carry the child away from the prop.
        if (!Object::op_Implicit(child->GetComponent<Rigidbody>()) && own->get_isStatic())
        {
            auto* body = child->AddComponent<Rigidbody>();
            body->set_isKinematic(true);
            body->set_useGravity(false);
        }
        if (m_shape == kCone)
        {
            m_colliderA = child->AddComponent<SphereCollider>();
            m_colliderB = child->AddComponent<SphereCollider>();
            m_colliderC = child->AddComponent<SphereCollider>();
            SetupConeCollider(m_colliderA, up * m_colliderCenter.y);
            // B's centre lies half of m_size along up and its radius when on is also half of
            // m_size. For m_size 4 it reaches from the prop's origin to 4 units out.
            SetupConeCollider(m_colliderB, up * (m_size * 0.5f));
            SetupConeCollider(m_colliderC, Vector3{0.0f, 0.0f, 0.0f});
        }
        else
        {
            m_colliderA = child->AddComponent<SphereCollider>();
            m_colliderA->set_radius(ColliderRadius(0, m_active));
            m_colliderA->set_isTrigger(true);
        }
        m_triggerHandler = child->AddComponent<PropTriggerHandler>();
    }
    else
    {
        GameObject* child = m_triggerHandler->get_gameObject();
        if (m_shape == kCone)
        {
            rt::Array<SphereCollider*>* found = child->GetComponents<SphereCollider>();
            // Fewer than three is an error of the scene: the index check raises it.
            m_colliderA = (*Deref(found))[0];
            // The order of the components on the child decides which collider is A, B or C.
            m_colliderB = (*found)[1];
            m_colliderC = (*found)[2];
            SetupConeCollider(m_colliderA, m_colliderCenter);
            SetupConeCollider(m_colliderB, up * (m_size * 0.5f));
            SetupConeCollider(m_colliderC, Vector3{0.0f, 0.0f, 0.0f});
        }
        else
        {
            m_colliderA = Deref(child->GetComponent<SphereCollider>());
            m_colliderA->set_radius(ColliderRadius(0, m_active));
            m_colliderA->set_isTrigger(true);
            if (layer >= 0)
                child->set_layer(layer);
        }
    }
    // Set for a found handler as well as a new one, so both report to this prop.
    m_triggerHandler->set_Owner(this);
    // SetupConeCollider gives radii but no enabled flags; this call brings the flags into line
    // with the state.
    ApplyColliderState(m_active);
}

float PropController::GetGrowTime()
{
    return LastKeyTime(get_GrowCurve());
}

// Runs one step a frame. With m_animate clear the loop is skipped, and the final scales, collider
// state and action follow at once.
rt::Iterator PropController::AnimateState()
{
    // The state this animation shows is the one at its start; a later switch starts its own.
    const bool on = m_active;
    float length = 0.0f;
    if (on)
    {
        length = LastKeyTime(get_GrowCurve());
        // A growing visual must be in view before its first step. A shrinking one stays in view
        // and is moved away only after the loop.
        SetLocalZ(Deref(m_mainBone), 0.0f);
        if (Object::op_Implicit(m_secondBone))
            SetLocalZ(m_secondBone, 0.0f);
    }
    else
        length = LastKeyTime(get_ShrinkCurve());
    // The colliders keep their old size while the visual changes.
    ApplyColliderState(!on);
    float elapsed = 0.0f;
    if (m_useColliders && !Object::op_Implicit(m_colliderA))
        Debug::LogWarning(rt::StringConcat(get_gameObject()->get_name(),
                                           rt::StringNew(": a prop that uses colliders has none")));
    // With the default curve and frames of 0.125 s the steps are at 0, 0.125 and 0.25; at 0.375
    // the loop ends. The value at the last key is therefore not reached here, and the code after
    // the loop sets the exact end state.
    while (m_animate && elapsed < length)
    {
        const float value = (on ? get_GrowCurve() : get_ShrinkCurve())->Evaluate(elapsed);
        if (m_shape == kCone)
        {
            // The cone mesh is built at its full length, so its bone takes the plain curve value.
            // The second disc is a unit disc and needs m_secondSize as a factor. A cone must have
            // both bones here.
            Deref(m_mainBone)->set_localScale(Vector3{value, value, 0.0f});
            Deref(m_secondBone)->set_localScale(Vector3{value * m_secondSize, value * m_secondSize, 0.0f});
            if (Object::op_Implicit(m_colliderA))
                m_colliderA->set_radius(m_activeRadius * value);
            if (Object::op_Implicit(m_colliderB))
                m_colliderB->set_radius(value * m_size * 0.5f);
            if (Object::op_Implicit(m_colliderC))
                m_colliderC->set_radius(value * (m_secondSize + 0.5f));
        }
        else if (m_shape == kCircle)
        {
            // A circle's mesh has radius 1, so the bone's scale carries the prop's size.
            Deref(m_mainBone)->set_localScale(Vector3{value * m_size, value * m_size, 0.0f});
            if (Object::op_Implicit(m_colliderA))
                m_colliderA->set_radius(m_activeRadius * value);
        }
        if (Object::op_Implicit(m_triggerHandler))
        {
            Transform* t = m_triggerHandler->get_transform();
            t->set_position(t->get_position());
        }
        elapsed += Time::get_deltaTime();
        co_yield nullptr;
    }
    // Full scale is set after shrinking too: an off visual is hidden by its z, not by a scale of
    // 0.
    if (m_shape == kCone)
    {
        Deref(m_mainBone)->set_localScale(Vector3{1.0f, 1.0f, 0.0f});
        Deref(m_secondBone)->set_localScale(Vector3{m_secondSize, m_secondSize, 0.0f});
    }
    else if (m_shape == kCircle)
        Deref(m_mainBone)->set_localScale(Vector3{m_size, m_size, 0.0f});
    // Reads m_active again instead of the state at the start. If the prop was switched meanwhile,
    // the colliders and the action raised below follow the newer state.
    ApplyColliderState(m_active);
    if (m_active)
    {
        if (m_onActivated != nullptr)
            m_onActivated->Invoke();
    }
    else
    {
        SetLocalZ(Deref(m_mainBone), -kHiddenZ);
        if (Object::op_Implicit(m_secondBone))
            SetLocalZ(m_secondBone, kHiddenZ);
        // Raised last, so what it calls finds the bones hidden and the colliders already in their
        // off state.
        if (m_onDeactivated != nullptr)
            m_onDeactivated->Invoke();
    }
}

void PropController::RegisterClass(rt::Image* image)
{
    using C = PropController;
    constexpr uint32_t F = rt::FieldAttr::Public;
    // ColliderRadius and SetupConeCollider are not registered, so they are reached from C++ only.
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "PropController",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_shape, F)
        .TORVO_RT_FIELD(C, m_size, F)
        .TORVO_RT_FIELD(C, m_margin, F)
        .TORVO_RT_FIELD(C, m_coneAngle, F)
        .TORVO_RT_FIELD(C, m_coneExtent, F)
        .TORVO_RT_FIELD(C, m_segments, F)
        .TORVO_RT_FIELD(C, m_activeRadius, F)
        .TORVO_RT_FIELD(C, m_colliderCenter, F)
        .TORVO_RT_FIELD(C, m_mainBone, F)
        .TORVO_RT_FIELD(C, m_secondBone, F)
        .TORVO_RT_FIELD(C, m_secondSize, F)
        .TORVO_RT_FIELD(C, m_growCurve, F)
        .TORVO_RT_FIELD(C, m_shrinkCurve, F)
        .TORVO_RT_FIELD(C, m_onDeactivated, F)
        .TORVO_RT_FIELD(C, m_onActivated, F)
        .TORVO_RT_FIELD(C, m_active, F)
        .TORVO_RT_FIELD(C, m_inactiveRadius, F)
        .TORVO_RT_FIELD(C, m_reportContacts, F)
        .TORVO_RT_FIELD(C, m_useColliders, F)
        .TORVO_RT_FIELD(C, m_keepCollidersEnabled, F)
        .TORVO_RT_FIELD(C, m_animate, F)
        .TORVO_RT_FIELD(C, m_colliderA, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_colliderB, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_colliderC, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_triggerHandler, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_activations, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_relayMuted, F)
        .TORVO_RT_FIELD(C, m_relayContacts, F)
        .TORVO_RT_FIELD(C, m_autoOn, F)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, SetActiveState)
        .TORVO_RT_METHOD(C, get_IsActive)
        .TORVO_RT_METHOD(C, get_Active)
        .TORVO_RT_METHOD(C, Initialise)
        .TORVO_RT_METHOD(C, ApplyLayer)
        .TORVO_RT_METHOD(C, Refresh)
        .TORVO_RT_METHOD(C, ApplyColliderState)
        .TORVO_RT_METHOD(C, AnimateState)
        .TORVO_RT_METHOD(C, get_GrowCurve)
        .TORVO_RT_METHOD(C, GetGrowTime)
        .TORVO_RT_METHOD(C, get_ShrinkCurve);
}
