// The motor wheels: 600 fixed steps of a running vehicle on four motor wheels (a row of wheel, frame,
// wheel, driver, wheel, frame, wheel, assembled for a run from the part templates) over low-friction
// ground and a ramp, through the game's parts (the scripts' fixed updates with each wheel's probe
// ray, drive, rolling resistance and push, and the player's physics step, as the player runs them),
// against the same bodies, joints and forces stepped by a hand-written btDiscreteDynamicsWorld loop
// (see BulletScene). Both sides report their bodies, joints and the driver's end x, so a drift between
// them shows. Goal: at most 1.3 times. Each measured run starts from a fresh vehicle (made outside the
// measure).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/objects/DestroyObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/flow/GameSession.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/WheelParts.h"
#include "game/vehicle/tests/PhysicsRunWorld.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int32_t kSteps = 600;
constexpr float kStep = 0.02f;
constexpr int32_t kWheel = 9;
constexpr int32_t kFrame = 5;
constexpr int32_t kRow[] = {kWheel, kFrame, kWheel, vehicle::kTypeDriver, kWheel, kFrame, kWheel};
constexpr int32_t kFirstX = -3;
constexpr int32_t kCells = static_cast<int32_t>(sizeof kRow / sizeof kRow[0]);
// Each wheel drives with this much per unit of power; the driver gives two units over the four.
constexpr float kForceMultiplier = 10.0f;
constexpr float kEnginePower = 2.0f;
constexpr float kIceFriction = 0.05f;
// The drag every part's body gets when the vehicle is assembled.
constexpr float kPartDrag = 0.2f;
constexpr float kPartAngularDrag = 0.05f;
// The wheels are frictionless balls, as the game's wheel prefabs are: their push presses them onto the
// ground, where any friction would brake them.
constexpr float kWheelFriction = 0.0f;
// The terrain's boxes (centre, size, turn about z in degrees): the flat ground (its top at y = -0.5) and a
// ramp rising at 3 degrees from x = 10 (its near edge just under the ground's top) to about y = +0.55 at
// x = 30, where it drops back to the ground.
constexpr int32_t kTerrainBoxes = 2;
constexpr float kTerrain[kTerrainBoxes][7] = {
    {20.0f, -1.0f, 0.0f, 60.0f, 1.0f, 4.0f, 0.0f},
    {20.0f, -0.47658f, 0.0f, 20.0f, 1.0f, 4.0f, 3.0f},
};

Object* NativeOf(TE::Object* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
}

struct GameScene
{
    game_test::RunClock clock;
    PhysicMaterial* ice = nullptr;
    PhysicMaterial* slick = nullptr;
};
GameScene* g_scene = nullptr;

TE::GameObject* Box(const float (&b)[7])
{
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Ground"));
    go->get_transform()->set_position(TE::Vector3{b[0], b[1], b[2]});
    go->get_transform()->set_rotation(TE::Quaternion::Euler(TE::Vector3{0.0f, 0.0f, b[6]}));
    TE::BoxCollider* box = go->AddComponent<TE::BoxCollider>();
    box->set_size(TE::Vector3{b[3], b[4], b[5]});
    static_cast<Collider*>(NativeOf(box))->SetMaterial(g_scene->ice);
    return go;
}

PhysicMaterial* Material(float friction)
{
    PhysicMaterial* m = CreateObjectOfClass<PhysicMaterial>();
    m->Reset();
    m->m_DynamicFriction = friction;
    m->m_StaticFriction = friction;
    m->m_FrictionCombine = 1; // minimum
    m->AfterLoad(0);
    return m;
}

struct Setup
{
    Setup()
    {
        static GameScene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.physics = true;
        start.tags = {{20100, "Contraption"}};
        gamebench::StartEngine(start);
        SetPlayerServices(&scene.clock);
        scene.ice = Material(kIceFriction);
        scene.slick = Material(kWheelFriction);
        for (const auto& piece : kTerrain)
            Box(piece);
        // The game's session, as the player always has one: the parts' contact handling asks for it (and a
        // lookup that finds none walks every object each time).
        rt::NewObject<TE::GameObject>(rt::StringNew("Session"))->AddComponent<GameSession>();
    }
};

