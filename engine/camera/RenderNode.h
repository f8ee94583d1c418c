#pragma once
// The frame's draw records: one RenderNode per renderer and material, collected in a RenderNodeQueue
// that the render loops walk. Consecutive nodes that share their callbacks and shader pass are handed to
// the first node's draw-many callback as a NodeBatch.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/DynamicArray.h"

class ShaderPropertySheet;
class RenderNodeQueue;
struct NodeBatch;
struct ShaderChannelsRecord;

// Renderer kinds in the low 6 bits of RenderNode::rendererKind.
enum RendererKind : uint16_t
{
    kRendererKindMesh = 1,
};

typedef void (*RenderNodeDrawOneFunc)(const RenderNodeQueue& queue, uint32_t nodeIndex,
                                      const ShaderChannelsRecord& pass, int32_t subMeshIndex);
typedef void (*RenderNodeDrawManyFunc)(const RenderNodeQueue& queue, const NodeBatch& batch,
                                       const ShaderChannelsRecord& pass);
typedef void (*RenderNodeReleaseFunc)(RenderNodeQueue& queue, uint32_t nodeIndex);

struct RenderNode
{
    Matrix4x4f worldMatrix;
    uint32_t transformType = 0; // GfxTransformType bits
    ShaderPropertySheet* propertyBlock = nullptr;
    uint16_t rendererKind = 0;
    // The mesh's instance ID when the renderer draws listed sub-meshes of one combined mesh; else 0.
    uint32_t combinedMeshID = 0;
    void* nodeData = nullptr;
    RenderNodeDrawOneFunc drawOne = nullptr;
    RenderNodeDrawManyFunc drawMany = nullptr;
    RenderNodeReleaseFunc release = nullptr;

    uint32_t GetRendererKind() const { return rendererKind & 0x3F; }
};

class RenderNodeQueue
{
public:
    RenderNodeQueue() = default;
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;
    // Runs every node's release callback.
    ~RenderNodeQueue() { Clear(); }

    uint32_t Add(const RenderNode& node)
    {
        m_Nodes.push_back(node);
        return static_cast<uint32_t>(m_Nodes.size() - 1);
    }
    uint32_t size() const { return static_cast<uint32_t>(m_Nodes.size()); }
    const RenderNode& operator[](uint32_t index) const { return m_Nodes[index]; }
    RenderNode& operator[](uint32_t index) { return m_Nodes[index]; }
    void Clear()
    {
        for (uint32_t i = 0; i < size(); ++i)
        {
            if (m_Nodes[i].release != nullptr)
                m_Nodes[i].release(*this, i);
        }
        m_Nodes.clear();
    }

private:
    dynamic_array<RenderNode> m_Nodes{kMemRenderer};
};

// Hands a node's world matrix and transform type to the current device.
void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType);

struct NodeBatchEntry
{
    uint32_t nodeIndex = 0;
    int32_t subMeshIndex = 0; // never negative
};

// A run of two or more consecutive nodes with the same callbacks and pass.
struct NodeBatch
{
    const NodeBatchEntry* entries = nullptr;
    uint32_t count = 0;
    bool dynamicBatching = false;
};
