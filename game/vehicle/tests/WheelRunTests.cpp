// Motor wheels through the player's physics: a driver between two motor wheels (balls of radius 0.5 with
// a hub child, no wheel joint), assembled for a run on a flat box of low friction and stepped at 0.02 s
// with the scripts' fixed updates. The driver's engine power gives each wheel its share (power factor
// 0.5^0.75 for two wheels on one unit), so the wheels' drive along the probed ground carries the vehicle
// past x = 12 without passing its top speed, on the ground; with the motors
// off the vehicle stays where it stands. Two runs pass at the same step with the same bodies, also with
// four workers.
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

// A motor wheel as its prefab holds it: a ball with the hub child, driving with 10 per unit of power.
MotorWheel* MakeWheel(bool motorOn)
{
    auto* go = rt::NewObject<TE::GameObject>(RT_STR("MotorWheel"));
    go->SetActive(false);
    vehicle::physics::AddSphereCollider(go, 0.5f);
    rt::NewObject<TE::GameObject>(rt::StringNew(WheelPartBase::kHubName))->get_transform()->set_parent(go->get_transform());
    auto* wheel = go->AddComponent<MotorWheel>();
    PartFactory::Configure(wheel, 9);
    wheel->m_powerNeed = 1.0f;
    wheel->m_forceMultiplier = 10.0f;
    wheel->m_motorEnabled = motorOn;
    go->SetActive(true);
    return wheel;
}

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
    game_test::PhysicsRunWorld world({"Contraption"});
    TE::Random::InitState(12);
    auto* ground = rt::NewObject<TE::GameObject>(rt::StringNew("Ground"));
    ground->get_transform()->set_position(TE::Vector3{20.0f, -1.0f, 0.0f});
    TE::BoxCollider* box = ground->AddComponent<TE::BoxCollider>();
    box->set_size(TE::Vector3{60.0f, 1.0f, 4.0f});
    PhysicMaterial* ice = CreateObjectOfClass<PhysicMaterial>();
    ice->Reset();
    ice->m_DynamicFriction = 0.05f;
    ice->m_StaticFriction = 0.05f;
    ice->m_FrictionCombine = 1; // minimum
    ice->AfterLoad(0);
    static_cast<Collider*>(NativeOf(box))->SetMaterial(ice);

    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    MotorWheel* back = MakeWheel(motorOn);
    BasePart* driver = PartFactory::CreatePartTemplate(vehicle::kTypeDriver);
    driver->get_gameObject()->SetActive(true);
    driver->m_enginePower = 1.0f;
    MotorWheel* front = MakeWheel(motorOn);
    vehicle->PlacePart(-1, 0, back, false);
    vehicle->PlacePart(0, 0, driver, false);
    vehicle->PlacePart(1, 0, front, false);
    vehicle->AssembleForRun();

    RunResult result;
    result.maxSpeed = front->m_maxSpeed;
    BasePart* parts[3] = {back, driver, front};
    TE::Rigidbody* bodies[3];
    for (int32_t i = 0; i < 3; ++i)
        bodies[i] = rt::As<TE::Rigidbody>(parts[i]->GetCachedComponent());
    for (int32_t step = 0; step < kSteps; ++step)
    {
        game_test::StepScriptsAndPhysics(world.clock);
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
            result.grounded = front->IsGrounded();
        }
    }
    for (TE::Object* made : {static_cast<TE::Object*>(vehicle->get_gameObject()), static_cast<TE::Object*>(ground)})
        if (Object* native = NativeOf(made))
            DestroyObject(native);
    Object::DeleteInstance(ice);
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
} // namespace wheel_run
