// The grapple part on the game's test engine: the launch impulse along the turned direction and the
// cooldown after a reset; a miss by distance or flight time; attaching, reeling in 0.06 a step down to
// the shortest rope, the snap past 1.1 times the longest rope (its release time left alone); the pull
// back, the reset and presses that do nothing; the swing counter; the facing and the connection codes.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace grapple_tests
{
using namespace part_test;

// A head made from the prefab carries its grip and a collider, as the prefab's do.
void MakeHead(GameObject*, GameObject* copy)
{
    copy->AddComponent<GrappleHead>();
    copy->AddComponent<BoxCollider>();
}

class Grapple : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        g_partCopyFields = &MakeHead;
    }
    static void TearDownTestSuite()
    {
        g_partCopyFields = nullptr;
        PartSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        grapple = gametest::Create<GrapplePart>();
        grapple->m_partType = 40;
        grapple->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(0, 0, grapple, false), nullptr);
        gametest::AddSibling(grapple, rt::ClassOf<Rigidbody>());
        for (const char* name : GrapplePart::kConnectorNames)
            rt::NewObject<GameObject>(rt::StringNew(name))
                ->get_transform()
                ->set_parent(grapple->get_transform());
        for (const char* name : {GrapplePart::kArmName, GrapplePart::kReadyName})
            rt::NewObject<GameObject>(rt::StringNew(name))
                ->get_transform()
                ->set_parent(grapple->get_transform());
        grapple->m_headPrefab = rt::NewObject<GameObject>(RT_STR("Head"));
        grapple->m_minLength = 2.0f;
        grapple->m_maxLength = 8.0f;
        grapple->m_reelSpeed = 3.0f;
        grapple->m_spring = 50.0f;
        grapple->InitializeComponent();
        grapple->OnAssembled();
        At(1.0f);
    }
    void At(float t) { gametest::Engine().time = t; }
    // The head at an offset from the part.
    void HeadAt(Vector3 p)
    {
        NativeOf(grapple->m_head)->position = NativeOf(grapple->get_gameObject())->position + p;
    }
    JointRecord& Rope() { return g_jointRecords[NativeOf(grapple->m_joint)]; }

    GrapplePart* grapple = nullptr;
};

TEST_F(Grapple, ItLaunchesItsHeadAlongItsTurnedDirectionOnceTheCooldownIsOver)
{
    EXPECT_EQ(grapple->m_state, GrapplePart::Ready);
    EXPECT_FALSE(grapple->m_head->get_activeSelf());
    EXPECT_EQ(g_partSolverIterations[NativeOf(grapple->m_headBody)], 9);
    const JointRecord& rope = Rope();
    EXPECT_EQ(rope.motions[0], 2);
    EXPECT_EQ(rope.motions[1], 2);
    EXPECT_EQ(rope.motions[2], 0);
    EXPECT_FLOAT_EQ(rope.limit.limit, 8.0f);
    EXPECT_FLOAT_EQ(rope.limit.bounciness, 1.0f);
    EXPECT_FLOAT_EQ(rope.limitSpring.spring, 50.0f);
    EXPECT_FLOAT_EQ(rope.limitSpring.damper, 1.5f);
    EXPECT_EQ(rope.connected, grapple->GetCachedComponent());
    // A quarter turn about forward: the launch along local +x goes along +y.
    NativeOf(grapple->get_gameObject())->rotation =
        Quaternion{0, 0, std::sin(0.785398f), std::cos(0.785398f)};
    grapple->OnPress();
    EXPECT_EQ(grapple->m_state, GrapplePart::Flying);
    EXPECT_TRUE(grapple->IsActive());
    EXPECT_TRUE(grapple->m_head->get_activeSelf());
    ASSERT_EQ(g_partForces[NativeOf(grapple->m_headBody)].size(), 1u);
    EXPECT_NEAR(g_partForces[NativeOf(grapple->m_headBody)][0].y, 20.0f, 1e-4f);
    EXPECT_NEAR(g_partForces[NativeOf(grapple->m_headBody)][0].x, 0.0f, 1e-4f);
}

TEST_F(Grapple, AMissByDistanceOrFlightTimePullsTheHeadBack)
{
    struct Case
    {
        Vector3 head;
        float after;
        bool missed;
    } cases[] = {{{8.5f, 0, 0}, 0.1f, true}, {{3, 0, 0}, 2.6f, true}, {{3, 0, 0}, 2.4f, false}};
    for (const Case& c : cases)
    {
        SetUp();
        grapple->OnPress();
        HeadAt(c.head);
        At(1.0f + c.after);
        grapple->FixedUpdate();
        EXPECT_EQ(grapple->m_state, c.missed ? GrapplePart::PullingBack : GrapplePart::Flying) << c.after;
        if (c.missed)
        {
            EXPECT_FLOAT_EQ(grapple->m_releaseTime, 1.0f + c.after);
        }
    }
}

