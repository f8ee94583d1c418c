// The physics kit: joints (drives, breaking, frames, misuse and distance limits).
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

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
