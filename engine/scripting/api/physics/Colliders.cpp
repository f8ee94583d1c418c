/*
 * Forwards script access to 3D colliders into the native engine and answers questions about
 * collision records from their stored fields. Collider properties keep no copy on the script side:
 * scalars and references pass through Call, while structs such as Vector3 and Bounds pass through
 * Read and Write. The collision records pick the object that was hit from the references they
 * hold, and a missing one raises an exception where a member of it is needed.
 * RegisterColliderClasses describes these types to the runtime by name, so a member that scripts
 * should see has to be listed there too.
 */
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
    // Tests the bare pointer only. A destroyed object whose reference is still set passes, unlike
    // in BodyOrCollider below, where the engine's own comparison is used.
    if (reference == nullptr) [[unlikely]]
        rt::RaiseNullReferenceException();
    return reference;
}
// The rigid body while it lives (object equality: a destroyed body counts as null), else the collider.
Component* BodyOrCollider(Rigidbody* body, Collider* collider)
{
    // A plain pointer test would not do, because a destroyed body can still have a non-null
    // reference. The collider gets no such check and is returned as it is, null included, so
    // callers that go on to use the result wrap it in Required.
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
    // The cast is valid because GetEnumerator, which hands out this function, passes a Collision
    // as the collection.
    rt::Array<ContactPoint>* contacts = static_cast<Collision*>(collision)->m_Contacts;
    // A record without a contact array is walked as an empty one.
    const int32_t count = contacts != nullptr ? contacts->Length() : 0;
    // position is the index of the contact handed out last. With two contacts, a call at 0 moves
    // to 1 and succeeds; the next finds 1 + 1 >= 2, parks position at 2 and returns false. Further
    // calls return false as well, since position stays at count.
    if (*position + 1 >= count)
    {
        *position = count;
        // current is left untouched at the end, so it is meaningful only after a true result.
        return false;
    }
    // Advances before reading, so position and the boxed contact refer to the same element.
    ++*position;
    *current = rt::detail::BoxElement(contacts->Data()[*position]);
    return true;
}
} // namespace

// --- Collider and its subclasses ---------------------------------------------------------------------

bool Collider::get_enabled()
{
    // The engine answers with a number, and any non-zero value counts as true. Setters go the
    // other way through BoolWord.
    return Call<Id::Collider_get_enabled>(this) != 0;
}
void Collider::set_enabled(bool value)
{
    Call<Id::Collider_set_enabled>(this, BoolWord(value));
}
Rigidbody* Collider::get_attachedRigidbody()
{
    // Asked of the engine on each call rather than cached, so code that needs the body several
    // times should keep the result in a local.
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
    // A struct result goes through Read, which needs the result type spelled out as its second
    // template argument; it must match what the named call delivers.
    return Read<Id::Collider_INTERNAL_get_bounds, Bounds>(this);
}

Vector3 BoxCollider::get_center()
{
    return Read<Id::BoxCollider_INTERNAL_get_center, Vector3>(this);
}
void BoxCollider::set_center(Vector3 value)
{
    // Write needs only the call's Id, as the struct type follows from the argument.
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
    // The radius is handed on as given; no range is applied on this side.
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
    // The axis index is also passed on unchanged, with no range applied here.
    Call<Id::CapsuleCollider_set_direction>(this, value);
}

// --- records -------------------------------------------------------------------------------------------

Collider* ContactPoint::ColliderFromInstanceId(int32_t instanceID)
{
    return Call<Id::ContactPoint_ColliderFromInstanceId>(instanceID);
}
Collider* ContactPoint::GetSecondCollider() const
{
    // The record stores instance IDs and not references, so the collider may be gone by the time a
    // script asks. Test the result before using it.
    return ColliderFromInstanceId(m_OtherColliderInstanceID);
}

Component* Collision::get_other()
{
    // The result may be null here, as nothing is required of it, whereas get_transform and
    // get_gameObject raise in the same situation.
    return BodyOrCollider(m_Rigidbody, m_Collider);
}
Transform* Collision::get_transform()
{
    // The body wins over the collider. When the body sits on a parent object and the collider on a
    // child, this is the parent's transform, while get_collider still leads to the child.
    return Required(BodyOrCollider(m_Rigidbody, m_Collider))->get_transform();
}
rt::IEnumerator* Collision::GetEnumerator()
{
    // Static, so the table's address stays valid after this method returns and the enumerator can
    // go on using it. It holds only function pointers, so every Collision can share it; the state
    // of a walk belongs to the enumerator.
    static const rt::CollectionEnumeratorOps s_ops{&ContactsVersion, &NextContact};
    return rt::NewCollectionEnumerator(this, &s_ops);
}
GameObject* Collision::get_gameObject()
{
    return Required(BodyOrCollider(m_Rigidbody, m_Collider))->get_gameObject();
}

