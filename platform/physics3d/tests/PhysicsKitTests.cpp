#include "platform/physics3d/PxPhysicsAPI.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
struct TestAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override
    {
        // Stands for an engine whose memory manager has shut down: nothing may free through it any more.
        if (closed)
        {
            std::fputs("a block was freed through a closed allocator\n", stderr);
            std::_Exit(3);
        }
        std::free(ptr);
    }
    bool closed = false;
};
// Lives for the process: Bullet keeps using the first foundation's allocator.
TestAllocator g_Allocator;

struct RecordingErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// Runs every task on a thread of its own, joined at once: tasks really leave the calling thread.
struct ThreadDispatcher : PxCpuDispatcher
{
    void submitTask(PxBaseTask& task) override
    {
        std::thread worker(
            [&task]
            {
                task.run();
                task.release();
            });
        worker.join();
    }
    PxU32 getWorkerCount() const override { return 1; }
};

struct DoneTask : PxLightCpuTask
{
    bool done = false;
    void run() override { done = true; }
    const char* getName() const override { return "done"; }
};

struct Recorder : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo* infos, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            broken.push_back(infos[i]);
    }
    void onWake(PxRigidActor**, PxU32) override {}
    void onSleep(PxRigidActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            if (pairs[i].events == PxPairFlag::eNOTIFY_TOUCH_FOUND && header.actors[1] != nullptr &&
                header.actors[1]->getType() == PxActorType::eRIGID_DYNAMIC)
            {
                foundBefore[0] = header.preSolverVelocity[0];
                foundBefore[1] = header.preSolverVelocity[1];
                foundAfter = static_cast<PxRigidDynamic*>(header.actors[1])->getLinearVelocity();
            }
            events.push_back(pairs[i].events);
            flags.push_back(pairs[i].flags);
            maxPoints = std::max(maxPoints, pairs[i].contactCount);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            triggers.push_back(pairs[i]);
    }
    int Count(PxU16 event) const
    {
        int c = 0;
        for (PxU16 e : events)
            c += (e == event);
        return c;
    }
    std::vector<PxU16> events, flags;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxConstraintInfo> broken;
    PxU32 maxPoints = 0;
    // At the last touch found: both actors' velocities before the solver, and the second's after it.
    PxVec3 foundBefore[2], foundAfter;
};

constexpr PxU32 kReportWord = 0x21C00; // found, persists, lost, points

// Ask for reports by filter word like the engine's shader does; word2 bit 4 suppresses.
PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                              PxFilterData d1, PxPairFlags& flags, const void*, PxU32)
{
    if ((d0.word2 | d1.word2) & 16)
        return PxFilterFlag::eSUPPRESS;
    flags = static_cast<PxPairFlags>(((d0.word0 | d1.word0) >> 8) & 0xFFFF);
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1))
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

class PhysicsKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, errors);
        ASSERT_NE(foundation, nullptr);
        foundation->setErrorLevel(~PxU32(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        liveBefore = testhooks::liveObjectCount();
    }
    void TearDown() override
    {
        if (scene != nullptr)
            scene->release();
        for (PxRigidActor* actor : actors)
            actor->release();
        material->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(testhooks::liveObjectCount(), 0u);
    }
    PxScene* MakeScene(PxCpuDispatcher* cpu = nullptr)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &ReportingShader;
        desc.cpuDispatcher = cpu != nullptr ? cpu : &dispatcher;
        desc.simulationEventCallback = &recorder;
        scene = physics->createScene(desc);
        return scene;
    }
    PxRigidStatic* Ground(PxU32 word0 = kReportWord)
    {
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        PxShape* shape = ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material);
        shape->setSimulationFilterData(PxFilterData(word0, 0, 0, 0));
        scene->addActor(*ground);
        actors.push_back(ground);
        return ground;
    }
    PxRigidDynamic* Box(PxVec3 at, PxU32 word0 = 0, PxU32 word2 = 1)
    {
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(at));
        PxShape* shape = box->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
        shape->setSimulationFilterData(PxFilterData(word0, 0, word2, 0));
        PxRigidBodyExt::setMassAndUpdateInertia(*box, 1);
        scene->addActor(*box);
        actors.push_back(box);
        return box;
    }
    void Step(int steps, PxReal dt = 0.02f)
    {
        for (int i = 0; i < steps; ++i)
        {
            DoneTask done;
            done.setContinuation(*scene->getTaskManager(), nullptr);
            scene->simulate(dt, &done);
            done.removeReference();
            ASSERT_TRUE(scene->fetchResults(true));
            ASSERT_TRUE(done.done);
        }
    }

    RecordingErrors errors;
    ThreadDispatcher dispatcher;
    Recorder recorder;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    std::vector<PxRigidActor*> actors; // released after the scene
    PxU32 liveBefore = 0;
};

TEST_F(PhysicsKit, BoxDroppedOnTheGroundRestsWithOneTouchFound)
{
    MakeScene();
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
    Step(250);
    EXPECT_NEAR(box->getGlobalPose().p.y, 1.0f, 0.01f);
    EXPECT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
    EXPECT_GT(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_PERSISTS), 100);
    EXPECT_GE(recorder.maxPoints, 1u);
    EXPECT_LE(recorder.maxPoints, 4u);
    // The touch found carries the speed the box fell with from 4 above the ground (the static
    // ground's is zero), though the step's solver has already stopped the box.
    const float impact = std::sqrt(2 * 9.81f * 4);
    EXPECT_EQ(recorder.foundBefore[0].y, 0);
    EXPECT_NEAR(recorder.foundBefore[1].y, -impact, 0.05f * impact);
    EXPECT_GT(recorder.foundAfter.y, -0.5f * impact);
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, SuppressedPairFallsThroughAndIsFilteredOnceUntilReset)
{
    MakeScene();
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 2, 0), kReportWord, 1 | 16);
    testhooks::resetCallCounts();
    Step(150);
    EXPECT_LT(box->getGlobalPose().p.y, -20.0f);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 1u);

    // After a reset the shader decides again, and now keeps the pair.
    box->setGlobalPose(PxTransform(PxVec3(0, 0.98f, 0)));
    box->setLinearVelocity(PxVec3(0, 0, 0));
    PxShape* shape;
    box->getShapes(&shape, 1);
    shape->setSimulationFilterData(PxFilterData(kReportWord, 0, 1, 0));
    scene->resetFiltering(*box);
    Step(1);
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 2u);
    EXPECT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
}

TEST_F(PhysicsKit, ShapeReleasedWhileTouchingIsReportedLostWithTheRemovedFlag)
{
    MakeScene();
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 1.0f, 0));
    Step(5);
    ASSERT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    PxShape* shape;
    box->getShapes(&shape, 1);
    shape->release();
    recorder.events.clear();
    recorder.flags.clear();
    Step(1);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0], PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(recorder.flags[0], PxContactPairFlag::eREMOVED_SHAPE_1);

    // Both sides released before the next fetch: nothing is left to report, nothing dangles.
    PxRigidDynamic* other = Box(PxVec3(30, 1.0f, 0)); // away from the ground
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(30, 0, 0)));
    floor->createShape(PxBoxGeometry(PxVec3(1, 0.5f, 1)), *material)
        ->setSimulationFilterData(PxFilterData(kReportWord, 0, 0, 0));
    scene->addActor(*floor);
    Step(3);
    ASSERT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1); // the new pair touches
    recorder.events.clear();
    actors.erase(std::find(actors.begin(), actors.end(), other));
    other->release();
    floor->release();
    Step(1);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PhysicsKit, TriggerReportsEnterAndLeaveOfAFallingBody)
{
    MakeScene();
    PxRigidStatic* zone = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* trigger = zone->createShape(PxBoxGeometry(PxVec3(2, 0.5f, 2)), *material);
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    scene->addActor(*zone);
    actors.push_back(zone);
    PxRigidDynamic* box = Box(PxVec3(0, 3, 0));
    Step(75);
    EXPECT_LT(box->getGlobalPose().p.y, -2.0f); // a trigger has no response
    ASSERT_EQ(recorder.triggers.size(), 2u);
    EXPECT_EQ(recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(recorder.triggers[0].triggerShape, trigger);
    EXPECT_EQ(recorder.triggers[0].otherActor, box);
    EXPECT_EQ(recorder.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PhysicsKit, MisuseGivesOneErrorLineAndChangesNothing)
{
    MakeScene();
    PxRigidDynamic* box = Box(PxVec3(1, 2, 3));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"pose", [&] { box->setGlobalPose(PxTransform(PxVec3(nan, 0, 0))); }},
        {"velocity", [&] { box->setLinearVelocity(PxVec3(0, nan, 0)); }},
        {"angular", [&] { box->setAngularVelocity(PxVec3(0, 0, INFINITY)); }},
        {"gravity", [&] { scene->setGravity(PxVec3(nan, 0, 0)); }},
        {"force", [&] { box->addForce(PxVec3(nan, 0, 0)); }},
        {"mass", [&] { box->setMass(-1); }},
        {"extents",
         [&] { EXPECT_EQ(box->createShape(PxBoxGeometry(PxVec3(-1, 1, 1)), *material), nullptr); }},
        {"contact offset",
         [&]
         {
             PxShape* s;
             box->getShapes(&s, 1);
             s->setContactOffset(0);
         }},
        {"timestep", [&] { scene->simulate(-1); }},
    };
    for (const Case& c : cases)
    {
        errors.codes.clear();
        c.call();
        ASSERT_EQ(errors.codes.size(), 1u) << c.what;
        EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER) << c.what;
    }
    EXPECT_FLOAT_EQ(box->getGlobalPose().p.x, 1);
    EXPECT_FLOAT_EQ(box->getLinearVelocity().y, 0);
    EXPECT_FLOAT_EQ(scene->getGravity().y, -9.81f);
    EXPECT_FLOAT_EQ(box->getMass(), 1);
    EXPECT_EQ(box->getNbShapes(), 1u);
    EXPECT_EQ(physics->createRigidDynamic(PxTransform(PxVec3(nan, 0, 0))), nullptr);
}

