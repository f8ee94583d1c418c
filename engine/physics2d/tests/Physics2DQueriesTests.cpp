// Queries: raycasts, overlaps and circle casts by depth, layer and triggers, and the camera and particle
// services.
#include <gtest/gtest.h>

#include "engine/physics2d/tests/Physics2DTestWorld.h"

namespace
{
// Serves both as an unlimited cast distance and, with its negative, as an open depth range.
const float kInf = std::numeric_limits<float>::infinity();

// Make places an object by x and y alone, so z is set afterwards. The queries read that z as the
// collider's depth.
GameObject* MakeAtDepth(World2D& w, const char* name, const char* const* components, float x, float y, float z)
{
    GameObject* go = w.Make(name, components, x, y);
    go->GetTransform()->SetPosition(Vector3f(x, y, z));
    return go;
}

// Dereferences the manager without a check, so it must exist before a query is made.
Physics2DManager& Manager()
{
    return *GetPhysics2DManager();
}
} // namespace

// The setting for queries that start inside a collider is switched on and off for the same ray.
// The second half covers the hit limit and two colliders sharing one body.
TEST(Physics2DQueries, RaycastStartCheckInfiniteDistanceAndOneHitPerCollider)
{
    World2D w;
    GameObject* inside = w.Make("Inside", kStaticBox, 0, 0);
    GameObject* far = w.Make("Far", kStaticBox, 12.5f, 0);
    std::vector<RaycastHit2D> hits;

    for (bool startInColliders : {true, false})
    {
        SCOPED_TRACE(startInColliders);
        w.settings->m_QueriesStartInColliders = startInColliders;
        // The direction has length 2 but is normalised: the far box's face lies at 12.5 - 0.5 =
        // 12, and the hit reports 12, not 6.
        const int32_t n = Manager().Raycast(Vector2f(0, 0), Vector2f(2, 0), kInf, -1, -kInf, kInf, false, hits, 10);
        ASSERT_EQ(n, startInColliders ? 2 : 1);
        if (startInColliders)
        {
            EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(inside));
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            EXPECT_EQ(hits[0].point.x, 0.0f);
            // A ray that starts inside has no surface to take a normal from, so the hit reports
            // the reverse of the ray's direction.
            EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
        }
        // An infinite cast reports fractions as distances.
        const RaycastHit2D& last = hits.back();
        EXPECT_EQ(last.collider, Get<BoxCollider2D>(far));
        EXPECT_NEAR(last.fraction, 12.0f, 1e-3f);
        EXPECT_NEAR(last.distance, 12.0f, 1e-3f);
        EXPECT_FLOAT_EQ(last.normal.x, -1.0f);
    }
    // Limit 0 casts nothing; the limit keeps the nearest.
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 100, -1, -kInf, kInf, false, hits, 0), 0);
    ASSERT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 100, -1, -kInf, kInf, false, hits, 1), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(inside));
    // With a finite distance the fraction is relative to it: from x = -5 to the face at -0.5 is
    // 4.5 out of 100.
    EXPECT_NEAR(hits[0].fraction, 4.5f / 100.0f, 1e-5f);
    // A collider of two boxes (its own and a child's on the same body) gives one hit, the nearer one.
    GameObject* pair = w.Make("Pair", kBodyBox, 0, 5);
    GameObject* child = w.Make("PairChild", kBoxOnly, 3, 5, pair->GetTransform());
    (void)child;
    // Two hits come back, one for each collider: the parent's face at 0 - 0.5 = -0.5 and the
    // child's at 3 - 0.5 = 2.5. No step is run, so the body is still at y = 5.
    ASSERT_EQ(Manager().Raycast(Vector2f(-5, 5), Vector2f(1, 0), 20, -1, -kInf, kInf, false, hits, 10), 2);
    EXPECT_NEAR(hits[0].point.x, -0.5f, 1e-4f);
    EXPECT_NEAR(hits[1].point.x, 2.5f, 1e-4f);
}

