/*
 * Gives scripts their calls into 3D physics: queries, bodies, joints and colliders, plus the
 * conversion of collision reports into script objects. A call resolves its wrapper to the native
 * object, converts vectors, enums and records, forwards to the native side and writes struct
 * results through a pointer from the caller. The script classes needed for new arrays and objects
 * sit in one table that is filled on first use and emptied or refilled by class cache callbacks.
 * InstallPhysicsBindings queues RegisterPhysicsBindings, which ties functions to call ids; the
 * bridge for collision messages is installed and removed on its own.
 */
#include "engine/physics/PhysicsBindings.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/IPhysics.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// Compared with the plain length, not its square. A direction of (0, 0, 0.00002) is therefore
// still accepted and scaled up to (0, 0, 1).
constexpr float kMinCastDirectionLength = 0.00001f;

// --- the class table ---------------------------------------------------------------------------------

PhysicsScriptingClasses* s_Classes = nullptr;

// Allocates the table only if there is none, but looks the classes up on every call. A refill
// without a clear in between therefore updates the same table in place, and references to it stay
// valid.
void FillPhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        // Labelled raw memory plus placement new; ClearPhysicsScriptingClasses has to mirror this
        // with an explicit destructor call and a free under the same label.
        void* memory = LabeledAllocate(sizeof(PhysicsScriptingClasses), alignof(PhysicsScriptingClasses),
                                       kMemScriptingNativeRuntime, 0, "", __LINE__);
        s_Classes = new (memory) PhysicsScriptingClasses();
    }
    const char* assembly = "TorvoEngine.dll";
    const char* ns = "TorvoEngine";
    // The lookups use two different functions. Code below that creates objects or arrays from
    // collision, contactPoint or raycastHit tests the class for null first.
    s_Classes->clothSphereColliderPair =
        Scripting::ClassFromNameNested(assembly, ns, "ClothSphereColliderPair");
    s_Classes->collision = Scripting::RequireClass(assembly, ns, "Collision");
    s_Classes->contactPoint = Scripting::ClassFromNameNested(assembly, ns, "ContactPoint");
    s_Classes->controllerColliderHit = Scripting::RequireClass(assembly, ns, "ControllerColliderHit");
    s_Classes->raycastHit = Scripting::ClassFromNameNested(assembly, ns, "RaycastHit");
}

// Ends the life of the table, so a reference obtained from GetPhysicsScriptingClasses must not be
// kept across this call.
void ClearPhysicsScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    s_Classes->~PhysicsScriptingClasses();
    LabeledFree(s_Classes, kMemScriptingNativeRuntime);
    // The null pointer is what makes the next GetPhysicsScriptingClasses fill a new table, and it
    // turns a second clear into a no-op.
    s_Classes = nullptr;
}

// --- crossings ---------------------------------------------------------------------------------------

ScriptingObjectPtr AsScripting(const void* wrapper)
{
    // Only the type changes: the wrapper passed by a script call already is the scripting object.
    return reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper));
}

// Gives the script object that stands for a native one, or null for null. The cast to R is
// unchecked, so the caller must name the script class that matches the native type.
template <class R> R* ScriptObject(const Object* object)
{
    if (object == nullptr)
        return nullptr;
    // An existing script object is reused and one is made only when needed, which means that a
    // plain getter can create a script object.
    return reinterpret_cast<R*>(Scripting::GetOrCreateScriptingObject(const_cast<Object*>(object)));
}

// Setters that take another object use this id instead of a native pointer, so the target does not
// have to be resolved here.
int32_t InstanceIdOf(const void* wrapper)
{
    return Scripting::GetInstanceIdFromScriptingObject(AsScripting(wrapper));
}