TEST_F(PhysicsKit, DampingSleepAndCentreOfMassFollowTheKitsRules)
{
    MakeScene();
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* box = Box(PxVec3(0, 10, 0));
    box->setLinearDamping(1.0f);
    box->setLinearVelocity(PxVec3(2, 0, 0));
    Step(1, 0.5f);
    EXPECT_NEAR(box->getLinearVelocity().x, 2.0f / 1.5f, 1e-5f); // v /= 1 + dt * d

    // The actor pose is kept when the centre of mass moves inside it.
    PxTransform before = box->getGlobalPose();
    box->setCMassLocalPose(PxTransform(PxVec3(0.25f, 0, 0)));
    PxTransform after = box->getGlobalPose();
    EXPECT_NEAR(after.p.x, before.p.x, 1e-5f);
    EXPECT_NEAR(after.p.y, before.p.y, 1e-5f);

    box->setLinearDamping(0);
    box->setLinearVelocity(PxVec3(0, 0, 0));
    box->setSleepThreshold(0.005f);
    Step(40);
    EXPECT_TRUE(box->isSleeping()); // still for longer than the 0.4 s deactivation time
}

// The engine's entry for a finite plain force against addForce on a twin body: the same bits every
// step, woken from sleep at once, kept awake by a force far below the sleep threshold while it comes
// and asleep once it stops; a kinematic body is left where it is.
TEST_F(PhysicsKit, FiniteForceActsAsThePlainForceWithItsWakeUp)
{
    MakeScene();
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* plain = Box(PxVec3(0, 10, 0));
    PxRigidDynamic* finite = Box(PxVec3(0, 20, 0));
    PxRigidDynamic* kinematic = Box(PxVec3(0, 30, 0));
    kinematic->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, true);
    for (PxRigidDynamic* box : {plain, finite})
    {
        box->setSleepThreshold(0.005f);
        box->putToSleep();
    }
    const PxVec3 force(1e-3f, 0, -2e-3f);
    for (int i = 0; i < 60; ++i)
    {
        plain->addForce(force);
        finite->addFiniteForce(force);
        kinematic->addFiniteForce(force);
        ASSERT_FALSE(finite->isSleeping()) << i;
        Step(1);
        ASSERT_FALSE(plain->isSleeping()) << i;
        ASSERT_FALSE(finite->isSleeping()) << i;
        EXPECT_EQ(finite->getGlobalPose().p.x, plain->getGlobalPose().p.x) << i;
        EXPECT_EQ(finite->getGlobalPose().p.z, plain->getGlobalPose().p.z) << i;
        EXPECT_EQ(finite->getLinearVelocity().z, plain->getLinearVelocity().z) << i;
    }
    EXPECT_GT(finite->getLinearVelocity().x, 0);
    Step(40);
    EXPECT_TRUE(plain->isSleeping());
    EXPECT_TRUE(finite->isSleeping());
    EXPECT_EQ(kinematic->getGlobalPose().p.x, 0);
    EXPECT_EQ(kinematic->getLinearVelocity().x, 0);
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, StartUpFailuresAndVersionChecks)
{
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, errors), nullptr); // only one
    EXPECT_EQ(PxCreateFoundation(0x03020000, g_Allocator, errors), nullptr);
    testhooks::failNext(testhooks::kCreateMaterial);
    EXPECT_EQ(physics->createMaterial(1, 1, 0), nullptr);
    testhooks::failNext(testhooks::kInitExtensions);
    EXPECT_FALSE(PxInitExtensions(*physics));
    EXPECT_TRUE(PxInitExtensions(*physics));
    // A performance warning is below the error level the fixture set.
    PxSceneDesc bad(physics->getTolerancesScale());
    errors.codes.clear();
    EXPECT_EQ(physics->createScene(bad), nullptr); // no shader or dispatcher
    EXPECT_EQ(errors.codes.size(), 1u);
}

TEST_F(PhysicsKit, MaterialsStopAtTheKitLimitAndCombineByPriority)
{
    std::vector<PxMaterial*> made;
    while (PxMaterial* m = physics->createMaterial(0.5f, 0.5f, 0.5f))
        made.push_back(m);
    EXPECT_EQ(physics->getNbMaterials(), 65535u);
    PxMaterial* first;
    ASSERT_EQ(physics->getMaterials(&first, 1), 1u);
    EXPECT_EQ(first, material); // creation order
    for (PxMaterial* m : made)
        m->release();

    // A bouncy material with the max rule bounces off a dead ground; the average rule bounces less.
    auto bounceHeight = [&](PxCombineMode::Enum mode)
    {
        MakeScene();
        PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 1.0f);
        bouncy->setRestitutionCombineMode(mode);
        Ground(0);
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
        ball->createShape(PxSphereGeometry(0.5f), *bouncy);
        PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1);
        scene->addActor(*ball);
        actors.push_back(ball);
        float best = -1;
        bool fell = false;
        for (int i = 0; i < 150; ++i)
        {
            Step(1);
            float y = ball->getGlobalPose().p.y;
            if (y < 1.2f)
                fell = true;
            if (fell)
                best = std::max(best, y);
        }
        scene->release();
        scene = nullptr;
        bouncy->release();
        return best;
    };
    float maxRule = bounceHeight(PxCombineMode::eMAX);
    float averageRule = bounceHeight(PxCombineMode::eAVERAGE);
    EXPECT_GT(maxRule, 2.5f);
    EXPECT_LT(averageRule, maxRule - 0.5f);
}

uint64_t Fnv(uint64_t h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

TEST_F(PhysicsKit, SameSceneGivesTheSameBitsOnAnyThread)
{
    struct Inline : PxCpuDispatcher
    {
        void submitTask(PxBaseTask& task) override
        {
            task.run();
            task.release();
        }
        PxU32 getWorkerCount() const override { return 0; }
    } inlineDispatcher;
    auto run = [&](PxCpuDispatcher* cpu)
    {
        recorder = Recorder();
        MakeScene(cpu);
        Ground();
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 20; ++i)
            boxes.push_back(Box(PxVec3(0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)), kReportWord));
        uint64_t h = 1469598103934665603ull;
        for (int step = 0; step < 120; ++step)
        {
            Step(1);
            h = Fnv(h, &step, sizeof step);
            for (PxRigidDynamic* b : boxes)
            {
                PxTransform t = b->getGlobalPose();
                h = Fnv(h, &t, sizeof t);
            }
        }
        h = Fnv(h, recorder.events.data(), recorder.events.size() * sizeof(PxU16));
        scene->release();
        scene = nullptr;
        return h;
    };
    uint64_t a = run(&inlineDispatcher);
    uint64_t b = run(&dispatcher);
    uint64_t c = run(&inlineDispatcher);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}
} // namespace

namespace
{
// A filter for the query tests: accepts every shape as the given kind, drops hits at distance 0 or less.
struct AcceptAll : PxQueryFilterCallback
{
    explicit AcceptAll(PxQueryHitType::Enum t) : type(t) {}
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        ++calls;
        return type;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? type : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum type;
    int calls = 0;
};

struct Collect : PxOverlapCallback
{
    Collect() : PxOverlapCallback(buffer, 4) {}
    bool processTouches(const PxOverlapHit* hits, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            shapes.push_back(hits[i].shape);
        return true;
    }
    PxOverlapHit buffer[4];
    std::vector<const PxShape*> shapes;
};
} // namespace

TEST_F(PhysicsKit, AnalyticMassTreatsCapsulesAsCapsulesAndLeavesTriggersOut)
{
    MakeScene();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    actors.push_back(body);
    // A capsule along x, radius 0.5, half height 1: a cylinder of length 2 and a sphere of radius 0.5.
    body->createShape(PxCapsuleGeometry(0.5f, 1.0f), *material);
    PxShape* trigger = body->createShape(PxSphereGeometry(3), *material, PxTransform(PxVec3(5, 0, 0)));
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 10, nullptr, false));
    const float pi = 3.14159265f;
    const float cylinder = pi * 0.25f * 2, spheres = 4.0f / 3.0f * pi * 0.125f;
    const float mc = 10 * cylinder / (cylinder + spheres), ms = 10 * spheres / (cylinder + spheres);
    const PxVec3 inertia = body->getMassSpaceInertiaTensor();
    EXPECT_NEAR(inertia.x, mc * 0.125f + ms * 0.1f, 1e-4f);
    EXPECT_NEAR(inertia.y, mc * (4.0f / 12 + 0.0625f) + ms * (0.1f + 1 + 0.375f), 1e-3f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 0.0f, 1e-6f); // the trigger does not pull the centre
    EXPECT_FLOAT_EQ(body->getMass(), 10.0f);

    // Two boxes side by side: the centre between them, principal axes along the actor's.
    PxRigidDynamic* pair = physics->createRigidDynamic(PxTransform());
    actors.push_back(pair);
    pair->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, PxTransform(PxVec3(-1, 0, 0)));
    pair->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, PxTransform(PxVec3(3, 0, 0)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*pair, 2));
    EXPECT_NEAR(pair->getCMassLocalPose().p.x, 1.0f, 1e-5f);
    const PxVec3 two = pair->getMassSpaceInertiaTensor();
    EXPECT_NEAR(std::min(two.x, std::min(two.y, two.z)), 2.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(std::max(two.x, std::max(two.y, two.z)), 2.0f / 6.0f + 2 * 4.0f, 1e-3f);
}

// A body asks for its mass distribution again and again while it is set up; every change of its shapes
// in between must reach the next answer, which equals that of a body made with the final shapes.
TEST_F(PhysicsKit, MassDistributionAskedAgainFollowsEveryShapeChange)
{
    MakeScene();
    const PxBoxGeometry unit(PxVec3(0.5f, 0.5f, 0.5f));
    const PxTransform aside(PxVec3(3, 1, 0), PxQuat(0, 0, 0.29552021f, 0.95533649f));
    struct Case
    {
        const char* name;
        std::function<void(PxRigidDynamic&)> first;  // the shapes before the change
        std::function<void(PxRigidDynamic&)> change; // applied between two equal requests
        std::function<void(PxRigidDynamic&)> final;  // the same shapes made directly
    };
    auto only = [](PxRigidDynamic& body)
    {
        PxShape* shape = nullptr;
        body.getShapes(&shape, 1);
        return shape;
    };
    auto second = [](PxRigidDynamic& body)
    {
        PxShape* shapes[2] = {};
        body.getShapes(shapes, 2);
        return shapes[1];
    };
    const Case cases[] = {
        {"a shape added", [&](PxRigidDynamic& b) { b.createShape(unit, *material); },
         [&](PxRigidDynamic& b) { b.createShape(unit, *material, aside); },
         [&](PxRigidDynamic& b)
         {
             b.createShape(unit, *material);
             b.createShape(unit, *material, aside);
         }},
        {"a shape released",
         [&](PxRigidDynamic& b)
         {
             b.createShape(unit, *material);
             b.createShape(unit, *material, aside);
         },
         [&](PxRigidDynamic& b) { second(b)->release(); },
         [&](PxRigidDynamic& b) { b.createShape(unit, *material); }},
        {"a shape moved", [&](PxRigidDynamic& b) { b.createShape(unit, *material); },
         [&](PxRigidDynamic& b) { only(b)->setLocalPose(aside); },
         [&](PxRigidDynamic& b) { b.createShape(unit, *material, aside); }},
        {"a shape resized", [&](PxRigidDynamic& b) { b.createShape(unit, *material, aside); },
         [&](PxRigidDynamic& b) { only(b)->setGeometry(PxBoxGeometry(PxVec3(2, 0.5f, 0.25f))); },
         [&](PxRigidDynamic& b) { b.createShape(PxBoxGeometry(PxVec3(2, 0.5f, 0.25f)), *material, aside); }},
        {"a shape made a trigger",
         [&](PxRigidDynamic& b)
         {
             b.createShape(unit, *material);
             b.createShape(unit, *material, aside);
         },
         [&](PxRigidDynamic& b)
         {
             second(b)->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
             second(b)->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
         },
         [&](PxRigidDynamic& b) { b.createShape(unit, *material); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
        PxRigidDynamic* direct = physics->createRigidDynamic(PxTransform());
        actors.push_back(body);
        actors.push_back(direct);
        c.first(*body);
        ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3));
        c.change(*body);
        ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3));
        c.final(*direct);
        ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*direct, 3));
        const PxTransform got = body->getCMassLocalPose(), want = direct->getCMassLocalPose();
        const PxVec3 inertia = body->getMassSpaceInertiaTensor(),
                     wanted = direct->getMassSpaceInertiaTensor();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
        EXPECT_EQ(std::memcmp(&inertia, &wanted, sizeof inertia), 0);
    }
}

