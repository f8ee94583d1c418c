// The explosive part on the game's test engine: the blast law as a table (distance at least 1, light
// bodies' shares); a state-23 event exploding it once, counted in and out, pushing an owner with three
// colliders (two in the blast) twice with a third each; its own joints torn but a glued partner joint
// kept; the driver knocked off within 1.5 and pushed 1.15 times harder; the mirrored visual;
// the explosion coroutine without an animation.
#include <gtest/gtest.h>

#include <vector>

#include "game/audio/DriverCharacter.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace explosive_tests
{
using namespace part_test;

std::vector<Collider*> g_inBlast;

TEST(ExplosiveLaws, TheBlastFallsOffWithDistanceAndSparesLightBodies)
{
    struct Case
    {
        float share, distance, mass, force;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 100.0f}, {1.0f, 0.5f, 1.0f, 100.0f}, {1.0f, 4.0f, 1.0f, 100.0f / 8.0f},
        {0.5f, 1.0f, 1.0f, 50.0f},  {1.0f, 1.0f, 0.05f, 5.0f},  {1.0f, 1.0f, 0.2f, 50.0f},
        {1.0f, 1.0f, 0.4f, 100.0f}, {1.0f, 1.0f, 0.1f, 25.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ExplosivePart::BlastForce(100.0f, c.share, c.distance, c.mass), c.force, 1e-3f)
            << c.share << " " << c.distance << " " << c.mass;
}

class Explosive : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        ReplaceBody<Id::Physics_INTERNAL_CALL_OverlapSphere>(
            [](Vector3*, float, int32_t, QueryTriggerInteraction) -> rt::Array<Collider*>*
            {
                auto* found = rt::NewArray<Collider*>(static_cast<int32_t>(g_inBlast.size()));
                for (size_t i = 0; i < g_inBlast.size(); ++i)
                    (*found)[static_cast<int32_t>(i)] = g_inBlast[i];
                return found;
            });
        ReplaceBody<Id::Rigidbody_get_mass>(
            [](Rigidbody* r) -> float
            {
                auto found = g_partMasses.find(NativeOf(r));
                return found != g_partMasses.end() ? found->second : 1.0f;
            });
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        g_inBlast.clear();
        bomb = gametest::Create<ExplosivePart>();
        bomb->m_partType = 47;
        bomb->m_explosionForce = 100.0f;
        bomb->m_explosionRadius = 3.0f;
        bomb->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(0, 0, bomb, false), nullptr);
        NativeOf(bomb->get_gameObject())->position = Vector3{0, 0, 0};
        auto* visual = rt::NewObject<GameObject>(RT_STR("Visual"));
        visual->get_transform()->set_parent(bomb->get_transform());
        bomb->InitializeComponent();
        bomb->OnAssembled();
    }
    void TearDown() override
    {
        if (BasePart::IsLive(bomb))
            bomb->OnDestroy();
        PartSuite::TearDown();
    }
    // A body at the place with colliders on itself and on children.
    Rigidbody* Body(Vector3 at, int32_t childColliders, std::vector<Collider*>* colliders)
    {
        auto* owner = rt::NewObject<GameObject>(RT_STR("Owner"));
        NativeOf(owner)->position = at;
        auto* body = owner->AddComponent<Rigidbody>();
        colliders->push_back(owner->AddComponent<BoxCollider>());
        for (int32_t i = 0; i < childColliders; ++i)
        {
            auto* child = rt::NewObject<GameObject>(RT_STR("Piece"));
            child->get_transform()->set_parent(owner->get_transform());
            colliders->push_back(child->AddComponent<BoxCollider>());
        }
        return body;
    }
    int32_t Count()
    {
        rt::Array<int32_t>* counts = nullptr;
        return vehicle->m_activeCounts->TryGetValue(47, &counts) ? (*counts)[0] : 0;
    }

    ExplosivePart* bomb = nullptr;
};

