// The force area and the propeller through the player's physics: the engine reports the vehicle parts
// entering the area's trigger, the area's fixed step pushes them and Bullet integrates the push; the
// propeller's thrust (power 4, with and without the ground effect of a wall behind it) moves its body.
// Each body's velocity after the steps is compared with the same force integrated by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/level/parts/ForceArea.h"
#include "game/level/parts/StickyAttachment.h"
#include "game/level/parts/WindFan.h"
#include "game/ui/GameConfiguration.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

class ForceRunBase : public testing::Test
{
protected:
    void SetUp() override
    {
        // No game-state listener of an earlier suite hears this suite's states.
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
        m_world.emplace();
        // The tags these objects carry, at numbers of their own: the worlds of other suites define their
        // tags from 20100 on, and the manager keeps every tag for the process.
        int32_t number = 20190;
        for (const char* name : {WindFan::kLooseTag, StickyAttachment::kRayTagA})
        {
            if (GetTagManagerPtr()->StringToTag(name) < 0)
                GetTagManagerPtr()->RegisterTag(number, name);
            ++number;
        }
    }
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
        m_world.reset();
        EventManager::ListenerHolder<GameStateChangedEvent>::m_handler = nullptr;
    }
    void Step() { game_test::StepScriptsAndPhysics(m_world->clock); }
    TE::GameObject* Make(const char* name, TE::Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }
    // A weightless body of the mass (no gravity), with a box collider when asked.
    TE::Rigidbody* Body(TE::GameObject* go, float mass, bool collider = true)
    {
        if (collider)
            go->AddComponent<TE::BoxCollider>();
        auto* body = go->AddComponent<TE::Rigidbody>();
        body->set_useGravity(false);
        body->set_mass(mass);
        return body;
    }
    static void State(int32_t state)
    {
        EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{state, 0});
    }
    static void ExpectRelative(TE::Vector3 got, TE::Vector3 want, const char* what)
    {
        const float scale = want.get_magnitude();
        EXPECT_LE((got - want).get_magnitude(), 1e-4f * scale)
            << what << ": got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x << ", "
            << want.y << ", " << want.z << ")";
    }

    std::optional<game_test::PhysicsRunWorld> m_world;
    std::vector<TE::GameObject*> m_made;
};

class ForceAreaForces : public ForceRunBase
{
protected:
    ForceArea* Area(TE::Vector3 at, TE::Vector3 target, float strength)
    {
        TE::GameObject* go = Make("Area", at);
        auto* box = go->AddComponent<TE::BoxCollider>();
        box->set_size(TE::Vector3{10, 10, 10});
        box->set_isTrigger(true);
        auto* area = go->AddComponent<ForceArea>();
        area->m_target = target;
        area->m_strength = strength;
        return area;
    }
};

TEST_F(ForceAreaForces, APartInsideIsPushedTowardsTheTargetOnlyWhileTheLevelRuns)
{
    ForceArea* area = Area(TE::Vector3{0, 0, 0}, TE::Vector3{3, 4, 0}, 2.0f);
    TE::GameObject* partObject = Make("Part", TE::Vector3{1, 0, 0});
    TE::Rigidbody* body = Body(partObject, 2.0f);
    auto* part = partObject->AddComponent<BasePart>();
    TE::GameObject* looseObject = Make("Loose", TE::Vector3{-1, 0, 0});
    TE::Rigidbody* loose = Body(looseObject, 1.0f); // no vehicle part: never pushed

    Step(); // the trigger reports the part's entry
    ASSERT_EQ(area->m_parts->get_Count(), 1);
    const TE::Vector3 before = body->get_velocity();
    EXPECT_EQ(before.get_magnitude(), 0.0f) << "not pushed before the level runs";

    State(ForceArea::kRunningState);
    const int32_t steps = 10;
    for (int32_t i = 0; i < steps; ++i)
        Step();
    const float dt = TE::Time::get_fixedDeltaTime();
    // Force (3, 4, 0) x strength 2 on 2 kg: (3, 4, 0) per second squared.
    ExpectRelative(body->get_velocity(), TE::Vector3{3, 4, 0} * (steps * dt), "pushed part");
    ExpectRelative(part->get_EnvironmentVelocity(), TE::Vector3{0.6f, 0.8f, 0} * 8.0f, "outside air");
    EXPECT_EQ(loose->get_velocity().get_magnitude(), 0.0f);

    // Leaving the running state stops the push but keeps the list; building empties it.
    const TE::Vector3 held = body->get_velocity();
    State(8);
    Step();
    ExpectRelative(body->get_velocity(), held, "after the run");
    EXPECT_EQ(area->m_parts->get_Count(), 1);
    State(ForceArea::kBuildingState);
    EXPECT_EQ(area->m_parts->get_Count(), 0);
    State(ForceArea::kRunningState);
    Step();
    ExpectRelative(body->get_velocity(), held, "an emptied list pushes nothing");
}

