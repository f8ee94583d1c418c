/*
 * Draws a batch of render nodes in as few device calls as their meshes allow. DrawMeshNodeBatch
 * walks the entries and hands each drawable position to one of two run functions: nodes with a
 * combined mesh become ranges of one buffer draw, the others are merged into a dynamic batch or
 * drawn singly. Each run function extends its run until an entry fails a test, draws it, and
 * returns the index where the walk resumes. Entry order therefore decides what merges, as a run
 * never skips over an entry. WriteSpriteVertices stands apart from this walk and writes
 * transformed sprite geometry through cursors its caller owns.
 */
#include "engine/meshes/batching/MeshNodeBatch.h"

#include <bit>
#include <cstring>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
constexpr uint32_t kColorAndTexCoordBits = 0x7C; // channels 2 to 6
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kTangentBit = 1u << kShaderChannelTangent;
constexpr uint32_t kCombinedRangesOnStack = 62;

// The renderer kind decides whether nodeData may be cast to MeshRenderData. For the remaining
// kinds the result is null, which callers treat as a node without a mesh.
const MeshRenderData* GetMeshRenderData(const RenderNode& node)
{
    const uint32_t kind = node.GetRendererKind();
    if (kind == kRendererKindMesh || kind >= 9)
        return static_cast<const MeshRenderData*>(node.nodeData);
    return nullptr;
}

const SubMesh* EntrySubMesh(const SharedMeshData& mesh, const NodeBatchEntry& entry)
{
    return mesh.GetSubMeshClamped(static_cast<uint32_t>(entry.subMeshIndex));
}

// The output is reset when the node has no mesh data. The run loops depend on this, because they
// ignore the return value and look only at the index buffer.
bool PrepareBuffers(const RenderNode& node, uint32_t channelMask, MeshBuffers& out)
{
    const MeshRenderData* data = GetMeshRenderData(node);
    if (data == nullptr)
    {
        out = MeshBuffers{};
        return false;
    }
    return GetMeshBuffers(*data, channelMask, out);
}

void DrawSingle(const RenderNodeQueue& queue, const NodeBatchEntry& entry, const ShaderChannelsRecord& pass)
{
    const RenderNode& node = queue[entry.nodeIndex];
    SetupObjectMatrix(node.worldMatrix, node.transformType);
    if (node.drawOne != nullptr)
        node.drawOne(queue, entry.nodeIndex, pass, entry.subMeshIndex);
}

// The source borrows the mesh's vertex block instead of copying it, so the mesh has to outlive the
// device's use of it. DrawDynamicRun takes a reference for that purpose.
DynamicBatchSource MakeBatchSource(const SharedMeshData& mesh)
{
    DynamicBatchSource source;
    const VertexData& data = mesh.vertexData;
    source.vertices = data.m_Data;
    source.stride = data.m_Streams[0].stride;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        source.layout.channels[channel] = data.m_Channels[channel];
    return source;
}

