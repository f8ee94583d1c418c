/*
 * Keeps a PhysX shape in step with each collider component. Creation goes through the type's
 * Create to CreateShape, which puts the shape on the actor of the nearest active Rigidbody or on a
 * static actor of its own. The actor's userData tells the two apart: it holds the Rigidbody, or
 * null for a static actor, and cleanup, pose and filter code rely on that. Scale is built into the
 * geometry, so poses carry rotation and position only. Property setters store the value first and
 * then edit the live shape, if there is one; transform, layer and recreate messages reach the same
 * code through handlers.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/core/math/AABB.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/RendererBounds.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/serialize/SafeBinaryReader.h"

using namespace physx;

TORVO_IMPLEMENT_ABSTRACT_CLASS(Collider, "Collider")
TORVO_IMPLEMENT_CLASS(BoxCollider, "BoxCollider")
TORVO_IMPLEMENT_CLASS(SphereCollider, "SphereCollider")
TORVO_IMPLEMENT_CLASS(CapsuleCollider, "CapsuleCollider")
TORVO_IMPLEMENT_CLASS(MeshCollider, "MeshCollider")

namespace
{
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
constexpr const char* kNegativeScale =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive "
    "and is likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling "
    "you can use the convex MeshCollider.";
constexpr const char* kStaticBatch =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined "
    "meshes cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders "
    "in the Editor or avoid setting the GameObject to Static.";

// Numbers every shape a collider makes, in creation order: the trigger-pair tables sort by them.
uint64_t s_ShapeNumbers = 0;

Transform* TransformOfCollider(const Collider& c)
{
    GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Twelve of the sixteen entries are tested; 3, 7, 11 and 15 are passed over. One infinite or NaN
// entry is enough to fail.
bool IsFiniteTR(const Matrix4x4f& m)
{
    const int entries[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int i : entries)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The rotation is normalised because PhysX expects unit quaternions and one taken from a matrix
// carries rounding errors.
PxTransform MatrixToPose(const Matrix4x4f& m)
{
    const Quaternionf q = NormalizeSafe(MatrixToQuaternion(m));
    const Vector3f p = m.GetPosition();
    return PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
}

// Runs as a class callback, handed over in RegisterColliderClassCallbacks, and ties the three
// messages to their handlers on the base class.
void ColliderPostInitialize()
{
    RegisterMessageCallback(Collider::kClassID, kOnTransformChanged,
                            &MemberMessageHandler<Collider, &Collider::OnTransformChangedMessage>,
                            kMessageParamInt);
    RegisterMessageCallback(Collider::kClassID, kOnLayersChanged,
                            &MemberMessageHandler<Collider, &Collider::LayerChanged>, kMessageParamNone);
    RegisterMessageCallback(Collider::kClassID, kForceRecreateCollider,
                            &MemberMessageHandler<Collider, &Collider::ForceRecreate>, kMessageParamNone);
}

Vector3f AbsVector(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode)
{
    // Read once at construction, so a later change of the manager's default does not reach this
    // collider. SetupShape has a fallback for a value that is not positive.
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
    // A shape that outlives its collider no longer names it to the filter or the reports.
    if (m_Shape != nullptr)
    {
        // The collider is named in two places, the userData pointer and the handle words of the
        // filter data, and both have to be cleared.
        m_Shape->userData = nullptr;
        PxFilterData data = m_Shape->getSimulationFilterData();
        data.word1 = data.word3 = 0;
        m_Shape->setSimulationFilterData(data);
    }
    for (Collider* other : m_IgnoreList)
    {
        // The lists are sorted by address, hence the binary search. Only colliders in this one's
        // own list are visited, so an ignoring pair must be entered on both sides for the other's
        // pointer to this one to go away.
        std::vector<Collider*>& list = other->m_IgnoreList;
        auto at = std::lower_bound(list.begin(), list.end(), this);
        if (at != list.end() && *at == this)
            list.erase(at);
    }
}

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the order of the stored fields. Types without a material or
    // trigger leave those fields out altogether, so what the two Supports methods answer is part
    // of the data format.
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kMetaFlagSetting);
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kMetaFlagSetting);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaFlagTreatAsBoolean | kMetaFlagHidden);
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Collider)

uint32_t Collider::ReportFlags(uint32_t mask)
{
    // Bit 1 wins over bit 2: a mask of 3 gives 0x21C00. Both results have a zero low byte, which
    // is where the callers put the layer.
    if ((mask & 1) != 0)
        return 0x21C00;
    if ((mask & 2) != 0)
        return 0x21400;
    return 0;
}

// Works for a first load as well as for changed properties. An inactive or disabled collider loses
// its shape; a live shape gets the loaded material and trigger state, and a missing one is
// created. The derived versions push their dimensions into a live shape before calling this.
void Collider::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateRigidbodyMass();
}

void Collider::CleanupBeforeDestroy()
{
    Cleanup();
    Super::CleanupBeforeDestroy();
}

// Trigger pairs are removed while the shape still exists, then the shape goes.
void Collider::Deactivate(int32_t deactivationMode)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveTriggerPairsOfCollider(*this);
    Cleanup();
    std::vector<Collider*> list;
    // The list is emptied in one step, and each former partner is then told to drop this collider
    // from its own list.
    list.swap(m_IgnoreList);
    for (Collider* other : list)
        other->SetIgnoreCollision(this, false);
    Super::Deactivate(deactivationMode);
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // A shape on a Rigidbody's actor is skipped: its flags combine the messages of two game
    // objects, which WriteFilterData takes care of.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if ((mask & 0x200) != 0 && manager != nullptr)
        manager->PromoteTriggerPairsOfCollider(*this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Replaces the report flags and keeps the layer in the low 8 bits.
    data.word0 = ReportFlags(mask) | (data.word0 & 255);
    m_Shape->setSimulationFilterData(data);
}

// The flag is changed before Cleanup and CreateIfNeeded because the latter reads it: after
// disabling, it creates nothing and the collider stays without a shape.
void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->RemoveTriggerPairsOfCollider(*this);
    Cleanup();
    CreateIfNeeded();
}

uint32_t Collider::ShapeFlags(const PxRigidActor&) const
{
    // Primitive shapes always simulate; only triangle meshes and height fields on moving bodies do
    // not, and neither exists among these colliders.
    return m_IsTrigger ? (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE)
                       : (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
}

void Collider::SetIsTrigger(bool trigger)
{
    // A collider that cannot be a trigger (the terrain) stays solid.
    trigger = trigger && SupportsTrigger();
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // PhysX does not accept a shape that is both simulated and a trigger, so in either direction
    // the old flag is cleared before the new one is set.
    if (trigger)
    {
        m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
        m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    }
    else
    {
        m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, false);
        m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, true);
    }
    m_Shape->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, true);
    Rigidbody::ShapesEdited();
    UpdateRigidbodyMass();
}

PxMaterial* Collider::ChooseKitMaterial() const
{
    PhysicMaterial* material = m_Material;
    if (material != nullptr && material->GetKitMaterial() != nullptr)
        return material->GetKitMaterial();
    // No material, one that does not resolve, or one without a kit material: the kit's first.
    PxMaterial* first = nullptr;
    // If the kit has no material at all, this stays null, and the callers then leave the shape
    // uncreated or unchanged.
    if (PxPhysics* physics = GetPxPhysics())
        physics->getMaterials(&first, 1);
    return first;
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        TORVO_ERROR_OBJ(Format("Setting the Material property is not supported for Colliders of type %s.",
                               Object::ClassIdToName(GetClassID()))
                            .c_str(),
                        GetInstanceID());
    // Only the assignment is skipped for an equal ID. The shape is updated regardless, as
    // AfterLoad passes m_Material itself to bring a live shape up to date.
    if (material.GetInstanceID() != m_Material.GetInstanceID())
        m_Material = material;
    if (m_Shape != nullptr)
        if (PxMaterial* kit = ChooseKitMaterial())
            m_Shape->setMaterials(&kit, 1);
}

// Null means either no shape or a static actor, whose userData is null.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// The collider's own game object is tried first, then its ancestors from the nearest upwards.
// Bodies on inactive objects are passed over, and so is the one given as ignore, which lets a
// caller ask where the collider would go without that body.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    auto qualifies = [ignore](GameObject* owner) -> Rigidbody*
    {
        Rigidbody* body = static_cast<Rigidbody*>(owner->QueryComponentExactClass(Rigidbody::kClassID));
        if (body != nullptr && body != ignore && owner->IsActiveInHierarchy())
            return body;
        return nullptr;
    };
    if (Rigidbody* own = qualifies(go))
        return own;
    Transform* transform = go->GetTransform();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr;
         t = t->GetParent())
        if (GameObject* ancestor = t->GetGameObjectPtr())
            if (Rigidbody* body = qualifies(ancestor))
                return body;
    return nullptr;
}

// Needs a shape that is already on its actor, since GetRigidbody finds the body through it.
// Messages wanted by the collider's object and by the body's object are joined, so a handler on
// either one gets the reports.
void Collider::WriteFilterData(int32_t mode, bool disableCollisions, bool dynamic)
{
    GameObject* go = GetGameObjectPtr();
    uint32_t mask = go != nullptr ? go->GetWantedMessageFlags() : 0;
    if (Rigidbody* body = GetRigidbody())
        if (GameObject* bodyObject = body->GetGameObjectPtr())
            mask |= bodyObject->GetWantedMessageFlags();
    const uint32_t layer = go != nullptr ? (go->GetLayer() & 255) : 0;
    // word2 starts as 2 for a dynamic actor and 1 for a static one, and further bits are added
    // below. A dynamic body in mode 2 with collisions disabled gets 2 | 12 | 16 = 30.
    PxFilterData sim(layer | ReportFlags(mask), 0, dynamic ? 2u : 1u, 0);
    if (mode == 1)
        sim.word2 |= 4;
    else if (mode == 2)
        sim.word2 |= 12;
    if (disableCollisions)
        sim.word2 |= 16;
    PhysicsManager::SetColliderHandle(sim, this);
    // Queries get the same layer, flags and handle, but word2 stays 0 because its bits concern the
    // simulation only.
    PxFilterData query(sim.word0, sim.word1, 0, sim.word3);
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
}

// Expects m_Shape to be null, which the Create methods ensure by cleaning up first. It returns
// nothing: callers learn of a failure from m_Shape still being null.
void Collider::SetupShape(const PxGeometry& geometry, PxRigidActor& actor, int32_t mode,
                          bool disableCollisions)
{
    PxMaterial* material = ChooseKitMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material);
    if (m_Shape == nullptr)
        return;
    Rigidbody::ShapesEdited();
    m_Shape->userData = this;
    // Numbering starts at 1, and a recreated shape gets a new number, so it sorts behind the older
    // ones.
    m_ShapeNumber = ++s_ShapeNumbers;
    WriteFilterData(mode, disableCollisions, actor.getType() == PxActorType::eRIGID_DYNAMIC);
    const uint32_t flags = ShapeFlags(actor);
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
    {
        // New shapes simulate by default; the flag has to go before the trigger flag can be set.
        m_Shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
        m_Shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    }
    m_Shape->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, true);
    m_Shape->setRestOffset(0);
    // PhysX requires the contact offset to be greater than the rest offset, here 0, so a value
    // that is not positive is replaced by 0.01.
    m_Shape->setContactOffset(m_ContactOffset > 0 ? m_ContactOffset : 0.01f);
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disableCollisions ? (data.word2 | 16) : (data.word2 & ~16u);
    m_Shape->setSimulationFilterData(data);
}

// Without physics or a scene nothing is created and nothing reported; CreateIfNeeded can try again
// later. Otherwise the body found decides between a shape on the body's actor and a static actor
// owned by this collider.
void Collider::CreateShape(const PxGeometry& geometry, const Rigidbody* ignore)
{
    PxPhysics* physics = GetPxPhysics();
    PxScene* scene = GetPxScene();
    if (physics == nullptr || scene == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body != nullptr)
    {
        // The body may not have its actor yet, as components load in no fixed order, so it is
        // asked to create one first.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            TORVO_ERROR_OBJ(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        const int32_t mode = body->GetCollisionDetectionMode();
        // Continuous detection is a flag of the actor, so it is switched here for the body as a
        // whole, to match its mode.
        actor->setRigidDynamicFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        SetupShape(geometry, *actor, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Matrix4x4f local;
        if (Transform* bodyTransform =
                body->GetGameObjectPtr() != nullptr ? body->GetGameObject().GetTransform() : nullptr)
            if (CalculateShapeLocalMatrix(*bodyTransform, local))
            {
                m_Shape->setLocalPose(MatrixToPose(local));
                Rigidbody::ShapesEdited();
            }
        // Comes after the local pose, since the place of a shape on the body affects the centre of
        // mass and the inertia.
        body->UpdateMassDistribution();
        return;
    }
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        TORVO_ERROR_OBJ(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // Marks the actor as static; GetRigidbody reads this pointer while the filter data is being
    // written.
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Without a shape no later Cleanup would find this actor, so it has to be released here.
        actor->release();
        return;
    }
    // The pose is set before the actor enters the scene, so it does not first appear somewhere
    // else.
    UpdateStaticActorPose();
    scene->addActor(*actor);
    if (GameObject* go = GetGameObjectPtr())
        SupportedMessagesDidChange(go->GetWantedMessageFlags());
}

// m_Shape is cleared first, so code reached from here sees the collider as having no shape. A
// Rigidbody's actor loses just this shape and lives on, while a static actor exists for this
// collider alone and is released together with the shape.
void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PxShape* shape = m_Shape;
    m_Shape = nullptr;
    shape->userData = nullptr;
    Rigidbody::ShapesEdited();
    PxRigidActor* actor = shape->getActor();
    if (actor != nullptr && actor->userData != nullptr)
        actor->detachShape(*shape, true);
    else if (actor != nullptr)
        actor->release();
}

void Collider::ReCreate()
{
    if (m_Shape != nullptr)
        Cleanup();
    Create(nullptr);
}

// Can be called at any time: an existing shape, a missing or inactive game object or a disabled
// collider makes it do nothing.
void Collider::CreateIfNeeded()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Shape == nullptr && go != nullptr && go->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

// Computed from the kit's poses, so it shows where the shape was last placed rather than where the
// transform is now. Without a shape the centre is the transform's position and the extents keep
// their default.
ColliderBounds Collider::GetBounds() const
{
    ColliderBounds bounds;
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
    {
        if (Transform* t = TransformOfCollider(*this))
            bounds.center = t->GetPosition();
        return bounds;
    }
    const PxTransform world = m_Shape->getActor()->getGlobalPose();
    const PxTransform local = m_Shape->getLocalPose();
    const Quaternionf wq(world.q.x, world.q.y, world.q.z, world.q.w);
    const Quaternionf lq(local.q.x, local.q.y, local.q.z, local.q.w);
    // Joins the two poses by hand: the local offset is turned by the actor's rotation and added to
    // its position, and the rotations are multiplied in the same order.
    const Vector3f p = Vector3f(world.p.x, world.p.y, world.p.z) +
                       RotateVectorByQuat(wq, Vector3f(local.p.x, local.p.y, local.p.z));
    const Quaternionf q = wq * lq;
    // The factor 1.0 asks for the exact box, without a margin around it.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(
        m_Shape->getGeometry().any(), PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)), 1.0f);
    const Vector3f lo(b.minimum.x, b.minimum.y, b.minimum.z);
    const Vector3f hi(b.maximum.x, b.maximum.y, b.maximum.z);
    // From corners to centre and half size: 1 and 5 on one axis give centre 3 and extent 2.
    bounds.center = (hi + lo) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
    return bounds;
}

// The local centre goes through the full transform, scale included, but the rotation is taken
// without scale, as sizes are handled in the geometry.
void Collider::PoseMatrix(const Transform& transform, const Vector3f& local, const Quaternionf& axis,
                          Matrix4x4f& out)
{
    const Vector3f position = transform.TransformPoint(local);
    out.SetTR(position, transform.GetRotation() * axis);
}

void Collider::CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
}

// The output is written even when false is returned, so callers must test the result before using
// the matrix. An infinite or NaN entry is reported with the object's path in the hierarchy.
bool Collider::CalculateShapeLocalMatrix(const Transform& bodyTransform, Matrix4x4f& out) const
{
    Transform* own = TransformOfCollider(*this);
    if (own == nullptr)
        return false;
    Matrix4x4f world;
    CalculateShapeWorldMatrix(*own, world);
    // The body's inverse is taken without scale because the shape's size already includes it; with
    // scale, the offset would be shrunk or stretched a second time.
    out = bodyTransform.GetWorldToLocalMatrixNoScale() * world;
    if (IsFiniteTR(out))
        return true;
    const std::string path = GetSceneHierarchyPathText(const_cast<Collider*>(this));
    TORVO_ERROR_OBJ(
        (std::string("Infinity or NaN floating point numbers appear when calculating the transform "
                     "matrix for a Collider. ") +
         path)
            .c_str(),
        GetInstanceID());
    return false;
}

// A pose with an infinite or NaN entry is dropped silently, and the actor stays where it was.
void Collider::SetStaticActorPose(const Matrix4x4f& world)
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || !IsFiniteTR(world))
        return;
    m_Shape->getActor()->setGlobalPose(MatrixToPose(world), true);
}

void Collider::UpdateStaticActorPose()
{
    Transform* t = TransformOfCollider(*this);
    if (t == nullptr)
        return;
    Matrix4x4f world;
    CalculateShapeWorldMatrix(*t, world);
    SetStaticActorPose(world);
}

void Collider::SetShapeLocalPose(const Matrix4x4f& local)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setLocalPose(MatrixToPose(local));
    Rigidbody::ShapesEdited();
    PxRigidActor* actor = m_Shape->getActor();
    // PhysX permits wakeUp only for a dynamic actor that is in a scene and not kinematic, which is
    // what these tests establish. A sleeping body would otherwise not react to the moved shape.
    if (actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC && actor->getScene() != nullptr)
    {
        PxRigidDynamic* dynamic = static_cast<PxRigidDynamic*>(actor);
        if ((dynamic->getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            dynamic->wakeUp();
    }
}

// Bit 64 calls for a new search for the body, and a different result means building the shape
// anew. That already covers scale, pose and mass, hence the return. Otherwise the geometry is
// updated first and then the pose, on the static actor or relative to the body.
void Collider::TransformChanged(uint32_t changeMask)
{
    if ((changeMask & 64) != 0 && m_Shape != nullptr && GetRigidbody() != FindNewAttachedRigidbody(nullptr))
    {
        ReCreate();
        return;
    }
    if (m_Shape == nullptr)
        return;
    if ((changeMask & 8) != 0)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticActorPose();
        return;
    }
    Transform* bodyTransform =
        body->GetGameObjectPtr() != nullptr ? body->GetGameObject().GetTransform() : nullptr;
    Matrix4x4f local;
    if (bodyTransform != nullptr && CalculateShapeLocalMatrix(*bodyTransform, local))
        SetShapeLocalPose(local);
    // A collider on the body's own object keeps its place on the body when the object merely
    // moves, so its mass is left alone unless bit 8 or the top bit is set. The centre setters pass
    // 0x80000003, which has the top bit but neither 64 nor 8: no new body, no new geometry, but
    // new pose and mass.
    if ((changeMask & 0x80000008u) != 0 || body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateRigidbodyMass();
}

void Collider::OnTransformChangedMessage(MessageData& data)
{
    TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void Collider::LayerChanged(MessageData&)
{
    if (m_Shape == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    const uint32_t layer = go != nullptr ? (go->GetLayer() & 255) : 0;
    PxFilterData sim = m_Shape->getSimulationFilterData();
    // The layer takes the low 8 bits and the report flags above them are kept. The query data gets
    // the same word, so raycasts and contacts see one layer.
    sim.word0 = (sim.word0 & ~255u) | layer;
    PhysicsManager::SetColliderHandle(sim, this);
    PxFilterData query = m_Shape->getQueryFilterData();
    query.word0 = sim.word0;
    PhysicsManager::SetColliderHandle(query, this);
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
    // PhysX keeps the filter result of pairs it already knows; the reset makes it judge them again
    // under the new layer.
    if (PxRigidActor* actor = m_Shape->getActor())
        if (actor->getScene() != nullptr)
            actor->getScene()->resetFiltering(*actor);
}

void Collider::ForceRecreate(MessageData&)
{
    GameObject* go = GetGameObjectPtr();
    // The Create versions for box, sphere and capsule remove an existing shape themselves, so no
    // Cleanup is needed before the call.
    if (go != nullptr && go->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

// Changes this collider's list only; the caller has to make the same call on the other one. The
// insertion point keeps the list sorted by address, as IsIgnoring depends on it. Repeated calls,
// null and the collider itself have no effect.
void Collider::SetIgnoreCollision(Collider* other, bool ignore)
{
    if (other == this || other == nullptr)
        return;
    auto at = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), other);
    const bool present = at != m_IgnoreList.end() && *at == other;
    if (ignore && !present)
        m_IgnoreList.insert(at, other);
    else if (!ignore && present)
        m_IgnoreList.erase(at);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), const_cast<Collider*>(other));
}

// ---------------------------------------------------------------------------------------------
// BoxCollider

BoxCollider::~BoxCollider()
{
    // The messages are members of this collider and are linked into the manager's queue, so they
    // must be taken out before the memory goes.
    m_NegativeScaleMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    bool oldForm = false;
    // Not every transfer type can tell the stored version; those that cannot always use the
    // current form.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        oldForm = transfer.IsVersionAtMost(1);
    if (oldForm)
    {
        // Version 1 stored half sizes under another name. They are read into m_Size and doubled,
        // so a stored 0.5 becomes 1.
        transfer.TransferWithTypeString(AsVector3Field(m_Size), "m_Extents", "Vector3f");
        if constexpr (TransferFunction::IsReading())
            m_Size = m_Size * 2.0f;
    }
    else
        transfer.TransferWithTypeString(AsVector3Field(m_Size), "m_Size", "Vector3f", kMetaFlagSetting);
    transfer.TransferWithTypeString(AsVector3Field(m_Center), "m_Center", "Vector3f");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::CleanupBeforeDestroy()
{
    m_NegativeScaleMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
    Super::CleanupBeforeDestroy();
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

// The loaded values go through the setters because a live shape still has its old geometry and
// pose. Without a shape, the base class creates one from the fields.
void BoxCollider::AfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AfterLoad(awakeMode);
}

void BoxCollider::FitToRendererBounds()
{
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        // The bounds hold half sizes, while m_Size is the full edge length.
        SetSize(bounds.GetExtent() * 2.0f);
        SetCenter(bounds.GetCenter());
        // Taken out before it may be queued again below, so the message is not linked twice and an
        // outdated one disappears.
        m_StaticBatchMessage.RemoveFromList();
        // A statically combined mesh is not the size of the mesh the renderer started from.
        const Renderer* renderer = go->QueryComponent<Renderer>();
        if (renderer != nullptr && m_Shape != nullptr && renderer->GetStaticBatchMeshID() != 0)
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
            {
                m_StaticBatchMessage.message = kStaticBatch;
                m_StaticBatchMessage.collider = this;
                m_StaticBatchMessage.isWarning = true;
                manager->QueueMessage(m_StaticBatchMessage);
            }
    }
    else
    {
        SetSize(Vector3f(1, 1, 1));
        SetCenter(Vector3f(0, 0, 0));
        m_StaticBatchMessage.RemoveFromList();
    }
}

// Size 2 at scale -1 gives -1 on that axis: the result becomes 1 and a warning is queued. The
// warning needs a live shape, so during Create, where there is none yet, the sign is dropped
// without a message.
Vector3f BoxCollider::ComputeHalfExtents()
{
    Transform* t = TransformOfCollider(*this);
    const Vector3f s = t != nullptr ? t->GetWorldScale() : Vector3f(1, 1, 1);
    Vector3f h(m_Size.x * s.x * 0.5f, m_Size.y * s.y * 0.5f, m_Size.z * s.z * 0.5f);
    const bool negative = h.x < 0 || h.y < 0 || h.z < 0;
    h = AbsVector(h);
    m_NegativeScaleMessage.RemoveFromList();
    if (m_Shape != nullptr && negative)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
        {
            m_NegativeScaleMessage.message = kNegativeScale;
            m_NegativeScaleMessage.collider = this;
            m_NegativeScaleMessage.isWarning = true;
            manager->QueueMessageAtFront(m_NegativeScaleMessage);
        }
    // PhysX needs half extents above zero, so a flat box gets a tiny thickness. The negated
    // comparison also replaces NaN.
    for (int i = 0; i < 3; ++i)
        if (!(h[i] > FLT_EPSILON))
            h[i] = FLT_EPSILON;
    return h;
}

// getBoxGeometry fails if the shape is not a box; then just the field is stored.
void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    PxBoxGeometry box;
    if (m_Shape != nullptr && m_Shape->getBoxGeometry(box))
    {
        const Vector3f h = ComputeHalfExtents();
        box.halfExtents = PxVec3(h.x, h.y, h.z);
        m_Shape->setGeometry(box);
        Rigidbody::ShapesEdited();
        UpdateRigidbodyMass();
    }
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f h = ComputeHalfExtents();
    CreateShape(PxBoxGeometry(PxVec3(h.x, h.y, h.z)), ignore);
}

// The body's mass is not touched here: TransformChanged, which calls this for bit 8, updates it
// after the new pose is set.
void BoxCollider::ScaleChanged()
{
    PxBoxGeometry box;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(box))
        return;
    const Vector3f h = ComputeHalfExtents();
    box.halfExtents = PxVec3(h.x, h.y, h.z);
    m_Shape->setGeometry(box);
    Rigidbody::ShapesEdited();
}

// A message about a shape that is being removed no longer applies, so both leave the queue before
// the base class does its work.
void BoxCollider::Cleanup()
{
    m_NegativeScaleMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
    Super::Cleanup();
}

void BoxCollider::CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const
{
    // The box is aligned with the transform, so the axis rotation is the identity.
    PoseMatrix(transform, m_Center, Quaternionf(0, 0, 0, 1), out);
}

void BoxCollider::TransformChanged(uint32_t changeMask)
{
    Super::TransformChanged(changeMask);
}

void BoxCollider::UpdateStaticActorPose()
{
    Super::UpdateStaticActorPose();
}

// ---------------------------------------------------------------------------------------------
// SphereCollider

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.TransferWithTypeString(AsVector3Field(m_Center), "m_Center", "Vector3f");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::AfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        // As for the box, the setters carry the loaded values into the live shape before the base
        // class goes on.
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AfterLoad(awakeMode);
}

void SphereCollider::FitToRendererBounds()
{
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        const Vector3f e = bounds.GetExtent();
        // Takes the largest half size: extents (1, 2, 0.5) give radius 2. The sphere reaches the
        // faces of the bounds but not necessarily their corners.
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f(0, 0, 0));
    }
}

// A sphere cannot be stretched, so the largest absolute scale applies to all axes: radius 0.5 at
// scale (1, -3, 2) gives 1.5. Zero, tiny and NaN results become 1e-5 to keep the geometry valid.
// The cloth reads its collision radii from here too.
float SphereCollider::ComputeRadius() const
{
    Transform* t = TransformOfCollider(*this);
    const Vector3f s = t != nullptr ? AbsVector(t->GetWorldScale()) : Vector3f(1, 1, 1);
    const float m = std::max(s.x, std::max(s.y, s.z));
    const float r = std::fabs(m_Radius * m);
    return r < 1e-5f || std::isnan(r) ? 1e-5f : r;
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    PxSphereGeometry sphere;
    if (m_Shape != nullptr && m_Shape->getSphereGeometry(sphere))
    {
        sphere.radius = ComputeRadius();
        m_Shape->setGeometry(sphere);
        Rigidbody::ShapesEdited();
        UpdateRigidbodyMass();
    }
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

// Uses the transform directly, so a move shows up even before the shape has been updated. Without
// a shape or a transform the base class answers.
ColliderBounds SphereCollider::GetBounds() const
{
    Transform* t = TransformOfCollider(*this);
    if (m_Shape == nullptr || t == nullptr)
        return Collider::GetBounds();
    ColliderBounds b;
    b.center = t->TransformPoint(m_Center);
    const float r = ComputeRadius();
    b.extents = Vector3f(r, r, r);
    return b;
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    CreateShape(PxSphereGeometry(ComputeRadius()), ignore);
}

void SphereCollider::ScaleChanged()
{
    PxSphereGeometry sphere;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = ComputeRadius();
    m_Shape->setGeometry(sphere);
    Rigidbody::ShapesEdited();
}

void SphereCollider::CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const
{
    PoseMatrix(transform, m_Center, Quaternionf(0, 0, 0, 1), out);
}

void SphereCollider::TransformChanged(uint32_t changeMask)
{
    Super::TransformChanged(changeMask);
}

void SphereCollider::UpdateStaticActorPose()
{
    Super::UpdateStaticActorPose();
}

// ---------------------------------------------------------------------------------------------
// CapsuleCollider

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.Transfer(m_Height, "m_Height", kMetaFlagSetting);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.TransferWithTypeString(AsVector3Field(m_Center), "m_Center", "Vector3f");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::AfterLoad(int32_t awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // The direction has no place in the capsule geometry; it reaches the shape through the
        // rotation of its pose, which this call renews.
        TransformChanged(kPropertyChanged);
    }
    Super::AfterLoad(awakeMode);
}

void CapsuleCollider::FitToRendererBounds()
{
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
    {
        const Vector3f e = bounds.GetExtent();
        // The capsule stands along y, so x and z determine the radius: extents (0.5, 1, 0.3) give
        // radius 0.5 and height 2.
        SetRadius(std::max(e.x, e.z));
        SetHeight(e.y * 2);
        SetCenter(bounds.GetCenter());
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1);
        SetCenter(Vector3f(0, 0, 0));
    }
    m_Direction = 1;
    TransformChanged(kPropertyChanged);
}

// The height scales with the capsule's own axis, the radius with the larger of the other two. With
// effective direction 1, radius 0.5, height 4 and scale (1, 2, 3), the height becomes 8, the
// radius 1.5 and the cylinder 8 - 3 = 5.
void CapsuleCollider::ComputeDimensions(float& radius, float& cylinderLength) const
{
    Transform* t = TransformOfCollider(*this);
    const Vector3f s = t != nullptr ? t->GetWorldScale() : Vector3f(1, 1, 1);
    const int a = GetEffectiveDirection();
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    float heightAbs = std::fabs(m_Height * s[a]);
    if (!(heightAbs >= 1e-5f))
        heightAbs = 1e-5f;
    const float r = m_Radius * std::max(std::fabs(s[b]), std::fabs(s[c]));
    cylinderLength = heightAbs - 2 * r;
    // A height below two radii leaves no room for a cylinder, and the capsule becomes practically
    // a sphere. Written as a negated comparison, the test also catches NaN.
    if (!(cylinderLength >= 1e-5f))
        cylinderLength = 1e-5f;
    radius = r >= 1e-5f ? r : 1e-5f;
}

// A PhysX capsule lies along x. A quarter turn about y lays it along z, and one about z along y;
// which end points forward does not matter, as the capsule is symmetric. Other direction values
// leave it on x.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    switch (m_Direction)
    {
    case 2:
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    case 1:
        return Quaternionf(0, 0, -0.70710677f, 0.70710677f);
    default:
        return Quaternionf(0, 0, 0, 1);
    }
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    PxCapsuleGeometry capsule;
    if (m_Shape != nullptr && m_Shape->getCapsuleGeometry(capsule))
    {
        float r, length;
        ComputeDimensions(r, length);
        capsule.radius = r;
        m_Shape->setGeometry(capsule);
        Rigidbody::ShapesEdited();
        UpdateRigidbodyMass();
    }
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    PxCapsuleGeometry capsule;
    if (m_Shape != nullptr && m_Shape->getCapsuleGeometry(capsule))
    {
        float r, length;
        ComputeDimensions(r, length);
        // The kit's half height covers the cylinder without the round ends, so it comes from the
        // computed length and not from m_Height.
        capsule.halfHeight = length * 0.5f;
        m_Shape->setGeometry(capsule);
        Rigidbody::ShapesEdited();
        UpdateRigidbodyMass();
    }
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (direction != m_Direction)
        m_Direction = direction;
    // Called even for an unchanged direction and without a shape; in the latter case
    // TransformChanged returns without doing anything.
    TransformChanged(kPropertyChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

// Each extent is the world-space half axis on that coordinate plus the radius. A half length of 1
// tilted by 45 degrees in the xy plane with radius 0.5 gives about (1.21, 1.21, 0.5).
ColliderBounds CapsuleCollider::GetBounds() const
{
    Transform* t = TransformOfCollider(*this);
    if (m_Shape == nullptr || t == nullptr)
        return Collider::GetBounds();
    float r, length;
    ComputeDimensions(r, length);
    ColliderBounds b;
    b.center = t->TransformPoint(m_Center);
    Vector3f v(0, 0, 0);
    v[GetEffectiveDirection()] = length * 0.5f;
    const Vector3f w = t->TransformDirection(v);
    b.extents = Vector3f(std::fabs(w.x) + r, std::fabs(w.y) + r, std::fabs(w.z) + r);
    return b;
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    float r, length;
    ComputeDimensions(r, length);
    // Unscaled, height 2 and radius 0.5 leave a cylinder of 1, so the kit gets a half height of
    // 0.5.
    CreateShape(PxCapsuleGeometry(r, length * 0.5f), ignore);
}

// Both dimensions are set together, since a scale change can alter the radius and the cylinder
// length at once.
void CapsuleCollider::ScaleChanged()
{
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    float r, length;
    ComputeDimensions(r, length);
    capsule.radius = r;
    capsule.halfHeight = length * 0.5f;
    m_Shape->setGeometry(capsule);
    Rigidbody::ShapesEdited();
}

void CapsuleCollider::CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const
{
    // The axis rotation turns the kit's x axis to the chosen direction; GetBounds has to agree
    // with it through GetEffectiveDirection.
    PoseMatrix(transform, m_Center, GetAxisRotation(), out);
}

void CapsuleCollider::TransformChanged(uint32_t changeMask)
{
    Super::TransformChanged(changeMask);
}

void CapsuleCollider::UpdateStaticActorPose()
{
    Super::UpdateStaticActorPose();
}

void RegisterMeshColliderMessages();

// The shared message handlers are registered with the abstract base alone; box, sphere and capsule
// pass just their class information, while the mesh collider adds a callback for messages of its
// own.
void RegisterColliderClassCallbacks()
{
    RegisterClassCallbacks(Collider::kClassID, &Collider::RegisterClassInfoStatic, nullptr,
                           &ColliderPostInitialize, nullptr);
    RegisterClassCallbacks(BoxCollider::kClassID, &BoxCollider::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(SphereCollider::kClassID, &SphereCollider::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(CapsuleCollider::kClassID, &CapsuleCollider::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(MeshCollider::kClassID, &MeshCollider::RegisterClassInfoStatic,
                           &RegisterMeshColliderMessages, nullptr, nullptr);
}
