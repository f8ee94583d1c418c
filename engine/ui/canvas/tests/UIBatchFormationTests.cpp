// Batch formation: runs of one material become batches, changes of texture or clipping and the 16-bit
// vertex range start sub-batches, a nested canvas takes a batch of its own, and an element too large
// for any sub-batch is left out instead of stalling the build. The draw and vertex colours follow the
// sRGB decode in linear colour space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/memory/LabeledNew.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/ui/canvas/UIBatchFormation.h"

using UI::UIRenderItem;

namespace
{
// Builds a visible item made of quads, with six indices for each four vertices, so 65532 vertices
// carry 98298 indices. The integer division drops a remainder, so callers pass vertex counts that
// are multiples of four.
UIRenderItem Drawn(int32_t material, int32_t texture, uint32_t vertices)
{
    UIRenderItem item;
    item.materialID = material;
    item.mainTextureID = texture;
    item.subMesh.vertexCount = vertices;
    item.subMesh.indexCount = vertices / 4 * 6;
    // Items from this helper cover the same 10 by 10 area, so no expected batch here depends on
    // elements lying apart.
    item.canvasBounds.min = Vector3f(0, 0, 0);
    item.canvasBounds.max = Vector3f(10, 10, 0);
    item.visible = 1;
    return item;
}

// Forms the batches under a white canvas colour and returns the set by value. Each call starts
// from an empty set, so no case sees the batches of the one before.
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
    // The nested canvas item gets no material, texture or vertices: the flag alone has to give it
    // a batch.
    UIRenderItem nested;
    nested.nestedCanvas = 1;
    nested.visible = 1;
    UIRenderItem clipped = Drawn(1, 5, 4);
    clipped.rectClipping = 1;
    UIRenderItem clippedAlike = clipped;
    // The left edge differs by 5e-7, which is under the 1e-6 tolerance, so both items must land in
    // one sub-batch of 4 + 4 = 8 vertices.
    clippedAlike.clipRect[0] = 5e-7f;
    UIRenderItem hidden = Drawn(1, 5, 4);
    hidden.visible = 0;
    struct Case
    {
        const char* name;
        std::vector<UIRenderItem> items;
        // One entry per batch, so the length of this list checks the number of batches as well; a
        // nested canvas counts as 0.
        std::vector<uint32_t> subBatchesPerBatch;
        std::vector<uint32_t> subBatchVertices;
    };
    // The first case adds up to 65532 + 4 = 65536 vertices, one more than the 65535 a sub-batch
    // may hold, so the second item has to open a new one. Cases 0 and 3 are used again by position
    // below the loop, so new cases belong at the end.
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
        // There is one draw item for each input item, hidden and nested ones included, so an index
        // into the items is also an index into the draw items.
        ASSERT_EQ(set.drawItems.size(), c.items.size());
    }
    const UI::UIBatchSet split = Form(cases[0].items);
    // The second sub-batch starts after the 65532 vertices of the first, and its draw item carries
    // the same base so that its 16-bit indices can start again from 0.
    EXPECT_EQ(split.subBatches[1].baseVertex, 65532u);
    EXPECT_EQ(split.drawItems[1].vertexBase, 65532u);
    // The offset is in bytes: 65532 / 4 quads times 6 indices times 2 bytes gives 196596.
    EXPECT_EQ(split.subBatches[1].firstIndexByte, 65532u / 4 * 6 * 2);
    const UI::UIBatchSet withNested = Form(cases[3].items);
    EXPECT_EQ(withNested.batches[1].kind, UI::kBatchNestedCanvas);
    // The nested canvas draws itself, so its entry stays in the list but is switched off and
    // contributes no geometry.
    EXPECT_EQ(withNested.drawItems[1].enabled, 0);
}

TEST(UIBatchFormation, AnItemBeyondTheVertexRangeIsLeftOutAndReportedOnce)
{
    // The capture has to exist before the first build, or the single message would be missed.
    objects_test::LogCapture log;
    // The oversized items stand on both sides of a normal one, which shows that the build carries
    // on after leaving one out and that the small item still gets its sub-batch.
    const UI::UIBatchSet set = Form({Drawn(1, 5, 70000), Drawn(1, 5, 4), Drawn(1, 5, 70000)});
    ASSERT_EQ(set.subBatches.size(), 1u);
    EXPECT_EQ(set.subBatches[0].vertexCount, 4u);
    EXPECT_EQ(set.drawItems[0].enabled, 0);
    EXPECT_EQ(set.drawItems[1].enabled, 1);
    EXPECT_EQ(set.drawItems[2].enabled, 0);
    // A third oversized item in a second build must stay silent: reporting once holds across
    // builds, not within one set.
    Form({Drawn(1, 5, 70000)});
    EXPECT_EQ(log.Count("more than 65535 vertices"), 1u);
}

