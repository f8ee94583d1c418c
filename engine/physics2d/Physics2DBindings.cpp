/*
 * Carries script calls on the 2D physics classes over to the native components and the physics
 * manager, and carries results back. Vectors and records are copied field by field between script
 * and native structs, while objects go through Receiver for the instance called on, Argument for
 * parameters and Result for returned values. One table of script classes, created on first use,
 * serves both the raycast arrays and the collision objects built for contact messages.
 * RegisterPhysics2DBindings ties the bodies to their internal-call ids, and
 * InstallPhysics2DBindings queues that registration once, so it has to run before the runtime
 * processes its registration lists.
 */
#include "engine/physics2d/Physics2DBindings.h"

#include <mutex>
#include <vector>

#include "engine/core/math/Plane.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Joint2D.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/PolygonCollider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/physics/Physics2D.h"

// A named namespace: the module is built as unity sources, where anonymous namespaces merge.
namespace physics2d_bindings
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using bindings::Argument;
using bindings::Receiver;
using bindings::Result;
using icall::Id;

// The lookups in the class table use this assembly and namespace pair, so both must match what the
// script side is built with.
constexpr const char* kAssembly = "TorvoEngine.dll";
constexpr const char* kNamespace = "TorvoEngine";

// Script and native vectors are separate types, so values cross by copy and neither side keeps a
// pointer into the other.
Vector2f ToNative(const TE::Vector2& v)
{
    return Vector2f(v.x, v.y);
}
TE::Vector2 ToScript(const Vector2f& v)
{
    return TE::Vector2{v.x, v.y};
}

// The manager the world holds; null before the world exists.
Physics2DManager* Manager()
{
    // The world hands out its manager under the module interface, so the downcast relies on the
    // installed module being a Physics2DManager, which is what CreatePhysics2DManager installs.
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? static_cast<Physics2DManager*>(world->GetManager()) : nullptr;
}

// A native hit into a script record: the values, and the collider as its script object.
void ToScriptHit(const RaycastHit2D& hit, TE::RaycastHit2D& out)
{
    out.m_Centroid = ToScript(hit.centroid);
    out.m_Point = ToScript(hit.point);
    out.m_Normal = ToScript(hit.normal);
    out.m_Distance = hit.distance;
    out.m_Fraction = hit.fraction;
    // Scripts get the collider as a script object here, not as a native pointer.
    out.m_Collider = Result<TE::Collider2D>(hit.collider);
}

// Uses the cached script class when there is one and otherwise allocates by element type, because
// the raycastHit2D entry is optional and may be null. The cast depends on the script struct and
// TE::RaycastHit2D having the same layout.
rt::Array<TE::RaycastHit2D>* NewHitArray(int32_t length)
{
    // This may be the call that creates the class table, since the lookup happens on first use.
    ScriptingClassPtr klass = GetPhysics2DScriptingClasses().raycastHit2D;
    if (klass == nullptr)
        return rt::NewArray<TE::RaycastHit2D>(length);
    return reinterpret_cast<rt::Array<TE::RaycastHit2D>*>(Scripting::ArrayNew(klass, length));
}

// Element i of the result is filled from hits[i], so hits must hold at least count records. A
// count of 0 skips the loop and gives an empty array.
rt::Array<TE::RaycastHit2D>* ConvertNativeRaycastHit2DsToManaged(const RaycastHit2D* hits, int32_t count)
{
    rt::Array<TE::RaycastHit2D>* array = NewHitArray(count);
    for (int32_t i = 0; i < count; ++i)
        ToScriptHit(hits[i], array->Data()[i]);
    return array;
}

// --- Physics2D -----------------------------------------------------------------------------------------

// Null or destroyed colliders are passed on as null: the manager then does nothing.
void Physics2D_IgnoreCollision(TE::Collider2D* collider1, TE::Collider2D* collider2, int32_t ignore)
{
    // Without a world there is no manager and the call has no effect. Script booleans arrive as
    // int32, and whatever is not zero counts as true.
    if (Physics2DManager* manager = Manager())
        manager->IgnoreCollision(Argument<Collider2D>(collider1), Argument<Collider2D>(collider2),
                                 ignore != 0);
}

