/*
 * Keeps a body component and the kit's dynamic actor in step: the serialized fields hold the
 * settings, the actor holds the simulated state, and the setters write to both. Create makes the
 * actor, or replaces it when the body enters or leaves the scene, and ReleaseActor takes it down
 * along with the shapes of its colliders. Changes to mass, constraints and the kinematic state
 * meet in UpdateMassDistribution, which skips the work when a remembered result still fits. Poses
 * flow from the Transform to the actor through TransformChanged and the FetchPose methods, while
 * scripts move the body through the position, rotation and force methods. AfterLoad has to run
 * after the fields are read, because Transfer changes the fields alone.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/physics/Collider.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/SafeBinaryReader.h"

using namespace physx;

TORVO_IMPLEMENT_CLASS(Rigidbody, "Rigidbody")

namespace
{
// Masses given to the actor are clamped to this range, so the inverse of the mass stays finite and
// above zero: 0 becomes 1e-7 and 2e9 becomes 1e9.
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
constexpr float kMinInertia = 1.1920929e-7f;

PxVec3 ToKitVector(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
Vector3f FromKitVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
PxQuat ToKitQuat(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}
Quaternionf FromKitQuat(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Accepts lengths within 0.01 of 1, which leaves room for rounding: (0, 0, 0, 1.005) passes, while
// (0, 0, 0, 2), the zero quaternion and anything with an infinite or NaN component fail.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

// The shapes of an actor: a stack buffer for the common case.
struct ShapeList
{
    PxShape* fixed[64];
    std::vector<PxShape*> more;
    // Points into the object's own array until more than 64 shapes need the vector. A copy of the
    // struct would keep pointing into the source, so a ShapeList is used as a local and not passed
    // around by value.
    PxShape** shapes = fixed;
    PxU32 count = 0;
    explicit ShapeList(const PxRigidActor* actor)
    {
        if (actor == nullptr)
            return;
        count = actor->getNbShapes();
        if (count > 64)
        {
            more.resize(count);
            shapes = more.data();
        }
        // The count becomes the number of pointers really written, so loops up to count read
        // filled entries.
        count = actor->getShapes(shapes, count);
    }
};

// Turns the four modes into the kit's force or impulse by multiplying the mass in where the mode
// ignores it. A velocity change of (3, 0, 0) on a mass of 2 becomes an impulse of (6, 0, 0), which
// the body divides by 2 to gain 3 units per second. Modes outside the named ones count as a plain
// force.
void ConvertForceMode(const Vector3f& v, int32_t mode, float mass, PxVec3& out, PxForceMode::Enum& kitMode)
{
    switch (mode)
    {
    case Rigidbody::kImpulse:
        out = ToKitVector(v);
        kitMode = PxForceMode::eIMPULSE;
        return;
    case Rigidbody::kVelocityChange:
        out = ToKitVector(v * mass);
        kitMode = PxForceMode::eIMPULSE;
        return;
    case Rigidbody::kAcceleration:
        out = ToKitVector(v * mass);
        kitMode = PxForceMode::eFORCE;
        return;
    default:
        out = ToKitVector(v);
        kitMode = PxForceMode::eFORCE;
        return;
    }
}

// Torques map to the kit's modes one to one, without the scaling ConvertForceMode does: how a body
// resists turning depends on its inertia tensor and not on one scalar mass.
PxForceMode::Enum TorqueMode(int32_t mode)
{
    switch (mode)
    {
    case Rigidbody::kImpulse:
        return PxForceMode::eIMPULSE;
    case Rigidbody::kVelocityChange:
        return PxForceMode::eVELOCITY_CHANGE;
    case Rigidbody::kAcceleration:
        return PxForceMode::eACCELERATION;
    default:
        return PxForceMode::eFORCE;
    }
}

// Stricter and looser than ==: 0 and -0 differ here, and a NaN equals a NaN of the same bits.
bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A body's gravity in Bullet is the mass times the acceleration where the mass is applied, and the
// acceleration times the inverse of the inverse mass where gravity is set. Where the two agree to
// the bit, a gravity set since the last mass update leaves the same value that update would set.
bool GravityAgreesWithMass(float mass)
{
    // A power of two survives the two divisions exactly (4 gives 0.25 and then 4 again); for other
    // masses the rounding can end on a neighbouring float, and the answer is then false.
    const float inverse = 1.0f / mass;
    return SameBits(1.0f / inverse, mass);
}

// Compares the two members apart from each other, so padding in the transform has no say. A
// quaternion and its negation count as different although they describe the same rotation; that
// costs a repeated update at most.
bool SamePoseBits(const PxTransform& a, const PxTransform& b)
{
    return std::memcmp(&a.p, &b.p, sizeof a.p) == 0 && std::memcmp(&a.q, &b.q, sizeof a.q) == 0;
}

// The centre-of-mass pose of an actor at its origin, unrotated, to the bit: the one pose that the
// kit's pose conversions give back unchanged whatever else, so that setting it again changes nothing.
bool IsUnitPose(const PxTransform& pose)
{
    return SamePoseBits(pose, PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 1)));
}

// Negative zero counts as zero. A NaN component does not, so a force holding one gets past this
// test.
bool IsZero(const Vector3f& v)
{
    return std::fabs(v.x) == 0 && std::fabs(v.y) == 0 && std::fabs(v.z) == 0;
}

// Null when the body has no game object, which callers have to check before they read a pose.
Transform* TransformOfBody(const Rigidbody& body)
{
    GameObject* go = body.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Runs as the class's post-initialize callback and ties two messages to member functions:
// transform changes, which carry an int mask, and the animator's root movement, which carries a
// record.
void RigidbodyPostInitialize()
{
    RegisterMessageCallback(Rigidbody::kClassID, kOnTransformChanged,
                            &MemberMessageHandler<Rigidbody, &Rigidbody::TransformChanged>, kMessageParamInt);
    RegisterMessageCallback(Rigidbody::kClassID, kOnAnimatorMoveBuiltin,
                            &MemberMessageHandler<Rigidbody, &Rigidbody::AnimatorMove>, 100006);
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode)
{
    // The manager is handed the node rather than the body, so the node carries the way back.
    m_Node.body = this;
}

Rigidbody::~Rigidbody()
{
    // The body is going away, so its colliders are not attached again. After CleanupBeforeDestroy
    // there is no actor left and this only clears the scene flag and the depth link.
    ReleaseActor(false);
}

// The order of the fields and the Align calls is the stored layout; moving one of them breaks
// reading of data already written. Only fields change here. An existing actor keeps its old
// settings until AfterLoad applies the new ones.
template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kMetaFlagSetting);
    transfer.Transfer(m_Drag, "m_Drag", kMetaFlagSetting);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kMetaFlagSetting);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kMetaFlagSetting);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    bool oldForm = false;
    // Asks for the version only where the transfer type has such a query; the other types take the
    // current form.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        oldForm = transfer.IsVersionAtMost(1);
    if (oldForm)
    {
        // The old form stored one bool where the constraint mask is now: true becomes all three
        // rotation axes frozen, false becomes no constraints.
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", kMetaFlagBitMask | kMetaFlagHidden);
    // Leaves the applied copy alone, so that SetCollisionDetectionMode in AfterLoad can tell that
    // the loaded mode is new to the shapes.
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negation so that NaN, for which any comparison is false, is also replaced by
    // the minimum.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the defaults go through the setters, which carry them to the actor as well.
    // Without one the fields are enough, since Create reads them when it makes the actor.
    if (GetActor() != nullptr)
    {
        SetMass(1);
        SetAngularDrag(0.05f);
        SetDrag(0);
        SetConstraints(0);
        SetIsKinematic(false);
        WakeUp();
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Drag = 0;
        m_Constraints = 0;
        m_Mass = 1;
        m_AngularDrag = 0.05f;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

void Rigidbody::SetActor(PxRigidDynamic* actor)
{
    m_Node.actor = actor;
    // The way back from an actor to its body; it has to be renewed with each actor, as Create
    // replaces them.
    if (actor != nullptr)
        actor->userData = this;
}

// Reads the state from the actor, not from m_IsKinematic. The two differ between Transfer, which
// writes the field, and AfterLoad, which applies it, and code that talks to the actor must go by
// what the actor is.
bool Rigidbody::KitKinematic() const
{
    return GetActor() != nullptr && (GetActor()->getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
}

// Makes the actor for the wanted scene state. If one exists in that state already, nothing
// happens; if it exists in the other state, a new actor takes over its pose, velocities, solver
// counts and sleep threshold, and the remaining settings are applied again from the fields.
// Without physics or a scene the body stays as it was.
void Rigidbody::Create(bool inScene)
{
    PxRigidDynamic* old = GetActor();
    if (old != nullptr && m_InScene == inScene)
        return;
    PxPhysics* physics = GetPxPhysics();
    PxScene* scene = GetPxScene();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (physics == nullptr || scene == nullptr)
        return;
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform());
    if (actor == nullptr)
        return;
    if (manager != nullptr)
    {
        // Both counts are held within 1 to 255, so a manager setting of 0 becomes 1 and 300
        // becomes 255.
        actor->setSolverIterationCounts(
            static_cast<PxU32>(std::clamp(manager->m_SolverIterationCount, 1, 255)),
            static_cast<PxU32>(std::clamp(manager->m_SolverVelocityIterations, 1, 255)));
        actor->setSleepThreshold(manager->GetSleepThreshold());
    }
    actor->userData = this;
    ForgetMassDistribution();
    if (old != nullptr)
    {
        // Everything worth keeping is read before ReleaseActor, after which the old actor may no
        // longer be touched.
        const PxTransform mass = old->getCMassLocalPose();
        const PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const PxVec3 velocity = old->getLinearVelocity();
        const PxVec3 angular = old->getAngularVelocity();
        PxU32 positionIterations = 1, velocityIterations = 1;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleep = old->getSleepThreshold();
        const PxTransform pose = old->getGlobalPose();
        // Clears the actor pointer and m_InScene, which is why both are set after this call and
        // not before it.
        ReleaseActor(true);
        m_InScene = inScene;
        SetActor(actor);
        actor->setGlobalPose(pose, false);
        if (!m_ImplicitInertiaTensor)
        {
            SetInertiaTensorRotation(FromKitQuat(mass.q));
            SetInertiaTensor(FromKitVector(inertia));
        }
        if (!m_ImplicitCenterOfMass)
            SetCenterOfMass(FromKitVector(mass.p));
        actor->setLinearVelocity(velocity, false);
        actor->setAngularVelocity(angular, false);
        actor->setSolverIterationCounts(positionIterations, velocityIterations);
        actor->setSleepThreshold(sleep);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        actor->setLinearDamping(std::max(0.0f, m_Drag));
        actor->setAngularDamping(std::max(0.0f, m_AngularDrag));
        SetUseGravity(m_UseGravity);
        // The setter returns early when the mode equals the applied one. The complement is sure to
        // differ (0 becomes -1), so the colliders are rebuilt for the new actor; the line for
        // collision detection below does the same with a negated bool.
        m_AppliedCollisionDetection = ~m_CollisionDetection;
        SetCollisionDetectionMode(m_CollisionDetection);
        m_AppliedDetectCollisions = !m_DetectCollisions;
        SetDetectCollisions(m_DetectCollisions);
        // SetConstraints ignores a mask equal to the current one. Starting from 0 makes it apply
        // any non-empty mask to the new actor; an empty one needs no work.
        const int32_t constraints = m_Constraints;
        m_Constraints = 0;
        SetConstraints(constraints);
    }
    else
    {
        m_InScene = inScene;
        SetActor(actor);
        // The mass set next applies the inertia as well; a tensor that is there already needs no
        // application of its own first.
        const PxVec3 unit(1, 1, 1);
        const PxVec3 inertia = actor->getMassSpaceInertiaTensor();
        if (std::memcmp(&inertia, &unit, sizeof inertia) != 0)
            actor->setMassSpaceInertiaTensor(unit);
        // NaN would pass through clamp unchanged, so it is replaced by 1 first.
        actor->setMass(std::clamp(std::isnan(m_Mass) ? 1.0f : m_Mass, kMinMass, kMaxMass));
        actor->setLinearDamping(std::max(0.0f, m_Drag));
        actor->setAngularDamping(std::max(0.0f, m_AngularDrag));
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    }
    if (inScene)
    {
        // The actor joins the scene after its settings are in place, so no step sees it half
        // configured.
        scene->addActor(*actor);
        if (GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetWantedMessageFlags());
    }
    // A new actor without shapes has what a mass update would give it: the mass, the unit tensor and
    // the centre of mass at its origin.
    if (old == nullptr && actor->getNbShapes() == 0 && IsUnitPose(actor->getCMassLocalPose()))
        RememberMassDistribution(*actor, std::clamp(std::isnan(m_Mass) ? 1.0f : m_Mass, kMinMass, kMaxMass));
    UpdateInterpolationNode();
}

// Detaches the colliders, takes the actor out of the scene and releases it. With
// reattachColliders, those that are enabled on an active game object are created again for this
// body; the others stay without shapes until something else creates them.
void Rigidbody::ReleaseActor(bool reattachColliders)
{
    PxRigidDynamic* actor = GetActor();
    if (actor != nullptr)
    {
        // The colliders are gathered before the first Cleanup, so the walk does not depend on what
        // Cleanup does to the actor's shape list.
        std::vector<Collider*> colliders;
        {
            ShapeList list(actor);
            for (PxU32 i = 0; i < list.count; ++i)
                if (Collider* c = static_cast<Collider*>(list.shapes[i]->userData))
                    colliders.push_back(c);
        }
        for (Collider* c : colliders)
            c->Cleanup();
        if (m_InScene && actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor, true);
        actor->release();
        m_Node.actor = nullptr;
        // The remembered result names its actor by address, and a later actor may be given the
        // same address.
        ForgetMassDistribution();
        if (reattachColliders)
            for (Collider* c : colliders)
            {
                GameObject* go = c->GetGameObjectPtr();
                if (go != nullptr && go->IsActiveInHierarchy() && c->GetEnabled())
                    c->Create(this);
            }
        m_Node.interpolationLink.Remove();
        // The shapes built with earlier settings are gone, so the stored settings count as applied
        // and a setter called with the same value rebuilds nothing.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // Outside the branch on purpose: the scene flag and the depth link are cleared even when there
    // was no actor.
    m_InScene = false;
    m_Node.depthLink.Remove();
}

void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor(false);
    Super::CleanupBeforeDestroy();
}

void Rigidbody::Deactivate(int32_t deactivationMode)
{
    // Done while the actor that took part in these pairs still exists; Create below may replace
    // it.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveTriggerPairsOfRigidbody(*this);
    // Moves the body to an actor outside the scene instead of dropping it, so velocity, pose and
    // explicit inertia are still there when it is activated again. Mode 2 leaves the actor as it
    // is.
    if (deactivationMode != 2)
        Create(false);
    m_Node.depthLink.Remove();
    Super::Deactivate(deactivationMode);
}

// Brings the actor in line with freshly loaded fields: first the actor itself, then its settings,
// then a single mass update, then the pose from the Transform, and last the colliders and the
// depth list. The mass update follows the kinematic state because that state decides which kind of
// update is done.
void Rigidbody::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    Create(active);
    if ((awakeMode & 1) == 0 && GetActor() != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        // The mass as SetMass takes it; the mass distribution below, which also applies the stored
        // constraints again (SetConstraints would see no change), follows from it once.
        if (std::isnan(m_Mass))
            SetMass(m_Mass);
        else
        {
            m_Mass = std::clamp(m_Mass, kMinMass, kMaxMass);
            // With an implicit tensor the mass is left to UpdateMassDistribution below. An
            // explicit tensor gets the mass directly, as in SetMass, because that update can end
            // without setting it.
            if (!m_ImplicitInertiaTensor)
            {
                ForgetMassDistribution();
                GetActor()->setMass(m_Mass);
            }
        }
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        UpdateMassDistribution();
    }
    UpdateInterpolationNode();
    if (active)
        FetchPoseFromTransformIfMoved();
    // A dynamic body has no kinematic target to wait for, so a flag left from a kinematic time is
    // dropped.
    if (!m_IsKinematic)
        m_Node.pendingFlags &= ~RigidbodyNode::kKinematicPosePending;
    if ((awakeMode & 8) != 0)
        RecreateHierarchyColliders();
    // Unlinked first and linked again at the present depth, as the Transform may have a new
    // parent. A body outside the scene stays unlinked.
    m_Node.depthLink.Remove();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = TransformOfBody(*this);
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(transform->GetDepth(), m_Node);
}

// Follows a change in the messages the game object listens to by rewriting the report flags in the
// filter data of the actor's shapes. It does this in place, without rebuilding any collider.
void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if ((mask & 0x200) != 0 && manager != nullptr)
        manager->PromoteTriggerPairsOfRigidbody(*this);
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    const uint32_t flags = Collider::ReportFlags(mask);
    PxShape* batch[8];
    const PxU32 count = actor->getNbShapes();
    // Reads the shapes in pieces of eight, so no allocation is needed: 19 shapes are read from 0,
    // 8 and 16 as 8, 8 and 3.
    for (PxU32 start = 0; start < count; start += 8)
    {
        const PxU32 n = actor->getShapes(batch, 8, start);
        for (PxU32 i = 0; i < n; ++i)
        {
            PxFilterData data = batch[i]->getSimulationFilterData();
            // The low byte holds something other than the report flags and has to survive: flags
            // of 0x300 on a word of 0x105 give 0x305.
            data.word0 = flags | (data.word0 & 255);
            batch[i]->setSimulationFilterData(data);
        }
    }
}

// Keeps the node in the manager's interpolation list exactly while interpolation is on and the
// body has an actor in the scene. It is called after changes to any of these and may be repeated,
// since a node already in the list is not added twice.
void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_Node.interpolation = m_Interpolate;
    if (m_Interpolate != 0 && m_InScene && GetActor() != nullptr && manager != nullptr)
    {
        if (!m_Node.interpolationLink.IsInList())
        {
            // The node has no earlier pose to blend from when it joins, so the first interpolation
            // is skipped.
            m_Node.skip = true;
            manager->UpdateInterpolationNode(m_Node);
        }
    }
    else
        m_Node.interpolationLink.Remove();
}

// Derives inertia and centre of mass from the shapes for whichever of the two is not given
// explicitly, and then applies the constraints. It returns early when the remembered result still
// fits, and takes simpler routes for a kinematic body, for one with both values explicit and for
// one without solid shapes.
void Rigidbody::UpdateMassDistribution()
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    const float mass = std::clamp(std::isnan(m_Mass) ? 1.0f : m_Mass, kMinMass, kMaxMass);
    if (MassDistributionIsCurrent(*actor, mass))
        return;
    // A kinematic body is not moved by forces, so the mass alone is stored. SetIsKinematic calls
    // this method again after the switch to dynamic, and the inertia is worked out then.
    if (KitKinematic())
    {
        ForgetMassDistribution();
        actor->setMass(mass);
        return;
    }
    if (!m_ImplicitInertiaTensor && !m_ImplicitCenterOfMass)
    {
        ForgetMassDistribution();
        return;
    }
    ShapeList list(actor);
    // Trigger shapes add no mass, so a body with nothing but triggers is treated like one without
    // shapes.
    bool anySolid = false;
    for (PxU32 i = 0; i < list.count; ++i)
        if ((list.shapes[i]->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0)
            anySolid = true;
    if (!anySolid)
    {
        if (m_ImplicitCenterOfMass)
        {
            // Only the position goes back to the origin; the rotation may have been set explicitly
            // together with the tensor and is kept.
            PxTransform pose = actor->getCMassLocalPose();
            pose.p = PxVec3(0, 0, 0);
            actor->setCMassLocalPose(pose);
        }
        if (m_ImplicitInertiaTensor)
        {
            // The tensor set next applies the mass as well; a mass that is there already needs no
            // application of its own first.
            if (!SameBits(actor->getMass(), mass))
                actor->setMass(mass);
            actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        }
        // After the tensor is set, because freezing a rotation works by zeroing components of that
        // tensor.
        if (m_Constraints != 0)
            ApplyConstraints();
        // The centre of mass kept its rotation through a conversion; only the unit one is sure to
        // come back the same from another.
        if (IsUnitPose(actor->getCMassLocalPose()))
            RememberMassDistribution(*actor, mass);
        else
            ForgetMassDistribution();
        return;
    }
    // The call below overwrites the mass pose and the tensor, so explicit values are saved here.
    // An explicit centre of mass is passed in, which makes the inertia come out about that point.
    const PxTransform before = actor->getCMassLocalPose();
    const PxVec3 tensor = actor->getMassSpaceInertiaTensor();
    PxRigidBodyExt::setMassAndUpdateInertia(*actor, mass, m_ImplicitCenterOfMass ? nullptr : &before.p,
                                            false);
    if (!m_ImplicitInertiaTensor)
    {
        // The tensor holds the three values along the axes of the mass frame, so an explicit
        // tensor is meaningful only with its own rotation. Both are put back together, while the
        // new centre position stays.
        PxTransform pose = actor->getCMassLocalPose();
        pose.q = before.q;
        actor->setCMassLocalPose(pose);
        actor->setMassSpaceInertiaTensor(tensor);
    }
    if (m_Constraints != 0)
        ApplyConstraints();
    RememberMassDistribution(*actor, mass);
}

bool Rigidbody::MassDistributionIsCurrent(const PxRigidDynamic& actor, float mass) const
{
    // Every input and result of the remembered update has to match exactly, including the mass and
    // inertia the actor holds now, so a direct change to the actor is noticed. A false answer
    // costs one more computation; a wrong true would leave stale inertia in place.
    return m_MassMatchActor == &actor && m_MassMatchPoseVersion == actor.getPoseVersion() &&
           m_MassMatchShapeEdits == s_ShapeEdits && m_Constraints == 0 && m_ImplicitInertiaTensor &&
           m_ImplicitCenterOfMass && SameBits(m_MassMatchMass, mass) && SameBits(actor.getMass(), mass) &&
           m_MassMatchShapeCount == actor.getNbShapes() && SameInertia(actor.getMassSpaceInertiaTensor()) &&
           (actor.getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) == 0;
}

// Only an update that sets nothing but the mass, the inertia and the centre of mass from the shapes
// (no constraints to apply, neither given explicitly, a dynamic actor) is remembered: repeating it
// over the same inputs sets the same values again. The pose version is taken last, after any pose
// change of the update itself.
void Rigidbody::RememberMassDistribution(const PxRigidDynamic& actor, float mass)
{
    if (m_Constraints != 0 || !m_ImplicitInertiaTensor || !m_ImplicitCenterOfMass ||
        (actor.getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) != 0 || !GravityAgreesWithMass(mass))
    {
        ForgetMassDistribution();
        return;
    }
    m_MassMatchActor = &actor;
    m_MassMatchPoseVersion = actor.getPoseVersion();
    m_MassMatchShapeEdits = s_ShapeEdits;
    m_MassMatchShapeCount = actor.getNbShapes();
    m_MassMatchMass = mass;
    m_MassMatchInertia = actor.getMassSpaceInertiaTensor();
}

// Enforces the frozen axes on the actor. Along a frozen position axis the centre of mass takes its
// coordinate from the Transform and loses its velocity; along the others it stays where the actor
// has it. With Y frozen, no rotation, the centre at the origin, the actor at (1, 4.9, 0) and the
// Transform at (0, 5, 0), the actor ends at (1, 5, 0).
void Rigidbody::ApplyConstraints()
{
    PxRigidDynamic* actor = GetActor();
    Transform* transform = TransformOfBody(*this);
    if (actor == nullptr || transform == nullptr)
        return;
    const PxTransform mass = actor->getCMassLocalPose();
    const Vector3f massPosition = FromKitVector(mass.p);
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PxTransform pose = actor->getGlobalPose();
    const Quaternionf actorRotation = FromKitQuat(pose.q);
    Vector3f velocity = FromKitVector(actor->getLinearVelocity());
    const Vector3f fromTransform = position + RotateVectorByQuat(rotation, massPosition);
    const Vector3f fromActor = FromKitVector(pose.p) + RotateVectorByQuat(actorRotation, massPosition);
    Vector3f centre = fromActor;
    const int32_t axes[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int i = 0; i < 3; ++i)
        if ((m_Constraints & axes[i]) != 0)
        {
            centre[i] = fromTransform[i];
            velocity[i] = 0;
        }
    const bool kinematic = KitKinematic();
    if (!kinematic)
        actor->setLinearVelocity(ToKitVector(velocity), false);
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // World rotation of the mass frame, in which the tensor is expressed. The angular velocity
        // is taken into this frame so that component i belongs to tensor component i, and is
        // turned back afterwards.
        const Quaternionf frame = actorRotation * FromKitQuat(mass.q);
        Vector3f w = RotateVectorByQuat(Inverse(frame), FromKitVector(actor->getAngularVelocity()));
        PxVec3 inertia = actor->getMassSpaceInertiaTensor();
        float* components[3] = {&inertia.x, &inertia.y, &inertia.z};
        const int32_t rotationAxes[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        bool changed = false;
        // An inertia of zero means that torques cannot turn the body about that axis. Components
        // already at zero are passed over, so applying the same constraints again leaves tensor
        // and spin untouched.
        for (int i = 0; i < 3; ++i)
            if ((m_Constraints & rotationAxes[i]) != 0 && *components[i] > 0)
            {
                *components[i] = 0;
                w[i] = 0;
                changed = true;
            }
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                actor->setAngularVelocity(ToKitVector(RotateVectorByQuat(frame, w)), true);
        }
    }
    // Goes back from the centre of mass to the actor's origin: a centre at (1, 5, 0) with a local
    // offset of (0, 1, 0) and no rotation puts the origin at (1, 4, 0).
    PxTransform next = pose;
    next.p = ToKitVector(centre - RotateVectorByQuat(actorRotation, massPosition));
    actor->setGlobalPose(next, false);
}

void Rigidbody::SetMass(float mass)
{
    if (std::isnan(mass))
    {
        TORVO_ERROR_OBJ("Rigidbody mass must be a number; the mass stays as it was.", GetInstanceID());
        return;
    }
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    if (GetActor() == nullptr)
        return;
    // An implicit tensor depends on the mass, so both are worked out together. An explicit tensor
    // stays as given and only the mass changes.
    if (m_ImplicitInertiaTensor)
        UpdateMassDistribution();
    else
        GetActor()->setMass(m_Mass);
}

float Rigidbody::GetMass() const
{
    return GetActor() != nullptr ? GetActor()->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (GetActor() != nullptr)
        GetActor()->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const
{
    return GetActor() != nullptr ? GetActor()->getLinearDamping() : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (GetActor() != nullptr)
        GetActor()->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    // A sleeping body would not start to fall when gravity is switched on, so it is woken.
    // Switching gravity off needs no wake-up.
    if (use)
        WakeUp();
    if (GetActor() != nullptr)
        GetActor()->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !use);
    m_UseGravity = use;
}

void Rigidbody::WakeUp()
{
    PxRigidDynamic* actor = GetActor();
    // PhysX allows waking only for a dynamic actor inside a scene; in the other cases the call
    // does nothing.
    if (actor != nullptr && !KitKinematic() && actor->getScene() != nullptr)
        actor->wakeUp();
}

void Rigidbody::Sleep()
{
    if (GetActor() != nullptr && GetActor()->getScene() != nullptr)
        GetActor()->putToSleep();
}

bool Rigidbody::IsSleeping() const
{
    return GetActor() != nullptr && GetActor()->isSleeping();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body when at least one axis is set free, since it may now move where it was held.
    // Going from mask 6 to 2 frees bit 4 and wakes it; going from 6 to 14 adds a bit and does not.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    // A mass distribution that is current for the shapes and the mass stays as it is; only the new
    // constraints need applying to it. Redoing it would set the same mass, inertia and centre of mass
    // before the constraints again.
    PxRigidDynamic* actor = GetActor();
    // Has to be asked before m_Constraints changes, because a remembered result counts only while
    // no constraints are set. The short way is therefore open just to a body that had none so far.
    const bool distributed =
        actor != nullptr &&
        MassDistributionIsCurrent(*actor, std::clamp(std::isnan(m_Mass) ? 1.0f : m_Mass, kMinMass, kMaxMass));
    m_Constraints = constraints;
    ForgetMassDistribution();
    if (distributed)
    {
        ApplyConstraints();
        return;
    }
    UpdateMassDistribution();
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    PxRigidDynamic* actor = GetActor();
    // Compares with the actor, not the field, so AfterLoad can pass in the field it has just
    // loaded and still get the switch done.
    if (actor == nullptr || KitKinematic() == kinematic)
        return;
    // A concave mesh shape may sit only on a kinematic body: the colliders of the hierarchy are made
    // again before the body starts moving (the concave ones then refuse it and leave it) and after it
    // stops.
    const bool concave = m_InScene && HoldsConcaveMesh(*actor);
    if (concave && !kinematic)
        RecreateHierarchyColliders();
    ForgetMassDistribution();
    actor->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (concave && kinematic)
        RecreateHierarchyColliders();
    UpdateInterpolationNode();
    // Comes after the flag change, since the update chooses its route by the actor's kinematic
    // state. A body turned dynamic gets its inertia here.
    UpdateMassDistribution();
    m_IsKinematic = KitKinematic();
    m_Node.pendingFlags &= ~RigidbodyNode::kKinematicPosePending;
    if (!m_IsKinematic)
        WakeUp();
}

bool Rigidbody::HoldsConcaveMesh(const PxRigidDynamic& actor) const
{
    ShapeList list(&actor);
    for (PxU32 i = 0; i < list.count; ++i)
    {
        const Collider* c = static_cast<const Collider*>(list.shapes[i]->userData);
        // The class is checked before the cast, as userData can be a collider of any kind.
        if (c != nullptr && c->GetClassID() == MeshCollider::kClassID &&
            !static_cast<const MeshCollider*>(c)->GetConvex())
            return true;
    }
    return false;
}

// Sends a message through the whole subtree, so it also reaches colliders that have no shape on
// the actor at the moment. RecreateColliders reaches just those that do.
void Rigidbody::RecreateHierarchyColliders()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (t == nullptr)
        return;
    MessageData none;
    t->SendToSubtree(kForceRecreateCollider, none);
}

// Works from a list made beforehand, because recreating a collider changes the actor's shapes
// during the loop.
void Rigidbody::RecreateColliders()
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    {
        ShapeList list(actor);
        for (PxU32 i = 0; i < list.count; ++i)
            if (Collider* c = static_cast<Collider*>(list.shapes[i]->userData))
                colliders.push_back(c);
    }
    for (Collider* c : colliders)
        c->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // The comparison is with the mode the shapes were built with, not with the field. Transfer may
    // have changed the field already, and comparing with that would skip the rebuild.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateColliders();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateColliders();
}

void Rigidbody::SetInterpolation(int32_t interpolation)
{
    m_Interpolate = static_cast<uint8_t>(interpolation);
    UpdateInterpolationNode();
}

// The vector with the components of the frozen axes (the three constraint bits given) set to zero.
static Vector3f WithoutFrozenAxes(Vector3f v, int32_t constraints, int32_t xBit, int32_t yBit, int32_t zBit)
{
    if (constraints & xBit)
        v.x = 0;
    if (constraints & yBit)
        v.y = 0;
    if (constraints & zBit)
        v.z = 0;
    return v;
}

// Frozen axes are zeroed first, so a caller cannot push the body along them: with Y frozen, (1, 2,
// 3) becomes (1, 0, 3). Without an actor the velocity is lost, as no field keeps it.
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (GetActor() == nullptr)
        return;
    const Vector3f v =
        WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    GetActor()->setLinearVelocity(ToKitVector(v), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return GetActor() != nullptr ? FromKitVector(GetActor()->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (GetActor() == nullptr)
        return;
    const Vector3f w =
        WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    GetActor()->setAngularVelocity(ToKitVector(w), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return GetActor() != nullptr ? FromKitVector(GetActor()->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetSolverIterations(int32_t count)
{
    if (GetActor() == nullptr)
        return;
    // The kit takes both counts in one call, so the velocity count is read first and handed back
    // unchanged. The setter for velocity iterations does the reverse.
    PxU32 position = 1, velocity = 1;
    GetActor()->getSolverIterationCounts(position, velocity);
    GetActor()->setSolverIterationCounts(static_cast<PxU32>(std::clamp(count, 1, 255)), velocity);
}

int32_t Rigidbody::GetSolverIterations() const
{
    if (GetActor() == nullptr)
        return 0;
    PxU32 position = 1, velocity = 1;
    GetActor()->getSolverIterationCounts(position, velocity);
    return static_cast<int32_t>(position);
}

void Rigidbody::SetSolverVelocityIterations(int32_t count)
{
    if (GetActor() == nullptr)
        return;
    PxU32 position = 1, velocity = 1;
    GetActor()->getSolverIterationCounts(position, velocity);
    GetActor()->setSolverIterationCounts(position, static_cast<PxU32>(std::clamp(count, 1, 255)));
}

int32_t Rigidbody::GetSolverVelocityIterations() const
{
    if (GetActor() == nullptr)
        return 0;
    PxU32 position = 1, velocity = 1;
    GetActor()->getSolverIterationCounts(position, velocity);
    return static_cast<int32_t>(velocity);
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (GetActor() == nullptr)
        return;
    PxTransform pose = GetActor()->getCMassLocalPose();
    pose.p = ToKitVector(centre);
    ForgetMassDistribution();
    GetActor()->setCMassLocalPose(pose);
    // Has to be cleared before the update, which would otherwise compute the centre from the
    // shapes and overwrite the one just set. The tensor, if implicit, is then worked out about the
    // new point.
    m_ImplicitCenterOfMass = false;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return GetActor() != nullptr ? FromKitVector(GetActor()->getCMassLocalPose().p) : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitInertiaTensor = false;
    ForgetMassDistribution();
    // Each component must lie above the limit, and the negation refuses NaN too; with (1, 0, 1)
    // the actor keeps the tensor it had.
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        TORVO_ERROR_OBJ("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (GetActor() != nullptr)
        GetActor()->setMassSpaceInertiaTensor(ToKitVector(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return GetActor() != nullptr ? FromKitVector(GetActor()->getMassSpaceInertiaTensor()) : Vector3f(1, 1, 1);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    // The rotation gives the axes for the tensor's three values, so setting it makes the tensor
    // explicit as well; otherwise the next mass update would replace both.
    m_ImplicitInertiaTensor = false;
    ForgetMassDistribution();
    if (GetActor() == nullptr)
        return;
    PxTransform pose = GetActor()->getCMassLocalPose();
    pose.q = ToKitQuat(rotation);
    GetActor()->setCMassLocalPose(pose);
}

void Rigidbody::TeleportActor(PxRigidDynamic* actor, const PxTransform& pose)
{
    // A kinematic body's pending pose is the target just set; a dynamic one skips its next interpolation.
    if (KitKinematic())
        m_Node.pendingFlags &= ~RigidbodyNode::kKinematicPosePending;
    else
        m_Node.skip = true;
    actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    PxTransform pose = actor->getGlobalPose();
    pose.p = ToKitVector(position);
    // The target moves along with the pose. With an older target left in place, the next step
    // would carry the body away from where it was just put.
    if (KitKinematic())
        SetKinematicTargetPosition(position);
    TeleportActor(actor, pose);
}

Vector3f Rigidbody::GetPosition() const
{
    return GetActor() != nullptr ? FromKitVector(GetActor()->getGlobalPose().p) : Vector3f(0, 0, 0);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        TORVO_ERROR_OBJ("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    PxTransform pose = actor->getGlobalPose();
    pose.q = ToKitQuat(rotation);
    if (KitKinematic())
        SetKinematicTargetRotation(rotation);
    TeleportActor(actor, pose);
}

Quaternionf Rigidbody::GetRotation() const
{
    return GetActor() != nullptr ? FromKitQuat(GetActor()->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
}

// A kinematic body gets a target and travels there during the next step, where SetPosition would
// place it at once. A dynamic body is placed at once here too, but without the skip flag, so its
// interpolation goes on across the move.
void Rigidbody::MovePosition(const Vector3f& position)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    if (KitKinematic())
    {
        SetKinematicTargetPosition(position);
        m_Node.pendingFlags &= ~RigidbodyNode::kKinematicPosePending;
        return;
    }
    PxTransform pose = actor->getGlobalPose();
    pose.p = ToKitVector(position);
    actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        TORVO_ERROR_OBJ("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    if (KitKinematic())
    {
        SetKinematicTargetRotation(rotation);
        m_Node.pendingFlags &= ~RigidbodyNode::kKinematicPosePending;
        return;
    }
    PxTransform pose = actor->getGlobalPose();
    pose.q = ToKitQuat(rotation);
    actor->setGlobalPose(pose, true);
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    // Starts from a target already set, so that a position and a rotation given before the same
    // step add up: MovePosition followed by MoveRotation keeps both. Without a target the present
    // pose fills in the other half.
    if (!actor->getKinematicTarget(target))
        target = actor->getGlobalPose();
    target.p = ToKitVector(position);
    actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    if (!actor->getKinematicTarget(target))
        target = actor->getGlobalPose();
    target.q = ToKitQuat(rotation);
    actor->setKinematicTarget(target);
}

// Copies the Transform's world pose to the actor without checking whether it changed. A pose with
// an infinite or NaN value is dropped and the actor stays where it is.
void Rigidbody::FetchPoseFromTransform()
{
    PxRigidDynamic* actor = GetActor();
    Transform* transform = TransformOfBody(*this);
    if (actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PxTransform pose(ToKitVector(position), ToKitQuat(rotation));
    if (!pose.isFinite())
        return;
    if (KitKinematic())
    {
        m_Node.pendingFlags |= RigidbodyNode::kKinematicPosePending;
        if (m_InScene)
            actor->setKinematicTarget(pose);
    }
    actor->setGlobalPose(pose, true);
}

// Does as little as it can to put a dynamic actor at its Transform's pose: matching stamps settle
// it without reading the Transform, equal bits settle it without a move, and otherwise the actor
// is moved. A kinematic body takes the full way, because its target and pending flag have to be
// set in any case.
void Rigidbody::FetchPoseFromTransformIfMoved()
{
    PxRigidDynamic* actor = GetActor();
    Transform* transform = TransformOfBody(*this);
    if (actor == nullptr || transform == nullptr || KitKinematic())
    {
        FetchPoseFromTransform();
        return;
    }
    if (m_InScene && m_PoseMatchActor == actor && m_PoseMatchActorVersion == actor->getPoseVersion() &&
        m_PoseMatchTransformVersion == m_TransformVersion &&
        m_PoseMatchSilentWrites == s_SilentTransformWrites)
    {
        // Setting the pose would have woken the actor, so the shortcut wakes it too and callers
        // see no difference.
        actor->wakeUp();
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const PxTransform pose(ToKitVector(position), ToKitQuat(rotation));
    const PxTransform current = actor->getGlobalPose();
    if (!SamePoseBits(pose, current))
    {
        MoveActorToTransformPose(actor, pose);
        // Where the actor reads back at the pose to the bit, the next check (the body's loading
        // again, its first joint) finds it there while nothing has moved on.
        if (SamePoseBits(pose, actor->getGlobalPose()))
        {
            m_PoseMatchActor = actor;
            m_PoseMatchActorVersion = actor->getPoseVersion();
            m_PoseMatchTransformVersion = m_TransformVersion;
            m_PoseMatchSilentWrites = s_SilentTransformWrites;
        }
        return;
    }
    // The poses agree, so the versions are noted and the next call can stop at the stamp check.
    m_PoseMatchActor = actor;
    m_PoseMatchActorVersion = actor->getPoseVersion();
    m_PoseMatchTransformVersion = m_TransformVersion;
    m_PoseMatchSilentWrites = s_SilentTransformWrites;
    // Already there: only the wake-up of the move is left.
    actor->wakeUp();
}

void Rigidbody::MoveActorToTransformPose(PxRigidDynamic* actor, const PxTransform& pose)
{
    // What FetchPoseFromTransform does for a dynamic actor, with the pose it would read.
    if (pose.isFinite())
        actor->setGlobalPose(pose, true);
}

void Rigidbody::TransformChanged(MessageData& data)
{
    // Counted before any return, so FetchPoseFromTransformIfMoved notices a change even when this
    // method goes on to ignore it.
    ++m_TransformVersion;
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr)
        return;
    const bool kinematic = KitKinematic();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The simulation owns the pose of a dynamic body that is awake, so its Transform changes are
    // ignored unless the manager's switch is on. Sleeping and kinematic bodies follow the
    // Transform.
    if (!kinematic && !(manager == nullptr || manager->m_ColliderTransformMessagesOn || actor->isSleeping()))
        return;
    Transform* transform = TransformOfBody(*this);
    if (transform == nullptr)
        return;
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    PxTransform pose = actor->getGlobalPose();
    int kind;
    // Bit 1 stands for a changed position, bit 2 for a changed rotation, and bit 8 takes the whole
    // pose. A mask of 5 has bit 1 but neither 2 nor 8, so only the position is copied and the
    // actor keeps its rotation; a mask of 4 changes nothing.
    if ((mask & 3) == 3 || (mask & 8) != 0)
    {
        pose = PxTransform(ToKitVector(position), ToKitQuat(rotation));
        kind = 0;
    }
    else if ((mask & 2) != 0)
    {
        pose.q = ToKitQuat(rotation);
        kind = 1;
    }
    else if ((mask & 1) != 0)
    {
        pose.p = ToKitVector(position);
        kind = 2;
    }
    else
        return;
    if (!pose.isFinite())
        return;
    if (kinematic)
    {
        // With bit 32 the actor is not placed directly and gets just the target below, so the next
        // step moves it there.
        if ((mask & 32) == 0)
            actor->setGlobalPose(pose, true);
        if (kind == 0)
        {
            if (m_InScene)
                actor->setKinematicTarget(pose);
        }
        else if (kind == 1)
            SetKinematicTargetRotation(rotation);
        else
            SetKinematicTargetPosition(position);
        m_Node.pendingFlags |= RigidbodyNode::kKinematicPosePending;
    }
    else
    {
        actor->setGlobalPose(pose, true);
        // The body has jumped, and blending from its earlier pose would show it sliding across the
        // gap.
        m_Node.skip = true;
    }
}

// Applies the animator's movement for this frame and marks the record as handled, so that a later
// receiver leaves it alone. A kinematic body is placed at the new pose. A dynamic one gets the
// movement as a velocity, so that collisions can still stop it.
void Rigidbody::AnimatorMove(MessageData& data)
{
    AnimatorMoveRecord* record = static_cast<AnimatorMoveRecord*>(data.GetRecord());
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || record == nullptr || record->handled)
        return;
    if (KitKinematic())
    {
        SetPosition(FromKitVector(actor->getGlobalPose().p) + record->positionDelta);
        SetRotation(record->targetRotation);
    }
    else
    {
        const Quaternionf r = FromKitQuat(actor->getGlobalPose().q);
        const Quaternionf inverse = Inverse(r);
        const TimeManager* time = GetTimeManagerPtr();
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        const Vector3f v = RotateVectorByQuat(inverse, FromKitVector(actor->getLinearVelocity()));
        // Distance over time in the body's own axes: a delta of 0.1 with an inverse time of 50
        // asks for 5 units per second. Without a time manager the factor is 0 and the movement
        // adds no velocity.
        const Vector3f a = RotateVectorByQuat(inverse, record->positionDelta * inverseDelta);
        const float w = record->gravityWeight;
        // Sideways and forward speed come from the animation, while the vertical speed is a blend
        // by weight. With a body speed of -4, an animation speed of 2 and a weight of 0.25, the
        // result is -1 + 1.5 = 0.5.
        const Vector3f local(a.x, v.y * w + a.y * (1 - w), a.z);
        if ((actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0)
            if (const PhysicsManager* manager = GetPhysicsManagerPtr())
                AddForce(-(1 - w) * FromKitVector(manager->m_Gravity), kForce);
        SetVelocity(RotateVectorByQuat(r, local));
        MoveRotation(record->targetRotation);
    }
    record->handled = true;
}

// The order of the checks decides what a force that is not finite does: a kinematic body ignores it
// silently, any other has the kit report it.
void Rigidbody::AddForceChecked(const Vector3f& force, int32_t mode)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene || IsZero(force) ||
        (actor->getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
        return;
    // A plain force needs no conversion, so the common mode goes straight to the kit with the same
    // result.
    if (mode == kForce)
    {
        actor->addForce(ToKitVector(force), PxForceMode::eFORCE, true);
        return;
    }
    PxVec3 f;
    PxForceMode::Enum kitMode;
    ConvertForceMode(force, mode, m_Mass, f, kitMode);
    actor->addForce(f, kitMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene || IsZero(force) || KitKinematic())
        return;
    PxVec3 f;
    PxForceMode::Enum kitMode;
    ConvertForceMode(force, mode, m_Mass, f, kitMode);
    // The force is given in the body's axes and acts at the centre of mass, so it pushes without
    // turning the body.
    PxRigidBodyExt::addLocalForceAtLocalPos(*actor, f, actor->getCMassLocalPose().p, kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene || IsZero(force) || KitKinematic())
        return;
    PxVec3 f;
    PxForceMode::Enum kitMode;
    ConvertForceMode(force, mode, m_Mass, f, kitMode);
    // The position is in world space; a force whose line misses the centre of mass also turns the
    // body.
    PxRigidBodyExt::addForceAtPos(*actor, f, ToKitVector(position), kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene || IsZero(torque) || KitKinematic())
        return;
    actor->addTorque(ToKitVector(torque), TorqueMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    PxRigidDynamic* actor = GetActor();
    if (actor == nullptr || !m_InScene || IsZero(torque) || KitKinematic())
        return;
    // Turned into world space first, as AddTorque expects it there.
    AddTorque(RotateVectorByQuat(FromKitQuat(actor->getGlobalPose().q), torque), mode);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (GetActor() == nullptr)
        return Vector3f(0, 0, 0);
    // Adds the part that comes from spinning: a body at rest but turning with (0, 2, 0) gives (0,
    // 0, -6) at a point 3 units along X from its centre of mass.
    return FromKitVector(PxRigidBodyExt::getVelocityAtPos(*GetActor(), ToKitVector(worldPoint)));
}

void RegisterRigidbodyClassCallbacks()
{
    RegisterClassCallbacks(Rigidbody::kClassID, &Rigidbody::RegisterClassInfoStatic, nullptr,
                           &RigidbodyPostInitialize, nullptr);
}
