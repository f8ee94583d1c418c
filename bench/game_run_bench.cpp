// The run: the game code of one frame of a running 60-part vehicle, one fixed step of 0.02 s per frame,
// through the player loop as the player runs it. The vehicle is a 10 x 6 block built on the level's
// vehicle being built: the driver (its engine gives the power) in one corner, six propellers (type 22,
// each pushing its body in its fixed update), four switched engine parts (type 16) and 49 frames. The
// play request goes through the level and its standard mode, which clones the vehicle being built and
// assembles the copy under the physics world, on a ground box; the propellers and engines are then
// switched on.
//
// Each iteration is one PlayerLoop frame; its measured time is only the script passes of the
// behaviour managers: the fixed updates (the propellers' thrust), the updates (Contraption::Update,
// the level manager and through it the mode's update, the part kinds' updates) and the late updates.
// The physics step (the pose write and the simulation in their player-loop slots), the time and input
// steps and the rest of the frame run but are not measured. The reference is Bullet's stepSimulation
// of the same scene made directly (60 unit boxes, their fixed constraints between right and lower
// neighbours, a ground box) at the fixed step of 0.02 s, in the same binary; the engine's own
// simulation of the vehicle per frame is the `physicsStepUs` counter. Goal: game code at most 25 % of
// the physics step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "bench/game_run_script_passes.h"
#include "engine/camera/CameraClasses.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameProgress.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/parts/EnginePart.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PropellerPart.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 6;
constexpr int32_t kParts = kColumns * kRows;
constexpr float kStep = 0.02f;
// Frames of one run before the level goes back to building and plays again (the propellers would
// otherwise push the vehicle off the ground's end).
constexpr int32_t kFramesPerRun = 300;

// The part type of the block's cell (column, row): the driver in the corner, propellers along the
// right column, engines in the middle row, frames elsewhere.
int32_t PartTypeAt(int32_t column, int32_t row)
{
    if (column == 0 && row == 0)
        return 10;
    if (column == kColumns - 1)
        return 22;
    if (row == 2 && (column == 1 || column == 3 || column == 5 || column == 7))
        return 16;
    return 5;
}

// The player's time manager on a clock the frames move, one fixed step a frame.
struct StepClock : RealTimeClock
{
    double now = 100.0;
    double GetTimeSinceStartup() override { return now; }
};

// The pointer as the shell reports it while nobody touches the screen.
void RegisterIdlePointer()
{
    using TE::icall::Id;
    using TE::icall::Register;
    Register<Id::Input_get_touchCount>([]() -> int32_t { return 0; });
    Register<Id::Input_INTERNAL_get_mousePosition>([](TE::Vector3* out) { *out = TE::Vector3{}; });
    Register<Id::Input_GetMouseButton>([](int32_t) -> bool { return false; });
    Register<Id::Input_GetMouseButtonDown>([](int32_t) -> bool { return false; });
    Register<Id::Input_GetMouseButtonUp>([](int32_t) -> bool { return false; });
}

struct Run
{
    StepClock clock;
    LevelManager* level = nullptr;
    DefaultLevelMode* mode = nullptr;
    Contraption* proto = nullptr;
    int32_t frame = 0;
    int32_t plays = 0;
    // The key part's start of the current run and its greatest distance from it in any run.
    TE::Vector3 runStart{};
    float farthest = 0.0f;
};
Run* g_run = nullptr;

void Frame(Run& run)
{
    run.clock.now += kStep;
    PlayerLoop();
}

// The play request through the level and its mode; then the propellers and engines of the copy on.
void Play(Run& run)
{
    run.level->SetGameState(LevelState::Running);
    Contraption* running = run.level->get_ContraptionRunning();
    if (!TE::Object::op_Implicit(running))
    {
        std::fprintf(stderr, "the play request made no running copy\n");
        std::abort();
    }
    rt::List<BasePart*>* parts = running->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (rt::As<PropellerPart>(part) != nullptr || rt::As<EnginePart>(part) != nullptr)
            part->SetPowered(true);
    }
    run.runStart = running->FindPartOfType10()->get_transform()->get_position();
    run.frame = 0;
    ++run.plays;
}

