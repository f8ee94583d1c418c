// The dash level's vehicle through the player's physics: a driver, a frame behind it and a propeller in
// front (part type 22, thrust along +x), made from the part templates, assembled for a run on a flat box
// of low friction (0.05, the lower of a pair counting) and stepped at 0.02 s with the scripts' fixed
// updates. The propeller takes its power from the driver's engine power when the vehicle is built; a
// press through the running vehicle's touch path switches it on, and the vehicle drives right past
// x = 12. Without engine power in the vehicle the press switches nothing and the vehicle stays put. Two
// runs pass at the same step with the same bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PropellerPart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace propeller_run
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 600;
// The press comes once the vehicle has settled on the ground.
constexpr int32_t kPressStep = 10;
constexpr float kGoalX = 12.0f;

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

struct RunSettings
{
    float driverPower = 1.0f;
};

struct RunResult
{
    float powerFactor = -1;
    bool onAfterPress = false;
    float xAtPress = 0;
    int32_t passStep = -1; // the step after which the driver's x first reached the goal
    float lastX = 0;
    float topSpeed = 0;         // of the driver, until the goal
    bool stayedOnGround = true; // the driver's row level with the ground, until the goal
    uint64_t hash = FNV1a64Begin();
};

RunResult RunDash(const RunSettings& settings)
{
    game_test::PhysicsRunWorld world({"Contraption"});
    TE::Random::InitState(12);

    // The ground: its top at y = -0.5 under the vehicle's row, from x = -10 to 50, of low friction.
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

    // Frame at (-1, 0), driver at (0, 0), propeller at (1, 0).
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    const int32_t cells[3][2] = {{-1, 5}, {0, 10}, {1, 22}};
    BasePart* parts[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        parts[i] = PartFactory::CreatePartTemplate(cells[i][1]);
        parts[i]->get_gameObject()->SetActive(true);
        vehicle->PlacePart(cells[i][0], 0, parts[i], false);
    }
    BasePart* driver = parts[1];
    driver->m_enginePower = settings.driverPower;
    auto* propeller = rt::As<PropellerPart>(parts[2]);
    vehicle->AssembleForRun();

    RunResult result;
    result.powerFactor = propeller->m_powerFactor;
    std::vector<TE::Rigidbody*> bodies;
    for (BasePart* part : parts)
        bodies.push_back(rt::As<TE::Rigidbody>(part->GetCachedComponent()));
    for (int32_t step = 0; step < kSteps; ++step)
    {
        if (step == kPressStep)
        {
            result.xAtPress = driver->get_Position().x;
            // Where a touch on the propeller lands: the vehicle presses the part within reach.
            vehicle->PressPartAt(propeller->get_Position());
            result.onAfterPress = propeller->IsActive();
        }
        game_test::StepScriptsAndPhysics(world.clock);
        for (TE::Rigidbody* body : bodies)
            result.hash = game_test::HashBodyState(result.hash, body);
        const TE::Vector3 at = bodies[1]->get_position();
        result.lastX = at.x;
        if (result.passStep >= 0)
            continue;
        result.stayedOnGround = result.stayedOnGround && at.y > -0.2f && at.y < 0.2f;
        result.topSpeed = std::max(result.topSpeed, bodies[1]->get_velocity().get_magnitude());
        if (at.x >= kGoalX)
            result.passStep = step;
    }

    for (TE::Object* made :
         {static_cast<TE::Object*>(vehicle->get_gameObject()), static_cast<TE::Object*>(ground)})
        if (Object* native = NativeOf(made))
            DestroyObject(native);
    Object::DeleteInstance(ice);
    return result;
}

TEST(PropellerRun, TheDriversPowerDrivesThePropellerPastTheGoalOnLowFrictionGround)
{
    threads_test::WorkerCountScope jobs(1);
    const RunResult run = RunDash(RunSettings{});
    EXPECT_FLOAT_EQ(run.powerFactor, 1.0f) << "the driver's power over the propeller's one unit";
    EXPECT_TRUE(run.onAfterPress);
    EXPECT_NEAR(run.xAtPress, 0.0f, 0.05f) << "the vehicle stands until the propeller runs";
    ASSERT_GE(run.passStep, 0) << "the driver ended at x = " << run.lastX;
    EXPECT_GT(run.passStep, kPressStep);
    RecordProperty("passStep", run.passStep);
    EXPECT_TRUE(run.stayedOnGround);
    // The type-22 brake holds the speed near the top speed (4 at factor 1).
    EXPECT_LT(run.topSpeed, PartFactory::kPropellerMaxSpeed + 0.5f);
}

TEST(PropellerRun, WithoutEnginePowerThePressSwitchesNothingAndTheVehicleStays)
{
    threads_test::WorkerCountScope jobs(1);
    RunSettings settings;
    settings.driverPower = 0.0f;
    const RunResult run = RunDash(settings);
    EXPECT_EQ(run.powerFactor, 0.0f);
    EXPECT_FALSE(run.onAfterPress);
    EXPECT_EQ(run.passStep, -1);
    EXPECT_NEAR(run.lastX, 0.0f, 0.05f);
}

TEST(PropellerRun, TwoRunsPassAtTheSameStepWithTheSameBodiesForOneAndFourWorkers)
{
    RunResult first, second, four;
    {
        threads_test::WorkerCountScope jobs(1);
        first = RunDash(RunSettings{});
        second = RunDash(RunSettings{});
    }
    {
        threads_test::WorkerCountScope jobs(4);
        four = RunDash(RunSettings{});
    }
    ASSERT_GE(first.passStep, 0);
    EXPECT_EQ(first.passStep, second.passStep);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.passStep, four.passStep);
    EXPECT_EQ(first.hash, four.hash);
}
} // namespace propeller_run
