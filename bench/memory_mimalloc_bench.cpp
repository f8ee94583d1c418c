// The mixed default-heap workload on mimalloc. This program links mimalloc, which replaces
// malloc/free for the whole process, so it holds nothing but the mimalloc rows.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchSmoke.h"
#include "bench/memory_mixed.h"

namespace
{
void BM_MixedHeap_Mimalloc(benchmark::State& state)
{
    memory_mixed::Run(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
} // namespace

BENCHMARK(BM_MixedHeap_Mimalloc)
    ->Threads(1)
    ->Threads(8)
    ->Iterations(benchsmoke::Iterations(1000000))
    ->UseRealTime();

BENCHMARK_MAIN();
