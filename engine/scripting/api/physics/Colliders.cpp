#include "engine/scripting/api/physics/Colliders.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/PhysicsCalls.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;
using physicscall::BoolWord;
using physicscall::Read;
using physicscall::Write;

namespace
{
// A reference that must be there: a null one raises the null-reference exception.
template <class T> T* Required(T* reference)
{
    if (reference == nullptr) [[unlikely]]
        rt::RaiseNullReferenceException();
    return reference;
}
// The rigid body while it lives (object equality: a destroyed body counts as null), else the collider.
Component* BodyOrCollider(Rigidbody* body, Collider* collider)
{
    if (Object::op_Inequality(body, nullptr))
        return body;
    return collider;
}

// The walk of a collision's contacts: the array is fixed, so its version never changes.
int32_t ContactsVersion(rt::Object*)
{
    return 0;
}
bool NextContact(rt::Object* collision, int32_t* position, rt::Object** current)
{
    rt::Array<ContactPoint>* contacts = static_cast<Collision*>(collision)->m_Contacts;
    const int32_t count = contacts != nullptr ? contacts->Length() : 0;
    if (*position + 1 >= count)
    {
        *position = count;
        return false;
    }
    ++*position;
    *current = rt::detail::BoxElement(contacts->Data()[*position]);
    return true;
}
} // namespace

// --- Collider and its subclasses ---------------------------------------------------------------------

bool Collider::get_enabled()
{
    return Call<Id::Collider_get_enabled>(this) != 0;
}
void Collider::set_enabled(bool value)
{
    Call<Id::Collider_set_enabled>(this, BoolWord(value));
}
Rigidbody* Collider::get_attachedRigidbody()
{
    return Call<Id::Collider_get_attachedRigidbody>(this);
}
bool Collider::get_isTrigger()
{
    return Call<Id::Collider_get_isTrigger>(this) != 0;
}
void Collider::set_isTrigger(bool value)
{
    Call<Id::Collider_set_isTrigger>(this, BoolWord(value));
}
void Collider::set_sharedMaterial(PhysicMaterial* value)
{
    Call<Id::Collider_set_sharedMaterial>(this, value);
}
Bounds Collider::get_bounds()
{
    return Read<Id::Collider_INTERNAL_get_bounds, Bounds>(this);
}

Vector3 BoxCollider::get_center()
{
    return Read<Id::BoxCollider_INTERNAL_get_center, Vector3>(this);
}
void BoxCollider::set_center(Vector3 value)
{
    Write<Id::BoxCollider_INTERNAL_set_center>(this, value);
}
Vector3 BoxCollider::get_size()
{
    return Read<Id::BoxCollider_INTERNAL_get_size, Vector3>(this);
}
void BoxCollider::set_size(Vector3 value)
{
    Write<Id::BoxCollider_INTERNAL_set_size>(this, value);
}

Vector3 SphereCollider::get_center()
{
    return Read<Id::SphereCollider_INTERNAL_get_center, Vector3>(this);
}
void SphereCollider::set_center(Vector3 value)
{
    Write<Id::SphereCollider_INTERNAL_set_center>(this, value);
}
float SphereCollider::get_radius()
{
    return Call<Id::SphereCollider_get_radius>(this);
}
void SphereCollider::set_radius(float value)
{
    Call<Id::SphereCollider_set_radius>(this, value);
}

Mesh* MeshCollider::get_sharedMesh()
{
    return Call<Id::MeshCollider_get_sharedMesh>(this);
}
void MeshCollider::set_sharedMesh(Mesh* value)
{
    Call<Id::MeshCollider_set_sharedMesh>(this, value);
}