TEST_F(PhysicsKit, ZeroInertiaComponentFreezesThatRotation)
{
    MakeScene();
    PxRigidDynamic* body = Box(PxVec3(0, 5, 0));
    body->setMassSpaceInertiaTensor(PxVec3(0, 1, 1));
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    body->addTorque(PxVec3(5, 5, 0), PxForceMode::eIMPULSE);
    Step(5);
    const PxVec3 w = body->getAngularVelocity();
    EXPECT_FLOAT_EQ(w.x, 0.0f);
    EXPECT_GT(w.y, 1.0f);
    EXPECT_NEAR(body->getGlobalPose().p.y, 5.0f, 1e-5f); // gravity off
}

TEST_F(PhysicsKit, GeometryChangesInPlaceAndKeepsItsKind)
{
    MakeScene();
    Ground();
    PxRigidDynamic* body = Box(PxVec3(0, 3, 0));
    PxShape* shape = nullptr;
    body->getShapes(&shape, 1);
    shape->setGeometry(PxBoxGeometry(PxVec3(1, 1, 1)));
    PxBoxGeometry box;
    ASSERT_TRUE(shape->getBoxGeometry(box));
    EXPECT_FLOAT_EQ(box.halfExtents.x, 1.0f);
    PxSphereGeometry sphere;
    EXPECT_FALSE(shape->getSphereGeometry(sphere));
    errors.codes.clear();
    shape->setGeometry(PxSphereGeometry(1));
    EXPECT_EQ(errors.codes.size(), 1u);
    Step(150);
    EXPECT_NEAR(body->getGlobalPose().p.y, 1.5f, 0.02f); // rests on the bigger box
}

TEST_F(PhysicsKit, SceneQueriesFilterPerShapeAndReportEachShapeOnce)
{
    MakeScene();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(body);
    PxShape* first = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    PxShape* second =
        body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, PxTransform(PxVec3(0, 0, 4)));
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1);
    scene->addActor(*body);

    // A ray from inside the first box: the post-filter drops it and the second box is the block.
    AcceptAll block(PxQueryHitType::eBLOCK);
    PxRaycastBuffer ray;
    const PxQueryFilterData flags(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                      PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    ASSERT_TRUE(
        scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100, ray, PxHitFlag::ePOSITION, flags, &block));
    EXPECT_EQ(ray.block.shape, second);
    EXPECT_NEAR(ray.block.distance, 3.5f, 1e-4f);
    // Statics only: the dynamic body is not asked.
    PxRaycastBuffer none;
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 100, none, PxHitFlag::ePOSITION,
                                PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC), nullptr));
    // Non-finite input: no hit and no tree walk.
    EXPECT_FALSE(scene->raycast(PxVec3(NAN, 0, 0), PxVec3(0, 0, 1), 100, none));

    // An overlap touching both shapes reports each once, in batches.
    AcceptAll touch(PxQueryHitType::eTOUCH);
    Collect collect;
    scene->overlap(PxSphereGeometry(3), PxTransform(PxVec3(0, 0, 2)), collect,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
                   &touch);
    ASSERT_EQ(collect.shapes.size(), 2u);
    EXPECT_NE(collect.shapes[0], collect.shapes[1]);
    // A shape without the query flag is not found.
    first->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, false);
    Collect again;
    scene->overlap(PxSphereGeometry(3), PxTransform(PxVec3(0, 0, 2)), again,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
                   &touch);
    EXPECT_EQ(again.shapes.size(), 1u);

    // A capsule sweep along z from in front of the body hits the first box's face.
    PxSweepBuffer sweep;
    first->setFlag(PxShapeFlag::eSCENE_QUERY_SHAPE, true);
    ASSERT_TRUE(scene->sweep(PxCapsuleGeometry(0.25f, 0.5f), PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 1),
                             20, sweep, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                             flags, &block));
    EXPECT_EQ(sweep.block.shape, first);
    EXPECT_NEAR(sweep.block.distance, 4.25f, 1e-2f);
    EXPECT_NEAR(sweep.block.normal.z, -1.0f, 1e-3f);
}

// Shape changes on an actor already in the scene are seen by the next query or step without one in
// between: added, moved, resized and removed shapes, and a centre-of-mass move.
TEST_F(PhysicsKit, ShapeChangesOnALiveActorAreSeenByTheNextQueryAndStep)
{
    MakeScene();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(body);
    PxShape* first = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    scene->addActor(*body);
    auto hitAlongZ = [&](PxVec3 from) -> std::pair<PxShape*, float>
    {
        PxRaycastBuffer ray;
        if (!scene->raycast(from, PxVec3(0, 0, 1), 100, ray))
            return {nullptr, 0.0f};
        return {ray.block.shape, ray.block.distance};
    };
    EXPECT_EQ(hitAlongZ(PxVec3(3, 0, -10)).first, nullptr);

    PxShape* second =
        body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, PxTransform(PxVec3(3, 0, 0)));
    auto hit = hitAlongZ(PxVec3(3, 0, -10));
    EXPECT_EQ(hit.first, second);
    EXPECT_NEAR(hit.second, 9.5f, 1e-4f);

    second->setLocalPose(PxTransform(PxVec3(3, 0, 2)));
    body->setCMassLocalPose(PxTransform(PxVec3(1.5f, 0, 1)));
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-5f); // the actor stays where it was
    hit = hitAlongZ(PxVec3(3, 0, -10));
    EXPECT_EQ(hit.first, second);
    EXPECT_NEAR(hit.second, 11.5f, 1e-4f);

    second->setGeometry(PxBoxGeometry(PxVec3(0.5f, 0.5f, 1.5f)));
    EXPECT_NEAR(hitAlongZ(PxVec3(3, 0, -10)).second, 10.5f, 1e-4f);
    hit = hitAlongZ(PxVec3(0, 0, -10));
    EXPECT_EQ(hit.first, first);
    EXPECT_NEAR(hit.second, 9.5f, 1e-4f);

    body->detachShape(*second);
    EXPECT_EQ(hitAlongZ(PxVec3(3, 0, -10)).first, nullptr);
    EXPECT_EQ(body->getNbShapes(), 1u);
    // With one shape left the body steps as that shape alone.
    Ground();
    body->setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    body->setCMassLocalPose(PxTransform());
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1);
    Step(100);
    EXPECT_NEAR(body->getGlobalPose().p.y, 1.0f, 0.02f);
}

TEST_F(PhysicsKit, GeometrySweepAndBoundsOfSinglePrimitives)
{
    const PxBoxGeometry box(PxVec3(1, 1, 1));
    const PxTransform at(PxVec3(0, 0, 5));
    PxSweepHit hit;
    ASSERT_TRUE(
        PxGeometryQuery::sweep(PxVec3(0, 0, 1), 10, PxSphereGeometry(0.5f), PxTransform(), box, at, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    EXPECT_NEAR(hit.position.z, 4.0f, 1e-3f);
    EXPECT_FALSE(
        PxGeometryQuery::sweep(PxVec3(0, 0, 1), 2, PxSphereGeometry(0.5f), PxTransform(), box, at, hit));
    // Starting inside: with MTD a negative distance and a normal out towards the sphere.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, 0, 1), 1, PxSphereGeometry(0.5f),
                                       PxTransform(PxVec3(0, 0, 4.2f)), box, at, hit,
                                       PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD));
    EXPECT_LT(hit.distance, 0.0f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-2f);
    // Bounds: a box turned 45 degrees about y grows, a capsule along x spans its segment plus radius.
    const PxBounds3 turned = PxGeometryQuery::getWorldBounds(
        box, PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0.38268343f, 0, 0.92387953f)), 1.0f);
    EXPECT_NEAR(turned.maximum.x, std::sqrt(2.0f), 1e-4f);
    const PxBounds3 capsule =
        PxGeometryQuery::getWorldBounds(PxCapsuleGeometry(0.5f, 2), PxTransform(), 1.0f);
    EXPECT_FLOAT_EQ(capsule.maximum.x, 2.5f);
    EXPECT_FLOAT_EQ(capsule.maximum.y, 0.5f);
}