// Here 0 stands for no object; ContactPoint_ColliderFromInstanceId turns the same 0 back into
// null.
int32_t InstanceIdOfObject(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The overloads of In copy a script value into a native one, and Out goes the other way. Both
// dereference their pointer without a test, so the caller must pass real storage.
Vector3f In(const TE::Vector3* v)
{
    return Vector3f(v->x, v->y, v->z);
}
void Out(TE::Vector3* out, const Vector3f& v)
{
    out->x = v.x;
    out->y = v.y;
    out->z = v.z;
}
// Components are passed as x, y, z, w; the matching copy outwards is written by hand in
// Rigidbody_get_rotation.
Quaternionf In(const TE::Quaternion* q)
{
    return Quaternionf(q->x, q->y, q->z, q->w);
}

// A single NaN or infinite component is enough to make the vector unusable for a query.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A cast distance scripts may give: any number or +infinity (the default, "no limit"); not NaN, not
// -infinity.
bool UsableDistance(float distance)
{
    // NaN needs its own test, since NaN compares unequal to -INFINITY and would pass the second
    // condition. Negative finite distances are let through to the query.
    return !std::isnan(distance) && distance != -INFINITY;
}

// The unit direction of a cast; false for a length of 0.00001 or less (NaN included).
bool NormalisedDirection(const TE::Vector3* direction, Vector3f& unit)
{
    const Vector3f d = In(direction);
    // For (0, 3, 4) the length is 5 and the unit direction becomes (0, 0.6, 0.8).
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated "greater than" because a comparison with NaN is false: the negation
    // then rejects it, where "length <= minimum" would let it pass. The output is left unset on
    // this path.
    if (!(length > kMinCastDirectionLength))
        return false;
    unit = d / length;
    return true;
}

// The native hit and the script hit share their layout: one block copy, then the collider slot turns
// from the native collider into its script object.
static_assert(sizeof(RaycastHit) == sizeof(TE::RaycastHit));
// Equal sizes alone would not notice fields in a different order, so the offsets of three of them
// are pinned as well. A change to either struct that breaks the block copy then fails to compile.
static_assert(offsetof(RaycastHit, collider) == offsetof(TE::RaycastHit, m_Collider));
static_assert(offsetof(RaycastHit, distance) == offsetof(TE::RaycastHit, m_Distance));
static_assert(offsetof(RaycastHit, uv) == offsetof(TE::RaycastHit, m_UV));
// Fills a script hit from a native one. The order matters: the block copy puts a native address in
// the collider slot, and the second step must replace it before a script reads the hit.
void CopyHit(const RaycastHit& native, TE::RaycastHit* script)
{
    std::memcpy(static_cast<void*>(script), &native, sizeof(RaycastHit));
    script->m_Collider = ScriptObject<TE::Collider>(native.collider);
}

// The answer for unusable arguments, so that scripts can loop over the result without a null test.
// It is null only if the class was not found or the array itself could not be had.
ScriptingArrayPtr EmptyHitArray()
{
    ScriptingClassPtr klass = GetPhysicsScriptingClasses().raycastHit;
    return klass != nullptr ? Scripting::ArrayNew(klass, 0) : nullptr;
}

ScriptingClassPtr ColliderArrayClass()
{
    // Asking for the Collider class gives an element type that fits the results whatever kind of
    // collider each one is.
    return Scripting::GetScriptClassForClassIDOrBase(Collider::kClassID);
}

// --- Physics, ContactPoint ---------------------------------------------------------------------------

rt::Array<TE::RaycastHit>* Physics_RaycastAll(TE::Vector3* origin, TE::Vector3* direction, float maxDistance,
                                              int32_t layerMask, TE::QueryTriggerInteraction triggerMode)
{
    Vector3f unit;
    const Vector3f from = In(origin);
    ScriptingArrayPtr result;
    PhysicsManager* physics = GetPhysicsManagerPtr();
    // The direction comes last in the chain, so unit is filled exactly when every other test has
    // passed and the branch below is taken.
    if (physics == nullptr || !Finite(from) || !UsableDistance(maxDistance) ||
        !NormalisedDirection(direction, unit))
        result = EmptyHitArray();
    else
    {
        // The layer mask arrives signed and is used as bits: -1 becomes 0xFFFFFFFF, with every
        // layer bit set.
        const std::vector<RaycastHit>& hits =
            physics->RaycastAll(Ray(from, unit), maxDistance, static_cast<uint32_t>(layerMask),
                                static_cast<int32_t>(triggerMode));
        ScriptingClassPtr klass = GetPhysicsScriptingClasses().raycastHit;
        if (klass == nullptr)
            return nullptr;
        const int32_t count = static_cast<int32_t>(hits.size());
        result = Scripting::ArrayNew(klass, count);
        // An empty array has no element 0, so its address is not asked for.
        if (count > 0)
        {
            auto* elements = static_cast<TE::RaycastHit*>(
                Scripting::ArrayElementAddress(result, 0, static_cast<int32_t>(sizeof(TE::RaycastHit))));
            // Relies on the same layout match as CopyHit, here for all hits at once. With 3 hits
            // it moves 3 * sizeof(RaycastHit) bytes into the array's elements.
            std::memcpy(static_cast<void*>(elements), hits.data(), hits.size() * sizeof(RaycastHit));
            // The copy left native addresses in the collider slots; each element has to be visited
            // to turn its slot into a script object.
            for (int32_t i = 0; i < count; ++i)
                elements[i].m_Collider = ScriptObject<TE::Collider>(hits[i].collider);
        }
    }
    return reinterpret_cast<rt::Array<TE::RaycastHit>*>(result);
}

rt::Array<TE::Collider*>* Physics_OverlapSphere(TE::Vector3* centre, float radius, int32_t layerMask,
                                                TE::QueryTriggerInteraction triggerMode)
{
    // The class is looked up first because even the empty result needs an element type; without it
    // the only answer is null.
    ScriptingClassPtr klass = ColliderArrayClass();
    if (klass == nullptr)
        return nullptr;
    const Vector3f at = In(centre);
    PhysicsManager* physics = GetPhysicsManagerPtr();
    // The radius must be finite, unlike a cast distance, where +infinity is accepted.
    if (physics == nullptr || !Finite(at) || !std::isfinite(radius))
        return reinterpret_cast<rt::Array<TE::Collider*>*>(Scripting::ArrayNew(klass, 0));
    const std::vector<Collider*>& found = physics->OverlapSphere(at, static_cast<uint32_t>(layerMask),
                                                                 static_cast<int32_t>(triggerMode), radius);
    const int32_t count = static_cast<int32_t>(found.size());
    ScriptingArrayPtr result = Scripting::ArrayNew(klass, count);
    int32_t next = 0;
    // The elements are references, not value records, so they are set one by one and keep the
    // order in which the query returned them.
    for (Collider* collider : found)
        Scripting::ArraySetPointer(result, next++, Scripting::GetOrCreateScriptingObject(collider));
    for (; next < count; ++next)
        Scripting::ArraySetPointer(result, next, nullptr);
    return reinterpret_cast<rt::Array<TE::Collider*>*>(result);
}

// Answers 0 or 1 as an integer, the form in which script booleans cross. Unusable arguments and a
// missing manager count as no overlap.
int32_t Physics_CheckSphere(TE::Vector3* centre, float radius, int32_t layerMask,
                            TE::QueryTriggerInteraction triggerMode)
{
    const Vector3f at = In(centre);
    PhysicsManager* physics = GetPhysicsManagerPtr();
    if (physics == nullptr || !Finite(at) || !std::isfinite(radius))
        return 0;
    return physics->CheckSphere(at, static_cast<uint32_t>(layerMask), static_cast<int32_t>(triggerMode),
                                radius)
               ? 1
               : 0;
}

void Physics_IgnoreCollision(TE::Collider* collider1, TE::Collider* collider2, int32_t ignore)
{
    // Both wrappers are resolved before the manager is looked up, so their checks take place even
    // when there is no manager and the call then does nothing.
    Collider& first = *ScriptingWrapperToNative<Collider>(collider1);
    Collider& second = *ScriptingWrapperToNative<Collider>(collider2);
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->IgnoreCollision(first, second, ignore != 0);
}

int32_t Physics_Internal_Raycast(TE::Vector3* origin, TE::Vector3* direction, TE::RaycastHit* hit,
                                 float maxDistance, int32_t layerMask,
                                 TE::QueryTriggerInteraction triggerMode)
{
    // Cleared before any early return, so a miss or a rejected argument leaves a null collider.
    // The other fields of the hit keep what the caller had in them.
    hit->m_Collider = nullptr;
    Vector3f unit;
    const Vector3f from = In(origin);
    if (!Finite(from) || !UsableDistance(maxDistance) || !NormalisedDirection(direction, unit))
        return 0;
    PhysicsManager* physics = GetPhysicsManagerPtr();
    // The query fills a native hit on the stack. It is copied out only on success, so partial
    // results of a miss do not reach the script.
    RaycastHit native;
    if (physics == nullptr || !physics->Raycast(Ray(from, unit), native, static_cast<uint32_t>(layerMask),
                                                static_cast<int32_t>(triggerMode), maxDistance))
        return 0;
    CopyHit(native, hit);
    return 1;
}

int32_t Physics_Internal_CapsuleCast(TE::Vector3* point1, TE::Vector3* point2, float radius,
                                     TE::Vector3* direction, TE::RaycastHit* hit, float maxDistance,
                                     int32_t layerMask, TE::QueryTriggerInteraction triggerMode)
{
    // Follows the same contract as the raycast: the collider slot is null unless the function
    // returns 1.
    hit->m_Collider = nullptr;
    Vector3f unit;
    const Vector3f a = In(point1);
    const Vector3f b = In(point2);
    // Every geometric input is tested before the manager is used. The radius has to be finite,
    // while the distance may be +infinity.
    if (!Finite(a) || !Finite(b) || !std::isfinite(radius) || !UsableDistance(maxDistance) ||
        !NormalisedDirection(direction, unit))
        return 0;
    PhysicsManager* physics = GetPhysicsManagerPtr();
    RaycastHit native;
    if (physics == nullptr || !physics->CapsuleCast(a, b, unit, native, static_cast<uint32_t>(layerMask),
                                                    static_cast<int32_t>(triggerMode), radius, maxDistance))
        return 0;
    CopyHit(native, hit);
    return 1;
}

// Resolves the ids that ConvertCollisionToScript stores in contact points. Contacts carry ids and
// not references, so this work is done only for the contacts a script asks about.
TE::Collider* ContactPoint_ColliderFromInstanceId(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // Objects already in memory are found by id; loading is the fallback.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = Object::LoadByInstanceId(instanceID);
    // If nothing could be loaded, or the cast gives no collider, ScriptObject passes the null on.
    return ScriptObject<TE::Collider>(dynamic_instanceID_cast<Collider>(object));
}

// --- Rigidbody ---------------------------------------------------------------------------------------

// The body's members run several times a fixed step: the native address is read from the wrapper's
// first field here, the same field ScriptingWrapperToNative reads, without a call.
Rigidbody& Body(const TE::Rigidbody* wrapper)
{
    // A null wrapper and a wrapper whose native object is gone are folded into the same null and
    // treated alike.
    void* native = wrapper != nullptr ? wrapper->m_NativePtr : nullptr;
    // The return below dereferences the pointer, so this path depends on the raise not coming
    // back.
    if (native == nullptr) [[unlikely]]
        Scripting::RaiseNullExceptionObject();
    // The stored address is that of an Object, so it is first given that type and then cast down.
    // A direct cast from void* to Rigidbody would skip any adjustment between base and derived.
    return *static_cast<Rigidbody*>(static_cast<Object*>(native));
}

// Vectors are not returned but written through the last parameter, the pattern of the struct
// getters in the rest of the bindings.
void Rigidbody_get_velocity(TE::Rigidbody* self, TE::Vector3* value)
{
    Out(value, Body(self).GetVelocity());
}
void Rigidbody_set_velocity(TE::Rigidbody* self, TE::Vector3* value)
{
    Body(self).SetVelocity(In(value));
}
void Rigidbody_set_angularVelocity(TE::Rigidbody* self, TE::Vector3* value)
{
    Body(self).SetAngularVelocity(In(value));
}
// Plain numbers need no conversion and are returned directly.
float Rigidbody_get_drag(TE::Rigidbody* self)
{
    return Body(self).GetDrag();
}
void Rigidbody_set_drag(TE::Rigidbody* self, float value)
{
    Body(self).SetDrag(value);
}
void Rigidbody_set_angularDrag(TE::Rigidbody* self, float value)
{
    Body(self).SetAngularDrag(value);
}
float Rigidbody_get_mass(TE::Rigidbody* self)
{
    return Body(self).GetMass();
}
void Rigidbody_set_mass(TE::Rigidbody* self, float value)
{
    Body(self).SetMass(value);
}
// Script booleans arrive as integers and any nonzero value counts as true, so 1 and 2 both switch
// gravity on.
void Rigidbody_set_useGravity(TE::Rigidbody* self, int32_t value)
{
    Body(self).SetUseGravity(value != 0);
}
// Answers exactly 0 or 1, the counterpart of the "not zero" test in the setters.
int32_t Rigidbody_get_isKinematic(TE::Rigidbody* self)
{
    return Body(self).GetIsKinematic() ? 1 : 0;
}
void Rigidbody_set_isKinematic(TE::Rigidbody* self, int32_t value)
{
    Body(self).SetIsKinematic(value != 0);
}
// Enums cross by their numeric value, with no translation table. The script enum and the native
// constants must therefore agree number for number.
TE::RigidbodyConstraints Rigidbody_get_constraints(TE::Rigidbody* self)
{
    return static_cast<TE::RigidbodyConstraints>(Body(self).GetConstraints());
}
void Rigidbody_set_constraints(TE::Rigidbody* self, TE::RigidbodyConstraints value)
{
    Body(self).SetConstraints(static_cast<int32_t>(value));
}
// The native setter takes a plain integer, so the mode loses its enum type here.
void Rigidbody_set_collisionDetectionMode(TE::Rigidbody* self, TE::CollisionDetectionMode value)
{
    Body(self).SetCollisionDetectionMode(static_cast<int32_t>(value));
}
void Rigidbody_set_detectCollisions(TE::Rigidbody* self, int32_t value)
{
    Body(self).SetDetectCollisions(value != 0);
}
void Rigidbody_get_position(TE::Rigidbody* self, TE::Vector3* value)
{
    Out(value, Body(self).GetPosition());
}
// Uses SetPosition, while Rigidbody_MovePosition below calls MovePosition; the two are separate
// native operations and one cannot stand in for the other.
void Rigidbody_set_position(TE::Rigidbody* self, TE::Vector3* value)
{
    Body(self).SetPosition(In(value));
}
// Reads the rotation once and copies the four components from that one value, so they belong
// together.
void Rigidbody_get_rotation(TE::Rigidbody* self, TE::Quaternion* value)
{
    const Quaternionf q = Body(self).GetRotation();
    value->x = q.x;
    value->y = q.y;
    value->z = q.z;
    value->w = q.w;
}
void Rigidbody_set_rotation(TE::Rigidbody* self, TE::Quaternion* value)
{
    Body(self).SetRotation(In(value));
}
void Rigidbody_set_interpolation(TE::Rigidbody* self, TE::RigidbodyInterpolation value)
{
    Body(self).SetInterpolation(static_cast<int32_t>(value));
}
int32_t Rigidbody_get_solverIterations(TE::Rigidbody* self)
{
    return Body(self).GetSolverIterations();
}
void Rigidbody_set_solverIterations(TE::Rigidbody* self, int32_t value)
{
    Body(self).SetSolverIterations(value);
}
// The mode is handed on as its number, and the native body decides how the force is applied.
void Rigidbody_AddForce(TE::Rigidbody* self, TE::Vector3* force, TE::ForceMode mode)
{
    Body(self).AddForce(In(force), static_cast<int32_t>(mode));
}
void Rigidbody_AddTorque(TE::Rigidbody* self, TE::Vector3* torque, TE::ForceMode mode)
{
    Body(self).AddTorque(In(torque), static_cast<int32_t>(mode));
}
// The force and the point are two separate vectors in a fixed order; both have the same type, so
// swapping them would still compile.
void Rigidbody_AddForceAtPosition(TE::Rigidbody* self, TE::Vector3* force, TE::Vector3* position,
                                  TE::ForceMode mode)
{
    Body(self).AddForceAtPosition(In(force), In(position), static_cast<int32_t>(mode));
}
// The point is read and the result computed before anything is written, so a script may pass the
// same vector for both pointers.
void Rigidbody_GetPointVelocity(TE::Rigidbody* self, TE::Vector3* worldPoint, TE::Vector3* velocity)
{
    Out(velocity, Body(self).GetPointVelocity(In(worldPoint)));
}
void Rigidbody_MovePosition(TE::Rigidbody* self, TE::Vector3* position)
{
    Body(self).MovePosition(In(position));
}
// As with positions, this is a different native operation from Rigidbody_set_rotation.
void Rigidbody_MoveRotation(TE::Rigidbody* self, TE::Quaternion* rotation)
{
    Body(self).MoveRotation(In(rotation));
}
void Rigidbody_Sleep(TE::Rigidbody* self)
{
    Body(self).Sleep();
}
void Rigidbody_WakeUp(TE::Rigidbody* self)
{
    Body(self).WakeUp();
}

// --- Joint and its subclasses ------------------------------------------------------------------------

Torvo::Joint& JointOf(const void* wrapper)
{
    // The joint helpers take an untyped wrapper, so the compiler cannot catch a wrong one: the
    // wrapper type in each binding's signature has to match the helper it uses. The Torvo types
    // are the native joints, the TE types their script records of the same names.
    return *ScriptingWrapperToNative<Torvo::Joint>(wrapper);
}
Torvo::HingeJoint& Hinge(const void* wrapper)
{
    // Needed for members that exist only on the hinge; the members shared by all joints go through
    // JointOf.
    return *ScriptingWrapperToNative<Torvo::HingeJoint>(wrapper);
}
Torvo::SpringJoint& Spring(const void* wrapper)
{
    return *ScriptingWrapperToNative<Torvo::SpringJoint>(wrapper);
}
Torvo::ConfigurableJoint& Configurable(const void* wrapper)
{
    return *ScriptingWrapperToNative<Torvo::ConfigurableJoint>(wrapper);
}

// A joint with no connected body yields null, because ScriptObject maps a null native object to
// null.
TE::Rigidbody* Joint_get_connectedBody(TE::Joint* self)
{
    return ScriptObject<TE::Rigidbody>(JointOf(self).GetConnectedBody());
}
void Joint_set_connectedBody(TE::Joint* self, TE::Rigidbody* value)
{
    // The joint is resolved first, so its check comes before the other body's wrapper is read.
    Torvo::Joint& joint = JointOf(self);
    // The connection is handed over as an instance id, not as a native pointer taken from the
    // wrapper.
    joint.SetConnectedBody(InstanceIdOf(value));
}
void Joint_get_axis(TE::Joint* self, TE::Vector3* value)
{
    Out(value, JointOf(self).GetAxis());
}
// The vector is converted to a native copy, so the joint receives a value and no pointer into
// script memory.
void Joint_set_axis(TE::Joint* self, TE::Vector3* value)
{
    JointOf(self).SetAxis(In(value));
}
void Joint_get_anchor(TE::Joint* self, TE::Vector3* value)
{
    Out(value, JointOf(self).GetAnchor());
}
void Joint_set_anchor(TE::Joint* self, TE::Vector3* value)
{
    JointOf(self).SetAnchor(In(value));
}
void Joint_get_connectedAnchor(TE::Joint* self, TE::Vector3* value)
{
    Out(value, JointOf(self).GetConnectedAnchor());
}
void Joint_set_connectedAnchor(TE::Joint* self, TE::Vector3* value)
{
    JointOf(self).SetConnectedAnchor(In(value));
}
// Turned into 0 or 1 explicitly, since the script side receives an integer.
int32_t Joint_get_autoConfigureConnectedAnchor(TE::Joint* self)
{
    return JointOf(self).GetAutoConfigureConnectedAnchor() ? 1 : 0;
}
void Joint_set_autoConfigureConnectedAnchor(TE::Joint* self, int32_t value)
{
    JointOf(self).SetAutoConfigureConnectedAnchor(value != 0);
}
float Joint_get_breakForce(TE::Joint* self)
{
    return JointOf(self).GetBreakForce();
}
// The limit is passed through unchanged; any clamping would have to be in SetBreakForce.
void Joint_set_breakForce(TE::Joint* self, float value)
{
    JointOf(self).SetBreakForce(value);
}
float Joint_get_breakTorque(TE::Joint* self)
{
    return JointOf(self).GetBreakTorque();
}
void Joint_set_breakTorque(TE::Joint* self, float value)
{
    JointOf(self).SetBreakTorque(value);
}
int32_t Joint_get_enableCollision(TE::Joint* self)
{
    return JointOf(self).GetEnableCollision() ? 1 : 0;
}
// Nonzero means on, as for the other flags set from scripts.
void Joint_set_enableCollision(TE::Joint* self, int32_t value)
{
    JointOf(self).SetEnableCollision(value != 0);
}
int32_t Joint_get_enablePreprocessing(TE::Joint* self)
{
    return JointOf(self).GetEnablePreprocessing() ? 1 : 0;
}
void Joint_set_enablePreprocessing(TE::Joint* self, int32_t value)
{
    JointOf(self).SetEnablePreprocessing(value != 0);
}

// The script and native motor records are copied field by field, so they need not share a layout
// the way the raycast hits do. A new field must be added here and in the setter.
void HingeJoint_get_motor(TE::HingeJoint* self, TE::JointMotor* value)
{
    const Torvo::JointMotor motor = Hinge(self).GetMotor();
    value->targetVelocity = motor.targetVelocity;
    value->force = motor.force;
    value->freeSpin = motor.freeSpin;
}
void HingeJoint_set_motor(TE::HingeJoint* self, TE::JointMotor* value)
{
    // Resolving the hinge first means its check runs before the script record is read.
    Torvo::HingeJoint& hinge = Hinge(self);
    Torvo::JointMotor motor;
    motor.targetVelocity = value->targetVelocity;
    motor.force = value->force;
    motor.freeSpin = value->freeSpin;
    // The joint gets the complete record in one call and never a motor with only some of its
    // fields updated.
    hinge.SetMotor(motor);
}
// Only the first five fields of the script record cross.
void HingeJoint_get_limits(TE::HingeJoint* self, TE::JointLimits* value)
{
    // Any other fields in the script's record keep the values the caller had there.
    const Torvo::JointLimits limits = Hinge(self).GetLimits();
    value->min = limits.min;
    value->max = limits.max;
    value->bounciness = limits.bounciness;
    value->bounceMinVelocity = limits.bounceMinVelocity;
    value->contactDistance = limits.contactDistance;
}
void HingeJoint_set_limits(TE::HingeJoint* self, TE::JointLimits* value)
{
    Torvo::HingeJoint& hinge = Hinge(self);
    // Starts from a fresh native record and not from the joint's current limits, so a set replaces
    // all five values at once.
    Torvo::JointLimits limits;
    limits.min = value->min;
    limits.max = value->max;
    limits.bounciness = value->bounciness;
    limits.bounceMinVelocity = value->bounceMinVelocity;
    limits.contactDistance = value->contactDistance;
    hinge.SetLimits(limits);
}
// Here the spring is a record of three numbers, unlike SpringJoint_set_spring, where the property
// of that name is a single float.
void HingeJoint_get_spring(TE::HingeJoint* self, TE::JointSpring* value)
{
    const Torvo::JointSpring spring = Hinge(self).GetSpring();
    value->spring = spring.spring;
    value->damper = spring.damper;
    value->targetPosition = spring.targetPosition;
}
void HingeJoint_set_spring(TE::HingeJoint* self, TE::JointSpring* value)
{
    Torvo::HingeJoint& hinge = Hinge(self);
    Torvo::JointSpring spring;
    spring.spring = value->spring;
    spring.damper = value->damper;
    spring.targetPosition = value->targetPosition;
    // As with motor and limits, one call passes the finished record.
    hinge.SetSpring(spring);
}
int32_t HingeJoint_get_useMotor(TE::HingeJoint* self)
{
    return Hinge(self).GetUseMotor() ? 1 : 0;
}
// The switch is separate from the motor record: HingeJoint_set_motor does not touch it, and this
// does not touch the motor's values.
void HingeJoint_set_useMotor(TE::HingeJoint* self, int32_t value)
{
    Hinge(self).SetUseMotor(value != 0);
}
int32_t HingeJoint_get_useLimits(TE::HingeJoint* self)
{
    return Hinge(self).GetUseLimits() ? 1 : 0;
}
// Independent of HingeJoint_set_limits in the same way, so a script sets the values and switches
// them on in two calls.
void HingeJoint_set_useLimits(TE::HingeJoint* self, int32_t value)
{
    Hinge(self).SetUseLimits(value != 0);
}
int32_t HingeJoint_get_useSpring(TE::HingeJoint* self)
{
    return Hinge(self).GetUseSpring() ? 1 : 0;
}
void HingeJoint_set_useSpring(TE::HingeJoint* self, int32_t value)
{
    Hinge(self).SetUseSpring(value != 0);
}
// Reads the angle from the native hinge on every call; nothing is cached here.
float HingeJoint_get_angle(TE::HingeJoint* self)
{
    return Hinge(self).GetAngle();
}

// Only this one strength value is changed; the damper has its own property below.
void SpringJoint_set_spring(TE::SpringJoint* self, float value)
{
    Spring(self).SetSpring(value);
}
float SpringJoint_get_damper(TE::SpringJoint* self)
{
    return Spring(self).GetDamper();
}
void SpringJoint_set_damper(TE::SpringJoint* self, float value)
{
    Spring(self).SetDamper(value);
}
float SpringJoint_get_minDistance(TE::SpringJoint* self)
{
    return Spring(self).GetMinDistance();
}
// Minimum and maximum distance are set by separate calls, and this one does not look at the other
// value.
void SpringJoint_set_minDistance(TE::SpringJoint* self, float value)
{
    Spring(self).SetMinDistance(value);
}
float SpringJoint_get_maxDistance(TE::SpringJoint* self)
{
    return Spring(self).GetMaxDistance();
}
void SpringJoint_set_maxDistance(TE::SpringJoint* self, float value)
{
    Spring(self).SetMaxDistance(value);
}

// The three linear and three angular motions each have their own native setter taking the same
// integer type. A mix-up of axes would compile, so function, setter and id must be kept in step.
void ConfigurableJoint_set_xMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetXMotion(static_cast<int32_t>(value));
}
void ConfigurableJoint_set_yMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetYMotion(static_cast<int32_t>(value));
}
void ConfigurableJoint_set_zMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetZMotion(static_cast<int32_t>(value));
}
// The angular axes use the same motion enum as the linear ones.
void ConfigurableJoint_set_angularXMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetAngularXMotion(static_cast<int32_t>(value));
}
void ConfigurableJoint_set_angularYMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetAngularYMotion(static_cast<int32_t>(value));
}
void ConfigurableJoint_set_angularZMotion(TE::ConfigurableJoint* self, TE::ConfigurableJointMotion value)
{
    Configurable(self).SetAngularZMotion(static_cast<int32_t>(value));
}

