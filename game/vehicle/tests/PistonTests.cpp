// The piston part on the game's test engine: the head made from its prefab and put at rest by the
// joint table (solver iterations raised once, 6 to 9); a fire cycle that lets go of the neighbour it
// points at only in its own group, drives the head to (+-0.01, 2.5, 0) and ignores a second fire;
// the retraction after the hold with its softer drive, reset at once near rest or after its timeout;
// the glue rule; the facing and the mirrored visuals.
#include <gtest/gtest.h>

#include <limits>

#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace piston_tests
{
using namespace part_test;

// A head made from the prefab carries its visual child and a collider, as the prefab's do.
void MakeHead(GameObject*, GameObject* copy)
{
    // The prefab that Make hands to the piston is a bare object, so each copy gets its child and
    // collider here. The tests read both later, through m_headVisual and through GetComponent on
    // the head.
    auto* visual = rt::NewObject<GameObject>(RT_STR("Visual"));
    visual->get_transform()->set_parent(copy->get_transform());
    copy->AddComponent<BoxCollider>();
}

// The tests that loop over cases call SetUp by hand at the top of each case, so anything added to
// SetUp also runs several times within one test.
class Piston : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        // The hook is a global pointer that outlives the suite. It is set once the base suite is
        // up and cleared before the base goes down; left set, it would add a visual and a collider
        // to copies made by later suites.
        g_partCopyFields = &MakeHead;
    }
    static void TearDownTestSuite()
    {
        g_partCopyFields = nullptr;
        PartSuite::TearDownTestSuite();
    }
    void SetUp() override { PartSuite::SetUp(); }
    // Makes a piston in its cell but does not assemble it. Tests change its fields or list joints
    // first, then call OnAssembled themselves.
    PistonPart* Make(int32_t x = 0, int32_t y = 0, int32_t rotation = 0)
    {
        auto* piston = gametest::Create<PistonPart>();
        piston->m_partType = 38;
        piston->m_rotation = rotation;
        piston->m_contraption = vehicle;
        EXPECT_EQ(vehicle->PlacePart(x, y, piston, false), nullptr);
        gametest::AddSibling(piston, rt::ClassOf<Rigidbody>());
        // Nothing here assigns m_band, yet the first test reads it straight after Make and finds
        // it inactive. The children and the head prefab therefore have to be in place before
        // InitializeComponent runs.
        for (const char* name : {"Band", "Visual"})
        {
            auto* child = rt::NewObject<GameObject>(rt::StringNew(name));
            child->get_transform()->set_parent(piston->get_transform());
        }
        piston->m_headPrefab = rt::NewObject<GameObject>(RT_STR("Head"));
        piston->InitializeComponent();
        return piston;
    }
    // A running vehicle (the one the level's mode runs) with this one as it.
    void Running(bool glued = false)
    {
        // The static level controller leads to its mode, and the mode to the vehicle. With that
        // chain in place the neighbour and glue rules apply; the at-rest test skips it and can
        // activate without a neighbour.
        auto* level = gametest::Create<LevelManager>();
        auto* mode = rt::NewObject<LevelGameMode>();
        mode->m_contraptionRunning = vehicle;
        level->m_gameMode = mode;
        GameBehaviour::s_levelController = level;
        vehicle->m_glueEnabled = glued;
    }
    // Puts a plain part in the cell and a fixed joint on it, handed back through the last
    // parameter. The joint is not yet known to the vehicle: a test that wants the two parts joined
    // adds the connection to m_jointConnections itself.
    BasePart* Neighbour(int32_t x, int32_t y, int32_t type, int32_t group, Component** joint)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_assignedIndex = group;
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        *joint = part->get_gameObject()->AddComponent<FixedJoint>();
        return part;
    }
    // The record is keyed by the native joint on the head, so the head must exist; the tests call
    // this after OnAssembled.
    JointRecord& HeadJoint(PistonPart* p)
    {
        return g_jointRecords[NativeOf(p->m_head->GetComponent<ConfigurableJoint>())];
    }
};