Rigidbody* ControllerColliderHit::get_rigidbody()
{
    // This record stores no body, so it is asked of the collider. A null collider raises; a
    // collider without a body just yields what the engine returns.
    return Required(m_Collider)->get_attachedRigidbody();
}
GameObject* ControllerColliderHit::get_gameObject()
{
    // The collider's own object, even when a body on a parent moves it. Collision.get_gameObject
    // prefers the body's object instead.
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
    // Object means TorvoEngine::Object: names in the enclosing namespace hide those brought in by
    // the using directive, so this is not rt::Object. No members are registered, because scripts
    // only pass the material along.
    ClassBuilder<PhysicMaterial, Object>(image, ns, "PhysicMaterial", TypeAttr::Public | TypeAttr::Sealed);

    using C = Collider;
    // Left unsealed, unlike the four shapes below, which derive from it. The second template
    // argument names the base and has to agree with the C++ inheritance.
    ClassBuilder<C, Component>(image, ns, "Collider")
        .TORVO_RT_METHOD(C, get_enabled)
        .TORVO_RT_METHOD(C, set_enabled)
        .TORVO_RT_METHOD(C, get_attachedRigidbody)
        .TORVO_RT_METHOD(C, get_isTrigger)
        .TORVO_RT_METHOD(C, set_isTrigger)
        .TORVO_RT_METHOD(C, set_sharedMaterial)
        .TORVO_RT_METHOD(C, get_bounds);
    using B = BoxCollider;
    ClassBuilder<B, Collider>(image, ns, "BoxCollider", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(B, get_center)
        .TORVO_RT_METHOD(B, set_center)
        .TORVO_RT_METHOD(B, get_size)
        .TORVO_RT_METHOD(B, set_size);
    using Sp = SphereCollider;
    ClassBuilder<Sp, Collider>(image, ns, "SphereCollider", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(Sp, get_center)
        .TORVO_RT_METHOD(Sp, set_center)
        .TORVO_RT_METHOD(Sp, get_radius)
        .TORVO_RT_METHOD(Sp, set_radius);
    using Ca = CapsuleCollider;
    ClassBuilder<Ca, Collider>(image, ns, "CapsuleCollider", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(Ca, get_center)
        .TORVO_RT_METHOD(Ca, set_center)
        .TORVO_RT_METHOD(Ca, get_radius)
        .TORVO_RT_METHOD(Ca, set_radius)
        .TORVO_RT_METHOD(Ca, get_height)
        .TORVO_RT_METHOD(Ca, set_height)
        .TORVO_RT_METHOD(Ca, get_direction)
        .TORVO_RT_METHOD(Ca, set_direction);
    ClassBuilder<MeshCollider, Collider>(image, ns, "MeshCollider", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(MeshCollider, get_sharedMesh)
        .TORVO_RT_METHOD(MeshCollider, set_sharedMesh);

    using CP = ContactPoint;
    // No base is named, because this is a plain value stored directly in the contacts array. The
    // fields are listed in struct order, at bytes 0, 12, 24, 28 and 32, for 36 in total.
    // ColliderFromInstanceId is private to scripts although public in C++; they reach it through
    // GetSecondCollider.
    ClassBuilder<CP>(image, ns, "ContactPoint")
        .TORVO_RT_FIELD(CP, m_Point, FieldAttr::Private)
        .TORVO_RT_FIELD(CP, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(CP, m_ThisColliderInstanceID, FieldAttr::Private)
        .TORVO_RT_FIELD(CP, m_OtherColliderInstanceID, FieldAttr::Private)
        .TORVO_RT_FIELD(CP, m_Separation, FieldAttr::Private)
        .TORVO_RT_METHOD(CP, get_point)
        .TORVO_RT_METHOD(CP, get_normal)
        .TORVO_RT_METHOD(CP, GetSecondCollider)
        .TORVO_RT_METHOD(CP, ColliderFromInstanceId,
                                             MethodAttr::Private | MethodAttr::Static);

    using Co = Collision;
    // The field list mirrors the order of the struct, which the physics bridge fills by position,
    // so move a field in both places or in neither. The two Marshal functions are registered only
    // to raise, because the record holds references.
    ClassBuilder<Co>(image, ns, "Collision")
        .TORVO_RT_FIELD(Co, m_Impulse, FieldAttr::Private)
        .TORVO_RT_FIELD(Co, m_RelativeVelocity, FieldAttr::Private)
        .TORVO_RT_FIELD(Co, m_Rigidbody, FieldAttr::Private)
        .TORVO_RT_FIELD(Co, m_Collider, FieldAttr::Private)
        .TORVO_RT_FIELD(Co, m_Contacts, FieldAttr::Private)
        .constructor<&Co::Ctor>()
        .TORVO_RT_METHOD(Co, get_impulse)
        .TORVO_RT_METHOD(Co, get_relativeVelocity)
        .TORVO_RT_METHOD(Co, get_impactForceTotal)
        .TORVO_RT_METHOD(Co, get_frictionForceTotal)
        .TORVO_RT_METHOD(Co, get_rigidbody)
        .TORVO_RT_METHOD(Co, get_collider)
        .TORVO_RT_METHOD(Co, get_contacts)
        .TORVO_RT_METHOD(Co, GetEnumerator, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(Co, get_other)
        .TORVO_RT_METHOD(Co, get_transform)
        .TORVO_RT_METHOD(Co, get_gameObject)
        .TORVO_RT_METHOD(Co, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(Co, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);

    using H = ControllerColliderHit;
    // m_Push is a 32-bit integer in the record, but scripts see a bool through get_push and
    // set_push. That is the only setter, so the rest of the hit is read-only to scripts that use
    // the public members.
    ClassBuilder<H>(image, ns, "ControllerColliderHit")
        .TORVO_RT_FIELD(H, m_Controller, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Collider, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Point, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Normal, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_MoveDirection, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_MoveLength, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Push, FieldAttr::Private)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, get_controller)
        .TORVO_RT_METHOD(H, get_collider)
        .TORVO_RT_METHOD(H, get_rigidbody)
        .TORVO_RT_METHOD(H, get_gameObject)
        .TORVO_RT_METHOD(H, get_transform)
        .TORVO_RT_METHOD(H, get_point)
        .TORVO_RT_METHOD(H, get_normal)
        .TORVO_RT_METHOD(H, get_moveDirection)
        .TORVO_RT_METHOD(H, get_moveLength)
        .TORVO_RT_METHOD(H, get_push)
        .TORVO_RT_METHOD(H, set_push)
        .TORVO_RT_METHOD(H, MarshalToNative, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(H, MarshalFromNative, MethodAttr::Private | MethodAttr::Static);
}
} // namespace TorvoEngine