// These Out and In pairs are the single place where a joint record's fields are listed for the
// configurable joint. Several properties share each pair, so a field added to one direction has to
// be added to the other.
void OutSpring(TE::SoftJointLimitSpring* out, const Torvo::SoftJointLimitSpring& in)
{
    out->spring = in.spring;
    out->damper = in.damper;
}
// Returns a native copy by value, so nothing refers to the script's record afterwards.
Torvo::SoftJointLimitSpring InSpring(const TE::SoftJointLimitSpring* in)
{
    Torvo::SoftJointLimitSpring out;
    out.spring = in->spring;
    out.damper = in->damper;
    return out;
}
// Serves both the linear limit and the low angular X limit, which use the same record type.
void OutLimit(TE::SoftJointLimit* out, const Torvo::SoftJointLimit& in)
{
    out->limit = in.limit;
    out->bounciness = in.bounciness;
    out->contactDistance = in.contactDistance;
}
Torvo::SoftJointLimit InLimit(const TE::SoftJointLimit* in)
{
    Torvo::SoftJointLimit out;
    out.limit = in->limit;
    out.bounciness = in->bounciness;
    out.contactDistance = in->contactDistance;
    return out;
}
// Shared by the X and Y drives.
void OutDrive(TE::JointDrive* out, const Torvo::JointDrive& in)
{
    out->positionSpring = in.positionSpring;
    out->positionDamper = in.positionDamper;
    out->maximumForce = in.maximumForce;
}
Torvo::JointDrive InDrive(const TE::JointDrive* in)
{
    Torvo::JointDrive out;
    out.positionSpring = in->positionSpring;
    out.positionDamper = in->positionDamper;
    out.maximumForce = in->maximumForce;
    return out;
}

