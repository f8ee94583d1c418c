// Uniform blocks of GLSL programs on the OpenGL ES device: members written through the device's parameter
// path land at the offsets and strides the driver reports, the built-in matrices reach a block too, changed
// bytes are uploaded once and unchanged ones not at all, and what a shader reads from a block shows in the
// pixels drawn.
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace gles_test;

namespace
{
// The vertex stage reads the model-view-projection matrix from a block, the fragment stage a block holding
// a scalar, a vec3, a vec4, a mat3 (columns 16 bytes apart), a float array (elements 16 bytes apart) and
// an ivec2 that picks an element of the array.
const char* const kBlockSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
layout(std140) uniform PerDraw
{
    mat4 glstate_matrix_mvp;
};
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
layout(std140) uniform Material
{
    float _Scale;
    vec3 _Offset;
    vec4 _Color;
    mat3 _Mix;
    float _Weights[3];
    ivec2 _Select;
};
out vec4 fragColor;
void main()
{
    vec3 c = (_Mix * _Color.rgb) * _Scale + _Offset;
    fragColor = vec4(c * _Weights[_Select.x], 1.0);
}
#endif
)";

class BlockValues : public ShaderPropertyValueSource
{
public:
    void Float(const char* name, std::vector<float> values)
    {
        m_Floats[FastPropertyName(name).index] = values;
    }
    void Vector(const char* name, std::vector<float> values)
    {
        m_Vectors[FastPropertyName(name).index] = values;
    }
    void Matrix(const char* name, const Matrix4x4f& m)
    {
        m_Matrices[FastPropertyName(name).index].assign(m.GetPtr(), m.GetPtr() + 16);
    }
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        const std::map<int32_t, std::vector<float>>* table = kind == kShaderPropFloat    ? &m_Floats
                                                             : kind == kShaderPropVector ? &m_Vectors
                                                             : kind == kShaderPropMatrix ? &m_Matrices
                                                                                         : nullptr;
        if (table == nullptr)
            return nullptr;
        auto it = table->find(name.index);
        if (it == table->end())
            return nullptr;
        const size_t per = kind == kShaderPropFloat ? 1 : kind == kShaderPropVector ? 4 : 16;
        count = (int32_t)(it->second.size() / per);
        return it->second.data();
    }

private:
    std::map<int32_t, std::vector<float>> m_Floats, m_Vectors, m_Matrices;
};

class GlesUniformBlocks : public ::testing::Test
{
protected:
    static constexpr int32_t kSize = 16;

