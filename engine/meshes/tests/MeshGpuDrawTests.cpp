// Meshes on the OpenGL ES device on the software rasteriser: a mesh of a triangles and a quads sub-mesh
// drawn from its own buffers, and the same squares drawn through the device's dynamic vertex buffer (a mesh
// copied into a chunk and an emulated-quad chunk), both compared with one stored image.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshCombine.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
// Both stages come from this one text, told apart by the VERTEX and FRAGMENT macros. The raw
// string opens directly on the #version line because GLSL ES accepts nothing before it. The output
// is multiplied by _Tint, and a GL uniform that is never set reads as zero, so SetUp has to supply
// a tint before any draw shows colour.
const char* const kColorSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_color = _glesColor;
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
uniform vec4 _Tint;
out vec4 fragColor;
void main()
{
    fragColor = v_color * _Tint;
}
#endif
)";

class TintValues : public ShaderPropertyValueSource
{
public:
    // Returns a pointer into this object, so the source must live for as long as the caller reads
    // the value. In SetUp a temporary is enough, as it lasts until the WriteValueStream expression
    // ends. Any other name or kind gets null, though count is still set to 1.
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        count = 1;
        if (kind == kShaderPropVector && name.index == FastPropertyName("_Tint").index)
            return m_Tint.data();
        return nullptr;
    }

private:
    // White leaves the product in the shader equal to the interpolated vertex colour.
    std::array<float, 4> m_Tint{1.0f, 1.0f, 1.0f, 1.0f};
};

constexpr int32_t kSize = 64;
// These are bits 0 and 2 of the 0x0D that the vertices are stored with. Bit 3, the UV0, sits in
// the buffers but is not asked for, so a draw has to step over it by the stride.
constexpr uint32_t kDrawnChannels = 0x05; // position and colour

// Position, colour and UV0: the one-stream layout of the static format 0x0D.
struct Vertex
{
    // The fields take 12 + 4 + 8 = 24 bytes with no padding. MakeMesh and the chunk test copy
    // whole arrays of this struct with memcpy, so its layout must stay equal to that of format
    // 0x0D.
    float position[3];
    uint8_t color[4];
    float uv[2];
};

// The corners run counter-clockwise from the bottom left, and the colours follow the same order.
// The index lists 0 1 2, 0 2 3 and the quad 0 1 2 3 depend on this, both splitting the square
// along the diagonal from corner 0 to corner 2.
std::vector<Vertex> SquareVertices(float left, float right, float bottom, float top,
                                   const uint8_t (&rgb)[4][3])
{
    const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    std::vector<Vertex> vertices(4);
    for (int i = 0; i < 4; ++i)
    {
        vertices[i] = Vertex{
            {corners[i][0], corners[i][1], 0.5f}, {rgb[i][0], rgb[i][1], rgb[i][2], 255}, {0.0f, 0.0f}};
    }
    return vertices;
}

// The corner colours do not lie on one plane, so the choice of diagonal shows in the image. Split
// along corners 0 and 2, the centre is about (255, 128, 0); along corners 1 and 3 it would be
// about (208, 80, 40).
const uint8_t kWarm[4][3] = {{255, 0, 0}, {255, 160, 0}, {255, 255, 0}, {160, 0, 80}};
const uint8_t kCool[4][3] = {{0, 0, 255}, {0, 200, 255}, {0, 255, 120}, {80, 0, 200}};

