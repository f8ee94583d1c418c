// Merges a scene's static scenery when the scene loads: the parts under root-tagged objects, grouped by
// name and depth, and the layer-tagged objects, bucketed by depth, are combined per material into new
// objects of at most 65533 vertices; the sources are hidden and destroyed (those with a prop controller
// stay, hidden, for their logic). A persistent singleton. ChildMeshCombiner merges every mesh under one
// object into that object's own mesh.
#pragma once

#include <vector>

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct MeshFilter;
struct Renderer;
} // namespace TorvoEngine

struct SceneMeshBatcher : Singleton<SceneMeshBatcher>
{
    rt::List<int32_t>* m_depthKeys;

    static constexpr const char* kRootTag = "BatchRoot";
    static constexpr const char* kPartTag = "BatchPart";
    static constexpr const char* kLayerTag = "BatchLayer";
    // No combined mesh holds more vertices than this.
    static constexpr int32_t kMaxVertices = 65533;
    static constexpr const char* kCombinedPrefix = "Batched_";
    static constexpr const char* kCombinedMeshName = "BatchedMesh";
    static constexpr const char* kTextureSeparator = "|";

    void Ctor();
    // Becomes the persistent instance and batches the scene it wakes in.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);
    void Batch();

    rt::List<rt::List<TorvoEngine::GameObject*>*>* GroupRoots();
    static rt::List<TorvoEngine::GameObject*>* CollectTaggedParts(TorvoEngine::GameObject* object);
    rt::List<rt::List<TorvoEngine::GameObject*>*>* BucketLayerObjects();
    static rt::List<rt::List<TorvoEngine::GameObject*>*>*
    GroupByMaterial(rt::List<TorvoEngine::GameObject*>* objects);
    static void CombineInBatches(rt::List<TorvoEngine::GameObject*>* objects);
    static void CombineInto(rt::List<TorvoEngine::MeshFilter*>* filters, float depth);
    rt::Iterator UnloadNextFrame();

    // (int)(z x 100), truncated toward zero.
    static int32_t DepthKey(float z) { return static_cast<int32_t>(z * 100.0f); }
    // The batches for meshes of these vertex counts, taken in order: each batch as full as the limit
    // allows. A mesh above the limit on its own makes a batch of its own, so every batch makes progress.
    static std::vector<int32_t> PlanBatches(const std::vector<int32_t>& vertexCounts);
    static rt::String* GroupName(TorvoEngine::GameObject* object, int32_t depthKey);
    static rt::String* MaterialKey(TorvoEngine::Renderer* renderer);

    static void RegisterClass(rt::Image* image);
};

struct ChildMeshCombiner : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void Combine(TorvoEngine::Component* root);

    static void RegisterClass(rt::Image* image);
};