// Compares just colour and texture coordinates, since a batchable layout already holds position,
// normal and tangent to 32-bit floats. Channels outside the batch mask may differ.
bool SameBatchFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t batchMask)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((batchMask & ChannelBit(channel)) == 0)
            continue;
        const ChannelInfo& x = a.vertexData.m_Channels[channel];
        const ChannelInfo& y = b.vertexData.m_Channels[channel];
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// Draws the combined-mesh run that starts at `first`; answers the index after it.
uint32_t DrawCombinedRun(GfxDevice& device, const RenderNodeQueue& queue, const NodeBatch& batch, uint32_t first,
                         const NodeMeshData& firstData, const MeshBuffers& buffers, const SubMesh& subMesh,
                         const ShaderChannelsRecord& pass)
{
    const uint32_t passMask = pass.channelMask;
    const RenderNode& firstNode = queue[batch.entries[first].nodeIndex];
    const uint32_t firstMask = firstData.mesh->vertexData.GetChannelMask();
    // The first sub-mesh is counted but not held against the limit, so an oversized one still gets
    // drawn, as a run of its own.
    uint32_t total = GetSubMeshIndexCost(subMesh, true);
    uint32_t end = first + 1;
    for (; end < batch.count; ++end)
    {
        const NodeBatchEntry& entry = batch.entries[end];
        const NodeMeshData data = GetNodeMeshData(queue, entry.nodeIndex);
        if (data.combinedMeshID != firstData.combinedMeshID || data.mesh == nullptr)
            break;
        const SubMesh* entrySubMesh = EntrySubMesh(*data.mesh, entry);
        if (entrySubMesh == nullptr || entrySubMesh->topology != subMesh.topology)
            break;
        MeshBuffers entryBuffers;
        PrepareBuffers(queue[entry.nodeIndex], passMask, entryBuffers);
        // The whole run goes out in one DrawBuffers call with the first entry's buffers, so an
        // entry with another index buffer has to start a new run.
        if (entryBuffers.indexBuffer != buffers.indexBuffer)
            break;
        // XOR leaves the channels that one mesh has and the other lacks, and the pass mask drops
        // those the shader does not read. A tangent present in only one mesh does not split the
        // run unless the pass uses tangents.
        if (((data.mesh->vertexData.GetChannelMask() ^ firstMask) & passMask) != 0)
            break;
        const uint32_t cost = GetSubMeshIndexCost(*entrySubMesh, false);
        if (total + cost > kCombinedMeshMaxIndices)
            break;
        total += cost;
    }
    // Every entry's sub-mesh is looked up again in the first node's mesh, so nodes with equal
    // combinedMeshID must have matching sub-mesh tables.
    DrawCombinedMeshRanges(device, firstNode, *firstData.mesh, buffers, batch.entries + first, end - first, pass);
    return end;
}

