// The script faces of the 3D colliders, and the records the physics bridge fills for scripts: the
// Collision of a collision message (its fields after the object header, in this order), its
// ContactPoint values and the ControllerColliderHit. Collider members are one internal call each; the
// records' accessors are script code, and only ContactPoint reaches back, to turn an instance ID into
// its collider.
#pragma once

#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/physics/Rigidbody.h"

namespace TorvoEngine
{
// Only the type of Collider.sharedMaterial here.
struct PhysicMaterial : Object
{
};

struct Collider : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    Rigidbody* get_attachedRigidbody();
    bool get_isTrigger();
    void set_isTrigger(bool value);
    void set_sharedMaterial(PhysicMaterial* value);
    Bounds get_bounds();
};

struct BoxCollider : Collider
{
    Vector3 get_center();
    void set_center(Vector3 value);
    Vector3 get_size();
    void set_size(Vector3 value);
};

struct SphereCollider : Collider
{
    Vector3 get_center();
    void set_center(Vector3 value);
    float get_radius();
    void set_radius(float value);
};

struct CapsuleCollider : Collider
{
    Vector3 get_center();
    void set_center(Vector3 value);
    float get_radius();
    void set_radius(float value);
    float get_height();
    void set_height(float value);
    int32_t get_direction(); // axis index
    void set_direction(int32_t value);
};

struct Mesh;

struct MeshCollider : Collider
{
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* value);
};

struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal; // as the receiving collider sees it
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    // The collider of m_OtherColliderInstanceID, asked of the engine each time; null when none lives.
    Collider* GetSecondCollider() const;
    static Collider* ColliderFromInstanceId(int32_t instanceID);
};
static_assert(sizeof(ContactPoint) == 36);

struct Collision : rt::Object
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    rt::Array<ContactPoint>* m_Contacts;

    void Ctor() {}
    Vector3 get_impulse() { return m_Impulse; }
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Vector3 get_impactForceTotal() { return m_RelativeVelocity; }
    Vector3 get_frictionForceTotal() { return Vector3{0, 0, 0}; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    rt::Array<ContactPoint>* get_contacts() { return m_Contacts; }
    // Walks m_Contacts in order, each contact boxed.
    rt::IEnumerator* GetEnumerator();
    // The other side's rigid body while it lives, else its collider.
    Component* get_other();
    Transform* get_transform();
    GameObject* get_gameObject();
    // A record holding references cannot be copied into native memory: both directions raise.
    static void MarshalToNative(Collision*)
    {
        rt::RaiseReferenceFieldMarshalException("Collision", "m_Rigidbody");
    }
    static void MarshalFromNative(Collision*)
    {
        rt::RaiseReferenceFieldMarshalException("Collision", "m_Rigidbody");
    }
};

struct ControllerColliderHit : rt::Object
{
    Component* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;

    void Ctor() {}
    Component* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Rigidbody* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    bool get_push() { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }
    static void MarshalToNative(ControllerColliderHit*)
    {
        rt::RaiseReferenceFieldMarshalException("ControllerColliderHit", "m_Controller");
    }
    static void MarshalFromNative(ControllerColliderHit*)
    {
        rt::RaiseReferenceFieldMarshalException("ControllerColliderHit", "m_Controller");
    }
};

void RegisterColliderClasses(rt::Image* image);
} // namespace TorvoEngine