// Fills *hit only when something is hit. With no manager or no hit the record is left as the
// caller set it, so the caller must pass one that already reads as a miss. origin and direction
// are read before the manager is looked up and must be valid in either case.
void Physics2D_Internal_Raycast(TE::Vector2* origin, TE::Vector2* direction, float distance,
                                int32_t layerMask, float minDepth, float maxDepth, TE::RaycastHit2D* hit)
{
    const Vector2f from = ToNative(*origin);
    const Vector2f along = ToNative(*direction);
    Physics2DManager* manager = Manager();
    if (manager == nullptr)
        return;
    std::vector<RaycastHit2D> hits;
    // The count decides whether hits[0] may be read; a result of 0 leaves the output record alone.
    if (manager->Raycast(from, along, distance, layerMask, minDepth, maxDepth, false, hits, 1) == 1)
        ToScriptHit(hits[0], *hit);
}

// Follows the same contract as Physics2D_Internal_Raycast. The script side passes radius before
// direction while the manager takes it after, so the two change places in the call below.
void Physics2D_Internal_CircleCast(TE::Vector2* origin, float radius, TE::Vector2* direction, float distance,
                                   int32_t layerMask, float minDepth, float maxDepth, TE::RaycastHit2D* hit)
{
    const Vector2f from = ToNative(*origin);
    const Vector2f along = ToNative(*direction);
    Physics2DManager* manager = Manager();
    if (manager == nullptr)
        return;
    std::vector<RaycastHit2D> hits;
    if (manager->CircleCast(from, along, radius, distance, layerMask, minDepth, maxDepth, hits, 1) == 1)
        ToScriptHit(hits[0], *hit);
}

// Every collider the ray meets, in the order it meets them; an empty array, never null.
rt::Array<TE::RaycastHit2D>* Physics2D_GetRayIntersectionAll(TE::Ray* ray, float distance, int32_t layerMask)
{
    // The ray keeps its z components, unlike the casts above, which work on Vector2 values.
    const Ray native(Vector3f(ray->m_Origin.x, ray->m_Origin.y, ray->m_Origin.z),
                     Vector3f(ray->m_Direction.x, ray->m_Direction.y, ray->m_Direction.z));
    std::vector<RaycastHit2D> hits;
    Physics2DManager* manager = Manager();
    // A missing manager counts as zero hits, so scripts that ask before the world exists get the
    // empty array too.
    const int32_t count =
        manager != nullptr ? manager->GetRayIntersectionAll(native, distance, layerMask, hits) : 0;
    if (count <= 0)
        return NewHitArray(0);
    // The length comes from the vector and not from count, so the array is exactly as long as the
    // data that fills it.
    return ConvertNativeRaycastHit2DsToManaged(hits.data(), int32_t(hits.size()));
}

// --- Rigidbody2D ---------------------------------------------------------------------------------------

void Rigidbody2D_get_position(TE::Rigidbody2D* self, TE::Vector2* value)
{
    *value = ToScript(Receiver<Rigidbody2D>(self)->GetPosition());
}
float Rigidbody2D_get_mass(TE::Rigidbody2D* self)
{
    // The native body is resolved from self on each call and not kept, so no binding here holds on
    // to a component between calls.
    return Receiver<Rigidbody2D>(self)->GetMass();
}
void Rigidbody2D_set_mass(TE::Rigidbody2D* self, float value)
{
    Receiver<Rigidbody2D>(self)->SetMass(value);
}
void Rigidbody2D_set_gravityScale(TE::Rigidbody2D* self, float value)
{
    Receiver<Rigidbody2D>(self)->SetGravityScale(value);
}
void Rigidbody2D_set_isKinematic(TE::Rigidbody2D* self, int32_t value)
{
    // Comparing with zero maps 1, 2 and -1 alike to true.
    Receiver<Rigidbody2D>(self)->SetIsKinematic(value != 0);
}

// --- colliders -----------------------------------------------------------------------------------------