TEST_F(Piston, TheHeadIsMadeAndPutAtRestByItsJoint)
{
    PistonPart* p = Make();
    EXPECT_FALSE(p->m_band->get_activeSelf());
    p->OnAssembled();
    ASSERT_NE(p->m_head, nullptr);
    EXPECT_EQ(p->m_head->get_transform()->get_parent(), p->get_transform());
    ASSERT_NE(p->m_headVisual, nullptr);
    EXPECT_FALSE(p->m_head->get_activeSelf());
    EXPECT_FALSE(p->m_headVisual->get_activeSelf());
    const JointRecord& j = HeadJoint(p);
    EXPECT_EQ(j.connected, p->GetCachedComponent());
    // Index 0 is x and 1 means limited: at rest the head can slide along y within the limit, and
    // the other five motions are locked.
    const int32_t motions[6] = {0, 1, 0, 0, 0, 0};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(j.motions[i], motions[i]) << i;
    // The limit lets the head travel 1 from rest. Firing aims at 2.5, which is beyond it, so the
    // drive still pushes when the head is fully out.
    EXPECT_FLOAT_EQ(j.limit.limit, 1.0f);
    EXPECT_FLOAT_EQ(j.limit.contactDistance, 0.0f);
    EXPECT_FLOAT_EQ(j.limitSpring.spring, 0.0f);
    EXPECT_FLOAT_EQ(j.yDrive.positionSpring, 60.0f);
    EXPECT_FLOAT_EQ(j.yDrive.positionDamper, 3.0f);
    EXPECT_EQ(j.yDrive.maximumForce, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(j.xDrive.positionSpring, 1000.0f);
    EXPECT_FLOAT_EQ(j.xDrive.positionDamper, 5.0f);
    EXPECT_EQ(j.projectionMode, 1);
    EXPECT_FLOAT_EQ(j.projectionDistance, 0.1f);
    EXPECT_FLOAT_EQ(j.projectionAngle, 0.0f);
    EXPECT_FALSE(j.preprocessing);
    EXPECT_EQ(g_partSolverIterations[NativeOf(p->m_headBody)], 9) << "6 x 1.6 truncated";
    EXPECT_FLOAT_EQ(g_partMasses[NativeOf(p->m_headBody)], 0.5f);
    // A second reset must not raise the iterations again: 9 x 1.6 would be 14.4 and give 14.
    p->ResetHead();
    EXPECT_EQ(g_partSolverIterations[NativeOf(p->m_headBody)], 9) << "raised once";
    EXPECT_TRUE(p->CanBeActivated()) << "no running vehicle: no neighbour test";
}

TEST_F(Piston, FiringLetsGoOfTheNeighbourInItsOwnGroupOnlyAndDrivesTheHeadOut)
{
    // Equal groups alone do not free the neighbour: with -1 on both sides the joint stays, so -1
    // does not count as a shared group. The piston fires in all three cases, whether or not it
    // lets go.
    struct Case
    {
        int32_t pistonGroup, neighbourGroup;
        bool letsGo;
    } cases[] = {{0, 0, true}, {0, 1, false}, {-1, -1, false}};
    int32_t row = 0;
    for (const Case& c : cases)
    {
        SetUp();
        Running();
        // Rotation 1 faces +x (direction (1 + 3) % 4 = 0): the neighbour is the cell to the right.
        PistonPart* p = Make(0, row, 1);
        p->m_assignedIndex = c.pistonGroup;
        Component* joint = nullptr;
        BasePart* n = Neighbour(1, row, 5, c.neighbourGroup, &joint);
        // The connection goes in before OnAssembled, because that call collects the joints to the
        // neighbour into m_neighbourJoints.
        vehicle->m_jointConnections->Add(JointConnectionStruct::Make(p, n, joint));
        p->OnAssembled();
        ASSERT_EQ(p->m_neighbour, n);
        // A time other than zero, so that the start time checked below can only come from the
        // press.
        gametest::Engine().time = 3.0f;
        p->OnPress();
        EXPECT_EQ(BasePart::IsLive(joint), !c.letsGo) << c.pistonGroup << " " << c.neighbourGroup;
        EXPECT_EQ(p->m_state, PistonPart::kExtending);
        EXPECT_TRUE(p->IsActive());
        EXPECT_TRUE(p->m_head->get_activeSelf());
        EXPECT_TRUE(p->m_band->get_activeSelf());
        EXPECT_FLOAT_EQ(p->m_extendStartTime, 3.0f);
        const JointRecord& j = HeadJoint(p);
        // The jitter may go to either side, so only its size is checked.
        EXPECT_FLOAT_EQ(std::fabs(j.target.x), 0.01f);
        EXPECT_FLOAT_EQ(j.target.y, 2.5f);
        EXPECT_FLOAT_EQ(j.limitSpring.spring, 0.1f);
        EXPECT_EQ(j.motions[0], 1) << "a side jitter frees x within its limit";
        // A second fire during the cycle does nothing.
        const float started = p->m_extendStartTime;
        // Half a second after the press the head is still held out, so this press meets a piston
        // in mid-cycle. A restart would show as a start time of 3.5.
        gametest::Engine().time = 3.5f;
        p->OnPress();
        EXPECT_FLOAT_EQ(p->m_extendStartTime, started);
        ++row;
    }
}

// A joint of the neighbour already gone is emptied from the list without asking the gone joint for its
// part, and the list is cleared; the piston still fires.
TEST_F(Piston, AGoneJointEntryBreaksNoPartAndTheListIsCleared)
{
    Component* joint = nullptr;
    Running();
    PistonPart* q = Make(0, 1, 1);
    q->m_assignedIndex = 0;
    BasePart* m = Neighbour(1, 1, 5, 0, &joint);
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(q, m, joint));
    q->OnAssembled();
    // Without an entry here, the count of 0 after the press would prove nothing.
    ASSERT_EQ(q->m_neighbourJoints->get_Count(), 1);
    // The joint goes after it was collected and before the press, so the piston's list holds an
    // entry whose joint is dead.
    Object::DestroyImmediate(joint);
    q->OnPress();
    EXPECT_EQ(q->m_neighbourJoints->get_Count(), 0) << "emptied and cleared";
    EXPECT_TRUE(BasePart::IsLive(m));
    EXPECT_EQ(q->m_state, PistonPart::kExtending);
}

