/*
 * Resolves the renderer's mesh and its extra vertex streams to cached pointers, and turns them
 * into render nodes for drawing. Setters and loading go through UpdateCachedMeshes, which also
 * links the renderer into each mesh's user list so that changes and deletion of the mesh are
 * reported back. Node preparation has a main-thread path that may upload and refresh, and a job
 * path that reads the prepared state and defers to the main thread whenever something still has to
 * be written. Both fill the node in the same order and finish with FillMeshNode.
 */
#include <algorithm>
#include <atomic>
#include <new>
#include <typeinfo>

#include "engine/camera/SharedRendererScene.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/MessageRegistry.h"

namespace
{
// Atomic because FillMeshNode also reads it from jobs. Relaxed order is enough: the pointer stands
// alone and publishes no other data.
std::atomic<RenderNodeDrawManyFunc> s_BatchDrawFunc{nullptr};

bool HasPendingUpload(const Mesh* mesh)
{
    // Either dirty flag counts, and a null mesh has nothing pending, so callers can pass the
    // optional extra-stream mesh unchecked.
    return mesh != nullptr && (mesh->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0;
}

// Without a device there is nothing to upload to; the mesh stays dirty and the main thread fills it.
void UploadIfDirty(Mesh* mesh)
{
    if (HasPendingUpload(mesh) && IsGfxDevice())
        mesh->CreateMesh();
}

void Relink(MeshUserNode& node, Mesh* mesh)
{
    // The node leaves its old mesh's list before joining a new one, since one node can sit in one
    // list at a time. A null mesh just leaves it unlinked.
    node.Unlink();
    if (mesh != nullptr)
        mesh->AddObjectUser(node);
}
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, CreationRegistration mode) : Renderer(label, mode, kRendererMesh)
{
    // Each node points back to its renderer. Relinking changes the list a node is in, not this
    // pointer, so setting it once is enough.
    m_MeshNode.object = this;
    m_AdditionalMeshNode.object = this;
}

MeshRenderer::~MeshRenderer()
{
    m_MeshNode.Unlink();
    m_AdditionalMeshNode.Unlink();
}

void MeshRenderer::CleanupBeforeDestroy()
{
    // Unlinking comes first so that neither mesh can reach this renderer through its user list
    // while it is torn down. The destructor unlinks again for renderers destroyed without this
    // call.
    m_MeshNode.Unlink();
    m_AdditionalMeshNode.Unlink();
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    Renderer::CleanupBeforeDestroy();
}

void MeshRenderer::AfterLoad(int32_t awakeMode)
{
    Renderer::AfterLoad(awakeMode);
    UpdateCachedMeshes();
}

void MeshRenderer::SetSharedMeshID(int32_t meshInstanceID)
{
    m_MeshID = meshInstanceID;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshInstanceID)
{
    m_AdditionalVertexStreams.SetInstanceID(meshInstanceID);
    UpdateCachedMeshes();
}

// Compares resolved pointers rather than IDs, so calling it again with unchanged meshes does
// nothing, while an ID that now resolves to another object is picked up. An object that is not a
// Mesh resolves to null.
void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = dynamic_instanceID_cast<Mesh>(DereferencePPtrOfClass(m_MeshID, Mesh::kClassID));
    if (mesh != m_CachedMesh)
    {
        // A renderer drawing ranges of a combined mesh leaves its static batch with a new mesh.
        if (m_CachedMesh != nullptr)
            ClearSubsetIndices();
        m_CachedMesh = mesh;
        MarkTransformDirty();
        Relink(m_MeshNode, mesh);
    }
    Mesh* additional = m_AdditionalVertexStreams.Dereference();
    if (additional != m_CachedAdditionalMesh)
    {
        // Extra streams never change the bounds.
        m_CachedAdditionalMesh = additional;
        Relink(m_AdditionalMeshNode, additional);
    }
}

// Without subsets the box is the whole mesh's. With subsets it is the union of the boxes of the
// sub-meshes this renderer draws, so a small part of a large combined mesh is not given the bounds
// of the entire batch.
void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh == nullptr)
    {
        m_LocalAABB = AABB::zero;
        return;
    }
    const dynamic_array<uint32_t>& subsets = GetSubsetIndices();
    if (subsets.empty())
    {
        m_LocalAABB = m_CachedMesh->GetBounds();
        return;
    }
    const SharedMeshData& shared = m_CachedMesh->GetSharedData();
    // At least one entry is visited, so a renderer without materials still gets the box of its
    // first subset.
    const int32_t count = std::max(GetMaterialCount(), 1);
    bool any = false;
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const SubMesh* subMesh = shared.GetSubMeshClamped(static_cast<uint32_t>(GetSubsetIndex(i)));
        if (subMesh == nullptr)
            continue;
        const Vector3f mn = subMesh->localAABB.GetMin();
        const Vector3f mx = subMesh->localAABB.GetMax();
        // The first sub-mesh found seeds the box. Growing from the zero vectors instead would pull
        // the origin into every result.
        if (!any)
        {
            lo = mn;
            hi = mx;
            any = true;
            continue;
        }
        lo = Vector3f(std::min(lo.x, mn.x), std::min(lo.y, mn.y), std::min(lo.z, mn.z));
        hi = Vector3f(std::max(hi.x, mx.x), std::max(hi.y, mx.y), std::max(hi.z, mx.z));
    }
    // The box is stored as centre and half size: a union running from 0 to 10 along x gives centre
    // 5 and extent 5. If no sub-mesh was found the box is zero.
    m_LocalAABB = any ? AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f) : AABB::zero;
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    // Nonzero only when subset indices exist, as these are what mark the mesh as a combined one.
    return m_CachedMesh != nullptr && !GetSubsetIndices().empty() ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::OnDidModifyMesh(MessageData&)
{
    MarkTransformDirty();
}

