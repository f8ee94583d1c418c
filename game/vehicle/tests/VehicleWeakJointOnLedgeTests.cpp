// A six-part vehicle made from the part templates stands on a ledge with one part hanging over the edge
// on a weak hinge. It is assembled through the script-side joints and stepped through the player's
// physics (simulate slot, real job queue, fixed step 0.02 s): the weak hinge breaks under gravity, the
// fallen part detaches as a part does, one frame later the broken entry is gone, the next commit puts
// the pieces into two components and the fallen part is no longer attached to the driver's. The saved
// layout matches goldens made outside the game's code, and the run hashes the same for 0, 1 and 4
// physics workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/tests/WorkerCountScope.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/TagManager.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "game/ui/GameData.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"

namespace
{
namespace TE = TorvoEngine;

using game_test::kSimulateSlot;
constexpr int32_t kSteps = 300;
// The game data's break forces for this vehicle: class 0 is weak (a 1 kg part pulls harder), class 1
// holds the rest of the vehicle with ease.
constexpr float kWeakClassForce = 2.0f;
constexpr float kStrongClassForce = 1000.0f;

// "0|1|Driver|False1|1|Frame|False...1|0|Frame|False" as UTF-16LE, through openssl sha1 and base64.
constexpr const char* kLayoutHashGolden = "3m8U9uGOJVp1lwcxoPq8lip21mU=";
std::string LayoutXmlGolden()
{
    const char* cells[][3] = {{"0", "1", "Driver"}, {"1", "1", "Frame"}, {"2", "1", "Frame"},
                              {"3", "1", "Wheel"},  {"0", "0", "Frame"}, {"1", "0", "Frame"}};
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ContraptionDataset>\n"
                      "  <ContraptionDatasetList>\n";
    for (const auto& c : cells)
        xml += std::string("    <ContraptionDatasetUnit x=\"") + c[0] + "\" y=\"" + c[1] + "\" partType=\"" +
               c[2] + "\" customPartIndex=\"0\" rot=\"0\" flipped=\"false\" />\n";
    return xml + "  </ContraptionDatasetList>\n</ContraptionDataset>";
}

using threads_test::WorkerCountScope;

// A new scene with a time and a physics manager, the game's tag defined and the frame clock installed;
// one frame per physics step, so a coroutine that waits a frame resumes after the next step.
struct VehicleWorld : game_test::PhysicsRunWorld
{
    VehicleWorld() : PhysicsRunWorld({"Contraption"}) {}

    // One frame: the physics step, then the frame's coroutines.
    void Frame()
    {
        clock.Advance();
        CallPlayerLoopHook(kSimulateSlot);
        GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    }
};

struct JointSeen
{
    int32_t a = -1, b = -1;
    bool hinge = false;
    float breakForce = 0;
    bool holdsPartB = false;
};

struct RunResult
{
    std::vector<JointSeen> joints;
    std::string layoutHash;
    std::string layoutXml;
    int breakStep = -1;
    int entriesAtBreak = -1;
    int entriesOneFrameLater = -1;
    bool componentsKeptUntilCommit = false;
    int componentCount = -1;
    bool fallenSeparate = false;
    bool fallenAttachedToCore = true;
    bool ledgePartsAttachedToCore = false;
    bool fallenBelowLedge = false;
    bool bodiesSet = false;
    bool rootStayed = false;
    bool fallenKeptDepth = false;
    uint64_t hash = FNV1a64Begin();
};

int32_t IndexOf(BasePart* const* parts, BasePart* part)
{
    for (int32_t i = 0; i < 6; ++i)
        if (parts[i] == part)
            return i;
    return -1;
}

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

RunResult RunVehicleOnLedge()
{
    VehicleWorld world;
    TE::Random::InitState(55);
    // The game data's break forces: class 0 weak, class 1 strong, the others as the data gives them.
    auto* dataObject = rt::NewObject<TE::GameObject>(rt::StringNew("Game Data"));
    auto* data = dataObject->AddComponent<GameData>();
    data->m_breakForceClass0 = kWeakClassForce;
    data->m_breakForceClass1 = kStrongClassForce;
    TE::Object* const savedData = GameBehaviour::s_gameData;
    GameBehaviour::s_gameData = data;

    // The ledge: its top at y = -0.5 under the bottom row, its edge at x = 1.5.
    auto* ledge = rt::NewObject<TE::GameObject>(rt::StringNew("Ledge"));
    ledge->get_transform()->set_position(TE::Vector3{-0.5f, -1.0f, 0.0f});
    ledge->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{4.0f, 1.0f, 4.0f});

