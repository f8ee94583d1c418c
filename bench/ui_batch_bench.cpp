// The canvas batch build against a minimal batcher, on the same 2,000 elements (4 materials, every
// second element overlapping its neighbour, 4 vertices each):
//   Build_Canvas: depth assignment over the grid, the (depth, material, texture, index) sort and batch
//     formation with the draw records, then the geometry written (canvas space, tinted, rebased
//     indices) into the shared buffers, on the calling thread.
//   Build_Minimal: std::stable_sort of the elements by material and texture, then one copy of their
//     vertices into a shared array.
//   Idle_Frame: the canvas manager's per-frame work (sizing, camera following, the batch update) over an
//     overlay canvas of 2,000 elements with nothing changed since the last frame; its share of a
//     16.67 ms frame is reported.
//   Build_Floor: the least the canvas build's rules ask on these elements, written for them alone: the
//     same depth rule over the same grid (an element goes one depth above the deepest it overlaps, or
//     onto it when it may share that one's draw), one sort of packed (depth, material, texture, index)
//     numbers, the batch runs, and each element's four vertices moved by its matrix into 60-byte records
//     with its six indices rebased; the sorted elements are not copied.
// Goals: Build_Canvas / Build_Minimal <= 2; Idle_Frame under 0.5 % of a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/ObjectModelBench.h"
#include "engine/camera/CameraClasses.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/UIBatchBuilder.h"
#include "engine/ui/canvas/UIBatchFormation.h"

namespace
{
// Times the engine's canvas batch build, two hand-written batchers of different strictness, and a
// canvas frame in which nothing changes. The three builds take their elements from MakeElements,
// so they sort the same rectangles, materials and textures; Idle_Frame lays out real game objects
// at the same positions. Element data and arrays are set up before the timed loops and the arrays
// are reused, so after the first iterations the loops mostly measure the algorithms.
// CanvasBenchSetup registers the engine classes that the object-based frame relies on.
constexpr int kElements = 2000;
constexpr uint32_t kVerticesPerElement = 4;

// The quad every element draws: position, colour and one texture coordinate, two triangles.
SharedMeshData* MakeQuad()
{
    // The caller owns the mesh and gives it back with Release under the same memory label.
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData);
    const uint32_t mask =
        ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelColor) | ChannelBit(kShaderChannelTexCoord0);
    if (!mesh->vertexData.Resize(kVerticesPerElement, mask, 0, kSingleStreamMasks, kDefaultChannelFormats))
        std::abort();
    mesh->vertexData.SetDefaultChannelValues(0, kVerticesPerElement, mask);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    // The index buffer is kept as raw bytes, so the six 16-bit indices are appended as 12 bytes.
    mesh->m_IndexBuffer.assign(bytes, bytes + sizeof(indices));
    return mesh;
}

// The mesh is shared by all the items and may stay null for a batcher that reads only bounds, keys
// and indices.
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
        // The far edges are stored negated, so two elements overlap exactly when all four values
        // of one's overlapMin are below the other's overlapMax. Elements 1 and 0: 10 < 18, 0 < 20,
        // -28 < 0 and -20 < 0, so they overlap. Elements 2 and 1 fail at the first value, 40 < 28.
        const float overlapMin[4] = {x, y, -(x + 18), -(y + 20)};
        const float overlapMax[4] = {x + 18, y + 20, -x, -y};
        std::memcpy(item.overlapMin, overlapMin, sizeof(overlapMin));
        std::memcpy(item.overlapMax, overlapMax, sizeof(overlapMax));
        // Texture and material change together, so there are four distinct pairs and not sixteen.
        // Overlapping neighbours never share one: element 0 has 1 and 10, element 1 has 2 and 11.
        item.materialID = 1 + i % 4;
        item.mainTextureID = 10 + i % 4;
        item.meshData = mesh;
        item.subMesh.vertexCount = kVerticesPerElement;
        item.subMesh.indexCount = 6;
        // Survives the sort, so a batcher can still find an element's own vertices.
        item.itemIndex = i;
        item.visible = 1;
    }
    return items;
}