TEST_F(Explosive, TheStateEventExplodesItOncePushingEachOwnerByItsCollidersInTheBlast)
{
    EXPECT_EQ(Count(), 1);
    std::vector<Collider*> colliders;
    Rigidbody* owner = Body(Vector3{2, 0, 0}, 2, &colliders);
    g_inBlast = {colliders[0], colliders[2]}; // two of its three colliders
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
    EXPECT_FALSE(bomb->m_exploded) << "only state 23";
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{23, 6});
    ASSERT_TRUE(bomb->m_exploded);
    EXPECT_EQ(Count(), 0);
    const auto& pushes = g_partForces[NativeOf(owner)];
    ASSERT_EQ(pushes.size(), 2u);
    const float third = ExplosivePart::BlastForce(100.0f, 1.0f / 3.0f, 2.0f, 1.0f);
    for (const Vector3& f : pushes)
        EXPECT_NEAR(f.x, third, 1e-4f);
    EXPECT_FALSE(vehicle->get_Parts()->Contains(bomb));
    EXPECT_FALSE(BasePart::IsLive(bomb->get_gameObject())) << "no animation: the part's object goes at once";
    // A second explosion does nothing.
    g_partForces.clear();
    bomb->Explode();
    EXPECT_TRUE(g_partForces.empty());
    EXPECT_EQ(Count(), 0);
}

TEST_F(Explosive, ItTearsItsOwnJointsButAGluedJointOfItsCellPartnerStays)
{
    BasePart* left = gametest::Create<BasePart>();
    BasePart* partner = gametest::Create<BasePart>();
    bomb->m_linkedBy = partner;
    auto* own = bomb->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(own)].breakForce = std::numeric_limits<float>::infinity();
    auto* glued = partner->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(glued)].breakForce = std::numeric_limits<float>::infinity();
    auto* breakable = partner->get_gameObject()->AddComponent<FixedJoint>();
    g_jointRecords[NativeOf(breakable)].breakForce = 500.0f;
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(bomb, left, own));
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(partner, left, glued));
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(partner, left, breakable));
    bomb->Explode();
    EXPECT_FALSE(BasePart::IsLive(own)) << "its own joint, glued or not";
    EXPECT_TRUE(BasePart::IsLive(glued));
    EXPECT_FALSE(BasePart::IsLive(breakable));
    EXPECT_TRUE(vehicle->get_PartsDetached());
}

TEST_F(Explosive, ADriverNearbyIsKnockedOffAndPushedHarder)
{
    for (float distance : {1.0f, 2.0f})
    {
        SetUp();
        auto* driver = gametest::Create<DriverCharacter>();
        driver->m_contraption = vehicle;
        NativeOf(driver->get_gameObject())->position = Vector3{distance, 0, 0};
        auto* body = driver->get_gameObject()->AddComponent<Rigidbody>();
        auto* collider = driver->get_gameObject()->AddComponent<BoxCollider>();
        auto* marker = driver->get_gameObject()->AddComponent<DriverAttachment>();
        g_inBlast = {collider};
        bomb->Explode();
        const bool near = distance <= 1.5f;
        EXPECT_EQ(BasePart::IsLive(marker), !near) << distance;
        EXPECT_EQ(g_partCollisionModes.count(NativeOf(body)), near ? 1u : 0u) << distance;
        ASSERT_EQ(g_partForces[NativeOf(body)].size(), 1u);
        EXPECT_NEAR(g_partForces[NativeOf(body)][0].x,
                    ExplosivePart::BlastForce(100.0f, 1.0f, distance, 1.0f) * 1.15f, 1e-3f);
        bomb->OnDestroy();
    }
}

TEST_F(Explosive, OnlyRotationOneMirrorsTheVisual)
{
    bomb->m_mirrorVisual = true;
    for (int32_t r : {0, 1, 2, 1, 5})
    {
        bomb->SetRotation(r);
        EXPECT_EQ(bomb->m_visual->get_transform()->get_localScale().x < 0.0f, r == 1) << r;
        EXPECT_EQ(bomb->m_rotation, r);
    }
}
} // namespace explosive_tests