void ConfigurableJoint_get_linearLimitSpring(TE::ConfigurableJoint* self, TE::SoftJointLimitSpring* value)
{
    // The getter reads the member directly, but the setter goes through SetLinearLimitSpring.
    // Changes from scripts should keep that route, since writing the member alone would bypass
    // whatever the setter does.
    OutSpring(value, Configurable(self).m_LinearLimitSpring);
}
void ConfigurableJoint_set_linearLimitSpring(TE::ConfigurableJoint* self, TE::SoftJointLimitSpring* value)
{
    Configurable(self).SetLinearLimitSpring(InSpring(value));
}
void ConfigurableJoint_get_angularXLimitSpring(TE::ConfigurableJoint* self, TE::SoftJointLimitSpring* value)
{
    OutSpring(value, Configurable(self).m_AngularXLimitSpring);
}
// Same record and helper as the linear spring; only the target setter differs.
void ConfigurableJoint_set_angularXLimitSpring(TE::ConfigurableJoint* self, TE::SoftJointLimitSpring* value)
{
    Configurable(self).SetAngularXLimitSpring(InSpring(value));
}
void ConfigurableJoint_get_linearLimit(TE::ConfigurableJoint* self, TE::SoftJointLimit* value)
{
    OutLimit(value, Configurable(self).m_LinearLimit);
}
void ConfigurableJoint_set_linearLimit(TE::ConfigurableJoint* self, TE::SoftJointLimit* value)
{
    Configurable(self).SetLinearLimit(InLimit(value));
}
void ConfigurableJoint_get_lowAngularXLimit(TE::ConfigurableJoint* self, TE::SoftJointLimit* value)
{
    OutLimit(value, Configurable(self).m_LowAngularXLimit);
}
// Replaces the whole limit record. A script that wants to change one field reads the record, edits
// it and sets it back.
void ConfigurableJoint_set_lowAngularXLimit(TE::ConfigurableJoint* self, TE::SoftJointLimit* value)
{
    Configurable(self).SetLowAngularXLimit(InLimit(value));
}
void ConfigurableJoint_set_targetPosition(TE::ConfigurableJoint* self, TE::Vector3* value)
{
    Configurable(self).SetTargetPosition(In(value));
}
void ConfigurableJoint_get_xDrive(TE::ConfigurableJoint* self, TE::JointDrive* value)
{
    OutDrive(value, Configurable(self).m_XDrive);
}
void ConfigurableJoint_set_xDrive(TE::ConfigurableJoint* self, TE::JointDrive* value)
{
    // The drive is converted first and set as a whole, so its spring, damper and maximum force
    // change together.
    Configurable(self).SetXDrive(InDrive(value));
}
void ConfigurableJoint_get_yDrive(TE::ConfigurableJoint* self, TE::JointDrive* value)
{
    OutDrive(value, Configurable(self).m_YDrive);
}
void ConfigurableJoint_set_yDrive(TE::ConfigurableJoint* self, TE::JointDrive* value)
{
    Configurable(self).SetYDrive(InDrive(value));
}
// The mode crosses by number, so the script and native values must match.
void ConfigurableJoint_set_projectionMode(TE::ConfigurableJoint* self, TE::JointProjectionMode value)
{
    Configurable(self).SetProjectionMode(static_cast<int32_t>(value));
}
void ConfigurableJoint_set_projectionDistance(TE::ConfigurableJoint* self, float value)
{
    Configurable(self).SetProjectionDistance(value);
}
void ConfigurableJoint_set_projectionAngle(TE::ConfigurableJoint* self, float value)
{
    Configurable(self).SetProjectionAngle(value);
}
// An integer from the script becomes a true bool here, so the native side does not see values such
// as 2.
void ConfigurableJoint_set_configuredInWorldSpace(TE::ConfigurableJoint* self, int32_t value)
{
    Configurable(self).SetConfiguredInWorldSpace(value != 0);
}

