// Scene and geometry queries: raycasts, overlaps and sweeps with their filters and hit gathering, exact
// bounds of posed primitives, and the geometry sweep of two shapes.
#include "platform/physics3d/src/KitScene.h"

#include <memory>

namespace physx
{
namespace kit
{
namespace
{
// A Bullet shape of a geometry built in place, for the queries that need one only for the call.
struct TempShape
{
    // The bytes fit the largest of the three shapes, so a query needs no heap allocation for its
    // shape. The alignment of 16 is what Bullet's SIMD vectors need.
    alignas(16) unsigned char storage[std::max({sizeof(btBoxShape), sizeof(btSphereShape),
                                                sizeof(btCapsuleShapeX)})];
    // Stays null until Build succeeds, which is how the destructor knows whether there is an
    // object in the storage.
    btConvexShape* shape = nullptr;
    TempShape() = default;
    // A copy would point into the other object's storage, and both destructors would then destroy
    // the same shape.
    TempShape(const TempShape&) = delete;
    TempShape& operator=(const TempShape&) = delete;
    ~TempShape()
    {
        // Placement new has no matching delete, so the destructor is called by hand. It is
        // virtual, so the call through the base destroys the box, sphere or capsule that was
        // built.
        if (shape != nullptr)
            shape->~btConvexShape();
    }
    // Call it once per object: it constructs straight into the storage without destroying an
    // earlier shape. The result lives only as long as this TempShape. Null means a geometry it
    // cannot build or one with bad sizes, and the callers turn that into no hit.
    btConvexShape* Build(const PxGeometry& geometry)
    {
        switch (geometry.getType())
        {
        case PxGeometryType::eBOX:
        {
            const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
            // NaN passes the comparisons with 0, so the finite test has to catch it. Zero extents
            // are let through and handled by the margin below.
            if (!he.isFinite() || he.x < 0 || he.y < 0 || he.z < 0)
                return nullptr;
            btBoxShape* box = new (storage) btBoxShape(btVector3(he.x, he.y, he.z));
            // Bullet's box margin lies inside the half extents, so a margin larger than the
            // thinnest side would leave a core of negative size. With a margin of 0.04, a smallest
            // half extent of 0.01 lowers it to 0.01, and a flat box with 0 gets 1e-6.
            const float smallest = std::min(he.x, std::min(he.y, he.z));
            if (smallest < box->getMargin())
                box->setMargin(std::max(smallest, 1e-6f));
            shape = box;
            break;
        }
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
            if (!std::isfinite(r) || r < 0)
                return nullptr;
            shape = new (storage) btSphereShape(r);
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
            if (!std::isfinite(c.radius) || !std::isfinite(c.halfHeight) || c.radius < 0 || c.halfHeight < 0)
                return nullptr;
            // Bullet wants the full distance between the cap centres, where the geometry holds
            // half of it: a halfHeight of 0.5 becomes 1. The X variant matches the capsule axis
            // that AnalyticBounds and the geometry sweep use.
            shape = new (storage) btCapsuleShapeX(c.radius, 2 * c.halfHeight);
            break;
        }
        default:
            return nullptr;
        }
        return shape;
    }
};
} // namespace

// Exact bounds of a posed primitive: the rotated box, the sphere, the capsule's segment grown by
// its radius.
bool AnalyticBounds(const PxGeometry& geometry, const btTransform& pose, btVector3& centre,
                    btVector3& extents)
{
    const btMatrix3x3& r = pose.getBasis();
    centre = pose.getOrigin();
    switch (geometry.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        // With the absolute values of the rotation, each world extent is the sum of the box's
        // three half extents projected on that axis. A box of half extents 1 turned 45 degrees
        // about y reaches 0.707 + 0.707 = 1.414 on x and z, and stays 1 on y.
        const btMatrix3x3 a = r.absolute();
        extents = a * btVector3(he.x, he.y, he.z);
        return true;
    }
    case PxGeometryType::eSPHERE:
    {
        const PxReal radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        extents = btVector3(radius, radius, radius);
        return true;
    }
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
        // The capsule lies along its local x axis, so the first column of the rotation is the
        // segment's world direction. Only the segment turns with the pose; the radius is the same
        // in each direction.
        const btVector3 axis = r.getColumn(0).absolute() * c.halfHeight;
        extents = axis + btVector3(c.radius, c.radius, c.radius);
        return true;
    }
    case PxGeometryType::eHEIGHTFIELD:
    {
        const PxHeightFieldGeometry& g = static_cast<const PxHeightFieldGeometry&>(geometry);
        const HeightFieldImpl* field = static_cast<const HeightFieldImpl*>(g.heightField);
        // Without a field the code falls to the end of the function: zero extents at the pose's
        // origin and a false result.
        if (field == nullptr)
            break;
        // The field starts at its own corner, with rows along x and columns along z, and n samples
        // span n - 1 cells: 11 rows at a rowScale of 2 reach x = 20. The heights are stored as
        // unscaled samples, hence the factor heightScale.
        const btVector3 low(0, float(field->m_MinHeight) * g.heightScale, 0);
        const btVector3 high(float(field->m_Rows - 1) * g.rowScale, float(field->m_MaxHeight) * g.heightScale,
                             float(field->m_Columns - 1) * g.columnScale);
        // Unlike the primitives, a field is not centred on its pose, so the middle of its local
        // box has to go through the whole pose.
        centre = pose * ((low + high) * 0.5f);
        extents = r.absolute() * ((high - low) * 0.5f);
        return true;
    }
    default:
        break;
    }
    // A caller that ignores the result, as getWorldBounds does, gets a single point at the pose's
    // origin rather than uninitialised extents.
    extents = btVector3(0, 0, 0);
    return false;
}

