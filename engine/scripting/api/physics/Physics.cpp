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
    return Object::op_Inequality(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}
Transform* RaycastHit::get_transform() const
{
    Rigidbody* body = get_rigidbody();
    if (Object::op_Inequality(body, nullptr))
        return body->get_transform();
    if (Object::op_Inequality(m_Collider, nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

// --- LayerMask ---------------------------------------------------------------------------------------

int32_t LayerMask::NameToLayer(rt::String* layerName)
{
    return Call<Id::LayerMask_NameToLayer>(layerName);
}

// --- Physics -----------------------------------------------------------------------------------------

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                               int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Call<Id::Physics_INTERNAL_CALL_Internal_Raycast>(&origin, &direction, &hit, maxDistance, layerMask,
                                                            queryTriggerInteraction) != 0;
}
rt::Array<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                           int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Call<Id::Physics_INTERNAL_CALL_RaycastAll>(&origin, &direction, maxDistance, layerMask,
                                                      queryTriggerInteraction);
}
bool Physics::Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                   RaycastHit& hit, float maxDistance, int32_t layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction)
{
    return Call<Id::Physics_INTERNAL_CALL_Internal_CapsuleCast>(&point1, &point2, radius, &direction, &hit,
                                                                maxDistance, layerMask,
                                                                queryTriggerInteraction) != 0;
}
rt::Array<Collider*>* Physics::OverlapSphere(Vector3 position, float radius)
{
    return Call<Id::Physics_INTERNAL_CALL_OverlapSphere>(&position, radius, kAllLayers,
                                                         QueryTriggerInteraction::UseGlobal);
}
bool Physics::CheckSphere(Vector3 position, float radius, int32_t layerMask)
{
    return Call<Id::Physics_INTERNAL_CALL_CheckSphere>(&position, radius, layerMask,
                                                       QueryTriggerInteraction::UseGlobal) != 0;
}
void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore)
{
    Call<Id::Physics_IgnoreCollision>(collider1, collider2, BoolWord(ignore));
}

// --- registration ------------------------------------------------------------------------------------

void RegisterPhysicsQueryClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    using Q = QueryTriggerInteraction;
    ClassBuilder<Q>(image, ns, "QueryTriggerInteraction")
        .value("UseGlobal", Q::UseGlobal)
        .value("Ignore", Q::Ignore)
        .value("Collide", Q::Collide);

    using L = LayerMask;
    ClassBuilder<L>(image, ns, "LayerMask")
        .field("m_Mask", &L::m_Mask, FieldAttr::Private)
        .method<&L::get_value>("get_value")
        .method<static_cast<int32_t (*)(L)>(&L::op_Implicit)>("op_Implicit", S)
        .method<static_cast<L (*)(int32_t)>(&L::op_Implicit)>("op_Implicit", S)
        .method<&L::NameToLayer>("NameToLayer", S);

    using H = RaycastHit;
    ClassBuilder<H>(image, ns, "RaycastHit")
        .field("m_Point", &H::m_Point, FieldAttr::Private)
        .field("m_Normal", &H::m_Normal, FieldAttr::Private)
        .field("m_FaceID", &H::m_FaceID, FieldAttr::Private)
        .field("m_Distance", &H::m_Distance, FieldAttr::Private)
        .field("m_UV", &H::m_UV, FieldAttr::Private)
        .field("m_Collider", &H::m_Collider, FieldAttr::Private)
        .method<&H::get_point>("get_point")
        .method<&H::get_normal>("get_normal")
        .method<&H::get_distance>("get_distance")
        .method<&H::get_collider>("get_collider")
        .method<&H::get_rigidbody>("get_rigidbody")
        .method<&H::get_transform>("get_transform")
        .method<&H::MarshalToNative>("MarshalToNative", MethodAttr::Private | MethodAttr::Static)
        .method<&H::MarshalFromNative>("MarshalFromNative", MethodAttr::Private | MethodAttr::Static);

    using P = Physics;
    using Hit = RaycastHit&;
    using QTI = QueryTriggerInteraction;
    ClassBuilder<P>(image, ns, "Physics", TypeAttr::Public | TypeAttr::Sealed)
        .method<&P::Internal_Raycast>("Internal_Raycast", MethodAttr::Private | MethodAttr::Static)
        .method<static_cast<bool (*)(Vector3, Vector3, Hit, float, int32_t, QTI)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Vector3, Vector3, Hit, float, int32_t)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Vector3, Vector3, Hit, float)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Vector3, Vector3, Hit)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Ray, Hit, float, int32_t, QTI)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Ray, Hit, float, int32_t)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<bool (*)(Ray, Hit)>(&P::Raycast)>("Raycast", S)
        .method<static_cast<Array<RaycastHit>* (*)(Vector3, Vector3, float, int32_t, QTI)>(&P::RaycastAll)>(
            "RaycastAll", S)
        .method<static_cast<Array<RaycastHit>* (*)(Ray, float, int32_t, QTI)>(&P::RaycastAll)>("RaycastAll",
                                                                                               S)
        .method<static_cast<Array<RaycastHit>* (*)(Ray, float, int32_t)>(&P::RaycastAll)>("RaycastAll", S)
        .method<&P::Internal_CapsuleCast>("Internal_CapsuleCast", MethodAttr::Private | MethodAttr::Static)
        .method<static_cast<bool (*)(Vector3, float, Vector3, Hit, float, int32_t, QTI)>(&P::SphereCast)>(
            "SphereCast", S)
        .method<static_cast<bool (*)(Vector3, float, Vector3, Hit, float, int32_t)>(&P::SphereCast)>(
            "SphereCast", S)
        .method<&P::OverlapSphere>("OverlapSphere", S)
        .method<&P::CheckSphere>("CheckSphere", S)
        .method<static_cast<void (*)(Collider*, Collider*, bool)>(&P::IgnoreCollision)>("IgnoreCollision", S)
        .method<static_cast<void (*)(Collider*, Collider*)>(&P::IgnoreCollision)>("IgnoreCollision", S);
}
} // namespace TorvoEngine
