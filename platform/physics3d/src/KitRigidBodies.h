// Static and dynamic rigid actors.
#pragma once

#include "platform/physics3d/src/KitScene.h"

namespace physx::kit
{
// Rebuilds the constraints of the actor's joints (after its centre of mass moved).
void RebuildJoints(ActorImpl& impl);

// Both actor classes are thin shells around an ActorImpl member, which does the shared work on
// shapes and pose. The static one passes false where the dynamic one passes true, and adds no
// mass, velocity or sleep state.
class RigidStaticImpl final : public PxRigidStatic
{
public:
    explicit RigidStaticImpl(const PxTransform& pose) : m_Impl(this, false) { m_Impl.Build(pose); }
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxScene* getScene() const override { return m_Impl.m_Scene; }
    PxTransform getGlobalPose() const override { return m_Impl.GetPose(); }
    // The second argument asks for a wake-up, which means nothing for a static actor, so it stays
    // unnamed.
    void setGlobalPose(const PxTransform& pose, bool) override
    {
        // A pose with a NaN or an infinity is reported and dropped before it reaches Bullet; the
        // actor keeps its old pose.
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
            return;
        }
        m_Impl.SetPose(pose);
    }
    PxShape* createShape(const PxGeometry& g, const PxMaterial& m, const PxTransform& p) override
    {
        return m_Impl.CreateShape(g, m, p);
    }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(m_Impl.m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override;
    void detachShape(PxShape& shape, bool) override
    {
        ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
        // Ownership is tested by the address of m_Impl, so another actor's shape is reported and
        // left as it was.
        if (impl.m_Actor != &m_Impl)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::detachShape: shape is not attached to this actor");
            return;
        }
        // Detaching goes through the shape's own release, so a caller must count this call as a
        // release of the shape.
        shape.release();
    }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        // Setting ORs the bit in and clearing masks it out: flags 5 with flag 4 cleared give 1.
        // For a static actor the bits are only stored here.
        m_Impl.m_ActorFlags = value ? (m_Impl.m_ActorFlags | flag) : (m_Impl.m_ActorFlags & ~PxU32(flag));
    }
    PxU32 getActorFlags() const override { return m_Impl.m_ActorFlags; }
    void release() override;
    ActorImpl m_Impl;
};

bool SameTransformBits(const btTransform& a, const btTransform& b);

