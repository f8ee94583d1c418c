/*
 * Finds the particles that met a plane or a physics collider during a step, then moves, reflects,
 * ages or kills them. A plane list is rebuilt in world space, converted to local space where
 * needed, and read by the update; the order matters, as the conversion overwrites the list in
 * place. The update first fills one record per particle, from the plane list or from batched
 * physics casts and a plane cache, and then responds from those records alone. A window and a
 * budget kept in the run state carry over between calls and spread the casts over several updates
 * when the cache is in use.
 */
#include "engine/particles/modules/CollisionModule.h"

#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/particles/ParticleCollisionEvents.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/IRaycast.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
Vector3f At(const ParticleStore::FloatArray& x, const ParticleStore::FloatArray& y, const ParticleStore::FloatArray& z,
            size_t i)
{
    return Vector3f(x[i], y[i], z[i]);
}

// Divides the distance by the same length as the normal, so the plane stays where it was: normal
// (0, 2, 0) with distance -6 becomes (0, 1, 0) with -3, and both describe y = 3. The normal must
// not be zero, as its length is the divisor.
void Normalize(CollisionPlane& plane)
{
    const float length = Magnitude(Vector3f(plane.normal[0], plane.normal[1], plane.normal[2]));
    for (float& n : plane.normal)
        n /= length;
    plane.distance /= length;
}

// A segment of a world query shorter than this (squared) finds nothing; a 2D cast of a radius at most
// kMin2DRadius neither.
constexpr float kMinSegmentLengthSq = 1e-12f;
constexpr float kMin2DRadius = 1e-4f;
// Collider fields of a record that met nothing: all ones above the exact-hit bit.
constexpr int32_t kNoCollider = -2;

// Evaluates the curve at time 0 with one fresh random value, so a call takes a number from the
// generator even when the curve is a constant.
float Draw(MinMaxCurve& curve, Rand& random)
{
    return EvaluateMinMaxCurve(curve, 0.0f, Rand::ToFloat(random.Get()));
}

// Half the largest size, times the scale: with 3D sizes (1, 3, 2) and a scale of 0.5 the radius is
// 3 * 0.5 * 0.5 = 0.75. Without 3D sizes only sizeX is valid to use here.
float CollisionRadius(const ParticleStore& store, size_t i, float radiusScale)
{
    float size = store.sizeX[i];
    if (store.uses3DSize)
        size = std::max({size, store.sizeY[i], store.sizeZ[i]});
    return size * 0.5f * radiusScale;
}

// One cast particle's query: from where the step started to its position (without the cache) or four
// cells along its motion (with it), in world space.
struct WorldSegment
{
    // Index into the store and the records. It differs from the segment's own place in the list as
    // soon as the cast window starts above 0, so hits must go through this field.
    size_t particle;
    Vector3f start;
    Vector3f end;
    float radius;
};
} // namespace

