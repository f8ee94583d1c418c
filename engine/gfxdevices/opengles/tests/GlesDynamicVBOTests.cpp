// The dynamic vertex buffer on the OpenGL ES device: the chunks of a frame share one GL buffer per kind at
// growing offsets and still draw their own vertices, also at an offset that is no whole number of vertices;
// the frame's end gives the shared buffers back; draw ranges name their first vertex in vertices; the
// resource reload forgets the buffers and framebuffers, and the next draw makes them afresh.
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/DrawBuffersGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
const char* const kSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 o;
void main() { o = v_color; }
#endif
)";

constexpr int32_t kSize = 8;

struct Vertex
{
    float position[3];
    uint8_t color[4];
};

class GlesDynamicVBO : public gles_test::DeviceTest
{
protected:
    void SetUp() override
    {
        gles_test::DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        GfxDeviceGLES& d = *m_Device;
        m_Color = gles_test::ActivatePlainColorTarget(d, d.CreateTextureID(), kSize);
        Matrix4x4f identity(Matrix4x4f::identity);
        d.SetProjectionMatrix(identity);
        d.SetViewMatrix(identity);
        d.SetWorldMatrix(identity);
        m_Program = d.CreateGpuProgram(4, kSource, m_Params);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        GpuProgram* programs[kShaderStageCount] = {m_Program};
        const GpuProgramParameters* params[kShaderStageCount] = {&m_Params};
        d.SetShadersThreadable(programs, params);
    }
    void TearDown() override
    {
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
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    // The target against a stored image that is black on the left and green on the right (read back
    // bottom row first); then the dynamic buffer's frame ends.
    void ExpectLeftBlackRightGreen(const char* golden)
    {
        imagediff::Image image;
        image.width = image.height = kSize;
        image.rgba = Read();
        gles_test::CompareWithGolden(image, golden, 2, 0.5);
        EXPECT_EQ(image.rgba[1], 0);
        EXPECT_EQ(image.rgba[(kSize - 1) * 4 + 1], 255);
        const uint32_t ended = DynamicVBO::EndFrame();
        m_Device->AdvanceDynamicVBOFrame(static_cast<uint16_t>(ended & 0xFFFFu));
    }

    RenderSurface* m_Color = nullptr;
    GpuProgram* m_Program = nullptr;
    GpuProgramParameters m_Params;
};

// Position (3 floats) and colour (4 bytes) in one stream: the layout of Vertex.
VertexDeclaration* VertexDeclarationOf(GfxDeviceGLES& device)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 1};
    return device.GetVertexDeclaration(layout);
}

const VertexBufferGLES* VerticesOf(DynamicVBO& vbo, const DynamicVBOChunk& chunk)
{
    const DynamicVBOChunkRecord* record = vbo.GetChunkInfo(chunk, false);
    return record != nullptr ? AsBufferGLES<VertexBufferGLES>(record->vertexBuffer) : nullptr;
}

TEST_F(GlesDynamicVBO, ChunksAtSharedBufferOffsetsDrawTheirOwnVertices)
{
    VertexDeclaration* declaration = VertexDeclarationOf(*m_Device);
    DynamicVBO* vbo = m_Device->GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    const struct
    {
        bool indexed;
        uint32_t padBytes; // a chunk written before the drawn one (not a multiple of its 16-byte vertices)
        uint8_t red;
    } cases[] = {{true, 20, 200}, {false, 20, 90}, {true, 0, 40}, {false, 32, 250}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "indexed " << c.indexed << ", after " << c.padBytes << " bytes");
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        DynamicVBOChunk pad;
        if (c.padBytes != 0)
        {
            ASSERT_TRUE(vbo->GetChunk(c.padBytes, 1, 0, kPrimitiveTriangles, &pad));
            std::memset(pad.vertices, 0x7F, c.padBytes);
            vbo->ReleaseChunk(pad, 1, 0);
        }
        const uint32_t vertexCount = c.indexed ? 4 : 6;
        DynamicVBOChunk chunk;
        ASSERT_TRUE(
            vbo->GetChunk(sizeof(Vertex), vertexCount, c.indexed ? 6 : 0, kPrimitiveTriangles, &chunk));
        auto* v = static_cast<Vertex*>(chunk.vertices);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            const uint32_t corner = c.indexed ? i : quad[i];
            v[i] = Vertex{{corners[corner][0], corners[corner][1], 0.5f}, {c.red, 0, 255, 255}};
        }
        if (c.indexed)
            std::memcpy(chunk.indices, quad, sizeof(quad));
        vbo->ReleaseChunk(chunk, vertexCount, c.indexed ? 6 : 0);
        DynamicVBODrawParams params;
        params.stride = sizeof(Vertex);
        vbo->DrawChunk(chunk, params, 0x05, declaration, nullptr, 0);

        // Both chunks sit in one GL buffer, the drawn one behind the other.
        const VertexBufferGLES* drawn = VerticesOf(*vbo, chunk);
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(drawn->GLName(), 0u);
        EXPECT_EQ(drawn->GLOffset(), c.padBytes);
        if (c.padBytes != 0)
        {
            EXPECT_EQ(VerticesOf(*vbo, pad)->GLName(), drawn->GLName());
        }
        const std::vector<uint8_t> pixels = Read();
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            ASSERT_EQ(pixels[p], c.red) << "pixel " << p / 4;
            ASSERT_EQ(pixels[p + 2], 255) << "pixel " << p / 4;
        }

        // The frame's end voids the ranges and gives the shared buffers back to the pool.
        const uint32_t ended = DynamicVBO::EndFrame();
        m_Device->AdvanceDynamicVBOFrame(static_cast<uint16_t>(ended & 0xFFFFu));
        EXPECT_EQ(drawn->GLName(), 0u);
        EXPECT_EQ(BufferManagerGLES::Get().StreamBufferCount(0), 0u);
        EXPECT_EQ(BufferManagerGLES::Get().StreamBufferCount(1), 0u);
    }
}

