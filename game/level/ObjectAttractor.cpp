/*
 * Splits the pull into two loops that share the m_attracted list: Update searches for colliders at
 * intervals and only adds to the list, while FixedUpdate moves what the list holds. OnEnable has
 * to run first, since it creates the list, and it starts over with an empty one at each enabling.
 * The effect child is not kept in a field; EffectChild finds it again by name whenever it is
 * needed.
 */
#include "game/level/ObjectAttractor.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/pickups/LevelPickups.h"
#include "game/level/props/Bomb.h"
#include "game/level/props/CarrierTarget.h"
#include "game/level/props/CollectibleObject.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace object_attractor
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace object_attractor

void ObjectAttractor::Ctor()
{
    GameBehaviour::Ctor();
    m_radius = 5.0f;
    m_farSpeed = 3.0f;
    m_nearSpeed = 8.0f;
}

TE::Transform* ObjectAttractor::EffectChild()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr || !object_attractor::Live(data->m_attractorEffect))
        return nullptr;
    rt::String* name = data->m_attractorEffect->get_name();
    TE::Transform* t = get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (TE::Transform* child = t->GetChild(i);
            rt::StringEquals(child->get_gameObject()->get_name(), name))
            return child;
    return nullptr;
}

void ObjectAttractor::OnEnable()
{
    // A scan time of zero makes a scan due as soon as the game time has passed half a second, so
    // an attractor enabled later than that scans at its next Update in a running level.
    m_lastScanTime = 0.0f;
    m_attracted = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr || !object_attractor::Live(data->m_attractorEffect) || EffectChild() != nullptr)
        return;
    TE::Transform* t = get_transform();
    auto* effect = rt::As<TE::GameObject>(
        TE::Object::Instantiate(data->m_attractorEffect, t->get_position(), t->get_rotation()));
    if (!object_attractor::Live(effect))
        return;
    // EffectChild compares names exactly, so the copy must carry the prefab's own name; otherwise
    // OnDisable would not find it to destroy, and the next OnEnable would add a second one.
    effect->set_name(data->m_attractorEffect->get_name());
    effect->get_transform()->set_parent(t);
}

void ObjectAttractor::OnDisable()
{
    if (TE::Transform* child = EffectChild(); child != nullptr)
        TE::Object::Destroy(child->get_gameObject());
}

bool ObjectAttractor::LevelRunning()
{
    auto* level = rt::As<LevelManager>(get_LevelController());
    return object_attractor::Live(level) && level->get_GameState() == kRunningState;
}

bool ObjectAttractor::IsAttractable(TE::GameObject* object)
{
    if (!object_attractor::Live(object))
        return false;
    const bool wanted = object_attractor::Live(object->GetComponent<CollectibleObject>()) ||
                        object_attractor::Live(object->GetComponent<BonusPickup>());
    // An exclusion outweighs a wanted kind: an object with both a CollectibleObject and a Bomb is
    // refused.
    const bool excluded = object_attractor::Live(object->GetComponent<CarriableObject>()) ||
                          object_attractor::Live(object->GetComponent<Bomb>());
    return wanted && !excluded;
}

void ObjectAttractor::Update()
{
    // The scan time does not advance while the level is not running, so a scan may be due at once
    // when it resumes.
    if (!LevelRunning() || !(TE::Time::get_time() - m_lastScanTime > kScanInterval))
        return;
    rt::Array<TE::Collider*>* found = TE::Physics::OverlapSphere(get_transform()->get_position(), m_radius);
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
    {
        TE::Collider* collider = (*found)[i];
        if (!object_attractor::Live(collider))
            continue;
        TE::GameObject* object = collider->get_gameObject();
        // An object can turn up in later scans or through several colliders of its own; a second
        // entry would make FixedUpdate move it twice per step.
        if (IsAttractable(object) && !m_attracted->Contains(object))
            m_attracted->Add(object);
    }
    m_lastScanTime = TE::Time::get_time();
}

float ObjectAttractor::SpeedAt(float d)
{
    // With the default values an object at distance 2.5 has k 0.5 and speed 5.5. A radius of zero
    // or less skips the division and gives the far speed.
    const float k = m_radius > 0.0f ? std::clamp(d / m_radius, 0.0f, 1.0f) : 1.0f;
    return TE::Mathf::Lerp(m_nearSpeed, m_farSpeed, k);
}

void ObjectAttractor::FixedUpdate()
{
    if (!LevelRunning() || m_attracted == nullptr)
        return;
    const TE::Vector3 centre = get_transform()->get_position();
    const float step = TE::Time::get_fixedDeltaTime();
    for (int32_t i = 0; i < m_attracted->get_Count(); ++i)
    {
        TE::GameObject* object = m_attracted->get_Item(i);
        // Destroyed objects keep their entry in the list and are passed over here.
        if (!object_attractor::Live(object))
            continue;
        TE::Transform* t = object->get_transform();
        const TE::Vector3 at = t->get_position();
        const TE::Vector3 toward = centre - at;
        const float d = toward.get_magnitude();
        // Speed times the fixed step is a distance: 5.5 units per second over a step of 0.02
        // seconds moves the object 0.11 units along the line to the centre, depth included.
        t->set_position(at + toward.get_normalized() * (SpeedAt(d) * step));
    }
}

void ObjectAttractor::OnDrawGizmos()
{
    TE::Gizmos::set_color(TE::Color{1.0f, 0.0f, 0.0f, 1.0f});
    TE::Gizmos::DrawWireSphere(get_transform()->get_position(), m_radius);
}

void ObjectAttractor::RegisterClass(rt::Image* image)
{
    using A = ObjectAttractor;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<A, GameBehaviour>(image, game::kGameNamespace, "ObjectAttractor",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_radius, F)
        .TORVO_RT_FIELD(A, m_farSpeed, F)
        .TORVO_RT_FIELD(A, m_nearSpeed, F)
        .TORVO_RT_FIELD(A, m_attracted, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_lastScanTime, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, OnEnable)
        .TORVO_RT_METHOD(A, OnDisable)
        .TORVO_RT_METHOD(A, Update)
        .TORVO_RT_METHOD(A, FixedUpdate)
        .TORVO_RT_METHOD(A, OnDrawGizmos)
        .TORVO_RT_METHOD(A, SpeedAt)
        .TORVO_RT_METHOD(A, IsAttractable, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