// Works in three passes: build a world space segment for each particle to cast, run one batched
// query and write its hits to the records (and the cache), then look up the particles outside the
// window in the cache. The counters are only written or raised here, so the caller must start them
// at 0.
void CollisionModule::SearchWorld(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                                  const ParticleStore& store, size_t first, int64_t windowStart, int64_t windowSize,
                                  float dt, ParticleCollisionRecord* records, int64_t& cast, int64_t& cached)
{
    IRaycast* raycast = collisionMode == kCollision3D ? GetRaycastModule() : nullptr;
    IPhysics2D* physics2D = collisionMode == kCollision2D ? GetPhysics2DModule() : nullptr;
    // Leaves the records unwritten. The caller gets zero counts and returns before it reads any of
    // them.
    if (raycast == nullptr && physics2D == nullptr)
        return;
    const size_t count = store.array_size();
    const bool useCache = quality > kCollisionQualityHigh;
    const bool local = settings.moveWithTransform;
    const Matrix4x4f& toWorld = runState.localToWorld;
    const Matrix4x4f& toLocal = runState.worldToLocal;
    size_t castBegin = first;
    size_t castEnd = count;
    if (useCache)
    {
        // Clamps the window to the live particles: with first 10, count 100, a start of 90 and a
        // size of 30 it covers 90 to 99. A negative size gives an empty window.
        castBegin = size_t(std::clamp<int64_t>(windowStart, int64_t(first), int64_t(count)));
        castEnd = size_t(std::clamp<int64_t>(windowStart + std::max<int64_t>(windowSize, 0), int64_t(castBegin),
                                             int64_t(count)));
    }
    const auto motion = [&](size_t i, Vector3f& p0, Vector3f& x)
    {
        x = At(store.positionX, store.positionY, store.positionZ, i);
        const Vector3f v = At(store.velocityX, store.velocityY, store.velocityZ, i) +
                           At(store.animatedVelocityX, store.animatedVelocityY, store.animatedVelocityZ, i);
        // The store holds no earlier position, so the start of the step is rebuilt from the total
        // velocity, the animated part included.
        p0 = x - v * dt;
    };
    // Distance kNoCollisionPlane is what marks a record as empty. Bit 0 depends on the quality and
    // not on the single hit: with the cache in use even a particle cast in this pass is not exact,
    // because its segment reaches past the step.
    const auto reset = [&](ParticleCollisionRecord& record)
    { record = ParticleCollisionRecord{{0.0f, 0.0f, 0.0f}, kNoCollisionPlane, kNoCollider | (useCache ? 0 : 1), -1}; };

    std::vector<WorldSegment> segments;
    segments.reserve(castEnd - castBegin);
    for (size_t i = castBegin; i < castEnd; ++i)
    {
        Vector3f p0, x;
        motion(i, p0, x);
        Vector3f end = x;
        // With the cache the cast looks ahead of the step, 2 units for a voxelSize of 0.5, so that
        // the plane found can serve later steps. A hit beyond this step's end is turned down
        // later, when its contact fraction comes out above 1.
        if (useCache)
            end = p0 + NormalizeSafe(x - p0) * std::max(voxelSize, 4.0f * voxelSize);
        reset(records[i]);
        if (local)
        {
            p0 = toWorld.MultiplyPoint3(p0);
            end = toWorld.MultiplyPoint3(end);
        }
        segments.push_back(WorldSegment{i, p0, end, CollisionRadius(store, i, radiusScale)});
    }
    // Counts every segment, also those too short or too thin to be queried below, so these use up
    // budget as well.
    cast = int64_t(segments.size());

    // One batched query; a hit names the segment it ends.
    struct Hit
    {
        size_t segment;
        Vector3f point;
        Vector3f normal;
        int32_t collider;
        int32_t component;
    };
    std::vector<Hit> hits;
    if (raycast != nullptr)
    {
        std::vector<SphereCastQuery> queries;
        std::vector<size_t> queried;
        for (size_t k = 0; k < segments.size(); ++k)
        {
            // Written as a negated comparison so that a NaN length is skipped too. Skipping makes
            // query numbers differ from segment numbers, and queried maps them back: if segment 1
            // of 0, 1, 2 is left out, a hit with index 1 belongs to segment 2.
            if (!(SqrMagnitude(segments[k].end - segments[k].start) > kMinSegmentLengthSq))
                continue;
            SphereCastQuery query;
            query.userWord = uint32_t(k);
            query.from = segments[k].start;
            query.to = segments[k].end;
            query.radius = segments[k].radius;
            queries.push_back(query);
            queried.push_back(k);
        }
        std::vector<SphereCastHit> found(queries.size());
        // Low quality leaves dynamic colliders out, whatever the setting says.
        const bool includeDynamic = quality <= kCollisionQualityMedium && collidesWithDynamic;
        const int32_t n = queries.empty() ? 0
                                          : raycast->BatchSphereCast(queries.data(), queries.size(), found.data(),
                                                                     collidesWith, includeDynamic, maxCollisionShapes,
                                                                     0, interiorCollisions);
        for (int32_t h = 0; h < std::min<int32_t>(n, int32_t(found.size())); ++h)
            if (found[size_t(h)].index < queried.size())
                hits.push_back(Hit{queried[found[size_t(h)].index], found[size_t(h)].point, found[size_t(h)].normal,
                                   found[size_t(h)].colliderId, found[size_t(h)].ownerId});
    }
    else
    {
        std::vector<ParticleSegment2D> queries;
        for (size_t k = 0; k < segments.size(); ++k)
        {
            if (!(segments[k].radius > kMin2DRadius))
                continue;
            ParticleSegment2D query;
            // Carries the segment number itself, so 2D contacts need no mapping back after thin
            // segments are skipped.
            query.index = int32_t(k);
            query.start = segments[k].start;
            query.end = segments[k].end;
            query.radius = segments[k].radius;
            queries.push_back(query);
        }
        std::vector<ParticleContact2D> contacts;
        // The query stops after the hit that takes its count past the maximum.
        if (!queries.empty())
            physics2D->BatchCircleCast(queries, contacts, int32_t(collidesWith),
                                       maxCollisionShapes < INT32_MAX ? maxCollisionShapes + 1 : INT32_MAX);
        for (const ParticleContact2D& contact : contacts)
            if (contact.index >= 0 && size_t(contact.index) < segments.size())
                hits.push_back(
                    Hit{size_t(contact.index), contact.position, contact.normal, contact.colliderID, contact.bodyID});
    }

    // Should two hits name the same segment, the later one overwrites the record.
    for (const Hit& hit : hits)
    {
        const WorldSegment& segment = segments[hit.segment];
        ParticleCollisionRecord& record = records[segment.particle];
        Vector3f point = hit.point, normal = hit.normal;
        if (local)
        {
            point = toLocal.MultiplyPoint3(point);
            normal = toLocal.MultiplyVector3(normal);
        }
        record.normal[0] = normal.x, record.normal[1] = normal.y, record.normal[2] = normal.z;
        record.distance = -Dot(point, normal);
        // Packs the collider ID above the exact flag and keeps the flag from the reset: ID 5 with
        // the flag set gives 11, and 11 >> 1 gives 5 again.
        record.colliderWord = int32_t((uint32_t(hit.collider) << 1) | (uint32_t(record.colliderWord) & 1u));
        record.componentInstanceID = hit.component;
        // The key, start and direction, is in world space, as in the lookup below, while the
        // stored plane is already in simulation space. The lookup can therefore copy it into a
        // record without a transform.
        if (useCache)
            cache.Insert(segment.start, segment.end - segment.start,
                         CollisionCachePlane{{normal.x, normal.y, normal.z}, record.distance}, hit.collider,
                         hit.component, voxelSize);
    }
    if (!useCache)
        return;
    // Runs after the hits were inserted, so a particle outside the window can already use a plane
    // found in this same pass.
    for (size_t i = first; i < count; ++i)
    {
        if (i >= castBegin && i < castEnd)
            continue;
        ParticleCollisionRecord& record = records[i];
        reset(record);
        Vector3f p0, x;
        motion(i, p0, x);
        Vector3f direction = x - p0;
        if (local)
        {
            p0 = toWorld.MultiplyPoint3(p0);
            direction = toWorld.MultiplyVector3(direction);
        }
        CollisionCachePlane plane;
        int32_t collider = 0, component = 0;
        if (!cache.Find(p0, direction, voxelSize, plane, collider, component))
            continue;
        std::copy(plane.normal, plane.normal + 3, record.normal);
        record.distance = plane.distance;
        record.colliderWord = int32_t((uint32_t(collider) << 1) | (uint32_t(record.colliderWord) & 1u));
        record.componentInstanceID = component;
        ++cached;
    }
}