TEST_F(ForceAreaForces, APartWithTwoCollidersInsideIsPushedTwicePerStep)
{
    ForceArea* area = Area(TE::Vector3{0, 0, 0}, TE::Vector3{0, 1, 0}, 1.0f);
    TE::GameObject* partObject = Make("Part", TE::Vector3{0, 0, 0});
    TE::Rigidbody* body = Body(partObject, 1.0f);
    partObject->AddComponent<BasePart>();
    // A second collider of the part's own object, beside the first.
    auto* second = partObject->AddComponent<TE::SphereCollider>();
    second->set_center(TE::Vector3{1, 0, 0});
    State(ForceArea::kRunningState);
    Step();
    ASSERT_EQ(area->m_parts->get_Count(), 2);
    const TE::Vector3 start = body->get_velocity();
    Step();
    const float dt = TE::Time::get_fixedDeltaTime();
    ExpectRelative(body->get_velocity() - start, TE::Vector3{0, 2.0f * dt, 0}, "one step of a doubled push");
}

class PropellerForces : public ForceRunBase
{
protected:
    // A powered propeller of a running vehicle, thrusting along its direction.
    PropellerPart* Propeller(TE::Vector3 at, int32_t direction, float mass)
    {
        TE::GameObject* vehicleObject = Make("Vehicle", TE::Vector3{0, 0, 0});
        auto* vehicle = vehicleObject->AddComponent<Contraption>();
        vehicle->m_isRunning = true;
        TE::GameObject* go = Make("Propeller", at);
        m_body = Body(go, mass, false);
        auto* part = go->AddComponent<PropellerPart>();
        part->m_partType = 4;
        part->m_directionIndex = direction;
        part->m_baseForce = 10.0f;
        part->m_baseMaxSpeed = 100.0f;
        part->m_contraption = vehicle;
        part->ApplyPowerFactor(4.0f);
        part->SetEnabled(true);
        return part;
    }
    TE::Rigidbody* m_body = nullptr;
};

TEST_F(PropellerForces, ThePoweredThrustAndTheGroundEffectMoveTheBodyAsComputedByHand)
{
    const float p = std::pow(4.0f, 0.75f);
    const float dt = TE::Time::get_fixedDeltaTime();
    struct Case
    {
        const char* name;
        int32_t direction;
        bool wall;
        TE::Vector3 along;
        float factor;
    };
    const std::vector<Case> cases = {
        {"up", 1, false, TE::Vector3{0, 1, 0}, 1.0f},
        {"right", 0, false, TE::Vector3{1, 0, 0}, 1.0f},
        {"left, nothing behind", 2, false, TE::Vector3{-1, 0, 0}, 1.0f},
        // A wall 0.5 behind the blades, no motion towards it: 1 + 2 x 0.5^1.5.
        {"left, a wall behind", 2, true, TE::Vector3{-1, 0, 0}, 1.0f + 2.0f * std::pow(0.5f, 1.5f)},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& row = cases[i];
        const TE::Vector3 at{20.0f * static_cast<float>(i), 0, 0};
        if (row.wall)
        {
            TE::GameObject* wall = Make("Wall", at + TE::Vector3{1.0f, 0, 0}); // its face 0.5 behind
            wall->AddComponent<TE::BoxCollider>();
        }
        PropellerPart* part = Propeller(at, row.direction, 2.0f);
        ASSERT_TRUE(part->get_IsOn()) << row.name;
        EXPECT_NEAR(part->m_force, 10.0f * p, 1e-4f * 10.0f * p);
        Step();
        // Thrust 10 x 4^0.75 times the factor on 2 kg for one step.
        ExpectRelative(m_body->get_velocity(), row.along * (10.0f * p * row.factor / 2.0f * dt), row.name);
    }
    EXPECT_NEAR(1.0f + 2.0f * std::pow(0.5f, 1.5f), 1.7071f, 1e-4f);
}

