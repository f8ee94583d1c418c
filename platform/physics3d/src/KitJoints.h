// A joint's description and the fixed body that stands for the world.
#pragma once

#include "platform/physics3d/src/KitRigidBodies.h"

namespace physx::kit
{
class JointImpl;
btRigidBody& FixedBody();

class ConstraintImpl final : public PxConstraint
{
public:
    explicit ConstraintImpl(JointImpl* joint) : m_Joint(joint) {}
    void getForce(PxVec3& linear, PxVec3& angular) const override;
    void setMinResponseThreshold(PxReal t) override { m_MinResponse = t; }
    PxReal getMinResponseThreshold() const override { return m_MinResponse; }
    PxConstraintFlags getFlags() const override;
    JointImpl* m_Joint;
    PxReal m_MinResponse = 0;
};

// A joint keeps its description (actors, local frames, flags, limits, drives) and builds a Bullet
// constraint from it whenever that can run: every dynamic actor in one scene. Frames are given in
// the actor's frame and handed to Bullet in the body's centre-of-mass frame; a static actor or the
// world is Bullet's fixed body with the frame in world space.
class JointImpl
{
public:
    JointImpl(PxJoint* self, PxU32 type) : m_Self(self), m_Type(type), m_Creation(++s_CreationCounter)
    {
        s_LiveObjects++;
    }
    virtual ~JointImpl()
    {
        Unmark();
        Detach();
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Unlink(ImplOf(*a));
        s_LiveObjects--;
    }
    void Link(ActorImpl* a)
    {
        // Most actors of a built structure carry a few joints: room for four at the first.
        if (a->m_Joints.capacity() == 0)
            a->m_Joints.reserve(4);
        a->m_Joints.push_back(this);
    }
    void Unlink(ActorImpl* a)
    {
        auto it = std::find(a->m_Joints.begin(), a->m_Joints.end(), this);
        if (it != a->m_Joints.end())
            a->m_Joints.erase(it);
    }
    void SetActors(PxRigidActor* a0, PxRigidActor* a1)
    {
        Detach();
        if (a0 == m_Actors[0] && a1 == m_Actors[1])
        {
            // Unlinking and linking the same actors again moves the joint to the end of each one's
            // list (the order their joints are detached and rebuilt in), without reallocating.
            for (PxRigidActor* a : m_Actors)
                if (a != nullptr)
                {
                    std::vector<JointImpl*>& list = ImplOf(*a)->m_Joints;
                    auto it = std::find(list.begin(), list.end(), this);
                    if (it != list.end())
                        std::rotate(it, it + 1, list.end());
                    else
                        Link(ImplOf(*a));
                }
            Rebuild();
            return;
        }
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Unlink(ImplOf(*a));
        m_Actors[0] = a0;
        m_Actors[1] = a1;
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr)
                Link(ImplOf(*a));
        Rebuild();
    }
    // The actor is going away: the joint holds on to the world where the actor's frame was (the
    // local pose becomes that world pose).
    void ActorGone(ActorImpl* gone)
    {
        Detach();
        for (int i = 0; i < 2; ++i)
            if (m_Actors[i] != nullptr && ImplOf(*m_Actors[i]) == gone)
            {
                m_Poses[i] = ToPx(ToBt(gone->GetPose()) * ToBt(m_Poses[i]));
                m_Actors[i] = nullptr;
            }
        Rebuild();
    }
    void Detach()
    {
        if (m_Constraint == nullptr)
            return;
        if (m_Scene != nullptr)
        {
            m_Scene->m_World->removeConstraint(m_Constraint);
            auto& list = m_Scene->m_Joints;
            list.erase(std::find(list.begin(), list.end(), this));
        }
        delete m_Constraint;
        m_Constraint = nullptr;
        m_Scene = nullptr;
    }
    // The scene every dynamic actor of the joint is in; null when the joint is broken, has no
    // dynamic actor, or one of them is outside a scene or in another one.
    SceneImpl* TargetScene() const
    {
        if (m_Flags & PxConstraintFlag::eBROKEN)
            return nullptr;
        SceneImpl* scene = nullptr;
        for (PxRigidActor* actor : m_Actors)
        {
            ActorImpl* a = actor != nullptr ? ImplOf(*actor) : nullptr;
            if (a == nullptr || !a->m_Dynamic)
                continue;
            if (a->m_Scene == nullptr || (scene != nullptr && scene != a->m_Scene))
                return nullptr;
            scene = a->m_Scene;
        }
        return scene;
    }
    // The description changed. A joint that cannot run gives up its constraint at once, so no
    // constraint ever names a body outside its world; one that can is marked, and its scene builds
    // the constraint once before the next step. Setting up a joint (actors, then both frames, then
    // flags) and moving or re-massing its bodies therefore make one constraint, not one per call.
    void Rebuild()
    {
        SceneImpl* target = TargetScene();
        if (target == nullptr)
        {
            Unmark();
            Detach();
            return;
        }
        if (m_PendingIn == target)
            return;
        Unmark();
        target->m_PendingJoints.push_back(this);
        m_PendingIn = target;
    }
    void Unmark()
    {
        if (m_PendingIn == nullptr)
            return;
        auto& list = m_PendingIn->m_PendingJoints;
        list.erase(std::find(list.begin(), list.end(), this));
        m_PendingIn = nullptr;
    }
    // Builds the constraint from the description now (the scene's flush before a step).
    void BuildNow()
    {
        if (m_Flags & PxConstraintFlag::eBROKEN)
        {
            Detach();
            return;
        }
        SceneImpl* scene = nullptr;
        BuildInputs in;
        for (int i = 0; i < 2; ++i)
        {
            ActorImpl* a = m_Actors[i] != nullptr ? ImplOf(*m_Actors[i]) : nullptr;
            if (a != nullptr && a->m_Dynamic)
            {
                if (a->m_Scene == nullptr || (scene != nullptr && scene != a->m_Scene))
                {
                    Detach();
                    return;
                }
                scene = a->m_Scene;
                in.bodies[i] = static_cast<btRigidBody*>(a->m_Object);
                in.frames[i] = a->InMassFrame(ToBt(m_Poses[i]));
            }
            else
            {
                in.bodies[i] = &FixedBody();
                in.frames[i] =
                    (a != nullptr ? ToBt(a->GetPose()) : btTransform::getIdentity()) * ToBt(m_Poses[i]);
            }
            in.poses[i] = in.bodies[i]->getCenterOfMassTransform();
            in.inverseMass[i] = in.bodies[i]->getInvMass();
        }
        if (scene == nullptr)
        {
            Detach();
            return;
        }
        in.unlinked = (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0;
        in.step = scene->m_StepCount;
        if (m_Constraint != nullptr && m_Scene == scene && m_BuiltUnchanged && in.SameAs(m_Built))
        {
            // A new constraint from the same inputs, before any step, would equal the one in the
            // world: it is kept, and only leaves and re-enters the world as a new one would, so the
            // world's constraint order (which the solver follows) stays that of a rebuild.
            scene->m_World->removeConstraint(m_Constraint);
            scene->m_World->addConstraint(m_Constraint, in.unlinked);
            return;
        }
        // Only the frames (or what the bodies hold) changed: a constraint kind that can take new
        // frames takes them, which gives the state a new one would have, and moves in the world as
        // above.
        if (m_Constraint != nullptr && m_Scene == scene && m_BuiltUnchanged && in.SameBodiesAs(m_Built) &&
            SetFrames(in.frames[0], in.frames[1]))
        {
            scene->m_World->removeConstraint(m_Constraint);
            scene->m_World->addConstraint(m_Constraint, in.unlinked);
            m_Built = in;
            return;
        }
        Detach();
        m_Constraint = Make(*in.bodies[0], *in.bodies[1], in.frames[0], in.frames[1]);
        m_Constraint->setJointFeedback(&m_Feedback);
        m_Constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
        Apply();
        scene->m_World->addConstraint(m_Constraint, in.unlinked);
        m_Scene = scene;
        m_Built = in;
        m_BuiltUnchanged = true;
        auto at = std::lower_bound(scene->m_Joints.begin(), scene->m_Joints.end(), this,
                                   [](JointImpl* x, JointImpl* y) { return x->m_Creation < y->m_Creation; });
        scene->m_Joints.insert(at, this);
    }
    // Pushes the settings to the live constraint (a no-op without one).
    void Refresh()
    {
        if (m_Constraint != nullptr)
        {
            Apply();
            m_BuiltUnchanged = false;
        }
    }
    virtual btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                    const btTransform& fb) = 0;
    // Gives the live constraint new frames, as if made with them; false for kinds that cannot.
    virtual bool SetFrames(const btTransform&, const btTransform&) { return false; }
    virtual void Apply() = 0;
    // Before a step, on the calling thread.
    virtual void PreStep() {}

