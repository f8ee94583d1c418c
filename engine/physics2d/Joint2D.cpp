/*
 * Turns serialized joint settings into live Box2D joints and keeps the two in step. Most changes
 * go through Recreate, which calls the virtual ReleaseJoint and then, for an enabled component on
 * an active game object, the virtual Create. The hinge's Create gathers both bodies, fills a
 * definition with radians and scaled anchors, and hands it to FinishCreate, which stores the
 * result in m_Joint. The final flag passed along that path decides whether a hinge forgets its
 * zero angle or carries it over to the next joint. Hinge motor and limit setters write to the live
 * joint directly.
 */
#include "engine/physics2d/Joint2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Joint2D, "Joint2D")
TORVO_IMPLEMENT_ABSTRACT_CLASS(AnchoredJoint2D, "AnchoredJoint2D")
TORVO_IMPLEMENT_CLASS(HingeJoint2D, "HingeJoint2D")

namespace
{
// Stands for "never breaks". UpdateBreakRegistration compares against it with !=, which is exact
// because infinity equals itself.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// NaN needs its own branch because std::min and std::max give no dependable result for it. It
// becomes 0 when the range spans zero, otherwise the low end: a NaN motor speed in
// -1000000..1000000 turns into 0, and a NaN motor force in 0..1000000 turns into its low bound,
// also 0.
float ClampJoint2D(float value, float low, float high)
{
    if (std::isnan(value))
        return low < 0.0f && high > 0.0f ? 0.0f : low;
    return std::min(std::max(value, low), high);
}

// NaN and negative values become 0, while +infinity passes through unchanged, so "never breaks"
// survives the check.
float NonNegativeLimit(float value)
{
    return std::isnan(value) || value < 0.0f ? 0.0f : value;
}

b2World* Joint2DWorld()
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    return holder != nullptr ? holder->GetB2World() : nullptr;
}

bool IsActiveGameObject(GameObject* go)
{
    return go != nullptr && go->IsActiveInHierarchy();
}

// Reads and writes the anchor like any other field, but when a type tree is being written it also
// marks the anchor's node as a compound value. The node has to be flagged between BeginTransfer
// and EndTransfer, while it is still the active one.
template <class TransferFunction> void TransferAnchor(Vector2f& value, const char* name, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer(name, SerializeTraits<Vector2f>::GetTypeString(), &value, kNoTransferFlags);
        const uint32_t index = transfer.GetActiveNode().GetIndex();
        transfer.GetTree().GetNode(index).m_MetaFlag |= kMetaFlagCompoundValue;
        SerializeTraits<Vector2f>::Transfer(value, transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.Transfer(value, name);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Joint2D

Joint2D::Joint2D(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

Joint2D::~Joint2D()
{
    // The qualified call states what happens anyway: in this destructor the derived part is gone,
    // so a hinge's override can't run. The link is removed afterwards so the manager's list keeps
    // no pointer to a dead component.
    Joint2D::ReleaseJoint(true);
    List2D<Joint2D>::Remove(m_JointLink);
}

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // AnchoredJoint2D::Transfer calls this method first and later tests the stored version against
    // 3, so this number also governs the meaning of the anchored fields.
    transfer.SetVersion(4);
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", kMetaFlagSetting);
    transfer.Align();
    transfer.TransferWithTypeString(m_ConnectedRigidBody, "m_ConnectedRigidBody", "PPtr<Rigidbody2D>",
                                    kMetaFlagSetting);
    transfer.Transfer(m_BreakForce, "m_BreakForce", kMetaFlagHidden);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", kMetaFlagHidden);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)

void Joint2D::Reset()
{
    Super::Reset();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_BreakForce = NonNegativeLimit(m_BreakForce);
    m_BreakTorque = NonNegativeLimit(m_BreakTorque);
}

// Modes with bit 4 set, and mode 0, rebuild the joint at once; others, such as 1 or 16, just
// record the connected body.
void Joint2D::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    const int32_t connected = m_ConnectedRigidBody.GetInstanceID();
    if (awakeMode != 0 && (awakeMode & 4) == 0)
    {
        // Read from a file: the joint is made when the behaviour is added to its manager.
        m_LastConnectedBody = connected;
        return;
    }
    // A different connected body makes the release final, because a hinge angle saved against the
    // old body means nothing for the new one. With the same body the saved angle is kept.
    Recreate(connected != m_LastConnectedBody);
    m_LastConnectedBody = connected;
    if (awakeMode == 0)
    {
        // A changed collide-connected flag takes effect on the contacts that exist.
        if (GameObject* go = GetGameObjectPtr())
            if (Rigidbody2D* own = static_cast<Rigidbody2D*>(go->QueryComponentExactClass(Rigidbody2D::kClassID)))
                own->RefilterColliders();
        if (Rigidbody2D* other = GetConnectedBody())
            other->RefilterColliders();
    }
}

void Joint2D::Deactivate(int32_t deactivationMode)
{
    // Modes 1 and 2 drop a hinge's saved reference angle; in other modes it is kept for when the
    // joint comes back.
    ReleaseJoint(deactivationMode == 1 || deactivationMode == 2);
    Super::Deactivate(deactivationMode);
}

void Joint2D::AddToManager()
{
    // Not final, so a hinge that was disabled and enabled again resumes with the reference angle
    // saved at its release.
    Recreate(false);
}

void Joint2D::RemoveFromManager()
{
    ReleaseJoint(false);
}

void Joint2D::Recreate(bool final)
{
    // Release must come first, since FinishCreate overwrites m_Joint without destroying what it
    // pointed to. For a disabled component or an inactive game object this call amounts to a plain
    // release.
    ReleaseJoint(final);
    if (IsActiveGameObject(GetGameObjectPtr()) && GetEnabled())
        Create();
}

void Joint2D::ReleaseJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    b2World* world = Joint2DWorld();
    if (world != nullptr && !world->IsLocked())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

// Passing the joint already held leaves it alive. The qualified release bypasses the hinge
// override, so replacing a joint this way does not touch the saved reference angle. On a hinge the
// new joint must be a revolute joint, because its setters cast m_Joint without a check.
void Joint2D::SetJoint(b2Joint* joint)
{
    if (m_Joint != nullptr && m_Joint != joint)
        Joint2D::ReleaseJoint(false);
    m_Joint = joint;
}

void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = body;
    // Recorded here so that a later AfterLoad does not take this body for a new change and make
    // another final release.
    m_LastConnectedBody = m_ConnectedRigidBody.GetInstanceID();
    Recreate(true);
}

Rigidbody2D* Joint2D::GetConnectedBody() const
{
    return m_ConnectedRigidBody.Dereference();
}

void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = NonNegativeLimit(force);
    UpdateBreakRegistration();
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = NonNegativeLimit(torque);
    UpdateBreakRegistration();
}

