// Depth and order of the batch gathering: items that overlap an item they cannot share a draw with go
// one depth up, items that do not overlap (touching edges included) keep theirs, elements that are not
// flat number a run of their own, and rectangles that are not numbers or too large for the grid stay
// safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/ui/canvas/UIBatchBuilder.h"

using UI::UIRenderItem;

namespace
{
UIRenderItem Item(int32_t material, int32_t texture, float x0, float y0, float x1, float y1)
{
    UIRenderItem item;
    item.materialID = material;
    item.mainTextureID = texture;
    item.canvasBounds.min = Vector3f(x0, y0, 0.0f);
    item.canvasBounds.max = Vector3f(x1, y1, 0.0f);
    const float overlapMin[4] = {x0, y0, -x1, -y1};
    const float overlapMax[4] = {x1, y1, -x0, -y0};
    std::copy(overlapMin, overlapMin + 4, item.overlapMin);
    std::copy(overlapMax, overlapMax + 4, item.overlapMax);
    item.flat = 1;
    item.visible = 1;
    return item;
}

struct SortedItems
{
    std::vector<int32_t> depths;
    std::vector<int32_t> order; // item indices in sorted order
};

SortedItems Sort(std::vector<UIRenderItem> items, int32_t cellSize)
{
    for (size_t i = 0; i < items.size(); ++i)
        items[i].itemIndex = static_cast<int32_t>(i);
    std::vector<UIRenderItem> out(items.size());
    SortedItems s;
    UI::AssignDepthsAndSort(items.data(), static_cast<int32_t>(items.size()), out.data(), cellSize, &s.depths);
    for (const UIRenderItem& item : out)
        s.order.push_back(item.itemIndex);
    return s;
}
} // namespace