// Both boxes share the same x and y, so only depth, layer and the trigger setting can tell them
// apart.
TEST(Physics2DQueries, FilterByDepthRangeLayerAndTriggers)
{
    World2D w;
    GameObject* front = MakeAtDepth(w, "Front", kStaticBox, 0, 0, 0);
    GameObject* back = MakeAtDepth(w, "Back", kStaticBox, 0, 0, 5);
    std::vector<Collider2D*> found;
    std::vector<RaycastHit2D> hits;
    // The range 1 to 10 leaves out the front box at depth 0 and keeps the back one at depth 5.
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), -1, 1, 10, found), 1);
    EXPECT_EQ(found[0], Get<BoxCollider2D>(back));
    // Reversed and infinite ranges; ascending depth order.
    ASSERT_EQ(Manager().OverlapPoint(Vector2f(0, 0), -1, kInf, -kInf, found), 2);
    EXPECT_EQ(found[0], Get<BoxCollider2D>(front));
    EXPECT_EQ(found[1], Get<BoxCollider2D>(back));
    // The mask has one bit per layer, so 1 << 3 selects layer 3 alone. The back box must leave
    // layer 0 here, or the trigger checks below, which use mask 1, would find it too.
    back->SetLayer(3);
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), 1 << 3, -kInf, kInf, found), 1);
    EXPECT_EQ(found[0], Get<BoxCollider2D>(back));

    Get<BoxCollider2D>(front)->SetIsTrigger(true);
    // One setting must govern the point, ray and circle queries alike, hence the same expected
    // count for all three.
    for (bool hitTriggers : {true, false})
    {
        SCOPED_TRACE(hitTriggers);
        w.settings->m_QueriesHitTriggers = hitTriggers;
        const int32_t expected = hitTriggers ? 1 : 0;
        EXPECT_EQ(Manager().OverlapPoint(Vector2f(0, 0), 1, -kInf, kInf, found), expected);
        EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(1, 0), 10, 1, -kInf, kInf, false, hits, 5), expected);
        EXPECT_EQ(Manager().CircleCast(Vector2f(-5, 0), Vector2f(1, 0), 0.5f, 10, 1, -kInf, kInf, hits, 5),
                  expected);
    }
}

TEST(Physics2DQueries, CircleCastHitsWithTheManifoldPointAndNormal)
{
    World2D w;
    GameObject* box = w.Make("Box", kStaticBox, 5, 0);
    GameObject* ball = w.Make("Ball", kBodyCircle, 0, 5);
    w.settings->SetGravity(Vector2f(0, 0));
    std::vector<RaycastHit2D> hits;
    // The circle stops when its edge meets the face at 4.5, so its centre is at 4.5 - 0.5 = 4.
    // That is a distance of 4 and a fraction of 4 / 10 = 0.4.
    ASSERT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.5f, 10, -1, -kInf, kInf, hits, 1), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(box));
    EXPECT_NEAR(hits[0].centroid.x, 4.0f, 0.01f);
    EXPECT_NEAR(hits[0].point.x, 4.5f, 0.01f);
    EXPECT_NEAR(hits[0].point.y, 0.0f, 1e-3f); // the midpoint of the face's two manifold points
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 0.4f, 1e-3f);
    EXPECT_NEAR(hits[0].distance, 4.0f, 0.01f);
    // A circle against a circle, downwards.
    ASSERT_EQ(Manager().CircleCast(Vector2f(0, 10), Vector2f(0, -1), 0.5f, kInf, -1, -kInf, kInf, hits, 5), 1);
    EXPECT_EQ(hits[0].collider, Get<CircleCollider2D>(ball));
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-4f);
    // Box2D's time of impact stops a few linear slops short of touching.
    EXPECT_NEAR(hits[0].point.y, 5.5f, 0.02f);
    EXPECT_NEAR(hits[0].fraction, 4.0f, 0.02f); // infinite: the fraction is the distance
    EXPECT_FLOAT_EQ(hits[0].fraction, hits[0].distance);

    // A radius this small finds nothing, although the path leads straight into the box. The next
    // call shows that a limit of 0 finds nothing either.
    EXPECT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.0001f, 10, -1, -kInf, kInf, hits, 1), 0);
    EXPECT_EQ(Manager().CircleCast(Vector2f(0, 0), Vector2f(1, 0), 0.5f, 10, -1, -kInf, kInf, hits, 0), 0);
    // Starting inside the box: reported at fraction 0 only with the start setting on.
    for (bool startInColliders : {true, false})
    {
        SCOPED_TRACE(startInColliders);
        w.settings->m_QueriesStartInColliders = startInColliders;
        const int32_t n = Manager().CircleCast(Vector2f(5, 0), Vector2f(0, 1), 0.5f, 1, -1, -kInf, kInf, hits, 1);
        EXPECT_EQ(n, startInColliders ? 1 : 0);
        if (n == 1)
        {
            EXPECT_EQ(hits[0].fraction, 0.0f);
        }
    }
}

