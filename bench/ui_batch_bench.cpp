// The canvas batch build against a minimal batcher, on the same 2,000 elements (4 materials, every
// second element overlapping its neighbour, 4 vertices each):
//   Build_Canvas: depth assignment over the grid, the (depth, material, texture, index) sort and batch
//     formation with the draw records, then the geometry written (canvas space, tinted, rebased
//     indices) into the shared buffers, on the calling thread.
//   Build_Minimal: std::stable_sort of the elements by material and texture, then one copy of their
//     vertices into a shared array.
// Goal: Build_Canvas / Build_Minimal <= 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/memory/LabeledNew.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/ui/canvas/UIBatchBuilder.h"
#include "engine/ui/canvas/UIBatchFormation.h"

namespace
{
constexpr int kElements = 2000;
constexpr uint32_t kVerticesPerElement = 4;

// The quad every element draws: position, colour and one texture coordinate, two triangles.
SharedMeshData* MakeQuad()
{
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData);
    const uint32_t mask =
        ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelColor) | ChannelBit(kShaderChannelTexCoord0);
    if (!mesh->vertexData.Resize(kVerticesPerElement, mask, 0, kSingleStreamMasks, kDefaultChannelFormats))
        std::abort();
    mesh->vertexData.SetDefaultChannelValues(0, kVerticesPerElement, mask);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    mesh->m_IndexBuffer.assign(bytes, bytes + sizeof(indices));
    return mesh;
}

std::vector<UI::UIRenderItem> MakeElements(SharedMeshData* mesh = nullptr)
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
        item.meshData = mesh;
        item.subMesh.vertexCount = kVerticesPerElement;
        item.subMesh.indexCount = 6;
        item.itemIndex = i;
        item.visible = 1;
    }
    return items;
}

void Build_Canvas(benchmark::State& state)
{
    SharedMeshData* quad = MakeQuad();
    const std::vector<UI::UIRenderItem> items = MakeElements(quad);
    std::vector<UI::UIRenderItem> sorted(items.size());
    UI::UIBatchSet set;
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        UI::AssignDepthsAndSort(items.data(), kElements, sorted.data(), 100);
        UI::FormBatches(sorted.data(), kElements, white, false, set);
        const UI::UIGeometrySize size = UI::MeasureGeometry(set.drawItems);
        set.vertices.resize(size.vertexCount);
        set.indices.resize(size.indexCount);
        UI::WriteGeometry(set.drawItems, false, set.vertices.data(), set.indices.data());
        benchmark::DoNotOptimize(set.vertices.data());
    }
    quad->Release(kMemVertexData);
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
