/*
 * Keeps every renderer's node, world bounds and visibility byte under one shared index, the
 * handle, and keeps the arrays dense by moving the last node into a removed slot. Bounds changes
 * and removals made under the lock are queued and worked off later by UpdateDirtyBounds and
 * ApplyPendingRemovals. The after-culling callback passes visible indices to OnCameraCulled, which
 * sets bit 0 and sends BecameVisible; ReportBecameInvisible then compares with the frame before
 * and shifts the bits. The free functions at the end own the single global scene and its callback
 * registration.
 */
#include "engine/camera/RendererScene.h"

#include <algorithm>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/CullingTypes.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"

namespace
{
RendererScene* g_RendererScene = nullptr;
FlushRendererSceneUpdatesFunc g_FlushUpdates = nullptr;

// The global scene's entry in the engine's after-culling callbacks.
void AfterCulling(VisibleIndexList* visible, const RendererCullList*)
{
    if (g_RendererScene != nullptr)
        g_RendererScene->OnCameraCulled(visible);
}
} // namespace

RendererScene::RendererScene() {}

RendererScene::~RendererScene() {}

int32_t RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (m_LockCount > 0)
        return -1;
    const AABB bounds = renderer.GetWorldAABB();
    renderer.StorePreviousFrameMatrix();
    return AddNode(&renderer, renderer.GetLayer(), bounds);
}

int32_t RendererScene::AddNode(BaseRenderer* renderer, int32_t layer, const AABB& bounds)
{
    const int32_t handle = GetNodeCount();
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_VisibilityFlags.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ReportLogEntry("Invalid SceneHandle", __LINE__, kLogModeError);
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    // Under the lock the node keeps its slot, so indices already handed out by culling still name
    // the same node. The flag lets a second removal of the same handle return the renderer without
    // queueing it twice.
    if (m_LockCount > 0)
    {
        if (m_Nodes[handle].pendingRemoval == 0)
            m_PendingRemovals.push_back(handle);
        m_Nodes[handle].pendingRemoval = 1;
        return renderer;
    }
    if (handle < GetStaticNodeCount())
    {
        m_VisibilityFlags[handle] = 0;
        m_Nodes[handle].renderer = nullptr;
        m_Nodes[handle].boundsDirty = 0;
        return renderer;
    }
    // Filling the hole with the last node changes just one other handle. With five nodes, removing
    // handle 1 moves node 4 into slot 1 and tells its renderer the new handle 1.
    const int32_t last = GetNodeCount() - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        // The byte moves unchanged: a reported or last-frame state must stay with its renderer.
        m_VisibilityFlags[handle] = m_VisibilityFlags[last];
        // The entry already queued names the old slot, which UpdateDirtyBounds skips as out of
        // range after the pop, so the new slot is queued as well or the refresh would be lost.
        if (m_Nodes[handle].boundsDirty != 0)
            m_DirtyBounds.push_back(handle);
        if (m_Nodes[handle].pendingRemoval != 0)
        {
            // A node still waiting for its removal moves with its pending entry; its renderer may be
            // gone already and is not told.
            std::replace(m_PendingRemovals.begin(), m_PendingRemovals.end(), last, handle);
        }
        else if (m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_VisibilityFlags.pop_back();
    return renderer;
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || m_LockCount > 0)
        return;
    // Working from the largest handle down keeps the smaller ones valid. With 2 and 5 pending
    // among six nodes, 5 is popped first and then node 4 fills slot 2; starting with 2 would move
    // the pending node 5 there and leave its entry pointing past the end.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    dynamic_array<int32_t> removals(kMemRenderer);
    removals.swap(m_PendingRemovals);
    for (size_t i = removals.size(); i-- > 0;)
    {
        const int32_t handle = removals[i];
        if (handle < GetNodeCount())
        {
            m_Nodes[handle].pendingRemoval = 0;
            RemoveRenderer(handle);
        }
    }
}

