// Cloth: fabrics with their tethers, and the cloth's step with its frame, motion and separation
// constraints and its collision with spheres and capsules.
#include "platform/physics3d/src/KitCloth.h"

namespace physx
{
namespace kit
{
namespace
{
// Tethers: from the fixed particles outwards along the edges (geodesic) or straight (not), each
// free particle takes the nearest fixed particle reached and the distance to it.
void BuildTethers(ClothFabricImpl& fabric, bool geodesic)
{
    const size_t n = fabric.m_Rest.size();
    fabric.m_Tethers.assign(n, ClothFabricImpl::Tether{0, 0});
    for (size_t i = 0; i < n; ++i)
        fabric.m_Tethers[i].anchor = static_cast<PxU32>(i);
    std::vector<PxU32> fixed;
    for (size_t i = 0; i < n; ++i)
        if (fabric.m_InvMasses[i] == 0)
            fixed.push_back(static_cast<PxU32>(i));
    if (fixed.empty())
        return;
    if (!geodesic)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (fabric.m_InvMasses[i] == 0)
                continue;
            PxReal best = std::numeric_limits<PxReal>::max();
            for (PxU32 f : fixed)
            {
                const PxReal d = fabric.m_Rest[i].distance(fabric.m_Rest[f]);
                if (d < best)
                {
                    best = d;
                    fabric.m_Tethers[i] = ClothFabricImpl::Tether{f, d};
                }
            }
        }
        return;
    }
    std::vector<std::vector<std::pair<PxU32, PxReal>>> around(n);
    for (const auto& [a, b] : fabric.m_Edges)
    {
        const PxReal d = fabric.m_Rest[a].distance(fabric.m_Rest[b]);
        around[a].emplace_back(b, d);
        around[b].emplace_back(a, d);
    }
    std::vector<PxReal> distance(n, std::numeric_limits<PxReal>::infinity());
    typedef std::pair<PxReal, PxU32> Entry;
    std::vector<Entry> heap;
    for (PxU32 f : fixed)
    {
        distance[f] = 0;
        heap.emplace_back(0.0f, f);
    }
    const auto later = [](const Entry& x, const Entry& y) { return x.first > y.first; };
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry at = heap.back();
        heap.pop_back();
        if (at.first > distance[at.second])
            continue;
        for (const auto& [next, length] : around[at.second])
        {
            const PxReal d = at.first + length;
            if (d < distance[next])
            {
                distance[next] = d;
                fabric.m_Tethers[next] = ClothFabricImpl::Tether{fabric.m_Tethers[at.second].anchor, d};
                heap.emplace_back(d, next);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
}
} // namespace

// The frame moves to its target: a particle keeps inertiaScale of its world position and velocity
// (1: it lags behind the frame as a free body would; 0: it moves with the frame).
void ClothImpl::MoveFrame()
{
    if (m_Target == m_Pose)
        return;
    const btTransform toTarget = m_Target.inverse() * m_Pose;
    const btMatrix3x3 turn = toTarget.getBasis();
    const btScalar k = m_InertiaScale;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        if (node.m_im <= 0)
            continue;
        node.m_x = node.m_x.lerp(toTarget * node.m_x, k);
        node.m_v = node.m_v.lerp(turn * node.m_v, k);
    }
    m_Pose = m_Target;
}

void ClothImpl::ApplyTethers()
{
    if (m_Tether.stiffness <= 0)
        return;
    const btScalar stiffness = std::min(m_Tether.stiffness, 1.0f);
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        const ClothFabricImpl::Tether& tether = m_Fabric->m_Tethers[i];
        if (node.m_im <= 0 || tether.anchor == static_cast<PxU32>(i))
            continue;
        const btVector3 anchor = m_Body->m_nodes[static_cast<int>(tether.anchor)].m_x;
        const btVector3 d = node.m_x - anchor;
        const btScalar length = d.length(), limit = tether.length * m_Tether.stretchLimit;
        if (length > limit && length > 0)
            node.m_x -= d * ((length - limit) / length * stiffness);
    }
}

namespace
{
// Motion constraints keep each particle inside its sphere (radius 0 or less: at its centre);
// separation constraints keep it outside.
template <class Constraint> void KeepParticles(btSoftBody& body, const std::vector<Constraint>& spheres, bool inside)
{
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        btSoftBody::Node& node = body.m_nodes[static_cast<int>(i)];
        const btVector3 centre = ToBt(spheres[i].pos);
        const btScalar radius = spheres[i].radius;
        const btVector3 d = node.m_x - centre;
        const btScalar length2 = d.length2();
        if (inside && radius <= 0)
            node.m_x = centre;
        else if (radius > 0 && length2 > 0 && (inside ? length2 > radius * radius : length2 < radius * radius))
            node.m_x = centre + d * (radius / std::sqrt(length2));
    }
}
} // namespace

