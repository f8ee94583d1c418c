/*
 * Manages the links between renderers and their nodes in a canvas's render list. The list and its
 * handles point at each other, so a handle has to stay at its address until it is unlinked. Nodes
 * hold counted references to mesh data, which are released before the nodes go.
 */
#include "engine/ui/canvas/CanvasRenderList.h"

#include "engine/ui/canvas/DrawDepthVersion.h"

namespace UI
{
void CanvasRenderNode::ReleaseMeshData()
{
    if (meshData != nullptr)
    {
        meshData->Release(kMemVertexData);
        meshData = nullptr;
    }
}

CanvasRenderNode* CanvasNodeHandle::GetNode() const
{
    // Nodes are found by index, because growing the array may move them; do not keep the returned
    // pointer across an AddNode.
    if (renderList == nullptr || nodeIndex < 0 ||
        static_cast<size_t>(nodeIndex) >= renderList->GetNodes().size())
        return nullptr;
    return &renderList->GetNodes()[static_cast<size_t>(nodeIndex)];
}

void CanvasRenderList::AddNode(CanvasNodeHandle& handle)
{
    // Both indices are the sizes before the appends below, that is, the positions the new entries
    // will take.
    handle.handleIndex = static_cast<int32_t>(m_Handles.size());
    handle.nodeIndex = static_cast<int32_t>(m_Nodes.size());
    handle.renderList = this;
    DrawDepthVersion::NoteChanged();
    m_Nodes.push_back(CanvasRenderNode());
    m_Handles.push_back(&handle);
    flags |= kCanvasDirty;
}

void CanvasRenderList::RemoveNode(CanvasNodeHandle& handle)
{
    if (handle.renderList == this)
    {
        if (CanvasRenderNode* node = handle.GetNode())
            node->ReleaseMeshData();
        if (handle.handleIndex >= 0 && static_cast<size_t>(handle.handleIndex) < m_Handles.size())
            m_Handles[static_cast<size_t>(handle.handleIndex)] = nullptr;
        handle.Reset();
        DrawDepthVersion::NoteChanged();
    }
    flags |= kCanvasDirty;
}

void CanvasRenderList::UnlinkAll()
{
    bool unlinked = false;
    for (CanvasNodeHandle* handle : m_Handles)
        if (handle != nullptr && handle->renderList == this)
        {
            handle->Reset();
            unlinked = true;
        }
    // The version moves once for the whole list, and not at all when no handle was linked.
    if (unlinked)
        DrawDepthVersion::NoteChanged();
    m_Handles.clear();
    for (CanvasRenderNode& node : m_Nodes)
        node.ReleaseMeshData();
    m_Nodes.clear();
    vertexTotal = 0;
    indexTotal = 0;
}

void CanvasRenderList::Clear()
{
    UnlinkAll();
}

void CanvasRenderList::Free()
{
    UnlinkAll();
    dynamic_array<CanvasNodeHandle*> noHandles(kMemRenderer);
    m_Handles.swap(noHandles);
    dynamic_array<CanvasRenderNode> noNodes(kMemRenderer);
    m_Nodes.swap(noNodes);
}
} // namespace UI