void MeshRenderer::OnDidModifyMeshBounds(MessageData&)
{
    MarkTransformDirty();
}

void MeshRenderer::OnDidModifyMeshDelete(MessageData&)
{
    // The mesh unlinks its users itself.
    m_CachedMesh = nullptr;
    m_CachedAdditionalMesh = nullptr;
    MarkBoundsDirty();
}

void MeshRenderer::SetBatchDrawFunc(RenderNodeDrawManyFunc func)
{
    s_BatchDrawFunc.store(func, std::memory_order_relaxed);
}

// Needs a non-null m_CachedMesh, which both callers check beforehand. The mesh data lives in the
// node's page block and is given up through node.release.
void MeshRenderer::FillMeshNode(RenderNode& node, RenderNodePageBlock& pages)
{
    const int32_t batchKey = GetStaticBatchMeshID();
    node.meshValue = static_cast<int32_t>(m_CachedMesh->GetMeshID());
    node.combinedMeshID = static_cast<uint32_t>(batchKey);
    MeshRenderData* data = new (pages.Allocate(sizeof(MeshRenderData))) MeshRenderData();
    data->Init(*m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID());
    node.nodeData = data;
    // Replaces the low six bits with the mesh kind and keeps the higher bits already in the field.
    node.rendererKind = static_cast<uint16_t>((node.rendererKind & ~0x3Fu) | kRendererKindMesh);
    // A renderer outside a static batch gets 1 | 2 = 3, one inside a batch gets 1.
    node.nodeFlags = 1 | (batchKey == 0 ? 2 : 0);
    node.drawOne = &DrawRenderNodeSubMesh;
    node.drawMotionVectors = nullptr;
    node.drawMany = s_BatchDrawFunc.load(std::memory_order_relaxed);
    node.release = &ReleaseRenderNodeData;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    if (m_CachedMesh == nullptr || arguments.pageBlock == nullptr)
        return -1;
    UploadIfDirty(m_CachedMesh);
    return PrepareRenderNode(*this, arguments.lodFade, nodes, arguments.nodeIndex, *arguments.pageBlock, nullptr);
}

namespace
{
// The renderer when it is a mesh renderer itself (no class derives from it), without a full cast per node.
MeshRenderer* AsMeshRenderer(BaseRenderer& base)
{
    return typeid(base) == typeid(MeshRenderer) ? static_cast<MeshRenderer*>(&base) : nullptr;
}
} // namespace

int32_t MeshRenderer::PrepareRenderNode(BaseRenderer& base, float lodFade, RenderNode* nodes, int32_t nodeIndex,
                                        RenderNodePageBlock& pages, void*)
{
    MeshRenderer* renderer = AsMeshRenderer(base);
    if (renderer == nullptr)
    {
        // Another renderer of the mesh type (the skinned one) fills its node itself, through its own
        // AddAsRenderNode.
        RenderNodeArguments arguments;
        // Goes through the virtual call, so a class arriving here must have its own
        // AddAsRenderNode. An exact MeshRenderer never takes this branch, which is why its
        // AddAsRenderNode can call this function without looping.
        arguments.renderer = &base;
        arguments.lodFade = lodFade;
        arguments.nodeIndex = nodeIndex;
        arguments.pageBlock = &pages;
        return base.AddAsRenderNode(nodes, arguments);
    }
    if (renderer->m_CachedMesh == nullptr)
        return -1;
    UploadIfDirty(renderer->m_CachedMesh);
    UploadIfDirty(renderer->m_CachedAdditionalMesh);
    // Must come before the fill calls, which would otherwise copy outdated transform data into the
    // node.
    renderer->RefreshIfStale();
    RenderNode& node = nodes[nodeIndex];
    renderer->FillRenderNode(node, lodFade);
    renderer->FillProbeData(node);
    renderer->FillMaterials(node, pages);
    renderer->FillMeshNode(node, pages);
    return nodeIndex;
}

int32_t MeshRenderer::PrepareRenderNodeJob(RenderNodeJobContext& context, BaseRenderer& base, float lodFade,
                                           RenderNode* nodes, int32_t nodeIndex, RenderNodePageBlock& pages, void*)
{
    MeshRenderer* renderer = AsMeshRenderer(base);
    // With no mesh there is nothing to draw on any thread, so the renderer is skipped without
    // being deferred.
    if (renderer != nullptr && renderer->m_CachedMesh == nullptr)
        return -1;
    // Uploads, transform refreshes and materials that are not ready write shared state: the main
    // thread does those.
    if (renderer == nullptr || HasPendingUpload(renderer->m_CachedMesh) ||
        HasPendingUpload(renderer->m_CachedAdditionalMesh) || renderer->IsTransformInfoStale())
    {
        RenderNodeQueueBuild::DeferToMainThread(context);
        return -1;
    }
    RenderNode& node = nodes[nodeIndex];
    renderer->FillRenderNode(node, lodFade);
    renderer->FillProbeData(node);
    if (!renderer->FillMaterialsFromJob(node, pages))
    {
        // The property sheet may already be attached when the materials turn out not to be ready.
        // It is released before the node is reset, because the reset drops the only pointer the
        // node has to it.
        if (node.rendererData.m_CustomProperties != nullptr)
            if (const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks(); hooks.releasePropertySheet)
                hooks.releasePropertySheet(node.rendererData.m_CustomProperties);
        node = RenderNode();
        RenderNodeQueueBuild::DeferToMainThread(context);
        return -1;
    }
    // Runs last, so no mesh data is allocated for a node that ends up deferred.
    renderer->FillMeshNode(node, pages);
    return nodeIndex;
}
