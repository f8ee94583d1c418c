// The kit's joints and cooking over Bullet. Convex cooking of a 10,000-point sphere through the kit
// (hull, reduction to 256 vertices, cooked bytes) against btConvexHullComputer alone on the same
// points, goal at most 1.3; 20 four-wheel vehicles (wheels on revolute joints with motors, free spin
// checked every step, breaking measured from joint feedback every step) stepped 300 times through the
// kit against the same six-axis constraints on a bare btDiscreteDynamicsWorld, goal at most 1.15.
#include "bench/BenchSmoke.h"
#include "platform/physics3d/PxPhysicsAPI.h"

#include <LinearMath/btConvexHullComputer.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace physx;

namespace
{
// 20 vehicles make 100 dynamic bodies and 80 joints, plus one static ground.
constexpr int kVehicles = 20;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;

struct Allocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // Rounds the size up to a multiple of 16, as std::aligned_alloc requires: 100 becomes 115
        // & ~15 = 112.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
} g_Allocator;
struct Errors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
} g_Errors;
// Executes each task inside submitTask, so a whole step runs on the benchmark's thread.
struct Inline : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        // run() comes before release(), because release() lets the continuation go ahead.
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
} g_Dispatcher;
// Ends the task chain of a step and does no work itself; completion is awaited with fetchResults.
struct Done : PxLightCpuTask
{
    void run() override {}
    const char* getName() const override { return "done"; }
};
// Collects the cooked mesh in memory, so that cooking is timed without file access.
struct Sink : PxOutputStream
{
    std::vector<char> bytes;
    PxU32 write(const void* s, PxU32 n) override
    {
        // Appends, because a cooker may deliver its output in several pieces. Returning n reports
        // the whole piece as written; a smaller number would mean a failed write.
        bytes.insert(bytes.end(), static_cast<const char*>(s), static_cast<const char*>(s) + n);
        return n;
    }
};

// Spreads the points evenly and without random numbers, so both hull benchmarks get identical
// input. Equal steps in y cut the sphere into bands of equal area, and the angle grows by a fixed
// amount per point. r = sqrt(1 - y * y) keeps each point on the unit sphere. The half step keeps y
// off the poles: i = 0 gives 0.9999 and i = 9999 gives -0.9999.
std::vector<PxVec3> SpherePoints()
{
    std::vector<PxVec3> points;
    for (int i = 0; i < 10000; ++i)
    {
        const float y = 1 - 2 * (i + 0.5f) / 10000, r = std::sqrt(1 - y * y), a = 2.3999632f * i;
        points.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    return points;
}

// Made on the first call and shared by the cooking and vehicle benchmarks. It is not released by
// either of them, so they can run in any order or be filtered out.
PxFoundation* Foundation()
{
    static PxFoundation* f = PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, g_Errors);
    return f;
}

void BM_KitConvexCooking(benchmark::State& state)
{
    // The descriptor below stores a pointer into this vector, so the vector must outlive the loop
    // and must not grow.
    const std::vector<PxVec3> points = SpherePoints();
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *Foundation(), PxCookingParams(PxTolerancesScale()));
    PxConvexMeshDesc desc;
    desc.points.data = points.data();
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = static_cast<PxU32>(points.size());
    // Only points are supplied, no polygons, so the cooker has to compute the hull itself.
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    for (auto _ : state)
    {
        // A new stream per iteration keeps the output from piling up, and puts the growth of the
        // byte vector inside the measured time.
        Sink out;
        benchmark::DoNotOptimize(cooking->cookConvexMesh(desc, out));
        benchmark::DoNotOptimize(out.bytes.data());
    }
    cooking->release();
}
BENCHMARK(BM_KitConvexCooking)->Unit(benchmark::kMillisecond);

void BM_BulletHullComputer(benchmark::State& state)
{
    const std::vector<PxVec3> points = SpherePoints();
    for (auto _ : state)
    {
        btConvexHullComputer hull;
        // Reads the coordinates as floats starting at the first x, one point per sizeof(PxVec3)
        // bytes. The two zeros turn off shrinking, so the hull encloses the points as they are.
        benchmark::DoNotOptimize(hull.compute(&points[0].x, sizeof(PxVec3), static_cast<int>(points.size()), 0, 0));
    }
}
BENCHMARK(BM_BulletHullComputer)->Unit(benchmark::kMillisecond);

