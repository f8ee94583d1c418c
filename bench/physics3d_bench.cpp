// The kit's cost over Bullet: one pile of 400 unit boxes on a ground box, 500 steps of 0.02, once
// through the kit (tasks, filter shader with cached results, contact reports every step) and once on
// a bare btDiscreteDynamicsWorld. The goal is a ratio of at most 1.15.
#include "bench/BenchSmoke.h"
#include "platform/physics3d/PxPhysicsAPI.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace physx;

namespace
{
// 400 boxes fill 20 columns of 20. BoxPosition's grid holds no more than that: at i = 400 the
// column index becomes 20, which starts a fifth row at z = 3.
constexpr int kBoxes = 400;
constexpr int kSteps = 500;
constexpr float kDt = 0.02f;

// Both benchmarks take their start positions from here, so the two piles begin alike. For example
// i = 27 gives column 1 and level 7, so x = 1.5 - 3 = -1.5, y = 1 + 7.35 = 8.35 and z = -3. Level
// 0 sits at y = 1, so a unit box there has its underside at 0.5, exactly the top of the ground
// box.
PxVec3 BoxPosition(int i)
{
    // Columns of 20 in a 5 x 4 grid, 1.1 apart, so the pile stands and its contacts persist.
    int column = i / 20, level = i % 20;
    return PxVec3(1.5f * (column % 5) - 3.0f, 1.0f + 1.05f * level, 1.5f * (column / 5) - 3.0f);
}

struct Allocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // std::aligned_alloc wants a size that is a multiple of the alignment, hence the rounding
        // up: 20 becomes 35 & ~15 = 32, while 16 stays 16.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    // Memory from std::aligned_alloc goes back through std::free, so this pair has to change
    // together.
    void deallocate(void* p) override { std::free(p); }
} g_Allocator;
struct Errors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
} g_Errors;
// Runs tasks on the thread that submits them, so the kit is timed without worker threads, like the
// single-threaded Bullet world it is compared with.
struct Inline : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        // The order matters: release() tells the task's continuation that this work is finished,
        // so it must follow run().
        task.run();
        task.release();
    }
    // Zero workers is the PhysX convention for a dispatcher that executes tasks on the calling
    // thread.
    PxU32 getWorkerCount() const override { return 0; }
} g_Dispatcher;
struct Counting : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    // Reads the contact count of each reported pair, so the reports have a visible use and their
    // delivery is part of the measured cost.
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            points += pairs[i].contactCount;
    }
    void onTrigger(PxTriggerPair*, PxU32) override {}
    // Not reset between scenes: the sum runs over all steps of all iterations and is handed to
    // DoNotOptimize at the end.
    uint64_t points = 0;
} g_Reports;
// An empty task to end a step's task chain. The stepping loop waits through fetchResults, so run()
// has nothing to signal.
struct Done : PxLightCpuTask
{
    void run() override {}
    const char* getName() const override { return "done"; }
};

// Pair flags travel in word0 above its low eight bits. The two words are ORed, so a flag set on
// either shape holds for the pair: 0x21C00 on both gives 0x21C after the shift. Solving and
// discrete detection are then added whatever the data says, so a pair with zero filter data still
// collides.
PxFilterFlags Shader(PxFilterObjectAttributes, PxFilterData d0, PxFilterObjectAttributes, PxFilterData d1,
                     PxPairFlags& flags, const void*, PxU32)
{
    flags = static_cast<PxPairFlags>(((d0.word0 | d1.word0) >> 8) | PxPairFlag::eSOLVE_CONTACT |
                                     PxPairFlag::eDETECT_DISCRETE_CONTACT);
    return PxFilterFlag::eDEFAULT;
}

