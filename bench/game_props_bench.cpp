// The level's props. (a) The prop mesh batcher merging the visuals of 500 props (every other one a cone:
// a cone and a disc each, the circles a disc: 750 visuals, each with its backing object) into its one two-part skinned mesh, with
// the props' bones scaled and the props initialised, against a hand-written fill of the same vertices,
// uvs, triangles, bone weights and bind poses into one engine Mesh. Goal: within 1.5x. The visuals are
// made once outside the measure; each pass's mesh is destroyed outside it. (b) The scene mesh batcher
// combining 200 tagged meshes of two materials (grouped by material, each group in batches of at most
// 65533 vertices, every source hidden and destroyed) against the engine's CombineMeshes called directly
// on the same groups and batches. Goal: within 1.2x. Each measured pass starts from a fresh set of
// sources, made and cleared outside the measure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/shaders/Material.h"
#include "game/level/PropController.h"
#include "game/level/PropMeshBatcher.h"
#include "game/level/SceneMeshBatcher.h"
#include "platform/runtime/Runtime.h"

void RegisterMeshClassCallbacks();

namespace
{
namespace TE = TorvoEngine;

constexpr int kMeshes = 200;
// Each source mesh: a strip of 300 quads (1,200 vertices); 100 a material give 120,000 vertices a group,
// so each group makes two batches.
constexpr int kQuads = 300;

constexpr int kProps = 500;
constexpr int kPropSegments = 24;

struct Scene
{
    uint32_t mesh = 0;
    uint32_t materials[2] = {0, 0};
    uint32_t batcher = 0; // the prop mesh batcher with its visuals built
};
Scene* g_scene = nullptr;

rt::Object* MeshRendererType()
{
    static rt::Class* klass = rt::ClassFromName("TorvoEngine", "MeshRenderer");
    return rt::ClassGetTypeObject(klass);
}

// The 200 sources, alternating between the two materials, spread over depth.
std::vector<TE::GameObject*> MakeSources()
{
    std::vector<TE::GameObject*> sources;
    for (int i = 0; i < kMeshes; ++i)
    {
        auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("Scenery"));
        object->get_transform()->set_position(TE::Vector3{static_cast<float>(i % 20), static_cast<float>(i / 20), 1.0f});
        object->AddComponent<TE::MeshFilter>()->set_sharedMesh(gamebench::Held<TE::Mesh>(g_scene->mesh));
        auto* renderer = rt::Cast<TE::Renderer>(object->AddComponent(MeshRendererType()));
        renderer->set_sharedMaterial(gamebench::Held<TE::Material>(g_scene->materials[i % 2]));
        sources.push_back(object);
    }
    return sources;
}

// Whether the mesh filter belongs to the prop batcher's visuals (case (a)), which case (b) leaves alone.
bool IsPropVisual(TE::MeshFilter* filter)
{
    return g_scene->batcher != 0 &&
           filter->get_transform()->get_root() == gamebench::Held<PropMeshBatcher>(g_scene->batcher)->get_transform();
}

// The combined meshes the pass made (every mesh filter not holding the source mesh): their count and
// vertices, so that both sides can be seen to make the same batches.
void CountCombined(benchmark::State& state)
{
    int32_t batches = 0;
    int32_t vertices = 0;
    rt::Array<TE::MeshFilter*>* filters = TE::Object::FindObjectsOfType<TE::MeshFilter>();
    for (int32_t i = 0; filters != nullptr && i < filters->Length(); ++i)
        if (TE::Mesh* mesh = (*filters)[i]->get_sharedMesh();
            mesh != gamebench::Held<TE::Mesh>(g_scene->mesh) && !IsPropVisual((*filters)[i]))
        {
            ++batches;
            vertices += mesh->get_vertexCount();
        }
    state.counters["batches"] = batches;
    state.counters["vertices"] = vertices;
}