// --- Collider and its subclasses ---------------------------------------------------------------------

Collider& ColliderOf(const void* wrapper)
{
    // Accepts the wrapper of any collider kind, which lets the shared members below work on boxes,
    // spheres, capsules and meshes alike.
    return *ScriptingWrapperToNative<Collider>(wrapper);
}

int32_t Collider_get_enabled(TE::Collider* self)
{
    return ColliderOf(self).GetEnabled() ? 1 : 0;
}
void Collider_set_enabled(TE::Collider* self, int32_t value)
{
    ColliderOf(self).SetEnabled(value != 0);
}
// Null if the collider reports no body.
TE::Rigidbody* Collider_get_attachedRigidbody(TE::Collider* self)
{
    return ScriptObject<TE::Rigidbody>(ColliderOf(self).GetRigidbody());
}
int32_t Collider_get_isTrigger(TE::Collider* self)
{
    return ColliderOf(self).GetIsTrigger() ? 1 : 0;
}
void Collider_set_isTrigger(TE::Collider* self, int32_t value)
{
    ColliderOf(self).SetIsTrigger(value != 0);
}
void Collider_set_sharedMaterial(TE::Collider* self, TE::PhysicMaterial* value)
{
    Collider& collider = ColliderOf(self);
    // The material is referred to by instance id, so this call does not need the native material
    // itself. The collider is resolved one line earlier, so its check comes first.
    collider.SetMaterial(PPtr<PhysicMaterial>::FromInstanceID(InstanceIdOf(value)));
}
void Collider_get_bounds(TE::Collider* self, TE::Bounds* value)
{
    // Both vectors come from one GetBounds call and so describe the same state of the collider.
    const ColliderBounds bounds = ColliderOf(self).GetBounds();
    Out(&value->m_Center, bounds.center);
    Out(&value->m_Extents, bounds.extents);
}