// One vehicle's layout: a 2 x 0.5 x 1 chassis of mass 10 and four spheres of radius 0.4 at
// (+-0.8, -0.3, +-0.7) from it, row v along z.
PxVec3 ChassisAt(int v)
{
    // At y = 1.2 the wheel centres are at 0.9, and with radius 0.4 they just touch the ground's
    // top at 0.5. Vehicles are 3 apart in z, while one spans 2 * (0.7 + 0.4) = 2.2 including its
    // wheels, so neighbours start 0.8 clear of each other.
    return PxVec3(0, 1.2f, 3.0f * v);
}
// Read together with kWheelZ by the same index: wheel 1 is at x = -0.8, z = 0.7.
const float kWheelX[4] = {-0.8f, -0.8f, 0.8f, 0.8f};
const float kWheelZ[4] = {-0.7f, 0.7f, -0.7f, 0.7f};
// The joint frame's x axis along world z.
const PxQuat kXToZ(0, -0.70710677f, 0, 0.70710677f);

PxFilterFlags Shader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags,
                     const void*, PxU32)
{
    // The same flags for each pair, without looking at the filter data. No contact reports are
    // requested, so this benchmark measures joints and plain contacts.
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

void BM_KitVehicles(benchmark::State& state)
{
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *Foundation(), PxTolerancesScale());
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    // Declared outside the loop so that the last iteration's value can be reported as a counter.
    float x = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &Shader;
        desc.cpuDispatcher = &g_Dispatcher;
        PxScene* scene = physics->createScene(desc);
        std::vector<PxRigidActor*> actors;
        std::vector<PxJoint*> joints;
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        ground->createShape(PxBoxGeometry(PxVec3(100, 0.5f, 100)), *material);
        scene->addActor(*ground);
        // The ground goes in first, which makes actors[1] the first chassis. The position read
        // after the steps depends on this order.
        actors.push_back(ground);
        for (int v = 0; v < kVehicles; ++v)
        {
            PxRigidDynamic* chassis = physics->createRigidDynamic(PxTransform(ChassisAt(v)));
            chassis->createShape(PxBoxGeometry(PxVec3(1, 0.25f, 0.5f)), *material);
            // Uses the box shape attached just before to derive the inertia, so the order of the
            // two calls matters.
            PxRigidBodyExt::setMassAndUpdateInertia(*chassis, 10);
            scene->addActor(*chassis);
            actors.push_back(chassis);
            for (int w = 0; w < 4; ++w)
            {
                const PxVec3 offset(kWheelX[w], -0.3f, kWheelZ[w]);
                const PxVec3 c = ChassisAt(v);
                // The wheel starts exactly where its joint wants it, so the solver has no initial
                // error to correct.
                PxRigidDynamic* wheel = physics->createRigidDynamic(PxTransform(PxVec3(c.x + offset.x, c.y + offset.y, c.z + offset.z)));
                wheel->createShape(PxSphereGeometry(0.4f), *material);
                PxRigidBodyExt::setMassAndUpdateInertia(*wheel, 1);
                scene->addActor(*wheel);
                actors.push_back(wheel);
                // The wheel is the first actor, with its frame at its own centre; the chassis is
                // the second, with its frame at the wheel's offset. Both frames have the same
                // rotation, so their x axes coincide along world z and the wheel turns about its
                // axle.
                PxRevoluteJoint* j = PxRevoluteJointCreate(*physics, wheel, PxTransform(PxVec3(0, 0, 0), kXToZ), chassis,
                                                           PxTransform(offset, kXToZ));
                // 2 * pi radians per second is one turn per second.
                j->setDriveVelocity(2 * 3.1415927f);
                j->setDriveForceLimit(100);
                j->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
                // With free spin the motor drives a slower wheel up to speed but does not brake
                // one that already turns faster.
                j->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, true);
                // Finite limits give the break check something to compare with. They are far above
                // the load: a vehicle of mass 10 + 4 * 1 = 14 weighs about 137.
                j->setBreakForce(1e6f, 1e6f);
                joints.push_back(j);
            }
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            Done done;
            // The task holds one reference from here, is passed to simulate(), and gets that
            // reference removed afterwards; dropping it earlier would let the task run before the
            // step.
            done.setContinuation(*scene->getTaskManager(), nullptr);
            scene->simulate(kDt, &done);
            done.removeReference();
            scene->fetchResults(true);
        }
        state.PauseTiming();
        // Has to be read before the actors are released below.
        x = actors[1]->getGlobalPose().p.x;
        // Joints go first, while the actors they connect still exist; then the scene, then the
        // actors.
        for (PxJoint* j : joints)
            j->release();
        scene->release();
        for (PxRigidActor* a : actors)
            a->release();
        state.ResumeTiming();
    }
    // Both vehicle benchmarks report this counter, so a difference in how far the first chassis
    // drove shows up next to the times.
    state.counters["chassis_x"] = x;
    material->release();
    physics->release();
}
BENCHMARK(BM_KitVehicles)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

