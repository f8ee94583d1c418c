// "Update" to 10, 1,000 and 10,000 script components through the method table (the behaviour manager's
// pass, one invocation per behaviour) against a direct loop of C++ virtual calls doing the same work
// over as many objects. Two lower layers over the same script instances show where the cost lies: the
// runtime's general invocation (RuntimeInvoke) and its typed virtual dispatch (rt::Dispatch), each
// without the engine. The argument of every row is the number of behaviours.
// Instructions per behaviour (the inclusive cost per pass over 10,000):
//   valgrind --tool=callgrind "--toggle-collect=BehaviourManager::Run*"
//     "--toggle-collect=*OpaqueVirtualPass*" build/bench/scriptmessages_bench --benchmark_min_time=0.05
//     --benchmark_filter='BM_UpdateThroughMessageTable|BM_UpdateOpaqueVirtualCalls'
//   callgrind_annotate --inclusive=yes --tree=caller callgrind.out.<pid>
// and divide what BM_UpdateThroughMessageTable and BM_UpdateOpaqueVirtualCalls spend in their callees by
// their call counts and by the number of behaviours (add --benchmark_filter='.../10000' for one size).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/scriptmessages_native.h"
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
constexpr int kMaxBehaviours = 10000;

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
std::vector<rt::Object*> g_instances;
MonoBehaviour* g_first = nullptr;
MonoBehaviour* g_last = nullptr;
rt::Method* g_update = nullptr;

int32_t CountOf(MonoBehaviour* behaviour)
{
    return reinterpret_cast<Counter*>(behaviour->GetInstance())->count;
}

// Makes the world hold `count` counters (created in one go, as a scene load makes them), each of
// which has had its first pass (Start) and the pass after it (the first with every Start done).
void Populate(int count)
{
    if (static_cast<int>(g_objects.size()) == count)
        return;
    for (GameObject* go : g_objects)
        bhtest::DestroyGameObject(go);
    g_objects.clear();
    g_instances.clear();
    g_first = g_last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        GameObject* go = bhtest::NewGameObject("Counter");
        MonoBehaviour* mb = CreateObjectOfClass<MonoBehaviour>();
        mb->Reset();
        go->AddComponentInternal(mb);
        mb->SetScriptByClass(Scripting::ClassFromName("Bench", "Counter"));
        mb->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (g_first == nullptr)
            g_first = mb;
        g_last = mb;
        g_objects.push_back(go);
        g_instances.push_back(reinterpret_cast<rt::Object*>(mb->GetInstance()));
    }
    GetBehaviourManager().Run();
    GetBehaviourManager().Run();
}

void BehaviourCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(1000)->Arg(kMaxBehaviours)->Unit(benchmark::kNanosecond);
}

void BM_UpdateThroughMessageTable(benchmark::State& state)
{
    Populate(static_cast<int>(state.range(0)));
    const int32_t first = CountOf(g_first);
    const int32_t last = CountOf(g_last);
    for (auto _ : state)
        GetBehaviourManager().Run();
    const auto passes = static_cast<int32_t>(state.iterations());
    if (CountOf(g_first) - first != passes || CountOf(g_last) - last != passes)
        state.SkipWithError("the script's Update did not run once per pass");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateThroughMessageTable)->Apply(BehaviourCounts);

// One pass over the counters; kept out of line so that an instruction profile (callgrind) gives the
// cost of one pass as this function's inclusive cost per call, as it does for BehaviourManager::Run.
__attribute__((noinline)) void DirectPass(std::vector<std::unique_ptr<NativeBase>>& counters)
{
    for (auto& c : counters)
        c->Update();
    benchmark::ClobberMemory();
}

// The runtime's general invocation of Counter.Update on every instance: argument and readiness checks,
// the invoke frame and the exception guard per call.
__attribute__((noinline)) void RuntimeInvokePass()
{
    for (rt::Object* instance : g_instances)
    {
        rt::Object* exc = nullptr;
        rt::RuntimeInvoke(g_update, instance, nullptr, &exc);
    }
    benchmark::ClobberMemory();
}

void BM_UpdateThroughRuntimeInvoke(benchmark::State& state)
{
    Populate(static_cast<int>(state.range(0)));
    const int32_t before = CountOf(g_first);
    for (auto _ : state)
        RuntimeInvokePass();
    if (CountOf(g_first) - before != static_cast<int32_t>(state.iterations()))
        state.SkipWithError("RuntimeInvoke did not run the script's Update once per pass");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateThroughRuntimeInvoke)->Apply(BehaviourCounts);

// The typed virtual dispatch of the runtime: the override's entry looked up from the object's class and
// called with its C++ signature; no frame, no exception guard.
__attribute__((noinline)) void DispatchPass()
{
    for (rt::Object* instance : g_instances)
        rt::Dispatch<void()>(instance, g_update);
    benchmark::ClobberMemory();
}

void BM_UpdateThroughTypedDispatch(benchmark::State& state)
{
    Populate(static_cast<int>(state.range(0)));
    const int32_t before = CountOf(g_first);
    for (auto _ : state)
        DispatchPass();
    if (CountOf(g_first) - before != static_cast<int32_t>(state.iterations()))
        state.SkipWithError("rt::Dispatch did not run the script's Update once per pass");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateThroughTypedDispatch)->Apply(BehaviourCounts);

void BM_UpdateDirectVirtualCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<NativeBase>> counters;
    for (int64_t i = 0; i < state.range(0); ++i)
        counters.push_back(std::make_unique<NativeCounter>());
    for (auto _ : state)
        DirectPass(counters);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateDirectVirtualCalls)->Apply(BehaviourCounts);

// The same loop over counters whose override this file cannot see: every call is a load of the table
// entry and an indirect call, which is what a C++ update list of behaviours of several classes costs.
__attribute__((noinline)) void
OpaqueVirtualPass(std::vector<std::unique_ptr<scriptmessages_native::Base>>& counters)
{
    for (auto& c : counters)
        c->Update();
    benchmark::ClobberMemory();
}

void BM_UpdateOpaqueVirtualCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<scriptmessages_native::Base>> counters;
    for (int64_t i = 0; i < state.range(0); ++i)
        counters.push_back(scriptmessages_native::MakeCounter());
    for (auto _ : state)
        OpaqueVirtualPass(counters);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateOpaqueVirtualCalls)->Apply(BehaviourCounts);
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
        .TORVO_RT_FIELD(Counter, count)
        .TORVO_RT_METHOD(Counter, Update);
    rt::ImageSetupAll(image);
    InstallScriptingBridge();
    bhtest::CreateScriptManager();

    {
        bhtest::World world;
        g_update = rt::ClassGetMethodFromName(rt::ClassOf<Counter>(), "Update", 0);
        if (g_update == nullptr)
            return 1;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        Populate(0);
    }

    bhtest::DestroyScriptManager();
    UninstallScriptingBridge();
    rt::RuntimeShutdown();
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
    return 0;
}
