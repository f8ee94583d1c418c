/*
 * Trigger events keep a list of the parts inside the volume, and game state events decide whether
 * FixedUpdate acts on it. Listing goes on whatever the state, so a part that entered earlier is
 * pushed as soon as the level runs. The push grows with the distance from the area to its target,
 * while the air velocity takes only the direction.
 */
#include "game/level/parts/ForceArea.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

void ForceArea::Ctor()
{
    GameBehaviour::Ctor();
    m_target = Vector3{0.0f, 1.0f, 0.0f};
    m_strength = 1.0f;
    m_drawArrows = true;
    m_parts = rt::NewObject<rt::List<BasePart*>>();
}

void ForceArea::Awake()
{
    rt::Frame frame;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ForceArea::OnGameStateChanged>(this));
}

void ForceArea::OnDestroy()
{
    rt::Frame frame;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &ForceArea::OnGameStateChanged>(this));
}

void ForceArea::OnGameStateChanged(GameStateChangedEvent event)
{
    // Any state but the running one stops the push, yet only the building state empties the list,
    // so parts still inside stay listed through the other states.
    m_active = event.state == kRunningState;
    if (event.state == kBuildingState)
        ClearParts();
}

void ForceArea::ClearParts()
{
    m_parts->Clear();
}

void ForceArea::OnTriggerEnter(TE::Collider* other)
{
    if (!TE::Object::op_Implicit(other))
        return;
    auto* part = other->get_gameObject()->GetComponent<BasePart>();
    if (TE::Object::op_Implicit(part))
        m_parts->Add(part);
}

void ForceArea::OnTriggerExit(TE::Collider* other)
{
    if (!TE::Object::op_Implicit(other))
        return;
    auto* part = other->get_gameObject()->GetComponent<BasePart>();
    // Undoes one entry made by OnTriggerEnter, so a part listed twice needs two exits to leave the
    // list.
    if (TE::Object::op_Implicit(part))
        m_parts->Remove(part);
}

Vector3 ForceArea::get_Force()
{
    // An area at (2, 3, 0) with its target at (2, 8, 0) gives (0, 5, 0). With strength 2,
    // FixedUpdate then adds a force of (0, 10, 0) and sets an air velocity of (0, 8, 0).
    return m_target - get_transform()->get_position();
}

void ForceArea::FixedUpdate()
{
    if (!m_active)
        return;
    const Vector3 force = get_Force();
    const Vector3 air = force.get_normalized() * (kAirSpeed * m_strength);
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        // A part destroyed while inside can still be listed, so each entry is checked before use.
        if (!TE::Object::op_Implicit(part))
            continue;
        auto* body = rt::As<TE::Rigidbody>(part->GetCachedComponent());
        if (TE::Object::op_Implicit(body))
            body->AddForce(force * m_strength, TE::ForceMode::Force);
        part->set_EnvironmentVelocity(air);
    }
}

void ForceArea::OnDrawGizmos()
{
    auto* box = GetComponent<TE::BoxCollider>();
    const Vector3 force = get_Force();
    if (!TE::Object::op_Implicit(box) || force.get_sqrMagnitude() == 0.0f)
        return;
    const TE::Bounds bounds = box->get_bounds();
    const Vector3 low = bounds.get_min();
    const Vector3 high = bounds.get_max();
    const float z = get_transform()->get_position().z;
    // Turning the force by 210 degrees either way points the two strokes back along the shaft, 30
    // degrees to each side. They scale with the force: a shaft of 10 units gets strokes of 3.5.
    const Vector3 headA =
        TE::Quaternion::AngleAxis(kArrowHeadAngle, Vector3::get_forward()) * force * kArrowHeadScale;
    const Vector3 headB =
        TE::Quaternion::AngleAxis(-kArrowHeadAngle, Vector3::get_forward()) * force * kArrowHeadScale;
    // The grid starts at the box's low corner, so a box narrower than 8 units still gets one
    // column, and one 20 units wide gets three, at 0, 8 and 16.
    for (float y = low.y; y <= high.y; y += kArrowSpacing)
        for (float x = low.x; x <= high.x; x += kArrowSpacing)
        {
            const Vector3 from{x, y, z};
            const Vector3 tip = from + force;
            TE::Gizmos::DrawLine(from, tip);
            TE::Gizmos::DrawLine(tip, tip + headA);
            TE::Gizmos::DrawLine(tip, tip + headB);
        }
}

void ForceArea::RegisterClass(rt::Image* image)
{
    using F = ForceArea;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The list and the active flag are rebuilt from events at run time, so they are marked as not
    // serialized.
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<F, GameBehaviour>(image, game::kGameNamespace, "ForceArea",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_target, P)
        .TORVO_RT_FIELD(F, m_strength, P)
        .TORVO_RT_FIELD(F, m_drawArrows, P)
        .TORVO_RT_FIELD(F, m_parts, Kept)
        .TORVO_RT_FIELD(F, m_active, Kept)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Awake)
        .TORVO_RT_METHOD(F, OnDestroy)
        .TORVO_RT_METHOD(F, OnGameStateChanged)
        .TORVO_RT_METHOD(F, OnTriggerEnter)
        .TORVO_RT_METHOD(F, OnTriggerExit)
        .TORVO_RT_METHOD(F, FixedUpdate)
        .TORVO_RT_METHOD(F, OnDrawGizmos)
        .TORVO_RT_METHOD(F, ClearParts)
        .TORVO_RT_METHOD(F, get_Force);
}
