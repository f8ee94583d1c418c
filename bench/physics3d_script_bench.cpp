// One million Rigidbody.AddForce calls from script code through the bound native body (the script-side
// member, the resolved internal call, the null rule and the rigid body's force) against one million
// btRigidBody::applyCentralForce calls on a bare Bullet body. Goal: a ratio of at most 1.3.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/physics/Rigidbody.h"

namespace
{
// Starts the engine and the scripting runtime on the first call and then returns the same
// script-side body. The work sits in the initializer of a static, so it runs once per process.
TorvoEngine::Rigidbody* ScriptBody()
{
    static TorvoEngine::Rigidbody* s_Body = []
    {
        // The steps up to the managers depend on their order: thread and memory setup come first,
        // then the class registrations, and then the initializers that work on the registered
        // classes.
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        RegisterLazyScriptCache();
        GetStaticCallbackList().RunCreate();
        RegisterObjectModelClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterDelayedCallManagerClassCallbacks();
        RegisterMonoBehaviourClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterTimeManagerClassCallbacks();
        RegisterPhysicsClassCallbacks();
        Object::InitializeAllClasses();
        InitializeManagerContext();
        Object::CallClassInitializers();
        CreateMessageRegistry();
        Object::CallClassPostInitializers();
        BuildMessageTables();
        InitializeBatchDelete();
        SetManagerPtrInContext(kTimeManager, CreateObjectOfClass<TimeManager>());
        SetManagerPtrInContext(kPhysicsManager, CreateObjectOfClass<PhysicsManager>());

        // The native bindings and the scripting API are installed before the runtime starts, and
        // the runtime is running before MonoManager looks up its core classes.
        InstallPhysicsBindings();
        TorvoEngine::InstallEngineScriptingApi();
        SetScriptingRuntimeUsesFinalizerThread(false);
        const char* const args[] = {""};
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, args);
        MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
        SetManagerPtrInContext(kMonoManager, monoManager);
        monoManager->FillCoreScriptingClasses();
        monoManager->RebuildClassIDMap();

        // The list ends with a null pointer. The native body is then fetched by class and wrapped
        // for use from script code.
        static const char* const kComponents[] = {"Transform", "Rigidbody", "BoxCollider", nullptr};
        GameObject* go = CreateGameObject("Bench", kComponents);
        Rigidbody* body = static_cast<Rigidbody*>(go->QueryComponentDerivedFrom(Rigidbody::kClassID));
        // Without gravity, the calls under test are the one source of force that this setup gives
        // the body.
        body->SetUseGravity(false);
        // The wrapper lives in a static the collector scans.
        return reinterpret_cast<TorvoEngine::Rigidbody*>(Scripting::GetOrCreateScriptingObject(body));
    }();
    return s_Body;
}

// Shared by both benchmarks, so their times can be divided directly to get the ratio.
constexpr int kCalls = 1000000;

void BM_ScriptAddForce(benchmark::State& state)
{
    // The first call does the whole startup, so it has to stay outside the timed loop.
    TorvoEngine::Rigidbody* body = ScriptBody();
    const TorvoEngine::Vector3 force{0.001f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            body->AddForce(force);
        // Makes the compiler treat memory as read here, so the stores made by the calls count as
        // used.
        benchmark::ClobberMemory();
    }
    // Reports calls per second next to the time per pass.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ScriptAddForce)->Unit(benchmark::kMillisecond);

// The body belongs to no world and is not stepped, so the forces simply add up: one pass adds
// roughly 1,000,000 * 0.001 = 1000 along x.
void BM_BulletApplyCentralForce(benchmark::State& state)
{
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia(0, 0, 0);
    // Fills in the inertia that the constructor below takes, so it must run first.
    shape.calculateLocalInertia(1.0f, inertia);
    // The body keeps pointers to the motion state and the shape. Both are declared before it and
    // so outlive it.
    btDefaultMotionState motion;
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, &motion, &shape, inertia));
    const btVector3 force(0.001f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            // Wakes the body and resets its deactivation time ahead of each force, so the
            // reference figure covers this call as well as the force itself.
            body.activate();
            body.applyCentralForce(force);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BulletApplyCentralForce)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