void Clear(const std::vector<TE::GameObject*>& keep)
{
    rt::Array<TE::MeshFilter*>* filters = TE::Object::FindObjectsOfType<TE::MeshFilter>();
    for (int32_t i = 0; filters != nullptr && i < filters->Length(); ++i)
        if (!IsPropVisual((*filters)[i]))
            TE::Object::DestroyImmediate((*filters)[i]->get_gameObject());
    for (TE::GameObject* object : keep)
        if (TE::Object::op_Implicit(object))
            TE::Object::DestroyImmediate(object);
}

// The 500 props (every other one a cone) on a grid, their prefabs and the batcher, built once.
void MakeProps(Scene& scene)
{
    auto* prefabs = rt::NewObject<TE::GameObject>(rt::StringNew("Prefabs"));
    prefabs->SetActive(false);
    auto prefab = [&](const char* name, bool cone, bool visual)
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
        go->get_transform()->set_parent(prefabs->get_transform());
        go->AddComponent<TE::MeshFilter>()->set_sharedMesh(rt::NewObject<TE::Mesh>());
        if (visual && cone)
            go->AddComponent<PropConeVisual>();
        else if (visual)
            go->AddComponent<PropDiscVisual>();
        return go;
    };
    for (int i = 0; i < kProps; ++i)
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("Prop"));
        go->get_transform()->set_position(TE::Vector3{static_cast<float>(i % 25) * 3.0f, static_cast<float>(i / 25) * 3.0f, 0.0f});
        auto* prop = go->AddComponent<PropController>();
        prop->m_shape = i % 2 == 0 ? PropController::kCone : PropController::kCircle;
        prop->m_size = 1.0f + static_cast<float>(i % 3) * 0.5f;
        prop->m_segments = kPropSegments;
    }
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("PropBatcher"));
    auto* batcher = go->AddComponent<PropMeshBatcher>();
    batcher->m_discPrefab = prefab("Disc", false, true);
    batcher->m_conePrefab = prefab("Cone", true, true);
    batcher->m_backingPrefab = prefab("Backing", false, false);
    batcher->m_visualMaterial = gamebench::Held<TE::Material>(scene.materials[0]);
    batcher->m_backingMaterial = gamebench::Held<TE::Material>(scene.materials[1]);
    batcher->Build();
    scene.batcher = rt::GCHandleNew(batcher);
}

void DropMesh(TE::Mesh*& mesh)
{
    if (TE::Object::op_Implicit(mesh))
        TE::Object::DestroyImmediate(mesh);
    mesh = nullptr;
}

void BM_PropMeshBatcher(benchmark::State& state)
{
    auto* batcher = gamebench::Held<PropMeshBatcher>(g_scene->batcher);
    int32_t vertices = 0;
    for (auto _ : state)
    {
        batcher->CombineMesh();
        state.PauseTiming();
        vertices = batcher->get_Mesh()->get_vertexCount();
        DropMesh(batcher->m_mesh);
        state.ResumeTiming();
    }
    state.counters["visuals"] = batcher->m_visuals->get_Count();
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_PropMeshBatcher)->Unit(benchmark::kMillisecond);