// Draws the dynamic run (or the single node) that starts at `first`; answers the index after it.
uint32_t DrawDynamicRun(GfxDevice& device, const RenderNodeQueue& queue, const NodeBatch& batch, uint32_t first,
                        const NodeMeshData& firstData, const MeshBuffers& buffers, const SubMesh& subMesh,
                        const ShaderChannelsRecord& pass, uint32_t batchMask)
{
    const NodeBatchEntry& firstEntry = batch.entries[first];
    const RenderNode& firstNode = queue[firstEntry.nodeIndex];
    const SharedMeshData& firstMesh = *firstData.mesh;
    const int32_t topology = subMesh.topology;
    // A mirrored node (odd negative scale) has reversed triangle winding, but the batch is closed
    // with one transform type for all its meshes, so such a node is drawn alone. Line strips are
    // left out because joining two would draw a segment between them. The first sub-mesh must stay
    // strictly below the index limit, while the running total further down may reach it exactly.
    const bool canStart = buffers.indexBuffer != nullptr && firstData.additionalMesh == nullptr &&
                          topology != kPrimitiveLineStrip &&
                          GetSubMeshIndexCost(subMesh, true) < kDynamicBatchMaxIndices && batch.dynamicBatching &&
                          (firstNode.transformType & kTransformOddNegativeScale) == 0 &&
                          CanDynamicBatchMesh(firstMesh, batchMask, subMesh.vertexCount);
    if (!canStart)
    {
        DrawSingle(queue, firstEntry, pass);
        return first + 1;
    }

    // Later entries must have exactly this channel set, because one vertex declaration and one set
    // of fill flags serve the whole batch.
    const uint32_t channels = firstMesh.vertexData.GetChannelMask() & batchMask;
    uint32_t vertices = subMesh.vertexCount;
    uint32_t indices = GetSubMeshIndexCost(subMesh, true);
    uint32_t end = first + 1;
    for (; end < batch.count; ++end)
    {
        const NodeBatchEntry& entry = batch.entries[end];
        const RenderNode& node = queue[entry.nodeIndex];
        if (node.transformType & kTransformOddNegativeScale)
            break;
        const NodeMeshData data = GetNodeMeshData(queue, entry.nodeIndex);
        // A node with a combined mesh ends the run here, and the outer loop then passes it to
        // DrawCombinedRun.
        if (data.combinedMeshID != 0 || data.mesh == nullptr || data.additionalMesh != nullptr)
            break;
        const SubMesh* entrySubMesh = EntrySubMesh(*data.mesh, entry);
        if (entrySubMesh == nullptr || entrySubMesh->topology != topology)
            break;
        if (!CanDynamicBatchMesh(*data.mesh, batchMask, entrySubMesh->vertexCount))
            break;
        const uint32_t cost = GetSubMeshIndexCost(*entrySubMesh, false);
        if (vertices + entrySubMesh->vertexCount > kDynamicBatchMaxVertices || indices + cost > kDynamicBatchMaxIndices)
            break;
        MeshBuffers entryBuffers;
        PrepareBuffers(node, pass.channelMask, entryBuffers);
        if (entryBuffers.indexBuffer == nullptr)
            break;
        if (!SameBatchFormats(*data.mesh, firstMesh, batchMask))
            break;
        if ((data.mesh->vertexData.GetChannelMask() & batchMask) != channels)
            break;
        vertices += entrySubMesh->vertexCount;
        indices += cost;
    }

    // Nothing to draw in the entire run. Returning end rather than first + 1 steps past all the
    // empty entries already examined.
    if (vertices == 0 || indices == 0)
        return end;
    // A run of one gains nothing from being copied into a batch, so it takes the node's own draw
    // path.
    if (end == first + 1)
    {
        DrawSingle(queue, firstEntry, pass);
        return end;
    }

    const uint32_t passMask = pass.channelMask;
    // Channels the pass reads, the meshes lack and the device wants filled with defaults. For a
    // pass reading position, normal and colour over meshes without normals, this is the normal
    // bit, provided defaultChannelMask contains it.
    const uint32_t missing = passMask & ~channels & GetGraphicsCaps().defaultChannelMask;
    uint32_t fillFlags = 0;
    if (missing & kNormalBit)
        fillFlags |= kBatchDefaultNormal;
    if (missing & ChannelBit(kShaderChannelColor))
        fillFlags |= kBatchDefaultColor;
    if (missing & ChannelBit(kShaderChannelTexCoord0))
        fillFlags |= kBatchDefaultTexCoord0;
    if (missing & kTangentBit)
        fillFlags |= kBatchDefaultTangent;

    ChannelFormat meshFormats[kShaderChannelCount];
    GetChannelFormats(firstMesh.vertexData, meshFormats);
    VertexChannelsLayout layout;
    // The stride covers mesh channels and filled ones together. A 3-float position (12), a default
    // normal (12) and a 4-byte colour (4) get offsets 0, 12 and 24 and a stride of 28.
    const uint32_t stride = BuildChannelLayout(channels, meshFormats, missing, kDefaultChannelFormats, layout.channels);
    VertexDeclaration* declaration = MeshVertexFormat(layout).GetVertexDeclaration(passMask);

    // The totals are announced before any mesh is submitted, so the loop below must cover the same
    // entries that were counted above.
    device.BeginDynamicBatching(pass, channels, stride, declaration, vertices, indices, topology);
    for (uint32_t i = first; i < end; ++i)
    {
        const NodeBatchEntry& entry = batch.entries[i];
        const RenderNode& node = queue[entry.nodeIndex];
        SharedMeshData* mesh = GetNodeMeshData(queue, entry.nodeIndex).mesh;
        const SubMesh& entrySubMesh = *EntrySubMesh(*mesh, entry);
        uint32_t flags = fillFlags;
        // Under non-uniform scale a normal multiplied by the plain matrix stops being
        // perpendicular to its surface. Scaling x by 2 turns the normal (1, 1, 0) into (2, 1, 0),
        // whereas the inverse transpose gives the correct direction (0.5, 1, 0).
        if ((node.transformType & kTransformNonUniformScale) && (passMask & kNormalBit))
            flags |= kBatchNormalsInverseTranspose;
        // firstByte is a byte offset, so it is added before the cast. With 16-bit indices, a
        // firstByte of 12 starts at element 6.
        const uint16_t* firstIndex = reinterpret_cast<const uint16_t*>(mesh->GetIndexBytes() + entrySubMesh.firstByte);
        DynamicBatchSource source = MakeBatchSource(*mesh);
        source.batchLayout = layout;
        device.DynamicBatchMesh(node.worldMatrix, source, entrySubMesh.firstVertex,
                                entrySubMesh.vertexCount, firstIndex, entrySubMesh.indexCount, flags);
        // The device drops this reference once it has consumed the mesh (later, on the render thread,
        // when the device records).
        mesh->AddRef();
        // This hands over the reference taken just above. Without that AddRef, the device would
        // drop a reference belonging to another holder.
        device.ReleaseSharedMeshData(mesh);
    }
    device.EndDynamicBatching(kTransformNone);
    return end;
}
} // namespace