    // Top row: driver, frame, frame and a wheel hanging past the edge on a weak hinge; bottom row: two
    // frames on the ledge.
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    const int32_t cells[6][3] = {{0, 1, 10}, {1, 1, 5}, {2, 1, 5}, {3, 1, 6}, {0, 0, 5}, {1, 0, 5}};
    BasePart* parts[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        parts[i] = PartFactory::CreatePartTemplate(cells[i][2]);
        parts[i]->get_gameObject()->SetActive(true);
        vehicle->PlacePart(cells[i][0], cells[i][1], parts[i], false);
    }
    parts[2]->m_jointStrength = 0;
    parts[3]->m_jointStrength = 0;
    parts[3]->m_jointKind = 1;
    vehicle->AssembleForRun();

    RunResult result;
    for (int32_t i = 0; i < vehicle->m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = vehicle->m_jointConnections->get_Item(i);
        auto* joint = rt::As<TE::Joint>(j->joint);
        JointSeen seen;
        seen.a = IndexOf(parts, j->partA);
        seen.b = IndexOf(parts, j->partB);
        if (TE::Object::op_Implicit(joint))
        {
            seen.hinge = rt::ObjectGetClass(joint) == rt::ClassOf<TE::HingeJoint>();
            seen.breakForce = joint->get_breakForce();
            seen.holdsPartB = joint->get_connectedBody() == j->partB->GetCachedComponent();
        }
        result.joints.push_back(seen);
    }
    result.layoutHash = rt::StringToUtf8(vehicle->ComputeLayoutHash());
    result.layoutXml = rt::StringToUtf8(vehicle->get_Dataset()->ToXml());

    TE::Component* weakJoint = nullptr;
    for (int32_t i = 0; i < vehicle->m_jointConnections->get_Count(); ++i)
        if (vehicle->m_jointConnections->get_Item(i)->partB == parts[3])
            weakJoint = vehicle->m_jointConnections->get_Item(i)->joint;

    std::vector<TE::Rigidbody*> bodies;
    bodies.push_back(rt::As<TE::Rigidbody>(vehicle->GetCachedComponent()));
    for (BasePart* part : parts)
        bodies.push_back(rt::As<TE::Rigidbody>(part->GetCachedComponent()));

    // Part bodies move in the plane (constraints 56) with drag 0.2; the root body is dynamic.
    result.bodiesSet = !bodies[0]->get_isKinematic();
    for (size_t i = 1; i < bodies.size(); ++i)
        result.bodiesSet = result.bodiesSet && static_cast<int32_t>(bodies[i]->get_constraints()) == 56 &&
                           std::fabs(bodies[i]->get_drag() - 0.2f) < 1e-6f && !bodies[i]->get_isKinematic();
    const TE::Vector3 rootStart = bodies[0]->get_position();
    const float fallenDepth = bodies[4]->get_position().z;

    const int32_t coreBefore = parts[0]->get_AssignedIndex();
    for (int32_t step = 0; step < kSteps; ++step)
    {
        world.Frame();
        if (result.breakStep >= 0 && step == result.breakStep + 1)
        {
            // One frame after the break: the clean-up dropped the entry and started a new computation;
            // the old components answer until it commits.
            result.entriesOneFrameLater = vehicle->m_jointConnections->get_Count();
            result.componentsKeptUntilCommit =
                parts[3]->get_AssignedIndex() == coreBefore && vehicle->IsAttachedToCore(parts[3], nullptr);
            vehicle->FinishComponentRebuild();
            result.componentCount = vehicle->m_connectedComponents->get_Count();
            result.fallenSeparate = parts[3]->get_AssignedIndex() != parts[0]->get_AssignedIndex();
            result.fallenAttachedToCore = vehicle->IsAttachedToCore(parts[3], nullptr);
            result.ledgePartsAttachedToCore =
                vehicle->IsAttachedToCore(parts[4], nullptr) && vehicle->IsAttachedToCore(parts[2], nullptr);
        }
        if (result.breakStep < 0 && !TE::Object::op_Implicit(weakJoint))
        {
            // The part that lost its joint detaches, which starts the vehicle's clean-up.
            result.breakStep = step;
            result.entriesAtBreak = vehicle->m_jointConnections->get_Count();
            parts[3]->Detach(false);
        }
        for (TE::Rigidbody* body : bodies)
        {
            const TE::Vector3 p = body->get_position();
            const TE::Quaternion q = body->get_rotation();
            const TE::Vector3 v = body->get_velocity();
            result.hash = FNV1a64Update(result.hash, &p, sizeof p);
            result.hash = FNV1a64Update(result.hash, &q, sizeof q);
            result.hash = FNV1a64Update(result.hash, &v, sizeof v);
        }
    }
    result.fallenBelowLedge = parts[3]->get_Position().y < -0.5f;
    // Without gravity and unjoined, the root stays where it was; the fallen part kept its depth.
    result.rootStayed = bodies[0]->get_position().y == rootStart.y;
    result.fallenKeptDepth = std::fabs(bodies[4]->get_position().z - fallenDepth) < 1e-4f;
    result.hash = FNV1a64Update(result.hash, &result.breakStep, sizeof result.breakStep);

