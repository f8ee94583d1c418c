// The physics kit: cloth.
#include "platform/physics3d/tests/PhysicsKitTestSupport.h"

using namespace physics_kit_test;
using namespace physx;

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
        {
            EXPECT_EQ(p[corner].pos.y, 0.0f) << c.name;
        }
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
        {
            EXPECT_GT(lowest, -2.0f) << "held by the sphere";
        }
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
        {
            EXPECT_GT(p[0].pos.y, -0.75f) << "stopped on the sphere's top";
        }
        else
            EXPECT_LT(p[0].pos.y, -2.0f) << "passed through";
        cloth->release();
        scene->release();
        scene = nullptr;
    }
}