void Joint2D::SetEnableCollision(bool enable)
{
    // Box2D takes this flag from the definition at creation, hence the rebuild. Without a live
    // joint the value waits for the next Create.
    m_EnableCollision = enable;
    if (m_Joint != nullptr)
        Recreate(false);
}

Vector2f Joint2D::GetReactionForce(float dt) const
{
    // The guard keeps the division away from zero and negative steps. Box2D expects the inverse
    // step, so dt = 0.02 is passed as 50.
    if (m_Joint == nullptr || dt < 0.0001f)
        return Vector2f(0, 0);
    const b2Vec2 f = m_Joint->GetReactionForce(1.0f / dt);
    return Vector2f(f.x, f.y);
}

float Joint2D::GetReactionTorque(float dt) const
{
    if (m_Joint == nullptr || dt < 0.0001f)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / dt);
}

// Runs after each successful creation and each break limit change, whether or not a Box2D joint
// exists. ReleaseJoint does not take the component off the list, so a listed component can have no
// joint; its reaction getters then return zero.
void Joint2D::UpdateBreakRegistration()
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return;
    if (m_BreakForce != kInfinity || m_BreakTorque != kInfinity)
        manager->AddJoint(*this);
    else
        manager->RemoveJoint(*this);
}

b2Body* Joint2D::GetOwnBody() const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Rigidbody2D* own = static_cast<Rigidbody2D*>(go->QueryComponentExactClass(Rigidbody2D::kClassID));
    if (own == nullptr)
        return nullptr;
    // Asking for the body here means the joint does not depend on the rigid body having been set
    // up before it.
    own->CreateBody();
    return own->GetBody();
}

b2Body* Joint2D::GetOtherBody() const
{
    if (Rigidbody2D* other = GetConnectedBody())
    {
        other->CreateBody();
        return other->GetBody();
    }
    // With no connected body the world's ground body takes its place, which pins the own body to a
    // fixed point in the world.
    Physics2DWorld* holder = GetPhysics2DWorld();
    return holder != nullptr ? holder->GetGroundBody() : nullptr;
}

bool Joint2D::CanCreate() const
{
    if (!IsActiveGameObject(GetGameObjectPtr()))
        return false;
    if (Rigidbody2D* other = GetConnectedBody())
        return IsActiveGameObject(other->GetGameObjectPtr());
    return true;
}

