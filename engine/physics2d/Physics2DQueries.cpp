// The queries of the 2D world (ray and circle casts, point overlaps, 3D rays through the colliders'
// planes) and the services cameras and particles reach through IPhysics2D. Every query runs on Box2D's
// broad phase and filters fixtures inside the callbacks; none changes the world.
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/math/Intersection.h"
#include "engine/core/math/Plane.h"
#include "engine/core/threads/Mutex.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace
{
// Stands in for an infinite distance, so that end points stay finite. FinishHits multiplies
// fractions by the same number, which turns them into distances: a hit 25 units away has the
// fraction 0.00025 and leaves as 25.
constexpr float kInfiniteCastLength = 100000.0f;
// Compared with squared lengths, so that no root is needed; it corresponds to a length of about
// 1.19e-7. Shorter rays count as points.
constexpr float kMinCastLengthSquared = 1.4210855e-14f;
constexpr float kLargestFloat = 3.4028235e38f;
// A fraction of the sweep, not seconds: a touch at or before it counts as contact at the start of
// a cast.
constexpr float kStartTouchTime = 1.1920929e-6f;

// Infinite ends become the largest floats; a reversed range is swapped.
void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    // Only an infinity at its usual end is replaced. A reversed infinite range is merely swapped,
    // and the depth comparisons still work with it.
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kLargestFloat;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kLargestFloat;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// The fixture's user data carries the owning collider as an integer. The const_cast is there
// because Box2D hands out user data through a non-const accessor; nothing is written through it.
Collider2D* FixtureCollider(const b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Box2D knows no z, so the depth used for filtering and sorting comes from the object's transform.
// Without a transform the collider counts as lying at depth 0.
float ColliderDepth(Collider2D& collider)
{
    Transform* t = collider.GetGameObject().GetTransform();
    return t != nullptr ? t->GetPosition().z : 0.0f;
}

// The filter of every query: triggers by the settings, then layer mask and depth range.
Collider2D* FilterFixture(const b2Fixture* fixture, int32_t layerMask, float minDepth, float maxDepth)
{
    if (const_cast<b2Fixture*>(fixture)->IsSensor() && !GetPhysics2DSettings().m_QueriesHitTriggers)
        return nullptr;
    Collider2D* collider = FixtureCollider(fixture);
    if (collider == nullptr)
        return nullptr;
    GameObject* go = collider->GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // The mask holds one bit per layer, so layer 8 passes only if bit 256 is set. The & 31 keeps
    // the shift within the 32 bits of the mask.
    if ((layerMask & (1 << (go->GetLayer() & 31))) == 0)
        return nullptr;
    const float depth = ColliderDepth(*collider);
    // Both ends belong to the range: a collider exactly at minDepth or maxDepth passes.
    if (depth < minDepth || depth > maxDepth)
        return nullptr;
    return collider;
}

// A zero vector stays zero, and so does one with a NaN, since the comparison fails for it. Callers
// then get an end equal to the start, a cast of no length, instead of a division by zero.
Vector2f Normalized(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0, 0);
}

// Linear search that keeps one hit per collider even if several of its fixtures are struck. The
// pointer goes into the vector's storage, so it must be used before the next push_back.
RaycastHit2D* FindHit(std::vector<RaycastHit2D>& hits, const Collider2D* collider)
{
    for (RaycastHit2D& h : hits)
        if (h.collider == collider)
            return &h;
    return nullptr;
}

// Copies at most limit hits to the front and applies the infinite-distance rule.
int32_t FinishHits(std::vector<RaycastHit2D>& hits, int32_t limit, bool infinite)
{
    // A negative limit counts as 0. The cut keeps the front of the vector, so callers must have
    // sorted by fraction first if the nearest hits are to survive.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(hits.size()), std::max(limit, 0));
    hits.resize(count);
    if (infinite)
        for (RaycastHit2D& h : hits)
            h.fraction *= kInfiniteCastLength;
    return count;
}

// Collects each collider that contains the point once, straight into the caller's vector, which
// must outlive the query and start empty, because entries already there are treated as found.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const b2Vec2& point, int32_t layerMask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& out)
        : m_Point(point), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Out(out)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = FilterFixture(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
        // A collider may own several fixtures. Once one of them has contained the point the others
        // are skipped, which also saves their exact test.
        if (collider == nullptr || std::find(m_Out.begin(), m_Out.end(), collider) != m_Out.end())
            return true;
        // The broad phase compares enlarged boxes, so a reported fixture may still miss the point;
        // the shape itself decides. Edge and chain shapes have no inside and never pass this test.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), m_Point))
            m_Out.push_back(collider);
        // True asks Box2D to go on; false would end the query at the first fixture.
        return true;
    }

private:
    b2Vec2 m_Point;
    int32_t m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    std::vector<Collider2D*>& m_Out;
};

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& origin, int32_t layerMask, float minDepth, float maxDepth,
                   std::vector<RaycastHit2D>& hits)
        : m_Origin(origin), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Hits(hits)
    {
    }
    // Never shortens the ray: every fixture along it is visited once, the nearest hit per collider kept.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = FilterFixture(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.point = hit.centroid = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        const float dx = point.x - m_Origin.x, dy = point.y - m_Origin.y;
        // The distance is measured from the origin to the contact, not derived from the fraction,
        // so it needs no correction for an infinite cast.
        hit.distance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
        hit.collider = collider;
        // Raycast may have entered colliders around the origin already. Such a collider is found
        // here, so the ray cannot add it a second time.
        if (RaycastHit2D* existing = FindHit(m_Hits, collider))
        {
            if (fraction < existing->fraction)
                *existing = hit;
        }
        else
            m_Hits.push_back(hit);
        // One keeps the full length. Returning the fraction would clip the ray there, and
        // colliders farther along would be lost although callers may ask for several hits.
        return 1.0f;
    }

