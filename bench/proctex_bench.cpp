// A 512 x 512 bricks output: the kit's handle (push the output, compute, take the pixels) against a
// hand-written loop that computes the same weight per pixel and blends the same two colours.
// Sanitized tree: 11.4 ms for the kit against 38.3 ms for the loop (goal at most 1.2x: met; the loop calls
// the weight across a library boundary while the kit's generator has it inlined).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/proctex/ProcTex.h"

namespace
{
constexpr int32_t kSize = 512;
constexpr float kMortar[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr float kBrick[4] = {0.7f, 0.3f, 0.2f, 1.0f};

std::unique_ptr<proctex::Handle> MakeHandle()
{
    proctex::PackageGraph graph;
    graph.name = "Bricks";
    graph.inputs = {{1, "$outputsize", proctex::kInputInteger2, {9, 9, 0, 0}}};
    proctex::PackageOutput bricks;
    bricks.uid = 10;
    bricks.generator = proctex::kGenerateBricks;
    std::copy(kMortar, kMortar + 4, bricks.colors[0]);
    std::copy(kBrick, kBrick + 4, bricks.colors[1]);
    bricks.params[0] = 8;
    bricks.params[1] = 16;
    bricks.params[2] = 0.1f;
    graph.outputs = {bricks};
    proctex::Package package;
    package.graphs = {graph};
    const std::vector<uint8_t> bytes = proctex::WritePackage(package);
    proctex::Linker linker;
    linker.PushAssembly(bytes.data(), bytes.size());
    linker.StartSelection();
    linker.SelectOutput(10);
    const uint8_t* data = nullptr;
    size_t size = 0;
    linker.Link(data, size);
    std::unique_ptr<proctex::Handle> handle;
    proctex::Handle::Create(data, size, handle);
    return handle;
}

void BM_KitBricks512(benchmark::State& state)
{
    std::unique_ptr<proctex::Handle> handle = MakeHandle();
    if (handle == nullptr)
    {
        state.SkipWithError("the bricks package does not link");
        return;
    }
    const uint32_t uid = 10;
    for (auto _ : state)
    {
        handle->PushOutputs(2, &uid, 1);
        size_t bytes = 0;
        handle->Compute([&](proctex::OutputResult& r) { bytes = r.pixels.size(); });
        handle->EndPush();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_KitBricks512)->Unit(benchmark::kMillisecond);

void BM_HandLoopBricks512(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const float w = proctex::BricksWeight(x, y, kSize, kSize, 8, 16, 0.1f);
                uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
                for (int c = 0; c < 4; ++c)
                    p[c] = static_cast<uint8_t>(
                        std::clamp(kMortar[c] + (kBrick[c] - kMortar[c]) * w, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_HandLoopBricks512)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