void Joint2D::FinishCreate(b2JointDef& definition, b2Body* own, b2Body* other)
{
    b2World* world = Joint2DWorld();
    if (world == nullptr || world->IsLocked() || own == nullptr || other == nullptr)
        return;
    // Happens when the connected body is the component's own rigid body. Box2D needs two distinct
    // bodies, so the user gets a warning and m_Joint stays null.
    if (own == other)
    {
        ReportLogEntry(Format("Cannot create 2D joint on '%s' as it connects to itself.\n",
                              GetGameObject().GetName()),
                       __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    definition.bodyA = own;
    definition.bodyB = other;
    definition.collideConnected = m_EnableCollision;
    // Lets code that is handed a b2Joint find its way back to this component.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&definition);
    // A sleeping body would not respond to the new constraint until something else woke it.
    own->SetAwake(true);
    other->SetAwake(true);
    UpdateBreakRegistration();
}

// ---------------------------------------------------------------------------------------------
// AnchoredJoint2D

template <class TransferFunction> void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    TransferAnchor(m_Anchor, "m_Anchor", transfer);
    TransferAnchor(m_ConnectedAnchor, "m_ConnectedAnchor", transfer);
    // Compiled just for transfer types that can report a stored version. It has to follow the
    // transfer of the flag above, which would otherwise overwrite the false set for data of
    // version 3 or lower.
    if constexpr (requires { transfer.IsVersionAtMost(3); })
    {
        // Older joints stored a connected anchor of their own.
        if (transfer.IsVersionAtMost(3))
            m_AutoConfigureConnectedAnchor = false;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f(0, 0);
    m_ConnectedAnchor = Vector2f(0, 0);
    m_AutoConfigureConnectedAnchor = true;
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad coordinate resets the whole anchor: (NaN, 3) becomes (0, 0).
    if (!std::isfinite(m_Anchor.x) || !std::isfinite(m_Anchor.y))
        m_Anchor = Vector2f(0, 0);
    if (!std::isfinite(m_ConnectedAnchor.x) || !std::isfinite(m_ConnectedAnchor.y))
        m_ConnectedAnchor = Vector2f(0, 0);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    if (m_Joint != nullptr)
        Recreate(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        Recreate(false);
}

// Box2D bodies carry no scale, so anchors are multiplied by the world scale here. Example with
// auto-configuration and no rotation: anchor (1, 0) at scale 2 gives localA (2, 0); an own body at
// (3, 0) puts that at world (5, 0); a connected body at (4, 0) with scale 2 gets localB (1, 0) and
// a stored m_ConnectedAnchor of (0.5, 0).
void AnchoredJoint2D::ComputeLocalAnchors(b2Body* own, b2Body* other, Vector2f& localA, Vector2f& localB)
{
    Vector3f scaleA(1, 1, 1);
    if (Transform* t = GetGameObject().GetTransform())
        scaleA = t->GetWorldScale();
    localA = Vector2f(m_Anchor.x * scaleA.x, m_Anchor.y * scaleA.y);
    Rigidbody2D* connected = GetConnectedBody();
    Vector3f scaleB(1, 1, 1);
    if (connected != nullptr)
        if (Transform* t = connected->GetGameObject().GetTransform())
            scaleB = t->GetWorldScale();
    if (!m_AutoConfigureConnectedAnchor)
    {
        localB = Vector2f(m_ConnectedAnchor.x * scaleB.x, m_ConnectedAnchor.y * scaleB.y);
        return;
    }
    const b2Vec2 world = b2Mul(own->GetTransform(), b2Vec2(localA.x, localA.y));
    if (connected != nullptr)
    {
        const b2Vec2 b = b2MulT(other->GetTransform().q, world - other->GetPosition());
        localB = Vector2f(b.x, b.y);
        // Dividing by the scale returns to unscaled units, so the multiplication above would
        // reproduce localB. A zero scale yields 0 instead of a division by zero.
        m_ConnectedAnchor = Vector2f(scaleB.x != 0.0f ? b.x / scaleB.x : 0.0f, scaleB.y != 0.0f ? b.y / scaleB.y : 0.0f);
    }
    else
    {
        // The world point serves directly as the ground body's local point, which relies on that
        // body sitting unrotated at the origin.
        localB = Vector2f(world.x, world.y);
        m_ConnectedAnchor = localB;
    }
}

// ---------------------------------------------------------------------------------------------
// HingeJoint2D

template <class TransferFunction> void JointMotor2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
    transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
}

template <class TransferFunction> void JointAngleLimits2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_LowerAngle, "m_LowerAngle");
    transfer.Transfer(m_UpperAngle, "m_UpperAngle");
}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimits2D();
    m_UseMotor = false;
    m_UseLimits = false;
}

