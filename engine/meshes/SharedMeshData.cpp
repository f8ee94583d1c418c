#include "engine/meshes/SharedMeshData.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/gfx/GfxDevice.h"

const SubMesh* SharedMeshData::GetSubMeshClamped(uint32_t index) const
{
    if (m_SubMeshes.empty())
        return nullptr;
    const uint32_t last = GetSubMeshCount() - 1;
    return &m_SubMeshes[index < last ? index : last];
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channelMask) const
{
    VertexChannelsLayout layout;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channelMask & ChannelBit(channel))
            layout.channels[channel] = m_Layout.channels[channel];
    }
    return GetGfxDevice().GetVertexDeclaration(layout);
}

void MeshRenderData::Init(SharedMeshData* mesh, SharedMeshRenderingData* rendering, SharedMeshData* additionalMesh,
                          SharedMeshRenderingData* additionalRendering, int32_t instanceID)
{
    for (ThreadSharedObject* record : {static_cast<ThreadSharedObject*>(mesh),
                                       static_cast<ThreadSharedObject*>(rendering),
                                       static_cast<ThreadSharedObject*>(additionalMesh),
                                       static_cast<ThreadSharedObject*>(additionalRendering)})
    {
        if (record != nullptr)
            record->AddRef();
    }
    sharedMesh = mesh;
    renderingData = rendering;
    additionalSharedMesh = additionalMesh;
    additionalRenderingData = additionalRendering;
    rendererInstanceID = instanceID;
}

void MeshRenderData::Release()
{
    for (ThreadSharedObject** record : {reinterpret_cast<ThreadSharedObject**>(&sharedMesh),
                                        reinterpret_cast<ThreadSharedObject**>(&renderingData),
                                        reinterpret_cast<ThreadSharedObject**>(&additionalSharedMesh),
                                        reinterpret_cast<ThreadSharedObject**>(&additionalRenderingData)})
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
        if (stream.buffer == nullptr || out.streamCount == kMaxVertexStreams)
            break;
        out.streams[out.streamCount++] = stream;
        ++appended;
    }
    return appended;
}
} // namespace

bool GetMeshBuffers(const MeshRenderData& data, uint32_t channelMask, MeshBuffers& out)
{
    out = MeshBuffers{};
    if (data.sharedMesh == nullptr || data.renderingData == nullptr || data.renderingData->vertexFormat == nullptr ||
        data.sharedMesh->vertexData.GetVertexCount() == 0)
        return false;
    out.indexBuffer = data.renderingData->indexBuffer;
    AppendStreams(*data.renderingData, out);
    if (data.additionalRenderingData != nullptr)
        AppendStreams(*data.additionalRenderingData, out);
    out.declaration = data.renderingData->vertexFormat->GetVertexDeclaration(channelMask);
    return out.indexBuffer != nullptr || out.streamCount > 0;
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
    SharedMeshData* copy = LabeledNew<SharedMeshData>(kMemVertexData, m_BindPose.get_label());
    copy->vertexData.InitCopy(vertexData, vertexData.GetChannelMask());
    copy->m_IndexBuffer = dynamic_array<uint8_t>(m_IndexBuffer.get_label());
    copy->m_IndexBuffer.assign(m_IndexBuffer.begin(), m_IndexBuffer.end());
    copy->m_SubMeshes = dynamic_array<SubMesh>(m_SubMeshes.get_label());
    copy->m_SubMeshes.assign(m_SubMeshes.begin(), m_SubMeshes.end());
    copy->m_BindPose.assign(m_BindPose.begin(), m_BindPose.end());
    copy->m_Skin = dynamic_array<BoneInfluence>(m_Skin.get_label());
    copy->m_Skin.assign(m_Skin.begin(), m_Skin.end());
    copy->skin2Cache = dynamic_array<BoneInfluence2>(skin2Cache.get_label());
    copy->skin2Cache.assign(skin2Cache.begin(), skin2Cache.end());
    copy->skin1Cache = dynamic_array<int32_t>(skin1Cache.get_label());
    copy->skin1Cache.assign(skin1Cache.begin(), skin1Cache.end());
    return copy;
}
