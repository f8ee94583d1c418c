// The tethered lift on the game's test engine: a stack of three assembled by the vehicle into three
// lifts (copies with stack counts 2 and 1) hung on the driver below with one shared stabiliser, the
// saved layout keeping one unit for the stack; the search for a part to hang from (a driver without
// support or offset but with slack, a non-supporting part passed over, nothing within five cells); the
// tether's settings and the random draws in their order; the stabiliser shared by two tethers; the lift
// at speed 12; the tether dropped once its target's body is gone; the pop, once.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/common/AnchorLine.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/TetheredLiftPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace tethered_lift_tests
{
using namespace part_test;

// A copy of a lift's game object carries a lift with the fields the engine copies.
void CopyLift(GameObject* original, GameObject* copy)
{
    auto* from = original->GetComponent<TetheredLiftPart>();
    if (from == nullptr)
        return;
    auto* to = copy->AddComponent<TetheredLiftPart>();
    to->m_partType = from->m_partType;
    to->m_coordX = from->m_coordX;
    to->m_coordY = from->m_coordY;
    to->m_stackCount = from->m_stackCount;
    to->m_liftForce = from->m_liftForce;
    to->m_maxLiftSpeed = from->m_maxLiftSpeed;
    to->m_liftDirection = from->m_liftDirection;
    NativeOf(copy)->position = NativeOf(original)->position;
}

class TetheredLift : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        RegisterSupportPart();
        g_partCopyFields = &CopyLift;
    }
    static void TearDownTestSuite()
    {
        g_partCopyFields = nullptr;
        PartSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        PartSuite::SetUp();
        gametest::AddSibling(vehicle, rt::ClassOf<Rigidbody>());
    }
    template <class T = BasePart> T* Put(int32_t x, int32_t y, int32_t type)
    {
        T* part = gametest::Create<T>();
        part->m_partType = type;
        part->m_connections = vehicle::kConnectAll;
        part->m_connectionRule = 1;
        EXPECT_EQ(vehicle->PlacePart(x, y, part, false), nullptr);
        NativeOf(part->get_gameObject())->position = Vector3{float(x), float(y), 0};
        part->m_contraption = vehicle;
        return part;
    }
    TetheredLiftPart* Lift(int32_t x, int32_t y)
    {
        auto* lift = Put<TetheredLiftPart>(x, y, TetheredLiftPart::kBuiltType);
        lift->m_connections = vehicle::kConnectNone;
        return lift;
    }
    int32_t LiftCount()
    {
        rt::Array<int32_t>* counts = nullptr;
        return vehicle->m_activeCounts->TryGetValue(1, &counts) ? (*counts)[0] : 0;
    }
    JointRecord& JointOf(Component* joint) { return g_jointRecords[NativeOf(joint)]; }
};

TEST_F(TetheredLift, AStackOfThreeBecomesThreeLiftsOnTheDriverWithOneSharedStabilizer)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    TetheredLiftPart* lift = Lift(0, 1);
    lift->m_stackCount = 3;
    vehicle->AssembleForRun();

    std::vector<TetheredLiftPart*> lifts;
    for (int32_t i = 0; i < vehicle->get_Parts()->get_Count(); ++i)
        if (auto* l = rt::As<TetheredLiftPart>(vehicle->get_Parts()->get_Item(i)))
            lifts.push_back(l);
    ASSERT_EQ(lifts.size(), 3u) << "the assembly reaches every copy the stack adds";
    EXPECT_EQ(lifts[0]->m_stackCount, 3);
    EXPECT_EQ(lifts[1]->m_stackCount, 2);
    EXPECT_EQ(lifts[2]->m_stackCount, 1);
    EXPECT_EQ(LiftCount(), 3);
    auto* stabilizer = driver->GetComponent<AnchorStabilizer>();
    ASSERT_NE(stabilizer, nullptr);
    for (TetheredLiftPart* l : lifts)
    {
        EXPECT_EQ(l->m_partType, 1);
        EXPECT_EQ(l->m_tetherTarget, driver);
        EXPECT_EQ(l->m_stabilizer, stabilizer);
        ASSERT_NE(l->m_spring, nullptr);
        EXPECT_EQ(JointOf(l->m_spring).connected, driver->GetCachedComponent());
    }
    EXPECT_EQ(stabilizer->m_users, 3);
    // The vehicle shares the strength among its three lifts: 3 x 20 x 1/3.
    EXPECT_FLOAT_EQ(JointOf(stabilizer->m_joint).angularXSpring.spring, 20.0f);
    // The saved layout keeps one unit for the cell and no stack count: it loads back as one lift.
    ContraptionDataset* saved = ContraptionDataset::FromXml(vehicle->get_Dataset()->ToXml());
    int32_t liftUnits = 0;
    for (int32_t i = 0; i < saved->get_Units()->get_Count(); ++i)
        liftUnits += saved->get_Units()->get_Item(i)->partType == TetheredLiftPart::kBuiltType ? 1 : 0;
    EXPECT_EQ(liftUnits, 1);
}

