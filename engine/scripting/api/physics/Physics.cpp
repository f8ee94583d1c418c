/*
 * Answers scene queries for scripts and describes the query types to the runtime. The shorter
 * overloads in the header fill in defaults and arrive at the bodies here, which pass vectors and
 * the hit record by address and scalars by value to one internal call. A successful single-hit
 * query fills the caller's RaycastHit, whose body and transform are then looked up on demand from
 * the collider it holds. No state is kept between queries. The registration function exposes the
 * overloads to scripts and marks the shared Internal_ bodies private.
 */
#include "engine/scripting/api/physics/Physics.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/PhysicsCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;
using physicscall::BoolWord;

// --- RaycastHit --------------------------------------------------------------------------------------

Rigidbody* RaycastHit::get_rigidbody() const
{
    // The test uses Object's own inequality operator, so Object's rule for equality with null
    // decides, not a bare pointer comparison. A collider without a body passes the test and yields
    // whatever get_attachedRigidbody returns for it.
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}
Transform* RaycastHit::get_transform() const
{
    // The body takes precedence over the collider. For a child collider that belongs to a body on
    // its parent, the result is the parent's transform, not the child's.
    Rigidbody* body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    // Reached when there is no body. The collider is tested again because get_rigidbody gives null
    // both for a missing collider and for one without a body.
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

// --- LayerMask ---------------------------------------------------------------------------------------

int32_t LayerMask::NameToLayer(rt::String* layerName)
{
    // The result is an index, not a mask. Layer 5 has to be turned into 1 << 5 = 32 before a query
    // can use it; passing 5 itself would select layers 0 and 2. Test for -1 before shifting.
    return Call<Id::LayerMask_NameToLayer>(layerName);
}

// --- Physics -----------------------------------------------------------------------------------------

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                               int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // hit is the caller's own record, written in place. It is not cleared beforehand, so read it
    // after a true result only. The addresses of origin and direction point at parameters and are
    // valid just for the duration of the call.
    return Call<Id::Physics_INTERNAL_CALL_Internal_Raycast>(&origin, &direction, &hit, maxDistance, layerMask,
                                                            queryTriggerInteraction) != 0;
}
rt::Array<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                           int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // The array comes straight from the call. Nothing here sorts it, so do not take the first
    // element for the nearest hit.
    return Call<Id::Physics_INTERNAL_CALL_RaycastAll>(&origin, &direction, maxDistance, layerMask,
                                                      queryTriggerInteraction);
}
bool Physics::Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                   RaycastHit& hit, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction)
{
    // point1 and point2 are the two ends of the capsule's axis. The radius stays a plain float
    // between the pointers, and the argument order is part of the call's contract.
    return Call<Id::Physics_INTERNAL_CALL_Internal_CapsuleCast>(&point1, &point2, radius, &direction, &hit,
                                                                maxDistance, layerMask,
                                                                queryTriggerInteraction) != 0;
}
rt::Array<Collider*>* Physics::OverlapSphere(Vector3 position, float radius)
{
    // The mask is fixed to all layers, so layer 2, which the default ray mask leaves out, is
    // included here.
    return Call<Id::Physics_INTERNAL_CALL_OverlapSphere>(&position, radius, kAllLayers,
                                                         QueryTriggerInteraction::UseGlobal);
}
bool Physics::CheckSphere(Vector3 position, float radius, int32_t layerMask)
{
    // The caller chooses the layers, but the trigger rule is fixed to UseGlobal. Use OverlapSphere
    // when the colliders themselves are needed.
    return Call<Id::Physics_INTERNAL_CALL_CheckSphere>(&position, radius, layerMask,
                                                       QueryTriggerInteraction::UseGlobal) != 0;
}
void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore)
{
    // One call serves both directions: true asks for the pair to be ignored, false for it to
    // collide again.
    Call<Id::Physics_IgnoreCollision>(collider1, collider2, BoolWord(ignore));
}