// A motor wheel as its prefab holds it: a frictionless ball with the hub child.
MotorWheel* MakeWheel()
{
    auto* go = rt::NewObject<TE::GameObject>(RT_STR("MotorWheel"));
    go->SetActive(false);
    TE::Component* ball = vehicle::physics::AddSphereCollider(go, 0.5f);
    static_cast<Collider*>(NativeOf(ball))->SetMaterial(g_scene->slick);
    rt::NewObject<TE::GameObject>(rt::StringNew(WheelPartBase::kHubName))
        ->get_transform()
        ->set_parent(go->get_transform());
    auto* wheel = go->AddComponent<MotorWheel>();
    PartFactory::Configure(wheel, kWheel);
    wheel->m_powerNeed = 1.0f;
    wheel->m_forceMultiplier = kForceMultiplier;
    wheel->m_motorEnabled = true;
    go->SetActive(true);
    return wheel;
}

struct GameRun
{
    Contraption* vehicle = nullptr;
    TE::Rigidbody* driver = nullptr;
};

GameRun MakeVehicle()
{
    TE::Random::InitState(12);
    GameRun run;
    run.vehicle = PartFactory::CreateVehiclePrefab();
    BasePart* driver = nullptr;
    for (int32_t i = 0; i < kCells; ++i)
    {
        BasePart* part = kRow[i] == kWheel ? MakeWheel() : PartFactory::CreatePartTemplate(kRow[i]);
        part->get_gameObject()->SetActive(true);
        if (kRow[i] == vehicle::kTypeDriver)
        {
            part->m_enginePower = kEnginePower;
            driver = part;
        }
        run.vehicle->PlacePart(kFirstX + i, 0, part, false);
    }
    run.vehicle->AssembleForRun();
    run.driver = rt::As<TE::Rigidbody>(driver->GetCachedComponent());
    return run;
}

void BM_WheelsThroughTheGame(benchmark::State& state)
{
    int32_t bodies = 0, joints = 0;
    float endX = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        GameRun run = MakeVehicle();
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
            game_test::StepScriptsAndPhysics(g_scene->clock);
        state.PauseTiming();
        endX = run.driver->get_position().x;
        rt::Array<TE::Rigidbody*>* found = TE::Object::FindObjectsOfType<TE::Rigidbody>();
        bodies = found != nullptr ? found->Length() : 0;
        rt::Array<TE::Joint*>* linked = TE::Object::FindObjectsOfType<TE::Joint>();
        joints = linked != nullptr ? linked->Length() : 0;
        if (Object* native = NativeOf(run.vehicle->get_gameObject()))
            DestroyObject(native);
        game_test::StepScriptsAndPhysics(g_scene->clock); // the destroyed objects go
        rt::GCWaitForPendingFinalizers();
        state.ResumeTiming();
    }
    state.counters["bodies"] = bodies;
    state.counters["joints"] = joints;
    state.counters["endX"] = endX;
}
BENCHMARK(BM_WheelsThroughTheGame)->Unit(benchmark::kMillisecond);

// The drive values of one wheel, as the game's wheel takes them from its power factor.
struct WheelDrive
{
    float maxSpeed, driveForce, pushForce, rollingResistance;
    // The push goes only to a wheel its vehicle counts as attached.
    bool attached;
};

// The nearest hit of a ray that starts inside its own wheel, which it passes through (as the engine's ray
// does).
struct OtherBodiesRay : btCollisionWorld::ClosestRayResultCallback
{
    const btCollisionObject* own;
    OtherBodiesRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), own(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != own && ClosestRayResultCallback::needsCollision(proxy);
    }
};