// A chunk holds two quads, 6 vertices each: red on the left half, green on the right half. Ranges that
// start at vertex 6 (or, indexed, at base vertex 4) draw the green quad alone, also behind an earlier
// chunk in the same buffer.
TEST_F(GlesDynamicVBO, RangesStartAtTheirFirstVertexCountedInVertices)
{
    VertexDeclaration* declaration = VertexDeclarationOf(*m_Device);
    DynamicVBO* vbo = m_Device->GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    const float corners[4][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}};
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    const uint8_t colors[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    const struct
    {
        const char* name;
        bool indexed;
        uint32_t padBytes;
    } cases[] = {{"non-indexed", false, 0},
                 {"non-indexed behind a chunk", false, 48},
                 {"indexed", true, 0},
                 {"indexed behind a chunk", true, 48}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        if (c.padBytes != 0)
        {
            DynamicVBOChunk pad;
            ASSERT_TRUE(
                vbo->GetChunk(sizeof(Vertex), c.padBytes / sizeof(Vertex), 0, kPrimitiveTriangles, &pad));
            std::memset(pad.vertices, 0x7F, c.padBytes);
            vbo->ReleaseChunk(pad, c.padBytes / sizeof(Vertex), 0);
        }
        const uint32_t perQuad = c.indexed ? 4 : 6;
        DynamicVBOChunk chunk;
        ASSERT_TRUE(
            vbo->GetChunk(sizeof(Vertex), 2 * perQuad, c.indexed ? 6 : 0, kPrimitiveTriangles, &chunk));
        auto* v = static_cast<Vertex*>(chunk.vertices);
        for (uint32_t q = 0; q < 2; ++q)
            for (uint32_t i = 0; i < perQuad; ++i)
            {
                const uint32_t corner = c.indexed ? i : quad[i];
                v[q * perQuad + i] = Vertex{{corners[corner][0] + (float)q, corners[corner][1], 0.5f},
                                            {colors[q][0], colors[q][1], colors[q][2], colors[q][3]}};
            }
        if (c.indexed)
            std::memcpy(chunk.indices, quad, sizeof(quad));
        vbo->ReleaseChunk(chunk, 2 * perQuad, c.indexed ? 6 : 0);
        DynamicVBODrawParams params;
        params.stride = sizeof(Vertex);
        // An input range: the first vertex (the base vertex when indexed) of the second quad.
        DrawRange second;
        second.firstVertex = perQuad;
        second.vertexCount = perQuad;
        second.indexCount = c.indexed ? 6 : 0;
        vbo->DrawChunk(chunk, params, 0x05, declaration, &second, 1);
        ExpectLeftBlackRightGreen("DynamicVBOSecondQuad.png");
    }
}