// --- registration ------------------------------------------------------------------------------------

void RegisterPhysicsQueryClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    // Shared flags for the public static members; private ones spell out their own.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using Q = QueryTriggerInteraction;
    ClassBuilder<Q>(image, ns, "QueryTriggerInteraction")
        .value("UseGlobal", Q::UseGlobal)
        .value("Ignore", Q::Ignore)
        .value("Collide", Q::Collide);

    using L = LayerMask;
    // op_Implicit exists twice under one name. The function pointer cast selects the overload,
    // from mask to int first and then from int to mask.
    ClassBuilder<L>(image, ns, "LayerMask")
        .TORVO_RT_FIELD(L, m_Mask, FieldAttr::Private)
        .TORVO_RT_METHOD(L, get_value)
        .TORVO_RT_OVERLOAD(L, op_Implicit, (int32_t (*)(L)), S)
        .TORVO_RT_OVERLOAD(L, op_Implicit, (L (*)(int32_t)), S)
        .TORVO_RT_METHOD(L, NameToLayer, S);

    using H = RaycastHit;
    // The fields are public in C++ but registered as private, so scripts go through the getters.
    // m_FaceID and m_UV are registered although no getter is bound for them.
    ClassBuilder<H>(image, ns, "RaycastHit")
        .TORVO_RT_FIELD(H, m_Point, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_FaceID, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Distance, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_UV, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Collider, FieldAttr::Private)
        .TORVO_RT_METHOD(H, get_point)
        .TORVO_RT_METHOD(H, get_normal)
        .TORVO_RT_METHOD(H, get_distance)
        .TORVO_RT_METHOD(H, get_collider)
        .TORVO_RT_METHOD(H, get_rigidbody)
        .TORVO_RT_METHOD(H, get_transform)
        .TORVO_RT_METHOD(H, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(H, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);

    using P = Physics;
    using Hit = RaycastHit&;
    using QTI = QueryTriggerInteraction;
    // The signature in each cast has to match a header overload exactly, including the reference
    // on the hit, or the address cannot be resolved. An overload added to the header needs its own
    // line here.
    ClassBuilder<P>(image, ns, "Physics", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(P, Internal_Raycast, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Vector3, Vector3, Hit, float, int32_t, QTI)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Vector3, Vector3, Hit, float, int32_t)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Vector3, Vector3, Hit, float)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Vector3, Vector3, Hit)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Ray, Hit, float, int32_t, QTI)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Ray, Hit, float, int32_t)), S)
        .TORVO_RT_OVERLOAD(P, Raycast, (bool (*)(Ray, Hit)), S)
        .TORVO_RT_OVERLOAD(P, RaycastAll, (Array<RaycastHit>* (*)(Vector3, Vector3, float, int32_t, QTI)), S)
        .TORVO_RT_OVERLOAD(P, RaycastAll, (Array<RaycastHit>* (*)(Ray, float, int32_t, QTI)),
                                                                                               S)
        .TORVO_RT_OVERLOAD(P, RaycastAll, (Array<RaycastHit>* (*)(Ray, float, int32_t)), S)
        .TORVO_RT_METHOD(P, Internal_CapsuleCast, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_OVERLOAD(P, SphereCast, (bool (*)(Vector3, float, Vector3, Hit, float, int32_t, QTI)), S)
        .TORVO_RT_OVERLOAD(P, SphereCast, (bool (*)(Vector3, float, Vector3, Hit, float, int32_t)), S)
        .TORVO_RT_METHOD(P, OverlapSphere, S)
        .TORVO_RT_METHOD(P, CheckSphere, S)
        .TORVO_RT_OVERLOAD(P, IgnoreCollision, (void (*)(Collider*, Collider*, bool)), S)
        .TORVO_RT_OVERLOAD(P, IgnoreCollision, (void (*)(Collider*, Collider*)), S);
}
} // namespace TorvoEngine
