// A fixture shader end to end on the OpenGL ES device: properties, a first sub-shader that blends with a
// logical operation (trimmed: OpenGL ES has none), a fallback, a used pass from a second shader, a grab
// pass whose texture the next pass samples, every program a GLSL record of the shader's blob. Drawn
// through Pass::ApplyPass into a 64 x 64 render texture and compared with a stored PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/GrabPass.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/tests/ShaderTestHost.h"
#include "tools/imagediff/ImageDiff.h"

// Renders a small scene with the whole shader runtime and judges it by its pixels and by the
// bookkeeping around it. The startup hooks choose a software rasterizer and register the object
// classes the test relies on. The test then installs the device and the parser, loads three
// shaders that refer to each other through a test host, and walks the passes of the active
// sub-shader in order. That order matters, because the last pass samples what the grab pass copied
// from the first pass's result. Everything that uses the device is released before the device is
// uninstalled.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        gles_test::UseSoftwareRasterizer();
        // Keeps llvmpipe at 128-bit vectors, so the width does not vary with the processor's own.
        // The final 0 means that a value already in the environment wins.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    };
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterShadersClassCallbacks();
    };
    return startup;
}

using namespace Tintwork;
using shader_test::MakeProgramRecord;
using shader_test::MakeSubProgramBlob;

namespace
{
// One text serves both stages, and the VERTEX and FRAGMENT defines select the half to compile. The
// version directive must be the very first thing in a GLSL ES 3.00 source, so the raw string
// starts with it and has no line break before it.
const char* const kColoredGlsl = R"(#version 300 es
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
uniform vec4 _Tint;
out vec4 fragColor;
void main() { fragColor = v_color * _Tint; }
#endif
)";

// Samples what the grab pass copied, mirrored, and mixes it with a constant.
const char* const kGrabGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _GrabTexture;
uniform float _Amount;
out vec4 fragColor;
void main()
{
    vec2 uv = vec2(1.0) - gl_FragCoord.xy / 64.0;
    fragColor = vec4(texture(_GrabTexture, uv).rgb * _Amount + vec3(0.0, 0.0, 0.3), 1.0);
}
#endif
)";

// The pass is called "Base" here and used as "Library/BASE" below, since the parser stores pass
// names in upper case. The program indices 0 and 1 count the records of the blob added together
// with this text.
const char* const kLibraryText = R"(Shader "Library" {
SubShader {
  Pass { Name "Base" Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
} })";

// Indices 0 and 1 serve the first sub-shader, 2 and 3 the last pass of the second. The d3d11 entry
// names record 9 of a blob that has only four, so it must be passed over on this device. The last
// pass blends by source alpha, but its shader writes alpha 1, so it replaces what lies below.
const char* const kFixtureText = R"(Shader "Fixture" {
Properties {
  _Tint ("Tint", Color) = (1, 0.75, 0.5, 1)
  _Amount ("Amount", Range(0, 1)) = 0.75
}
SubShader {
  Pass { BlendOp LogicalXor
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
}
SubShader {
  Tags { "Queue"="Transparent" }
  UsePass "Library/BASE"
  GrabPass { }
  Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha
    Program "vp" { SubProgram "d3d11 " { GpuProgramIndex 9 } SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } }
}
Fallback "FixtureFallback"
})";

// Its single sub-shader is appended to those of the fixture shader and accounts for the second one
// counted in the test.
const char* const kFallbackText = R"(Shader "FixtureFallback" {
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// 16 bytes without gaps. The channel offsets in MakeQuad and the stride in DrawQuad depend on this
// order and these sizes.
struct QuadVertex
{
    float position[3];
    uint8_t color[4];
};

// Plain handles without a destructor. The test deletes both buffers itself at the end.
struct Quad
{
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
};