private:
    Vector2f m_Origin;
    int32_t m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    std::vector<RaycastHit2D>& m_Hits;
};

// The swept-shape casts: fixtures whose boxes touch the swept box become candidates; each candidate's
// children are tested by time of impact.
class Cast2DQueryBase : public b2QueryCallback
{
public:
    // The earliest accepted contact of one fixture. The child index is needed again in ComputeHit,
    // because a chain is collided edge by edge, and centre is where the cast shape stands at that
    // fraction.
    struct Candidate
    {
        b2Fixture* fixture;
        int32_t child;
        float fraction;
        float distance;
        b2Vec2 centre;
    };

    Cast2DQueryBase(int32_t layerMask, float minDepth, float maxDepth)
        : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth)
    {
    }
    virtual ~Cast2DQueryBase() {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (FilterFixture(fixture, m_LayerMask, m_MinDepth, m_MaxDepth) != nullptr)
            m_Fixtures.push_back(fixture);
        return true;
    }
    virtual const b2Shape& GetShape() = 0;

    // Works in three steps: the broad phase fills m_Fixtures through ReportFixture, time of impact
    // finds the earliest contact of each fixture, and AddHit turns the sorted candidates into one
    // hit per collider. m_Fixtures is not emptied here, so a query object serves a single cast, as
    // in CircleCast.
    int32_t Run(b2World& world, const b2Vec2& start, const b2Vec2& end, std::vector<RaycastHit2D>& hits)
    {
        m_Start = start;
        m_End = end;
        const b2Shape& shape = GetShape();
        b2Transform xfStart(start, b2Rot(0.0f)), xfEnd(end, b2Rot(0.0f));
        b2AABB boxStart, boxEnd;
        // Boxes at both ends joined into one cover the whole straight path, since the shape does
        // not turn. For a diagonal cast this box takes in much that the path misses, which the
        // time of impact test sorts out.
        shape.ComputeAABB(&boxStart, xfStart, 0);
        shape.ComputeAABB(&boxEnd, xfEnd, 0);
        b2AABB swept;
        swept.Combine(boxStart, boxEnd);
        // Box2D reports a chain once for each child whose box is touched, so the same fixture can
        // stand in m_Fixtures several times. AddHit removes the repeats by collider.
        world.QueryAABB(this, swept);

        const bool startInColliders = GetPhysics2DSettings().m_QueriesStartInColliders;
        std::vector<Candidate> candidates;
        b2TOIInput input;
        input.proxyA.Set(&shape, 0);
        // The cast shape moves from start to end over the time 0 to 1 without rotation, so the
        // resulting time is directly the fraction of the cast.
        input.sweepA.localCenter.SetZero();
        input.sweepA.c0 = start;
        input.sweepA.c = end;
        input.sweepA.a0 = input.sweepA.a = 0.0f;
        input.sweepA.alpha0 = 0.0f;
        for (b2Fixture* fixture : m_Fixtures)
        {
            const b2Transform& xf = fixture->GetBody()->GetTransform();
            // The other body stands still during the cast: both ends of its sweep are equal. With
            // a zero local centre the sweep runs about the body origin, which is why xf.p is used
            // and not the centre of mass.
            input.sweepB.localCenter.SetZero();
            input.sweepB.c0 = input.sweepB.c = xf.p;
            input.sweepB.a0 = input.sweepB.a = xf.q.GetAngle();
            input.sweepB.alpha0 = 0.0f;
            // Set anew for each fixture, because the child loop below lowers it.
            input.tMax = 1.0f;
            // Child -1 marks a fixture without an accepted contact; it is tested after the loop.
            Candidate best{fixture, -1, 1.0f, 0.0f, start};
            const b2Shape* other = fixture->GetShape();
            for (int32_t i = 0; i < other->GetChildCount(); ++i)
            {
                input.proxyB.Set(other, i);
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                bool accepted = false;
                if (output.state == b2TOIOutput::e_touching)
                {
                    // A touch after the start always counts. One at the very start counts if casts
                    // may begin inside colliders, or if the shapes are merely close there and do
                    // not overlap.
                    accepted = output.t > kStartTouchTime || startInColliders ||
                               !b2TestOverlap(&shape, 0, other, i, xfStart, xf);
                }
                else if (output.state == b2TOIOutput::e_overlapped)
                    accepted = startInColliders;
                if (!accepted)
                    continue;
                best.child = i;
                best.fraction = output.t;
                // With start (0, 0), end (10, 0) and t 0.25 the centre is (2.5, 0) and the
                // distance 2.5.
                best.centre = start + output.t * (end - start);
                best.distance = (best.centre - start).Length();
                // Later children can win only by touching earlier. If child 0 touches at 0.6 and
                // child 1 at 0.4, a child 2 that would touch at 0.5 is reported as separated and
                // leaves the best one alone.
                input.tMax = output.t;
            }
            if (best.child >= 0)
                candidates.push_back(best);
        }
        // Sorting before AddHit means that the first contact entered for a collider is its
        // nearest, and that hits come out in order of fraction. Equal fractions keep the order of
        // the broad phase.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });
        for (const Candidate& c : candidates)
            AddHit(c, hits);
        return static_cast<int32_t>(hits.size());
    }

