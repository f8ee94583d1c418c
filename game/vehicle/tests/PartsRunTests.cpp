// The powered parts through the player's physics: a vehicle of a driver and frames on a flat box, with
// a rope between two frames, two tethered lifts over the driver and a frame, and a piston pointing at a
// frame to its right, made from the part templates, assembled for a run and stepped at 0.02 s with the
// scripts' fixed updates. The lifts tether to the parts below them and pull up; the rope's nodes hang
// between its frames and its line is drawn; a press fires the piston, which lets go of the frame it
// points at. The run's bodies hash the same for 0, 1 and 7 job workers, and as pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/TetheredLiftPart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace parts_run
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 300;
// The press on the piston comes once the vehicle has settled.
constexpr int32_t kFireStep = 20;
// The bodies of the pinned run over its steps (0, 1 and 7 workers alike).
constexpr uint64_t kPinnedHash = 0x6da954eaf02ea3f2ULL;

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

struct RunResult
{
    int32_t bodies = 0;
    int32_t lifts = 0;      // tethered to a part below
    bool ropeDrawn = false; // the rope has its line renderer
    bool neighbourAttachedBefore = false;
    bool neighbourAttachedAfter = true;
    bool pistonFired = false;
    float driverRise = 0; // the driver's highest y over its start
    uint64_t hash = FNV1a64Begin();
};

RunResult RunParts()
{
    game_test::PhysicsRunWorld world({"Contraption"});
    TE::Random::InitState(19);

    // The ground: its top at y = -0.5 under the vehicle's bottom row.
    auto* ground = rt::NewObject<TE::GameObject>(rt::StringNew("Ground"));
    ground->get_transform()->set_position(TE::Vector3{0.0f, -1.0f, 0.0f});
    ground->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{40.0f, 1.0f, 4.0f});

    // The level, asleep (its object inactive): its mode names the running vehicle, which the piston
    // asks for its neighbour.
    auto* levelObject = rt::NewObject<TE::GameObject>(rt::StringNew("Level"));
    levelObject->SetActive(false);
    auto* level = levelObject->AddComponent<LevelManager>();
    auto* mode = rt::NewObject<LevelGameMode>();
    level->m_gameMode = mode;
    mode->Initialize(level);
    level->set_GameState(LevelState::Running); // parts take presses only while the level runs
    TE::MonoBehaviour* const savedLevel = GameBehaviour::s_levelController;
    GameBehaviour::s_levelController = level;

    // Bottom row: frame, rope, frame, driver, two frames, piston (facing right), frame; a stack of two
    // lifts over the driver.
    struct Cell
    {
        int32_t x, y, type, rotation;
    };
    const Cell cells[] = {{-3, 0, 5, 0}, {-2, 0, 30, 0}, {-1, 0, 5, 0}, {0, 0, 10, 0}, {1, 0, 5, 0},
                          {2, 0, 5, 0},  {3, 0, 38, 1},  {4, 0, 5, 0},  {0, 1, 43, 0}};
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    std::vector<BasePart*> parts;
    for (const Cell& c : cells)
    {
        BasePart* part = PartFactory::CreatePartTemplate(c.type);
        part->get_gameObject()->SetActive(true);
        part->SetRotation(c.rotation);
        vehicle->PlacePart(c.x, c.y, part, false);
        parts.push_back(part);
    }
    BasePart* driver = parts[3];
    auto* piston = rt::As<PistonPart>(parts[6]);
    BasePart* pushed = parts[7];
    rt::As<TetheredLiftPart>(parts[8])->m_stackCount = 2;
    mode->m_contraptionRunning = vehicle;
    vehicle->AssembleForRun();

    RunResult result;
    rt::List<BasePart*>* assembled = vehicle->get_Parts();
    for (int32_t i = 0; i < assembled->get_Count(); ++i)
        if (auto* lift = rt::As<TetheredLiftPart>(assembled->get_Item(i));
            lift != nullptr && TE::Object::op_Implicit(lift->m_tetherTarget))
            ++result.lifts;
    result.ropeDrawn = TE::Object::op_Implicit(rt::As<Rope>(parts[1])->m_line);
    const float startY = driver->get_Position().y;
    result.neighbourAttachedBefore = vehicle->IsAttachedToCore(pushed, nullptr);
    for (int32_t step = 0; step < kSteps; ++step)
    {
        if (step == kFireStep)
        {
            // A touch on the piston, as the vehicle's touch path gives it to the part.
            piston->PressAt(piston->get_Position());
            result.pistonFired = piston->IsActive();
        }
        game_test::StepScriptsAndPhysics(world.clock);
        rt::Array<TE::Rigidbody*>* bodies = vehicle->GetComponentsInChildren<TE::Rigidbody>();
        result.bodies = bodies != nullptr ? bodies->Length() : 0;
        for (int32_t b = 0; b < result.bodies; ++b)
            result.hash = game_test::HashBodyState(result.hash, (*bodies)[b]);
        result.driverRise = std::max(result.driverRise, driver->get_Position().y - startY);
    }
    // The component computation the firing started commits (the vehicle's frame does it in a run).
    vehicle->FinishComponentRebuild();
    result.neighbourAttachedAfter = vehicle->IsAttachedToCore(pushed, nullptr);

    GameBehaviour::s_levelController = savedLevel;
    for (TE::Object* made : {static_cast<TE::Object*>(vehicle->get_gameObject()),
                             static_cast<TE::Object*>(ground), static_cast<TE::Object*>(levelObject)})
        if (Object* native = NativeOf(made))
            DestroyObject(native);
    return result;
}

TEST(PartsRun, LiftsTetherRopesHangAndThePistonPushesItsNeighbourOffTheSameForEveryWorkerCount)
{
    std::vector<RunResult> runs;
    for (int32_t workers : {0, 1, 7})
    {
        threads_test::WorkerCountScope jobs(workers);
        runs.push_back(RunParts());
    }
    const RunResult& run = runs[0];
    EXPECT_EQ(run.lifts, 2);
    EXPECT_TRUE(run.ropeDrawn) << "the rope's curve";
    EXPECT_TRUE(run.neighbourAttachedBefore);
    EXPECT_TRUE(run.pistonFired);
    EXPECT_FALSE(run.neighbourAttachedAfter) << "the fired piston let go of the frame it points at";
    RecordProperty("bodies", run.bodies);
    RecordProperty("driverRise", std::to_string(run.driverRise));
    for (size_t i = 1; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].bodies, run.bodies) << i;
        EXPECT_EQ(runs[i].hash, run.hash) << i;
    }
    EXPECT_EQ(run.hash, kPinnedHash) << std::hex << run.hash;
}
} // namespace parts_run