// The same scene made directly with Bullet: the ground and the ramp; the frames and the driver as unit
// boxes and the wheels as frictionless balls of radius 0.5, each of mass 1 in the vehicle's plane, turning
// about z only, with the parts' drag; every neighbour pair joined by a locked six-axis constraint, as the
// physics kit makes the vehicle's joints; the vehicle's root body. Each step every wheel casts its probe
// ray from its hub towards its last contact, and on ground applies the drive force along the ground's
// tangent (the law and throttle of the game's wheel), the rolling resistance and, when the game's wheel
// counts itself attached, the push along the probe, at the points the game's wheel uses.
struct BulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ball{0.5f};
    std::vector<std::unique_ptr<btBoxShape>> groundShapes;
    btCompoundShape rootShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    struct Wheel
    {
        btRigidBody* body;
        float spinUp = 0.0f;
        // As the game's wheel keeps them: the hub where the last forces went on, and the direction from
        // there to the wheel's last contact, along which the probe looks and the push goes (none before
        // the first contact).
        btVector3 hub{0, 0, 0};
        btVector3 probe{0, 0, 0};
    };
    std::vector<Wheel> wheels;
    btRigidBody* driver = nullptr;
    float maxSpeed = 0.0f;
    float driveForce = 0.0f;
    float pushForce = 0.0f;
    float rollingResistance = 0.0f;
    bool attached = false;

    btRigidBody* Body(btCollisionShape* shape, float mass, btVector3 at, float friction, float degrees = 0.0f)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        t.setRotation(btQuaternion(btVector3(0, 0, 1), degrees * SIMD_PI / 180.0f));
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
        info.m_friction = friction;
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
    // The vehicle's fixed joint belongs to the left part of a pair and holds at that part's centre (its
    // anchor at the owner's origin): the frame on the right part is the left part's centre in its own
    // coordinates. (Held at the right part's centre instead, the hand-made vehicle pitched back and forth
    // under the wheels' pushes and ended 5 % short: 39.7 against 41.8.)
    void Joint(btRigidBody* a, btRigidBody* b)
    {
        btTransform fa, fb;
        fa.setIdentity();
        fb.setIdentity();
        fb.setOrigin(a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin());
        auto* c = new btGeneric6DofSpring2Constraint(*a, *b, fa, fb, RO_XYZ);
        c->setLinearLowerLimit(btVector3(0, 0, 0));
        c->setLinearUpperLimit(btVector3(0, 0, 0));
        c->setAngularLowerLimit(btVector3(0, 0, 0));
        c->setAngularUpperLimit(btVector3(0, 0, 0));
        constraints.emplace_back(c);
        world.addConstraint(c, true);
    }
    void Ground(const float (&b)[7])
    {
        groundShapes.push_back(std::make_unique<btBoxShape>(btVector3(b[3], b[4], b[5]) * 0.5f));
        Body(groundShapes.back().get(), 0.0f, btVector3(b[0], b[1], b[2]), kIceFriction, b[6]);
    }

    explicit BulletScene(const WheelDrive& settings)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
        maxSpeed = settings.maxSpeed;
        driveForce = settings.driveForce;
        pushForce = settings.pushForce;
        rollingResistance = settings.rollingResistance;
        attached = settings.attached;
        for (const auto& piece : kTerrain)
            Ground(piece);
        Body(&rootShape, 1.0f, btVector3(0, 0, 0), 1.0f);
        std::vector<btRigidBody*> cells;
        for (int32_t i = 0; i < kCells; ++i)
        {
            const btVector3 at(static_cast<float>(kFirstX + i), 0, 0);
            btRigidBody* body =
                kRow[i] == kWheel ? Body(&ball, 1.0f, at, kWheelFriction) : Body(&box, 1.0f, at, 1.0f);
            cells.push_back(body);
            if (kRow[i] == kWheel)
                wheels.push_back({body});
            if (kRow[i] == vehicle::kTypeDriver)
                driver = body;
        }
        for (int32_t i = 0; i + 1 < kCells; ++i)
            Joint(cells[i], cells[i + 1]);
    }
    // The parts' drag as the physics kit applies it before each step: v / (1 + dt x drag), the same for
    // the turn (Bullet's own damping, v x (1 - d)^dt, slows a body about a tenth more).
    void ApplyDrag()
    {
        for (auto& b : bodies)
            if (b->getInvMass() > 0.0f)
            {
                b->setLinearVelocity(b->getLinearVelocity() / (1.0f + kStep * kPartDrag));
                b->setAngularVelocity(b->getAngularVelocity() / (1.0f + kStep * kPartAngularDrag));
            }
    }
    // Each wheel's probe and forces of one step, as the game's motor wheel applies them.
    void ApplyForces()
    {
        for (Wheel& w : wheels)
        {
            w.spinUp = std::min(w.spinUp + kStep, 1.0f);
            const float throttle = wheel_law::Throttle(w.spinUp);
            w.hub = w.body->getWorldTransform().getOrigin();
            if (w.probe.length2() == 0.0f)
                continue;
            const btVector3 end = w.hub + w.probe * (0.5f + WheelPartBase::kProbeMargin);
            OtherBodiesRay hit(w.hub, end, w.body);
            world.rayTest(w.hub, end, hit);
            if (!hit.hasHit())
                continue;
            const btVector3 normal = hit.m_hitNormalWorld;
            const btVector3 tangent = normal.cross(btVector3(0, 0, 1));
            const float v = w.body->getLinearVelocity().dot(tangent);
            const btVector3 point = hit.m_hitPointWorld;
            if (wheel_law::InDriveRange(v, maxSpeed))
                w.body->applyForce(tangent * wheel_law::DriveForce(v, maxSpeed, throttle, driveForce),
                                   point - w.hub);
            const btVector3 r = normal.cross(btVector3(0, 0, -1));
            const btVector3 mid = (w.hub + point) * 0.5f;
            w.body->applyForce(r * (rollingResistance * v), mid - w.hub);
            // Along the contact's direction (on a slope the ground's normal, not straight down).
            if (attached)
                w.body->applyForce(w.probe * pushForce, mid - w.hub);
        }
    }
    // After the step, as the game's wheel does in its contact reports: each wheel's probe direction
    // from the hub to the first point of its contact with another body.
    void TakeProbeDirections()
    {
        btDispatcher* d = world.getDispatcher();
        for (int32_t m = 0; m < d->getNumManifolds(); ++m)
        {
            btPersistentManifold* manifold = d->getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0)
                continue;
            for (Wheel& w : wheels)
            {
                const bool first = manifold->getBody0() == w.body;
                if (!first && manifold->getBody1() != w.body)
                    continue;
                const btManifoldPoint& p = manifold->getContactPoint(0);
                const btVector3 towards = (first ? p.getPositionWorldOnB() : p.getPositionWorldOnA()) - w.hub;
                if (towards.length2() > 0.0f)
                    w.probe = towards.normalized();
            }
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
    // The drive values the game's wheels take from the driver's power, read from one assembled vehicle.
    GameRun probe = MakeVehicle();
    auto* settings = rt::As<MotorWheel>(probe.vehicle->FindPartByType(kWheel));
    WheelDrive drive{};
    drive.maxSpeed = settings->RefreshPowerAndMaxSpeed();
    drive.driveForce = settings->RefreshDriveForce();
    drive.pushForce = settings->m_pushForce;
    drive.rollingResistance = settings->m_rollingResistance;
    drive.attached = settings->m_attached;
    std::unique_ptr<BulletScene> scene;
    if (Object* native = NativeOf(probe.vehicle->get_gameObject()))
        DestroyObject(native);
    game_test::StepScriptsAndPhysics(g_scene->clock);
    size_t bodies = 0, joints = 0;
    float endX = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene = std::make_unique<BulletScene>(drive);
        state.ResumeTiming();
        for (int32_t step = 0; step < kSteps; ++step)
        {
            scene->ApplyForces();
            scene->ApplyDrag();
            scene->world.stepSimulation(kStep, 0, kStep);
            scene->TakeProbeDirections();
        }
        state.PauseTiming();
        bodies = scene->bodies.size() - kTerrainBoxes;
        joints = static_cast<size_t>(scene->world.getNumConstraints());
        endX = scene->driver->getWorldTransform().getOrigin().x();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["bodies"] = static_cast<double>(bodies);
    state.counters["joints"] = static_cast<double>(joints);
    state.counters["endX"] = endX;
}
BENCHMARK(BM_SameBodiesStepByHand)->Unit(benchmark::kMillisecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