namespace
{
// The shape a Bullet query result names: the trigger object's own shape, the compound child, or the
// object's one shape.
ShapeImpl* ShapeOfResult(const btCollisionObject* object, int childIndex)
{
    const ObjectLink* link = static_cast<const ObjectLink*>(object->getUserPointer());
    if (link == nullptr)
        return nullptr;
    // This comes before the collision shape is looked at, because a trigger object stands for
    // exactly one shape and needs no child index.
    if (link->trigger != nullptr)
        return link->trigger;
    const btCollisionShape* shape = object->getCollisionShape();
    // A shape of the kit names itself (a height field's shape is a compound of its own).
    if (shape->getUserPointer() != nullptr)
        return static_cast<ShapeImpl*>(shape->getUserPointer());
    if (shape->isCompound())
    {
        // A compound that names no shape itself holds the actor's shapes as children, and each
        // child carries its own shape in the user pointer.
        const btCompoundShape* c = static_cast<const btCompoundShape*>(shape);
        // The callbacks pass -1 when Bullet gave no local shape info. The null returned here is
        // then rejected by PreFilterShape.
        if (childIndex < 0 || childIndex >= c->getNumChildShapes())
            return nullptr;
        return static_cast<ShapeImpl*>(c->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<ShapeImpl*>(shape->getUserPointer());
}

// The two kinds are selected independently, so a query with neither eSTATIC nor eDYNAMIC set finds
// nothing.
bool ActorKindSelected(const ActorImpl* actor, PxQueryFlags flags)
{
    return (flags & (actor->m_Dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) != 0;
}

// Used by the needsCollision overrides to drop an object at the broadphase, before Bullet spends a
// narrow test on it. An object without a link belongs to no actor and is skipped.
bool ObjectKindSelected(const btCollisionObject* object, PxQueryFlags flags)
{
    const ObjectLink* link = static_cast<const ObjectLink*>(object->getUserPointer());
    return link != nullptr && ActorKindSelected(link->actor, flags);
}

// What the prefilter (or, without one, the default) makes of a candidate shape.
PxQueryHitType::Enum PreFilterShape(const ShapeImpl* shape, const PxQueryFilterData& filterData,
                                    PxQueryFilterCallback* filterCall, PxHitFlags& hitFlags)
{
    // Null is accepted so that callers can hand over the result of ShapeOfResult unchecked. The
    // shape must be tested here too, because the broadphase test only looked at the object's actor
    // and not at the shape's own query flag.
    if (shape == nullptr || !shape->IsQueryShape() || !ActorKindSelected(shape->m_Actor, filterData.flags))
        return PxQueryHitType::eNONE;
    // The filter may write to hitFlags. Each callback passes a fresh copy per candidate, so a
    // change made for one shape does not carry over to the next.
    if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePREFILTER) != 0)
        return filterCall->preFilter(filterData.data, shape, shape->m_Actor->m_Self, hitFlags);
    return PxQueryHitType::eBLOCK;
}

// Gathers accepted hits into the caller's callback: touches in batches, the closest block.
template <class HitType> struct HitGatherer
{
    // Held by reference, as is the filter data: both belong to the caller and must outlive the
    // query.
    PxHitCallback<HitType>& out;
    const PxQueryFilterData& filterData;
    PxQueryFilterCallback* filterCall;
    // Set when the caller refuses more touches or when eANY_HIT has its hit. From then on Add
    // keeps nothing, and the needsCollision overrides turn away the remaining objects.
    bool stopped = false;

    HitGatherer(PxHitCallback<HitType>& callback, const PxQueryFilterData& data,
                PxQueryFilterCallback* filter)
        : out(callback), filterData(data), filterCall(filter)
    {
        // The caller's callback may be reused from an earlier query. The entry points create the
        // gatherer before they check their input, so even a rejected query reports no hits rather
        // than old ones.
        out.hasBlock = false;
        out.nbTouches = 0;
    }
    // hitType from the prefilter; answers whether the hit was kept.
    bool Add(const HitType& hit, PxQueryHitType::Enum hitType, bool hasDistance)
    {
        // Bullet may still deliver results for the object it is working on after a stop, so the
        // flag is tested here as well as in the broadphase.
        if (stopped || hitType == PxQueryHitType::eNONE)
            return false;
        // The postfilter's verdict replaces the prefilter's. If it drops the hit, the false result
        // keeps the ray and sweep callbacks from shortening their path to it.
        if (filterCall != nullptr && (filterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            hitType = filterCall->postFilter(filterData.data, hit);
        if (hitType == PxQueryHitType::eNONE)
            return false;
        // This runs after the postfilter, so a block that the postfilter asks for is demoted as
        // well.
        if ((filterData.flags & PxQueryFlag::eNO_BLOCK) != 0 && hitType == PxQueryHitType::eBLOCK)
            hitType = PxQueryHitType::eTOUCH;
        // A touch goes to the buffer only if the caller supplied one. With maxNbTouches at 0 it
        // competes for the single block slot instead, by the same closest-hit rule.
        if (hitType == PxQueryHitType::eTOUCH && out.maxNbTouches > 0)
        {
            // The buffer is emptied just before it would overflow. With room for 4, the fifth
            // touch first hands over the four, resets the count and then lands in slot 0.
            if (out.nbTouches == out.maxNbTouches)
            {
                if (!out.processTouches(out.touches, out.nbTouches))
                {
                    // The caller wants no more: the hit in hand is dropped, and Finish will not
                    // pass on the same batch a second time.
                    stopped = true;
                    return false;
                }
                out.nbTouches = 0;
            }
            out.touches[out.nbTouches++] = hit;
        }
        else
        {
            // Overlaps pass hasDistance as false, so their first block stays. For rays and sweeps
            // a hit replaces the block only if it is strictly closer, so of two at equal distance
            // the first one stays.
            if (!out.hasBlock || (hasDistance && Distance(hit) < Distance(out.block)))
                out.block = hit;
            out.hasBlock = true;
        }
        if ((filterData.flags & PxQueryFlag::eANY_HIT) != 0)
            stopped = true;
        return true;
    }
    // Overlap hits have no distance, but the template's comparison must still compile for them.
    // Ray and sweep hits share the second overload through their common base.
    static PxReal Distance(const PxOverlapHit&) { return 0; }
    static PxReal Distance(const PxLocationHit& hit) { return hit.distance; }
    // Every return of the three scene queries goes through here, also those for rejected input, so
    // finalizeQuery runs exactly once per query and after the last batch of touches.
    bool Finish()
    {
        if (out.nbTouches > 0 && out.maxNbTouches > 0 && !stopped)
        {
            // Hands over the last, partly filled batch. The count is not reset here, so those
            // touches remain readable in the caller's callback afterwards.
            out.processTouches(out.touches, out.nbTouches);
        }
        out.finalizeQuery();
        return out.hasAnyHits();
    }
};

struct KitRayCallback : btCollisionWorld::RayResultCallback
{
    KitRayCallback(HitGatherer<PxRaycastHit>& g, const btVector3& f, const btVector3& d, PxReal len,
                   PxHitFlags flags)
        : gatherer(g), from(f), dir(d), length(len), hitFlags(flags)
    {
    }
    // Bullet asks this for each object whose bounds the ray meets, before the exact test. The kind
    // test runs before StartsInsideSphere, so that one sees only objects that have a link.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return !gatherer.stopped && ObjectKindSelected(object, gatherer.filterData.flags) &&
               !StartsInsideSphere(object);
    }
    // A ray never hits a sphere it starts in (it leaves through the surface from inside): a ray that
    // starts well inside a body's own sphere, as a wheel's probe from its hub does, skips the sphere's
    // iterative cast, which would find nothing.
    bool StartsInsideSphere(const btCollisionObject* object) const
    {
        const btCollisionShape* shape = object->getCollisionShape();
        // Only an object whose own shape is a sphere qualifies, since its centre is then the
        // object's origin. A sphere inside a compound takes the normal path.
        if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
            return false;
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        // 0.81 is 0.9 squared, so no root is needed. For a radius of 2 the skip applies to starts
        // less than 1.8 from the centre; a start nearer the surface is left to the exact cast,
        // where rounding could matter.
        return (from - object->getWorldTransform().getOrigin()).length2() < 0.81f * r * r;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // For a compound Bullet puts the child's index in m_triangleIndex. For a mesh hit directly
        // the same field holds the triangle, which is read again further down.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeImpl* shape = ShapeOfResult(r.m_collisionObject, child);
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        // Returning the fraction unchanged leaves the ray at its present length, so shapes behind
        // the rejected one are still found.
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        PxRaycastHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        hit.flags =
            hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV);
        // The fraction runs from 0 to 1 along the clamped ray: 0.2 of a length of 50 is a distance
        // of 10. The position below relies on dir having length 1.
        hit.distance = r.m_hitFraction * length;
        hit.position = ToPx(from + dir * hit.distance);
        // A mesh hit directly (not as a compound child) names its triangle.
        if (shape->m_Type == PxGeometryType::eTRIANGLEMESH &&
            !r.m_collisionObject->getCollisionShape()->isCompound() && r.m_localShapeInfo != nullptr)
            hit.faceIndex = static_cast<PxU32>(r.m_localShapeInfo->m_triangleIndex);
        // Bullet says through the flag which space the normal is in. A direction is only rotated;
        // the object's translation must not enter.
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A zero normal cannot be normalised without dividing by zero and is passed on as zero.
        if (n.length2() > 0)
            n.normalize();
        hit.normal = ToPx(n);
        // Once a block is kept and there is no touch buffer, nothing farther matters, so the ray
        // is cut to the hit and Bullet skips what lies behind. Add also answers true for a block
        // that is farther than the kept one, hence the minimum.
        if (gatherer.Add(hit, type, true) && gatherer.out.hasBlock && type == PxQueryHitType::eBLOCK &&
            gatherer.out.maxNbTouches == 0)
            m_closestHitFraction = btMin(m_closestHitFraction, r.m_hitFraction);
        // Bullet's own hasHit reads this member, so it is set as Bullet's stock callbacks set it.
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
    HitGatherer<PxRaycastHit>& gatherer;
    btVector3 from, dir;
    PxReal length;
    PxHitFlags hitFlags;
};

struct KitContactCallback : btCollisionWorld::ContactResultCallback
{
    // The query object is kept because Bullet may pass it as either side of a contact. The stamp
    // marks the shapes this query has already dealt with.
    KitContactCallback(HitGatherer<PxOverlapHit>& g, const btCollisionObject* q, uint64_t s)
        : gatherer(g), query(q), stamp(s)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !gatherer.stopped &&
               ObjectKindSelected(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  gatherer.filterData.flags);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override
    {
        // Bullet also reports pairs that are merely near each other, with a positive distance.
        // Only touching (0) or penetrating (negative) points count as an overlap.
        if (cp.getDistance() > 0)
            return 0;
        // The kit's shape: the wrapper's own, or for a triangle of a triangle mesh or a height field the
        // mesh's or the field's (its nearest parent with a shape; an actor's compound has none).
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        ShapeImpl* shape = static_cast<ShapeImpl*>(other->getCollisionShape()->getUserPointer());
        // Climbs until the first parent that names a shape and stops there, whether or not that
        // shape is accepted. For a plain child shape the loop does not run at all.
        for (const btCollisionObjectWrapper* up = other->m_parent; shape == nullptr && up != nullptr;
             up = up->m_parent)
            if (auto* owner = static_cast<ShapeImpl*>(up->getCollisionShape()->getUserPointer()))
            {
                if (owner->m_Type == PxGeometryType::eTRIANGLEMESH ||
                    owner->m_Type == PxGeometryType::eHEIGHTFIELD)
                    shape = owner;
                break;
            }
        // One pair can give several contact points, and a mesh several triangles. The stamp turns
        // them into one hit per shape: a box resting on a mesh with four contacts is reported
        // once.
        if (shape == nullptr || shape->m_QueryStamp == stamp)
            return 0;
        // Stamped before the filter runs, so a shape the filter rejects is not put to it again at
        // the next contact point.
        shape->m_QueryStamp = stamp;
        PxHitFlags flags = 0;
        // There is no early return for eNONE here, because Add drops such a hit itself.
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        PxOverlapHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        // An overlap has no distance to compare, so the first blocking shape found is the one that
        // stays.
        gatherer.Add(hit, type, false);
        return 0;
    }
    HitGatherer<PxOverlapHit>& gatherer;
    const btCollisionObject* query;
    uint64_t stamp;
};

struct KitSweepCallback : btCollisionWorld::ConvexResultCallback
{
    // The length is that of the whole sweep and turns Bullet's fractions back into distances.
    KitSweepCallback(HitGatherer<PxSweepHit>& g, PxReal len, PxHitFlags flags)
        : gatherer(g), length(len), hitFlags(flags)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return !gatherer.stopped &&
               ObjectKindSelected(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                  gatherer.filterData.flags);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        // Bullet uses the triangle index for a compound's child here too, and -1 stands for no
        // local info.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        ShapeImpl* shape = ShapeOfResult(r.m_hitCollisionObject, child);
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum type =
            PreFilterShape(shape, gatherer.filterData, gatherer.filterCall, flags);
        // The unchanged fraction lets the sweep go on past a rejected shape.
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        PxSweepHit hit;
        hit.actor = shape->m_Actor->m_Self;
        hit.shape = shape;
        hit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
        hit.distance = r.m_hitFraction * length;
        // Taken as a world position without a transform, whereas the normal below may first need
        // the object's rotation.
        hit.position = ToPx(r.m_hitPointLocal);
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0)
            n.normalize();
        hit.normal = ToPx(n);
        // The sweep is cut short under the same rule as the ray: only for a kept block and without
        // a touch buffer. The type tested is the prefilter's, since Add does not report what the
        // postfilter made of it.
        if (gatherer.Add(hit, type, true) && type == PxQueryHitType::eBLOCK && gatherer.out.maxNbTouches == 0)
            m_closestHitFraction = btMin(m_closestHitFraction, r.m_hitFraction);
        return m_closestHitFraction;
    }
    HitGatherer<PxSweepHit>& gatherer;
    PxReal length;
    PxHitFlags hitFlags;
};

// An infinite distance is allowed, because the scene queries cut it to a finite length afterwards;
// only NaN is refused here. Zero, negative and minus infinity are caught by the callers' own test
// for a distance above 0.
bool QueryInputsFinite(const PxVec3& a, const PxVec3& b, PxReal distance)
{
    return a.isFinite() && b.isFinite() && !std::isnan(distance);
}
} // namespace

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance,
                        PxRaycastCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                        PxQueryFilterCallback* filterCall) const
{
    FlushCompounds();
    HitGatherer<PxRaycastHit> gatherer(hitCall, filterData, filterCall);
    // Non-finite input would poison the broadphase's tree walk: no hit.
    if (!QueryInputsFinite(origin, unitDir, distance) || !(distance > 0))
        return gatherer.Finish();
    // Bullet's tree walk needs a finite end point: the longest ray stays within the float range.
    const PxReal length = std::min(distance, 1e18f);
    const btVector3 from = ToBt(origin);
    const btVector3 dir = ToBt(unitDir);
    // unitDir must have length 1, as nothing normalises it here. The end point, the fractions and
    // the reported distances all build on that.
    const btVector3 to = from + dir * length;
    KitRayCallback callback(gatherer, from, dir, length, hitFlags);
    m_World->rayTest(from, to, callback);
    return gatherer.Finish();
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    FlushCompounds();
    HitGatherer<PxOverlapHit> gatherer(hitCall, filterData, filterCall);
    if (!pose.isFinite())
        return gatherer.Finish();
    // Declared before the query object, so it is destroyed after it: the object points at this
    // shape until the contact test is over.
    TempShape temp;
    btConvexShape* shape = temp.Build(geometry);
    if (shape == nullptr)
        return gatherer.Finish();
    btCollisionObject query;
    query.setCollisionShape(shape);
    query.setWorldTransform(ToBt(pose));
    // A fresh stamp per call makes the marks left on shapes by earlier overlaps meaningless
    // without clearing them. The counter and the shapes' stamps are written although the method is
    // const, so overlaps on one scene share this state.
    KitContactCallback callback(gatherer, &query, ++m_QueryStamp);
    m_World->contactTest(&query, callback);
    return gatherer.Finish();
}

