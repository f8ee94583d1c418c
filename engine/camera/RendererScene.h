#pragma once
// The global table of every renderer that can be drawn, addressed by scene handle: nodes, world bounds
// and per-frame visibility bytes in three parallel arrays that the culling jobs sweep. Removals while
// the scene is locked (culling and its messages hold it) are deferred and applied after the camera.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/utilities/DynamicArray.h"

class BaseRenderer;
struct VisibleIndexList;
struct RendererCullList;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t staticIndex = -1;
    int16_t lodDataSet = 0;
    int16_t lodGroup = 0;
    uint32_t lodMask = 0;
    uint8_t needsWillRenderMessage = 0;
    uint8_t boundsDirty = 0;
    uint8_t pendingRemoval = 0;
};

// Visibility byte: bit 0 seen this frame, bit 1 seen last frame, bit 2 became-visible reported.
enum : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleReported = 4,
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The renderer's handle, or -1 while the scene is locked.
    int32_t AddRenderer(BaseRenderer& renderer);
    int32_t AddNode(BaseRenderer* renderer, int32_t layer, const AABB& bounds);
    // The removed node's renderer (null for an invalid handle, logged as "Invalid SceneHandle").
    BaseRenderer* RemoveRenderer(int32_t handle);
    // Removes the handles deferred while locked, the largest first.
    void ApplyPendingRemovals();
    bool HasPendingRemovals() const { return !m_PendingRemovals.empty(); }
    // Appends the handle to the dirty list once.
    void MarkBoundsDirty(int32_t handle);
    void UpdateDirtyBounds();
    void Lock() { ++m_LockCount; }
    void Unlock()
    {
        if (m_LockCount > 0)
            --m_LockCount;
    }
    bool IsLocked() const { return m_LockCount > 0; }
    // No occlusion data exists in this system: every node is dynamic.
    int32_t GetStaticNodeCount() const { return 0; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    SceneNode& GetNode(int32_t handle) { return m_Nodes[handle]; }
    AABB& GetNodeBounds(int32_t handle) { return m_Bounds[handle]; }
    uint8_t GetVisibilityFlags(int32_t handle) const { return m_VisibilityFlags[handle]; }
    void RebuildStaticOrderIfNeeded() { m_NeedsStaticRebuild = false; }

    // After a camera's culling: marks the visible nodes and sends the became-visible calls.
    void OnCameraCulled(const VisibleIndexList* visible);
    // Once a frame, before the scripts update: became-invisible calls for nodes seen the frame before
    // but not since, then bit 0 moves to bit 1.
    void ReportBecameInvisible();
    void StorePreviousFrameMatrices();
    void ClearIntermediateRenderers() {}

private:
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_VisibilityFlags;
    dynamic_array<int32_t> m_DirtyBounds;
    int32_t m_LockCount = 0;
    bool m_NeedsStaticRebuild = false;
};

// Created with the render manager; null before and after.
RendererScene* GetRendererScenePtr();
RendererScene& GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();

// The renderer component's flush of pending scene registrations (installed by its class; nothing
// without it). includeDeferred also takes the renderers queued during the previous flush.
typedef void (*FlushRendererSceneUpdatesFunc)(bool includeDeferred);
void SetFlushRendererSceneUpdatesFunc(FlushRendererSceneUpdatesFunc function);
void FlushPendingRendererSceneUpdates(bool includeDeferred);
