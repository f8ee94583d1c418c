#pragma once
// The dynamic vertex buffer over the device's ordinary buffer objects. In mode 2 chunks are carved out of
// shared buffers that grow to powers of two; in any other mode every chunk gets the next buffer of its own,
// re-created at exactly the size it asks for.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize,
                      uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    // Empties the chunk records of that frame's parity and of the render thread, and starts both buffer
    // lists from their first buffer again.
    void AdvanceFrame(uint16_t endedFrame) override;
    DynamicVBOChunkRecord* GetChunkInfo(const DynamicVBOChunk& chunk, bool create) override;

    int32_t GetBufferMode() const { return m_BufferMode; }
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    // The record count of one of the three chunk arrays (0, 1: frame parity; 2: render thread).
    static size_t GetChunkRecordCount(int32_t array);

protected:
    void* AllocateVertices(uint32_t size, DynamicVBOChunk& chunk) override;
    void* AllocateIndices(uint32_t size, DynamicVBOChunk& chunk) override;
    void DrawInternal(const DynamicVBOChunk& chunk, const ShaderChannelsRecord& channels,
                      uint32_t availableMask, VertexDeclaration* declaration, const DrawRange* ranges,
                      int32_t rangeCount, uint32_t stride) override;
    void EndWrite(const DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount) override;

private:
    void* Allocate(bool indices, uint32_t size, DynamicVBOChunk& chunk);

    GfxDevice& m_Device;
    int32_t m_BufferMode;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    uint32_t m_VertexWriteOffset = 0;
    uint32_t m_IndexWriteOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
};

// Appends the device's default streams for the requested channels that the available mask lacks and the
// device needs bound (group 1: normal and tangent; group 0: the rest), in the order the declaration of the
// same masks numbers them; answers the new stream count.
int32_t AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t streamCount,
                                uint32_t vertexCount, uint32_t requestedMask, uint32_t availableMask);
int32_t AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t streamCount,
                                const DrawRange& range, uint32_t requestedMask, uint32_t availableMask);
