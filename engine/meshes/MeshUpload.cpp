// The mesh's GPU side: upload of vertex streams and indices into device buffers, the device-format pass, the
// buffers and ranges of a draw, and the release of the device data.
#include <cstring>

#include "engine/core/memory/LabeledNew.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshStrips.h"

namespace
{
// Appends the triangle-list copies of the strip and quad sub-meshes to `indices` and records where each
// starts; a sub-mesh too short for a triangle gets an empty copy.
void AppendTriangleCopies(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices,
                          size_t storedCount)
{
    // On entry the first `storedCount` entries are the stored indices. Copies are only added
    // behind them, so the ranges of all sub-meshes stay valid in the grown buffer.
    for (SubMesh& sub : subMeshes)
    {
        if (sub.topology != kPrimitiveTriangleStrip && sub.topology != kPrimitiveQuads)
            continue;
        // Taken before anything is added, so the copy starts at the current end: with 100 indices
        // present, at byte 200. The count stays 0 on every path that adds nothing.
        sub.triangleFirstByte = static_cast<uint32_t>(indices.size() * 2);
        sub.triangleIndexCount = 0;
        const size_t first = sub.firstByte / 2;
        const size_t n = sub.indexCount;
        // Comparing with the remainder avoids a sum that could overflow, and the first test keeps
        // the subtraction from going below zero.
        if (first > storedCount || n > storedCount - first)
            continue;
        if (sub.topology == kPrimitiveTriangleStrip && n > 2)
        {
            const int32_t triangles = CountStripTriangles(indices.data() + first, static_cast<int32_t>(n));
            const size_t at = indices.size();
            indices.resize_uninitialized(at + 3 * static_cast<size_t>(triangles));
            // The data pointer is fetched again for both arguments because the resize may have
            // moved the storage. Source and target share one array but don't overlap, as the copy
            // lies behind all earlier entries.
            ConvertStripToTriangles(indices.data() + first, static_cast<int32_t>(n), indices.data() + at);
            sub.triangleIndexCount = static_cast<uint32_t>(3 * triangles);
        }
        else if (sub.topology == kPrimitiveQuads && n > 3)
        {
            const size_t at = indices.size();
            // The division drops an incomplete last quad: 10 indices make 2 quads and 12 entries,
            // and the two left over are ignored. The loop below stops at the same point.
            indices.resize_uninitialized(at + n / 4 * 6);
            uint16_t* out = indices.data() + at;
            const uint16_t* q = indices.data() + first;
            for (size_t i = 0; i + 3 < n; i += 4, out += 6)
            {
                // Splits the quad along the diagonal from its first to its third corner and keeps
                // the winding: 0 1 2 3 becomes (0,1,2) and (0,2,3).
                const uint16_t t[6] = {q[i], q[i + 1], q[i + 2], q[i], q[i + 2], q[i + 3]};
                std::memcpy(out, t, sizeof(t));
            }
            sub.triangleIndexCount = static_cast<uint32_t>(n / 4 * 6);
        }
    }
}
} // namespace

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->IsSoleHolder())
        return;
    SharedMeshRenderingData* copy = LabeledNew<SharedMeshRenderingData>(kMemVertexData);
    copy->indexBuffer = m_RenderingData->indexBuffer;
    std::memcpy(copy->streams, m_RenderingData->streams, sizeof(copy->streams));
    copy->vertexFormat = m_RenderingData->vertexFormat;
    // The old record is released only after its fields are copied, since the release may end its
    // life.
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
}