TEST_F(TetheredLift, ADriverBelowHoldsItWithSlackAndNoOffsetAndTheDrawsComeInTheirOrder)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    TetheredLiftPart* lift = Lift(0, 2);
    // The tether's length spread, then the forward and right jitters.
    g_partRandom = {1.1f, -0.5f, 0.8f};
    lift->AttachTether();
    ASSERT_EQ(lift->m_tetherTarget, driver);
    const JointRecord& spring = JointOf(lift->m_spring);
    EXPECT_FLOAT_EQ(spring.maxDistance, 0.3f + (2.0f - 0.5f) * 1.1f);
    EXPECT_FLOAT_EQ(spring.minDistance, 0.0f);
    EXPECT_FLOAT_EQ(spring.spring, 100.0f);
    EXPECT_FLOAT_EQ(spring.damper, 10.0f);
    EXPECT_FLOAT_EQ(spring.anchor.y, -0.5f);
    EXPECT_FALSE(spring.preprocessing);
    EXPECT_FALSE(spring.autoConfigure);
    // Moved onto the driver (no offset) for the anchor, then back with the jitters.
    EXPECT_FLOAT_EQ(lift->m_anchorOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(spring.connectedAnchor.y, 0.0f);
    const Vector3 at = NativeOf(lift->get_gameObject())->position;
    EXPECT_FLOAT_EQ(at.x, 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, -0.5f);
    // The body and the rope.
    auto* body = rt::As<Rigidbody>(lift->GetCachedComponent());
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(g_partDrags[NativeOf(body)], 2.0f);
    EXPECT_FLOAT_EQ(g_partRadii[NativeOf(lift->GetComponent<SphereCollider>())], 0.5f);
    ASSERT_NE(lift->m_rope, nullptr);
    EXPECT_EQ(lift->m_rope->m_otherTransform, driver->get_transform());
    EXPECT_FLOAT_EQ(lift->m_rope->m_localPointA.z, 1.2f);
    EXPECT_FLOAT_EQ(lift->m_rope->m_localPointB.z, 1.1f);
}

TEST_F(TetheredLift, ItPassesOverAPartWithoutSupportAndHangsHalfAUnitAboveTheOneBelow)
{
    auto* holder = Put<SupportPart>(0, 0, 5);
    holder->m_support = 1;
    auto* idle = Put<SupportPart>(0, 1, 5);
    idle->m_support = 0;
    TetheredLiftPart* lift = Lift(0, 2);
    lift->AttachTether();
    EXPECT_EQ(lift->m_tetherTarget, holder);
    // Offset up by 0.5 and no slack: the spread's middle, 1.0, times (2 - 0.5).
    EXPECT_FLOAT_EQ(JointOf(lift->m_spring).maxDistance, 1.5f);
    EXPECT_FLOAT_EQ(lift->m_anchorOffset.y, 0.5f);
}

TEST_F(TetheredLift, NothingWithinFiveCellsBelowLeavesItFloatingFreeButCounted)
{
    auto* far = Put<SupportPart>(0, 0, 5);
    far->m_support = 1;
    TetheredLiftPart* lift = Lift(0, 6);
    lift->AttachTether();
    EXPECT_EQ(lift->m_tetherTarget, nullptr);
    EXPECT_EQ(lift->m_spring, nullptr);
    EXPECT_EQ(lift->m_stabilizer, nullptr);
    EXPECT_EQ(LiftCount(), 1);
    EXPECT_NE(lift->GetCachedComponent(), nullptr) << "it still gets its body";
    lift->SetStabilizerStrength(1.0f); // nothing to strengthen
}

