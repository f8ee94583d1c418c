// The vehicle: Contraption::AssembleForRun of a 100-part vehicle (bodies and fixed joints through the
// script-side physics) against the same bodies and fixed constraints made directly with Bullet (goal:
// at most 3 times; the physics kit builds the bodies' compound shapes and the joints' Bullet constraints
// when the scene next steps, so the measure includes that flush), the engine's own share of that
// assembly (the same components made through the engine's native calls, no script side: the floor the
// assembly's components set), and Contraption::ComputeLayoutHash
// of 100 parts against OpenSSL's SHA1 and EVP_EncodeBlock of the same UTF-16LE bytes (goal: at most
// 1.2 times).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/GameBenchEngine.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/GameScripts.h"
#include "game/core/GameBehaviour.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
uint32_t g_vehicleHandle = 0;

void StartEngine()
{
    gamebench::EngineStart start;
    start.physics = true;
    start.tags = {{20100, "Contraption"}};
    gamebench::StartEngine(start);
}

// A 10 x 10 block of frames (a driver in one corner) ready to assemble; part i sits at (i % 10, i / 10).
Contraption* BuildBlockVehicle(std::vector<BasePart*>* parts = nullptr)
{
    Contraption* vehicle = PartFactory::CreateVehiclePrefab();
    for (int32_t i = 0; i < 100; ++i)
    {
        BasePart* part = PartFactory::CreatePartTemplate(i == 0 ? 10 : 5);
        part->get_gameObject()->SetActive(true);
        vehicle->PlacePart(i % 10, i / 10, part, false);
        if (parts != nullptr)
            parts->push_back(part);
    }
    return vehicle;
}

template <class T> T* NativeOf(rt::Object* wrapper)
{
    return static_cast<T*>(
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
}

// A run is assembled inside a level: the parts find the level's controller, which the game remembers
// once found. The controller stays inactive here, so nothing of the level itself starts.
void InstallLevelController()
{
    auto* go = rt::NewObject<TorvoEngine::GameObject>(RT_STR("Level"));
    go->SetActive(false);
    GameBehaviour::s_levelController = go->AddComponent<LevelManager>();
}

void BM_AssembleForRun(benchmark::State& state)
{
    StartEngine();
    InstallLevelController();
    int64_t joints = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Contraption* vehicle = BuildBlockVehicle();
        state.ResumeTiming();
        vehicle->AssembleForRun();
        physx::testhooks::flushPending(*GetPxScene());
        state.PauseTiming();
        joints += vehicle->m_jointConnections->get_Count();
        DestroyObject(static_cast<Torvo::Component*>(Scripting::GetCachedPtrFromScriptingWrapper(
                                                         reinterpret_cast<ScriptingObjectPtr>(vehicle)))
                          ->GetGameObjectPtr());
        state.ResumeTiming();
    }
    state.counters["joints"] =
        benchmark::Counter(static_cast<double>(joints) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AssembleForRun)->Unit(benchmark::kMicrosecond);

// The engine's own share of that assembly, as a floor for it: the same block's engine components made
// through the engine's native calls, with no script side: the root body made dynamic, each part tagged
// (with its children) and given its body with the assembly's settings, and each part joined to its
// right and lower neighbours by a fixed joint (the neighbour's body made first), in the assembly's
// order; then the same flush of the physics kit.
void BM_EngineComponentsOfTheAssembly(benchmark::State& state)
{
    StartEngine();
    InstallLevelController();
    const int32_t tag = GetTagManagerPtr()->StringToTag("Contraption");
    int64_t joints = 0;
    std::vector<BasePart*> parts;
    std::vector<GameObject*> objects;
    std::vector<Rigidbody*> bodies;
    for (auto _ : state)
    {
        state.PauseTiming();
        parts.clear();
        Contraption* vehicle = BuildBlockVehicle(&parts);
        objects.clear();
        for (BasePart* part : parts)
            objects.push_back(NativeOf<Torvo::Component>(part)->GetGameObjectPtr());
        bodies.assign(parts.size(), nullptr);
        auto* root = NativeOf<Rigidbody>(vehicle->GetCachedComponent());
        state.ResumeTiming();
        root->SetIsKinematic(false);
        root->SetUseGravity(false);
        root->SetInterpolation(1);
        for (GameObject* go : objects)
        {
            go->SetTag(static_cast<uint32_t>(tag));
            Transform& t = *go->GetTransform();
            for (int32_t c = 0; c < t.GetChildCount(); ++c)
                t.GetChild(c).GetGameObject().SetTag(static_cast<uint32_t>(tag));
        }
        auto body = [&](size_t i)
        {
            if (bodies[i] != nullptr)
                return bodies[i];
            auto* b = static_cast<Rigidbody*>(AddComponent(*objects[i], Rigidbody::kClassID));
            b->SetConstraints(56);
            b->SetMass(parts[i]->m_mass);
            b->SetDrag(0.2f);
            b->SetAngularDrag(0.05f);
            b->SetUseGravity(true);
            b->SetInterpolation(1);
            bodies[i] = b;
            return b;
        };
        for (size_t i = 0; i < parts.size(); ++i)
        {
            body(i);
            for (int32_t n :
                 {i % 10 < 9 ? static_cast<int32_t>(i) + 1 : -1, i >= 10 ? static_cast<int32_t>(i) - 10 : -1})
            {
                if (n < 0)
                    continue;
                Rigidbody* other = body(static_cast<size_t>(n));
                auto* joint =
                    static_cast<Torvo::Joint*>(AddComponent(*objects[i], Torvo::FixedJoint::kClassID));
                joint->SetConnectedBody(other->GetInstanceID());
                joint->SetEnablePreprocessing(true);
                joint->SetBreakForce(2.0f * Contraption::GetBreakForce(0));
                ++joints;
            }
        }
        physx::testhooks::flushPending(*GetPxScene());
        state.PauseTiming();
        DestroyObject(NativeOf<Torvo::Component>(vehicle)->GetGameObjectPtr());
        state.ResumeTiming();
    }
    state.counters["joints"] =
        benchmark::Counter(static_cast<double>(joints) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EngineComponentsOfTheAssembly)->Unit(benchmark::kMicrosecond);

// The same 100 unit boxes and 180 fixed constraints between right and lower neighbours, in a world.
// Every body gets a compound shape of its own around the box, as the engine's bodies carry their
// colliders' shapes in one compound each; the boxes themselves exist before, as the parts' colliders do.
void BM_BulletBodiesAndFixedConstraints(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(1.0f, inertia);
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btCompoundShape>> compounds;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btFixedConstraint>> constraints;
        for (int32_t i = 0; i < 100; ++i)
        {
            btTransform at;
            at.setIdentity();
            at.setOrigin(btVector3(static_cast<btScalar>(i % 10), static_cast<btScalar>(i / 10), 0));
            motions.push_back(std::make_unique<btDefaultMotionState>(at));
            compounds.push_back(std::make_unique<btCompoundShape>(true, 0));
            compounds.back()->addChildShape(btTransform::getIdentity(), &shape);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), compounds.back().get(),
                                                          inertia);
            info.m_linearDamping = 0.2f;
            info.m_angularDamping = 0.05f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setLinearFactor(btVector3(1, 1, 0));
            bodies.back()->setAngularFactor(btVector3(0, 0, 1));
            world.addRigidBody(bodies.back().get());
        }
        for (int32_t i = 0; i < 100; ++i)
            for (int32_t n : {i % 10 < 9 ? i + 1 : -1, i >= 10 ? i - 10 : -1})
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
                constraints.back()->setBreakingImpulseThreshold(2000.0f * 0.02f);
                world.addConstraint(constraints.back().get(), true);
            }
        state.PauseTiming();
        for (auto& c : constraints)
            world.removeConstraint(c.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        constraints.clear();
        bodies.clear();
        compounds.clear();
        motions.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletBodiesAndFixedConstraints)->Unit(benchmark::kMicrosecond);

