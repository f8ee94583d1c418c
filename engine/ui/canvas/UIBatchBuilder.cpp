#include "engine/ui/canvas/UIBatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/objects/Object.h"

namespace UI
{
namespace
{
constexpr float kClipTolerance = 1e-6f;

// A placed item with its overlap rectangle held inline, so the scan of a cell reads only the cell.
struct PlacedEntry
{
    float overlapMin[2];
    float overlapMax[2];
    const UIRenderItem* item;
    int32_t depth;
};

// The uniform grid of one depth assignment: cells keyed by (x, y) in a hash map to their place in a
// list of cells. Clearing keeps the cells' memory for the next run.
struct DepthGrid
{
    std::unordered_map<uint64_t, uint32_t> index;
    std::vector<std::vector<PlacedEntry>> cells;
    uint32_t used = 0;
    int32_t baseDepth = 0;

    // The place of cell (x, y) in cells, a new empty cell when it has none yet.
    uint32_t Cell(int32_t x, int32_t y)
    {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
        const auto [it, added] = index.try_emplace(key, used);
        if (added)
        {
            if (used == cells.size())
                cells.emplace_back();
            cells[used].clear();
            ++used;
        }
        return it->second;
    }

    void Clear()
    {
        index.clear();
        used = 0;
    }
};

int32_t SaturatingConvert(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool Overlaps(const UIRenderItem& item, const PlacedEntry& entry)
{
    return item.overlapMax[0] > entry.overlapMin[0] && item.overlapMax[1] > entry.overlapMin[1] &&
           item.overlapMin[0] < entry.overlapMax[0] && item.overlapMin[1] < entry.overlapMax[1];
}

int32_t RequiredDepthInCell(const std::vector<PlacedEntry>& cell, const UIRenderItem& item)
{
    int32_t best = -1;
    bool separate = false;
    for (const PlacedEntry& entry : cell)
    {
        if (!Overlaps(item, entry))
            continue;
        if (entry.depth > best)
        {
            best = entry.depth;
            separate = !CanShareBatch(*entry.item, item);
        }
        else if (entry.depth == best && !CanShareBatch(*entry.item, item))
            separate = true;
    }
    if (best < 0)
        return 0;
    return best + (separate ? 1 : 0);
}

// The cells an item covers, both ends included; in 64 bits, so that the ends of the int range need no
// special case (an item at the very edge gives an empty range, not a wrap).
struct CellRange
{
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    int64_t Count() const
    {
        if (x1 < x0 || y1 < y0)
            return 0;
        const int64_t width = x1 - x0 + 1;
        const int64_t height = y1 - y0 + 1;
        // Either side alone past the cap is past it; the product then need not be formed.
        if (width > kMaxCellsPerItem || height > kMaxCellsPerItem)
            return kMaxCellsPerItem + 1;
        return width * height;
    }
};

CellRange CellsOf(const UIRenderItem& item, int32_t cellSize)
{
    const float cell = static_cast<float>(std::max(cellSize, 1));
    const CanvasBounds& b = item.canvasBounds;
    CellRange r;
    r.x0 = SaturatingFloorToInt(b.min.x / cell);
    r.x1 = static_cast<int64_t>(SaturatingCeilToInt(b.max.x / cell)) - 1;
    r.y0 = SaturatingFloorToInt(b.min.y / cell);
    r.y1 = static_cast<int64_t>(SaturatingCeilToInt(b.max.y / cell)) - 1;
    return r;
}

// Every cell of a range of at most kMaxCellsPerItem cells; its coordinates lie in the int range.
template <class Visit> void ForEachCell(const CellRange& range, Visit visit)
{
    if (range.Count() == 0)
        return;
    for (int64_t x = range.x0; x <= range.x1; ++x)
        for (int64_t y = range.y0; y <= range.y1; ++y)
            visit(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// covered is scratch for the item's cells, so that each is looked up once.
int32_t ComputeItemDepth(DepthGrid& grid, const UIRenderItem& item, const CellRange& range,
                         std::vector<uint32_t>& covered)
{
    int32_t depth = 0;
    covered.clear();
    ForEachCell(range,
                [&](int32_t x, int32_t y)
                {
                    const uint32_t cell = grid.Cell(x, y);
                    depth = std::max(depth, RequiredDepthInCell(grid.cells[cell], item));
                    covered.push_back(cell);
                });
    const PlacedEntry entry{{item.overlapMin[0], item.overlapMin[1]}, {item.overlapMax[0], item.overlapMax[1]}, &item,
                            depth};
    for (const uint32_t cell : covered)
        grid.cells[cell].push_back(entry);
    return depth + grid.baseDepth;
}

bool Finite(const CanvasBounds& b)
{
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}
} // namespace

int32_t SaturatingFloorToInt(float value)
{
    return SaturatingConvert(std::floor(static_cast<double>(value)));
}

int32_t SaturatingCeilToInt(float value)
{
    return SaturatingConvert(std::ceil(static_cast<double>(value)));
}

bool CanShareBatch(const UIRenderItem& placed, const UIRenderItem& item)
{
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

bool FillRenderItem(UIRenderItem& item, const CanvasRenderNode& node, int32_t k, bool check2D,
                    Object* (*resolveMaterial)(int32_t instanceID))
{
    const bool inRange = k < node.rangeCount && k < kMaxNodeRanges;
    item.materialID = inRange ? node.materials[k] : 0;
    item.mainTextureID = node.mainTextureID;
    item.alphaTextureID = node.alphaTextureID;
    std::copy(node.textureSize, node.textureSize + 4, item.textureSize);
    item.meshData = nullptr;
    item.subMesh = inRange ? node.ranges[k] : SubMesh();
    item.transform = node.transform;
    std::copy(node.overlapMin, node.overlapMin + 4, item.overlapMin);
    std::copy(node.overlapMax, node.overlapMax + 4, item.overlapMax);
    item.canvasBounds = node.canvasBounds;
    std::copy(node.color, node.color + 4, item.color);
    item.groupAlpha = node.groupAlpha;
    std::copy(node.clipRect, node.clipRect + 4, item.clipRect);
    item.alphaOnly = node.alphaOnly;
    item.rectClipping = node.rectClipping;
    item.nestedCanvas = node.nestedCanvas;
    item.flat = node.flat;
    item.cull = node.cull;
    if (node.nestedCanvas)
    {
        item.visible = 1;
        return true;
    }
    bool visible = true;
    if (check2D)
        visible = item.overlapMin[0] < item.overlapMax[0] && item.overlapMin[1] < item.overlapMax[1];
    visible = visible && Finite(item.canvasBounds);
    visible = visible && node.meshData != nullptr && item.subMesh.vertexCount != 0 && item.subMesh.indexCount != 0 &&
              !item.cull && item.groupAlpha > 0.0f && item.color[3] > 0.0f;
    visible = visible && item.materialID != 0 && resolveMaterial != nullptr &&
              resolveMaterial(item.materialID) != nullptr;
    if (visible)
    {
        node.meshData->AddRef();
        item.meshData = node.meshData;
    }
    item.visible = visible ? 1 : 0;
    return visible;
}

GatherResult GatherItems(const CanvasRenderNode* nodes, int32_t nodeCount, bool check2D,
                         Object* (*resolveMaterial)(int32_t instanceID))
{
    GatherResult result;
    result.items.reserve(static_cast<size_t>(std::max(nodeCount, 0)));
    for (int32_t n = 0; n < nodeCount; ++n)
    {
        const CanvasRenderNode& node = nodes[n];
        for (int32_t k = 0; k == 0 || k < std::min(node.rangeCount, kMaxNodeRanges); ++k)
        {
            UIRenderItem item;
            if (!FillRenderItem(item, node, k, check2D, resolveMaterial))
                continue;
            item.itemIndex = static_cast<int32_t>(result.items.size());
            result.vertexTotal += static_cast<int32_t>(item.subMesh.vertexCount);
            result.indexTotal += static_cast<int32_t>(item.subMesh.indexCount);
            result.bounds.Encapsulate(item.canvasBounds);
            result.items.push_back(item);
        }
    }
    return result;
}

void ReleaseItems(std::vector<UIRenderItem>& items)
{
    for (UIRenderItem& item : items)
        if (item.meshData != nullptr)
        {
            item.meshData->Release(kMemVertexData);
            item.meshData = nullptr;
        }
}

int32_t ComputeCellSize(const CanvasBounds& bounds, float bucketSize, int32_t minimumCellSize)
{
    const float width = bounds.max.x - bounds.min.x;
    const float height = bounds.max.y - bounds.min.y;
    const float side = width >= height ? width : height;
    const double scaled = std::trunc(static_cast<double>(bucketSize) * static_cast<double>(side));
    return std::max(minimumCellSize, SaturatingConvert(scaled));
}

void AssignDepthsAndSort(const UIRenderItem* items, int32_t count, UIRenderItem* output, int32_t cellSize,
                         std::vector<int32_t>* depths)
{
    std::vector<UISortKey> keys(static_cast<size_t>(std::max(count, 0)));
    DepthGrid grid;
    std::vector<uint32_t> covered;
    int32_t maxDepth = 0;
    bool inRun = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const UIRenderItem& item = items[i];
        UISortKey& key = keys[static_cast<size_t>(i)];
        key.itemIndex = i;
        bool gridded = item.flat && !item.nestedCanvas;
        CellRange range{};
        if (gridded)
        {
            range = CellsOf(item, cellSize);
            gridded = range.Count() <= kMaxCellsPerItem;
        }
        if (gridded)
        {
            if (inRun)
            {
                grid.Clear();
                grid.baseDepth = maxDepth + 1;
                maxDepth = grid.baseDepth;
                inRun = false;
            }
            key.depth = ComputeItemDepth(grid, item, range, covered);
            key.materialID = item.materialID;
            key.textureID = static_cast<uint32_t>(item.mainTextureID);
            std::copy(item.textureSize, item.textureSize + 4, key.textureSize);
            maxDepth = std::max(maxDepth, key.depth);
        }
        else
        {
            // A run: consecutive depths above everything before; the keys carry only index and depth.
            key.depth = maxDepth + 1;
            maxDepth = key.depth;
            inRun = true;
        }
    }
    if (depths != nullptr)
    {
        depths->resize(keys.size());
        for (const UISortKey& key : keys)
            (*depths)[static_cast<size_t>(key.itemIndex)] = key.depth;
    }
    BoundedIntroSort(keys.data(), keys.data() + keys.size(),
                     [](const UISortKey& a, const UISortKey& b)
                     {
                         if (a.depth != b.depth)
                             return a.depth < b.depth;
                         if (a.materialID != b.materialID)
                             return a.materialID < b.materialID;
                         if (a.textureID != b.textureID)
                             return a.textureID < b.textureID;
                         return a.itemIndex < b.itemIndex;
                     });
    for (int32_t i = 0; i < count; ++i)
        output[i] = items[keys[static_cast<size_t>(i)].itemIndex];
}
} // namespace UI