class MeshGpuDraw : public gles_test::DeviceTest
{
protected:
    void SetUp() override
    {
        gles_test::DeviceTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before m_Device is dereferenced.
        if (HasFatalFailure())
            return;
        // As the player's graphics start-up.
        ResolveStaticVertexFormats();
        GfxDeviceGLES& device = *m_Device;
        m_ColorTexture = device.CreateTextureID();
        m_Color = device.CreateRenderColorSurface(m_ColorTexture, kSize, kSize, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt{0, 0, kSize, kSize});
        Matrix4x4f identity(Matrix4x4f::identity);
        // With all three matrices at identity, vertex positions are clip coordinates: x = -0.9
        // lands at (-0.9 + 1) / 2 * 64 = 3.2 pixels. A test that sets a world matrix has to put it
        // back itself before drawing untransformed vertices.
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        GfxRasterState noCull;
        // Mirroring reverses the winding on screen, so with culling on, the mirrored square of
        // CombinedMeshesDrawAlike could disappear from the image.
        noCull.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(noCull));
        device.SetDepthState(device.CreateDepthState(GfxDepthState{0, 8}));
        device.SetBlendState(device.CreateBlendState(GfxBlendState()));
        m_Program = device.CreateGpuProgram(4, kColorSource, m_Params);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        // Only the first slot is given and the others become null, since the single program
        // carries both the vertex and the fragment stage.
        GpuProgram* programs[kShaderStageCount] = {m_Program};
        const GpuProgramParameters* parameters[kShaderStageCount] = {&m_Params};
        device.SetShadersThreadable(programs, parameters);
        // The stream is sized from m_Params, so this has to come after the program's creation. A
        // result of 0 from WriteValueStream counts as failure.
        std::vector<uint8_t> stream(m_Params.GetStreamSize() + 16);
        ASSERT_NE(m_Params.WriteValueStream(TintValues(), stream.data(), stream.size()), 0u);
        device.SetProgramValues(stream.data());
    }
    void TearDown() override
    {
        // gtest runs TearDown even when SetUp stopped at a fatal assertion, so each resource may
        // still be null here. The surface is unbound before it is destroyed, and the base goes
        // last because these calls need m_Device.
        if (m_Device != nullptr)
        {
            m_Device->SetRenderTargets(RenderTargetSetup());
            if (m_Program != nullptr)
                m_Device->DestroyGpuProgramVariant(m_Program);
            if (m_Color != nullptr)
                m_Device->DestroyRenderSurface(m_Color);
        }
        gles_test::DeviceTest::TearDown();
    }

    void Clear()
    {
        const float clearColor[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        m_Device->Clear(kGfxClearColor, clearColor, 1.0f, 0);
    }

    imagediff::Image Read()
    {
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        imagediff::Image image;
        image.width = image.height = kSize;
        image.rgba.resize(pixels.size());
        // Rows are copied in reverse because GL hands back the bottom row first while the image
        // starts at the top: image row 0 comes from read row 63.
        for (int32_t y = 0; y < kSize; ++y)
            std::memcpy(&image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                        (size_t)kSize * 4);
        return image;
    }

    // A mesh of the given vertices with one sub-mesh per index list.
    Mesh* MakeMesh(const std::vector<Vertex>& vertices,
                   const std::vector<std::pair<int32_t, std::vector<uint16_t>>>& subMeshes)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        m_Objects.push_back(mesh);
        mesh->ResizeVertices(static_cast<uint32_t>(vertices.size()), 0x0D);
        SharedMeshData& data = mesh->GetWritableSharedData();
        // The memcpy below is right only if the mesh lays out one vertex exactly as Vertex does,
        // so the stride is checked first.
        EXPECT_EQ(data.vertexData.GetStride(0), sizeof(Vertex));
        std::memcpy(data.vertexData.m_Data, vertices.data(), vertices.size() * sizeof(Vertex));
        // Starting from empty arrays makes byte offsets count from 0 and sub-mesh numbers match
        // the positions in the argument list.
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        for (const auto& [topology, indices] : subMeshes)
        {
            SubMesh sub;
            sub.topology = topology;
            // The offset is taken before this list's bytes are appended. Six triangle indices take
            // bytes 0 to 11, so a quad list that follows starts at byte 12.
            sub.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
            sub.indexCount = static_cast<uint32_t>(indices.size());
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
            for (size_t i = 0; i < indices.size() * 2; ++i)
                data.m_IndexBuffer.push_back(bytes[i]);
            data.m_SubMeshes.push_back(sub);
        }
        // The ranges are worked out from the indices, so this waits until every sub-mesh and the
        // whole index buffer are in place.
        for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
            mesh->RecalculateSubMeshVertexRange(i);
        // The data was written straight into the shared arrays, so the mesh has to be told that
        // its channels and indices changed.
        mesh->SetChannelsDirty(0x0D, true);
        return mesh;
    }

    TextureID m_ColorTexture;
    RenderSurface* m_Color = nullptr;
    GpuProgram* m_Program = nullptr;
    // This is a member rather than a local of SetUp because its address is handed to the device
    // there, while the draws happen later in the test bodies.
    GpuProgramParameters m_Params;
};

