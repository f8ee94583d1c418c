#pragma once
// Turning one camera's visible entries into render nodes, in parallel ranges, and the reference-counted
// per-render snapshot (nodes and lights) that the render loops draw without touching the live scene.
#include <cstdint>

#include "engine/camera/CullingTypes.h"
#include "engine/camera/PerRendererLightLists.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/ThreadSharedObject.h"

class BaseRenderer;
struct RenderNodeBuildRange;

// The job context an add function runs in: which entry it is working on.
struct RenderNodeJobContext
{
    RenderNodeBuildRange* range = nullptr;
    int32_t list = 0;
    int32_t index = 0; // index into the list's visible indices
};

// Adds the node on a job thread; answers the node index, or -1 for no node (after
// RenderNodeQueue::DeferToMainThread when the entry must be done on the main thread).
typedef int32_t (*RenderNodeJobAddFunc)(RenderNodeJobContext& context, BaseRenderer& renderer, float lodFade,
                                        RenderNode* nodes, int32_t nodeIndex, RenderNodePageBlock& pages,
                                        void* typeData);
typedef int32_t (*RenderNodeMainAddFunc)(BaseRenderer& renderer, float lodFade, RenderNode* nodes,
                                         int32_t nodeIndex, RenderNodePageBlock& pages, void* typeData);
typedef void* (*RenderNodeCreateDataFunc)();
typedef void (*RenderNodeDestroyDataFunc)(void* typeData);

// One row of the per-renderer-type table (types 0 to 15); rows start empty.
void RegisterRenderNodeCallbacks(uint32_t rendererType, RenderNodeMainAddFunc mainAdd,
                                 RenderNodeJobAddFunc jobAdd, RenderNodeCreateDataFunc createData,
                                 RenderNodeDestroyDataFunc destroyData);

namespace RenderNodeQueueBuild
{
// Queues the context's entry for the main-thread step.
void DeferToMainThread(RenderNodeJobContext& context);
} // namespace RenderNodeQueueBuild

enum RenderNodeBuildFlags : uint32_t
{
    kBuildAddProjectors = 1,
    kBuildShadowCasters = 4,
};

// Answers true when the final node count differs from the count reserved at the start.
bool BuildRenderNodeQueue(CameraCullingData& cullingData, uint32_t flags, RenderNodeQueue& queue);
// The same over other entry lists of the cull (a shadowed light's casters), one per cull list, indexing
// the given cull lists' nodes.
bool BuildRenderNodeQueue(CameraCullingData& cullingData, const VisibleIndexList* visible,
                          const RendererCullList* cullLists, uint32_t flags, RenderNodeQueue& queue);

class SharedRendererScene : public ThreadSharedObject
{
public:
    SharedRendererScene() = default;
    // The light-list jobs read the nodes and lights: they finish first.
    ~SharedRendererScene() override { m_LightLists.fence.Sync(); }
    RenderNodeQueue m_Nodes;
    ActiveLights m_Lights;
    // Per node, the lights touching it (started with the scene; wait on m_LightLists.fence).
    PerRendererLightLists m_LightLists;

    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }
};

// Minimum visible entries per node-build range.
constexpr int32_t kMinimumNodesPerBuildJob = 128;
