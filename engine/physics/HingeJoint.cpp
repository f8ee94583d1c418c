// The hinge: a kit revolute joint, or, while only the spring is in use, a D6 joint with everything
// locked but the twist (only the D6 offers a spring drive). The engine's hinge angle runs opposite
// to the kit's twist, so limits and motor velocity are negated on the way in.
#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/physics/JointMath.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsFieldTransfer.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

using namespace physx;

TORVO_IMPLEMENT_CLASS(Torvo::HingeJoint, "HingeJoint")

namespace Torvo
{
using namespace joint_math;

// Must stay outside the unnamed namespaces so that CreateKitJoint links to the shared function.
void KitActorsOf(Joint& joint, PxRigidActor*& own, PxRigidActor*& connected);

namespace
{
struct HingeRange
{
    float lower, upper;
};
HingeRange HingeLimitRange(const JointLimits& l)
{
    // Negating the angles also exchanges their roles: the kit's lower bound comes from max and its
    // upper bound from min. Limits of -30 to 90 degrees become -90 to 30 degrees, in radians.
    // Since min is at most max, lower never exceeds upper.
    return {Rad(-Clamp(l.max, -177, 177)), Rad(-Clamp(l.min, -177, 177))};
}

// Older limit records carry minBounce and maxBounce in place of bounciness.
template <class TransferFunction> void TransferLimits(TransferFunction& transfer, JointLimits& limits)
{
    transfer.Transfer(limits, "m_Limits");
}
} // namespace

template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferAnchorBlock(transfer, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    TransferLimits(transfer, m_Limits);
    TransferTail(transfer);
}
TORVO_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

namespace
{
void ClampJointMotor(JointMotor& m)
{
    m.targetVelocity = Clamp(m.targetVelocity, -kM, kM);
    m.force = ClampM(m.force, 0);
}
void ClampJointLimits(JointLimits& l)
{
    l.min = Clamp(l.min, -kM, kM);
    l.max = Clamp(l.max, -kM, kM);
    // Reversed limits are exchanged rather than collapsed, so min 50 and max -20 become -20 and
    // 50. HingeLimitRange and the range in ApplyLimits need this order.
    if (l.max < l.min)
        std::swap(l.min, l.max);
    l.bounciness = ClampM(l.bounciness, 0);
    l.bounceMinVelocity = ClampM(l.bounceMinVelocity, 0);
    l.contactDistance = ClampM(l.contactDistance, 0);
}
void ClampJointSpring(JointSpring& s)
{
    s.spring = ClampM(s.spring, 0);
    s.damper = ClampM(s.damper, 0);
    s.targetPosition = Clamp(s.targetPosition, -180, 180);
}
} // namespace

void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampJointMotor(m_Motor);
    ClampJointLimits(m_Limits);
    ClampJointSpring(m_Spring);
}

bool HingeJoint::IsD6() const
{
    // Asks the joint itself, because m_SpringDriveActive can differ from it: switching the spring
    // off while the motor is also off leaves the D6 in place.
    return m_KitJoint != nullptr && m_KitJoint->getConcreteType() == PxJointConcreteType::eD6;
}

void HingeJoint::ApplyLimits()
{
    const HingeRange r = HingeLimitRange(m_Limits);
    const float range = r.upper - r.lower;
    // Converted to radians and kept within the width of the limits.
    const float cd = Clamp(Rad(m_Limits.contactDistance), 0, range);
    PxJointAngularLimitPair pair;
    pair.restitution = m_Limits.bounciness;
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    pair.upper = r.upper;
    pair.lower = r.lower;
    pair.contactDistance = m_Limits.contactDistance > 0 ? cd : std::min(0.49f * range, 0.1f);
    // A bouncing limit gets a tiny distance whatever is stored. Otherwise 0.2 rad is the least, so
    // a stored 30 degrees stays at about 0.52 rad if the range allows it.
    pair.contactDistance = m_Limits.bounciness > 0 ? 1e-5f : std::max(pair.contactDistance, 0.2f);
    if (IsD6())
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_KitJoint);
        // On a D6 this puts the limits into effect even while m_UseLimits is off. SetLimits
        // therefore calls ApplyUseLimits afterwards, which frees the twist again.
        d6->setMotion(PxD6Axis::eTWIST, r.lower != r.upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED);
        d6->setTwistLimit(pair);
    }
    else
        static_cast<PxRevoluteJoint*>(m_KitJoint)->setLimit(pair);
    WakeJointActors();
}

