/*
 * Draws a fixed 64 x 64 scene through a GfxDevice, a lit textured cube behind a translucent quad,
 * and hands it back as an image to compare with a golden file. DrawScene makes the resources and
 * sets the state; for each object Bind then turns named values into a stream and sets it with the
 * program, and Draw issues the call, so Bind has to come first. The picture is copied to a second
 * target, read back and flipped. The first error is kept in the result and stops further draws,
 * but the readback and the clean-up still run.
 */
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"

#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"

#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace gles_test
{
namespace
{
// DrawScene swaps the first line for the caller's version line, so nothing else may stand on it. A
// face turned away from the light keeps 0.3 of its colour and one facing it gets 0.3 + 0.7 = 1.0.
// Using the upper 3x3 of _Object2World for normals holds for rotations, the only world transform
// given to the cube.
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
in vec3 v_normal;
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _LightDir;
uniform vec4 _Color;
out vec4 fragColor;
void main()
{
    float d = max(dot(normalize(v_normal), normalize(_LightDir.xyz)), 0.0);
    vec4 t = texture(_MainTex, v_uv);
    fragColor = vec4(t.rgb * _Color.rgb * (0.3 + 0.7 * d), 1.0);
}
#endif
)";

// The shader only passes colour and alpha on; mixing with the cube behind is left to the blend
// state set before the quad.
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
in vec4 v_color;
uniform vec4 _Tint;
out vec4 fragColor;
void main()
{
    fragColor = v_color * _Tint;
}
#endif
)";

// Supplies the shader values that WriteValueStream asks for, keyed by property index. The matrices
// are not in here: the device provides them from its own world, view and projection.
class Values : public ShaderPropertyValueSource
{
public:
    void Vector(const char* name, float x, float y, float z, float w)
    {
        m_Vectors[FastPropertyName(name).index] = {x, y, z, w};
    }
    // The 2 is the same texture dimension that DrawScene passes when it uploads the texture.
    void Texture(const char* name, TextureID id) { m_Textures[FastPropertyName(name).index] = {id.m_ID, 2}; }
    // Null means that there is no such value, also for kinds other than vector and texture. The
    // pointers lead into the maps, so they hold as long as this object does; adding further names
    // does not move them.
    const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name, int32_t& count) const override
    {
        count = 1;
        if (kind == kShaderPropVector)
        {
            auto it = m_Vectors.find(name.index);
            return it != m_Vectors.end() ? it->second.data() : nullptr;
        }
        if (kind == kShaderPropTexture)
        {
            auto it = m_Textures.find(name.index);
            return it != m_Textures.end() ? &it->second : nullptr;
        }
        return nullptr;
    }

private:
    std::map<int32_t, std::array<float, 4>> m_Vectors;
    std::map<int32_t, ShaderTextureValue> m_Textures;
};

// Eight floats without gaps, 32 bytes. The offsets 0, 12 and 24 in DrawScene's layout depend on
// this order.
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// Angles are in degrees. In x * y the right factor acts first on a column vector, so the turn
// about Y comes before the one about X.
Matrix4x4f Rotation(float degreesX, float degreesY)
{
    const float ax = degreesX * 3.1415927f / 180.0f, ay = degreesY * 3.1415927f / 180.0f;
    Matrix4x4f x, y;
    x.SetIdentity();
    x.Get(1, 1) = std::cos(ax);
    x.Get(1, 2) = -std::sin(ax);
    x.Get(2, 1) = std::sin(ax);
    x.Get(2, 2) = std::cos(ax);
    y.SetIdentity();
    y.Get(0, 0) = std::cos(ay);
    y.Get(0, 2) = std::sin(ay);
    y.Get(2, 0) = -std::sin(ay);
    y.Get(2, 2) = std::cos(ay);
    return x * y;
}

// Gives each face its own four vertices, 24 in all with 36 indices, because a shared corner could
// carry just one normal and the faces would not be flat.
void MakeCube(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices)
{
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        const float* f = n[face];
        // Two axes across the face.
        float u[3] = {f[1] + f[2] != 0 ? 1.0f : 0.0f, f[0] != 0 ? 1.0f : 0.0f, 0.0f};
        if (f[2] != 0)
        {
            u[0] = 1.0f;
            u[1] = 0.0f;
        }
        // The cross product of normal and u. For +X, u is (0,1,0) and v becomes (0,0,1); u, v and
        // the normal are right-handed, so the corners run counter-clockwise seen from outside.
        float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        const uint16_t base = (uint16_t)vertices.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            Vertex vertex;
            for (int i = 0; i < 3; ++i)
            {
                // Puts the corners at plus or minus 0.5, a unit cube around the origin. On the +X
                // face the corner (-1,-1) becomes (0.5, -0.5, -0.5).
                vertex.position[i] = 0.5f * (f[i] + c[0] * u[i] + c[1] * v[i]);
                vertex.normal[i] = f[i];
            }
            vertex.uv[0] = 0.5f + 0.5f * c[0];
            vertex.uv[1] = 0.5f + 0.5f * c[1];
            vertices.push_back(vertex);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2. `base` moves them to
        // this face's vertices: 0 to 3 for the first face, 4 to 7 for the second.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back((uint16_t)(base + i));
    }
}

