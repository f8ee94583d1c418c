// The part that fixes itself to a target part: at the vehicle's joint step it puts a fixed joint on the
// target's object holding its own body, with the two break forces summed and no preprocessing, and the
// vehicle records the pair; without a live target nothing happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/JointAttachPart.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"

namespace joint_attach_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// One record per joint that a setter has touched. The starting values mark a call that did not
// come: a preprocessing of -1 differs from the 0 that switching it off records, and a break force
// of -1 from a force of 0.
struct JointRecord
{
    TE::Component* connectedBody = nullptr;
    float breakForce = -1.0f;
    int32_t preprocessing = -1;
};
// Keyed by the joint's native object. The setters below insert through operator[], so an empty map
// shows that none of the three replaced setters ran.
std::map<gametest::NativeObject*, JointRecord> g_joints;
std::vector<std::pair<TE::Collider*, TE::Collider*>> g_ignored;

class JointAttachPartTest : public ::testing::Test
{
protected:
    // The replaced bodies capture nothing and write to the two globals, which outlive a test; both
    // are emptied here so that a test sees just its own calls.
    void SetUp() override
    {
        gametest::ResetEngine();
        g_joints.clear();
        g_ignored.clear();
        gametest::ReplaceBody<Id::Physics_IgnoreCollision>(
            [](TE::Collider* a, TE::Collider* b, int32_t ignore)
            {
                if (ignore != 0)
                    g_ignored.emplace_back(a, b);
            });
        gametest::ReplaceBody<Id::Joint_set_connectedBody>(
            [](TE::Joint* j, TE::Rigidbody* r) { g_joints[gametest::NativeOf(j)].connectedBody = r; });
        gametest::ReplaceBody<Id::Joint_set_breakForce>([](TE::Joint* j, float v)
                                                        { g_joints[gametest::NativeOf(j)].breakForce = v; });
        gametest::ReplaceBody<Id::Joint_set_enablePreprocessing>(
            [](TE::Joint* j, int32_t v) { g_joints[gametest::NativeOf(j)].preprocessing = v; });
        m_vehicle = gametest::Create<Contraption>(); // its joint list comes with it
        m_part = gametest::Create<JointAttachPart>();
        m_part->m_contraption = m_vehicle;
        m_body = gametest::AddSibling(m_part, rt::ClassOf<TE::Rigidbody>());
        // Created but not handed to the part: each test calls set_Target itself, and the last one
        // first runs the step with no target set.
        m_target = gametest::Create<BasePart>();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }

    Contraption* m_vehicle = nullptr;
    JointAttachPart* m_part = nullptr;
    TE::Component* m_body = nullptr;
    BasePart* m_target = nullptr;
};

TEST_F(JointAttachPartTest, TheJointStepFixesThePartToItsTargetAndTheVehicleRecordsThePair)
{
    // Unequal strengths let the summed force be told from one part's force taken twice, provided
    // GetBreakForce maps them to different forces.
    m_part->m_jointStrength = 1;
    m_target->m_jointStrength = 3;
    m_part->m_allowJointPreprocessing = true;
    m_target->m_allowJointPreprocessing = true;
    m_part->set_Target(m_target);
    m_part->OnAssembled(); // through the part's virtual step, as the vehicle calls it

    // Asserted, not expected, because the next line reads item 0.
    ASSERT_EQ(m_vehicle->m_jointConnections->get_Count(), 1);
    JointConnectionStruct* pair = m_vehicle->m_jointConnections->get_Item(0);
    EXPECT_EQ(pair->partA, m_part);
    EXPECT_EQ(pair->partB, m_target);
    ASSERT_NE(pair->joint, nullptr);
    EXPECT_EQ(rt::ObjectGetClass(pair->joint), rt::ClassOf<TE::FixedJoint>());
    EXPECT_EQ(pair->joint->get_gameObject(), m_target->get_gameObject()) << "the joint sits on the target";
    const JointRecord& joint = g_joints[gametest::NativeOf(pair->joint)];
    EXPECT_EQ(joint.connectedBody, m_body) << "and holds the part's own body";
    EXPECT_EQ(joint.breakForce, Contraption::GetBreakForce(1) + Contraption::GetBreakForce(3));
    EXPECT_EQ(joint.preprocessing, 0) << "preprocessing is off even when both parts allow it";
}

TEST_F(JointAttachPartTest, ThePartsColliderIgnoresTheActiveObjectsCollidersBelowTheTarget)
{
    auto* own = rt::Cast<TE::Collider>(gametest::AddSibling(m_part, rt::ClassOf<TE::BoxCollider>()));
    auto* onTarget = rt::Cast<TE::Collider>(gametest::AddSibling(m_target, rt::ClassOf<TE::BoxCollider>()));
    auto* child = gametest::Create<TE::BoxCollider>();
    gametest::Place(child, "child", m_target);
    auto* hidden = gametest::Create<TE::BoxCollider>();
    gametest::Place(hidden, "hidden", m_target);
    auto* belowHidden = gametest::Create<TE::SphereCollider>();
    gametest::Place(belowHidden, "below hidden", hidden);
    auto* grandchild = gametest::Create<TE::SphereCollider>();
    gametest::Place(grandchild, "grandchild", child);
    // Sets up the split case: "hidden" is off while the object below it keeps its own flag on. The
    // expected pairs hold belowHidden but not hidden, so it is the object's own flag that counts,
    // not that of its parents.
    hidden->get_gameObject()->SetActive(false);
    belowHidden->get_gameObject()->SetActive(true);

    m_part->set_Target(m_target);
    m_part->OnAssembled();

    std::vector<std::pair<TE::Collider*, TE::Collider*>> expected = {
        {own, onTarget}, {own, child}, {own, grandchild}, {own, belowHidden}};
    // Sorting by pointer takes the order of the search out of the comparison, while a missing,
    // extra or doubled pair still fails it.
    std::sort(expected.begin(), expected.end());
    std::sort(g_ignored.begin(), g_ignored.end());
    EXPECT_EQ(g_ignored, expected) << "the inactive child is searched, its own collider is not ignored";
}

TEST_F(JointAttachPartTest, WithoutALiveTargetTheStepDoesNothing)
{
    m_part->OnAssembled();
    // After the run without a target comes the second empty case: the part is given a target that
    // is destroyed before the step, so a reference once set must not count as a live target.
    m_part->set_Target(m_target);
    gametest::Destroy(m_target);
    m_part->OnAssembled();
    EXPECT_EQ(m_vehicle->m_jointConnections->get_Count(), 0);
    EXPECT_TRUE(g_joints.empty());
    EXPECT_TRUE(g_ignored.empty());
}
} // namespace joint_attach_tests
