// What every rigid actor has: one compound of its simulation shapes over a Bullet object, its pose in the
// centre-of-mass frame, its joints and its continuous collision.
#pragma once

#include "platform/physics3d/src/KitShapes.h"

namespace physx::kit
{
// Whether every number of the transform is finite and none is a negative zero. Such a transform
// comes out of a product with the identity (or with its inverse, whose origin is negative zeros) in
// the same bits: each product term is x * 1 or x * 0, and adding zeros to a finite x other than -0
// gives x. Bodies whose centre of mass is the actor's own frame skip those products.
inline bool CarriesThroughIdentity(const btTransform& t)
{
    // Three rows and the origin, each four numbers of which the last is unused.
    static_assert(sizeof(btTransform) == 16 * sizeof(uint32_t), "a transform is 16 numbers");
    uint32_t bits[16];
    std::memcpy(bits, &t, sizeof bits);
    uint32_t bad = 0;
    for (int i = 0; i < 16; ++i)
        if (i % 4 != 3)
            bad |= static_cast<uint32_t>(bits[i] == 0x80000000u) |
                   static_cast<uint32_t>((bits[i] & 0x7F800000u) == 0x7F800000u);
    return bad == 0;
}

// The kit's dynamic body: a Bullet body whose joint link lists can be sized before a batch of
// constraints joins the world. Each constraint that disables collision between its bodies adds one
// entry to both lists of both bodies; growing them one by one costs a reallocation per doubling.
class KitBody final : public btRigidBody
{
public:
    using btRigidBody::btRigidBody;
    void ReserveLinks(int more);
};

class ActorImpl
{
public:
    explicit ActorImpl(PxRigidActor* self, bool dynamic)
        : m_Self(self), m_Dynamic(dynamic), m_Creation(++s_CreationCounter)
    {
        m_Link = {this, nullptr};
        s_LiveObjects++;
    }
    virtual ~ActorImpl();

