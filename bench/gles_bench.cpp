// Goals (ratios on llvmpipe): draws with the cache on take at most 0.5x the time with it off; uniform-block
// updates through ConstantBufferSetGLES and the pool take at most 0.3x the time of glGenBuffers, glBufferData
// and glDeleteBuffers per update.
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "platform/gles/EAGL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Times state caching and uniform-block updates on one OpenGL ES 3.0 context. The fixture builds
// the context, function table, offscreen target, program, vertex buffer and texture, and Context()
// keeps it for the whole process, so the benchmarks share its GL state. Each one therefore first
// checks the table, which stays null when no context could be made current, and then resets the
// state to the fixture's framebuffer. The draw pair runs one loop with the cache on or off; the
// uniform pair sends a 64-byte block through ConstantBufferSetGLES and the pool, or through a new
// GL buffer per update.
struct BenchContext
{
    std::unique_ptr<gles::EAGLContext> context;
    // The table is given a pointer to these caps, so they are declared before it and outlive it.
    GraphicsCapsGLES caps;
    std::unique_ptr<FunctionTableGLES> table;
    uint32_t program = 0;
    uint32_t vbo = 0;
    uint32_t texture = 0;
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;

    BenchContext()
    {
        // These must be set before the context is created, because Mesa reads them as the driver
        // starts. The final 0 keeps a value already set in the environment, so a run can override
        // them.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        context = gles::EAGLContext::Create(gles::kAPIOpenGLES3);
        if (!context || !gles::EAGLContext::SetCurrentContext(context.get()))
            return;
        // The caps are filled in by hand, not queried. The counts stay below the ES 3.0 minimums
        // of 24 uniform bindings, 16 vertex attributes and 16 texture units, so a conforming
        // context can meet them.
        caps.level = kContextLevelES30;
        caps.hasReadDrawFramebuffer = true;
        caps.hasSamplerObjects = true;
        caps.textureUnitCount = 8;
        caps.hasUniformBuffer = true;
        caps.uniformBufferBindings = 12;
        caps.hasCopyBuffer = true;
        caps.hasVertexArrayObject = true;
        caps.vertexAttribCount = 8;
        caps.hasInstancing = true;
        caps.hasMapBufferRange = true;
        table = std::make_unique<FunctionTableGLES>(&caps);
        ContextLevelGLES level = kContextLevelES30;
        table->Init(level);
        FunctionTableGLES& t = *table;
        // Surfaceless contexts have no default framebuffer: draws go into a small one of their own.
        GLuint rb = 0, fb = 0;
        t.glGenRenderbuffers(1, &rb);
        t.glBindRenderbuffer(GL_RENDERBUFFER, rb);
        t.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
        t.glGenFramebuffers(1, &fb);
        t.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        t.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        renderbuffer = rb;
        framebuffer = fb;
        // The framebuffer was bound with a direct GL call, so the table is told its name before
        // its own state calls begin.
        t.ResetState(framebuffer);
        // Matches the 64 x 64 renderbuffer.
        t.glViewport(0, 0, 64, 64);
        // The block B and the sampler s are given no binding in the source, so GL's default
        // applies to both: uniform binding 0 and texture unit 0.
        uint32_t vs = t.CreateShader(0, "#version 300 es\nlayout(location=0) in vec4 p;\n"
                                        "layout(std140) uniform B { vec4 o; };\n"
                                        "void main() { gl_Position = p * 0.01 + o; }\n");
        uint32_t fs = t.CreateShader(4, "#version 300 es\nprecision mediump float;\nuniform sampler2D s;\n"
                                        "out vec4 c;\nvoid main() { c = texture(s, vec2(0.5)); }\n");
        t.CheckShader(vs);
        t.CheckShader(fs);
        program = t.CreateProgramWithShaders(vs, 0, 0, 0, fs);
        t.LinkProgram(program);
        t.CheckProgram(program);
        // A linked program keeps its own executable code, so the shader objects can go once
        // linking is done.
        t.DeleteShader(vs);
        t.DeleteShader(fs);
        // Three vertices of four floats, 16 bytes each; DrawMostlyRepeatedState passes that 16 as
        // the stride.
        const float vertices[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
        vbo = t.CreateBuffer(1, sizeof(vertices), vertices, GL_STATIC_DRAW);
        GLuint tex = 0;
        t.glGenTextures(1, &tex);
        texture = tex;
        // Bound first because glTexImage2D and glTexParameteri act on whichever 2D texture is
        // bound to the active unit.
        t.BindTextureOnUnit(0, texture, 2);
        const uint32_t pixel = 0xffffffffu;
        t.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        t.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    ~BenchContext()
    {
        if (table)
        {
            // GL objects can be deleted only while the context is current, so the pool and the
            // fixture's names go first, then the table, and the context last.
            BufferManagerGLES::Shutdown();
            table->DeleteProgram(program);
            table->DeleteBuffer(vbo);
            GLuint tex = texture, fb = framebuffer, rb = renderbuffer;
            table->glDeleteTextures(1, &tex);
            table->glDeleteFramebuffers(1, &fb);
            table->glDeleteRenderbuffers(1, &rb);
        }
        table.reset();
        // The context member is freed after this body ends, so it is no longer current by then.
        gles::EAGLContext::SetCurrentContext(nullptr);
    }
};

// Built on the first call, not at program start, so the environment is set and the driver loaded
// only when a benchmark runs.
BenchContext& Context()
{
    static BenchContext context;
    return context;
}

// 10,000 draws of a small mesh whose state mostly repeats: the same program, attribute, texture and
// capabilities every draw, with the cull mode alternating every hundred draws.
void DrawMostlyRepeatedState(benchmark::State& state, bool cacheOn)
{
    BenchContext& c = Context();
    if (!c.table)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    FunctionTableGLES& t = *c.table;
    t.ResetState(c.framebuffer);
    for (auto _ : state)
    {
        // Set inside the loop and put back after each iteration, so whichever benchmark runs next
        // finds the cache on.
        t.Cache().on = cacheOn;
        for (int i = 0; i < 10000; ++i)
        {
            t.UseProgram(c.program, false);
            t.Enable(kCapDepthTest);
            t.Disable(kCapBlend);
            // Draws 0 to 99 use mode 2, 100 to 199 mode 1, and so on. Of 10,000 calls only about
            // 100 change the mode, and the rest are repeats a cache can drop.
            t.SetCullMode((i / 100) % 2 ? 1 : 2);
            t.BindTextureOnUnit(0, c.texture, 2);
            t.SetVertexAttribute(0, c.vbo, kVertexAttribFloat, 4, 0, 16, 0);
            t.DrawArrays(0, 0, 3, 1);
        }
        // Waits for the queued draws, so the time covers their execution and not just their
        // submission.
        t.glFinish();
        t.Cache().on = true;
    }
    // GL keeps an error flag until it is read, so one check after the loop catches an earlier
    // failure without adding to the timed work.
    if (t.glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error while drawing");
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_DrawsCacheOn(benchmark::State& state)
{
    DrawMostlyRepeatedState(state, true);
}
void BM_DrawsCacheOff(benchmark::State& state)
{
    DrawMostlyRepeatedState(state, false);
}
BENCHMARK(BM_DrawsCacheOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawsCacheOff)->Unit(benchmark::kMillisecond);

// 100 frames of 200 uniform-block updates (one 64-byte block each, a draw reading it between updates).
void BM_UniformBlocksThroughPool(benchmark::State& state)
{
    BenchContext& c = Context();
    if (!c.table)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    FunctionTableGLES& t = *c.table;
    t.ResetState(c.framebuffer);
    ConstantBufferSetGLES set;
    float block[16] = {};
    set.GetOrCreate(1, sizeof(block), block);
    // The index is looked up once, so the timed updates address the buffer directly.
    const int32_t index = set.FindIndex(1, 0, sizeof(block));
    for (auto _ : state)
    {
        for (int frame = 0; frame < 100; ++frame)
        {
            for (int update = 0; update < 200; ++update)
            {
                // Each update in an iteration carries a new value (frame 2, update 5 gives 405),
                // so the contents never repeat from one update to the next.
                block[0] = (float)(frame * 200 + update);
                set.SetData(index, 0, block, sizeof(block));
                set.UpdateAndBind();
                set.MarkUsedThisFrame();
                t.DrawArrays(0, 0, 3, 1);
            }
            // Marks a frame boundary for the pool after every 200 updates, as a renderer would.
            BufferManagerGLES::Get().EndFrame();
        }
        t.glFinish();
    }
    // Runs while the shared context is still current and its table alive.
    set.Clear();
    state.SetItemsProcessed(state.iterations() * 20000);
}

void BM_UniformBlocksNewBufferPerUpdate(benchmark::State& state)
{
    BenchContext& c = Context();
    if (!c.table)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    FunctionTableGLES& t = *c.table;
    t.ResetState(c.framebuffer);
    float block[16] = {};
    for (auto _ : state)
    {
        for (int frame = 0; frame < 100; ++frame)
        {
            for (int update = 0; update < 200; ++update)
            {
                // The same number sequence as in the pool version, so both upload equal data.
                block[0] = (float)(frame * 200 + update);
                GLuint name = 0;
                t.glGenBuffers(1, &name);
                t.glBindBuffer(GL_UNIFORM_BUFFER, name);
                t.glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block, GL_DYNAMIC_DRAW);
                t.glBindBufferBase(GL_UNIFORM_BUFFER, 0, name);
                t.DrawArrays(0, 0, 3, 1);
                // The draw has already been issued with this buffer, and GL lets it finish with
                // the old contents even though the name is deleted at once.
                t.glDeleteBuffers(1, &name);
            }
        }
        t.glFinish();
    }
    // The direct glBindBufferBase calls changed binding 0 without the cache knowing. An invalid
    // name matches no real buffer, so the next cached bind to this slot is sent to GL instead of
    // being taken for a repeat.
    t.Cache().uniformBufferBindings[0] = kInvalidNameGLES;
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_UniformBlocksThroughPool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniformBlocksNewBufferPerUpdate)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
