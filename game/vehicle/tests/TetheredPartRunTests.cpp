// The tethered part through the player's physics: a driver on two frames over a flat box holds a part
// of count 3 that hangs from it (a copy of count 2 made by the part, which makes the third), each body
// on its spring joint with its string drawn. After the vehicle has settled the player's press on the
// first part releases it: the driver is kicked up, the part down, its joint and line go and the two
// copies still hang. The bodies hash the same for 0, 1 and 7 job workers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/TetheredPart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace tethered_part_run
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 200;
constexpr int32_t kReleaseStep = 100;

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

struct RunResult
{
    int32_t tethered = 0;     // parts the placed one became
    int32_t hanging = 0;      // with their joint and line, before the release
    int32_t hangingAfter = 0; // the same after it
    bool releasedLoose = false;
    float driverKick = 0;   // the driver's vertical speed change over the release step
    float releasedDrop = 0; // the released part's
    uint64_t hash = FNV1a64Begin();
};

int32_t Hanging(const std::vector<TetheredPart*>& parts)
{
    int32_t n = 0;
    for (TetheredPart* p : parts)
        n += p->IsAttached() && TE::Object::op_Implicit(p->GetComponent<TE::SpringJoint>()) &&
                     TE::Object::op_Implicit(p->GetComponent<TE::LineRenderer>())
                 ? 1
                 : 0;
    return n;
}

RunResult RunTethered()
{
    game_test::PhysicsRunWorld world({"Contraption"});
    TE::Random::InitState(7);

    auto* ground = rt::NewObject<TE::GameObject>(rt::StringNew("Ground"));
    ground->get_transform()->set_position(TE::Vector3{0.0f, -1.0f, 0.0f});
    ground->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{40.0f, 1.0f, 4.0f});

    // Frames at the bottom left and right and on both sides of the driver above them; the tethered part
    // takes the cell under the driver, between the bottom frames.
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    struct Cell
    {
        int32_t x, y, type;
    };
    const Cell cells[] = {{-1, 0, 5}, {1, 0, 5}, {-1, 1, 5}, {0, 1, 10}, {1, 1, 5}};
    BasePart* driver = nullptr;
    for (const Cell& c : cells)
    {
        BasePart* part = PartFactory::CreatePartTemplate(c.type);
        part->get_gameObject()->SetActive(true);
        vehicle->PlacePart(c.x, c.y, part, false);
        if (c.type == 10)
            driver = part;
    }
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Tethered"));
    auto* placed = go->AddComponent<TetheredPart>();
    placed->m_partType = 44;
    placed->m_connections = vehicle::kConnectNone;
    placed->m_mass = 0.2f;
    placed->m_count = 3;
    vehicle->PlacePart(0, 0, placed, false);
    vehicle->AssembleForRun();

    RunResult result;
    std::vector<TetheredPart*> parts;
    rt::List<BasePart*>* assembled = vehicle->get_Parts();
    for (int32_t i = 0; i < assembled->get_Count(); ++i)
        if (auto* t = rt::As<TetheredPart>(assembled->get_Item(i)))
            parts.push_back(t);
    result.tethered = static_cast<int32_t>(parts.size());
    auto* driverBody = rt::As<TE::Rigidbody>(driver->GetCachedComponent());
    auto* placedBody = rt::As<TE::Rigidbody>(placed->GetCachedComponent());
    for (int32_t step = 0; step < kSteps; ++step)
    {
        if (step == kReleaseStep)
        {
            result.hanging = Hanging(parts);
            const float driverBefore = driverBody->get_velocity().y;
            const float placedBefore = placedBody->get_velocity().y;
            // The press comes in the frame's update, after its physics step; the joint and the line
            // go at the end of that frame, before the next step.
            placed->OnPress();
            GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
            game_test::StepScriptsAndPhysics(world.clock);
            result.driverKick = driverBody->get_velocity().y - driverBefore;
            result.releasedDrop = placedBody->get_velocity().y - placedBefore;
            result.releasedLoose = !placed->IsAttached();
        }
        else
            game_test::StepScriptsAndPhysics(world.clock);
        for (TetheredPart* p : parts)
            p->UpdateLine();
        rt::Array<TE::Rigidbody*>* bodies = vehicle->GetComponentsInChildren<TE::Rigidbody>();
        for (int32_t b = 0; bodies != nullptr && b < bodies->Length(); ++b)
            result.hash = game_test::HashBodyState(result.hash, (*bodies)[b]);
        for (TetheredPart* p : parts)
            result.hash =
                game_test::HashBodyState(result.hash, rt::As<TE::Rigidbody>(p->GetCachedComponent()));
    }
    result.hangingAfter = Hanging(parts);

    for (TE::Object* made : {static_cast<TE::Object*>(vehicle->get_gameObject()),
                             static_cast<TE::Object*>(ground), static_cast<TE::Object*>(go)})
        if (Object* native = NativeOf(made))
            DestroyObject(native);
    return result;
}

TEST(TetheredPartRun, ACountOfThreeHangsThreeBodiesAndTheReleaseKicksBothWaysForEveryWorkerCount)
{
    std::vector<RunResult> runs;
    for (int32_t workers : {0, 1, 7})
    {
        threads_test::WorkerCountScope jobs(workers);
        runs.push_back(RunTethered());
    }
    const RunResult& run = runs[0];
    EXPECT_EQ(run.tethered, 3) << "one copy of count 2, which made the third";
    EXPECT_EQ(run.hanging, 3);
    EXPECT_TRUE(run.releasedLoose);
    EXPECT_EQ(run.hangingAfter, 2);
    EXPECT_GT(run.driverKick, 0.0f) << "the holder is kicked up";
    EXPECT_LT(run.releasedDrop, 0.0f) << "the released body is kicked down";
    RecordProperty("driverKick", std::to_string(run.driverKick));
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].hash, run.hash) << i;
}
} // namespace tethered_part_run