// Hits are ordered along the ray, not by depth, so reversing the ray reverses the order. Distances
// here are measured in 3D.
TEST(Physics2DQueries, RayIntersectionFollowsTheDepthsTheRayMeets)
{
    World2D w;
    GameObject* near = MakeAtDepth(w, "Near", kStaticBox, 0, 0, 0);
    GameObject* deep = MakeAtDepth(w, "Deep", kStaticBox, 0, 0, 5);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), kInf, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(near));
    EXPECT_FLOAT_EQ(hits[0].distance, 10.0f);
    EXPECT_EQ(hits[1].collider, Get<BoxCollider2D>(deep));
    EXPECT_FLOAT_EQ(hits[1].distance, 15.0f);
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, 10), Vector3f(0, 0, -1)), 20, -1, hits), 2);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(deep));
    EXPECT_FLOAT_EQ(hits[0].distance, 5.0f);
    // The ray comes down from z = 10 to the box at depth 5: a distance of 5 out of 20 gives 0.25.
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.25f);
    EXPECT_EQ(hits[1].collider, Get<BoxCollider2D>(near));
    // A slanted ray meets each plane where that collider may or may not be.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(-0.2f, 0, -10), Vector3f(0.06f, 0, 1)), 30, -1, hits), 1);
    EXPECT_EQ(hits[0].collider, Get<BoxCollider2D>(near));
    EXPECT_NEAR(hits[0].point.x, 0.4f, 1e-4f);
    // No travel in z, or a collider at the origin's own depth: nothing.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, -10), Vector3f(1, 0, 0)), 30, -1, hits), 0);
    // The ray starts at the deep box's depth and moves away from the near one, so neither counts.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), 30, -1, hits), 0);
}

