#pragma once
// Drawing a run of mesh renderer nodes with as few device draws as possible: nodes that draw listed
// sub-meshes of one combined mesh become one multi-range DrawBuffers call, runs of small meshes are
// merged into one dynamic batch transformed to world space on the CPU, and every other node is drawn
// alone through its own draw-one callback.
#include <cstdint>

#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/SharedMeshData.h"

class GfxDevice;

// Limits of one merged draw.
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxVertexChannelPairs = 900;
constexpr uint32_t kDynamicBatchMaxVertices = 65535;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kCombinedMeshMaxIndices = 0xC000;

struct NodeMeshData
{
    SharedMeshData* mesh = nullptr;
    uint32_t combinedMeshID = 0;
    int32_t rendererInstanceID = 0;
    SharedMeshData* additionalMesh = nullptr;
};

// The mesh data of a node: from its MeshRenderData for a mesh renderer node (kind 1); only the first
// pointer of the node data for kinds 9 and above; nothing for the others.
NodeMeshData GetNodeMeshData(const RenderNodeQueue& queue, uint32_t nodeIndex);

// The draw-many callback of mesh renderer nodes: draws every entry of the batch in order.
void DrawMeshNodeBatch(const RenderNodeQueue& queue, const NodeBatch& batch, const ShaderChannelsRecord& pass);

// One DrawBuffers call with one range per entry, all drawn from the first node's combined mesh.
void DrawCombinedMeshRanges(GfxDevice& device, const RenderNode& firstNode, const SharedMeshData& mesh,
                            const MeshBuffers& buffers, const NodeBatchEntry* entries, uint32_t count,
                            const ShaderChannelsRecord& pass);

// Whether a mesh's sub-mesh of vertexCount vertices may join a dynamic batch for the channel mask.
bool CanDynamicBatchMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount);

// The pass's channel mask with every channel between its lowest and highest colour or texture-coordinate
// channel added (the batch must agree on those too).
uint32_t GetBatchChannelMask(uint32_t passChannelMask);

// The indices a sub-mesh adds to a merged draw: a strip costs one more as the first of a run, three more
// after it (the joining degenerate triangles).
uint32_t GetSubMeshIndexCost(const SubMesh& subMesh, bool firstOfRun);

// Writes sprite vertices in the layout the pass reads (position, [normal,] colour, texture coordinate
// [, tangent]) and their indices offset by baseVertex; both cursors advance.
void WriteSpriteVertices(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelMask,
                         const Matrix4x4f& matrix, const float* sourceVertices, uint32_t vertexCount,
                         const uint16_t* sourceIndices, uint32_t indexCount, uint32_t color, uint32_t baseVertex);
