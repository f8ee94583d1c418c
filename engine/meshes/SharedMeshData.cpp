/*
 * Turns a mesh's shared records into what one draw binds, and manages the references and device
 * buffers behind them. Init on a draw record takes references and Release gives them back; in
 * between, GetMeshBuffersAndDrawRange has GetMeshBuffers gather the index buffer, streams and
 * declaration before GetSubMeshDrawRange picks the index range. The release methods of
 * SharedMeshRenderingData null their fields, and the gathering code tests those nulls to see which
 * streams exist. MakeCopy stands apart: it gives its caller a CPU-side duplicate whose arrays can
 * change without touching the source.
 */
#include "engine/meshes/SharedMeshData.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/Mesh.h"

#include <algorithm>

const SubMesh* SharedMeshData::GetSubMeshClamped(uint32_t index) const
{
    // Must come before the subtraction below: a count of 0 minus 1 would wrap to the largest
    // uint32_t and let any index through.
    if (m_SubMeshes.empty())
        return nullptr;
    const uint32_t last = GetSubMeshCount() - 1;
    // With three sub-meshes last is 2, so index 1 gives entry 1 and index 7 gives entry 2. The
    // pointer goes into the array, so it is valid only until the array is resized.
    return &m_SubMeshes[index < last ? index : last];
}

void SharedMeshRenderingData::CreateIndexBuffer()
{
    // An existing buffer is kept, so repeated calls neither leak nor swap the handle.
    if (indexBuffer == nullptr)
        indexBuffer = GetGfxDevice().CreateIndexBuffer();
}