    void SetUp() override
    {
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        ASSERT_TRUE(GetDeviceCapsGLES().hasUniformBuffers);
        GfxDeviceGLES& d = *m_Device;
        m_ColorTexture = d.CreateTextureID();
        m_Color = gles_test::ActivatePlainColorTarget(d, m_ColorTexture, kSize);
        d.SetBlendState(d.CreateBlendState(GfxBlendState()));
        Matrix4x4f identity(Matrix4x4f::identity);
        d.SetProjectionMatrix(identity);
        d.SetViewMatrix(identity);
        d.SetWorldMatrix(identity);

        // A quad over the whole target.
        const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Vertices = d.CreateVertexBuffer();
        m_Indices = d.CreateIndexBuffer();
        d.UpdateBuffer(m_Vertices, 0, 0, sizeof(corners), corners, 0);
        d.UpdateBuffer(m_Indices, 0, 0, sizeof(indices), indices, 0);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        m_Declaration = d.GetVertexDeclaration(layout);

        m_Program = d.CreateGpuProgram(4, kBlockSource, m_Params);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        GpuProgram* programs[kShaderStageCount] = {m_Program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {&m_Params};
        d.SetShadersThreadable(programs, parameters);
    }

    void TearDown() override
    {
        if (!m_Device)
            return;
        m_Device->SetRenderTargets(RenderTargetSetup());
        if (m_Program != nullptr)
            m_Device->DestroyGpuProgramVariant(m_Program);
        m_Device->DeleteBuffer(m_Vertices);
        m_Device->DeleteBuffer(m_Indices);
        m_Device->DestroyRenderSurface(m_Color);
        m_Device.reset();
    }

    // The device's parameter path: the value stream of the program's parameters, applied to the program.
    void Apply(const BlockValues& values)
    {
        std::vector<uint8_t> stream(m_Params.GetStreamSize() + 16);
        ASSERT_GT(m_Params.WriteValueStream(values, stream.data(), stream.size()), 0u);
        m_Device->SetProgramValues(stream.data());
    }

    void Draw()
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        VertexStreamSource stream;
        stream.buffer = m_Vertices;
        stream.stride = 12;
        DrawRange range;
        range.topology = kPrimitiveTriangles;
        range.indexCount = 6;
        range.vertexCount = 4;
        m_Device->DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration, ShaderChannelsRecord());
    }

    std::array<int, 3> Pixel(int32_t x, int32_t y)
    {
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        const uint8_t* p = &pixels[((size_t)y * kSize + (size_t)x) * 4];
        return {p[0], p[1], p[2]};
    }

    static void ExpectNear(const std::array<int, 3>& actual, const std::array<int, 3>& expected,
                           const char* what)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(actual[(size_t)c] - expected[(size_t)c]), 1)
                << what << ": channel " << c << " is " << actual[(size_t)c] << ", expected "
                << expected[(size_t)c];
    }

    // Values whose colour (0.375, 0.25, 0.625) times the picked weight comes out only when every member is
    // read at its place: the mat3 swaps red and blue.
    static BlockValues MaterialValues(float select)
    {
        BlockValues v;
        v.Float("_Scale", {0.5f});
        v.Vector("_Offset", {0.25f, 0.0f, 0.125f, 99.0f});
        v.Vector("_Color", {1.0f, 0.5f, 0.25f, 1.0f});
        Matrix4x4f mix;
        mix.SetIdentity();
        mix.Get(0, 0) = 0.0f;
        mix.Get(2, 2) = 0.0f;
        mix.Get(0, 2) = 1.0f;
        mix.Get(2, 0) = 1.0f;
        mix.Get(3, 0) = 7.0f; // outside the 3x3 part: never read
        v.Matrix("_Mix", mix);
        v.Float("_Weights", {0.2f, 1.0f, 0.4f});
        v.Vector("_Select", {select, 0.0f, 5.0f, 5.0f});
        return v;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    TextureID m_ColorTexture;
    RenderSurface* m_Color = nullptr;
    VertexBuffer* m_Vertices = nullptr;
    IndexBuffer* m_Indices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
};

TEST_F(GlesUniformBlocks, BlocksAreDeclaredWithTheDriversSizesAndMemberOffsets)
{
    const auto& blocks = m_Params.GetConstantBuffers();
    ASSERT_EQ(blocks.size(), 2u);
    // Both blocks are known to the device with their sizes as soon as the program exists.
    EXPECT_EQ(m_Device->ConstantBuffers().Count(), 2u);
    const GpuProgramParameters::ConstantBuffer* material = nullptr;
    for (const auto& block : blocks)
        if (block.name == FastPropertyName("Material"))
            material = &block;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->size, 160); // std140: ivec2 at 144, rounded up to 16
    const struct
    {
        const char* name;
        int32_t offset, arraySize, dimension;
        bool matrix;
    } members[] = {
        {"_Scale", 0, 0, 1, false}, {"_Offset", 16, 0, 3, false},  {"_Color", 32, 0, 4, false},
        {"_Mix", 48, 0, 3, true},   {"_Weights", 96, 3, 1, false}, {"_Select", 144, 0, 2, false},
    };
    for (const auto& m : members)
    {
        const GpuProgramParameters::ValueParameter* found = nullptr;
        for (const auto& p : m_Params.GetValueParams())
            if (p.name == FastPropertyName(m.name))
                found = &p;
        ASSERT_NE(found, nullptr) << m.name;
        EXPECT_NE(found->constantBuffer, 0) << m.name;
        EXPECT_EQ(found->index, m.offset) << m.name;
        EXPECT_EQ(found->arraySize, m.arraySize) << m.name;
        EXPECT_EQ(found->dimension, m.dimension) << m.name;
        EXPECT_EQ(found->isMatrix, m.matrix) << m.name;
    }
    // The block's built-in matrix is not a material parameter.
    for (const auto& p : m_Params.GetValueParams())
        EXPECT_NE(p.name, FastPropertyName("glstate_matrix_mvp"));
}