TEST_F(Grapple, AttachedItReelsInSixHundredthsAStepDownToTheShortestRope)
{
    grapple->OnPress();
    HeadAt(Vector3{5, 0, 0});
    grapple->m_headGrip->AttachTo(nullptr);
    grapple->FixedUpdate();
    ASSERT_EQ(grapple->m_state, GrapplePart::Attached);
    EXPECT_FLOAT_EQ(grapple->m_attachLength, 5.0f);
    EXPECT_FLOAT_EQ(Rope().limit.limit, 5.0f);
    grapple->FixedUpdate();
    EXPECT_FLOAT_EQ(Rope().limit.limit, 5.0f - 0.06f);
    EXPECT_EQ(Rope().motions[0], 1) << "limited while attached";
    for (int32_t i = 0; i < 60; ++i)
        grapple->FixedUpdate();
    EXPECT_FLOAT_EQ(Rope().limit.limit, 2.0f);
    // Pulled in closer than the shortest rope: held at it.
    HeadAt(Vector3{1.5f, 0, 0});
    grapple->FixedUpdate();
    EXPECT_FLOAT_EQ(Rope().limit.limit, 2.0f);
    EXPECT_EQ(grapple->m_state, GrapplePart::Attached);
}

TEST_F(Grapple, AnOverStretchedRopeSnapsWithoutANewReleaseTime)
{
    grapple->OnPress();
    HeadAt(Vector3{5, 0, 0});
    grapple->m_headGrip->AttachTo(nullptr);
    grapple->FixedUpdate();
    ASSERT_EQ(grapple->m_state, GrapplePart::Attached);
    HeadAt(Vector3{8.79f, 0, 0});
    grapple->FixedUpdate();
    EXPECT_EQ(grapple->m_state, GrapplePart::Attached);
    // 8.8 as a float lies above 1.1 x 8 in double precision (though not in float): it snaps.
    HeadAt(Vector3{8.8f, 0, 0});
    At(5.0f);
    grapple->FixedUpdate();
    EXPECT_EQ(grapple->m_state, GrapplePart::PullingBack);
    EXPECT_FLOAT_EQ(grapple->m_releaseTime, 0.0f) << "left as it was";
    // No release within the pull-back time (the last one is more than 4 s ago): the next step resets.
    grapple->FixedUpdate();
    EXPECT_EQ(grapple->m_state, GrapplePart::Resetting);
}

TEST_F(Grapple, ThePullBackEndsNearThePartAndTheResetWaitsItsCooldown)
{
    grapple->OnPress();
    HeadAt(Vector3{4, 0, 0});
    At(1.5f);
    grapple->OnPress(); // a release while flying
    EXPECT_EQ(grapple->m_state, GrapplePart::PullingBack);
    grapple->OnPress(); // does nothing while pulling back
    EXPECT_EQ(grapple->m_state, GrapplePart::PullingBack);
    NativeOf(grapple->m_headBody)->velocity = Vector3{0, 3, 0};
    grapple->FixedUpdate();
    EXPECT_NEAR(NativeOf(grapple->m_headBody)->velocity.x, -3.0f, 1e-4f)
        << "straight for the part, same speed";
    EXPECT_NEAR(g_partForces[NativeOf(grapple->m_headBody)].back().x, -40.0f, 1e-4f);
    HeadAt(Vector3{0.5f, 0, 0});
    grapple->FixedUpdate();
    EXPECT_EQ(grapple->m_state, GrapplePart::Resetting);
    grapple->OnPress(); // nor while resetting
    At(2.0f);
    grapple->FixedUpdate();
    EXPECT_EQ(grapple->m_state, GrapplePart::Ready);
    EXPECT_FALSE(grapple->IsActive());
    EXPECT_FLOAT_EQ(grapple->m_resetTime, 2.0f);
    At(2.05f);
    grapple->OnPress();
    EXPECT_EQ(grapple->m_state, GrapplePart::Ready) << "inside the cooldown";
    At(2.11f);
    grapple->OnPress();
    EXPECT_EQ(grapple->m_state, GrapplePart::Flying);
}

TEST_F(Grapple, AGroundContactClearsTheSwingCounterAndTheFacingKeepsAllEightRotations)
{
    vehicle->set_SharedCounter(3);
    vehicle->set_AttachedGroundContact(true);
    grapple->FixedUpdate();
    EXPECT_EQ(vehicle->get_SharedCounter(), 0);
    EXPECT_FALSE(vehicle->get_AttachedGroundContact());
    grapple->m_rotation = 5;
    EXPECT_EQ(grapple->GetFacingDirection(), 5);
    EXPECT_TRUE(grapple->m_canRotateDiagonally);
    const int32_t codes[][2] = {{1, 2}, {4, 1}, {2, 0}, {3, 0}, {0, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(GrapplePart::MapConnectionCode(c[0]), c[1]);
}
} // namespace grapple_tests