bool SceneImpl::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                      PxReal distance, PxSweepCallback& hitCall, PxHitFlags hitFlags,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*,
                      PxReal) const
{
    FlushCompounds();
    HitGatherer<PxSweepHit> gatherer(hitCall, filterData, filterCall);
    if (!pose.isFinite() || !QueryInputsFinite(pose.p, unitDir, distance) || !(distance > 0))
        return gatherer.Finish();
    TempShape temp;
    btConvexShape* shape = temp.Build(geometry);
    if (shape == nullptr)
        return gatherer.Finish();
    // The same limit as for rays. The square of 1e18 is 1e36, still below the float maximum of
    // about 3.4e38, so squared lengths along the path do not overflow.
    const PxReal length = std::min(distance, 1e18f);
    const btTransform from = ToBt(pose);
    // Copying the start pose keeps the rotation, so the shape only slides and does not turn on the
    // way.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(unitDir) * length);
    KitSweepCallback callback(gatherer, length, hitFlags);
    m_World->convexSweepTest(shape, from, to, callback, 0);
    return gatherer.Finish();
}
} // namespace kit

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose,
                                          float inflation)
{
    btVector3 centre, extents;
    // The result is not checked: a geometry with no known bounds gives zero extents, and so a
    // point at the pose's origin.
    AnalyticBounds(geometry, ToBt(pose), centre, extents);
    // The inflation is a factor about the centre and not a distance: 1 leaves the bounds as they
    // are, and 1.01 makes them one percent larger.
    extents *= inflation;
    PxBounds3 b;
    b.minimum = ToPx(centre - extents);
    b.maximum = ToPx(centre + extents);
    return b;
}
namespace kit
{
namespace
{
// A sphere swept against a sphere or a capsule is a ray against the segment of the second shape grown
// by both radii: closed-form, no GJK.
bool SweepSphereAgainstRoundSegment(const btVector3& centre, float r0, const btVector3& dir, float distance,
                                    const btVector3& a, const btVector3& b, float r1, PxHitFlags hitFlags,
                                    PxSweepHit& hit)
{
    // Moving the first sphere's radius over to the second shape leaves a point to be swept. Radii
    // of 0.5 and 1 become a ray against a shape of radius 1.5.
    const float r = r0 + r1;
    const btVector3 ab = b - a;
    const float length2 = ab.length2();
    // Projects the point on the segment's line and clamps it to the two ends. A sphere arrives
    // here with a equal to b, and the test for zero length keeps that case from dividing by zero.
    auto closestOnSegment = [&](const btVector3& p)
    {
        if (length2 <= 0)
            return a;
        const float s = btClamped((p - a).dot(ab) / length2, 0.0f, 1.0f);
        return a + ab * s;
    };
    const btVector3 nearStart = closestOnSegment(centre);
    const btVector3 away = centre - nearStart;
    const float gap2 = away.length2();
    // The shapes already overlap or just touch at the start, so the sweep ends here whatever its
    // direction.
    if (gap2 <= r * r)
    {
        const float gap = std::sqrt(gap2);
        // With the centre practically on the axis there is no direction out to measure, and the
        // way back against the motion is used.
        const btVector3 n = gap > 1e-6f ? away / gap : -dir;
        hit.flags = hitFlags;
        if ((hitFlags & PxHitFlag::eMTD) != 0)
        {
            // The sphere's deepest point: the way from it to the centre is the way out.
            hit.position = ToPx(centre - n * r0);
            hit.normal = ToPx(n);
            // The depth is reported as a negative distance: a joint radius of 1.5 and a gap of 1
            // give -0.5.
            hit.distance = -(r - gap);
        }
        else
        {
            // Without the depth the hit lies on the second shape's surface, with distance 0 and a
            // normal that opposes the motion.
            hit.position = ToPx(nearStart + n * r1);
            hit.normal = ToPx(-dir);
            hit.distance = 0;
        }
        return true;
    }
    // The largest float stands for no hit yet, and no finite distance can reach it in the final
    // test.
    float best = std::numeric_limits<float>::max();
    // Solves for the distance t at which the centre is r away from c, with dir of length 1. From 5
    // units straight in front and r = 1.5, bq is -5, cq is 22.75 and disc is 2.25, so t = 5 - 1.5
    // = 3.5.
    auto raySphere = [&](const btVector3& c)
    {
        const btVector3 m = centre - c;
        const float bq = m.dot(dir);
        const float cq = m.length2() - r * r;
        const float disc = bq * bq - cq;
        // Outside the sphere and moving away from it: both roots are negative.
        if (cq > 0 && bq > 0)
            return;
        if (disc < 0)
            return;
        // The smaller root is where the ray enters; the larger one is where it would leave.
        const float t = -bq - std::sqrt(disc);
        if (t >= 0 && t < best)
            best = t;
    };
    raySphere(a);
    // For a sphere the one test above is complete. A capsule also needs its other end and its
    // side.
    if (length2 > 0)
    {
        raySphere(b);
        const float length = std::sqrt(length2);
        const btVector3 u = ab / length;
        const btVector3 m = centre - a;
        // Removing the parts along the axis turns the capsule's side into a circle in the plane
        // across it. What is left of dir is shorter than 1 in general, so this quadratic keeps its
        // leading factor aq.
        const btVector3 dPerp = dir - u * dir.dot(u);
        const btVector3 mPerp = m - u * m.dot(u);
        const float aq = dPerp.length2();
        // Motion parallel to the axis cannot enter through the side, and dividing by aq would blow
        // up. The end spheres cover that case.
        if (aq > 1e-12f)
        {
            const float bq = mPerp.dot(dPerp);
            const float cq = mPerp.length2() - r * r;
            const float disc = bq * bq - aq * cq;
            if (disc >= 0)
            {
                const float t = (-bq - std::sqrt(disc)) / aq;
                // The quadratic describes an endless cylinder, so the hit counts only between the
                // two ends. Beyond them the end spheres are the true surface.
                const float along = (m + dir * t).dot(u);
                if (t >= 0 && along >= 0 && along <= length && t < best)
                    best = t;
            }
        }
    }
    if (!(best <= distance))
        return false;
    const btVector3 at = centre + dir * best;
    // At the moment of contact the normal points from the nearest axis point to the sphere's
    // centre. If both radii are 0 the two points can coincide, and the direction against the
    // motion takes over.
    const btVector3 onAxis = closestOnSegment(at);
    btVector3 n = at - onAxis;
    n = n.length2() > 0 ? n.normalized() : -dir;
    hit.flags = hitFlags;
    hit.distance = best;
    hit.normal = ToPx(n);
    // Going out from the axis by the second shape's radius alone gives the contact point on its
    // surface.
    hit.position = ToPx(onAxis + n * r1);
    return true;
}
} // namespace
} // namespace kit

