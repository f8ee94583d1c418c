/*
 * Two separate paths act on rigid bodies here. The trigger callbacks keep m_inside up to date, and
 * FixedUpdate walks that list and adds a force chosen by m_kind. A bumper gets nothing from that
 * walk: it works through OnCollisionEnter, which rewrites the velocity of the body that touched
 * the zone. The component filter is applied on entry and not consulted again, so a later change to
 * an object's components does not alter its place in the list.
 */
#include "game/level/parts/ForceZone.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::ForceMode;
using TorvoEngine::GameObject;
using TorvoEngine::Rigidbody;
using TorvoEngine::Vector3;

namespace
{
constexpr float kDegToRad = 0.017453292f;
// Contacts whose normal lies within 45 degrees of the zone's up axis do not bounce.
constexpr float kBumperUpLimit = 0.707f;

bool Live(TorvoEngine::Object* object)
{
    return TorvoEngine::Object::op_Implicit(object);
}

// Gives nullptr for a body that is not live as well as for a missing one, so callers can use a
// plain null check. The object itself must not be null.
Rigidbody* BodyOf(GameObject* object)
{
    Rigidbody* body = object->GetComponent<Rigidbody>();
    return Live(body) ? body : nullptr;
}
} // namespace

// Both lists are created here because the trigger callbacks and FixedUpdate use them without a
// null check.
void ForceZone::Ctor()
{
    GameBehaviour::Ctor();
    m_flagA = true;
    m_valueA = 5.0f;
    m_strength = 5.0f;
    m_componentTypes = rt::NewObject<rt::List<rt::String*>>();
    m_inside = rt::NewObject<rt::List<GameObject*>>();
}

// For example, 30 degrees gives about (0.866, 0.5, 0). The zone's own rotation plays no part, so
// turning the zone does not turn its push.
Vector3 ForceZone::Direction(float angle)
{
    const float a = angle * kDegToRad;
    return Vector3{1.0f, 0.0f, 0.0f} * std::cos(a) + Vector3{0.0f, 1.0f, 0.0f} * std::sin(a);
}

// One matching entry is enough in either mode. With types A and B listed and an object that has
// just A, the has-one mode admits it at A and the lacks-one mode admits it at B; the lacks-one
// mode turns away an object that has both. An empty list would give false, which is why
// OnTriggerEnter handles that case first.
bool ForceZone::Admits(GameObject* object)
{
    for (int32_t i = 0; i < m_componentTypes->get_Count(); ++i)
    {
        const bool has = Live(object->GetComponent(m_componentTypes->get_Item(i)));
        if (m_filterMode == kFilterHasOne && has)
            return true;
        if (m_filterMode == kFilterLacksOne && !has)
            return true;
    }
    return false;
}

void ForceZone::OnTriggerEnter(TorvoEngine::Collider* other)
{
    GameObject* object = TorvoEngine::Deref(other)->get_gameObject();
    if (BodyOf(object) == nullptr)
        return;
    if (m_componentTypes->get_Count() == 0)
    {
        m_inside->Add(object);
        return;
    }
    if (Admits(object) && !m_inside->Contains(object))
        m_inside->Add(object);
}

void ForceZone::OnTriggerExit(TorvoEngine::Collider* other)
{
    m_inside->Remove(TorvoEngine::Deref(other)->get_gameObject());
}

