/*
 * Answers ray, sphere and capsule queries against the PhysX scene, for single calls and for
 * batches of swept spheres. A single query checks its input, builds a CastFilter, lets the scene
 * run and turns the PhysX hits into RaycastHit values or Collider pointers taken from the shapes'
 * userData. RaycastAll and OverlapSphere return lists held in the manager's buffers, so the next
 * call of the same method overwrites them. The two batch methods share one mutex, gather the
 * nearby shapes once for the whole batch, and then sweep each sphere against those shapes directly
 * instead of asking the scene per sphere.
 */
#include "engine/physics/PhysicsQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/objects/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SweptSegmentPrefilter.h"

using namespace physx;

namespace
{
constexpr PxHitFlags kRayHitFlags =
    PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
// The two filter flags make PhysX call CastFilter. Without ePREFILTER layers and triggers would be
// ignored; without ePOSTFILTER a cast would also report hits at distance 0.
constexpr PxQueryFlags kCastQueryFlags =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
constexpr float kMaxSphereRadius = 9.2233715e18f;

PxVec3 Kit(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

Vector3f Engine(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Fills the fields that rays and sweeps have in common. The uv is not among them, since
// PxLocationHit carries none: the ray queries copy it from their own hit afterwards.
RaycastHit ConvertHit(const PxLocationHit& hit)
{
    RaycastHit out;
    out.point = Engine(hit.position);
    out.normal = Engine(hit.normal);
    out.distance = hit.distance;
    // Only triangle meshes name a face: the source mesh's triangle through the cooked remap.
    out.faceIndex = 0xFFFFFFFFu;
    PxTriangleMeshGeometry mesh;
    // The range test also keeps out the 0xFFFFFFFF that stands for no face, which would read far
    // past the remap. Cooking may reorder triangles, so with a remap whose entry 5 is 12, a hit on
    // cooked face 5 is reported as face 12. Without a remap the index is passed on as it is.
    if (hit.shape != nullptr && hit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr &&
        hit.faceIndex < mesh.triangleMesh->getNbTriangles())
    {
        const PxU32* remap = mesh.triangleMesh->getTrianglesRemap();
        out.faceIndex = remap != nullptr ? remap[hit.faceIndex] : hit.faceIndex;
    }
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    return out;
}

// Maximum distance: +infinity becomes the largest float; NaN answers false (no query).
bool CastDistance(float maxDistance, float& distance)
{
    if (std::isnan(maxDistance))
        return false;
    distance = std::isinf(maxDistance) && maxDistance > 0 ? FLT_MAX : maxDistance;
    return true;
}

// NaN answers false and the query is not run. A radius above kMaxSphereRadius, +infinity included,
// is cut down to it, so an endless sphere still reaches PhysX as a finite one.
bool SphereRadius(float radius, float& out)
{
    if (std::isnan(radius))
        return false;
    out = std::min(radius, kMaxSphereRadius);
    return true;
}

// Collects the touches of a ray without a limit on their number. PhysX hands them over whenever
// the fixed buffer is full and once more for the remainder, and each batch is appended to the
// result list. The order is the one PhysX reports, not sorted by distance.
struct RaycastCollector : PxRaycastCallback
{
    RaycastCollector(PxRaycastHit* buffer, std::vector<RaycastHit>& results)
        : PxRaycastCallback(buffer, PhysicsQueryBuffers::kBatch), out(results)
    {
    }
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        out.reserve(out.size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit = ConvertHit(buffer[i]);
            hit.uv[0] = buffer[i].u;
            hit.uv[1] = buffer[i].v;
            out.push_back(hit);
        }
        // True lets the query go on. False would end it after the first full buffer and lose the
        // remaining hits.
        return true;
    }
    std::vector<RaycastHit>& out;
};

// Works like RaycastCollector, but keeps just the collider of each touched shape, as an overlap
// has no point, normal or distance.
struct OverlapCollector : PxOverlapCallback
{
    OverlapCollector(PxOverlapHit* buffer, std::vector<Collider*>& results)
        : PxOverlapCallback(buffer, PhysicsQueryBuffers::kBatch), out(results)
    {
    }
    bool processTouches(const PxOverlapHit* buffer, PxU32 count) override
    {
        out.reserve(out.size() + count);
        for (PxU32 i = 0; i < count; ++i)
            out.push_back(static_cast<Collider*>(buffer[i].shape->userData));
        return true;
    }
    std::vector<Collider*>& out;
};

// The broad phase of the batched casts: records every accepted shape and keeps no hit itself.
// The broad phase of a batched sphere cast: accepted shapes in two lists of the caller's capacity, height
// fields (terrain) apart from the others, so that terrain is never crowded out (MergeInto).
class CollectBroadphaseTerrain : public CastFilter
{
public:
    // The other shapes go straight into the caller's vector, the height fields into a private one.
    // Each list stops growing at the capacity on its own, so a crowd of small colliders cannot use
    // up the places of the terrain.
    CollectBroadphaseTerrain(uint32_t layerMask, int32_t triggerMode, std::vector<PxOverlapHit>& candidates,
                             size_t capacity)
        : CastFilter(PxQueryHitType::eTOUCH, layerMask, triggerMode), m_Others(candidates),
          m_Capacity(capacity)
    {
        m_HeightFields.reserve(capacity);
    }
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags&) override
    {
        if (!Accepts(shape, actor))
            return PxQueryHitType::eNONE;
        std::vector<PxOverlapHit>& list =
            shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD ? m_HeightFields : m_Others;
        if (list.size() < m_Capacity)
        {
            PxOverlapHit candidate;
            candidate.actor = const_cast<PxRigidActor*>(actor);
            candidate.shape = const_cast<PxShape*>(shape);
            candidate.faceIndex = 0xFFFFFFFFu;
            list.push_back(candidate);
        }
        // Even an accepted shape answers eNONE. PhysX then makes no exact overlap test and stores
        // no hit, so the query costs little more than its walk over the bounding boxes; the
        // recorded lists are the result.
        return PxQueryHitType::eNONE;
    }
    // The candidate list: min(others + height fields, capacity) entries, the height fields written from the
    // last place downwards (the first recorded last) over the others past the capacity.
    void MergeInto(std::vector<PxOverlapHit>& candidates)
    {
        // Must be given the same vector as the constructor, because the others are already in it
        // and the total is read before the resize. With capacity 4, others A, B, C and height
        // fields T1, T2, the size is min(5, 4) = 4 and the list becomes A, B, T2, T1: C gives way
        // to the terrain.
        const size_t n = std::min(m_Others.size() + m_HeightFields.size(), m_Capacity);
        candidates.resize(n);
        const size_t fields = std::min(m_HeightFields.size(), m_Capacity);
        for (size_t k = 0; k < fields; ++k)
            candidates[n - 1 - k] = m_HeightFields[k];
    }

private:
    std::vector<PxOverlapHit>& m_Others;
    std::vector<PxOverlapHit> m_HeightFields;
    size_t m_Capacity;
};

using CandidateBounds = SweptCandidateBox;

// Puts the shape's local pose into the world: the local offset is turned by the actor's rotation
// before the actor's position is added. An actor at (10, 0, 0) turned by 180 degrees about y, with
// a shape at local (0, 0, 1), gives a shape at (10, 0, -1).
PxTransform ShapeWorldPose(const PxShape& shape, const PxRigidActor& actor)
{
    const PxTransform a = actor.getGlobalPose();
    const PxTransform l = shape.getLocalPose();
    const Quaternionf aq(a.q.x, a.q.y, a.q.z, a.q.w);
    const Quaternionf lq(l.q.x, l.q.y, l.q.z, l.q.w);
    const Vector3f p = Engine(a.p) + RotateVectorByQuat(aq, Engine(l.p));
    const Quaternionf q = aq * lq;
    return PxTransform(Kit(p), PxQuat(q.x, q.y, q.z, q.w));
}

CandidateBounds BoundsOf(const PxShape& shape, const PxRigidActor& actor)
{
    const PxBounds3 b =
        PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), ShapeWorldPose(shape, actor), 1.0f);
    CandidateBounds out;
    out.center = (Engine(b.maximum) + Engine(b.minimum)) * 0.5f;
    // The 1.0f above asks PhysX not to scale the bounds. This small fixed margin takes its place
    // and gives even a flat shape a box with some thickness on every axis.
    out.extents = (Engine(b.maximum) - Engine(b.minimum)) * 0.5f + Vector3f(1e-5f, 1e-5f, 1e-5f);
    return out;
}