// The description (mass, inertia, flags, damping, kinematic target) is kept in m_Impl, while
// velocities and the activation state live in the Bullet body alone. Setters check their input
// first, so a rejected call changes neither side.
class RigidDynamicImpl final : public PxRigidDynamic
{
public:
    explicit RigidDynamicImpl(const PxTransform& pose) : m_Impl(this, true) { m_Impl.Build(pose); }
    // The cast holds because a dynamic actor's Bullet object is a rigid body; JointImpl::BuildNow
    // relies on the same rule.
    btRigidBody* Body() const { return static_cast<btRigidBody*>(m_Impl.m_Object); }
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    PxScene* getScene() const override { return m_Impl.m_Scene; }
    PxTransform getGlobalPose() const override { return m_Impl.GetPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
            return;
        }
        m_Impl.SetPose(pose);
        if (autowake)
            wakeUp();
    }
    PxShape* createShape(const PxGeometry& g, const PxMaterial& m, const PxTransform& p) override
    {
        return m_Impl.CreateShape(g, m, p);
    }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(m_Impl.m_Shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override;
    void detachShape(PxShape& shape, bool) override
    {
        ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
        if (impl.m_Actor != &m_Impl)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidActor::detachShape: shape is not attached to this actor");
            return;
        }
        shape.release();
    }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_Impl.m_ActorFlags = value ? (m_Impl.m_ActorFlags | flag) : (m_Impl.m_ActorFlags & ~PxU32(flag));
        // Gravity is the only actor flag the body has to hear about; the others are just stored
        // bits.
        if (flag != PxActorFlag::eDISABLE_GRAVITY)
            return;
        btRigidBody* body = Body();
        if (value)
        {
            // Both calls are needed. The flag stops the world from handing its gravity to the body
            // later, and the zero removes the gravity the body already holds, which Bullet would
            // go on applying at each step.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            // Outside a scene there is no world to ask, so the body gets zero; Bullet gives a body
            // the world's gravity when it is added, now that the flag is clear.
            body->setGravity(m_Impl.m_Scene != nullptr ? m_Impl.m_Scene->m_World->getGravity()
                                                       : btVector3(0, 0, 0));
        }
    }
    PxU32 getActorFlags() const override { return m_Impl.m_ActorFlags; }
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override
    {
        if (!torque.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::addTorque: invalid vector");
            return;
        }
        // A kinematic body ignores torque without an error, and returns before the wake-up too.
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        btVector3 t = ToBt(torque);
        switch (mode)
        {
        // A torque is gathered in the body until the step. The next two modes change the angular
        // velocity at once: an impulse through the inverse inertia, a velocity change without
        // regard to it.
        case PxForceMode::eFORCE:
            body->applyTorque(t);
            break;
        case PxForceMode::eIMPULSE:
            body->applyTorqueImpulse(t);
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            body->setAngularVelocity(body->getAngularVelocity() + t);
            break;
        case PxForceMode::eACCELERATION:
            // Angular acceleration is summed on the actor and the body is not touched here. Two
            // calls with (0, 1, 0) leave (0, 2, 0).
            m_Impl.m_AngularAcceleration.x += torque.x;
            m_Impl.m_AngularAcceleration.y += torque.y;
            m_Impl.m_AngularAcceleration.z += torque.z;
            break;
        }
        if (autowake)
            wakeUp();
    }
    void release() override;

    // Brings the body in line with the stored mass, inertia and kinematic flag. Whoever changes
    // one of these must store it first and then call this.
    void ApplyMass()
    {
        btRigidBody* body = Body();
        if (m_Impl.IsKinematic())
        {
            // Zero mass gives a zero inverse mass, so contacts and joints cannot push the body.
            // The stored mass and inertia stay as they are, ready for when the body stops being
            // kinematic. The joints' break test also reads this zero, and does not count such a
            // body as awake.
            body->setMassProps(0, btVector3(0, 0, 0));
        }
        else
        {
            PxVec3 inertia = m_Impl.m_Inertia;
            // Bullet stores inverses and keeps a zero as zero, which locks that axis: inertia (4,
            // 0, 8) becomes (0.25, 0, 0.125).
            body->setMassProps(m_Impl.m_Mass, btVector3(inertia.x, inertia.y, inertia.z));
        }
        // Bullet's world inverse inertia is a function of the pose's basis and the local inverse
        // inertia alone. With the pose version and the local inverse inertia as at the last update
        // here, neither a pose set nor a step has come between, so it holds that result already (a
        // step moves every version on when it is fetched; until then bodies may move).
        const btVector3& local = body->getInvInertiaDiagLocal();
        // Changing the mass alone, say from 1 to 2 with the same inertia, ends here: setMassProps
        // has already taken the new mass, and only the tensor update is skipped. Three scalars are
        // compared because the fourth of a btVector3 is not part of the vector.
        if (m_Impl.m_InertiaPoseVersion == m_Impl.m_PoseVersion &&
            (m_Impl.m_Scene == nullptr || !m_Impl.m_Scene->m_Simulating) &&
            std::memcmp(&local[0], &m_Impl.m_InertiaLocal[0], 3 * sizeof(btScalar)) == 0)
            return;
        body->updateInertiaTensor();
        // These two record what the tensor was computed from, so they may only be written right
        // after an update.
        m_Impl.m_InertiaPoseVersion = m_Impl.m_PoseVersion;
        m_Impl.m_InertiaLocal = local;
    }
    void setMass(PxReal mass) override
    {
        // Zero is allowed, and Bullet then treats the body as static.
        if (!std::isfinite(mass) || mass < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setMass: invalid float");
            return;
        }
        m_Impl.m_Mass = mass;
        ApplyMass();
    }
    PxReal getMass() const override { return m_Impl.m_Mass; }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) override
    {
        if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setMassSpaceInertiaTensor: invalid vector");
            return;
        }
        m_Impl.m_Inertia = inertia;
        ApplyMass();
    }
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Impl.m_Inertia; }
    void setCMassLocalPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setCMassLocalPose: invalid pose");
            return;
        }
        // The same centre of mass again (every mass update of the engine sets it) leaves the
        // compound, the pose, the broadphase bounds and the joints' constraints as they are. A pose
        // given before in the same bits converts to the same transform.
        if (std::memcmp(&pose, &m_Impl.m_CMassGiven, sizeof pose) == 0)
            return;
        const btTransform cmass = ToBt(pose);
        // Different bits can still mean the same transform: a quaternion and its negation give the
        // same rotation matrix. The new bits are remembered, so that the next identical call stops
        // at the cheaper test above.
        if (SameTransformBits(cmass, m_Impl.m_CMass))
        {
            m_Impl.m_CMassGiven = pose;
            return;
        }
        // The actor must stay where it is while its centre of mass moves inside it, so its pose is
        // read while the old offset still holds and set again under the new one.
        PxTransform actorPose = m_Impl.GetPose();
        m_Impl.m_CMass = cmass;
        m_Impl.m_CMassIsIdentity = SameTransformBits(cmass, btTransform::getIdentity());
        m_Impl.m_CMassGiven = pose;
        // The getter answers with this pose, converted back from Bullet's matrix, so its
        // quaternion may differ in sign or rounding from the one given.
        m_Impl.m_CMassPose = ToPx(cmass);
        m_Impl.MarkCompoundDirty();
        m_Impl.SetPose(actorPose);
        // Joint frames reach Bullet relative to the centre of mass, so this has to come after
        // m_CMass has changed.
        RebuildJoints(m_Impl);
    }
    PxTransform getCMassLocalPose() const override { return m_Impl.m_CMassPose; }
    void setLinearVelocity(const PxVec3& v, bool autowake) override
    {
        if (!v.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setLinearVelocity: invalid vector");
            return;
        }
        Body()->setLinearVelocity(ToBt(v));
        if (autowake)
            wakeUp();
    }
    // The actor origin's velocity equals the centre of mass's only without an offset; the kit
    // reports the centre of mass's, as the reference kit does.
    PxVec3 getLinearVelocity() const override { return ToPx(Body()->getLinearVelocity()); }
    void setAngularVelocity(const PxVec3& v, bool autowake) override
    {
        if (!v.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setAngularVelocity: invalid vector");
            return;
        }
        Body()->setAngularVelocity(ToBt(v));
        if (autowake)
            wakeUp();
    }
    PxVec3 getAngularVelocity() const override { return ToPx(Body()->getAngularVelocity()); }
    void setLinearDamping(PxReal d) override
    {
        // Damping is kept on the actor and not passed to the Bullet body here.
        SetNonNegative(m_Impl.m_LinearDamping, d, "setLinearDamping");
    }
    PxReal getLinearDamping() const override { return m_Impl.m_LinearDamping; }
    void setAngularDamping(PxReal d) override
    {
        SetNonNegative(m_Impl.m_AngularDamping, d, "setAngularDamping");
    }
    PxReal getAngularDamping() const override { return m_Impl.m_AngularDamping; }
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override
    {
        if (!force.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::addForce: invalid vector");
            return;
        }
        // The plain waking force skips the switch. The finite check has to stay above this,
        // because AddFiniteForce does not repeat it.
        if (mode == PxForceMode::eFORCE && autowake)
        {
            AddFiniteForce(force);
            return;
        }
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        btVector3 f = ToBt(force);
        switch (mode)
        {
        case PxForceMode::eFORCE:
            body->applyCentralForce(f);
            break;
        case PxForceMode::eIMPULSE:
            body->applyCentralImpulse(f);
            break;
        case PxForceMode::eVELOCITY_CHANGE:
            body->setLinearVelocity(body->getLinearVelocity() + f);
            break;
        case PxForceMode::eACCELERATION:
            // Force is mass times acceleration: mass 3 and (0, 2, 0) give (0, 6, 0). The stored
            // mass is the body's own here, as kinematic bodies have already returned.
            body->applyCentralForce(f * m_Impl.m_Mass);
            break;
        }
        // The body is not kinematic here, so waking it is the activation wakeUp() would do, without
        // a second virtual call and flag test on every force.
        if (autowake)
            Activate(body);
    }
    // The plain force on a finite vector, waking the body; a kinematic body ignores it.
    void AddFiniteForce(const PxVec3& force)
    {
        if (m_Impl.IsKinematic())
            return;
        btRigidBody* body = Body();
        // A NaN would spread from the total force into the velocity and the pose, so callers must
        // pass a finite vector.
        body->applyCentralForce(ToBt(force));
        Activate(body);
    }
    // Bullet's forced activation. On a body that is already active it only restarts the deactivation
    // clock, which stays inline here: every force after the first of a step meets an active body.
    static void Activate(btRigidBody* body)
    {
        // A body that is asleep, or that Bullet has marked as wanting to sleep, takes the other
        // branch, since its state must change as well as its clock.
        if (body->getActivationState() == ACTIVE_TAG)
            body->setDeactivationTime(0);
        else
            body->activate(true);
    }
    void setRigidDynamicFlag(PxRigidBodyFlag::Enum flag, bool value) override
    {
        PxU32 before = m_Impl.m_DynFlags;
        m_Impl.m_DynFlags = value ? (before | flag) : (before & ~PxU32(flag));
        // Setting a flag to the value it has must do nothing, or a repeated call would clear
        // velocities or wake a sleeping body.
        if (before == m_Impl.m_DynFlags)
            return;
        if (flag == PxRigidBodyFlag::eENABLE_CCD)
        {
            // Continuous detection changes neither mass nor activation, so none of the work below
            // applies.
            m_Impl.UpdateCcd();
            return;
        }
        btRigidBody* body = Body();
        if (m_Impl.IsKinematic())
        {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Keeps Bullet from putting the body to sleep while it is kinematic. The velocities
            // are cleared next, so it does not carry on its earlier motion.
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        else
        {
            body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            // The forced call is needed: setActivationState leaves a body in DISABLE_DEACTIVATION
            // as it is, and the body could then never sleep again.
            body->forceActivationState(ACTIVE_TAG);
            // An old target must not come back if the body is made kinematic again later.
            m_Impl.m_HasTarget = false;
        }
        // Has to follow the flag change, because ApplyMass chooses by IsKinematic(). With mass 5
        // the inverse mass goes to 0 when the flag is set and back to 0.2 when it is cleared.
        ApplyMass();
        if (m_Impl.m_Scene != nullptr)
            m_Impl.m_Scene->resetFiltering(*this);
    }
    PxU32 getRigidDynamicFlags() const override { return m_Impl.m_DynFlags; }
    void setKinematicTarget(const PxTransform& target) override
    {
        if (!target.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setKinematicTarget: invalid pose");
            return;
        }
        if (!m_Impl.IsKinematic())
        {
            KIT_ERROR(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: body must be kinematic!");
            return;
        }
        // The target is only recorded and the body does not move in this call; a second call
        // replaces the first.
        m_Impl.m_HasTarget = true;
        m_Impl.m_Target = target;
    }
    bool getKinematicTarget(PxTransform& target) const override
    {
        // On false the caller's transform is left untouched.
        if (!m_Impl.m_HasTarget)
            return false;
        target = m_Impl.m_Target;
        return true;
    }
    void setSleepThreshold(PxReal e) override
    {
        if (!std::isfinite(e) || e < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setSleepThreshold: invalid float");
            return;
        }
        m_Impl.m_SleepThreshold = e;
        // Energy per unit mass e = v^2 / 2.
        btScalar v = std::sqrt(2 * e);
        // Bullet compares speeds, so a threshold of 0.5 becomes 1. The same number serves as the
        // linear and the angular limit, while the getter returns the energy as given.
        Body()->setSleepingThresholds(v, v);
    }
    PxReal getSleepThreshold() const override { return m_Impl.m_SleepThreshold; }
    void setSolverIterationCounts(PxU32 position, PxU32 velocity) override
    {
        // Both counts must lie in 1 to 255; if either does not, neither is stored.
        if (position < 1 || position > 255 || velocity < 1 || velocity > 255)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: invalid count");
            return;
        }
        m_Impl.m_PositionIters = position;
        m_Impl.m_VelocityIters = velocity;
    }
    void getSolverIterationCounts(PxU32& position, PxU32& velocity) const override
    {
        position = m_Impl.m_PositionIters;
        velocity = m_Impl.m_VelocityIters;
    }
    // A body that merely wants to sleep still counts as awake, and a kinematic one answers false
    // because of its DISABLE_DEACTIVATION state.
    bool isSleeping() const override { return Body()->getActivationState() == ISLAND_SLEEPING; }
    void wakeUp() override
    {
        if (!m_Impl.IsKinematic())
            Body()->activate(true);
    }
    void putToSleep() override
    {
        if (m_Impl.IsKinematic())
            return;
        // The velocities are cleared so that the body does not resume its old motion when
        // something wakes it.
        Body()->setLinearVelocity(btVector3(0, 0, 0));
        Body()->setAngularVelocity(btVector3(0, 0, 0));
        // Sets the sleeping state directly, without waiting for the body to stay below its
        // thresholds.
        Body()->setActivationState(ISLAND_SLEEPING);
    }
    void SetNonNegative(PxReal& field, PxReal v, const char* what)
    {
        // The finite test is needed beside the sign test, because NaN < 0 is false. On failure the
        // field keeps its value, and the name passed in completes the message.
        if (!std::isfinite(v) || v < 0)
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxRigidDynamic::%s: invalid float", what);
            return;
        }
        field = v;
    }
    ActorImpl m_Impl;
};

// Each actor class holds its ActorImpl as a member of its own, so code that has only the public
// actor, such as the joints, gets to it through this.
ActorImpl* ImplOf(PxRigidActor& actor);
} // namespace physx::kit
