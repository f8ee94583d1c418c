/*
 * Moves a body between free, frozen and joined. Hits come in two ways, by the ray in FixedUpdate
 * and by OnCollisionEnter, and both detach the transform from its parent, stop the body and move
 * it to the point of contact. AttachTo makes the joint but does not touch m_state, which its
 * callers set. Release and ResetToParent lead back to the free state, the first not sticky and the
 * second sticky.
 */
#include "game/level/parts/StickyAttachment.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool HasTagText(TE::GameObject* object, const char* tag)
{
    return Alive(object) && rt::StringToUtf8(object->get_tag()) == tag;
}
} // namespace

void StickyAttachment::Ctor()
{
    GameBehaviour::Ctor();
    m_sticky = true;
}

void StickyAttachment::Start()
{
    m_body = GetComponent<TE::Rigidbody>();
    m_state = kFree;
}

// Clears the spin as well as the speed, so the body does not carry its old motion on after it has
// been placed at the contact.
void StickyAttachment::Stop()
{
    if (!Alive(m_body))
        return;
    m_body->set_velocity(Vector3{});
    m_body->set_angularVelocity(Vector3{});
}

void StickyAttachment::FixedUpdate()
{
    if (!Alive(m_body))
        return;
    // This is the distance covered in one fixed step. At a step of 0.02, a speed of 20 gives 0.4
    // and casts a ray, while a speed of 4 gives 0.08 and does not.
    const float reach = m_body->get_velocity().get_magnitude() * TE::Time::get_fixedDeltaTime();
    if (!(reach > kMinRayLength))
        return;
    TE::Transform* transform = get_transform();
    const int32_t ignored = TE::LayerMask::NameToLayer(rt::StringNew(kIgnoredLayer));
    // Clears the ignored layer's bit and keeps the others: layer 8 gives 0xFFFFFEFF. A negative
    // number means the layer name is unknown, and shifting by it would be undefined, so all layers
    // are used.
    const int32_t mask = ignored >= 0 ? ~(1 << ignored) : -1;
    TE::RaycastHit hit{};
    // The ray's length comes from the velocity but its direction from the transform's right axis,
    // so it covers the coming path as long as the object faces the way it flies.
    if (!TE::Physics::Raycast(transform->get_position(), transform->get_right(), hit, reach, mask))
        return;
    TE::Collider* collider = hit.get_collider();
    if (!Alive(collider))
        return;
    TE::GameObject* other = collider->get_gameObject();
    if (!HasTagText(other, kRayTagA) && !HasTagText(other, kRayTagB))
        return;
    transform->set_parent(nullptr);
    m_state = kJoined;
    Stop();
    // The move comes before AttachTo, so the joint is made with the body already at the surface.
    transform->set_position(hit.get_point());
    if (TE::Rigidbody* body = collider->get_attachedRigidbody(); Alive(body))
        AttachTo(body);
}

void StickyAttachment::OnCollisionEnter(TE::Collision* collision)
{
    if (collision == nullptr)
        return;
    TE::Collider* otherCollider = collision->get_collider();
    TE::GameObject* other = Alive(otherCollider) ? otherCollider->get_gameObject() : nullptr;
    if (HasTagText(other, kIgnoredTagA) || HasTagText(other, kIgnoredTagB))
        return;
    // The first hit decides: once the state is frozen or joined, later collisions do not attach
    // again.
    if (m_state == kFree && m_sticky)
    {
        get_transform()->set_parent(nullptr);
        if (TE::Rigidbody* body = collision->get_rigidbody(); Alive(body))
        {
            AttachTo(body);
            m_state = kJoined;
        }
        else
        {
            if (Alive(m_body))
                m_body->set_constraints(TE::RigidbodyConstraints::FreezeAll);
            m_state = kFrozen;
        }
        Stop();
        rt::Array<TE::ContactPoint>* contacts = collision->get_contacts();
        if (contacts != nullptr && contacts->Length() > 0)
            get_transform()->set_position((*contacts)[0].get_point());
    }
    // This runs whatever the state is, also for a body that is not sticky. A matching tag implies
    // that otherCollider is live, since other is null otherwise.
    if (HasTagText(other, kFollowedTag))
        if (auto* own = GetComponent<TE::Collider>(); Alive(own))
            TE::Physics::IgnoreCollision(otherCollider, own);
}