void ClothImpl::ApplyMotionConstraints()
{
    KeepParticles(*m_Body, m_Motion, true);
}

void ClothImpl::ApplySeparationConstraints()
{
    KeepParticles(*m_Body, m_Separation, false);
}

// The nearest point outside every collision sphere and capsule, taken one shape after the other;
// normal: the direction of the last push.
btVector3 ClothImpl::OutsideShapes(btVector3 x, btVector3& normal) const
{
    const auto pushOut = [&x, &normal](const btVector3& centre, btScalar radius)
    {
        const btVector3 d = x - centre;
        const btScalar length2 = d.length2();
        if (radius <= 0 || length2 >= radius * radius)
            return;
        normal = length2 > 0 ? d / std::sqrt(length2) : btVector3(0, 1, 0);
        x = centre + normal * radius;
    };
    for (const PxClothCollisionSphere& s : m_Spheres)
        pushOut(ToBt(s.pos), s.radius);
    for (const auto& [a, b] : m_Capsules)
    {
        const btVector3 p0 = ToBt(m_Spheres[a].pos), p1 = ToBt(m_Spheres[b].pos);
        const btVector3 axis = p1 - p0;
        const btScalar length2 = axis.length2();
        const btScalar t = length2 > 0 ? std::clamp((x - p0).dot(axis) / length2, 0.0f, 1.0f) : 0.0f;
        pushOut(p0 + axis * t, m_Spheres[a].radius + (m_Spheres[b].radius - m_Spheres[a].radius) * t);
    }
    return x;
}

// Swept contact: a particle that moved from outside a sphere into or through it in this step stops
// where its path first entered the sphere (capsules are tested at the end position only).
btVector3 ClothImpl::FirstSphereEntry(const btVector3& from, const btVector3& to) const
{
    const btVector3 d = to - from;
    const btScalar a = d.length2();
    if (a <= 0)
        return to;
    btScalar first = 1;
    for (const PxClothCollisionSphere& s : m_Spheres)
    {
        const btVector3 f = from - ToBt(s.pos);
        const btScalar c = f.length2() - s.radius * s.radius;
        const btScalar b = f.dot(d);
        const btScalar disc = b * b - a * c;
        if (s.radius <= 0 || c <= 0 || b >= 0 || disc < 0) // starts inside, moves away, or misses
            continue;
        const btScalar t = (-b - std::sqrt(disc)) / a;
        if (t >= 0 && t < first)
            first = t;
    }
    return from + d * first;
}

// Pushes every free particle out of the spheres and capsules; friction takes that share of the
// particle's motion along the surface in this step. With virtual particles, each weighted point of a
// triangle is pushed out too, its correction shared by the triangle's free particles by weight, so
// that a shape smaller than the triangles does not slip between their particles.
void ClothImpl::Collide()
{
    if (m_Spheres.empty())
        return;
    const bool swept = (m_ClothFlags & PxClothFlag::eSWEPT_CONTACT) != 0;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        if (node.m_im <= 0)
            continue;
        if (swept)
            node.m_x = FirstSphereEntry(node.m_q, node.m_x);
        btVector3 normal(0, 0, 0);
        const btVector3 outside = OutsideShapes(node.m_x, normal);
        if (outside == node.m_x)
            continue;
        node.m_x = outside;
        btVector3 moved = node.m_x - node.m_q;
        moved -= normal * moved.dot(normal);
        node.m_x -= moved * m_Friction;
    }
    const int nodes = m_Body->m_nodes.size();
    for (size_t v = 0; v + 3 < m_VirtualIndices.size(); v += 4)
    {
        const PxU32 w = m_VirtualIndices[v + 3];
        if (w >= m_VirtualWeights.size())
            continue;
        const btScalar weights[3] = {m_VirtualWeights[w].x, m_VirtualWeights[w].y, m_VirtualWeights[w].z};
        btSoftBody::Node* corners[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 index = m_VirtualIndices[v + k];
            valid &= index < static_cast<PxU32>(nodes);
            corners[k] = valid ? &m_Body->m_nodes[static_cast<int>(index)] : nullptr;
        }
        if (!valid)
            continue;
        btVector3 point(0, 0, 0);
        btScalar share = 0;
        for (int k = 0; k < 3; ++k)
        {
            point += corners[k]->m_x * weights[k];
            if (corners[k]->m_im > 0)
                share += weights[k] * weights[k];
        }
        btVector3 normal;
        const btVector3 correction = OutsideShapes(point, normal) - point;
        if (share <= 0 || correction.isZero())
            continue;
        for (int k = 0; k < 3; ++k)
            if (corners[k]->m_im > 0)
                corners[k]->m_x += correction * (weights[k] / share);
    }
}