void Build_Canvas(benchmark::State& state)
{
    SharedMeshData* quad = MakeQuad();
    const std::vector<UI::UIRenderItem> items = MakeElements(quad);
    // The sorted items go to an array of their own, so each iteration starts from the same
    // unsorted input.
    std::vector<UI::UIRenderItem> sorted(items.size());
    UI::UIBatchSet set;
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        UI::AssignDepthsAndSort(items.data(), kElements, sorted.data(), 100);
        UI::FormBatches(sorted.data(), kElements, white, false, set);
        // The geometry is measured first because WriteGeometry gets bare pointers and the arrays
        // must already be large enough. The set lives outside the loop, so its arrays keep their
        // capacity between iterations.
        const UI::UIGeometrySize size = UI::MeasureGeometry(set.drawItems);
        set.vertices.resize(size.vertexCount);
        set.indices.resize(size.indexCount);
        UI::WriteGeometry(set.drawItems, false, set.vertices.data(), set.indices.data());
        benchmark::DoNotOptimize(set.vertices.data());
    }
    // The items point at the quad during the whole loop, so it is released only afterwards.
    quad->Release(kMemVertexData);
    state.counters["batches"] = static_cast<double>(set.batches.size());
}
BENCHMARK(Build_Canvas);

// 15 floats make 60 bytes, the size of FloorVertex, so both batchers move equally large vertices.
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
        // The order is rebuilt in each iteration; sorting the already sorted result of the last
        // one would be a different and easier job.
        for (size_t i = 0; i < items.size(); ++i)
            order[i] = &items[i];
        // Elements with equal keys keep their order: 0, 4, 8 and so on, then 1, 5, 9. Overlap is
        // not looked at, so this is a grouping by material and texture and not a drawing order.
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
            // Vertices lie in element order in the source: element 5 starts at vertex 20, wherever
            // the sort has put it.
            const size_t from = static_cast<size_t>(item->itemIndex) * kVerticesPerElement;
            std::memcpy(&shared[at], &source[from], kVerticesPerElement * sizeof(MinimalVertex));
            at += kVerticesPerElement;
        }
        benchmark::DoNotOptimize(shared.data());
    }
}
BENCHMARK(Build_Minimal);

struct FloorVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
// The members add up to 12 + 12 + 4 + 8 + 8 + 16 bytes; the assertion holds the compiler to a
// layout without padding.
static_assert(sizeof(FloorVertex) == 60);