// A wind fan whose level data has no curves (full strength along and across), spinning up in 0.2 s,
// blowing for 0.5 s, then spinning down.
class WindFanForces : public ForceRunBase
{
protected:
    void SetUp() override
    {
        ForceRunBase::SetUp();
        GameConfiguration::s_isReady = true;
        // The frame time the fan's cycle counts: one 0.02 s frame a step.
        m_world->time->SetClock(&m_clock);
        m_world->time->ResetTime(true);
    }
    void TearDown() override
    {
        GameConfiguration::s_isReady = false;
        ForceRunBase::TearDown();
    }
    class Clock : public RealTimeClock
    {
    public:
        double GetTimeSinceStartup() override { return m_now; }
        double m_now = 0.0;
    };
    void Frame()
    {
        m_clock.m_now += 0.02;
        m_world->time->Update();
        Step();
        GetBehaviourManager().Run();
    }
    Clock m_clock;
    WindFan* Fan()
    {
        TE::GameObject* go = Make("Fan", TE::Vector3{0, 0, 0});
        auto* box = go->AddComponent<TE::BoxCollider>();
        box->set_size(TE::Vector3{4, 10, 1});
        box->set_center(TE::Vector3{0, 5, 0});
        box->set_isTrigger(true);
        TE::GameObject* blade = Make("Blade", TE::Vector3{0, 0, 0});
        blade->get_transform()->set_parent(go->get_transform());
        auto* fan = go->AddComponent<WindFan>();
        fan->m_blade = blade;
        fan->m_maxSpeed = 20.0f;
        fan->m_spinUpTime = 0.2f;
        fan->m_runTime = 0.5f;
        fan->m_offTime = 100.0f;
        return fan;
    }
};

TEST_F(WindFanForces, TheFanBlowsABodyUpWhileItRunsAndSpinsDownWithinTwoSeconds)
{
    WindFan* fan = Fan();
    TE::GameObject* inside = Make("Inside", TE::Vector3{0, 3, 0});
    inside->set_tag(rt::StringNew(WindFan::kLooseTag)); // a loose prop: pushed by its own body
    TE::Rigidbody* body = Body(inside, 1.0f);
    body->set_useGravity(true);
    TE::GameObject* beside = Make("Beside", TE::Vector3{10, 3, 0});
    TE::Rigidbody* outside = Body(beside, 1.0f);
    outside->set_useGravity(true);
    Frame(); // the fan starts listening and waits for the level
    EXPECT_TRUE(fan->m_paused);
    EXPECT_EQ(fan->m_bodies->get_Count(), 1) << "a loose body in the volume is listed";
    State(WindFan::kStartState);
    EXPECT_EQ(fan->get_Phase(), WindFan::kSpinUp);
    int32_t frames = 0;
    while (fan->get_Phase() == WindFan::kSpinUp && frames < 100)
    {
        Frame();
        ++frames;
    }
    ASSERT_EQ(fan->get_Phase(), WindFan::kRunning);
    EXPECT_FLOAT_EQ(fan->m_speed, 20.0f);

    // One step at full speed: 20 N up on 1 kg against gravity.
    const float dt = TE::Time::get_fixedDeltaTime();
    const TE::Vector3 gravity{0.0f, -9.81f, 0.0f}; // the physics manager's default
    const TE::Vector3 v0 = body->get_velocity();
    const TE::Vector3 pushed = fan->ForceAt(body->get_position());
    ExpectRelative(pushed, TE::Vector3{0, 20, 0}, "the force on the axis");
    Frame();
    ExpectRelative(body->get_velocity() - v0, (pushed + gravity) * dt, "one pushed step");
    while (fan->get_Phase() == WindFan::kRunning && frames < 200)
    {
        Frame();
        ++frames;
    }
    EXPECT_GT(body->get_velocity().y, 1.0f) << "blown up";
    EXPECT_LT(outside->get_velocity().y, -1.0f) << "falls beside the fan";
    ASSERT_EQ(fan->get_Phase(), WindFan::kSpinDown);
    EXPECT_FALSE(fan->m_running);

    // Stopped: no more push; the blade turns to rest within 2 s.
    const TE::Vector3 v1 = body->get_velocity();
    Frame();
    ExpectRelative(body->get_velocity() - v1, gravity * dt, "a falling step");
    int32_t spinDown = 1;
    while (fan->get_Phase() == WindFan::kSpinDown && spinDown < 300)
    {
        Frame();
        ++spinDown;
    }
    EXPECT_EQ(fan->get_Phase(), WindFan::kOff);
    EXPECT_LE(spinDown * dt, 2.0f + 2.0f * dt);
    const float restY = fan->m_blade->get_transform()->get_localEulerAngles().y;
    EXPECT_TRUE(std::fabs(restY) < 1e-3f || std::fabs(restY - 180.0f) < 1e-3f ||
                std::fabs(restY - 360.0f) < 1e-3f)
        << restY;
}