// A sphere starting inside a floor box at every depth, swept with MTD: the depth, the way out along the
// nearer face, and the hit at the sphere's deepest point, so the way from the hit to the centre is the way
// out also once the centre has passed the top face (it pointed further in then). Past the box's middle the
// nearer face is the bottom one. The same for a sphere starting inside a sphere.
TEST_F(PhysicsKit, AStartInsideGivesTheWayOutFromTheDeepestPointAtEveryDepth)
{
    const PxBoxGeometry floor(PxVec3(20, 0.5f, 5));
    const PxTransform floorPose(PxVec3(0, -14, 0));
    const float r = 0.05f;
    const struct
    {
        float centreY;
        float depth;
        float normalY;
    } cases[] = {
        {-13.47f, 0.02f, 1.0f},  // the sphere's lower part inside, its centre above the top
        {-13.52f, 0.07f, 1.0f},  // the centre just below the top
        {-13.80f, 0.35f, 1.0f},  // above the middle
        {-14.20f, 0.35f, -1.0f}, // below the middle: out through the bottom
    };
    for (const auto& c : cases)
    {
        PxSweepHit hit;
        const PxVec3 centre(1, c.centreY, 0);
        ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 0.01f, PxSphereGeometry(r), PxTransform(centre),
                                           floor, floorPose, hit,
                                           PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD))
            << c.centreY;
        EXPECT_NEAR(hit.distance, -c.depth, 2e-3f) << c.centreY;
        EXPECT_NEAR(hit.normal.y, c.normalY, 1e-3f) << c.centreY;
        EXPECT_NEAR(centre.y - hit.position.y, c.normalY * r, 2e-3f) << c.centreY;
        EXPECT_NEAR(centre.x - hit.position.x, 0.0f, 2e-3f) << c.centreY;
    }
    PxSweepHit hit;
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 1, PxSphereGeometry(0.5f), PxTransform(PxVec3(9.8f, 0, 0)),
                                       PxSphereGeometry(1), PxTransform(PxVec3(10, 0, 0)), hit,
                                       PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD));
    EXPECT_NEAR(hit.distance, -1.3f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.position.x, 10.3f, 1e-5f);
}

TEST_F(PhysicsKit, KinematicTargetsMoveBodiesAndTeleportsGiveNoVelocity)
{
    MakeScene();
    Ground();
    PxRigidDynamic* pusher = Box(PxVec3(0, 3, 0));
    pusher->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, true);
    pusher->setKinematicTarget(PxTransform(PxVec3(0.2f, 3, 0)));
    Step(1);
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 0.2f, 1e-5f);
    PxTransform target;
    EXPECT_FALSE(pusher->getKinematicTarget(target)); // consumed by the step
    pusher->setGlobalPose(PxTransform(PxVec3(5, 3, 0)));
    Step(1);
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 5.0f, 1e-5f);
    // A box below the teleported kinematic body stays where it is.
    PxRigidDynamic* box = Box(PxVec3(5, 1, 0));
    Step(20);
    EXPECT_NEAR(box->getGlobalPose().p.x, 5.0f, 1e-3f);
}

TEST_F(PhysicsKit, ContinuousDetectionStopsAFastSphereAtAThinWall)
{
    MakeScene();
    PxRigidStatic* wall = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    wall->createShape(PxBoxGeometry(PxVec3(0.05f, 5, 5)), *material);
    scene->addActor(*wall);
    actors.push_back(wall);
    auto shoot = [&](bool ccd)
    {
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(-5, 0, ccd ? 2.0f : -2.0f)));
        ball->createShape(PxSphereGeometry(0.1f), *material);
        PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1);
        ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        ball->setRigidDynamicFlag(PxRigidBodyFlag::eENABLE_CCD, ccd);
        scene->addActor(*ball);
        actors.push_back(ball);
        ball->setLinearVelocity(PxVec3(400, 0, 0));
        return ball;
    };
    PxRigidDynamic* plain = shoot(false);
    PxRigidDynamic* swept = shoot(true);
    Step(3);
    EXPECT_GT(plain->getGlobalPose().p.x, 5.0f); // through the wall between two steps
    EXPECT_LT(swept->getGlobalPose().p.x, 0.0f); // stopped on the near side
}

TEST_F(PhysicsKit, SphereSweepsAgainstSpheresAndCapsulesAreExact)
{
    PxSweepHit hit;
    // Sphere of 0.5 towards a sphere of 1 at distance 10: contact after 8.5, on the far sphere's surface.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 20, PxSphereGeometry(0.5f), PxTransform(),
                                       PxSphereGeometry(1), PxTransform(PxVec3(10, 0, 0)), hit));
    EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
    EXPECT_NEAR(hit.position.x, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    // A capsule along z (turned about y) crossing the path: hits its side; one lying along the path:
    // hits its cap.
    const PxQuat alongZ(0, 0.70710677f, 0, 0.70710677f);
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 20, PxSphereGeometry(0.5f),
                                       PxTransform(PxVec3(0, 0, 1)), PxCapsuleGeometry(1, 2),
                                       PxTransform(PxVec3(10, 0, 0), alongZ), hit));
    EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 20, PxSphereGeometry(0.5f), PxTransform(),
                                       PxCapsuleGeometry(1, 2), PxTransform(PxVec3(10, 0, 0)), hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f);
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, PxSphereGeometry(0.5f), PxTransform(),
                                        PxCapsuleGeometry(1, 2), PxTransform(PxVec3(10, 0, 0)), hit));
    // Moving away misses; starting inside with MTD gives the depth and the way out.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(-1, 0, 0), 20, PxSphereGeometry(0.5f), PxTransform(),
                                        PxSphereGeometry(1), PxTransform(PxVec3(10, 0, 0)), hit));
    ASSERT_TRUE(PxGeometryQuery::sweep(
        PxVec3(1, 0, 0), 1, PxSphereGeometry(0.5f), PxTransform(PxVec3(9, 0, 0)), PxSphereGeometry(1),
        PxTransform(PxVec3(10, 0, 0)), hit, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD));
    EXPECT_NEAR(hit.distance, -0.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
}

// ---- joints ----
// A body hanging from the world on a revolute joint about z, driven: actor 1 (the world) turns at
// the drive velocity relative to actor 0, so the body turns the other way.
TEST_F(PhysicsKit, RevoluteDriveTurnsActorOneRelativeToActorZero)
{
    MakeScene();
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* body = Box(PxVec3(0, 0, 0));
    // Joint x axis along world z.
    const PxQuat xToZ(0, -0.70710677f, 0, 0.70710677f);
    PxRevoluteJoint* joint = PxRevoluteJointCreate(*physics, body, PxTransform(PxVec3(0, 0, 0), xToZ),
                                                   nullptr, PxTransform(PxVec3(0, 0, 0), xToZ));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getConcreteType(), PxU32(PxJointConcreteType::eREVOLUTE));
    joint->setDriveVelocity(2.0f);
    joint->setDriveForceLimit(1000.0f);
    joint->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    Step(30);
    EXPECT_NEAR(body->getAngularVelocity().z, -2.0f, 0.05f);
    EXPECT_NEAR(body->getAngularVelocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-3f);
    joint->release();
    EXPECT_TRUE(errors.codes.empty());
}

// A joint to the world leaves nothing for the process's exit handlers to free through the foundation's
// allocator: the engine shuts its allocator down before they run (the player crashed at exit).
TEST_F(PhysicsKit, AJointToTheWorldLeavesNothingToFreeAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MakeScene();
            PxRigidDynamic* body = Box(PxVec3(0, 5, 0));
            PxFixedJoint* joint =
                PxFixedJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
            Step(2);
            joint->release();
            TearDown();
            g_Allocator.closed = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PhysicsKit, FixedJointBreaksPastItsForceWithOneReportAndItsForce)
{
    MakeScene();
    PxRigidDynamic* body = Box(PxVec3(0, 5, 0));
    body->setMass(10);
    PxFixedJoint* strong =
        PxFixedJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    ASSERT_NE(strong, nullptr);
    strong->setBreakForce(1000, 1000);
    Step(20);
    EXPECT_TRUE(recorder.broken.empty());
    EXPECT_NEAR(body->getGlobalPose().p.y, 5.0f, 0.01f);
    PxVec3 force, torque;
    strong->getConstraint()->getForce(force, torque);
    // Holding 10 kg against gravity.
    EXPECT_NEAR(std::fabs(force.y), 98.1f, 2.0f);
    // A sleeping body's joint is not measured: the step does not solve it.
    strong->setBreakForce(50, 1000);
    Step(1);
    EXPECT_TRUE(recorder.broken.empty());
    body->wakeUp();
    Step(1);
    ASSERT_EQ(recorder.broken.size(), 1u);
    EXPECT_EQ(recorder.broken[0].externalReference, static_cast<void*>(static_cast<PxJoint*>(strong)));
    EXPECT_EQ(recorder.broken[0].type, PxU32(PxJointConcreteType::eFIXED));
    EXPECT_NE(strong->getConstraintFlags() & PxConstraintFlag::eBROKEN, 0u);
    strong->getConstraint()->getForce(force, torque);
    EXPECT_GT(std::sqrt(force.x * force.x + force.y * force.y + force.z * force.z), 50.0f);
    Step(10);
    EXPECT_EQ(recorder.broken.size(), 1u);
    EXPECT_LT(body->getGlobalPose().p.y, 4.9f);
    strong->release();
}

// The largest float (what the engine sends for an infinite break force) and infinity are no limit:
// a joint holding a body pushed so hard that the length of its force overflows to infinity in single
// precision stays whole.
TEST_F(PhysicsKit, AJointWithoutABreakLimitHoldsAnyForce)
{
    MakeScene();
    const float limits[] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()};
    for (float limit : limits)
    {
        PxRigidDynamic* body = Box(PxVec3(0, 5, 0));
        body->setMass(10);
        PxFixedJoint* joint =
            PxFixedJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(joint, nullptr);
        joint->setBreakForce(limit, limit);
        for (int i = 0; i < 5; ++i)
        {
            body->addForce(PxVec3(0, -1e21f, 0));
            Step(1);
        }
        EXPECT_TRUE(recorder.broken.empty()) << limit;
        EXPECT_EQ(joint->getConstraintFlags() & PxConstraintFlag::eBROKEN, 0u) << limit;
        joint->release();
    }
}