void CompareWithGolden(const imagediff::Image& actual, const std::string& name, int32_t maxTolerance,
                       double meanTolerance)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_MESHES_TEST_DATA, name, maxTolerance, meanTolerance,
                                   "mesh-golden-failures");
}

TEST_F(MeshGpuDraw, MeshBuffersAndDynamicVBODrawTheSameSquares)
{
    ShaderChannelsRecord channels;
    channels.channelMask = kDrawnChannels;
    std::vector<Vertex> vertices = SquareVertices(-0.9f, -0.1f, -0.6f, 0.6f, kWarm);
    const std::vector<Vertex> right = SquareVertices(0.1f, 0.9f, -0.8f, 0.4f, kCool);
    // The right square's vertices become numbers 4 to 7, which is what the quad sub-mesh indexes.
    vertices.insert(vertices.end(), right.begin(), right.end());

    // From the mesh's own buffers: sub-mesh 0 triangles, sub-mesh 1 quads (drawn through its triangle copy).
    Mesh* mesh =
        MakeMesh(vertices, {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}, {kPrimitiveQuads, {4, 5, 6, 7}}});
    Clear();
    EXPECT_TRUE(DrawMesh(channels, *mesh, 0));
    EXPECT_TRUE(DrawMesh(channels, *mesh, 1));
    const SubMesh& quads = mesh->GetSharedData().m_SubMeshes[1];
    // The triangle copy follows the original indices: 6 * 2 bytes of triangles and 4 * 2 bytes of
    // quad make 20. One quad becomes two triangles, hence 6 indices.
    EXPECT_EQ(quads.triangleFirstByte, 20u);
    EXPECT_EQ(quads.triangleIndexCount, 6u);
    EXPECT_EQ(mesh->GetRenderingData().vertexFormat,
              GetMeshVertexFormatManager().GetMeshVertexFormat(mesh->GetSharedData().vertexData.m_Channels));
    CompareWithGolden(Read(), "MeshTwoSquares.png", 2, 0.2);

    // Through the dynamic vertex buffer (one buffer per chunk on this device): the left square as a mesh
    // copied into a chunk, the right one as an emulated-quad chunk.
    DynamicVBO* vbo = m_Device->GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(static_cast<GenericDynamicVBO*>(vbo)->GetBufferMode(), 1);
    Mesh* left = MakeMesh(std::vector<Vertex>(vertices.begin(), vertices.begin() + 4),
                          {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}});
    // Without this clear, the squares left by the first half could satisfy the second comparison.
    Clear();
    EXPECT_TRUE(DrawMeshThroughDynamicVBO(channels, *left, kPositionColorUV0VertexFormat, true));
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo->GetChunk(sizeof(Vertex), 4, 4, kPrimitiveQuads, &chunk));
    std::memcpy(chunk.vertices, right.data(), 4 * sizeof(Vertex));
    // Indices count from the chunk's own first vertex, so the right square uses 0 to 3 here and
    // not 4 to 7.
    const uint16_t quad[4] = {0, 1, 2, 3};
    std::memcpy(chunk.indices, quad, sizeof(quad));
    // The chunk is filled first, then released with the numbers of vertices and indices really
    // written, and only then drawn.
    vbo->ReleaseChunk(chunk, 4, 4);
    DynamicVBODrawParams params;
    params.stride = sizeof(Vertex);
    MeshVertexFormat* format = kPositionColorUV0VertexFormat.GetFormat();
    ASSERT_NE(format, nullptr);
    vbo->DrawChunk(chunk, params, 0x0D, format->GetVertexDeclaration(kDrawnChannels), nullptr, 0);
    CompareWithGolden(Read(), "MeshTwoSquares.png", 2, 0.2);

    // The same declaration comes back from the format's cache.
    const size_t cached = format->GetCachedDeclarationCount();
    // The draws above already asked for this mask, so neither lookup may add an entry to the count
    // read before them.
    EXPECT_EQ(format->GetVertexDeclaration(kDrawnChannels), format->GetVertexDeclaration(kDrawnChannels));
    EXPECT_EQ(format->GetCachedDeclarationCount(), cached);
}

