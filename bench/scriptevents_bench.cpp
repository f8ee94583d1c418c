// EngineEvent<int>.Invoke with 8 stored listeners (built once from their records) and 8 runtime
// listeners, against the same 16 calls through a std::vector<std::function<void(int)>>.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using namespace TorvoEngine;

// Both benchmarks add into this one total, which gives every listener call a visible effect.
int64_t g_sum = 0;

// The script-side listener. OnValue does the same addition as NativeOnValue and is likewise kept
// out of line, so the comparison is about how the calls are delivered.
struct Counter : TorvoEngine::Object
{
    [[gnu::noinline]] void OnValue(int32_t v) { g_sum += v; }
};

[[gnu::noinline]] void NativeOnValue(int v)
{
    g_sum += v;
}

// Only its address is used: it gives the listener targets a non-null native pointer without a real
// engine object behind them.
char g_alive = 0;

// Builds the event on the first call and afterwards returns the same one. The static holds a
// collector handle, not a pointer, and each call resolves it again.
EngineEventOf<int32_t>* MakeEvent()
{
    static uint32_t handle = []
    {
        InstallEngineScriptingApi();
        rt::RuntimeOptions options;
        options.finalizerThread = false;
        rt::RuntimeInit(options);
        rt::Image* img = rt::ImageGetOrCreate("EventBench.dll");
        // The class has to be registered before the first rt::New<Counter>, and OnValue with it,
        // because the stored listeners name their method by string.
        rt::ClassBuilder<Counter, TorvoEngine::Object>(img, "Bench", "Counter")
            .TORVO_RT_METHOD(Counter, OnValue);
        rt::ImageSetupAll(img);
        auto* e = rt::NewObject<EngineEventOf<int32_t>>();
        for (int i = 0; i < 8; ++i)
        {
            auto* target = rt::New<Counter>();
            target->m_NativePtr = &g_alive;
            auto* l = rt::NewObject<PersistentListener>();
            l->m_TargetObject = target;
            l->m_MethodToCall = rt::StringNew("OnValue");
            l->m_ArgumentKind = ListenerArgumentKind::FromEvent;
            e->m_StoredListeners->m_Entries->Add(l);
        }
        for (int i = 0; i < 8; ++i)
        {
            auto* target = rt::New<Counter>();
            target->m_NativePtr = &g_alive;
            // Unlike the stored records above, this listener is bound to the member function at
            // compile time, with no name involved.
            e->AddListener(rt::NewDelegate<EngineActionOf<int32_t>, &Counter::OnValue>(target));
        }
        return rt::GCHandleNew(e);
    }();
    return static_cast<EngineEventOf<int32_t>*>(rt::GCHandleGetTarget(handle));
}

void BM_EngineEventInvoke16(benchmark::State& state)
{
    EngineEventOf<int32_t>* e = MakeEvent();
    int32_t v = 0;
    // The argument changes on each pass: the first sends 1, the second 2, and so on.
    for (auto _ : state)
        e->Invoke(++v);
    benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_EngineEventInvoke16);

void BM_StdFunctionLoop16(benchmark::State& state)
{
    // Sixteen separate std::function copies of one function pointer; the first pass, with v at 1,
    // adds 16 to g_sum.
    std::vector<std::function<void(int)>> listeners(16, &NativeOnValue);
    int v = 0;
    for (auto _ : state)
    {
        ++v;
        for (auto& f : listeners)
            f(v);
    }
    benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_StdFunctionLoop16);
} // namespace

BENCHMARK_MAIN();