TEST(UIBatchFormation, ColoursDecodeInLinearSpace)
{
    struct Case
    {
        float v, decoded;
    };
    // The values probe the parts of the curve: 0.04045 is the end of the straight segment, 0.5
    // lies on the sRGB power curve, and 2.0 lies above the range, where a plain power of 2.2
    // applies (2^2.2 = 4.5948, while the sRGB formula would give about 4.95).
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
    // 128 / 255 is about 0.502, which decodes to about 0.216, and 0.216 * 255 is about 55. Alpha
    // is not a colour and keeps its 128.
    EXPECT_NEAR(out[0], 55, 1);
    EXPECT_NEAR(out[2], 55, 1);
    EXPECT_EQ(out[3], 128);
    UI::TintVertexColor(grey, draw, false, out);
    EXPECT_EQ(out[0], 128);

    // Alpha: the canvas alpha times the element's alpha and its group alpha.
    const float half[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    item.groupAlpha = 0.5f;
    UI::ComputeDrawColor(half, item, false, draw);
    // 0.5 from the canvas times 0.5 from the group, with the element's own alpha at its default of
    // 1, gives 0.25.
    EXPECT_NEAR(draw[3], 0.25f, 0.01f);
}

// ---- geometry writing ----

namespace
{
// A mesh of quads: positions (x, y, 0) for the given points, indices 0 1 2 2 3 0 per quad, and colour
// bytes when colours are given.
SharedMeshData* MakeQuadMesh(const std::vector<Vector3f>& points, const std::vector<ColorRGBA32>* colors)
{
    // The caller owns the returned mesh and gives it back with Release under the same memory
    // label, after the last Write that reads it.
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData);
    // The mask decides which channels exist at all. Without colours the mesh has no colour
    // channel, which is how a test reaches the default vertex colour.
    uint32_t mask = ChannelBit(kShaderChannelVertex);
    if (colors != nullptr)
        mask |= ChannelBit(kShaderChannelColor);
    const uint32_t count = static_cast<uint32_t>(points.size());
    EXPECT_TRUE(mesh->vertexData.Resize(count, mask, 0, kSingleStreamMasks, kDefaultChannelFormats));
    VertexData& data = mesh->vertexData;
    for (uint32_t v = 0; v < count; ++v)
    {
        // Channels may be interleaved in one stream, so vertices are addressed by the channel's
        // stride and not by the size of the value.
        std::memcpy(data.GetChannelPointer(kShaderChannelVertex) + v * data.GetChannelStride(kShaderChannelVertex),
                    &points[v], sizeof(Vector3f));
        if (colors != nullptr)
            std::memcpy(data.GetChannelPointer(kShaderChannelColor) + v * data.GetChannelStride(kShaderChannelColor),
                        &(*colors)[v], 4);
    }
    // Indices count from the start of the mesh, so the second quad is 4 5 6 6 7 4. Points left
    // over after the last full quad get no indices.
    for (uint32_t q = 0; q + 4 <= count; q += 4)
    {
        const uint16_t quad[6] = {static_cast<uint16_t>(q), static_cast<uint16_t>(q + 1),
                                  static_cast<uint16_t>(q + 2), static_cast<uint16_t>(q + 2),
                                  static_cast<uint16_t>(q + 3), static_cast<uint16_t>(q)};
        // The index buffer holds raw bytes, so a quad takes 12 of them; DrawOf relies on this for
        // its byte offset.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(quad);
        mesh->m_IndexBuffer.insert(mesh->m_IndexBuffer.end(), bytes, bytes + sizeof(quad));
    }
    return mesh;
}

// Makes quads 10 units wide and 100 apart, so an x position tells which quad a written vertex came
// from: vertex 4 is at x = 100.
std::vector<Vector3f> Quads(int count)
{
    std::vector<Vector3f> points;
    for (int q = 0; q < count; ++q)
    {
        const float x = static_cast<float>(q * 100);
        const Vector3f corners[4] = {{x, 0, 0}, {x, 10, 0}, {x + 10, 10, 0}, {x + 10, 0, 0}};
        points.insert(points.end(), corners, corners + 4);
    }
    return points;
}

// Describes a run of whole quads in a mesh. Starting at vertex 4 means skipping one quad, 4 / 4 *
// 12 = 12 index bytes. The record only points at the mesh, which must outlive the Write call.
UI::UIDrawItem DrawOf(SharedMeshData* mesh, uint32_t firstVertex, uint32_t vertexCount, uint32_t vertexBase)
{
    UI::UIDrawItem d;
    d.meshData = mesh;
    d.firstVertex = firstVertex;
    d.vertexCount = vertexCount;
    d.firstIndexByte = firstVertex / 4 * 12;
    d.indexCount = vertexCount / 4 * 6;
    d.vertexBase = vertexBase;
    d.enabled = 1;
    return d;
}

struct Written
{
    std::vector<TorvoEngine::UIVertex> vertices;
    std::vector<uint16_t> indices;
};

// Runs the two steps in their required order: measuring gives the buffer sizes, then writing fills
// them. Indices start as 0xFFFF so that a test can recognise a slot that was never written.
Written Write(const std::vector<UI::UIDrawItem>& draws, bool linear)
{
    const UI::UIGeometrySize size = UI::MeasureGeometry(draws);
    Written out;
    out.vertices.assign(size.vertexCount, TorvoEngine::UIVertex());
    out.indices.assign(size.indexCount, 0xFFFF);
    UI::WriteGeometry(draws, linear, out.vertices.data(), out.indices.data());
    return out;
}
} // namespace

