// Cloth fabrics and cloths over Bullet soft bodies.
#pragma once

#include "platform/physics3d/src/KitJoints.h"

namespace physx::kit
{
// A fabric: the particles' rest positions and inverse masses, the triangles, the edges (stretch
// links) and the tethers (each free particle's nearest fixed particle and its rest distance).
class ClothFabricImpl final : public PxClothFabric
{
public:
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Rest.size()); }
    void release() override { Drop(); }
    void Hold() { m_References++; }
    // The count starts at 1 for the creator and rises by one with each cloth. A fabric under two
    // cloths holds 3; release() brings it to 2, and the fabric lives on until the destructor of
    // the last cloth brings it to 0. The fabric deletes itself here, so a caller must not touch it
    // after its own Drop.
    void Drop()
    {
        if (--m_References == 0)
        {
            s_LiveObjects--;
            delete this;
        }
    }

    struct Tether
    {
        PxU32 anchor;
        PxReal length;
    };
    std::vector<btVector3> m_Rest;
    std::vector<PxReal> m_InvMasses;
    // Three particle indices per triangle, laid end to end.
    std::vector<PxU32> m_Triangles;
    std::vector<std::pair<PxU32, PxU32>> m_Edges;
    std::vector<Tether> m_Tethers; // per particle; anchor == particle for fixed or unreachable ones
    PxU32 m_References = 1;
};

// The simulated nodes live in the cloth's own frame, and m_Pose carries them to the world, so
// moving the pose leaves the node positions as they are. Each cloth owns its soft body, while the
// fabric may be shared. Most setters that can disturb the cloth end in Wake().
class ClothImpl final : public PxCloth
{
public:
    ClothImpl(const PxTransform& pose, ClothFabricImpl& fabric, const PxClothParticle* particles)
        : m_Fabric(&fabric), m_Pose(ToBt(pose)), m_Target(m_Pose)
    {
        // Paired with the Drop in the destructor, so the fabric outlives this cloth even if its
        // creator releases it first.
        fabric.Hold();
        // The fabric's rest positions give just the count here; the nodes start at the given
        // particles, which must hold at least this many entries.
        const size_t n = fabric.m_Rest.size();
        std::vector<btVector3> x(n);
        std::vector<btScalar> m(n);
        for (size_t i = 0; i < n; ++i)
        {
            x[i] = ToBt(particles[i].pos);
            // Bullet takes masses and reads 0 as immovable, so an inverse weight of 0.5 becomes a
            // mass of 2, and 0 or less pins the particle without dividing by zero.
            m[i] = particles[i].invWeight > 0 ? 1 / particles[i].invWeight : 0;
        }
        // The soft body gets no gravity of its own, since Step is handed the scene's.
        m_WorldInfo.m_gravity = btVector3(0, 0, 0);
        m_WorldInfo.air_density = 0;
        m_Body = new btSoftBody(&m_WorldInfo, static_cast<int>(n), x.data(), m.data());
        btSoftBody::Config& cfg = m_Body->m_cfg;
        // Positions only: the fabric's links, solved piterations times a step.
        cfg.m_vsequence.clear();
        cfg.m_psequence.clear();
        cfg.m_dsequence.clear();
        // With the linear solver alone in the sequence, Bullet solves no anchors or contacts for
        // this body.
        cfg.m_psequence.push_back(btSoftBody::ePSolver::Linear);
        cfg.viterations = 0;
        cfg.diterations = 0;
        cfg.kDP = 0;
        cfg.kDG = 0;
        cfg.kLF = 0;
        // Bullet creates material 0 with every soft body. Stretch and bending links need separate
        // materials so that each group's stiffness can change alone.
        m_Stretch = m_Body->m_materials[0];
        m_Bending = m_Body->appendMaterial();
        m_Stretch->m_kLST = 1;
        m_Bending->m_kLST = 1;
        for (const auto& [a, b] : fabric.m_Edges)
            m_Body->appendLink(static_cast<int>(a), static_cast<int>(b), m_Stretch);
        // Indices left over after the last full triangle are ignored: 7 indices give two faces.
        for (size_t t = 0; t + 2 < fabric.m_Triangles.size(); t += 3)
            m_Body->appendFace(static_cast<int>(fabric.m_Triangles[t]), static_cast<int>(fabric.m_Triangles[t + 1]),
                               static_cast<int>(fabric.m_Triangles[t + 2]), m_Stretch);
        // Joins nodes that are two links apart, which it finds by walking the links present, so
        // the fabric's edges must be in place first.
        m_Body->generateBendingConstraints(2, m_Bending);
        m_Body->updateConstants();
        // Sized once for the cloth's life, so lockParticleData fills these arrays without
        // reallocating.
        m_Current.resize(n);
        m_Previous.resize(n);
        s_LiveObjects++;
    }
    ~ClothImpl() override
    {
        // The body goes while m_WorldInfo, which it points to, is still alive.
        delete m_Body;
        m_Fabric->Drop();
        s_LiveObjects--;
    }
    void release() override;