// Each plane passes through its transform's position with the transform's rotated y axis as
// normal: position (0, 3, 0) without rotation gives normal (0, 1, 0) and distance -3. References
// that don't resolve are skipped, so the list may hold fewer than six planes but keeps their
// order.
void CollisionModule::BuildPlanes(const ParticleSystemSettings& /*settings*/, ParticleSystemRunState& runState) const
{
    std::vector<CollisionPlane>& list = runState.collisionPlanes;
    list.clear();
    if (type != kCollisionPlanes)
        return;
    for (const PPtr<Transform>& reference : planes)
    {
        const Transform* transform = reference.Dereference();
        if (transform == nullptr)
            continue;
        const Vector3f n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        CollisionPlane plane{{n.x, n.y, n.z}, -Dot(n, transform->GetPosition()), transform->GetInstanceID()};
        Normalize(plane);
        list.push_back(plane);
    }
}

// Must run once per rebuilt list, since a second call would transform planes that are already
// local.
void CollisionModule::PlanesToSimulationSpace(const ParticleSystemSettings& settings,
                                              ParticleSystemRunState& runState) const
{
    if (type != kCollisionPlanes || !settings.moveWithTransform)
        return;
    const Matrix4x4f& toLocal = runState.worldToLocal;
    for (CollisionPlane& plane : runState.collisionPlanes)
    {
        const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
        // Normal times minus distance is the plane's point nearest the origin, which holds only
        // for a unit normal: (0, 1, 0) with -3 gives (0, 3, 0).
        const Vector3f point = toLocal.MultiplyPoint3(n * -plane.distance);
        Vector3f moved = toLocal.MultiplyVector3(n);
        const float length = Magnitude(moved);
        // A transform that flattens the normal to almost nothing would make this a division by
        // zero, so a fixed axis is used instead.
        moved = length > 1e-5f ? moved / length : Vector3f(0.0f, 0.0f, 1.0f);
        plane.normal[0] = moved.x, plane.normal[1] = moved.y, plane.normal[2] = moved.z;
        plane.distance = -Dot(point, moved);
        Normalize(plane);
    }
}

