// The rope part on the game's test engine: its force, breaking, tension and texture laws as tables; the
// nodes laid out from the start part's side, turned for a rotated rope, with the end hinges and a chain
// of two ropes; the link forces, the stretch that cuts an inner link but not an end link, the end pull
// of a falling tension; the cut by a press (at the nearest node, kept off the end links, or at node 4)
// with its second line and texture scales, the components it leaves on the driver and the curve it
// draws. Node prefabs instantiate as game objects with a rigid body; bodies record what they are given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace rope_tests
{
using namespace TorvoEngine;
using gametest::NativeObject;
using gametest::NativeOf;
using gametest::ReplaceBody;
using TorvoEngine::icall::Id;
using namespace part_test;

Vector3 Turned(float degrees, Vector3 v)
{
    const float a = degrees * 3.14159265358979f / 180.0f;
    return Vector3{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}

void ExpectNear(Vector3 got, Vector3 want, const char* what, int32_t i)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what << " " << i;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what << " " << i;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what << " " << i;
}

TEST(RopeLaws, LinksPullAboveHalfAUnitPushBelowFourTenthsAndTearAtTheirLimits)
{
    struct Case
    {
        float length, force;
    } forces[] = {
        {0.45f, 0.0f},         {0.5f, 0.0f},          {0.4f, 0.0f},
        {0.3f, 50.0f * -0.1f}, {0.0f, 50.0f * -0.4f}, {0.75f, 70.0f * std::pow(0.25f, 0.75f)},
        {1.5f, 70.0f * 1.0f},  {1.8f, 70.0f * 1.69f}, {3.0f, 70.0f * 2.0f}, // x^2 above 1, capped at 2
    };
    for (const Case& c : forces)
        EXPECT_NEAR(Rope::LinkForce(c.length), c.force, 1e-4f) << c.length;
    // Link k joins nodes k - 1 and k: the first link and the last two hold to 1.75, the others 1.25.
    const float limits[] = {0, 1.75f, 1.25f, 1.25f, 1.25f, 1.25f, 1.75f, 1.75f};
    for (int32_t k = 1; k < Rope::kNodeCount; ++k)
        EXPECT_FLOAT_EQ(Rope::BreakLength(k, Rope::kNodeCount), limits[k]) << k;
}

TEST(RopeLaws, TensionGrowsPastTheRestLengthAndFallingTensionPullsLess)
{
    const float rest = Rope::RestLength(Rope::kNodeCount);
    EXPECT_FLOAT_EQ(rest, 4.72f);
    struct Case
    {
        float sum, tension, tolerance;
    } cases[] = {{0.0f, 0.0f, 0.0f},         {4.0f, 0.0f, 0.0f},         {rest, 0.0f, 1e-4f},
                 {1.2f * rest, 0.2f, 2e-3f}, {1.4f * rest, 0.4f, 1e-3f}, {3.0f * rest, 0.4f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Rope::Tension(c.sum, rest), c.tension, c.tolerance) << c.sum;
    // Rising or steady tension pulls with 750 times itself up to 300; a falling one with 0.7 of itself.
    EXPECT_FLOAT_EQ(Rope::EndForce(0.2f, 0.1f), 150.0f);
    EXPECT_FLOAT_EQ(Rope::EndForce(0.2f, 0.2f), 150.0f);
    EXPECT_FLOAT_EQ(Rope::EndForce(0.2f, 0.3f), 0.7f * 0.2f * 750.0f);
    EXPECT_FLOAT_EQ(Rope::EndForce(0.4f, 0.0f), 300.0f);
    EXPECT_FLOAT_EQ(Rope::EndForce(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Rope::Sigmoid(0.0f), 0.5f);
    EXPECT_NEAR(Rope::NormalizedSigmoid(0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(Rope::NormalizedSigmoid(1.0f), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Rope::NodeDrag(0.0f), 6.5f);
    EXPECT_FLOAT_EQ(Rope::NodeDrag(1.0f), 6.0f / 5.0f + 0.5f);
}

TEST(RopeLaws, EachHalfKeepsTheTextureDensityAfterACut)
{
    struct Case
    {
        int32_t k;
        float first, second;
    } cases[] = {
        {4, 60.0f / 7.0f, 60.0f / 7.0f}, {2, 20.0f / 7.0f, 100.0f / 7.0f}, {6, 100.0f / 7.0f, 20.0f / 7.0f}};
    for (const Case& c : cases)
    {
        const auto scales = Rope::CutTextureScales(c.k, Rope::kNodeCount);
        EXPECT_FLOAT_EQ(scales.first, c.first) << c.k;
        EXPECT_FLOAT_EQ(scales.second, c.second) << c.k;
    }
}

TEST(RopeLaws, TheCurvePassesThroughItsEndPointsAndItsControlPoints)
{
    auto* points = rt::NewObject<rt::List<Vector3>>();
    for (Vector3 p : {Vector3{0, 0, -1}, Vector3{1, 2, -1}, Vector3{2, 0, -1}, Vector3{3, 1, -1}})
        points->Add(p);
    ExpectNear(Rope::EvaluateCurve(points, 0.0f), points->get_Item(0), "t=0", 0);
    ExpectNear(Rope::EvaluateCurve(points, 1.0f), points->get_Item(3), "t=1", 0);
    ExpectNear(Rope::EvaluateCurve(points, 1.0f / 3.0f), points->get_Item(1), "t=1/3", 0);
    ExpectNear(Rope::EvaluateCurve(points, 2.0f / 3.0f), points->get_Item(2), "t=2/3", 0);
}

// Parts on a running vehicle's grid; the rope in the middle cell between a driver on the left and a
// frame on the right unless a test says otherwise.
class RopePart : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        prefab = rt::NewObject<GameObject>(RT_STR("RopeNode"));
    }
    BasePart* Put(int32_t x, int32_t y, int32_t type)
    {
        BasePart* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_connections = vehicle::kConnectAll;
        part->m_connectionRule = 1;
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        NativeOf(part->get_gameObject())->position = Vector3{float(x), float(y), 0};
        return part;
    }
    Rope* PutRope(int32_t x, int32_t y, int32_t rotation = 0)
    {
        auto* rope = gametest::Create<Rope>();
        rope->m_nodePrefab = prefab;
        rope->m_ropeMaterial = rt::New<Material>();
        rope->m_connections = vehicle::kConnectNone;
        rope->m_secondaryConnections = vehicle::kConnectHorizontal;
        rope->m_connectionRule = 1;
        rope->m_interactionRadius = 0.5f;
        rope->m_rotation = rotation;
        EXPECT_EQ(vehicle->PlacePart(x, y, rope, false), nullptr);
        NativeOf(rope->get_gameObject())->position = Vector3{float(x), float(y), 0};
        rope->m_contraption = vehicle;
        return rope;
    }
    // The rope assembled between the two parts as the running vehicle does it.
    void Assemble(Rope* rope, BasePart* start, BasePart* end)
    {
        rope->Create(start, end);
        vehicle->m_ropes->Add(rope);
        rope->OnAssembled();
    }
    Vector3 NodeAt(Rope* rope, int32_t i)
    {
        return NativeOf(rope->m_nodes->get_Item(i)->gameObject)->position;
    }
    void MoveNode(Rope* rope, int32_t i, Vector3 p)
    {
        NativeOf(rope->m_nodes->get_Item(i)->gameObject)->position = p;
    }
    // Lays the nodes on a straight line along x with the given link lengths.
    void Lay(Rope* rope, const std::vector<float>& links)
    {
        float x = 0;
        MoveNode(rope, 0, Vector3{x, 0, 0});
        for (size_t j = 0; j < links.size(); ++j)
            MoveNode(rope, int32_t(j) + 1, Vector3{x += links[j], 0, 0});
    }
    std::vector<Vector3>& ForcesOn(Rope* rope, int32_t i)
    {
        return g_partForces[NativeOf(rope->NodeBody(i))];
    }
    int32_t Hinges(GameObject* on)
    {
        rt::Array<Component*>* all = on->GetComponents<Component>();
        int32_t n = 0;
        for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
            n += rt::As<HingeJoint>((*all)[i]) != nullptr ? 1 : 0;
        return n;
    }

    GameObject* prefab = nullptr;
};

TEST_F(RopePart, WithoutEndsTheNodesLieOnTheZigZagFromTheStartPointWithNoJoints)
{
    for (int32_t rotation : {0, 1})
    {
        g_jointRecords.clear();
        Rope* rope = PutRope(rotation * 10, 0, rotation);
        rope->Create(nullptr, nullptr);
        ASSERT_EQ(rope->m_nodes->get_Count(), Rope::kNodeCount);
        // The start point follows the part's right axis (identity here); the zig-zag turns by -90
        // degrees with a rotation.
        Vector3 p = Vector3{float(rotation * 10) - 0.5f, 0, 0};
        const float turn = rotation != 0 ? -90.0f : 0.0f;
        for (int32_t j = 0; j < Rope::kNodeCount; ++j)
        {
            ExpectNear(NodeAt(rope, j), p, "node", j);
            const float angle = (j % 2 == 0 ? -Rope::kZigZagAngle : Rope::kZigZagAngle) + turn;
            const Quaternion q = NativeOf(rope->m_nodes->get_Item(j)->gameObject)->rotation;
            EXPECT_NEAR(std::abs(q.z), std::abs(std::sin(angle * 3.14159265f / 360.0f)), 1e-4f) << j;
            EXPECT_EQ(rope->m_nodes->get_Item(j)->joint, nullptr);
            p = p + Turned(angle, Vector3{Rope::kNodeSpacing, 0, 0});
        }
        EXPECT_TRUE(g_jointRecords.empty()) << rotation;
    }
    EXPECT_EQ(g_partInstantiated, 2 * Rope::kNodeCount);
}

TEST_F(RopePart, TheEndNodesAreHingedToTheirPartsAndTheLastNodeSitsAtTheEndPoint)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    Rope* rope = PutRope(1, 0);
    BasePart* frame = Put(2, 0, 5);
    Assemble(rope, driver, frame);
    ExpectNear(NodeAt(rope, 0), Vector3{0.5f, 0, 0}, "start", 0);
    ExpectNear(NodeAt(rope, 7), Vector3{1.5f, 0, 0}, "end", 7);
    ASSERT_EQ(Hinges(driver->get_gameObject()), 1);
    ASSERT_EQ(Hinges(frame->get_gameObject()), 1);
    auto* start = driver->GetComponent<HingeJoint>();
    auto* end = frame->GetComponent<HingeJoint>();
    const JointRecord& s = g_jointRecords[NativeOf(start)];
    const JointRecord& e = g_jointRecords[NativeOf(end)];
    EXPECT_EQ(s.connected, rope->NodeBody(0));
    EXPECT_EQ(e.connected, rope->NodeBody(7));
    // Anchors: the body's position less the joint's own, in world terms.
    ExpectNear(s.anchor, Vector3{0.5f, 0, 0}, "anchor", 0);
    ExpectNear(e.anchor, Vector3{-0.5f, 0, 0}, "anchor", 7);
    for (const JointRecord* j : {&s, &e})
    {
        ExpectNear(j->axis, Vector3{0, 0, 1}, "axis", 0);
        EXPECT_EQ(j->breakForce, std::numeric_limits<float>::infinity());
        EXPECT_EQ(j->breakTorque, std::numeric_limits<float>::infinity());
        EXPECT_FALSE(j->preprocessing);
    }
    // Set up for the run: the line in world space, the rope counted once.
    const LineRecord& line = g_partLines[NativeOf(rope->m_line)];
    EXPECT_TRUE(line.worldSpace);
    EXPECT_FLOAT_EQ(line.width, 0.2f);
    EXPECT_FLOAT_EQ(line.color.r, 255.0f);
    EXPECT_FLOAT_EQ(line.color.g, 60.0f);
    EXPECT_FLOAT_EQ(line.color.b, 90.0f);
    EXPECT_EQ(line.shared, rope->m_ropeMaterial);
    rt::Array<int32_t>* counts = nullptr;
    ASSERT_TRUE(vehicle->m_activeCounts->TryGetValue(BasePart::GetBasePartType(30), &counts));
    EXPECT_EQ((*counts)[rope->GetFacingDirection()], 1);
}

TEST_F(RopePart, TwoRopesInARowShareOneJointFromTheFirstRopesLastNode)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    Rope* first = PutRope(1, 0);
    Rope* second = PutRope(2, 0);
    BasePart* frame = Put(3, 0, 5);
    first->Create(driver, second);
    second->Create(first, frame);
    // No start joint on the second rope: the first rope makes the link when the chain connects.
    EXPECT_EQ(Hinges(first->get_LastNode()), 0);
    for (Rope* r : {first, second})
    {
        vehicle->m_ropes->Add(r);
        r->OnAssembled();
    }
    ASSERT_EQ(Hinges(first->get_LastNode()), 1);
    EXPECT_EQ(g_jointRecords[NativeOf(first->get_LastNode()->GetComponent<HingeJoint>())].connected,
              second->NodeBody(0));
    ExpectNear(NodeAt(first, 7), NodeAt(second, 0), "chained", 7);
    EXPECT_EQ(Hinges(second->get_gameObject()), 0);
    // The second rope's first curve point is the first rope's last node.
    MoveNode(first, 7, Vector3{2.5f, 0.25f, 0.0f});
    second->UpdateLines();
    const LineRecord& line = g_partLines[NativeOf(second->m_line)];
    ASSERT_EQ(line.vertexCount, Rope::kCurveVertices);
    ExpectNear(line.positions.at(0), Vector3{2.5f, 0.25f, -1.0f}, "curve", 0);
    // A gap beyond 0.1 moves the following rope's first node back onto this rope's last node.
    MoveNode(second, 0, Vector3{2.8f, 0.25f, 0.0f});
    first->FixedUpdate();
    ExpectNear(NodeAt(second, 0), Vector3{2.5f, 0.25f, 0.0f}, "gap", 0);
}

TEST_F(RopePart, LinkForcesPullAndPushTheTwoNodesAndDampTheMovingOnes)
{
    Rope* rope = PutRope(0, 0);
    rope->Create(nullptr, nullptr);
    // Link 1 stretched to 0.75 pulls, link 2 squashed to 0.3 pushes, the rest at 0.45 do nothing.
    Lay(rope, {0.75f, 0.3f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f});
    NativeOf(rope->NodeBody(7))->velocity = Vector3{1, 0, 0};
    rope->FixedUpdate();
    const float pull = Rope::LinkForce(0.75f), push = Rope::LinkForce(0.3f);
    ASSERT_EQ(ForcesOn(rope, 0).size(), 2u); // damping (zero), then the link
    ExpectNear(ForcesOn(rope, 0)[1], Vector3{pull, 0, 0}, "pull", 0);
    ASSERT_EQ(ForcesOn(rope, 1).size(), 3u);
    ExpectNear(ForcesOn(rope, 1)[1], Vector3{-pull, 0, 0}, "pull", 1);
    ExpectNear(ForcesOn(rope, 1)[2], Vector3{push, 0, 0}, "push", 1);
    ExpectNear(ForcesOn(rope, 2)[1], Vector3{-push, 0, 0}, "push", 2);
    ASSERT_EQ(ForcesOn(rope, 7).size(), 1u);
    // The moving end node: r = v - 0.4 v(prev) - 0.4 v(self) = 0.6, so the damping is 0.02 x 0.36 back.
    ExpectNear(ForcesOn(rope, 7)[0], Vector3{-0.02f * 0.36f, 0, 0}, "damping", 7);
    EXPECT_FLOAT_EQ(g_partDrags[NativeOf(rope->NodeBody(3))], Rope::NodeDrag(1.0f));
    EXPECT_FALSE(rope->get_IsCut());
}

TEST_F(RopePart, AnInnerLinkTearsAtOneAndAHalfButAnEndLinkHolds)
{
    struct Case
    {
        int32_t link;
        bool tears;
    } cases[] = {{1, false}, {2, true}, {3, true}, {5, true}, {6, false}, {7, false}};
    for (const Case& c : cases)
    {
        Rope* rope = PutRope(0, 10 + c.link);
        rope->Create(nullptr, nullptr);
        rope->SetupLine();
        std::vector<float> links(7, 0.45f);
        links[c.link - 1] = 1.5f;
        Lay(rope, links);
        rope->FixedUpdate();
        EXPECT_EQ(rope->get_IsCut(), c.tears) << c.link;
        if (c.tears)
        {
            EXPECT_EQ(rope->get_CutIndex(), c.link);
        }
    }
}

TEST_F(RopePart, BothEndsArePulledTowardTheMiddleOnlyPastTheRestLength)
{
    BasePart* driver = Put(-5, 0, vehicle::kTypeDriver);
    Rope* rope = PutRope(0, 0);
    BasePart* frame = Put(5, 0, 5);
    rope->Create(driver, frame);
    // Seven links of 0.8: 5.6 summed, above the rest length of 4.72, and no link past its tearing
    // length.
    Lay(rope, std::vector<float>(7, 0.8f));
    rope->FixedUpdate();
    const float t = Rope::Tension(5.6f, 4.72f);
    EXPECT_NEAR(rope->m_lastTension, t, 1e-5f);
    const float f = Rope::EndForce(t, 0.0f);
    EXPECT_NEAR(ForcesOn(rope, 0).back().x, f, 1e-3f) << "start pull";
    EXPECT_NEAR(ForcesOn(rope, 7).back().x, -f, 1e-3f) << "end pull";
    // Shorter next step: the tension falls and pulls with 0.7 of itself.
    Lay(rope, std::vector<float>(7, 0.75f));
    g_partForces.clear();
    rope->FixedUpdate();
    const float t2 = Rope::Tension(5.25f, 4.72f);
    EXPECT_NEAR(ForcesOn(rope, 0).back().x, 0.7f * t2 * 750.0f, 1e-3f) << "falling";
    // Slack: the tension is still kept, no end pull.
    Lay(rope, std::vector<float>(7, 0.45f));
    g_partForces.clear();
    rope->FixedUpdate();
    EXPECT_FLOAT_EQ(rope->m_lastTension, 0.0f);
    EXPECT_EQ(ForcesOn(rope, 0).size(), 1u) << "damping only";
}

TEST_F(RopePart, APressCutsAtTheNearestNodeOffTheEndLinksOrAtNodeFour)
{
    struct Case
    {
        bool atPoint;
        int32_t nearNode; // -1: far from every node
        int32_t cut;
    } cases[] = {{false, 0, 4}, {true, -1, 4}, {true, 0, 2}, {true, 7, 6}, {true, 3, 3}, {true, 5, 5}};
    int32_t row = 0;
    for (const Case& c : cases)
    {
        Rope* rope = PutRope(0, 20 + row++);
        rope->Create(nullptr, nullptr);
        rope->SetupLine();
        Lay(rope, std::vector<float>(7, 0.45f));
        const Vector3 point =
            c.nearNode < 0 ? Vector3{100, 100, 0} : NodeAt(rope, c.nearNode) + Vector3{0, 0.1f, 0};
        EXPECT_EQ(rope->IsWithinReach(point), c.nearNode >= 0) << c.nearNode;
        rope->HandlePress(c.atPoint, point);
        ASSERT_TRUE(rope->get_IsCut());
        EXPECT_EQ(rope->get_CutIndex(), c.cut) << c.atPoint << " " << c.nearNode;
        const auto scales = Rope::CutTextureScales(c.cut, Rope::kNodeCount);
        EXPECT_FLOAT_EQ(g_partTextureScales[rope->m_line->get_material()].x, scales.first);
        EXPECT_FLOAT_EQ(g_partTextureScales[rope->m_secondLine->get_material()].x, scales.second);
        // A second press changes nothing.
        rope->HandlePress(true, NodeAt(rope, 2));
        EXPECT_EQ(rope->get_CutIndex(), c.cut);
    }
}

TEST_F(RopePart, ACutLeavesTheFarSideOffTheDriverAndEachHalfDrawsItsOwnLine)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    Rope* rope = PutRope(1, 0);
    BasePart* loose = Put(2, 0, 5);
    Assemble(rope, driver, loose);
    vehicle->m_driverPart = driver;
    vehicle->StartComponentRebuild();
    vehicle->FinishComponentRebuild();
    EXPECT_TRUE(vehicle->IsAttachedToCore(loose, nullptr));
    EXPECT_TRUE(vehicle->IsLinkedTo(loose, nullptr, driver));
    rope->UpdateLines();
    EXPECT_EQ(g_partLines[NativeOf(rope->m_line)].vertexCount, Rope::kCurveVertices);

    rope->PressFromButton();
    ASSERT_TRUE(rope->get_IsCut());
    EXPECT_EQ(rope->get_CutIndex(), 4);
    EXPECT_FALSE(vehicle->IsAttachedToCore(loose, nullptr));
    EXPECT_TRUE(vehicle->IsAttachedToCore(driver, nullptr));
    rt::Array<int32_t>* counts = nullptr;
    ASSERT_TRUE(vehicle->m_activeCounts->TryGetValue(BasePart::GetBasePartType(30), &counts));
    EXPECT_EQ((*counts)[rope->GetFacingDirection()], 0) << "counted at the run's start, uncounted by the cut";
    ASSERT_NE(rope->m_secondLine, nullptr);
    EXPECT_EQ(rope->m_secondLine->get_transform()->get_parent(), rope->get_transform());
    EXPECT_EQ(g_partLines[NativeOf(rope->m_secondLine)].shared, rope->m_ropeMaterial);
    // The colliders of nodes before the cut are on the start side; the others are not.
    EXPECT_TRUE(rope->IsOnStartSide(rope->NodeBody(3)));
    EXPECT_FALSE(rope->IsOnStartSide(rope->NodeBody(4)));
    rope->UpdateLines();
    EXPECT_EQ(g_partLines[NativeOf(rope->m_line)].vertexCount, Rope::kCurveVertices);
    EXPECT_EQ(g_partLines[NativeOf(rope->m_secondLine)].vertexCount, Rope::kCurveVertices);
    // The cut link gets no force any more, and no stretch runs: pulled far apart, nothing tears again.
    Lay(rope, {0.45f, 0.45f, 0.75f, 5.0f, 0.45f, 0.45f, 0.45f});
    g_partForces.clear();
    rope->FixedUpdate();
    EXPECT_EQ(ForcesOn(rope, 3).size(), 2u) << "damping and the pull of the link to node 2 only";
    EXPECT_EQ(ForcesOn(rope, 4).size(), 1u) << "damping only";
    EXPECT_TRUE(rope->get_IsCut());
}

