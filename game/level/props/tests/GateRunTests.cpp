// The pressure switch and the hinged gate through the player's physics: the switch event drives the
// leaf by torque about its hinge until it is within one degree of its goal, where it snaps to the exact
// rotation and freezes one step later; a body with the presser tag falling through the switch's trigger
// presses it and, once it has left, releases it after the delay; other ids change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/level/props/HingedGate.h"
#include "game/level/props/PressureSwitch.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

std::vector<int> g_pressed;
std::vector<int> g_released;
void OnPressed(SwitchPressedEvent e)
{
    g_pressed.push_back(e.switchId);
}
void OnReleased(SwitchReleasedEvent e)
{
    g_released.push_back(e.switchId);
}

class GateRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace(std::initializer_list<const char*>{PressureSwitch::kPresserTag});
        g_pressed.clear();
        g_released.clear();
        EventManager::AddListener<SwitchPressedEvent>(
            EventManager::Handler<SwitchPressedEvent, &OnPressed>(nullptr));
        EventManager::AddListener<SwitchReleasedEvent>(
            EventManager::Handler<SwitchReleasedEvent, &OnReleased>(nullptr));
    }
    void TearDown() override
    {
        EventManager::RemoveListener<SwitchPressedEvent>(
            EventManager::Handler<SwitchPressedEvent, &OnPressed>(nullptr));
        EventManager::RemoveListener<SwitchReleasedEvent>(
            EventManager::Handler<SwitchReleasedEvent, &OnReleased>(nullptr));
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        m_world.reset();
    }
    void Step() { game_test::StepScriptsAndPhysics(m_world->clock); }
    TE::GameObject* Make(const char* name, TE::Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }
    // A gate at the origin: a 2-unit leaf standing on its hinge, which turns about z.
    HingedGate* Gate(int32_t id, float openAngle)
    {
        TE::GameObject* root = Make("Gate", TE::Vector3{0, 0, 0});
        TE::GameObject* leaf = Make(HingedGate::kLeafName, TE::Vector3{0, 1, 0});
        leaf->get_transform()->SetParent(root->get_transform());
        leaf->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{0.2f, 2, 1});
        TE::Rigidbody* body = leaf->AddComponent<TE::Rigidbody>();
        body->set_mass(10.0f);
        body->set_useGravity(false);
        auto* hinge = leaf->AddComponent<TE::HingeJoint>();
        hinge->set_anchor(TE::Vector3{0, -1, 0});
        hinge->set_axis(TE::Vector3{0, 0, 1});
        // The gate sets the hinge's limits; whether they are enforced is the joint's own setting, off
        // here as in the level's gate.
        hinge->set_useLimits(false);
        m_leafBody = body;
        m_hinge = hinge;
        auto* gate = root->AddComponent<HingedGate>();
        gate->m_switchId = id;
        gate->m_openAngle = openAngle;
        return gate;
    }
    // Steps until the gate rests (at most the given number); the steps taken, -1 when it never did. The
    // leaf's local rotation at the moment of arrival (after the scripts' fixed step, before the physics
    // step) goes to `arrived`.
    int StepsUntilResting(HingedGate* gate, int most, TE::Quaternion* arrived = nullptr)
    {
        for (int i = 1; i <= most; ++i)
        {
            m_world->clock.Advance();
            GetFixedBehaviourManager().Run();
            const bool resting = gate->m_motion == HingedGate::kResting;
            if (resting && arrived != nullptr)
                *arrived = gate->m_leaf->get_localRotation();
            CallPlayerLoopHook(game_test::kSimulateSlot);
            GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
            if (resting)
                return i;
        }
        return -1;
    }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
    TE::Rigidbody* m_leafBody = nullptr;
    TE::HingeJoint* m_hinge = nullptr;
};

TEST_F(GateRun, TheSwitchEventSwingsTheLeafOpenSnapsItWithinOneDegreeAndFreezesItOneStepLater)
{
    HingedGate* gate = Gate(7, 90.0f);
    // A gate that does not start open settles closed and freezes in its first steps.
    ASSERT_GT(StepsUntilResting(gate, 5), 0);
    Step();
    EXPECT_TRUE(m_leafBody->get_isKinematic());
    EXPECT_EQ(m_hinge->get_limits().min, 0.0f);
    EXPECT_EQ(m_hinge->get_limits().max, 90.0f);

    EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{8});
    Step();
    EXPECT_EQ(gate->m_motion, HingedGate::kResting) << "another switch's id moved the gate";
    EXPECT_TRUE(m_leafBody->get_isKinematic());

    EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{7});
    EXPECT_EQ(gate->m_motion, HingedGate::kOpening);
    Step();
    EXPECT_FALSE(m_leafBody->get_isKinematic()) << "a moving leaf is a physical body";
    TE::Quaternion q{};
    const int steps = StepsUntilResting(gate, 300, &q);
    ASSERT_GT(steps, 0) << "the gate never arrived; hinge angle " << m_hinge->get_angle();
    // Snapped to the exact open rotation: 90 degrees about z.
    const TE::Quaternion open = TE::Quaternion::AngleAxis(90.0f, TE::Vector3{0, 0, 1});
    EXPECT_NEAR(std::fabs(q.x * open.x + q.y * open.y + q.z * open.z + q.w * open.w), 1.0f, 1e-5f);
    EXPECT_FALSE(m_leafBody->get_isKinematic());
    Step();
    EXPECT_TRUE(m_leafBody->get_isKinematic()) << "a resting gate is kinematic one step after it arrives";

    // Released: it swings shut, and a press while it closes turns it round on the spot.
    EventManager::Send<SwitchReleasedEvent>(SwitchReleasedEvent{7});
    EXPECT_EQ(gate->m_motion, HingedGate::kClosing);
    for (int i = 0; i < 3; ++i)
        Step();
    ASSERT_EQ(gate->m_motion, HingedGate::kClosing);
    EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{7});
    EXPECT_EQ(gate->m_motion, HingedGate::kOpening);
    ASSERT_GT(StepsUntilResting(gate, 300), 0);
    EventManager::Send<SwitchReleasedEvent>(SwitchReleasedEvent{7});
    TE::Quaternion shut{};
    ASSERT_GT(StepsUntilResting(gate, 300, &shut), 0);
    EXPECT_NEAR(std::fabs(shut.w), 1.0f, 1e-5f) << "closed is the leaf's rotation at start";
}

