// 1,000 nine-slice GUI quads a frame into a 256 x 256 target on the OpenGL ES device (software
// rasteriser), through the player's start-up: DrawGUITexture with the GUI clip material (the GUI shader
// baked from the sample sources), against the same quads as bare GL calls (one buffer update of the 16
// vertices and 54 indices and one draw each, with a program of the same work and a texture sampled as the
// GUI's) on the device's context.
#include <GLES3/gl32.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIResources.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

using namespace forward_frame;

namespace
{
// Draws one grid of nine-slice quads in two ways inside a started player and times a frame of
// each. main starts the player, builds a World holding the device, target, shader, texture and
// material, and publishes it through g_World; both rows check it and its `ready` flag before
// drawing. The engine row draws through DrawGUITexture and closes each frame with World::EndFrame.
// The raw row creates its own GL objects on the device's context, deletes them after its loop and
// then calls InvalidateState. Teardown order matters: the World goes before the player stops.
constexpr int32_t kSize = 256;
constexpr int32_t kQuads = 1000;

std::string ReadSampleShaderFile(const char* name)
{
    // A file that can't be opened gives an empty string rather than an error, because the iterator
    // on a failed stream is at its end at once.
    std::ifstream in(std::string(TORVO_SAMPLES) + "/shaders/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where quad `i` goes: a 40 x 25 grid of overlapping 24 x 24 squares.
Rectf QuadRect(int32_t i)
{
    // The remainder picks the column and the quotient the row: quad 41 is column 1, row 1, at (6,
    // 10). Steps of 6 and 10 under a side of 24 cause the overlap. Quad 999 sits at (234, 240) and
    // reaches (258, 264), slightly past the target.
    return Rectf{float(i % 40) * 6.0f, float(i / 40) * 10.0f, 24.0f, 24.0f};
}

// Build can return early at several points, and `ready` stays false then. Destroy also copes with
// a World whose Build never ran: the list is empty and the device is null.
struct World
{
    std::unique_ptr<GfxDeviceGLES> device;
    OffscreenTarget target;
    // Kept in creation order, so that Destroy can walk it backwards. The material isn't listed; it
    // comes from GetGUIClipMaterial and isn't destroyed here.
    std::vector<Object*> objects;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    bool ready = false;

    void Build()
    {
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kContextLevelES30))
            return;
        SetGfxDevice(device.get());
        ResolveStaticVertexFormats();
        target.Create(*device, kSize);
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (mapper == nullptr)
            return;
        const std::vector<uint8_t> record = shader_bake::BakeShader(
            "Internal-GUITextureClip", ReadSampleShaderFile("Internal-GUITextureClip.shader"),
            ReadSampleShaderFile("gui-texture-clip.glsl"), ReadSampleShaderFile("gui-texture-clip.es2.glsl"),
            0x0D);
        auto* shader = static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
        if (shader == nullptr || !shader->IsSupported())
            return;
        objects.push_back(shader);
        // Goes into the mapper under the GUI clip name before GetGUIClipMaterial is called below,
        // so the name can already be resolved by then. Keep this order.
        mapper->AddShader(PPtr<Shader>(shader), kGUIClipShaderName);
        texture = CreateObjectOfClass<Texture2D>();
        texture->Reset();
        if (!texture->InitTexture(16, 16, kTexFormatRGBA32))
            return;
        // 256 texels are the full 16 x 16 level, all of one opaque colour.
        std::vector<ColorRGBA32> texels(256, ColorRGBA32(200, 180, 60, 255));
        texture->SetPixels32(0, texels.data(), 256);
        texture->Apply(false, false);
        objects.push_back(texture);
        material = GetGUIClipMaterial();
        device->SetRenderTargets(target.setup);
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        Matrix4x4f projection;
        // Bottom is 256 and top is 0, so y grows downwards as in GUI coordinates. The raw row
        // builds its projection from the same arguments.
        projection.SetOrtho(0, float(kSize), float(kSize), 0, -1, 100);
        device->SetProjectionMatrix(projection);
        const Matrix4x4f identity(Matrix4x4f::kIdentity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        SetGUIClipTextureRect(GUIClipRect{0, 0, float(kSize), float(kSize)});
        ready = material != nullptr;
    }

    // Part of the timed work. FinishRendering plays the role that glFinish has in the raw row, so
    // both count the finished frame. The device gets the low 16 bits of the number from
    // DynamicVBO::EndFrame, so 65536 is passed as 0.
    void EndFrame()
    {
        device->EndFrame();
        device->FinishRendering();
        const uint32_t ended = DynamicVBO::EndFrame();
        device->AdvanceDynamicVBOFrame(static_cast<uint16_t>(ended & 0xFFFFu));
    }

    void Destroy()
    {
        // Objects and target are released while the device still exists and is the current one.
        // The global pointer is cleared next, and the device is freed last.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        objects.clear();
        if (device != nullptr)
            target.Destroy(*device);
        SetGfxDevice(nullptr);
        device.reset();
    }
};

// Points at a local of main and owns nothing. It stays null when the player doesn't start, and the
// rows then report an error instead of drawing.
World* g_World = nullptr;

void BM_NineSlice_DrawGUITexture(benchmark::State& state)
{
    if (g_World == nullptr || !g_World->ready)
    {
        state.SkipWithError("the GUI drawing world could not be built");
        return;
    }
    World& w = *g_World;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kQuads; ++i)
            DrawGUITexture(QuadRect(i), w.texture, 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 200), w.material);
        // Inside the loop, so each iteration is one complete frame of 1,000 quads.
        w.EndFrame();
    }
}
BENCHMARK(BM_NineSlice_DrawGUITexture)->Unit(benchmark::kMillisecond);

