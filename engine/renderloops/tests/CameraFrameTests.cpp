// Camera frames through the player's own start-up and player loop on the OpenGL ES device (software
// rasteriser) into a render-texture target, against stored images: the camera depth texture drawn from
// each opaque object's shadow-caster pass and read back as colour by a full-view transparent quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "engine/textures/TextureClasses.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartPlayerOnGLES(s_DataFolder));
        ResolveStaticVertexFormats();
    }
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        PlayerStop(true);
        DestroyGfxDevice();
    }
};

// Objects destroyed in reverse order of making.
struct FrameObjects
{
    std::vector<Object*> objects;
    std::vector<Object*> targets; // destroyed last
    ~FrameObjects()
    {
        for (Object* object : objects)
            DestroyObject(object);
        for (Object* object : targets)
            DestroyObject(object);
    }
};

RenderTexture* MakeTarget(FrameObjects& scene)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(kSize);
    texture->SetHeight(kSize);
    EXPECT_TRUE(texture->Create());
    scene.targets.push_back(texture);
    return texture;
}

// The pixels of a target, top row first.
imagediff::Image Read(RenderTexture& target)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels((size_t)kSize * kSize * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kSize, kSize, pixels.data()));
    imagediff::Image image;
    image.width = image.height = kSize;
    image.rgba.resize(pixels.size());
    for (int32_t y = 0; y < kSize; ++y)
        std::memcpy(&image.rgba[(size_t)y * kSize * 4], &pixels[(size_t)(kSize - 1 - y) * kSize * 4],
                    (size_t)kSize * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

// The red channel at a world point of the orthographic camera of size 5 (it sees -5..5 on both axes).
int32_t Probe(const imagediff::Image& image, float x, float y)
{
    const int32_t px = (int32_t)((x + 5.0f) * kSize / 10.0f);
    const int32_t py = (int32_t)((5.0f - y) * kSize / 10.0f);
    return image.rgba[((size_t)py * kSize + (size_t)px) * 4];
}

void Compare(const imagediff::Image& image, const char* name, int32_t maxTolerance, double meanTolerance)
{
    gles_test::ExpectMatchesGolden(image, TORVO_RENDERLOOPS_TEST_DATA, name, maxTolerance, meanTolerance,
                                   "renderloops-golden-failures");
}

// An opaque vertex-colour shader whose second pass is its shadow caster.
const char* const kCasterText = R"(Shader "Test/Caster Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="ShadowCaster" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Shows the camera depth texture as grey: each pixel reads its own texel.
const char* const kDepthViewText = R"(Shader "Test/Depth View" {
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kDepthViewGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
out vec4 fragColor;
void main()
{
    float d = texture(_CameraDepthTexture, gl_FragCoord.xy / 256.0).r;
    fragColor = vec4(d, d, d, 1.0);
}
#endif
)";
} // namespace

// Depth texture mode 1: the camera renders "Camera DepthTexture" from the opaque objects' shadow
// casters before its loop, sets it as "_CameraDepthTexture", and the transparent quad shows it. Under an
// orthographic camera the depth is linear, (distance - near) / (far - near); the cleared background
// stays 1. The texture goes back to the pool at the end of the render.
TEST(CameraDepthTexture, ModeOneShowsTheMeshesDepthsThroughTheGlobalTexture)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetNear(0.5f);
    camera->SetFar(20.5f);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetTargetTextureID(target->GetInstanceID());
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
    AddQuadRenderer(*MakeQuadMesh(5.0f, 5.0f, white, scene.objects), *view, Vector3f(0.0f, 0.0f, -9.0f), false, 0,
                    scene.objects);

    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t takenBefore = pool.GetTakenCount();
    PlayerLoop();
    EXPECT_EQ(takenBefore, pool.GetTakenCount()) << "the depth texture is given back at the end of the render";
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

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        gles_test::UseSoftwareRasterizer();
        setenv("LP_NUM_THREADS", "2", 0);
        char scratch[] = "/tmp/torvo-cameraframe-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", scratch, 1);
        s_DataFolder = s_Scratch + "/Data";
        std::filesystem::create_directories(s_DataFolder);
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            std::filesystem::remove_all(s_Scratch);
    };
    return startup;
}
