/*
 * Keeps a PhysX joint in step with a joint component's stored fields. Setters store the value
 * first and forward it only while the kit joint is live, so a value set on an inactive object
 * waits in the fields until Create runs. Create drops a broken kit joint, makes a new one if none
 * is left, pushes the subclass's own settings and ends in ApplyCommonSettings, which sends the
 * shared settings, binds the two actors and computes the local frames. Two shared fields save work
 * between calls: m_SettingsJoint tells which kit joint already holds the current settings,
 * m_FramesDirty that its frames must be computed.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/utilities/Logging.h"
#include "engine/meshes/RendererBounds.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/JointMath.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

using namespace physx;

TORVO_IMPLEMENT_ABSTRACT_CLASS(Torvo::Joint, "Joint")
TORVO_IMPLEMENT_CLASS(Torvo::FixedJoint, "FixedJoint")
TORVO_IMPLEMENT_CLASS(Torvo::SpringJoint, "SpringJoint")

namespace Torvo
{
using namespace joint_math;

// ---- description and transfer ----
template <class TransferFunction> void Joint::TransferAnchorBlock(TransferFunction& transfer, bool withAxis)
{
    // The order of the calls is the stored layout, so moving one changes how existing data is
    // read. Subclasses without an axis pass withAxis as false and the field is left out
    // altogether.
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kMetaFlagSetting);
    transfer.TransferWithTypeString(AsVector3Field(m_Anchor), "m_Anchor", "Vector3f", kMetaFlagSetting);
    if (withAxis)
        transfer.TransferWithTypeString(AsVector3Field(m_Axis), "m_Axis", "Vector3f", kMetaFlagSetting);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kMetaFlagSetting);
    // The flag before this is smaller than a float; aligning puts the vector that follows back on
    // an aligned offset.
    transfer.Align();
    transfer.TransferWithTypeString(AsVector3Field(m_ConnectedAnchor), "m_ConnectedAnchor", "Vector3f",
                                    kMetaFlagSetting);
}

// Shared end of the layout: a subclass calls it after its own fields, as FixedJoint and
// SpringJoint do.
template <class TransferFunction> void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

// A joint without a game object counts as inactive, so the setters that ask this leave the kit
// alone.
bool Joint::IsActiveInHierarchy() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

// Matches the exact Rigidbody class on the joint's own game object; null when there is no game
// object.
Rigidbody* Joint::GetOwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Rigidbody*>(go->QueryComponentExactClass(Rigidbody::kClassID))
                         : nullptr;
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody;
}

// PhysX flags a constraint as broken once its break limit is exceeded, but the joint object stays
// allocated until it is released. A non-null m_KitJoint is therefore not enough before a setting
// is sent to it.
bool Joint::IsLive() const
{
    return m_KitJoint != nullptr && (m_KitJoint->getConstraintFlags() & PxConstraintFlag::eBROKEN) == 0;
}

void Joint::CleanupBeforeDestroy()
{
    // The release looks up both bodies to wake them, so it runs before the base class does its
    // part of the teardown.
    ReleaseKitJoint();
    Super::CleanupBeforeDestroy();
}

void Joint::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Create also copes with a kit joint that already exists: it refreshes the settings and actors
    // instead of making a second one. An inactive object holds no kit joint.
    if (IsActiveInHierarchy())
        Create();
    else
        ReleaseKitJoint();
}

// Loaded data may name the joint's own body as the connected one. The reference is then cleared,
// which ties the joint to the world; SetConnectedBody refuses the same case with an error and
// keeps the old body.
void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = GetOwnBody();
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

// Places the default anchor at the top of the object's renderer bounds, on its local Y axis. With
// a centre y of 0.5 and an extent y of 0.5 the anchor is (0, 1, 0); the centre's x and z are
// ignored. Without bounds it stays at the origin.
void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0, 0, 0);
    GameObject* go = GetGameObjectPtr();
    AABB bounds;
    if (go != nullptr && GetRendererLocalBounds(*go, bounds))
        m_Anchor = Vector3f(0, bounds.GetCenter().y + bounds.GetExtent().y, 0);
    m_ConnectedAnchor = Vector3f(0, 0, 0);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::Deactivate(int32_t deactivationMode)
{
    ReleaseKitJoint();
    Super::Deactivate(deactivationMode);
}

// The axis affects the orientation of the joint frames only, so their positions are left as the
// kit has them.
void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    RefreshFrames(kFrameRotation);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    RefreshFrames(kFramePosition);
}

// With auto-configuration on, a refresh of a live joint derives the connected anchor again and
// overwrites the value stored here. The value lasts only while auto-configuration is off.
void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    RefreshFrames(kFramePosition);
}

void Joint::SetAutoConfigureConnectedAnchor(bool on)
{
    m_AutoConfigureConnectedAnchor = on;
    RefreshFrames(kFrameBoth);
}

void Joint::SetEnableCollision(bool on)
{
    m_EnableCollision = on;
    // Forgetting the remembered settings makes the next ApplyCommonSettings send the full set
    // again, since this path changes the kit without updating the m_Settings fields.
    m_SettingsJoint = nullptr;
    if (IsLive())
        m_KitJoint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, on);
}

// Does nothing for an inactive or broken joint. Nothing is lost by that: Create marks the frames
// of a new kit joint dirty, and they are then computed from the current fields.
void Joint::RefreshFrames(int32_t flags)
{
    if (IsActiveInHierarchy() && IsLive())
        UpdateJointFrames(flags);
}

// An unchanged id still reaches Create on an active object, which refreshes the joint. With a new
// id, ApplyCommonSettings finds that the actors differ, swaps them and recomputes both frames.
void Joint::SetConnectedBody(int32_t instanceID)
{
    if (instanceID != m_ConnectedBody.GetInstanceID())
    {
        Rigidbody* own = GetOwnBody();
        if (own != nullptr && instanceID == own->GetInstanceID())
            TORVO_ERROR_OBJ("It is illegal for a joint to connect a rigid body to itself.", GetInstanceID());
        else
            m_ConnectedBody.SetInstanceID(instanceID);
    }
    if (IsActiveInHierarchy())
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    m_SettingsJoint = nullptr;
    // The kit takes force and torque limits in one call, so the unchanged torque has to go along
    // with the force.
    if (IsLive())
        m_KitJoint->setBreakForce(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    m_SettingsJoint = nullptr;
    if (IsLive())
        m_KitJoint->setBreakForce(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetEnablePreprocessing(bool on)
{
    m_EnablePreprocessing = on;
    m_SettingsJoint = nullptr;
    if (IsLive())
        ApplyPreprocessing();
}

void Joint::ApplyPreprocessing()
{
    // The kit flag has the opposite sense of the field: it disables preprocessing. With
    // preprocessing off, a small response threshold is set as well; turning it on again puts the
    // threshold back to 0. Callers make sure that m_KitJoint is not null.
    m_KitJoint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !m_EnablePreprocessing);
    m_KitJoint->getConstraint()->setMinResponseThreshold(m_EnablePreprocessing ? 0.0f : 1e-8f);
}

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    // Both results are zeroed first, so a caller without a kit joint reads zero rather than stale
    // values.
    linear = angular = Vector3f(0, 0, 0);
    if (m_KitJoint == nullptr)
        return;
    PxVec3 f, t;
    m_KitJoint->getConstraint()->getForce(f, t);
    linear = FromKit(f);
    angular = FromKit(t);
}

// ---- frames ----
// Each computation copies the chains of poses of the two transforms once and asks them, rather than
// walking the transform tree again for every point and direction.
void Joint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    TransformChain own;
    GetGameObject().GetTransform()->CaptureChain(own);
    WorldFrameIn(own, anchor, axis, normal);
}

// Yields the anchor in world space and two perpendicular unit directions. The threshold applies to
// the squared length, so an axis shorter than about 0.003 is replaced by X. The normal starts as
// axis cross anchor: axis (1, 0, 0) and anchor (0, 1, 0) give (0, 0, 1). Both directions are
// orthonormalized in local space before they are turned into world space.
void Joint::WorldFrameIn(const TransformChain& own, Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    anchor = own.TransformPoint(m_Anchor);
    normal = Cross(axis, m_Anchor);
    OrthoNormalizeFrame(axis, normal);
    axis = own.TransformDirection(axis);
    normal = own.TransformDirection(normal);
}

// Returns the connected anchor in world space. With autoConfigure it first overwrites
// m_ConnectedAnchor so that it coincides with the own anchor, which means that computing frames
// can change a stored field. A null other stands for the world, where the field already holds
// world coordinates.
Vector3f Joint::ResolveConnectedAnchor(bool autoConfigure, const Vector3f& anchorWorld,
                                       const TransformChain* other)
{
    if (autoConfigure)
        m_ConnectedAnchor = other != nullptr ? other->InverseTransformPoint(anchorWorld) : anchorWorld;
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

namespace
{
template <class T> bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

// Compared to the bit: equal inputs give equal results, whatever the values (NaN, -0). The chain's
// matrices are a function of the rotations, so the local poses stand for the whole chain.
bool Joint::OwnFrameMemo::Matches(const TransformTree& tree, int32_t slot, const Vector3f& anchorIn,
                                  const Vector3f& axisIn) const
{
    // A depth of 0 marks an empty memo, as Keep leaves it for chains that are too deep.
    if (depth == 0 || !SameBits(anchor, anchorIn) || !SameBits(axis, axisIn))
        return false;
    // Walks from the transform up to the root, whose parent index is -1, so a moved ancestor also
    // spoils the match. With three poses kept, a chain of four fails at i == 3 before poses[3] is
    // read, and a chain of two leaves the loop with i == 2 and fails the final test.
    uint32_t i = 0;
    for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s], ++i)
    {
        const LocalPose& pose = tree.m_LocalPoses[s];
        if (i == depth || !SameBits(poses[i].position, pose.position) ||
            !SameBits(poses[i].rotation, pose.rotation) || !SameBits(poses[i].scale, pose.scale))
            return false;
    }
    return i == depth;
}

void Joint::OwnFrameMemo::Keep(const TransformTree& tree, int32_t slot, const Vector3f& anchorIn,
                               const Vector3f& axisIn)
{
    // Stores only the inputs; the caller fills in the computed frame afterwards. Chains longer
    // than kDepth leave depth at 0, so whatever results are then written can't be matched.
    depth = 0;
    for (int32_t s = slot; s != -1; s = tree.m_ParentIndices[s])
    {
        if (depth == kDepth)
        {
            depth = 0; // too deep to keep
            return;
        }
        const LocalPose& pose = tree.m_LocalPoses[s];
        poses[depth++] = Pose{pose.position, pose.rotation, pose.scale};
    }
    anchor = anchorIn;
    axis = axisIn;
}

void Joint::UpdateJointFrames(int32_t flags)
{
    UpdateJointFrames(flags, GetConnectedBody());
}

// Computes the joint's local pose on each of the two actors from one shared world frame. The flags
// choose position, rotation or both; a part not chosen keeps what the kit already has. Needs a
// non-null m_KitJoint.
void Joint::UpdateJointFrames(int32_t flags, Rigidbody* connected)
{
    Transform& t = *GetGameObject().GetTransform();
    // The memo holds position and rotation together, so it takes part only when both are asked
    // for.
    const bool memo = flags == kFrameBoth && HasPlainWorldFrame();
    TransformTree* tree = nullptr;
    uint32_t slot = 0;
    t.GetTreeAndIndex(tree, slot);
    // With the own frame known the own chain is not needed.
    const bool known =
        memo && tree != nullptr && m_OwnFrame.Matches(*tree, static_cast<int32_t>(slot), m_Anchor, m_Axis);
    TransformChain own, otherChain;
    if (!known)
        t.CaptureChain(own);
    // A connected body without a game object has no transform to measure from and is treated like
    // the world.
    Transform* ct = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                        ? connected->GetGameObject().GetTransform()
                        : nullptr;
    if (ct != nullptr)
        ct->CaptureChain(otherChain);
    const TransformChain* other = ct != nullptr ? &otherChain : nullptr;

    Vector3f anchorWorld, axisWorld, normalWorld;
    if (known)
    {
        anchorWorld = m_OwnFrame.anchorWorld;
        axisWorld = m_OwnFrame.axisWorld;
        normalWorld = m_OwnFrame.normalWorld;
    }
    else
        WorldFrameIn(own, anchorWorld, axisWorld, normalWorld);
    const Vector3f connectedWorld =
        ResolveConnectedAnchor(m_AutoConfigureConnectedAnchor, anchorWorld, other);
    // The subclass decides which actor slot its own body takes, and the connected side gets the
    // other one. The poses must follow the same assignment as the actors.
    const PxJointActorIndex::Enum ownSlot =
        OwnSlot() == 1 ? PxJointActorIndex::eACTOR1 : PxJointActorIndex::eACTOR0;
    const PxJointActorIndex::Enum otherSlot =
        ownSlot == PxJointActorIndex::eACTOR0 ? PxJointActorIndex::eACTOR1 : PxJointActorIndex::eACTOR0;
    // Starting from the current pose is what preserves the part that the flags leave out.
    PxTransform pose0 = m_KitJoint->getLocalPose(ownSlot);
    if (known)
    {
        pose0.p = ToKit(m_OwnFrame.ownPosition);
        pose0.q = ToKit(m_OwnFrame.ownRotation);
    }
    else
    {
        // PxTransform carries no scale, so the offset is measured in world units and only then
        // turned into the body's directions. m_Anchor itself can't be used directly, as it is
        // expressed in the transform's own space.
        if (flags & kFramePosition)
            pose0.p = ToKit(own.InverseTransformDirection(anchorWorld - own.GetPosition()));
        if (flags & kFrameRotation)
        {
            const Vector3f x = own.InverseTransformDirection(axisWorld);
            const Vector3f y = own.InverseTransformDirection(normalWorld);
            // The third column is x cross y, which makes the basis right-handed, as a rotation
            // requires.
            pose0.q = ToKit(QuaternionFromColumns(x, y, Cross(x, y)));
        }
        if (memo)
        {
            // The capture made the tree if there was none.
            t.GetTreeAndIndex(tree, slot);
            m_OwnFrame.Keep(*tree, static_cast<int32_t>(slot), m_Anchor, m_Axis);
            m_OwnFrame.anchorWorld = anchorWorld;
            m_OwnFrame.axisWorld = axisWorld;
            m_OwnFrame.normalWorld = normalWorld;
            m_OwnFrame.ownPosition = FromKit(pose0.p);
            m_OwnFrame.ownRotation = FromKit(pose0.q);
        }
    }
    m_KitJoint->setLocalPose(ownSlot, pose0);
    PxTransform pose1 = m_KitJoint->getLocalPose(otherSlot);
    if (other != nullptr)
    {
        if (flags & kFramePosition)
            pose1.p = ToKit(other->InverseTransformDirection(connectedWorld - other->GetPosition()));
        if (flags & kFrameRotation)
        {
            // The same world directions as on the own side, expressed relative to the connected
            // body. Both frames therefore have the same world orientation when they are computed
            // together.
            const Vector3f x = other->InverseTransformDirection(axisWorld);
            const Vector3f y = other->InverseTransformDirection(normalWorld);
            pose1.q = ToKit(QuaternionFromColumns(x, y, Cross(x, y)));
        }
    }
    else
    {
        // With no other transform, the pose is relative to the world origin, so world values go in
        // unconverted.
        if (flags & kFramePosition)
            pose1.p = ToKit(connectedWorld);
        if (flags & kFrameRotation)
            pose1.q = ToKit(QuaternionFromColumns(axisWorld, normalWorld, Cross(axisWorld, normalWorld)));
    }
    m_KitJoint->setLocalPose(otherSlot, pose1);
}

// ---- kit joint life ----
void Joint::ApplyCommonSettings(int32_t ownIndex)
{
    if (!IsLive())
        return;
    // The kit joint keeps what it was given: the same settings again (to the bit) change nothing.
    // Only settings it took are remembered (it refuses a negative or NaN break limit, reporting it
    // each time).
    const float force = KitLimit(m_BreakForce), torque = KitLimit(m_BreakTorque);
    // Comparing m_SettingsJoint as well makes a newly created kit joint receive everything, even
    // when the values equal those its predecessor had.
    if (m_SettingsJoint != m_KitJoint || !SameBits(m_SettingsBreakForce, force) ||
        !SameBits(m_SettingsBreakTorque, torque) || m_SettingsPreprocessing != m_EnablePreprocessing ||
        m_SettingsCollision != m_EnableCollision)
    {
        m_KitJoint->setBreakForce(force, torque);
        m_KitJoint->userData = this;
        ApplyPreprocessing();
        m_KitJoint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
        m_KitJoint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, false);
        // A comparison with NaN is false, so a NaN limit counts as refused just like a negative
        // one, and the settings are sent again next time.
        const bool taken = force >= 0 && torque >= 0;
        m_SettingsJoint = taken ? m_KitJoint : nullptr;
        m_SettingsBreakForce = force;
        m_SettingsBreakTorque = torque;
        m_SettingsPreprocessing = m_EnablePreprocessing;
        m_SettingsCollision = m_EnableCollision;
    }
    Rigidbody* own = GetOwnBody();
    // The frames are computed from the transforms, so each body first takes over a pose its
    // transform has moved to. Otherwise the kit actors and the frames could disagree about where
    // the bodies are.
    own->Create(true);
    own->FetchPoseFromTransformIfMoved();
    PxRigidActor* otherActor = nullptr;
    Rigidbody* connected = GetConnectedBody();
    // An inactive connected body leaves otherActor null, which PhysX reads as an attachment to the
    // world.
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr &&
        connected->GetGameObject().IsActiveInHierarchy())
    {
        connected->Create(true);
        connected->FetchPoseFromTransformIfMoved();
        otherActor = connected->GetActor();
    }
    PxRigidActor* slots[2];
    slots[ownIndex] = own->GetActor();
    // 1 - ownIndex is the remaining slot: 0 gives 1, and 1 gives 0.
    slots[1 - ownIndex] = otherActor;
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    m_KitJoint->getActors(a0, a1);
    // Local poses are relative to their actors, so they have to be computed again whenever an
    // actor changes.
    if (a0 != slots[0] || a1 != slots[1])
    {
        m_KitJoint->setActors(slots[0], slots[1]);
        UpdateJointFrames(kFrameBoth, connected);
    }
    // Set for a newly made kit joint, whose frames are still the defaults it was created with,
    // even if its actors already match.
    if (m_FramesDirty)
    {
        UpdateJointFrames(kFrameBoth, connected);
        m_FramesDirty = false;
    }
}

// Safe to call without a kit joint, in which case only the break force magnitude is cleared. The
// pointer is cleared before the bodies are woken.
void Joint::ReleaseKitJoint()
{
    if (m_KitJoint != nullptr)
    {
        m_KitJoint->release();
        m_KitJoint = nullptr;
        m_SettingsJoint = nullptr;
        m_FramesDirty = true;
        // A body resting asleep on the joint's support would otherwise stay where it is after the
        // joint has gone.
        if (Rigidbody* connected = GetConnectedBody())
            connected->WakeUp();
        if (Rigidbody* own = GetOwnBody())
            own->WakeUp();
    }
    m_BreakForceMagnitude = 0;
}

// Used by Create to make room for a replacement. Unlike ReleaseKitJoint it wakes no body and
// leaves m_FramesDirty alone; Create sets that flag once the new joint is made.
void Joint::ReleaseBrokenJoint()
{
    if (m_KitJoint != nullptr)
        m_KitJoint->release();
    m_KitJoint = nullptr;
    m_SettingsJoint = nullptr;
}

void Joint::WakeJointActors()
{
    if (m_KitJoint == nullptr)
        return;
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    m_KitJoint->getActors(a0, a1);
    // A null actor is the world. PhysX allows wakeUp only on a dynamic actor that is in a scene
    // and not kinematic, hence the three tests.
    for (PxRigidActor* a : {a0, a1})
        if (a != nullptr && a->getType() == PxActorType::eRIGID_DYNAMIC && a->getScene() != nullptr)
        {
            PxRigidDynamic* d = static_cast<PxRigidDynamic*>(a);
            if ((d->getRigidDynamicFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
                d->wakeUp();
        }
}

// Both actors for a new kit joint: the own body's (made and in the scene) and the connected body's
// when it resolves, else the world.
void KitActorsOf(Joint& joint, PxRigidActor*& own, PxRigidActor*& connected)
{
    Rigidbody* body = joint.GetOwnBody();
    body->Create(true);
    own = body->GetActor();
    Rigidbody* other = joint.GetConnectedBody();
    connected = other != nullptr ? other->GetActor() : nullptr;
    // A joint needs two different actors, so a connection to the own actor is turned into one to
    // the world.
    if (connected == own)
        connected = nullptr;
}

// ---- fixed joint ----
template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    // A fixed joint stores no anchor or axis, only the connected body and the shared tail.
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kMetaFlagSetting);
    TransferTail(transfer);
}
TORVO_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::Reset()
{
    // The base Reset may have moved the anchor to the top of the renderer bounds; a fixed joint
    // goes back to the object's origin.
    Super::Reset();
    m_Anchor = Vector3f(0, 0, 0);
}

void FixedJoint::Create()
{
    // A broken PhysX joint can't be made to hold again, so it is released and the next block
    // builds a new one.
    if (m_KitJoint != nullptr && !IsLive())
        ReleaseBrokenJoint();
    if (m_KitJoint == nullptr)
    {
        PxRigidActor *own, *connected;
        KitActorsOf(*this, own, connected);
        m_KitJoint = PxFixedJointCreate(*GetPxPhysics(), own, PxTransform(), connected, PxTransform());
        // The identity poses passed at creation are placeholders until ApplyCommonSettings
        // computes the real frames.
        m_FramesDirty = true;
    }
    ApplyCommonSettings(0);
}

// ---- spring joint ----
template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferAnchorBlock(transfer, false);
    transfer.Transfer(m_Spring, "m_Spring", kMetaFlagSetting);
    transfer.Transfer(m_Damper, "m_Damper", kMetaFlagSetting);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kMetaFlagSetting);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kMetaFlagSetting);
    transfer.Transfer(m_Tolerance, "m_Tolerance", kMetaFlagSetting);
    TransferTail(transfer);
}
TORVO_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::CheckConsistency()
{
    // Negative values are raised to 0, while the tolerance has a tiny positive floor and so never
    // becomes 0.
    Super::CheckConsistency();
    m_MinDistance = ClampM(m_MinDistance, 0);
    m_MaxDistance = ClampM(m_MaxDistance, 0);
    m_Spring = ClampM(m_Spring, 0);
    m_Damper = ClampM(m_Damper, 0);
    m_Tolerance = ClampM(m_Tolerance, 1e-20f);
}

void SpringJoint::Reset()
{
    Super::Reset();
    // With both distances at 0, the spring pulls the two anchors together until they are within
    // the tolerance.
    m_MinDistance = 0;
    m_MaxDistance = 0;
    m_Spring = 10;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

// The kit refuses a maximum below its current minimum, so the two go over in the order that keeps
// max >= min at every call; a maximum below the minimum reaches the kit as the minimum.
void SpringJoint::ApplyDistances()
{
    PxDistanceJoint* joint = static_cast<PxDistanceJoint*>(m_KitJoint);
    // Only the value sent is raised; m_MaxDistance keeps what was set, so lowering the minimum
    // later brings it back into effect. If the kit holds 5 to 8 and 1 to 3 is wanted, 3 is below 5
    // and the minimum goes first. For 10 to 12, the maximum goes first.
    const float max = std::max(m_MaxDistance, m_MinDistance);
    if (max >= joint->getMinDistance())
    {
        joint->setMaxDistance(max);
        joint->setMinDistance(m_MinDistance);
    }
    else
    {
        joint->setMinDistance(m_MinDistance);
        joint->setMaxDistance(max);
    }
}

void SpringJoint::Create()
{
    if (m_KitJoint != nullptr && !IsLive())
        ReleaseBrokenJoint();
    if (m_KitJoint == nullptr)
    {
        PxRigidActor *own, *connected;
        KitActorsOf(*this, own, connected);
        m_KitJoint = PxDistanceJointCreate(*GetPxPhysics(), own, PxTransform(), connected, PxTransform());
        m_FramesDirty = true;
    }
    if (m_KitJoint == nullptr)
        return;
    PxDistanceJoint* joint = static_cast<PxDistanceJoint*>(m_KitJoint);
    joint->setStiffness(m_Spring);
    joint->setDamping(m_Damper);
    joint->setTolerance(m_Tolerance);
    ApplyDistances();
    // The distance limits and the spring act only when their flags are set. They are added to the
    // current flags so that others remain as they are.
    joint->setDistanceJointFlags(joint->getDistanceJointFlags() | PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                 PxDistanceJointFlag::eMIN_DISTANCE_ENABLED |
                                 PxDistanceJointFlag::eSPRING_ENABLED);
    ApplyCommonSettings(0);
}

void SpringJoint::SetSpring(float spring)
{
    // The clamp is the same as in CheckConsistency, so values set at run time obey the limits
    // applied to loaded ones.
    m_Spring = ClampM(spring, 0);
    if (IsLive())
        static_cast<PxDistanceJoint*>(m_KitJoint)->setStiffness(m_Spring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = ClampM(damper, 0);
    if (IsLive())
        static_cast<PxDistanceJoint*>(m_KitJoint)->setDamping(m_Damper);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = ClampM(distance, 0);
    // Both distances are sent, because a new minimum can also raise the effective maximum.
    if (IsLive())
        ApplyDistances();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = ClampM(distance, 0);
    if (IsLive())
        ApplyDistances();
}
} // namespace Torvo

// Registers the base class first and then the concrete joints, each with its
// RegisterClassInfoStatic and null for the remaining callbacks.
void RegisterJointClassCallbacks()
{
    using namespace Torvo;
    RegisterClassCallbacks(Joint::kClassID, &Joint::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(FixedJoint::kClassID, &FixedJoint::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(HingeJoint::kClassID, &HingeJoint::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(SpringJoint::kClassID, &SpringJoint::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ConfigurableJoint::kClassID, &ConfigurableJoint::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