    // After a step: force and torque from the feedback, and the break test. Answers true on a break.
    bool MeasureAndTestBreak()
    {
        if (m_Constraint == nullptr || !m_Constraint->isEnabled())
            return false;
        btRigidBody& a = m_Constraint->getRigidBodyA();
        btRigidBody& b = m_Constraint->getRigidBodyB();
        // Sleeping islands are not solved: their feedback is that of an older step.
        const bool aAwake = a.getInvMass() != 0 && a.isActive();
        const bool bAwake = b.getInvMass() != 0 && b.isActive();
        if (!aAwake && !bAwake)
            return false;
        const btVector3 f = m_Feedback.m_appliedForceBodyA;
        const btVector3 anchor = a.getCenterOfMassTransform() * FrameA().getOrigin();
        const btVector3 t = m_Feedback.m_appliedTorqueBodyA - (anchor - a.getCenterOfMassPosition()).cross(f);
        m_Force = ToPx(f);
        m_Torque = ToPx(t);
        // The largest float is no limit (the engine sends it for an infinite break force): a force
        // whose length overflows to infinity does not pass it.
        const PxReal unlimited = std::numeric_limits<float>::max();
        if ((m_BreakForce < unlimited && f.length() > m_BreakForce) ||
            (m_BreakTorque < unlimited && t.length() > m_BreakTorque))
        {
            m_Flags |= PxConstraintFlag::eBROKEN;
            m_Constraint->setEnabled(false);
            return true;
        }
        return false;
    }
    virtual btTransform FrameA() const = 0;

