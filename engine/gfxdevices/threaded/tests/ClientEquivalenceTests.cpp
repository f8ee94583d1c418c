// One scene on the OpenGL ES device (software rasteriser) drawn three ways: on the device directly, through
// a serial client and through a threaded client whose render thread replays the command stream. The pixels
// and the GL calls must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/shaders/GpuProgramParameters.h"

namespace
{
const char* const kLitSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 _Object2World;
out vec3 v_normal;
out vec2 v_uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_normal = mat3(_Object2World) * _glesNormal;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec3 v_normal;
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main()
{
    float d = max(dot(normalize(v_normal), normalize(vec3(0.4, 0.7, 0.6))), 0.0);
    vec4 t = texture(_MainTex, v_uv);
    fragColor = vec4(t.rgb * (0.3 + 0.7 * d), 1.0);
}
#endif
)";

const char* const kBlendSource = R"(#version 300 es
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
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main()
{
    fragColor = v_color;
}
#endif
)";

struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

Matrix4x4f Rotation(float degreesX, float degreesY)
{
    const float ax = degreesX * 3.1415927f / 180.0f, ay = degreesY * 3.1415927f / 180.0f;
    Matrix4x4f x(Matrix4x4f::kIdentity), y(Matrix4x4f::kIdentity);
    x.Get(1, 1) = std::cos(ax);
    x.Get(1, 2) = -std::sin(ax);
    x.Get(2, 1) = std::sin(ax);
    x.Get(2, 2) = std::cos(ax);
    y.Get(0, 0) = std::cos(ay);
    y.Get(0, 2) = std::sin(ay);
    y.Get(2, 0) = -std::sin(ay);
    y.Get(2, 2) = std::cos(ay);
    return x * y;
}

void MakeCube(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices)
{
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : n)
    {
        float u[3] = {f[0] != 0 ? 0.0f : 1.0f, f[0] != 0 ? 1.0f : 0.0f, 0.0f};
        const float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        const uint16_t base = (uint16_t)vertices.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            Vertex vertex;
            for (int i = 0; i < 3; ++i)
            {
                vertex.position[i] = 0.5f * (f[i] + c[0] * u[i] + c[1] * v[i]);
                vertex.normal[i] = f[i];
            }
            vertex.uv[0] = 0.5f + 0.5f * c[0];
            vertex.uv[1] = 0.5f + 0.5f * c[1];
            vertices.push_back(vertex);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back((uint16_t)(base + i));
    }
}

void Bind(GfxDevice& device, GpuProgram* program, GpuProgramParameters& params)
{
    GpuProgram* programs[kShaderStageCount] = {program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {&params};
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
        threadable->SetShadersThreadable(programs, parameters);
    else
        device.SetShadersMainThread(programs, parameters);
}

// The scene: a textured, lit cube and a blended quad of vertex colours, depth-tested, into a 64 x 64 render
// texture that is grabbed into a second one and read back. Answers the pixels, rows bottom first.
std::vector<uint8_t> DrawScene(GfxDevice& device)
{
    const int32_t size = 64;
    RenderSurface* color =
        device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, size, size});
    const float clearColor[4] = {0.1f, 0.12f, 0.2f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);

    const TextureID texture = device.CreateTextureID();
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* t = &texels[(size_t)(y * 16 + x) * 4];
            t[0] = 255;
            t[1] = dark ? 128 : 255;
            t[2] = dark ? 32 : 255;
            t[3] = 255;
        }
    device.UploadTexture2D(texture, 2, texels.data(), texels.size(), 16, 16, 4, 1, 0, 0, 0);
    GfxTextureSamplerParams nearest;
    nearest.filter = 0;
    device.SetTextureParams(texture, 2, nearest);

    std::vector<Vertex> cubeVertices;
    std::vector<uint16_t> cubeIndices;
    MakeCube(cubeVertices, cubeIndices);
    VertexBuffer* cubeVB = device.CreateVertexBuffer();
    IndexBuffer* cubeIB = device.CreateIndexBuffer();
    device.UpdateBuffer(cubeVB, 0, 0, cubeVertices.size() * sizeof(Vertex), cubeVertices.data(), 0);
    device.UpdateBuffer(cubeIB, 0, 0, cubeIndices.size() * 2, cubeIndices.data(), 0);
    VertexChannelsLayout cubeLayout;
    cubeLayout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    cubeLayout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    cubeLayout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    VertexDeclaration* cubeDeclaration = device.GetVertexDeclaration(cubeLayout);

    struct QuadVertex
    {
        float position[3];
        uint8_t color[4];
    };
    const QuadVertex quadVertices[4] = {{{-0.9f, -0.9f, 1.0f}, {255, 0, 0, 160}},
                                        {{0.3f, -0.9f, 1.0f}, {0, 255, 0, 160}},
                                        {{0.3f, 0.3f, 1.0f}, {0, 0, 255, 96}},
                                        {{-0.9f, 0.3f, 1.0f}, {255, 255, 0, 96}}};
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    VertexBuffer* quadVB = device.CreateVertexBuffer();
    IndexBuffer* quadIB = device.CreateIndexBuffer();
    device.UpdateBuffer(quadVB, 0, 0, sizeof(quadVertices), quadVertices, 0);
    device.UpdateBuffer(quadIB, 0, 0, sizeof(quadIndices), quadIndices, 0);
    VertexChannelsLayout quadLayout;
    quadLayout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    quadLayout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    VertexDeclaration* quadDeclaration = device.GetVertexDeclaration(quadLayout);

    GpuProgramParameters litParams, blendParams;
    GpuProgram* lit = device.CreateGpuProgram(4, kLitSource, litParams);
    GpuProgram* blended = device.CreateGpuProgram(4, kBlendSource, blendParams);

    Matrix4x4f projection, view(Matrix4x4f::kIdentity);
    projection.SetPerspective(50.0f, 1.0f, 0.5f, 10.0f);
    view.Get(2, 3) = -3.0f;
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{1, 4}));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    device.SetWorldMatrix(Rotation(25.0f, 35.0f));
    Bind(device, lit, litParams);
    const GfxTextureBinding binding{0, 0, texture.m_ID};
    device.SetTextures(kShaderStageFragment, 1, &binding);
    VertexStreamSource stream;
    stream.buffer = cubeVB;
    stream.stride = sizeof(Vertex);
    DrawRange range;
    range.indexCount = (uint32_t)cubeIndices.size();
    range.vertexCount = (uint32_t)cubeVertices.size();
    device.DrawBuffers(cubeIB, &stream, 1, &range, 1, cubeDeclaration, ShaderChannelsRecord());

    GfxBlendState alpha;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    alpha.srcBlendAlpha = 1;
    alpha.dstBlendAlpha = 10;
    device.SetBlendState(device.CreateBlendState(alpha));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{0, 4}));
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    Bind(device, blended, blendParams);
    stream.buffer = quadVB;
    stream.stride = sizeof(QuadVertex);
    range.indexCount = 6;
    range.vertexCount = 4;
    device.DrawBuffers(quadIB, &stream, 1, &range, 1, quadDeclaration, ShaderChannelsRecord());

    RenderSurface* grab =
        device.CreateRenderColorSurface(device.CreateTextureID(), size, size, 1, 1, 2, 0, 0);
    device.GrabIntoRenderTexture(grab, nullptr, 0, 0, size, size);
    RenderTargetSetup grabSetup;
    grabSetup.color[0] = grab;
    grabSetup.colorCount = 1;
    device.SetRenderTargets(grabSetup);
    std::vector<uint8_t> pixels((size_t)size * size * 4, 0);
    EXPECT_TRUE(device.ReadbackImage(0, 0, size, size, pixels.data()));

    device.SetRenderTargets(RenderTargetSetup());
    device.DestroyGpuProgramVariant(lit);
    device.DestroyGpuProgramVariant(blended);
    for (GfxBuffer* buffer : {(GfxBuffer*)cubeVB, (GfxBuffer*)cubeIB, (GfxBuffer*)quadVB, (GfxBuffer*)quadIB})
        device.DeleteBuffer(buffer);
    device.DestroyRenderSurface(grab);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    device.DeleteTexture(texture);
    device.FinishRendering();
    return pixels;
}