namespace kit
{
namespace
{
// A convex shape swept against the triangles of a height field under its swept bounds: the earliest
// triangle hit. A start touching the field is a hit at distance 0 (no depth is measured against a field).
bool SweepAgainstHeightField(btConvexShape& moving, const btTransform& from, const btVector3& dir,
                             float distance, const PxHeightFieldGeometry& geometry, const btTransform& pose,
                             PxHitFlags hitFlags, PxSweepHit& hit)
{
    // The shape is built anew for this one call and owned here, so the terrain pointer taken from
    // it below must not outlive this function.
    std::unique_ptr<btCollisionShape> made(MakeHeightFieldShape(geometry));
    auto* compound = static_cast<btCompoundShape*>(made.get());
    // The code counts on a compound with the terrain as its one child. Anything else, including a
    // failed build, is reported as no hit.
    if (compound == nullptr || compound->getNumChildShapes() != 1)
        return false;
    auto* terrain = static_cast<btHeightfieldTerrainShape*>(compound->getChildShape(0));
    // Bullet centres a terrain shape on its own bounds, so the child's offset has to be included
    // to put the triangles where the field's pose says.
    const btTransform place = pose * compound->getChildTransform(0);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + dir * distance);
    // The swept bounds in the terrain's own space.
    btVector3 min0, max0, min1, max1;
    // The shape only slides, so the union of its bounds at the start and at the end covers the
    // whole path, and only triangles under that box are visited.
    moving.getAabb(place.inverse() * from, min0, max0);
    moving.getAabb(place.inverse() * to, min1, max1);
    min0.setMin(min1);
    max0.setMax(max1);
    struct Triangles : btTriangleCallback
    {
        btConvexShape* moving;
        btTransform from, to, place;
        // Fractions run from 0 to 1, so any value above 1 can mean that nothing was hit.
        float best = 2.0f;
        btVector3 point, normal;
        // The corners come in the terrain's own space, which is why the cast gets place as the
        // triangle's transform, the same at both ends since the field stands still.
        void processTriangle(btVector3* corners, int, int) override
        {
            btTriangleShape triangle(corners[0], corners[1], corners[2]);
            // A margin would thicken the surface and report hits too early.
            triangle.setMargin(0);
            btVoronoiSimplexSolver simplex;
            btGjkConvexCast cast(moving, &triangle, &simplex);
            btConvexCast::CastResult result;
            // The test is strict, so of two triangles hit at the same moment, such as neighbours
            // with a common edge, the first visited one stays.
            if (cast.calcTimeOfImpact(from, to, place, place, result) && result.m_fraction <= 1 &&
                result.m_fraction < best)
            {
                best = result.m_fraction;
                point = result.m_hitPoint;
                normal = result.m_normal;
            }
        }
    } triangles;
    triangles.moving = &moving;
    triangles.from = from;
    triangles.to = to;
    triangles.place = place;
    terrain->processAllTriangles(&triangles, min0, max0);
    if (triangles.best > 1)
        return false;
    btVector3 n = triangles.normal;
    if (n.length2() > 0)
        n.normalize();
    hit.flags = hitFlags;
    // A fraction of 0.25 over a distance of 8 is a hit at 2.
    hit.distance = triangles.best * distance;
    hit.position = ToPx(triangles.point);
    hit.normal = ToPx(n);
    return true;
}
} // namespace
} // namespace kit

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geometry0,
                            const PxTransform& pose0, const PxGeometry& geometry1, const PxTransform& pose1,
                            PxSweepHit& sweepHit, PxHitFlags hitFlags, PxReal)
{
    // The distance must be finite here, unlike in the scene's sweep, but 0 is allowed and asks
    // only about the start. On a false result sweepHit is left as the caller passed it.
    if (!unitDir.isFinite() || !pose0.isFinite() || !pose1.isFinite() || !std::isfinite(distance) ||
        distance < 0)
        return false;
    // This comes first because TempShape cannot build a height field. A field is accepted only as
    // the shape that stands still; as geometry0 it makes Build return null.
    if (geometry1.getType() == PxGeometryType::eHEIGHTFIELD)
    {
        TempShape moving;
        btConvexShape* a = moving.Build(geometry0);
        return a != nullptr &&
               SweepAgainstHeightField(*a, ToBt(pose0), ToBt(unitDir), distance,
                                       static_cast<const PxHeightFieldGeometry&>(geometry1), ToBt(pose1),
                                       hitFlags, sweepHit);
    }
    if (geometry0.getType() == PxGeometryType::eSPHERE &&
        (geometry1.getType() == PxGeometryType::eSPHERE || geometry1.getType() == PxGeometryType::eCAPSULE))
    {
        const float r0 = static_cast<const PxSphereGeometry&>(geometry0).radius;
        // For a sphere both ends stay at its centre, which the closed form takes as a segment of
        // length zero.
        btVector3 a = ToBt(pose1.p), b = a;
        float r1 = 0;
        if (geometry1.getType() == PxGeometryType::eSPHERE)
            r1 = static_cast<const PxSphereGeometry&>(geometry1).radius;
        else
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry1);
            const btVector3 axis = quatRotate(ToBt(pose1.q), btVector3(c.halfHeight, 0, 0));
            a -= axis;
            b += axis;
            r1 = c.radius;
        }
        // The radii are checked here because this path does not go through TempShape::Build, which
        // checks them for the other pairs.
        if (!std::isfinite(r0) || !std::isfinite(r1) || r0 < 0 || r1 < 0)
            return false;
        return SweepSphereAgainstRoundSegment(ToBt(pose0.p), r0, ToBt(unitDir), distance, a, b, r1, hitFlags,
                                              sweepHit);
    }
    TempShape temp0, temp1;
    btConvexShape* a = temp0.Build(geometry0);
    btConvexShape* b = temp1.Build(geometry1);
    if (a == nullptr || b == nullptr)
        return false;
    const btTransform from = ToBt(pose0);
    const btTransform other = ToBt(pose1);
    // An overlap at the start: the penetration's depth and separating direction. Shapes whose bounds
    // are apart at the start cannot overlap, which spares most sweeps the penetration test.
    btVector3 c0, e0, c1, e1;
    // The results can be ignored: both shapes have been built, so both geometries are boxes,
    // spheres or capsules, whose bounds are known.
    AnalyticBounds(geometry0, from, c0, e0);
    AnalyticBounds(geometry1, other, c1, e1);
    // A positive component means the world boxes are apart on that axis. With centres 3 apart on x
    // and extents of 1 each, the gap is 1 and no overlap is possible. Exactly 0 still counts as a
    // possible touch.
    const btVector3 gap = (c0 - c1).absolute() - e0 - e1;
    const bool mayOverlap = gap.x() <= 0 && gap.y() <= 0 && gap.z() <= 0;
    btGjkEpaSolver2::sResults penetration;
    const bool wantsDepth = (hitFlags & PxHitFlag::eMTD) != 0;
    // A sweep that asks for distances without the depth learns of a start overlap from the cast itself
    // (a hit at distance 0 when it moves into geometry1, none when it moves out); a pure touch test
    // (no distance asked for) checks the start once.
    const bool touchTest = (hitFlags & PxHitFlag::eDISTANCE) == 0;
    bool overlapping = false;
    if (mayOverlap && !wantsDepth && touchTest)
    {
        // GJK with the margins: a separated pair always has closest points; a pair too deep for GJK
        // alone has none.
        btVoronoiSimplexSolver simplex;
        // The null is the penetration solver: only whether the shapes overlap is wanted, and not
        // how deep.
        btGjkPairDetector gjk(a, b, &simplex, nullptr);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = from;
        input.m_transformB = other;
        btPointCollector closest;
        gjk.getClosestPoints(input, closest, nullptr);
        overlapping = !closest.m_hasResult || closest.m_distance <= 0;
    }
    if (overlapping)
    {
        // Overlapping without the depth asked for: a hit at distance 0 against the sweep.
        sweepHit.flags = hitFlags;
        sweepHit.position = ToPx(from.getOrigin());
        sweepHit.normal = ToPx(-ToBt(unitDir));
        sweepHit.distance = 0;
        return true;
    }
    // The difference of the origins is the solver's first guess for the separating direction. If
    // the solver finds no penetration, control goes on to the cast.
    if (mayOverlap && wantsDepth &&
        btGjkEpaSolver2::Penetration(a, from, b, other, other.getOrigin() - from.getOrigin(), penetration))
    {
        sweepHit.flags = hitFlags;
        if ((hitFlags & PxHitFlag::eMTD) != 0)
        {
            // Moving the deepest point of geometry0 (witness 0) onto the surface of geometry1 (witness 1)
            // separates them. The hit is at that deepest point: the surface point lies beyond geometry0's
            // centre once the centre is inside, and the way from it to the centre would point further in.
            btVector3 n = penetration.witnesses[1] - penetration.witnesses[0];
            // Two witnesses at practically the same place give no usable direction, as in a bare
            // touch, so the solver's own normal is taken.
            if (n.length2() < 1e-12f)
                n = penetration.normal;
            if (n.length2() > 0)
                n.normalize();
            sweepHit.position = ToPx(penetration.witnesses[0]);
            sweepHit.normal = ToPx(n);
            // The absolute value makes the reported depth zero or negative whatever sign the
            // solver uses.
            sweepHit.distance = -btFabs(penetration.distance);
        }
        else
        {
            sweepHit.position = ToPx(penetration.witnesses[1]);
            sweepHit.normal = ToPx(-ToBt(unitDir));
            sweepHit.distance = 0;
        }
        return true;
    }
    // With no way to go the question was only about the start, which has been answered above. The
    // cast needs two different end points.
    if (distance <= 0)
        return false;
    btTransform to = from;
    to.setOrigin(from.getOrigin() + ToBt(unitDir) * distance);
    btVoronoiSimplexSolver simplex;
    // geometry1 gets the same transform for both ends below, so only geometry0 moves.
    btGjkConvexCast cast(a, b, &simplex);
    btConvexCast::CastResult result;
    if (!cast.calcTimeOfImpact(from, to, other, other, result) || result.m_fraction > 1)
        return false;
    btVector3 n = result.m_normal;
    if (n.length2() > 0)
        n.normalize();
    sweepHit.flags = hitFlags;
    // The fraction refers to the full path: 0.5 of a distance of 10 is a hit at 5.
    sweepHit.distance = result.m_fraction * distance;
    sweepHit.position = ToPx(result.m_hitPoint);
    sweepHit.normal = ToPx(n);
    return true;
}
} // namespace physx
