#include "engine/ui/canvas/UIBatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/objects/Object.h"

namespace UI
{
namespace
{
// A placed item with its overlap rectangle held inline, so the scan of a cell reads only the cell: the
// low corner and the high corner negated, {min x, min y, -max x, -max y}, so that one four-lane
// comparison with an item's {max x, max y, -min x, -min y} tells whether they overlap (a < b exactly
// when -a > -b, and neither holds with a NaN, as for the four comparisons one by one).
struct PlacedEntry
{
    float rect[4];
    const UIRenderItem* item;
    int32_t depth;
};

// The cells an item covers, both ends included; in 64 bits, so that the ends of the int range need no
// special case (an item at the very edge gives an empty range, not a wrap).
struct CellRange
{
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
    int64_t Count() const
    {
        if (Empty())
            return 0;
        const int64_t width = x1 - x0 + 1;
        const int64_t height = y1 - y0 + 1;
        // Either side alone past the cap is past it; the product then need not be formed.
        if (width > kMaxCellsPerItem || height > kMaxCellsPerItem)
            return kMaxCellsPerItem + 1;
        return width * height;
    }
};

// The box of cells a table indexes directly; a larger box finds its cells through a hash map.
constexpr int64_t kMaxTableCells = int64_t{1} << 18;

// The uniform grid of one depth assignment. Cells are numbered within the box the gridded items cover
// and found through a flat table over the box: table[n] is the place of cell n in the list of cells when
// that place is in use and holds n, so the table is never cleared. A box of more cells than the table
// may hold keys its cells by (x, y) in a hash map instead. Clearing keeps every cell's memory.
struct DepthGrid
{
    int64_t boxX = 0, boxY = 0, boxWidth = 0;
    bool mapped = false;
    std::vector<uint32_t> table;
    std::unordered_map<uint64_t, uint32_t> index;
    std::vector<uint64_t> keys;
    std::vector<std::vector<PlacedEntry>> cells;
    uint32_t used = 0;
    int32_t baseDepth = 0;

    // Starts the grid over the box of cells (empty when no item has a cell).
    void Start(const CellRange& box)
    {
        Clear();
        baseDepth = 0;
        mapped = false;
        boxX = box.x0;
        boxY = box.y0;
        boxWidth = 0;
        if (box.Empty())
            return;
        const int64_t width = box.x1 - box.x0 + 1;
        const int64_t height = box.y1 - box.y0 + 1;
        mapped = width > kMaxTableCells || height > kMaxTableCells || width * height > kMaxTableCells;
        if (mapped)
            return;
        boxWidth = width;
        if (table.size() < static_cast<size_t>(width * height))
            table.resize(static_cast<size_t>(width * height));
    }

    // The place of cell (x, y) of the box in cells, a new empty cell when it has none yet.
    uint32_t Cell(int32_t x, int32_t y)
    {
        if (mapped)
        {
            const uint64_t key =
                (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
            const auto [it, added] = index.try_emplace(key, used);
            if (added)
                Take(key);
            return it->second;
        }
        const uint64_t n = static_cast<uint64_t>((y - boxY) * boxWidth + (x - boxX));
        const uint32_t place = table[n];
        if (place < used && keys[place] == n)
            return place;
        table[n] = used;
        return Take(n);
    }

    void Clear()
    {
        if (mapped)
            index.clear();
        used = 0;
    }

private:
    uint32_t Take(uint64_t key)
    {
        if (used == cells.size())
        {
            cells.emplace_back();
            keys.push_back(0);
        }
        cells[used].clear();
        keys[used] = key;
        return used++;
    }
};

// The sort key of an item, (depth, material, texture, item index) in two words that compare as
// unsigned numbers: signed values are biased so that their order is kept.
struct SortKey
{
    uint64_t high = 0; // depth, material
    uint64_t low = 0;  // texture, item index

