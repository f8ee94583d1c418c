// The physics kit: contacts, triggers, misuse, damping and sleep, forces, start-up, materials and
// determinism across threads.
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

TEST_F(PhysicsKit, BoxDroppedOnTheGroundRestsWithOneTouchFound)
{
    MakeScene();
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
    // 5 s in all: the fall of 4 takes about 0.9 s, or some 46 steps, which leaves about 200 steps
    // of lasting contact.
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
    // impact is sqrt(78.48), about 8.86, with 5% allowed for the finite steps. By the time of the
    // report more than half of that speed must be gone.
    EXPECT_NEAR(recorder.foundBefore[1].y, -impact, 0.05f * impact);
    EXPECT_GT(recorder.foundAfter.y, -0.5f * impact);
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(PhysicsKit, SuppressedPairFallsThroughAndIsFilteredOnceUntilReset)
{
    MakeScene();
    PxRigidStatic* ground = Ground();
    // 1 | 16 sets the bit that makes ReportingShader suppress the pair, whatever word0 asks for.
    PxRigidDynamic* box = Box(PxVec3(0, 2, 0), kReportWord, 1 | 16);
    testhooks::resetCallCounts();
    Step(150);
    EXPECT_LT(box->getGlobalPose().p.y, -20.0f);
    EXPECT_TRUE(recorder.events.empty());
    // The box takes several steps to pass through the ground, yet the shader runs once: its
    // decision on a pair is remembered until a reset.
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 1u);

    // After a reset the shader decides again, and now keeps the pair.
    box->setGlobalPose(PxTransform(PxVec3(0, 0.98f, 0)));
    box->setLinearVelocity(PxVec3(0, 0, 0));
    PxShape* shape;
    box->getShapes(&shape, 1);
    // Clears bit 16. resetFiltering is still needed, since the earlier decision on the pair was
    // remembered.
    shape->setSimulationFilterData(PxFilterData(kReportWord, 0, 1, 0));
    scene->resetFiltering(*box);
    Step(1);
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 2u);
    EXPECT_EQ(recorder.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    // A reset of either side of the pair forgets it; a body that never met anything has nothing to forget.
    scene->resetFiltering(*ground);
    Step(1);
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 3u);
    // At x = 30 this box is beyond the ground, which ends at 10, so its reset adds no call; only
    // the reset of box brings the count to 4.
    scene->resetFiltering(*Box(PxVec3(30, 5, 0)));
    scene->resetFiltering(*box);
    Step(1);
    EXPECT_EQ(testhooks::callCount(testhooks::kFilterShader), 4u);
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
    // The box is the second side of the pair, hence shape 1.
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
    // other is released by hand, so it leaves actors first or TearDown would release it twice;
    // floor was never put there.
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
    // A shape can't be a simulation shape and a trigger at once, so the first flag goes off before
    // the second goes on.
    trigger->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    trigger->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    scene->addActor(*zone);
    actors.push_back(zone);
    PxRigidDynamic* box = Box(PxVec3(0, 3, 0));
    // In 1.5 s the box falls about 11, from 3 to about -8, right through the zone and out of it,
    // which gives the enter and the leave.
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
    // Each case must give exactly one error; the checks after the loop then confirm that the
    // values from before the bad calls are still in place.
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
    // One step of 0.5 s gives 2 / 1.5 = 1.333. The long step tells this rule from exponential
    // decay, which would give 1.213.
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
    // 40 steps are 0.8 s, twice the deactivation time.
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
    // On a mass of 1 this adds about 4.5e-5 to the speed per step, so the body stays far below the
    // threshold and only the force can keep it awake. The 60 steps are 1.2 s, long enough for a
    // body left alone to fall asleep.
    const PxVec3 force(1e-3f, 0, -2e-3f);
    for (int i = 0; i < 60; ++i)
    {
        plain->addForce(force);
        finite->addFiniteForce(force);
        kinematic->addFiniteForce(force);
        // Asked before the step, because the wake-up has to come from the call itself.
        ASSERT_FALSE(finite->isSleeping()) << i;
        Step(1);
        ASSERT_FALSE(plain->isSleeping()) << i;
        ASSERT_FALSE(finite->isSleeping()) << i;
        // Exact equality: both boxes must end on the same values, not just close together.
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
    // The set failure hits one call: the first PxInitExtensions fails and the second succeeds.
    testhooks::failNext(testhooks::kInitExtensions);
    EXPECT_FALSE(PxInitExtensions(*physics));
    EXPECT_TRUE(PxInitExtensions(*physics));
    // A performance warning is below the error level the fixture set.
    PxSceneDesc bad(physics->getTolerancesScale());
    // Drops the errors recorded so far, so the count covers createScene alone, which gives one
    // error though both shader and dispatcher are missing.
    errors.codes.clear();
    EXPECT_EQ(physics->createScene(bad), nullptr); // no shader or dispatcher
    EXPECT_EQ(errors.codes.size(), 1u);
}