// The same mesh filled by hand from the same visuals: one pass over the visuals and one over their
// backings into plain arrays, then the same calls into one new Mesh.
void BM_HandFilledPropMesh(benchmark::State& state)
{
    auto* batcher = gamebench::Held<PropMeshBatcher>(g_scene->batcher);
    rt::List<PropDiscVisual*>* visuals = batcher->m_visuals;
    const int32_t n = visuals->get_Count();
    int32_t vertexCount = 0;
    for (auto _ : state)
    {
        const TE::Matrix4x4 batcherToWorld = batcher->get_transform()->get_localToWorldMatrix();
        std::vector<TE::Transform*> bones;
        std::vector<TE::Mesh*> meshes;
        bones.reserve(static_cast<size_t>(2 * n));
        meshes.reserve(static_cast<size_t>(2 * n));
        for (int32_t k = 0; k < n; ++k)
        {
            bones.push_back(visuals->get_Item(k)->get_transform());
            meshes.push_back(visuals->get_Item(k)->m_mesh);
        }
        for (int32_t k = 0; k < n; ++k)
        {
            TE::GameObject* backing = visuals->get_Item(k)->m_backing;
            bones.push_back(backing->get_transform());
            meshes.push_back(backing->GetComponent<TE::MeshFilter>()->get_mesh());
        }
        // The sizes first; the script arrays are fetched again where they are used (a native container does
        // not keep them alive for the collector).
        size_t total = 0, frontIndices = 0, backIndices = 0;
        for (size_t b = 0; b < meshes.size(); ++b)
        {
            total += static_cast<size_t>(meshes[b]->get_vertexCount());
            (b < static_cast<size_t>(n) ? frontIndices : backIndices) +=
                static_cast<size_t>(meshes[b]->get_triangles()->Length());
        }
        auto* vertices = rt::NewArray<TE::Vector3>(static_cast<int32_t>(total));
        auto* uvs = rt::NewArray<TE::Vector2>(static_cast<int32_t>(total));
        auto* weights = rt::NewArray<TE::BoneWeight>(static_cast<int32_t>(total));
        auto* bindPoses = rt::NewArray<TE::Matrix4x4>(static_cast<int32_t>(bones.size()));
        auto* front = rt::NewArray<int32_t>(static_cast<int32_t>(frontIndices));
        auto* back = rt::NewArray<int32_t>(static_cast<int32_t>(backIndices));
        int32_t at = 0, frontAt = 0, backAt = 0;
        for (size_t b = 0; b < meshes.size(); ++b)
        {
            (*bindPoses)[static_cast<int32_t>(b)] = bones[b]->get_worldToLocalMatrix() * batcherToWorld;
            const TE::Vector3 origin = bones[b]->get_localPosition();
            rt::Array<TE::Vector3>* own = meshes[b]->get_vertices();
            rt::Array<TE::Vector2>* ownUvs = meshes[b]->get_uv();
            const int32_t offset = at;
            for (int32_t j = 0; j < own->Length(); ++j, ++at)
            {
                (*vertices)[at] = origin + (*own)[j];
                (*uvs)[at] = (*ownUvs)[j];
                TE::BoneWeight w{};
                w.set_boneIndex0(static_cast<int32_t>(b));
                w.set_weight0(1.0f);
                (*weights)[at] = w;
            }
            rt::Array<int32_t>* indices = meshes[b]->get_triangles();
            rt::Array<int32_t>* into = b < static_cast<size_t>(n) ? front : back;
            int32_t& into_at = b < static_cast<size_t>(n) ? frontAt : backAt;
            for (int32_t t = 0; t < indices->Length(); ++t)
                (*into)[into_at++] = (*indices)[t] + offset;
        }
        auto* mesh = rt::NewObject<TE::Mesh>();
        mesh->set_vertices(vertices);
        mesh->set_subMeshCount(2);
        mesh->SetTriangles(front, 0);
        mesh->SetTriangles(back, 1);
        mesh->set_uv(uvs);
        mesh->set_boneWeights(weights);
        mesh->set_bindposes(bindPoses);
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        mesh->Optimize();
        state.PauseTiming();
        vertexCount = mesh->get_vertexCount();
        DropMesh(mesh);
        state.ResumeTiming();
    }
    state.counters["visuals"] = n;
    state.counters["vertices"] = vertexCount;
}
BENCHMARK(BM_HandFilledPropMesh)->Unit(benchmark::kMillisecond);

void BM_SceneMeshBatcher(benchmark::State& state)
{
    int32_t groups = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rt::Frame frame;
        const std::vector<TE::GameObject*> sources = MakeSources();
        auto* list = rt::NewList<TE::GameObject*>();
        for (TE::GameObject* object : sources)
            list->Add(object);
        state.ResumeTiming();
        auto* byMaterial = SceneMeshBatcher::GroupByMaterial(list);
        for (int32_t g = 0; g < byMaterial->get_Count(); ++g)
            SceneMeshBatcher::CombineInBatches(byMaterial->get_Item(g));
        groups = byMaterial->get_Count();
        state.PauseTiming();
        CountCombined(state);
        Clear(sources);
        state.ResumeTiming();
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_SceneMeshBatcher)->Unit(benchmark::kMillisecond);