TEST_F(GlesUniformBlocks, MembersSetThroughTheParameterPathChangeWhatIsDrawn)
{
    Apply(MaterialValues(1.0f));
    Draw();
    // (0.375, 0.25, 0.625) x 1.0
    ExpectNear(Pixel(8, 8), {96, 64, 159}, "weight 1");

    // Another element of the array, picked by the integer member.
    Apply(MaterialValues(2.0f));
    Draw();
    ExpectNear(Pixel(8, 8), {38, 26, 64}, "weight 0.4");

    // The block bytes hold the values at the driver's strides (integers as integers).
    const ConstantBufferSetGLES& set = m_Device->ConstantBuffers();
    const std::vector<uint8_t>* material = nullptr;
    for (size_t i = 0; i < set.Count(); ++i)
        if (set.EntryAt(i).data.size() == 160)
            material = &set.EntryAt(i).data;
    ASSERT_NE(material, nullptr);
    auto floatAt = [&](size_t offset)
    {
        float f;
        std::memcpy(&f, material->data() + offset, 4);
        return f;
    };
    int32_t select;
    std::memcpy(&select, material->data() + 144, 4);
    EXPECT_EQ(select, 2);
    EXPECT_EQ(floatAt(48 + 8), 1.0f);  // _Mix column 0, row 2
    EXPECT_EQ(floatAt(48 + 12), 0.0f); // column padding keeps its zero
    EXPECT_EQ(floatAt(48 + 32), 1.0f); // column 2, row 0
    EXPECT_EQ(floatAt(96 + 16), 1.0f); // _Weights[1]
    EXPECT_EQ(floatAt(16 + 12), 0.0f); // _Offset is three floats: the fourth is not written
}

TEST_F(GlesUniformBlocks, BuiltinMatricesInABlockFollowTheDeviceMatrices)
{
    Apply(MaterialValues(1.0f));
    // Half as wide: the quad covers the middle columns only.
    Matrix4x4f narrow;
    narrow.SetIdentity();
    narrow.Get(0, 0) = 0.5f;
    m_Device->SetWorldMatrix(narrow);
    Draw();
    ExpectNear(Pixel(8, 8), {96, 64, 159}, "inside the narrow quad");
    ExpectNear(Pixel(1, 8), {0, 0, 0}, "outside the narrow quad");
    m_Device->SetWorldMatrix(Matrix4x4f(Matrix4x4f::identity));
    Draw();
    ExpectNear(Pixel(1, 8), {96, 64, 159}, "the full quad");
}

TEST_F(GlesUniformBlocks, OnlyChangedBlocksAreUploaded)
{
    Apply(MaterialValues(1.0f));
    Draw();
    RecordingShim shim(m_Device->Api());
    // The same values and matrices: no block is uploaded again, and the cached bindings make no call.
    Apply(MaterialValues(1.0f));
    Draw();
    EXPECT_EQ(shim.Count("glBufferSubData") + shim.Count("glBufferData"), 0u);
    EXPECT_EQ(shim.Count("glBindBufferBase"), 0u);
    // One member changes: its block (and only it) is uploaded once, however many draws follow.
    shim.Clear();
    Apply(MaterialValues(2.0f));
    Draw();
    Draw();
    EXPECT_EQ(shim.Count("glBufferSubData") + shim.Count("glBufferData"), 1u);
    // A new world matrix changes the other block.
    shim.Clear();
    Matrix4x4f moved(Matrix4x4f::identity);
    moved.Get(0, 3) = 0.25f;
    m_Device->SetWorldMatrix(moved);
    Draw();
    EXPECT_EQ(shim.Count("glBufferSubData") + shim.Count("glBufferData"), 1u);
}
} // namespace
