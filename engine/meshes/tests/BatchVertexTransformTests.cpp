// The batch vertex transformation: the vector routines, the graphics layer's vertex family and the
// general loops give the same bytes for every layout the vector routines take, the generated channels and their order, the normal matrix, and
// the sprite vertex writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/VectorKernels.h"
#include "engine/meshes/BatchVertexTransform.h"
#include "engine/textures/Sprite.h"

namespace
{
// The tests feed the same vertices to several routines that move them to world space for a merged
// draw and compare the bytes they write. BatchTransformInput carries the matrix, the source
// pointers and offsets and the options; a transform call advances its output pointer past the last
// vertex, which the tests use to check the written size. Output buffers are often larger than
// needed and filled with 0xEE, so a write past the end shows up. The sprite writers take plain
// pointers instead and return the end of what they wrote.
Matrix4x4f RotationX90()
{
    Matrix4x4f m;
    m.SetIdentity();
    // Maps (x, y, z) to (x, -z, y): (1, 2, 3) becomes (1, -3, 2).
    m.Get(1, 1) = 0;
    m.Get(1, 2) = -1;
    m.Get(2, 1) = 1;
    m.Get(2, 2) = 0;
    return m;
}

// The axes are neither perpendicular nor of equal length, so a swapped row and column or a dropped
// term changes the result. Only the upper three rows are set; the last stays that of the identity.
Matrix4x4f SomeWorld()
{
    Matrix4x4f m;
    m.SetIdentity();
    const float values[3][4] = {{0.8f, -0.6f, 0.1f, 3}, {0.6f, 0.8f, 0.2f, -2}, {0.0f, 0.3f, 1.5f, 7}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = values[r][c];
    return m;
}

Vector3f Read3(const uint8_t* p)
{
    Vector3f v;
    // Copying the bytes keeps the read valid at offsets without float alignment; it relies on
    // Vector3f being three packed floats.
    std::memcpy(&v, p, 12);
    return v;
}

// Vertices of 44 bytes: position at 0, normal at 12, middle words at 24 (up to five), tangent at 44 - 16.
// The layout is filled with distinct floats so every copied or transformed word is checked.
std::vector<uint8_t> Source(uint32_t count, uint32_t stride)
{
    std::vector<uint8_t> bytes(count * stride);
    for (size_t i = 0; i < bytes.size() / 4; ++i)
    {
        // Values run from -3 to 6 and repeat after 37 words. With vertices of 15 words, the five
        // used below start at different points of the pattern.
        const float f = 0.25f * float(i % 37) - 3.0f;
        std::memcpy(bytes.data() + 4 * i, &f, 4);
    }
    return bytes;
}
} // namespace

TEST(BatchVertexTransform, TheVectorRoutinesMatchTheGeneralLoops)
{
    // The 60 bytes hold the position at 0, the normal at 12, up to five middle words at 24 and the
    // tangent at 44.
    constexpr uint32_t kStride = 60, kCount = 5;
    const std::vector<uint8_t> source = Source(kCount, kStride);
    // Variant 0 has positions only, 1 adds the normal, 2 adds normal and tangent. The same number
    // selects the member of the TransformVertices family below.
    for (int variant = 0; variant < 3; ++variant)
    {
        for (uint32_t words = 0; words <= 5; ++words)
        {
            const std::string what =
                "variant " + std::to_string(variant) + ", words " + std::to_string(words);
            BatchTransformInput input;
            input.matrix = SomeWorld();
            input.vertexCount = kCount;
            input.source = source.data();
            input.sourceStride = kStride;
            // A negative offset marks a channel that the source does not have.
            input.normalOffset = variant >= 1 ? 12 : -1;
            input.tangentOffset = variant == 2 ? 44 : -1;
            if (words > 0)
            {
                input.middle = source.data() + 24;
                // The block lies inside the same vertices, so its stride is the vertex stride;
                // another stride would leave the fast path.
                input.middleSizeAndStride = BatchMiddleBlock(words * 4, kStride);
            }
            // Without this the comparison could pass by running the general loop twice.
            ASSERT_TRUE(BatchTakesFastPath(input)) << what;
            const uint32_t size = BatchOutputVertexSize(input);
            EXPECT_EQ(size, 12 + (variant >= 1 ? 12 : 0) + 4 * words + (variant == 2 ? 16 : 0)) << what;
            // Eight filler bytes follow the vertices. Comparing the whole vectors therefore also
            // checks that neither routine wrote past its end.
            std::vector<uint8_t> fast(size * kCount + 8, 0xEE), general(size * kCount + 8, 0xEE);
            // Each call moves its own output pointer, so both work on copies and the input stays
            // usable.
            BatchTransformInput a = input, b = input;
            a.output = fast.data();
            b.output = general.data();
            TransformVerticesForBatch(a);
            TransformVerticesGeneral(b);
            EXPECT_EQ(a.output, fast.data() + size * kCount) << what;
            EXPECT_EQ(b.output, general.data() + size * kCount) << what;
            EXPECT_EQ(fast, general) << what;
            // The graphics layer's vertex family is the same loop: the same bytes, and nothing past them.
            std::vector<uint8_t> family(size * kCount + 8, 0xEE);
            // Middle and tangent pointers are passed even when the variant or a size of 0 does not
            // use them; the output must not depend on them then.
            TransformVertices(variant, static_cast<int32_t>(words * 4), source.data(),
                              source.data() + kStride * kCount, source.data() + 24, input.matrix, family.data(),
                              kStride, source.data() + 44);
            EXPECT_EQ(family, fast) << what;
            // The first vertex by hand: the position and the copied words.
            const Vector3f p = input.matrix.MultiplyPoint3(Read3(source.data()));
            const Vector3f got = Read3(fast.data());
            EXPECT_NEAR(got.x, p.x, 1e-5f) << what;
            EXPECT_NEAR(got.z, p.z, 1e-5f) << what;
            if (words > 0)
            {
                EXPECT_EQ(
                    std::memcmp(fast.data() + 12 + (variant >= 1 ? 12 : 0), source.data() + 24, words * 4), 0)
                    << what;
            }
            if (variant == 2)
            {
                // The last word of the vertex is the tangent's w, which is copied and not
                // transformed.
                EXPECT_EQ(std::memcmp(fast.data() + size - 4, source.data() + 44 + 12, 4), 0) << "tangent w";
            }
        }
    }
}

// Each refused case breaks one condition: at most 20 middle bytes, a middle block with the vertex
// stride, no generated channel, no inverse transpose, and a tangent only along with a normal.
TEST(BatchVertexTransform, WhichInputsTakeTheVectorRoutines)
{
    struct Case
    {
        const char* name;
        uint32_t middleBytes, middleStride;
        int32_t normal, tangent;
        uint32_t options;
        bool fast;
    };
    const Case cases[] = {
        {"colour and two uv sets (20 bytes)", 20, 60, 12, -1, 0, true},
        {"colour and three uv sets (28 bytes)", 28, 60, 12, -1, 0, false},
        {"middle block in another stream", 8, 16, 12, -1, 0, false},
        {"a generated colour", 0, 60, 12, -1, kBatchGenerateColor, false},
        {"inverse transposed normals", 0, 60, 12, -1, kBatchInverseTransposeNormals, false},
        {"tangent without normal", 0, 60, -1, 44, 0, false},
    };
    const std::vector<uint8_t> source = Source(2, 60);
    for (const Case& c : cases)
    {
        // No output is set, because only the choice of routine is asked for and nothing is
        // transformed.
        BatchTransformInput input;
        input.source = source.data();
        input.sourceStride = 60;
        input.vertexCount = 2;
        input.normalOffset = c.normal;
        input.tangentOffset = c.tangent;
        input.options = c.options;
        if (c.middleBytes > 0)
        {
            input.middle = source.data() + 24;
            input.middleSizeAndStride = BatchMiddleBlock(c.middleBytes, c.middleStride);
        }
        EXPECT_EQ(BatchTakesFastPath(input), c.fast) << c.name;
    }
}

TEST(BatchVertexTransform, GeneratedChannelsFollowThePositionInOrder)
{
    // Position and colour only (16 bytes), drawn with a pass that wants normal, colour, uv and tangent.
    std::vector<uint8_t> source(2 * 16);
    const float positions[2][3] = {{1, 2, 3}, {-1, 0, 5}};
    const uint32_t colors[2] = {0x11223344u, 0x55667788u};
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy(source.data() + 16 * i, positions[i], 12);
        std::memcpy(source.data() + 16 * i + 12, &colors[i], 4);
    }
    BatchTransformInput input;
    input.matrix = RotationX90();
    input.vertexCount = 2;
    input.source = source.data();
    input.sourceStride = 16;
    input.options = kBatchGenerateNormal | kBatchGenerateUV0 | kBatchGenerateTangent;
    input.middle = source.data() + 12;
    input.middleSizeAndStride = BatchMiddleBlock(4, 16);
    // Position 12, generated normal 12, generated uv 8, copied colour 4, generated tangent 16: 52
    // bytes. The colour comes after the uv because the middle block is copied as a whole behind
    // the generated channels before it.
    ASSERT_EQ(BatchOutputVertexSize(input), 12u + 12 + 8 + 4 + 16);
    std::vector<uint8_t> out(2 * 52);
    input.output = out.data();
    TransformVerticesForBatch(input);
    EXPECT_EQ(input.output, out.data() + out.size());
    for (int i = 0; i < 2; ++i)
    {
        const uint8_t* v = out.data() + 52 * i;
        const Vector3f p = Read3(v);
        EXPECT_FLOAT_EQ(p.x, positions[i][0]);
        // With the rotation above y becomes -z, so the first vertex gives -3 and the second -5.
        EXPECT_FLOAT_EQ(p.y, -positions[i][2]);
        EXPECT_FLOAT_EQ(p.z, positions[i][1]);
        const Vector3f n = Read3(v + 12);
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, -1.0f) << "the transformed (0, 0, 1)";
        EXPECT_EQ(n.z, 0.0f);
        float uv[2];
        std::memcpy(uv, v + 24, 8);
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[1], 0.0f);
        uint32_t color;
        std::memcpy(&color, v + 32, 4);
        EXPECT_EQ(color, colors[i]) << "the middle block follows the generated uv";
        float tangent[4];
        std::memcpy(tangent, v + 36, 16);
        // The generated tangent points along x, which this rotation leaves alone, and has w = 1.
        EXPECT_EQ(tangent[0], 1.0f);
        EXPECT_EQ(tangent[3], 1.0f);
    }
    // A generated colour is white.
    BatchTransformInput white = input;
    white.options = kBatchGenerateColor;
    white.middle = nullptr;
    std::vector<uint8_t> out2(2 * 16);
    white.output = out2.data();
    TransformVerticesForBatch(white);
    uint32_t color;
    std::memcpy(&color, out2.data() + 12, 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
}

