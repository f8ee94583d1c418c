// Camera frames: blits through the sample bundle's copy shader.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;
using namespace texel_checks;

// A texture blitted into a render texture through the built-in copy shader, and that render texture
// blitted by a command buffer without a material into a second one: both hold the pattern texel for
// texel, alpha included.
TEST(BlitCopy, ATextureAndARenderTextureCopyTexelForTexel)
{
    FrameObjects scene;
    Texture2D* pattern = MakePatternTexture(scene.targets);
    RenderTexture* first = MakePatternTarget(scene.targets);
    RenderTexture* second = MakePatternTarget(scene.targets);
    ASSERT_NE(nullptr, GetBlitCopyMaterial());

    Blit(pattern, first);
    ExpectTexels(PatternTexels(), ReadTexels(*first), "the texture's copy");

    RenderingCommandBuffer buffer("copy");
    CommandBufferWriter(buffer).Blit(TextureTarget(first->GetInstanceID()),
                                     TextureTarget(second->GetInstanceID()));
    GlobalShaderState state;
    RenderNodeQueue queue;
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    ExpectTexels(PatternTexels(), ReadTexels(*second), "the command buffer's copy");
}

// A blit's pass and a material pass set for immediate drawing (as image filters and the GUI apply theirs)
// count as SetPass calls, one per applied pass; a pass that cannot be applied counts none.
TEST(BlitCopy, BlitsAndMaterialPassesCountAsSetPassCalls)
{
    FrameObjects scene;
    Texture2D* pattern = MakePatternTexture(scene.targets);
    RenderTexture* target = MakePatternTarget(scene.targets);
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(nullptr, copy);
    GfxDrawCounters& counters = GetGfxDevice().GetFrameStats().GetDrawCounters();
    int32_t before = counters.setPassCalls;
    Blit(pattern, target);
    EXPECT_EQ(1, counters.setPassCalls - before) << "a blit of a one-pass material";
    before = counters.setPassCalls;
    ASSERT_NE(nullptr, copy->SetPass(0, GetGlobalShaderState()));
    EXPECT_EQ(1, counters.setPassCalls - before) << "a pass set for immediate drawing";
    before = counters.setPassCalls;
    objects_test::LogCapture log;
    EXPECT_EQ(nullptr, copy->SetPass(copy->GetPassCount(), GetGlobalShaderState()));
    EXPECT_EQ(0, counters.setPassCalls - before) << "a pass the material lacks";
}

// The copy shader reads the material's "_MainTex" scale and offset: scale (0.5, 1) and offset (0.5, 0)
// stretch the right half of the pattern over the target. A pass the shader lacks draws nothing.
TEST(BlitCopy, TheCopyShaderTakesTheMainTextureScaleAndOffset)
{
    FrameObjects scene;
    Texture2D* pattern = MakePatternTexture(scene.targets);
    RenderTexture* target = MakePatternTarget(scene.targets);
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(nullptr, copy);
    Material* material = Material::CreateMaterial(copy->GetShader(), 0);
    scene.objects.push_back(material);
    const float scale[2] = {0.5f, 1.0f}, offset[2] = {0.5f, 0.0f};
    material->SetTextureScale(FastPropertyName("_MainTex"), scale);
    material->SetTextureOffset(FastPropertyName("_MainTex"), offset);

    ASSERT_TRUE(BlitWithMaterial(pattern, target, *material, 0));
    const std::vector<ColorRGBA32> source = PatternTexels();
    std::vector<ColorRGBA32> expected;
    for (int32_t y = 0; y < kPatternHeight; ++y)
        for (int32_t x = 0; x < kPatternWidth; ++x)
            expected.push_back(source[(size_t)y * kPatternWidth + kPatternWidth / 2 + x / 2]);
    const std::vector<ColorRGBA32> stretched = ReadTexels(*target);
    ExpectTexels(expected, stretched, "the right half stretched");

    objects_test::LogCapture log;
    EXPECT_FALSE(BlitWithMaterial(nullptr, target, *material, 1));
    EXPECT_EQ(1u, log.Count("Invalid pass number (1) for Graphics.Blit (Material"));
    ExpectTexels(stretched, ReadTexels(*target), "after the invalid pass");
}

