#pragma once
// The intermediate renderer of one canvas draw batch: shared vertex and index buffers and the
// sub-batches drawn with them, in order. Its render node carries a draw record with references of its
// own, so the node still draws after the renderer is deleted or its canvas released the buffers.
#include <cstddef>
#include <cstdint>

#include "engine/camera/IntermediateRenderer.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"

class Camera;
class GfxBuffer;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

// A device buffer shared between threads; the last reference deletes it on the device.
class SharedGfxBuffer : public ThreadSharedObject
{
public:
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    GfxBuffer* GetBuffer() const { return m_Buffer; }
    void Release() { ThreadSharedObject::Release(kMemRenderer); }

protected:
    ~SharedGfxBuffer() override;

private:
    GfxBuffer* m_Buffer;
};
// A new shared buffer holding one reference, allocated with kMemRenderer.
SharedGfxBuffer* CreateSharedGfxBuffer(GfxBuffer* buffer);

struct CanvasSubBatch
{
    DrawRange range;
    ShaderPropertySheet* sheet = nullptr; // one reference, or null
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;
    // From the "CanvasBatchIntermediateRenderer" block pool, so per-frame renderers never reach the
    // general allocator.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;
    void ReleaseOwnerResources() override;

    // The canvas sets the key of its sorting layer and order, as scene renderers have it.
    using BaseRenderer::SetSortingKey;
    // Appends a sub-batch, taking a reference on the sheet.
    void AddSubBatch(const DrawRange& range, ShaderPropertySheet* sheet);
    int32_t GetSubBatchCount() const { return static_cast<int32_t>(m_SubBatches.size()); }
    const ShaderPropertySheet* GetSubBatchSheet(int32_t index) const
    {
        return m_SubBatches[static_cast<size_t>(index)].sheet;
    }
    uint16_t GetSortIndex() const { return m_SortIndex; }
    IntermediateRendererOwnerNode& GetOwnerNode() { return m_OwnerNode; }

private:
    friend CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(
        OwnerList* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t vertexStride,
        SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, uint16_t sortIndex, const AABB& localBounds,
        int32_t materialID, int32_t layer, uint32_t castShadows, bool receiveShadows, Camera* camera);

    IntermediateRendererOwnerNode m_OwnerNode;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexStride = 0;
    VertexDeclaration* m_Declaration = nullptr;
    uint16_t m_SortIndex = 0;
    dynamic_array<CanvasSubBatch> m_SubBatches{kMemRenderer};
};

// Makes a canvas batch renderer (appended to the canvas's list when one is given), taking a reference on
// each buffer, and registers it in the camera's intermediate renderers, or the engine-wide ones without
// a camera.
CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(
    OwnerList* canvas, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t vertexStride,
    SharedGfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix, uint16_t sortIndex, const AABB& localBounds,
    int32_t materialID, int32_t layer, uint32_t castShadows, bool receiveShadows, Camera* camera);