void Collider2D_set_isTrigger(TE::Collider2D* self, int32_t value)
{
    Receiver<Collider2D>(self)->SetIsTrigger(value != 0);
}
void Collider2D_set_offset(TE::Collider2D* self, TE::Vector2* value)
{
    // The vector is copied before the receiver is resolved, so value must be readable even when
    // self turns out to be null.
    const Vector2f offset = ToNative(*value);
    Receiver<Collider2D>(self)->SetOffset(offset);
}
TE::Rigidbody2D* Collider2D_get_attachedRigidbody(TE::Collider2D* self)
{
    // The flag is true here but false where CollisionListener2D::BeginFixturePair asks for the
    // same body. The two calls are not interchangeable, so keep the difference when changing
    // either.
    return Result<TE::Rigidbody2D>(Receiver<Collider2D>(self)->GetAttachedRigidbody(true));
}
void CircleCollider2D_set_radius(TE::CircleCollider2D* self, float value)
{
    Receiver<CircleCollider2D>(self)->SetRadius(value);
}
void BoxCollider2D_set_size(TE::BoxCollider2D* self, TE::Vector2* value)
{
    const Vector2f size = ToNative(*value);
    Receiver<BoxCollider2D>(self)->SetSize(size);
}

// A negative index is refused before anything else (the null rule included); an index past the last
// path is reported by the polygon, and the fixtures are made again either way.
void PolygonCollider2D_SetPath(TE::PolygonCollider2D* self, int32_t index, rt::Array<TE::Vector2>* points)
{
    // The code below uses index as it is, so it depends on this raise leaving the function.
    if (index < 0)
        Scripting::RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    Polygon2D::Path path;
    // A null array is not an error here: the path stays empty and is still handed to the polygon.
    if (points != nullptr)
    {
        path.reserve(size_t(points->Length()));
        for (int32_t i = 0; i < points->Length(); ++i)
            path.push_back(ToNative(points->Data()[i]));
    }
    // The receiver is resolved only after the points are copied, which keeps the index check first
    // in line.
    PolygonCollider2D* collider = Receiver<PolygonCollider2D>(self);
    collider->GetPolygon().SetPath(index, path);
    collider->RefreshPoints();
}

// --- joints --------------------------------------------------------------------------------------------

TE::Rigidbody2D* Joint2D_get_connectedBody(TE::Joint2D* self)
{
    return Result<TE::Rigidbody2D>(Receiver<Joint2D>(self)->GetConnectedBody());
}
void Joint2D_set_connectedBody(TE::Joint2D* self, TE::Rigidbody2D* value)
{
    // The joint is resolved before the value, so a bad receiver is met first. A null or destroyed
    // body reaches SetConnectedBody as null, as with the colliders of Physics2D_IgnoreCollision.
    Joint2D* joint = Receiver<Joint2D>(self);
    joint->SetConnectedBody(Argument<Rigidbody2D>(value));
}
void AnchoredJoint2D_set_connectedAnchor(TE::AnchoredJoint2D* self, TE::Vector2* value)
{
    const Vector2f anchor = ToNative(*value);
    Receiver<AnchoredJoint2D>(self)->SetConnectedAnchor(anchor);
}
void HingeJoint2D_set_useLimits(TE::HingeJoint2D* self, int32_t value)
{
    Receiver<HingeJoint2D>(self)->SetUseLimits(value != 0);
}
void HingeJoint2D_set_limits(TE::HingeJoint2D* self, TE::JointAngleLimits2D* value)
{
    // The two angles are copied without ordering or clamping: a lower angle of 30 with an upper
    // one of -30 reaches SetLimits just like that.
    JointAngleLimits2D limits;
    limits.m_LowerAngle = value->m_LowerAngle;
    limits.m_UpperAngle = value->m_UpperAngle;
    Receiver<HingeJoint2D>(self)->SetLimits(limits);
}

// --- the class table -----------------------------------------------------------------------------------

Physics2DScriptingClasses* s_Classes = nullptr;

