// Static and dynamic rigid actors, their shapes and release, and the rigid body extensions: mass and
// inertia from shapes and density, forces at points.
#include "platform/physics3d/src/KitRigidBodies.h"
#include "platform/physics3d/src/KitJoints.h"

namespace physx
{
namespace kit
{
// Collision algorithms are made for pairs only while a step dispatches them, and every pair of a
// proxy is younger than the proxy.
bool ActorImpl::PairsMayHoldAlgorithms() const
{
    // Equal counts mean that no step has run since the proxy was made. The actor must be in a
    // scene, since m_Scene is used without a check.
    return m_Scene->m_StepCount != m_ProxyStep;
}

// Compares bits and not values: 0 and -0 count as different, while identical NaNs count as the
// same. Only the first three floats of each vector are read, because the fourth is padding that
// may hold anything.
bool SameTransformBits(const btTransform& a, const btTransform& b)
{
    for (int r = 0; r < 3; ++r)
        if (std::memcmp(&a.getBasis()[r][0], &b.getBasis()[r][0], 3 * sizeof(btScalar)) != 0)
            return false;
    return std::memcmp(&a.getOrigin()[0], &b.getOrigin()[0], 3 * sizeof(btScalar)) == 0;
}
} // namespace kit

void PxRigidDynamic::addFiniteForce(const PxVec3& force)
{
    static_cast<RigidDynamicImpl*>(this)->AddFiniteForce(force);
}

uint64_t PxRigidDynamic::getPoseVersion() const
{
    return static_cast<const RigidDynamicImpl*>(this)->m_Impl.m_PoseVersion;
}
namespace kit
{
ActorImpl* ImplOf(PxRigidActor& actor)
{
    // Whatever is not dynamic is taken to be a static actor, so a further actor type would need
    // its own case here.
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        return &static_cast<RigidDynamicImpl&>(actor).m_Impl;
    return &static_cast<RigidStaticImpl&>(actor).m_Impl;
}

namespace
{
// Returns how many pointers were written and not how many shapes there are. With 5 shapes, a start
// of 3 and room for 10 the answer is 2; a start past the end gives 0.
PxU32 CopyShapes(const ActorImpl& impl, PxShape** buffer, PxU32 size, PxU32 start)
{
    PxU32 n = 0;
    for (PxU32 i = start; i < impl.m_Shapes.size() && n < size; ++i)
        buffer[n++] = impl.m_Shapes[i];
    return n;
}
} // namespace

PxU32 RigidStaticImpl::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    return CopyShapes(m_Impl, buffer, size, start);
}

PxU32 RigidDynamicImpl::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    return CopyShapes(m_Impl, buffer, size, start);
}

void RigidStaticImpl::release()
{
    // The order matters: the joints go while the actor still exists and is in its scene, then the
    // scene lets go of it, and the memory goes last. An actor outside a scene skips the middle
    // step.
    DropJoints(m_Impl);
    if (m_Impl.m_Scene != nullptr)
        m_Impl.m_Scene->removeActor(*this, false);
    delete this;
}

void RigidDynamicImpl::release()
{
    // The same order as for a static actor. The caller's pointer is dead once this returns.
    DropJoints(m_Impl);
    if (m_Impl.m_Scene != nullptr)
        m_Impl.m_Scene->removeActor(*this, false);
    delete this;
}

namespace
{
// Volume and inertia per unit mass about the shape's own centre, in the shape's axes.
bool VolumeAndUnitInertia(const PxGeometryHolder& g, float& volume, btVector3& inertia)
{
    constexpr float kPi = 3.14159265f;
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3 h = g.box().halfExtents;
        // Each full side is twice its half extent, hence the factor 2 * 2 * 2 = 8.
        volume = 8 * h.x * h.y * h.z;
        // The usual twelfth of the squared full sides becomes a third of the squared half extents.
        // A cube with half extents of 1 gets 2/3 on each axis.
        inertia = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
        return true;
    }
    case PxGeometryType::eSPHERE:
    {
        const float r = g.sphere().radius;
        volume = 4.0f / 3.0f * kPi * r * r * r;
        const float i = 0.4f * r * r;
        inertia = btVector3(i, i, i);
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        // Along x: a cylinder of length 2h and two half spheres.
        const float r = g.capsule().radius;
        const float h = g.capsule().halfHeight;
        const float length = 2 * h;
        const float cylinder = kPi * r * r * length;
        const float spheres = 4.0f / 3.0f * kPi * r * r * r;
        volume = cylinder + spheres;
        // A radius of 0 has no volume, and the mass shares below would divide by it. The shape
        // still succeeds, but with no weight.
        if (volume <= 0)
        {
            inertia = btVector3(0, 0, 0);
            return true;
        }
        // The cylinder and the two half spheres share the mass by volume. For a radius and a
        // halfHeight of 1 the shares are 0.6 and 0.4.
        const float mc = cylinder / volume;
        const float ms = spheres / volume;
        const float axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
        // The half spheres sit away from the middle, so their part contains the shift by half the
        // length. For radius 1 and length 2 the sum is 0.6 * 0.583 + 0.4 * 2.15 = 1.21, against
        // 0.46 about the long axis.
        const float across = mc * (length * length / 12.0f + r * r * 0.25f) +
                             ms * (0.4f * r * r + length * length * 0.25f + 0.375f * length * r);
        inertia = btVector3(axial, across, across);
        return true;
    }
    default:
        return false;
    }
}