// The hit keeps the collider that was met, while GetHitGameObject climbs to the object of the
// collider's body, if there is one.
TEST(Physics2DQueries, CameraServiceReportsTheFirstDepthAndTheBodysGameObject)
{
    World2D w;
    GameObject* body = MakeAtDepth(w, "Body", kBodyOnly, 0, 0, 0);
    GameObject* child = w.Make("Child", kBoxOnly, 0, 0, body->GetTransform());
    GameObject* big = MakeAtDepth(w, "Big", kStaticBox, 0, 0, 2);
    Get<BoxCollider2D>(big)->SetSize(Vector2f(10, 10));
    IPhysics2D* module = GetPhysics2DModule();
    RaycastHit2D hit;
    ASSERT_TRUE(module->RaycastNearest(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
    // The big box also covers this ray, but at depth 2. The child at depth 0 comes first.
    EXPECT_EQ(hit.collider, Get<BoxCollider2D>(child));
    EXPECT_EQ(module->GetHitGameObject(hit), body);
    EXPECT_EQ(module->GetHitGameObject(RaycastHit2D()), nullptr);
    // At (3, 3) the ray passes the child, which reaches 0.5, and meets the big box, which reaches
    // 5. That one has no body, so its own object is returned.
    ASSERT_TRUE(module->RaycastNearest(Ray(Vector3f(3, 3, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
    EXPECT_EQ(module->GetHitGameObject(hit), big);
    EXPECT_FALSE(module->RaycastNearest(Ray(Vector3f(30, 3, -10), Vector3f(0, 0, 1)), -1, hit, kInf));
}

// Covers batch casts of particle segments, finding colliders by instance ID, and marking particles
// whose path meets a collider.
TEST(Physics2DQueries, ParticleServices)
{
    World2D w;
    GameObject* wall = w.Make("Wall", kStaticBox, 5, 0);
    GameObject* body = w.Make("Body", kBodyBox, 0, 10);
    w.settings->SetGravity(Vector2f(0, 0));
    IPhysics2D* module = GetPhysics2DModule();
    std::vector<ParticleSegment2D> segments;
    for (int i = 0; i < 3; ++i)
    {
        ParticleSegment2D s;
        s.index = 10 + i;
        s.start = Vector3f(0, static_cast<float>(i) * 0.1f, 1);
        s.end = Vector3f(8, static_cast<float>(i) * 0.1f, 2);
        s.radius = 0.1f;
        segments.push_back(s);
    }
    ParticleSegment2D miss;
    miss.start = Vector3f(0, -5, 0);
    miss.end = Vector3f(1, -5, 0);
    miss.radius = 0.1f;
    // The miss goes first, so a segment's place in the list differs from its index field. The
    // contact below must report 10, the field, and not a list position.
    segments.insert(segments.begin(), miss);
    ParticleSegment2D hitsBody;
    hitsBody.index = 7;
    hitsBody.start = Vector3f(0, 5, 0);
    hitsBody.end = Vector3f(0, 12, 3);
    hitsBody.radius = 0.1f;
    std::vector<ParticleContact2D> contacts;
    // A limit of n allows exactly n contacts, and never more than one per segment.
    struct Case
    {
        int32_t limit;
        int32_t written;
    };
    // A limit below 0 writes nothing. The list's size must match after each call, so the contacts
    // of an earlier call are not kept.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{100, 3}, Case{-1, 0}})
    {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(module->BatchCircleCast(segments, contacts, -1, c.limit), c.written);
        EXPECT_EQ(static_cast<int32_t>(contacts.size()), c.written);
    }
    ASSERT_EQ(module->BatchCircleCast(segments, contacts, -1, 1), 1);
    EXPECT_EQ(contacts[0].index, 10);
    // The contact lies on the box's surface, pushed out by Box2D's polygon skin, and not at the
    // particle's centre, which is a further 0.1 away.
    EXPECT_NEAR(contacts[0].position.x, 4.5f - GetBox2DTunables().polygonRadius, 5e-3f);
    // The depth is the one at the segment's end. Interpolating from 1 to 2 along the path would
    // give about 1.55.
    EXPECT_FLOAT_EQ(contacts[0].position.z, 2.0f);
    EXPECT_FLOAT_EQ(contacts[0].normal.x, -1.0f);
    EXPECT_EQ(contacts[0].normal.z, 0.0f);
    EXPECT_EQ(contacts[0].colliderID, Get<BoxCollider2D>(wall)->GetInstanceID());
    // The wall has no Rigidbody2D, so the body ID falls back to the collider's own ID. For the
    // segment that hits the body's box below, it is the Rigidbody2D's ID.
    EXPECT_EQ(contacts[0].bodyID, contacts[0].colliderID);
    ASSERT_EQ(module->BatchCircleCast({hitsBody}, contacts, -1, 5), 1);
    EXPECT_EQ(contacts[0].bodyID, Get<Rigidbody2D>(body)->GetInstanceID());

    // Collision planes by instance ID: a game object, a component, and an ID of nothing loaded.
    std::vector<Collider2D*> colliders;
    // An ID may name a game object or one of its components. An ID that finds nothing is skipped,
    // so three IDs give two colliders, in the order of the IDs.
    const int32_t ids[] = {wall->GetInstanceID(), Get<Rigidbody2D>(body)->GetInstanceID(), 123456789};
    EXPECT_EQ(module->CollectColliders(ids, 3, colliders), 2);
    ASSERT_EQ(colliders.size(), 2u);
    EXPECT_EQ(colliders[0], Get<BoxCollider2D>(wall));
    EXPECT_EQ(colliders[1], Get<BoxCollider2D>(body));

    std::vector<ParticleRecord2D> particles(3);
    particles[0].previousPosition = Vector3f(5, 0, 0); // inside, moving out
    particles[0].position = Vector3f(9, 0, 0);
    particles[1].previousPosition = Vector3f(3, 0.2f, 0); // crossing
    particles[1].position = Vector3f(7, 0.2f, 0);
    particles[2].previousPosition = Vector3f(0, -3, 0); // clear of both
    particles[2].position = Vector3f(1, -3, 0);
    // The flag is written into the records. Both ends of the crossing particle, x = 3 and x = 7,
    // lie outside the wall's 4.5 to 5.5, so testing the end points alone would miss it.
    module->TestParticlesAgainstColliders(particles, colliders);
    EXPECT_EQ(particles[0].collided, 1);
    EXPECT_EQ(particles[1].collided, 1);
    EXPECT_EQ(particles[2].collided, 0);
}