// Runs on the first GetPhysics2DScriptingClasses call and again whenever the runtime refills its
// class caches. It does nothing while no table exists.
void FillPhysics2DScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    // collision2D is looked up through RequireClass because no collision object can be built
    // without it. The other two may stay null, and their users then allocate by element type.
    s_Classes->collision2D = Scripting::RequireClass(kAssembly, kNamespace, "Collision2D");
    s_Classes->contactPoint2D = Scripting::ClassFromNameNested(kAssembly, kNamespace, "ContactPoint2D");
    s_Classes->raycastHit2D = Scripting::ClassFromNameNested(kAssembly, kNamespace, "RaycastHit2D");
}

// Resets the entries but keeps the table itself, so references handed out earlier stay valid and
// read null until the next fill.
void ClearPhysics2DScriptingClasses()
{
    if (s_Classes != nullptr)
        *s_Classes = Physics2DScriptingClasses{};
}

// The bridge's script 2D physics module: contact records of collision messages become Collision2D.
class ScriptPhysics2D : public IScriptPhysics2DModule
{
public:
    // Hands the record to the physics module, whose Physics2DManager passes it on to
    // CollisionListener2D::MakeCollision2D. contactData must point to a ContactRecord2D, which is
    // what DispatchCallbacks attaches to collision messages. The result is null when there is no
    // module or no record.
    ScriptingObjectPtr ConvertContactToCollision2D(void* contactData) override
    {
        IPhysics2D* physics = GetPhysics2DModule();
        if (physics == nullptr || contactData == nullptr)
            return nullptr;
        return physics->ConvertContactToScript(static_cast<ContactRecord2D*>(contactData));
    }
};
// Installed by address in InstallPhysics2DBindings, so it has static storage and stays in place
// for as long as the bridge may call it.
ScriptPhysics2D s_ScriptPhysics2D;
} // namespace physics2d_bindings

// Creates, fills and hooks up the table on the first call; later calls only return it. The cache
// callbacks are registered in that same branch and so are added only once.
Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    using namespace physics2d_bindings;
    if (s_Classes == nullptr)
    {
        // The pointer has to be set before the fill, which returns at once when it finds no table.
        s_Classes = new Physics2DScriptingClasses();
        FillPhysics2DScriptingClasses();
        RegisterScriptingClassCacheCallbacks(&FillPhysics2DScriptingClasses, &ClearPhysics2DScriptingClasses);
    }
    return *s_Classes;
}

// Builds the script collision as one receiver sees it. DispatchCallbacks sets record.flipped just
// before each send, so the same record serves both sides. The result is null when the Collision2D
// class is not loaded or the object cannot be created.
ScriptingObjectPtr CollisionListener2D::MakeCollision2D(const ContactRecord2D& record)
{
    using namespace physics2d_bindings;
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr)
        return nullptr;
    // The A side receives when flipped: it sees B as the other side and the normal turned round.
    const bool flipped = record.flipped;
    Rigidbody2D* otherBody = flipped ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* other = flipped ? record.colliderB : record.colliderA;
    Collider2D* own = flipped ? record.colliderA : record.colliderB;
    // Turns directed values round for the A side: a stored normal of (0.6, 0.8) becomes (-0.6,
    // -0.8) there, while the B side gets it unchanged.
    const float sign = flipped ? -1.0f : 1.0f;

    auto* collision = reinterpret_cast<TE::Collision2D*>(Scripting::ObjectNew(classes.collision2D));
    if (collision == nullptr)
        return nullptr;
    collision->m_Rigidbody = Result<TE::Rigidbody2D>(otherBody);
    collision->m_Collider = Result<TE::Collider2D>(other);
    // The record has room for two contact points, so the count is clamped to that range: -1 gives
    // 0 and 3 gives 2. The array length and the loop below both rely on it.
    const int32_t count = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    // The class is optional, hence the same fallback by element type as in NewHitArray.
    rt::Array<TE::ContactPoint2D>* contacts = classes.contactPoint2D != nullptr
                                                  ? reinterpret_cast<rt::Array<TE::ContactPoint2D>*>(
                                                        Scripting::ArrayNew(classes.contactPoint2D, count))
                                                  : rt::NewArray<TE::ContactPoint2D>(count);
    // Both script objects are fetched once, outside the loop, and shared by the contact points.
    TE::Collider2D* otherScript = collision->m_Collider;
    TE::Collider2D* ownScript = Result<TE::Collider2D>(own);
    for (int32_t i = 0; i < count; ++i)
    {
        TE::ContactPoint2D& point = contacts->Data()[i];
        point.m_Point = ToScript(record.points[i]);
        point.m_Normal = TE::Vector2{record.normal.x * sign, record.normal.y * sign};
        point.m_Collider = otherScript;
        point.m_OtherCollider = ownScript;
    }
    collision->m_Contacts = contacts;
    // PreSolve stores the velocity of B relative to A, so it changes sign together with the
    // normal.
    collision->m_RelativeVelocity =
        TE::Vector2{record.relativeVelocity.x * sign, record.relativeVelocity.y * sign};
    collision->m_Enabled = record.enabled;
    return reinterpret_cast<ScriptingObjectPtr>(collision);
}

