// The physics kit: cooking and mesh shapes, mass given again and the frames of bodies.
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

namespace
{
// One buffer in memory takes the cooked data and gives it back. Writes append at the end while
// reads advance from at. A copy takes both the bytes and the read position, so a test can keep an
// unread original and hand out copies.
struct ByteStream : PxOutputStream, PxInputStream
{
    PxU32 write(const void* src, PxU32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const char*>(src), static_cast<const char*>(src) + n);
        return n;
    }
    PxU32 read(void* dst, PxU32 n) override
    {
        // The count is cut to what is left, so a read past the end returns fewer bytes than asked,
        // down to 0. As at grows only by the cut count, it stays within the size and the
        // subtraction can't wrap.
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
    // Points go in row by row along x, n + 1 to a row, so point (i, j) has index i * (n + 1) + j;
    // the triangles below rely on this. Grid(10, 10) makes 121 points 2 apart and 200 triangles.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            points.emplace_back(-size + 2 * size * i / n, 0.0f, -size + 2 * size * j / n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            // b is a's neighbour in z, c its neighbour in x and d the opposite corner. Both
            // triangles wind so that their normals point to +y, as +z cross +x gives +y. With n =
            // 10, square (1, 2) has a = 13, b = 14, c = 24 and d = 25.
            const PxU32 a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
}
} // namespace

