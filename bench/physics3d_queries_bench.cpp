// The scene queries of the physics manager against Bullet's own queries on the same world:
// 10,000 closest-hit rays into 1,000 mixed colliders (PhysicsManager::Raycast against rayTest with a
// ClosestRayResultCallback, goal a ratio of at most 1.2), an overlap sphere around 300 colliders
// (PhysicsManager::OverlapSphere against contactTest, goal at most 1.2, and no allocation once warm:
// the "allocations" counter counts the kit's blocks and changes of the result array's storage), and the
// particles' batched sphere casts of 10,000 particles (PhysXRaycast::BatchSphereCast against one
// convexSweepTest per particle, goal at most 0.3).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/ObjectModelBench.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysXAdapters.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
// Each benchmark calls this first. The static flag lets the work happen once per process,
// whichever benchmark the filter selects to run first.
void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    // The class callbacks are handed over as a lambda, and the two managers are created after this
    // call has returned.
    StartBenchObjectModel(
        []
        {
            RegisterTransformClassCallbacks();
            RegisterBehaviourClassCallbacks();
            RegisterGameManagerClassCallbacks();
            RegisterTimeManagerClassCallbacks();
            RegisterPhysicsClassCallbacks();
        });
    SetManagerPtrInContext(kTimeManager, CreateObjectOfClass<TimeManager>());
    SetManagerPtrInContext(kPhysicsManager, CreateObjectOfClass<PhysicsManager>());
}

btCollisionWorld& World()
{
    // Gives the Bullet world behind the manager's own scene, so both sides of a comparison query
    // the same colliders. It needs the scene, so StartEngine has to come first.
    return *static_cast<btCollisionWorld*>(physx::testhooks::bulletWorld(*GetPxScene()));
}

// 1,000 static colliders of the three kinds in a 10 x 10 x 10 grid, 3 apart, made once.
void MakeGrid()
{
    // The grid stays for the whole process. Without the flag, the second benchmark to ask for it
    // would put another 1,000 colliders on top of the first.
    static bool s_Made = false;
    if (s_Made)
        return;
    s_Made = true;
    const char* const kinds[] = {"BoxCollider", "SphereCollider", "CapsuleCollider"};
    // The digits of i are the grid coordinates and i % 3 picks the kind: 347 gives x = 21, y = 12,
    // z = 9 and a capsule. That makes 334 boxes, 333 spheres and 333 capsules with centres from 0
    // to 27 on each axis.
    for (int i = 0; i < 1000; ++i)
    {
        // The component list ends with a null pointer.
        const char* const components[] = {"Transform", kinds[i % 3], nullptr};
        GameObject* go = CreateGameObject("Grid", components);
        go->GetTransform()->SetPosition(Vector3f(3.0f * (i % 10), 3.0f * ((i / 10) % 10), 3.0f * (i / 100)));
    }
}

struct RaySet
{
    std::vector<Vector3f> origins, directions;
    // The fixed seed repeats the same rays in each run. Origins range from -2 to 29, a little
    // beyond the collider centres at 0 to 27, so rays start outside as well as inside the grid.
    RaySet()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-2.0f, 29.0f), axis(-1.0f, 1.0f);
        for (int i = 0; i < 10000; ++i)
        {
            origins.emplace_back(position(random), position(random), position(random));
            Vector3f d(axis(random), axis(random), axis(random));
            // A vector shorter than 0.01 (squared 1e-4) gives a poor direction when normalized, so
            // it is replaced by the z axis.
            if (SqrMagnitude(d) < 1e-4f)
                d = Vector3f(0, 0, 1);
            directions.push_back(NormalizeSafe(d));
        }
    }
};
// Built on the first call and shared, so the manager and Bullet trace identical rays and their hit
// counters can be compared.
const RaySet& Rays()
{
    static RaySet s_Rays;
    return s_Rays;
}

