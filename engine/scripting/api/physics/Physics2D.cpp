/*
 * Carries script calls on 2D colliders, joints and scene queries across to the native physics
 * side, one internal call at a time. Structs cross by the address of a local and bools as a 32-bit
 * 0 or 1, so the values are copied on the way and nothing is cached here. A cast goes from its
 * public form to its Internal_ form, which first makes sure the Physics2D static constructor has
 * run and then lets the native side fill a zeroed hit. Hits and collisions answer for a transform
 * with the rigid body first and the collider second. The registration function at the end
 * describes these types to the script runtime.
 */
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
    // The engine's own inequality is used because a destroyed body still has a non-null pointer; a
    // plain pointer test would hand that dead body to the caller.
    if (Object::op_Inequality(body, nullptr))
        return body;
    // This is a plain pointer test, unlike the one above: a collider that is destroyed but still
    // referenced passes through, and the caller's next call on it meets that case.
    if (collider == nullptr) [[unlikely]]
        rt::RaiseNullReferenceException();
    return collider;
}
// s_BodyList doubles as the sign that the static constructor has run. StaticCtor must therefore
// leave it non-null, or each query would ask the runtime for the constructor again.
void EnsurePhysics2DInitialized()
{
    if (Physics2D::s_BodyList == nullptr) [[unlikely]]
        rt::ClassRunStaticConstructor(rt::ClassOf<Physics2D>());
}
} // namespace

// --- colliders -----------------------------------------------------------------------------------------

void Collider2D::set_isTrigger(bool value)
{
    // The native slot takes a 32-bit word, so true travels as 1 and false as 0.
    Call<Id::Collider2D_set_isTrigger>(this, BoolWord(value));
}
void Collider2D::set_offset(Vector2 value)
{
    // Write passes the address of its own copy of the vector. That copy ends with the call, so the
    // pointer means nothing to the native side afterwards.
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
    // Index and array go across as they are; no range or null test happens on the script side.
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
    // Both angles travel together as one 8-byte record, so a script that changes one limit has to
    // send the pair.
    Write<Id::HingeJoint2D_INTERNAL_set_limits>(this, value);
}

// --- records -------------------------------------------------------------------------------------------

Rigidbody2D* RaycastHit2D::get_rigidbody() const
{
    // The collider is tested first because the attached body can only be asked of a living one.
    // After a miss m_Collider is null and the answer is null, without an exception.
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}
Transform* RaycastHit2D::get_transform() const
{
    // The body comes before the collider: when a collider on a child object is attached to a body
    // on its parent, the parent's transform is returned. With no living body the collider's own
    // transform is the answer.
    Rigidbody2D* body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    // Tested again because a null body has two causes: a living collider without a body, which
    // still has a transform, and a missing or destroyed collider, which has none.
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

Transform* Collision2D::get_transform()
{
    // No null test is needed on the result, since the helper raises when there is neither a living
    // body nor a collider. This differs from RaycastHit2D::get_transform, which returns null.
    return BodyOrCollider2D(m_Rigidbody, m_Collider)->get_transform();
}
GameObject* Collision2D::get_gameObject()
{
    // The same choice as in get_transform, so both name the same object. It is made afresh on each
    // call: if the body is destroyed between two calls, the second one answers with the collider's
    // object.
    return BodyOrCollider2D(m_Rigidbody, m_Collider)->get_gameObject();
}

// --- Physics2D -----------------------------------------------------------------------------------------

void Physics2D::StaticCtor()
{
    // Assigning the list is what stops EnsurePhysics2DInitialized from asking for this constructor
    // again.
    s_BodyList = rt::NewList<Rigidbody2D*>();
}
void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    // Runs before the native call, so the class is set up even when this is the first Physics2D
    // member a script touches.
    EnsurePhysics2DInitialized();
    Call<Id::Physics2D_IgnoreCollision>(collider1, collider2, BoolWord(ignore));
}
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D& hit)
{
    EnsurePhysics2DInitialized();
    // The two vectors and the hit go by address, the scalars by value. The vectors are this
    // function's own copies, so the caller's values cannot change.
    Call<Id::Physics2D_INTERNAL_CALL_Internal_Raycast>(&origin, &direction, distance, layerMask, minDepth,
                                                       maxDepth, &hit);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth)
{
    // The braces zero the record, so if the native side writes nothing on a miss, m_Collider is
    // null and scripts read that as no hit.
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
    // The argument order differs from Raycast: the radius stands between origin and direction,
    // both here and in the native slot.
    Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}
rt::Array<RaycastHit2D>* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    EnsurePhysics2DInitialized();
    // The ray is a 3D one passed by address, and the array the native side returns is handed on
    // without a test or a copy.
    return Call<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&ray, distance, layerMask);
}

// --- registration ------------------------------------------------------------------------------------