// The centre of mass, principal moments and axes of a body of the given mass over its shapes (each
// solid of uniform density), or about the given centre.
ActorImpl::MassDistribution ComputeMassDistribution(const ActorImpl& actor, PxReal mass,
                                                    const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    struct Part
    {
        float volume;
        btVector3 centre;
        btMatrix3x3 inertia; // per unit mass, actor axes, about the part's centre
    };
    // Up to 32 parts stay on the stack, so an ordinary body is computed without allocating.
    Part parts[32];
    std::vector<Part> many;
    size_t count = 0;
    float volume = 0;
    btVector3 weighted(0, 0, 0);
    for (ShapeImpl* s : actor.m_Shapes)
    {
        // Triggers are left out even when shapes outside the simulation are asked for.
        if (s->IsTrigger() || (!includeNonSimShapes && (s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) == 0))
            continue;
        Part part;
        btVector3 unit;
        if (!VolumeAndUnitInertia(s->m_Geometry, part.volume, unit))
            continue;
        const btTransform local = ToBt(s->m_LocalPose);
        const btMatrix3x3& r = local.getBasis();
        part.centre = local.getOrigin();
        // Turns the diagonal inertia from the shape's axes into the actor's, so that the parts can
        // be summed.
        part.inertia = r * btMatrix3x3(unit.x(), 0, 0, 0, unit.y(), 0, 0, 0, unit.z()) * r.transpose();
        volume += part.volume;
        weighted += part.centre * part.volume;
        if (count < 32)
            parts[count] = part;
        else
        {
            // At the 33rd part the first 32 move to the vector, which then holds them all in the
            // same order.
            if (many.empty())
                many.assign(parts, parts + 32);
            many.push_back(part);
        }
        ++count;
    }
    const Part* all = many.empty() ? parts : many.data();
    btVector3 centre = massLocalPose != nullptr ? ToBt(*massLocalPose) : btVector3(0, 0, 0);
    // These defaults remain when no shape has volume: moments of 1, no rotation, and the given
    // centre or the actor's origin.
    btVector3 principal(1, 1, 1);
    btQuaternion rotation = btQuaternion::getIdentity();
    if (count > 0 && volume > 0)
    {
        if (massLocalPose == nullptr)
            centre = weighted / volume;
        btMatrix3x3 total(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (size_t i = 0; i < count; ++i)
        {
            // All parts have the same density, so each takes its share by volume: with a mass of
            // 10, volumes of 1 and 3 get 2.5 and 7.5.
            const float m = mass * all[i].volume / volume;
            const btVector3 d = all[i].centre - centre;
            const float d2 = d.length2();
            // The parallel axis theorem for a unit mass at offset d. It moves each part's inertia
            // from its own centre to the body's centre, be that computed or given.
            btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                              d2 - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                              d2 - d.z() * d.z());
            for (int row = 0; row < 3; ++row)
                total[row] += (all[i].inertia[row] + shift[row]) * m;
        }
        btMatrix3x3 axes;
        // Works in place: total ends up diagonal with the principal moments, and axes receives
        // their directions.
        total.diagonalize(axes, 1e-7f, 24);
        // Rounding can push a moment that should be 0 slightly below it.
        principal =
            btVector3(std::max(total[0][0], 0.0f), std::max(total[1][1], 0.0f), std::max(total[2][2], 0.0f));
        // A mirrored set of axes cannot be written as a quaternion. Flipping one axis makes it a
        // rotation and leaves the moments unchanged, as they do not depend on an axis's sign.
        if (axes.determinant() < 0)
            for (int row = 0; row < 3; ++row)
                axes[row][2] = -axes[row][2];
        axes.getRotation(rotation);
        rotation.normalize();
    }
    ActorImpl::MassDistribution out;
    out.valid = true;
    // The inputs are stored beside the result, so that setMassAndUpdateInertia can tell whether it
    // still holds.
    out.includeNonSimShapes = includeNonSimShapes;
    out.givenCentre = massLocalPose != nullptr;
    out.shapeVersion = actor.m_ShapeVersion;
    out.mass = mass;
    out.centre = ToPx(centre);
    out.principal = ToPx(principal);
    out.rotation = ToPx(rotation);
    return out;
}
} // namespace
} // namespace kit

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    if (!std::isfinite(mass) || mass <= 0 || (massLocalPose != nullptr && !massLocalPose->isFinite()))
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: invalid mass");
        return false;
    }
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    // A reference into the actor, so the assignment below also refreshes what the next call
    // compares with.
    ActorImpl::MassDistribution& known = impl.m_Impl.m_MassDistribution;
    // The stored result is reused only for the same inputs. This relies on m_ShapeVersion changing
    // whenever something the computation reads from the shapes changes. The centre is compared
    // only if the caller gave one, since otherwise it is a result and not an input.
    const bool same =
        known.valid && known.shapeVersion == impl.m_Impl.m_ShapeVersion &&
        known.includeNonSimShapes == includeNonSimShapes &&
        std::memcmp(&known.mass, &mass, sizeof mass) == 0 &&
        known.givenCentre == (massLocalPose != nullptr) &&
        (massLocalPose == nullptr || std::memcmp(&known.centre, massLocalPose, sizeof known.centre) == 0);
    if (!same)
        known = ComputeMassDistribution(impl.m_Impl, mass, massLocalPose, includeNonSimShapes);
    // Written even when the stored result is reused, as the body's own values may have changed
    // since. ApplyMass comes last, once mass, inertia and mass frame are all in place.
    impl.m_Impl.m_Mass = mass;
    impl.m_Impl.m_Inertia = known.principal;
    impl.setCMassLocalPose(PxTransform(known.centre, known.rotation));
    impl.ApplyMass();
    return true;
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass)
{
    return setMassAndUpdateInertia(body, mass, nullptr, false);
}

