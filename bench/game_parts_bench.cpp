// The powered parts: 500 fixed steps of a running vehicle with 4 ropes, 2 tethered lifts (a stack over
// the driver) and a piston fired at step 20, made from the part templates and assembled for a run (the
// scripts' fixed updates, the player's physics step and the frame's delayed calls, as the player runs
// them), against the same 49 bodies, 17 joints and forces stepped by a hand-written
// btDiscreteDynamicsWorld loop (see BulletScene). Both sides report their bodies and joints at the end
// of a run, so a drift between them shows. Goal: at most 1.4 times. Each measured run starts from a
// fresh vehicle (made outside the measure).
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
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
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/shaders/Material.h"
#include "game/flow/GameSession.h"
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
        // The game's session, as the player always has one: the parts' contact handling asks for it (and a
        // lookup that finds none walks every object each time).
        rt::NewObject<TE::GameObject>(RT_STR("Session"))->AddComponent<GameSession>();
        scene.ground = rt::NewObject<TE::GameObject>(RT_STR("Ground"));
        scene.ground->get_transform()->set_position(TE::Vector3{0.0f, -1.0f, 0.0f});
        scene.ground->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{60.0f, 1.0f, 4.0f});
    }
};

// The part templates' own prefabs (a rope's node, a piston's head) wait under an inactive holder, as a
// level's prefabs stay out of its world: the templates are placed and woken themselves, and prefabs left
// under them would wake too and fall through the run as stray bodies.
TE::GameObject* g_prefabs = nullptr;
void KeepOutOfTheWorld(TE::GameObject* prefab)
{
    if (prefab != nullptr)
        prefab->get_transform()->set_parent(g_prefabs->get_transform());
}

// The vehicle assembled for its run.
Contraption* MakeVehicle()
{
    TE::Random::InitState(19);
    g_prefabs = rt::NewObject<TE::GameObject>(RT_STR("Prefabs"));
    g_prefabs->SetActive(false);
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    for (int32_t i = 0; i < kCells; ++i)
    {
        BasePart* part = PartFactory::CreatePartTemplate(kRow[i]);
        if (auto* rope = rt::As<Rope>(part))
            KeepOutOfTheWorld(rope->m_nodePrefab);
        if (auto* piston = rt::As<PistonPart>(part))
            KeepOutOfTheWorld(rt::As<TE::GameObject>(piston->m_headPrefab));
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
    int32_t bodies = 0, joints = 0;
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
        rt::Array<TE::Rigidbody*>* found = TE::Object::FindObjectsOfType<TE::Rigidbody>();
        bodies = found != nullptr ? found->Length() : 0;
        rt::Array<TE::Joint*>* linked = TE::Object::FindObjectsOfType<TE::Joint>();
        joints = linked != nullptr ? linked->Length() : 0;
        if (Object* native = NativeOf(vehicle->get_gameObject()))
            DestroyObject(native);
        if (Object* native = NativeOf(g_prefabs))
            DestroyObject(native);
        GameFrame(); // the destroyed objects go
        // The script handles of the routines the run started (the piston's, the clean-up after its
        // firing) are collected, and their finalizers let go of the engine's coroutines.
        rt::GCWaitForPendingFinalizers();
        state.ResumeTiming();
    }
    state.counters["bodies"] = bodies;
    state.counters["joints"] = joints;
}
BENCHMARK(BM_PartsThroughTheGame)->Unit(benchmark::kMillisecond);