    // ---- settings ----
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT
                   ? m_StretchConfigs[type]
                   : PxClothStretchConfig();
    }
    // The vertical and horizontal phases share the stretch links (the lower stiffness of the two);
    // the bending and shearing phases share the bending links.
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        // Both enum ends are rejected because the type indexes m_StretchConfigs.
        if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT)
            return;
        m_StretchConfigs[type] = config;
        // With a vertical stiffness of 0.8 and a horizontal of 0.5, the shared links get 0.5. A
        // phase that was never set takes part with its default stiffness.
        m_Stretch->m_kLST = Unit(std::min(m_StretchConfigs[PxClothFabricPhaseType::eVERTICAL].stiffness,
                                          m_StretchConfigs[PxClothFabricPhaseType::eHORIZONTAL].stiffness));
        m_Bending->m_kLST = Unit(std::min(m_StretchConfigs[PxClothFabricPhaseType::eBENDING].stiffness,
                                          m_StretchConfigs[PxClothFabricPhaseType::eSHEARING].stiffness));
        m_Body->updateConstants();
        Wake();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override
    {
        m_Tether = config;
        Wake();
    }
    PxClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~PxU32(flag));
        Wake();
    }
    void setDampingCoefficient(const PxVec3& damping) override
    {
        // The body has one damping number, so the axes are averaged: (0.1, 0.2, 0.3) gives 0.2,
        // and (0, 0, 6) averages 2 and is cut to 1.
        m_Body->m_cfg.kDP = Unit((damping.x + damping.y + damping.z) / 3);
    }
    void setInertiaScale(PxReal scale) override { m_InertiaScale = std::isfinite(scale) ? scale : 1; }
    void setFrictionCoefficient(PxReal friction) override { m_Friction = Unit(friction); }
    void setCollisionMassScale(PxReal scale) override { m_CollisionMassScale = scale; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override
    {
        m_ClothFlags = value ? (m_ClothFlags | flag) : (m_ClothFlags & ~PxU32(flag));
    }
    void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                             const PxVec3* weights) override
    {
        // Four indices per virtual particle, so 3 particles copy 12. A null pointer makes an empty
        // range and clears the list.
        m_VirtualIndices.assign(indices, indices + (indices != nullptr ? numParticles * 4 : 0));
        m_VirtualWeights.assign(weights, weights + (weights != nullptr ? numWeights : 0));
    }
    void setSolverFrequency(PxReal frequency) override
    {
        m_SolverFrequency = std::isfinite(frequency) && frequency >= 1 ? frequency : 1;
    }
    void setSleepLinearVelocity(PxReal velocity) override
    {
        m_SleepVelocity = std::isfinite(velocity) && velocity >= 0 ? velocity : 0;
    }

    // ---- particles, pose, constraints ----
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Body->m_nodes.size()); }
    // Hands out copies of the nodes, with m_q as the previous position. The result points into
    // this cloth, so a later call overwrites what an earlier one returned, and edits to the arrays
    // don't reach the body; setParticles does that.
    PxClothParticleData* lockParticleData() override
    {
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            const btSoftBody::Node& node = m_Body->m_nodes[i];
            m_Current[i] = PxClothParticle(ToPx(node.m_x), node.m_im);
            m_Previous[i] = PxClothParticle(ToPx(node.m_q), node.m_im);
        }
        m_Data.particles = m_Current.data();
        m_Data.previousParticles = m_Previous.data();
        return &m_Data;
    }
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous) override
    {
        if (current == nullptr)
            return;
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = m_Body->m_nodes[i];
            node.m_x = ToBt(current[i].pos);
            // Without previous positions the particle counts as not having moved, which makes its
            // velocity zero below.
            node.m_q = previous != nullptr ? ToBt(previous[i].pos) : node.m_x;
            node.m_im = current[i].invWeight > 0 ? current[i].invWeight : 0;
            // Velocity is the travel over the last step's length: 0.1 over 0.02 s gives 5. Before
            // any step m_LastDt is 0, and the velocity is zero instead of a division by zero.
            node.m_v = m_LastDt > 0 ? (node.m_x - node.m_q) / m_LastDt : btVector3(0, 0, 0);
        }
        m_Body->updateConstants();
        Wake();
    }
    void setGlobalPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
            return;
        // Setting both poses leaves no distance between them, so this is a jump, whereas
        // setTargetPose leaves m_Pose behind the target.
        m_Pose = m_Target = ToBt(pose);
        Wake();
    }
    PxTransform getGlobalPose() const override { return ToPx(m_Pose); }
    void setTargetPose(const PxTransform& pose) override
    {
        if (!pose.isFinite())
            return;
        m_Target = ToBt(pose);
        // Repeating the current pose as the target lets a sleeping cloth sleep on.
        if (!(m_Target == m_Pose))
            Wake();
    }
    void clearInterpolation() override { m_Pose = m_Target; }
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override
    {
        // The array must hold one constraint per particle; null removes them all. The values are
        // copied, so the caller may free its array.
        m_Motion.assign(constraints, constraints + (constraints != nullptr ? getNbParticles() : 0));
        Wake();
    }
    PxU32 getNbMotionConstraints() const override { return static_cast<PxU32>(m_Motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override
    {
        m_Separation.assign(constraints, constraints + (constraints != nullptr ? getNbParticles() : 0));
        Wake();
    }
    PxU32 getNbSeparationConstraints() const override { return static_cast<PxU32>(m_Separation.size()); }
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override
    {
        m_Spheres.assign(spheres, spheres + (spheres != nullptr ? count : 0));
        // Capsules name spheres by index, so those made for the old list would point at the wrong
        // spheres or past the end. Callers must add their capsules again after each change of
        // spheres.
        m_Capsules.clear();
        Wake();
    }
    PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(m_Spheres.size()); }
    void addCollisionCapsule(PxU32 first, PxU32 second) override
    {
        // With two spheres, the pair (0, 1) is accepted and (1, 2) is refused, leaving the list
        // unchanged.
        if (first >= m_Spheres.size() || second >= m_Spheres.size())
        {
            KIT_ERROR(eINVALID_PARAMETER, "PxCloth::addCollisionCapsule: sphere index out of range");
            return;
        }
        m_Capsules.emplace_back(first, second);
        Wake();
    }
    PxU32 getNbCollisionCapsules() const override { return static_cast<PxU32>(m_Capsules.size()); }
    PxBounds3 getWorldBounds(PxReal inflation) const override
    {
        // The bounds start inside out, so the first particle sets both corners.
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        {
            const btVector3 p = m_Pose * m_Body->m_nodes[i].m_x;
            lo.setMin(p);
            hi.setMax(p);
        }
        // Without particles the inverted start values would remain, so the bounds shrink to the
        // pose's origin.
        if (m_Body->m_nodes.size() == 0)
            lo = hi = m_Pose.getOrigin();
        // Inflation scales the half size about the centre: an extent from 1 to 3 with 1.5 has
        // centre 2 and half size 1.5, giving 0.5 to 3.5.
        const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
        PxBounds3 bounds;
        bounds.minimum = ToPx(centre - half);
        bounds.maximum = ToPx(centre + half);
        return bounds;
    }
    // A count of 9 still reads as awake and 10 as asleep; Wake() puts it back to 0.
    bool isSleeping() const override { return m_StillSteps >= kStepsToSleep; }

    // One step of dt under the scene's gravity (on the step's thread).
    void Step(PxReal dt, const btVector3& gravity);

    SceneImpl* m_Scene = nullptr;

private:
    static constexpr int kStepsToSleep = 10;
    // Finiteness is tested first because clamp would pass a NaN through. So 1.5 gives 1, -2 gives
    // 0, and NaN or infinity gives 1.
    static btScalar Unit(PxReal v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
    void Wake() { m_StillSteps = 0; }
    void MoveFrame();
    void ApplyTethers();
    void ApplyMotionConstraints();
    void ApplySeparationConstraints();
    btVector3 OutsideShapes(btVector3 x, btVector3& normal) const;
    btVector3 FirstSphereEntry(const btVector3& from, const btVector3& to) const;
    void Collide();

    struct ParticleData final : PxClothParticleData
    {
        // Nothing to release, as the particle data are copies.
        void unlock() override {}
    } m_Data;

    ClothFabricImpl* m_Fabric;
    // The soft body keeps a pointer to this member, so it must stay at one address for as long as
    // the body exists.
    btSoftBodyWorldInfo m_WorldInfo;
    btSoftBody* m_Body = nullptr;
    btSoftBody::Material* m_Stretch = nullptr;
    btSoftBody::Material* m_Bending = nullptr;
    // m_Pose must be declared before m_Target, because members are initialised in this order and
    // the constructor copies one into the other.
    btTransform m_Pose, m_Target;
    PxClothStretchConfig m_StretchConfigs[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig m_Tether{0, 1};
    PxU32 m_ActorFlags = 0;
    PxU32 m_ClothFlags = 0;
    PxReal m_InertiaScale = 1;
    PxReal m_Friction = 0;
    PxReal m_CollisionMassScale = 0;
    PxReal m_SolverFrequency = 60;
    PxReal m_SleepVelocity = 0;
    PxReal m_LastDt = 0;
    int m_StillSteps = 0;
    std::vector<PxU32> m_VirtualIndices;
    std::vector<PxVec3> m_VirtualWeights;
    std::vector<PxClothParticleMotionConstraint> m_Motion;
    std::vector<PxClothParticleSeparationConstraint> m_Separation;
    std::vector<PxClothCollisionSphere> m_Spheres;
    // Pairs of indices into m_Spheres, valid for the current sphere list only.
    std::vector<std::pair<PxU32, PxU32>> m_Capsules;
    std::vector<PxClothParticle> m_Current, m_Previous;
};
} // namespace physx::kit
