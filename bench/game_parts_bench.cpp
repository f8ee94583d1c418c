// The powered parts: 500 fixed steps of a running vehicle with 4 ropes, 2 tethered lifts (a stack over
// the driver) and a piston fired at the first step, made from the part templates and assembled for a run
// (the scripts' fixed updates, the player's physics step and the frame's delayed calls, as the player
// runs them), against the same bodies, joints and forces stepped by a hand-written btDiscreteDynamicsWorld
// loop: unit boxes for the frames, the driver and the piston joined by fixed constraints, eight small
// balls a rope on point-to-point links between its frames, the lifts' balls on springs to the driver with
// their lift force every step, and the piston head on a driven six-axis spring. Goal: at most 1.4 times.
// Each measured run starts from a fresh vehicle (made outside the measure).
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/player/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/shaders/Material.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/TetheredLiftPart.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 500;
constexpr float kStep = 0.02f;

// The bottom row from x = -6: frames (5), ropes (30), the driver (10) at 0 and the piston (38, facing
// right) before the last frame; the lift stack stands over the driver.
constexpr int32_t kRow[] = {5, 30, 5, 30, 5, 5, 10, 5, 30, 5, 30, 38, 5};
constexpr int32_t kFirstX = -6;
constexpr int32_t kCells = static_cast<int32_t>(sizeof kRow / sizeof kRow[0]);


Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

struct GameScene
{
    game_test::RunClock clock;
    LevelGameMode* mode = nullptr;
    TE::GameObject* ground = nullptr;
};
GameScene* g_scene = nullptr;

struct Setup
{
    Setup()
    {
        static GameScene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.physics = true;
        // The renderers and materials the parts draw with: the ropes' and the tethers' lines.
        start.registerClasses = []
        {
            RegisterMeshesClassCallbacks();
            RegisterShadersClassCallbacks();
        };
        start.tags = {{20100, "Contraption"}};
        gamebench::StartEngine(start);
        SetPlayerServices(&scene.clock);
        // The level, asleep: its mode names the running vehicle (the piston asks it for its neighbour)
        // and its running state lets the parts take presses.
        auto* levelObject = rt::NewObject<TE::GameObject>(RT_STR("Level"));
        levelObject->SetActive(false);
        auto* level = levelObject->AddComponent<LevelManager>();
        scene.mode = rt::NewObject<LevelGameMode>();
        level->m_gameMode = scene.mode;
        scene.mode->Initialize(level);
        level->set_GameState(LevelState::Running);
        GameBehaviour::s_levelController = level;
        scene.ground = rt::NewObject<TE::GameObject>(RT_STR("Ground"));
        scene.ground->get_transform()->set_position(TE::Vector3{0.0f, -1.0f, 0.0f});
        scene.ground->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{60.0f, 1.0f, 4.0f});
    }
};

// The vehicle assembled for its run.
Contraption* MakeVehicle()
{
    TE::Random::InitState(19);
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    for (int32_t i = 0; i < kCells; ++i)
    {
        BasePart* part = PartFactory::CreatePartTemplate(kRow[i]);
        part->get_gameObject()->SetActive(true);
        if (kRow[i] == 38)
            part->SetRotation(1);
        vehicle->PlacePart(kFirstX + i, 0, part, false);
    }
    auto* lift = rt::As<TetheredLiftPart>(PartFactory::CreatePartTemplate(43));
    lift->get_gameObject()->SetActive(true);
    lift->m_stackCount = 2;
    vehicle->PlacePart(0, 1, lift, false);
    g_scene->mode->m_contraptionRunning = vehicle;
    vehicle->AssembleForRun();
    return vehicle;
}

// The piston fires once the vehicle has settled, a touch on it as the vehicle's touch path gives it.
constexpr int32_t kFireStep = 20;
void FirePiston(Contraption* vehicle)
{
    if (BasePart* piston = vehicle->FindPartByType(38); TE::Object::op_Implicit(piston))
        piston->PressAt(piston->get_Position());
}

void GameFrame()
{
    game_test::StepScriptsAndPhysics(g_scene->clock);
}

void BM_PartsThroughTheGame(benchmark::State& state)
{
    int32_t bodies = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Contraption* vehicle = MakeVehicle();
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            if (step == kFireStep)
                FirePiston(vehicle);
            GameFrame();
        }
        state.PauseTiming();
        rt::Array<TE::Rigidbody*>* found = vehicle->GetComponentsInChildren<TE::Rigidbody>();
        bodies = found != nullptr ? found->Length() : 0;
        if (Object* native = NativeOf(vehicle->get_gameObject()))
            DestroyObject(native);
        GameFrame(); // the destroyed objects go
        // The script handles of the routines the run started (the piston's, the clean-up after its
        // firing) are collected, and their finalizers let go of the engine's coroutines.
        rt::GCWaitForPendingFinalizers();
        state.ResumeTiming();
    }
    state.counters["bodies"] = bodies;
}
BENCHMARK(BM_PartsThroughTheGame)->Unit(benchmark::kMillisecond);