void ClothImpl::Step(PxReal dt, const btVector3& gravity)
{
    MoveFrame();
    if (isSleeping() || m_Body->m_nodes.size() == 0)
        return;
    m_WorldInfo.m_gravity = (m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0
                                ? btVector3(0, 0, 0)
                                : m_Pose.getBasis().transpose() * gravity;
    m_Body->m_cfg.piterations = std::max(1, static_cast<int>(std::ceil(m_SolverFrequency * dt)));
    m_Body->predictMotion(dt);
    m_Body->solveConstraints();
    ApplyTethers();
    ApplyMotionConstraints();
    ApplySeparationConstraints();
    Collide();
    // The constraints above moved particles after the solver took their velocities: take them
    // again from the step's motion, damped as the solver damps them.
    const btScalar keep = (1 - m_Body->m_cfg.kDP) / dt;
    btScalar fastest2 = 0;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        node.m_v = node.m_im > 0 ? (node.m_x - node.m_q) * keep : btVector3(0, 0, 0);
        fastest2 = std::max(fastest2, node.m_v.length2());
    }
    m_Body->integrateMotion();
    m_LastDt = dt;
    if (m_SleepVelocity > 0 && fastest2 < m_SleepVelocity * m_SleepVelocity)
        m_StillSteps++;
    else
        m_StillSteps = 0;
}

void ClothImpl::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    delete this;
}

namespace
{
PxClothFabric* PxClothFabricCreateImpl(const PxClothMeshDesc& desc, bool useGeodesicTether)
{
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = sixteen ? 2 : 4;
    if (desc.points.data == nullptr || desc.points.count == 0 || desc.points.stride < sizeof(PxVec3) ||
        desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize ||
        (desc.invMasses.data != nullptr && desc.invMasses.stride < sizeof(PxReal)))
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: invalid cloth mesh descriptor");
        return nullptr;
    }
    ClothFabricImpl* fabric = new ClothFabricImpl();
    const PxU32 n = desc.points.count;
    fabric->m_Rest.resize(n);
    fabric->m_InvMasses.assign(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        PxVec3 p;
        std::memcpy(&p, static_cast<const char*>(desc.points.data) + size_t(i) * desc.points.stride, sizeof p);
        fabric->m_Rest[i] = ToBt(p);
        if (desc.invMasses.data != nullptr)
            std::memcpy(&fabric->m_InvMasses[i],
                        static_cast<const char*>(desc.invMasses.data) + size_t(i) * desc.invMasses.stride,
                        sizeof(PxReal));
    }
    std::vector<std::pair<PxU32, PxU32>> edges;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const char* at = static_cast<const char*>(desc.triangles.data) + size_t(t) * desc.triangles.stride;
        PxU32 index[3];
        for (int k = 0; k < 3; ++k)
        {
            if (sixteen)
            {
                uint16_t v;
                std::memcpy(&v, at + 2 * k, 2);
                index[k] = v;
            }
            else
                std::memcpy(&index[k], at + 4 * k, 4);
            if (index[k] >= n)
            {
                KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: triangle index out of range");
                delete fabric;
                return nullptr;
            }
        }
        fabric->m_Triangles.insert(fabric->m_Triangles.end(), index, index + 3);
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 a = index[k], b = index[(k + 1) % 3];
            if (a != b)
                edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // A link between two fixed particles has nothing to move.
    for (const auto& e : edges)
        if (fabric->m_InvMasses[e.first] > 0 || fabric->m_InvMasses[e.second] > 0)
            fabric->m_Edges.push_back(e);
    BuildTethers(*fabric, useGeodesicTether);
    s_LiveObjects++;
    return fabric;
}
} // namespace
} // namespace kit

PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3&, bool useGeodesicTether)
{
    return PxClothFabricCreateImpl(desc, useGeodesicTether);
}
} // namespace physx