void RendererScene::MarkBoundsDirty(int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount() || m_Nodes[handle].boundsDirty != 0)
        return;
    m_Nodes[handle].boundsDirty = 1;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (int32_t handle : m_DirtyBounds)
    {
        // An entry may name a popped slot, or one that now holds a clean node; the range test and
        // the flag drop both. The flag also makes a duplicate entry harmless.
        if (handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[handle];
        if (node.boundsDirty == 0)
            continue;
        node.boundsDirty = 0;
        // A node waiting for its removal may hold a renderer that is already gone.
        if (node.renderer != nullptr && node.pendingRemoval == 0)
            m_Bounds[handle] = node.renderer->GetWorldAABB();
    }
    m_DirtyBounds.clear();
}

void RendererScene::OnCameraCulled(const VisibleIndexList* visible)
{
    const int32_t staticCount = GetStaticNodeCount();
    // All bits of this camera are set before the first message goes out. List 1 counts its indices
    // from the end of the static nodes, hence the offset.
    for (int32_t list = 0; list < 2; ++list)
    {
        const int32_t offset = list == 0 ? 0 : staticCount;
        for (int32_t i = 0; i < visible[list].count; ++i)
        {
            const int32_t handle = visible[list].indices[i] + offset;
            if (handle < GetNodeCount())
                m_VisibilityFlags[handle] |= kVisibleThisFrame;
        }
    }
    Lock();
    for (int32_t list = 0; list < 2; ++list)
    {
        const int32_t offset = list == 0 ? 0 : staticCount;
        for (int32_t i = 0; i < visible[list].count; ++i)
        {
            const int32_t handle = visible[list].indices[i] + offset;
            // Equality with bit 0 alone picks nodes that are newly seen: a node also seen last
            // frame holds 3, and one already reported for an earlier camera this frame holds 5.
            if (handle >= GetNodeCount() || m_VisibilityFlags[handle] != kVisibleThisFrame)
                continue;
            m_VisibilityFlags[handle] |= kBecameVisibleReported;
            SceneNode& node = m_Nodes[handle];
            if (node.renderer != nullptr && node.pendingRemoval == 0)
                node.renderer->BecameVisible();
        }
    }
    Unlock();
}

void RendererScene::ReportBecameInvisible()
{
    Lock();
    for (int32_t handle = 0; handle < GetNodeCount(); ++handle)
    {
        // Exactly 2 means seen last frame and by no camera since. A byte of 5 shifts to 2 below;
        // if the node then stays unseen, the next call sends BecameInvisible and shifts 2 to 0.
        if (m_VisibilityFlags[handle] != kVisibleLastFrame)
            continue;
        SceneNode& node = m_Nodes[handle];
        if (node.renderer != nullptr && node.pendingRemoval == 0)
            node.renderer->BecameInvisible();
    }
    Unlock();
    for (int32_t handle = 0; handle < GetNodeCount(); ++handle)
    {
        // Bit 0 becomes bit 1; the rest is cleared.
        m_VisibilityFlags[handle] =
            static_cast<uint8_t>((m_VisibilityFlags[handle] & kVisibleThisFrame) << 1);
    }
    ApplyPendingRemovals();
}

void RendererScene::StorePreviousFrameMatrices()
{
    for (int32_t handle = 0; handle < GetNodeCount(); ++handle)
    {
        SceneNode& node = m_Nodes[handle];
        if (node.renderer != nullptr && node.pendingRemoval == 0)
            node.renderer->StorePreviousFrameMatrix();
    }
}

RendererScene* GetRendererScenePtr()
{
    return g_RendererScene;
}

RendererScene& GetRendererScene()
{
    if (g_RendererScene == nullptr)
        CreateRendererScene();
    return *g_RendererScene;
}

void CreateRendererScene()
{
    if (g_RendererScene != nullptr)
        return;
    g_RendererScene = new RendererScene();
    GetGlobalCallbacks().afterCulling.Register(&AfterCulling);
}

void DestroyRendererScene()
{
    // The callback is registered just while a scene exists. Setting the pointer to null afterwards
    // lets GetRendererScene build and register a new one.
    if (g_RendererScene != nullptr)
        GetGlobalCallbacks().afterCulling.Unregister(&AfterCulling);
    delete g_RendererScene;
    g_RendererScene = nullptr;
}

void SetFlushRendererSceneUpdatesFunc(FlushRendererSceneUpdatesFunc function)
{
    g_FlushUpdates = function;
}

void FlushPendingRendererSceneUpdates(bool includeDeferred)
{
    if (g_FlushUpdates != nullptr)
        g_FlushUpdates(includeDeferred);
}