// Plain handles that free nothing; DrawScene deletes the buffers after both draws.
struct Mesh
{
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

void Draw(GfxDevice& device, const Mesh& mesh)
{
    VertexStreamSource stream;
    stream.buffer = mesh.vertices;
    stream.stride = mesh.stride;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = mesh.indexCount;
    range.vertexCount = mesh.vertexCount;
    device.DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration, ShaderChannelsRecord());
}

// The programs and their value stream: straight into a device that runs on this thread, recorded with the
// programs by a client in front of one.
bool Bind(GfxDevice& device, GpuProgram* program, GpuProgramParameters& params, const Values& values,
          std::string& error)
{
    // Returns false with a reason in `error`, and in that case has set nothing on the device.
    if (program == nullptr || !program->IsSupported())
    {
        error = "program did not build";
        return false;
    }
    // One program object carries the vertex and fragment texts, so the first slot is filled and
    // the others stay null.
    GpuProgram* programs[kShaderStageCount] = {program};
    const GpuProgramParameters* parameters[kShaderStageCount] = {&params};
    std::vector<uint8_t> stream(params.GetStreamSize() + 16);
    const size_t written = params.WriteValueStream(values, stream.data(), stream.size());
    if (written == 0)
    {
        error = "no value stream";
        return false;
    }
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        // SetProgramValues does not say which program it means, so the programs are set first. The
        // stream is local to this function: neither branch may leave the device holding its
        // pointer.
        threadable->SetShadersThreadable(programs, parameters);
        threadable->SetProgramValues(stream.data());
    }
    else
        device.SetShadersAndValuesMainThread(programs, parameters, stream.data(), (uint32_t)written);
    return true;
}
} // namespace