BoxCollider& Box(const void* wrapper)
{
    // The shape helpers are for members that only one collider kind has; each must be used with a
    // wrapper of that kind.
    return *ScriptingWrapperToNative<BoxCollider>(wrapper);
}
SphereCollider& Sphere(const void* wrapper)
{
    return *ScriptingWrapperToNative<SphereCollider>(wrapper);
}
CapsuleCollider& Capsule(const void* wrapper)
{
    return *ScriptingWrapperToNative<CapsuleCollider>(wrapper);
}
// A function called Mesh would hide the class of that name, which the PPtr below needs.
MeshCollider& MeshShape(const void* wrapper)
{
    return *ScriptingWrapperToNative<MeshCollider>(wrapper);
}

void BoxCollider_get_center(TE::BoxCollider* self, TE::Vector3* value)
{
    Out(value, Box(self).GetCenter());
}
void BoxCollider_set_center(TE::BoxCollider* self, TE::Vector3* value)
{
    Box(self).SetCenter(In(value));
}
void BoxCollider_get_size(TE::BoxCollider* self, TE::Vector3* value)
{
    Out(value, Box(self).GetSize());
}
// The size is forwarded as three components exactly as the script gave them.
void BoxCollider_set_size(TE::BoxCollider* self, TE::Vector3* value)
{
    Box(self).SetSize(In(value));
}
void SphereCollider_get_center(TE::SphereCollider* self, TE::Vector3* value)
{
    Out(value, Sphere(self).GetCenter());
}
void SphereCollider_set_center(TE::SphereCollider* self, TE::Vector3* value)
{
    Sphere(self).SetCenter(In(value));
}
float SphereCollider_get_radius(TE::SphereCollider* self)
{
    return Sphere(self).GetRadius();
}
void SphereCollider_set_radius(TE::SphereCollider* self, float value)
{
    Sphere(self).SetRadius(value);
}
TE::Mesh* MeshCollider_get_sharedMesh(TE::MeshCollider* self)
{
    // The collider holds a reference by id, which is dereferenced here; if that gives no mesh, the
    // script receives null.
    return ScriptObject<TE::Mesh>(MeshShape(self).GetSharedMesh().Dereference());
}
void MeshCollider_set_sharedMesh(TE::MeshCollider* self, TE::Mesh* value)
{
    MeshCollider& collider = MeshShape(self);
    // Passes a reference built from the id, the reverse of the getter, without dereferencing the
    // mesh.
    collider.SetSharedMesh(PPtr<Mesh>::FromInstanceID(InstanceIdOf(value)));
}
void CapsuleCollider_get_center(TE::CapsuleCollider* self, TE::Vector3* value)
{
    Out(value, Capsule(self).GetCenter());
}
void CapsuleCollider_set_center(TE::CapsuleCollider* self, TE::Vector3* value)
{
    Capsule(self).SetCenter(In(value));
}
float CapsuleCollider_get_radius(TE::CapsuleCollider* self)
{
    return Capsule(self).GetRadius();
}
void CapsuleCollider_set_radius(TE::CapsuleCollider* self, float value)
{
    Capsule(self).SetRadius(value);
}
// Radius and height are separate calls, and neither binding adjusts the other.
float CapsuleCollider_get_height(TE::CapsuleCollider* self)
{
    return Capsule(self).GetHeight();
}
void CapsuleCollider_set_height(TE::CapsuleCollider* self, float value)
{
    Capsule(self).SetHeight(value);
}
// The direction is a bare integer on both sides, so the number a script sets is the number handed
// to the capsule.
int32_t CapsuleCollider_get_direction(TE::CapsuleCollider* self)
{
    return Capsule(self).GetDirection();
}
void CapsuleCollider_set_direction(TE::CapsuleCollider* self, int32_t value)
{
    Capsule(self).SetDirection(value);
}

// --- the scripting bridge's physics module -----------------------------------------------------------

class ScriptPhysicsBridge final : public IScriptPhysicsModule
{
public:
    // The interface passes the report as an untyped pointer, so contactData must really point to a
    // CollisionReport; the cast cannot check it. A null report gives a null collision.
    ScriptingObjectPtr ConvertContactToCollision(void* contactData) override
    {
        if (contactData == nullptr)
            return nullptr;
        IPhysics* module = GetPhysicsModule();
        CollisionReport* report = static_cast<CollisionReport*>(contactData);
        // Prefers the registered physics module and falls back to the function in this file, so
        // the conversion works without a module too.
        return module != nullptr ? module->ConvertCollisionToScript(report)
                                 : ConvertCollisionToScript(*report);
    }
};
// The one bridge object. Its address serves as identity when the module is uninstalled, and with
// static lifetime it needs no release.
ScriptPhysicsBridge s_Bridge;
} // namespace

// The single way to the class table, filling it when it is missing. The result may change after a
// clear, so callers fetch it anew for each use.
PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    // Kept apart from the table pointer on purpose: a clear resets the pointer, and going by that
    // alone would register the callbacks again on the next use.
    static bool s_CallbacksRegistered = false;
    if (s_Classes == nullptr)
        FillPhysicsScriptingClasses();
    if (!s_CallbacksRegistered)
    {
        s_CallbacksRegistered = true;
        // From here on the class cache can refill or clear the table through the two functions,
        // without a call coming in from a script.
        RegisterScriptingClassCacheCallbacks(&FillPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
    }
    return *s_Classes;
}

// Tells whether the table exists without creating it, which GetPhysicsScriptingClasses could not
// do.
bool HasPhysicsScriptingClasses()
{
    return s_Classes != nullptr;
}

Object* ScriptingWrapperToNativeObject(const void* wrapper)
{
    // Reads the native address stored in the wrapper; null means there is no native object to work
    // on.
    Object* native = Scripting::GetCachedPtrFromScriptingWrapper(AsScripting(wrapper));
    if (native == nullptr) [[unlikely]]
        Scripting::RaiseNullExceptionObject();
    return native;
}

