// Sorting depth-pass entries: the pass's in-place introsort against std::sort by the same 64-bit key, on
// keys shaped as a frame makes them (a few sub-shaders and buckets, coarse depth, materials and meshes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/renderloops/DepthPass.h"

namespace
{
// Makes pass entries with random keys and times two sorts on them. The fixed seed gives both
// benchmarks the same entries for a given count, with i recording each entry's place before
// sorting. Small value ranges, such as 3 and 4 for the first two key parts, make many keys agree
// in some of their parts.
std::vector<DepthPassEntry> MakeEntries(size_t count)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> depth(0.5f, 500.0f);
    std::vector<DepthPassEntry> entries(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t key = MakePassSortKey((int32_t)(rng() % 3), rng() % 4, depth(rng), (int32_t)(rng() % 64),
                                             rng() % 2000, (int32_t)(rng() % 3));
        entries[i] = DepthPassEntry{key, (int32_t)i, 0, nullptr, 0, 1.0f};
    }
    return entries;
}

// Each iteration sorts a fresh copy, as the last one left work in order. The copy is made with the
// clock stopped.
void BM_DepthEntries_IntroSort(benchmark::State& state)
{
    const std::vector<DepthPassEntry> source = MakeEntries((size_t)state.range(0));
    std::vector<DepthPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        SortDepthPassEntries(work.data(), work.size());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DepthEntries_StdSort(benchmark::State& state)
{
    const std::vector<DepthPassEntry> source = MakeEntries((size_t)state.range(0));
    std::vector<DepthPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        // Compares the key alone, so entries with equal keys may end up in either order.
        std::sort(work.begin(), work.end(), [](const DepthPassEntry& a, const DepthPassEntry& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_DepthEntries_IntroSort)->Arg(10000)->Arg(100000);
BENCHMARK(BM_DepthEntries_StdSort)->Arg(10000)->Arg(100000);
BENCHMARK_MAIN();
