// One million transform.position reads from script code through the bound native body on a real
// engine Transform, against one million direct Transform::GetPosition calls.
#include <benchmark/benchmark.h>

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
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/player/bindings/CoreBindings.h"

namespace
{
// Two views of one transform: the engine object and the script wrapper made for it. Each benchmark
// reads through one of them.
struct Scene
{
    ::Transform* native = nullptr;
    TorvoEngine::Transform* script = nullptr;
};

// Starts the engine and the scripting runtime and builds the scene, once, on the first call from
// whichever benchmark runs first. Both then share the result, so a benchmark filter may select
// either one alone.
Scene& Started()
{
    static Scene scene = []
    {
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
        // The class registrations above come before this step; the manager context, class
        // initializers, message registry and message tables follow it in the same order as in the
        // other engine benchmarks.
        Object::InitializeAllClasses();
        InitializeManagerContext();
        Object::CallClassInitializers();
        CreateMessageRegistry();
        Object::CallClassPostInitializers();
        BuildMessageTables();
        InitializeBatchDelete();

        // The native bodies and the script API are installed before the runtime starts, and so
        // before the first script read.
        InstallCoreBindings();
        TorvoEngine::InstallEngineScriptingApi();
        // Set ahead of StartScriptingRuntime, so that the runtime starts without a finalizer
        // thread that could disturb the timings.
        SetScriptingRuntimeUsesFinalizerThread(false);
        const char* const args[] = {""};
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, args);
        MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
        // The manager is placed in the context first, then filled with the core classes; both
        // happen before a wrapper is requested for the transform.
        SetManagerPtrInContext(kMonoManager, monoManager);
        monoManager->FillCoreScriptingClasses();
        monoManager->RebuildClassIDMap();

        // The component names form a list ended by a null pointer.
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObject("Bench", kTransform);
        Scene s;
        s.native = gameObject->GetTransform();
        s.native->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        // The wrapper is obtained from the native transform itself, so script reads return the
        // position set on the line above.
        s.script = reinterpret_cast<TorvoEngine::Transform*>(Scripting::GetOrCreateScriptingObject(s.native));
        // The wrapper lives in a static the collector scans.
        return s;
    }();
    return scene;
}

constexpr int kReads = 1000000;

void BM_ScriptTransformPosition(benchmark::State& state)
{
    // Calling Started here keeps the whole startup outside the timed loop.
    TorvoEngine::Transform* t = Started().script;
    for (auto _ : state)
    {
        // With x at 1.0 the total climbs to 1,000,000, small enough for a float to count every
        // step exactly.
        float sum = 0.0f;
        for (int i = 0; i < kReads; ++i)
            sum += t->get_position().x;
        benchmark::DoNotOptimize(sum);
    }
    // Counts single reads, so the reported rate is reads per second and can be compared directly
    // with the native row.
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ScriptTransformPosition)->Unit(benchmark::kMillisecond);

void BM_NativeTransformPosition(benchmark::State& state)
{
    ::Transform* t = Started().native;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kReads; ++i)
        {
            // Hides the pointer's value from the compiler on every read, so that GetPosition has
            // to be evaluated again each time and not once for the whole loop.
            benchmark::DoNotOptimize(t);
            sum += t->GetPosition().x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_NativeTransformPosition)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
