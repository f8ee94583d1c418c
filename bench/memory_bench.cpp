// Labelled allocation against glibc malloc/free. The manager is activated on the main thread
// first (as the player's start-up does), so labels are routed to their allocators.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSmoke.h"
#include "bench/memory_mixed.h"
#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
constexpr int kBlocks = 64;

// Sizes of 16 to 1008 bytes in a fixed pattern.
struct SizePattern
{
    SizePattern()
    {
        uint32_t state = 0x12345u;
        for (size_t& s : sizes)
        {
            state = state * 1664525u + 1013904223u;
            s = 16 + ((state >> 8) % 63) * 16;
        }
    }
    size_t sizes[kBlocks];
};
const SizePattern g_Sizes;

// Small-block churn: allocate kBlocks blocks, touch them, free them in an interleaved order.
template <class Alloc, class Free> void Churn(benchmark::State& state, Alloc alloc, Free release)
{
    void* blocks[kBlocks];
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
        {
            blocks[i] = alloc(g_Sizes.sizes[i]);
            *(volatile char*)blocks[i] = (char)i;
        }
        for (int i = 0; i < kBlocks; i += 2)
            release(blocks[i]);
        for (int i = 1; i < kBlocks; i += 2)
            release(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_Churn_Malloc(benchmark::State& state)
{
    Churn(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

template <MemoryLabel kLabel> void BM_Churn_Label(benchmark::State& state)
{
    Churn(
        state, [](size_t n) { return LabeledAllocate(n, 16, kLabel, 0, "", __LINE__); },
        [](void* p) { LabeledFree(p, kLabel); });
}

void BM_Churn_FallbackHeap(benchmark::State& state)
{
    BaseAllocator* fallback = MemoryManager::GetFallbackAllocator();
    Churn(
        state, [fallback](size_t n) { return fallback->Allocate(n, 16); },
        [fallback](void* p) { fallback->Deallocate(p); });
}

void BM_Churn_NewDelete(benchmark::State& state)
{
    Churn(
        state, [](size_t n) { return (void*)new char[n]; }, [](void* p) { delete[](char*) p; });
}

// One frame of temporary memory: nested scratch blocks released in reverse order.
template <class Alloc, class Free> void Frame(benchmark::State& state, Alloc alloc, Free release)
{
    void* blocks[kBlocks];
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
        {
            blocks[i] = alloc(g_Sizes.sizes[i]);
            std::memset(blocks[i], i, 16);
        }
        for (int i = kBlocks - 1; i >= 0; --i)
            release(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_FrameTemp_Malloc(benchmark::State& state)
{
    Frame(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_FrameTemp_Label1(benchmark::State& state)
{
    Frame(
        state, [](size_t n) { return LabeledAllocate(n, 16, kMemTempAlloc, 0, "", __LINE__); },
        [](void* p) { LabeledFree(p, kMemTempAlloc); });
}

void BM_FrameTemp_Label2(benchmark::State& state)
{
    Frame(
        state, [](size_t n) { return LabeledAllocate(n, 16, kMemTempJobAlloc, 0, "", __LINE__); },
        [](void* p) { LabeledFree(p, kMemTempJobAlloc); });
}

// Several threads churning at once (each worker attaches like an engine thread).
void BM_ThreadedChurn_Malloc(benchmark::State& state)
{
    BM_Churn_Malloc(state);
}

void BM_ThreadedChurn_Default(benchmark::State& state)
{
    BM_Churn_Label<kMemDefault>(state);
}

// The default heap's row of the table: 8,192 live blocks of 8 B to 4 KiB per thread, one free and
// one allocation per iteration, against glibc malloc/free on the same sizes.
void BM_MixedHeap_Malloc(benchmark::State& state)
{
    memory_mixed::Run(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_MixedHeap_Default(benchmark::State& state)
{
    memory_mixed::Run(
        state, [](size_t n) { return LabeledAllocate(n, 16, kMemDefault, 0, "", __LINE__); },
        [](void* p) { LabeledFree(p, kMemDefault); });
}
} // namespace

BENCHMARK(BM_Churn_Malloc);
BENCHMARK(BM_Churn_Label<kMemDefault>)->Name("BM_Churn_Label5_Default");
BENCHMARK(BM_Churn_Label<kMemNewDelete>)->Name("BM_Churn_Label8_NewDelete");
BENCHMARK(BM_Churn_Label<kMemBaseObject>)->Name("BM_Churn_Label50_GameObject");
BENCHMARK(BM_Churn_NewDelete);
BENCHMARK(BM_Churn_FallbackHeap);
BENCHMARK(BM_FrameTemp_Malloc);
BENCHMARK(BM_FrameTemp_Label1);
BENCHMARK(BM_FrameTemp_Label2);
BENCHMARK(BM_ThreadedChurn_Malloc)->Threads(4)->UseRealTime();
BENCHMARK(BM_ThreadedChurn_Default)->Threads(4)->UseRealTime();
BENCHMARK(BM_MixedHeap_Malloc)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(benchsmoke::Iterations(1000000))
    ->UseRealTime();
BENCHMARK(BM_MixedHeap_Default)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(benchsmoke::Iterations(1000000))
    ->UseRealTime();

int main(int argc, char** argv)
{
    MemoryManager::AttachThread(0x100000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MemoryManager::EndFrame(true);
    MemoryManager::DetachThread();
    return 0;
}
