// The canvas batch build against a minimal batcher, on the same 2,000 elements (4 materials, every
// second element overlapping its neighbour, 4 vertices each):
//   Build_Canvas: depth assignment over the grid, the (depth, material, texture, index) sort and batch
//     formation with the draw records, on the calling thread.
//   Build_Minimal: std::stable_sort of the elements by material and texture, then one copy of their
//     vertices into a shared array.
// Goal: Build_Canvas / Build_Minimal <= 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ui/canvas/UIBatchBuilder.h"
#include "engine/ui/canvas/UIBatchFormation.h"

namespace
{
constexpr int kElements = 2000;
constexpr uint32_t kVerticesPerElement = 4;

std::vector<UI::UIRenderItem> MakeElements()
{
    std::vector<UI::UIRenderItem> items(kElements);
    for (int i = 0; i < kElements; ++i)
    {
        UI::UIRenderItem& item = items[static_cast<size_t>(i)];
        // A row of 50 a line over a 1000 x 1000 canvas; odd elements are moved onto their neighbour.
        const float x = static_cast<float>((i % 50) * 20 - ((i & 1) ? 10 : 0));
        const float y = static_cast<float>((i / 50) * 25);
        item.canvasBounds.min = Vector3f(x, y, 0);
        item.canvasBounds.max = Vector3f(x + 18, y + 20, 0);
        const float overlapMin[4] = {x, y, -(x + 18), -(y + 20)};
        const float overlapMax[4] = {x + 18, y + 20, -x, -y};
        std::memcpy(item.overlapMin, overlapMin, sizeof(overlapMin));
        std::memcpy(item.overlapMax, overlapMax, sizeof(overlapMax));
        item.materialID = 1 + i % 4;
        item.mainTextureID = 10 + i % 4;
        item.subMesh.vertexCount = kVerticesPerElement;
        item.subMesh.indexCount = 6;
        item.itemIndex = i;
        item.visible = 1;
    }
    return items;
}

void Build_Canvas(benchmark::State& state)
{
    const std::vector<UI::UIRenderItem> items = MakeElements();
    std::vector<UI::UIRenderItem> sorted(items.size());
    UI::UIBatchSet set;
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        UI::AssignDepthsAndSort(items.data(), kElements, sorted.data(), 100);
        UI::FormBatches(sorted.data(), kElements, white, false, set);
        benchmark::DoNotOptimize(set.batches.data());
    }
    state.counters["batches"] = static_cast<double>(set.batches.size());
}
BENCHMARK(Build_Canvas);

struct MinimalVertex
{
    float data[15];
};

void Build_Minimal(benchmark::State& state)
{
    const std::vector<UI::UIRenderItem> items = MakeElements();
    std::vector<const UI::UIRenderItem*> order(items.size());
    std::vector<MinimalVertex> source(items.size() * kVerticesPerElement);
    std::vector<MinimalVertex> shared(source.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < items.size(); ++i)
            order[i] = &items[i];
        std::stable_sort(order.begin(), order.end(),
                         [](const UI::UIRenderItem* a, const UI::UIRenderItem* b)
                         {
                             if (a->materialID != b->materialID)
                                 return a->materialID < b->materialID;
                             return a->mainTextureID < b->mainTextureID;
                         });
        size_t at = 0;
        for (const UI::UIRenderItem* item : order)
        {
            const size_t from = static_cast<size_t>(item->itemIndex) * kVerticesPerElement;
            std::memcpy(&shared[at], &source[from], kVerticesPerElement * sizeof(MinimalVertex));
            at += kVerticesPerElement;
        }
        benchmark::DoNotOptimize(shared.data());
    }
}
BENCHMARK(Build_Minimal);
} // namespace

BENCHMARK_MAIN();