// Builds the script's collision from the viewpoint of one of the two participants. The report is
// stored once, as A against B, and its side says who is asking; the function picks the other
// participant and turns the directions to suit. Null is returned if the classes or the object
// cannot be had.
ScriptingObjectPtr ConvertCollisionToScript(const CollisionReport& report)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // Checked before anything is allocated, so a missing class leaves no half-built result behind.
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
        return nullptr;
    // With side 1 the receiver is B and the other party A; any other value means the receiver is A
    // and the other party B.
    const bool second = report.side == 1;
    const Object* body = second ? report.bodyA : report.bodyB;
    const Collider* collider = second ? report.colliderA : report.colliderB;
    // Negated for A and kept for B. A stored y component of -3 is seen as -3 by B and as 3 by A.
    const Vector3f relativeVelocity = second ? report.relativeVelocity : -report.relativeVelocity;

    const int32_t count = static_cast<int32_t>(report.points.size());
    // A report without points still gets an array, of length 0.
    ScriptingArrayPtr contacts = Scripting::ArrayNew(classes.contactPoint, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ContactReportPoint& point = report.points[i];
        // Contact points are value records inside the array, so they are written in place through
        // the element's address.
        auto* out = static_cast<TE::ContactPoint*>(
            Scripting::ArrayElementAddress(contacts, i, static_cast<int32_t>(sizeof(TE::ContactPoint))));
        Out(&out->m_Point, point.point);
        out->m_Separation = point.separation;
        if (second)
        {
            // The normal is flipped for B, the opposite case from the relative velocity, which is
            // flipped for A. A stored normal of (0, 1, 0) points along -y for B.
            Out(&out->m_Normal, -point.normal);
            // "This" is the receiver's own collider, so the two ids swap with the side. Missing
            // colliders are stored as 0.
            out->m_ThisColliderInstanceID = InstanceIdOfObject(point.colliderB);
            out->m_OtherColliderInstanceID = InstanceIdOfObject(point.colliderA);
        }
        else
        {
            Out(&out->m_Normal, point.normal);
            out->m_ThisColliderInstanceID = InstanceIdOfObject(point.colliderA);
            out->m_OtherColliderInstanceID = InstanceIdOfObject(point.colliderB);
        }
    }

    ScriptingObjectPtr object = Scripting::ObjectNew(classes.collision);
    // The contact array made above is simply not handed out in this case.
    if (object == nullptr)
        return nullptr;
    auto* collision = reinterpret_cast<TE::Collision*>(object);
    // Unlike velocity and normals, the impulse is copied with the same sign for both sides.
    Out(&collision->m_Impulse, report.impulse);
    Out(&collision->m_RelativeVelocity, relativeVelocity);
    // The other party may have no body; the field is then null, while the collider is set
    // independently of it.
    collision->m_Rigidbody = ScriptObject<TE::Rigidbody>(body);
    collision->m_Collider = ScriptObject<TE::Collider>(collider);
    collision->m_Contacts = reinterpret_cast<rt::Array<TE::ContactPoint>*>(contacts);
    return object;
}

