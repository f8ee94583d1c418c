// Joints: fixed, revolute and D6 over Bullet's six-axis spring constraint, the distance joint's own
// constraint, their breaking and rebuilding, and the public joint creators.
#include "platform/physics3d/src/KitJoints.h"

namespace physx
{
namespace kit
{
// The world and static actors are one fixed body of the kit's own, made on first use and never
// destroyed. Bullet's own fixed body is a static object: its destructor runs among the exit handlers and
// frees its constraint list through the foundation's allocator, which the engine has shut down by then.
btRigidBody& FixedBody()
{
    // Only a pointer is static here, so no destructor is registered for the body. The language
    // runs the lambda once, even when several threads arrive together.
    static btRigidBody* const fixed = []
    {
        // Mass 0 gives the body an inverse mass of 0, so no impulse from a joint can move it.
        auto* body = new btRigidBody(0, nullptr, nullptr);
        body->setMassProps(0, btVector3(0, 0, 0));
        return body;
    }();
    return *fixed;
}

void ConstraintImpl::getForce(PxVec3& linear, PxVec3& angular) const
{
    // Nothing is computed here: the caller gets the values last stored in the joint.
    linear = m_Joint->m_Force;
    angular = m_Joint->m_Torque;
}

PxConstraintFlags ConstraintImpl::getFlags() const
{
    return m_Joint->m_Flags;
}

namespace
{
// The PxJoint face of every kind, over its JointImpl.
template <class Base> class JointFace : public Base
{
public:
    PxU32 getConcreteType() const override { return Impl().m_Type; }
    void setActors(PxRigidActor* a0, PxRigidActor* a1) override
    {
        // One null actor is accepted and leaves that side without an actor. Two nulls, or the same
        // actor twice, are refused and the joint keeps the pair it had.
        if ((a0 == nullptr && a1 == nullptr) || a0 == a1)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setActors: actors must be different");
            return;
        }
        Impl().SetActors(a0, a1);
    }
    void getActors(PxRigidActor*& a0, PxRigidActor*& a1) const override
    {
        a0 = Impl().m_Actors[0];
        a1 = Impl().m_Actors[1];
    }
    void setLocalPose(PxJointActorIndex::Enum i, const PxTransform& pose) override
    {
        Impl().SetLocalPose(i, pose);
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum i) const override { return Impl().m_Poses[i]; }
    void setBreakForce(PxReal f, PxReal t) override { Impl().SetBreakForce(f, t); }
    void getBreakForce(PxReal& f, PxReal& t) const override
    {
        f = Impl().m_BreakForce;
        t = Impl().m_BreakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        Impl().SetConstraintFlag(flag, value);
    }
    PxConstraintFlags getConstraintFlags() const override { return Impl().m_Flags; }
    // The pointer leads to a member of the joint itself, so it is valid only as long as the joint
    // lives. The cast is needed because the interface hands out a mutable pointer from a const
    // method.
    PxConstraint* getConstraint() const override { return &const_cast<JointImpl&>(Impl()).m_PxConstraint; }
    // The face and JointImpl are separate bases of each concrete joint, so the face cannot reach
    // the state by itself. The final class supplies the link by returning itself.
    virtual JointImpl& Impl() = 0;
    virtual const JointImpl& Impl() const = 0;
};

// Fixed, revolute and D6 joints share Bullet's six-axis spring constraint; axes 0-2 linear, 3-5
// angular (twist x, swing y and z).
class SixAxisJoint : public JointImpl
{
public:
    using JointImpl::JointImpl;
    btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                            const btTransform& fb) override
    {
        // This only constructs the constraint; limits, springs and motors are set by Apply. Axis
        // numbers 3 to 5 are read throughout as rotations about x, y and z, so the rotation order
        // must stay in step with SetAxis and EulerXYZ.
        return new btGeneric6DofSpring2Constraint(a, b, fa, fb, RO_XYZ);
    }
    // The constructor's own work: the frames, then the transforms computed from them.
    bool SetFrames(const btTransform& fa, const btTransform& fb) override
    {
        Six()->setFrames(fa, fb);
        return true;
    }
    btGeneric6DofSpring2Constraint* Six() const
    {
        // The cast is unchecked and relies on Make being the one source of m_Constraint for these
        // joints. Callers that go through the result need a constraint that has been built.
        return static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    }
    btTransform FrameA() const override { return Six()->getFrameOffsetA(); }
    // Axis motion: lo > hi is free in Bullet. Bullet's angle about the twist axis runs opposite to the
    // kit's twist (the sense the drive velocity turns), so twist limits reach it negated and exchanged.
    void SetAxis(int axis, PxD6Motion::Enum motion, float lo, float hi)
    {
        // For a locked or free axis the passed limits are ignored; just eLIMITED uses lo and hi as
        // given. Callers that lock or free an axis can therefore pass zeros.
        btGeneric6DofSpring2Constraint* c = Six();
        if (motion == PxD6Motion::eLOCKED)
            lo = hi = 0;
        else if (motion == PxD6Motion::eFREE)
        {
            // Any pair with lo above hi would do. 1 and -1 are small enough to come through
            // Bullet's angle normalisation unchanged, so the pair stays reversed on angular axes
            // too.
            lo = 1;
            hi = -1;
        }
        if (axis < 3)
        {
            // Bullet's setters take all three axes at once, so the current limits are read, one
            // component is replaced, and the vectors are written back. Without the read, setting
            // one axis would overwrite its two neighbours.
            btVector3 l, h;
            c->getLinearLowerLimit(l);
            c->getLinearUpperLimit(h);
            l[axis] = lo;
            h[axis] = hi;
            c->setLinearLowerLimit(l);
            c->setLinearUpperLimit(h);
        }
        else
        {
            btVector3 l, h;
            c->getAngularLowerLimit(l);
            c->getAngularUpperLimit(h);
            // Angular axes are numbered from 3 but stored from 0: axis 4, swing y, is component 1.
            l[axis - 3] = lo;
            h[axis - 3] = hi;
            c->setAngularLowerLimit(l);
            c->setAngularUpperLimit(h);
        }
    }
    // The relative angular velocity of actor 1 to actor 0 about the joint's x axis.
    float TwistVelocity() const
    {
        // The twist axis is column 0 of the joint frame on A, turned into world space by A's
        // rotation. If A spins at 1 and B at 3 about that axis, the result is 2. A constraint must
        // exist.
        const btRigidBody& a = m_Constraint->getRigidBodyA();
        const btRigidBody& b = m_Constraint->getRigidBodyB();
        const btVector3 axis =
            a.getCenterOfMassTransform().getBasis() * Six()->getFrameOffsetA().getBasis().getColumn(0);
        return (b.getAngularVelocity() - a.getAngularVelocity()).dot(axis);
    }
};

class FixedJointImpl final : public JointFace<PxFixedJoint>, public SixAxisJoint
{
public:
    FixedJointImpl() : SixAxisJoint(this, PxJointConcreteType::eFIXED) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    // Every axis locked: both limits of each axis 0. The limit setters would normalise each angle
    // (an angle of 0 stays 0) and copy whole vectors per axis; the end state is these writes.
    void Apply() override
    {
        btGeneric6DofSpring2Constraint* c = Six();
        btTranslationalLimitMotor2* linear = c->getTranslationalLimitMotor();
        // Each pass handles one linear axis and the angular axis of the same number, so three
        // passes cover all six. Pass 0, for example, locks x and twist.
        for (int axis = 0; axis < 3; ++axis)
        {
            linear->m_lowerLimit[axis] = 0;
            linear->m_upperLimit[axis] = 0;
            btRotationalLimitMotor2* angular = c->getRotationalLimitMotor(axis);
            angular->m_loLimit = 0;
            angular->m_hiLimit = 0;
        }
    }
    // The joint deletes itself, so it must come from new and no pointer to it may be used
    // afterwards.
    void release() override { delete this; }
};

class RevoluteJointImpl final : public JointFace<PxRevoluteJoint>, public SixAxisJoint
{
public:
    RevoluteJointImpl() : SixAxisJoint(this, PxJointConcreteType::eREVOLUTE) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        // The first comparison is written negated because a NaN on either side makes it false,
        // which refuses the limit. A pair such as -0.5 and 1.0 passes; 1.0 and 0.5 does not. A
        // refused call leaves the old limit in place.
        if (!(limit.lower <= limit.upper) || limit.lower < -float(SIMD_PI) || limit.upper > float(SIMD_PI))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setLimit: invalid parameter");
            return;
        }
        // Apply works from the stored fields, so the field has to be written before Refresh.
        m_Limit = limit;
        Refresh();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Limit; }
    void setDriveVelocity(PxReal v) override
    {
        // Infinities are refused as well as NaN, since the value goes to the motor as its target
        // velocity without any cap.
        if (!std::isfinite(v))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveVelocity: invalid float");
            return;
        }
        m_DriveVelocity = v;
        Refresh();
    }
    PxReal getDriveVelocity() const override { return m_DriveVelocity; }
    void setDriveForceLimit(PxReal f) override
    {
        // This refuses negatives and NaN but lets infinity through, which ApplyMotor cuts down to
        // a finite force.
        if (!(f >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveForceLimit: invalid float");
            return;
        }
        m_ForceLimit = f;
        Refresh();
    }
    PxReal getDriveForceLimit() const override { return m_ForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        // Sets or clears the one flag and leaves the others as they were.
        m_RevFlags = value ? (m_RevFlags | flag) : (m_RevFlags & ~PxU32(flag));
        Refresh();
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_RevFlags; }
    void Apply() override
    {
        // A hinge leaves only the twist axis open: the three linear axes and both swings are
        // locked, whatever the flags say.
        for (int axis = 0; axis < 3; ++axis)
            SetAxis(axis, PxD6Motion::eLOCKED, 0, 0);
        SetAxis(4, PxD6Motion::eLOCKED, 0, 0);
        SetAxis(5, PxD6Motion::eLOCKED, 0, 0);
        // The limits change sign and places on their way to Bullet: a range of -0.5 to 1.0 arrives
        // as -1.0 to 0.5. Without the limit flag the hinge turns freely.
        if (m_RevFlags & PxRevoluteJointFlag::eLIMIT_ENABLED)
            SetAxis(3, m_Limit.lower == m_Limit.upper ? PxD6Motion::eLOCKED : PxD6Motion::eLIMITED,
                    -m_Limit.upper, -m_Limit.lower);
        else
            SetAxis(3, PxD6Motion::eFREE, 0, 0);
        Six()->setBounce(3, m_Limit.restitution);
        // The motor is set as driving here; with free spin enabled, PreStep decides again from the
        // current velocity.
        ApplyMotor(true);
    }
    void ApplyMotor(bool driving)
    {
        // This is apart from Apply so that PreStep can switch the motor without writing the limits
        // again. The motor runs only if the drive flag is set and the caller asks for driving.
        btGeneric6DofSpring2Constraint* c = Six();
        const bool on = (m_RevFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0 && driving;
        c->enableMotor(3, on);
        // Bullet's motor drives A relative to B.
        c->setTargetVelocity(3, -m_DriveVelocity);
        // The default limit is the largest float, which would overflow to infinity when scaled up.
        // The cap at 1e30 leaves room for such products and also makes an infinite limit finite.
        c->setMaxMotorForce(3, std::min(m_ForceLimit, 1e30f));
    }
    // Free spin: the drive never brakes a spin faster than its target in the same direction.
    void PreStep() override
    {
        // TwistVelocity and ApplyMotor both go through the constraint, so there must be one. With
        // the drive disabled there is nothing to decide, as Apply has already left the motor off.
        if (m_Constraint == nullptr || (m_RevFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) == 0)
            return;
        bool driving = true;
        if (m_RevFlags & PxRevoluteJointFlag::eDRIVE_FREESPIN)
        {
            const float w = TwistVelocity();
            // With a target of 5, a spin of 7 turns the motor off, while 3 or -2 keeps it on. A
            // target of -5 mirrors this. A target of 0 meets both conditions, so any spin other
            // than 0 turns the motor off.
            driving = !((m_DriveVelocity >= 0 && w > m_DriveVelocity) ||
                        (m_DriveVelocity <= 0 && w < m_DriveVelocity));
        }
        ApplyMotor(driving);
    }
    void release() override { delete this; }
    PxJointAngularLimitPair m_Limit;
    PxReal m_DriveVelocity = 0;
    PxReal m_ForceLimit = std::numeric_limits<float>::max();
    PxRevoluteJointFlags m_RevFlags = 0;
};

// The twist, swing-y and swing-z angles of a rotation as Bullet's XYZ order measures them.
btVector3 EulerXYZ(const PxQuat& q)
{
    btMatrix3x3 m(ToBt(q));
    btScalar x, y, z;
    // Bullet returns the angles with z first. They are put back in x, y, z order so that component
    // k belongs to joint axis 3 + k.
    m.getEulerZYX(z, y, x);
    return btVector3(x, y, z);
}

class D6JointImpl final : public JointFace<PxD6Joint>, public SixAxisJoint
{
public:
    D6JointImpl() : SixAxisJoint(this, PxJointConcreteType::eD6)
    {
        // All six axes start locked, so a new D6 joint allows no motion until setMotion opens an
        // axis.
        for (auto& m : m_Motion)
            m = PxD6Motion::eLOCKED;
    }
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        // The axis is used directly as an index and must be 0 to 5. Limits are stored apart from
        // the motion, so a limit can be set before or after its axis becomes limited.
        m_Motion[axis] = motion;
        Refresh();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override { return m_Motion[axis]; }
    void setLinearLimit(const PxJointLinearLimit& l) override
    {
        // Zero is a valid limit; negatives and NaN fail the negated comparison.
        if (!(l.value >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setLinearLimit: invalid parameter");
            return;
        }
        m_Linear = l;
        Refresh();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Linear; }
    void setTwistLimit(const PxJointAngularLimitPair& l) override
    {
        if (!(l.lower <= l.upper))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setTwistLimit: invalid parameter");
            return;
        }
        m_Twist = l;
        Refresh();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Twist; }
    void setSwingLimit(const PxJointLimitCone& l) override
    {
        // Both angles must be above zero. A swing that should not move at all is set through
        // eLOCKED instead.
        if (!(l.yAngle > 0) || !(l.zAngle > 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setSwingLimit: invalid parameter");
            return;
        }
        m_Swing = l;
        Refresh();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& d) override
    {
        // Each value may be zero: stiffness and damping both at zero switch the spring off in
        // Apply. The negated comparisons also catch NaN.
        if (!(d.stiffness >= 0) || !(d.damping >= 0) || !(d.forceLimit >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDrive: invalid parameter");
            return;
        }
        m_Drives[index] = d;
        Refresh();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override { return m_Drives[index]; }
    void setDrivePosition(const PxTransform& pose) override
    {
        // The pose becomes the springs' equilibrium points, so a NaN accepted here would spread
        // through the solver to the bodies.
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDrivePosition: invalid transform");
            return;
        }
        m_DrivePose = pose;
        Refresh();
    }
    PxTransform getDrivePosition() const override { return m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        if (!linear.isFinite() || !angular.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxD6Joint::setDriveVelocity: invalid vector");
            return;
        }
        m_DriveLinear = linear;
        m_DriveAngular = angular;
        Refresh();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_DriveLinear;
        angular = m_DriveAngular;
    }
    void setProjectionLinearTolerance(PxReal t) override { m_ProjLinear = t; }
    void setProjectionAngularTolerance(PxReal t) override { m_ProjAngular = t; }
    void Apply() override
    {
        btGeneric6DofSpring2Constraint* c = Six();
        const float v = m_Linear.value;
        // One value serves all three linear axes, each on its own: with 0.2, every limited axis
        // gets -0.2 to 0.2. With three limited axes the reachable space is thus a box, not a
        // sphere.
        for (int axis = 0; axis < 3; ++axis)
            SetAxis(axis, m_Motion[axis], -v, v);
        SetAxis(3,
                m_Twist.lower == m_Twist.upper && m_Motion[3] == PxD6Motion::eLIMITED ? PxD6Motion::eLOCKED
                                                                                      : m_Motion[3],
                -m_Twist.upper, -m_Twist.lower);
        // Bullet's middle Euler angle stays inside a quarter turn.
        const float quarter = float(SIMD_PI) * 0.5f - 1e-3f;
        // The cut applies only to what Bullet gets: a yAngle of 2.0 is used as about 1.5698, yet
        // getSwingLimit still returns 2.0. A yAngle of 1.0 passes unchanged.
        const float y = std::min(m_Swing.yAngle, quarter);
        SetAxis(4, m_Motion[4], -y, y);
        SetAxis(5, m_Motion[5], -m_Swing.zAngle, m_Swing.zAngle);
        for (int axis = 0; axis < 3; ++axis)
            c->setBounce(axis, m_Linear.restitution);
        c->setBounce(3, m_Twist.restitution);
        c->setBounce(4, m_Swing.restitution);
        c->setBounce(5, m_Swing.restitution);
        // Drives: a spring towards the drive pose per axis, a motor towards the drive velocity.
        const btVector3 angles = EulerXYZ(m_DrivePose.q);
        // Both arrays follow the joint's axis numbers, linear x, y, z and then twist, swing y,
        // swing z, so the loop below can use one index for everything.
        const float target[6] = {m_DrivePose.p.x, m_DrivePose.p.y, m_DrivePose.p.z,
                                 angles.x(),      angles.y(),      angles.z()};
        const float velocity[6] = {m_DriveLinear.x,  m_DriveLinear.y,  m_DriveLinear.z,
                                   m_DriveAngular.x, m_DriveAngular.y, m_DriveAngular.z};
        // Linear axes index m_Drives directly, which relies on the x, y and z drives being its
        // first three entries. The two swing axes share one drive.
        for (int axis = 0; axis < 6; ++axis)
        {
            // The slerp drive acts as the swing and twist drives.
            const PxD6JointDrive& d =
                axis < 3 ? m_Drives[axis]
                : m_Drives[PxD6Drive::eSLERP].stiffness > 0 || m_Drives[PxD6Drive::eSLERP].damping > 0
                    ? m_Drives[PxD6Drive::eSLERP]
                    : m_Drives[axis == 3 ? PxD6Drive::eTWIST : PxD6Drive::eSWING];
            // Damping alone is enough to enable the spring, because Bullet applies the damping as
            // part of it. A drive with neither is switched off explicitly, which clears what an
            // earlier Apply enabled.
            const bool spring = d.stiffness > 0 || d.damping > 0;
            c->enableSpring(axis, spring);
            if (spring)
            {
                c->setStiffness(axis, std::min(d.stiffness, 1e30f));
                c->setDamping(axis, std::min(d.damping, 1e30f));
                c->setEquilibriumPoint(axis, target[axis]);
            }
            // A motor with target 0 would hold the axis still, so it runs only for a velocity
            // other than 0. It also needs force and damping: velocity 2 with force limit 100 but
            // damping 0 gives no motor.
            const bool motor = velocity[axis] != 0 && d.forceLimit > 0 && d.damping > 0;
            c->enableMotor(axis, motor);
            if (motor)
            {
                // Angular targets are negated for the same reason as in the revolute motor, so 2
                // is passed as -2; linear targets keep their sign.
                c->setTargetVelocity(axis, axis < 3 ? velocity[axis] : -velocity[axis]);
                c->setMaxMotorForce(axis, std::min(d.forceLimit, 1e30f));
            }
        }
    }
    void release() override { delete this; }
    PxD6Motion::Enum m_Motion[6];
    PxJointLinearLimit m_Linear;
    PxJointAngularLimitPair m_Twist;
    PxJointLimitCone m_Swing{};
    PxD6JointDrive m_Drives[6];
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinear, m_DriveAngular;
    PxReal m_ProjLinear = 1e10f, m_ProjAngular = float(SIMD_PI);
};

// The constraint reads the joint's fields and the joint creates the constraint. This declaration
// breaks the circle, and the bodies of getInfo1 and getInfo2 come after both types.
struct DistanceJointImpl;

// The distance joint's one row: along the line between the two anchors, pulling in past the
// maximum and pushing out below the minimum; soft (cfm and erp of the spring) when the spring is on.
class DistanceConstraint final : public btTypedConstraint
{
public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb,
                       const DistanceJointImpl& joint)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_FrameA(fa), m_FrameB(fb), m_Joint(joint)
    {
    }
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    // Bullet's generic parameters are not kept: a set is ignored and a get returns 0. Softness
    // comes from the joint's stiffness and damping instead.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
    btTransform m_FrameA, m_FrameB;
    // The constraint reads the joint's values anew in each step. That is why the joint's setters
    // need no Refresh and its Apply is empty, and why the joint must outlive the constraint.
    const DistanceJointImpl& m_Joint;
    // Decided in getInfo1 for getInfo2 of the same step.
    int m_Side = 0; // 1 stretched, -1 compressed
    // World-space values: the unit direction from anchor A to anchor B, and the arms from each
    // body's centre of mass to its anchor. They are current only while m_Side is not 0.
    btVector3 m_Normal, m_ArmA, m_ArmB;
    // Signed distance past the limit: positive when stretched, negative when compressed.
    btScalar m_Error = 0;
};

struct DistanceJointImpl final : public JointFace<PxDistanceJoint>, public JointImpl
{
    DistanceJointImpl() : JointImpl(this, PxJointConcreteType::eDISTANCE) {}
    JointImpl& Impl() override { return *this; }
    const JointImpl& Impl() const override { return *this; }
    btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                            const btTransform& fb) override
    {
        return new DistanceConstraint(a, b, fa, fb, *this);
    }
    btTransform FrameA() const override { return static_cast<DistanceConstraint*>(m_Constraint)->m_FrameA; }
    void Apply() override {}
    bool SetNonNegative(PxReal& field, PxReal v, const char* what)
    {
        // The first test refuses negatives and NaN, the second infinity. The field is written only
        // after both pass, so a refused value changes nothing.
        if (!(v >= 0) || !std::isfinite(v))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxDistanceJoint::%s: invalid float", what);
            return false;
        }
        field = v;
        return true;
    }
    void setMinDistance(PxReal d) override { SetNonNegative(m_Min, d, "setMinDistance"); }
    PxReal getMinDistance() const override { return m_Min; }
    void setMaxDistance(PxReal d) override
    {
        // A NaN passes this comparison but is then refused by SetNonNegative. The minimum is never
        // negative, so a negative maximum already fails here.
        if (d < m_Min)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxDistanceJoint::setMaxDistance: distance below the minimum");
            return;
        }
        SetNonNegative(m_Max, d, "setMaxDistance");
    }
    PxReal getMaxDistance() const override { return m_Max; }
    void setTolerance(PxReal t) override { SetNonNegative(m_Tolerance, t, "setTolerance"); }
    PxReal getTolerance() const override { return m_Tolerance; }
    void setStiffness(PxReal s) override { SetNonNegative(m_Stiffness, s, "setStiffness"); }
    PxReal getStiffness() const override { return m_Stiffness; }
    void setDamping(PxReal d) override { SetNonNegative(m_Damping, d, "setDamping"); }
    PxReal getDamping() const override { return m_Damping; }
    void setDistanceJointFlags(PxDistanceJointFlags f) override { m_DistFlags = f; }
    PxDistanceJointFlags getDistanceJointFlags() const override { return m_DistFlags; }
    void release() override { delete this; }
    // With these defaults, the maximum enabled at 0, a new joint starts to pull once its anchors
    // are more than 0.025 apart.
    PxReal m_Min = 0, m_Max = 0, m_Tolerance = 0.025f, m_Stiffness = 0, m_Damping = 0;
    PxDistanceJointFlags m_DistFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
};
} // namespace

