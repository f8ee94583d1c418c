#pragma once
// The batch gathering of a canvas: one render item per node and sub-mesh range, a depth for every item
// from a uniform grid over the canvas (items that do not overlap, or that could share a draw, keep the
// same depth), and the sort by (depth, material, texture, item index) that lets elements with the same
// material and texture share one draw although others lie between them in hierarchy order.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ui/canvas/CanvasRenderList.h"

class Object;

namespace UI
{
struct UIRenderItem
{
    int32_t materialID = 0;
    int32_t mainTextureID = 0;
    int32_t alphaTextureID = 0;
    float textureSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SharedMeshData* meshData = nullptr;
    SubMesh subMesh;
    int32_t itemIndex = 0;
    Matrix4x4f transform{Matrix4x4f::kIdentity};
    float overlapMin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float overlapMax[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CanvasBounds canvasBounds;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float groupAlpha = 1.0f;
    float clipRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t alphaOnly = 0;
    uint8_t rectClipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;
    uint8_t visible = 0;
};

// The most grid cells one item may cover. An item that would cover more (a full-screen element over a
// tiny bucket) is numbered as a run of its own above everything before it, like an element that is not
// flat, instead of being placed in millions of cells.
constexpr int64_t kMaxCellsPerItem = 4096;

// Whether the new item may be drawn in one batch with the placed one. Inline: batch formation asks it of
// every item.
inline bool CanShareBatch(const UIRenderItem& placed, const UIRenderItem& item)
{
    constexpr float kClipTolerance = 1e-6f;
    if (&placed == &item)
        return true;
    if (!item.flat || item.nestedCanvas)
        return false;
    if (placed.materialID != item.materialID)
        return false;
    if (placed.rectClipping != item.rectClipping || placed.mainTextureID != item.mainTextureID ||
        placed.alphaOnly != item.alphaOnly)
        return false;
    if (!placed.rectClipping)
        return true;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(placed.clipRect[i] - item.clipRect[i]) <= kClipTolerance))
            return false;
    return true;
}

// Fills the item for range k of the node; answers the item's visibility. A visible item holds its own
// counted reference to the node's mesh data; a rectangle that is not finite is invisible.
bool FillRenderItem(UIRenderItem& item, const CanvasRenderNode& node, int32_t k, bool check2D,
                    Object* (*resolveMaterial)(int32_t instanceID));

// The visible items of the nodes, in node and range order, renumbered 0, 1, 2 ...; counts and bounds
// of the visible ones.
struct GatherResult
{
    std::vector<UIRenderItem> items;
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    CanvasBounds bounds;
};
GatherResult GatherItems(const CanvasRenderNode* nodes, int32_t nodeCount, bool check2D,
                         Object* (*resolveMaterial)(int32_t instanceID));
// Drops the mesh data references the gathered items hold.
void ReleaseItems(std::vector<UIRenderItem>& items);

// max(minimum cell size, trunc(bucket size x the larger side of the bounds)), saturating.
int32_t ComputeCellSize(const CanvasBounds& bounds, float bucketSize, int32_t minimumCellSize);

// Gives every item a depth and writes the items into output in key order (the item index of a key is
// the item's position in items); depths[i] is the depth of items[i]. The grid, keys and cell ranges are
// the calling thread's, kept from one call to the next.
void AssignDepthsAndSort(const UIRenderItem* items, int32_t count, UIRenderItem* output, int32_t cellSize,
                         std::vector<int32_t>* depths = nullptr);

// The float-to-int conversion of the batch build: not a number gives 0, values past the int range the
// nearest end.
int32_t SaturatingFloorToInt(float value);
int32_t SaturatingCeilToInt(float value);
} // namespace UI
