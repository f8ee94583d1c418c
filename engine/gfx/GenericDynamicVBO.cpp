/*
 * Hands out vertex and index memory for dynamic geometry from lists of device buffers, and later
 * draws from it. A chunk carries an ID and a frame stamp; the record they lead to, in one of three
 * process-wide arrays, holds the chunk's buffers and byte offsets. The record must exist before
 * memory is allocated for it, EndWrite then fixes its offsets, and DrawInternal reads them.
 * EndWrite must also come before the next chunk's allocation, because only there do the write
 * offsets move on. AdvanceFrame drops records but keeps the buffers for reuse.
 */
#include "engine/gfx/GenericDynamicVBO.h"

#include <bit>
#include <memory>
#include <new>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// Main-thread records by frame parity, then the render thread's.
dynamic_array<DynamicVBOChunkRecord> g_ChunkRecords[3];

// A stamp that is negative as a signed 32-bit number selects the render thread's array. Otherwise
// the lowest bit decides, so stamp 6 uses array 0 and stamp 7 array 1, and the records of one
// frame can be dropped while those of the next stay.
dynamic_array<DynamicVBOChunkRecord>& RecordsOf(const DynamicVBOChunk& chunk)
{
    if (static_cast<int32_t>(chunk.frameStamp) < 0)
        return g_ChunkRecords[2];
    return g_ChunkRecords[chunk.frameStamp & 1u];
}

// Normal and tangent share a default stream of their own because their default data differs from
// that of the other channels (see GfxDevice::GetDefaultVertexBuffer).
bool UsesGroupOne(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int32_t bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode), m_VertexBuffers(kMemRenderer), m_IndexBuffers(kMemRenderer),
      m_MinVertexBufferSize(minVertexBufferSize), m_MinIndexBufferSize(minIndexBufferSize)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    for (auto& records : g_ChunkRecords)
    {
        records.set_label(kMemRenderer);
        records.reserve(64);
    }
}

// The buffers go back through m_Device, so the device must still be usable here. The record arrays
// are shared by the process, and destroying them ends the life of every pointer GetChunkInfo has
// returned.
GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (auto& records : g_ChunkRecords)
        records.destroy();
}

size_t GenericDynamicVBO::GetChunkRecordCount(int32_t array)
{
    return array >= 0 && array < 3 ? g_ChunkRecords[array].size() : 0;
}

