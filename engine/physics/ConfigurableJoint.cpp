// The configurable joint: the six motions of a kit D6 joint one by one, with soft limits, drives,
// a secondary axis, axes given in world space and the option of exchanging the two bodies.
#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/JointMath.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

using namespace physx;

TORVO_IMPLEMENT_CLASS(Torvo::ConfigurableJoint, "ConfigurableJoint")

namespace Torvo
{
using namespace joint_math;

// This declaration has to stay in namespace Torvo and outside the unnamed namespace below, or
// Create would refer to a different function with internal linkage.
void KitActorsOf(Joint& joint, PxRigidActor*& own, PxRigidActor*& connected);

namespace
{
// A view over the memory of a Quaternionf that gives the transfer four named floats. Transfer
// reinterprets m_TargetRotation as this type, and may_alias keeps the compiler from assuming that
// the two types never share memory.
struct __attribute__((may_alias)) QuaternionField
{
    // The order has to match the member order of Quaternionf, since the cast goes by position. The
    // static_assert below compares sizes only and would not notice two swapped components.
    float x, y, z, w;
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
static_assert(sizeof(QuaternionField) == sizeof(Quaternionf), "quaternion field layout");

void ClampLinearLimit(SoftJointLimit& l)
{
    // 0 is kept because ApplySettings reads it as "lock the limited axes". Any other value below
    // 0.001 is raised to it, so -5 becomes 0.001. A NaN fails the comparison and also ends at
    // 0.001.
    if (l.limit != 0)
        l.limit = l.limit >= 0.001f ? std::min(l.limit, kM) : 0.001f;
    l.bounciness = Clamp(l.bounciness, 0, 1);
    l.contactDistance = ClampM(l.contactDistance, 0);
}
// Both limit values to [-177, 177]; the low one first, against the high one, then the high one
// against the new low one (a low limit above the high one ends with both at the high one).
void ClampAngularXLimits(SoftJointLimit& low, SoftJointLimit& high)
{
    const float a = Clamp(low.limit, -177, 177), b = Clamp(high.limit, -177, 177);
    // With low 90 and high 30 both end at 30. ApplySettings then finds equal limits and locks a
    // limited twist.
    low.limit = std::min(a, b);
    high.limit = std::max(b, low.limit);
    for (SoftJointLimit* l : {&low, &high})
    {
        l->bounciness = Clamp(l->bounciness, 0, 1);
        l->contactDistance = ClampM(l->contactDistance, 0);
    }
}
void ClampAngularYZLimit(SoftJointLimit& l)
{
    // 0 stays as the mark for a locked swing. Other values move into 3 to 177 degrees, so 1 and
    // -20 both become 3.
    if (l.limit != 0)
        l.limit = Clamp(l.limit, 3, 177);
    l.bounciness = Clamp(l.bounciness, 0, 1);
    l.contactDistance = ClampM(l.contactDistance, 0);
}
void ClampSpring(SoftJointLimitSpring& s)
{
    s.spring = ClampM(s.spring, 0);
    s.damper = ClampM(s.damper, 0);
}
void ClampJointDrive(JointDrive& d)
{
    d.positionSpring = ClampM(d.positionSpring, 0);
    d.positionDamper = ClampM(d.positionDamper, 0);
    d.maximumForce = ClampM(d.maximumForce, 0);
}
void ClampVector(Vector3f& v)
{
    v = Vector3f(Clamp(v.x, -kM, kM), Clamp(v.y, -kM, kM), Clamp(v.z, -kM, kM));
}
void ValidateTargetRotation(Quaternionf& q)
{
    // One NaN or infinite component replaces the whole quaternion by the identity. A finite one
    // passes unchanged and is not normalised here.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        q = Quaternionf(0, 0, 0, 1);
}

// The soft-limit contact distance: the stored one when positive, else the default; a bouncing limit
// uses 1e-5, any other at least 0.2.
float ContactDistance(const SoftJointLimit& l, float c0, float fallback)
{
    // The caller passes c0 as the stored distance in the unit the kit limit needs: plain length
    // for the linear limit, clamped radians for the angular ones. The test itself uses the stored
    // value, where 0 means "not set".
    float c = l.contactDistance > 0 ? c0 : fallback;
    // Bounciness wins over a stored distance. Without bounce, a stored linear distance of 0.05
    // gives 0.2 and one of 0.5 stays 0.5.
    return l.bounciness > 0 ? 1e-5f : std::max(c, 0.2f);
}
} // namespace

template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferAnchorBlock(transfer, true);
    transfer.TransferWithTypeString(AsVector3Field(m_SecondaryAxis), "m_SecondaryAxis", "Vector3f");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    bool firstVersion = false;
    // Only transfer types that offer IsVersionAtMost can report old data. The requires test lets
    // the template compile for the others, which go on to the current layout.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        firstVersion = transfer.IsVersionAtMost(1);
    if (firstVersion)
    {
        // Limits with their own springs, no limit-spring fields: the springs move to the new fields
        // (the larger of each pair for the angular ones).
        SoftJointLimitTorvo4 linear, low, high, y, z;
        transfer.Transfer(linear, "m_LinearLimit");
        transfer.Transfer(low, "m_LowAngularXLimit");
        transfer.Transfer(high, "m_HighAngularXLimit");
        transfer.Transfer(y, "m_AngularYLimit");
        transfer.Transfer(z, "m_AngularZLimit");
        auto limitOf = [](const SoftJointLimitTorvo4& old) {
            // Old records have no contact distance. The 0 makes ContactDistance choose its
            // fallback.
            return SoftJointLimit{old.limit, old.bounciness, 0};
        };
        m_LinearLimitSpring = {linear.spring, linear.damper};
        m_LinearLimit = limitOf(linear);
        // The low and high limit now share one spring, and spring and damper are picked
        // separately. Low (10, 5) with high (40, 1) gives (40, 5), a pair that neither limit had.
        m_AngularXLimitSpring = {std::max(low.spring, high.spring), std::max(low.damper, high.damper)};
        m_LowAngularXLimit = limitOf(low);
        m_HighAngularXLimit = limitOf(high);
        m_AngularYZLimitSpring = {std::max(y.spring, z.spring), std::max(y.damper, z.damper)};
        m_AngularYLimit = limitOf(y);
        m_AngularZLimit = limitOf(z);
    }
    else
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.TransferWithTypeString(AsVector3Field(m_TargetPosition), "m_TargetPosition", "Vector3f");
    transfer.TransferWithTypeString(AsVector3Field(m_TargetVelocity), "m_TargetVelocity", "Vector3f");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    // The cast lets the transfer write straight into m_TargetRotation under the type name
    // Quaternionf, with no temporary to copy back.
    transfer.TransferWithTypeString(reinterpret_cast<QuaternionField&>(m_TargetRotation), "m_TargetRotation",
                                    "Quaternionf");
    transfer.TransferWithTypeString(AsVector3Field(m_TargetAngularVelocity), "m_TargetAngularVelocity",
                                    "Vector3f");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // Pads after the two bools, before the shared tail fields.
    transfer.Align();
    TransferTail(transfer);
}
TORVO_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // The setters use these same helpers, so loaded values and values set from code keep the same
    // ranges. The motion fields have no clamp here; ApplySettings casts them directly to the kit's
    // enum, so they must be 0 (locked), 1 (limited) or 2 (free).
    ClampLinearLimit(m_LinearLimit);
    ClampAngularXLimits(m_LowAngularXLimit, m_HighAngularXLimit);
    ClampAngularYZLimit(m_AngularYLimit);
    ClampAngularYZLimit(m_AngularZLimit);
    ClampSpring(m_LinearLimitSpring);
    ClampSpring(m_AngularXLimitSpring);
    ClampSpring(m_AngularYZLimitSpring);
    for (JointDrive* d :
         {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        ClampJointDrive(*d);
    m_ProjectionDistance = ClampM(m_ProjectionDistance, 0);
    m_ProjectionAngle = Clamp(m_ProjectionAngle, 0, 180);
    ClampVector(m_TargetPosition);
    ClampVector(m_TargetVelocity);
    ClampVector(m_TargetAngularVelocity);
    // The pose built in ApplySettings takes this rotation, so a non-finite one is replaced before
    // it can reach the kit.
    ValidateTargetRotation(m_TargetRotation);
}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    // 2 is the kit's eFREE, so a reset joint restrains none of its six axes until a motion is
    // changed.
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit =
        SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Gives the joint frame in world space: the anchor point, the main axis (the kit's X, or twist,
// direction) and a normal built from the secondary axis.
void ConfigurableJoint::WorldFrameIn(const TransformChain& own, Vector3f& anchor, Vector3f& axis,
                                     Vector3f& normal)
{
    // An axis shorter than about 0.003 (squared length under 1e-5) has no usable direction, so X
    // stands in for it. This has to come before the frame is orthonormalised.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalizeFrame(axis, normal);
    // The anchor is in local space in both modes. m_ConfiguredInWorldSpace affects only the two
    // directions, which is why the early return comes after this line.
    anchor = own.TransformPoint(m_Anchor);
    if (m_ConfiguredInWorldSpace)
        return;
    axis = own.TransformDirection(axis);
    normal = own.TransformDirection(normal);
}

// Writes all the D6 settings from the fields each time. The order matters: motions are set first
// as stored, then the limit blocks lock the axes whose limit leaves no range. Starting again from
// the stored motions also lets an axis leave the locked state once its limit is no longer 0. The
// kit joint must exist and be a D6.
void ConfigurableJoint::ApplySettings()
{
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_KitJoint);
    auto motion = [](int32_t m) { return static_cast<PxD6Motion::Enum>(m); };
    d6->setMotion(PxD6Axis::eX, motion(m_XMotion));
    d6->setMotion(PxD6Axis::eY, motion(m_YMotion));
    d6->setMotion(PxD6Axis::eZ, motion(m_ZMotion));
    // In the kit the Y rotation is swing 1, the Z rotation is swing 2 and the X rotation is the
    // twist.
    d6->setMotion(PxD6Axis::eSWING1, motion(m_AngularYMotion));
    d6->setMotion(PxD6Axis::eSWING2, motion(m_AngularZMotion));
    d6->setMotion(PxD6Axis::eTWIST, motion(m_AngularXMotion));
    // Linear limit: 0 locks the limited axes.
    if (m_LinearLimit.limit == 0)
    {
        // Only axes whose motion is 1 (limited) are locked; free ones stay free. With X limited, Y
        // free and a limit of 0, X becomes locked and Y keeps moving. The linear limit is not
        // written in this case, as no axis is left to use it.
        const PxD6Axis::Enum axes[3] = {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ};
        const int32_t motions[3] = {m_XMotion, m_YMotion, m_ZMotion};
        for (int i = 0; i < 3; ++i)
            if (motions[i] == 1)
                d6->setMotion(axes[i], PxD6Motion::eLOCKED);
    }
    else
    {
        PxJointLinearLimit l;
        l.restitution = m_LinearLimit.bounciness;
        l.bounceThreshold = 0;
        l.stiffness = m_LinearLimitSpring.spring;
        l.damping = m_LinearLimitSpring.damper;
        // An unset contact distance falls back to 0.01, which ContactDistance raises to 0.2 unless
        // the limit bounces.
        l.contactDistance = ContactDistance(m_LinearLimit, m_LinearLimit.contactDistance, 0.01f);
        l.value = m_LinearLimit.limit;
        d6->setLinearLimit(l);
    }
    // Swing.
    const float yAngle = m_AngularYLimit.limit == 0 ? kPi / 2 : Rad(m_AngularYLimit.limit);
    // The kit needs a cone angle above 0, so a limit of 0 is passed as a quarter turn. The real
    // effect of the 0, a locked swing, is applied after setSwingLimit.
    const float zAngle = m_AngularZLimit.limit == 0 ? kPi / 2 : Rad(m_AngularZLimit.limit);
    PxJointLimitCone cone;
    // The cone has a single restitution and a single contact distance for both swings, and both
    // come from the Y limit. The Z limit adds only its angle.
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    const float swingRange = std::min(yAngle, zAngle);
    // The distance cannot exceed the narrower swing. With Y at 40 degrees, Z at 20 and a stored
    // distance of 30 without bounce, 0.52 rad is cut to 0.35 rad.
    cone.contactDistance =
        ContactDistance(m_AngularYLimit, Clamp(Rad(m_AngularYLimit.contactDistance), 0, swingRange),
                        std::min(0.49f * swingRange, 0.1f));
    cone.yAngle = yAngle;
    cone.zAngle = zAngle;
    d6->setSwingLimit(cone);
    // This replaces the motion set at the top, and only for a limited swing. A free swing with
    // limit 0 stays free.
    if (m_AngularYLimit.limit == 0 && m_AngularYMotion == 1)
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0 && m_AngularZMotion == 1)
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
    // Twist.
    const float upper = Rad(m_HighAngularXLimit.limit), lower = Rad(m_LowAngularXLimit.limit);
    // Never negative while the low limit is at most the high one, which CheckConsistency and both
    // limit setters maintain. The contact distance clamp below relies on that.
    const float range = upper - lower;
    PxJointAngularLimitPair twist;
    // As with the cone, the pair takes one restitution and one contact distance, here from the low
    // limit.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    twist.contactDistance =
        ContactDistance(m_LowAngularXLimit, Clamp(Rad(m_LowAngularXLimit.contactDistance), 0, range),
                        std::min(0.49f * range, 0.1f));
    twist.upper = upper;
    twist.lower = lower;
    d6->setTwistLimit(twist);
    // Equal limits leave no range, for example -30 and -30, so a limited twist is locked instead.
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_AngularXMotion == 1)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
    // Drives.
    auto drive = [](const JointDrive& d)
    { return PxD6JointDrive(d.positionSpring, d.positionDamper, d.maximumForce, 0); };
    // The final 0 in the helper selects a force drive rather than an acceleration drive, so the
    // response depends on the mass of the bodies.
    d6->setDrive(PxD6Drive::eX, drive(m_XDrive));
    d6->setDrive(PxD6Drive::eY, drive(m_YDrive));
    d6->setDrive(PxD6Drive::eZ, drive(m_ZDrive));
    // Mode 0 drives swing and twist separately; any other value drives the whole rotation with one
    // slerp drive.
    if (m_RotationDriveMode != 0)
        d6->setDrive(PxD6Drive::eSLERP, drive(m_SlerpDrive));
    else
    {
        d6->setDrive(PxD6Drive::eSWING, drive(m_AngularYZDrive));
        d6->setDrive(PxD6Drive::eTWIST, drive(m_AngularXDrive));
    }
    // The kit keeps the linear and angular drive targets in one pose, so both are written
    // together.
    d6->setDrivePosition(PxTransform(ToKit(m_TargetPosition), ToKit(m_TargetRotation)));
    d6->setDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(Rad(m_ProjectionAngle));
    // Only mode 1 switches projection on. The two tolerances above are stored in the kit joint
    // either way.
    d6->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

// The setters store their field first and then call this. Without a live kit joint the value just
// waits in the field until Create applies it.
void ConfigurableJoint::UpdateSettings()
{
    if (IsLive())
        ApplySettings();
}

void ConfigurableJoint::Create()
{
    // A joint that exists but is no longer live is dropped first, so that the next step builds a
    // new one. A live joint is kept and only receives the settings again.
    if (m_KitJoint != nullptr && !IsLive())
        ReleaseBrokenJoint();
    if (m_KitJoint == nullptr)
    {
        PxRigidActor *own, *connected;
        KitActorsOf(*this, own, connected);
        // Swapping exchanges the actor slots, so the connected body becomes actor 0, the one whose
        // frame the kit measures the drives and limits against.
        PxRigidActor* a0 = m_SwapBodies ? connected : own;
        PxRigidActor* a1 = m_SwapBodies ? own : connected;
        m_KitJoint = PxD6JointCreate(*GetPxPhysics(), a0, PxTransform(), a1, PxTransform());
        // Both actor frames were just created as identity, so they still have to be computed from
        // the anchor and axes.
        m_FramesDirty = true;
    }
    // The kit can refuse to create a joint, and everything below dereferences the pointer.
    if (m_KitJoint == nullptr)
        return;
    ApplySettings();
    // The argument is the slot of this joint's own actor: 1 when the bodies are swapped, otherwise
    // 0.
    ApplyCommonSettings(m_SwapBodies ? 1 : 0);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // The secondary axis turns the frame but does not move the anchor, so only the rotation part
    // is updated.
    if (IsActiveInHierarchy() && IsLive())
        UpdateJointFrames(kFrameRotation);
}

void ConfigurableJoint::SetXMotion(int32_t m)
{
    m_XMotion = m;
    // Writing just this one motion to the kit would not be enough. A limited X with a linear limit
    // of 0 has to end up locked, and ApplySettings makes that decision.
    UpdateSettings();
}
void ConfigurableJoint::SetYMotion(int32_t m)
{
    m_YMotion = m;
    UpdateSettings();
}
void ConfigurableJoint::SetZMotion(int32_t m)
{
    m_ZMotion = m;
    UpdateSettings();
}
void ConfigurableJoint::SetAngularXMotion(int32_t m)
{
    m_AngularXMotion = m;
    UpdateSettings();
}
void ConfigurableJoint::SetAngularYMotion(int32_t m)
{
    m_AngularYMotion = m;
    UpdateSettings();
}
void ConfigurableJoint::SetAngularZMotion(int32_t m)
{
    m_AngularZMotion = m;
    UpdateSettings();
}
void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = limit;
    ClampLinearLimit(m_LinearLimit);
    UpdateSettings();
}
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    // Against the current high limit: a low limit above it ends equal to it.
    SoftJointLimit low = limit, high = m_HighAngularXLimit;
    // Run for the bounciness and contact distance as well as the angle. Only the local copy of the
    // high limit can change here, and it is dropped.
    ClampAngularXLimits(low, high);
    low.limit = std::min(Clamp(limit.limit, -177, 177), m_HighAngularXLimit.limit);
    m_LowAngularXLimit = low;
    UpdateSettings();
}
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    SoftJointLimit low = m_LowAngularXLimit, high = limit;
    ClampAngularXLimits(low, high);
    // The helper favours the high limit, the setter favours the stored low one. With a stored low
    // of 30 and a new high of 10, the helper returns 10 for both; this line raises the high to 30,
    // so it does not end below the low limit that stays stored.
    high.limit = std::max(Clamp(limit.limit, -177, 177), m_LowAngularXLimit.limit);
    m_HighAngularXLimit = high;
    UpdateSettings();
}
void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    m_AngularYLimit = limit;
    // A request of 1 degree becomes 3, while 0 is kept and locks the swing if it is limited.
    ClampAngularYZLimit(m_AngularYLimit);
    UpdateSettings();
}
void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    m_AngularZLimit = limit;
    ClampAngularYZLimit(m_AngularZLimit);
    UpdateSettings();
}
void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& spring)
{
    m_LinearLimitSpring = spring;
    ClampSpring(m_LinearLimitSpring);
    UpdateSettings();
}
void ConfigurableJoint::SetAngularXLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularXLimitSpring = spring;
    ClampSpring(m_AngularXLimitSpring);
    UpdateSettings();
}
void ConfigurableJoint::SetXDrive(const JointDrive& drive)
{
    m_XDrive = drive;
    ClampJointDrive(m_XDrive);
    UpdateSettings();
}
void ConfigurableJoint::SetYDrive(const JointDrive& drive)
{
    m_YDrive = drive;
    ClampJointDrive(m_YDrive);
    UpdateSettings();
}
void ConfigurableJoint::SetProjectionMode(int32_t mode)
{
    m_ProjectionMode = mode;
    // The flag follows the mode on each call, so any value other than 1 also turns projection off
    // again.
    UpdateSettings();
}
void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = ClampM(distance, 0);
    UpdateSettings();
}
void ConfigurableJoint::SetProjectionAngle(float angle)
{
    m_ProjectionAngle = Clamp(angle, 0, 180);
    UpdateSettings();
}
void ConfigurableJoint::SetConfiguredInWorldSpace(bool on)
{
    m_ConfiguredInWorldSpace = on;
    if (IsActiveInHierarchy())
        Create();
}
void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    ClampVector(m_TargetPosition);
    if (!IsLive())
        return;
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_KitJoint);
    // Reads the kit's current drive pose and replaces only its position, so the rotation target
    // stays as it is and the other settings are not written again.
    PxTransform pose = d6->getDrivePosition();
    pose.p = ToKit(m_TargetPosition);
    d6->setDrivePosition(pose);
}
void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    // Checked before UpdateSettings, which passes the rotation to the kit.
    ValidateTargetRotation(m_TargetRotation);
    UpdateSettings();
}
} // namespace Torvo