// A chain of three boxes swinging about z: a revolute joint to the world, a limited revolute joint
// and a fixed joint. Joints made with wrong frames and then given the right ones (after a mass set
// anew, before the first step, in creation order) move exactly as joints made with the right frames
// and given them again by the same calls.
TEST_F(PhysicsKit, JointsGivenNewFramesBeforeTheFirstStepMoveAsJointsMadeWithThem)
{
    const PxQuat xToZ(0, -0.70710677f, 0, 0.70710677f);
    const PxTransform right[3][2] = {
        {PxTransform(PxVec3(0, 0.5f, 0), xToZ), PxTransform(PxVec3(0, 8, 0), xToZ)},
        {PxTransform(PxVec3(0, -0.5f, 0), xToZ), PxTransform(PxVec3(0, 0.5f, 0), xToZ)},
        {PxTransform(PxVec3(0.5f, 0, 0)), PxTransform(PxVec3(-0.5f, 0, 0))}};
    // A turn of about 0.3 radians about z.
    const PxTransform wrong(PxVec3(0.25f, -0.75f, 0.5f), PxQuat(0, 0, 0.14944f, 0.98877f));
    auto run = [&](bool madeWrong)
    {
        MakeScene();
        PxRigidDynamic* a = Box(PxVec3(0, 7.5f, 0));
        PxRigidDynamic* b = Box(PxVec3(0, 6.5f, 0));
        PxRigidDynamic* c = Box(PxVec3(1, 6.5f, 0));
        a->setLinearVelocity(PxVec3(2, 0, 0));
        auto frame = [&](int joint, int actor) { return madeWrong ? wrong : right[joint][actor]; };
        PxJoint* joints[3];
        joints[0] = PxRevoluteJointCreate(*physics, a, frame(0, 0), nullptr, frame(0, 1));
        PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, a, frame(1, 0), b, frame(1, 1));
        joints[1] = hinge;
        joints[2] = PxFixedJointCreate(*physics, b, frame(2, 0), c, frame(2, 1));
        PxJointAngularLimitPair limit;
        limit.lower = -0.5f;
        limit.upper = 0.5f;
        hinge->setLimit(limit);
        hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
        PxRigidBodyExt::setMassAndUpdateInertia(*b, 1);
        for (int j = 0; j < 3; ++j)
        {
            joints[j]->setLocalPose(PxJointActorIndex::eACTOR1, madeWrong ? right[j][0] : right[j][1]);
            joints[j]->setLocalPose(PxJointActorIndex::eACTOR0, right[j][0]);
            joints[j]->setLocalPose(PxJointActorIndex::eACTOR1, right[j][1]);
        }
        Step(60);
        std::vector<float> state;
        for (PxRigidDynamic* body : {a, b, c})
        {
            const PxTransform pose = body->getGlobalPose();
            const PxVec3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
            state.insert(state.end(), {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w,
                                       v.x, v.y, v.z, w.x, w.y, w.z});
        }
        for (PxJoint* joint : joints)
            joint->release();
        for (PxRigidActor* actor : actors)
            actor->release();
        actors.clear();
        scene->release();
        scene = nullptr;
        return state;
    };
    const std::vector<float> direct = run(false);
    const std::vector<float> again = run(true);
    ASSERT_EQ(direct.size(), again.size());
    EXPECT_EQ(std::memcmp(direct.data(), again.data(), direct.size() * sizeof(float)), 0);
    // The chain swung away from its start.
    EXPECT_GT(std::fabs(direct[0]), 0.1f);
    EXPECT_TRUE(errors.codes.empty());
}

// A joint set up call by call (made to the world, given its second body, both frames, a flag turned
// on and off) on bodies re-massed meanwhile puts one constraint into the world, at the step. A joint
// whose body leaves the scene before the step, or that is released before it, leaves none behind.
TEST_F(PhysicsKit, JointSetUpBeforeTheStepBuildsOneConstraintAtTheStep)
{
    MakeScene();
    auto& world = *static_cast<btDiscreteDynamicsWorld*>(testhooks::bulletWorld(*scene));
    PxRigidDynamic* a = Box(PxVec3(0, 5, 0));
    PxRigidDynamic* b = Box(PxVec3(1, 5, 0));
    PxFixedJoint* joint = PxFixedJointCreate(*physics, a, PxTransform(), nullptr, PxTransform());
    ASSERT_NE(joint, nullptr);
    joint->setActors(a, b);
    joint->setLocalPose(PxJointActorIndex::eACTOR0, PxTransform(PxVec3(0.5f, 0, 0)));
    joint->setLocalPose(PxJointActorIndex::eACTOR1, PxTransform(PxVec3(-0.5f, 0, 0)));
    joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, true);
    joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, false);
    PxRigidBodyExt::setMassAndUpdateInertia(*b, 2);
    a->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    EXPECT_EQ(world.getNumConstraints(), 0);

    // A second joint whose body leaves the scene before the step, and a third released before it.
    PxRigidDynamic* c = Box(PxVec3(3, 5, 0));
    PxRigidDynamic* d = Box(PxVec3(4, 5, 0));
    PxFixedJoint* leaving =
        PxFixedJointCreate(*physics, c, PxTransform(PxVec3(0.5f, 0, 0)), d, PxTransform(PxVec3(-0.5f, 0, 0)));
    PxFixedJoint* released = PxFixedJointCreate(*physics, a, PxTransform(), c, PxTransform(PxVec3(-3, 0, 0)));
    ASSERT_NE(leaving, nullptr);
    ASSERT_NE(released, nullptr);
    scene->removeActor(*d);
    released->release();

    Step(1);
    ASSERT_EQ(world.getNumConstraints(), 1);
    const btTypedConstraint* built = world.getConstraint(0);
    EXPECT_GT(built->getRigidBodyA().getInvMass(), 0);
    EXPECT_GT(built->getRigidBodyB().getInvMass(), 0);
    EXPECT_NE(&built->getRigidBodyA(), &built->getRigidBodyB());
    Step(30);
    // The two boxes fall together, one unit apart.
    EXPECT_LT(a->getGlobalPose().p.y, 4.5f);
    const PxVec3 pa = a->getGlobalPose().p, pb = b->getGlobalPose().p;
    EXPECT_NEAR(std::hypot(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z), 1.0f, 0.01f);

    // Back in the scene, the leaving joint's body gets its constraint at the next step.
    scene->addActor(*d);
    EXPECT_EQ(world.getNumConstraints(), 1);
    Step(1);
    EXPECT_EQ(world.getNumConstraints(), 2);
    leaving->release();
    joint->release();
    EXPECT_EQ(world.getNumConstraints(), 0);
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, JointMisuseIsRefusedAndADeletedActorLeavesTheWorldInItsPlace)
{
    MakeScene();
    PxRigidDynamic* a = Box(PxVec3(0, 5, 0));
    PxRigidDynamic* b = physics->createRigidDynamic(PxTransform(PxVec3(1, 5, 0)));
    b->createShape(PxSphereGeometry(0.5f), *material);
    scene->addActor(*b);
    EXPECT_EQ(PxFixedJointCreate(*physics, nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
    EXPECT_EQ(PxFixedJointCreate(*physics, a, PxTransform(), a, PxTransform()), nullptr);
    PxD6Joint* joint =
        PxD6JointCreate(*physics, a, PxTransform(PxVec3(0.5f, 0, 0)), b, PxTransform(PxVec3(-0.5f, 0, 0)));
    ASSERT_NE(joint, nullptr);
    errors.codes.clear();
    joint->setBreakForce(-1, 10);
    joint->setBreakForce(std::numeric_limits<float>::quiet_NaN(), 10);
    ASSERT_EQ(errors.codes.size(), 2u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
    PxReal f, t;
    joint->getBreakForce(f, t);
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    Step(5);
    b->release();
    a->wakeUp();
    PxRigidActor *a0, *a1;
    joint->getActors(a0, a1);
    EXPECT_EQ(a0, a);
    EXPECT_EQ(a1, nullptr);
    EXPECT_NEAR(joint->getLocalPose(PxJointActorIndex::eACTOR1).p.x, 0.5f, 1e-4f);
    const PxReal heldAt = a->getGlobalPose().p.y;
    Step(20); // held by the world where b was, all axes locked
    EXPECT_NEAR(a->getGlobalPose().p.y, heldAt, 0.02f);
    joint->release();
}

TEST_F(PhysicsKit, DistanceJointKeepsTheMaximumDistance)
{
    MakeScene();
    PxRigidDynamic* body = Box(PxVec3(0, 3, 0));
    PxDistanceJoint* joint =
        PxDistanceJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    ASSERT_NE(joint, nullptr);
    joint->setMinDistance(1);
    joint->setMaxDistance(2);
    joint->setTolerance(0.0f);
    joint->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                 PxDistanceJointFlag::eMIN_DISTANCE_ENABLED);
    errors.codes.clear();
    joint->setMaxDistance(0.5f); // below the minimum
    EXPECT_EQ(errors.codes.size(), 1u);
    Step(100);
    EXPECT_NEAR(body->getGlobalPose().p.y, 3.0f, 0.05f);
    joint->release();
}

// ---- cooking and mesh shapes ----
struct ByteStream : PxOutputStream, PxInputStream
{
    PxU32 write(const void* src, PxU32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const char*>(src), static_cast<const char*>(src) + n);
        return n;
    }
    PxU32 read(void* dst, PxU32 n) override
    {
        n = std::min<PxU32>(n, static_cast<PxU32>(bytes.size() - at));
        std::memcpy(dst, bytes.data() + at, n);
        at += n;
        return n;
    }
    std::vector<char> bytes;
    size_t at = 0;
};

// A grid of 2 x 2 squares over [-size, size] in x and z at height 0, faces up.
void Grid(float size, int n, std::vector<PxVec3>& points, std::vector<PxU32>& triangles)
{
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            points.emplace_back(-size + 2 * size * i / n, 0.0f, -size + 2 * size * j / n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            const PxU32 a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
}

TEST_F(PhysicsKit, ConvexCookingReducesABigSphereToTheHullLimitAndRoundTrips)
{
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    std::vector<PxVec3> sphere;
    for (int i = 0; i < 10000; ++i)
    {
        const float y = 1 - 2 * (i + 0.5f) / 10000, r = std::sqrt(1 - y * y), a = 2.3999632f * i;
        sphere.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    PxConvexMeshDesc desc;
    desc.points.data = sphere.data();
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = static_cast<PxU32>(sphere.size());
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    ByteStream cooked;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, cooked));
    PxConvexMesh* mesh = physics->createConvexMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->getNbVertices(), 256u);
    EXPECT_GE(mesh->getNbVertices(), 100u);
    // The hull still spans the sphere.
    float top = 0;
    for (PxU32 i = 0; i < mesh->getNbVertices(); ++i)
        top = std::max(top, mesh->getVertices()[i].y);
    EXPECT_GT(top, 0.95f);
    // A body with the hull rests on the ground at its radius.
    MakeScene();
    Ground();
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
    ASSERT_NE(ball->createShape(PxConvexMeshGeometry(mesh, PxMeshScale(PxVec3(0.5f, 0.5f, 0.5f), PxQuat())),
                                *material),
              nullptr);
    mesh->release(); // the shape keeps it
    PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1);
    scene->addActor(*ball);
    actors.push_back(ball);
    Step(150);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.05f);
    cooking->release();
}