void DistanceConstraint::getInfo1(btConstraintInfo1* info)
{
    // The joint starts each step as inactive, with no row, so every early return below leaves the
    // bodies alone.
    info->m_numConstraintRows = 0;
    info->nub = 6;
    m_Side = 0;
    const btVector3 pa = m_rbA.getCenterOfMassTransform() * m_FrameA.getOrigin();
    const btVector3 pb = m_rbB.getCenterOfMassTransform() * m_FrameB.getOrigin();
    const btVector3 delta = pb - pa;
    const btScalar d = delta.length();
    const DistanceJointImpl& j = m_Joint;
    const bool spring = (j.m_DistFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0;
    // Leaving here also keeps getInfo2 from dividing by zero, since its softness divides by a sum
    // of these two values.
    if (spring && j.m_Stiffness == 0 && j.m_Damping == 0)
        return; // a spring of no strength holds nothing
    // The tolerance decides when the row starts, but the error is measured from the limit itself.
    // With maximum 2 and tolerance 0.025, a distance of 2.02 does nothing and 2.1 gives an error
    // of 0.1.
    if ((j.m_DistFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && d > j.m_Max + j.m_Tolerance)
    {
        m_Side = 1;
        m_Error = d - j.m_Max;
    }
    else if ((j.m_DistFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && d < j.m_Min - j.m_Tolerance)
    {
        m_Side = -1;
        // This error is negative: with minimum 1 and distance 0.9 it is -0.1, which turns the
        // correction outwards.
        m_Error = d - j.m_Min;
    }
    else
        return;
    // Anchors at the same point have no direction between them. The x axis stands in, which avoids
    // a division by zero and still lets a minimum distance push them apart.
    m_Normal = d > SIMD_EPSILON ? delta / d : btVector3(1, 0, 0);
    m_ArmA = pa - m_rbA.getCenterOfMassPosition();
    m_ArmB = pb - m_rbB.getCenterOfMassPosition();
    info->m_numConstraintRows = 1;
    info->nub = 5;
}

void DistanceConstraint::getInfo2(btConstraintInfo2* info)
{
    // No row was asked for in this step, so there is none to fill.
    if (m_Side == 0)
        return;
    const btVector3 n = m_Normal;
    const btVector3 ca = m_ArmA.cross(n);
    const btVector3 cb = m_ArmB.cross(n);
    // The row's velocity is the rate at which the anchors move apart: B's anchor velocity along n
    // minus A's. The cross products add the part that comes from each body's spin.
    for (int k = 0; k < 3; ++k)
    {
        info->m_J1linearAxis[k] = -n[k];
        info->m_J1angularAxis[k] = -ca[k];
        info->m_J2linearAxis[k] = n[k];
        info->m_J2angularAxis[k] = cb[k];
    }
    const DistanceJointImpl& j = m_Joint;
    // Turns the error into a correcting velocity. At 60 steps per second and an erp of 0.2, an
    // error of 0.1 gives -1.2, so the anchors are to close at 1.2 units per second.
    btScalar factor = info->fps * info->erp;
    if ((j.m_DistFlags & PxDistanceJointFlag::eSPRING_ENABLED) != 0)
    {
        // A spring-damper as constraint softness: erp = h k / (h k + c), cfm = 1 / (h k + c).
        const btScalar h = 1 / info->fps;
        const btScalar hk = h * j.m_Stiffness + j.m_Damping;
        // With 60 steps per second, stiffness 600 and damping 10, h k is 10 and the sum 20. The
        // spring's erp is then 0.5 and the factor 30.
        factor = info->fps * (h * j.m_Stiffness / hk);
        info->cfm[0] = 1 / (hk * info->fps);
    }
    info->m_constraintError[0] = -factor * m_Error;
    if (m_Side > 0)
    {
        // A positive impulse drives the anchors apart. Allowing only negative ones when stretched
        // means the joint can pull but never push; the compressed case below is the reverse.
        info->m_lowerLimit[0] = -SIMD_INFINITY;
        info->m_upperLimit[0] = 0;
    }
    else
    {
        info->m_lowerLimit[0] = 0;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }
}

namespace
{
template <class J>
J* CreateJoint(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1,
               const char* what)
{
    // Invalid input is refused before Called, so it is neither counted nor uses up a failure set
    // for this operation.
    if ((a0 == nullptr && a1 == nullptr) || a0 == a1 || !f0.isFinite() || !f1.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: invalid actors or frames", what);
        return nullptr;
    }
    if (!Called(testhooks::kCreateJoint))
        return nullptr;
    J* joint = new J();
    // Both frames are stored before SetActors, so they are in place when the actors are attached.
    joint->m_Poses[0] = f0;
    joint->m_Poses[1] = f1;
    joint->SetActors(a0, a1);
    return joint;
}
} // namespace

// Before the actor goes: its joints hold on to the world in its place.
void DropJoints(ActorImpl& impl)
{
    // The loop runs over a copy, so it stays valid even if ActorGone changes the actor's own list.
    std::vector<JointImpl*> joints = impl.m_Joints;
    for (JointImpl* j : joints)
        j->ActorGone(&impl);
    impl.m_Joints.clear();
}

void RebuildJoints(ActorImpl& impl)
{
    // A copy again, so that a rebuild may take joints off the list or add them during the loop.
    std::vector<JointImpl*> joints = impl.m_Joints;
    for (JointImpl* j : joints)
        j->Rebuild();
}

void DetachJoints(ActorImpl& impl)
{
    // This loop runs over the live list, so Detach must not add or remove entries in m_Joints.
    for (JointImpl* j : impl.m_Joints)
        j->Detach();
}
} // namespace kit

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                 const PxTransform& f1)
{
    // The creators differ only in the joint type and the name used in the error message. The
    // result is null on refused input or a failure requested through the test hooks.
    return CreateJoint<FixedJointImpl>(a0, f0, a1, f1, "PxFixedJointCreate");
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    // A new revolute joint has no flags set, so it turns freely without limit or drive until they
    // are enabled.
    return CreateJoint<RevoluteJointImpl>(a0, f0, a1, f1, "PxRevoluteJointCreate");
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                           const PxTransform& f1)
{
    return CreateJoint<D6JointImpl>(a0, f0, a1, f1, "PxD6JointCreate");
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                                       const PxTransform& f1)
{
    // Only the origins of the two frames matter to this joint; their rotations take no part in its
    // row.
    return CreateJoint<DistanceJointImpl>(a0, f0, a1, f1, "PxDistanceJointCreate");
}
} // namespace physx