bool Overlaps(const Vector3f& c0, const Vector3f& e0, const CandidateBounds& b)
{
    // Boxes that merely touch count as overlapping: centres 0 and 3 with extents 1 and 2 give 3 <=
    // 3. A NaN makes the comparison false, so it never overlaps.
    return std::fabs(c0.x - b.center.x) <= e0.x + b.extents.x &&
           std::fabs(c0.y - b.center.y) <= e0.y + b.extents.y &&
           std::fabs(c0.z - b.center.z) <= e0.z + b.extents.z;
}

// Finds one box around all the sweeps, grown on every side by the largest radius. A single query
// from (0, 0, 0) to (4, 0, 0) with radius 0.5 gives centre (2, 0, 0) and extents of about (2.5,
// 0.5, 0.5). An empty batch answers false, and so does a box that is not finite, for example after
// an infinite coordinate; the callers then leave the whole batch alone.
template <class Query>
bool BatchBounds(const Query* queries, size_t count, Vector3f& center, Vector3f& extents)
{
    if (count == 0)
        return false;
    Vector3f lo = queries[0].from, hi = queries[0].from;
    float r = 0;
    for (size_t i = 0; i < count; ++i)
        for (const Vector3f& p : {queries[i].from, queries[i].to})
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            r = std::max(r, queries[i].radius);
        }
    const Vector3f grow(r + 1e-5f, r + 1e-5f, r + 1e-5f);
    lo = lo - grow;
    hi = hi + grow;
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
    return IsFinite(center) && IsFinite(extents);
}

