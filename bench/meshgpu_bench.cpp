// Goals (headless llvmpipe): a frame of 10,000 chunks through the dynamic vertex buffer within 2 ms (an
// eighth of a 16.67 ms frame); declaration-cache hits at most as slow as a std::map lookup of the same keys.
// The same frame as bare GL calls runs beside it: the driver's share of the frame, which no engine change
// removes.
#include <GLES3/gl32.h>
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/shaders/GpuProgramParameters.h"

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

// Position, colour and UV0: the one-stream layout of the static format 0x0D.
struct Vertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};

bool DropLine(LogType, const char*, va_list)
{
    return false;
}

struct DeviceBench
{
    std::unique_ptr<GfxDeviceGLES> device;
    GpuProgramParameters params;
    GpuProgram* program = nullptr;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderTargetSetup targets;

    DeviceBench()
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        SetConsoleHook(&DropLine);
        GetStaticCallbackList().RunCreate();
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kContextLevelES30))
        {
            device.reset();
            return;
        }
        SetGfxDevice(device.get());
        ResolveStaticVertexFormats();
        color = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, 2, 0, 0);
        depth = device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 2, 2, 0);
        targets.color[0] = color;
        targets.colorCount = 1;
        targets.depth = depth;
        program = device->CreateGpuProgram(4, kSource, params);
        Matrix4x4f identity(Matrix4x4f::identity);
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetWorldMatrix(identity);
        if (MeshVertexFormat* format = kPositionColorUV0VertexFormat.GetFormat())
            declaration = format->GetVertexDeclaration(0x05);
    }
    ~DeviceBench()
    {
        if (!device)
            return;
        device->SetRenderTargets(RenderTargetSetup());
        if (program != nullptr)
            device->DestroyGpuProgramVariant(program);
        device->DestroyRenderSurface(color);
        device->DestroyRenderSurface(depth);
        SetGfxDevice(nullptr);
    }
};

DeviceBench& Bench()
{
    static DeviceBench bench;
    return bench;
}

