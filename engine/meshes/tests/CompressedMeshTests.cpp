// Compressed meshes: a code-made mesh through every level, the skin weight rules, the older UV layout,
// float colours, and corrupt data refused without a change to the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/meshes/CompressedMesh.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/tests/ChannelMasks.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// Gives each test two empty meshes: source is filled and compressed, target receives the
// decompressed result. Both belong to the fixture, which destroys them.
class CompressedMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = CreateObjectOfClass<Mesh>();
        target = CreateObjectOfClass<Mesh>();
    }
    void TearDown() override
    {
        DestroyObject(source);
        DestroyObject(target);
    }
    // Eight vertices with positions, normals, tangents, colours, UV0 (2) and UV1 (3), and a skin.
    void FillSource()
    {
        ChannelFormat formats[kShaderChannelCount];
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        // The other channels keep their default formats. UV1 is widened to three floats so that
        // the two UV sets differ in dimension.
        formats[kShaderChannelTexCoord1] = {kChannelFormatFloat, 3};
        SharedMeshData& skin = source->GetWritableSharedData();
        skin.m_Skin.resize_initialized(8);
        const uint32_t mask = kPos | kNormal | kColor | kUV0 | kUV1 | kTangent;
        StreamsLayout layout;
        std::memcpy(layout.channelMasks, kDeformableStreamMasks, sizeof(layout.channelMasks));
        source->ResizeVertices(8, mask, mask, formats, layout);
        for (uint32_t v = 0; v < 8; ++v)
        {
            const float a = 0.7f * v;
            const float p[3] = {std::cos(a) * 3.0f, v * 0.25f - 1.0f, std::sin(a) * 2.0f};
            // The address is asked for per vertex because channels can share a stream, where one
            // vertex's value doesn't directly follow the previous one's.
            std::memcpy(source->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, p, 12);
            const float nz = v % 2 == 0 ? 1.0f : -1.0f;
            // Unit length, as 0.36 + 0.64 = 1. The sign of z alternates between vertices, so a
            // decoder that rebuilds z from x and y must also restore its sign.
            const float nrm[3] = {0.6f * std::cos(a), 0.6f * std::sin(a), 0.8f * nz};
            std::memcpy(source->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, nrm, 12);
            // The tangent also has unit length, and its w is -1 for vertices 0, 3 and 6, a pattern
            // unlike that of the normal signs.
            const float tan[4] = {0.8f, 0.0f, -0.6f, v % 3 == 0 ? -1.0f : 1.0f};
            std::memcpy(source->GetChannelBegin(kShaderChannelTangent, kChannelFormatFloat, 4, v).data, tan, 16);
            const uint8_t rgba[4] = {static_cast<uint8_t>(v * 30), 255, 0, 128};
            std::memcpy(source->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, rgba, 4);
            const float uv0[2] = {v / 7.0f, 1.0f - v / 7.0f};
            std::memcpy(source->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, v).data, uv0, 8);
            const float uv1[3] = {v * 2.0f, -1.0f, 0.5f};
            std::memcpy(source->GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 3, v).data, uv1, 12);
        }
        // Fetched again after ResizeVertices, so that nothing depends on the earlier reference.
        SharedMeshData& data = source->GetWritableSharedData();
        // Weights come first, then bone indices. The first three vertices use one, two and four
        // bones, which the skin weight test follows by value.
        data.m_Skin[0] = {{1, 0, 0, 0}, {3, 0, 0, 0}};
        data.m_Skin[1] = {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}};
        data.m_Skin[2] = {{0.4f, 0.3f, 0.2f, 0.1f}, {4, 5, 6, 7}};
        for (uint32_t v = 3; v < 8; ++v)
            data.m_Skin[v] = {{0.7f, 0.3f, 0, 0}, {static_cast<int32_t>(v), 1, 0, 0}};
        const uint16_t indices[6] = {0, 1, 2, 7, 6, 5};
        data.m_IndexBuffer.resize_initialized(12);
        std::memcpy(data.m_IndexBuffer.data(), indices, 12);
    }
    Mesh* source = nullptr;
    Mesh* target = nullptr;
};

