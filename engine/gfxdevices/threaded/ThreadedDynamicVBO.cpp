/*
 * Lends out staging memory for dynamic geometry and turns its release and its draw into stream
 * commands. A chunk passes through GetChunk, ReleaseChunk and DrawChunk in that order: the first
 * sizes the staging arrays, the second sends their bytes and frees them, the third records a draw
 * of what was sent. One chunk is in hand at a time, since its stride, topology and upload result
 * are kept in members between the calls. When the client does not record, the calls go to the real
 * device's buffer instead.
 */
#include "engine/gfxdevices/threaded/ThreadedDynamicVBO.h"

#include <cstring>
#include <vector>

#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"

using namespace gfxthreaded;

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_VertexStaging(kMemGfxThread), m_IndexStaging(kMemGfxThread)
{
}

DynamicVBO* ThreadedDynamicVBO::RealVBO() const
{
    return m_Client.m_RealDevice != nullptr ? m_Client.m_RealDevice->GetDynamicVBO() : nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                  int32_t topology, DynamicVBOChunk* chunk)
{
    if (!m_Client.RecordsS())
    {
        DynamicVBO* real = RealVBO();
        return real != nullptr && real->GetChunk(stride, vertexCount, indexCount, topology, chunk);
    }
    if (chunk == nullptr)
        return false;
    m_Stride = stride;
    m_Topology = topology;
    NewChunkHandle(*chunk);
    bool ok = true;
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    // The stream's chunked writes take sizes below 2 GiB.
    if (vertexBytes > 0x7FFFFFF0u || indexCount > 0x3FFFFFF0u)
        ok = false;
    if (ok && vertexCount != 0)
    {
        // The array grows but does not shrink here, so it can be larger than this chunk. The new
        // bytes are left unset for the caller to fill.
        if (m_VertexStaging.size() < vertexBytes)
            m_VertexStaging.resize_uninitialized(static_cast<size_t>(vertexBytes));
        chunk->vertices = m_VertexStaging.data();
        ok = chunk->vertices != nullptr;
    }
    if (ok && indexCount != 0)
    {
        m_IndexStaging.resize_uninitialized(indexCount);
        chunk->indices = m_IndexStaging.data();
        ok = chunk->indices != nullptr;
    }
    // A failure of either part withdraws both pointers, so the caller is not left with half a
    // chunk.
    if (!ok)
    {
        chunk->vertices = nullptr;
        chunk->indices = nullptr;
    }
    m_IndicesAsked = indexCount != 0;
    m_ChunkValid = ok;
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_Client.RecordsS())
    {
        if (DynamicVBO* real = RealVBO())
            real->ReleaseChunk(chunk, vertexCount, indexCount);
        return;
    }
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    // The flag is spent here: a second release without a new GetChunk sends nothing.
    const bool valid = m_ChunkValid;
    m_ChunkValid = false;
    m_LastUploaded = false;
    const uint64_t vertexBytes = static_cast<uint64_t>(m_Stride) * vertexCount;
    // Counts beyond what the chunk was given are not sent.
    const bool fits = vertexBytes <= m_VertexStaging.size() && indexCount <= m_IndexStaging.size();
    // A chunk that asked for indices but is released with none is dropped, while one that asked
    // for none goes out with its vertices alone.
    if (valid && fits && vertexCount != 0 && (indexCount != 0 || !m_IndicesAsked))
    {
        StreamBuffer& out = m_Client.Out();
        m_Client.Command(kGfxCmd_DynVBOReleaseChunk);
        const DynVBOReleasePayload payload{m_Stride, vertexCount, indexCount, m_Topology, chunk};
        WriteStreamValue(out, payload, true);
        // The narrowing casts hold because of the limits in GetChunk: at most 0x7FFFFFF0 vertex
        // bytes, and 0x3FFFFFF0 indices of 2 bytes make 0x7FFFFFE0.
        out.WriteChunked(m_VertexStaging.data(), static_cast<int32_t>(vertexBytes), 4, kChunkSize);
        if (indexCount != 0)
            out.WriteChunked(m_IndexStaging.data(), static_cast<int32_t>(indexCount * 2), 4, kChunkSize);
        m_Client.Publish();
        m_LastUploaded = true;
    }
    m_VertexStaging.destroy();
    m_IndexStaging.destroy();
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params,
                                   const ShaderChannelsRecord& channels, uint32_t availableMask,
                                   VertexDeclaration* declaration, const DrawRange* ranges,
                                   int32_t rangeCount)
{
    if (!m_Client.RecordsS())
    {
        // The caller passes the client's declaration record, which the real buffer cannot use, so
        // it is swapped for the real one.
        if (DynamicVBO* real = RealVBO())
            real->DrawChunk(chunk, params, channels, availableMask,
                            ResolveVertexDeclaration(*m_Client.m_RealDevice, declaration), ranges,
                            rangeCount);
        return;
    }
    if (ranges == nullptr)
        rangeCount = 0;
    m_Client.BeforeDrawCall();
    // Without ranges, the vertex count of the last release decides whether there is something to
    // draw.
    const uint32_t vertexCount = rangeCount > 0 ? ranges[0].vertexCount : m_LastVertexCount;
    // Nothing to draw, or a chunk whose bytes never reached the render thread.
    if (vertexCount == 0 || !m_LastUploaded)
        return;
    StreamBuffer& out = m_Client.Out();
    m_Client.Command(kGfxCmd_DynVBODrawChunk);
    DynVBODrawPayload payload{};
    payload.params = params;
    payload.channelMask = availableMask;
    payload.requestedMask = channels.channelMask;
    payload.declaration = declaration;
    payload.chunk = chunk;
    payload.rangeCount = static_cast<uint32_t>(rangeCount);
    WriteStreamValue(out, payload, true);
    // The payload's rangeCount tells the reader how many 20-byte records follow: two ranges add 40
    // bytes.
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DynamicVBOStreamRange r{params.stride, ranges[i].firstVertex, ranges[i].vertexCount,
                                      ranges[i].firstByte, ranges[i].indexCount};
        WriteStreamValue(out, r, false);
    }
    m_Client.Publish();
}