// A lower angle above the upper one is left as entered; Create and SetLimits put the pair in order
// when passing it to Box2D.
void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.m_MotorSpeed = ClampJoint2D(m_Motor.m_MotorSpeed, -1000000.0f, 1000000.0f);
    m_Motor.m_MaximumMotorForce = ClampJoint2D(m_Motor.m_MaximumMotorForce, 0.0f, 1000000.0f);
    m_AngleLimits.m_LowerAngle = ClampJoint2D(m_AngleLimits.m_LowerAngle, -1000000.0f, 1000000.0f);
    m_AngleLimits.m_UpperAngle = ClampJoint2D(m_AngleLimits.m_UpperAngle, -1000000.0f, 1000000.0f);
}

void HingeJoint2D::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if ((awakeMode & 16) == 0)
        return;
    // An animation changed the properties: the clamping setters run, the use flags stay as they were.
    const bool useMotor = m_UseMotor;
    // Both flags must be copied before the setters run, because SetMotor and SetLimits each switch
    // their own flag on.
    const bool useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    SetUseMotor(useMotor);
    SetUseLimits(useLimits);
}

void HingeJoint2D::Create()
{
    if (!CanCreate())
        return;
    b2Body* own = GetOwnBody();
    b2Body* other = GetOtherBody();
    if (own == nullptr || other == nullptr)
        return;
    b2RevoluteJointDef def;
    def.enableLimit = m_UseLimits;
    // The defaults 0 and 359 degrees become 0 and about 6.266 radians. A reversed pair such as 90
    // and -90 is swapped to about -1.571 and 1.571, leaving the stored fields alone.
    float lower = m_AngleLimits.m_LowerAngle * kJoint2DDegToRad;
    float upper = m_AngleLimits.m_UpperAngle * kJoint2DDegToRad;
    if (lower > upper)
        std::swap(lower, upper);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    // Speed, torque and limits are filled in even when their flags are off, so SetUseMotor and
    // SetUseLimits can later switch them on without a rebuild.
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    def.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    // The angle between the bodies that counts as zero. If both start at 0 and the other body has
    // turned to 0.5 radians when the hinge is disabled and enabled, the saved 0 keeps the joint
    // angle at 0.5; a fresh value would make that pose the new zero and shift the limits.
    def.referenceAngle = m_HasSavedReferenceAngle ? m_SavedReferenceAngle : other->GetAngle() - own->GetAngle();
    // For identical bodies the anchors are skipped, but FinishCreate is still called because it
    // reports the problem.
    if (own != other)
    {
        Vector2f localA, localB;
        ComputeLocalAnchors(own, other, localA, localB);
        def.localAnchorA.Set(localA.x, localA.y);
        def.localAnchorB.Set(localB.x, localB.y);
    }
    FinishCreate(def, own, other);
}

// The angle must be read before the base class destroys the joint. A second non-final release
// finds m_Joint null and leaves the earlier saved angle intact.
void HingeJoint2D::ReleaseJoint(bool final)
{
    if (final)
        m_HasSavedReferenceAngle = false;
    else if (m_Joint != nullptr)
    {
        m_SavedReferenceAngle = static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Joint2D::ReleaseJoint(final);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor.m_MotorSpeed = ClampJoint2D(motor.m_MotorSpeed, -1000000.0f, 1000000.0f);
    m_Motor.m_MaximumMotorForce = ClampJoint2D(motor.m_MaximumMotorForce, 0.0f, 1000000.0f);
    m_UseMotor = true;
    // A null m_Joint stays null through the cast, so without a live joint the values are just
    // stored for the next Create.
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegToRad);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits.m_LowerAngle = ClampJoint2D(limits.m_LowerAngle, -1000000.0f, 1000000.0f);
    m_AngleLimits.m_UpperAngle = ClampJoint2D(limits.m_UpperAngle, -1000000.0f, 1000000.0f);
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
    {
        // Box2D asserts lower <= upper.
        const float a = m_AngleLimits.m_LowerAngle * kJoint2DDegToRad;
        const float b = m_AngleLimits.m_UpperAngle * kJoint2DDegToRad;
        joint->EnableLimit(true);
        joint->SetLimits(std::min(a, b), std::max(a, b));
    }
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
        joint->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(m_Joint))
        joint->EnableLimit(use);
}

namespace
{
void Joint2DInitializeClass()
{
    // Joints written before the flag's rename keep their collide-connected setting.
    // The rename table is looked up by the stored object's own class name.
    for (const char* className : {"Joint2D", "AnchoredJoint2D", "HingeJoint2D"})
        RegisterRenamedField(className, "m_CollideConnected", "m_EnableCollision");
}
} // namespace

void RegisterJoint2DClassCallbacks()
{
    // The single initialize callback here registers the renamed field for the two derived classes
    // as well, so their entries pass null.
    RegisterClassCallbacks(Joint2D::kClassID, &Joint2D::RegisterClassInfoStatic, &Joint2DInitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(AnchoredJoint2D::kClassID, &AnchoredJoint2D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(HingeJoint2D::kClassID, &HingeJoint2D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
