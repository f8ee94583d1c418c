// Camera frames: blits through the sample bundle's copy shader.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"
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