protected:
    // Adds a hit unless the collider has one. As Run hands over candidates by rising fraction, the
    // first that yields a contact stays; if the nearest yields none, a later fixture of the same
    // collider can still supply the hit.
    void AddHit(const Candidate& candidate, std::vector<RaycastHit2D>& hits)
    {
        Collider2D* collider = FixtureCollider(candidate.fixture);
        if (RaycastHit2D* existing = FindHit(hits, collider))
        {
            if (candidate.fraction < existing->fraction)
            {
                // Computed into a separate object, so a failure leaves the existing hit whole.
                RaycastHit2D recomputed;
                if (ComputeHit(candidate, recomputed))
                    *existing = recomputed;
            }
            return;
        }
        RaycastHit2D hit;
        if (ComputeHit(candidate, hit))
            hits.push_back(hit);
    }

    // The contact of the cast shape at the candidate's fraction with the candidate's child. Box2D's
    // contact factory is not public, so the collide functions run directly with the cast circle as
    // shape B: the manifold normal then points from the hit collider towards the circle.
    virtual bool ComputeHit(const Candidate& candidate, RaycastHit2D& hit) = 0;

    // Turns a manifold in local coordinates into the world-space hit. The centroid is the centre
    // of the cast shape at contact, while point lies on the contact itself, so for a circle the
    // two differ by about its radius.
    void FillFromManifold(const Candidate& candidate, const b2Manifold& manifold, const b2Transform& xfA,
                          float radiusA, const b2Transform& xfB, float radiusB, RaycastHit2D& hit) const
    {
        b2WorldManifold world;
        world.Initialize(&manifold, xfA, radiusA, xfB, radiusB);
        b2Vec2 point = world.points[0];
        if (manifold.pointCount == 2)
        {
            // Two almost equally deep points mean a flat contact, and the middle represents it.
            // Otherwise the deeper one is taken, that with the smaller separation: of -0.01 and
            // -0.02 it is the second.
            if (std::fabs(world.separations[0] - world.separations[1]) <= 2.5e-5f)
                point = 0.5f * (world.points[0] + world.points[1]);
            else if (world.separations[1] < world.separations[0])
                point = world.points[1];
        }
        hit.centroid = Vector2f(candidate.centre.x, candidate.centre.y);
        hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(world.normal.x, world.normal.y);
        hit.distance = candidate.distance;
        hit.fraction = candidate.fraction;
        hit.collider = FixtureCollider(candidate.fixture);
    }

    int32_t m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    b2Vec2 m_Start, m_End;
    // Borrowed from the world, filled by ReportFixture and read in Run, so no fixture may be
    // destroyed in between.
    std::vector<b2Fixture*> m_Fixtures;
};

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(float radius, int32_t layerMask, float minDepth, float maxDepth)
        : Cast2DQueryBase(layerMask, minDepth, maxDepth)
    {
        // The circle sits at its local origin, so the transform's position is the centre, which
        // lets Run use candidate centres directly.
        m_Circle.m_radius = radius;
        m_Circle.m_p.SetZero();
    }
    const b2Shape& GetShape() override { return m_Circle; }

