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
// Goals: Build_Canvas / Build_Minimal <= 2; Idle_Frame under 0.5 % of a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/ObjectModelBench.h"
#include "engine/camera/CameraClasses.h"
#include "engine/core/memory/LabeledNew.h"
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
#include "engine/textures/TextureClasses.h"
#include "engine/ui/UIClasses.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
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

// 2,000 elements under one overlay canvas, each a quad of one of four materials; built once, then every
// iteration is a frame with nothing changed.
void Idle_Frame(benchmark::State& state)
{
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
    manager.UpdateCanvases();
    manager.PrepareBatches();
    canvas->WaitForBatches();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        manager.UpdateCanvases();
        manager.FollowCameras();
        manager.PrepareBatches();
        canvas->WaitForBatches();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["frame_share_percent"] = perFrame / (1.0 / 60.0) * 100.0;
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
