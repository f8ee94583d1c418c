#include "engine/scripting/api/physics/Physics2D.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/PhysicsCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;
using physicscall::BoolWord;
using physicscall::Write;

namespace
{
// The 2D body while it lives (object equality: a destroyed body counts as null), else the collider; a
// null collider then raises the null-reference exception.
Component* BodyOrCollider2D(Rigidbody2D* body, Collider2D* collider)
{
    if (Object::op_Inequality(body, nullptr))
        return body;
    if (collider == nullptr) [[unlikely]]
        rt::RaiseNullReferenceException();
    return collider;
}
void EnsurePhysics2DInitialized()
{
    if (Physics2D::s_BodyList == nullptr) [[unlikely]]
        rt::ClassRunStaticConstructor(rt::ClassOf<Physics2D>());
}
} // namespace

// --- colliders -----------------------------------------------------------------------------------------

void Collider2D::set_isTrigger(bool value)
{
    Call<Id::Collider2D_set_isTrigger>(this, BoolWord(value));
}
void Collider2D::set_offset(Vector2 value)
{
    Write<Id::Collider2D_INTERNAL_set_offset>(this, value);
}
Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    return Call<Id::Collider2D_get_attachedRigidbody>(this);
}
void BoxCollider2D::set_size(Vector2 value)
{
    Write<Id::BoxCollider2D_INTERNAL_set_size>(this, value);
}
void CircleCollider2D::set_radius(float value)
{
    Call<Id::CircleCollider2D_set_radius>(this, value);
}
void PolygonCollider2D::SetPath(int32_t index, rt::Array<Vector2>* points)
{
    Call<Id::PolygonCollider2D_SetPath>(this, index, points);
}

// --- joints --------------------------------------------------------------------------------------------

Rigidbody2D* Joint2D::get_connectedBody()
{
    return Call<Id::Joint2D_get_connectedBody>(this);
}
void Joint2D::set_connectedBody(Rigidbody2D* value)
{
    Call<Id::Joint2D_set_connectedBody>(this, value);
}
void AnchoredJoint2D::set_connectedAnchor(Vector2 value)
{
    Write<Id::AnchoredJoint2D_INTERNAL_set_connectedAnchor>(this, value);
}
void HingeJoint2D::set_useLimits(bool value)
{
    Call<Id::HingeJoint2D_set_useLimits>(this, BoolWord(value));
}
void HingeJoint2D::set_limits(JointAngleLimits2D value)
{
    Write<Id::HingeJoint2D_INTERNAL_set_limits>(this, value);
}

// --- records -------------------------------------------------------------------------------------------

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}
Transform* RaycastHit2D::get_transform() const
{
    Rigidbody2D* body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

Transform* Collision2D::get_transform()
{
    return BodyOrCollider2D(m_Rigidbody, m_Collider)->get_transform();
}
GameObject* Collision2D::get_gameObject()
{
    return BodyOrCollider2D(m_Rigidbody, m_Collider)->get_gameObject();
}

// --- Physics2D -----------------------------------------------------------------------------------------

void Physics2D::StaticCtor()
{
    s_BodyList = rt::NewList<Rigidbody2D*>();
}
void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    EnsurePhysics2DInitialized();
    Call<Id::Physics2D_IgnoreCollision>(collider1, collider2, BoolWord(ignore));
}
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D& hit)
{
    EnsurePhysics2DInitialized();
    Call<Id::Physics2D_INTERNAL_CALL_Internal_Raycast>(&origin, &direction, distance, layerMask, minDepth,
                                                       maxDepth, &hit);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth)
{
    RaycastHit2D hit{};
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}
void Physics2D::Internal_CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                    int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D& hit)
{
    EnsurePhysics2DInitialized();
    Call<Id::Physics2D_INTERNAL_CALL_Internal_CircleCast>(&origin, radius, &direction, distance, layerMask,
                                                          minDepth, maxDepth, &hit);
}
RaycastHit2D Physics2D::CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                   int32_t layerMask, float minDepth, float maxDepth)
{
    RaycastHit2D hit{};
    Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}
rt::Array<RaycastHit2D>* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    EnsurePhysics2DInitialized();
    return Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, distance, layerMask);
}

// --- registration ------------------------------------------------------------------------------------