// An always-on fan with no start delay starts with the level and never stops; above speed 10 its blade
// turns at the rate of 10 (100 degrees a frame) and a stop spins it down from 10; a body that leaves the
// volume is no longer pushed.
TEST_F(WindFanForces, AnAlwaysOnFanNeverStopsAndItsBladeTurnsAtTheRateOfTenAtMost)
{
    WindFan* fan = Fan();
    fan->m_alwaysOn = true;
    fan->m_startDelay = 0.0f;
    TE::GameObject* inside = Make("Inside", TE::Vector3{0, 3, 0});
    inside->set_tag(rt::StringNew(WindFan::kLooseTag));
    TE::Rigidbody* body = Body(inside, 1.0f);
    Frame();
    State(WindFan::kStartState);
    EXPECT_EQ(fan->get_Phase(), WindFan::kSpinUp) << "started at once";
    EXPECT_TRUE(fan->m_bodies->Contains(body));
    body->set_position(TE::Vector3{30, 3, 0});
    inside->get_transform()->set_position(TE::Vector3{30, 3, 0});
    Frame();
    Frame();
    EXPECT_FALSE(fan->m_bodies->Contains(body)) << "out of the volume";
    for (int32_t frame = 0; frame < 200; ++frame)
        Frame();
    EXPECT_EQ(fan->get_Phase(), WindFan::kRunning) << "long past its run time";
    EXPECT_TRUE(fan->m_running);
    EXPECT_FLOAT_EQ(fan->m_speed, 20.0f);
    TE::Transform* blade = fan->m_blade->get_transform();
    const float before = blade->get_localEulerAngles().y;
    Frame();
    const float turned = std::fmod(blade->get_localEulerAngles().y - before + 360.0f, 360.0f);
    EXPECT_NEAR(turned, 100.0f, 1e-2f);


    State(WindFan::kBuildingState);
    ASSERT_NE(fan->m_spinDownCurve, nullptr);
    EXPECT_FLOAT_EQ(fan->m_spinDownCurve->Evaluate(0.0f), 10.0f) << "the spin-down starts from 10";
    EXPECT_FALSE(fan->m_running);
}

