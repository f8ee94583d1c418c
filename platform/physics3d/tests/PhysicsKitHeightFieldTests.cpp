// The physics kit: height fields.
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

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