// The axis-aligned box around a sphere moving along the segment. From (0, 0, 0) to (2, 0, 0) with
// radius 0.5 it has centre (1, 0, 0) and extents (1.5, 0.5, 0.5).
void SweptBox(const Vector3f& from, const Vector3f& to, float radius, Vector3f& center, Vector3f& extents)
{
    center = (from + to) * 0.5f;
    const Vector3f d = to - from;
    extents =
        Vector3f(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)) * 0.5f + Vector3f(radius, radius, radius);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Filter

CastFilter::CastFilter(PxQueryHitType::Enum type, uint32_t mask, int32_t triggerMode)
    : hitType(type), layerMask(mask)
{
    // Mode 1 leaves triggers out and mode 2 takes them in, whatever the manager says. Any other
    // value follows the manager's setting, or takes triggers in when there is no manager.
    if (triggerMode == 1)
        hitTriggers = false;
    else if (triggerMode == 2)
        hitTriggers = true;
    else
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        hitTriggers = manager == nullptr || manager->m_QueriesHitTriggers;
    }
}

bool CastFilter::Accepts(const PxShape* shape, const PxRigidActor* actor) const
{
    if (actor == ignoredActor)
        return false;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !hitTriggers)
        return false;
    // Actors without userData have no Rigidbody to ask and go on to the layer test.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData))
        if (!body->GetDetectCollisions())
            return false;
    // The layer is the low byte of word0. The remainder keeps the shift below 32, as a wider shift
    // of a 32-bit value is undefined. With word0 = 0x0105 the layer is 5 and its bit 0x20, so a
    // mask of 0x21 accepts the shape.
    const uint32_t layer = shape->getQueryFilterData().word0 & 0xFF;
    return (layerMask & (1u << (layer % 32))) != 0;
}

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData&, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags&)
{
    // The hit type given to the constructor decides what the query yields: eBLOCK leaves the
    // nearest hit alone, eTOUCH lets every accepted shape be reported.
    return Accepts(shape, actor) ? hitType : PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // PhysX reports a cast that starts inside a shape at distance 0, so such hits are dropped
    // here. The cast to PxLocationHit holds for rays and sweeps only, which is why the overlap
    // queries must not ask for the post filter.
    return static_cast<const PxLocationHit&>(hit).distance > 0 ? hitType : PxQueryHitType::eNONE;
}

// ---------------------------------------------------------------------------------------------
// Manager queries

bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerMode,
                             float maxDistance)
{
    PxScene* scene = GetPxScene();
    float distance;
    // CastDistance comes last and sets distance only when it answers true, so the value is never
    // used unset.
    if (scene == nullptr || !IsFinite(ray.origin) || !IsFinite(ray.direction) ||
        !CastDistance(maxDistance, distance))
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerMode);
    PxRaycastBuffer buffer;
    scene->raycast(Kit(ray.origin), Kit(ray.direction), distance, buffer, kRayHitFlags,
                   PxQueryFilterData(PxFilterData(), kCastQueryFlags), &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    hit = ConvertHit(buffer.block);
    hit.uv[0] = buffer.block.u;
    hit.uv[1] = buffer.block.v;
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance,
                                                          uint32_t layerMask, int32_t triggerMode)
{
    // The list is cleared before the input is checked, so a refused query returns an empty list
    // and not the hits of the call before.
    PhysicsQueryBuffers& buffers = *m_QueryBuffers;
    buffers.raycastResults.clear();
    PxScene* scene = GetPxScene();
    float distance;
    if (scene == nullptr || !IsFinite(ray.origin) || !IsFinite(ray.direction) ||
        !CastDistance(maxDistance, distance))
        return buffers.raycastResults;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerMode);
    RaycastCollector collector(buffers.raycastTouches, buffers.raycastResults);
    scene->raycast(Kit(ray.origin), Kit(ray.direction), distance, collector, kRayHitFlags,
                   PxQueryFilterData(PxFilterData(), kCastQueryFlags), &filter);
    return buffers.raycastResults;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, uint32_t layerMask,
                                                            int32_t triggerMode, float radius)
{
    PhysicsQueryBuffers& buffers = *m_QueryBuffers;
    buffers.overlapResults.clear();
    PxScene* scene = GetPxScene();
    float r;
    if (scene == nullptr || !IsFinite(centre) || !SphereRadius(radius, r))
        return buffers.overlapResults;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerMode);
    OverlapCollector collector(buffers.overlapTouches, buffers.overlapResults);
    // No ePOSTFILTER here: an overlap hit has no distance for postFilter to read.
    scene->overlap(PxSphereGeometry(r), PxTransform(Kit(centre)), collector,
                   PxQueryFilterData(PxFilterData(),
                                     PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
                   &filter);
    return buffers.overlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, uint32_t layerMask, int32_t triggerMode,
                                 float radius)
{
    PxScene* scene = GetPxScene();
    float r;
    if (scene == nullptr || !IsFinite(centre) || !SphereRadius(radius, r))
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerMode);
    PxOverlapBuffer buffer;
    // Only a yes or no is wanted, so eANY_HIT lets PhysX stop at the first accepted shape instead
    // of looking for more.
    scene->overlap(PxSphereGeometry(r), PxTransform(Kit(centre)), buffer,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                         PxQueryFlag::ePREFILTER | PxQueryFlag::eANY_HIT |
                                                         PxQueryFlag::eNO_BLOCK),
                   &filter);
    return buffer.hasAnyHits();
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& direction,
                                 RaycastHit& hit, uint32_t layerMask, int32_t triggerMode, float radius,
                                 float maxDistance)
{
    PxScene* scene = GetPxScene();
    if (scene == nullptr || !IsFinite(point1) || !IsFinite(point2) || !IsFinite(direction) ||
        !std::isfinite(radius) || std::isnan(maxDistance))
        return false;
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    // PhysX wants half the distance between the two end points, not counting the round caps.
    // Points 2 apart give a half height of 1, with the radius coming on top.
    const PxCapsuleGeometry capsule(radius, length * 0.5f);
    const Vector3f centre = (point1 + point2) * 0.5f;
    // A PhysX capsule lies along its own x axis, so a rotation from x to point2 - point1 is
    // needed. This starting value is a half turn about z, which takes x to -x; it stays in use
    // when the axis points almost exactly that way, where the general formula has nearly nothing
    // left to normalise.
    PxQuat rotation(0, 0, 1, 0);
    const float w = length + d.x;
    if (w >= 1e-4f)
    {
        // The vector part is the cross product of x and d, the scalar part the length of d plus
        // their dot product; normalising gives the shortest turn. For d = (0, 2, 0) that is (0, 0,
        // 2, 2), normalised about (0, 0, 0.707, 0.707): a quarter turn about z, which takes x to
        // y.
        Quaternionf q(0, -d.z, d.y, w);
        const float m = Magnitude(q);
        if (m > 0)
            q = q / m;
        rotation = PxQuat(q.x, q.y, q.z, q.w);
    }
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerMode);
    PxSweepBuffer buffer;
    scene->sweep(capsule, PxTransform(Kit(centre), rotation), Kit(direction), maxDistance, buffer,
                 PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV,
                 PxQueryFilterData(PxFilterData(), kCastQueryFlags), &filter, nullptr, 0);
    if (!buffer.hasBlock)
        return false;
    hit = ConvertHit(buffer.block);
    if (!(buffer.block.distance > 0))
        hit.point = Vector3f(0, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Raycaster

bool PhysXRaycast::Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerMode, RaycastHit& hit,
                           float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, hit, layerMask, triggerMode, maxDistance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerMode,
                              std::vector<RaycastHit>& hits, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    // The reference points into the manager's buffer, so the hits are copied out. They are added
    // behind whatever the caller's vector already holds; it is not cleared.
    const std::vector<RaycastHit>& found = manager->RaycastAll(ray, maxDistance, layerMask, triggerMode);
    hits.reserve(hits.size() + found.size());
    hits.insert(hits.end(), found.begin(), found.end());
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider that belongs to a body answers with the body's game object, so all the parts of a
    // compound body count as one object.
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

namespace
{
// The batch queries run on job workers side by side (the particle collision and trigger jobs), and each
// builds its contacts in the world's shared dispatcher: the world answers one batch at a time.
Mutex& BatchQueryMutex()
{
    static Mutex mutex;
    return mutex;
}
// Whether the sphere at the start of a sweep overlaps the geometry (the depth of the overlap is above 0).
bool StartsInside(const Vector3f& dir, float len, const PxSphereGeometry& sphere, const PxTransform& start,
                  const PxGeometryHolder& geometry, const PxTransform& pose)
{
    // With eMTD PhysX reports an overlap at the start as a negative distance, the depth. That
    // tells a real overlap from a start that is merely very near, which a plain sweep gives as 0
    // as well.
    PxSweepHit depth;
    return PxGeometryQuery::sweep(Kit(dir), len, sphere, start, geometry.any(), pose, depth,
                                  PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD, 0) &&
           depth.distance < 0;
}
} // namespace

int32_t PhysXRaycast::BatchSphereCast(const SphereCastQuery* queries, size_t count, SphereCastHit* hits,
                                      uint32_t layerMask, bool includeDynamic, int32_t maxCandidates,
                                      int32_t triggerMode, bool allowInitialOverlap)
{
    // Held until the method returns. BatchSphereTouch takes the same mutex, so the two kinds of
    // batch also exclude each other.
    ScopedMutexLock lock(BatchQueryMutex());
    PxScene* scene = GetPxScene();
    Vector3f batchCenter, batchExtents;
    // An empty batch has no bounds: nothing is asked and nothing written.
    if (maxCandidates <= 0 || scene == nullptr || queries == nullptr || hits == nullptr ||
        !BatchBounds(queries, count, batchCenter, batchExtents))
        return 0;
    std::vector<PxOverlapHit> candidates;
    candidates.reserve(static_cast<size_t>(maxCandidates));
    CollectBroadphaseTerrain filter(layerMask, triggerMode, candidates, static_cast<size_t>(maxCandidates));
    PxOverlapBuffer none;
    const PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER |
                               (includeDynamic ? static_cast<PxQueryFlags>(PxQueryFlag::eDYNAMIC) : 0u);
    // The buffer stays empty on purpose: the filter records the shapes near the batch box while
    // PhysX walks the scene.
    scene->overlap(PxBoxGeometry(Kit(batchExtents)), PxTransform(Kit(batchCenter)), none,
                   PxQueryFilterData(PxFilterData(), flags), &filter);
    filter.MergeInto(candidates);
    const size_t n = candidates.size();
    if (n == 0)
        return 0;
    // Bounds, geometry and pose are fetched once per candidate and share its index. The sweeps
    // below then read them again and again without going back to the shape or the actor.
    std::vector<CandidateBounds> bounds(n);
    std::vector<PxGeometryHolder> geometries(n);
    std::vector<PxTransform> poses(n);
    for (size_t i = 0; i < n; ++i)
    {
        bounds[i] = BoundsOf(*candidates[i].shape, *candidates[i].actor);
        geometries[i] = candidates[i].shape->getGeometry();
        poses[i] = ShapeWorldPose(*candidates[i].shape, *candidates[i].actor);
    }
    // A start inside a candidate only counts with allowInitialOverlap; without it such a hit is dropped
    // whatever its depth, so the depth (the kit's costly part) is asked for only with it.
    const PxHitFlags hitFlags = allowInitialOverlap
                                    ? (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD)
                                    : (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    // Hits above this distance pass at once. With allowInitialOverlap depths come as negative
    // distances, so a start 0.3 deep (-0.3) is kept, while one 1 deep or more is dropped. Without
    // it a distance of 0 is not settled here and goes on to StartsInside.
    const float minDistance = allowInitialOverlap ? -1.0f : 0.0f;
    // The candidate boxes as corners, for the per-particle tests.
    std::vector<float> boxes(n * 6);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
        {
            // Six floats per candidate: the lower corner, then the upper one. A centre of 2 with
            // an extent of 1 is stored as 1 and 3.
            boxes[i * 6 + k] = bounds[i].center[k] - bounds[i].extents[k];
            boxes[i * 6 + 3 + k] = bounds[i].center[k] + bounds[i].extents[k];
        }
    // A coarse grid over the batch box lists the candidates of each cell, so a particle tests only the
    // few candidates around it.
    constexpr int kCells = 8;
    const Vector3f gridMin = batchCenter - batchExtents;
    Vector3f cellScale;
    // Cells per unit of length. An axis with extent 4 is 8 long and gets a scale of 1; an axis
    // without thickness gets 0, which avoids a division by zero and puts everything in cell 0.
    for (int k = 0; k < 3; ++k)
        cellScale[k] = batchExtents[k] > 0 ? kCells / (2 * batchExtents[k]) : 0.0f;
    auto cellOf = [&](float v, int k)
    {
        const float f = (v - gridMin[k]) * cellScale[k];
        // Positions outside the batch box fall into the edge cells, so a candidate that sticks out
        // is still listed and the index stays within 0 to 7. With a scale of 1, a point 2.5 past
        // gridMin is in cell 2.
        return f <= 0 ? 0 : (f >= kCells - 1 ? kCells - 1 : static_cast<int>(f));
    };
    // The candidates of cell c are cellItems from cellStart[c] up to, but not including,
    // cellStart[c + 1]. The one extra entry gives the last cell an end too.
    std::vector<uint32_t> cellStart(kCells * kCells * kCells + 1, 0);
    std::vector<uint32_t> cellItems;
    // A counting sort in two passes. The first counts the entries of each cell one place further
    // on, and the running sum turns counts into starts: 2, 0 and 3 entries give 0, 2, 2, 5. The
    // second writes the indices, moving a copy of the starts forward so that cellStart itself
    // stays intact. A candidate that spans several cells is listed in each of them.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<uint32_t> fill(pass == 1 ? cellStart : std::vector<uint32_t>());
        for (size_t i = 0; i < n; ++i)
        {
            const float* box = &boxes[i * 6];
            for (int x = cellOf(box[0], 0); x <= cellOf(box[3], 0); ++x)
                for (int y = cellOf(box[1], 1); y <= cellOf(box[4], 1); ++y)
                    for (int z = cellOf(box[2], 2); z <= cellOf(box[5], 2); ++z)
                    {
                        const int cell = (x * kCells + y) * kCells + z;
                        if (pass == 0)
                            ++cellStart[cell + 1];
                        else
                            cellItems[fill[cell]++] = static_cast<uint32_t>(i);
                    }
        }
        if (pass == 0)
        {
            for (size_t c = 1; c < cellStart.size(); ++c)
                cellStart[c] += cellStart[c - 1];
            cellItems.resize(cellStart.back());
        }
    }
    // Holds the stamp of the last query that looked at each candidate, which saves clearing the
    // array for every query.
    std::vector<uint32_t> seen(n, 0);
    std::vector<uint32_t> near;
    near.reserve(n);
    int32_t written = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const SphereCastQuery& q = queries[j];
        // A NaN in a later query gets past the min and max of BatchBounds, so each query is
        // checked again before it reaches the grid.
        if (!IsFinite(q.from) || !IsFinite(q.to) || !std::isfinite(q.radius))
            continue;
        const Vector3f d = q.to - q.from;
        const float len2 = SqrMagnitude(d);
        // The swept box (centre (from + to) / 2, extents |d| / 2 + radius) must touch some candidate;
        // the segment box, a little larger, picks the candidates to sweep against.
        Vector3f c, e;
        SweptBox(q.from, q.to, q.radius, c, e);
        const float lo[3] = {c.x - e.x, c.y - e.y, c.z - e.z};
        const float hi[3] = {c.x + e.x, c.y + e.y, c.z + e.z};
        const float grow = 1e-5f;
        bool any = false;
        near.clear();
        // Starts at 1 because seen starts at 0; a stamp of 0 would make the first query take every
        // candidate for already seen.
        const uint32_t stamp = static_cast<uint32_t>(j + 1);
        for (int x = cellOf(lo[0] - grow, 0); x <= cellOf(hi[0] + grow, 0); ++x)
            for (int y = cellOf(lo[1] - grow, 1); y <= cellOf(hi[1] + grow, 1); ++y)
                for (int z = cellOf(lo[2] - grow, 2); z <= cellOf(hi[2] + grow, 2); ++z)
                {
                    const int cell = (x * kCells + y) * kCells + z;
                    for (uint32_t at = cellStart[cell]; at < cellStart[cell + 1]; ++at)
                    {
                        const uint32_t i = cellItems[at];
                        if (seen[i] == stamp)
                            continue;
                        seen[i] = stamp;
                        const float* box = &boxes[i * 6];
                        // A shared cell only means the candidate is near, so its real box is
                        // tested as well.
                        if (lo[0] - grow > box[3] || hi[0] + grow < box[0] || lo[1] - grow > box[4] ||
                            hi[1] + grow < box[1] || lo[2] - grow > box[5] || hi[2] + grow < box[2])
                            continue;
                        near.push_back(i);
                        // The list uses the box grown by 1e-5, but the query goes on only if at
                        // least one candidate also touches the swept box without that margin.
                        if (!any)
                            any = Overlaps(c, e, bounds[i]);
                    }
                }
        // Candidates in the order the scene reported them, as without the grid.
        std::sort(near.begin(), near.end());
        // A sphere that moves a millionth of a unit or less is skipped; its direction could not be
        // worked out reliably by dividing by the length.
        if (!any || len2 <= 1e-12f)
            continue;
        const float len = std::sqrt(len2);
        const Vector3f dir = d / len;
        const Vector3f segCenter = q.from + dir * (len * 0.5f);
        const Vector3f half = dir * (len * 0.5f);
        const Vector3f segExtents = Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) +
                                    Vector3f(q.radius + 1e-5f, q.radius + 1e-5f, q.radius + 1e-5f);
        const PxSphereGeometry sphere(q.radius);
        const PxTransform start(Kit(q.from));
        bool found = false;
        float best = 0;
        PxSweepHit bestHit;
        Collider* bestCollider = nullptr;
        for (uint32_t i : near)
        {
            if (candidates[i].shape == nullptr || !Overlaps(segCenter, segExtents, bounds[i]))
                continue;
            Collider* collider = static_cast<Collider*>(candidates[i].shape->userData);
            // Triggers are dropped here whatever triggerMode let through the broad phase, so they
            // never become contacts.
            if (collider == nullptr || (collider->SupportsTrigger() && collider->GetIsTrigger()))
                continue;
            PxSweepHit hit;
            if (!PxGeometryQuery::sweep(Kit(dir), len, sphere, start, geometries[i].any(), poses[i], hit,
                                        hitFlags, 0))
                continue;
            // The kit's cast reports a start nearer than its tolerance (about a millimetre) at distance 0,
            // as it does a start inside. Only the second is an initial overlap: a particle resting on a
            // surface starts that near it at every step and would otherwise sink through.
            if (!(hit.distance > minDistance) && (allowInitialOverlap || StartsInside(dir, len, sphere, start,
                                                                                      geometries[i], poses[i])))
                continue;
            // The nearest hit is chosen by how far its contact point lies from the start, not by
            // the distance travelled. An equal distance keeps the earlier candidate, so the sorted
            // order above settles ties.
            const float d2 = SqrMagnitude(Engine(hit.position) - q.from);
            if (!found || d2 < best)
            {
                found = true;
                best = d2;
                bestHit = hit;
                bestCollider = collider;
            }
        }
        if (!found)
            continue;
        // Results are packed without gaps and index names the query each belongs to. A query
        // writes at most one, so hits needs room for up to count entries.
        SphereCastHit& out = hits[written++];
        out.index = static_cast<uint32_t>(j);
        out.colliderId = bestCollider->GetInstanceID();
        Rigidbody* body = bestCollider->GetRigidbody();
        // The owner is the body when there is one, otherwise the collider itself, so ownerId
        // equals colliderId for colliders without a body.
        out.ownerId = body != nullptr ? body->GetInstanceID() : bestCollider->GetInstanceID();
        if (bestHit.distance > 0)
        {
            out.point = Engine(bestHit.position);
            out.normal = Engine(bestHit.normal);
        }
        else
        {
            // A start on or inside the collider: the normal points from the contact (the sphere's deepest
            // point) to the start, and the point is where the sphere's surface rests once moved out by the
            // depth. The contact plane is the collider's surface: one through the sphere's deepest point
            // would hold a sunken particle at its depth, and handed on through the particle plane cache
            // to its neighbours it would let them sink to it, deeper at every cast.
            const Vector3f away = q.from - Engine(bestHit.position);
            const float m = Magnitude(away);
            // When start and contact all but coincide there is no direction to take, and up is
            // used instead of dividing by almost zero.
            out.normal = m > 1e-5f ? away / m : Vector3f(0, 1, 0);
            const float depth = std::max(-bestHit.distance, 0.0f);
            // Example with a floor at height 0, radius 0.5 and a start at height 0.2: the deepest
            // point is at -0.3, so the depth is 0.3 and the normal points up. The point is then
            // 0.2 - (0.5 - 0.3) = 0, on the floor.
            out.point = q.from - out.normal * (q.radius - depth);
        }
    }
    return written;
}

