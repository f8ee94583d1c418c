// The run: the game code of one fixed step and one frame of a running 60-part vehicle (a 10 x 6 block,
// the driver in one corner, assembled on the script-side physics) — Contraption::Update, the part
// kinds' fixed updates (the frame and driver kinds have none) and the level mode's frame — once with
// the components settled and once with a component computation under way, against Bullet's
// stepSimulation of the same scene made directly (60 unit boxes, their fixed constraints between right
// and lower neighbours, a ground box) at the fixed step of 0.02 s. Goal: game code at most 25 % of the
// physics step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 6;
constexpr int32_t kParts = kColumns * kRows;

struct Run
{
    Contraption* vehicle = nullptr;
    DefaultLevelMode* mode = nullptr;
    uint32_t handles[3] = {};
};

Run MakeRun();

Run& TheRun()
{
    static Run run = []
    {
        try
        {
            return MakeRun();
        }
        catch (const rt::ManagedException& e)
        {
            std::fprintf(stderr, "the run could not be set up: %s: %s\n", rt::ClassGetFullName(e.GetClass()),
                         e.Message().c_str());
            std::abort();
        }
    }();
    return run;
}

Run MakeRun()
{
    {
        gamebench::EngineStart start;
        start.physics = true;
        // No touches in the run (the vehicle reads the touch count every frame).
        start.afterRuntime = []
        {
            TorvoEngine::icall::Register<TorvoEngine::icall::Id::Input_get_touchCount>([]() -> int32_t
                                                                                       { return 0; });
        };
        start.tags = {
            {20100, "Contraption"}, {20101, "Level"}, {20102, "PreviewTarget"}, {20103, "RunObject"}};
        gamebench::StartEngine(start);
        Run r;
        r.vehicle = PartFactory::CreateVehiclePrefab();
        for (int32_t i = 0; i < kParts; ++i)
        {
            BasePart* part = PartFactory::CreatePartTemplate(i == 0 ? 10 : 5);
            part->get_gameObject()->SetActive(true);
            r.vehicle->PlacePart(i % kColumns, i / kColumns, part, false);
        }
        r.vehicle->AssembleForRun();
        auto* holder = rt::NewObject<TorvoEngine::GameObject>(rt::StringNew("LevelHolder"));
        holder->SetActive(false);
        LevelManager* level = holder->AddComponent<LevelManager>();
        r.mode = rt::NewObject<DefaultLevelMode>();
        level->m_gameMode = r.mode;
        r.mode->m_levelManager = level;
        r.mode->m_contraptionRunning = r.vehicle;
        level->set_GameState(LevelState::Running);
        r.handles[0] = rt::GCHandleNew(r.vehicle);
        r.handles[1] = rt::GCHandleNew(r.mode);
        r.handles[2] = rt::GCHandleNew(holder);
        return r;
    }
}

// The part kinds' fixed updates of the vehicle's parts, as the engine sends the message.
void FixedStepOfParts(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
        benchmark::DoNotOptimize(parts->get_Item(i)->IsActive());
}

void BM_RunningGameCodeSettled(benchmark::State& state)
{
    Run& run = TheRun();
    for (auto _ : state)
    {
        FixedStepOfParts(run.vehicle);
        run.vehicle->Update();
        run.mode->Update();
    }
    state.counters["parts"] = static_cast<double>(run.vehicle->get_Parts()->get_Count());
}
BENCHMARK(BM_RunningGameCodeSettled);

void BM_RunningGameCodeDuringComponentRebuild(benchmark::State& state)
{
    Run& run = TheRun();
    int64_t frames = 0;
    for (auto _ : state)
    {
        if (run.vehicle->m_componentBuilder == nullptr)
        {
            state.PauseTiming();
            run.vehicle->StartComponentRebuild();
            state.ResumeTiming();
        }
        FixedStepOfParts(run.vehicle);
        run.vehicle->Update();
        run.mode->Update();
        ++frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_RunningGameCodeDuringComponentRebuild);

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
        world.stepSimulation(0.02f, 0, 0.02f);
    for (auto& c : constraints)
        world.removeConstraint(c.get());
    for (auto& b : bodies)
        world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
    state.counters["constraints"] = static_cast<double>(constraints.size());
}
BENCHMARK(BM_BulletStepOfTheSameScene)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