protected:
    // Places the circle at the candidate's centre and collides it once with the shape found. It
    // needs the exact child and centre that Run stored, since the manifold is built for that
    // single position.
    bool ComputeHit(const Candidate& candidate, RaycastHit2D& hit) override
    {
        const b2Transform xfCircle(candidate.centre, b2Rot(0.0f));
        const b2Transform& xf = candidate.fixture->GetBody()->GetTransform();
        const b2Shape* shape = candidate.fixture->GetShape();
        b2Manifold manifold;
        manifold.pointCount = 0;
        switch (shape->GetType())
        {
        case b2Shape::e_circle:
            b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(shape), xf, &m_Circle, xfCircle);
            break;
        case b2Shape::e_polygon:
            b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(shape), xf, &m_Circle,
                                      xfCircle);
            break;
        case b2Shape::e_edge:
            b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(shape), xf, &m_Circle, xfCircle);
            break;
        case b2Shape::e_chain:
        {
            // A chain cannot be collided as a whole. GetChildEdge builds the one edge that was
            // struck, together with its neighbouring vertices, so the contact respects the joints
            // between edges.
            b2EdgeShape edge;
            static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, candidate.child);
            b2CollideEdgeAndCircle(&manifold, &edge, xf, &m_Circle, xfCircle);
            break;
        }
        default:
            return false;
        }
        // Time of impact and the collide functions use different tolerances, so a grazing touch
        // may give no contact point. World points would then be meaningless, and the candidate is
        // dropped.
        if (manifold.pointCount <= 0)
            return false;
        // The first radius belongs to the struck shape and the second to the circle, in the order
        // in which the collide functions took them. Swapping them would shift the world point.
        FillFromManifold(candidate, manifold, xf, shape->m_radius, xfCircle, m_Circle.m_radius, hit);
        return true;
    }

private:
    b2CircleShape m_Circle;
};

// Null while there is no holder or it has no b2World; the queries then report no hits.
b2World* QueryWorld()
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    return holder != nullptr ? holder->GetB2World() : nullptr;
}
} // namespace

// Gathers the colliders around the point and returns them by rising z, so the lowest depth comes
// first. The result vector is emptied even if there is no world.
int32_t Physics2DManager::OverlapPoint(const Vector2f& point, int32_t layerMask, float minDepth, float maxDepth,
                                       std::vector<Collider2D*>& colliders)
{
    colliders.clear();
    b2World* world = QueryWorld();
    if (world == nullptr)
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapPointQuery2D query(b2Vec2(point.x, point.y), layerMask, minDepth, maxDepth, colliders);
    b2AABB box;
    // A box without extent is enough: the tree returns each fixture whose stored box contains the
    // point.
    box.lowerBound = box.upperBound = b2Vec2(point.x, point.y);
    world->QueryAABB(&query, box);
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](Collider2D* a, Collider2D* b) { return ColliderDepth(*a) < ColliderDepth(*b); });
    return static_cast<int32_t>(colliders.size());
}

