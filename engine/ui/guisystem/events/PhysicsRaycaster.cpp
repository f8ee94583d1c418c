/*
 * Turns a pointer position into a camera ray and reports the 3D or 2D colliders it meets as
 * raycast results. Both raycasters share PointerRay and the layer mask, and add nothing when there
 * is no camera or the query returns no array. The 3D version sorts its hits by distance before
 * appending them; the 2D version keeps the query's order and adds sorting data from a sprite
 * renderer where there is one. Results are appended to the caller's list, which may already hold
 * hits from elsewhere.
 */
#include "engine/ui/guisystem/events/PhysicsRaycaster.h"

#include <algorithm>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// The comparison must stay strict, as std::stable_sort requires. Hits at equal distance keep the
// order the query gave them.
bool NearerFirst(const TE::RaycastHit& a, const TE::RaycastHit& b)
{
    return a.m_Distance < b.m_Distance;
}
} // namespace

TE::Camera* PhysicsRaycaster::HitCameraOverride()
{
    // A destroyed camera fails Exists too, so it is looked up again. The main camera is a fallback
    // that is not cached, so a later change of main camera is picked up on the next call. It may
    // be missing as well, which is why callers test the result.
    if (!Exists(cachedCamera))
        cachedCamera = GetComponent<TE::Camera>();
    return Exists(cachedCamera) ? cachedCamera : TE::Camera::get_main();
}

int32_t PhysicsRaycaster::get_cameraDepth()
{
    TE::Camera* camera = get_hitCamera();
    // The cast drops the fraction toward zero, so depths 1.2 and 1.9 both give 1.
    return Exists(camera) ? static_cast<int32_t>(camera->get_depth()) : kNoCameraDepth;
}

int32_t PhysicsRaycaster::get_effectiveMask()
{
    TE::Camera* camera = get_hitCamera();
    // A layer must be both drawn by the camera and chosen in eventMask: a culling mask of 0111 and
    // an event mask of 0101 leave 0101. Without a camera, -1 has all bits set and so means every
    // layer.
    return Exists(camera) ? (camera->get_cullingMask() & eventMask) : -1;
}

// The outputs are usable only when this returns true; on false the ray and length are left
// untouched. The length is the distance between the clip planes, so near 0.3 and far 1000 give
// 999.7.
bool PhysicsRaycaster::PointerRay(PointerEventRecord* record, TE::Camera** camera, TE::Ray* ray, float* length)
{
    *camera = get_hitCamera();
    if (!Exists(*camera))
        return false;
    *ray = (*camera)->ScreenPointToRay(TE::Vector3{record->pointerPosition.x, record->pointerPosition.y, 0.0f});
    *length = (*camera)->get_farClipPlane() - (*camera)->get_nearClipPlane();
    return true;
}

void PhysicsRaycaster::RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* hits)
{
    TE::Camera* camera = nullptr;
    TE::Ray ray{};
    float length = 0.0f;
    if (!PointerRay(record, &camera, &ray, &length))
        return;
    rt::Array<TE::RaycastHit>* found = TE::Physics::RaycastAll(ray, length, get_effectiveMask());
    if (found == nullptr)
        return;
    TE::RaycastHit* first = found->Data();
    const int32_t count = found->Length();
    // Sorting happens in place in the returned array, before the loop assigns indexes, so that
    // hitIndex rises with distance.
    if (count > 1)
        std::stable_sort(first, first + count, NearerFirst);
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::RaycastHit& hit = first[i];
        RaycastResult r{};
        r.m_GameObject = hit.m_Collider->get_gameObject();
        r.raycaster = this;
        r.hitDistance = hit.m_Distance;
        // The index continues from what the list already holds: with three results present, the
        // first hit gets 3 and the next 4. It has to be read before Add.
        r.hitIndex = static_cast<float>(hits->get_Count());
        r.hitPoint = hit.m_Point;
        r.hitNormal = hit.m_Normal;
        r.screenPoint = record->pointerPosition;
        hits->Add(r);
    }
}

void Physics2DRaycaster::RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* hits)
{
    TE::Camera* camera = nullptr;
    TE::Ray ray{};
    float length = 0.0f;
    if (!PointerRay(record, &camera, &ray, &length))
        return;
    rt::Array<TE::RaycastHit2D>* found = TE::Physics2D::GetRayIntersectionAll(ray, length, get_effectiveMask());
    if (found == nullptr)
        return;
    const TE::Vector3 cameraPosition = camera->get_transform()->get_position();
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        const TE::RaycastHit2D& hit = found->Data()[i];
        TE::GameObject* go = hit.m_Collider->get_gameObject();
        // Any renderer with a sorting layer and order would do; the 2D physics objects draw as sprites.
        TE::SpriteRenderer* renderer = go->GetComponent<TE::SpriteRenderer>();
        const TE::Vector3 objectPosition = go->get_transform()->get_position();
        RaycastResult r{};
        r.m_GameObject = go;
        r.raycaster = this;
        // Distance runs from the camera to the object's own position, not to the contact point, so
        // several colliders on one object report the same value. A camera at (0, 0, -10) and an
        // object at (3, 0, -6) differ by (3, 0, 4), which gives 5.
        r.hitDistance = TE::Vector3::Magnitude(TE::Vector3{objectPosition.x - cameraPosition.x,
                                                           objectPosition.y - cameraPosition.y,
                                                           objectPosition.z - cameraPosition.z});
        r.hitIndex = static_cast<float>(hits->get_Count());
        // An object without a sprite renderer is still reported; its layer and order keep the
        // values from the initialization of r.
        if (Exists(renderer))
        {
            r.sortLayerId = renderer->get_sortingLayerID();
            r.sortOrder = renderer->get_sortingOrder();
        }
        // 2D contacts carry no depth, so z is filled with 0 rather than with the object's z.
        r.hitPoint = TE::Vector3{hit.m_Point.x, hit.m_Point.y, 0.0f};
        r.hitNormal = TE::Vector3{hit.m_Normal.x, hit.m_Normal.y, 0.0f};
        r.screenPoint = record->pointerPosition;
        hits->Add(r);
    }
}

void RegisterPhysicsRaycasterClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using P = PhysicsRaycaster;
    ClassBuilder<P, Raycaster>(image, kNamespace, "PhysicsRaycaster", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(P::kComponentMenu)); }))
        .TORVO_RT_FIELD(P, cachedCamera, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, eventMask, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .constructor<&P::Ctor>(MethodAttr::Family)
        .method<&P::HitCameraOverride>("get_hitCamera", V)
        .TORVO_RT_METHOD(P, get_cameraDepth, V)
        .TORVO_RT_METHOD(P, get_effectiveMask)
        .TORVO_RT_METHOD(P, get_eventMask)
        .TORVO_RT_METHOD(P, set_eventMask)
        .method<&P::RaycastOverride>("Raycast", V);
    using Q = Physics2DRaycaster;
    // Only the constructor and Raycast are registered here; the camera, depth and mask members
    // come from PhysicsRaycaster, so changes to them affect both classes.
    ClassBuilder<Q, PhysicsRaycaster>(image, kNamespace, "Physics2DRaycaster", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(Q::kComponentMenu)); }))
        .constructor<&Q::Ctor>(MethodAttr::Family)
        .method<&Q::RaycastOverride>("Raycast", V);
}
} // namespace guisystem