    static uint64_t Biased(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
    SortKey(int32_t depth, int32_t material, uint32_t texture, int32_t itemIndex)
        : high(Biased(depth) << 32 | Biased(material)),
          low(static_cast<uint64_t>(texture) << 32 | static_cast<uint32_t>(itemIndex))
    {
    }
    SortKey() = default;
    int32_t ItemIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(low)); }
    bool operator<(const SortKey& other) const
    {
        return high != other.high ? high < other.high : low < other.low;
    }
};
static_assert(sizeof(SortKey) == 16);

// An item's place in the grid: its cells, or none when it numbers a run of its own.
struct ItemCells
{
    CellRange range;
    bool gridded = false;
};

// What one thread's depth assignments reuse from build to build.
// The order of the keys by two stable counting passes, when the keys hold few distinct (material,
// texture) pairs: first by the pair's rank, then by depth. Keys are made in item order and the item
// index is their last field, so the result is the keys' own order. False (no order made) when the pairs
// are too many or the depths span more than the items do.
constexpr size_t kMaxCountedPairs = 32;

struct CountingScratch
{
    std::vector<uint32_t> pairRank; // per key
    std::vector<uint32_t> depth;    // per key, from the least
    std::vector<uint32_t> byPair;
    std::vector<uint32_t> order;
    std::vector<uint32_t> counts;
};

bool CountingOrder(const SortKey* keys, size_t n, CountingScratch& scratch)
{
    if (n == 0)
        return false;
    // The pair as one number that compares as the keys do: biased material, then texture.
    const auto pairOf = [](const SortKey& k) { return (k.high << 32) | (k.low >> 32); };
    uint64_t pairs[kMaxCountedPairs];
    size_t pairCount = 0;
    uint32_t leastDepth = UINT32_MAX, mostDepth = 0;
    scratch.pairRank.resize(n);
    scratch.depth.resize(n);
    // First each key's pair by its place in the order the pairs were met, then those places ranked.
    uint64_t lastPair = 0;
    uint32_t lastPlace = UINT32_MAX;
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t pair = pairOf(keys[i]);
        if (pair != lastPair || lastPlace == UINT32_MAX)
        {
            const uint64_t* found = std::find(pairs, pairs + pairCount, pair);
            if (found == pairs + pairCount)
            {
                if (pairCount == kMaxCountedPairs)
                    return false;
                pairs[pairCount++] = pair;
            }
            lastPair = pair;
            lastPlace = static_cast<uint32_t>(found - pairs);
        }
        scratch.pairRank[i] = lastPlace;
        const uint32_t depth = static_cast<uint32_t>(keys[i].high >> 32);
        scratch.depth[i] = depth;
        leastDepth = std::min(leastDepth, depth);
        mostDepth = std::max(mostDepth, depth);
    }
    if (mostDepth - leastDepth > n)
        return false;
    uint32_t byValue[kMaxCountedPairs];
    for (uint32_t k = 0; k < pairCount; ++k)
        byValue[k] = k;
    std::sort(byValue, byValue + pairCount, [&pairs](uint32_t a, uint32_t b) { return pairs[a] < pairs[b]; });
    uint32_t rankOf[kMaxCountedPairs];
    for (uint32_t k = 0; k < pairCount; ++k)
        rankOf[byValue[k]] = k;
    for (size_t i = 0; i < n; ++i)
    {
        scratch.pairRank[i] = rankOf[scratch.pairRank[i]];
        scratch.depth[i] -= leastDepth;
    }
    // By pair, keeping the item order.
    std::vector<uint32_t>& counts = scratch.counts;
    counts.assign(pairCount + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++counts[scratch.pairRank[i] + 1];
    for (size_t r = 1; r <= pairCount; ++r)
        counts[r] += counts[r - 1];
    scratch.byPair.resize(n);
    for (size_t i = 0; i < n; ++i)
        scratch.byPair[counts[scratch.pairRank[i]]++] = static_cast<uint32_t>(i);
    // Then by depth, keeping that order.
    const size_t depthCount = mostDepth - leastDepth + 1;
    counts.assign(depthCount + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++counts[scratch.depth[i] + 1];
    for (size_t d = 1; d <= depthCount; ++d)
        counts[d] += counts[d - 1];
    scratch.order.resize(n);
    for (const uint32_t i : scratch.byPair)
        scratch.order[counts[scratch.depth[i]]++] = i;
    return true;
}

struct DepthScratch
{
    DepthGrid grid;
    std::vector<SortKey> keys;
    std::vector<ItemCells> cells;
    std::vector<uint32_t> covered;
    CountingScratch counting;
};

DepthScratch& ThreadDepthScratch()
{
    thread_local DepthScratch scratch;
    return scratch;
}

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

// An item's side of the overlap test, {max x, max y, -min x, -min y}.
struct OverlapQuery
{
    float lanes[4];
    explicit OverlapQuery(const UIRenderItem& item)
        : lanes{item.overlapMax[0], item.overlapMax[1], -item.overlapMin[0], -item.overlapMin[1]}
    {
    }
    bool Overlaps(const PlacedEntry& entry) const
    {
#if defined(__SSE2__)
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(lanes), _mm_loadu_ps(entry.rect))) == 0xF;
#else
        return lanes[0] > entry.rect[0] && lanes[1] > entry.rect[1] && lanes[2] > entry.rect[2] &&
               lanes[3] > entry.rect[3];
#endif
    }
};

int32_t RequiredDepthInCell(const std::vector<PlacedEntry>& cell, const UIRenderItem& item)
{
    int32_t best = -1;
    bool separate = false;
    const OverlapQuery query(item);
    for (const PlacedEntry& entry : cell)
    {
        if (!query.Overlaps(entry))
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
    for (int64_t y = range.y0; y <= range.y1; ++y)
        for (int64_t x = range.x0; x <= range.x1; ++x)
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
    const PlacedEntry entry{{item.overlapMin[0], item.overlapMin[1], -item.overlapMax[0], -item.overlapMax[1]},
                            &item,
                            depth};
    for (const uint32_t cell : covered)
        grid.cells[cell].push_back(entry);
    return depth + grid.baseDepth;
}

// An item copied in 16-byte steps: the string copy a plain assignment of this size compiles to starts
// slowly, and the sorted copy of every item is a large part of a build.
static_assert(std::is_trivially_copyable_v<UIRenderItem>);
inline void CopyItem(UIRenderItem& to, const UIRenderItem& from)
{
    constexpr size_t kSteps = sizeof(UIRenderItem) / 16;
    auto* out = reinterpret_cast<unsigned char*>(&to);
    const auto* in = reinterpret_cast<const unsigned char*>(&from);
    for (size_t k = 0; k < kSteps; ++k)
    {
        unsigned char chunk[16];
        std::memcpy(chunk, in + k * 16, 16);
        std::memcpy(out + k * 16, chunk, 16);
    }
    constexpr size_t kRest = sizeof(UIRenderItem) - kSteps * 16;
    if constexpr (kRest > 0)
    {
        unsigned char rest[kRest];
        std::memcpy(rest, in + kSteps * 16, kRest);
        std::memcpy(out + kSteps * 16, rest, kRest);
    }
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
    const size_t n = static_cast<size_t>(std::max(count, 0));
    DepthScratch& scratch = ThreadDepthScratch();
    // Which items the grid places and the box of the cells they cover.
    scratch.cells.resize(n);
    CellRange box;
    bool anyCell = false;
    for (size_t i = 0; i < n; ++i)
    {
        const UIRenderItem& item = items[i];
        ItemCells& cells = scratch.cells[i];
        cells.gridded = item.flat && !item.nestedCanvas;
        if (!cells.gridded)
            continue;
        cells.range = CellsOf(item, cellSize);
        const int64_t covered = cells.range.Count();
        cells.gridded = covered <= kMaxCellsPerItem;
        if (!cells.gridded || covered == 0)
            continue;
        if (!anyCell)
        {
            box = cells.range;
            anyCell = true;
            continue;
        }
        box.x0 = std::min(box.x0, cells.range.x0);
        box.x1 = std::max(box.x1, cells.range.x1);
        box.y0 = std::min(box.y0, cells.range.y0);
        box.y1 = std::max(box.y1, cells.range.y1);
    }
    DepthGrid& grid = scratch.grid;
    grid.Start(anyCell ? box : CellRange());

    std::vector<SortKey>& keys = scratch.keys;
    keys.resize(n);
    if (depths != nullptr)
        depths->resize(n);
    int32_t maxDepth = 0;
    bool inRun = false;
    for (size_t i = 0; i < n; ++i)
    {
        const UIRenderItem& item = items[i];
        const ItemCells& cells = scratch.cells[i];
        int32_t depth = 0;
        if (cells.gridded)
        {
            if (inRun)
            {
                grid.Clear();
                grid.baseDepth = maxDepth + 1;
                maxDepth = grid.baseDepth;
                inRun = false;
            }
            depth = ComputeItemDepth(grid, item, cells.range, scratch.covered);
            keys[i] = SortKey(depth, item.materialID, static_cast<uint32_t>(item.mainTextureID),
                              static_cast<int32_t>(i));
            maxDepth = std::max(maxDepth, depth);
        }
        else
        {
            // A run: consecutive depths above everything before; the keys carry only index and depth.
            depth = maxDepth + 1;
            maxDepth = depth;
            inRun = true;
            keys[i] = SortKey(depth, 0, 0, static_cast<int32_t>(i));
        }
        if (depths != nullptr)
            (*depths)[i] = depth;
    }
    if (CountingOrder(keys.data(), n, scratch.counting))
    {
        for (size_t i = 0; i < n; ++i)
            CopyItem(output[i], items[keys[scratch.counting.order[i]].ItemIndex()]);
        return;
    }
    BoundedIntroSort(keys.data(), keys.data() + n, [](const SortKey& a, const SortKey& b) { return a < b; });
    for (size_t i = 0; i < n; ++i)
        CopyItem(output[i], items[keys[i].ItemIndex()]);
}
} // namespace UI