int32_t Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                  int32_t layerMask, float minDepth, float maxDepth, bool forceStartCheck,
                                  std::vector<RaycastHit2D>& hits, int32_t limit)
{
    hits.clear();
    b2World* world = QueryWorld();
    if (limit <= 0 || world == nullptr)
        return 0;
    const Vector2f unit = Normalized(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteCastLength : distance;
    Vector2f end(origin.x + length * unit.x, origin.y + length * unit.y);
    // A huge distance can overflow the end point. The ray then falls back to the finite length,
    // but infinite stays false, so its fractions remain between 0 and 1.
    if (!std::isfinite(end.x - origin.x) || !std::isfinite(end.y - origin.y))
        end = Vector2f(origin.x + kInfiniteCastLength * unit.x, origin.y + kInfiniteCastLength * unit.y);
    NormalizeDepthRange(minDepth, maxDepth);
    const Vector2f delta(end.x - origin.x, end.y - origin.y);
    const float lengthSquared = delta.x * delta.x + delta.y * delta.y;

    // A Box2D ray does not report a circle or polygon it starts in, so these colliders are found
    // by a point query. GetRayIntersectionAll forces this step whatever the setting says.
    if (forceStartCheck || GetPhysics2DSettings().m_QueriesStartInColliders)
    {
        static thread_local std::vector<Collider2D*> s_Inside; // reused: one ray cast per call is common
        std::vector<Collider2D*>& inside = s_Inside;
        OverlapPoint(origin, layerMask, minDepth, maxDepth, inside);
        // There is no surface at the origin, so the normal points back along the ray: a ray to the
        // right gets (-1, 0). A ray without length has no direction and gets the zero vector.
        const Vector2f normal =
            lengthSquared > kMinCastLengthSquared ? Normalized(Vector2f(-delta.x, -delta.y)) : Vector2f(0, 0);
        for (Collider2D* c : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = origin;
            hit.normal = normal;
            hit.collider = c;
            hits.push_back(hit);
        }
    }
    // Box2D asserts that a ray has a length, so a point-like one stops at the colliders found
    // above.
    if (lengthSquared > kMinCastLengthSquared)
    {
        Raycast2DQuery query(origin, layerMask, minDepth, maxDepth, hits);
        world->RayCast(&query, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
        // The tree visits fixtures in no useful order, so sorting has to come before FinishHits
        // cuts to the limit.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return FinishHits(hits, limit, infinite);
}

int32_t Physics2DManager::CircleCast(const Vector2f& origin, const Vector2f& direction, float radius,
                                     float distance, int32_t layerMask, float minDepth, float maxDepth,
                                     std::vector<RaycastHit2D>& hits, int32_t limit)
{
    hits.clear();
    b2World* world = QueryWorld();
    // Written as a negation so that a NaN radius is refused as well.
    if (!(radius > 0.0001f) || limit <= 0 || world == nullptr)
        return 0;
    const Vector2f unit = Normalized(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteCastLength : distance;
    const b2Vec2 start(origin.x, origin.y);
    const b2Vec2 end(origin.x + length * unit.x, origin.y + length * unit.y);
    // Unlike Raycast, a finite distance that overflows the end point is not shortened; the cast
    // simply reports nothing.
    if (!start.IsValid() || !end.IsValid() || !std::isfinite(radius))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    CircleCast2DQuery query(radius, layerMask, minDepth, maxDepth);
    query.Run(*world, start, end, hits);
    return FinishHits(hits, limit, infinite);
}

// Treats each collider as a flat figure in the plane of its own z. The ray is projected onto xy to
// find candidates, then met with each candidate's plane, and the point found there must lie in the
// collider.
int32_t Physics2DManager::GetRayIntersectionAll(const Ray& ray, float distance, int32_t layerMask,
                                                std::vector<RaycastHit2D>& hits)
{
    hits.clear();
    const Vector3f direction = NormalizeSafe(ray.direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kInfiniteCastLength : distance;
    // The fraction is t divided by the distance, so t 5 of 20 gives 0.25; for an infinite ray it
    // is t itself. A distance of 0 makes this infinite, but the check of endZ returns before it is
    // used.
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float endZ = ray.origin.z + length * direction.z;
    // A ray that hardly changes z runs parallel to the planes and has no single crossing point
    // with them.
    if (std::fabs(ray.origin.z - endZ) <= 1e-6f)
        return 0;
    const Vector2f origin(ray.origin.x, ray.origin.y);
    const Vector2f planar(direction.x, direction.y);
    // The share of the length that lies in xy. With direction (0.6, 0, 0.8) and length 10 the
    // planar ray is 6 long while z changes by 8.
    const float planarLength = length * std::sqrt(planar.x * planar.x + planar.y * planar.y);
    std::vector<RaycastHit2D> planarHits;
    // The start check is forced because a ray straight along z has no planar length and could find
    // nothing else. The depth range may arrive reversed; Raycast puts it in order. No limit
    // applies yet, since planar order is not the final order.
    Raycast(origin, planar, planarLength, layerMask, ray.origin.z, endZ, true, planarHits,
            std::numeric_limits<int32_t>::max());
    const bool ascending = ray.origin.z < endZ;
    // Puts the hits in the order in which the ray passes the planes: rising z for an ascending
    // ray, falling z otherwise.
    std::stable_sort(planarHits.begin(), planarHits.end(),
                     [ascending](const RaycastHit2D& a, const RaycastHit2D& b)
                     {
                         const float da = ColliderDepth(*a.collider), db = ColliderDepth(*b.collider);
                         return ascending ? da < db : da > db;
                     });
    const Ray unitRay(ray.origin, direction);
    for (const RaycastHit2D& h : planarHits)
    {
        // The plane z = depth. As the direction has unit length, t is the distance along the ray.
        const Plane plane(0, 0, 1, -ColliderDepth(*h.collider));
        float t = 0;
        if (!IntersectRayPlane(unitRay, plane, &t))
            continue;
        const Vector2f p(origin.x + t * direction.x, origin.y + t * direction.y);
        // The planar ray only shows that the collider lies somewhere under the path. From (0, 0,
        // -10) along (0.6, 0, 0.8) a collider at z 0 is reached at t 12.5, so it must contain
        // (7.5, 0).
        if (!h.collider->OverlapPoint(p))
            continue;
        RaycastHit2D hit = h;
        hit.point = hit.centroid = p;
        hit.distance = t;
        hit.fraction = t * scale;
        hits.push_back(hit);
    }
    return static_cast<int32_t>(hits.size());
}

int32_t Physics2DManager::GetRayIntersection(const Ray& ray, int32_t layerMask, std::vector<RaycastHit2D>& hits,
                                             int32_t limit, float distance)
{
    hits.clear();
    if (limit <= 0)
        return 0;
    GetRayIntersectionAll(ray, distance, layerMask, hits);
    // The hits are already in ray order, so the cut keeps those the ray meets first.
    if (static_cast<int32_t>(hits.size()) > limit)
        hits.resize(limit);
    return static_cast<int32_t>(hits.size());
}

// The caller's hit is written only on success and keeps its old content when false is returned.
bool Physics2DManager::RaycastNearest(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    std::vector<RaycastHit2D> hits;
    if (GetRayIntersection(ray, layerMask, hits, 1, distance) != 1)
        return false;
    hit = hits[0];
    return true;
}

// Prefers the object of the attached rigidbody, so a hit on a child collider leads to the body
// that moves it; a collider without a body gives its own object.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(true))
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

namespace
{
// The particle batch queries run on job workers side by side (the collision and trigger jobs), and the
// world's queries share its state: the world answers one batch at a time.
Mutex& ParticleBatchMutex()
{
    // A function-local static is created on first use, and the language guarantees that this
    // happens once even if several workers arrive together.
    static Mutex mutex;
    return mutex;
}
} // namespace

int32_t Physics2DManager::BatchCircleCast(const std::vector<ParticleSegment2D>& segments,
                                          std::vector<ParticleContact2D>& contacts, int32_t layerMask,
                                          int32_t limit)
{
    // Held for the whole batch. CircleCast does not take this mutex itself, so it can be called
    // below without locking twice.
    ScopedMutexLock lock(ParticleBatchMutex());
    // At most one contact per segment and at most limit contacts in all.
    contacts.clear();
    const size_t bound = std::min<size_t>(segments.size(), static_cast<size_t>(std::max(limit, 0)));
    contacts.reserve(bound);
    std::vector<RaycastHit2D> hits;
    const float inf = std::numeric_limits<float>::infinity();
    for (const ParticleSegment2D& s : segments)
    {
        // Segments are served in order, so once the limit is reached the later ones get no
        // contact.
        if (contacts.size() >= bound)
            break;
        const Vector2f delta(s.end.x - s.start.x, s.end.y - s.start.y);
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        // The direction is the segment itself and the distance its length, so the cast ends at
        // s.end. The infinite depth range lets colliders at every z take part.
        if (CircleCast(Vector2f(s.start.x, s.start.y), delta, s.radius, length, layerMask, -inf, inf, hits, 1) != 1)
            continue;
        const RaycastHit2D& h = hits[0];
        const float skin = GetBox2DTunables().polygonRadius;
        ParticleContact2D c;
        // Segments without a hit leave gaps, so the position in contacts does not match the
        // segment; this index links the two.
        c.index = s.index;
        // The contact is lifted off the surface along the normal by the polygon radius: point (2,
        // 0) with normal (0, 1) and skin 0.01 gives (2, 0.01). The z comes from the segment's end,
        // as the cast knows none.
        c.position = Vector3f(h.point.x + skin * h.normal.x, h.point.y + skin * h.normal.y, s.end.z);
        c.normal = Vector3f(h.normal.x, h.normal.y, 0);
        c.colliderID = h.collider->GetInstanceID();
        Rigidbody2D* body = h.collider->GetAttachedRigidbody(true);
        c.bodyID = body != nullptr ? body->GetInstanceID() : c.colliderID;
        contacts.push_back(c);
    }
    return static_cast<int32_t>(contacts.size());
}

// Accepts IDs of game objects and of components and takes one collider from each object. Results
// are appended without clearing the vector or removing duplicates, so the return value counts only
// what this call added. Unknown IDs and a null array add nothing.
int32_t Physics2DManager::CollectColliders(const int32_t* instanceIDs, int32_t count,
                                           std::vector<Collider2D*>& colliders)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count && instanceIDs != nullptr; ++i)
    {
        Object* object = Object::IDToPointer(instanceIDs[i]);
        if (object == nullptr)
            continue;
        GameObject* go = nullptr;
        if (object->IsDerivedFromClass(GameObject::kClassID))
            go = static_cast<GameObject*>(object);
        else if (object->IsDerivedFromClass(Torvo::Component::kClassID))
            go = static_cast<Torvo::Component*>(object)->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Collider2D* c = go->QueryComponent<Collider2D>())
        {
            colliders.push_back(c);
            ++written;
        }
    }
    return written;
}

// Marks particles whose last move started in or crossed a fixture. The flag is only ever set,
// never cleared, so it must be reset before the call if old results are not to remain.
void Physics2DManager::TestParticlesAgainstColliders(std::vector<ParticleRecord2D>& particles,
                                                     const std::vector<Collider2D*>& colliders)
{
    ScopedMutexLock lock(ParticleBatchMutex());
    for (ParticleRecord2D& p : particles)
    {
        b2RayCastInput input;
        input.p1.Set(p.previousPosition.x, p.previousPosition.y);
        input.p2.Set(p.position.x, p.position.y);
        input.maxFraction = 1.0f;
        for (Collider2D* collider : colliders)
        {
            if (collider == nullptr)
                continue;
            for (const b2Fixture* f : collider->GetFixtures())
            {
                const b2Transform& xf = f->GetBody()->GetTransform();
                b2RayCastOutput output;
                // A ray from inside a circle or polygon reports no hit, so the starting point is
                // tested first.
                if (f->GetShape()->TestPoint(xf, input.p1) || f->GetShape()->RayCast(&output, input, xf, 0))
                    p.collided = 1;
            }
        }
    }
}