// The size of one quantisation step: 10 bits divide the range into 1023 steps. The bit size must
// be from 1 to 31, since 0 would divide by zero and 32 would overflow the shift.
float MaxError(const PackedBitVector& v)
{
    return v.m_Range / static_cast<float>((1u << v.m_BitSize) - 1);
}
} // namespace

TEST_F(CompressedMeshTest, EveryLevelRoundTripsWithinItsQuantisation)
{
    FillSource();
    for (int level = 1; level <= 3; ++level)
    {
        CompressedMesh compressed;
        compressed.Compress(*source, kMeshCompressionBits[level]);
        EXPECT_EQ(compressed.m_Vertices.m_BitSize, kMeshCompressionBits[level].positions);
        // Each UV set takes four bits: 4 marks it as present and the low two bits hold its
        // dimension less one. Two components give 5, three give 6, and with the second set shifted
        // up the value is 0x65.
        EXPECT_EQ(compressed.m_UVInfo, (1u | 4u) | ((2u | 4u) << 4));
        // The same target is used for each level, so Decompress must also replace the contents
        // left by the previous level.
        ASSERT_TRUE(compressed.Decompress(*target)) << level;
        ASSERT_EQ(target->GetVertexCount(), 8u);
        EXPECT_EQ(target->GetAvailableChannels(), source->GetAvailableChannels());
        EXPECT_EQ(target->GetSharedData().vertexData.GetChannel(kShaderChannelTexCoord1).dimension, 3);
        // Rounding to the nearest step errs by at most half a step. The small addition allows for
        // float arithmetic.
        const float positionError = MaxError(compressed.m_Vertices) * 0.5f + 1e-6f;
        for (uint32_t v = 0; v < 8; ++v)
        {
            float a[3], b[3];
            std::memcpy(a, source->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, 12);
            std::memcpy(b, target->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, 12);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], b[k], positionError) << level << " " << v;
            float nrm[3];
            std::memcpy(nrm, target->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, 12);
            EXPECT_EQ(nrm[2] > 0, v % 2 == 0);
            float tan[4];
            std::memcpy(tan, target->GetChannelBegin(kShaderChannelTangent, kChannelFormatFloat, 4, v).data, 16);
            // Exact, because w is kept as a sign and not as a quantised number.
            EXPECT_EQ(tan[3], v % 3 == 0 ? -1.0f : 1.0f);
            float uv1[3];
            std::memcpy(uv1, target->GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 3, v).data, 12);
            EXPECT_NEAR(uv1[0], v * 2.0f, MaxError(compressed.m_UV));
            const BoneInfluence& skin = target->GetSharedData().m_Skin[v];
            int parts = 0;
            for (float w : skin.weight)
                parts += static_cast<int>(std::lround(w * 31.0f));
            // The weights must add up to exactly 31 parts at each level, for example 12 + 9 + 6 +
            // 4 for vertex 2.
            EXPECT_EQ(parts, 31) << level << " " << v;
        }
        const SharedMeshData& data = target->GetSharedData();
        ASSERT_EQ(data.GetIndexCount(), 6u);
        // Triangle indices are integers and must survive unchanged, in the same order, at each
        // level.
        EXPECT_EQ(std::memcmp(data.m_IndexBuffer.data(), source->GetSharedData().m_IndexBuffer.data(), 12), 0);
    }
}