// The engine as the player starts it with the physics, a level with its standard mode, the building
// screen and the 60 parts on its vehicle being built, and the first play.
struct Setup
{
    Setup()
    {
        try
        {
            Start();
        }
        catch (const rt::ManagedException& e)
        {
            std::fprintf(stderr, "the run could not be set up: %s: %s\n",
                         rt::ClassGetFullName(e.GetClass()).c_str(), e.Message().c_str());
            std::abort();
        }
    }

    void Start()
    {
        static Run run;
        g_run = &run;
        gamebench::EngineStart start;
        start.physics = true;
        start.registerClasses = [] { RegisterCameraClassCallbacks(); };
        start.afterRuntime = &RegisterIdlePointer;
        start.tags = {{20100, "Contraption"},
                      {20101, LevelManager::kLevelTag},
                      {20102, LevelManager::kPreviewTag},
                      {20103, LevelGameMode::kRunObjectTag}};
        gamebench::StartEngine(start);
        TimeManager* time = GetTimeManagerPtr();
        time->SetClock(&run.clock);
        time->ResetTime(true);
        time->SetMaximumDeltaTime(10.0f);
        time->SetFixedDeltaTime(kStep);

        // The game's progress store, which the level reads and writes, as every level scene has it.
        rt::NewObject<TE::GameObject>(RT_STR("Game Progress"))->AddComponent<GameProgress>();
        auto* camera = rt::NewObject<TE::GameObject>(RT_STR("Main Camera"));
        GameBehaviour::s_currentCamera = camera->AddComponent<TE::Camera>();
        Singleton<InputLockRegistry>::s_instance =
            rt::NewObject<TE::GameObject>(RT_STR("Input"))->AddComponent<InputLockRegistry>();
        // The ground under the vehicle, as in the reference scene: a static box 100 x 1 x 100 whose top
        // is the bottom row's underside, icy (friction 0.05, the smaller of two frictions) so that the
        // propellers move the vehicle along it.
        auto* ground = rt::NewObject<TE::GameObject>(RT_STR("Ground"));
        ground->get_transform()->set_position(TE::Vector3{0.0f, -1.0f, 0.0f});
        auto* box = rt::As<TE::BoxCollider>(
            vehicle::physics::AddBoxCollider(ground, TE::Vector3{100.0f, 1.0f, 100.0f}));
        PhysicMaterial* ice = CreateObjectOfClass<PhysicMaterial>();
        ice->Reset();
        ice->m_DynamicFriction = 0.05f;
        ice->m_StaticFriction = 0.05f;
        ice->m_FrictionCombine = 1;
        ice->AfterLoad(0);
        static_cast<Collider*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(box)))
            ->SetMaterial(ice);
        // Waking, the level sets itself up with the standard mode.
        run.level = rt::NewObject<TE::GameObject>(RT_STR("Level"))->AddComponent<LevelManager>();
        run.mode = rt::Cast<DefaultLevelMode>(run.level->get_GameModeData());
        for (int32_t row = 0; row < kRows; ++row)
            run.mode->m_gridMask->Add((1 << kColumns) - 1);
        auto* build = rt::NewObject<TE::GameObject>(RT_STR("Build"))->AddComponent<BuildModeController>();
        run.level->m_buildModeController = build;
        run.proto = PartFactory::CreateVehiclePrefab();
        build->m_contraption = run.proto;
        run.mode->set_ContraptionProto(run.proto);
        run.level->SetUpGrid(kColumns, kRows, 0, kRows - 1, 0, 0, 0);
        build->m_idleHintDone = true;
        for (int32_t i = 0; i < kParts; ++i)
        {
            const int32_t column = i % kColumns;
            const int32_t row = i / kColumns;
            BasePart* part = PartFactory::CreatePartTemplate(PartTypeAt(column, row));
            // The driver's engine powers the six propellers a little above their need.
            if (part->m_partType == 10)
                part->m_enginePower = 8.0f;
            part->get_gameObject()->SetActive(true);
            run.proto->PlacePart(column, row, part, false);
        }
        run.level->SetGameState(LevelState::Building);
        Frame(run);
        Play(run);
        // The copy's parts have started (their first frames) before anything is measured.
        for (int i = 0; i < 3; ++i)
            Frame(run);
        gamebench::WrapScriptPasses();
    }
};