// Binds each call id to its function; the queue set up by InstallPhysicsBindings runs it. The
// function names are the ids without their INTERNAL or INTERNAL_CALL part. Properties that pass
// vectors, quaternions or records carry INTERNAL in the id, and those that pass plain numbers,
// enums or object references do not. A new binding needs both its function and a line here.
void RegisterPhysicsBindings()
{
    icall::Register<Id::Physics_INTERNAL_CALL_RaycastAll>(&Physics_RaycastAll);
    icall::Register<Id::Physics_INTERNAL_CALL_OverlapSphere>(&Physics_OverlapSphere);
    icall::Register<Id::Physics_INTERNAL_CALL_CheckSphere>(&Physics_CheckSphere);
    icall::Register<Id::Physics_IgnoreCollision>(&Physics_IgnoreCollision);
    icall::Register<Id::Physics_INTERNAL_CALL_Internal_Raycast>(&Physics_Internal_Raycast);
    icall::Register<Id::Physics_INTERNAL_CALL_Internal_CapsuleCast>(&Physics_Internal_CapsuleCast);
    icall::Register<Id::ContactPoint_ColliderFromInstanceId>(&ContactPoint_ColliderFromInstanceId);
    icall::Register<Id::Rigidbody_INTERNAL_get_velocity>(&Rigidbody_get_velocity);
    icall::Register<Id::Rigidbody_INTERNAL_set_velocity>(&Rigidbody_set_velocity);
    icall::Register<Id::Rigidbody_INTERNAL_set_angularVelocity>(&Rigidbody_set_angularVelocity);
    icall::Register<Id::Rigidbody_get_drag>(&Rigidbody_get_drag);
    icall::Register<Id::Rigidbody_set_drag>(&Rigidbody_set_drag);
    icall::Register<Id::Rigidbody_set_angularDrag>(&Rigidbody_set_angularDrag);
    icall::Register<Id::Rigidbody_get_mass>(&Rigidbody_get_mass);
    icall::Register<Id::Rigidbody_set_mass>(&Rigidbody_set_mass);
    icall::Register<Id::Rigidbody_set_useGravity>(&Rigidbody_set_useGravity);
    icall::Register<Id::Rigidbody_get_isKinematic>(&Rigidbody_get_isKinematic);
    icall::Register<Id::Rigidbody_set_isKinematic>(&Rigidbody_set_isKinematic);
    icall::Register<Id::Rigidbody_get_constraints>(&Rigidbody_get_constraints);
    icall::Register<Id::Rigidbody_set_constraints>(&Rigidbody_set_constraints);
    icall::Register<Id::Rigidbody_set_collisionDetectionMode>(&Rigidbody_set_collisionDetectionMode);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_AddForce>(&Rigidbody_AddForce);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_AddTorque>(&Rigidbody_AddTorque);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_AddForceAtPosition>(&Rigidbody_AddForceAtPosition);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_GetPointVelocity>(&Rigidbody_GetPointVelocity);
    icall::Register<Id::Rigidbody_set_detectCollisions>(&Rigidbody_set_detectCollisions);
    icall::Register<Id::Rigidbody_INTERNAL_get_position>(&Rigidbody_get_position);
    icall::Register<Id::Rigidbody_INTERNAL_set_position>(&Rigidbody_set_position);
    icall::Register<Id::Rigidbody_INTERNAL_get_rotation>(&Rigidbody_get_rotation);
    icall::Register<Id::Rigidbody_INTERNAL_set_rotation>(&Rigidbody_set_rotation);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_MovePosition>(&Rigidbody_MovePosition);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_MoveRotation>(&Rigidbody_MoveRotation);
    icall::Register<Id::Rigidbody_set_interpolation>(&Rigidbody_set_interpolation);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_Sleep>(&Rigidbody_Sleep);
    icall::Register<Id::Rigidbody_INTERNAL_CALL_WakeUp>(&Rigidbody_WakeUp);
    icall::Register<Id::Rigidbody_get_solverIterations>(&Rigidbody_get_solverIterations);
    icall::Register<Id::Rigidbody_set_solverIterations>(&Rigidbody_set_solverIterations);
    // Joint ids cover members shared by all joints, so they are registered once and not for each
    // subclass.
    icall::Register<Id::Joint_get_connectedBody>(&Joint_get_connectedBody);
    icall::Register<Id::Joint_set_connectedBody>(&Joint_set_connectedBody);
    icall::Register<Id::Joint_INTERNAL_get_axis>(&Joint_get_axis);
    icall::Register<Id::Joint_INTERNAL_set_axis>(&Joint_set_axis);
    icall::Register<Id::Joint_INTERNAL_get_anchor>(&Joint_get_anchor);
    icall::Register<Id::Joint_INTERNAL_set_anchor>(&Joint_set_anchor);
    icall::Register<Id::Joint_INTERNAL_get_connectedAnchor>(&Joint_get_connectedAnchor);
    icall::Register<Id::Joint_INTERNAL_set_connectedAnchor>(&Joint_set_connectedAnchor);
    icall::Register<Id::Joint_get_autoConfigureConnectedAnchor>(&Joint_get_autoConfigureConnectedAnchor);
    icall::Register<Id::Joint_set_autoConfigureConnectedAnchor>(&Joint_set_autoConfigureConnectedAnchor);
    icall::Register<Id::Joint_get_breakForce>(&Joint_get_breakForce);
    icall::Register<Id::Joint_set_breakForce>(&Joint_set_breakForce);
    icall::Register<Id::Joint_get_breakTorque>(&Joint_get_breakTorque);
    icall::Register<Id::Joint_set_breakTorque>(&Joint_set_breakTorque);
    icall::Register<Id::Joint_get_enableCollision>(&Joint_get_enableCollision);
    icall::Register<Id::Joint_set_enableCollision>(&Joint_set_enableCollision);
    icall::Register<Id::Joint_get_enablePreprocessing>(&Joint_get_enablePreprocessing);
    icall::Register<Id::Joint_set_enablePreprocessing>(&Joint_set_enablePreprocessing);
    icall::Register<Id::HingeJoint_INTERNAL_get_motor>(&HingeJoint_get_motor);
    icall::Register<Id::HingeJoint_INTERNAL_set_motor>(&HingeJoint_set_motor);
    icall::Register<Id::HingeJoint_INTERNAL_get_limits>(&HingeJoint_get_limits);
    icall::Register<Id::HingeJoint_INTERNAL_set_limits>(&HingeJoint_set_limits);
    icall::Register<Id::HingeJoint_INTERNAL_get_spring>(&HingeJoint_get_spring);
    icall::Register<Id::HingeJoint_INTERNAL_set_spring>(&HingeJoint_set_spring);
    icall::Register<Id::HingeJoint_get_useMotor>(&HingeJoint_get_useMotor);
    icall::Register<Id::HingeJoint_set_useMotor>(&HingeJoint_set_useMotor);
    icall::Register<Id::HingeJoint_get_useLimits>(&HingeJoint_get_useLimits);
    icall::Register<Id::HingeJoint_set_useLimits>(&HingeJoint_set_useLimits);
    icall::Register<Id::HingeJoint_get_useSpring>(&HingeJoint_get_useSpring);
    icall::Register<Id::HingeJoint_set_useSpring>(&HingeJoint_set_useSpring);
    icall::Register<Id::HingeJoint_get_angle>(&HingeJoint_get_angle);
    // The spring joint's functions differ only in name, with equal signatures among the setters,
    // so the id and function on each line must be matched by eye.
    icall::Register<Id::SpringJoint_set_spring>(&SpringJoint_set_spring);
    icall::Register<Id::SpringJoint_get_damper>(&SpringJoint_get_damper);
    icall::Register<Id::SpringJoint_set_damper>(&SpringJoint_set_damper);
    icall::Register<Id::SpringJoint_get_minDistance>(&SpringJoint_get_minDistance);
    icall::Register<Id::SpringJoint_set_minDistance>(&SpringJoint_set_minDistance);
    icall::Register<Id::SpringJoint_get_maxDistance>(&SpringJoint_get_maxDistance);
    icall::Register<Id::SpringJoint_set_maxDistance>(&SpringJoint_set_maxDistance);
    icall::Register<Id::ConfigurableJoint_set_xMotion>(&ConfigurableJoint_set_xMotion);
    icall::Register<Id::ConfigurableJoint_set_yMotion>(&ConfigurableJoint_set_yMotion);
    icall::Register<Id::ConfigurableJoint_set_zMotion>(&ConfigurableJoint_set_zMotion);
    icall::Register<Id::ConfigurableJoint_set_angularXMotion>(&ConfigurableJoint_set_angularXMotion);
    icall::Register<Id::ConfigurableJoint_set_angularYMotion>(&ConfigurableJoint_set_angularYMotion);
    icall::Register<Id::ConfigurableJoint_set_angularZMotion>(&ConfigurableJoint_set_angularZMotion);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_linearLimitSpring>(
        &ConfigurableJoint_get_linearLimitSpring);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_linearLimitSpring>(
        &ConfigurableJoint_set_linearLimitSpring);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_angularXLimitSpring>(
        &ConfigurableJoint_get_angularXLimitSpring);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_angularXLimitSpring>(
        &ConfigurableJoint_set_angularXLimitSpring);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_linearLimit>(&ConfigurableJoint_get_linearLimit);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_linearLimit>(&ConfigurableJoint_set_linearLimit);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_lowAngularXLimit>(
        &ConfigurableJoint_get_lowAngularXLimit);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_lowAngularXLimit>(
        &ConfigurableJoint_set_lowAngularXLimit);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_targetPosition>(&ConfigurableJoint_set_targetPosition);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_xDrive>(&ConfigurableJoint_get_xDrive);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_xDrive>(&ConfigurableJoint_set_xDrive);
    icall::Register<Id::ConfigurableJoint_INTERNAL_get_yDrive>(&ConfigurableJoint_get_yDrive);
    icall::Register<Id::ConfigurableJoint_INTERNAL_set_yDrive>(&ConfigurableJoint_set_yDrive);
    icall::Register<Id::ConfigurableJoint_set_projectionMode>(&ConfigurableJoint_set_projectionMode);
    icall::Register<Id::ConfigurableJoint_set_projectionDistance>(&ConfigurableJoint_set_projectionDistance);
    icall::Register<Id::ConfigurableJoint_set_projectionAngle>(&ConfigurableJoint_set_projectionAngle);
    icall::Register<Id::ConfigurableJoint_set_configuredInWorldSpace>(
        &ConfigurableJoint_set_configuredInWorldSpace);
    // The shared collider members come first, followed by those of the individual shapes.
    icall::Register<Id::Collider_get_enabled>(&Collider_get_enabled);
    icall::Register<Id::Collider_set_enabled>(&Collider_set_enabled);
    icall::Register<Id::Collider_get_attachedRigidbody>(&Collider_get_attachedRigidbody);
    icall::Register<Id::Collider_get_isTrigger>(&Collider_get_isTrigger);
    icall::Register<Id::Collider_set_isTrigger>(&Collider_set_isTrigger);
    icall::Register<Id::Collider_set_sharedMaterial>(&Collider_set_sharedMaterial);
    icall::Register<Id::Collider_INTERNAL_get_bounds>(&Collider_get_bounds);
    icall::Register<Id::BoxCollider_INTERNAL_get_center>(&BoxCollider_get_center);
    icall::Register<Id::BoxCollider_INTERNAL_set_center>(&BoxCollider_set_center);
    icall::Register<Id::BoxCollider_INTERNAL_get_size>(&BoxCollider_get_size);
    icall::Register<Id::BoxCollider_INTERNAL_set_size>(&BoxCollider_set_size);
    icall::Register<Id::SphereCollider_INTERNAL_get_center>(&SphereCollider_get_center);
    icall::Register<Id::SphereCollider_INTERNAL_set_center>(&SphereCollider_set_center);
    icall::Register<Id::SphereCollider_get_radius>(&SphereCollider_get_radius);
    icall::Register<Id::SphereCollider_set_radius>(&SphereCollider_set_radius);
    icall::Register<Id::MeshCollider_get_sharedMesh>(&MeshCollider_get_sharedMesh);
    icall::Register<Id::MeshCollider_set_sharedMesh>(&MeshCollider_set_sharedMesh);
    icall::Register<Id::CapsuleCollider_INTERNAL_get_center>(&CapsuleCollider_get_center);
    icall::Register<Id::CapsuleCollider_INTERNAL_set_center>(&CapsuleCollider_set_center);
    icall::Register<Id::CapsuleCollider_get_radius>(&CapsuleCollider_get_radius);
    icall::Register<Id::CapsuleCollider_set_radius>(&CapsuleCollider_set_radius);
    icall::Register<Id::CapsuleCollider_get_height>(&CapsuleCollider_get_height);
    icall::Register<Id::CapsuleCollider_set_height>(&CapsuleCollider_set_height);
    icall::Register<Id::CapsuleCollider_get_direction>(&CapsuleCollider_get_direction);
    icall::Register<Id::CapsuleCollider_set_direction>(&CapsuleCollider_set_direction);
}

void InstallPhysicsBindings()
{
    static std::once_flag once;
    // Running this twice would add the registration function to the list twice, so call_once lets
    // only the first call through, also with several threads calling. The bindings are not
    // registered here but when the list is processed.
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterPhysicsBindings); });
}

// Makes the bridge the current physics module of the scripting side, replacing whichever one was
// set.
void InstallScriptPhysicsModule()
{
    SetScriptPhysicsModule(&s_Bridge);
}

void UninstallScriptPhysicsModule()
{
    // Clears the slot only if it still holds this bridge, so a module installed later by someone
    // else stays in place.
    if (GetScriptPhysicsModule() == &s_Bridge)
        SetScriptPhysicsModule(nullptr);
}
