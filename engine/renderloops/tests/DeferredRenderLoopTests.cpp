// The deferred loop's rules that need no device: the G-buffer order (total, so any input order and any
// worker count give one draw order) and the stencil reference of a G-buffer draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/renderloops/DeferredRenderLoop.h"

namespace
{
struct SortedObject
{
    uint32_t sortingKey = 0;
    int16_t queue = 2000;
    uint16_t lightmap = 0xFFFF;
    uint32_t combinedMesh = 0;
    int32_t material = 1;
    uint32_t meshKey = 0;
    float distance = 0.0f;
};

// The objects' order after the sort, as the indices they had in `objects`.
std::vector<int32_t> SortedOrder(const std::vector<SortedObject>& objects, const std::vector<int32_t>& input)
{
    RenderNodeQueue nodes;
    dynamic_array<RenderObjectEntry> entries{kMemTempAlloc};
    for (int32_t i : input)
    {
        const SortedObject& o = objects[(size_t)i];
        RenderNode node;
        node.rendererData.m_SortingKey = o.sortingKey;
        node.rendererData.m_LightmapIndex = o.lightmap;
        node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
        node.combinedMeshID = o.combinedMesh;
        RenderObjectEntry entry;
        entry.nodeIndex = nodes.Add(node);
        entry.queue = o.queue;
        entry.materialInstanceID = o.material;
        entry.meshSortKey = o.meshKey;
        entry.sortDistance = o.distance;
        // The sort's last key is the object's place in its input; the mesh key's low bits carry the
        // object's number here so that the result can be read back.
        entry.subMeshIndex = static_cast<uint16_t>(i);
        entries.push_back(entry);
    }
    SortDeferredObjects(entries, nodes, false);
    std::vector<int32_t> order;
    for (const RenderObjectEntry& entry : entries)
        order.push_back(entry.subMeshIndex);
    return order;
}
} // namespace

// Each key in its turn decides: sorting key, queue, lightmaps, static batch (descending), material, mesh key
// (descending), distance (descending, nearer first).
TEST(DeferredRenderLoop, TheGBufferOrderTakesItsKeysInTurn)
{
    struct Case
    {
        const char* what;
        SortedObject first, second; // `first` must come first whatever the input order
    };
    SortedObject base;
    auto with = [&](auto change)
    {
        SortedObject o = base;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"sorting key",
         with(
             [](SortedObject& o)
             {
                 o.sortingKey = 1;
                 o.queue = 3000;
             }),
         with([](SortedObject& o) { o.sortingKey = 2; })},
        {"queue",
         with(
             [](SortedObject& o)
             {
                 o.queue = 1000;
                 o.material = 9;
             }),
         with([](SortedObject& o) { o.queue = 2000; })},
        {"lightmap",
         with(
             [](SortedObject& o)
             {
                 o.lightmap = 3;
                 o.material = 9;
             }),
         with([](SortedObject& o) { o.lightmap = 4; })},
        {"static batch, larger first",
         with(
             [](SortedObject& o)
             {
                 o.combinedMesh = 7;
                 o.material = 9;
             }),
         with([](SortedObject& o) { o.combinedMesh = 2; })},
        {"material",
         with(
             [](SortedObject& o)
             {
                 o.material = 1;
                 o.meshKey = 0;
             }),
         with(
             [](SortedObject& o)
             {
                 o.material = 2;
                 o.meshKey = 5;
             })},
        {"mesh key, larger first",
         with(
             [](SortedObject& o)
             {
                 o.meshKey = 9;
                 o.distance = -5;
             }),
         with(
             [](SortedObject& o)
             {
                 o.meshKey = 1;
                 o.distance = 0;
             })},
        {"distance, nearer first", with([](SortedObject& o) { o.distance = -1.0f; }),
         with([](SortedObject& o) { o.distance = -4.0f; })},
    };
    for (const Case& c : cases)
    {
        const std::vector<SortedObject> objects = {c.first, c.second};
        EXPECT_EQ(SortedOrder(objects, {0, 1}), (std::vector<int32_t>{0, 1})) << c.what;
        EXPECT_EQ(SortedOrder(objects, {1, 0}), (std::vector<int32_t>{0, 1})) << c.what;
    }
}