void BM_BulletVehicles(benchmark::State& state)
{
    float x = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The world is declared after the parts it points to and is therefore destroyed before
        // them.
        auto config = std::make_unique<btDefaultCollisionConfiguration>();
        auto dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        auto broadphase = std::make_unique<btDbvtBroadphase>();
        auto solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        auto world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        world->getSolverInfo().m_numIterations = 4;
        // These three vectors own what the world only points to. Declared in this order, they are
        // destroyed as constraints, objects, shapes, so nothing is deleted while something in a
        // later vector refers to it.
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        std::vector<std::unique_ptr<btTypedConstraint>> constraints;
        shapes.emplace_back(new btBoxShape(btVector3(100, 0.5f, 100)));
        // A plain btCollisionObject is static by default, so the ground needs no mass.
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(shapes.back().get());
        world->addCollisionObject(objects.back().get());
        // One box and one sphere serve all vehicles. The raw pointers are for the inertia calls;
        // ownership lies with the shapes vector.
        btBoxShape* chassisShape = new btBoxShape(btVector3(1, 0.25f, 0.5f));
        shapes.emplace_back(chassisShape);
        btSphereShape* wheelShape = new btSphereShape(0.4f);
        shapes.emplace_back(wheelShape);
        btRigidBody* firstChassis = nullptr;
        for (int v = 0; v < kVehicles; ++v)
        {
            btVector3 inertia;
            chassisShape->calculateLocalInertia(10, inertia);
            const PxVec3 c = ChassisAt(v);
            btRigidBody* chassis = new btRigidBody(10, nullptr, chassisShape, inertia);
            chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            chassis->setFriction(0.6f);
            objects.emplace_back(chassis);
            world->addRigidBody(chassis);
            // Remembers the body that corresponds to actors[1] in the kit's benchmark, for the
            // same counter.
            if (firstChassis == nullptr)
                firstChassis = chassis;
            for (int w = 0; w < 4; ++w)
            {
                const btVector3 offset(kWheelX[w], -0.3f, kWheelZ[w]);
                // Reuses the variable that held the chassis inertia. That is possible because the
                // chassis was constructed with its own copy.
                wheelShape->calculateLocalInertia(1, inertia);
                btRigidBody* wheel = new btRigidBody(1, nullptr, wheelShape, inertia);
                wheel->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z) + offset));
                wheel->setFriction(0.6f);
                objects.emplace_back(wheel);
                world->addRigidBody(wheel);
                const btQuaternion q(kXToZ.x, kXToZ.y, kXToZ.z, kXToZ.w);
                // The same bodies in the same order and the same two frames as in
                // PxRevoluteJointCreate.
                auto* j = new btGeneric6DofSpring2Constraint(*wheel, *chassis, btTransform(q), btTransform(q, offset), RO_XYZ);
                // Equal lower and upper limits lock an axis, so the three linear axes hold the
                // wheel centre at its offset.
                j->setLinearLowerLimit(btVector3(0, 0, 0));
                j->setLinearUpperLimit(btVector3(0, 0, 0));
                // A lower limit above the upper one means a free axis in Bullet. x has 1 > -1 and
                // turns freely, while y and z have 0 for both and are locked, which leaves a hinge
                // about x.
                j->setAngularLowerLimit(btVector3(1, 0, 0));
                j->setAngularUpperLimit(btVector3(-1, 0, 0));
                // Axes 0 to 2 are linear and 3 to 5 angular, so 3 is rotation about the frame's x
                // axis, the free one.
                j->enableMotor(3, true);
                // The same speed as the kit's drive, given with the opposite sign.
                j->setTargetVelocity(3, -2 * 3.1415927f);
                j->setMaxMotorForce(3, 100);
                constraints.emplace_back(j);
                // The second argument turns off collision between the linked bodies. It is needed
                // because a wheel's sphere reaches into the chassis box: its centre is about 0.21
                // from the box, less than its radius of 0.4.
                world->addConstraint(j, true);
            }
        }
        state.ResumeTiming();
        // With zero substeps each call is one step of exactly kDt.
        for (int step = 0; step < kSteps; ++step)
            world->stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        x = firstChassis->getCenterOfMassPosition().x();
        // Constraints leave the world before the bodies they link. The next loop can treat ground
        // and bodies alike, since a dynamics world passes rigid bodies on to removeRigidBody.
        for (auto& c : constraints)
            world->removeConstraint(c.get());
        for (auto& o : objects)
            world->removeCollisionObject(o.get());
        state.ResumeTiming();
    }
    state.counters["chassis_x"] = x;
}
BENCHMARK(BM_BulletVehicles)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
} // namespace

BENCHMARK_MAIN();