TEST_F(PhysicsKit, TriangleMeshGroundHoldsABoxAndRaysNameTheTriangle)
{
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    std::vector<PxVec3> points;
    std::vector<PxU32> triangles;
    Grid(10, 10, points, triangles);
    std::vector<PxU16> small(triangles.begin(), triangles.end());
    PxTriangleMeshDesc desc;
    desc.points.data = points.data();
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = static_cast<PxU32>(points.size());
    desc.triangles.data = small.data();
    desc.triangles.stride = 6;
    desc.triangles.count = static_cast<PxU32>(small.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    ByteStream cooked;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, cooked));
    PxTriangleMesh* mesh = physics->createTriangleMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbTriangles(), 200u);
    MakeScene();
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* shape =
        ground->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 2, 1), PxQuat())), *material);
    ASSERT_NE(shape, nullptr);
    PxTriangleMeshGeometry back;
    ASSERT_TRUE(shape->getTriangleMeshGeometry(back));
    EXPECT_EQ(back.triangleMesh, mesh);
    EXPECT_EQ(back.scale.scale.y, 2.0f);
    mesh->release();
    scene->addActor(*ground);
    actors.push_back(ground);
    PxRigidDynamic* box = Box(PxVec3(0.3f, 2, 0.3f));
    Step(150);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.03f);
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(-9.5f, 5, -9.7f), PxVec3(0, -1, 0), 10, hit));
    EXPECT_NEAR(hit.block.position.y, 0.0f, 1e-4f);
    // Square (0, 0) holds triangles 0 and 1; the point lies in the first, (a, b, c).
    EXPECT_EQ(hit.block.faceIndex, 0u);
    cooking->release();
}

// Overlap queries meet a triangle mesh where its triangles lie, once per shape however many triangles
// they touch, on an actor of one shape and on an actor whose mesh sits beside a box.
TEST_F(PhysicsKit, OverlapsReportTriangleMeshesOncePerShape)
{
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    std::vector<PxVec3> points;
    std::vector<PxU32> triangles;
    Grid(4, 8, points, triangles);
    PxTriangleMeshDesc desc;
    desc.points.data = points.data();
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = static_cast<PxU32>(points.size());
    desc.triangles.data = triangles.data();
    desc.triangles.stride = 3 * sizeof(PxU32);
    desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
    ByteStream cooked;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, cooked));
    PxTriangleMesh* mesh = physics->createTriangleMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    MakeScene();
    PxRigidStatic* alone = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(alone);
    PxShape* aloneShape = alone->createShape(PxTriangleMeshGeometry(mesh), *material);
    scene->addActor(*alone);
    PxRigidStatic* pair = physics->createRigidStatic(PxTransform(PxVec3(20, 0, 0)));
    actors.push_back(pair);
    PxShape* pairMesh =
        pair->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 3, 1), PxQuat())), *material);
    PxShape* pairBox = pair->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    pairBox->setLocalPose(PxTransform(PxVec3(0, 3, 0)));
    scene->addActor(*pair);
    mesh->release();

    struct Case
    {
        const char* what;
        PxVec3 at;
        float radius;
        std::vector<const PxShape*> expected;
    };
    const Case cases[] = {
        {"a small sphere on one triangle", PxVec3(1.2f, 0.05f, 0.7f), 0.1f, {aloneShape}},
        {"a large sphere over many triangles", PxVec3(0, 0.5f, 0), 2.0f, {aloneShape}},
        {"a sphere above the mesh", PxVec3(0, 1, 0), 0.5f, {}},
        {"a sphere beyond the mesh's edge", PxVec3(5, 0, 0), 0.5f, {}},
        {"the scaled mesh of an actor of two shapes", PxVec3(21, 0, 1), 0.3f, {pairMesh}},
        {"the same actor's box and mesh", PxVec3(20, 2, 0), 2.1f, {pairMesh, pairBox}},
    };
    AcceptAll touch(PxQueryHitType::eTOUCH);
    for (const Case& c : cases)
    {
        Collect found;
        scene->overlap(PxSphereGeometry(c.radius), PxTransform(c.at), found,
                       PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER),
                       &touch);
        std::vector<const PxShape*> got = found.shapes, expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.what;
        // The any-hit form answers the same question.
        PxOverlapBuffer any;
        AcceptAll block(PxQueryHitType::eBLOCK);
        scene->overlap(PxSphereGeometry(c.radius), PxTransform(c.at), any,
                       PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER |
                                                             PxQueryFlag::eANY_HIT | PxQueryFlag::eNO_BLOCK),
                       &block);
        EXPECT_EQ(any.hasAnyHits(), !c.expected.empty()) << c.what;
    }
    cooking->release();
}

TEST_F(PhysicsKit, FlippedCookingReversesWindingAndBadCookedBytesAreRefused)
{
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    const PxVec3 points[4] = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 0, 1), PxVec3(1, 0, 1)};
    const PxU32 triangles[6] = {0, 1, 2, 1, 3, 2};
    PxTriangleMeshDesc desc;
    desc.points.data = points;
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = 4;
    desc.triangles.data = triangles;
    desc.triangles.stride = 12;
    desc.triangles.count = 2;
    desc.flags = PxMeshFlag::eFLIPNORMALS;
    ByteStream good;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, good));
    {
        ByteStream copy = good;
        PxTriangleMesh* mesh = physics->createTriangleMesh(copy);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getTriangles()[1], 2u);
        EXPECT_EQ(mesh->getTriangles()[2], 1u);
        mesh->release();
    }
    const PxU32 bad[6] = {0, 1, 9, 1, 3, 2};
    desc.triangles.data = bad;
    ByteStream refused;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, refused));
    // Each damage gives null and one kit error.
    constexpr size_t indexAt = 24 + 4 * 12 + 8;
    struct Damage
    {
        const char* what;
        std::function<void(std::vector<char>&)> apply;
    } damages[] = {
        {"version", [](std::vector<char>& b) { b[4] = 2; }},
        {"kind", [](std::vector<char>& b) { b[8] = 1; }},
        {"truncated", [](std::vector<char>& b) { b.pop_back(); }},
        {"trailing", [](std::vector<char>& b) { b.push_back(0); }},
        {"index", [](std::vector<char>& b) { b[indexAt] = 7; }},
        {"count", [](std::vector<char>& b) { b[12] = 100; }},
        {"nan", [](std::vector<char>& b) { std::memset(&b[24], 0xFF, 4); }},
    };
    for (const Damage& d : damages)
    {
        ByteStream copy = good;
        d.apply(copy.bytes);
        errors.codes.clear();
        EXPECT_EQ(physics->createTriangleMesh(copy), nullptr) << d.what;
        ASSERT_EQ(errors.codes.size(), 1u) << d.what;
        EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
    }
    ByteStream asConvex = good;
    EXPECT_EQ(physics->createConvexMesh(asConvex), nullptr);
    cooking->release();
}

// A body that has been through a step holds collision algorithms on its pairs; when a new shape
// changes the shape it collides as, they go. A body that has not been stepped has none to drop.
TEST_F(PhysicsKit, ShapeChangeAfterAStepDropsThePairsAlgorithms)
{
    MakeScene();
    auto& world = *static_cast<btDiscreteDynamicsWorld*>(testhooks::bulletWorld(*scene));
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 1, 0));
    Step(2);
    const btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_NE(pairs[0].m_algorithm, nullptr);
    box->createShape(PxSphereGeometry(0.25f), *material, PxTransform(PxVec3(0, 0.5f, 0)));
    testhooks::flushPending(*scene);
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].m_algorithm, nullptr);
    Step(1);
    EXPECT_NE(pairs[0].m_algorithm, nullptr);

    PxRigidDynamic* fresh = Box(PxVec3(3, 1, 0));
    fresh->createShape(PxSphereGeometry(0.25f), *material, PxTransform(PxVec3(0, 0.5f, 0)));
    testhooks::flushPending(*scene);
    for (int i = 0; i < pairs.size(); ++i)
    {
        const void* freshObject = world.getCollisionObjectArray()[2];
        if (pairs[i].m_pProxy0->m_clientObject == freshObject ||
            pairs[i].m_pProxy1->m_clientObject == freshObject)
        {
            EXPECT_EQ(pairs[i].m_algorithm, nullptr);
        }
    }
    EXPECT_TRUE(errors.codes.empty());
}

// Mass settings given again leave Bullet's world inverse inertia as a fresh update makes it, after
// whatever turned the body since the last one: a new pose, a step, a new inertia, a kinematic
// switch. A centre of mass set back to an earlier one moves back.
TEST_F(PhysicsKit, MassGivenAgainKeepsTheWorldInertiaOfTheCurrentPose)
{
    MakeScene();
    auto& world = *static_cast<btDiscreteDynamicsWorld*>(testhooks::bulletWorld(*scene));
    PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
    btRigidBody* body = btRigidBody::upcast(world.getCollisionObjectArray()[0]);
    ASSERT_NE(body, nullptr);
    auto current = [&]
    {
        const btMatrix3x3 before = body->getInvInertiaTensorWorld();
        body->updateInertiaTensor();
        const btMatrix3x3 after = body->getInvInertiaTensorWorld();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::memcmp(&before[r][c], &after[r][c], sizeof(btScalar)) != 0)
                    return false;
        return true;
    };
    const PxVec3 inertia(1, 2, 3);
    box->setMassSpaceInertiaTensor(inertia);
    const std::vector<std::pair<const char*, std::function<void()>>> turns = {
        {"pose", [&] { box->setGlobalPose(PxTransform(PxVec3(0, 5, 0), PxQuat(0, 0.6f, 0, 0.8f))); }},
        {"step",
         [&]
         {
             box->setAngularVelocity(PxVec3(1, 2, 3));
             Step(1);
         }},
        {"inertia", [&] { box->setMassSpaceInertiaTensor(PxVec3(3, 2, 1)); }},
        {"kinematic", [&] { box->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, true); }},
        {"dynamic", [&] { box->setRigidDynamicFlag(PxRigidBodyFlag::eKINEMATIC, false); }},
        {"mass", [&] { PxRigidBodyExt::setMassAndUpdateInertia(*box, 2); }},
    };
    for (const auto& turn : turns)
    {
        turn.second();
        box->setMassSpaceInertiaTensor(box->getMassSpaceInertiaTensor());
        EXPECT_TRUE(current()) << turn.first;
        box->setMass(box->getMass());
        EXPECT_TRUE(current()) << turn.first;
    }

    const PxTransform first(PxVec3(0.25f, 0, 0)), second(PxVec3(0, 0.5f, 0));
    box->setCMassLocalPose(first);
    const PxVec3 at = box->getGlobalPose().p;
    box->setCMassLocalPose(second);
    box->setCMassLocalPose(first);
    EXPECT_EQ(box->getCMassLocalPose().p.x, 0.25f);
    EXPECT_EQ(box->getCMassLocalPose().p.y, 0.0f);
    EXPECT_NEAR(box->getGlobalPose().p.y, at.y, 1e-5f);
    const PxVec3 p = box->getGlobalPose().p;
    EXPECT_NEAR((body->getCenterOfMassPosition() - btVector3(p.x, p.y, p.z)).length(), 0.25f, 1e-5f);
    EXPECT_TRUE(errors.codes.empty());
}