void BM_RunningGameCodeOfAFrame(benchmark::State& state)
{
    Run& run = *g_run;
    int32_t fixedUpdates = 0;
    gamebench::PhysicsSimulation().seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (run.frame >= kFramesPerRun)
        {
            const TE::Vector3 key =
                run.level->get_ContraptionRunning()->FindPartOfType10()->get_transform()->get_position();
            run.farthest = std::max(run.farthest, TE::Vector3::Distance(key, run.runStart));
            // Back to building and a new run, not measured.
            run.level->SetGameState(LevelState::Building);
            Frame(run);
            Play(run);
        }
        gamebench::ScriptPasses().seconds = 0.0;
        Frame(run);
        ++run.frame;
        ++frames;
        state.SetIterationTime(gamebench::ScriptPasses().seconds);
    }
    Contraption* running = run.level->get_ContraptionRunning();
    if (!TE::Object::op_Implicit(running) || run.level->get_GameState() != LevelState::Running)
    {
        state.SkipWithError("the level is not running its copy");
        return;
    }
    rt::List<BasePart*>* parts = running->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
        if (auto* propeller = rt::As<PropellerPart>(parts->get_Item(i));
            propeller != nullptr && propeller->get_IsOn())
            ++fixedUpdates;
    // The engine's simulation of the vehicle per frame, in microseconds (the frames' mean).
    state.counters["physicsStepUs"] =
        frames > 0 ? gamebench::PhysicsSimulation().seconds * 1e6 / static_cast<double>(frames) : 0.0;
    state.counters["parts"] = static_cast<double>(parts->get_Count());
    state.counters["propellersOn"] = static_cast<double>(fixedUpdates);
    state.counters["plays"] = static_cast<double>(run.plays);
    // How far the key part came in a run of 300 frames (the farthest of the runs).
    state.counters["keyMoved"] = run.farthest;
}
BENCHMARK(BM_RunningGameCodeOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BulletStepOfTheSameScene(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(1.0f, inertia);
    btBoxShape groundShape(btVector3(50, 0.5f, 50));
    btTransform groundAt;
    groundAt.setIdentity();
    groundAt.setOrigin(btVector3(0, -1.0f, 0));
    btDefaultMotionState groundMotion(groundAt);
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0.0f, &groundMotion, &groundShape));
    // The icy ground of the game's scene.
    ground.setFriction(0.05f);
    world.addRigidBody(&ground);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btFixedConstraint>> constraints;
    for (int32_t i = 0; i < kParts; ++i)
    {
        btTransform at;
        at.setIdentity();
        at.setOrigin(btVector3(static_cast<btScalar>(i % kColumns), static_cast<btScalar>(i / kColumns), 0));
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), &shape, inertia);
        info.m_linearDamping = 0.2f;
        info.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setLinearFactor(btVector3(1, 1, 0));
        bodies.back()->setAngularFactor(btVector3(0, 0, 1));
        bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    }
    for (int32_t i = 0; i < kParts; ++i)
        for (int32_t n : {i % kColumns < kColumns - 1 ? i + 1 : -1, i >= kColumns ? i - kColumns : -1})
        {
            if (n < 0)
                continue;
            btTransform frameA, frameB;
            frameA.setIdentity();
            frameB.setIdentity();
            frameB.setOrigin(bodies[static_cast<size_t>(i)]->getWorldTransform().getOrigin() -
                             bodies[static_cast<size_t>(n)]->getWorldTransform().getOrigin());
            constraints.push_back(std::make_unique<btFixedConstraint>(
                *bodies[static_cast<size_t>(i)], *bodies[static_cast<size_t>(n)], frameA, frameB));
            world.addConstraint(constraints.back().get(), true);
        }
    for (auto _ : state)
        world.stepSimulation(kStep, 0, kStep);
    for (auto& c : constraints)
        world.removeConstraint(c.get());
    for (auto& b : bodies)
        world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
    state.counters["constraints"] = static_cast<double>(constraints.size());
}
BENCHMARK(BM_BulletStepOfTheSameScene)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