// Only nodes of the plain mesh kind fill in the combined mesh ID, instance ID and additional mesh.
// The other kinds that carry mesh data keep the defaults for those fields.
NodeMeshData GetNodeMeshData(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    NodeMeshData result;
    const RenderNode& node = queue[nodeIndex];
    const uint32_t kind = node.GetRendererKind();
    const MeshRenderData* data = GetMeshRenderData(node);
    if (data == nullptr)
        return result;
    result.mesh = data->sharedMesh;
    if (kind == kRendererKindMesh)
    {
        result.combinedMeshID = node.combinedMeshID;
        result.rendererInstanceID = data->rendererInstanceID;
        result.additionalMesh = data->additionalSharedMesh;
    }
    return result;
}

// Fills the gaps between the lowest and highest colour or texture coordinate channel the pass
// uses. For 0x25 the bits in that group are 2 and 5, the span is 0x3C and the result is 0x3D.
// Channels in a gap then take part in the format checks and the batch layout although the pass
// does not read them. The early return matters because low would be 32 for an empty group, and a
// shift by 32 is undefined.
uint32_t GetBatchChannelMask(uint32_t passChannelMask)
{
    const uint32_t colorAndTexCoords = passChannelMask & kColorAndTexCoordBits;
    if (colorAndTexCoords == 0)
        return passChannelMask;
    const int low = std::countr_zero(colorAndTexCoords);
    const int high = 31 - std::countl_zero(colorAndTexCoords);
    const uint32_t span = ((1u << (high + 1)) - 1) & ~((1u << low) - 1);
    return passChannelMask | span;
}

// Triangle strips are charged extra indices as room for joining them into one strip. Strips of 10
// and 6 indices cost 11 + 9 = 20; other topologies cost just their index count.
uint32_t GetSubMeshIndexCost(const SubMesh& subMesh, bool firstOfRun)
{
    if (subMesh.topology == kPrimitiveTriangleStrip)
        return subMesh.indexCount + (firstOfRun ? 1 : 3);
    return subMesh.indexCount;
}

bool CanDynamicBatchMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxMeshVertices || !mesh.HasIndices())
        return false;
    // The channel count comes from the mask passed in, not from what the mesh has, so absent
    // channels count too. Five channels and 200 vertices make 1000 pairs. The product is taken in
    // 64 bits so that it cannot wrap.
    if (static_cast<uint64_t>(std::popcount(channelMask)) * vertexCount > kDynamicBatchMaxVertexChannelPairs)
        return false;
    return mesh.vertexData.IsBatchableLayout();
}

void DrawCombinedMeshRanges(GfxDevice& device, const RenderNode& firstNode, const SharedMeshData& mesh,
                            const MeshBuffers& buffers, const NodeBatchEntry* entries, uint32_t count,
                            const ShaderChannelsRecord& pass)
{
    // One matrix serves the entire run, so the combined vertices of every entry must already be
    // right under the first node's matrix.
    device.SetWorldMatrixAndType(firstNode.worldMatrix, kTransformNone);
    const bool tessellation = device.IsShaderActive(4) || device.IsShaderActive(5);
    DrawRange onStack[kCombinedRangesOnStack];
    dynamic_array<DrawRange> onHeap(kMemTempAlloc);
    DrawRange* ranges = onStack;
    // Up to 62 ranges need no heap allocation. The heap array is declared outside this block
    // because ranges points into it until the draw call below.
    if (count > kCombinedRangesOnStack)
    {
        onHeap.resize_uninitialized(count);
        ranges = onHeap.data();
    }
    for (uint32_t i = 0; i < count; ++i)
        ranges[i] = GetSubMeshDrawRange(*EntrySubMesh(mesh, entries[i]), tessellation);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, static_cast<int32_t>(count),
                       buffers.declaration, pass);
}

