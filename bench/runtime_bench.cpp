// The script runtime's hot paths against their plain C++ counterparts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

#define GC_THREADS 1
#define GC_NO_THREAD_REDIRECTS 1
#include <gc/gc.h>

namespace
{
// --- internal calls ---

[[gnu::noinline]] int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

int32_t ScriptAdd(int32_t a, int32_t b)
{
    static constinit rt::InternalCall<int32_t(int32_t, int32_t)> s_call{
        "Bench.Math::Add(System.Int32,System.Int32)"};
    return s_call(a, b);
}

void BM_InternalCallThroughSlot(benchmark::State& state)
{
    int32_t acc = 0;
    for (auto _ : state)
    {
        acc = ScriptAdd(acc, 1);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_InternalCallThroughSlot);

void BM_DirectCall(benchmark::State& state)
{
    int32_t acc = 0;
    for (auto _ : state)
    {
        acc = NativeAdd(acc, 1);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_DirectCall);

// --- allocation ---

struct Small : rt::Object
{
    int32_t value;
    Small* next;
};

constexpr int kObjects = 1000000;

void BM_ManagedAllocation1M(benchmark::State& state)
{
    const int64_t before = rt::GCGetCollectionCount();
    for (auto _ : state)
    {
        Small* keep = nullptr;
        for (int i = 0; i < kObjects; ++i)
        {
            Small* s = rt::New<Small>();
            s->value = i;
            if ((i & 1023) == 0)
            {
                s->next = keep; // a few survive the iteration
                keep = s;
            }
        }
        benchmark::DoNotOptimize(keep);
    }
    state.counters["collections"] =
        static_cast<double>(rt::GCGetCollectionCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ManagedAllocation1M)->Unit(benchmark::kMillisecond);

void BM_MallocFree1M(benchmark::State& state)
{
    std::vector<void*> blocks(kObjects);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            auto* p = static_cast<int32_t*>(std::malloc(sizeof(Small)));
            p[4] = i;
            blocks[i] = p;
        }
        for (int i = 0; i < kObjects; ++i)
            std::free(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MallocFree1M)->Unit(benchmark::kMillisecond);

// --- invocation ---

struct Target : rt::Object
{
    int32_t total;
    int32_t Add(int32_t v) { return total += v; }
    void Bump(int32_t v) { total += v; }
};

struct NativeBase
{
    virtual ~NativeBase() = default;
    virtual int32_t Add(int32_t v) = 0;
};
struct NativeTarget : NativeBase
{
    int32_t total = 0;
    int32_t Add(int32_t v) override { return total += v; }
};
struct OtherTarget : NativeBase
{
    int32_t total = 0;
    int32_t Add(int32_t v) override { return total -= v; }
};
volatile int g_which = 0;
// The concrete class is chosen at run time, so the call stays a real indirect call.
[[gnu::noinline]] NativeBase* MakeNative()
{
    if (g_which)
        return new OtherTarget;
    return new NativeTarget;
}

// Invokes Target's one-parameter method `name` by reflection on every iteration.
void InvokeByName(benchmark::State& state, const char* name)
{
    Target* t = rt::New<Target>();
    uint32_t keep = rt::GCHandleNew(t);
    rt::Method* method = rt::ClassGetMethodFromName(rt::ClassOf<Target>(), name, 1);
    int32_t one = 1;
    void* args[] = {&one};
    for (auto _ : state)
    {
        rt::Object* exc = nullptr;
        benchmark::DoNotOptimize(rt::RuntimeInvoke(method, t, args, &exc));
    }
    rt::GCHandleFree(keep);
}

void BM_ReflectionInvoke(benchmark::State& state)
{
    InvokeByName(state, "Add");
}
BENCHMARK(BM_ReflectionInvoke);

// The same call without a result: what the invocation costs before the result is boxed.
void BM_ReflectionInvokeNoResult(benchmark::State& state)
{
    InvokeByName(state, "Bump");
}
BENCHMARK(BM_ReflectionInvokeNoResult);

// The general invoke with boxed arguments converted to the parameter types, as the engine's
// message calls with arguments use it.
void BM_ReflectionInvokeConverted(benchmark::State& state)
{
    Target* t = rt::New<Target>();
    uint32_t keep = rt::GCHandleNew(t);
    rt::Method* method = rt::ClassGetMethodFromName(rt::ClassOf<Target>(), "Bump", 1);
    int32_t one = 1;
    rt::Object* boxed = rt::Box(rt::ClassOf<int32_t>(), &one);
    uint32_t keepArg = rt::GCHandleNew(boxed);
    void* args[] = {boxed};
    for (auto _ : state)
    {
        rt::Object* exc = nullptr;
        benchmark::DoNotOptimize(rt::RuntimeInvokeWithArguments(method, t, args, 1, &exc, true));
    }
    rt::GCHandleFree(keepArg);
    rt::GCHandleFree(keep);
}
BENCHMARK(BM_ReflectionInvokeConverted);

// Boxing one int32, the part of BM_ReflectionInvoke that answers the result as an object.
void BM_BoxInt32(benchmark::State& state)
{
    rt::Class* int32Class = rt::ClassOf<int32_t>();
    int32_t v = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt::Box(int32Class, &v));
}
BENCHMARK(BM_BoxInt32);

// The least a fresh boxed result can cost: one block of the box's size from the collector's own
// per-thread lists, with its collections (every block is garbage at once, as the invoke's results are).
void BM_CollectorBlockOfABox(benchmark::State& state)
{
    const size_t bytes = size_t(rt::ClassGetInstanceSize(rt::ClassOf<int32_t>()));
    for (auto _ : state)
        benchmark::DoNotOptimize(GC_MALLOC(bytes));
}
BENCHMARK(BM_CollectorBlockOfABox);

void BM_DirectVirtualCall(benchmark::State& state)
{
    NativeBase* n = MakeNative();
    for (auto _ : state)
        benchmark::DoNotOptimize(n->Add(1));
    delete n;
}
BENCHMARK(BM_DirectVirtualCall);

struct Setup
{
    Setup()
    {
        rt::RuntimeInit();
        rt::RegisterInternalCall("Bench.Math::Add", reinterpret_cast<const void*>(&NativeAdd));
        rt::Image* img = rt::ImageGetOrCreate("Bench.dll");
        rt::ClassBuilder<Small>(img, "Bench", "Small")
            .TORVO_RT_FIELD(Small, value)
            .TORVO_RT_FIELD(Small, next);
        rt::ClassBuilder<Target>(img, "Bench", "Target")
            .TORVO_RT_FIELD(Target, total)
            .TORVO_RT_METHOD(Target, Add)
            .TORVO_RT_METHOD(Target, Bump);
        rt::ImageSetupAll(img);
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
