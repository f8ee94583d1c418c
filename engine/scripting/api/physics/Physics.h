// TorvoEngine.Physics, the static 3D scene questions (rays, capsule and sphere casts, sphere overlaps)
// and ignored collider pairs, TorvoEngine.RaycastHit, the hit record the native query fills in place,
// and TorvoEngine.LayerMask, the layer mask the queries take. The short overloads fill fixed defaults
// and end in one of the few bound bodies.
#pragma once

#include <limits>

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/QueryTriggerInteraction.h"

namespace TorvoEngine
{
// A plain value record: copying it copies the collider pointer, not the collider. The order of the
// fields is a layout shared with the native query, so do not reorder or remove one, even one
// without a getter.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID; // triangle of a mesh collider's hit, -1 for other shapes
    float m_Distance;
    Vector2 m_UV;
    // The one reference in the record, and the source of both get_rigidbody and get_transform.
    Collider* m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider; }
    // Looked up from the collider at each call, not stored at the time of the hit, so the answer
    // can change if the collider's body does.
    Rigidbody* get_rigidbody() const;
    Transform* get_transform() const;
    // The record holds a reference, so it cannot be copied into native memory: both directions raise.
    static void MarshalToNative(RaycastHit&) { rt::RaiseReferenceFieldMarshalException("RaycastHit", "m_Collider"); }
    static void MarshalFromNative(RaycastHit&) { rt::RaiseReferenceFieldMarshalException("RaycastHit", "m_Collider"); }
};
// With 64-bit pointers the sum is 12 + 12 + 4 + 4 + 8 + 8 = 48, which leaves no padding and puts
// m_Collider at offset 40.
static_assert(sizeof(RaycastHit) == 48);

// One 32-bit mask; bit n selects layer n. It converts to and from an int unchanged.
struct LayerMask
{
    // Signed, so selecting layer 31 makes the number negative. Test a layer with mask & (1 << n)
    // against zero, not with a greater-than comparison.
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t mask) { return LayerMask{mask}; }
    // The index of the layer with that name, -1 when no layer has it.
    static int32_t NameToLayer(rt::String* layerName);
};
static_assert(sizeof(LayerMask) == 4);

struct Physics : rt::Object
{
    // The distance used when the caller gives none: the cast has no length limit.
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // In two's complement -5 is ~4, and 4 is 1 << 2, so bit 2 is the one clear bit.
    static constexpr int32_t kDefaultRaycastLayers = -5; // every layer but 2
    // All 32 bits are set, bit 2 included.
    static constexpr int32_t kAllLayers = -1;

    // The single-hit Raycast overloads all end here, so a change to how a ray is sent belongs in
    // this body.
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                                 int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                        int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
    {
        return Internal_Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggerInteraction);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                        int32_t layerMask)
    {
        return Internal_Raycast(origin, direction, hit, maxDistance, layerMask,
                                QueryTriggerInteraction::UseGlobal);
    }
    // The fourth argument is a distance, not a mask. An integer such as 1 << 8 converts silently
    // to a distance of 256 and the default layers are used; to pass a mask, give the distance as
    // well.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance)
    {
        return Raycast(origin, direction, hit, maxDistance, kDefaultRaycastLayers);
    }
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit)
    {
        return Raycast(origin, direction, hit, kInfinity, kDefaultRaycastLayers);
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction)
    {
        // The ray is split into origin and direction as stored; the direction is not normalized
        // here.
        return Internal_Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, layerMask,
                                queryTriggerInteraction);
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    static bool Raycast(Ray ray, RaycastHit& hit)
    {
        // Goes through two more overloads: the next one adds UseGlobal, the one after it unpacks
        // the ray.
        return Raycast(ray, hit, kInfinity, kDefaultRaycastLayers);
    }

    // Returns the hits as a runtime array instead of filling a caller's record, so there is no
    // bool to test.
    static rt::Array<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                             int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction);
    static rt::Array<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
    }
    static rt::Array<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }

    static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                     RaycastHit& hit, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction queryTriggerInteraction);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction queryTriggerInteraction)
    {
        // A sphere is a capsule whose two ends coincide. Passing origin twice gives an axis of
        // length zero, leaving just the radius, so no separate sphere call is needed.
        return Internal_CapsuleCast(origin, origin, radius, direction, hit, maxDistance, layerMask,
                                    queryTriggerInteraction);
    }
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance, int32_t layerMask)
    {
        // Fills in the trigger rule alone; distance and layers have no defaults for sphere casts.
        return SphereCast(origin, radius, direction, hit, maxDistance, layerMask,
                          QueryTriggerInteraction::UseGlobal);
    }

    // Takes no mask, so a caller interested in certain layers filters the returned colliders.
    static rt::Array<Collider*>* OverlapSphere(Vector3 position, float radius);
    static bool CheckSphere(Vector3 position, float radius, int32_t layerMask);
    static void IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore);
    static void IgnoreCollision(Collider* collider1, Collider* collider2)
    {
        // The two-argument form means ignore. Restoring the pair needs the longer form with false.
        IgnoreCollision(collider1, collider2, true);
    }
};

// Also registers QueryTriggerInteraction, which is declared in its own header.
void RegisterPhysicsQueryClasses(rt::Image* image);
} // namespace TorvoEngine
