// Batch formation: runs of one material become batches, changes of texture or clipping and the 16-bit
// vertex range start sub-batches, a nested canvas takes a batch of its own, and an element too large
// for any sub-batch is left out instead of stalling the build. The draw and vertex colours follow the
// sRGB decode in linear colour space.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/ui/canvas/UIBatchFormation.h"

using UI::UIRenderItem;

namespace
{
UIRenderItem Drawn(int32_t material, int32_t texture, uint32_t vertices)
{
    UIRenderItem item;
    item.materialID = material;
    item.mainTextureID = texture;
    item.subMesh.vertexCount = vertices;
    item.subMesh.indexCount = vertices / 4 * 6;
    item.canvasBounds.min = Vector3f(0, 0, 0);
    item.canvasBounds.max = Vector3f(10, 10, 0);
    item.visible = 1;
    return item;
}

UI::UIBatchSet Form(const std::vector<UIRenderItem>& items)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UI::UIBatchSet set;
    UI::FormBatches(items.data(), static_cast<int32_t>(items.size()), white, false, set);
    return set;
}
} // namespace

TEST(UIBatchFormation, BatchesAndSubBatchesFollowMaterialsTexturesAndTheVertexRange)
{
    UIRenderItem nested;
    nested.nestedCanvas = 1;
    nested.visible = 1;
    UIRenderItem clipped = Drawn(1, 5, 4);
    clipped.rectClipping = 1;
    UIRenderItem clippedAlike = clipped;
    clippedAlike.clipRect[0] = 5e-7f;
    UIRenderItem hidden = Drawn(1, 5, 4);
    hidden.visible = 0;
    struct Case
    {
        const char* name;
        std::vector<UIRenderItem> items;
        std::vector<uint32_t> subBatchesPerBatch;
        std::vector<uint32_t> subBatchVertices;
    };
    const Case cases[] = {
        {"65,536 vertices of one material and texture: two sub-batches, the second rebased",
         {Drawn(1, 5, 65532), Drawn(1, 5, 4)},
         {2},
         {65532, 4}},
        {"a texture change: one batch of two sub-batches", {Drawn(1, 5, 4), Drawn(1, 6, 4)}, {2}, {4, 4}},
        {"a material change: two batches", {Drawn(1, 5, 4), Drawn(2, 5, 4)}, {1, 1}, {4, 4}},
        {"a nested canvas between: a batch of its own", {Drawn(1, 5, 4), nested, Drawn(1, 5, 4)}, {1, 0, 1}, {4, 4}},
        {"clip rectangles within 1e-6 share", {clipped, clippedAlike}, {1}, {8}},
        {"an invisible item adds nothing", {Drawn(1, 5, 4), hidden, Drawn(1, 5, 8)}, {1}, {12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UI::UIBatchSet set = Form(c.items);
        std::vector<uint32_t> perBatch, vertices;
        for (const UI::UIBatch& b : set.batches)
            perBatch.push_back(b.subBatchCount);
        for (const UI::UISubBatch& s : set.subBatches)
            vertices.push_back(s.vertexCount);
        EXPECT_EQ(perBatch, c.subBatchesPerBatch);
        EXPECT_EQ(vertices, c.subBatchVertices);
        ASSERT_EQ(set.drawItems.size(), c.items.size());
    }
    const UI::UIBatchSet split = Form(cases[0].items);
    EXPECT_EQ(split.subBatches[1].baseVertex, 65532u);
    EXPECT_EQ(split.drawItems[1].vertexBase, 65532u);
    EXPECT_EQ(split.subBatches[1].firstIndexByte, 65532u / 4 * 6 * 2);
    const UI::UIBatchSet withNested = Form(cases[3].items);
    EXPECT_EQ(withNested.batches[1].kind, UI::kBatchNestedCanvas);
    EXPECT_EQ(withNested.drawItems[1].enabled, 0);
}

TEST(UIBatchFormation, AnItemBeyondTheVertexRangeIsLeftOutAndReportedOnce)
{
    objects_test::LogCapture log;
    const UI::UIBatchSet set = Form({Drawn(1, 5, 70000), Drawn(1, 5, 4), Drawn(1, 5, 70000)});
    ASSERT_EQ(set.subBatches.size(), 1u);
    EXPECT_EQ(set.subBatches[0].vertexCount, 4u);
    EXPECT_EQ(set.drawItems[0].enabled, 0);
    EXPECT_EQ(set.drawItems[1].enabled, 1);
    EXPECT_EQ(set.drawItems[2].enabled, 0);
    Form({Drawn(1, 5, 70000)});
    EXPECT_EQ(log.Count("more than 65535 vertices"), 1u);
}

TEST(UIBatchFormation, ColoursDecodeInLinearSpace)
{
    struct Case
    {
        float v, decoded;
    };
    const Case cases[] = {{0.04045f, 0.04045f / 12.92f}, {0.5f, 0.21404f}, {1.0f, 1.0f}, {2.0f, 4.5948f}};
    for (const Case& c : cases)
        EXPECT_NEAR(UI::SRGBDecode(c.v), c.decoded, 1e-4f) << c.v;

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UIRenderItem item;
    float draw[4];
    UI::ComputeDrawColor(white, item, true, draw);
    const uint8_t grey[4] = {128, 128, 128, 128};
    uint8_t out[4];
    UI::TintVertexColor(grey, draw, true, out);
    EXPECT_NEAR(out[0], 55, 1);
    EXPECT_NEAR(out[2], 55, 1);
    EXPECT_EQ(out[3], 128);
    UI::TintVertexColor(grey, draw, false, out);
    EXPECT_EQ(out[0], 128);

    // Alpha: the canvas alpha times the element's alpha and its group alpha.
    const float half[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    item.groupAlpha = 0.5f;
    UI::ComputeDrawColor(half, item, false, draw);
    EXPECT_NEAR(draw[3], 0.25f, 0.01f);
}