// A body whose centre of mass is its actor's frame gets its poses, its compound's child frames and
// its joints' frames in the bits of Bullet's products with that identity frame, negative zeros and
// all: set poses, the poses read back, the children and the constraint frames.
TEST_F(PhysicsKit, FramesOfBodiesWithoutCentreOffsetKeepTheBitsOfBulletsProducts)
{
    MakeScene();
    auto& world = *static_cast<btDiscreteDynamicsWorld*>(testhooks::bulletWorld(*scene));
    const btTransform identity = btTransform::getIdentity();
    auto bt = [](const PxTransform& t)
    { return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), btVector3(t.p.x, t.p.y, t.p.z)); };
    auto sameBits = [](const btTransform& a, const btTransform& b)
    {
        for (int r = 0; r < 3; ++r)
            if (std::memcmp(&a.getBasis()[r][0], &b.getBasis()[r][0], 3 * sizeof(btScalar)) != 0)
                return false;
        return std::memcmp(&a.getOrigin()[0], &b.getOrigin()[0], 3 * sizeof(btScalar)) == 0;
    };
    const std::vector<PxTransform> frames = {
        PxTransform(PxVec3(1, 2, 3)),
        PxTransform(PxVec3(-0.0f, 2, 0)),
        PxTransform(PxVec3(1, -0.0f, 3), PxQuat(0, 0, -0.0f, 1)),
        PxTransform(PxVec3(1, 2, 3), PxQuat(0.2f, -0.4f, 0.4f, 0.8f)),
        PxTransform(PxVec3(0, 0, 0), PxQuat(0, 1, 0, 0)),
    };
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // No mass update after the shape: the centre of mass stays the actor's frame.
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0)));
        body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, frames[i]);
        scene->addActor(*body);
        actors.push_back(body);
        PxRigidDynamic* other = Box(PxVec3(3, 5, 0));
        PxFixedJoint* joint =
            PxFixedJointCreate(*physics, body, frames[i], other, frames[(i + 1) % frames.size()]);
        ASSERT_NE(joint, nullptr);
        body->setGlobalPose(frames[i]);
        testhooks::flushPending(*scene);

        const btCollisionObject* object = world.getCollisionObjectArray()[world.getNumCollisionObjects() - 2];
        EXPECT_TRUE(sameBits(object->getWorldTransform(), bt(frames[i]) * identity)) << i;
        const btTransform back = object->getWorldTransform() * identity.inverse();
        btQuaternion q;
        back.getBasis().getRotation(q);
        const PxTransform read = body->getGlobalPose();
        const PxTransform expected(PxVec3(back.getOrigin().x(), back.getOrigin().y(), back.getOrigin().z()),
                                   PxQuat(q.x(), q.y(), q.z(), q.w()));
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << i;
        const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
        if (object->getCollisionShape()->isCompound())
        {
            EXPECT_TRUE(sameBits(compound->getChildTransform(0), identity.inverse() * bt(frames[i]))) << i;
        }
        const auto* constraint = static_cast<const btGeneric6DofSpring2Constraint*>(
            world.getConstraint(world.getNumConstraints() - 1));
        EXPECT_TRUE(sameBits(constraint->getFrameOffsetA(), identity.inverse() * bt(frames[i]))) << i;
        joint->release();
    }
    EXPECT_TRUE(errors.codes.empty());
}

namespace
{
// A square of n x n particles, size wide, in the x-z plane at height 0 of the cloth's frame; the
// particles of the column x = 0 fixed when asked.
struct ClothSheet
{
    ClothSheet(int count, float width, bool fixEdge) : n(count), size(width)
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                particles.emplace_back(PxVec3(size * i / (n - 1), 0, size * j / (n - 1)),
                                       fixEdge && i == 0 ? 0.0f : 1.0f);
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j)
            {
                const uint16_t a = static_cast<uint16_t>(i * n + j), b = static_cast<uint16_t>(a + 1),
                               c = static_cast<uint16_t>(a + n), d = static_cast<uint16_t>(c + 1);
                triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
    }
    PxClothMeshDesc Desc() const
    {
        PxClothMeshDesc desc;
        desc.points.data = &particles[0].pos;
        desc.points.stride = sizeof(PxClothParticle);
        desc.points.count = static_cast<PxU32>(particles.size());
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(PxClothParticle);
        desc.invMasses.count = desc.points.count;
        desc.triangles.data = triangles.data();
        desc.triangles.stride = 6;
        desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        return desc;
    }
    int n;
    float size;
    std::vector<PxClothParticle> particles;
    std::vector<uint16_t> triangles;
};

PxVec3 Minus(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
float Length(const PxVec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A cloth of the sheet at the pose; the cloth keeps the fabric, whose own reference goes at once.
PxCloth* MakeCloth(PxPhysics& physics, const ClothSheet& sheet, const PxTransform& pose)
{
    PxClothFabric* fabric = PxClothFabricCreate(physics, sheet.Desc(), PxVec3(0, -1, 0), true);
    if (fabric == nullptr)
        return nullptr;
    EXPECT_EQ(fabric->getNbParticles(), sheet.particles.size());
    PxCloth* cloth = physics.createCloth(pose, *fabric, sheet.particles.data(), 0);
    fabric->release();
    return cloth;
}
} // namespace

// Cloths over soft bodies: the fabric's links hold a sheet together while the fixed edge holds it
// up, spheres and capsules push it out, motion constraints pin it, and the scene lists its cloths.
TEST_F(PhysicsKit, ClothSwingsDownFromItsFixedEdgeAndKeepsItsLength)
{
    struct Case
    {
        const char* name;
        bool gravity;
        float tether;
    };
    const Case cases[] = {{"links only", true, 0}, {"with tethers", true, 1}, {"gravity off", false, 0}};
    for (const Case& c : cases)
    {
        MakeScene();
        ClothSheet sheet(6, 1.0f, true);
        PxCloth* cloth = MakeCloth(*physics, sheet, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(cloth, nullptr);
        cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !c.gravity);
        cloth->setTetherConfig(PxClothTetherConfig(c.tether, 1));
        cloth->setSolverFrequency(300);
        scene->addActor(*cloth);
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 1u);
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
        Step(150);
        PxClothParticleData* data = cloth->lockParticleData();
        ASSERT_NE(data, nullptr);
        const PxClothParticle* p = data->particles;
        const int corner = 5 * 6 + 5; // the free corner
        if (!c.gravity)
            EXPECT_EQ(p[corner].pos.y, 0.0f) << c.name;
        else
        {
            EXPECT_LT(p[corner].pos.y, -0.6f) << c.name << ": the free edge hangs down";
            // Held by the fabric: no further from the fixed corner than its rest distance allows.
            EXPECT_LT(Length(Minus(p[corner].pos, p[5].pos)), 1.15f) << c.name;
        }
        EXPECT_EQ(p[5].pos.x, 0.0f) << c.name << ": a fixed particle stays";
        EXPECT_EQ(p[5].invWeight, 0.0f);
        data->unlock();
        const PxBounds3 bounds = cloth->getWorldBounds(1);
        EXPECT_NEAR(bounds.maximum.y, 5.0f, 1e-4f) << c.name << ": the fixed edge in the world at y = 5";
        cloth->release();
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 0u);
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PhysicsKit, ClothRestsOnASphereAndMotionConstraintsPinIt)
{
    MakeScene();
    ClothSheet sheet(9, 2.0f, false);
    for (PxClothParticle& p : sheet.particles) // centred over the origin of the frame
        p.pos = PxVec3(p.pos.x - 1, p.pos.y, p.pos.z - 1);
    PxCloth* cloth = MakeCloth(*physics, sheet, PxTransform());
    ASSERT_NE(cloth, nullptr);
    cloth->setSolverFrequency(240);
    cloth->setFrictionCoefficient(0.8f);
    const PxClothCollisionSphere spheres[] = {{PxVec3(0, -1, -0.1f), 0.5f}, {PxVec3(0, -1, 0.1f), 0.5f}};
    cloth->setCollisionSpheres(spheres, 2);
    cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 1u);
    cloth->addCollisionCapsule(0, 2); // no third sphere
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 1u);
    ASSERT_FALSE(errors.codes.empty());
    EXPECT_EQ(errors.codes.back(), PxErrorCode::eINVALID_PARAMETER);
    scene->addActor(*cloth);
    PxCloth* listed = nullptr;
    EXPECT_EQ(scene->getCloths(&listed, 1), 1u);
    EXPECT_EQ(listed, cloth);
    Step(100);
    const PxClothParticle* p = cloth->lockParticleData()->particles;
    const int centre = 4 * 9 + 4;
    EXPECT_NEAR(p[centre].pos.y, -0.5f, 0.05f) << "the middle lies on top of the sphere";
    for (int i = 0; i < 81; ++i)
    {
        const PxVec3 q = p[i].pos;
        const PxVec3 axis(0, -1, std::clamp(q.z, -0.1f, 0.1f)); // nearest point of the capsule's axis
        EXPECT_GE(Length(Minus(q, axis)), 0.49f) << "particle " << i << " inside the capsule";
    }
    // Radius 0 pins every particle at its constraint; the previous particles give it no velocity.
    std::vector<PxClothParticleMotionConstraint> pins(81);
    for (int i = 0; i < 81; ++i)
        pins[i] = PxClothParticleMotionConstraint{PxVec3(float(i), 3, 0), 0};
    cloth->setMotionConstraints(pins.data());
    EXPECT_EQ(cloth->getNbMotionConstraints(), 81u);
    Step(1);
    p = cloth->lockParticleData()->particles;
    EXPECT_EQ(p[7].pos.x, 7.0f);
    EXPECT_EQ(p[7].pos.y, 3.0f);
    cloth->setMotionConstraints(nullptr);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 0u);
    cloth->release();
}