// Brings the device buffers up to date with the shared data, but only the side whose dirty flag is
// set, then clears both flags. The vertex side needs the CPU data to be present: streams without
// it lose their buffer.
void Mesh::CreateMesh()
{
    GfxDevice& device = GetGfxDevice();
    const int32_t usage = (m_MeshFlags & kMeshDynamic) != 0 ? 1 : 0;
    const int32_t mode = (m_MeshFlags & kMeshSecondBufferMode) != 0 ? 1 : 0;
    // The device holds the shared data until it has consumed the flag-1 uploads below.
    m_SharedData->AddRef();
    SharedMeshData& shared = *m_SharedData;
    // Must come before the reference below is taken, because it may replace the record that the
    // mesh points to.
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const char* name = GetName();
    if ((m_MeshFlags & kMeshVertexDataDirty) != 0)
    {
        const VertexData& vertices = shared.vertexData;
        const uint32_t count = vertices.GetVertexCount();
        for (int32_t s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = vertices.m_Streams[s];
            if (stream.channelMask == 0 || count < 1 || vertices.m_Data == nullptr)
            {
                rendering.ReleaseVertexBuffer(s);
                continue;
            }
            if (rendering.streams[s].buffer == nullptr)
                rendering.streams[s].buffer = device.CreateVertexBuffer();
            if (rendering.streams[s].buffer == nullptr)
                continue;
            // Sends just this stream's part of the vertex block. The final 1 marks an upload that
            // the device may still read after the call, which is why the shared data is held.
            device.UpdateBuffer(rendering.streams[s].buffer, usage, mode,
                                static_cast<size_t>(stream.stride) * count, vertices.m_Data + stream.offset,
                                1);
            device.SetBufferName(rendering.streams[s].buffer, name);
            rendering.streams[s].stride = stream.stride;
            // Each stream has a buffer of its own, so it starts at 0 there whatever its offset in
            // the CPU block.
            rendering.streams[s].offset = 0;
        }
        rendering.vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertices.m_Channels);
    }
    if ((m_MeshFlags & kMeshIndexDataDirty) != 0)
    {
        const size_t indexCount = shared.GetIndexCount();
        if (indexCount < 1)
            rendering.ReleaseIndexBuffer();
        else
        {
            rendering.CreateIndexBuffer();
            bool copies = false;
            for (const SubMesh& sub : shared.m_SubMeshes)
                copies = copies || sub.topology == kPrimitiveQuads || sub.topology == kPrimitiveTriangleStrip;
            if (copies)
            {
                // The upload is built in a scratch array, stored indices first, so the shared
                // index buffer keeps its size and the draw can choose either form from one device
                // buffer.
                dynamic_array<uint16_t> temporary(kMemTempAlloc);
                temporary.resize_uninitialized(indexCount);
                std::memcpy(temporary.data(), shared.m_IndexBuffer.data(), indexCount * 2);
                // The copies' ranges follow from the indices alone: written into the shared record in place.
                AppendTriangleCopies(shared.m_SubMeshes, temporary, indexCount);
                // Passes 0 where the direct upload below passes 1: the scratch array ends with
                // this block and no reference keeps it alive.
                if (rendering.indexBuffer != nullptr)
                    device.UpdateBuffer(rendering.indexBuffer, usage, mode, temporary.size() * 2,
                                        temporary.data(), 0);
            }
            else if (rendering.indexBuffer != nullptr)
                device.UpdateBuffer(rendering.indexBuffer, usage, mode, indexCount * 2,
                                    shared.m_IndexBuffer.data(), 1);
            if (rendering.indexBuffer != nullptr)
                device.SetBufferName(rendering.indexBuffer, name);
        }
    }
    // Pairs with the AddRef at the top, so it has to follow the last upload from the shared data.
    device.ReleaseSharedMeshData(&shared);
    m_MeshFlags &= static_cast<uint8_t>(~(kMeshVertexDataDirty | kMeshIndexDataDirty));
    ClearSkinCache();
}

void Mesh::ConvertToDeviceFormats()
{
    const VertexData& data = m_SharedData->vertexData;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool skinned = !m_SharedData->m_Skin.empty();
    ChannelFormat formats[kShaderChannelCount];
    data.GetChannelFormats(formats);
    // Collects the channels whose format changes. If it stays 0, the vertices are not touched at
    // all.
    uint32_t recreate = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        ChannelFormat& f = formats[channel];
        if (f.dimension == 0 || f.format == kChannelFormatFloat)
            continue;
        bool toFloat = (f.format == kChannelFormatByte && !caps.hasSNorm8VertexChannels) ||
                       (f.format == kChannelFormatFloat16 && !caps.hasFloat16VertexChannels);
        // CPU skinning reads position, normal and tangent as floats.
        if (skinned && (channel == kShaderChannelVertex || channel == kShaderChannelNormal ||
                        channel == kShaderChannelTangent))
            toFloat = true;
        if (!toFloat)
            continue;
        f.format = kChannelFormatFloat;
        // A float normal has three components whatever the packed form had, which matches the
        // 12-byte normal that the fast skinning layout expects.
        if (channel == kShaderChannelNormal)
            f.dimension = 3;
        recreate |= ChannelBit(channel);
    }
    if (recreate == 0)
        return;
    ResizeVertices(GetVertexCount(), GetAvailableChannels(), recreate, formats, GetStreamsLayoutForResize());
}