// The limits by the sign of the open angle; zero keeps them zero and opening arrives at once.
TEST_F(GateRun, TheLimitsFollowTheSignOfTheOpenAngle)
{
    struct Case
    {
        float angle, min, max;
    };
    for (const Case c : {Case{90, 0, 90}, Case{-45, -45, 0}, Case{0, 0, 0}})
    {
        HingedGate* gate = Gate(3, c.angle);
        Step();
        EXPECT_EQ(m_hinge->get_limits().min, c.min) << c.angle;
        EXPECT_EQ(m_hinge->get_limits().max, c.max) << c.angle;
        if (c.angle == 0.0f)
        {
            StepsUntilResting(gate, 5);
            EventManager::Send<SwitchPressedEvent>(SwitchPressedEvent{3});
            Step();
            EXPECT_EQ(gate->m_motion, HingedGate::kResting) << "a zero angle arrives at once";
        }
        gate->OnDestroy();
    }
}

TEST_F(GateRun, APresserFallingThroughTheSwitchPressesItAndReleasesItAfterTheDelay)
{
    TE::GameObject* plate = Make("Switch", TE::Vector3{0, 0, 0});
    auto* trigger = plate->AddComponent<TE::BoxCollider>();
    trigger->set_size(TE::Vector3{2, 1, 2});
    trigger->set_isTrigger(true);
    TE::GameObject* raised = Make(PressureSwitch::kVisualName, TE::Vector3{0, 0.2f, 0});
    raised->get_transform()->SetParent(plate->get_transform());
    auto* pressure = plate->AddComponent<PressureSwitch>();
    pressure->m_switchId = 7;
    pressure->m_releaseDelay = 0.0f; // the 0.1 s fallback

    TE::GameObject* ball = Make("Ball", TE::Vector3{0, 2, 0});
    ball->set_tag(rt::StringNew(PressureSwitch::kPresserTag));
    ball->AddComponent<TE::SphereCollider>()->set_radius(0.2f);
    ball->AddComponent<TE::Rigidbody>();
    int pressedAt = -1, leftAt = -1, releasedAt = -1;
    for (int step = 1; step <= 120 && releasedAt < 0; ++step)
    {
        Step();
        if (pressedAt < 0 && !g_pressed.empty())
        {
            pressedAt = step;
            EXPECT_FALSE(raised->get_activeSelf()) << "the raised visual hides while pressed";
        }
        if (pressedAt > 0 && leftAt < 0 && ball->get_transform()->get_position().y < -0.5f - 0.2f)
            leftAt = step;
        if (releasedAt < 0 && !g_released.empty())
            releasedAt = step;
    }
    ASSERT_GT(pressedAt, 0) << "the ball never pressed the switch";
    ASSERT_GT(releasedAt, 0) << "the switch never came up";
    EXPECT_EQ(g_pressed, std::vector<int>{7});
    EXPECT_EQ(g_released, std::vector<int>{7});
    EXPECT_TRUE(raised->get_activeSelf());
    EXPECT_FALSE(pressure->m_pressed);
    // The release comes 0.1 s (five 0.02 s steps) after the exit report, give or take a report's step.
    EXPECT_GE(releasedAt - leftAt, 4);
    EXPECT_LE(releasedAt - leftAt, 7);
}
} // namespace

namespace
{
// The game-state changes that release a switch: a run starting from building, building or a restart
// after a run; every other change only records the state. A pressed switch is released without the
// sound but with the event.
TEST_F(GateRun, GameStateChangesReleaseTheSwitchOnlyOnTheirPairs)
{
    struct Case
    {
        int32_t last, next;
        bool releases;
    };
    const Case cases[] = {{1, 6, true},   {6, 1, true},  {9, 1, true},   {6, 14, true},
                          {9, 14, true},  {0, 6, false}, {6, 6, false},  {1, 1, false},
                          {22, 1, false}, {6, 9, false}, {14, 6, false}, {2, 14, false}};
    TE::GameObject* plate = Make("Switch", TE::Vector3{0, 0, 0});
    TE::GameObject* raised = Make(PressureSwitch::kVisualName, TE::Vector3{0, 0, 0});
    raised->get_transform()->SetParent(plate->get_transform());
    auto* pressure = plate->AddComponent<PressureSwitch>();
    pressure->m_switchId = 4;
    for (const Case& c : cases)
    {
        pressure->m_lastGameState = c.last;
        pressure->Press();
        g_released.clear();
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{c.next, c.last});
        EXPECT_EQ(g_released.size(), c.releases ? 1u : 0u) << c.last << " -> " << c.next;
        EXPECT_EQ(pressure->m_lastGameState, c.next);
        EXPECT_EQ(raised->get_activeSelf(), c.releases) << c.last << " -> " << c.next;
    }
}
} // namespace