TEST_F(TetheredLift, TwoTethersShareOneStabilizerJointUntilBothLetGo)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    TetheredLiftPart* a = Lift(0, 1);
    TetheredLiftPart* b = Lift(0, 2);
    a->AttachTether();
    b->AttachTether();
    auto* stabilizer = driver->GetComponent<AnchorStabilizer>();
    ASSERT_NE(stabilizer, nullptr);
    EXPECT_EQ(b->m_stabilizer, stabilizer);
    ConfigurableJoint* joint = stabilizer->m_joint;
    const JointRecord& j = JointOf(joint);
    EXPECT_EQ(j.motions[3], 1);
    EXPECT_EQ(j.motions[4], 0);
    EXPECT_EQ(j.motions[5], 0);
    EXPECT_FLOAT_EQ(j.lowAngularX.limit, -1.0f);
    EXPECT_FLOAT_EQ(j.angularXSpring.spring, 100.0f);
    EXPECT_EQ(j.connected, nullptr);
    a->SetStabilizerStrength(0.5f);
    EXPECT_FLOAT_EQ(j.angularXSpring.spring, 2 * 20 * 0.5f);
    NativeOf(driver->get_gameObject())->position = Vector3{3, 4, 0};
    stabilizer->UpdateAnchor();
    EXPECT_FLOAT_EQ(j.connectedAnchor.x, 3.0f);
    stabilizer->Release();
    EXPECT_TRUE(BasePart::IsLive(joint));
    stabilizer->Release();
    EXPECT_FALSE(BasePart::IsLive(joint));
    EXPECT_EQ(stabilizer->m_joint, nullptr);
    stabilizer->SetStrength(1.0f); // no joint: nothing
}

TEST_F(TetheredLift, LiftFadesAboveItsTopSpeedAndTheTetherGoesWithItsTarget)
{
    BasePart* driver = Put(0, 0, vehicle::kTypeDriver);
    TetheredLiftPart* lift = Lift(0, 1);
    lift->AttachTether();
    auto* body = rt::As<Rigidbody>(lift->GetCachedComponent());
    struct Case
    {
        Vector3 velocity;
        float force;
    } cases[] = {{{0, 12, 0}, 10.0f / 3.0f}, {{0, 10, 0}, 10.0f}, {{0, -20, 0}, 10.0f}, {{12, 0, 0}, 10.0f}};
    for (const Case& c : cases)
    {
        NativeOf(body)->velocity = c.velocity;
        EXPECT_FLOAT_EQ(lift->LiftScale(10.0f, Vector3{0, 1, 0}), c.force) << c.velocity.y;
    }
    NativeOf(body)->velocity = Vector3{0, 12, 0};
    lift->FixedUpdate();
    ASSERT_EQ(g_partForces[NativeOf(body)].size(), 1u);
    EXPECT_FLOAT_EQ(g_partForces[NativeOf(body)][0].y, 10.0f / 3.0f);
    EXPECT_TRUE(BasePart::IsLive(lift->m_spring));

    // The driver's body is gone: the rope and the tether go once, the lift goes on lifting.
    SpringJoint* spring = lift->m_spring;
    AnchorLine* rope = lift->m_rope;
    gametest::Destroy(driver->GetCachedComponent());
    JointOf(spring).connected = nullptr;
    lift->FixedUpdate();
    EXPECT_FALSE(BasePart::IsLive(spring));
    EXPECT_FALSE(BasePart::IsLive(rope));
    EXPECT_EQ(LiftCount(), 0);
    lift->FixedUpdate();
    EXPECT_EQ(LiftCount(), 0);
    EXPECT_EQ(g_partForces[NativeOf(body)].size(), 3u);
}

TEST_F(TetheredLift, ItPopsOnceAndLeavesTheVehicle)
{
    Put(0, 0, vehicle::kTypeDriver);
    TetheredLiftPart* lift = Lift(0, 1);
    lift->AttachTether();
    ASSERT_TRUE(vehicle->get_Parts()->Contains(lift));
    AnchorStabilizer* stabilizer = lift->m_stabilizer;
    lift->Break();
    EXPECT_TRUE(lift->m_popped);
    EXPECT_EQ(LiftCount(), 0);
    EXPECT_EQ(stabilizer->m_users, 0);
    EXPECT_FALSE(BasePart::IsLive(lift->get_gameObject()));
    EXPECT_FALSE(vehicle->get_Parts()->Contains(lift));
    lift->Pop();
    EXPECT_EQ(LiftCount(), 0) << "counted down once";
    EXPECT_EQ(stabilizer->m_users, 0);
}
} // namespace tethered_lift_tests