Quad MakeQuad(GfxDeviceGLES& device, float x0, float y0, float x1, float y1)
{
    // Each corner has its own colour, so a swapped or mirrored quad changes the picture. All
    // corners lie at depth 0.5, and as the passes have ZWrite Off the first quad does not hide the
    // second.
    const QuadVertex vertices[4] = {{{x0, y0, 0.5f}, {255, 0, 0, 255}},
                                    {{x1, y0, 0.5f}, {0, 255, 0, 255}},
                                    {{x1, y1, 0.5f}, {0, 0, 255, 255}},
                                    {{x0, y1, 0.5f}, {255, 255, 0, 255}}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    Quad q;
    q.vertices = device.CreateVertexBuffer();
    q.indices = device.CreateIndexBuffer();
    device.UpdateBuffer(q.vertices, 0, 0, sizeof(vertices), vertices, 0);
    device.UpdateBuffer(q.indices, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    // The colour starts at byte 12, behind three floats of 4 bytes.
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    q.declaration = device.GetVertexDeclaration(layout);
    return q;
}

// Chooses no program or state of its own and draws with what is set on the device, so the pass has
// to be applied before it.
void DrawQuad(GfxDeviceGLES& device, const Quad& q)
{
    VertexStreamSource stream;
    stream.buffer = q.vertices;
    stream.stride = sizeof(QuadVertex);
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;
    device.DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, ShaderChannelsRecord());
}

void CompareWithStored(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_SHADERS_TEST_DATA, name, 2, 0.1, "shader-golden-failures");
}