void BM_ManagerRaycast(benchmark::State& state)
{
    // Setup happens ahead of the loop, so starting the engine and building the grid are not timed.
    StartEngine();
    MakeGrid();
    PhysicsManager& manager = GetPhysicsManager();
    const RaySet& rays = Rays();
    // Adds up over all iterations; the division at the end turns it back into hits per pass of
    // 10,000 rays.
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < rays.origins.size(); ++i)
        {
            RaycastHit hit;
            hits +=
                manager.Raycast(Ray(rays.origins[i], rays.directions[i]), hit, 0xFFFFFFFFu, 0, 50.0f) ? 1 : 0;
        }
    state.counters["hits"] = hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ManagerRaycast)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest(benchmark::State& state)
{
    StartEngine();
    MakeGrid();
    btCollisionWorld& world = World();
    const RaySet& rays = Rays();
    int hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < rays.origins.size(); ++i)
        {
            const Vector3f& o = rays.origins[i];
            // Bullet takes two end points instead of a direction and a length. The factor 50
            // equals the maximum distance passed to Raycast, and holds as a length because the
            // directions are normalized.
            const Vector3f e = o + rays.directions[i] * 50.0f;
            const btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
            // Must be new for each ray: it keeps the closest fraction found so far, and an old one
            // would cut the next ray short.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);

// 300 spheres in a cluster far from the grid, for the overlap.
void MakeCluster()
{
    static bool s_Made = false;
    if (s_Made)
        return;
    s_Made = true;
    // i = 123 lands at (203, 2, 1). The centres span 200 to 209, 0 to 9 and 0 to 2, so the
    // farthest is about 7.1 from the query centre (205, 5, 1), well inside its radius of 12.
    for (int i = 0; i < 300; ++i)
    {
        const char* const components[] = {"Transform", "SphereCollider", nullptr};
        GameObject* go = CreateGameObject("Cluster", components);
        go->GetTransform()->SetPosition(Vector3f(200.0f + (i % 10), (i / 10) % 10, i / 100));
    }
}

void BM_ManagerOverlapSphere(benchmark::State& state)
{
    StartEngine();
    MakeCluster();
    PhysicsManager& manager = GetPhysicsManager();
    // Held by reference, so after later calls it still shows the state of the same array. This
    // first call lets buffers grow before the counts below are taken.
    const std::vector<Collider*>& results =
        manager.OverlapSphere(Vector3f(205, 5, 1), 0xFFFFFFFFu, 0, 12); // warm
    // Address and capacity are remembered together: a change in either one shows that the array
    // was reallocated.
    const Collider* const* storage = results.data();
    const size_t capacity = results.capacity();
    // Taken after the warm-up call, so its allocations are left out of the difference.
    const uint64_t before = NovodexAllocator::GetAllocationCalls();
    size_t found = 0;
    // Keeps the size from the last pass; each pass asks the same question of an unchanged scene.
    for (auto _ : state)
        found = manager.OverlapSphere(Vector3f(205, 5, 1), 0xFFFFFFFFu, 0, 12).size();
    state.counters["colliders"] = static_cast<double>(found);
    // Bullet's blocks (all from the kit's allocator) and the result array's storage.
    state.counters["allocations"] =
        static_cast<double>(NovodexAllocator::GetAllocationCalls() - before +
                            (results.data() != storage || results.capacity() != capacity));
}
BENCHMARK(BM_ManagerOverlapSphere)->Unit(benchmark::kMicrosecond);

// Counts contact points, not colliders, so its counter need not equal the manager's "colliders"
// counter.
struct CountingContacts : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        ++points;
        // The returned value is not used by Bullet's contact test; the count is the result.
        return 0;
    }
    int points = 0;
};

void BM_BulletContactTest(benchmark::State& state)
{
    StartEngine();
    MakeCluster();
    btCollisionWorld& world = World();
    btSphereShape sphere(12);
    // Never added to the world. contactTest needs just its shape and transform, so the scene stays
    // unchanged for other benchmarks.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(205, 5, 1)));
    int points = 0;
    for (auto _ : state)
    {
        // A new callback starts from zero, so the counter shows one pass and not a running total.
        CountingContacts callback;
        world.contactTest(&query, callback);
        points = callback.points;
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_BulletContactTest)->Unit(benchmark::kMicrosecond);

// A burst of 10,000 particles in a 6 x 6 x 6 corner of the grid (about 30 colliders near them), each
// moving a short way.
std::vector<SphereCastQuery>& Particles()
{
    // The lambda runs once, on the first call, and the fixed seed gives both sweep benchmarks the
    // same particles.
    static std::vector<SphereCastQuery> s_Particles = []
    {
        std::vector<SphereCastQuery> out;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(0.0f, 6.0f);
        for (int i = 0; i < 10000; ++i)
        {
            SphereCastQuery q;
            // With a grid spacing of 3, the range 0 to 6 covers collider centres 0, 1 and 2 on
            // each axis, 27 in total.
            q.from = Vector3f(across(random), across(random), across(random));
            // Each path is sqrt(0.09 + 0.01), about 0.32 long, against a spacing of 3 between
            // colliders.
            q.to = q.from + Vector3f(0, -0.3f, 0.1f);
            q.radius = 0.05f;
            out.push_back(q);
        }
        return out;
    }();
    return s_Particles;
}

void BM_BatchSphereCast(benchmark::State& state)
{
    StartEngine();
    MakeGrid();
    std::vector<SphereCastQuery>& particles = Particles();
    // One result slot per particle, sized ahead of the loop so that its allocation is not timed.
    std::vector<SphereCastHit> hits(particles.size());
    PhysXRaycast raycaster;
    int32_t found = 0;
    // Overwritten in each pass, so the counter is the count of a single batch.
    for (auto _ : state)
        found = raycaster.BatchSphereCast(particles.data(), particles.size(), hits.data(), 0xFFFFFFFFu, true,
                                          256, 0, false);
    state.counters["hits"] = found;
}
BENCHMARK(BM_BatchSphereCast)->Unit(benchmark::kMillisecond);

void BM_BulletSweepPerParticle(benchmark::State& state)
{
    StartEngine();
    MakeGrid();
    btCollisionWorld& world = World();
    std::vector<SphereCastQuery>& particles = Particles();
    // Must equal the radius in Particles(), since one shared sphere stands for each particle here.
    btSphereShape sphere(0.05f);
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const SphereCastQuery& q : particles)
        {
            const btTransform from(btQuaternion::getIdentity(), btVector3(q.from.x, q.from.y, q.from.z));
            const btTransform to(btQuaternion::getIdentity(), btVector3(q.to.x, q.to.y, q.to.z));
            // Starts with a closest fraction of 1, the end of the path, and shrinks with each
            // nearer hit, so it cannot be reused for the next particle.
            btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
            world.convexSweepTest(&sphere, from, to, callback);
            // Hits at the start do not count, as in the batched casts without initial overlap.
            found += callback.hasHit() && callback.m_closestHitFraction > 0 ? 1 : 0;
        }
    }
    state.counters["hits"] = found;
}
BENCHMARK(BM_BulletSweepPerParticle)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