// Aiming turns the fan about z so that its axis points at the point, stretches its box to reach it and
// answers the far end: the point itself.
TEST_F(WindFanForces, AimingAtAPointTurnsTheAxisAndStretchesTheBoxToIt)
{
    WindFan* fan = Fan();
    fan->m_box->set_size(TE::Vector3{4, 1, 1});
    struct Case
    {
        TE::Vector3 point;
        float zAngle; // the fan's rotation about z, in degrees
    };
    const float tilt = std::atan2(3.0f, 4.0f) * 180.0f / 3.14159265f;
    for (const Case& c : {Case{TE::Vector3{3, 4, 0}, 360.0f - tilt}, Case{TE::Vector3{-3, 4, 0}, tilt}})
    {
        const TE::Vector3 end = fan->AimAt(c.point);
        ExpectRelative(end, c.point, "the far end");
        EXPECT_NEAR(fan->get_transform()->get_eulerAngles().z, c.zAngle, 1e-2f);
        EXPECT_NEAR(fan->m_box->get_size().y, 5.0f, 1e-4f);
        EXPECT_NEAR(fan->m_box->get_size().x, 4.0f, 1e-4f) << "the width is kept";
        ExpectRelative(fan->m_box->get_center(), TE::Vector3{0, 2.5f, 0}, "the box centre, along the axis");
        ExpectRelative(fan->get_transform()->get_up() * 5.0f, c.point, "the axis");
    }
}

// Parts entering the running fan: a loose one is pushed by its own body at once; one a joint holds waits
// a step on the pending list and joins the pushed bodies while a joint still holds it; one whose joint
// went in the meantime stays waiting and is not pushed.
TEST_F(WindFanForces, HeldPartsWaitAStepAndJoinOnlyWhileAJointHoldsThem)
{
    WindFan* fan = Fan();
    Frame();
    State(WindFan::kRunningState);
    TE::GameObject* vehicleObject = Make("Vehicle", TE::Vector3{50, 50, 0});
    auto* vehicle = vehicleObject->AddComponent<Contraption>();
    auto part = [&](const char* name, float x)
    {
        TE::GameObject* go = Make(name, TE::Vector3{x, 3, 0});
        Body(go, 1.0f);
        auto* p = go->AddComponent<BasePart>();
        p->m_contraption = vehicle;
        return p;
    };
    BasePart* held = part("Held", -1.0f);
    BasePart* partner = part("Partner", 1.0f);
    BasePart* loose = part("Loose", 0.0f);
    BasePart* released = part("Released", 1.5f);
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(held, partner, held));
    vehicle->m_jointConnections->Add(JointConnectionStruct::Make(released, partner, released));
    Frame(); // the trigger reports every entry
    auto pushed = [&](BasePart* p)
    { return fan->m_bodies->Contains(rt::As<TE::Rigidbody>(p->GetCachedComponent())); };
    EXPECT_TRUE(pushed(loose)) << "a loose part at once";
    EXPECT_FALSE(pushed(held));
    EXPECT_TRUE(fan->m_pendingParts->Contains(held));
    // The released part's joint goes before the next step.
    vehicle->m_jointConnections->RemoveAt(1);
    Frame();
    EXPECT_TRUE(pushed(held)) << "held by its joint: it joins";
    EXPECT_FALSE(fan->m_pendingParts->Contains(held));
    EXPECT_FALSE(fan->m_pendingParts->Contains(loose)) << "its body was pushed already";
    EXPECT_FALSE(pushed(released));
    EXPECT_TRUE(fan->m_pendingParts->Contains(released)) << "no joint holds it any more: it waits";
}

// A sticky body: a fast one is caught by its ray before it passes a thin wall, a slow one freezes on the
// static ground by its collision and is released into the game's plane again, and one attached twice
// keeps only its second joint.
class StickyAttachmentRun : public ForceRunBase
{
protected:
    StickyAttachment* Sticky(TE::Vector3 at, TE::Vector3 velocity)
    {
        TE::GameObject* go = Make("Sticky", at);
        go->AddComponent<TE::SphereCollider>()->set_radius(0.1f);
        TE::Rigidbody* body = Body(go, 1.0f, false);
        body->set_velocity(velocity);
        return go->AddComponent<StickyAttachment>();
    }
    TE::GameObject* Wall(TE::Vector3 at, TE::Vector3 size, const char* tag)
    {
        TE::GameObject* go = Make("Wall", at);
        go->AddComponent<TE::BoxCollider>()->set_size(size);
        if (tag != nullptr)
            go->set_tag(rt::StringNew(tag));
        return go;
    }
};