TEST_F(Piston, WithoutSideJitterTheHeadGoesStraightOut)
{
    PistonPart* p = Make();
    // With no jitter x stays locked as it is at rest, where the default jitter moves the target by
    // 0.01 and changes the motion from 0 to 1.
    p->m_sideJitter = 0.0f;
    p->OnAssembled();
    p->OnPress();
    EXPECT_FLOAT_EQ(HeadJoint(p).target.x, 0.0f);
    EXPECT_EQ(HeadJoint(p).motions[0], 0);
}

// The press is at 1.0. At 1.9 the head is still held out, and at 2.01, just over a second after
// the press, it starts back. A head near rest is idle at 2.5; a stalled one is still retracting
// then and is reset by 3.02, about a second after the retraction began.
TEST_F(Piston, AfterTheHoldTheHeadRetractsSoftlyAndResetsNearRestOrAfterItsTimeout)
{
    for (bool stalls : {false, true})
    {
        SetUp();
        PistonPart* p = Make();
        p->OnAssembled();
        gametest::Engine().time = 1.0f;
        p->OnPress();
        gametest::Engine().time = 1.9f;
        p->UpdateHead();
        EXPECT_EQ(p->m_state, PistonPart::kExtending);
        // Out at the limit.
        NativeOf(p->m_head)->position = Vector3{0, -1.0f, 0};
        gametest::Engine().time = 2.01f;
        p->UpdateHead();
        ASSERT_EQ(p->m_state, PistonPart::kRetracting);
        const JointRecord& j = HeadJoint(p);
        EXPECT_FLOAT_EQ(j.target.y, 0.0f);
        // Both values are below those at rest: the damper goes from 3 to 2.5 and the spring from
        // 60 to 25.
        EXPECT_FLOAT_EQ(j.yDrive.positionDamper, 2.5f);
        EXPECT_FLOAT_EQ(j.yDrive.positionSpring, 25.0f);
        EXPECT_EQ(j.yDrive.maximumForce, std::numeric_limits<float>::max());
        // While it retracts the head has no active collider and almost no mass. Both must come
        // back when the piston goes idle, which the end of the loop checks.
        EXPECT_TRUE(g_partColliderOff[NativeOf(p->m_head->GetComponent<Collider>())]);
        EXPECT_FLOAT_EQ(g_partMasses[NativeOf(p->m_headBody)], 0.01f);
        const Vector3 from = NativeOf(p->get_gameObject())->position, to = NativeOf(p->m_head)->position;
        EXPECT_FLOAT_EQ(g_partScales[NativeOf(p->m_band)].y, Vector3::Distance(from, to))
            << "the band spans part to head";
        // The band sits halfway between the part at 0 and the head at -1, and its y scale is the
        // distance between them, 1.
        EXPECT_FLOAT_EQ(NativeOf(p->m_band)->position.y, -0.5f);
        // The stalled head stays at -1, so only the timeout can end its cycle.
        if (!stalls)
            NativeOf(p->m_head)->position = Vector3{0, -0.05f, 0};
        gametest::Engine().time = 2.5f;
        p->UpdateHead();
        EXPECT_EQ(p->m_state, stalls ? PistonPart::kRetracting : PistonPart::kIdle) << stalls;
        gametest::Engine().time = 3.02f;
        p->UpdateHead();
        EXPECT_EQ(p->m_state, PistonPart::kIdle);
        EXPECT_FALSE(p->IsActive());
        EXPECT_FALSE(g_partColliderOff[NativeOf(p->m_head->GetComponent<Collider>())]);
        EXPECT_FLOAT_EQ(g_partMasses[NativeOf(p->m_headBody)], 0.5f);
    }
}