// The same scene made directly with Bullet.
struct BulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape headShape{btVector3(0.4f, 0.15f, 0.4f)};
    btSphereShape node{PartFactory::kRopeNodeRadius};
    btSphereShape liftShape{TetheredLiftPart::kBodyRadius};
    btBoxShape groundShape{btVector3(30.0f, 0.5f, 2.0f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::vector<btRigidBody*> lifts;

    btRigidBody* Body(btCollisionShape* shape, float mass, btVector3 at)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        if (mass > 0.0f)
        {
            body->setLinearFactor(btVector3(1, 1, 0));
            body->setAngularFactor(btVector3(0, 0, 1));
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(body);
        return body;
    }
    void Add(btTypedConstraint* c)
    {
        constraints.emplace_back(c);
        world.addConstraint(c, true);
    }
    void Fixed(btRigidBody* a, btRigidBody* b)
    {
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fb.setOrigin(a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin());
        Add(new btFixedConstraint(*a, *b, fa, fb));
    }
    btGeneric6DofSpring2Constraint* Spring(btRigidBody* a, btRigidBody* b, float stiffness, float damping)
    {
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fb.setOrigin(a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin());
        auto* c = new btGeneric6DofSpring2Constraint(*a, *b, fa, fb);
        for (int axis = 0; axis < 3; ++axis)
        {
            c->setLimit(axis, -1.0f, 1.0f);
            c->enableSpring(axis, true);
            c->setStiffness(axis, stiffness);
            c->setDamping(axis, damping);
        }
        Add(c);
        return c;
    }

    BulletScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        Body(&groundShape, 0.0f, btVector3(0, -1.0f, 0));
        std::vector<btRigidBody*> cells(kCells, nullptr);
        btRigidBody* driver = nullptr;
        for (int32_t i = 0; i < kCells; ++i)
            if (kRow[i] != 30)
            {
                cells[i] = Body(&box, 1.0f, btVector3(static_cast<float>(kFirstX + i), 0, 0));
                if (kRow[i] == 10)
                    driver = cells[i];
            }
        for (int32_t i = 0; i + 1 < kCells; ++i)
            if (cells[i] != nullptr && cells[i + 1] != nullptr && kRow[i] != 38)
                Fixed(cells[i], cells[i + 1]);
        for (int32_t i = 0; i < kCells; ++i)
        {
            if (kRow[i] != 30)
                continue;
            // Eight balls 0.5 apart across the rope's cell, linked to each other and the frames beside.
            btRigidBody* previous = cells[i - 1];
            btVector3 previousAnchor(0.5f, 0, 0);
            for (int32_t n = 0; n < Rope::kNodeCount; ++n)
            {
                const float x = static_cast<float>(kFirstX + i) - 0.5f + (n + 0.5f) / Rope::kNodeCount;
                btRigidBody* ball = Body(&node, PartFactory::kRopeNodeMass, btVector3(x, 0, 0));
                const btVector3 offset =
                    ball->getWorldTransform().getOrigin() - previous->getWorldTransform().getOrigin();
                Add(new btPoint2PointConstraint(*previous, *ball, n == 0 ? previousAnchor : offset,
                                                btVector3(0, 0, 0)));
                previous = ball;
            }
            Add(new btPoint2PointConstraint(*previous, *cells[i + 1], btVector3(0, 0, 0),
                                            btVector3(-0.5f, 0, 0)));
        }
        // The lifts: balls over the driver on springs of 100 with damping 10, pulled up every step.
        for (int32_t k = 0; k < 2; ++k)
        {
            btRigidBody* lift = Body(&liftShape, TetheredLiftPart::kMass, btVector3(0, 1.0f + k * 0.1f, 0));
            lift->setDamping(TetheredLiftPart::kDrag, 0.05f);
            Spring(lift, driver, TetheredLiftPart::kSpring, TetheredLiftPart::kDamper);
            lifts.push_back(lift);
        }
        // The piston head on a driven spring along the piston's up.
        for (int32_t i = 0; i < kCells; ++i)
            if (kRow[i] == 38)
            {
                btRigidBody* head = Body(&headShape, 0.5f, btVector3(static_cast<float>(kFirstX + i), 0, 0));
                btGeneric6DofSpring2Constraint* drive = Spring(head, cells[i], 60.0f, 3.0f);
                drive->setEquilibriumPoint(0, 2.5f);
            }
    }
    ~BulletScene()
    {
        for (auto& c : constraints)
            world.removeConstraint(c.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;
};

void BM_SameBodiesStepByHand(benchmark::State& state)
{
    size_t bodies = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<BulletScene>();
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            for (btRigidBody* lift : scene->lifts)
                lift->applyCentralForce(btVector3(0, 10.0f, 0));
            scene->world.stepSimulation(kStep, 0, kStep);
        }
        state.PauseTiming();
        bodies = scene->bodies.size() - 1;
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["bodies"] = static_cast<double>(bodies);
}
BENCHMARK(BM_SameBodiesStepByHand)->Unit(benchmark::kMillisecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
