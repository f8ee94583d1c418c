// Camera frames: the camera depth texture, drawn from each opaque object's shadow-caster pass and read back
// as colour by a full-view transparent quad.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

// Depth texture mode 1: the camera renders "Camera DepthTexture" from the opaque objects' shadow
// casters before its loop, sets it as "_CameraDepthTexture", and the transparent quad shows it. Under an
// orthographic camera the depth is linear, (distance - near) / (far - near); the cleared background
// stays 1. The texture goes back to the pool at the end of the render.
TEST(CameraDepthTexture, ModeOneShowsTheMeshesDepthsThroughTheGlobalTexture)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene);
    Camera* camera = MakeCameraOnTarget(scene, *target, 0.0f, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_NE(nullptr, camera);
    camera->SetNear(0.5f);
    camera->SetFar(20.5f);
    camera->SetDepthTextureMode(kDepthTextureDepth);

    Material* caster = MakeVertexColorShaderMaterial(kCasterText, scene.objects);
    Material* view = MakeGlslShaderMaterial(kDepthViewText, kDepthViewGlsl, scene.objects);
    ASSERT_NE(nullptr, caster);
    ASSERT_NE(nullptr, view);
    ASSERT_EQ(3000, view->GetRenderQueue());
    const uint8_t white[4] = {255, 255, 255, 255};
    // Camera at z = -10: distances 5, 10 and 15.
    const float depths[3] = {-5.0f, 0.0f, 5.0f};
    for (int32_t i = 0; i < 3; ++i)
        AddQuadRenderer(*MakeQuadMesh(1.2f, 1.2f, white, scene.objects), *caster,
                        Vector3f(-3.0f + 3.0f * (float)i, 0.0f, depths[i]), false, 0, scene.objects);
    AddQuadRenderer(*MakeQuadMesh(5.0f, 5.0f, white, scene.objects), *view, Vector3f(0.0f, 0.0f, -9.0f),
                    false, 0, scene.objects);

    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t takenBefore = pool.GetTakenCount();
    PlayerLoop();
    EXPECT_EQ(takenBefore, pool.GetTakenCount())
        << "the depth texture is given back at the end of the render";
    EXPECT_EQ(nullptr, camera->GetDepthTexture());
    EXPECT_GE(GetGlobalShaderState().properties.FindProperty(kShaderPropTexture,
                                                             FastPropertyName("_CameraDepthTexture")),
              0);
    ASSERT_FALSE(pool.GetFreeList().empty());
    RenderTexture* depth = pool.GetFreeList().back().texture;
    ASSERT_NE(nullptr, depth);
    EXPECT_STREQ("Camera DepthTexture", depth->GetName());
    EXPECT_EQ(1, depth->GetColorFormat());
    EXPECT_EQ(kSize, depth->GetDataWidth());

    const imagediff::Image image = Read(*target);
    Compare(image, "CameraDepthTexture.png", 8, 0.5);
    for (int32_t i = 0; i < 3; ++i)
    {
        const float expected = (10.0f + depths[i] - 0.5f) / 20.0f;
        EXPECT_NEAR(expected * 255.0f, Probe(image, -3.0f + 3.0f * (float)i, 0.0f), 3.0f) << "quad " << i;
    }
    EXPECT_NEAR(255, Probe(image, 0.0f, 4.0f), 1) << "the depth texture is cleared to white";

    // Without the mode no depth texture is made and nothing is taken from the pool.
    camera->SetDepthTextureMode(0);
    const int32_t created = pool.GetCreatedCount();
    PlayerLoop();
    EXPECT_EQ(created, pool.GetCreatedCount());
}