void BM_KitPile(benchmark::State& state)
{
    // Foundation, physics and material are made once outside the loop. The scene and its actors
    // are rebuilt in each iteration, because a pile that has already settled would cost less to
    // step.
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, g_Errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    for (auto _ : state)
    {
        // The clock stands still while the scene is built, so the result covers the stepping and
        // not the creation of 401 actors.
        state.PauseTiming();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &Shader;
        desc.cpuDispatcher = &g_Dispatcher;
        desc.simulationEventCallback = &g_Reports;
        PxScene* scene = physics->createScene(desc);
        std::vector<PxRigidActor*> actors;
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        // The half extents put the ground's top at y = 0.5. The filter data sits on the shape,
        // which is where the simulation filter shader gets its words from.
        ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material)
            ->setSimulationFilterData(PxFilterData(0x21C00, 0, 0, 0));
        scene->addActor(*ground);
        actors.push_back(ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(BoxPosition(i)));
            // The third filter word is 1 here and 0 on the ground. Shader looks at word0 alone, so
            // the difference does not change the pair flags.
            box->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material)
                ->setSimulationFilterData(PxFilterData(0x21C00, 0, 1, 0));
            // Mass properties are computed from the attached shapes, so this has to come after
            // createShape.
            PxRigidBodyExt::setMassAndUpdateInertia(*box, 1);
            // Zero matches the bare Bullet bodies, whose construction info leaves angular damping
            // at 0.
            box->setAngularDamping(0);
            scene->addActor(*box);
            actors.push_back(box);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            Done done;
            // Gives the task its first reference and no successor. That reference keeps it from
            // running while simulate() is still setting the step up.
            done.setContinuation(*scene->getTaskManager(), nullptr);
            scene->simulate(kDt, &done);
            // Drops the caller's reference once simulate() has taken its own. Without it the task
            // would never become ready to run.
            done.removeReference();
            // Blocks until the step is finished, which also means the stack-allocated task is no
            // longer in use when it goes out of scope.
            scene->fetchResults(true);
        }
        state.PauseTiming();
        // Releasing a scene detaches its actors but does not destroy them, so they are released
        // one by one afterwards from the vector.
        scene->release();
        for (PxRigidActor* a : actors)
            a->release();
        // The library expects a running timer at the end of an iteration, so each pause needs its
        // resume.
        state.ResumeTiming();
    }
    material->release();
    physics->release();
    foundation->release();
    benchmark::DoNotOptimize(g_Reports.points);
}
// A fixed iteration count switches off the library's own search for one, which would repeat the
// untimed scene building many times.
BENCHMARK(BM_KitPile)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

// compound = true wraps each box in a one-child btCompoundShape as the kit does, which shows how
// much of the kit's cost is the compound collision path.
void BareBulletPile(benchmark::State& state, bool compound)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // The world keeps pointers to these four objects. Declared before it, they are destroyed
        // after it.
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        // The same scene as the kit's: its solver count (4 per body), its sleep velocity
        // sqrt(2 * 0.005) for a sleep energy of 0.005, and its friction (below).
        world.getSolverInfo().m_numIterations = 4;
        // 0.2 * 10 = 2: contacts that close more slowly than this get no restitution.
        world.getSolverInfo().m_restitutionVelocityThreshold = 0.2f * 10.0f;
        btBoxShape groundShape(btVector3(10, 0.5f, 10));
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btCompoundShape groundCompound(true, 1);
        groundCompound.addChildShape(btTransform::getIdentity(), &groundShape);
        // The kit's material (friction 0.6, combined by average) as Bullet's product of two
        // per-object frictions.
        const btScalar friction = std::sqrt(0.6f);
        btCollisionObject ground;
        ground.setCollisionShape(compound ? static_cast<btCollisionShape*>(&groundCompound) : &groundShape);
        // sqrt(0.6) is about 0.7746, and ground times box gives 0.7746 * 0.7746 = 0.6 again.
        ground.setFriction(friction);
        world.addCollisionObject(&ground);
        std::vector<btRigidBody*> bodies;
        std::vector<btCompoundShape*> compounds;
        btVector3 inertia;
        // Computed once and shared, since the bodies are equal: a unit cube of mass 1 has 1/6
        // about each axis. The compound variant uses the same value, so both variants have the
        // same dynamics.
        boxShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < kBoxes; ++i)
        {
            btCollisionShape* shape = &boxShape;
            if (compound)
            {
                // Each body gets its own compound, while the box inside is shared by all of them.
                // The vector owns the compounds because Bullet does not delete shapes.
                compounds.push_back(new btCompoundShape(true, 1));
                compounds.back()->addChildShape(btTransform::getIdentity(), &boxShape);
                shape = compounds.back();
            }
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, inertia);
            btRigidBody* body = new btRigidBody(info);
            // sqrt(0.01) = 0.1, the same number as sqrt(2 * 0.005), used for both linear and
            // angular speed.
            body->setSleepingThresholds(std::sqrt(0.01f), std::sqrt(0.01f));
            body->setFriction(friction);
            PxVec3 p = BoxPosition(i);
            // There is no motion state to supply a start pose, so it is set here, before
            // addRigidBody computes the body's bounds for the broadphase.
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        // Zero substeps makes Bullet advance by exactly the given time in one step, without
        // interpolation or a leftover to carry over.
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        for (btRigidBody* body : bodies)
        {
            // A body must leave the world before it is deleted, and the bodies go before the
            // compounds they point to.
            world.removeRigidBody(body);
            delete body;
        }
        // The ground is a local declared after the world, so it is destroyed first and has to be
        // taken out by hand.
        world.removeCollisionObject(&ground);
        for (btCompoundShape* c : compounds)
            delete c;
        state.ResumeTiming();
    }
}
void BM_BareBulletPile(benchmark::State& state)
{
    BareBulletPile(state, false);
}
void BM_BareBulletCompoundPile(benchmark::State& state)
{
    BareBulletPile(state, true);
}
BENCHMARK(BM_BareBulletPile)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
BENCHMARK(BM_BareBulletCompoundPile)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
} // namespace

BENCHMARK_MAIN();