TEST_F(CompressedMeshTest, SkinWeightsAreStoredIn31Parts)
{
    FillSource();
    CompressedMesh compressed;
    compressed.Compress(*source, kMeshCompressionBits[2]);
    uint32_t weights[64], bones[64];
    // UnpackInts writes as many values as the vector holds, so the count is checked before the
    // fixed buffers are filled.
    ASSERT_LE(compressed.m_Weights.m_NumItems, 64u);
    ASSERT_TRUE(compressed.m_Weights.UnpackInts(weights));
    ASSERT_TRUE(compressed.m_BoneIndices.UnpackInts(bones));
    // (1,0,0,0): 31; (0.5,0.5): 15, 16; (0.4,0.3,0.2,0.1): 12, 9, 6 and four bones.
    const uint32_t expectedWeights[6] = {31, 15, 16, 12, 9, 6};
    // A vertex's weights end once they reach 31, so vertex 0 stores one weight and one bone.
    // Vertex 2 stores three weights but four bones, since its last weight follows from the others.
    // Vertices 3 to 7 come after these values and aren't compared.
    const uint32_t expectedBones[7] = {3, 1, 2, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(weights, expectedWeights, sizeof(expectedWeights)), 0);
    EXPECT_EQ(std::memcmp(bones, expectedBones, sizeof(expectedBones)), 0);
    ASSERT_TRUE(compressed.Decompress(*target));
    const BoneInfluence& four = target->GetSharedData().m_Skin[2];
    EXPECT_FLOAT_EQ(four.weight[0], 12.0f / 31);
    // This weight isn't stored: it is what remains, 31 - 12 - 9 - 6 = 4 parts.
    EXPECT_FLOAT_EQ(four.weight[3], 4.0f / 31);
    EXPECT_EQ(four.boneIndex[3], 7);
    const BoneInfluence& one = target->GetSharedData().m_Skin[0];
    EXPECT_EQ(one.weight[0], 1.0f);
    EXPECT_EQ(one.weight[1], 0.0f);
    EXPECT_EQ(one.boneIndex[0], 3);
}

TEST_F(CompressedMeshTest, OlderUVLayoutFloatColoursAndNormalsPastTheUnitCircle)
{
    CompressedMesh compressed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    // Two items of three floats, 12 bytes apart, at 16 bits each: this makes a mesh of two
    // vertices that the other channels must match in count.
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    const float uvs[8] = {0, 0.25f, 0.5f, 0.75f, 1, 0.5f, 0.25f, 0};
    compressed.m_UV.PackFloats(uvs, 8, 32, 1, 10, true); // 4n values, no UV information
    // The -0.1 takes the values outside 0 to 1, where bytes can't represent them, so the colours
    // must be unpacked as floats.
    const float colors[8] = {-0.1f, 0, 0, 1, 0.5f, 0.5f, 0.5f, 1};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 2, 8, false);
    // For vertex 0 the squares add up to 1.28, which would make z the root of -0.28. Decompress
    // must give z = 0 instead and scale x and y back to unit length.
    const float normals[4] = {0.8f, 0.8f, 0, 1}; // vertex 0 lies past the unit circle
    compressed.m_Normals.PackFloats(normals, 2, 8, 2, 8, false);
    const uint32_t signs[2] = {1, 0};
    compressed.m_NormalSigns.PackInts(signs, 2);
    ASSERT_TRUE(compressed.Decompress(*target));
    EXPECT_EQ(target->GetAvailableChannels(), kPos | kNormal | kColor | kUV0 | kUV1);
    EXPECT_EQ(target->GetSharedData().vertexData.GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    float n0[3];
    std::memcpy(n0, target->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, 0).data, 12);
    EXPECT_EQ(n0[2], 0.0f);
    EXPECT_NEAR(n0[0] * n0[0] + n0[1] * n0[1], 1.0f, 1e-5f);
    float n1[3];
    std::memcpy(n1, target->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, 1).data, 12);
    // Vertex 1 has sign 0, the negative side. Its y of 1 leaves z at or near 0, so the check
    // allows zero as well.
    EXPECT_LE(n1[2], 0.0f);
    float uv1[2];
    std::memcpy(uv1, target->GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 2, 1).data, 8);
    // Vertex 1's second UV ends with the last of the eight packed values, which is 0.
    EXPECT_NEAR(uv1[1], 0.0f, 1e-3f);
}