void ForceZone::FixedUpdate()
{
    const Vector3 zone = get_transform()->get_position();
    for (int32_t i = 0; i < m_inside->get_Count(); ++i)
    {
        GameObject* object = m_inside->get_Item(i);
        // An entry that is no longer live is skipped but stays in the list, so the indices do not
        // shift during the walk.
        if (!Live(object))
            continue;
        Rigidbody* body = BodyOf(object);
        if (body == nullptr)
            continue;
        switch (m_kind)
        {
        case kDirectional:
        {
            Vector3 f = Direction(m_angle) * m_strength;
            if (m_distanceFalloff)
            {
                const float distance = (object->get_transform()->get_position() - zone).get_magnitude();
                // The clamp keeps the divisor from reaching zero at the centre and stops the
                // fading at 100. With strength 5, a distance of 0.5 leaves the force at 5, and a
                // distance of 4 gives 1.25.
                f = f / TorvoEngine::Mathf::Clamp(distance, 1.0f, 100.0f);
            }
            body->AddForce(f, ForceMode::Force);
            break;
        }
        case kPull:
        {
            // Normalising drops the distance, so the pull has the same strength near the point and
            // far from it.
            const Vector3 d =
                ((zone + m_centreOffset) - object->get_transform()->get_position()).get_normalized();
            body->AddForce(d * m_strength, ForceMode::Acceleration);
            break;
        }
        case kPulsing:
        {
            const float t = TorvoEngine::Time::get_time();
            float g = 0.0f;
            // Modes 0 and 1 swing between -1 and 1, so the push reverses for half of each cycle.
            // Modes 2 and 3 stay between 0 and 1 and never reverse. Another mode leaves the switch
            // without adding a force.
            if (m_pulseMode == 0)
                g = std::sin(t);
            else if (m_pulseMode == 1)
                g = std::cos(t);
            else if (m_pulseMode == 2 || m_pulseMode == 3)
                g = std::fabs(std::cos(t));
            else
                break;
            body->AddForce(Direction(m_angle) * m_strength * g, ForceMode::Force);
            break;
        }
        default:
            break;
        }
    }
}

void ForceZone::OnCollisionEnter(TorvoEngine::Collision* collision)
{
    if (m_kind != kBumper || !Live(TorvoEngine::Deref(collision)->get_rigidbody()))
        return;
    rt::Array<TorvoEngine::ContactPoint>* contacts = collision->get_contacts();
    const Vector3 up = get_transform()->get_up();
    const Vector3 zone = get_transform()->get_position();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
    {
        const TorvoEngine::ContactPoint& contact = (*contacts)[i];
        if (Vector3::Dot(contact.get_normal(), up) > kBumperUpLimit)
            continue;
        TorvoEngine::Collider* other = contact.GetSecondCollider();
        if (!Live(other))
            continue;
        GameObject* object = other->get_gameObject();
        Rigidbody* body = BodyOf(object);
        if (body == nullptr)
            continue;
        const Vector3 d = (object->get_transform()->get_position() - zone).get_normalized();
        const Vector3 v = body->get_velocity();
        // A negative s means the body is moving toward the zone. With strength 5, d (1, 0, 0) and
        // v (-3, 2, 0), s is -3 and the new velocity is (5, 2, 0); at s = -8 the outward speed
        // would be 8. A second contact of the same body then finds s already outward and large
        // enough, and leaves the velocity as it is.
        const float s = Vector3::Dot(d, v);
        // The part across d stays; the part along d points outward with at least the strength.
        body->set_velocity((v - d * s) + d * std::max(m_strength, std::fabs(s)));
        // The zone's animation, when it has one, plays on every bounce.
        if (TorvoEngine::Component* animation = get_CachedAnimation(); Live(animation))
            if (rt::Method* play = rt::ClassGetMethodFromName(rt::ObjectGetClass(animation), "Play", 0))
                rt::RuntimeInvoke(play, animation, nullptr, nullptr);
    }
}

// The engine callbacks are registered by name next to the fields; Direction and Admits are plain
// C++ helpers and are not in the list.
void ForceZone::RegisterClass(rt::Image* image)
{
    using Z = ForceZone;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<Z, GameBehaviour>(image, game::kGameNamespace, "ForceZone",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(Z, m_flagA, P)
        .TORVO_RT_FIELD(Z, m_valueA, P)
        .TORVO_RT_FIELD(Z, m_strength, P)
        .TORVO_RT_FIELD(Z, m_angle, P)
        .TORVO_RT_FIELD(Z, m_pulseMode, P)
        .TORVO_RT_FIELD(Z, m_flagB, P)
        .TORVO_RT_FIELD(Z, m_distanceFalloff, P)
        .TORVO_RT_FIELD(Z, m_filterMode, P)
        .TORVO_RT_FIELD(Z, m_componentTypes, P)
        .TORVO_RT_FIELD(Z, m_inside, P)
        .TORVO_RT_FIELD(Z, m_centreOffset, P)
        .TORVO_RT_FIELD(Z, m_kind, P)
        .constructor<&Z::Ctor>()
        .TORVO_RT_METHOD(Z, OnTriggerEnter)
        .TORVO_RT_METHOD(Z, OnTriggerExit)
        .TORVO_RT_METHOD(Z, OnCollisionEnter)
        .TORVO_RT_METHOD(Z, FixedUpdate);
}