// One frame: every chunk got, written, released and (when `state.range(0)` is 1) drawn, then the frame ends
// as the player loop ends it. Without the draws the figure is the chunk path's own cost.
void BM_DynamicVBOFrameOf10000Chunks(benchmark::State& state)
{
    const bool drawn = state.range(0) != 0;
    DeviceBench& b = Bench();
    if (!b.device || b.program == nullptr || !b.program->IsSupported() || b.declaration == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& d = *b.device;
    GpuProgram* programs[kShaderStageCount] = {b.program};
    const GpuProgramParameters* params[kShaderStageCount] = {&b.params};
    DynamicVBO* vbo = d.GetDynamicVBO();
    DynamicVBODrawParams draw;
    draw.stride = sizeof(Vertex);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    int64_t chunks = 0;
    for (auto _ : state)
    {
        d.BeginFrame();
        d.SetRenderTargets(b.targets);
        d.SetViewport(RectInt{0, 0, 8, 8});
        d.SetShadersThreadable(programs, params);
        for (int32_t i = 0; i < 10000; ++i)
        {
            DynamicVBOChunk chunk;
            if (!vbo->GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, &chunk))
                continue;
            Vertex* v = static_cast<Vertex*>(chunk.vertices);
            const float x = (float)(i % 100) * 0.02f - 1.0f, y = (float)(i / 100) * 0.02f - 1.0f;
            const float corners[4][2] = {{x, y}, {x + 0.02f, y}, {x + 0.02f, y + 0.02f}, {x, y + 0.02f}};
            for (int32_t c = 0; c < 4; ++c)
                v[c] = Vertex{{corners[c][0], corners[c][1], 0.5f}, {255, (uint8_t)i, 64, 255}, {0.0f, 0.0f}};
            std::memcpy(chunk.indices, quad, sizeof(quad));
            vbo->ReleaseChunk(chunk, 4, 6);
            if (drawn)
                vbo->DrawChunk(chunk, draw, 0x0D, b.declaration, nullptr, 0);
            ++chunks;
        }
        // The device's end of frame (the buffer pool moves on), the GPU's work waited for so that the
        // rasteriser's cost counts, then the dynamic vertex buffer's frame advance of the player loop.
        d.EndFrame();
        d.FinishRendering();
        const uint32_t ended = DynamicVBO::EndFrame();
        d.AdvanceDynamicVBOFrame(static_cast<uint16_t>(ended & 0xFFFFu));
    }
    state.counters["chunks"] = benchmark::Counter((double)chunks, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DynamicVBOFrameOf10000Chunks)->ArgName("drawn")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The driver's own cost of the same frame: the fewest GL calls that write and draw 10,000 such chunks (two
// buffer updates into shared buffers and one base-vertex draw each), on the device's context with GL objects
// of its own. The engine's frame above issues these calls and its own work on top; the difference is the
// engine's share. `state.range(0)` 0 leaves the updates out (the draws alone, all of the first chunk).
void BM_RawGLFrameOf10000Chunks(benchmark::State& state)
{
    const bool written = state.range(0) != 0;
    DeviceBench& b = Bench();
    if (!b.device)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& d = *b.device;
    d.FinishRendering();
    auto compile = [](GLenum type, const char* text)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint vs =
        compile(GL_VERTEX_SHADER, "#version 300 es\nin vec4 _glesVertex; in vec4 _glesColor; "
                                  "uniform mat4 m; out vec4 c;\n"
                                  "void main() { gl_Position = m * _glesVertex; c = _glesColor; }");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, "#version 300 es\nprecision mediump float; in vec4 c; "
                                                  "out vec4 o;\nvoid main() { o = c; }");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "_glesVertex");
    glBindAttribLocation(program, 1, "_glesColor");
    glLinkProgram(program);
    GLuint framebuffer = 0, renderbuffers[2] = {0, 0}, vao = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 8, 8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glViewport(0, 0, 8, 8);
    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "m"), 1, GL_FALSE, identity);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 10000 * 4 * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 10000 * 12, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    if (!written)
    {
        const Vertex v[4] = {};
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(v), v);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(quad), quad);
    }
    for (auto _ : state)
    {
        for (int32_t i = 0; i < 10000; ++i)
        {
            if (written)
            {
                Vertex v[4];
                const float x = (float)(i % 100) * 0.02f - 1.0f, y = (float)(i / 100) * 0.02f - 1.0f;
                const float corners[4][2] = {{x, y}, {x + 0.02f, y}, {x + 0.02f, y + 0.02f}, {x, y + 0.02f}};
                for (int32_t c = 0; c < 4; ++c)
                    v[c] = Vertex{
                        {corners[c][0], corners[c][1], 0.5f}, {255, (uint8_t)i, 64, 255}, {0.0f, 0.0f}};
                glBufferSubData(GL_ARRAY_BUFFER, i * (GLintptr)sizeof(v), sizeof(v), v);
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, i * (GLintptr)sizeof(quad), sizeof(quad), quad);
                glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                                         reinterpret_cast<void*>(i * (uintptr_t)sizeof(quad)), 4 * i);
            }
            else
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    // The device's cached GL state no longer holds.
    d.InvalidateState();
}
BENCHMARK(BM_RawGLFrameOf10000Chunks)->ArgName("written")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The masks a frame's passes ask one layout for.
const uint32_t kMasks[] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x8D, 0x8F, 0x11, 0x19};

void BM_DeclarationCacheHits(benchmark::State& state)
{
    DeviceBench& b = Bench();
    MeshVertexFormat* format = b.device ? kPositionColorUV0VertexFormat.GetFormat() : nullptr;
    if (format == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (uint32_t mask : kMasks)
        format->GetVertexDeclaration(mask);
    for (auto _ : state)
        for (uint32_t mask : kMasks)
            benchmark::DoNotOptimize(format->GetVertexDeclaration(mask));
    state.SetItemsProcessed(state.iterations() * (int64_t)std::size(kMasks));
}
BENCHMARK(BM_DeclarationCacheHits);

void BM_StdMapSameKeys(benchmark::State& state)
{
    DeviceBench& b = Bench();
    MeshVertexFormat* format = b.device ? kPositionColorUV0VertexFormat.GetFormat() : nullptr;
    if (format == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    std::map<int64_t, VertexDeclaration*> map;
    for (uint32_t mask : kMasks)
        map.emplace((int64_t)mask, format->GetVertexDeclaration(mask));
    for (auto _ : state)
        for (uint32_t mask : kMasks)
            benchmark::DoNotOptimize(map.find((int64_t)mask)->second);
    state.SetItemsProcessed(state.iterations() * (int64_t)std::size(kMasks));
}
BENCHMARK(BM_StdMapSameKeys);
} // namespace

BENCHMARK_MAIN();