TEST(UIBatchBuilder, DepthsFollowOverlapsAndTheSortGroupsSharedMaterials)
{
    struct Case
    {
        const char* name;
        std::vector<UIRenderItem> items;
        std::vector<int32_t> depths;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {"A, B over A, C apart: A and C share a draw",
         {Item(1, 5, 0, 0, 100, 100), Item(2, 7, 50, 50, 150, 150), Item(1, 5, 200, 0, 300, 100)},
         {0, 1, 0},
         {0, 2, 1}},
        {"touching edges do not overlap",
         {Item(1, 5, 0, 0, 100, 100), Item(2, 5, 100, 0, 200, 100)},
         {0, 0},
         {0, 1}},
        {"overlapping items that can share keep their depth",
         {Item(1, 5, 0, 0, 100, 100), Item(1, 5, 50, 0, 150, 100)},
         {0, 0},
         {0, 1}},
        {"a different texture cannot share",
         {Item(1, 5, 0, 0, 100, 100), Item(1, 6, 50, 0, 150, 100), Item(1, 5, 60, 0, 70, 10)},
         {0, 1, 2},
         {0, 1, 2}},
        {"an item over several cells, some new, goes above the highest it overlaps",
         {Item(1, 5, 0, 0, 50, 50), Item(2, 5, 10, 10, 40, 40), Item(3, 5, 210, 0, 260, 50),
          Item(4, 5, 0, 0, 300, 50)},
         {0, 1, 0, 2},
         {0, 2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SortedItems s = Sort(c.items, 100);
        EXPECT_EQ(s.depths, c.depths);
        EXPECT_EQ(s.order, c.order);

        // Again with an item far away: the box of cells is then too large for the table, and the grid
        // finds its cells by key; the far item overlaps nothing and changes no other item's place.
        std::vector<UIRenderItem> spread = c.items;
        spread.push_back(Item(9, 9, 1e7f, 1e7f, 1e7f + 10, 1e7f + 10));
        const int32_t far = static_cast<int32_t>(c.items.size());
        SortedItems m = Sort(spread, 100);
        EXPECT_EQ(m.depths.back(), 0);
        m.depths.pop_back();
        m.order.erase(std::find(m.order.begin(), m.order.end(), far));
        EXPECT_EQ(m.depths, c.depths);
        EXPECT_EQ(m.order, c.order);
    }
}

TEST(UIBatchBuilder, ElementsThatAreNotFlatNumberARunAndTheGridStartsAnew)
{
    auto notFlat = [](UIRenderItem item)
    {
        item.flat = 0;
        return item;
    };
    auto nested = [](UIRenderItem item)
    {
        item.nestedCanvas = 1;
        return item;
    };
    struct Case
    {
        const char* name;
        std::vector<UIRenderItem> items;
        std::vector<int32_t> depths;
    };
    const Case cases[] = {
        // 0, 1 in the grid; the run takes 2 and 3; the grid starts again at base 4.
        {"grid, run, grid again",
         {Item(1, 5, 0, 0, 100, 100), Item(2, 5, 0, 0, 100, 100), notFlat(Item(3, 5, 500, 500, 600, 600)),
          nested(Item(3, 5, 500, 500, 600, 600)), Item(1, 5, 0, 0, 100, 100)},
         {0, 1, 2, 3, 4}},
        // No item covers a cell: the grid's box is empty.
        {"only a run", {notFlat(Item(1, 5, 0, 0, 100, 100)), nested(Item(1, 5, 0, 0, 100, 100))}, {1, 2}},
        {"an empty rectangle and a run",
         {Item(1, 5, 100, 100, 100, 100), notFlat(Item(1, 5, 0, 0, 100, 100))},
         {0, 1}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sort(c.items, 100).depths, c.depths);
    }
}

// Rectangles that are not numbers, infinite or far larger than the grid: no cell walk past the cap, and
// every item still gets a depth and a place in the order.
TEST(UIBatchBuilder, HugeAndNonFiniteRectanglesStaySafe)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<UIRenderItem> items = {Item(1, 5, 0, 0, 100, 100), Item(1, 5, nan, nan, nan, nan),
                                       Item(1, 5, -inf, -inf, inf, inf), Item(1, 5, -3e38f, -3e38f, 3e38f, 3e38f),
                                       Item(1, 5, 0, 0, 1e6f, 1e6f), Item(1, 5, -inf, -inf, -inf, -inf),
                                       Item(2, 5, 10, 10, 20, 20)};
    const SortedItems s = Sort(items, 1);
    ASSERT_EQ(s.order.size(), items.size());
    std::vector<int32_t> seen = s.order;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // The last item comes after everything it might be covered by.
    EXPECT_GT(s.depths[6], s.depths[0]);
    EXPECT_GT(s.depths[6], s.depths[4]);

    EXPECT_EQ(UI::SaturatingFloorToInt(nan), 0);
    EXPECT_EQ(UI::SaturatingFloorToInt(inf), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(UI::SaturatingCeilToInt(-inf), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(UI::SaturatingFloorToInt(-2.5f), -3);
}

TEST(UIBatchBuilder, CellSizeIsTheBucketShareOfTheLargerSide)
{
    UI::CanvasBounds bounds;
    bounds.min = Vector3f(0, 0, 0);
    bounds.max = Vector3f(1024, 768, 0);
    EXPECT_EQ(UI::ComputeCellSize(bounds, 0.1f, 1), 102);
    EXPECT_EQ(UI::ComputeCellSize(bounds, 0.1f, 120), 120);
    bounds.max = Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 0);
    EXPECT_EQ(UI::ComputeCellSize(bounds, 0.1f, 7), 7);
}

namespace
{
Object* g_LiveMaterial = reinterpret_cast<Object*>(0x10);
Object* ResolveOnlySeven(int32_t id)
{
    return id == 7 ? g_LiveMaterial : nullptr;
}
} // namespace

// Which gathered items are visible, and the counts and bounds of the visible ones.
TEST(UIBatchBuilder, GatheringKeepsOnlyVisibleItems)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    UI::CanvasRenderNode base;
    base.meshData = data;
    base.rangeCount = 1;
    base.materials[0] = 7;
    base.ranges[0].vertexCount = 4;
    base.ranges[0].indexCount = 6;
    base.canvasBounds.min = Vector3f(0, 0, 0);
    base.canvasBounds.max = Vector3f(10, 10, 0);
    const float overlapMin[4] = {0, 0, -10, -10};
    const float overlapMax[4] = {10, 10, 0, 0};
    std::copy(overlapMin, overlapMin + 4, base.overlapMin);
    std::copy(overlapMax, overlapMax + 4, base.overlapMax);

    struct Case
    {
        const char* name;
        void (*change)(UI::CanvasRenderNode&);
        bool visible;
    };
    const Case cases[] = {
        {"as it is", [](UI::CanvasRenderNode&) {}, true},
        {"no ranges", [](UI::CanvasRenderNode& n) { n.rangeCount = 0; }, false},
        {"alpha 0", [](UI::CanvasRenderNode& n) { n.color[3] = 0.0f; }, false},
        {"group alpha 0", [](UI::CanvasRenderNode& n) { n.groupAlpha = 0.0f; }, false},
        {"culled", [](UI::CanvasRenderNode& n) { n.cull = 1; }, false},
        {"no indices", [](UI::CanvasRenderNode& n) { n.ranges[0].indexCount = 0; }, false},
        {"material gone", [](UI::CanvasRenderNode& n) { n.materials[0] = 8; }, false},
        {"zero width", [](UI::CanvasRenderNode& n) { n.overlapMax[0] = 0.0f; }, false},
        {"not a number", [](UI::CanvasRenderNode& n) { n.canvasBounds.max.x = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"nested canvas", [](UI::CanvasRenderNode& n) { n.nestedCanvas = 1; n.meshData = nullptr; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::CanvasRenderNode node = base;
        c.change(node);
        UI::GatherResult result = UI::GatherItems(&node, 1, true, &ResolveOnlySeven);
        EXPECT_EQ(result.items.size(), c.visible ? 1u : 0u);
        if (c.visible && !node.nestedCanvas)
        {
            EXPECT_EQ(result.vertexTotal, 4);
            EXPECT_EQ(result.indexTotal, 6);
            EXPECT_EQ(result.bounds.max.x, 10.0f);
        }
        UI::ReleaseItems(result.items);
    }
    base.meshData = nullptr;
    data->Release(kMemVertexData);
    DestroyObject(mesh);
}

// The sort's order is (depth, material, texture as an unsigned number, item index) whether the items
// hold a few material and texture pairs or many, with runs of elements that are not flat among them.
TEST(UIBatchBuilder, TheSortOrderIsTheSameForFewAndManyMaterialPairs)
{
    struct Case
    {
        const char* name;
        int32_t materials;
        int32_t textures;
    };
    const Case cases[] = {{"two pairs", 1, 1}, {"nine pairs", 3, 2}, {"forty pairs", 8, 4}, {"120 pairs", 12, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UIRenderItem> items;
        uint32_t random = 12345u;
        const auto next = [&random](uint32_t below)
        {
            random = random * 1103515245u + 12345u;
            return (random >> 8) % below;
        };
        for (int i = 0; i < 300; ++i)
        {
            const float x = static_cast<float>(next(400));
            const float y = static_cast<float>(next(400));
            // Negative materials and textures past the signed range order as the keys do.
            const int32_t material = static_cast<int32_t>(next(static_cast<uint32_t>(c.materials))) - 2;
            const int32_t texture = next(2) == 0 ? static_cast<int32_t>(next(static_cast<uint32_t>(c.textures)))
                                                 : std::numeric_limits<int32_t>::min() + 3;
            UIRenderItem item = Item(material, texture, x, y, x + 30.0f, y + 30.0f);
            if (i % 97 == 50)
                item.flat = 0;
            items.push_back(item);
        }
        const SortedItems s = Sort(items, 50);
        std::vector<int32_t> expected(items.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<int32_t>(i);
        const auto keyOf = [&](int32_t i)
        {
            const UIRenderItem& item = items[static_cast<size_t>(i)];
            const bool run = item.flat == 0;
            return std::make_tuple(s.depths[static_cast<size_t>(i)], run ? 0 : item.materialID,
                                   run ? 0u : static_cast<uint32_t>(item.mainTextureID), i);
        };
        std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return keyOf(a) < keyOf(b); });
        EXPECT_EQ(s.order, expected);
        EXPECT_GT(*std::max_element(s.depths.begin(), s.depths.end()), 1) << "overlaps give depths";
    }
}
