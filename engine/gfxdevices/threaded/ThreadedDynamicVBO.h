#pragma once
// The recording client's dynamic vertex buffer. While the client records, a chunk is staging memory on the
// main thread: its release sends the written bytes through the command stream and its draw becomes a
// command; the render thread fills and draws a chunk of the real device's dynamic vertex buffer. While the
// main thread owns the real device every operation goes straight to the real buffer.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override = default;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount) override;
    using DynamicVBO::DrawChunk;
    void DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params,
                   const ShaderChannelsRecord& channels, uint32_t availableMask,
                   VertexDeclaration* declaration, const DrawRange* ranges, int32_t rangeCount) override;

private:
    DynamicVBO* RealVBO() const;

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_VertexStaging;
    dynamic_array<uint16_t> m_IndexStaging;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    uint32_t m_Stride = 0;
    int32_t m_Topology = 0;
    bool m_ChunkValid = false;
    bool m_IndicesAsked = false;
    // Whether the last release sent its bytes: a chunk that was never filled on the render thread is not
    // drawn.
    bool m_LastUploaded = false;
};

// The 20-byte range records the draw command carries (the worker reads them back into draw ranges).
struct DynamicVBOStreamRange
{
    uint32_t stride;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};
static_assert(sizeof(DynamicVBOStreamRange) == 20);