// Switches the limits on or off without touching their values. The D6 does this through the twist
// motion, where equal limits mean locked; the revolute joint has a flag for it.
void HingeJoint::ApplyUseLimits()
{
    if (IsD6())
    {
        const HingeRange r = HingeLimitRange(m_Limits);
        static_cast<PxD6Joint*>(m_KitJoint)
            ->setMotion(PxD6Axis::eTWIST,
                        m_UseLimits ? (r.lower != r.upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED)
                                    : PxD6Motion::eFREE);
    }
    else
        static_cast<PxRevoluteJoint*>(m_KitJoint)
            ->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeJointActors();
}

void HingeJoint::ApplyMotor()
{
    // The cast is not checked here, so callers must first make sure that the joint is not a D6.
    PxRevoluteJoint* joint = static_cast<PxRevoluteJoint*>(m_KitJoint);
    joint->setDriveVelocity(Rad(-m_Motor.targetVelocity));
    joint->setDriveForceLimit(m_Motor.force);
    joint->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    WakeJointActors();
}

void HingeJoint::ApplySpring()
{
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_KitJoint);
    if (m_SpringDriveActive)
    {
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(m_Spring.spring, m_Spring.damper, kLargest, 0));
        // The kit wants a rotation about X, whose quaternion uses half the angle, and the sign
        // turns the engine angle into kit twist. A target of 90 degrees gives h = -45 degrees and
        // the quaternion (-0.707, 0, 0, 0.707).
        const float h = Rad(m_Spring.targetPosition) * -0.5f;
        d6->setDrivePosition(PxTransform(PxVec3(0, 0, 0), PxQuat(std::sin(h), 0, 0, std::cos(h))));
    }
    else
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(0, 0, kLargest, 0));
    WakeJointActors();
}

void HingeJoint::CreateKitJoint()
{
    PxRigidActor *old0 = nullptr, *old1 = nullptr;
    const bool hadOne = m_KitJoint != nullptr;
    if (hadOne)
    {
        // The old actors are read before the release, to be compared with those of the new joint
        // further down.
        m_KitJoint->getActors(old0, old1);
        m_KitJoint->release();
        m_KitJoint = nullptr;
        m_SettingsJoint = nullptr;
    }
    PxRigidActor *actor0, *actor1;
    KitActorsOf(*this, actor0, actor1);
    if (m_SpringDriveActive)
    {
        PxD6Joint* d6 = PxD6JointCreate(*GetPxPhysics(), actor0, PxTransform(), actor1, PxTransform());
        m_KitJoint = d6;
        if (d6 != nullptr)
        {
            // Everything but the twist is locked, which leaves the one degree of freedom of a
            // hinge.
            d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
            d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
            d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
        }
    }
    else
        m_KitJoint = PxRevoluteJointCreate(*GetPxPhysics(), actor0, PxTransform(), actor1, PxTransform());
    if (m_KitJoint == nullptr)
        return;
    PxRigidActor *new0 = nullptr, *new1 = nullptr;
    m_KitJoint->getActors(new0, new1);
    // With the same two actors the caller can put the saved local poses back. A first joint or a
    // changed actor needs its frames computed anew.
    if (!hadOne || new0 != old0 || new1 != old1)
        m_FramesDirty = true;
    WakeJointActors();
}

void HingeJoint::ApplyAll(const PxTransform& pose0, const PxTransform& pose1)
{
    ApplyUseLimits();
    if (m_UseLimits)
        ApplyLimits();
    if (m_SpringDriveActive)
        ApplySpring();
    // Only switching on is needed, as a newly created revolute joint starts with its drive off.
    if (m_UseMotor && !IsD6())
    {
        static_cast<PxRevoluteJoint*>(m_KitJoint)
            ->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        WakeJointActors();
    }
    if (!IsD6())
        ApplyMotor();
    // The new joint was created with identity frames, so the poses saved from the previous one are
    // written back here.
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR0, pose0);
    m_KitJoint->setLocalPose(PxJointActorIndex::eACTOR1, pose1);
    WakeJointActors();
}

void HingeJoint::SaveLocalPoses(PxTransform& pose0, PxTransform& pose1) const
{
    pose0 = pose1 = PxTransform();
    if (m_KitJoint == nullptr)
        return;
    pose0 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR0);
    pose1 = m_KitJoint->getLocalPose(PxJointActorIndex::eACTOR1);
}