// Works in three passes: a depth for each element from what it overlaps in the grid, a sort of
// packed keys, then the geometry and batch starts in key order. The elements must be visited in
// index order, because an element is compared only with those placed before it.
void Build_Floor(benchmark::State& state)
{
    const std::vector<UI::UIRenderItem> items = MakeElements();
    const int32_t n = kElements;
    constexpr float kCell = 100.0f;
    // The quad's vertices as MakeQuad leaves them (the default channel values) and its indices.
    const float quadPosition[3] = {0.0f, 0.0f, 0.0f};
    const uint8_t quadColor[4] = {255, 255, 255, 255};
    const uint16_t quadIndices[6] = {0, 1, 2, 2, 3, 0};
    // What the overlap test needs of an element already placed. The rectangle is copied in as min
    // x, min y, max x, max y, so a miss is settled without reading the item.
    struct Placed
    {
        float rect[4];
        int32_t item;
        int32_t depth;
    };
    // Rounding up covers the last partly filled cell. The largest edges are 988 and 995, which
    // gives 10 x 10 cells. No bound is negative, so cell indices start at 0.
    int32_t cellsX = 0, cellsY = 0;
    for (const UI::UIRenderItem& item : items)
    {
        cellsX = std::max(cellsX, static_cast<int32_t>(std::ceil(item.canvasBounds.max.x / kCell)));
        cellsY = std::max(cellsY, static_cast<int32_t>(std::ceil(item.canvasBounds.max.y / kCell)));
    }
    std::vector<std::vector<Placed>> grid(static_cast<size_t>(cellsX * cellsY));
    std::vector<uint64_t> keys(static_cast<size_t>(n));
    std::vector<FloorVertex> vertices(static_cast<size_t>(n) * kVerticesPerElement);
    std::vector<uint16_t> indices(static_cast<size_t>(n) * 6);
    std::vector<uint32_t> batchStarts;
    for (auto _ : state)
    {
        // Emptying the cells keeps their capacity, so later iterations need no new allocations
        // here.
        for (std::vector<Placed>& cell : grid)
            cell.clear();
        for (int32_t i = 0; i < n; ++i)
        {
            const UI::UIRenderItem& item = items[static_cast<size_t>(i)];
            // The cells from x0 to x1 are inclusive; ceil minus 1 keeps an edge lying exactly on a
            // border out of the next cell. Element 5 runs from 90 to 108 and covers cells 0 and 1.
            const int32_t x0 = static_cast<int32_t>(std::floor(item.canvasBounds.min.x / kCell));
            const int32_t x1 = static_cast<int32_t>(std::ceil(item.canvasBounds.max.x / kCell)) - 1;
            const int32_t y0 = static_cast<int32_t>(std::floor(item.canvasBounds.min.y / kCell));
            const int32_t y1 = static_cast<int32_t>(std::ceil(item.canvasBounds.max.y / kCell)) - 1;
            int32_t depth = 0;
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                {
                    // Within a cell, best is the greatest depth overlapped, or -1 for none, and
                    // separate tells whether an element at that depth has another material or
                    // texture.
                    int32_t best = -1;
                    bool separate = false;
                    // The comparisons are strict, so rectangles that only touch do not count as
                    // overlapping.
                    for (const Placed& p : grid[static_cast<size_t>(y * cellsX + x)])
                        if (item.overlapMax[0] > p.rect[0] && item.overlapMax[1] > p.rect[1] &&
                            item.overlapMin[0] < p.rect[2] && item.overlapMin[1] < p.rect[3])
                        {
                            const bool other = items[static_cast<size_t>(p.item)].materialID != item.materialID ||
                                               items[static_cast<size_t>(p.item)].mainTextureID != item.mainTextureID;
                            // A deeper element replaces the verdict of the shallower ones; at
                            // equal depth one differing element is enough to force a step up.
                            if (p.depth > best)
                            {
                                best = p.depth;
                                separate = other;
                            }
                            else if (p.depth == best && other)
                                separate = true;
                        }
                    // Each cell makes its own proposal and the greatest wins. Here even elements
                    // overlap nothing before them and get 0, while odd ones lie on a neighbour of
                    // another material and get 1.
                    if (best >= 0)
                        depth = std::max(depth, best + (separate ? 1 : 0));
                }
            const Placed placed{{item.overlapMin[0], item.overlapMin[1], item.overlapMax[0], item.overlapMax[1]}, i, depth};
            // Done after the depth is settled, so an element never meets itself. It goes into each
            // cell it covers, because a later element may share only one of them.
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    grid[static_cast<size_t>(y * cellsX + x)].push_back(placed);
            // Depth takes the top bits, then 8 bits each for material and texture, then 32 for the
            // index. Element 5 becomes depth 1, material 2, texture 11, index 5. Material and
            // texture numbers must stay below 256, or they would run into the field above.
            keys[static_cast<size_t>(i)] = static_cast<uint64_t>(depth) << 48 |
                                           static_cast<uint64_t>(item.materialID) << 40 |
                                           static_cast<uint64_t>(item.mainTextureID) << 32 | static_cast<uint32_t>(i);
        }
        // Comparing the numbers compares depth first, then material, texture and index. The index
        // makes each key unique, so an unstable sort still gives a single result.
        std::sort(keys.begin(), keys.end());
        batchStarts.clear();
        FloorVertex* v = vertices.data();
        uint16_t* ix = indices.data();
        uint32_t written = 0;
        // A batch value has only 16 bits, so this start value matches none and the first element
        // always opens a batch.
        uint64_t lastBatch = ~0ull;
        for (const uint64_t key : keys)
        {
            const UI::UIRenderItem& item = items[static_cast<uint32_t>(key)];
            // Keeps material and texture but drops the depth, so a run may go on across a change
            // of depth. The order here is materials 1 and 3 at depth 0, then 2 and 4 at depth 1,
            // with 500 elements each: four batches, starting at vertices 0, 2000, 4000 and 6000.
            const uint64_t batch = key >> 32 & 0xFFFF;
            if (batch != lastBatch)
            {
                batchStarts.push_back(written);
                lastBatch = batch;
            }
            const float* m = item.transform.GetPtr();
            for (uint32_t k = 0; k < kVerticesPerElement; ++k, ++v)
            {
                const float* p = quadPosition;
                // The matrix is stored by columns: m[0], m[4] and m[8] begin the three axes and
                // m[12] the translation.
                for (int r = 0; r < 3; ++r)
                    v->position[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                // The negated third column is the matrix applied to the direction (0, 0, -1), and
                // the tangent below is its first column, so neither needs a full multiplication.
                v->normal[0] = -m[8];
                v->normal[1] = -m[9];
                v->normal[2] = -m[10];
                std::memcpy(v->color, quadColor, 4);
                v->uv0[0] = v->uv0[1] = v->uv1[0] = v->uv1[1] = 0.0f;
                v->tangent[0] = m[0];
                v->tangent[1] = m[1];
                v->tangent[2] = m[2];
                v->tangent[3] = -1.0f;
            }
            for (int k = 0; k < 6; ++k)
                ix[k] = static_cast<uint16_t>(quadIndices[k] + written);
            ix += 6;
            written += kVerticesPerElement;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["batches"] = static_cast<double>(batchStarts.size());
}
BENCHMARK(Build_Floor);

// 2,000 elements under one overlay canvas, each a quad of one of four materials; built once, then every
// iteration is a frame with nothing changed.
void Idle_Frame(benchmark::State& state)
{
    // The list of component names ends with a null pointer.
    const char* const rect[] = {"RectTransform", nullptr};
    GameObject* root = CreateGameObject("Canvas", rect);
    auto* canvas = static_cast<UI::Canvas*>(AddComponent(*root, UI::Canvas::kClassID));
    canvas->SetRenderModeInternal(UI::kScreenOverlay);
    Mesh* quad = CreateObjectOfClass<Mesh>();
    SharedMeshData& data = quad->GetWritableSharedData();
    data.m_SubMeshes.clear();
    SubMesh subMesh;
    subMesh.vertexCount = kVerticesPerElement;
    subMesh.indexCount = 6;
    data.m_SubMeshes.push_back(subMesh);
    if (!data.vertexData.Resize(kVerticesPerElement, ChannelBit(kShaderChannelVertex), 0, kSingleStreamMasks,
                                kDefaultChannelFormats))
        std::abort();
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    data.m_IndexBuffer.assign(bytes, bytes + sizeof(indices));
    Material* materials[4];
    for (Material*& material : materials)
        material = CreateObjectOfClass<Material>();
    std::vector<GameObject*> elements;
    for (int i = 0; i < kElements; ++i)
    {
        GameObject* go = CreateGameObject("Element", rect);
        // Parented before the position is set, so the position is local to the canvas root.
        go->GetTransform()->SetParent(root->GetTransform(), kKeepLocalPose);
        go->GetTransform()->SetLocalPosition(Vector3f(static_cast<float>((i % 50) * 20 - ((i & 1) ? 10 : 0)),
                                                      static_cast<float>((i / 50) * 25), 0));
        auto* renderer = static_cast<UI::CanvasRenderer*>(AddComponent(*go, UI::CanvasRenderer::kClassID));
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(materials[i % 4], 0);
        elements.push_back(go);
    }
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    // One full update, including the wait for its batches, runs before the clock starts; without
    // it the first measured frame would contain the whole build.
    manager.UpdateCanvases();
    manager.PrepareBatches();
    canvas->WaitForBatches();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        manager.UpdateCanvases();
        manager.FollowCameras();
        manager.PrepareBatches();
        // The wait is inside the loop, so batch work that has not finished when PrepareBatches
        // returns still counts towards the frame.
        canvas->WaitForBatches();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The guard avoids a division by zero when no iteration ran.
    const double perFrame = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    // The share is taken of 1/60 s: 83.3 us a frame gives 0.5 percent.
    state.counters["frame_share_percent"] = perFrame / (1.0 / 60.0) * 100.0;
    // The renderers let go of the shared quad first. Then the elements go, last created first,
    // then their root, and the mesh and materials only when no element is left to use them.
    for (GameObject* go : elements)
        go->QueryComponent<UI::CanvasRenderer>()->SetMesh(nullptr);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        DestroyObject(*it);
    DestroyObject(root);
    DestroyObject(quad);
    for (Material* material : materials)
        DestroyObject(material);
}
BENCHMARK(Idle_Frame);

// The object model with the classes a canvas of canvas renderers needs.
struct CanvasBenchSetup
{
    // Idle_Frame creates game objects, canvases, meshes and materials without any setup call of
    // its own, so these registrations have to be done before it runs.
    CanvasBenchSetup()
    {
        StartBenchObjectModel(
            []
            {
                RegisterNamedObjectClassCallbacks();
                RegisterTransformClassCallbacks();
                RegisterRectTransformClassCallbacks();
                RegisterBehaviourClassCallbacks();
                RegisterGameManagerClassCallbacks();
                RegisterTagManagerClassCallbacks();
                RegisterCameraClassCallbacks();
                RegisterTextureClassCallbacks();
                RegisterShadersClassCallbacks();
                RegisterMeshClassCallbacks();
                RegisterUIClassCallbacks();
            });
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(CanvasBenchSetup)