Vector3 CapsuleCollider::get_center()
{
    return Read<Id::CapsuleCollider_INTERNAL_get_center, Vector3>(this);
}
void CapsuleCollider::set_center(Vector3 value)
{
    Write<Id::CapsuleCollider_INTERNAL_set_center>(this, value);
}
float CapsuleCollider::get_radius()
{
    return Call<Id::CapsuleCollider_get_radius>(this);
}
void CapsuleCollider::set_radius(float value)
{
    Call<Id::CapsuleCollider_set_radius>(this, value);
}
float CapsuleCollider::get_height()
{
    return Call<Id::CapsuleCollider_get_height>(this);
}
void CapsuleCollider::set_height(float value)
{
    Call<Id::CapsuleCollider_set_height>(this, value);
}
int32_t CapsuleCollider::get_direction()
{
    return Call<Id::CapsuleCollider_get_direction>(this);
}
void CapsuleCollider::set_direction(int32_t value)
{
    Call<Id::CapsuleCollider_set_direction>(this, value);
}

// --- records -------------------------------------------------------------------------------------------

Collider* ContactPoint::ColliderFromInstanceId(int32_t instanceID)
{
    return Call<Id::ContactPoint_ColliderFromInstanceId>(instanceID);
}
Collider* ContactPoint::GetSecondCollider() const
{
    return ColliderFromInstanceId(m_OtherColliderInstanceID);
}

Component* Collision::get_other()
{
    return BodyOrCollider(m_Rigidbody, m_Collider);
}
Transform* Collision::get_transform()
{
    return Required(BodyOrCollider(m_Rigidbody, m_Collider))->get_transform();
}
rt::IEnumerator* Collision::GetEnumerator()
{
    static const rt::CollectionEnumeratorOps s_ops{&ContactsVersion, &NextContact};
    return rt::NewCollectionEnumerator(this, &s_ops);
}
GameObject* Collision::get_gameObject()
{
    return Required(BodyOrCollider(m_Rigidbody, m_Collider))->get_gameObject();
}

Rigidbody* ControllerColliderHit::get_rigidbody()
{
    return Required(m_Collider)->get_attachedRigidbody();
}
GameObject* ControllerColliderHit::get_gameObject()
{
    return Required(m_Collider)->get_gameObject();
}
Transform* ControllerColliderHit::get_transform()
{
    return Required(m_Collider)->get_transform();
}

// --- registration ------------------------------------------------------------------------------------

void RegisterColliderClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    ClassBuilder<PhysicMaterial, Object>(image, ns, "PhysicMaterial", TypeAttr::Public | TypeAttr::Sealed);

    using C = Collider;
    ClassBuilder<C, Component>(image, ns, "Collider")
        .method<&C::get_enabled>("get_enabled")
        .method<&C::set_enabled>("set_enabled")
        .method<&C::get_attachedRigidbody>("get_attachedRigidbody")
        .method<&C::get_isTrigger>("get_isTrigger")
        .method<&C::set_isTrigger>("set_isTrigger")
        .method<&C::set_sharedMaterial>("set_sharedMaterial")
        .method<&C::get_bounds>("get_bounds");
    using B = BoxCollider;
    ClassBuilder<B, Collider>(image, ns, "BoxCollider", TypeAttr::Public | TypeAttr::Sealed)
        .method<&B::get_center>("get_center")
        .method<&B::set_center>("set_center")
        .method<&B::get_size>("get_size")
        .method<&B::set_size>("set_size");
    using Sp = SphereCollider;
    ClassBuilder<Sp, Collider>(image, ns, "SphereCollider", TypeAttr::Public | TypeAttr::Sealed)
        .method<&Sp::get_center>("get_center")
        .method<&Sp::set_center>("set_center")
        .method<&Sp::get_radius>("get_radius")
        .method<&Sp::set_radius>("set_radius");
    using Ca = CapsuleCollider;
    ClassBuilder<Ca, Collider>(image, ns, "CapsuleCollider", TypeAttr::Public | TypeAttr::Sealed)
        .method<&Ca::get_center>("get_center")
        .method<&Ca::set_center>("set_center")
        .method<&Ca::get_radius>("get_radius")
        .method<&Ca::set_radius>("set_radius")
        .method<&Ca::get_height>("get_height")
        .method<&Ca::set_height>("set_height")
        .method<&Ca::get_direction>("get_direction")
        .method<&Ca::set_direction>("set_direction");
    ClassBuilder<MeshCollider, Collider>(image, ns, "MeshCollider", TypeAttr::Public | TypeAttr::Sealed)
        .method<&MeshCollider::get_sharedMesh>("get_sharedMesh")
        .method<&MeshCollider::set_sharedMesh>("set_sharedMesh");

    using CP = ContactPoint;
    ClassBuilder<CP>(image, ns, "ContactPoint")
        .field("m_Point", &CP::m_Point, FieldAttr::Private)
        .field("m_Normal", &CP::m_Normal, FieldAttr::Private)
        .field("m_ThisColliderInstanceID", &CP::m_ThisColliderInstanceID, FieldAttr::Private)
        .field("m_OtherColliderInstanceID", &CP::m_OtherColliderInstanceID, FieldAttr::Private)
        .field("m_Separation", &CP::m_Separation, FieldAttr::Private)
        .method<&CP::get_point>("get_point")
        .method<&CP::get_normal>("get_normal")
        .method<&CP::GetSecondCollider>("GetSecondCollider")
        .method<&CP::ColliderFromInstanceId>("ColliderFromInstanceId",
                                             MethodAttr::Private | MethodAttr::Static);

    using Co = Collision;
    ClassBuilder<Co>(image, ns, "Collision")
        .field("m_Impulse", &Co::m_Impulse, FieldAttr::Private)
        .field("m_RelativeVelocity", &Co::m_RelativeVelocity, FieldAttr::Private)
        .field("m_Rigidbody", &Co::m_Rigidbody, FieldAttr::Private)
        .field("m_Collider", &Co::m_Collider, FieldAttr::Private)
        .field("m_Contacts", &Co::m_Contacts, FieldAttr::Private)
        .constructor<&Co::Ctor>()
        .method<&Co::get_impulse>("get_impulse")
        .method<&Co::get_relativeVelocity>("get_relativeVelocity")
        .method<&Co::get_impactForceTotal>("get_impactForceTotal")
        .method<&Co::get_frictionForceTotal>("get_frictionForceTotal")
        .method<&Co::get_rigidbody>("get_rigidbody")
        .method<&Co::get_collider>("get_collider")
        .method<&Co::get_contacts>("get_contacts")
        .method<&Co::GetEnumerator>("GetEnumerator", MethodAttr::Public | MethodAttr::Virtual)
        .method<&Co::get_other>("get_other")
        .method<&Co::get_transform>("get_transform")
        .method<&Co::get_gameObject>("get_gameObject");

    using H = ControllerColliderHit;
    ClassBuilder<H>(image, ns, "ControllerColliderHit")
        .field("m_Controller", &H::m_Controller, FieldAttr::Private)
        .field("m_Collider", &H::m_Collider, FieldAttr::Private)
        .field("m_Point", &H::m_Point, FieldAttr::Private)
        .field("m_Normal", &H::m_Normal, FieldAttr::Private)
        .field("m_MoveDirection", &H::m_MoveDirection, FieldAttr::Private)
        .field("m_MoveLength", &H::m_MoveLength, FieldAttr::Private)
        .field("m_Push", &H::m_Push, FieldAttr::Private)
        .constructor<&H::Ctor>()
        .method<&H::get_controller>("get_controller")
        .method<&H::get_collider>("get_collider")
        .method<&H::get_rigidbody>("get_rigidbody")
        .method<&H::get_gameObject>("get_gameObject")
        .method<&H::get_transform>("get_transform")
        .method<&H::get_point>("get_point")
        .method<&H::get_normal>("get_normal")
        .method<&H::get_moveDirection>("get_moveDirection")
        .method<&H::get_moveLength>("get_moveLength")
        .method<&H::get_push>("get_push")
        .method<&H::set_push>("set_push");
}
} // namespace TorvoEngine