TEST_F(MeshGpuDraw, ShortStripsAndQuadsDrawNothing)
{
    ShaderChannelsRecord channels;
    channels.channelMask = kDrawnChannels;
    // Three indices make 3 / 4 = 0 whole quads, and a strip needs three indices for its first
    // triangle but has two.
    Mesh* mesh = MakeMesh(SquareVertices(-0.9f, 0.9f, -0.9f, 0.9f, kWarm),
                          {{kPrimitiveQuads, {0, 1, 2}}, {kPrimitiveTriangleStrip, {0, 1}}});
    Clear();
    EXPECT_FALSE(DrawMesh(channels, *mesh, 0));
    EXPECT_EQ(mesh->GetSubMeshDrawRange(0, false).indexCount, 0u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, true).indexCount, 0u);
    // The square would span roughly pixels 3 to 61, so pixel 0, which all the others are compared
    // with, would keep the clear colour even if something were drawn.
    const imagediff::Image image = Read();
    // Every pixel keeps the clear colour.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        ASSERT_EQ(image.rgba[i + 1], image.rgba[1]) << "pixel " << i / 4;
}
// Three inputs moved by their own matrices, one of them mirrored, combined into one mesh: drawn once with no
// world matrix it gives the image of the three drawn one by one under their matrices.
TEST_F(MeshGpuDraw, CombinedMeshesDrawAlike)
{
    ShaderChannelsRecord channels;
    channels.channelMask = kDrawnChannels;
    Mesh* warm = MakeMesh(SquareVertices(0.0f, 0.5f, 0.0f, 0.4f, kWarm), {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}});
    Mesh* cool = MakeMesh(SquareVertices(0.0f, 0.4f, 0.0f, 0.6f, kCool), {{kPrimitiveQuads, {0, 1, 2, 3}}});
    std::vector<Vertex> fan = SquareVertices(-0.2f, 0.3f, -0.3f, 0.2f, kWarm);
    fan.resize(3);
    Mesh* triangle = MakeMesh(fan, {{kPrimitiveTriangles, {0, 1, 2}}});

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(-0.85f, 0.3f, 0.0f));
    Matrix4x4f mirrored;
    mirrored.SetScale(Vector3f(-1.2f, 1.0f, 1.0f));
    // Column 3 holds the translation, so x' = 0.8 - 1.2x: the square's 0 to 0.4 lands on 0.8 down
    // to 0.32.
    mirrored.Get(0, 3) = 0.8f;
    mirrored.Get(1, 3) = -0.7f;
    Matrix4x4f turned;
    turned.SetTRS(Vector3f(0.1f, -0.2f, 0.0f), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.7f),
                  Vector3f(1.3f, 0.8f, 1.0f));
    // The determinant is -1.2 * 1 * 1 = -1.2. The check keeps this input a real mirror if the
    // numbers are edited.
    ASSERT_LT(Determinant4x4(mirrored), 0.0f);

    Clear();
    const Mesh* inputs[3] = {warm, cool, triangle};
    const Matrix4x4f* matrices[3] = {&moved, &mirrored, &turned};
    for (int i = 0; i < 3; ++i)
    {
        m_Device->SetWorldMatrix(*matrices[i]);
        EXPECT_TRUE(DrawMesh(channels, *const_cast<Mesh*>(inputs[i]), 0));
    }
    const imagediff::Image separate = Read();
    CompareWithGolden(separate, "MeshCombinedThree.png", 2, 0.2);

    Mesh* combined = CreateObjectOfClass<Mesh>();
    m_Objects.push_back(combined);
    std::vector<CombineInstance> instances(3);
    for (int i = 0; i < 3; ++i)
    {
        instances[i].mesh = const_cast<Mesh*>(inputs[i]);
        instances[i].transform = *matrices[i];
    }
    CombineMeshes(instances, *combined, true, true);
    // The inputs bring 4 + 4 + 3 vertices. A sub-mesh has a single topology, so reaching one
    // sub-mesh means the quad input has been brought to the triangles of the other two.
    ASSERT_EQ(11u, combined->GetVertexCount());
    ASSERT_EQ(1u, combined->GetSubMeshCount());
    Clear();
    // The loop left the last input's matrix set. The combined vertices are already moved, so
    // drawing under it would transform them twice.
    m_Device->SetWorldMatrix(Matrix4x4f(Matrix4x4f::identity));
    EXPECT_TRUE(DrawMesh(channels, *combined, 0));
    CompareWithGolden(Read(), "MeshCombinedThree.png", 2, 0.2);
}
} // namespace