// Each id is a template argument, so a body is bound to its id at compile time. The ids with
// INTERNAL in the name belong to bodies that take or return a struct through a pointer; the others
// pass plain values, objects or arrays. A new body needs its line here, or the script method stays
// without one.
void RegisterPhysics2DBindings()
{
    using namespace physics2d_bindings;
    icall::Register<Id::Physics2D_IgnoreCollision>(&Physics2D_IgnoreCollision);
    icall::Register<Id::Physics2D_INTERNAL_CALL_Internal_Raycast>(&Physics2D_Internal_Raycast);
    icall::Register<Id::Physics2D_INTERNAL_CALL_Internal_CircleCast>(&Physics2D_Internal_CircleCast);
    icall::Register<Id::Physics2D_INTERNAL_CALL_GetRayIntersectionAll>(&Physics2D_GetRayIntersectionAll);
    icall::Register<Id::Rigidbody2D_INTERNAL_get_position>(&Rigidbody2D_get_position);
    icall::Register<Id::Rigidbody2D_get_mass>(&Rigidbody2D_get_mass);
    icall::Register<Id::Rigidbody2D_set_mass>(&Rigidbody2D_set_mass);
    icall::Register<Id::Rigidbody2D_set_gravityScale>(&Rigidbody2D_set_gravityScale);
    icall::Register<Id::Rigidbody2D_set_isKinematic>(&Rigidbody2D_set_isKinematic);
    icall::Register<Id::Collider2D_set_isTrigger>(&Collider2D_set_isTrigger);
    icall::Register<Id::Collider2D_INTERNAL_set_offset>(&Collider2D_set_offset);
    icall::Register<Id::Collider2D_get_attachedRigidbody>(&Collider2D_get_attachedRigidbody);
    icall::Register<Id::CircleCollider2D_set_radius>(&CircleCollider2D_set_radius);
    icall::Register<Id::BoxCollider2D_INTERNAL_set_size>(&BoxCollider2D_set_size);
    icall::Register<Id::PolygonCollider2D_SetPath>(&PolygonCollider2D_SetPath);
    icall::Register<Id::Joint2D_get_connectedBody>(&Joint2D_get_connectedBody);
    icall::Register<Id::Joint2D_set_connectedBody>(&Joint2D_set_connectedBody);
    icall::Register<Id::AnchoredJoint2D_INTERNAL_set_connectedAnchor>(&AnchoredJoint2D_set_connectedAnchor);
    icall::Register<Id::HingeJoint2D_set_useLimits>(&HingeJoint2D_set_useLimits);
    icall::Register<Id::HingeJoint2D_INTERNAL_set_limits>(&HingeJoint2D_set_limits);
}

void InstallPhysics2DBindings()
{
    using namespace physics2d_bindings;
    // Further calls have no effect, so the registration list does not receive the same function
    // twice.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Nothing is registered at this moment; the function is only added to the
                       // list that the runtime works through when it starts.
                       AddInternalCallRegistrationList(&RegisterPhysics2DBindings);
                       SetScriptPhysics2DModule(&s_ScriptPhysics2D);
                   });
}