void PhysXRaycast::BatchSphereTouch(SphereTouchQuery* queries, size_t count, Collider* const* colliders,
                                    size_t colliderCount)
{
    ScopedMutexLock lock(BatchQueryMutex());
    Vector3f batchCenter, batchExtents;
    if (queries == nullptr || colliders == nullptr || !BatchBounds(queries, count, batchCenter, batchExtents))
        return;
    std::vector<const PxShape*> shapes;
    std::vector<CandidateBounds> bounds;
    shapes.reserve(colliderCount);
    bounds.reserve(colliderCount);
    for (size_t i = 0; i < colliderCount; ++i)
    {
        Collider* c = colliders[i];
        GameObject* go = c != nullptr ? c->GetGameObjectPtr() : nullptr;
        // A collider needs an active game object and a shape attached to an actor, since the world
        // pose is worked out from that actor.
        if (go == nullptr || !go->IsActiveInHierarchy() || c->GetShape() == nullptr ||
            c->GetShape()->getActor() == nullptr)
            continue;
        const CandidateBounds b = BoundsOf(*c->GetShape(), *c->GetShape()->getActor());
        // Shapes and bounds are pushed together and must keep the same index. Colliders outside
        // the batch box are left out here, once for all queries.
        if (std::fabs(b.center.x - batchCenter.x) < b.extents.x + batchExtents.x &&
            std::fabs(b.center.y - batchCenter.y) < b.extents.y + batchExtents.y &&
            std::fabs(b.center.z - batchCenter.z) < b.extents.z + batchExtents.z)
        {
            shapes.push_back(c->GetShape());
            bounds.push_back(b);
        }
    }
    for (size_t j = 0; j < count; ++j)
    {
        SphereTouchQuery& q = queries[j];
        // A query that is passed over here or by the box test below does not have its touched
        // field written in this loop, so the caller's earlier value matters.
        if (!IsFinite(q.from) || !IsFinite(q.to) || !std::isfinite(q.radius))
            continue;
        if (!SweptSegmentOverlapsAnyBox(q, bounds.data(), bounds.size()))
            continue;
        Vector3f c, e;
        SweptBox(q.from, q.to, q.radius, c, e);
        const Vector3f d = q.to - q.from;
        const float len2 = SqrMagnitude(d);
        // A sphere that hardly moves is still tested, unlike in BatchSphereCast: with length 0 the
        // sweep only asks about the start position, and the direction just has to be a unit
        // vector.
        Vector3f dir(0, 1, 0);
        float len = 0;
        if (len2 > 1e-12f)
        {
            len = std::sqrt(len2);
            dir = d / len;
        }
        bool touched = false;
        // Stops at the first shape touched, as the query wants a yes or no and not the nearest
        // contact.
        for (size_t i = 0; i < shapes.size() && !touched; ++i)
        {
            if (!Overlaps(c, e, bounds[i]))
                continue;
            PxSweepHit hit;
            // Hit flags of 0 ask for no point or normal, because only the return value is used. A
            // start that already overlaps counts as a touch.
            touched = PxGeometryQuery::sweep(Kit(dir), len, PxSphereGeometry(q.radius),
                                             PxTransform(Kit(q.from)), shapes[i]->getGeometry().any(),
                                             ShapeWorldPose(*shapes[i], *shapes[i]->getActor()), hit, 0, 0);
        }
        q.touched = touched;
    }
}