// 24 bytes without padding: the position at 0, the colour at 12 and the texture coordinates at 16.
// The attribute pointers below spell out 12 and 16 as numbers, so a change of fields or order has
// to be made there too.
struct RawVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

void BM_NineSlice_RawGL(benchmark::State& state)
{
    if (g_World == nullptr || !g_World->ready)
    {
        state.SkipWithError("the GUI drawing world could not be built");
        return;
    }
    World& w = *g_World;
    // Completes the device's own work before this function issues GL calls on the same context, so
    // none of it falls into the raw timing.
    w.device->FinishRendering();
    const auto compile = [](GLenum type, const char* text)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    };
    // The same work as the GUI clip shader: the texture times the colour, the clip texture's coverage.
    const GLuint vs =
        compile(GL_VERTEX_SHADER,
                "#version 300 es\nin vec4 p; in vec4 c; in vec2 t; uniform mat4 m; uniform mat4 k;\n"
                "out vec4 vc; out vec2 vt; out vec2 vk;\n"
                "void main() { gl_Position = m * p; vc = c; vt = t; vk = (k * p).xy; }");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#version 300 es\nprecision highp float; in vec4 vc; in vec2 vt; in vec2 vk;\n"
                              "uniform sampler2D s; uniform sampler2D q; out vec4 o;\n"
                              "void main() { o = texture(s, vt) * vc; o.a *= texture(q, vk).a; }");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
    // They match the indices 0, 1 and 2 of the vertex attribute calls.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "c");
    glBindAttribLocation(program, 2, "t");
    glLinkProgram(program);
    GLuint framebuffer = 0, color = 0, texture = 0, clip = 0, vao = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    // A framebuffer of its own with the same 256 x 256 size, so the device's target isn't drawn
    // into.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The texture samples as the GUI's does: its filters and the anisotropy the device gave it (the default
    // quality level forces anisotropic filtering, 1 becomes 9, which the software rasteriser pays for on
    // every fragment even at 1:1).
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    // These starting values stay in place if a query fails, as GL then leaves the output alone.
    GLfloat anisotropy = 1.0f;
    void* guiTexture = w.device->GetNativeTexturePointer(w.texture->GetTextureID());
    // The device hands out the GL texture name as a pointer, so it goes back through uintptr_t to
    // an integer.
    const auto guiName = GLuint(reinterpret_cast<uintptr_t>(guiTexture));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, guiName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    // Shown beside the time in the results, so that a change in forced anisotropy can be told from
    // a change in drawing cost.
    state.counters["anisotropy"] = anisotropy;
    const std::vector<uint8_t> texels(16 * 16 * 4, 200);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    // The clip texture as the GUI's: 16 x 16 alpha with a zero ring, point sampled, clamped, on unit 1.
    uint8_t clipTexels[kGUIClipTextureSize * kGUIClipTextureSize];
    FillGUIClipTexturePixels(clipTexels);
    glGenTextures(1, &clip);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, clip);
    // The rows are packed single bytes. The default alignment of 4 would expect padding for any
    // width that isn't a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kGUIClipTextureSize, kGUIClipTextureSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 clipTexels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An R8 texture returns 1 for alpha. The fragment shader reads the coverage from .a, so red is
    // routed there; without this the clip texture would have no effect.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    glActiveTexture(GL_TEXTURE0);
    // glUniform calls act on the program in use, so this precedes them. Sampler s reads unit 0,
    // the quad's texture, and q reads unit 1, the clip texture.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "s"), 0);
    glUniform1i(glGetUniformLocation(program, "q"), 1);
    Matrix4x4f projection;
    projection.SetOrtho(0, float(kSize), float(kSize), 0, -1, 100);
    glUniformMatrix4fv(glGetUniformLocation(program, "m"), 1, GL_FALSE, projection.GetPtr());
    // The clip rectangle (the whole target) onto the clip texture's inner texels, as the GUI's transform.
    Matrix4x4f clipTransform;
    ComputeGUIClipTextureMatrix(GUIClipRect{0, 0, float(kSize), float(kSize)}, clipTransform);
    glUniformMatrix4fv(glGetUniformLocation(program, "k"), 1, GL_FALSE, clipTransform.GetPtr());
    glGenVertexArrays(1, &vao);
    // The vertex array records the index buffer binding and the attribute set-up, so it has to be
    // bound before both.
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Room for a whole frame: 1000 * 16 * 24 = 384,000 bytes of vertices, and below it 1000 * 54 *
    // 2 = 108,000 bytes of indices.
    glBufferData(GL_ARRAY_BUFFER, kQuads * 16 * sizeof(RawVertex), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kQuads * 54 * sizeof(uint16_t), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawVertex), nullptr);
    // GL_TRUE maps the bytes to 0..1, so alpha 200 reaches the shader as about 0.78.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), reinterpret_cast<void*>(16));
    uint16_t indices[54];
    int32_t n = 0;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
        {
            // f is the first corner of cell (r, c) in the 4 x 4 vertex grid. For r = 1, c = 2 it
            // is 6, which gives the triangles 6, 10, 7 and 7, 10, 11. Nine cells of six indices
            // fill the 54 entries exactly.
            const uint16_t f = uint16_t(4 * r + c);
            for (uint16_t index :
                 {f, uint16_t(f + 4), uint16_t(f + 1), uint16_t(f + 1), uint16_t(f + 4), uint16_t(f + 5)})
                indices[n++] = index;
        }
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kQuads; ++i)
        {
            const Rectf r = QuadRect(i);
            // The borders are 4 units wide: the quad at x = 0 gets the columns 0, 4, 20 and 24.
            const float xs[4] = {r.x, r.x + 4, r.x + r.width - 4, r.x + r.width};
            // Listed from the bottom edge upwards, so that v = 0 in the first row lies at the
            // bottom of the quad, y being downwards here.
            const float ys[4] = {r.y + r.height, r.y + r.height - 4, r.y + 4, r.y};
            // A 4-texel border of a 16-texel texture ends at 4 / 16 = 0.25 and begins again at
            // 0.75, so the corners are drawn 1:1.
            const float uv[4] = {0.0f, 0.25f, 0.75f, 1.0f};
            RawVertex grid[16];
            for (int32_t row = 0; row < 4; ++row)
                for (int32_t column = 0; column < 4; ++column)
                    grid[row * 4 + column] =
                        RawVertex{xs[column], ys[row], 0.0f, {255, 255, 255, 200}, uv[column], uv[row]};
            // Each quad writes its own section, so no update overwrites data that an earlier draw
            // of the frame uses. Quad 2 puts its vertices at byte 768 and its indices at byte 216.
            glBufferSubData(GL_ARRAY_BUFFER, i * GLintptr(sizeof(grid)), sizeof(grid), grid);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, i * GLintptr(sizeof(indices)), sizeof(indices), indices);
            // The indices run from 0 to 15 for every quad, and the base vertex 16 * i shifts them:
            // quad 2 reads vertices 32 to 47.
            glDrawElementsBaseVertex(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT,
                                     reinterpret_cast<void*>(i * uintptr_t(sizeof(indices))), 16 * i);
        }
        glFinish();
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &clip);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    // The calls above changed bindings, blending, viewport and program without going through the
    // device, so whatever state it has remembered no longer matches the context.
    w.device->InvalidateState();
}
BENCHMARK(BM_NineSlice_RawGL)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Runs first because it takes the benchmark's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    // Set before the player starts, since the driver reads its environment when it loads. The 0
    // lets a value from the caller's shell win.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    char scratch[] = "/tmp/torvo-imgui-draw-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the path is a writable array and
    // not a string literal.
    if (mkdtemp(scratch) == nullptr)
        return 1;
    // Here the last argument is 1, so the fresh directory replaces any inherited value and the run
    // doesn't use an existing application folder.
    setenv("TORVO_APP_ROOT", scratch, 1);
    const std::string data = std::string(scratch) + "/Data";
    std::filesystem::create_directories(data);
    PreInitializeEngine();
    World world;
    // If the player doesn't start, the benchmarks still run, and each row reports its error
    // through the null g_World.
    if (StartPlayer(data))
    {
        world.Build();
        g_World = &world;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_World = nullptr;
    // Comes before PlayerStop because destroying objects and the device needs the engine still
    // running. The device is null afterwards, so the World's own destructor at the end of main has
    // no device left to free.
    world.Destroy();
    PlayerStop(true);
    GetStaticCallbackList().RunDestroy();
    // Last, once the player that was given this directory has stopped.
    std::filesystem::remove_all(scratch);
    return 0;
}