TEST(UIBatchGeometry, VerticesMoveIntoCanvasSpaceAndIndicesAreRebasedToTheirSubBatch)
{
    SharedMeshData* one = MakeQuadMesh(Quads(1), nullptr);
    SharedMeshData* two = MakeQuadMesh(Quads(2), nullptr);
    std::vector<UI::UIDrawItem> draws;
    draws.push_back(DrawOf(one, 0, 4, 0));
    draws.back().transform.Get(0, 3) = 5.0f; // moved right by 5
    UI::UIDrawItem skipped = DrawOf(one, 0, 4, 0);
    skipped.enabled = 0;
    draws.push_back(skipped);
    draws.push_back(DrawOf(two, 4, 4, 0));  // the second quad of its mesh, same sub-batch
    // The base is 8 because the two enabled draws before it write 4 vertices each; the disabled
    // one does not count.
    draws.push_back(DrawOf(two, 0, 4, 8));  // first item of a sub-batch whose base vertex is 8
    const Written w = Write(draws, false);
    // Three enabled draws give 3 * 4 vertices and 3 * 6 indices, so the disabled one must be left
    // out of the measuring too.
    ASSERT_EQ(w.vertices.size(), 12u);
    ASSERT_EQ(w.indices.size(), 18u);
    EXPECT_FLOAT_EQ(w.vertices[0].position.x, 5.0f);
    EXPECT_FLOAT_EQ(w.vertices[2].position.x, 15.0f);
    EXPECT_FLOAT_EQ(w.vertices[4].position.x, 100.0f); // the disabled item wrote nothing
    EXPECT_FLOAT_EQ(w.vertices[8].position.x, 0.0f);
    // An expected index is the mesh index less firstVertex, plus the vertices written before the
    // draw, less vertexBase. The third draw turns 4 into 4 - 4 + 4 - 0 = 4, and the last turns 0
    // into 0 - 0 + 8 - 8 = 0.
    const uint16_t expected[18] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(w.indices[static_cast<size_t>(i)], expected[i]) << i;
    one->Release(kMemVertexData);
    two->Release(kMemVertexData);
}

