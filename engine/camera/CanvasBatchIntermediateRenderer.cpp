#include "engine/camera/CanvasBatchIntermediateRenderer.h"

#include <new>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/MemoryPool.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"

namespace
{
// The renderers' block pool, made at start-up and freed at shut-down (after the engine-wide list's
// renderers went back to it).
MemoryPool* s_CanvasBatchPool = nullptr;

void CreateCanvasBatchPool(void*)
{
    if (s_CanvasBatchPool == nullptr)
        s_CanvasBatchPool = CreateMemoryPool("CanvasBatchIntermediateRenderer",
                                             (int)sizeof(CanvasBatchIntermediateRenderer), 65536, kMemPoolAlloc, 16);
}

void DestroyCanvasBatchPool(void*)
{
    if (s_CanvasBatchPool == nullptr)
        return;
    ClearIntermediateRenderers(GetGlobalIntermediateRenderers());
    s_CanvasBatchPool->~MemoryPool();
    TORVO_FREE(kMemPoolAlloc, s_CanvasBatchPool);
    s_CanvasBatchPool = nullptr;
}

const int s_CanvasBatchPoolRegistered =
    GetStaticCallbackList().Register(0, &CreateCanvasBatchPool, &DestroyCanvasBatchPool, 0, nullptr);

// What a canvas batch's render node draws: its own references on the buffers and the sheets.
struct CanvasBatchDrawRecord
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    VertexDeclaration* declaration;
    int32_t subBatchCount;
    CanvasSubBatch* subBatches;
};

void AcquireSheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return;
    uint32_t hash = 0, layoutHash = 0;
    if (const auto acquire = GetRenderNodeMaterialHooks().acquirePropertySheet)
        acquire(sheet, hash, layoutHash);
}

void ReleaseSheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return;
    if (const auto release = GetRenderNodeMaterialHooks().releasePropertySheet)
        release(sheet);
}

// Draws every sub-batch in order from one vertex stream and the index buffer.
void DrawCanvasBatch(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelsRecord& channels,
                     int32_t)
{
    const auto* record = static_cast<const CanvasBatchDrawRecord*>(queue[nodeIndex].nodeData);
    if (record == nullptr || record->vertexBuffer == nullptr || record->indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream;
    stream.buffer = static_cast<VertexBuffer*>(record->vertexBuffer->GetBuffer());
    stream.stride = record->vertexStride;
    auto* indices = static_cast<IndexBuffer*>(record->indexBuffer->GetBuffer());
    for (int32_t i = 0; i < record->subBatchCount; ++i)
    {
        const CanvasSubBatch& sub = record->subBatches[i];
        if (sub.sheet != nullptr)
            device.SetShaderPropertiesCopied(*sub.sheet);
        device.DrawBuffers(indices, &stream, 1, &sub.range, 1, record->declaration, channels);
    }
}

void ReleaseCanvasBatch(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue[nodeIndex];
    auto* record = static_cast<CanvasBatchDrawRecord*>(node.nodeData);
    if (record == nullptr)
        return;
    if (record->vertexBuffer != nullptr)
        record->vertexBuffer->Release();
    if (record->indexBuffer != nullptr)
        record->indexBuffer->Release();
    for (int32_t i = 0; i < record->subBatchCount; ++i)
        ReleaseSheet(record->subBatches[i].sheet);
    // The record itself lives in the queue's pages.
    node.nodeData = nullptr;
}
} // namespace

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteBuffer(m_Buffer);
}

SharedGfxBuffer* CreateSharedGfxBuffer(GfxBuffer* buffer)
{
    void* memory = TORVO_MALLOC(kMemRenderer, sizeof(SharedGfxBuffer));
    return new (memory) SharedGfxBuffer(buffer);
}

void* CanvasBatchIntermediateRenderer::operator new(size_t size)
{
    CreateCanvasBatchPool(nullptr);
    return s_CanvasBatchPool->Allocate(size);
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (s_CanvasBatchPool != nullptr)
        s_CanvasBatchPool->Deallocate(block);
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : IntermediateRenderer(kRendererCanvasBatchIntermediate)
{
    m_OwnerNode.owner = this;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseOwnerResources();
    OwnerList::Unlink(m_OwnerNode);
}

void CanvasBatchIntermediateRenderer::ReleaseOwnerResources()
{
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release();
    m_VertexBuffer = m_IndexBuffer = nullptr;
    for (CanvasSubBatch& sub : m_SubBatches)
        ReleaseSheet(sub.sheet);
    m_SubBatches.clear();
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawRange& range, ShaderPropertySheet* sheet)
{
    AcquireSheet(sheet);
    m_SubBatches.push_back(CanvasSubBatch{range, sheet});
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    if (m_SubBatches.empty())
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(nodes, arguments);
    if (index < 0 || arguments.pageBlock == nullptr)
        return index;
    RenderNode& node = nodes[index];
    auto* record =
        static_cast<CanvasBatchDrawRecord*>(arguments.pageBlock->Allocate(sizeof(CanvasBatchDrawRecord)));
    auto* subBatches = static_cast<CanvasSubBatch*>(
        arguments.pageBlock->Allocate(sizeof(CanvasSubBatch) * m_SubBatches.size()));
    record->vertexBuffer = m_VertexBuffer;
    record->indexBuffer = m_IndexBuffer;
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->AddRef();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->AddRef();
    record->vertexStride = m_VertexStride;
    record->declaration = m_Declaration;
    record->subBatchCount = static_cast<int32_t>(m_SubBatches.size());
    record->subBatches = subBatches;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        subBatches[i] = m_SubBatches[i];
        AcquireSheet(subBatches[i].sheet);
    }
    node.nodeData = record;
    node.sortIndex = m_SortIndex;
    node.drawOne = &DrawCanvasBatch;
    node.release = &ReleaseCanvasBatch;
    return index;
}

CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(
    OwnerList* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t vertexStride,
    SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, uint16_t sortIndex, const AABB& localBounds,
    int32_t materialID, int32_t layer, uint32_t castShadows, bool receiveShadows, Camera* camera)
{
    auto* renderer = new CanvasBatchIntermediateRenderer();
    if (canvas != nullptr)
        canvas->Append(renderer->m_OwnerNode);
    renderer->m_SortIndex = sortIndex;
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    renderer->m_Declaration = declaration;
    renderer->m_VertexStride = vertexStride;
    renderer->Initialize(worldMatrix, localBounds, materialID, layer, castShadows, receiveShadows);
    AddIntermediateRenderer(camera != nullptr ? camera->GetIntermediateRenderers() : GetGlobalIntermediateRenderers(),
                            renderer);
    return renderer;
}