TEST_F(PhysicsKit, ClothFabricRefusesBadDescriptors)
{
    ClothSheet sheet(3, 1.0f, false);
    struct Case
    {
        const char* name;
        std::function<void(PxClothMeshDesc&, std::vector<uint16_t>&)> spoil;
    };
    const Case cases[] = {
        {"no points", [](PxClothMeshDesc& d, std::vector<uint16_t>&) { d.points.count = 0; }},
        {"no triangles", [](PxClothMeshDesc& d, std::vector<uint16_t>&) { d.triangles.count = 0; }},
        {"index out of range", [](PxClothMeshDesc&, std::vector<uint16_t>& t) { t[4] = 9; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> triangles = sheet.triangles;
        PxClothMeshDesc desc = sheet.Desc();
        desc.triangles.data = triangles.data();
        c.spoil(desc, triangles);
        errors.codes.clear();
        EXPECT_EQ(PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0)), nullptr) << c.name;
        ASSERT_EQ(errors.codes.size(), 1u) << c.name;
        EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER) << c.name;
    }
}

// A sheet of two triangles over a sphere smaller than the gaps between its particles: the particles
// alone pass the sphere by, the triangles' virtual particles catch it.
TEST_F(PhysicsKit, ClothVirtualParticlesCatchASphereBetweenTheParticles)
{
    for (const bool virtualParticles : {false, true})
    {
        MakeScene();
        ClothSheet sheet(2, 2.0f, false);
        for (PxClothParticle& p : sheet.particles)
            p.pos = PxVec3(p.pos.x - 1, p.pos.y, p.pos.z - 1);
        PxCloth* cloth = MakeCloth(*physics, sheet, PxTransform());
        ASSERT_NE(cloth, nullptr);
        const PxClothCollisionSphere sphere{PxVec3(0, -1, 0), 0.6f};
        cloth->setCollisionSpheres(&sphere, 1);
        const PxVec3 third(0.33333334f, 0.33333334f, 0.33333334f);
        std::vector<PxU32> indices;
        for (size_t t = 0; t < sheet.triangles.size(); t += 3)
            indices.insert(indices.end(), {sheet.triangles[t], sheet.triangles[t + 1], sheet.triangles[t + 2], 0});
        cloth->setVirtualParticles(virtualParticles ? 2 : 0, indices.data(), 1, &third);
        scene->addActor(*cloth);
        Step(50);
        const PxClothParticle* p = cloth->lockParticleData()->particles;
        float lowest = 0;
        for (int i = 0; i < 4; ++i)
            lowest = std::min(lowest, p[i].pos.y);
        if (virtualParticles)
            EXPECT_GT(lowest, -2.0f) << "held by the sphere";
        else
            EXPECT_LT(lowest, -3.0f) << "fell past the sphere";
        cloth->release();
        scene->release();
        scene = nullptr;
    }
}

// One long step carries a falling particle through a sphere below it: the end position is outside the
// sphere again, so only the swept test of the step's path stops the particle on its top.
TEST_F(PhysicsKit, ClothSweptContactStopsAParticleThatWouldPassThroughASphere)
{
    for (const bool swept : {false, true})
    {
        MakeScene();
        ClothSheet sheet(2, 0.1f, false);
        PxCloth* cloth = MakeCloth(*physics, sheet, PxTransform());
        ASSERT_NE(cloth, nullptr);
        const PxClothCollisionSphere sphere{PxVec3(0.05f, -1, 0.05f), 0.3f};
        cloth->setCollisionSpheres(&sphere, 1);
        cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, swept);
        scene->addActor(*cloth);
        Step(1, 0.5f); // about 2.45 down in one step
        const PxClothParticle* p = cloth->lockParticleData()->particles;
        if (swept)
            EXPECT_GT(p[0].pos.y, -0.75f) << "stopped on the sphere's top";
        else
            EXPECT_LT(p[0].pos.y, -2.0f) << "passed through";
        cloth->release();
        scene->release();
        scene = nullptr;
    }
}

namespace
{
// A rows x columns field whose sample (r, c) is height(r, c) raw units.
PxHeightField* MakeField(PxPhysics& physics, PxU32 rows, PxU32 columns, PxI16 (*height)(PxU32, PxU32))
{
    std::vector<PxHeightFieldSample> samples(size_t(rows) * columns);
    for (PxU32 r = 0; r < rows; ++r)
        for (PxU32 c = 0; c < columns; ++c)
            samples[size_t(r) * columns + c].height = height(r, c);
    PxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples = samples.data();
    desc.sampleStride = sizeof(PxHeightFieldSample);
    return physics.createHeightField(desc);
}
} // namespace

// A height field slope (0.5 up per row along x): its first sample sits at the shape's origin, a ray and a
// scene sweep meet the slope where its grid puts it, a geometry sweep stops a sphere one radius above the
// plane, the bounds span the grid, and a dynamic actor refuses the geometry.
TEST_F(PhysicsKit, AHeightFieldCollidesWhereItsGridLies)
{
    MakeScene();
    PxHeightField* field = MakeField(*physics, 9, 9, [](PxU32 r, PxU32) { return PxI16(10 * r); });
    ASSERT_NE(field, nullptr);
    const PxHeightFieldGeometry slope(field, 0.05f, 1.0f, 1.0f);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(ground);
    PxShape* shape = ground->createShape(slope, *material);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getGeometryType(), PxGeometryType::eHEIGHTFIELD);
    PxHeightFieldGeometry stored;
    ASSERT_TRUE(shape->getHeightFieldGeometry(stored));
    EXPECT_EQ(stored.heightField, field);
    scene->addActor(*ground);
    // The shape holds the field: releasing the caller's reference keeps it alive.
    field->release();

    for (const float x : {1.0f, 2.5f, 6.0f})
    {
        PxRaycastBuffer ray;
        ASSERT_TRUE(scene->raycast(PxVec3(x, 20, 3.25f), PxVec3(0, -1, 0), 100, ray, PxHitFlag::ePOSITION));
        EXPECT_EQ(ray.block.shape, shape);
        EXPECT_NEAR(ray.block.position.y, 0.5f * x, 1e-3f) << "x " << x;
    }
    PxRaycastBuffer outside;
    EXPECT_FALSE(scene->raycast(PxVec3(-1, 20, 3), PxVec3(0, -1, 0), 100, outside, PxHitFlag::ePOSITION))
        << "beyond the first row there is no ground";

    // A sphere of radius 0.5 over x = 4 stops where it is 0.5 from the plane y = x / 2.
    const float rest = 2.0f + 0.5f * std::sqrt(1.25f);
    PxSweepHit hit;
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 20, PxSphereGeometry(0.5f),
                                       PxTransform(PxVec3(4, 10, 4)), slope, PxTransform(PxVec3(0, 0, 0)), hit));
    EXPECT_NEAR(hit.distance, 10.0f - rest, 1e-2f);
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(slope, PxTransform(PxVec3(1, 0, 0)), 1.0f);
    EXPECT_NEAR(bounds.minimum.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.x, 9.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.y, 4.0f, 1e-5f);
    EXPECT_NEAR(bounds.maximum.z, 8.0f, 1e-5f);

    // A flat field: a box across it overlaps it, a sphere swept down stops one radius above it.
    PxHeightField* flatField = MakeField(*physics, 5, 5, [](PxU32, PxU32) { return PxI16(0); });
    const PxHeightFieldGeometry flat(flatField, 1.0f, 1.0f, 1.0f);
    PxRigidStatic* plain = physics->createRigidStatic(PxTransform(PxVec3(20, 0, 0)));
    actors.push_back(plain);
    PxShape* plainShape = plain->createShape(flat, *material);
    scene->addActor(*plain);
    flatField->release();
    AcceptAll touch(PxQueryHitType::eTOUCH);
    Collect found;
    scene->overlap(PxBoxGeometry(PxVec3(1, 3, 1)), PxTransform(PxVec3(22, 0.5f, 2)), found,
                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &touch);
    EXPECT_EQ(found.shapes, (std::vector<const PxShape*>{plainShape}));
    const PxHitFlags located = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const PxTransform above(PxVec3(23.5f, 5, 3.5f));
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 7, PxSphereGeometry(0.1f), above, flat,
                                       PxTransform(PxVec3(20, 0, 0)), hit, located));
    EXPECT_NEAR(hit.distance, 4.9f, 1e-2f);

    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(body);
    errors.codes.clear();
    EXPECT_EQ(body->createShape(slope, *material), nullptr);
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
}

// Spheres dropped into a bumpy bowl of a height field roll down and settle on it, each one radius above
// the ground under it; the run's state is pinned by a hash.
TEST_F(PhysicsKit, SpheresOnAHeightFieldSettleTheSameEveryRun)
{
    MakeScene();
    PxHeightField* field = MakeField(*physics, 17, 17,
                                     [](PxU32 r, PxU32 c)
                                     {
                                         const float x = float(r) - 8.0f, z = float(c) - 8.0f;
                                         return PxI16(std::lround(1.25f * (x * x + z * z) +
                                                                  20.0f * std::sin(x) * std::cos(z)));
                                     });
    ASSERT_NE(field, nullptr);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(-8, 0, -8)));
    actors.push_back(ground);
    ASSERT_NE(ground->createShape(PxHeightFieldGeometry(field, 0.025f, 1.0f, 1.0f), *material), nullptr);
    scene->addActor(*ground);
    field->release();
    std::vector<PxRigidDynamic*> balls;
    for (int i = 0; i < 6; ++i)
    {
        PxRigidDynamic* ball =
            physics->createRigidDynamic(PxTransform(PxVec3(-5.0f + 2.0f * i, 6.0f, 1.5f * (i % 3) - 1.5f)));
        ball->createShape(PxSphereGeometry(0.4f), *material);
        PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1);
        // Damped, so that they come to rest in the hollows.
        ball->setLinearDamping(0.5f);
        ball->setAngularDamping(2.0f);
        scene->addActor(*ball);
        actors.push_back(ball);
        balls.push_back(ball);
    }
    uint64_t h = 1469598103934665603ull;
    for (int step = 0; step < 600; ++step)
    {
        Step(1);
        for (PxRigidDynamic* b : balls)
        {
            const PxTransform t = b->getGlobalPose();
            h = Fnv(h, &t, sizeof t);
        }
    }
    for (PxRigidDynamic* b : balls)
    {
        const PxVec3 p = b->getGlobalPose().p;
        const PxVec3 v = b->getLinearVelocity();
        EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.05f) << "settled";
        // The ground under the ball lies one radius below its centre, not above it.
        PxRaycastBuffer down;
        ASSERT_TRUE(scene->raycast(p, PxVec3(0, -1, 0), 50, down, PxHitFlag::ePOSITION | PxHitFlag::eDISTANCE,
                                   PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC), nullptr))
            << "a ball left the field at " << p.x << ", " << p.z;
        EXPECT_GT(down.block.distance, 0.4f - 0.05f);
        EXPECT_LT(down.block.distance, 0.4f + 0.05f);
    }
    EXPECT_EQ(h, 9374624019266683152ull) << h;
}
