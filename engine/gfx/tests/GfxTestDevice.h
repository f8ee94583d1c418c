/*
 * Lets tests drive the base device code and then inspect the bytes and call order it produced,
 * with no graphics API behind it. Buffer updates and writes append a text line to `calls` and
 * change the bytes of a MemoryVertexBuffer. Dynamic geometry goes through MemoryDynamicVBO:
 * GetChunk hands out scratch arrays, the caller fills them, and DrawChunk copies what was filled
 * into `draws`. Flags such as `failChunks` and `failSurfaces` are set by a test beforehand to
 * force the failure paths.
 */
#pragma once
// A null device with memory behind its buffers and its dynamic vertex buffer, recording what reached
// them, for the tests of the device's base behaviour.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"

namespace gfx_test
{

// A vertex buffer whose updates land in memory.
class MemoryVertexBuffer : public VertexBuffer
{
public:
    std::vector<uint8_t> bytes;
    int32_t updates = 0;
};

// A dynamic vertex buffer over two plain arrays; GetChunk fails while `failChunks` is set.
class MemoryDynamicVBO : public DynamicVBO
{
public:
    // Owns copies of the geometry, so a recorded draw stays intact when the next GetChunk
    // overwrites the scratch arrays.
    struct Draw
    {
        DynamicVBODrawParams params;
        uint32_t channelMask;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunk* out) override
    {
        if (failChunks)
            return false;
        // Zeroing gives unwritten vertices a known value. Reassigning may also move the storage,
        // so pointers from an earlier chunk must not be used after this.
        vertexMemory.assign(static_cast<size_t>(stride) * maxVertices, 0);
        indexMemory.assign(maxIndices, 0);
        out->vertices = vertexMemory.data();
        out->indices = indexMemory.data();
        // Ids start at 1, and a failed request does not consume one.
        out->chunkId = ++chunkCounter;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk&, uint32_t vertexCount, uint32_t indexCount) override
    {
        releasedVertices = vertexCount;
        releasedIndices = indexCount;
    }
    using DynamicVBO::DrawChunk;
    void DrawChunk(const DynamicVBOChunk&, const DynamicVBODrawParams& params, const ShaderChannelsRecord&,
                   uint32_t channelMask, VertexDeclaration*, const DrawRange*, int32_t) override
    {
        Draw draw{params, channelMask, {}, {}};
        const uint8_t* v = vertexMemory.data();
        // The chunk argument is ignored: data comes from the latest GetChunk, whose size `stride *
        // vertexCount` must not exceed. Stride 12 with 3 vertices copies 36 bytes.
        draw.vertices.assign(v, v + static_cast<size_t>(params.stride) * params.vertexCount);
        draw.indices.assign(indexMemory.begin(),
                            indexMemory.begin() + std::min<size_t>(params.indexCount, indexMemory.size()));
        draws.push_back(draw);
    }
    void AdvanceFrame(uint16_t frame) override { lastFrame = frame; }

    bool failChunks = false;
    uint32_t chunkCounter = 0;
    uint32_t releasedVertices = 0;
    uint32_t releasedIndices = 0;
    // -1 means no frame has been advanced yet; a uint16_t frame can't produce it.
    int32_t lastFrame = -1;
    std::vector<uint8_t> vertexMemory;
    std::vector<uint16_t> indexMemory;
    std::vector<Draw> draws;
};

class TestDevice : public GfxDeviceNull
{
public:
    bool withDynamicVBO = true;
    bool failSurfaces = false;
    MemoryDynamicVBO* vbo = nullptr;
    std::vector<std::string> calls;
    std::vector<bool> backfaceModes;

    // Done here because virtual calls made from a base destructor would no longer reach this
    // class's DeleteBuffer.
    ~TestDevice() override { ReleaseDefaultVertexBuffers(); }

    DynamicVBO* CreateDynamicVBO() override
    {
        if (!withDynamicVBO)
            return nullptr;
        vbo = new MemoryDynamicVBO();
        return vbo;
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        auto* buffer = new MemoryVertexBuffer();
        RegisterBuffer(buffer);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override
    {
        calls.push_back("UpdateBuffer " + std::to_string(usage) + " " + std::to_string(mode) + " " +
                        std::to_string(flags));
        // The cast is unchecked, so the buffer must come from CreateVertexBuffer above.
        auto* memory = static_cast<MemoryVertexBuffer*>(buffer);
        memory->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        memory->updates++;
        memory->SetBufferSize(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        calls.push_back("BeginBufferWrite " + std::to_string(offset) + " " + std::to_string(size));
        auto* memory = static_cast<MemoryVertexBuffer*>(buffer);
        // Grows but never shrinks: with 64 bytes held, offset 48 and size 32 give 80. The returned
        // pointer lasts until the next resize or update.
        memory->bytes.resize(std::max(memory->bytes.size(), offset + size));
        return memory->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t bytesWritten) override
    {
        calls.push_back("EndBufferWrite " + std::to_string(bytesWritten));
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        UnregisterBuffer(buffer);
        delete buffer;
    }
    void SetBackfaceMode(bool odd) override { backfaceModes.push_back(odd); }
    bool CreateColorSurfacePlatform(RenderSurface*, int32_t) override { return !failSurfaces; }
    bool CreateDepthSurfacePlatform(RenderSurface*, int32_t) override { return !failSurfaces; }
};

} // namespace gfx_test