// The same scene made directly with Bullet, body for body and joint for joint as the assembly leaves
// it (every joint a six-axis spring constraint, as the physics kit makes them): the frames, the driver
// and the piston as unit boxes; each rope's own box, kinematic, and its eight balls, zig-zagged over its
// cell and hinged to the parts beside it, held together by the rope's forces each step; the two lifts'
// balls, each fixed and sprung to the driver, lifted each step, with the driver's stabiliser to the
// world; the vehicle's root body; the piston head made and driven when the piston fires, and the solver
// iterations raised with it.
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
    btCompoundShape rootShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::vector<btRigidBody*> lifts;
    std::vector<std::vector<btRigidBody*>> ropes;
    std::vector<float> ropeTension;
    btRigidBody* piston = nullptr;
    btRigidBody* head = nullptr;
    btTypedConstraint* pistonJoint = nullptr;

    // Linear factor and angular factor as the body's constraints give them (frames: in the plane,
    // turning about z only; lifts: turning about z only; rope balls and the head: free).
    btRigidBody* Body(btCollisionShape* shape, float mass, btVector3 at, bool planar = false,
                      bool upright = false)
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
            if (planar)
                body->setLinearFactor(btVector3(1, 1, 0));
            if (planar || upright)
                body->setAngularFactor(btVector3(0, 0, 1));
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(body);
        return body;
    }
    btRigidBody* Kinematic(btCollisionShape* shape, btVector3 at)
    {
        btRigidBody* body = Body(shape, 0.0f, at);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
        return body;
    }
    // A six-axis constraint from a to b at b's origin, every axis locked; the callers free or spring some.
    btGeneric6DofSpring2Constraint* Joint(btRigidBody* a, btRigidBody* b)
    {
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fa.setOrigin(b->getWorldTransform().getOrigin() - a->getWorldTransform().getOrigin());
        auto* c = new btGeneric6DofSpring2Constraint(*a, *b, fa, fb, RO_XYZ);
        c->setLinearLowerLimit(btVector3(0, 0, 0));
        c->setLinearUpperLimit(btVector3(0, 0, 0));
        c->setAngularLowerLimit(btVector3(0, 0, 0));
        c->setAngularUpperLimit(btVector3(0, 0, 0));
        constraints.emplace_back(c);
        world.addConstraint(c, true);
        return c;
    }
    void Hinge(btRigidBody* a, btRigidBody* b)
    {
        btGeneric6DofSpring2Constraint* c = Joint(a, b);
        c->setAngularLowerLimit(btVector3(0, 0, 1));
        c->setAngularUpperLimit(btVector3(0, 0, -1));
    }
    void Tether(btRigidBody* lift, btRigidBody* driver, float maxDistance)
    {
        btGeneric6DofSpring2Constraint* c = Joint(lift, driver);
        c->setLinearLowerLimit(btVector3(-maxDistance, -maxDistance, -maxDistance));
        c->setLinearUpperLimit(btVector3(maxDistance, maxDistance, maxDistance));
        c->setAngularLowerLimit(btVector3(1, 1, 1));
        c->setAngularUpperLimit(btVector3(-1, -1, -1));
        for (int axis = 0; axis < 3; ++axis)
        {
            c->enableSpring(axis, true);
            c->setStiffness(axis, TetheredLiftPart::kSpring);
            c->setDamping(axis, TetheredLiftPart::kDamper);
        }
    }

    BulletScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
        Body(&groundShape, 0.0f, btVector3(0, -1.0f, 0));
        Body(&rootShape, 1.0f, btVector3(0, 0, 0));
        std::vector<btRigidBody*> cells(kCells, nullptr);
        btRigidBody* driver = nullptr;
        for (int32_t i = 0; i < kCells; ++i)
        {
            const btVector3 at(static_cast<float>(kFirstX + i), 0, -0.1f);
            if (kRow[i] == 30)
            {
                Kinematic(&box, at);
                continue;
            }
            cells[i] = Body(&box, 1.0f, at, true);
            cells[i]->setDamping(0.2f, 0.05f);
            if (kRow[i] == 10)
                driver = cells[i];
            if (kRow[i] == 38)
                piston = cells[i];
        }
        for (int32_t i = 0; i + 1 < kCells; ++i)
            if (cells[i] != nullptr && cells[i + 1] != nullptr)
            {
                btGeneric6DofSpring2Constraint* c = Joint(cells[i], cells[i + 1]);
                if (kRow[i] == 38)
                    pistonJoint = c;
            }
        for (int32_t i = 0; i < kCells; ++i)
        {
            if (kRow[i] != 30)
                continue;
            // The zig-zag of the rope's nodes from the cell's left edge, the last at its right edge;
            // the end nodes hinged to the parts beside.
            std::vector<btRigidBody*> nodes;
            btVector3 p(static_cast<float>(kFirstX + i) - 0.5f, 0, -0.1f);
            float angle = -Rope::kZigZagAngle;
            for (int32_t n = 0; n < Rope::kNodeCount; ++n)
            {
                if (n == Rope::kNodeCount - 1)
                    p = btVector3(static_cast<float>(kFirstX + i) + 0.5f, 0, -0.1f);
                nodes.push_back(Body(&node, PartFactory::kRopeNodeMass, p));
                const float radians = angle * SIMD_PI / 180.0f;
                p += btVector3(std::cos(radians), std::sin(radians), 0) * Rope::kNodeSpacing;
                angle = n % 2 == 1 ? -Rope::kZigZagAngle : Rope::kZigZagAngle;
            }
            Hinge(cells[i - 1], nodes.front());
            Hinge(cells[i + 1], nodes.back());
            ropes.push_back(nodes);
            ropeTension.push_back(0.0f);
        }
        // The lift stack over the driver: two balls, each fixed and sprung to it; the driver's
        // stabiliser holds it to the world about its turning axis.
        for (int32_t k = 0; k < 2; ++k)
        {
            btRigidBody* lift = Body(&liftShape, TetheredLiftPart::kMass,
                                     btVector3(-0.4f + k * 0.4f, 1.0f, -0.5f), false, true);
            lift->setDamping(TetheredLiftPart::kDrag, TetheredLiftPart::kAngularDrag);
            Joint(lift, driver);
            Tether(lift, driver, TetheredLiftPart::kDriverSlack + 0.5f);
            lifts.push_back(lift);
        }
        btGeneric6DofSpring2Constraint* stabiliser = Joint(driver, &btTypedConstraint::getFixedBody());
        stabiliser->setAngularLowerLimit(btVector3(-1, 0, 0));
        stabiliser->setAngularUpperLimit(btVector3(0, 0, 0));
    }
    // The piston fires: the joint to the part it points at breaks, and its head, a box on a six-axis
    // joint, is driven out along the piston's up, with the solver's iterations raised as the head's body
    // asks.
    void Fire()
    {
        world.removeConstraint(pistonJoint);
        const btVector3 at = piston->getWorldTransform().getOrigin();
        head = Body(&headShape, PistonPart::kHeadMass, at);
        btGeneric6DofSpring2Constraint* drive = Joint(piston, head);
        drive->setLinearLowerLimit(btVector3(0, -PistonPart::kTravel, 0));
        drive->setLinearUpperLimit(btVector3(0, PistonPart::kTravel, 0));
        drive->enableSpring(0, true);
        drive->setStiffness(0, PistonPart::kSideSpring);
        drive->setDamping(0, PistonPart::kSideDamper);
        drive->enableSpring(1, true);
        drive->setStiffness(1, 60.0f);
        drive->setDamping(1, 3.0f);
        drive->setEquilibriumPoint(1, 2.5f);
        world.getSolverInfo().m_numIterations = static_cast<int>(6 * PistonPart::kSolverFactor);
    }
    // The rope's and the lifts' forces of one step, as the parts apply them.
    void ApplyForces()
    {
        for (size_t r = 0; r < ropes.size(); ++r)
        {
            std::vector<btRigidBody*>& n = ropes[r];
            const int32_t count = static_cast<int32_t>(n.size());
            const float top = std::max(n.front()->getLinearVelocity().length(), n.back()->getLinearVelocity().length());
            const float drag = Rope::NodeDrag(top);
            for (int32_t k = 0; k < count; ++k)
            {
                const btVector3 v = n[k]->getLinearVelocity();
                const btVector3 m = v - n[k == 0 ? k : k - 1]->getLinearVelocity() * 0.4f -
                                    n[k == count - 1 ? k : k + 1]->getLinearVelocity() * 0.4f;
                if (v.length2() > 0.0f)
                    n[k]->applyCentralForce(v.normalized() * (-0.02f * m.length2()));
                n[k]->setDamping(drag, 0.05f);
            }
            float sum = 0.0f;
            for (int32_t j = 0; j + 1 < count; ++j)
            {
                const btVector3 d = n[j + 1]->getWorldTransform().getOrigin() - n[j]->getWorldTransform().getOrigin();
                const float length = d.length();
                sum += length;
                const float f = Rope::LinkForce(length);
                if (f == 0.0f)
                    continue;
                n[j]->applyCentralForce(d / length * f);
                n[j + 1]->applyCentralForce(d / length * -f);
            }
            const float rest = Rope::RestLength(count);
            const float tension = Rope::Tension(sum, rest);
            const float previous = ropeTension[r];
            ropeTension[r] = tension;
            if (sum <= rest)
                continue;
            const float f = Rope::EndForce(tension, previous);
            const btVector3 p0 = n[0]->getWorldTransform().getOrigin();
            const btVector3 pl = n[count - 1]->getWorldTransform().getOrigin();
            n[0]->applyCentralForce((n[1]->getWorldTransform().getOrigin() - p0).normalized() * f);
            n[count - 1]->applyCentralForce((n[count - 2]->getWorldTransform().getOrigin() - pl).normalized() * f);
        }
        for (btRigidBody* lift : lifts)
        {
            // The lift's force, eased above its top speed.
            const btVector3 v = lift->getLinearVelocity();
            const float s = v.y() > 0.0f ? v.y() : 0.0f;
            const float force = s > 10.0f ? 10.0f / (s + 1.0f - 10.0f) : 10.0f;
            lift->applyCentralForce(btVector3(0, force, 0));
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
    size_t bodies = 0, joints = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<BulletScene>();
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            if (step == kFireStep)
                scene->Fire();
            scene->ApplyForces();
            scene->world.stepSimulation(kStep, 0, kStep);
        }
        state.PauseTiming();
        bodies = scene->bodies.size() - 1;
        joints = static_cast<size_t>(scene->world.getNumConstraints());
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["bodies"] = static_cast<double>(bodies);
    state.counters["joints"] = static_cast<double>(joints);
}
BENCHMARK(BM_SameBodiesStepByHand)->Unit(benchmark::kMillisecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
