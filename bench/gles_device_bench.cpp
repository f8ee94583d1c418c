// Goal (ratio on llvmpipe): 1,000 DrawBuffers through the device, each with a new world matrix, take at most
// 1.3x the time of the same draws made directly with GL (program, uniform, attributes, draw).
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Times 1,000 indexed draws, each with its own world matrix, through GfxDeviceGLES and then as
// direct GL calls. One static DeviceBench owns the device, surfaces, buffers and program, so both
// benchmarks draw the same objects; if Init fails its device stays null and both skip. The device
// path sets shaders and matrix and calls DrawBuffers, while the direct path takes the GL names out
// of those objects. Direct calls bypass the device's state tracking, so that path readies the
// device first and invalidates its state afterwards.
const char* const kSource = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform mat4 glstate_matrix_mvp;
out vec4 v_color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
in vec4 v_color;
out vec4 o;
void main() { o = v_color; }
#endif
)";

// 16 bytes with no padding: the colour starts at byte 12, an offset repeated in the channel layout
// and in the direct glVertexAttribPointer call. Change all three together.
struct Vertex
{
    float position[3];
    uint8_t color[4];
};

// The raw pointers belong to the device that made them and are released through it in the
// destructor, so the device must still exist then.
struct DeviceBench
{
    std::unique_ptr<GfxDeviceGLES> device;
    GpuProgramParameters params;
    GpuProgram* program = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;

    DeviceBench()
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kContextLevelES30))
        {
            // A null device is the sign of failure that the destructor and both benchmarks test
            // for.
            device.reset();
            return;
        }
        color = device->CreateRenderColorSurface(device->CreateTextureID(), 64, 64, 1, 1, 2, 0, 0);
        depth = device->CreateRenderDepthSurface(TextureID(), 64, 64, 1, 2, 2, 0);
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        device->SetRenderTargets(setup);
        std::vector<Vertex> mesh(24);
        // Lays the vertices out four to a row, 0.1 apart: vertex 13 sits at (0.1, 0.3, 0).
        for (int i = 0; i < 24; ++i)
            mesh[i] = Vertex{{(float)(i % 4) * 0.1f, (float)(i / 4) * 0.1f, 0.0f}, {255, 128, 64, 255}};
        std::vector<uint16_t> order;
        // Each group of four vertices gives two triangles: q = 1 yields 4, 5, 6, 4, 6, 7. Six
        // groups make the 36 indices both benchmarks draw.
        for (uint16_t q = 0; q < 6; ++q)
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                order.push_back((uint16_t)(q * 4 + i));
        vertices = device->CreateVertexBuffer();
        indices = device->CreateIndexBuffer();
        device->UpdateBuffer(vertices, 0, 0, mesh.size() * sizeof(Vertex), mesh.data(), 0);
        device->UpdateBuffer(indices, 0, 0, order.size() * 2, order.data(), 0);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        declaration = device->GetVertexDeclaration(layout);
        // One source holds both stages, split by the VERTEX and FRAGMENT defines. Its #version
        // opens the raw string because GLSL allows nothing but space and comments before it. The
        // program may still be null or unsupported, so the benchmarks check both.
        program = device->CreateGpuProgram(4, kSource, params);
        // With view and projection both identity, the combined matrix equals the world matrix,
        // which is why the direct path can upload the world matrix alone.
        Matrix4x4f identity(Matrix4x4f::identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
    }
    ~DeviceBench()
    {
        if (!device)
            return;
        // Switches to an empty target set first, so the surfaces are not in use when they are
        // destroyed.
        device->SetRenderTargets(RenderTargetSetup());
        device->DestroyGpuProgramVariant(program);
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
    }
};

DeviceBench& Bench()
{
    static DeviceBench bench;
    return bench;
}

// Moves the mesh over a 10 x 10 grid: i = 37 gives x = 7 x 0.05 - 0.5 = -0.15 and y = 3 x 0.05 -
// 0.5 = -0.35. The pattern repeats every 100 draws, but neighbouring draws always differ, so no
// matrix upload is a repeat.
Matrix4x4f WorldOf(int i)
{
    Matrix4x4f world(Matrix4x4f::identity);
    world.Get(0, 3) = (float)(i % 10) * 0.05f - 0.5f;
    world.Get(1, 3) = (float)(i / 10 % 10) * 0.05f - 0.5f;
    return world;
}

void BM_DeviceDrawBuffers(benchmark::State& state)
{
    DeviceBench& b = Bench();
    if (!b.device || b.program == nullptr || !b.program->IsSupported())
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& d = *b.device;
    // Only the first stage slot is filled; the initialiser leaves the others null.
    GpuProgram* programs[kShaderStageCount] = {b.program};
    const GpuProgramParameters* params[kShaderStageCount] = {&b.params};
    VertexStreamSource stream{b.vertices, sizeof(Vertex), 0};
    DrawRange range;
    range.indexCount = 36;
    range.vertexCount = 24;
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            // Set again for every draw, though unchanged, because the direct path also calls
            // glUseProgram each time.
            d.SetShadersThreadable(programs, params);
            d.SetWorldMatrix(WorldOf(i));
            d.DrawBuffers(b.indices, &stream, 1, &range, 1, b.declaration, ShaderChannelsRecord());
        }
        d.FinishRendering();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_RawGLDraws(benchmark::State& state)
{
    DeviceBench& b = Bench();
    if (!b.device || b.program == nullptr || !b.program->IsSupported())
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    FunctionTableGLES& t = b.device->Api();
    // These static casts are unchecked and rely on the device creating the GLES classes.
    auto* program = static_cast<GlslGpuProgramGLES*>(b.program);
    const uint32_t name = program->Program();
    // Looked up once, outside the timed loop, since a location is fixed after linking.
    const GLint mvp = t.glGetUniformLocation(name, "glstate_matrix_mvp");
    const uint32_t vbo = static_cast<VertexBufferGLES*>(b.vertices)->GLName();
    const uint32_t ibo = static_cast<IndexBufferGLES*>(b.indices)->GLName();
    b.device->BeforeDrawCall(); // the render texture bound
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            t.glUseProgram(name);
            const Matrix4x4f world = WorldOf(i);
            t.glUniformMatrix4fv(mvp, 1, GL_FALSE, world.GetPtr());
            t.glBindBuffer(GL_ARRAY_BUFFER, vbo);
            // Attribute 0 gets the position and 1 the colour. The shader source names no
            // locations, so this depends on the program linking _glesVertex at 0 and _glesColor at
            // 1.
            t.glEnableVertexAttribArray(0);
            t.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            t.glEnableVertexAttribArray(1);
            // GL_TRUE scales bytes to 0..1, so 128 reaches the shader as about 0.502.
            t.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                    reinterpret_cast<void*>(12));
            t.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            t.glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        t.glFinish();
    }
    // The device's cached bindings no longer match GL.
    b.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_DeviceDrawBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGLDraws)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