// Objects equal in every key keep their input order, so a shuffled list of many equal and unequal objects
// sorts the same way every time.
TEST(DeferredRenderLoop, EqualObjectsKeepTheirInputOrder)
{
    std::vector<SortedObject> objects(300);
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i].material = 1 + (int32_t)(i % 3);
    std::vector<int32_t> input(objects.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (int32_t)i;
    const std::vector<int32_t> order = SortedOrder(objects, input);
    for (size_t i = 1; i < order.size(); ++i)
    {
        const SortedObject& a = objects[(size_t)order[i - 1]];
        const SortedObject& b = objects[(size_t)order[i]];
        ASSERT_TRUE(a.material < b.material || (a.material == b.material && order[i - 1] < order[i])) << i;
    }
    std::mt19937 random(7);
    std::vector<int32_t> shuffled = input;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // The input places decide among equals: the same materials in the same groups.
    const std::vector<int32_t> again = SortedOrder(objects, shuffled);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(objects[(size_t)again[i]].material, objects[(size_t)order[i]].material) << i;
}

TEST(DeferredRenderLoop, GBufferStencilReferences)
{
    struct Case
    {
        bool notLightmapped, insideShadows;
        uint32_t layers, expected;
    };
    const Case cases[] = {
        {false, true, 0, 128}, {true, true, 0, 192}, {false, false, 0, 160},
        {true, false, 0, 224}, {true, true, 5, 197}, {false, true, 0x1F, 143},
    };
    for (const Case& c : cases)
    {
        const uint32_t reference = GBufferStencilReference(c.notLightmapped, c.insideShadows, c.layers);
        EXPECT_EQ(c.expected, reference) << c.notLightmapped << c.insideShadows << " layers " << c.layers;
        EXPECT_EQ(0u, reference & kDeferredStencilReserved) << "bit 4 is kept for the light volumes";
    }
}

// The first four excluded layers by layer number get bits 3, 2, 1 and 0; a light's bits are those of the
// layers its mask leaves out that have one.
TEST(DeferredRenderLoop, LightLayerStencilBits)
{
    LightLayerStencilTable table;
    const uint32_t excluded = (1u << 3) | (1u << 5) | (1u << 7) | (1u << 9) | (1u << 11);
    AssignLightLayerStencilBits(table, excluded);
    EXPECT_EQ(5, table.excludedCount);
    EXPECT_EQ(excluded, table.excludedLayers);
    const int32_t expected[32] = {-1, -1, -1, 3,  -1, 2,  -1, 1,  -1, 0,  -1, -1, -1, -1, -1, -1,
                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (int32_t layer = 0; layer < 32; ++layer)
        EXPECT_EQ(expected[layer], table.bitOfLayer[layer]) << "layer " << layer;
    struct Case
    {
        const char* what;
        uint32_t mask, bits;
    };
    const Case cases[] = {
        {"every layer", 0xFFFFFFFFu, 0},
        {"without layer 5", ~(1u << 5), 1u << 2},
        {"without layers 3 and 9", ~((1u << 3) | (1u << 9)), (1u << 3) | 1u},
        {"without layer 11 (no bit of its own)", ~(1u << 11), 0},
        {"without layer 4 (excluded by no light)", ~(1u << 4), 0},
        {"no layer at all", 0, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, GetLightLayerStencilBits(c.mask, table)) << c.what;
    AssignLightLayerStencilBits(table, 0);
    EXPECT_EQ(0, table.excludedCount);
    EXPECT_EQ(0u, GetLightLayerStencilBits(~(1u << 5), table));
}
