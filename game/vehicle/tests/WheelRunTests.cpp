// Motor wheels through the player's physics: a driver between two motor wheels (frictionless balls of
// radius 0.5 with a hub child, no wheel joint), assembled for a run on a flat box of low friction and
// stepped at 0.02 s with the scripts' fixed updates. The driver's engine power gives each wheel its share
// (power factor 0.5^0.75 for two wheels on one unit), so the wheels' drive along the probed ground carries
// the vehicle past x = 12 without passing its top speed, on the ground, each wheel pushed against the
// ground while a part is joined to it; with the motors off the vehicle stays where it stands. Two runs
// pass at the same step with the same bodies, also with four workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/DestroyObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/WheelParts.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace wheel_run
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 600;
constexpr float kGoalX = 12.0f;

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

// A motor wheel as its prefab holds it: a frictionless ball with the hub child, driving with 10 per unit
// of power (on the ground's friction its push would brake it).
MotorWheel* MakeWheel(bool motorOn, PhysicMaterial* slick)
{
    auto* go = rt::NewObject<TE::GameObject>(RT_STR("MotorWheel"));
    go->SetActive(false);
    TE::Component* ball = vehicle::physics::AddSphereCollider(go, 0.5f);
    static_cast<Collider*>(NativeOf(ball))->SetMaterial(slick);
    rt::NewObject<TE::GameObject>(rt::StringNew(WheelPartBase::kHubName))->get_transform()->set_parent(go->get_transform());
    auto* wheel = go->AddComponent<MotorWheel>();
    PartFactory::Configure(wheel, 9);
    wheel->m_powerNeed = 1.0f;
    wheel->m_forceMultiplier = 10.0f;
    wheel->m_motorEnabled = motorOn;
    go->SetActive(true);
    return wheel;
}

PhysicMaterial* MakeMaterial(float friction)
{
    PhysicMaterial* m = CreateObjectOfClass<PhysicMaterial>();
    m->Reset();
    m->m_DynamicFriction = friction;
    m->m_StaticFriction = friction;
    m->m_FrictionCombine = 1; // minimum
    m->AfterLoad(0);
    return m;
}

// The flat icy ground and the vehicle of a back wheel, the driver (one unit of engine power) and a front
// wheel, placed but not assembled.
struct WheelScene
{
    game_test::PhysicsRunWorld world;
    PhysicMaterial* ice = MakeMaterial(0.05f);
    PhysicMaterial* slick = MakeMaterial(0.0f);
    TE::GameObject* ground = nullptr;
    Contraption* vehicle = nullptr;
    MotorWheel* back = nullptr;
    BasePart* driver = nullptr;
    MotorWheel* front = nullptr;

    explicit WheelScene(bool motorOn) : world({"Contraption"})
    {
        TE::Random::InitState(12);
        ground = rt::NewObject<TE::GameObject>(rt::StringNew("Ground"));
        ground->get_transform()->set_position(TE::Vector3{20.0f, -1.0f, 0.0f});
        TE::BoxCollider* box = ground->AddComponent<TE::BoxCollider>();
        box->set_size(TE::Vector3{60.0f, 1.0f, 4.0f});
        static_cast<Collider*>(NativeOf(box))->SetMaterial(ice);
        vehicle = PartFactory::CreateVehiclePrefab();
        back = MakeWheel(motorOn, slick);
        driver = PartFactory::CreatePartTemplate(vehicle::kTypeDriver);
        driver->get_gameObject()->SetActive(true);
        driver->m_enginePower = 1.0f;
        front = MakeWheel(motorOn, slick);
        vehicle->PlacePart(-1, 0, back, false);
        vehicle->PlacePart(0, 0, driver, false);
        vehicle->PlacePart(1, 0, front, false);
    }
    ~WheelScene()
    {
        for (TE::Object* made :
             {static_cast<TE::Object*>(vehicle->get_gameObject()), static_cast<TE::Object*>(ground)})
            if (Object* native = NativeOf(made))
                DestroyObject(native);
        Object::DeleteInstance(ice);
        Object::DeleteInstance(slick);
    }
    WheelScene(const WheelScene&) = delete;
    WheelScene& operator=(const WheelScene&) = delete;
};

struct RunResult
{
    float maxSpeed = -1;
    int32_t passStep = -1;
    float lastX = 0;
    float topSpeed = 0;
    bool grounded = false; // the front wheel's probe at the goal step
    uint64_t hash = FNV1a64Begin();
};

