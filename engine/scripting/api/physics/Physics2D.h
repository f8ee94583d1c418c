// The script faces of the 2D physics bridge: the 2D colliders and joints, the hinge limits record, and
// the records the bridge fills for scripts (the query hit, the collision and its contact points). The
// layouts match the native records field for field, so the bridge fills them in place.
#pragma once

#include <limits>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Collider2D : Component
{
    void set_isTrigger(bool value);
    void set_offset(Vector2 value);
    Rigidbody2D* get_attachedRigidbody();
};
struct BoxCollider2D : Collider2D
{
    void set_size(Vector2 value);
};
struct CircleCollider2D : Collider2D
{
    void set_radius(float value);
};
struct PolygonCollider2D : Collider2D
{
    void SetPath(int32_t index, rt::Array<Vector2>* points);
};

// The hinge's angle range in degrees, passed by address.
struct JointAngleLimits2D
{
    float m_LowerAngle;
    float m_UpperAngle;

    void set_min(float value) { m_LowerAngle = value; }
    void set_max(float value) { m_UpperAngle = value; }
};
static_assert(sizeof(JointAngleLimits2D) == 8);

struct Joint2D : Behaviour
{
    Rigidbody2D* get_connectedBody();
    void set_connectedBody(Rigidbody2D* value);
};
struct AnchoredJoint2D : Joint2D
{
    void set_connectedAnchor(Vector2 value);
};
struct HingeJoint2D : AnchoredJoint2D
{
    void set_useLimits(bool value);
    // The bridge clamps the angles and switches the limits on.
    void set_limits(JointAngleLimits2D value);
};

// One hit of a 2D query; m_Collider is null when nothing was hit.
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Collider2D* get_collider() const { return m_Collider; }
    // The collider's attached body while the collider lives, else null.
    Rigidbody2D* get_rigidbody() const;
    // The body's transform while it lives, else the collider's, else null.
    Transform* get_transform() const;
    // The record holds a reference, so it cannot be copied into native memory: both directions raise.
    static void MarshalToNative(RaycastHit2D&) { rt::RaiseReferenceFieldMarshalException("RaycastHit2D", "m_Collider"); }
    static void MarshalFromNative(RaycastHit2D&) { rt::RaiseReferenceFieldMarshalException("RaycastHit2D", "m_Collider"); }
};
static_assert(sizeof(RaycastHit2D) == 40);

// A contact point as the receiving side sees it: m_Collider is the other side's collider,
// m_OtherCollider the receiver's own.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;
    // The record holds references, so it cannot be copied into native memory: both directions raise.
    static void MarshalToNative(ContactPoint2D&)
    {
        rt::RaiseReferenceFieldMarshalException("ContactPoint2D", "m_Collider");
    }
    static void MarshalFromNative(ContactPoint2D&)
    {
        rt::RaiseReferenceFieldMarshalException("ContactPoint2D", "m_Collider");
    }
};

// The argument of the 2D collision messages, from the receiving side's point of view.
struct Collision2D : rt::Object
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    rt::Array<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    void Ctor() {}
    // A record holding references cannot be copied into native memory: both directions raise.
    static void MarshalToNative(Collision2D*)
    {
        rt::RaiseReferenceFieldMarshalException("Collision2D", "m_Rigidbody");
    }
    static void MarshalFromNative(Collision2D*)
    {
        rt::RaiseReferenceFieldMarshalException("Collision2D", "m_Rigidbody");
    }
    bool get_enabled() { return m_Enabled; }
    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    rt::Array<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    // Of the other side's body while it lives, else of its collider.
    Transform* get_transform();
    GameObject* get_gameObject();
};

// The static 2D scene questions (ray, circle cast, every hit along a 3D ray) and ignored collider
// pairs. The short overloads search every depth; a cast that hits nothing returns a record whose
// collider is null.
struct Physics2D : rt::Object
{
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // An empty list made by the class's static constructor, which every member below makes sure has
    // run; nothing reads it yet.
    static inline rt::List<Rigidbody2D*>* s_BodyList = nullptr;
    static void StaticCtor();

    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore);
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2)
    {
        IgnoreCollision(collider1, collider2, true);
    }
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D& hit);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                float minDepth, float maxDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
    {
        return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
    }
    static void Internal_CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                    int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D& hit);
    static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                   int32_t layerMask, float minDepth, float maxDepth);
    static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                   int32_t layerMask)
    {
        return CircleCast(origin, radius, direction, distance, layerMask, -kInfinity, kInfinity);
    }
    static rt::Array<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
};

void RegisterPhysics2DClasses(rt::Image* image);
} // namespace TorvoEngine