struct SceneRun
{
    std::vector<uint8_t> pixels;
    std::vector<std::string> calls;
};

SceneRun DrawWith(int mode) // 0 direct, 1 serial, 2 threaded
{
    SceneRun run;
    GfxDevice* device =
        mode == 0 ? CreateRealGfxDevice(kGfxRendererOpenGLES3x)
                  : CreateClientDevice(kGfxRendererOpenGLES3x, mode == 2 ? (uint32_t)kGfxCreateThreaded : 0u);
    EXPECT_NE(device, nullptr);
    if (device == nullptr)
        return run;
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(client != nullptr ? client->GetRealDevice() : device);
    EXPECT_NE(gles, nullptr);
    if (gles == nullptr)
        return run;
    SetGfxDevice(device);
    device->FinishRendering(); // the render thread is idle before the shim goes in
    {
        gles_test::RecordingShim shim(gles->Api());
        run.pixels = DrawScene(*device);
        run.calls = shim.Calls();
    }
    SetGfxDevice(nullptr);
    delete device;
    return run;
}

class ClientEquivalence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceGlobalsForTests();
        InstallGfxDeviceGLES();
    }
    void TearDown() override { ResetGfxDeviceGlobalsForTests(); }
};

TEST_F(ClientEquivalence, DirectSerialAndThreadedGiveTheSamePixelsAndGlCalls)
{
    const SceneRun direct = DrawWith(0);
    const SceneRun serial = DrawWith(1);
    const SceneRun threaded = DrawWith(2);
    ASSERT_EQ(direct.pixels.size(), 64u * 64u * 4u);
    // The scene drew something: the middle of the cube is not the clear colour.
    const uint8_t* middle = &direct.pixels[(32 * 64 + 32) * 4];
    EXPECT_FALSE(middle[0] == 26 && middle[1] == 31 && middle[2] == 51);
    EXPECT_FALSE(direct.calls.empty());
    for (const SceneRun* other : {&serial, &threaded})
    {
        SCOPED_TRACE(other == &serial ? "serial" : "threaded");
        ASSERT_EQ(other->pixels.size(), direct.pixels.size());
        size_t different = 0;
        for (size_t i = 0; i < direct.pixels.size(); ++i)
            different += direct.pixels[i] != other->pixels[i] ? 1 : 0;
        EXPECT_EQ(different, 0u);
        EXPECT_EQ(other->calls, direct.calls);
    }
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.engineCore = false;
    startup.beforeStart = []
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    };
    return startup;
}
