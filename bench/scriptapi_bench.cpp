// One million transform.position reads from script code (slot, internal call, value by address)
// against the same native read called directly.
#include <benchmark/benchmark.h>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using namespace TorvoEngine;

struct NativeTransform
{
    Vector3 position;
};

// Kept out of line so that both benchmarks pay for a real call here. The script path reaches it
// through PositionBody, so the gap between the two timings is the cost of the layers above it.
[[gnu::noinline]] Vector3 NativeGetPosition(const NativeTransform* t)
{
    return t->position;
}

// Hands the vector back through the address in out. Both the wrapper and its native pointer are
// tested before the cast pointer is read.
void PositionBody(Transform* self, Vector3* out)
{
    if (self == nullptr || self->m_NativePtr == nullptr)
        rt::RaiseNullReferenceException("%s", "");
    *out = NativeGetPosition(static_cast<const NativeTransform*>(self->m_NativePtr));
}

NativeTransform g_native{Vector3{1.0f, 2.0f, 3.0f}};

Transform* Wrapper()
{
    // Setup runs once, on the first call; later calls return the same wrapper.
    static Transform* wrapper = []
    {
        icall::Register<icall::Id::Transform_INTERNAL_get_position>(&PositionBody);
        InstallEngineScriptingApi();
        rt::RuntimeOptions options;
        options.finalizerThread = false;
        rt::RuntimeInit(options);
        auto* t = rt::New<Transform>();
        // The wrapper only borrows the address of g_native, a namespace-scope object.
        t->m_NativePtr = &g_native;
        return t;
    }();
    return wrapper;
}

constexpr int kReads = 1000000;

void BM_ScriptTransformPosition(benchmark::State& state)
{
    // Fetched before the timed loop, so that runtime startup is not measured.
    Transform* t = Wrapper();
    for (auto _ : state)
    {
        // Each read adds 1.0, so the sum ends at 1,000,000, which a float still holds exactly
        // (below 2^24).
        float sum = 0.0f;
        for (int i = 0; i < kReads; ++i)
            sum += t->get_position().x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ScriptTransformPosition)->Unit(benchmark::kMillisecond);

void BM_DirectNativePosition(benchmark::State& state)
{
    const NativeTransform* native = &g_native;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kReads; ++i)
        {
            // Makes the compiler treat the pointer as possibly changed on each read, so it cannot
            // merge the calls or lift them out of the loop.
            benchmark::DoNotOptimize(native);
            sum += NativeGetPosition(native).x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectNativePosition)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