// A trigger gets no collision messages, so switching stickiness off also keeps OnCollisionEnter
// from being called for this collider.
void StickyAttachment::SetSticky(bool sticky)
{
    m_sticky = sticky;
    if (auto* own = GetComponent<TE::Collider>(); Alive(own))
        own->set_isTrigger(!sticky);
}

void StickyAttachment::Release()
{
    // Assigning replaces the whole set, so this also lifts the FreezeAll of a static hit. Movement
    // in x and y and rotation about z stay possible.
    if (Alive(m_body))
        m_body->set_constraints(static_cast<TE::RigidbodyConstraints>(
            static_cast<int32_t>(TE::RigidbodyConstraints::FreezePositionZ) |
            static_cast<int32_t>(TE::RigidbodyConstraints::FreezeRotationX) |
            static_cast<int32_t>(TE::RigidbodyConstraints::FreezeRotationY)));
    // The joint may already be gone, for instance broken by its load, so it is checked before
    // being destroyed.
    if (Alive(m_joint))
        TE::Object::Destroy(m_joint);
    m_joint = nullptr;
    SetSticky(false);
    m_state = kFree;
}

// Neither the joint nor the constraints are touched; Release clears those. Both kinds of hit
// remove the parent, so a parent has to be set again before this call for the move to happen.
void StickyAttachment::ResetToParent()
{
    m_state = kFree;
    SetSticky(true);
    TE::Transform* transform = get_transform();
    if (TE::Transform* parent = transform->get_parent(); Alive(parent))
        transform->set_position(parent->get_position());
}

void StickyAttachment::SetVisible(bool visible)
{
    get_gameObject()->SetActive(visible);
}

// The joint sits on the other body's object and can vanish with it, which is why m_joint is tested
// for being live and not just for null. When the given body is not live, the old joint is still
// removed and none replaces it.
void StickyAttachment::AttachTo(TE::Rigidbody* body)
{
    if (Alive(m_joint))
        TE::Object::Destroy(m_joint);
    m_joint = nullptr;
    if (!Alive(body))
        return;
    auto* joint = body->get_gameObject()->AddComponent<TE::FixedJoint>();
    joint->set_connectedBody(m_body);
    joint->set_breakForce(BreakForceFor(m_kind));
    joint->set_enablePreprocessing(false);
    m_joint = joint;
}

// Missing game data, or data of another type, also gives 0.
float StickyAttachment::BreakForceFor(int32_t kind)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!Alive(data))
        return 0.0f;
    switch (kind)
    {
    case 0:
        return data->m_breakForceClass0;
    case 1:
        return data->m_breakForceClass1;
    case 2:
        return data->m_breakForceClass2;
    case 3:
        return data->m_breakForceClass3;
    case 4:
        return data->m_breakForceClass4;
    default:
        return 0.0f;
    }
}

void StickyAttachment::RegisterClass(rt::Image* image)
{
    using S = StickyAttachment;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The body, joint and state belong to the running game and are kept out of the serialized
    // data; Start sets the body and the state anew.
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "StickyAttachment",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_sticky, P)
        .TORVO_RT_FIELD(S, m_body, Kept)
        .TORVO_RT_FIELD(S, m_joint, Kept)
        .TORVO_RT_FIELD(S, m_state, Kept)
        .TORVO_RT_FIELD(S, m_kind, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, FixedUpdate)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, get_State)
        .TORVO_RT_METHOD(S, SetSticky)
        .TORVO_RT_METHOD(S, Release)
        .TORVO_RT_METHOD(S, ResetToParent)
        .TORVO_RT_METHOD(S, SetVisible)
        .TORVO_RT_METHOD(S, AttachTo)
        .TORVO_RT_METHOD(S, BreakForceFor, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
