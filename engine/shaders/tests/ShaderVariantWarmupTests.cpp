// The variant warm-up: which pass each listed variant prepares, the draws and matrix handling around
// them, and the cases that do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/shaders/ShaderVariantWarmup.h"

namespace
{
// Drives the warm-up through fakes that log calls as short strings, so a test can compare a whole
// sequence at once. In the first two tests the recording device and the fake shader write into one
// list, which places the pass preparations among the device's own calls in the order they
// happened. Variants go in through a collection, passes are picked from the sub-shader table, and
// the log and the collection's warmedUp flag show the outcome. The last test uses the adapter over
// a null graphics device instead, with and without a vertex buffer that records its draws.
struct RecordingDevice : ShaderVariantWarmupDevice
{
    int32_t type = 8;
    // Starts at 0xAB instead of zero, so a byte the warm-up leaves unwritten stays visible. 3
    // vertices of 60 bytes make 180 bytes.
    std::vector<uint8_t> vertices = std::vector<uint8_t>(kWarmupVertexCount * kWarmupVertexStride, 0xAB);
    bool giveVertices = true;
    std::vector<std::string> calls;

    int32_t GetDeviceType() const override { return type; }
    void* GetDynamicVertices(uint32_t count, uint32_t stride) override
    {
        calls.push_back("vertices " + std::to_string(count) + "x" + std::to_string(stride));
        // Null plays a device with no room left; the request is logged either way.
        return giveVertices ? vertices.data() : nullptr;
    }
    void SaveMatrices() override { calls.push_back("save"); }
    void RestoreMatrices() override { calls.push_back("restore"); }
    void SetOrthoProjection(float farPlane) override
    {
        calls.push_back("ortho " + std::to_string((int)farPlane));
    }
    void DrawDynamicTriangle(uint32_t mask) override { calls.push_back("draw " + std::to_string(mask)); }
};

// Sub-shaders as (LOD, pass types).
struct FakeShader : ShaderVariantWarmupShader
{
    std::vector<std::pair<int32_t, std::vector<int32_t>>> subShaders;
    // Has to be set before a pass is prepared, because PreparePass writes straight through it.
    // Pointing it at the device's list gives one common order.
    std::vector<std::string>* calls = nullptr;

    int32_t GetSubShaderCount() const override { return (int32_t)subShaders.size(); }
    int32_t GetSubShaderLOD(int32_t s) const override { return subShaders[s].first; }
    int32_t GetPassCount(int32_t s) const override { return (int32_t)subShaders[s].second.size(); }
    int32_t GetPassType(int32_t s, int32_t p) const override { return subShaders[s].second[p]; }
    void PreparePass(int32_t s, int32_t p, const ShaderKeywordSet& keywords) override
    {
        // Only the first keyword word is logged, so the tests tell variants apart by bits[0]:
        // "prepare 2.1 k2" is sub-shader 2, pass 1, keyword bits 2.
        calls->push_back("prepare " + std::to_string(s) + "." + std::to_string(p) + " k" +
                         std::to_string(keywords.bits[0]));
    }
};

ShaderVariantCollection::Variant V(int32_t passType, uint64_t keywordBits)
{
    ShaderVariantCollection::Variant v;
    v.passType = passType;
    v.keywords.bits[0] = keywordBits;
    return v;
}
} // namespace

TEST(ShaderVariantWarmup, PreparesTheFirstPassOfEachTypeWithinTheLevelOfDetail)
{
    RecordingDevice device;
    FakeShader shader;
    shader.calls = &device.calls;
    // Sub-shader 0 is above the level of detail; sub-shader 1 lacks type 5; sub-shader 2 has it twice.
    shader.subShaders = {{600, {1, 5}}, {200, {1, 2}}, {100, {3, 5, 5}}};
    ShaderVariantCollection collection;
    // With a limit of 300, type 1 passes over sub-shader 0 (600) and lands on pass 1.0; type 5
    // lands on 2.1, the first of its two passes there. Types 13 and 7 occur in no sub-shader, so
    // they cause neither a prepare nor a draw.
    collection.shaders.push_back({&shader, {V(1, 1), V(5, 2), V(13, 4), V(7, 8)}});

    WarmupShaderVariantCollection(collection, device, 300);
    // The vertices are requested before the matrices are saved, and that one request serves both
    // draws.
    const std::vector<std::string> expected = {"vertices 3x60",  "save",     "ortho 100",
                                               "prepare 1.0 k1", "draw 159", "prepare 2.1 k2",
                                               "draw 159",       "restore"};
    EXPECT_EQ(expected, device.calls);
    EXPECT_TRUE(collection.warmedUp);
    for (uint8_t b : device.vertices)
        ASSERT_EQ(0, b);

    device.calls.clear();
    WarmupShaderVariantCollection(collection, device, 300); // once only
    EXPECT_TRUE(device.calls.empty());
}