    GameBehaviour::s_gameData = savedData;
    for (TE::Object* made : {static_cast<TE::Object*>(vehicle->get_gameObject()),
                             static_cast<TE::Object*>(ledge), static_cast<TE::Object*>(dataObject)})
        if (Object* native = NativeOf(made))
            DestroyObject(native);
    return result;
}

TEST(VehicleWeakJointOnLedge, TheWeakHingeBreaksAndTheFallenPartLeavesTheDriversComponent)
{
    WorkerCountScope jobs(1);
    const RunResult run = RunVehicleOnLedge();

    // Joints by the connection rules, each part's right then lower neighbour, with summed class forces.
    struct Want
    {
        int32_t a, b;
        bool hinge;
        float breakForce;
    };
    const Want want[] = {
        {0, 1, false, 2 * kStrongClassForce},
        {0, 4, false, 2 * kStrongClassForce},
        {1, 2, false, kStrongClassForce + kWeakClassForce},
        {1, 5, false, 2 * kStrongClassForce},
        {2, 3, true, 2 * kWeakClassForce},
        {4, 5, false, 2 * kStrongClassForce},
    };
    ASSERT_EQ(run.joints.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
    {
        EXPECT_EQ(run.joints[i].a, want[i].a) << i;
        EXPECT_EQ(run.joints[i].b, want[i].b) << i;
        EXPECT_EQ(run.joints[i].hinge, want[i].hinge) << i;
        EXPECT_FLOAT_EQ(run.joints[i].breakForce, want[i].breakForce) << i;
        EXPECT_TRUE(run.joints[i].holdsPartB) << i;
    }
    EXPECT_EQ(run.layoutHash, kLayoutHashGolden);
    EXPECT_EQ(run.layoutXml, LayoutXmlGolden());

    ASSERT_GE(run.breakStep, 0);
    EXPECT_EQ(run.entriesAtBreak, 6);
    EXPECT_EQ(run.entriesOneFrameLater, 5);
    EXPECT_TRUE(run.componentsKeptUntilCommit);
    EXPECT_EQ(run.componentCount, 2);
    EXPECT_TRUE(run.fallenSeparate);
    EXPECT_FALSE(run.fallenAttachedToCore);
    EXPECT_TRUE(run.ledgePartsAttachedToCore);
    EXPECT_TRUE(run.fallenBelowLedge);
    EXPECT_TRUE(run.bodiesSet);
    EXPECT_TRUE(run.rootStayed);
    EXPECT_TRUE(run.fallenKeptDepth);
}

TEST(VehicleWeakJointOnLedge, TheRunHashesTheSameForZeroOneAndFourWorkers)
{
    RunResult none, again, one, four;
    {
        WorkerCountScope jobs(0);
        none = RunVehicleOnLedge();
        again = RunVehicleOnLedge();
    }
    {
        WorkerCountScope jobs(1);
        one = RunVehicleOnLedge();
    }
    {
        WorkerCountScope jobs(4);
        four = RunVehicleOnLedge();
    }
    ASSERT_GE(none.breakStep, 0);
    EXPECT_EQ(none.breakStep, again.breakStep);
    EXPECT_EQ(none.breakStep, one.breakStep);
    EXPECT_EQ(none.breakStep, four.breakStep);
    EXPECT_EQ(none.hash, again.hash);
    EXPECT_EQ(none.hash, one.hash);
    EXPECT_EQ(none.hash, four.hash);
}
} // namespace
