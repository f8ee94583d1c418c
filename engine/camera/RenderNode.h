#pragma once
// The frame's draw records: one RenderNode per visible renderer, collected in a RenderNodeQueue that
// the render loops walk. A node starts with a copy of its renderer's BaseRendererData, followed by the
// per-node fields (layer, LOD fade, materials, probe data, the renderer). Consecutive nodes that share
// their callbacks and shader pass are handed to the first node's draw-many callback as a NodeBatch.
#include <cstdint>

#include "engine/camera/BaseRenderer.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/shaders/RenderNodeMaterial.h"

class ShaderPropertySheet;
struct ShaderKeywordSet;
class SharedLightmapSettingsData;
struct BuiltinShaderParamValues;
struct Vector4f;
class RenderNodeQueue;
class PageAllocator;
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

// The light-probe interpolation of a node.
struct LightProbeWeights
{
    float weights[4] = {0, 0, 0, 0};
    float hull = 0.0f;
    int32_t tetIndex = -1;
};

// The hooks the materials code fills (engine/shaders/RenderNodeMaterial.h).
RenderNodeMaterialHooks& GetRenderNodeMaterialHooks();

struct RenderNode
{
    // A copy of the renderer's record (its property-sheet pointer holds one reference).
    BaseRendererData rendererData{};
    int32_t reserved0 = 0;
    int32_t layer = 0;
    int32_t materialCount = 0;
    int32_t meshValue = 0;
    // The combined mesh's instance ID when the renderer draws listed sub-meshes of one combined mesh;
    // else 0.
    uint32_t combinedMeshID = 0;
    float lodFade = 0.0f;
    int32_t reserved1 = 0;
    uint32_t propertyHash = 0;
    uint32_t propertyLayoutHash = 0;
    uint16_t lightProbeProxyVolumeIndex = 0xFFFF;
    // Compared by the forward loop's orders; a canvas batch writes its batch's sort index.
    uint16_t sortIndex = 0;
    uint16_t reflectionProbeIndex = 0xFFFF;
    uint16_t reflectionProbeImportance = 0;
    AABB reflectionBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    LightProbeWeights lightProbeWeights;
    RenderNodeMaterial* materials = nullptr;
    int32_t* subMeshIndices = nullptr;

    // The device-facing copies the draw callbacks read.
    Matrix4x4f worldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    uint32_t transformType = 0; // GfxTransformType bits
    ShaderPropertySheet* propertyBlock = nullptr;
    uint16_t rendererKind = 0;
    void* nodeData = nullptr; // the renderer type's draw data
    RenderNodeDrawOneFunc drawOne = nullptr;
    RenderNodeDrawOneFunc drawMotionVectors = nullptr;
    RenderNodeDrawManyFunc drawMany = nullptr;
    RenderNodeReleaseFunc release = nullptr;
    int32_t nodeFlags = 0; // bit 0: the draw batcher may batch the node with its neighbours
    int32_t instanceID = 0;
    BaseRenderer* renderer = nullptr;

    uint32_t GetRendererKind() const { return rendererKind & 0x3F; }
    // Clears both probe usages, sets the proxy-volume index, the sort index and the explicit
    // reflection-probe index and importance to 0xFFFF (the sprite fill uses it; the forward orders
    // read the sort index).
    void DisableProbes();
};

// Pages of at least 32,768 bytes that node data is carved from; one per job range, so no locking. The pages
// come from the page allocator of the queue that owns the block, which releases them all together: a block
// frees no page itself.
class RenderNodePageBlock
{
public:
    static constexpr size_t kMinimumPageSize = 32768;
    // Without a page allocator (a block of its own, in tests) the pages come from a private allocator.
    explicit RenderNodePageBlock(PageAllocator* pages = nullptr);
    RenderNodePageBlock(const RenderNodePageBlock&) = delete;
    RenderNodePageBlock& operator=(const RenderNodePageBlock&) = delete;
    ~RenderNodePageBlock();

    // size bytes aligned to 8, starting a new page of max(size, 32,768) bytes when the current one
    // lacks room.
    void* Allocate(size_t size);
    // Forgets every allocation; keeps the first page when it is the only one and of the minimum size, for
    // reuse. The other pages stay with the allocator until it releases its pages.
    void Reset();
    // Forgets every page (after the allocator released them).
    void ForgetPages();
    size_t GetPageCount() const { return m_Pages.size(); }
    size_t GetCurrentCapacity() const { return m_Capacity; }
    PageAllocator* GetPageAllocator() const { return m_PageAllocator; }

private:
    dynamic_array<void*> m_Pages{kMemRenderer};
    char* m_Current = nullptr;
    size_t m_Used = 0;
    size_t m_Capacity = 0;
    PageAllocator* m_PageAllocator = nullptr;
    PageAllocator* m_OwnPageAllocator = nullptr;
};

class RenderNodeQueue
{
public:
    // Takes the node array and page blocks an earlier queue left behind, so that a frame's queue grows
    // only when it needs more room than the frames before it.
    RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;
    // Runs every node's release callback and drops the nodes' references, then leaves the storage for
    // the next queue.
    ~RenderNodeQueue();

    uint32_t Add(const RenderNode& node)
    {
        m_Nodes.push_back(node);
        return static_cast<uint32_t>(m_Nodes.size() - 1);
    }
    uint32_t size() const { return static_cast<uint32_t>(m_Nodes.size()); }
    const RenderNode& operator[](uint32_t index) const { return m_Nodes[index]; }
    RenderNode& operator[](uint32_t index) { return m_Nodes[index]; }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    void Resize(uint32_t count) { m_Nodes.resize_initialized(count); }
    // For each node in order: its release callback, then its property-sheet and material references.
    void Clear();

    // Page blocks owned by the queue for the nodes' material lists (one per build range).
    RenderNodePageBlock& AddPageBlock();
    // The node array's capacity (kept across Clear and across queues).
    size_t GetCapacity() const { return m_Nodes.capacity(); }
    // The "RenderNodeQueue" page allocator the page blocks draw from (null before the first block).
    const PageAllocator* GetPageAllocator() const { return m_PageAllocator; }
    int32_t m_ValidNodeCount = 0;
    int32_t m_ExtraNodeCount = 0;

private:
    dynamic_array<RenderNode> m_Nodes{kMemRenderer};
    dynamic_array<RenderNodePageBlock*> m_PageBlocks{kMemRenderer};
    // Page blocks of earlier frames, ready for AddPageBlock.
    dynamic_array<RenderNodePageBlock*> m_SpareBlocks{kMemRenderer};
    // The pages of this queue's blocks (with the blocks, taken over from an earlier queue when one left
    // them).
    PageAllocator* m_PageAllocator = nullptr;
};

// Hands a node's world matrix and transform type to the current device.
void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType);

// A node's lightmap keywords and built-in lightmap textures, from the lightmap snapshot and the node's
// baked (static) and realtime (dynamic) lightmap indices: 0xFFFE and 0xFFFF mean no baked lightmap,
// 0xFFFF (-1) no realtime one. An index past the snapshot's slots (or without a snapshot) binds no texture.
void SetupNodeLightmaps(const SharedLightmapSettingsData* lightmaps, uint16_t staticIndex, uint16_t dynamicIndex,
                        ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
// The decode vectors of the baked and realtime lightmaps, as "torvo_Lightmap_HDR" and
// "torvo_DynamicLightmap_HDR" of the sheet.
void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPropertySheet& sheet);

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