// Immediate-mode quads in the unit square under the orthographic projection: the projection's identity
// view resets the world matrix, and a world matrix set after it applies (it halves the quad into the
// right half); the quad reaches the target.
TEST_F(GlesDynamicVBO, ImmediateQuadsUnderTheOrthoProjectionTakeTheWorldMatrix)
{
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
    Matrix4x4f world(Matrix4x4f::identity);
    world.Get(0, 0) = 0.5f;
    world.Get(0, 3) = 0.5f;
    Matrix4x4f leftover(Matrix4x4f::identity);
    leftover.Get(0, 3) = 3.0f;
    m_Device->SetWorldMatrix(leftover); // as the last renderer leaves it
    LoadOrthoProjection(*m_Device, -1.0f, 100.0f);
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_EQ(m_Device->GetWorldMatrix().m_Data[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    m_Device->SetWorldMatrix(world);
    m_Device->ImmediateBegin(kPrimitiveQuads, nullptr);
    m_Device->ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
        m_Device->ImmediateVertex(corner[0], corner[1], 0.0f);
    m_Device->ImmediateEnd();
    ExpectLeftBlackRightGreen("ImmediateOrthoWorld.png");
}

// The resource reload (the context's objects made again after the context went) forgets the device's GL
// objects instead of deleting them, since in a new context their names may be those of objects made since:
// not one delete reaches the driver, the old buffer and framebuffer still exist, the engine's reload step
// runs (its shader line is logged), and the next frame draws with a fresh dynamic buffer and a fresh
// framebuffer for the same target.
TEST_F(GlesDynamicVBO, AReloadForgetsTheContextsObjectsAndTheNextDrawMakesThemAfresh)
{
    VertexDeclaration* declaration = VertexDeclarationOf(*m_Device);
    RenderTargetSetup target;
    target.color[0] = m_Color;
    target.colorCount = 1;
    FunctionTableGLES& gl = m_Device->Api();
    // A full-target quad of one red through the dynamic buffer; answers the GL names it drew with.
    auto drawQuad = [&](uint8_t red, uint32_t* buffer, GLint* framebuffer)
    {
        m_Device->SetRenderTargets(target);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
        // The pass and its states are set for each draw, as the engine's materials do.
        GfxRasterState noCull;
        noCull.cullMode = 0;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{0, 8}));
        GpuProgram* programs[kShaderStageCount] = {m_Program};
        const GpuProgramParameters* params[kShaderStageCount] = {&m_Params};
        m_Device->SetShadersThreadable(programs, params);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearColor, black, 1.0f, 0);
        DynamicVBO* vbo = m_Device->GetDynamicVBO();
        ASSERT_NE(vbo, nullptr);
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo->GetChunk(sizeof(Vertex), 6, 0, kPrimitiveTriangles, &chunk));
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        auto* v = static_cast<Vertex*>(chunk.vertices);
        for (int i = 0; i < 6; ++i)
            v[i] = Vertex{{corners[i][0], corners[i][1], 0.5f}, {red, 0, 255, 255}};
        vbo->ReleaseChunk(chunk, 6, 0);
        DynamicVBODrawParams drawParams;
        drawParams.stride = sizeof(Vertex);
        vbo->DrawChunk(chunk, drawParams, 0x05, declaration, nullptr, 0);
        *buffer = VerticesOf(*vbo, chunk)->GLName();
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, framebuffer);
        const std::vector<uint8_t> pixels = Read();
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            ASSERT_EQ(pixels[p], red) << "pixel " << p / 4;
            ASSERT_EQ(pixels[p + 2], 255) << "pixel " << p / 4;
        }
    };
    uint32_t oldBuffer = 0, newBuffer = 0;
    GLint oldFramebuffer = 0, newFramebuffer = 0;
    drawQuad(60, &oldBuffer, &oldFramebuffer);
    ASSERT_NE(oldBuffer, 0u);
    ASSERT_NE(oldFramebuffer, 0);

    SetGfxResourceReloadHook(&ReloadEngineGfxResources);
    objects_test::LogCapture log;
    {
        gles_test::RecordingShim shim(gl);
        m_Device->ReloadResources();
        for (const char* call :
             {"glDeleteBuffers", "glDeleteTextures", "glDeleteFramebuffers", "glDeleteRenderbuffers",
              "glDeleteProgram", "glDeleteShader", "glDeleteSamplers"})
            EXPECT_EQ(shim.Count(call), 0u) << call;
    }
    SetGfxResourceReloadHook(nullptr);
    EXPECT_EQ(log.CountExact("Cannot reload shaders on this platform"), 1u);
    const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(LoadGLFunction("glIsBuffer"));
    const auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(LoadGLFunction("glIsFramebuffer"));
    ASSERT_TRUE(isBuffer != nullptr && isFramebuffer != nullptr);
    EXPECT_TRUE(isBuffer(oldBuffer));
    EXPECT_TRUE(isFramebuffer((GLuint)oldFramebuffer));

    const uint32_t ended = DynamicVBO::EndFrame();
    m_Device->AdvanceDynamicVBOFrame(static_cast<uint16_t>(ended & 0xFFFFu));
    drawQuad(200, &newBuffer, &newFramebuffer);
    EXPECT_NE(newBuffer, oldBuffer);
    EXPECT_NE(newFramebuffer, oldFramebuffer);
}
} // namespace