TEST_F(StickyAttachmentRun, AFastBodyIsCaughtByItsRayAtTheWallItWouldPassThrough)
{
    // 100 units a second: 2 units a step, past a wall 0.1 thick between two steps.
    StickyAttachment* sticky = Sticky(TE::Vector3{0, 0, 0}, TE::Vector3{100, 0, 0});
    Wall(TE::Vector3{3, 0, 0}, TE::Vector3{0.1f, 4, 4}, StickyAttachment::kRayTagA);
    Step(); // starts: takes its body
    for (int32_t i = 0; i < 3 && sticky->get_State() == StickyAttachment::kFree; ++i)
        Step();
    EXPECT_EQ(sticky->get_State(), StickyAttachment::kJoined) << "the ray's hit";
    const TE::Vector3 at = sticky->get_transform()->get_position();
    EXPECT_LT(at.x, 3.0f) << "it never passed the wall";
    EXPECT_GT(at.x, 2.8f);
    EXPECT_NEAR(sticky->m_body->get_velocity().get_magnitude(), 0.0f, 1e-3f);
}

TEST_F(StickyAttachmentRun, ASlowBodyFreezesOnStaticGroundAndIsReleasedIntoThePlane)
{
    StickyAttachment* sticky = Sticky(TE::Vector3{0, 0.5f, 0}, TE::Vector3{0, -1, 0});
    Wall(TE::Vector3{0, -0.5f, 0}, TE::Vector3{10, 1, 4}, nullptr);
    Step();
    for (int32_t i = 0; i < 50 && sticky->get_State() == StickyAttachment::kFree; ++i)
        Step();
    ASSERT_EQ(sticky->get_State(), StickyAttachment::kFrozen);
    EXPECT_EQ(sticky->m_body->get_constraints(), TE::RigidbodyConstraints::FreezeAll);
    sticky->Release();
    EXPECT_EQ(sticky->get_State(), StickyAttachment::kFree);
    EXPECT_EQ(static_cast<int32_t>(sticky->m_body->get_constraints()), 56);
    EXPECT_FALSE(sticky->m_sticky);
    EXPECT_TRUE(sticky->GetComponent<TE::Collider>()->get_isTrigger()) << "not sticky: a trigger";
    EXPECT_EQ(StickyAttachment::BreakForceFor(5), 0.0f);
}

TEST_F(StickyAttachmentRun, ASlowBodyHittingAMovingBodyIsJoinedToIt)
{
    StickyAttachment* sticky = Sticky(TE::Vector3{0, 0.6f, 0}, TE::Vector3{0, -1, 0});
    TE::GameObject* carrier = Make("Carrier", TE::Vector3{0, -0.5f, 0});
    Body(carrier, 1.0f);
    Step();
    for (int32_t i = 0; i < 50 && sticky->get_State() == StickyAttachment::kFree; ++i)
        Step();
    ASSERT_EQ(sticky->get_State(), StickyAttachment::kJoined) << "the collision had a rigid body";
    ASSERT_TRUE(TE::Object::op_Implicit(sticky->m_joint));
    EXPECT_EQ(sticky->m_joint->get_gameObject(), carrier) << "the joint sits on the body hit";
    EXPECT_EQ(sticky->m_joint->get_connectedBody(), sticky->m_body);
    EXPECT_NE(sticky->m_body->get_constraints(), TE::RigidbodyConstraints::FreezeAll) << "joined, not frozen";
}

TEST_F(StickyAttachmentRun, AttachingAgainReplacesTheFirstJoint)
{
    StickyAttachment* sticky = Sticky(TE::Vector3{0, 0, 0}, TE::Vector3{0, 0, 0});
    TE::GameObject* carrier = Make("Carrier", TE::Vector3{5, 0, 0});
    TE::Rigidbody* body = Body(carrier, 1.0f);
    Step();
    sticky->AttachTo(body);
    TE::Joint* first = sticky->m_joint;
    ASSERT_TRUE(TE::Object::op_Implicit(first));
    sticky->AttachTo(body);
    EXPECT_NE(sticky->m_joint, first);
    Step(); // the old joint goes at the end of the frame
    EXPECT_FALSE(TE::Object::op_Implicit(first));
    EXPECT_TRUE(TE::Object::op_Implicit(sticky->m_joint));
}
} // namespace