// Doubling x turns the normal (1, 0, 0) into 2 by the plain matrix and into 1 / 2 = 0.5 by the
// inverse transpose. Neither is scaled back to length 1, and the position is 2 both times.
TEST(BatchVertexTransform, InverseTransposedNormalsAreNotRenormalised)
{
    Matrix4x4f scale;
    scale.SetIdentity();
    scale.Get(0, 0) = 2;
    const float vertex[6] = {1, 1, 1, 1, 0, 0}; // position, normal
    for (bool inverseTranspose : {false, true})
    {
        BatchTransformInput input;
        input.matrix = scale;
        input.vertexCount = 1;
        input.source = reinterpret_cast<const uint8_t*>(vertex);
        input.sourceStride = 24;
        input.normalOffset = 12;
        input.options = inverseTranspose ? kBatchInverseTransposeNormals : 0u;
        uint8_t out[24];
        input.output = out;
        TransformVerticesForBatch(input);
        EXPECT_FLOAT_EQ(Read3(out + 12).x, inverseTranspose ? 0.5f : 2.0f);
        EXPECT_FLOAT_EQ(Read3(out).x, 2.0f);
    }
}

// The plain vertex is 12 + 4 + 8 = 24 bytes; a normal adds 12 in front of the colour and a tangent
// 16 at the end. Here a tangent is written without a normal too, giving 24 + 16 = 40.
TEST(BatchVertexTransform, SpriteWritersByRequestedChannels)
{
    const SpriteVertex vertices[2] = {{{1, 2, 0}, {0.25f, 0.5f}}, {{-1, 0, 0}, {0.75f, 1}}};
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));
    struct Case
    {
        bool normal, tangent;
        uint32_t size;
        uint32_t colorAt, uvAt, tangentAt;
    };
    const Case cases[] = {
        {false, false, 24, 12, 16, 0},
        {true, false, 36, 24, 28, 0},
        {true, true, 52, 24, 28, 36},
        {false, true, 40, 12, 16, 24},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.normal ? "normal" : "") + (c.tangent ? " tangent" : "");
        EXPECT_EQ(SpriteOutputVertexSize(c.normal, c.tangent), c.size) << what;
        std::vector<uint8_t> out(2 * c.size + 4, 0xEE);
        uint8_t* end =
            WriteSpriteVertices(vertices, vertices + 2, out.data(), world, 0x80FF00FFu, c.normal, c.tangent);
        EXPECT_EQ(end, out.data() + 2 * c.size) << what;
        EXPECT_EQ(out[2 * c.size], 0xEE) << what << ": nothing past the vertices";
        const uint8_t* second = out.data() + c.size;
        // The second vertex is read, so the size of the first is checked with it: x = -1 + 10 = 9.
        EXPECT_FLOAT_EQ(Read3(second).x, 9.0f) << what;
        uint32_t color;
        std::memcpy(&color, second + c.colorAt, 4);
        EXPECT_EQ(color, 0x80FF00FFu) << what;
        float uv[2];
        std::memcpy(uv, second + c.uvAt, 8);
        EXPECT_EQ(uv[0], 0.75f) << what;
        if (c.tangent)
        {
            float t[4];
            std::memcpy(t, second + c.tangentAt, 16);
            EXPECT_EQ(t[0], 1.0f) << what;
            EXPECT_EQ(t[3], -1.0f) << what;
        }
    }
}

// Each count through the writer's eight-, four-, two- and one-index steps, with a first vertex that makes
// some sums wrap past 16 bits: every index moved by the first vertex, nothing written past the last.
TEST(BatchVertexTransform, SpriteIndicesMoveToTheFirstVertexForEveryCount)
{
    std::vector<uint16_t> source(19);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint16_t>(i * 3 + 1);
    // Wraps for every non-zero first vertex used here: 0xFFFF + 4 gives 3.
    source[5] = 0xFFFF;
    // 65530 wraps only the larger indices (7 becomes 1), while 70000 does not fit 16 bits itself
    // and acts like 70000 - 65536 = 4464.
    for (uint32_t firstVertex : {0u, 4u, 65530u, 70000u})
        for (size_t count = 0; count <= source.size(); ++count)
        {
            std::vector<uint16_t> out(count + 2, 0xEEEE);
            uint16_t* end = WriteSpriteIndices(source.data(), source.data() + count, out.data(), firstVertex);
            EXPECT_EQ(end, out.data() + count) << count;
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ(out[i], static_cast<uint16_t>(source[i] + firstVertex)) << count << " " << i;
            EXPECT_EQ(out[count], 0xEEEE) << count << ": nothing past the indices";
        }
}