void GenericDynamicVBO::AdvanceFrame(uint16_t endedFrame)
{
    DynamicVBO::AdvanceFrame(endedFrame);
    g_ChunkRecords[endedFrame & 1u].clear();
    g_ChunkRecords[2].clear();
    // -1 means that no buffer has been taken yet. Allocate tests for it, so it is kept and not
    // turned into 0.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}

// The chunk ID is the index into the array. With create set, the array grows to reach it and may
// move, so a record pointer must not be held across a call that creates another record.
DynamicVBOChunkRecord* GenericDynamicVBO::GetChunkInfo(const DynamicVBOChunk& chunk, bool create)
{
    // An ID of all ones marks a chunk that holds nothing.
    if (chunk.chunkId == 0xFFFFFFFFu)
        return nullptr;
    dynamic_array<DynamicVBOChunkRecord>& records = RecordsOf(chunk);
    const size_t id = chunk.chunkId;
    if (create && id >= records.size())
    {
        // Capacity at least doubles when it runs out: with 64 reserved, ID 64 needs 65 entries and
        // reserves 128, while ID 299 reserves 300 at once.
        const size_t size = id + 1;
        if (size > records.capacity())
            records.reserve(size < records.capacity() * 2 ? records.capacity() * 2 : size);
        records.resize_initialized(size, DynamicVBOChunkRecord());
    }
    return id < records.size() ? &records[id] : nullptr;
}

// Chooses buffer and offset for one write, enlarges the buffer if needed, notes it in the record
// and opens it for writing. Null means that the record is absent or that the buffer could not be
// created, made large enough or opened. The offset is not advanced here, since EndWrite knows how
// much was really written.
void* GenericDynamicVBO::Allocate(bool indices, uint32_t size, DynamicVBOChunk& chunk)
{
    DynamicVBOChunkRecord* record = GetChunkInfo(chunk, false);
    if (record == nullptr)
        return nullptr;
    dynamic_array<GfxBuffer*>& list = indices ? m_IndexBuffers : m_VertexBuffers;
    // Bound as references, so that the changes below reach the members EndWrite and the next call
    // read.
    int64_t& position = indices ? m_CurrentIndexBuffer : m_CurrentVertexBuffer;
    uint32_t& offset = indices ? m_IndexWriteOffset : m_VertexWriteOffset;
    const uint32_t minimum = indices ? m_MinIndexBufferSize : m_MinVertexBufferSize;
    if (m_BufferMode == 2)
    {
        if (position == -1)
        {
            position = 0;
            offset = 0;
        }
        else
        {
            // Vertices start on a multiple of their stride because DrawInternal addresses the
            // chunk in whole vertices: offset 100 with stride 24 becomes 120. Indices are 16-bit
            // and need only an even offset.
            const uint32_t align = indices ? 2 : record->stride;
            if (align != 0)
                offset = static_cast<uint32_t>((static_cast<uint64_t>(offset) + align - 1) / align * align);
            const GfxBuffer* current = static_cast<size_t>(position) < list.size() ? list[position] : nullptr;
            // A chunk that would reach or pass the end of this buffer starts at 0 in the next one.
            // The sum is taken in 64 bits so that it cannot wrap.
            if (current == nullptr || static_cast<uint64_t>(offset) + size >= current->GetBufferSize())
            {
                ++position;
                offset = 0;
            }
        }
    }
    else
    {
        ++position;
        offset = 0;
    }
    if (static_cast<size_t>(position) >= list.size())
    {
        GfxBuffer* created = indices ? static_cast<GfxBuffer*>(m_Device.CreateIndexBuffer())
                                     : static_cast<GfxBuffer*>(m_Device.CreateVertexBuffer());
        if (created == nullptr)
            return nullptr;
        // Outside mode 2 every chunk has a buffer of its own, written once a frame: its contents live one
        // frame (mode 2 buffers hold many chunks written one after the other).
        created->SetFrameTransient(m_BufferMode != 2);
        list.push_back(created);
        position = static_cast<int64_t>(list.size()) - 1;
    }
    GfxBuffer* buffer = list[position];
    // The size counts from the start of the buffer to the end of this chunk, not just the chunk's
    // own bytes.
    const uint64_t wanted = std::max<uint64_t>(static_cast<uint64_t>(offset) + size, minimum);
    // Modes 1 and 4 resize whenever the size differs, so a buffer can shrink as well; the others
    // only let it grow.
    if (m_BufferMode == 1 || m_BufferMode == 4)
    {
        if (buffer->GetBufferSize() != wanted)
            m_Device.UpdateBuffer(buffer, m_BufferMode, 1, wanted, nullptr, 0);
    }
    else if (buffer->GetBufferSize() < wanted)
    {
        // Past 0x80000000 the next power of two no longer fits in 32 bits. Below that, 70000 bytes
        // give a buffer of 131072. In mode 2 a chunk that did not fit behind earlier ones has
        // already moved on to offset 0, so growing discards no chunk of the current frame.
        if (wanted > 0x80000000ull)
            return nullptr;
        m_Device.UpdateBuffer(buffer, m_BufferMode, 1, std::bit_ceil(wanted), nullptr, 0);
    }
    // UpdateBuffer returns nothing, so the size is read back to notice that it failed.
    if (buffer->GetBufferSize() < wanted)
        return nullptr;
    if (indices)
        record->indexBuffer = buffer;
    else
        record->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, offset, size);
}

void* GenericDynamicVBO::AllocateVertices(uint32_t size, DynamicVBOChunk& chunk)
{
    return Allocate(false, size, chunk);
}

void* GenericDynamicVBO::AllocateIndices(uint32_t size, DynamicVBOChunk& chunk)
{
    return Allocate(true, size, chunk);
}

void GenericDynamicVBO::EndWrite(const DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunkRecord* record = GetChunkInfo(chunk, false);
    if (record == nullptr)
        return;
    const uint32_t vertexBytes = record->stride * vertexCount;
    // The record takes the offset before it advances, which is the place Allocate opened.
    // Advancing by the counts written, not by those reserved, leaves unused space to the next
    // chunk.
    record->vertexByteOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += vertexBytes;
    record->indexByteOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += 2 * indexCount;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, vertexBytes);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, 2 * indexCount);
}