void RegisterPhysics2DClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using Cl = Collider2D;
    ClassBuilder<Cl, Component>(image, ns, "Collider2D")
        .method<&Cl::set_isTrigger>("set_isTrigger")
        .method<&Cl::set_offset>("set_offset")
        .method<&Cl::get_attachedRigidbody>("get_attachedRigidbody");
    ClassBuilder<BoxCollider2D, Collider2D>(image, ns, "BoxCollider2D", TypeAttr::Public | TypeAttr::Sealed)
        .method<&BoxCollider2D::set_size>("set_size");
    ClassBuilder<CircleCollider2D, Collider2D>(image, ns, "CircleCollider2D",
                                               TypeAttr::Public | TypeAttr::Sealed)
        .method<&CircleCollider2D::set_radius>("set_radius");
    ClassBuilder<PolygonCollider2D, Collider2D>(image, ns, "PolygonCollider2D",
                                                TypeAttr::Public | TypeAttr::Sealed)
        .method<&PolygonCollider2D::SetPath>("SetPath");
    ClassBuilder<Joint2D, Behaviour>(image, ns, "Joint2D")
        .method<&Joint2D::get_connectedBody>("get_connectedBody")
        .method<&Joint2D::set_connectedBody>("set_connectedBody");
    ClassBuilder<AnchoredJoint2D, Joint2D>(image, ns, "AnchoredJoint2D")
        .method<&AnchoredJoint2D::set_connectedAnchor>("set_connectedAnchor");
    ClassBuilder<HingeJoint2D, AnchoredJoint2D>(image, ns, "HingeJoint2D",
                                                TypeAttr::Public | TypeAttr::Sealed)
        .method<&HingeJoint2D::set_useLimits>("set_useLimits")
        .method<&HingeJoint2D::set_limits>("set_limits");
    using L = JointAngleLimits2D;
    ClassBuilder<L>(image, ns, "JointAngleLimits2D")
        .field("m_LowerAngle", &L::m_LowerAngle, FieldAttr::Private)
        .field("m_UpperAngle", &L::m_UpperAngle, FieldAttr::Private)
        .method<&L::set_min>("set_min")
        .method<&L::set_max>("set_max");
    using H = RaycastHit2D;
    ClassBuilder<H>(image, ns, "RaycastHit2D")
        .field("m_Centroid", &H::m_Centroid, FieldAttr::Private)
        .field("m_Point", &H::m_Point, FieldAttr::Private)
        .field("m_Normal", &H::m_Normal, FieldAttr::Private)
        .field("m_Distance", &H::m_Distance, FieldAttr::Private)
        .field("m_Fraction", &H::m_Fraction, FieldAttr::Private)
        .field("m_Collider", &H::m_Collider, FieldAttr::Private)
        .method<&H::get_point>("get_point")
        .method<&H::get_normal>("get_normal")
        .method<&H::get_fraction>("get_fraction")
        .method<&H::get_collider>("get_collider")
        .method<&H::get_rigidbody>("get_rigidbody")
        .method<&H::get_transform>("get_transform")
        .method<&H::MarshalToNative>("MarshalToNative", MethodAttr::Private | MethodAttr::Static)
        .method<&H::MarshalFromNative>("MarshalFromNative", MethodAttr::Private | MethodAttr::Static);
    using P = ContactPoint2D;
    ClassBuilder<P>(image, ns, "ContactPoint2D")
        .field("m_Point", &P::m_Point, FieldAttr::Private)
        .field("m_Normal", &P::m_Normal, FieldAttr::Private)
        .field("m_Collider", &P::m_Collider, FieldAttr::Private)
        .field("m_OtherCollider", &P::m_OtherCollider, FieldAttr::Private);
    using C = Collision2D;
    ClassBuilder<C>(image, ns, "Collision2D", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Rigidbody", &C::m_Rigidbody, FieldAttr::Private)
        .field("m_Collider", &C::m_Collider, FieldAttr::Private)
        .field("m_Contacts", &C::m_Contacts, FieldAttr::Private)
        .field("m_RelativeVelocity", &C::m_RelativeVelocity, FieldAttr::Private)
        .field("m_Enabled", &C::m_Enabled, FieldAttr::Private)
        .constructor<&C::Ctor>()
        .method<&C::get_enabled>("get_enabled")
        .method<&C::get_rigidbody>("get_rigidbody")
        .method<&C::get_collider>("get_collider")
        .method<&C::get_contacts>("get_contacts")
        .method<&C::get_relativeVelocity>("get_relativeVelocity")
        .method<&C::get_transform>("get_transform")
        .method<&C::get_gameObject>("get_gameObject");

    using P2 = Physics2D;
    using V2 = Vector2;
    ClassBuilder<P2>(image, ns, "Physics2D", TypeAttr::Public | TypeAttr::Sealed)
        .staticField("s_BodyList", &P2::s_BodyList, FieldAttr::Private)
        .staticConstructor(&P2::StaticCtor)
        .method<static_cast<void (*)(Collider2D*, Collider2D*, bool)>(&P2::IgnoreCollision)>(
            "IgnoreCollision", S)
        .method<static_cast<void (*)(Collider2D*, Collider2D*)>(&P2::IgnoreCollision)>("IgnoreCollision", S)
        .method<&P2::Internal_Raycast>("Internal_Raycast", MethodAttr::Private | MethodAttr::Static)
        .method<static_cast<RaycastHit2D (*)(V2, V2, float, int32_t, float, float)>(&P2::Raycast)>("Raycast",
                                                                                                   S)
        .method<static_cast<RaycastHit2D (*)(V2, V2, float, int32_t)>(&P2::Raycast)>("Raycast", S)
        .method<&P2::Internal_CircleCast>("Internal_CircleCast", MethodAttr::Private | MethodAttr::Static)
        .method<static_cast<RaycastHit2D (*)(V2, float, V2, float, int32_t, float, float)>(&P2::CircleCast)>(
            "CircleCast", S)
        .method<static_cast<RaycastHit2D (*)(V2, float, V2, float, int32_t)>(&P2::CircleCast)>("CircleCast",
                                                                                               S)
        .method<&P2::GetRayIntersectionAll>("GetRayIntersectionAll", S);
}
} // namespace TorvoEngine