void PxRigidBodyExt::addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                                   PxForceMode::Enum mode, bool wakeup)
{
    if (!force.isFinite() || !pos.isFinite())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxRigidBodyExt::addForceAtPos: invalid vector");
        return;
    }
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    // The arm runs from the centre of mass and not from the actor's origin, in world axes. A force
    // of (0, 0, 10) at an arm of (1, 0, 0) adds a torque of (0, -10, 0).
    const btVector3 arm = ToBt(pos) - impl.Body()->getCenterOfMassPosition();
    body.addForce(force, mode, wakeup);
    body.addTorque(ToPx(arm.cross(ToBt(force))), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& pos,
                                             PxForceMode::Enum mode, bool wakeup)
{
    const btTransform pose = ToBt(body.getGlobalPose());
    // The force is only rotated, while the point takes the full pose. Both are in the actor's
    // frame and not in that of its centre of mass.
    addForceAtPos(body, ToPx(pose.getBasis() * ToBt(force)), ToPx(pose * ToBt(pos)), mode, wakeup);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidDynamic& body, const PxVec3& pos)
{
    const RigidDynamicImpl& impl = static_cast<const RigidDynamicImpl&>(body);
    const btRigidBody* b = impl.Body();
    // The spin adds to the linear velocity in proportion to the distance from the centre of mass:
    // turning at (0, 0, 2), a point at (1, 0, 0) from it moves by (0, 2, 0) more.
    return ToPx(b->getLinearVelocity() +
                b->getAngularVelocity().cross(ToBt(pos) - b->getCenterOfMassPosition()));
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic& body, PxReal density)
{
    RigidDynamicImpl& impl = static_cast<RigidDynamicImpl&>(body);
    btVector3 lo, hi;
    // Must come before m_Compound is read, as the pointer is used below without a check.
    impl.m_Impl.EnsureCompound();
    btCompoundShape* compound = impl.m_Impl.m_Compound;
    // A body without shapes has no size to derive a mass from and gets a mass of 1.
    if (compound->getNumChildShapes() == 0)
        return setMassAndUpdateInertia(body, 1);
    compound->getAabb(btTransform::getIdentity(), lo, hi);
    // The mass comes from the box around all shapes in the actor's axes, gaps included, and not
    // from the sum of their volumes.
    btVector3 size = hi - lo;
    // The floor keeps the mass above 0, which setMassAndUpdateInertia would otherwise refuse, for
    // example with a density of 0.
    return setMassAndUpdateInertia(body, std::max(1e-6f, density * size.x() * size.y() * size.z()));
}
} // namespace physx