// A blit without a source copies the current target's pixels: from the current camera's render
// rectangle when a camera is rendering (its upper right quarter here, green), limited to the
// destination's size; without a current camera from the corner (red).
TEST(BlitCopy, WithoutASourceTheCurrentCamerasRectangleIsCopied)
{
    FrameObjects scene;
    RenderTexture* source = MakeTarget(scene, 64);
    RenderTexture* destination = MakeTarget(scene, 16);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetTargetTextureID(source->GetInstanceID());
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.5f, 0.5f, 0.5f});
    GfxDevice& device = GetGfxDevice();
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    auto fill = [&]
    {
        ASSERT_TRUE(RenderTexture::SetActive(source));
        device.Clear(kGfxClearAll, red, 1.0f, 0);
        device.SetScissorRect(RectInt{32, 32, 32, 32});
        device.Clear(kGfxClearColor, green, 1.0f, 0);
        device.DisableScissor();
    };
    RenderManager& manager = *GetRenderManager();
    const int32_t previous = manager.GetCurrentCameraID();
    struct Restore
    {
        RenderManager& manager;
        int32_t id;
        ~Restore() { manager.SetCurrentCameraID(id); }
    } restore{manager, previous};

    struct Case
    {
        const char* name;
        bool withCamera;
        uint8_t red, green;
    };
    for (const Case& c : {Case{"the camera's rectangle", true, 0, 255}, Case{"the corner", false, 255, 0}})
    {
        manager.SetCurrentCameraID(c.withCamera ? camera->GetInstanceID() : 0);
        fill();
        Blit(nullptr, destination);
        const imagediff::Image image = Read(*destination, 16);
        for (int32_t i : {0, 15 * 16 + 15})
        {
            EXPECT_EQ(c.red, image.rgba[(size_t)i * 4]) << c.name << " texel " << i;
            EXPECT_EQ(c.green, image.rgba[(size_t)i * 4 + 1]) << c.name << " texel " << i;
        }
    }
}

namespace
{
const char* const kStencilMarkText = R"(Shader "Test/StencilMark" {
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Stencil { Ref 1 Comp Always Pass Replace }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
const char* const kStencilMaskedText = R"(Shader "Test/StencilMasked" {
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Stencil { Ref 1 Comp NotEqual }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
const char* const kPlainText = R"(Shader "Test/Plain" {
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";
// The left half of the target in the colour.
std::string HalfGlsl(const char* colour, bool leftOnly)
{
    const std::string cut = "  if (gl_FragCoord.x > float(" + std::to_string(kPatternWidth / 2) + ")) discard;\n";
    return std::string("#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                       "uniform mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision highp float;\nout vec4 fragColor;\nvoid main() {\n") +
           (leftOnly ? cut : "") + "  fragColor = " + colour + "; }\n#endif\n";
}
} // namespace

// A blit applies its pass's Stencil block: one pass marks the left half with reference 1, a second blit
// whose pass draws only where the stencil is not 1 leaves that half alone, and a pass without a block
// (stencil off) draws everywhere again.
TEST(BlitCopy, ABlitAppliesItsPassesStencilBlock)
{
    FrameObjects scene;
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(kPatternWidth);
    target->SetHeight(kPatternHeight);
    target->SetDepthFormat(2);
    ASSERT_TRUE(target->Create());
    scene.targets.push_back(target);
    const std::string red = HalfGlsl("vec4(1.0, 0.0, 0.0, 1.0)", true);
    const std::string green = HalfGlsl("vec4(0.0, 1.0, 0.0, 1.0)", false);
    const std::string blue = HalfGlsl("vec4(0.0, 0.0, 1.0, 1.0)", false);
    Material* mark = MakeGlslShaderMaterial(kStencilMarkText, red.c_str(), scene.objects);
    Material* masked = MakeGlslShaderMaterial(kStencilMaskedText, green.c_str(), scene.objects);
    Material* plain = MakeGlslShaderMaterial(kPlainText, blue.c_str(), scene.objects);
    ASSERT_NE(nullptr, mark);
    ASSERT_NE(nullptr, masked);
    ASSERT_NE(nullptr, plain);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float black[4] = {0, 0, 0, 1};
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);

    ASSERT_TRUE(BlitWithMaterial(nullptr, target, *mark, 0));
    ASSERT_TRUE(BlitWithMaterial(nullptr, target, *masked, 0));
    std::vector<ColorRGBA32> texels = ReadTexels(*target);
    const auto at = [&](int32_t x, int32_t y) { return texels[(size_t)y * kPatternWidth + x]; };
    for (int32_t y : {0, kPatternHeight - 1})
    {
        EXPECT_EQ(at(0, y).r, 255) << "the marked half keeps the first pass";
        EXPECT_EQ(at(0, y).g, 0) << "the stencil test kept the second pass off the marked half";
        EXPECT_EQ(at(kPatternWidth - 1, y).g, 255) << "the unmarked half takes the second pass";
    }
    ASSERT_TRUE(BlitWithMaterial(nullptr, target, *plain, 0));
    texels = ReadTexels(*target);
    EXPECT_EQ(at(0, 0).b, 255) << "a pass without a Stencil block turns the test off";
    EXPECT_EQ(at(kPatternWidth - 1, 0).b, 255);
}