TEST_F(Piston, AGluedVehicleFiresOnlyWithoutNeighbourJointsOrAgainstTypeTwentyFour)
{
    // In a glued vehicle a listed joint to the neighbour blocks the piston, unless the neighbour
    // is of type 24. In the third case the neighbour is there with a joint on it, but no
    // connection is listed, so the piston can fire.
    struct Case
    {
        int32_t neighbourType;
        bool joined, canFire;
    } cases[] = {{5, true, false}, {24, true, true}, {5, false, true}};
    for (const Case& c : cases)
    {
        SetUp();
        Running(true);
        PistonPart* p = Make(0, 0, 1);
        Component* joint = nullptr;
        BasePart* n = Neighbour(1, 0, c.neighbourType, 0, &joint);
        if (c.joined)
            vehicle->m_jointConnections->Add(JointConnectionStruct::Make(p, n, joint));
        p->OnAssembled();
        EXPECT_EQ(p->CanBeActivated(), c.canFire) << c.neighbourType << " " << c.joined;
    }
}

TEST_F(Piston, ItFacesAQuarterBehindItsRotationAndMirrorsItsVisuals)
{
    // The direction is (rotation + 3) % 4: rotation 0 gives 3, and rotation 7 gives 10 % 4 = 2.
    // Rotations 4 to 7 repeat the first four.
    const int32_t facing[8] = {3, 0, 1, 2, 3, 0, 1, 2};
    PistonPart* p = Make();
    for (int32_t r = 0; r < 8; ++r)
    {
        p->m_rotation = r;
        EXPECT_EQ(p->GetFacingDirection(), facing[r]) << r;
    }
    EXPECT_EQ(p->IsToggle(), 1);
    EXPECT_EQ(p->GetPowerUnits(), 0);
    p->m_mirrorVisuals = true;
    // The head's visual exists only once the piston is assembled, so this comes before the visuals
    // are read.
    p->OnAssembled();
    Transform* base = p->m_baseVisual->get_transform();
    Transform* head = p->m_headVisual->get_transform();
    // Three different sizes, so that a flip on the wrong axis or two swapped axes would show.
    g_partScales[NativeOf(p->m_baseVisual)] = Vector3{2, 3, 4};
    g_partScales[NativeOf(p->m_headVisual)] = Vector3{2, 3, 4};
    NativeOf(p->m_headVisual)->position = Vector3{0.5f, 0.25f, 0};
    p->SetRotation(1);
    EXPECT_FLOAT_EQ(base->get_localScale().x, -2.0f);
    EXPECT_FLOAT_EQ(base->get_localScale().y, 3.0f);
    EXPECT_FLOAT_EQ(head->get_localScale().y, 3.0f);
    // The base mirrors on x at rotation 1 and is back at rotation 2, where the head mirrors on y
    // instead. The head's offset changes sign on x, from 0.5 to -0.5, and keeps its y.
    p->SetRotation(2);
    EXPECT_FLOAT_EQ(base->get_localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(head->get_localScale().y, -3.0f);
    EXPECT_FLOAT_EQ(head->get_localScale().z, 4.0f);
    EXPECT_FLOAT_EQ(head->get_localPosition().x, -0.5f);
    EXPECT_FLOAT_EQ(head->get_localPosition().y, 0.25f);
}
} // namespace piston_tests