    void SetLocalPose(PxJointActorIndex::Enum index, const PxTransform& pose)
    {
        if (!pose.isFinite())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setLocalPose: invalid transform");
            return;
        }
        m_Poses[index] = pose;
        Rebuild();
    }
    void SetBreakForce(PxReal force, PxReal torque)
    {
        if (!(force >= 0) || !(torque >= 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxJoint::setBreakForce: invalid float");
            return;
        }
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void SetConstraintFlag(PxConstraintFlag::Enum flag, bool value)
    {
        const PxConstraintFlags before = m_Flags;
        m_Flags = value ? (m_Flags | flag) : (m_Flags & ~PxU32(flag));
        // Collide-connected is a property of the constraint's place in the world.
        if (flag == PxConstraintFlag::eCOLLISION_ENABLED && before != m_Flags)
            Rebuild();
    }
    void WakeBodies()
    {
        for (PxRigidActor* a : m_Actors)
            if (a != nullptr && a->getType() == PxActorType::eRIGID_DYNAMIC)
                static_cast<PxRigidDynamic*>(a)->wakeUp();
    }

    PxJoint* m_Self;
    PxU32 m_Type;
    uint64_t m_Creation;
    PxRigidActor* m_Actors[2] = {nullptr, nullptr};
    PxTransform m_Poses[2];
    PxReal m_BreakForce = std::numeric_limits<float>::max();
    PxReal m_BreakTorque = std::numeric_limits<float>::max();
    PxConstraintFlags m_Flags = 0;
    PxVec3 m_Force, m_Torque;
    btJointFeedback m_Feedback;
    btTypedConstraint* m_Constraint = nullptr;
    SceneImpl* m_Scene = nullptr;
    // The scene whose pending list holds the joint, or null.
    SceneImpl* m_PendingIn = nullptr;
    ConstraintImpl m_PxConstraint{this};

    // What a constraint is made from: the bodies and frames, what its constructor reads of the
    // bodies (their centre of mass poses and inverse masses), whether the bodies may collide, and
    // the scene's step count at the time.
    struct BuildInputs
    {
        btRigidBody* bodies[2] = {nullptr, nullptr};
        btTransform frames[2];
        btTransform poses[2];
        btScalar inverseMass[2] = {0, 0};
        bool unlinked = false;
        uint64_t step = 0;

        static bool SameBits(const btVector3& a, const btVector3& b)
        {
            return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
        }
        static bool SameBits(const btTransform& a, const btTransform& b)
        {
            for (int r = 0; r < 3; ++r)
                if (!SameBits(a.getBasis()[r], b.getBasis()[r]))
                    return false;
            return SameBits(a.getOrigin(), b.getOrigin());
        }
        bool SameBodiesAs(const BuildInputs& o) const
        {
            return step == o.step && unlinked == o.unlinked && bodies[0] == o.bodies[0] &&
                   bodies[1] == o.bodies[1];
        }
        bool SameAs(const BuildInputs& o) const
        {
            if (step != o.step || unlinked != o.unlinked)
                return false;
            for (int i = 0; i < 2; ++i)
                if (bodies[i] != o.bodies[i] ||
                    std::memcmp(&inverseMass[i], &o.inverseMass[i], sizeof(btScalar)) != 0 ||
                    !SameBits(frames[i], o.frames[i]) || !SameBits(poses[i], o.poses[i]))
                    return false;
            return true;
        }
    };
    // The inputs of the constraint in the world, and whether its settings are still those it was
    // made with (a refresh pushes new ones onto it).
    BuildInputs m_Built;
    bool m_BuiltUnchanged = false;
};

void DropJoints(ActorImpl& impl);
void DetachJoints(ActorImpl& impl);
} // namespace physx::kit