TEST(ShaderFixtureDraws, FixtureShaderDrawsThroughApplyPass)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    // The runtime reaches the device through this global pointer. It refers to a local object, so
    // it is reset to null before the function ends.
    SetGfxDevice(&device);
    InstallShaderParser();
    InitializeShaderRuntime();
    InitializeShaderGlobalsOnce();
    ClearShaderSupportCaps();
    {
        // The inner block makes the host go away while the device is still installed.
        shader_test::TestShaderHost host;
        host.rendererKind = device.GetRenderer();
        host.camera = GrabCamera{0, 0, 64, 64, false};
        // A record is made from the full two-stage text, which is why each text appears twice in
        // the lists below, once for the vertex and once for the fragment program.
        const auto colored = [&](const char* glsl) { return MakeProgramRecord(4, {}, glsl); };
        // All three shaders are added before the first Load, because the fixture names the other
        // two as a used pass and as a fallback.
        host.Add("Library", kLibraryText, MakeSubProgramBlob({colored(kColoredGlsl), colored(kColoredGlsl)}));
        host.Add("FixtureFallback", kFallbackText,
                 MakeSubProgramBlob({colored(kColoredGlsl), colored(kColoredGlsl)}));
        host.Add("Fixture", kFixtureText,
                 MakeSubProgramBlob(
                     {colored(kColoredGlsl), colored(kColoredGlsl), colored(kGrabGlsl), colored(kGrabGlsl)}));
        RuntimeShader* shader = host.Load("Fixture");
        ASSERT_NE(nullptr, shader);
        // Two sub-shaders of its own, minus the trimmed one, plus one from the fallback.
        ASSERT_EQ(2, shader->GetSubShaderCount()) << "the logical-operation sub-shader is trimmed";
        EXPECT_EQ(0, shader->activeSubShader);
        // The queue follows from the "Transparent" tag of the sub-shader that became active.
        EXPECT_EQ(3000, shader->queue);
        SubShader& active = shader->GetActiveSubShader();
        ASSERT_EQ(3, active.GetPassCount());
        EXPECT_EQ(host.Load("Library")->GetSubShader(0).GetPass(0), active.GetPass(0))
            << "the used pass is shared";

        // This size, the host's camera rectangle and the literal 64.0 in kGrabGlsl must agree. A
        // fragment at x = 10.5 samples at 1 - 10.5 / 64 = 0.836, the texel centred on 53.5 and
        // thus its mirror image.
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
        // With identity matrices the quad corners are clip coordinates. The big quad's left edge
        // at -0.8 falls at (-0.8 + 1) / 2 * 64 = 6.4 pixels and its right edge at 44.8.
        Matrix4x4f identity(Matrix4x4f::identity);
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);

        // The sheet belongs to the test, which deletes it after the last use.
        ShaderPropertySheet* material = shader->CreatePropertySheet();
        ShaderPropertySheet globals;
        DrawContext context;
        context.globals = &globals;
        // One key serves all passes, because no property changes between here and the end of the
        // draw loop.
        const uint32_t key = ComputeStateKey(shader->statePropertyNames, material, &globals);
        const Quad big = MakeQuad(device, -0.8f, -0.8f, 0.4f, 0.6f);
        const Quad small = MakeQuad(device, -0.2f, -0.5f, 0.9f, 0.9f);
        // Indexed by pass. The grab pass in the middle has nothing to draw, so its entry is null.
        const Quad* quads[3] = {&big, nullptr, &small};
        // The counter is compared as a difference, so copies counted earlier do not matter.
        const int32_t grabsBefore = device.GetFrameStats().GetDrawCounters().grabCopies;
        for (int32_t p = 0; p < active.GetPassCount(); ++p)
        {
            SubProgram* chosen[kStageCount];
            // The grab pass is applied like the others, and its copy is made at that moment.
            // Skipping it, or applying it before the first quad is drawn, would leave the last
            // pass without the picture it samples.
            const ChannelAssignment* channels = Pass::ApplyPass(
                *active.GetPass(p), key, material, context, host.IDOf("Fixture"), nullptr, chosen, device);
            if (quads[p] == nullptr)
                continue;
            ASSERT_NE(nullptr, channels) << "pass " << p;
            ASSERT_NE(nullptr, chosen[kStageVertex]);
            ASSERT_NE(nullptr, chosen[kStageVertex]->GetGpuProgram());
            ASSERT_TRUE(chosen[kStageVertex]->GetGpuProgram()->IsSupported()) << "pass " << p;
            DrawQuad(device, *quads[p]);
        }
        EXPECT_TRUE(host.errorShaderReports.empty());
        EXPECT_TRUE(host.unsupportedReports.empty());
        EXPECT_EQ(1, host.acquiredGrabs);
        EXPECT_EQ(grabsBefore + 1, device.GetFrameStats().GetDrawCounters().grabCopies)
            << "the grab pass's copy is counted in the frame statistics";

        // The shadow-caster hash follows the values the pass's programs read, the keywords and the pass.
        {
            // The draws are over, so changing the material from here on cannot reach the compared
            // picture.
            Pass& grabbing = *active.GetPass(2);
            const ShaderKeywordSet none;
            const uint32_t hash = ComputeShadowCasterHash(grabbing, none, material, &globals, device);
            EXPECT_EQ(hash, ComputeShadowCasterHash(grabbing, none, material, &globals, device));
            material->SetFloat(FastPropertyName("_Amount"), 0.25f);
            const uint32_t changed = ComputeShadowCasterHash(grabbing, none, material, &globals, device);
            EXPECT_NE(hash, changed) << "_Amount is read by the pass's fragment program";
            // 0.75 is the default in the shader's Properties block. Getting the first hash back
            // shows that the hash depends on the current value, not on how often it was set.
            material->SetFloat(FastPropertyName("_Amount"), 0.75f);
            EXPECT_EQ(hash, ComputeShadowCasterHash(grabbing, none, material, &globals, device));
            // A value no program of the pass reads leaves it alone.
            material->SetFloat(FastPropertyName("_UnreadByAnyProgram"), 3.0f);
            EXPECT_EQ(hash, ComputeShadowCasterHash(grabbing, none, material, &globals, device));
            ShaderKeywordSet keywords;
            keywords.Enable(3);
            EXPECT_NE(hash, ComputeShadowCasterHash(grabbing, keywords, material, &globals, device));
            EXPECT_NE(hash, ComputeShadowCasterHash(*active.GetPass(0), none, material, &globals, device));
        }

        std::vector<uint8_t> pixels((size_t)size * size * 4);
        // The readback call names no surface, so the target to read from is set just before it.
        device.SetRenderTargets(setup);
        ASSERT_TRUE(device.ReadbackImage(0, 0, size, size, pixels.data()));
        imagediff::Image image;
        image.width = image.height = size;
        image.rgba.resize(pixels.size());
        // OpenGL returns the bottom row first while the image starts at the top: row 0 is filled
        // from row 63.
        for (int32_t y = 0; y < size; ++y)
            std::memcpy(&image.rgba[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                        (size_t)size * 4);
        CompareWithStored(image, "ShaderFixtureDraws.png");

        ReleaseGrabTextures();
        // Unbinds the surfaces before they are destroyed, so the device is not left with targets
        // that no longer exist.
        device.SetRenderTargets(RenderTargetSetup());
        for (const Quad* q : {&big, &small})
        {
            device.DeleteBuffer(q->vertices);
            device.DeleteBuffer(q->indices);
        }
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        delete material;
    }
    SetGfxDevice(nullptr);
}
} // namespace