// A stored range of NaN keeps the colours in the byte form (the range test is false) and makes every
// unpacked value NaN: each channel reads as 0.
TEST_F(CompressedMeshTest, ByteColoursOfANaNRangeReadAsZero)
{
    CompressedMesh compressed;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
    const float colors[8] = {0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1};
    compressed.m_FloatColors.PackFloats(colors, 4, 16, 2, 8, false);
    // Changed after packing, so the counts, bit size and data still pass and the range alone is
    // damaged.
    compressed.m_FloatColors.m_Range = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(compressed.Decompress(*target));
    ASSERT_EQ(target->GetSharedData().vertexData.GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    for (uint32_t v = 0; v < 2; ++v)
    {
        uint8_t rgba[4];
        std::memcpy(rgba, target->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, 4);
        // The bitwise OR is 0 exactly when all four bytes are 0.
        EXPECT_EQ(rgba[0] | rgba[1] | rgba[2] | rgba[3], 0) << "vertex " << v;
    }
}

TEST_F(CompressedMeshTest, CorruptDataIsRefusedAndTheMeshKeepsItsContents)
{
    FillSource();
    CompressedMesh good;
    good.Compress(*source, kMeshCompressionBits[1]);
    // The damage functions capture nothing, so a plain function pointer can hold each lambda.
    struct Case
    {
        const char* name;
        void (*damage)(CompressedMesh&);
    };
    // With 8 vertices the intact data has 24 position values, 16 normal values, 8 normal signs, 32
    // colour values and 8 * (2 + 3) = 40 UV values. Most rows break one of these relations.
    // Clearing the UV information selects the older layout, which needs 4 * 8 = 32 values, so the
    // 40 present no longer fit.
    const Case cases[] = {
        {"positions not in threes", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 23; }},
        {"normals for 2 of 8 vertices", [](CompressedMesh& c) { c.m_Normals.m_NumItems = 4; }},
        {"missing normal signs", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 7; }},
        {"tangent signs", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems = 8; }},
        {"colours", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 31; }},
        {"UV count against UV info", [](CompressedMesh& c) { c.m_UV.m_NumItems = 16; }},
        {"UV info without a set", [](CompressedMesh& c) { c.m_UVInfo = 0x5; }},
        {"older UV count", [](CompressedMesh& c) { c.m_UVInfo = 0; }},
        {"bit size 40", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 40; }},
        {"short position data", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_initialized(10); }},
        {"index past the vertices", [](CompressedMesh& c) {
             // Valid indices run from 0 to 7, so 8 is the first one out of range.
             const uint16_t indices[3] = {0, 1, 8};
             c.m_Triangles.PackInts(indices, 3);
         }},
        {"huge weight count", [](CompressedMesh& c) { c.m_Weights.m_NumItems = 0x7FFFFFFF; }},
        {"too many vertices", [](CompressedMesh& c) {
             // 70000 vertices are more than the 65536 that 16-bit indices can address.
             c.m_Vertices.m_NumItems = 3 * 70000;
             // Items of zero bits need no bytes, so a check on the length of the data can't be
             // what catches the count.
             c.m_Vertices.m_BitSize = 0;
         }},
    };
    // Two vertices with positions alone differ from the packed mesh in both count and channels, so
    // even a partly applied result would show.
    target->ResizeVertices(2, kPos);
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy, so faults don't add up from one row to the next.
        CompressedMesh bad = good;
        c.damage(bad);
        // A new capture per case keeps the count to this case's messages. Exactly one is expected,
        // so reporting the same corruption twice fails too.
        objects_test::LogCapture log;
        EXPECT_FALSE(bad.Decompress(*target)) << c.name;
        EXPECT_EQ(log.CountExact("Corrupt compressed mesh"), 1u) << c.name;
        EXPECT_EQ(target->GetVertexCount(), 2u) << c.name;
        EXPECT_EQ(target->GetAvailableChannels(), kPos) << c.name;
    }
}