TEST_F(RopePart, ARopeWithoutAMaterialStillCuts)
{
    Rope* rope = PutRope(0, 0);
    rope->Create(nullptr, nullptr);
    rope->SetupLine();
    // The renderers answer no material.
    gametest::ReplaceBody<Id::Renderer_get_material>([](Renderer*) -> Material* { return nullptr; });
    rope->PressFromButton();
    gametest::ReplaceBody<Id::Renderer_get_material>(&LineMaterial);
    EXPECT_TRUE(rope->get_IsCut());
    EXPECT_TRUE(g_partTextureScales.empty());
}

TEST_F(RopePart, AHalfOfOneNodeDrawsNothing)
{
    Rope* rope = PutRope(0, 0);
    rope->Create(nullptr, nullptr);
    rope->SetupLine();
    rope->m_interactionRadius = 0.5f;
    rope->Cut(7);
    rope->UpdateLines();
    EXPECT_EQ(g_partLines[NativeOf(rope->m_line)].vertexCount, Rope::kCurveVertices);
    EXPECT_EQ(g_partLines[NativeOf(rope->m_secondLine)].vertexCount, 0);
}

TEST_F(RopePart, ADriverlessRopeVehicleAssemblesWithTheRopesEnds)
{
    gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    BasePart* left = Put(0, 0, 5);
    Rope* rope = PutRope(1, 0);
    BasePart* right = Put(2, 0, 5);
    vehicle->AssembleForRun();
    EXPECT_TRUE(vehicle->get_StateFlag());
    EXPECT_EQ(vehicle->m_driverPart, nullptr);
    EXPECT_EQ(vehicle->m_coreComponents->get_Count(), 0);
    ASSERT_EQ(vehicle->m_ropes->get_Count(), 1);
    EXPECT_EQ(rope->get_StartPart(), left);
    EXPECT_EQ(rope->get_EndPart(), right);
    EXPECT_EQ(rope->m_nodes->get_Count(), Rope::kNodeCount);
    EXPECT_NE(rope->m_line, nullptr) << "set up once assembled";
    EXPECT_EQ(vehicle->m_connectedComponents->get_Count(), 3);
    EXPECT_FALSE(vehicle->IsAttachedToCore(right, nullptr));
}

TEST_F(RopePart, ANodePrefabThatIsNoGameObjectFailsTheBuild)
{
    Rope* rope = PutRope(0, 0);
    rope->m_nodePrefab = reinterpret_cast<GameObject*>(rt::New<Material>());
    EXPECT_THROW(rope->Create(nullptr, nullptr), rt::ManagedException);
}
} // namespace rope_tests