// Turns ranges counted from the start of the chunk into ranges of the whole buffer and draws them
// in one DrawBuffers call. A stride of zero is refused first, because the chunk's place is found
// by dividing by it.
void GenericDynamicVBO::DrawInternal(const DynamicVBOChunk& chunk, const ShaderChannelsRecord& channels,
                                     uint32_t availableMask, VertexDeclaration* declaration,
                                     const DrawRange* ranges, int32_t rangeCount, uint32_t stride)
{
    const DynamicVBOChunkRecord* record = GetChunkInfo(chunk, false);
    if (record == nullptr || stride == 0)
        return;
    VertexStreamSource streams[kMaxVertexStreams];
    streams[0].buffer = static_cast<VertexBuffer*>(record->vertexBuffer);
    streams[0].stride = stride;
    int32_t streamCount = 1;
    constexpr int32_t kOnStack = 62;
    // Left unconstructed: only the ranges of this draw are filled in.
    alignas(DrawRange) unsigned char onStack[kOnStack * sizeof(DrawRange)];
    std::unique_ptr<DrawRange[]> onHeap;
    DrawRange* adjusted = reinterpret_cast<DrawRange*>(onStack);
    // Larger sets of ranges go to the heap, and onHeap frees them after the draw.
    if (rangeCount > kOnStack)
    {
        onHeap.reset(new DrawRange[static_cast<size_t>(rangeCount)]);
        adjusted = onHeap.get();
    }
    uint32_t vertexEnd = 0;
    // The chunk's place in the buffer in whole vertices (its byte offset rounded up, as its vertices were
    // placed); a range's first vertex and base vertex count vertices from there.
    const uint32_t chunkVertex =
        static_cast<uint32_t>((static_cast<uint64_t>(record->vertexByteOffset) + stride - 1) / stride);
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        DrawRange r = ranges[i];
        if (record->indexBuffer != nullptr)
        {
            // The index values stay as written; the base vertex moves them. A chunk at byte 480
            // with stride 24 is at vertex 20, so its index 3 reads vertex 23. The unsigned sum
            // also lets a negative base vertex work: -4 becomes 16.
            r.firstByte += record->indexByteOffset;
            r.baseVertex = static_cast<int32_t>(chunkVertex + static_cast<uint32_t>(r.baseVertex));
        }
        else
            r.firstVertex = chunkVertex + r.firstVertex;
        // The default streams must have an entry for each vertex a range can reach, so the highest
        // end of all ranges is passed on.
        vertexEnd = std::max(vertexEnd, static_cast<uint32_t>(r.baseVertex) + r.firstVertex + r.vertexCount);
        // Placement new, because the stack storage holds no constructed DrawRange yet.
        new (&adjusted[i]) DrawRange(r);
    }
    streamCount = AddDefaultVertexStreams(m_Device, streams, streamCount, vertexEnd, channels.channelMask,
                                          availableMask);
    m_Device.DrawBuffers(static_cast<IndexBuffer*>(record->indexBuffer), streams, streamCount, adjusted,
                         rangeCount, declaration, channels);
}

int32_t AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t streamCount,
                                uint32_t vertexCount, uint32_t requestedMask, uint32_t availableMask)
{
    // Only channels that pass all three masks count: requested 0x0F, available 0x01 and a device
    // mask of 0x0F leave 0x0E.
    const uint32_t missing = requestedMask & ~availableMask & GetGraphicsCaps().defaultChannelMask;
    bool groupAdded[2] = {false, false};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((missing & (1u << channel)) == 0)
            continue;
        const int group = UsesGroupOne(channel) ? 1 : 0;
        // One stream serves all missing channels of its group, so at most two are added. The
        // second test keeps within the kMaxVertexStreams entries of the caller's array.
        if (groupAdded[group] || streamCount >= kMaxVertexStreams)
            continue;
        groupAdded[group] = true;
        uint32_t stride = 8;
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(group, vertexCount, &stride);
        streams[streamCount].buffer = buffer;
        streams[streamCount].stride = stride;
        streams[streamCount].offset = 0;
        ++streamCount;
    }
    return streamCount;
}

int32_t AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t streamCount,
                                const DrawRange& range, uint32_t requestedMask, uint32_t availableMask)
{
    return AddDefaultVertexStreams(device, streams, streamCount,
                                   static_cast<uint32_t>(range.baseVertex) + range.firstVertex +
                                       range.vertexCount,
                                   requestedMask, availableMask);
}