void CollisionModule::FreePlanes(ParticleSystemRunState& runState)
{
    runState.collisionPlanes = {};
}

void CollisionModule::Update(const ParticleSystemSettings& settings, ParticleSystemRunState& runState,
                             ParticleStore& store, size_t first, float dt)
{
    size_t count = store.array_size();
    if (first >= count)
        return;
    store.SetKeepsCollisionEvents(collisionMessages);
    // The window moves on by the budget at each call and wraps to first once it passes the end.
    // With first 0, 100 particles and a budget of 40 at every call, it starts at 0, 40, 80 and
    // then 0 again, as 120 is past the end.
    const int64_t windowSize = runState.collisionBudget;
    const int64_t windowStart = runState.collisionWindowStart >= int64_t(count)
                                    ? int64_t(first)
                                    : std::max(runState.collisionWindowStart, int64_t(first));

    dynamic_array<ParticleCollisionRecord> records(kMemTempJobAlloc);
    // The memory is not cleared: a search has to write every record from first on before the
    // response loop reads it. Records below first stay unwritten and are never read.
    records.resize_uninitialized(count);
    const auto radiusOf = [&](size_t i) { return CollisionRadius(store, i, radiusScale); };
    int64_t cast = 0;
    int64_t cached = 0;
    int64_t planeHits = 0;
    if (type == kCollisionPlanes)
    {
        const std::vector<CollisionPlane>& list = runState.collisionPlanes;
        for (size_t i = first; i < count; ++i)
        {
            ParticleCollisionRecord& record = records[i];
            record = ParticleCollisionRecord{{0.0f, 0.0f, 0.0f}, kNoCollisionPlane, 0, 0};
            const Vector3f x = At(store.positionX, store.positionY, store.positionZ, i);
            const float r = radiusOf(i);
            for (const CollisionPlane& plane : list)
            {
                const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
                // Anything behind the plane counts, however deep: for the plane y = 0 and radius
                // 0.5, both y = 0.4 and y = -10 meet it. The first such plane in list order wins,
                // not the nearest.
                if (!(Dot(n, x) + plane.distance <= r))
                    continue;
                std::copy(plane.normal, plane.normal + 3, record.normal);
                record.distance = plane.distance;
                record.colliderWord = int32_t((uint32_t(plane.transformInstanceID) << 1) |
                                              (uint32_t(record.colliderWord) & 1u));
                record.componentInstanceID = plane.transformInstanceID;
                ++planeHits;
                break;
            }
        }
    }
    else if (type == kCollisionWorld)
        SearchWorld(settings, runState, store, first, windowStart, windowSize, dt, records.data(), cast, cached);

    runState.collisionWindowStart = windowStart + windowSize;
    runState.collisionBudget = std::max<int64_t>(runState.collisionBudget - cast, 0);
    if (cast + cached + planeHits == 0)
        return;

    // A negative minimum kills nothing (its square would kill the slow particles).
    const float minSpeed = std::max(minKillSpeed, 0.0f);
    const float minSpeedSq = minSpeed * minSpeed;
    const float maxSpeedSq = maxKillSpeed * maxKillSpeed;
    const bool world = type == kCollisionWorld;
    // The loop header does not advance i, because a kill puts another particle into slot i. Each
    // path through the body must therefore raise i or lower count, or the loop would not end.
    for (size_t i = first; i < count;)
    {
        const ParticleCollisionRecord& record = records[i];
        if (record.distance == kNoCollisionPlane)
        {
            ++i;
            continue;
        }
        const Vector3f n(record.normal[0], record.normal[1], record.normal[2]);
        const float d = record.distance;
        const Vector3f x = At(store.positionX, store.positionY, store.positionZ, i);
        const Vector3f animated = At(store.animatedVelocityX, store.animatedVelocityY, store.animatedVelocityZ, i);
        const Vector3f v = At(store.velocityX, store.velocityY, store.velocityZ, i) + animated;
        const float r = radiusOf(i);
        const bool exact = (record.colliderWord & 1) != 0;
        Vector3f c;
        if (world)
        {
            // The step's motion along the normal, negative when approaching. Values near 0 are
            // left out, which also keeps the division by e below well defined; moving away counts
            // only for an exact hit.
            const float e = Dot(n, v * dt);
            if (std::fabs(e) < kCollisionContactThreshold || (e >= 0.0f && !exact))
            {
                ++i;
                continue;
            }
            const Vector3f p0 = x - v * dt;
            // The sphere's signed distance from the plane at the step's start: below 0 it starts inside
            // (a particle resting on a collider, or one that sank into it between casts). Moving further in,
            // it is put back onto the surface along the normal: along its path, a particle sliding slowly
            // in would be carried far back. A plane from the cache takes back only a start less than a
            // radius deep: one deeper may lie on the plane's far side.
            const float s0 = d + Dot(n, p0) - r;
            if (s0 < 0.0f && e < 0.0f && (exact || s0 >= -r))
                c = p0 - n * s0;
            else
            {
                // Fraction of the step at which the sphere touches the plane. For the plane y = 0,
                // a start at y = 2, radius 0.5 and a motion of -3, s0 is 1.5 and f is 0.5, so c
                // lies at y = 0.5: c is the sphere's centre at contact, not the point on the
                // surface.
                const float f = -s0 / e;
                if (!exact && (f < 0.0f || f > 1.0f))
                {
                    ++i;
                    continue;
                }
                c = p0 + v * dt * f;
            }
        }
        else
        {
            const float s = d + Dot(n, x);
            const float g = Dot(n, v);
            if (s > r || std::fabs(g) < kCollisionContactThreshold)
            {
                ++i;
                continue;
            }
            // Slides the centre along the velocity until it is one radius from the plane. At y =
            // 0.2 over the plane y = 0, with radius 0.5 and speed -3, the factor is -0.1 and c
            // lies at y = 0.5.
            c = x + v * (-(s - r) / g);
        }
        // The order of the three draws is part of the result: swapping them gives each curve a
        // different random value.
        const float bounce = Draw(m_Bounce, random);
        const float loss = Draw(m_EnergyLossOnCollision, random);
        const float dampen = Draw(m_Dampen, random);
        const auto reflect = [&](const Vector3f& u) { return u - n * (2.0f * Dot(u, n)); };
        // Mirrors the part of the path beyond the contact, so the particle ends the step where the
        // bounce would have taken it. The next line scales only its normal part by bounce; a
        // bounce of 0 leaves pure sliding.
        const Vector3f q = reflect(x - c) * (1.0f - dampen);
        const Vector3f position = c + q - n * ((1.0f - bounce) * Dot(q, n));
        const Vector3f w = reflect(v) * (1.0f - dampen);
        // With normal (0, 1, 0), v = (3, -4, 0), dampen 0.5 and bounce 0.5, w is (1.5, 2, 0) and
        // the result (1.5, 1, 0). The animated velocity is taken off again because the store keeps
        // it apart and the next step adds it back.
        const Vector3f velocity = w - n * ((1.0f - bounce) * Dot(w, n)) - animated;
        store.positionX[i] = position.x, store.positionY[i] = position.y, store.positionZ[i] = position.z;
        store.velocityX[i] = velocity.x, store.velocityY[i] = velocity.y, store.velocityZ[i] = velocity.z;

        std::vector<SubEmitterEmissionState>& children = runState.collisionSubEmitters;
        for (size_t k = 0; k < children.size(); ++k)
        {
            // A fresh accumulator for each request, so no fraction carries over from one collision
            // to the next. The requests come before the kill below, while slot i still holds the
            // particle that collided.
            EmissionAccumulator none{0.0f, 0.0f};
            RequestSubEmission(none, children[k], settings, runState, store, SubEmitterType::Collision, int32_t(k),
                               i, 1e-4f, 1e-4f, 1.0f);
        }
        // Age is in percent, so a loss of 0.25 adds 25 points; passing 100 kills the particle
        // below.
        store.agePercent[i] += loss * 100.0f;
        const int32_t collider = record.colliderWord >> 1;
        if (store.keepsCollisionEvents && collider != 0)
        {
            // The event reports the velocity before the bounce, in world space like the point and
            // normal.
            Vector3f point = c, normal = n, moving = v;
            if (settings.moveWithTransform)
            {
                point = runState.localToWorld.MultiplyPoint3(point);
                normal = runState.localToWorld.MultiplyVector3(normal);
                moving = runState.localToWorld.MultiplyVector3(moving);
            }
            store.collisionEvents.push_back(
                MakeParticleCollisionEvent(point, normal, moving, collider, record.componentInstanceID));
        }
        // Also the incoming speed: damping from this collision does not count towards the kill
        // limits until a later one.
        const float speedSq = SqrMagnitude(v);
        if (store.agePercent[i] > 100.0f || speedSq < minSpeedSq || speedSq > maxSpeedSq)
        {
            KillParticle(settings, runState, store, i, count);
            // The last particle now sits in slot i and count is one lower, so its record has to
            // follow it. As i stays put, the moved particle is handled next with its own plane.
            records[i] = records[count];
        }
        else
            ++i;
    }
    // Kills only lower the local count; the store shrinks once, here. The early returns above come
    // before any kill and need no resize.
    store.Resize(count);
    if (store.keepsCollisionEvents)
        SortCollisionEvents(store);
}
