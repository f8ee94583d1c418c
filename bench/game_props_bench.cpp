// The level's props: the scene mesh batcher combining 200 tagged meshes of two materials (grouped by
// material, each group in batches of at most 65533 vertices, every source hidden and destroyed) against the
// engine's CombineMeshes called directly on the same groups and batches. Goal: within 1.2x. Each measured
// pass starts from a fresh set of sources, made and cleared outside the measure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/shaders/Material.h"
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

struct Scene
{
    uint32_t mesh = 0;
    uint32_t materials[2] = {0, 0};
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

// The combined meshes the pass made (every mesh filter not holding the source mesh): their count and
// vertices, so that both sides can be seen to make the same batches.
void CountCombined(benchmark::State& state)
{
    int32_t batches = 0;
    int32_t vertices = 0;
    rt::Array<TE::MeshFilter*>* filters = TE::Object::FindObjectsOfType<TE::MeshFilter>();
    for (int32_t i = 0; filters != nullptr && i < filters->Length(); ++i)
        if (TE::Mesh* mesh = (*filters)[i]->get_sharedMesh(); mesh != gamebench::Held<TE::Mesh>(g_scene->mesh))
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
        TE::Object::DestroyImmediate((*filters)[i]->get_gameObject());
    for (TE::GameObject* object : keep)
        if (TE::Object::op_Implicit(object))
            TE::Object::DestroyImmediate(object);
}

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
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