// The same groups and batches combined by hand: one CombineMeshes per batch into a new object's mesh, the
// sources hidden and destroyed.
void BM_DirectCombineMeshes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        rt::Frame frame;
        const std::vector<TE::GameObject*> sources = MakeSources();
        state.ResumeTiming();
        for (int material = 0; material < 2; ++material)
        {
            std::vector<TE::MeshFilter*> filters;
            std::vector<int32_t> counts;
            for (int i = material; i < kMeshes; i += 2)
            {
                auto* filter = sources[static_cast<size_t>(i)]->GetComponent<TE::MeshFilter>();
                filters.push_back(filter);
                counts.push_back(filter->get_sharedMesh()->get_vertexCount());
            }
            size_t next = 0;
            for (int32_t size : SceneMeshBatcher::PlanBatches(counts))
            {
                auto* instances = rt::NewArray<TE::CombineInstance>(size);
                for (int32_t k = 0; k < size; ++k)
                {
                    TE::MeshFilter* filter = filters[next++];
                    TE::CombineInstance instance{};
                    instance.set_mesh(filter->get_sharedMesh());
                    instance.set_transform(filter->get_transform()->get_localToWorldMatrix());
                    (*instances)[k] = instance;
                    filter->GetComponent<TE::Renderer>()->set_enabled(false);
                }
                auto* combined = rt::NewObject<TE::GameObject>(rt::StringNew("Combined"));
                auto* filter = combined->AddComponent<TE::MeshFilter>();
                rt::Cast<TE::Renderer>(combined->AddComponent(MeshRendererType()))
                    ->set_sharedMaterial(gamebench::Held<TE::Material>(g_scene->materials[material]));
                auto* mesh = rt::NewObject<TE::Mesh>();
                filter->set_mesh(mesh);
                mesh->CombineMeshes(instances, true, true);
            }
        }
        for (TE::GameObject* object : sources)
            TE::Object::Destroy(object);
        state.PauseTiming();
        CountCombined(state);
        Clear(sources);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectCombineMeshes)->Unit(benchmark::kMillisecond);

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        start.registerClasses = &gamebench::RegisterRenderClasses;
        gamebench::StartEngine(start);
        rt::Frame frame;
        auto* vertices = rt::NewArray<TE::Vector3>(kQuads * 4);
        auto* triangles = rt::NewArray<int32_t>(kQuads * 6);
        for (int q = 0; q < kQuads; ++q)
        {
            const float x = static_cast<float>(q) * 0.01f;
            (*vertices)[q * 4 + 0] = TE::Vector3{x, 0.0f, 0.0f};
            (*vertices)[q * 4 + 1] = TE::Vector3{x, 1.0f, 0.0f};
            (*vertices)[q * 4 + 2] = TE::Vector3{x + 0.01f, 1.0f, 0.0f};
            (*vertices)[q * 4 + 3] = TE::Vector3{x + 0.01f, 0.0f, 0.0f};
            const int32_t v = q * 4;
            const int32_t tri[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            for (int k = 0; k < 6; ++k)
                (*triangles)[q * 6 + k] = tri[k];
        }
        auto* mesh = rt::NewObject<TE::Mesh>();
        mesh->set_vertices(vertices);
        mesh->set_triangles(triangles);
        scene.mesh = rt::GCHandleNew(mesh);
        for (int m = 0; m < 2; ++m)
        {
            auto* material = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
            material->set_name(rt::StringNew(m == 0 ? "Rock" : "Grass"));
            scene.materials[m] = rt::GCHandleNew(material);
        }
        if (mesh->get_vertexCount() != kQuads * 4)
        {
            std::fprintf(stderr, "the source mesh has %d vertices\n", mesh->get_vertexCount());
            std::abort();
        }
        MakeProps(scene);
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
