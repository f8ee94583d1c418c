/*
 * Turns a mesh, or a bare vertex count, into draw calls on the graphics device. Drawing a mesh
 * takes two steps, fetching its buffers and picking the range of one sub-mesh; both then go to one
 * helper that skips empty ranges, and the render node callback ends in the same helper. The
 * dynamic buffer path instead copies vertices and indices into a chunk and draws that. Procedural
 * draws carry no geometry and are first checked against the device's capabilities.
 */
#include "engine/meshes/MeshDraw.h"

#include <cstring>

#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"

// DrawMeshSubset asks this anew for each draw, because the answer follows the shader stages active
// at that moment and decides which range the mesh hands out.
bool ShouldEmulateStrips()
{
    GfxDevice& device = GetGfxDevice();
    return device.IsShaderActive(kShaderStageGeometry) || device.IsShaderActive(kShaderStageCompute);
}

namespace
{
// The index count matters only with an index buffer: a range of 24 vertices and 0 indices is
// skipped when there is one and drawn when there is none.
bool DrawRangeOf(const MeshBuffers& buffers, const DrawRange& range, const ShaderChannelsRecord& channels)
{
    // An empty range (a strip or quad sub-mesh too short for its triangle copy) draws nothing.
    if (range.vertexCount == 0 || (buffers.indexBuffer != nullptr && range.indexCount == 0))
        return false;
    GetGfxDevice().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                               buffers.declaration, channels);
    return true;
}
} // namespace

bool DrawMeshSubset(const MeshBuffers& buffers, const Mesh& mesh, const ShaderChannelsRecord& channels,
                    uint32_t subMesh)
{
    // Clamping to the last sub-mesh needs at least one, so this test must come before the range is
    // asked for.
    if (mesh.GetSubMeshCount() == 0)
        return false;
    const DrawRange range = mesh.GetSubMeshDrawRange(subMesh, ShouldEmulateStrips());
    return DrawRangeOf(buffers, range, channels);
}

bool DrawMesh(const ShaderChannelsRecord& channels, Mesh& mesh, uint32_t subMesh, Mesh* additional)
{
    MeshBuffers buffers;
    const bool fetched = mesh.GetMeshBuffers(buffers, channels.channelMask, additional);
    // Without an index buffer nothing is drawn from here and the result of the fetch is returned,
    // so true alone does not prove a draw.
    if (buffers.indexBuffer == nullptr)
        return fetched;
    return DrawMeshSubset(buffers, mesh, channels, subMesh);
}

bool DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // A count of 1 passes on every device; 2 or more is refused where instancing is missing.
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        ReportLogEntry("Can't do instanced Graphics.DrawProcedural", __LINE__, kLogModeError);
        return false;
    }
    GetGfxDevice().DrawNullGeometry(topology, vertexCount, instanceCount);
    return true;
}

bool DrawProceduralIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The counts lie in a GPU buffer and cannot be inspected here, so instancing is required even
    // if the buffer should ask for a single instance.
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        ReportLogEntry("Can't do indirect Graphics.DrawProcedural", __LINE__, kLogModeError);
        return false;
    }
    if (!arguments.IsValid())
    {
        ReportLogEntry("Graphics.DrawProcedural with invalid buffer", __LINE__, kLogModeError);
        return false;
    }
    GetGfxDevice().DrawNullGeometryIndirect(topology, arguments, offset);
    return true;
}

void DrawMeshWithMatrix(const ShaderChannelsRecord& channels, Mesh& mesh, const Matrix4x4f& matrix,
                        int32_t subMesh, uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Kept by value, since the next call replaces the device's world matrix.
    const Matrix4x4f remembered = device.GetWorldMatrix();
    SetupObjectMatrix(matrix, transformType);
    if (subMesh < 0)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMesh(channels, mesh, i);
    }
    else
        DrawMesh(channels, mesh, static_cast<uint32_t>(subMesh));
    device.SetWorldMatrix(remembered);
}

bool DrawMeshThroughDynamicVBO(const ShaderChannelsRecord& channels, Mesh& mesh,
                               const StaticVertexFormat& format, bool forceDynamicVBO)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t renderer = device.GetRenderer();
    // This route draws sub-mesh 0 alone, while the copy below takes the whole index buffer.
    if (!forceDynamicVBO && renderer != 0 && renderer != 18)
        return DrawMesh(channels, mesh, 0);
    const MeshVertexFormat* vertexFormat = format.GetFormat();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const SharedMeshData& data = mesh.GetSharedData();
    if (vertexFormat == nullptr || vbo == nullptr || data.vertexData.m_Data == nullptr)
        return false;
    const uint32_t stride = data.vertexData.GetStride(0);
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t indexCount = data.GetIndexCount();
    // The mesh's block must have the format's one-stream layout.
    if (std::memcmp(data.vertexData.m_Channels, vertexFormat->GetLayout().channels,
                    sizeof(data.vertexData.m_Channels)) != 0)
        return false;
    DynamicVBOChunk chunk;
    if (!vbo->GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return false;
    // Sizes come from the mesh itself: 4 vertices of stride 20 need 80 bytes, and 6 indices of 16
    // bits need 12.
    if (chunk.vertices != nullptr)
        std::memcpy(chunk.vertices, data.vertexData.m_Data, static_cast<size_t>(stride) * vertexCount);
    if (chunk.indices != nullptr)
        std::memcpy(chunk.indices, data.GetIndexBytes(), static_cast<size_t>(indexCount) * 2);
    // Writing ends here; the chunk is released with its used counts before the draw reads it.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    DynamicVBODrawParams params;
    params.stride = stride;
    vbo->DrawChunk(chunk, params, channels, format.GetMask(),
                   vertexFormat->GetVertexDeclaration(format.GetMask()), nullptr, 0);
    return true;
}

void DrawRenderNodeSubMesh(const RenderNodeQueue& queue, uint32_t nodeIndex,
                           const ShaderChannelsRecord& channels, int32_t subMesh)
{
    const RenderNode& node = queue[nodeIndex];
    const auto* data = static_cast<const MeshRenderData*>(node.nodeData);
    if (data == nullptr)
        return;
    MeshBuffers buffers;
    DrawRange range;
    // A negative sub-mesh means the first one here, not all of them as in DrawMeshWithMatrix.
    if (!GetMeshBuffersAndDrawRange(*data, channels.channelMask,
                                    static_cast<uint32_t>(subMesh < 0 ? 0 : subMesh), buffers, range))
        return;
    // Applied after the early returns, so a node without data or buffers leaves the device's
    // shader properties alone.
    if (node.propertyBlock != nullptr)
        GetGfxDevice().SetShaderPropertiesCopied(*node.propertyBlock);
    DrawRangeOf(buffers, range, channels);
}

void ReleaseRenderNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue[nodeIndex];
    if (auto* data = static_cast<MeshRenderData*>(node.nodeData))
        data->Release();
}
