// The goal through the player's physics: a driver and a frame, assembled as the run assembles them,
// fall into the goal's trigger; the engine's trigger report reaches the goal, which finds the part
// behind the collider, asks the level and completes it once, with the level manager and its mode
// object as real engine components.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/TagManager.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

using game_test::kSimulateSlot;

// Global because the listener is a free function registered with a null target; SetUp must
// therefore set it back to zero for each test.
int g_goalEvents = 0;
void CountGoal(ObjectTriggeredEvent)
{
    ++g_goalEvents;
}

// Owns the physics world, the listener and the objects a test makes; objects entered in m_made are
// destroyed in TearDown while the world still exists.
class GoalRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_world.emplace(std::initializer_list<const char*>{"Contraption"});
        g_goalEvents = 0;
        EventManager::AddListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &CountGoal>(nullptr));
    }
    void TearDown() override
    {
        // Removal names the same function and null target as the registration in SetUp.
        EventManager::RemoveListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &CountGoal>(nullptr));
        if (m_mode != nullptr)
            m_mode->Shutdown();
        // The check skips objects that were already destroyed during the run, so none is destroyed
        // twice.
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
        m_world.reset();
    }
    // One fixed step: the clock moves first, then the fixed behaviours run, then the physics
    // simulates, and delayed calls come last, so they see the state after the simulation.
    void Step()
    {
        m_world->clock.Advance();
        GetFixedBehaviourManager().Run();
        CallPlayerLoopHook(kSimulateSlot);
        GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    }
    void Run();
    TE::GameObject* Make(const char* name, TE::Vector3 at)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        m_made.back()->get_transform()->set_position(at);
        return m_made.back();
    }

    // An optional, so the world starts in SetUp and ends at a chosen point of TearDown, after the
    // objects are gone, instead of living as long as the fixture.
    std::optional<game_test::PhysicsRunWorld> m_world;
    LevelGameMode* m_mode = nullptr;
    std::vector<TE::GameObject*> m_made;
};

TEST_F(GoalRun, TheFallingVehicleCompletesTheLevelOnceItsDriverReachesTheTrigger)
{
    // A script exception becomes a test failure that names its class and message.
    try
    {
        Run();
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

void GoalRun::Run()
{
    // The level manager stays asleep (its object inactive): only its state and goal bookkeeping run.
    TE::GameObject* levelObject = Make("Level", TE::Vector3{0, 0, 0});
    levelObject->SetActive(false);
    auto* level = levelObject->AddComponent<LevelManager>();
    ASSERT_NE(level, nullptr);
    m_mode = rt::NewObject<LevelGameMode>();
    // With the level asleep, the mode is attached and initialised by hand. The mode is kept in
    // m_mode so that TearDown can shut it down even when the test stops early.
    level->m_gameMode = m_mode;
    m_mode->Initialize(level);

    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    m_made.push_back(vehicle->get_gameObject());
    vehicle->get_transform()->set_position(TE::Vector3{0, 4, 0});
    // Each row is a column and a part type: type 10 goes to column 0 and type 5 to column 1, both
    // in row 0. So parts[0] is the driver whose height is checked below.
    const int32_t cells[2][2] = {{0, 10}, {1, 5}};
    BasePart* parts[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        parts[i] = PartFactory::CreatePartTemplate(cells[i][1]);
        parts[i]->get_gameObject()->SetActive(true);
        vehicle->PlacePart(cells[i][0], 0, parts[i], false);
    }
    // Assembly comes after both parts are placed, and the mode is told of the running vehicle only
    // once it is assembled.
    vehicle->AssembleForRun();
    m_mode->m_contraptionRunning = vehicle;

    TE::GameObject* goalObject = Make("Goal", TE::Vector3{0, 0, 0});
    TE::BoxCollider* area = goalObject->AddComponent<TE::BoxCollider>();
    // Centred on the origin, the box spans y from -0.5 to 0.5, while the vehicle starts at y = 4
    // and has to fall before it can touch it.
    area->set_size(TE::Vector3{6, 1, 6});
    // As a trigger the box reports the overlap but does not hold the vehicle up.
    area->set_isTrigger(true);
    auto* goal = goalObject->AddComponent<GoalTrigger>();
    ASSERT_NE(goal, nullptr);
    // A search finds active managers only; this one sleeps, so the goal is given it.
    goal->m_levelManager = level;

    // The value -1 stands for not reached; the loop stops at the first step that reaches the goal,
    // so a success gives 0 to 119.
    int reachedAt = -1;
    for (int step = 0; step < 120 && reachedAt < 0; ++step)
    {
        Step();
        if (goal->get_Reached())
            reachedAt = step;
    }
    ASSERT_GE(reachedAt, 0) << "the driver never reached the goal; it is at y = "
                            << parts[0]->get_Position().y;
    // Being below the starting height shows that the vehicle fell, and did not merely count as
    // inside from the start.
    EXPECT_LT(parts[0]->get_Position().y, 4.0f);
    EXPECT_EQ(level->get_GameState(), LevelState::Completed);
    EXPECT_TRUE(level->get_Completed());
    EXPECT_FALSE(area->get_enabled()) << "the reached goal's trigger is off";
    // Thirty more steps leave room for a repeated report or a late delayed call; the event count
    // must still be 1 afterwards.
    for (int step = 0; step < 30; ++step)
        Step();
    EXPECT_EQ(g_goalEvents, 1) << "completion runs once";
}
} // namespace