TEST_F(PhysicsKit, MaterialsStopAtTheKitLimitAndCombineByPriority)
{
    std::vector<PxMaterial*> made;
    // Runs until the kit returns null. The fixture's material counts too, so made ends with 65534
    // entries.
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
        // Drops a ball from 3 and returns its highest centre after it first came near the ground.
        // It would rest at 1.0, so going below 1.2 marks the fall, and the starting height doesn't
        // count as a bounce.
        MakeScene();
        PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 1.0f);
        // The ground's material keeps its default mode, and max outranks average: with
        // restitutions 1 and 0, max gives 1 and average 0.5. Without losses a fall of 2 would then
        // bounce by 2 and by 0.5.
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
        // Cleared, or TearDown would release the scene a second time. The ball and the ground stay
        // in actors until then.
        scene = nullptr;
        bouncy->release();
        return best;
    };
    float maxRule = bounceHeight(PxCombineMode::eMAX);
    float averageRule = bounceHeight(PxCombineMode::eAVERAGE);
    EXPECT_GT(maxRule, 2.5f);
    EXPECT_LT(averageRule, maxRule - 0.5f);
}

TEST_F(PhysicsKit, SameSceneGivesTheSameBitsOnAnyThread)
{
    // Runs tasks on the calling thread, in contrast to the fixture's dispatcher, which starts a
    // thread for each.
    struct Inline : PxCpuDispatcher
    {
        void submitTask(PxBaseTask& task) override
        {
            task.run();
            task.release();
        }
        PxU32 getWorkerCount() const override { return 0; }
    } inlineDispatcher;
    // Builds and steps the same scene with the given dispatcher and returns a hash over the poses
    // after each step and the events, so even a passing difference in one bit changes the result.
    auto run = [&](PxCpuDispatcher* cpu)
    {
        // Assigned in place, so its address holds; events of the run before must not enter this
        // run's hash.
        recorder = Recorder();
        MakeScene(cpu);
        Ground();
        std::vector<PxRigidDynamic*> boxes;
        // The boxes start 1.1 apart in height with shifted x and z, so they land on each other off
        // centre and make many contacts, where a change in the order of work would tell.
        for (int i = 0; i < 20; ++i)
            boxes.push_back(Box(PxVec3(0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)), kReportWord));
        uint64_t h = 1469598103934665603ull;
        for (int step = 0; step < 120; ++step)
        {
            Step(1);
            h = Fnv(h, &step, sizeof step);
            for (PxRigidDynamic* b : boxes)
            {
                // The raw bytes go in, so 0 and -0 differ; PxTransform is seven floats, without
                // padding that could hold stray values.
                PxTransform t = b->getGlobalPose();
                h = Fnv(h, &t, sizeof t);
            }
        }
        h = Fnv(h, recorder.events.data(), recorder.events.size() * sizeof(PxU16));
        scene->release();
        scene = nullptr;
        return h;
    };
    // a and b compare the threads. c repeats the first setup after two runs, with their actors
    // still alive, so state left over from earlier scenes would show.
    uint64_t a = run(&inlineDispatcher);
    uint64_t b = run(&dispatcher);
    uint64_t c = run(&inlineDispatcher);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}
