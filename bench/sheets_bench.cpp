// Property sheet speed: the linear name scan of one kind against a hash map, and the flat form the device
// command stream carries against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
// Times four benchmarks in two pairs: offset lookups by property name in a sheet and in a hash
// map, then a flat write and read beside a memcpy of equal size. Each benchmark first calls
// EnsureSetup, which prepares the thread, memory and static callbacks once per process, and only
// then makes names and sheets. Those are built before the timed loop, so the loop holds lookups or
// copies alone.
bool DropLine(LogType, const char*, va_list)
{
    return false;
}

struct Setup
{
    Setup()
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        SetConsoleHook(&DropLine);
        GetStaticCallbackList().RunCreate();
    }
};

void EnsureSetup()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count. The function-local static keeps Setup to one run however often this is reached.
    static Setup setup;
}

// A material-like sheet of 32 vectors, and their names in lookup order (every one, as added).
std::vector<FastPropertyName> VectorNames(ShaderPropertySheet& sheet)
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < 32; ++i)
    {
        const FastPropertyName name(("_BenchVector" + std::to_string(i)).c_str());
        const float v[4] = {(float)i, 0, 0, 1};
        sheet.SetVector(name, v);
        names.push_back(name);
    }
    return names;
}

void BM_SheetFindVectorOffset(benchmark::State& state)
{
    EnsureSetup();
    ShaderPropertySheet sheet;
    const std::vector<FastPropertyName> names = VectorNames(sheet);
    // One iteration asks for all 32 names, so entries at the front and the back of the sheet weigh
    // equally. Items are therefore counted as iterations times 32: 1,000 iterations report 32,000
    // lookups.
    for (auto _ : state)
        for (FastPropertyName name : names)
            benchmark::DoNotOptimize(sheet.FindVectorOffset(name));
    state.SetItemsProcessed(state.iterations() * (int64_t)names.size());
}
BENCHMARK(BM_SheetFindVectorOffset);

void BM_FlatHashMapFind(benchmark::State& state)
{
    EnsureSetup();
    ShaderPropertySheet sheet;
    const std::vector<FastPropertyName> names = VectorNames(sheet);
    absl::flat_hash_map<int32_t, int32_t> map;
    // The map stores the offsets the sheet itself returns, so both benchmarks produce the same
    // answers. It also holds each name that is looked up below, which is why the result of find is
    // dereferenced without a comparison with end().
    for (FastPropertyName name : names)
        map.emplace(name.index, sheet.FindVectorOffset(name));
    for (auto _ : state)
        for (FastPropertyName name : names)
            benchmark::DoNotOptimize(map.find(name.index)->second);
    state.SetItemsProcessed(state.iterations() * (int64_t)names.size());
}
BENCHMARK(BM_FlatHashMapFind);

// About 2 KiB of values: 8 floats, 64 vectors, 16 matrices.
ShaderPropertySheet TwoKilobyteSheet()
{
    ShaderPropertySheet sheet;
    // One zeroed array serves both kinds. The values come to 8 x 4 + 64 x 16 + 16 x 64 = 2,080
    // bytes.
    float m[16] = {};
    for (int i = 0; i < 8; ++i)
        sheet.SetFloat(FastPropertyName(("_BenchFloat" + std::to_string(i)).c_str()), (float)i);
    for (int i = 0; i < 64; ++i)
        sheet.SetVector(FastPropertyName(("_BenchVec" + std::to_string(i)).c_str()), m);
    for (int i = 0; i < 16; ++i)
        sheet.SetMatrix(FastPropertyName(("_BenchMatrix" + std::to_string(i)).c_str()), m);
    sheet.ComputeHashes();
    return sheet;
}

void BM_SheetWriteAndReadFlat(benchmark::State& state)
{
    EnsureSetup();
    const ShaderPropertySheet sheet = TwoKilobyteSheet();
    std::vector<uint8_t> flat(sheet.GetFlatSize());
    ShaderPropertySheet read;
    for (auto _ : state)
    {
        sheet.WriteFlat(flat.data());
        benchmark::DoNotOptimize(read.ReadFlat(flat.data(), flat.size()));
        benchmark::ClobberMemory();
    }
    // An iteration writes and reads the sheet, yet the bytes are counted once, as for the memcpy,
    // so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * (int64_t)flat.size());
}
BENCHMARK(BM_SheetWriteAndReadFlat);

void BM_MemcpySameBytes(benchmark::State& state)
{
    EnsureSetup();
    const ShaderPropertySheet sheet = TwoKilobyteSheet();
    std::vector<uint8_t> source(sheet.GetFlatSize(), 1), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
BENCHMARK(BM_MemcpySameBytes);
} // namespace

BENCHMARK_MAIN();