// The order matters: conversion can rebuild the vertices, so it precedes the upload, and the CPU
// arrays are freed only after that. Without a device the method returns early and keeps them, even
// for a mesh just marked unreadable.
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    if (!IsGfxDevice())
        return;
    ConvertToDeviceFormats();
    if ((m_MeshFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0)
        CreateMesh();
    // A skinned mesh keeps its arrays, because CPU skinning reads the source vertices for every
    // deformation.
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
        // Freed data must belong to this mesh alone; other holders of the record still need
        // theirs.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->vertexData.DeallocateData();
        if (!m_KeepIndices)
            m_SharedData->m_IndexBuffer.destroy();
    }
}

bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t requestedMask, Mesh* additional, bool append)
{
    // A mesh that is neither readable nor keeps its vertices is left alone, since its CPU data may
    // be gone and CreateMesh would then release its vertex buffers.
    if ((m_IsReadable || m_KeepVertices) && (m_MeshFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0)
        CreateMesh();
    if (additional != nullptr && (additional->m_IsReadable || additional->m_KeepVertices) &&
        (additional->m_MeshFlags & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0)
        additional->CreateMesh();
    MeshRenderData data;
    // The records are read only after the uploads, which may have replaced the rendering record.
    data.sharedMesh = m_SharedData;
    data.renderingData = m_RenderingData;
    if (additional != nullptr)
    {
        data.additionalSharedMesh = additional->m_SharedData;
        data.additionalRenderingData = additional->m_RenderingData;
    }
    return ::GetMeshBuffers(data, requestedMask, out, append, false);
}

DrawRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool emulateStrips) const
{
    // A null result gives a default draw range, so callers needn't test for it.
    const SubMesh* sub = m_SharedData->GetSubMeshClamped(subMesh);
    return sub != nullptr ? ::GetSubMeshDrawRange(*sub, emulateStrips) : DrawRange();
}

void Mesh::ReleaseGPUData()
{
    if (m_RenderingData == nullptr)
        return;
    UnshareRenderingData();
    if (IsGfxDevice())
        m_RenderingData->ReleaseBuffers();
    DeleteSkinBuffers();
    // Marks both sides dirty so that a later upload fills new buffers.
    m_MeshFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
}

// Creates the skin buffer for one, two or four bones on first use and then returns the same one
// until the skin cache is dropped. Null means no skin, no device, no index buffer or a failed
// creation.
VertexBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    if (m_SharedData->m_Skin.empty() || !IsGfxDevice())
        return nullptr;
    // First the upload of what is dirty, which drops the skin forms and their buffers.
    MeshBuffers buffers;
    GetMeshBuffers(buffers, GetAvailableChannels());
    const void* skin = GetSkinInfluence(bonesPerVertex);
    if (skin == nullptr || buffers.indexBuffer == nullptr)
        return nullptr;
    // Slot 0 is for four bones, slot 1 for two and slot 2 for one. The record size below must
    // follow the same choice: 100 single-bone entries take 400 bytes.
    const int form = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    if (m_SkinBuffers[form] == nullptr)
    {
        const size_t record = bonesPerVertex == 4   ? sizeof(BoneInfluence)
                              : bonesPerVertex == 2 ? sizeof(BoneInfluence2)
                                                    : sizeof(int32_t);
        GfxDevice& device = GetGfxDevice();
        m_SkinBuffers[form] = device.CreateVertexBuffer();
        if (m_SkinBuffers[form] != nullptr)
            device.UpdateBuffer(m_SkinBuffers[form], 0, 0, record * m_SharedData->m_Skin.size(), skin, 0);
    }
    return m_SkinBuffers[form];
}

void Mesh::DeleteSkinBuffers()
{
    // Iterates by reference so that clearing the pointer empties the slot itself. That happens
    // without a device too, so no stale pointer can be returned later.
    for (VertexBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr && IsGfxDevice())
            GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}