RunResult RunWheels(bool motorOn)
{
    WheelScene scene(motorOn);
    scene.vehicle->AssembleForRun();

    RunResult result;
    result.maxSpeed = scene.front->m_maxSpeed;
    BasePart* parts[3] = {scene.back, scene.driver, scene.front};
    TE::Rigidbody* bodies[3];
    for (int32_t i = 0; i < 3; ++i)
        bodies[i] = rt::As<TE::Rigidbody>(parts[i]->GetCachedComponent());
    for (int32_t step = 0; step < kSteps; ++step)
    {
        game_test::StepScriptsAndPhysics(scene.world.clock);
        for (TE::Rigidbody* body : bodies)
            result.hash = game_test::HashBodyState(result.hash, body);
        const TE::Vector3 at = bodies[1]->get_position();
        result.lastX = at.x;
        if (result.passStep >= 0)
            continue;
        result.topSpeed = std::max(result.topSpeed, bodies[1]->get_velocity().get_magnitude());
        if (at.x >= kGoalX)
        {
            result.passStep = step;
            result.grounded = scene.front->IsGrounded();
        }
    }
    return result;
}

TEST(WheelRun, TheDriversPowerDrivesTheMotorWheelsPastTheGoalBelowTheirTopSpeed)
{
    threads_test::WorkerCountScope jobs(1);
    const RunResult run = RunWheels(true);
    EXPECT_NEAR(run.maxSpeed, wheel_law::kSpeedPerPower * std::pow(0.5f, 0.75f), 1e-4f)
        << "one unit of power over two wheels";
    ASSERT_GE(run.passStep, 0) << "the driver ended at x = " << run.lastX;
    RecordProperty("passStep", run.passStep);
    EXPECT_LT(run.topSpeed, run.maxSpeed + 0.5f);
    EXPECT_TRUE(run.grounded) << "the probe found the ground under the front wheel at the goal";
}

TEST(WheelRun, WithTheMotorsOffTheVehicleStays)
{
    threads_test::WorkerCountScope jobs(1);
    const RunResult run = RunWheels(false);
    EXPECT_EQ(run.passStep, -1);
    EXPECT_NEAR(run.lastX, 0.0f, 0.05f);
}

TEST(WheelRun, TwoRunsPassAtTheSameStepWithTheSameBodiesForOneAndFourWorkers)
{
    RunResult first, second, four;
    {
        threads_test::WorkerCountScope jobs(1);
        first = RunWheels(true);
        second = RunWheels(true);
    }
    {
        threads_test::WorkerCountScope jobs(4);
        four = RunWheels(true);
    }
    ASSERT_GE(first.passStep, 0);
    EXPECT_EQ(first.passStep, second.passStep);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.passStep, four.passStep);
    EXPECT_EQ(first.hash, four.hash);
}
// A wheel counts as attached while another part is connected to it: not while it is only placed, from
// assembly on for both wheels, and once the joint to the driver is gone and the components are built
// again, no longer for the wheel that came loose, which then gets no push while the other one does.
TEST(WheelRun, AWheelIsAttachedWhileAPartIsJoinedToItAndComesLooseWithItsJoint)
{
    threads_test::WorkerCountScope jobs(1);
    WheelScene scene(true);
    EXPECT_FALSE(scene.front->m_attached) << "placed only";
    scene.vehicle->AssembleForRun();
    EXPECT_TRUE(scene.back->m_attached);
    EXPECT_TRUE(scene.front->m_attached);
    for (int32_t step = 0; step < 10; ++step)
        game_test::StepScriptsAndPhysics(scene.world.clock);
    EXPECT_GT(scene.front->m_pushVector.get_magnitude(), 0.0f) << "an attached wheel on the ground is pushed";

    rt::List<JointConnectionStruct*>* joints = scene.vehicle->m_jointConnections;
    int32_t loosened = 0;
    for (int32_t i = 0; i < joints->get_Count(); ++i)
    {
        JointConnectionStruct* j = joints->get_Item(i);
        if (j->partA == scene.front || j->partB == scene.front)
        {
            DestroyObject(NativeOf(j->joint));
            ++loosened;
        }
    }
    ASSERT_EQ(loosened, 1);
    scene.vehicle->RemoveBrokenConnectionsNow();
    scene.vehicle->FinishComponentRebuild();
    EXPECT_FALSE(scene.front->m_attached);
    EXPECT_TRUE(scene.back->m_attached);
    game_test::StepScriptsAndPhysics(scene.world.clock);
    EXPECT_EQ(scene.front->m_pushVector.get_magnitude(), 0.0f);
    EXPECT_GT(scene.back->m_pushVector.get_magnitude(), 0.0f);
}
} // namespace wheel_run
