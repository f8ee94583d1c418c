#pragma once
// The render list of a canvas: one node per canvas renderer below it (two for a renderer with a pop
// instruction), written by the renderers and read by the batch build, and the handles that link the
// renderers to their nodes.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/meshes/SharedMeshData.h"

namespace UI
{
// The flag word of a canvas's render list: what must be done again at the next batch update.
enum CanvasRenderListFlags : uint16_t
{
    kBatchesDirty = 2,
    kRenderListDirty = 4,
    kCanvasDirty = kBatchesDirty | kRenderListDirty,
};

// The change state of a node since the last build.
enum CanvasNodeChangeState : uint8_t
{
    kNodeClean = 0,
    kNodeChanged = 2,
    kNodeColorChanged = 4,
};

constexpr int32_t kMaxNodeRanges = 8;

// A box as minimum and maximum corners; empty is minimum +infinity, maximum -infinity.
struct CanvasBounds
{
    Vector3f min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity()};
    Vector3f max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity()};

    void Encapsulate(const Vector3f& p)
    {
        min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    void Encapsulate(const CanvasBounds& b)
    {
        min = Vector3f(std::min(min.x, b.min.x), std::min(min.y, b.min.y), std::min(min.z, b.min.z));
        max = Vector3f(std::max(max.x, b.max.x), std::max(max.y, b.max.y), std::max(max.z, b.max.z));
    }
};

struct CanvasRenderNode
{
    int32_t materials[kMaxNodeRanges] = {};
    SubMesh ranges[kMaxNodeRanges];
    int32_t rangeCount = 0;
    int32_t mainTextureID = 0;
    int32_t alphaTextureID = 0;
    float textureSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SharedMeshData* meshData = nullptr;
    int32_t ownIndex = 0;
    Matrix4x4f transform{Matrix4x4f::kIdentity};
    CanvasBounds localBounds;
    CanvasBounds canvasBounds;
    // (min.x, min.y, -max.x, -max.y) and (max.x, max.y, -min.x, -min.y): one 4-lane rectangle test.
    float overlapMin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float overlapMax[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float groupAlpha = 1.0f;
    float clipRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t changeState = kNodeClean;
    uint8_t alphaOnly = 0;
    uint8_t rectClipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;

    // Drops the node's counted reference to mesh data.
    void ReleaseMeshData();
};

class CanvasRenderList;

// The link from a renderer to its node; unlinked is (null, -1, -1, -1).
struct CanvasNodeHandle
{
    CanvasRenderList* renderList = nullptr;
    int32_t nodeIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsLinked() const { return renderList != nullptr; }
    void Reset() { *this = CanvasNodeHandle(); }
    CanvasRenderNode* GetNode() const;
};

class CanvasRenderList
{
public:
    CanvasRenderList() = default;
    ~CanvasRenderList() { Free(); }
    CanvasRenderList(const CanvasRenderList&) = delete;
    CanvasRenderList& operator=(const CanvasRenderList&) = delete;

    // Links the handle to a new node at the end; both dirty flags are set.
    void AddNode(CanvasNodeHandle& handle);
    // Unlinks the handle and drops its node's mesh data; the node stays until the next gathering.
    void RemoveNode(CanvasNodeHandle& handle);
    // Unlinks every handle, drops every node's mesh data and empties both lists; the flags stay.
    void Clear();
    // Clear, then the storage of both lists is freed.
    void Free();

    // Appends the placeholder node of a nested canvas (no handle links to it).
    void AddPlaceholderNode(const CanvasRenderNode& node) { m_Nodes.push_back(node); }

    const dynamic_array<CanvasNodeHandle*>& GetHandles() const { return m_Handles; }
    dynamic_array<CanvasRenderNode>& GetNodes() { return m_Nodes; }
    const dynamic_array<CanvasRenderNode>& GetNodes() const { return m_Nodes; }
    size_t GetHandleCount() const { return m_Handles.size(); }

    Matrix4x4f worldToRoot{Matrix4x4f::kIdentity};
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    uint16_t flags = kCanvasDirty;

private:
    void UnlinkAll();

    dynamic_array<CanvasNodeHandle*> m_Handles = dynamic_array<CanvasNodeHandle*>(kMemRenderer);
    dynamic_array<CanvasRenderNode> m_Nodes = dynamic_array<CanvasRenderNode>(kMemRenderer);
};
} // namespace UI