TEST_F(PhysicsKit, ConvexCookingReducesABigSphereToTheHullLimitAndRoundTrips)
{
    // The test owns the cooking object and has to release it itself, before TearDown releases the
    // foundation it was made from.
    PxCooking* cooking =
        PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    ASSERT_NE(cooking, nullptr);
    std::vector<PxVec3> sphere;
    for (int i = 0; i < 10000; ++i)
    {
        // The points follow a spiral on the unit sphere: y falls in even steps from 0.9999 to
        // -0.9999, r is the radius of the circle at that height, and the angle advances by the
        // same amount per point.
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
    // The upper bound is the hull limit; the lower one catches a reduction that leaves too few
    // vertices for a round shape.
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
    // The ground's top is at 0.5 and the unit hull scaled by 0.5 has a radius of about 0.5, which
    // puts the centre at 1.0. The 150 steps cover 3 s, ample for a fall of 2.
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
    // The largest index is 120, so 16 bits hold them all. The stride of 6 bytes and
    // e16_BIT_INDICES below must go with this width, or the cooker would misread the indices.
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
    // The scale of 2 acts on y, where the grid is 0 throughout, so the surface stays put; the
    // value is there to be read back from the shape.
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
    // Square (0, 0) spans -10 to -8 in x and z. The ray comes down 0.5 and 0.3 from its corner a;
    // their sum 0.8 is below the side 2, so the point is on a's side of the diagonal from b to c.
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
    // The second actor's mesh spans 16 to 24 in x and the first one ends at 4, so no query sphere
    // below meets both actors.
    PxRigidStatic* pair = physics->createRigidStatic(PxTransform(PxVec3(20, 0, 0)));
    actors.push_back(pair);
    PxShape* pairMesh =
        pair->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(1, 3, 1), PxQuat())), *material);
    PxShape* pairBox = pair->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    // Lifted by 3, the box spans 2.5 to 3.5 in y, clear of the mesh at 0, so a query can meet the
    // mesh without it.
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
    // The two misses clear the mesh by 0.5: a sphere of radius 0.5 at height 1 ends at 0.5, and
    // one centred at x = 5 ends at 4.5 while the mesh ends at 4. In the last case the sphere
    // reaches 0.1 below the mesh's plane and its centre is 0.5 below the box, so both shapes must
    // appear.
    const Case cases[] = {
        {"a small sphere on one triangle", PxVec3(1.2f, 0.05f, 0.7f), 0.1f, {aloneShape}},
        {"a large sphere over many triangles", PxVec3(0, 0.5f, 0), 2.0f, {aloneShape}},
        {"a sphere above the mesh", PxVec3(0, 1, 0), 0.5f, {}},
        {"a sphere beyond the mesh's edge", PxVec3(5, 0, 0), 0.5f, {}},
        {"the scaled mesh of an actor of two shapes", PxVec3(21, 0, 1), 0.3f, {pairMesh}},
        {"the same actor's box and mesh", PxVec3(20, 2, 0), 2.1f, {pairMesh, pairBox}},
    };
    // Touches don't end the query, so the shapes in reach are all collected, where a block would
    // stand for a single result.
    AcceptAll touch(PxQueryHitType::eTOUCH);
    for (const Case& c : cases)
    {
        Collect found;
        scene->overlap(PxSphereGeometry(c.radius), PxTransform(c.at), found,
                       PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER),
                       &touch);
        // The order of hits doesn't matter here, so both lists are sorted by address first.
        // Repeats are kept: a mesh reported once per triangle would make the lists differ in
        // length.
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
    // As listed, both triangles face down, since +x cross +z gives -y. The flag swaps a triangle's
    // second and third index, so 0, 1, 2 is stored as 0, 2, 1.
    desc.flags = PxMeshFlag::eFLIPNORMALS;
    ByteStream good;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, good));
    {
        // Reading moves the stream's position, so the mesh is made from a copy and good stays
        // unread for the cases below.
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
    // One way of spoiling a valid stream. The cases cover header fields, a length one byte short
    // or long, an index of at least 7 where the last point is 3, and a coordinate whose four 0xFF
    // bytes make a NaN.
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
        // Cleared for each case, so the size check counts the errors of this one call; the ASSERT
        // on it also guards codes[0].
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
    // A reference into Bullet's live cache, not a copy, so the later checks see the pairs as they
    // are then.
    const btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_NE(pairs[0].m_algorithm, nullptr);
    // Bullet picks a pair's algorithm by the types of the two shapes, so one kept from before this
    // change would no longer fit.
    box->createShape(PxSphereGeometry(0.25f), *material, PxTransform(PxVec3(0, 0.5f, 0)));
    // Applies the pending change without a step. A step would also build new algorithms and hide
    // whether the old one was dropped.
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
        // Objects stand in the order they were added: ground 0, box 1, fresh 2.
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
    // Compares the world inverse inertia Bullet holds with one worked out anew from the current
    // orientation, bit by bit. The call also refreshes the tensor, so a second call tests only
    // what happened after the first.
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
    // Three different moments are needed: a cube's equal ones look the same in any orientation,
    // and a stale tensor would go unnoticed.
    const PxVec3 inertia(1, 2, 3);
    box->setMassSpaceInertiaTensor(inertia);
    // The changes run in this order on the same body and add up; dynamic undoes kinematic. The
    // pose is a turn of about 74 degrees about y, which mixes the moments of x and z.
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
        // Sets the value the body already has. Skipping equal values is right only if the world
        // tensor has kept up with the turn before.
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
    // Bullet places a body by its centre of mass, the kit by the actor's frame, so the two must
    // lie 0.25 apart. The length is compared because the body has been turned by now.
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
    // Memory is compared because == takes 0 and -0 as equal. Three scalars of a row or origin
    // count, as the fourth of a btVector3 is not part of the value.
    auto sameBits = [](const btTransform& a, const btTransform& b)
    {
        for (int r = 0; r < 3; ++r)
            if (std::memcmp(&a.getBasis()[r][0], &b.getBasis()[r][0], 3 * sizeof(btScalar)) != 0)
                return false;
        return std::memcmp(&a.getOrigin()[0], &b.getOrigin()[0], 3 * sizeof(btScalar)) == 0;
    };
    // The frames cover a plain shift, negative zeros in position and rotation, a general rotation
    // of unit length and a half turn about y, where w is 0.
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

        // Bodies of earlier rounds stay in the world, so the index counts from the end: other was
        // added last and body just before it. In round 1 there are 4 objects and body is at index
        // 2.
        const btCollisionObject* object = world.getCollisionObjectArray()[world.getNumCollisionObjects() - 2];
        EXPECT_TRUE(sameBits(object->getWorldTransform(), bt(frames[i]) * identity)) << i;
        // Repeats the way back from Bullet's transform to the actor's pose, with the quaternion
        // taken from the matrix. The bit comparison also fixes the quaternion's sign, though q and
        // -q are the same rotation.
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
        // The joint just made is the newest constraint. The cast holds only while a fixed joint is
        // built as this Bullet type.
        const auto* constraint = static_cast<const btGeneric6DofSpring2Constraint*>(
            world.getConstraint(world.getNumConstraints() - 1));
        EXPECT_TRUE(sameBits(constraint->getFrameOffsetA(), identity.inverse() * bt(frames[i]))) << i;
        // TearDown releases actors but no joints, so the joint goes here.
        joint->release();
    }
    EXPECT_TRUE(errors.codes.empty());
}