// The layout hash's vehicle: 100 parts of every type, some flipped, outside any scene.
Contraption* Vehicle()
{
    if (g_vehicleHandle == 0)
    {
        StartEngine();
        auto* v = rt::NewObject<Contraption>();
        g_vehicleHandle = rt::GCHandleNew(v);
        for (int32_t i = 0; i < 100; ++i)
        {
            auto* p = rt::NewObject<BasePart>();
            p->m_coordX = i % 10 - 5;
            p->m_coordY = i / 10;
            p->m_partType = i % 50;
            p->m_flipped = i % 3 == 0;
            v->get_Parts()->Add(p);
        }
    }
    return static_cast<Contraption*>(rt::GCHandleGetTarget(g_vehicleHandle));
}

void BM_ComputeLayoutHash(benchmark::State& state)
{
    Contraption* v = Vehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(v->ComputeLayoutHash());
}
BENCHMARK(BM_ComputeLayoutHash);

void BM_OpenSslSha1Base64(benchmark::State& state)
{
    std::string text;
    rt::List<BasePart*>* parts = Vehicle()->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* p = parts->get_Item(i);
        text += std::to_string(p->m_coordX) + "|" + std::to_string(p->m_coordY) + "|" +
                vehicle::PartTypeName(p->m_partType) + "|" + (p->m_flipped ? "True" : "False");
    }
    std::string utf16;
    for (char c : text)
    {
        utf16 += c;
        utf16 += '\0';
    }
    for (auto _ : state)
    {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size(), digest);
        unsigned char out[32];
        benchmark::DoNotOptimize(EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpenSslSha1Base64);

} // namespace

BENCHMARK_MAIN();