void SharedMeshRenderingData::ReleaseIndexBuffer()
{
    if (indexBuffer != nullptr)
        GetGfxDevice().DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void SharedMeshRenderingData::ReleaseVertexBuffer(int32_t stream)
{
    // An index outside the stream array is ignored rather than reported.
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    if (streams[stream].buffer != nullptr)
        GetGfxDevice().DeleteBuffer(streams[stream].buffer);
    // A null buffer marks the slot as unused. AppendStreams stops at the first such slot, so
    // releasing stream 0 also hides the streams after it from a draw.
    streams[stream].buffer = nullptr;
    streams[stream].stride = 0;
}

void SharedMeshRenderingData::ReleaseBuffers()
{
    ReleaseIndexBuffer();
    for (int32_t stream = 0; stream < kMaxVertexStreams; ++stream)
        ReleaseVertexBuffer(stream);
    // GetMeshBuffers takes a null format to mean that nothing is uploaded and refuses the draw.
    vertexFormat = nullptr;
}

void MeshRenderData::Init(SharedMeshData* mesh, SharedMeshRenderingData* rendering, SharedMeshData* additionalMesh,
                          SharedMeshRenderingData* additionalRendering, int32_t instanceID)
{
    // The casts to the common base let one loop count records of two types. Null entries are
    // skipped, since the additional mesh is optional.
    for (ThreadSharedObject* record : {static_cast<ThreadSharedObject*>(mesh),
                                       static_cast<ThreadSharedObject*>(rendering),
                                       static_cast<ThreadSharedObject*>(additionalMesh),
                                       static_cast<ThreadSharedObject*>(additionalRendering)})
    {
        if (record != nullptr)
            record->AddRef();
    }
    // The fields are overwritten without being released, so a record still holding references
    // needs Release first.
    sharedMesh = mesh;
    renderingData = rendering;
    additionalSharedMesh = additionalMesh;
    additionalRenderingData = additionalRendering;
    rendererInstanceID = instanceID;
    replacementBuffer = nullptr;
    extraStream = nullptr;
}

void MeshRenderData::Init(Mesh& mesh, Mesh* additionalMesh, int32_t instanceID, VertexBufferHolder* replacement,
                          VertexBufferHolder* extra)
{
    // Release drops one reference per record, so the acquired pointers must each arrive already
    // counted. The two holders come in as plain pointers and are therefore counted here.
    sharedMesh = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireSharedMeshRenderingData();
    additionalSharedMesh = additionalMesh != nullptr ? additionalMesh->AcquireSharedMeshData() : nullptr;
    additionalRenderingData = additionalMesh != nullptr ? additionalMesh->AcquireSharedMeshRenderingData() : nullptr;
    rendererInstanceID = instanceID;
    replacementBuffer = replacement;
    extraStream = extra;
    if (replacement != nullptr)
        replacement->AddRef();
    if (extra != nullptr)
        extra->AddRef();
}

void MeshRenderData::Release()
{
    // Each pointer is nulled after its reference is dropped, so a second call finds nothing left
    // and cannot drop a reference twice.
    for (ThreadSharedObject** record : {reinterpret_cast<ThreadSharedObject**>(&sharedMesh),
                                        reinterpret_cast<ThreadSharedObject**>(&renderingData),
                                        reinterpret_cast<ThreadSharedObject**>(&additionalSharedMesh),
                                        reinterpret_cast<ThreadSharedObject**>(&additionalRenderingData),
                                        reinterpret_cast<ThreadSharedObject**>(&replacementBuffer),
                                        reinterpret_cast<ThreadSharedObject**>(&extraStream)})
    {
        if (*record != nullptr)
            (*record)->Release(kMemVertexData);
        *record = nullptr;
    }
}

namespace
{
// Appends the streams of one mesh in order, up to the first stream without a buffer and at most four in all.
int32_t AppendStreams(const SharedMeshRenderingData& rendering, MeshBuffers& out)
{
    int32_t appended = 0;
    for (const VertexStreamSource& stream : rendering.streams)
    {
        // The limit is on the total in `out`, not on this mesh: with three streams already there,
        // a mesh with two adds one and the answer is 1.
        if (stream.buffer == nullptr || out.streamCount >= kMaxVertexStreams)
            break;
        out.streams[out.streamCount++] = stream;
        ++appended;
    }
    return appended;
}
} // namespace

bool GetMeshBuffers(const MeshRenderData& data, uint32_t channelMask, MeshBuffers& out, bool append, bool extraStream)
{
    if (data.sharedMesh == nullptr || data.renderingData == nullptr || data.renderingData->vertexFormat == nullptr ||
        data.sharedMesh->vertexData.GetVertexCount() == 0)
    {
        // The whole record is cleared even in append mode, so streams gathered by an earlier call
        // are lost when this one fails.
        out = MeshBuffers{};
        return false;
    }
    // Collects the channels the bound streams supply. It grows with each source added below and
    // must be complete before the default streams are chosen from it.
    uint32_t available = data.sharedMesh->vertexData.GetChannelMask();
    if (!append)
    {
        // The caller may reuse a record from an earlier draw, so old streams are wiped before the
        // new ones are counted from 0.
        out.indexBuffer = data.renderingData->indexBuffer;
        out.streamCount = 0;
        for (VertexStreamSource& stream : out.streams)
            stream = VertexStreamSource();
    }
    AppendStreams(*data.renderingData, out);
    if (data.replacementBuffer != nullptr)
    {
        // Only the buffer is swapped; the slot keeps its stride. The count is raised to at least 1
        // so that the replacement is bound even if no stream was appended.
        out.streams[0].buffer = data.replacementBuffer->buffer;
        out.streamCount = std::max(out.streamCount, 1);
    }
    const MeshVertexFormat* extra = nullptr;
    // The append happens inside the condition on purpose: if all four slots are taken it returns
    // 0, and the additional mesh's channels and format are then not claimed.
    if (data.additionalSharedMesh != nullptr && data.additionalRenderingData != nullptr &&
        AppendStreams(*data.additionalRenderingData, out) > 0)
    {
        available |= data.additionalSharedMesh->vertexData.GetChannelMask();
        extra = data.additionalRenderingData->vertexFormat;
    }
    if (extraStream && data.extraStream != nullptr && out.streamCount < kMaxVertexStreams)
    {
        out.streams[out.streamCount].buffer = data.extraStream->buffer;
        // The holder carries no stride of its own, so the one of stream 0 is used.
        out.streams[out.streamCount].stride = out.streams[0].stride;
        ++out.streamCount;
        // The normal channel is marked both as wanted and as supplied, so the declaration built
        // below includes it and it counts as present when the defaults are added.
        channelMask |= ChannelBit(kShaderChannelNormal);
        available |= ChannelBit(kShaderChannelNormal);
        extra = kNormalOnlyVertexFormat.GetFormat();
    }
    if (!append)
    {
        // Runs last because it needs the final stream count and both final masks; the count it
        // returns includes what it added.
        out.streamCount = AddDefaultVertexStreams(GetGfxDevice(), out.streams, out.streamCount,
                                                  data.sharedMesh->vertexData.GetVertexCount(), channelMask, available);
        out.declaration = data.renderingData->vertexFormat->GetVertexDeclaration(channelMask, extra);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool GetMeshBuffersAndDrawRange(const MeshRenderData& data, uint32_t channelMask, uint32_t subMesh, MeshBuffers& out,
                                DrawRange& range, bool append, bool extraStream)
{
    // Reset first, so that a caller who gets false is left with a default range and not that of an
    // earlier draw.
    range = DrawRange();
    if (!GetMeshBuffers(data, channelMask, out, append, extraStream))
        return false;
    const SubMesh* sub = data.sharedMesh->GetSubMeshClamped(subMesh);
    if (sub == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // Handed on as the tessellation argument, which decides whether strips or quads use their
    // triangle-list copy.
    const bool emulateStrips = device.IsShaderActive(4) || device.IsShaderActive(5);
    range = GetSubMeshDrawRange(*sub, emulateStrips);
    return true;
}

DrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellation)
{
    DrawRange range;
    range.topology = subMesh.topology;
    range.firstByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = 0;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // A two-quad sub-mesh with 8 indices and a 12-index copy draws 12 indices as triangles without
    // tessellation, and its own 8 as quads with it. Strips go the other way round. The vertex
    // range stays the same in both cases.
    const bool asTriangles = (subMesh.topology == kPrimitiveQuads && !tessellation) ||
                             (subMesh.topology == kPrimitiveTriangleStrip && tessellation);
    if (asTriangles)
    {
        range.topology = kPrimitiveTriangles;
        range.firstByte = subMesh.triangleFirstByte;
        range.indexCount = subMesh.triangleIndexCount;
    }
    return range;
}

SharedMeshData* SharedMeshData::MakeCopy() const
{
    // The constructor puts the bind poses, skin and caches under the bind poses' label. The other
    // arrays are recreated below under their own source's label before they are filled.
    SharedMeshData* copy = LabeledNew<SharedMeshData>(kMemVertexData, m_BindPose.get_label());
    copy->vertexData.InitCopy(vertexData, vertexData.GetChannelMask());
    copy->m_IndexBuffer = dynamic_array<uint8_t>(m_IndexBuffer.get_label());
    copy->m_IndexBuffer.assign(m_IndexBuffer.begin(), m_IndexBuffer.end());
    copy->m_SubMeshes = dynamic_array<SubMesh>(m_SubMeshes.get_label());
    copy->m_SubMeshes.assign(m_SubMeshes.begin(), m_SubMeshes.end());
    // Needs no recreation, as the constructor already gave it this label.
    copy->m_BindPose.assign(m_BindPose.begin(), m_BindPose.end());
    copy->m_Skin = dynamic_array<BoneInfluence>(m_Skin.get_label());
    copy->m_Skin.assign(m_Skin.begin(), m_Skin.end());
    copy->skin2Cache = dynamic_array<BoneInfluence2>(skin2Cache.get_label());
    copy->skin2Cache.assign(skin2Cache.begin(), skin2Cache.end());
    copy->skin1Cache = dynamic_array<int32_t>(skin1Cache.get_label());
    copy->skin1Cache.assign(skin1Cache.begin(), skin1Cache.end());
    return copy;
}