    void Build(const PxTransform& pose);
    btTransform BodyTransform() const { return m_Object->getWorldTransform(); }
    // actor pose = body pose * inverse(centre-of-mass offset)
    PxTransform GetPose() const { return ToPx(ActorPoseOf(m_Object->getWorldTransform())); }
    // The products with the centre-of-mass offset: a body pose from an actor pose (actor * offset),
    // an actor pose from a body pose (body * inverse offset), and a frame given in the actor's space
    // in the body's (inverse offset * frame). A body whose offset is the identity skips them where
    // they give the same bits.
    btTransform BodyPoseOf(const btTransform& actor) const
    {
        return m_CMassIsIdentity && CarriesThroughIdentity(actor) ? actor : actor * m_CMass;
    }
    btTransform ActorPoseOf(const btTransform& body) const
    {
        return m_CMassIsIdentity && CarriesThroughIdentity(body) ? body : body * m_CMass.inverse();
    }
    btTransform InMassFrame(const btTransform& frame) const
    {
        return m_CMassIsIdentity && CarriesThroughIdentity(frame) ? frame : m_CMass.inverse() * frame;
    }
    // Also moves the broadphase bounds at once, so queries before the next step see the new pose.
    void SetPose(const PxTransform& pose);
    void PoseTriggers()
    {
        bool posed = false;
        btTransform actorPose = btTransform::getIdentity();
        for (ShapeImpl* s : m_Shapes)
            if (s->m_TriggerObject != nullptr)
            {
                if (!posed)
                    actorPose = ActorPoseOf(m_Object->getWorldTransform());
                posed = true;
                s->m_TriggerObject->setWorldTransform(actorPose * ToBt(s->m_LocalPose));
            }
    }
    // Rebuilds the compound's children from the simulation shapes (child frames relative to the
    // centre of mass).
    void RebuildCompound();
    // Shape changes only mark the compound; it is rebuilt once before the next step, query, mass
    // update or scene insertion reads it. A vehicle of n parts changes its root's shapes n times
    // while it is assembled, so rebuilding on every change was quadratic.
    void MarkCompoundDirty();
    void EnsureCompound()
    {
        if (m_CompoundDirty)
        {
            m_CompoundDirty = false;
            RebuildCompound();
        }
    }
    // Takes a shape's Bullet object out of the compound (and off the body) at once, before it is
    // deleted; the rest of the rebuild waits with the compound marked.
    void DropShapeObject(btCollisionShape* shape);
    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material,
                         const PxTransform& localPose);
    void RemoveShape(ShapeImpl* shape);
    bool IsKinematic() const { return (m_DynFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    PxFilterObjectAttributes Attributes(bool trigger) const
    {
        PxFilterObjectAttributes a =
            m_Dynamic ? PxFilterObjectType::eRIGID_DYNAMIC : PxFilterObjectType::eRIGID_STATIC;
        if (IsKinematic())
            a |= PxFilterObjectFlag::eKINEMATIC;
        if (trigger)
            a |= PxFilterObjectFlag::eTRIGGER;
        return a;
    }

    PxRigidActor* m_Self;
    bool m_Dynamic;
    uint64_t m_Creation;
    ObjectLink m_Link;
    SceneImpl* m_Scene = nullptr;
    btCollisionObject* m_Object = nullptr;
    btCompoundShape* m_Compound = nullptr;
    btTransform m_CMass = btTransform::getIdentity();
    // Whether m_CMass is the identity in its exact bits (all zeros positive).
    bool m_CMassIsIdentity = true;
    // The centre-of-mass pose as last given (NaN bits before any, so no pose matches them) and as
    // the kit reports it, kept with m_CMass.
    PxTransform m_CMassGiven{PxVec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), PxQuat()};
    PxTransform m_CMassPose = ToPx(m_CMass);
    // The pose version and local inverse inertia of the kit's last world inertia update.
    uint64_t m_InertiaPoseVersion = 0;
    btVector3 m_InertiaLocal{0, 0, 0};
    bool m_CompoundDirty = false;
    // Moves on whenever the pose may have changed: a pose set (a centre of mass moved sets one), a step.
    // Versions come from one process-wide count, so a new actor never repeats an old one's version (a
    // caller that remembered an actor's address and version sees a new actor at that address as moved).
    uint64_t m_PoseVersion = NextPoseVersion();
    std::vector<ShapeImpl*> m_Shapes;
    // Counts every change of the shapes that the mass distribution reads (the list, a geometry, a
    // local pose, a flag).
    uint64_t m_ShapeVersion = 0;
    // The last mass distribution computed from the shapes, with what it was computed from: the
    // computation is a pure function of these, and a body being set up asks for it several times
    // over unchanged shapes.
    struct MassDistribution
    {
        bool valid = false;
        bool includeNonSimShapes = false;
        bool givenCentre = false;
        uint64_t shapeVersion = 0;
        PxReal mass = 0;
        PxVec3 centre{0, 0, 0};
        PxVec3 principal{1, 1, 1};
        PxQuat rotation{0, 0, 0, 1};
    };
    MassDistribution m_MassDistribution;
    std::vector<class JointImpl*> m_Joints; // joints naming this actor
    // Links the joints being built count for this body (see SceneImpl::FlushJoints).
    int m_LinksToReserve = 0;
    // The scene's step count when the body entered the broadphase: until a step begins after that,
    // no pair of its proxy holds a collision algorithm.
    uint64_t m_ProxyStep = 0;
    bool PairsMayHoldAlgorithms() const;
    // dynamic state
    PxReal m_Mass = 1;
    PxVec3 m_Inertia{1, 1, 1};
    PxReal m_LinearDamping = 0, m_AngularDamping = 0.05f;
    PxU32 m_DynFlags = 0;
    bool m_HasTarget = false;
    PxTransform m_Target;
    // The linear velocity when the last step began, which contact reports give as the velocity
    // before the solver.
    PxVec3 m_StepStartVelocity;
    PxReal m_SleepThreshold = 0.005f;
    PxU32 m_PositionIters = 4, m_VelocityIters = 1;
    PxU32 m_ActorFlags = 0;
    PxVec3 m_AngularAcceleration{0, 0, 0}; // applied over the next step

    // The swept sphere of continuous detection follows the smallest half size of the body's shapes.
    void UpdateCcd();
};
} // namespace physx::kit