void HingeJoint::Create()
{
    // The motor takes precedence: with both in use the joint is a revolute joint and the spring
    // has no effect.
    m_SpringDriveActive = m_UseSpring && !m_UseMotor;
    PxTransform pose0, pose1;
    // Must run before CreateKitJoint, which releases the joint that holds these poses. Without a
    // joint both are identity.
    SaveLocalPoses(pose0, pose1);
    CreateKitJoint();
    if (m_KitJoint == nullptr)
        return;
    ApplyAll(pose0, pose1);
    ApplyCommonSettings(0);
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    m_KitJoint->getActors(a0, a1);
    const Quaternionf A = a0 != nullptr ? FromKit(a0->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
    const Quaternionf B = a1 != nullptr ? FromKit(a1->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
    // Stores the relative rotation of the two actors at this moment, which GetAngle treats as
    // angle 0.
    m_ReferenceRotation = B * Conjugate(A);
}

// Rebuilds the joint as the other kit type. Unlike Create it leaves m_ReferenceRotation alone, so
// the angle reported by GetAngle does not jump to 0 when the motor or spring is toggled.
void HingeJoint::SwitchKind()
{
    PxTransform pose0, pose1;
    SaveLocalPoses(pose0, pose1);
    CreateKitJoint();
    if (m_KitJoint == nullptr)
        return;
    ApplyAll(pose0, pose1);
    ApplyCommonSettings(0);
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    ClampJointMotor(m_Motor);
    if (IsLive() && !IsD6())
        ApplyMotor();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    ClampJointLimits(m_Limits);
    if (!IsLive())
        return;
    ApplyLimits();
    ApplyUseLimits();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    ClampJointSpring(m_Spring);
    if (IsLive() && IsD6())
        ApplySpring();
}

void HingeJoint::SetUseMotor(bool on)
{
    m_UseMotor = on;
    m_SpringDriveActive = m_UseSpring && !m_UseMotor;
    if (!IsLive())
        return;
    // With both spring and motor off the two flags are equal and the present joint is kept.
    // Turning the motor on over a D6 makes them differ and calls for a revolute joint.
    if (m_SpringDriveActive != m_UseMotor && IsD6() != m_SpringDriveActive)
        SwitchKind();
    else if (!IsD6())
    {
        static_cast<PxRevoluteJoint*>(m_KitJoint)
            ->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, m_UseMotor);
        WakeJointActors();
    }
}

void HingeJoint::SetUseSpring(bool on)
{
    m_UseSpring = on;
    m_SpringDriveActive = m_UseSpring && !m_UseMotor;
    if (!IsLive())
        return;
    if (m_SpringDriveActive != m_UseMotor && IsD6() != m_SpringDriveActive)
        SwitchKind();
    else if (IsD6())
        ApplySpring();
}

// Turning the limits on also hands over the stored limit values, so a joint built with the limits
// off gets them at once.
void HingeJoint::SetUseLimits(bool on)
{
    m_UseLimits = on;
    if (!IsLive())
        return;
    if (on)
        ApplyLimits();
    ApplyUseLimits();
}

float HingeJoint::GetAngle() const
{
    if (m_KitJoint == nullptr)
        return 0;
    PxRigidActor *a0 = nullptr, *a1 = nullptr;
    m_KitJoint->getActors(a0, a1);
    const Quaternionf A = a0 != nullptr ? FromKit(a0->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
    const Quaternionf B = a1 != nullptr ? FromKit(a1->getGlobalPose().q) : Quaternionf(0, 0, 0, 1);
    // At creation the product cancels out to the identity. Later it holds the rotation gained
    // since then, seen from the own actor.
    const Quaternionf D = (A * Conjugate(B)) * m_ReferenceRotation;
    const Vector3f v(D.x, D.y, D.z);
    const float v2 = SqrMagnitude(v);
    float angle;
    // Close to no rotation the vector part gives no reliable direction, so the angle is taken as
    // 0.
    if (v2 < 1e-16f)
        angle = 0;
    else if (std::fabs(D.w) < 1e-8f)
        angle = 180;
    else
        angle = 2.0f * std::atan2(std::sqrt(v2), D.w) * (360.0f / (2.0f * kPi));
    // The square root dropped the sign, so the direction comes from comparing the rotation vector
    // with the hinge axis. A turn of 30 degrees against the axis reads 30, becomes 330 here and is
    // returned as -30.
    const Vector3f axisWorld = RotateVectorByQuat(A, m_Axis);
    if (Dot(v, axisWorld) < 0)
        angle = 360 - angle;
    // Maps the result to above -180 and up to 180. An exact half turn stays 180.
    return angle > 180 ? angle - 360 : angle;
}
} // namespace Torvo