TEST(UIBatchGeometry, ColoursAreTintedAndMissingChannelsTakeTheirDefaults)
{
    const std::vector<ColorRGBA32> grey(4, ColorRGBA32(128, 128, 128, 128));
    SharedMeshData* coloured = MakeQuadMesh(Quads(1), &grey);
    SharedMeshData* plain = MakeQuadMesh(Quads(1), nullptr);
    std::vector<UI::UIDrawItem> draws;
    draws.push_back(DrawOf(coloured, 0, 4, 0));
    draws.push_back(DrawOf(plain, 0, 4, 0));
    const float half[4] = {1.0f, 0.5f, 0.0f, 0.5f};
    // Only the second draw gets this colour; the first keeps its default white, so its result
    // shows the decoding of the vertex bytes alone.
    std::copy(half, half + 4, draws.back().color);
    // Uniform scale 2: normals and tangents keep unit length.
    for (int i = 0; i < 3; ++i)
        draws.back().transform.Get(i, i) = 2.0f;

    const Written linear = Write(draws, true);
    ASSERT_EQ(linear.vertices.size(), 8u);
    const TorvoEngine::UIVertex& g = linear.vertices[0];
    EXPECT_NEAR(g.color.r, 55, 1);
    EXPECT_NEAR(g.color.g, 55, 1);
    EXPECT_NEAR(g.color.b, 55, 1);
    EXPECT_EQ(g.color.a, 128);
    // Without a colour channel the vertices count as white, so the draw colour comes through: 0.5
    // * 255 = 127.5 rounds to 128. It is not 55, because the draw colour is not decoded again
    // here.
    const TorvoEngine::UIVertex& p = linear.vertices[4];
    EXPECT_EQ(p.color.r, 255);
    EXPECT_EQ(p.color.g, 128);
    EXPECT_EQ(p.color.b, 0);
    EXPECT_EQ(p.color.a, 128);
    // The second corner lies at y = 10 and the scale of 2 takes it to 20, while the default normal
    // and tangent below stay at length 1.
    EXPECT_FLOAT_EQ(linear.vertices[5].position.y, 20.0f);
    EXPECT_FLOAT_EQ(p.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(p.tangent.x, 1.0f);
    EXPECT_FLOAT_EQ(p.tangent.w, -1.0f);

    const Written gamma = Write(draws, false);
    EXPECT_EQ(gamma.vertices[0].color.r, 128);
    coloured->Release(kMemVertexData);
    plain->Release(kMemVertexData);
}

// Every byte value of every channel, under draw colours white (whose tint gives the bytes back), a
// colour short of white in one channel, and white in linear space: each written colour is the one the
// tint rule gives.
TEST(UIBatchGeometry, EveryVertexColourByteIsTintedAsTheTintRuleSays)
{
    // Each channel runs through all 256 values, since multiplying by the odd number 7 modulo 256
    // repeats none, and the channels differ enough to expose a swap.
    std::vector<ColorRGBA32> colours;
    for (int b = 0; b < 256; ++b)
        colours.push_back(ColorRGBA32(static_cast<uint8_t>(b), static_cast<uint8_t>(255 - b),
                                      static_cast<uint8_t>((b * 7) & 255), static_cast<uint8_t>(b)));
    SharedMeshData* mesh = MakeQuadMesh(Quads(64), &colours);
    struct Case
    {
        const char* name;
        float color[4];
        bool linear;
    };
    const Case cases[] = {
        {"white", {1.0f, 1.0f, 1.0f, 1.0f}, false},
        {"alpha just under 1", {1.0f, 1.0f, 1.0f, 0.999f}, false},
        {"half red", {0.5f, 1.0f, 1.0f, 1.0f}, false},
        {"white in linear space", {1.0f, 1.0f, 1.0f, 1.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UI::UIDrawItem> draws{DrawOf(mesh, 0, 256, 0)};
        std::copy(c.color, c.color + 4, draws[0].color);
        const Written w = Write(draws, c.linear);
        ASSERT_EQ(w.vertices.size(), 256u);
        int wrong = 0;
        for (int v = 0; v < 256; ++v)
        {
            const ColorRGBA32& from = colours[static_cast<size_t>(v)];
            const uint8_t source[4] = {from.r, from.g, from.b, from.a};
            uint8_t expected[4];
            UI::TintVertexColor(source, c.color, c.linear, expected);
            const auto& got = w.vertices[static_cast<size_t>(v)].color;
            const uint8_t written[4] = {got.r, got.g, got.b, got.a};
            // Only the first four mismatches of a case are printed; the counter rises on a
            // mismatch alone, and the test has failed by then anyway.
            if (std::memcmp(written, expected, 4) != 0 && ++wrong <= 4)
                ADD_FAILURE() << "vertex " << v << ": " << int(written[0]) << " " << int(written[1]) << " "
                              << int(written[2]) << " " << int(written[3]) << " against " << int(expected[0])
                              << " " << int(expected[1]) << " " << int(expected[2]) << " "
                              << int(expected[3]);
            // Only the plain white case passes this condition. It compares with the source bytes,
            // which does not lean on TintVertexColor as the check above does.
            if (!c.linear && c.color[0] == 1.0f && c.color[3] == 1.0f)
            {
                EXPECT_EQ(std::memcmp(written, source, 4), 0) << "white gives the byte back, vertex " << v;
            }
        }
    }
    mesh->Release(kMemVertexData);
}

TEST(UIBatchGeometry, RangesPastTheMeshDataAreNotRead)
{
    SharedMeshData* one = MakeQuadMesh(Quads(1), nullptr);
    // A stale draw record naming a second quad the mesh no longer has.
    std::vector<UI::UIDrawItem> draws{DrawOf(one, 0, 8, 0)};
    draws[0].indexCount = 12;
    const Written w = Write(draws, false);
    ASSERT_EQ(w.indices.size(), 12u);
    // Index 5 closes the one real quad. From index 6 on the prefilled 0xFFFF must survive: the
    // output keeps room for what the draw claims, but nothing is written for data the mesh lacks.
    EXPECT_EQ(w.indices[5], 0);
    EXPECT_EQ(w.indices[6], 0xFFFF);
    EXPECT_FLOAT_EQ(w.vertices[7].position.x, 0.0f);
    one->Release(kMemVertexData);
}

// ---- sub-batch property sheets ----

TEST(UIBatchSheets, EverySubBatchSheetHoldsItsTexturesAndClipping)
{
    // The items share a material but not a texture, so they form one batch with two sub-batches,
    // and each sub-batch has its own sheet.
    std::vector<UIRenderItem> items{Drawn(1, 7, 4), Drawn(1, 8, 4)};
    items[1].alphaOnly = 1;
    items[1].alphaTextureID = 9;
    items[1].rectClipping = 1;
    const float clip[4] = {10.0f, 20.0f, 100.0f, 50.0f};
    std::copy(clip, clip + 4, items[1].clipRect);
    const float size[4] = {0.5f, 0.25f, 2.0f, 4.0f};
    std::copy(size, size + 4, items[1].textureSize);
    UI::UIBatchSet set = Form(items);
    ASSERT_EQ(set.subBatches.size(), 2u);
    // A sheet left over from an earlier, larger build is cleared before it is filled.
    set.sheets.resize(3);
    set.sheets[0].SetFloat(FastPropertyName("_Stale"), 1.0f);
    UI::FillSubBatchSheets(set);
    const UI::UIShaderProperties& names = UI::UIShaderProperties::Initialize();

    const ShaderPropertySheet& plain = set.sheets[0];
    EXPECT_FALSE(plain.HasProperty(FastPropertyName("_Stale")));
    float value = -1.0f;
    float v[4];
    ASSERT_TRUE(plain.GetFloat(names.useClipRect, value));
    EXPECT_EQ(value, 0.0f);
    ASSERT_TRUE(plain.GetVector(names.clipRect, v));
    // With clipping off the rectangle reaches from minus to plus infinity, so a shader that tests
    // it anyway cuts nothing away.
    EXPECT_TRUE(std::isinf(v[0]) && v[0] < 0.0f);
    EXPECT_TRUE(std::isinf(v[2]) && v[2] > 0.0f);
    ASSERT_TRUE(plain.GetVector(names.textureSampleAdd, v));
    EXPECT_EQ(v[0], 0.0f);
    const ShaderTextureSlot* main = plain.GetTextureSlot(plain.FindTextureOffset(names.mainTex));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->textureID, 7u);
    EXPECT_EQ(main->dimension, 2);

    const ShaderPropertySheet& clipped = set.sheets[1];
    ASSERT_TRUE(clipped.GetFloat(names.useClipRect, value));
    EXPECT_EQ(value, 1.0f);
    ASSERT_TRUE(clipped.GetVector(names.clipRect, v));
    // The item stores position and size, the sheet stores two corners: 10 + 100 = 110 and 20 + 50
    // = 70.
    const float corners[4] = {10.0f, 20.0f, 110.0f, 70.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i], corners[i]) << i;
    ASSERT_TRUE(clipped.GetVector(names.textureSampleAdd, v));
    // For an alpha-only texture one is added to the sampled red, green and blue and nothing to
    // alpha; the plain item above adds 0.
    const float add[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i], add[i]) << i;
    ASSERT_TRUE(clipped.GetVector(names.mainTexTexelSize, v));
    EXPECT_EQ(v[3], 4.0f);
    const ShaderTextureSlot* alpha = clipped.GetTextureSlot(clipped.FindTextureOffset(names.alphaTex));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->textureID, 9u);
}
