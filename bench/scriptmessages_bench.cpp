// "Update" to 10,000 script components through the method table (the behaviour manager's pass, one
// invocation per behaviour) against a direct loop of C++ virtual calls doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/BehaviourManager.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr int kBehaviours = 10000;

// The script: Update counts.
struct Counter : bhtest::ScriptMonoBehaviour
{
    int32_t count;
    void Update() { ++count; }
};

// The same work behind a C++ virtual call.
struct NativeBase
{
    virtual ~NativeBase() = default;
    virtual void Update() = 0;
};
struct NativeCounter : NativeBase
{
    int32_t count = 0;
    void Update() override { ++count; }
};

std::vector<GameObject*> g_objects;
MonoBehaviour* g_first = nullptr;

int32_t FirstCount()
{
    return reinterpret_cast<Counter*>(g_first->GetInstance())->count;
}

void BM_UpdateThroughMessageTable(benchmark::State& state)
{
    const int32_t before = FirstCount();
    for (auto _ : state)
        GetBehaviourManager().Run();
    if (FirstCount() - before != static_cast<int32_t>(state.iterations()))
        state.SkipWithError("the script's Update did not run once per pass");
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_UpdateThroughMessageTable)->Unit(benchmark::kMicrosecond);

// One pass over the counters; kept out of line so that an instruction profile (callgrind) gives the
// cost of one pass as this function's inclusive cost per call, as it does for BehaviourManager::Run.
__attribute__((noinline)) void DirectPass(std::vector<std::unique_ptr<NativeBase>>& counters)
{
    for (auto& c : counters)
        c->Update();
    benchmark::ClobberMemory();
}

void BM_UpdateDirectVirtualCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<NativeBase>> counters;
    for (int i = 0; i < kBehaviours; ++i)
        counters.push_back(std::make_unique<NativeCounter>());
    for (auto _ : state)
        DirectPass(counters);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_UpdateDirectVirtualCalls)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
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
    bhtest::RegisterEngineClasses();
    Object::InitializeAllClasses();
    InitializeManagerContext();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();

    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    bhtest::RegisterBehaviourTestClasses();
    rt::Image* image = rt::ImageGetOrCreate("Assembly-Bench.dll");
    rt::ClassBuilder<Counter, bhtest::ScriptMonoBehaviour>(image, "Bench", "Counter")
        .field("count", &Counter::count)
        .method<&Counter::Update>("Update");
    rt::ImageSetupAll(image);
    InstallScriptingBridge();
    bhtest::CreateScriptManager();

    {
        bhtest::World world;
        for (int i = 0; i < kBehaviours; ++i)
        {
            GameObject* go = bhtest::NewGameObject("Counter");
            MonoBehaviour* mb = CreateObjectOfClass<MonoBehaviour>();
            mb->Reset();
            go->AddComponentInternal(mb);
            mb->SetScriptByClass(Scripting::ClassFromName("Bench", "Counter"));
            mb->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            if (g_first == nullptr)
                g_first = mb;
            g_objects.push_back(go);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (GameObject* go : g_objects)
            bhtest::DestroyGameObject(go);
        g_objects.clear();
    }

    bhtest::DestroyScriptManager();
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return 0;
}