void DrawMeshNodeBatch(const RenderNodeQueue& queue, const NodeBatch& batch, const ShaderChannelsRecord& pass)
{
    if (batch.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderNode& head = queue[batch.entries[0].nodeIndex];
    // Properties are applied once, from the first entry. Blocks on later entries are not looked at
    // here, so the batch must be grouped by property block beforehand.
    if (head.propertyBlock != nullptr)
        device.SetShaderPropertiesShared(*head.propertyBlock);
    const uint32_t batchMask = GetBatchChannelMask(pass.channelMask);

    uint32_t position = 0;
    // Every path moves position forward by at least one, since both run functions return first + 1
    // or more, and so the loop ends.
    while (position < batch.count)
    {
        const NodeBatchEntry& entry = batch.entries[position];
        const NodeMeshData data = GetNodeMeshData(queue, entry.nodeIndex);
        // A node without mesh data, buffers or any sub-mesh has nothing to draw.
        if (data.mesh == nullptr)
        {
            ++position;
            continue;
        }
        MeshBuffers buffers;
        if (!PrepareBuffers(queue[entry.nodeIndex], pass.channelMask, buffers))
        {
            ++position;
            continue;
        }
        const SubMesh* subMesh = EntrySubMesh(*data.mesh, entry);
        if (subMesh == nullptr)
        {
            ++position;
            continue;
        }
        if (data.combinedMeshID != 0)
            position = DrawCombinedRun(device, queue, batch, position, data, buffers, *subMesh, pass);
        else
            position = DrawDynamicRun(device, queue, batch, position, data, buffers, *subMesh, pass, batchMask);
    }
}

// Each source vertex is five floats, position then texture coordinates. The output stride depends
// on the mask: 24 bytes for position, colour and texture coordinates, 36 with a normal, 52 with a
// normal and a tangent. Both buffers need room for all of it, as nothing is checked here.
void WriteSpriteVertices(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelMask,
                         const Matrix4x4f& matrix, const float* sourceVertices, uint32_t vertexCount,
                         const uint16_t* sourceIndices, uint32_t indexCount, uint32_t color, uint32_t baseVertex)
{
    const bool normal = (channelMask & kNormalBit) != 0;
    // The tangent bit alone has no effect: a tangent is written only together with a normal.
    const bool tangent = normal && (channelMask & kTangentBit) != 0;
    const float m[16] = {matrix[0], matrix[1], matrix[2],  matrix[3],  matrix[4],  matrix[5],  matrix[6],  matrix[7],
                         matrix[8], matrix[9], matrix[10], matrix[11], matrix[12], matrix[13], matrix[14], matrix[15]};
    uint8_t* out = vertexCursor;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const float* v = sourceVertices + i * 5;
        float position[3];
        // The matrix is stored by columns, so elements 12 to 14 are the translation added to each
        // position.
        for (int row = 0; row < 3; ++row)
            position[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
        std::memcpy(out, position, sizeof(position));
        out += sizeof(position);
        if (normal)
        {
            // The normal is the negated third matrix column and the tangent the first, so all
            // vertices of a sprite share them. Neither is normalised, so both carry the matrix's
            // scale.
            const float n[3] = {-m[8], -m[9], -m[10]};
            std::memcpy(out, n, sizeof(n));
            out += sizeof(n);
        }
        std::memcpy(out, &color, sizeof(color));
        out += sizeof(color);
        std::memcpy(out, v + 3, 2 * sizeof(float));
        out += 2 * sizeof(float);
        if (tangent)
        {
            const float t[4] = {m[0], m[1], m[2], -1.0f};
            std::memcpy(out, t, sizeof(t));
            out += sizeof(t);
        }
    }
    vertexCursor = out;
    if (baseVertex == 0)
        std::memcpy(indexCursor, sourceIndices, indexCount * sizeof(uint16_t));
    else
    {
        // Indices are shifted past the vertices already in the buffer: with baseVertex 4, index 2
        // becomes 6. The sum must stay within 65535, because the cast keeps only the low 16 bits.
        for (uint32_t i = 0; i < indexCount; ++i)
            indexCursor[i] = static_cast<uint16_t>(sourceIndices[i] + baseVertex);
    }
    // Both cursors now point just past the written data, so the next call can append. The caller
    // has to advance baseVertex itself.
    indexCursor += indexCount;
}
