// The physics kit: mass and inertia, geometry changes, scene queries, sweeps, kinematic targets and
// continuous detection.
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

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

// A ray that starts inside a sphere leaves it without a hit, wherever inside it starts and however it
// is turned, and finds what lies beyond; from outside the same sphere is hit.
TEST_F(PhysicsKit, RaysFromInsideASpherePassThroughIt)
{
    MakeScene();
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    actors.push_back(ball);
    PxShape* sphere = ball->createShape(PxSphereGeometry(1), *material);
    PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1);
    scene->addActor(*ball);
    PxRigidStatic* wall = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 4)));
    actors.push_back(wall);
    PxShape* box = wall->createShape(PxBoxGeometry(PxVec3(2, 2, 0.5f)), *material);
    scene->addActor(*wall);
    struct Case
    {
        PxVec3 from, dir;
        float length;
        PxShape* expected;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 100, box, 3.5f},         // from the centre
        {{0, 0, 0.8f}, {0, 0, 1}, 100, box, 2.7f},      // near the surface, leaving at once
        {{0, 0, -0.85f}, {0, 0, 1}, 100, box, 4.35f},   // across the whole sphere
        {{0.3f, 0.2f, 0}, {0, 0, 1}, 0.9f, nullptr, 0}, // ends inside
        {{0, 0, 0}, {-1, 0, 0}, 100, nullptr, 0},       // nothing beyond
        {{0, 0, -3}, {0, 0, 1}, 100, sphere, 2.0f},     // from outside
        {{0, 0, -0.99f}, {0, 0, -1}, 100, nullptr, 0},  // at the surface, leaving outwards
    };
    for (const Case& c : cases)
        for (const PxQuat& turn : {PxQuat(0, 0, 0, 1), PxQuat(0.36f, 0, 0.48f, 0.8f)})
        {
            ball->setGlobalPose(PxTransform(PxVec3(0, 0, 0), turn));
            PxRaycastBuffer ray;
            const bool hit = scene->raycast(c.from, c.dir, c.length, ray);
            SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z);
            EXPECT_EQ(hit, c.expected != nullptr);
            if (hit && c.expected != nullptr)
            {
                EXPECT_EQ(ray.block.shape, c.expected);
                EXPECT_NEAR(ray.block.distance, c.distance, 1e-3f);
            }
        }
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