TEST(ShaderVariantWarmup, EmptyCollectionsAndDevicesWithoutDynamicVertices)
{
    RecordingDevice device;
    FakeShader shader;
    shader.calls = &device.calls;
    shader.subShaders = {{100, {0}}};

    ShaderVariantCollection empty;
    // The shader is listed but has no variants: the device is left alone and the collection is not
    // marked as warmed up.
    empty.shaders.push_back({&shader, {}});
    WarmupShaderVariantCollection(empty, device, 300);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(empty.warmedUp);

    ShaderVariantCollection collection;
    collection.shaders.push_back({&shader, {V(0, 0)}});
    // A device of this type is not asked for vertices, yet its matrices are still saved and the
    // pass is still prepared and drawn.
    device.type = kWarmupDeviceWithoutDynamicVertices;
    WarmupShaderVariantCollection(collection, device, 300);
    EXPECT_EQ((std::vector<std::string>{"save", "ortho 100", "prepare 0.0 k0", "draw 159", "restore"}),
              device.calls);

    // No vertex room on a device that has the buffer: nothing drawn, tried again later.
    ShaderVariantCollection again;
    again.shaders.push_back({&shader, {V(0, 0)}});
    device.type = 8;
    device.giveVertices = false;
    device.calls.clear();
    WarmupShaderVariantCollection(again, device, 300);
    EXPECT_EQ((std::vector<std::string>{"vertices 3x60"}), device.calls);
    EXPECT_FALSE(again.warmedUp);
}

namespace
{
// A dynamic vertex buffer over plain memory that records its draws.
struct WarmupVBO : DynamicVBO
{
    std::vector<uint8_t> memory;
    std::vector<std::string> calls;
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t, int32_t, DynamicVBOChunk* out) override
    {
        // Refilled for each chunk, so a pointer handed out earlier is good only until the next
        // call.
        memory.assign(static_cast<size_t>(stride) * maxVertices, 0xAB);
        out->vertices = memory.data();
        out->indices = nullptr;
        out->chunkId = 1;
        calls.push_back("chunk " + std::to_string(maxVertices) + "x" + std::to_string(stride));
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk&, uint32_t vertices, uint32_t indices) override
    {
        calls.push_back("release " + std::to_string(vertices) + " " + std::to_string(indices));
    }
    using DynamicVBO::DrawChunk;
    // The using line above keeps the base class's other DrawChunk overloads visible; this override
    // alone would hide them.
    void DrawChunk(const DynamicVBOChunk&, const DynamicVBODrawParams& p, const ShaderChannelsRecord&,
                   uint32_t mask, VertexDeclaration*, const DrawRange*, int32_t) override
    {
        calls.push_back("draw " + std::to_string(p.vertexCount) + " mask " + std::to_string(mask));
    }
    void AdvanceFrame(uint16_t) override {}
};

struct WarmupGfxDevice : GfxDeviceNull
{
    bool withVBO = false;
    // Stays null until the device creates its dynamic buffer, and throughout when withVBO is
    // false. The test reads the recorded calls through it.
    WarmupVBO* vbo = nullptr;
    DynamicVBO* CreateDynamicVBO() override
    {
        if (!withVBO)
            return nullptr;
        vbo = new WarmupVBO();
        return vbo;
    }
};
} // namespace

TEST(ShaderVariantWarmup, OverTheGraphicsDevice)
{
    for (const bool withVBO : {false, true})
    {
        WarmupGfxDevice gfx;
        gfx.withVBO = withVBO;
        Matrix4x4f projection(Matrix4x4f::kIdentity);
        // 3 here and 7 below differ from the identity's 1 and 0, so a matrix that was replaced and
        // not restored shows in the checks at the end.
        projection[0] = 3.0f;
        gfx.SetProjectionMatrix(projection);
        Matrix4x4f world(Matrix4x4f::kIdentity);
        world[12] = 7.0f;
        gfx.SetWorldMatrix(world);

        ShaderVariantWarmupGfxDevice device(gfx);
        EXPECT_EQ(device.GetDeviceType(), 4);
        std::vector<std::string> prepares;
        FakeShader shader;
        shader.calls = &prepares;
        shader.subShaders = {{100, {1, 5}}};
        ShaderVariantCollection collection;
        collection.shaders.push_back({&shader, {V(1, 0), V(5, 0)}});
        // The null device is the device type without dynamic vertices; a device that has them is asked.
        void* vertices = device.GetDynamicVertices(kWarmupVertexCount, kWarmupVertexStride);
        EXPECT_EQ(vertices != nullptr, withVBO);
        device.SaveMatrices();
        device.SetOrthoProjection(kWarmupFarPlane);
        // Setting the projection resets the world matrix too, which is why SaveMatrices has to
        // come first.
        EXPECT_FLOAT_EQ(gfx.GetWorldMatrix()[12], 0.0f);
        for (int i = 0; i < 2; ++i)
            device.DrawDynamicTriangle(kWarmupChannelMask);
        device.RestoreMatrices();
        WarmupShaderVariantCollection(collection, device, 200);
        EXPECT_EQ(prepares.size(), 2u);
        EXPECT_FLOAT_EQ(gfx.GetProjectionMatrix()[0], 3.0f);
        EXPECT_FLOAT_EQ(gfx.GetWorldMatrix()[12], 7.0f);
        if (withVBO)
        {
            // One chunk feeds both draws of the loop and is released, with 3 vertices and no
            // indices, before the first of them. The collection's warm-up prepares two passes but
            // adds nothing to this list.
            const std::vector<std::string> expected = {"chunk 3x60", "release 3 0", "draw 3 mask 159",
                                                       "draw 3 mask 159"};
            EXPECT_EQ(gfx.vbo->calls, expected);
        }
    }
    VertexChannelsLayout layout;
    // The tangent starts at byte 44 of a 60-byte vertex, so 16 bytes remain from there on. A
    // channel outside the mask gets no valid entry.
    EXPECT_EQ(ShaderVariantWarmupGfxDevice::BuildWarmupLayout(kWarmupChannelMask, layout),
              kWarmupVertexStride);
    EXPECT_EQ(layout.channels[kShaderChannelTangent].offset, 44);
    EXPECT_FALSE(layout.channels[kShaderChannelTexCoord2].IsValid());
}