SceneResult DrawScene(GfxDevice& device, const char* versionLine, int32_t programType)
{
    SceneResult result;
    const int32_t size = 64;
    const TextureID colorTexture = device.CreateTextureID();
    RenderSurface* color = device.CreateRenderColorSurface(colorTexture, size, size, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(TextureID(), size, size, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, size, size});
    const float clearColor[4] = {0.1f, 0.12f, 0.2f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);

    // The texture: a 4 x 4 checker of orange and white.
    const TextureID texture = device.CreateTextureID();
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Checks of 4 x 4 texels: texel (5, 0) gives 1 + 0, odd, so white, and texel (0, 0) is
            // orange.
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

    // The cube.
    std::vector<Vertex> cubeVertices;
    std::vector<uint16_t> cubeIndices;
    MakeCube(cubeVertices, cubeIndices);
    Mesh cube;
    cube.vertices = device.CreateVertexBuffer();
    cube.indices = device.CreateIndexBuffer();
    device.UpdateBuffer(cube.vertices, 0, 0, cubeVertices.size() * sizeof(Vertex), cubeVertices.data(), 0);
    device.UpdateBuffer(cube.indices, 0, 0, cubeIndices.size() * 2, cubeIndices.data(), 0);
    VertexChannelsLayout cubeLayout;
    cubeLayout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    cubeLayout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    cubeLayout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    cube.declaration = device.GetVertexDeclaration(cubeLayout);
    cube.stride = sizeof(Vertex);
    cube.vertexCount = (uint32_t)cubeVertices.size();
    cube.indexCount = (uint32_t)cubeIndices.size();

    // The quad: two triangles of coloured vertices.
    struct QuadVertex
    {
        float position[3];
        uint8_t color[4];
    };
    // At z = 1 the quad lies in front of the whole cube, whose corners reach at most 0.87 from the
    // origin however it is turned. Alpha falls from 160 on the lower edge to 96 on the upper one.
    const QuadVertex quadVertices[4] = {{{-0.9f, -0.9f, 1.0f}, {255, 0, 0, 160}},
                                        {{0.3f, -0.9f, 1.0f}, {0, 255, 0, 160}},
                                        {{0.3f, 0.3f, 1.0f}, {0, 0, 255, 96}},
                                        {{-0.9f, 0.3f, 1.0f}, {255, 255, 0, 96}}};
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    Mesh quad;
    quad.vertices = device.CreateVertexBuffer();
    quad.indices = device.CreateIndexBuffer();
    device.UpdateBuffer(quad.vertices, 0, 0, sizeof(quadVertices), quadVertices, 0);
    device.UpdateBuffer(quad.indices, 0, 0, sizeof(quadIndices), quadIndices, 0);
    VertexChannelsLayout quadLayout;
    quadLayout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    quadLayout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    quad.declaration = device.GetVertexDeclaration(quadLayout);
    quad.stride = sizeof(QuadVertex);
    quad.vertexCount = 4;
    quad.indexCount = 6;

    GpuProgramParameters litParams, blendParams;
    auto withVersion = [&](const char* source)
    {
        // Keeps the source from its first line break on, so versionLine must not end in one
        // itself.
        const std::string text = source;
        return versionLine + text.substr(text.find('\n'));
    };
    GpuProgram* lit = device.CreateGpuProgram(programType, withVersion(kLitSource), litParams);
    GpuProgram* blended = device.CreateGpuProgram(programType, withVersion(kBlendSource), blendParams);

    Matrix4x4f projection, view;
    projection.SetPerspective(50.0f, 1.0f, 0.5f, 10.0f);
    view.SetIdentity();
    // Moves the world 3 units away from the camera: the cube lies 2.1 to 3.9 units off and the
    // quad 2, all between the near plane at 0.5 and the far plane at 10.
    view.Get(2, 3) = -3.0f;
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);

    // Both sides of each face are drawn, so the depth test alone decides which faces of the cube
    // are seen.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{1, 4}));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));

    Values litValues;
    litValues.Vector("_LightDir", 0.4f, 0.7f, 0.6f, 0.0f);
    litValues.Vector("_Color", 1.0f, 1.0f, 1.0f, 1.0f);
    litValues.Texture("_MainTex", texture);
    device.SetWorldMatrix(Rotation(25.0f, 35.0f));
    if (Bind(device, lit, litParams, litValues, result.error))
        Draw(device, cube);

    GfxBlendState alpha;
    alpha.srcBlend = 5;
    alpha.dstBlend = 10;
    alpha.srcBlendAlpha = 1;
    alpha.dstBlendAlpha = 10;
    // Set after the cube's draw, since the quad has to blend with cube colours that are already in
    // the target.
    device.SetBlendState(device.CreateBlendState(alpha));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{0, 4}));
    Values blendValues;
    blendValues.Vector("_Tint", 1.0f, 1.0f, 1.0f, 1.0f);
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::identity));
    // Testing the error first keeps an earlier message from being overwritten by the second Bind.
    if (result.error.empty() && Bind(device, blended, blendParams, blendValues, result.error))
        Draw(device, quad);

    // Grabbed into a second render texture, which is then read back.
    const TextureID grabTexture = device.CreateTextureID();
    RenderSurface* grab = device.CreateRenderColorSurface(grabTexture, size, size, 1, 1, 2, 0, 0);
    // Done while the scene's colour surface is still the bound target; the grabbed copy is bound
    // afterwards for the readback.
    device.GrabIntoRenderTexture(grab, nullptr, 0, 0, size, size);
    RenderTargetSetup grabSetup;
    grabSetup.color[0] = grab;
    grabSetup.colorCount = 1;
    device.SetRenderTargets(grabSetup);
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    const bool read = device.ReadbackImage(0, 0, size, size, pixels.data());
    if (result.error.empty() && !read)
        result.error = "readback failed";
    result.image.width = result.image.height = size;
    result.image.rgba.resize(pixels.size());
    // The readback starts with the bottom row and the image with the top one, so row 0 is filled
    // from row 63.
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&result.image.rgba[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                    (size_t)size * 4);
    result.ok = result.error.empty();

    // Unbinds the surfaces before they are destroyed below.
    device.SetRenderTargets(RenderTargetSetup());
    device.DestroyGpuProgramVariant(lit);
    device.DestroyGpuProgramVariant(blended);
    for (GfxBuffer* buffer : {(GfxBuffer*)cube.vertices, (GfxBuffer*)cube.indices, (GfxBuffer*)quad.vertices,
                              (GfxBuffer*)quad.indices})
        device.DeleteBuffer(buffer);
    device.DestroyRenderSurface(grab);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    device.DeleteTexture(texture);
    return result;
}

// Looks `name` up in the shared test data folder, so tests that should draw the same picture can
// pass the same name.
void CompareWithGolden(const imagediff::Image& actual, const std::string& name, int32_t maxTolerance,
                       double meanTolerance)
{
    ExpectMatchesGolden(actual, TORVO_GLES_TEST_DATA, name, maxTolerance, meanTolerance,
                        "gles-golden-failures");
}
} // namespace gles_test