void RegisterPhysics2DClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    // Flags for the static members of Physics2D. The instance methods registered before it name no
    // flags and take the builder's default.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using Cl = Collider2D;
    // Base classes come before the classes that name them as parent: Collider2D before the box,
    // circle and polygon, and Joint2D before AnchoredJoint2D before HingeJoint2D.
    ClassBuilder<Cl, Component>(image, ns, "Collider2D")
        .TORVO_RT_METHOD(Cl, set_isTrigger)
        .TORVO_RT_METHOD(Cl, set_offset)
        .TORVO_RT_METHOD(Cl, get_attachedRigidbody);
    ClassBuilder<BoxCollider2D, Collider2D>(image, ns, "BoxCollider2D", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(BoxCollider2D, set_size);
    ClassBuilder<CircleCollider2D, Collider2D>(image, ns, "CircleCollider2D",
                                               TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(CircleCollider2D, set_radius);
    ClassBuilder<PolygonCollider2D, Collider2D>(image, ns, "PolygonCollider2D",
                                                TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(PolygonCollider2D, SetPath);
    ClassBuilder<Joint2D, Behaviour>(image, ns, "Joint2D")
        .TORVO_RT_METHOD(Joint2D, get_connectedBody)
        .TORVO_RT_METHOD(Joint2D, set_connectedBody);
    ClassBuilder<AnchoredJoint2D, Joint2D>(image, ns, "AnchoredJoint2D")
        .TORVO_RT_METHOD(AnchoredJoint2D, set_connectedAnchor);
    ClassBuilder<HingeJoint2D, AnchoredJoint2D>(image, ns, "HingeJoint2D",
                                                TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(HingeJoint2D, set_useLimits)
        .TORVO_RT_METHOD(HingeJoint2D, set_limits);
    using L = JointAngleLimits2D;
    ClassBuilder<L>(image, ns, "JointAngleLimits2D")
        .TORVO_RT_FIELD(L, m_LowerAngle, FieldAttr::Private)
        .TORVO_RT_FIELD(L, m_UpperAngle, FieldAttr::Private)
        .TORVO_RT_METHOD(L, set_min)
        .TORVO_RT_METHOD(L, set_max);
    using H = RaycastHit2D;
    // The fields are listed in the order the struct declares them, the order the native record
    // shares. A field added to the struct needs its line here as well as a new size in the
    // static_assert.
    ClassBuilder<H>(image, ns, "RaycastHit2D")
        .TORVO_RT_FIELD(H, m_Centroid, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Point, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Distance, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Fraction, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Collider, FieldAttr::Private)
        .TORVO_RT_METHOD(H, get_point)
        .TORVO_RT_METHOD(H, get_normal)
        .TORVO_RT_METHOD(H, get_fraction)
        .TORVO_RT_METHOD(H, get_collider)
        .TORVO_RT_METHOD(H, get_rigidbody)
        .TORVO_RT_METHOD(H, get_transform)
        .TORVO_RT_METHOD(H, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(H, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);
    using P = ContactPoint2D;
    ClassBuilder<P>(image, ns, "ContactPoint2D")
        .TORVO_RT_FIELD(P, m_Point, FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_Collider, FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_OtherCollider, FieldAttr::Private)
        .TORVO_RT_METHOD(P, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(P, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);
    using C = Collision2D;
    ClassBuilder<C>(image, ns, "Collision2D", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(C, m_Rigidbody, FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_Collider, FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_Contacts, FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_RelativeVelocity, FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_Enabled, FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_enabled)
        .TORVO_RT_METHOD(C, get_rigidbody)
        .TORVO_RT_METHOD(C, get_collider)
        .TORVO_RT_METHOD(C, get_contacts)
        .TORVO_RT_METHOD(C, get_relativeVelocity)
        .TORVO_RT_METHOD(C, get_transform)
        .TORVO_RT_METHOD(C, get_gameObject)
        .TORVO_RT_METHOD(C, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(C, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);

    using P2 = Physics2D;
    using V2 = Vector2;
    // The signature casts are needed because IgnoreCollision, Raycast and CircleCast are each
    // overloaded, and the address of an overloaded function is ambiguous without a target type.
    // The Internal_ forms are marked private, so scripts see the versions that return a hit.
    ClassBuilder<P2>(image, ns, "Physics2D", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(P2, s_BodyList, FieldAttr::Private)
        .staticConstructor(&P2::StaticCtor)
        .TORVO_RT_OVERLOAD(P2, IgnoreCollision, (void (*)(Collider2D*, Collider2D*, bool)), S)
        .TORVO_RT_OVERLOAD(P2, IgnoreCollision, (void (*)(Collider2D*, Collider2D*)), S)
        .TORVO_RT_METHOD(P2, Internal_Raycast, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(P2, Raycast, (RaycastHit2D (*)(V2, V2, float, int32_t, float, float)),
                                                                                                   S)
        .TORVO_RT_OVERLOAD(P2, Raycast, (RaycastHit2D (*)(V2, V2, float, int32_t)), S)
        .TORVO_RT_METHOD(P2, Internal_CircleCast, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(P2, CircleCast, (RaycastHit2D (*)(V2, float, V2, float, int32_t, float, float)), S)
        .TORVO_RT_OVERLOAD(P2, CircleCast, (RaycastHit2D (*)(V2, float, V2, float, int32_t)),
                                                                                               S)
        .TORVO_RT_METHOD(P2, GetRayIntersectionAll, S);
}
} // namespace TorvoEngine
