// Camera frames through the player's own start-up and player loop on the OpenGL ES device (software
// rasteriser) into a render-texture target, against stored images: the camera depth texture drawn from
// each opaque object's shadow-caster pass and read back as colour by a full-view transparent quad, and a
// command buffer at the camera's forward-opaque event drawing through two pool temporaries into the
// camera target, the render settings' ambient harmonics on forward objects, cubemap renders, and blits
// through the sample bundle's copy shader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraClasses.h"
#include "engine/camera/Flare.h"
#include "engine/camera/FlareManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/startup/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/MotionVectorRenderLoop.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/renderloops/tests/SampleShaderSupport.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"
#include "engine/textures/TextureFormat.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
std::string s_Scratch;
std::string s_DataFolder;
constexpr int32_t kSize = 256;

Shader* s_BlitCopyShader = nullptr;
Shader* s_InvertShader = nullptr;
Shader* s_GUITextureShader = nullptr;
Shader* s_LitShader = nullptr;
Shader* s_CollectorShader = nullptr;
Shader* s_StencilWriteShader = nullptr;
Shader* s_PrepassLightingShader = nullptr;
Shader* s_DeferredShadingShader = nullptr;

// The player's bundle carries these shaders baked by the data builder from the sample sources; the ones
// it names in the script mapper are added to the mapper the start-up loaded. The screen-space shadow
// collector is named in the graphics settings only by the tests that draw cascaded shadows.
void AddSampleShaders()
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(nullptr, mapper);
    using sample_shaders::SampleShader;
    struct Entry
    {
        SampleShader which;
        Shader** slot;
        const char* mapperName;
    };
    const Entry entries[] = {
        {SampleShader::BlitCopy, &s_BlitCopyShader, "Hidden/BlitCopy"},
        {SampleShader::Invert, &s_InvertShader, nullptr},
        {SampleShader::GUITexture, &s_GUITextureShader, "Hidden/Internal-GUITexture"},
        {SampleShader::LitDiffuse, &s_LitShader, nullptr},
        {SampleShader::ScreenSpaceShadows, &s_CollectorShader, nullptr},
        {SampleShader::StencilWrite, &s_StencilWriteShader, "Hidden/Internal-StencilWrite"},
        {SampleShader::PrePassLighting, &s_PrepassLightingShader, nullptr},
        {SampleShader::DeferredShading, &s_DeferredShadingShader, nullptr},
    };
    for (const Entry& entry : entries)
    {
        *entry.slot = sample_shaders::Bake(entry.which);
        ASSERT_NE(nullptr, *entry.slot) << static_cast<int>(entry.which);
        if (entry.which != SampleShader::ScreenSpaceShadows)
        {
            ASSERT_TRUE((*entry.slot)->IsSupported()) << static_cast<int>(entry.which);
        }
        if (entry.mapperName != nullptr)
            mapper->AddShader(PPtr<Shader>(*entry.slot), entry.mapperName);
    }
}

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartPlayerOnGLES(s_DataFolder));
        ResolveStaticVertexFormats();
        AddSampleShaders();
        ASSERT_TRUE(sample_shaders::InstallLightShapeMeshes());
    }
    void TearDown() override
    {
        DestroyObject(s_InvertShader);
        DestroyObject(s_GUITextureShader);
        DestroyObject(s_LitShader);
        DestroyObject(s_CollectorShader);
        DestroyObject(s_StencilWriteShader);
        DestroyObject(s_PrepassLightingShader);
        DestroyObject(s_DeferredShadingShader);
        DestroyObject(s_BlitCopyShader);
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

RenderTexture* MakeTarget(FrameObjects& scene, int32_t size = kSize)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(size);
    texture->SetHeight(size);
    EXPECT_TRUE(texture->Create());
    scene.targets.push_back(texture);
    return texture;
}

// The pixels of a target, top row first.
imagediff::Image Read(RenderTexture& target, int32_t size = kSize)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, size, size, pixels.data()));
    imagediff::Image image;
    image.width = image.height = size;
    image.rgba.resize(pixels.size());
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&image.rgba[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                    (size_t)size * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

// The red channel at a world point of the orthographic camera of size 5 (it sees -5..5 on both axes).
int32_t Probe(const imagediff::Image& image, float x, float y)
{
    return *PixelAtWorldPoint(image.rgba, kSize, x, y);
}

void Compare(const imagediff::Image& image, const char* name, int32_t maxTolerance, double meanTolerance)
{
    gles_test::ExpectMatchesGolden(image, TORVO_RENDERLOOPS_TEST_DATA, name, maxTolerance, meanTolerance,
                                   "renderloops-golden-failures");
}

// The frame of most tests here: an orthographic camera of size 5 drawing into `target` over `background`
// (transparent black unless given).
Camera* MakeCameraOnTarget(FrameObjects& scene, RenderTexture& target, float depth = 0.0f,
                           const ColorRGBAf& background = ColorRGBAf(0, 0, 0, 0))
{
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    if (camera == nullptr)
        return nullptr;
    camera->SetDepth(depth);
    camera->SetBackgroundColor(background);
    camera->SetTargetTextureID(target.GetInstanceID());
    return camera;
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

namespace
{
const char* const kBlitText = R"(Shader "Test/Blit" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader { Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Samples the source over the 64 x 64 camera target, whatever the source's size.
const char* const kBlitGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, gl_FragCoord.xy / 64.0); }
#endif
)";

// The device's targets seen by plug-in events around the buffer, and the buffer's temporaries.
struct TargetSnapshot
{
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
};
TargetSnapshot s_Before, s_After;
RenderingCommandBuffer* s_Shared = nullptr;
std::vector<int32_t> s_Temporaries;

void SnapshotTargets(int32_t eventID)
{
    GfxDevice& device = GetGfxDevice();
    TargetSnapshot& snapshot = eventID == 0 ? s_Before : s_After;
    snapshot.color = device.GetActiveRenderColorSurface(0);
    snapshot.depth = device.GetActiveRenderDepthSurface();
    if (eventID == 1 && s_Shared != nullptr)
        for (const RenderingCommandBuffer::Temporary& temporary : s_Shared->GetTemporaries())
            s_Temporaries.push_back(temporary.texture != nullptr ? temporary.texture->GetInstanceID() : 0);
}

// Takes a camera's buffers off it when a test ends, also on a failed assertion, before the buffers die.
struct CameraBuffersGuard
{
    Camera* camera;
    ~CameraBuffersGuard() { camera->RemoveAllCommandBuffers(); }
};

const FreeTempBuffer* FindFree(int32_t instanceID)
{
    for (const FreeTempBuffer& entry : GetRenderTexturePool()->GetFreeList())
        if (entry.texture.GetInstanceID() == instanceID)
            return &entry;
    return nullptr;
}
} // namespace

// A buffer at camera event 10 takes a named temporary and a half-camera-width one, makes the second the
// target, clears it, draws a mesh into it, blits it over the camera target and sets globals; the
// forward objects then draw over the blit. The device's targets are the same before and after the
// buffer; at the camera's release both temporaries go back to the pool, and they die 16 frames later.
TEST(RenderLoopShareFrame, ABufferAtTheOpaqueEventDrawsThroughTemporariesIntoTheCameraTarget)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target, 0.0f, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    ASSERT_NE(nullptr, camera);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    Material* blit = MakeGlslShaderMaterial(kBlitText, kBlitGlsl, scene.objects);
    ASSERT_NE(nullptr, opaque);
    ASSERT_NE(nullptr, blit);
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    AddQuadRenderer(*MakeQuadMesh(1.5f, 1.5f, green, scene.objects), *opaque, Vector3f(2.5f, 2.5f, 0.0f),
                    false, 0, scene.objects);
    Mesh* drawn = MakeQuadMesh(2.0f, 2.0f, blue, scene.objects);

    const int32_t named = FastPropertyName("_ShareTempA").index;
    const int32_t half = FastPropertyName("_ShareTempB").index;
    const int32_t value = FastPropertyName("_ShareValue").index;
    const int32_t tint = FastPropertyName("_ShareTint").index;
    RenderingCommandBuffer before("before"), shared("share"), after("after");
    CommandBufferWriter(before).IssuePluginEvent(&SnapshotTargets, 0);
    CommandBufferWriter(after).IssuePluginEvent(&SnapshotTargets, 1);
    {
        CommandBufferWriter w(shared);
        w.GetTemporaryRT(named, 16, 16);
        w.GetTemporaryRT(half, -2, -1);
        w.SetRenderTarget(TemporaryTarget(half));
        const float red[4] = {0.8f, 0.2f, 0.2f, 1.0f};
        w.ClearRenderTarget(kGfxClearAll, red, 1.0f, 0);
        Matrix4x4f matrix(Matrix4x4f::kIdentity);
        matrix.SetTranslate(Vector3f(-1.0f, -1.0f, 0.0f));
        w.DrawMesh(matrix, drawn->GetInstanceID(), opaque->GetInstanceID(), 0, -1);
        w.Blit(TemporaryTarget(half), BuiltinTarget(kBuiltinTargetCameraTarget), blit->GetInstanceID());
        w.SetGlobalFloat(value, 0.75f);
        const float tintValue[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        w.SetGlobalVector(tint, tintValue);
    }
    shared.SetRenderNodeCount(1);
    CameraBuffersGuard guard{camera};
    s_Shared = &shared;
    s_Temporaries.clear();
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &before);
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &shared);
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, &after);
    EXPECT_EQ(3, camera->GetCommandBufferCount(kCameraEventBeforeForwardOpaque));
    EXPECT_EQ(2, shared.GetRefCount());

    RenderTexturePool& pool = *GetRenderTexturePool();
    PlayerLoop();
    EXPECT_NE(nullptr, s_Before.color);
    EXPECT_EQ(s_Before.color, s_After.color) << "the buffer puts the colour target back";
    EXPECT_EQ(s_Before.depth, s_After.depth) << "the buffer puts the depth target back";
    ASSERT_EQ(2u, s_Temporaries.size());
    auto* halfTexture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(s_Temporaries[1]));
    ASSERT_NE(nullptr, halfTexture);
    EXPECT_EQ(32, halfTexture->GetDataWidth()) << "width -2 is half the camera's";
    EXPECT_EQ(64, halfTexture->GetDataHeight());
    EXPECT_TRUE(shared.GetTemporaries().empty()) << "released at the end of the camera's render";
    int32_t givenBack = -1;
    for (int32_t id : s_Temporaries)
    {
        EXPECT_FALSE(pool.IsTaken(id));
        const FreeTempBuffer* free = FindFree(id);
        ASSERT_NE(nullptr, free);
        givenBack = free->releaseFrame;
    }
    float read = 0.0f;
    EXPECT_TRUE(GetGlobalShaderState().properties.GetFloat(FastPropertyName("_ShareValue"), read));
    EXPECT_EQ(0.75f, read);

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "RenderLoopShareFrame.png", 2, 0.1);
    auto pixel = [&](int32_t x, int32_t y) { return &image.rgba[((size_t)y * 64 + x) * 4]; };
    EXPECT_NEAR(204, pixel(2, 2)[0], 2) << "the temporary's clear, blitted";
    EXPECT_NEAR(51, pixel(2, 2)[1], 2);
    // The quads' lower edges are shaded to 0.8 of their colour.
    EXPECT_GE(pixel(24, 40)[2], 174) << "the mesh drawn into the temporary, blitted";
    EXPECT_LE(pixel(24, 40)[0], 42);
    EXPECT_GE(pixel(48, 10)[1], 158) << "the forward object over the blit";
    EXPECT_LE(pixel(48, 10)[0], 42);

    // Without the buffers the temporaries age in the pool: alive 15 frames after they were given back,
    // destroyed on the 16th.
    camera->RemoveAllCommandBuffers();
    EXPECT_EQ(0, camera->GetCommandBufferCount(kCameraEventBeforeForwardOpaque));
    EXPECT_EQ(1, shared.GetRefCount());
    s_Shared = nullptr;
    while (pool.GetFrameCounter() < givenBack + 16)
    {
        for (int32_t id : s_Temporaries)
            ASSERT_NE(nullptr, Object::IDToPointer(id)) << "frame " << pool.GetFrameCounter();
        PlayerLoop();
    }
    EXPECT_EQ(givenBack + 16, pool.GetFrameCounter());
    for (int32_t id : s_Temporaries)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

namespace
{
// Drawn back to front, so the order of two quads follows their depth.
const char* const kTintText = R"(Shader "Test/Tint" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kTintGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";
// Gives a renderer a property sheet as the renderer's own (the test keeps the sheet alive).
struct RendererSheet : BaseRenderer
{
    static void Set(BaseRenderer& renderer, ShaderPropertySheet* sheet)
    {
        constexpr BaseRendererData BaseRenderer::*data = &RendererSheet::m_Data;
        (renderer.*data).m_CustomProperties = sheet;
    }
};
} // namespace

// Two quads of one material, the left one farther and drawn first: the one with a property block draws
// the block's colour, the other the material's, with dynamic batching on and off.
TEST(RendererPropertyBlock, TheBlockColoursItsRendererOnly)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    const bool batching = build->enableDynamicBatching;
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetTargetTextureID(target->GetInstanceID());
    Material* tint = MakeGlslShaderMaterial(kTintText, kTintGlsl, scene.objects);
    ASSERT_NE(nullptr, tint);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    tint->SetColor(FastPropertyName("_Color"), red);
    const uint8_t white[4] = {255, 255, 255, 255};
    Mesh* quad = MakeQuadMesh(1.5f, 1.5f, white, scene.objects);
    MeshRenderer* left = AddQuadRenderer(*quad, *tint, Vector3f(-2.5f, 0.0f, 1.0f), false, 0, scene.objects);
    MeshRenderer* right = AddQuadRenderer(*quad, *tint, Vector3f(2.5f, 0.0f, 0.0f), false, 0, scene.objects);
    ShaderPropertySheet block;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    block.SetVector(FastPropertyName("_Color"), green);
    for (int32_t run = 0; run < 4; ++run)
    {
        SCOPED_TRACE(run);
        build->enableDynamicBatching = run >= 2;
        MeshRenderer* tinted = run % 2 == 0 ? left : right;
        MeshRenderer* plain = tinted == left ? right : left;
        RendererSheet::Set(*tinted, &block);
        RendererSheet::Set(*plain, nullptr);
        PlayerLoop();
        const imagediff::Image image = Read(*target);
        auto greenAt = [&](float x)
        { return image.rgba[((size_t)(kSize / 2) * kSize + (size_t)((x + 5.0f) * kSize / 10.0f)) * 4 + 1]; };
        const float tintedX = tinted == left ? -2.5f : 2.5f;
        EXPECT_EQ(0, Probe(image, tintedX, 0.0f)) << "the block's colour";
        EXPECT_EQ(255, greenAt(tintedX));
        EXPECT_EQ(255, Probe(image, -tintedX, 0.0f)) << "the material's colour";
        EXPECT_EQ(0, greenAt(-tintedX));
    }
    RendererSheet::Set(*left, nullptr);
    RendererSheet::Set(*right, nullptr);
    build->enableDynamicBatching = batching;
    PlayerLoop();
}

// A quad of positions and texture coordinates only: a shader that reads vertex colours gets the
// default white.
Mesh* MakeUncolouredQuadMesh(float half, std::vector<Object*>& owned)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    owned.insert(owned.begin(), mesh);
    const uint32_t channels = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelTexCoord0);
    mesh->ResizeVertices(4, channels);
    SharedMeshData& data = mesh->GetWritableSharedData();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    uint8_t* position = data.vertexData.GetChannelPointer(kShaderChannelVertex);
    uint8_t* uv = data.vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    const uint32_t stride = data.vertexData.GetChannelStride(kShaderChannelVertex);
    for (int32_t i = 0; i < 4; ++i)
    {
        const float p[3] = {corners[i][0] * half, corners[i][1] * half, 0.0f};
        const float t[2] = {corners[i][0] * 0.5f + 0.5f, corners[i][1] * 0.5f + 0.5f};
        std::memcpy(position + i * stride, p, sizeof(p));
        std::memcpy(uv + i * stride, t, sizeof(t));
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices);
    for (size_t i = 0; i < sizeof(indices); ++i)
        data.m_IndexBuffer.push_back(bytes[i]);
    SubMesh sub;
    sub.topology = kPrimitiveTriangles;
    sub.firstByte = 0;
    sub.indexCount = 6;
    data.m_SubMeshes.push_back(sub);
    mesh->RecalculateSubMeshVertexRange(0);
    mesh->SetChannelsDirty(channels, true);
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(half, half, 0.01f)));
    return mesh;
}

// Blended quads of their own meshes sharing one material are all drawn, batched or not, with and
// without the colour channel the shader reads.
TEST(DynamicBatching, BlendedQuadsSharingAMaterialAreAllDrawn)
{
    BuildSettings* build = GetBuildSettingsPtr();
    ASSERT_NE(nullptr, build);
    const bool batching = build->enableDynamicBatching;
    for (const bool coloured : {true, false})
    {
        SCOPED_TRACE(coloured ? "coloured meshes" : "meshes without colours");
        FrameObjects scene;
        RenderTexture* target = MakeTarget(scene);
        Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
        ASSERT_NE(nullptr, camera);
        camera->SetTargetTextureID(target->GetInstanceID());
        Material* blended = MakeVertexColorMaterial(true, scene.objects);
        ASSERT_NE(nullptr, blended);
        const float xs[3] = {-3.0f, 0.0f, 3.0f};
        for (float x : xs)
        {
            const uint8_t red[4] = {255, 0, 0, 255};
            Mesh* quad = coloured ? MakeQuadMesh(1.0f, 1.0f, red, scene.objects)
                                  : MakeUncolouredQuadMesh(1.0f, scene.objects);
            ASSERT_NE(nullptr,
                      AddQuadRenderer(*quad, *blended, Vector3f(x, 0.0f, 0.0f), false, 0, scene.objects));
        }
        for (int32_t run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run == 1 ? "batched" : "not batched");
            build->enableDynamicBatching = run == 1;
            PlayerLoop();
            const imagediff::Image image = Read(*target);
            for (float x : xs)
                EXPECT_GT(Probe(image, x, 0.5f), 200) << "the quad at x = " << x;
            EXPECT_EQ(Probe(image, -4.5f, 4.5f), Probe(image, -1.5f, 0.5f))
                << "between the quads: the clear colour";
        }
    }
    build->enableDynamicBatching = batching;
    PlayerLoop();
}

namespace
{
std::vector<int32_t> s_Events;
void RecordEvent(int32_t eventID)
{
    s_Events.push_back(eventID);
}
} // namespace

// One buffer at each of the 23 camera events: a forward camera with a depth texture and no skybox runs
// the depth-texture, forward, image-effect and final events, in render order; the deferred, skybox and
// depth-normals events (no depth-normals shader is set) stay silent.
TEST(RenderLoopShareFrame, CameraEventsRunInRenderOrder)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetTargetTextureID(target->GetInstanceID());
    camera->SetDepthTextureMode(kDepthTextureDepth);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, opaque);
    const uint8_t grey[4] = {128, 128, 128, 255};
    AddQuadRenderer(*MakeQuadMesh(1.0f, 1.0f, grey, scene.objects), *opaque, Vector3f(0, 0, 0), false, 0,
                    scene.objects);
    std::vector<std::unique_ptr<RenderingCommandBuffer>> buffers;
    CameraBuffersGuard guard{camera};
    for (int32_t event = 0; event < kCameraEventCount; ++event)
    {
        buffers.push_back(std::make_unique<RenderingCommandBuffer>("event"));
        CommandBufferWriter(*buffers.back()).IssuePluginEvent(&RecordEvent, event);
        camera->AddCommandBuffer(event, buffers.back().get());
    }
    camera->AddCommandBuffer(kCameraEventCount, buffers.back().get());
    EXPECT_EQ(0, camera->GetCommandBufferCount(kCameraEventCount)) << "no 24th event";
    s_Events.clear();
    PlayerLoop();
    EXPECT_EQ((std::vector<int32_t>{0, 1, 10, 11, 12, 13, 16, 17, 18, 19, 20}), s_Events);
    camera->RemoveAllCommandBuffers();
    for (const auto& buffer : buffers)
        EXPECT_EQ(1, buffer->GetRefCount());
}

// The cubemap renders' scene: a perspective camera at the origin with a grey background and a depth
// texture, a green quad in front (+Z) and a blue one behind (-Z).
Camera* MakeCubeScene(FrameObjects& scene)
{
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    if (camera == nullptr)
        return nullptr;
    camera->SetOrthographic(false);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    camera->SetDepthTextureMode(kDepthTextureDepth);
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 0));
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    if (opaque == nullptr)
        return nullptr;
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, green, scene.objects), *opaque, Vector3f(1.5f, 1.5f, 5.0f),
                    false, 0, scene.objects);
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, blue, scene.objects), *opaque, Vector3f(0.0f, -1.5f, -5.0f),
                    false, 0, scene.objects);
    return camera;
}

// A created 16 x 16 cube render texture the scene owns (null when it cannot be created).
RenderTexture* MakeCubeTarget(FrameObjects& scene)
{
    RenderTexture* cube = CreateObjectOfClass<RenderTexture>();
    scene.targets.push_back(cube);
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(Texture::kTextureDimensionCube);
    return cube->Create() ? cube : nullptr;
}

using CubeFace = std::vector<ColorRGBA32>; // 16 x 16, the rows in the texture's order

// The six faces, left to right, against the stored strip; the quads land in faces 4 and 5, the side
// faces show the background.
void ExpectCubeFaces(const std::function<CubeFace(int32_t)>& face)
{
    imagediff::Image strip;
    strip.width = 96;
    strip.height = 16;
    strip.rgba.resize(96 * 16 * 4);
    for (int32_t f = 0; f < 6; ++f)
    {
        const CubeFace pixels = face(f);
        ASSERT_EQ(16u * 16u, pixels.size());
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                const ColorRGBA32& c = pixels[(size_t)y * 16 + x];
                uint8_t* out = &strip.rgba[((size_t)y * 96 + f * 16 + x) * 4];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
                out[3] = 255;
            }
    }
    Compare(strip, "CameraCubemapFaces.png", 8, 0.5);
    auto centre = [&](int32_t f) { return face(f)[8 * 16 + 8]; };
    EXPECT_GT(centre(4).g, 150) << "the quad in front";
    EXPECT_GT(centre(5).b, 150) << "the quad behind";
    for (int32_t f : {0, 1, 2, 3})
        EXPECT_NEAR(51, centre(f).r, 2) << "the background on face " << f;
}

// What a cubemap render gives back: the pool's temporary, the camera's own settings, the culling winding
// and the frame's depth texture global.
struct CubeRenderState
{
    explicit CubeRenderState(Camera& camera)
        : camera(camera), taken(GetRenderTexturePool()->GetTakenCount()),
          fieldOfView(camera.GetFieldOfView()), aspect(camera.GetAspect()),
          implicitAspect(camera.IsAspectImplicit())
    {
        GetGlobalShaderState().properties.SetTexture(kDepthGlobal, 4242u, 2);
    }
    void ExpectRestored() const
    {
        EXPECT_EQ(taken, GetRenderTexturePool()->GetTakenCount()) << "the temporary goes back";
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_EQ(0, camera.GetTargetTextureID()) << "the camera's own settings come back";
        EXPECT_EQ(fieldOfView, camera.GetFieldOfView());
        EXPECT_EQ(aspect, camera.GetAspect());
        EXPECT_EQ(implicitAspect, camera.IsAspectImplicit());
        EXPECT_FALSE(GetGfxDevice().GetUserBackfaceMode()) << "the culling winding comes back";
        const ShaderPropertySheet& sheet = GetGlobalShaderState().properties;
        const int32_t position = sheet.FindProperty(kShaderPropTexture, kDepthGlobal);
        ASSERT_GE(position, 0);
        uint32_t id = 0;
        std::memcpy(&id, sheet.GetValue(position), sizeof(id));
        EXPECT_EQ(4242u, id) << "the frame's depth texture is set back";
    }
    inline static const FastPropertyName kDepthGlobal{"_CameraDepthTexture"};
    Camera& camera;
    size_t taken;
    float fieldOfView, aspect;
    bool implicitAspect;
};

// A readable 16 x 16 ARGB32 cubemap: a mask of 0 renders nothing and still succeeds; all six faces
// render (depth textures too) and the camera and device come back as they were.
TEST(CameraCubemap, RenderToCubemapFillsTheFacesOfTheMask)
{
    FrameObjects scene;
    Camera* camera = MakeCubeScene(scene);
    ASSERT_NE(nullptr, camera);
    Cubemap* cubemap = CreateObjectOfClass<Cubemap>();
    scene.targets.push_back(cubemap);
    ASSERT_TRUE(cubemap->InitTexture(16, 16, 5));
    cubemap->SetIsReadable(true);
    auto face = [&](int32_t index)
    {
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(cubemap->GetPixelsAsColor32(0, 0, 16, 16, 0, pixels.data(), index));
        return pixels;
    };
    const CubeFace untouched = face(0);

    const CubeRenderState before(*camera);
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 0));
    EXPECT_EQ(0, std::memcmp(untouched.data(), face(0).data(), untouched.size() * sizeof(ColorRGBA32)));
    EXPECT_TRUE(camera->RenderToCubemap(cubemap, 63));
    before.ExpectRestored();
    ExpectCubeFaces(face);
}

// A 16 x 16 cube render texture takes the same faces as the cubemap, each face bound as the render
// target to read it back; a mask renders only its faces and leaves the others as they were.
TEST(CameraCubemap, RenderToCubemapFillsTheFacesOfACubeRenderTexture)
{
    FrameObjects scene;
    Camera* camera = MakeCubeScene(scene);
    ASSERT_NE(nullptr, camera);
    RenderTexture* cube = MakeCubeTarget(scene);
    ASSERT_NE(nullptr, cube);
    GfxDevice& device = GetGfxDevice();
    auto face = [&](int32_t index)
    {
        EXPECT_TRUE(RenderTexture::SetActive(cube, 0, index));
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(device.ReadbackImage(0, 0, 16, 16, reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        return pixels;
    };
    // Each face starts out a colour of its own, cleared with the face bound as the target.
    for (int32_t f = 0; f < 6; ++f)
    {
        ASSERT_TRUE(RenderTexture::SetActive(cube, 0, f));
        const float colour[4] = {1.0f, f / 5.0f, 0.0f, 1.0f};
        device.Clear(kGfxClearColor, colour, 1.0f, 0);
    }
    RenderTexture::SetActive(nullptr);
    for (int32_t f = 0; f < 6; ++f)
    {
        const ColorRGBA32 c = face(f)[8 * 16 + 8];
        EXPECT_EQ(255, c.r) << "face " << f;
        EXPECT_NEAR(f * 51, c.g, 1) << "face " << f;
    }

    const CubeRenderState before(*camera);
    EXPECT_TRUE(camera->RenderToCubemap(cube, 1 << 4));
    before.ExpectRestored();
    EXPECT_GT(face(4)[8 * 16 + 8].g, 150) << "the quad in front";
    for (int32_t f : {0, 1, 2, 3, 5})
    {
        const ColorRGBA32 c = face(f)[8 * 16 + 8];
        EXPECT_EQ(255, c.r) << "face " << f << " is not in the mask";
        EXPECT_NEAR(f * 51, c.g, 1) << "face " << f << " is not in the mask";
    }
    EXPECT_TRUE(camera->RenderToCubemap(cube, 63));
    before.ExpectRestored();
    ExpectCubeFaces(face);
}

// A one-sided quad in front of face 4 (+Z) and one behind, in front of face 5, both turned to the
// camera: a render of all six faces in one call draws each face with the mirrored winding of a cube
// face, so both quads show, as they do when their faces render alone (a render that set the winding back
// after the first face left the later faces drawing back faces only).
TEST(CameraCubemap, EveryFaceOfOneRenderDrawsTheFrontFaces)
{
    FrameObjects scene;
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    ASSERT_NE(nullptr, camera);
    camera->SetOrthographic(false);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 0));
    Material* culled = MakeVertexColorShaderMaterial(R"(Shader "Test/Culled Vertex Color" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Pass { Cull Back
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})",
                                                     scene.objects);
    ASSERT_NE(nullptr, culled);
    const uint8_t green[4] = {40, 200, 60, 255};
    const uint8_t blue[4] = {40, 60, 220, 255};
    MeshRenderer* front = AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, green, scene.objects), *culled,
                                          Vector3f(0, 0, 5), false, 0, scene.objects);
    front->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 180.0f * kDeg2Rad));
    AddQuadRenderer(*MakeQuadMesh(3.0f, 3.0f, blue, scene.objects), *culled, Vector3f(0, 0, -5), false, 0,
                    scene.objects);
    RenderTexture* cube = MakeCubeTarget(scene);
    ASSERT_NE(nullptr, cube);
    auto centre = [&](int32_t face)
    {
        EXPECT_TRUE(RenderTexture::SetActive(cube, 0, face));
        CubeFace pixels(16 * 16);
        EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 16, 16, reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        return pixels[8 * 16 + 8];
    };
    for (int32_t mask : {(1 << 4) | (1 << 5), 63})
    {
        const float black[4] = {0, 0, 0, 1};
        for (int32_t face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(cube, 0, face));
            GetGfxDevice().Clear(kGfxClearColor, black, 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr);
        EXPECT_TRUE(camera->RenderToCubemap(cube, mask));
        EXPECT_GT(centre(4).g, 150) << "the quad in front, mask " << mask;
        EXPECT_GT(centre(5).b, 150) << "the quad behind, mask " << mask;
        EXPECT_NEAR(mask == 63 ? 51 : 0, centre(2).r, 2) << "face 2, mask " << mask;
    }
    EXPECT_FALSE(GetGfxDevice().GetUserBackfaceMode()) << "the culling winding comes back";
}

namespace
{
using namespace texel_checks;
} // namespace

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

namespace
{
const char* const kAmbientText = R"(Shader "Test/Ambient Harmonics" {
SubShader { Pass { Tags { "LightMode"="ForwardBase" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The constant terms of the three channels' harmonics as the colour.
const char* const kAmbientGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 torvo_SHAr;
uniform vec4 torvo_SHAg;
uniform vec4 torvo_SHAb;
uniform vec4 torvo_SHC;
out vec4 fragColor;
void main() { fragColor = vec4(torvo_SHAr.w, torvo_SHAg.w, torvo_SHAb.w, torvo_SHC.w); }
#endif
)";

// Puts a render settings manager in the scene's slot for a test and the previous one back after it.
struct SceneRenderSettings
{
    RenderSettings* settings = CreateObjectOfClass<RenderSettings>();
    Object* previous = GetManagerFromContext(kRenderSettings);
    SceneRenderSettings() { SetManagerPtrInContext(kRenderSettings, settings); }
    ~SceneRenderSettings()
    {
        SetManagerPtrInContext(kRenderSettings, previous);
        DestroyObject(settings);
    }
};

// The render settings with a flat ambient sky colour (ambient mode 3).
struct AmbientSkySettings : SceneRenderSettings
{
    explicit AmbientSkySettings(const ColorRGBAf& sky)
    {
        settings->SetAmbientMode(3);
        settings->SetAmbientSkyColor(sky);
    }
};

} // namespace

// Without lights the forward loop lights every object with the render settings' ambient harmonics: a
// flat ambient colour reaches the constant terms a forward-base pass reads.
TEST(RenderLoopShareFrame, ForwardObjectsReceiveTheAmbientHarmonicsOfTheRenderSettings)
{
    AmbientSkySettings ambientSettings(ColorRGBAf(0.3f, 0.55f, 0.8f, 1.0f));
    const SphericalHarmonicsL2& ambient = ambientSettings.settings->GetAmbientProbeInUse();

    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    ASSERT_NE(nullptr, MakeCameraOnTarget(scene, *target));
    Material* material = MakeGlslShaderMaterial(kAmbientText, kAmbientGlsl, scene.objects);
    ASSERT_NE(nullptr, material);
    const uint8_t white[4] = {255, 255, 255, 255};
    AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, white, scene.objects), *material, Vector3f(0, 0, 0), false, 0,
                    scene.objects);
    PlayerLoop();

    const imagediff::Image image = Read(*target, 64);
    const uint8_t* centre = &image.rgba[((size_t)32 * 64 + 32) * 4];
    for (int32_t c = 0; c < 3; ++c)
    {
        const float expected = ambient.GetCoefficient(c, 0) - ambient.GetCoefficient(c, 6);
        ASSERT_GT(expected, 0.05f) << "channel " << c << " needs a visible ambient term";
        EXPECT_NEAR(expected * 255.0f, centre[c], 1.0f) << "channel " << c;
    }
    EXPECT_EQ(255, centre[3]) << "torvo_SHC.w is 1";
}

namespace
{
const char* const kForwardBaseText = R"(Shader "Test/Forward Values" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader { Pass { Tags { "LightMode"="ForwardBase" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// The GLSL of one case: the vertex stage is shared, the fragment stage writes the values under test.
std::string ForwardValuesGlsl(const char* fragment)
{
    return std::string(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
)") + fragment +
           "\n#endif\n";
}

struct ForwardValuesCase
{
    const char* name;
    const char* golden;
    // Fragment stages of the left and the right quad (the same values through two programs when they differ).
    const char* left;
    const char* right;
    // The colour both quads must show, 0..255.
    float expected[4];
};
} // namespace

// Values the forward loop owes every object whatever else the frame drew: the render settings' ambient
// colours (the sky colour, and the light-model ambient at half of it), a material texture's texel size and
// HDR decode values, and the per-draw values (lightmap scale-offset, ambient harmonics) still in place when
// the second quad's program differs from the first.
TEST(RenderLoopShareFrame, ForwardObjectsReadTheAmbientTextureAndPerDrawValues)
{
    const ForwardValuesCase cases[] = {
        {"ambient colours",
         "ForwardAmbientColours.png",
         "uniform vec4 torvo_AmbientSky; uniform vec4 glstate_lightmodel_ambient;\n"
         "void main() { fragColor = vec4(torvo_AmbientSky.rgb, glstate_lightmodel_ambient.a * 2.0); }",
         "uniform vec4 torvo_AmbientSky; uniform vec4 glstate_lightmodel_ambient;\n"
         "void main() { fragColor = vec4(torvo_AmbientSky.r, torvo_AmbientSky.gb, 2.0 * "
         "glstate_lightmodel_ambient.a); }",
         {0.2f * 255.0f, 0.6f * 255.0f, 0.9f * 255.0f, 255.0f}},
        {"texel size and HDR decode",
         "ForwardTexelSizeAndHDR.png",
         "uniform vec4 _MainTex_TexelSize; uniform vec4 _MainTex_HDR;\n"
         "void main() { fragColor = vec4(_MainTex_TexelSize.x, _MainTex_TexelSize.y, _MainTex_TexelSize.z / "
         "8.0,"
         " _MainTex_HDR.x / 4.0); }",
         "uniform vec4 _MainTex_TexelSize; uniform vec4 _MainTex_HDR;\n"
         "void main() { fragColor = vec4(_MainTex_TexelSize.xy, _MainTex_TexelSize.z * 0.125,"
         " _MainTex_HDR.x * 0.25); }",
         {0.25f * 255.0f, 0.5f * 255.0f, 0.5f * 255.0f, 0.5f * 255.0f}},
        {"per-draw values after a program change",
         "ForwardPerDrawAfterProgramChange.png",
         "uniform vec4 torvo_LightmapST; uniform vec4 torvo_SHAr;\n"
         "void main() { fragColor = vec4(torvo_LightmapST.x, torvo_LightmapST.y * 0.5, torvo_SHAr.w, 1.0); }",
         "uniform vec4 torvo_SHAr; uniform vec4 torvo_LightmapST;\n"
         "void main() { fragColor = vec4(torvo_LightmapST.xy * vec2(1.0, 0.5), torvo_SHAr.w, 1.0); }",
         {255.0f, 127.5f, -1.0f, 255.0f}},
    };
    for (const ForwardValuesCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AmbientSkySettings ambientSettings(ColorRGBAf(0.2f, 0.6f, 0.9f, 1.0f));
        const SphericalHarmonicsL2& ambient = ambientSettings.settings->GetAmbientProbeInUse();

        FrameObjects scene;
        RenderTexture* target = MakeTarget(scene, 64);
        ASSERT_NE(nullptr, MakeCameraOnTarget(scene, *target));
        // A 4 x 2 texture used as an RGBM lightmap: texel size (1/4, 1/2), HDR decode x 2.
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        scene.targets.push_back(texture);
        ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGBA32));
        texture->SetUsageMode(1);
        texture->Apply(false, false);
        const std::string left = ForwardValuesGlsl(c.left), right = ForwardValuesGlsl(c.right);
        const uint8_t white[4] = {255, 255, 255, 255};
        for (int32_t side = 0; side < 2; ++side)
        {
            Material* material =
                MakeGlslShaderMaterial(kForwardBaseText, (side == 0 ? left : right).c_str(), scene.objects);
            ASSERT_NE(nullptr, material);
            material->SetTexture(FastPropertyName("_MainTex"), texture->GetInstanceID());
            AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, white, scene.objects), *material,
                            Vector3f(side == 0 ? -2.5f : 2.5f, 0, 0), false, 0, scene.objects);
        }
        PlayerLoop();

        const imagediff::Image image = Read(*target, 64);
        Compare(image, c.golden, 2, 0.5);
        float expected[4];
        std::memcpy(expected, c.expected, sizeof(expected));
        if (expected[2] < 0.0f)
            expected[2] = (ambient.GetCoefficient(0, 0) - ambient.GetCoefficient(0, 6)) * 255.0f;
        for (float x : {-2.5f, 2.5f})
        {
            SCOPED_TRACE(x < 0 ? "left quad" : "right quad");
            const uint8_t* pixel = PixelAtWorldPoint(image.rgba, 64, x, 0.0f);
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_NEAR(expected[k], pixel[k], 1.5f) << "channel " << k;
        }
    }
}

// A shader found unsupported during a frame falls back to the error shader once, at the end of the frame:
// every camera of the frame draws it as it was, the next frame draws the error shader.
TEST(RenderLoopShareFrame, ShaderSupportChangesWaitForTheEndOfTheFrame)
{
    FrameObjects scene;
    RenderTexture* targets[2] = {MakeTarget(scene, 64), MakeTarget(scene, 64)};
    Material* material = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShader();
    const uint8_t green[4] = {0, 255, 0, 255};
    AddQuadRenderer(*MakeQuadMesh(4.0f, 4.0f, green, scene.objects), *material, Vector3f(0, 0, 0), false, 0,
                    scene.objects);
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_NE(nullptr, MakeCameraOnTarget(scene, *targets[i], (float)i));
    Shader::QueueAsUnsupported(shader);
    PlayerLoop();
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i == 0 ? "first camera" : "second camera");
        const imagediff::Image image = Read(*targets[i], 64);
        // The vertex-colour quad (its lower edge shaded to 0.8: 0.9 at its middle), not the error shader.
        const uint8_t* centre = &image.rgba[((size_t)32 * 64 + 32) * 4];
        EXPECT_EQ(0, centre[0]);
        EXPECT_NEAR(229, centre[1], 2);
        EXPECT_EQ(0, centre[2]);
    }
    EXPECT_EQ(Shader::GetDefaultParsedShader(), shader->GetParsedShader());
    // A camera rendered on its own outside the player loop leaves the pending changes to the frame's end.
    Shader* other = MakeVertexColorMaterial(true, scene.objects)->GetShader();
    Shader::QueueAsUnsupported(other);
    Camera* single = MakeCameraOnTarget(scene, *targets[0]);
    ASSERT_NE(nullptr, single);
    RenderManager::CullAndRender(*single);
    EXPECT_NE(Shader::GetDefaultParsedShader(), other->GetParsedShader());
    PlayerLoop();
    EXPECT_EQ(Shader::GetDefaultParsedShader(), other->GetParsedShader());
}

namespace
{
// Six vertices made from the vertex index alone: a quad over the right half of the target.
const char* const kProceduralGlsl = R"(#version 300 es
#ifdef VERTEX
const vec2 kCorners[6] = vec2[6](vec2(0.2, -0.5), vec2(0.9, -0.5), vec2(0.9, 0.5),
                                 vec2(0.2, -0.5), vec2(0.9, 0.5), vec2(0.2, 0.5));
void main() { gl_Position = vec4(kCorners[gl_VertexID], 0.5, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

const char* const kProceduralText = R"(Shader "Test/Procedural" {
SubShader { Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

std::vector<uint8_t> ColorBlock(const float color[4])
{
    ShaderPropertySheet sheet;
    sheet.SetVector(FastPropertyName("_Color"), color);
    std::vector<uint8_t> bytes(sheet.GetFlatSize());
    sheet.WriteFlat(bytes.data());
    return bytes;
}
} // namespace

// A command buffer's mesh and procedural draws take their property blocks: the white-tinted quad on the
// left is drawn blue by its block, the procedural quad on the right (no vertex buffer) green by its block.
TEST(CommandBufferDraws, MeshAndProceduralDrawsTakeTheirPropertyBlocks)
{
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Material* tinted = MakeVertexColorMaterial(false, scene.objects);
    Material* procedural = MakeGlslShaderMaterial(kProceduralText, kProceduralGlsl, scene.objects);
    ASSERT_NE(nullptr, tinted);
    ASSERT_NE(nullptr, procedural);
    const uint8_t white[4] = {255, 255, 255, 255};
    Mesh* quad = MakeQuadMesh(0.3f, 0.5f, white, scene.objects);
    const float blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 1};
    const std::vector<uint8_t> blueBlock = ColorBlock(blue), greenBlock = ColorBlock(green);

    RenderingCommandBuffer buffer("blocks");
    CommandBufferWriter writer(buffer);
    writer.SetRenderTarget(TextureTarget(target->GetInstanceID()));
    writer.ClearRenderTarget(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    Matrix4x4f left(Matrix4x4f::kIdentity);
    left.Get(0, 3) = -0.5f;
    writer.DrawMesh(left, quad->GetInstanceID(), tinted->GetInstanceID(), 0, -1, blueBlock.data(),
                    (int32_t)blueBlock.size());
    writer.DrawProcedural(Matrix4x4f(Matrix4x4f::kIdentity), procedural->GetInstanceID(), -1,
                          kPrimitiveTriangles, 6, 1, greenBlock.data(), (int32_t)greenBlock.size());
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    GlobalShaderState state;
    RenderNodeQueue queue;
    buffer.Prepare(state, queue);
    buffer.Execute(state, queue);
    buffer.ReleaseTemporaries();

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "CommandBufferPropertyBlocks.png", 2, 0.5);
    const uint8_t* meshPixel = &image.rgba[((size_t)32 * 64 + 16) * 4];
    const uint8_t* proceduralPixel = &image.rgba[((size_t)32 * 64 + 48) * 4];
    // The white quad's lower edge is shaded to 0.8: 0.9 at its middle.
    EXPECT_EQ(0, meshPixel[0]);
    EXPECT_EQ(0, meshPixel[1]);
    EXPECT_NEAR(229, meshPixel[2], 2);
    EXPECT_EQ(0, proceduralPixel[0]);
    EXPECT_EQ(255, proceduralPixel[1]);
    EXPECT_EQ(0, proceduralPixel[2]);
}

namespace
{
// What the filters of a test saw: one entry per call.
struct FilterCall
{
    Object* component = nullptr;
    RenderTexture* source = nullptr;
    Object* destination = nullptr;
    int32_t sourceFormat = -1;
    int32_t targetFormat = -1; // -1 for the screen or a target that is not a render texture
    bool sourceTaken = false;  // the source was a pool temporary at the call
    bool previousSourceTaken = false; // the previous call's source still was
};
std::vector<FilterCall> s_FilterCalls;
Material* s_InvertMaterial = nullptr;

void Record(Object* component, Object* source, Object* destination)
{
    FilterCall call;
    call.component = component;
    call.source = dynamic_cast<RenderTexture*>(source);
    call.destination = destination;
    call.sourceFormat = call.source != nullptr ? call.source->GetColorFormat() : -1;
    auto* target = dynamic_cast<RenderTexture*>(destination);
    call.targetFormat = target != nullptr ? target->GetColorFormat() : -1;
    call.sourceTaken = call.source != nullptr && GetRenderTexturePool()->IsTaken(call.source->GetInstanceID());
    const RenderTexture* previous = s_FilterCalls.empty() ? nullptr : s_FilterCalls.back().source;
    call.previousSourceTaken = previous != nullptr && GetRenderTexturePool()->IsTaken(previous->GetInstanceID());
    s_FilterCalls.push_back(call);
}

void CopyFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    Blit(dynamic_cast<Texture*>(source), dynamic_cast<RenderTexture*>(destination));
}

void InvertFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    BlitWithMaterial(dynamic_cast<Texture*>(source), dynamic_cast<RenderTexture*>(destination), *s_InvertMaterial,
                     -1);
}

// Inverts, then destroys the component it belongs to.
void InvertAndDestroyFilter(Object* component, Object* source, Object* destination)
{
    InvertFilter(component, source, destination);
    DestroyObject(component);
}

// Inverts, then destroys the component of the filter that would run after it.
Object* s_DoomedComponent = nullptr;
void InvertAndDestroyTheNextFilter(Object* component, Object* source, Object* destination)
{
    InvertFilter(component, source, destination);
    if (s_DoomedComponent != nullptr)
        DestroyObject(s_DoomedComponent);
    s_DoomedComponent = nullptr;
}

// A camera on a game object with extra components (MeshFilter, MeshRenderer) to carry filters, looking
// at an opaque red quad on the left and a half-transparent green one on the right, into a 64 x 64 target.
struct FilterScene
{
    FrameObjects objects;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    GameObject* host = nullptr;

    FilterScene()
    {
        s_FilterCalls.clear();
        target = MakeTarget(objects, 64);
        const char* const names[] = {"Transform", "Camera", "MeshFilter", "MeshRenderer", nullptr};
        host = CreateGameObject("Filtered Camera", names);
        objects.objects.push_back(host);
        host->GetTransform()->SetPosition(Vector3f(0, 0, -10));
        camera = host->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetAspect(1.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
        camera->SetTargetTextureID(target->GetInstanceID());
        s_InvertMaterial = Material::CreateMaterial(s_InvertShader, 0);
        objects.objects.push_back(s_InvertMaterial);
        const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 128};
        AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, red, objects.objects), *MakeVertexColorMaterial(false, objects.objects),
                        Vector3f(-2.5f, 0.0f, 0.0f), false, 0, objects.objects);
        AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, green, objects.objects), *MakeVertexColorMaterial(true, objects.objects),
                        Vector3f(2.5f, 0.0f, 0.0f), false, 0, objects.objects);
    }
    ~FilterScene()
    {
        camera->RemoveImageFilter(Component(2), &CopyFilter);
        s_InvertMaterial = nullptr;
    }
    Object* Component(int32_t index) const { return &host->GetComponentAtIndex(index); }
    ImageFilters& Filters() const { return *camera->GetRenderLoop()->m_ImageFilters; }
    imagediff::Image Frame()
    {
        PlayerLoop();
        return Read(*target, 64);
    }
};

int32_t Channel(const imagediff::Image& image, float x, float y, int32_t channel)
{
    return PixelAtWorldPoint(image.rgba, 64, x, y)[channel];
}
} // namespace

// Filters follow the order of their components on the game object whatever the order they were added
// in; a component's own filters keep their order of addition; adding a component and callback again
// moves it, also from one list to the other; removing takes it out of both.
TEST(ImageFilterOrder, FiltersFollowTheirComponentsAndMoveWhenAddedAgain)
{
    FilterScene scene;
    ImageFilters filters;
    Object* camera = scene.Component(1);
    Object* meshFilter = scene.Component(2);
    Object* meshRenderer = scene.Component(3);
    ASSERT_EQ(1, GetComponentIndex(camera));
    ASSERT_EQ(3, GetComponentIndex(meshRenderer));
    EXPECT_EQ(-1, GetComponentIndex(scene.target)) << "not a component";

    filters.AddImageFilter(ImageFilter{meshRenderer, &CopyFilter, false, false});
    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, false});
    filters.AddImageFilter(ImageFilter{meshFilter, &InvertFilter, false, false});
    filters.AddImageFilter(ImageFilter{camera, &InvertFilter, false, false});
    auto order = [](const std::vector<ImageFilter>& list)
    {
        std::vector<std::pair<int32_t, ImageFilterCallback>> out;
        for (const ImageFilter& filter : list)
            out.emplace_back(GetComponentIndex(filter.component), filter.callback);
        return out;
    };
    using Entries = std::vector<std::pair<int32_t, ImageFilterCallback>>;
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &CopyFilter}, {2, &InvertFilter}, {3, &CopyFilter}}),
              order(filters.GetFinalFilters()));

    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, false});
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &InvertFilter}, {2, &CopyFilter}, {3, &CopyFilter}}),
              order(filters.GetFinalFilters()))
        << "added again: after its component's other filter, not twice";

    filters.AddImageFilter(ImageFilter{meshFilter, &CopyFilter, false, true});
    EXPECT_EQ((Entries{{2, &CopyFilter}}), order(filters.GetAfterOpaqueFilters()));
    EXPECT_EQ((Entries{{1, &InvertFilter}, {2, &InvertFilter}, {3, &CopyFilter}}), order(filters.GetFinalFilters()))
        << "moved to the after-opaque list";

    filters.RemoveImageFilter(meshFilter, &CopyFilter);
    filters.RemoveImageFilter(meshFilter, &InvertFilter);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    EXPECT_EQ((Entries{{1, &InvertFilter}, {3, &CopyFilter}}), order(filters.GetFinalFilters()));
}

// A final filter inverts the whole frame, the translucent quad included; an after-opaque filter inverts
// only what was drawn before the transparent objects, which then blend over the inverted image. The
// frame's filter textures go back to the pool at the end of the render.
TEST(ImageFilterInvert, AFinalAndAnAfterOpaqueFilterInvertTheFrame)
{
    FilterScene scene;
    const imagediff::Image plain = scene.Frame();
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();

    scene.camera->AddImageFilter(scene.Component(2), &InvertFilter, false, false);
    const imagediff::Image final = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount()) << "the filter textures are given back";
    ASSERT_EQ(1u, s_FilterCalls.size());
    EXPECT_EQ(scene.target, s_FilterCalls[0].destination) << "the last filter writes the camera target";
    EXPECT_TRUE(s_FilterCalls[0].sourceTaken) << "the camera drew into a pool texture";
    Compare(final, "ImageFilterInvertFinal.png", 8, 0.5);
    for (const auto& [x, y] : {std::pair{-2.5f, 0.0f}, std::pair{2.5f, 0.0f}, std::pair{0.0f, 4.0f}})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(255 - Channel(plain, x, y, c), Channel(final, x, y, c), 2)
                << "at (" << x << ", " << y << ") channel " << c;

    scene.camera->RemoveImageFilter(scene.Component(2), &InvertFilter);
    scene.camera->AddImageFilter(scene.Component(2), &InvertFilter, false, true);
    s_FilterCalls.clear();
    const imagediff::Image opaque = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount());
    ASSERT_EQ(1u, s_FilterCalls.size());
    Compare(opaque, "ImageFilterInvertAfterOpaque.png", 8, 0.5);
    // The red quad and the background inverted; the half-transparent green quad blended over the
    // inverted background (half its red, half its blue) and not inverted itself.
    for (int32_t c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, c), Channel(opaque, -2.5f, 0.0f, c), 2) << c;
        EXPECT_NEAR(255 - Channel(plain, 0.0f, 4.0f, c), Channel(opaque, 0.0f, 4.0f, c), 2) << c;
    }
    EXPECT_NEAR(127, Channel(opaque, 2.5f, 0.0f, 0), 3);
    EXPECT_NEAR(95, Channel(opaque, 2.5f, 0.0f, 2), 3);
    EXPECT_NEAR(Channel(plain, 2.5f, 0.0f, 1) + 127, Channel(opaque, 2.5f, 0.0f, 1), 3)
        << "over the inverted background's full green";
    scene.camera->RemoveImageFilter(scene.Component(2), &InvertFilter);

    s_FilterCalls.clear();
    const imagediff::Image again = scene.Frame();
    EXPECT_TRUE(s_FilterCalls.empty());
    EXPECT_NEAR(Channel(plain, -2.5f, 0.0f, 0), Channel(again, -2.5f, 0.0f, 0), 1) << "no filter: the plain frame";
}

// An HDR chain of three filters whose middle one turns the image to LDR: the first writes an HDR
// texture, the middle one an LDR texture, the last the camera target; the HDR texture the middle one
// read goes back to the pool right after it.
TEST(ImageFilterInvert, AnHDRChainTurnsToLDRAtTheFilterThatAsksForIt)
{
    FilterScene scene;
    scene.camera->SetHDR(true);
    // HDR cameras of the forward path render without the quality level's anti-aliasing.
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_TRUE(quality != nullptr && quality->HasLevels());
    QualitySetting& level = quality->GetLevels()[(size_t)quality->GetCurrentIndex()];
    const int32_t antiAliasing = level.antiAliasing;
    level.antiAliasing = 0;
    struct Restore
    {
        QualitySetting& level;
        int32_t antiAliasing;
        ~Restore() { level.antiAliasing = antiAliasing; }
    } restore{level, antiAliasing};
    if (!scene.camera->CalculateUsingHDR())
        GTEST_SKIP() << "not on this machine: an HDR render-texture format for cameras";
    const int32_t hdr = GetGfxDevice().GetDefaultHDRRTFormat();
    const int32_t ldr = GetGfxDevice().GetDefaultRTFormat();
    ASSERT_NE(hdr, ldr);
    Object* meshFilter = scene.Component(2);
    Object* meshRenderer = scene.Component(3);
    scene.camera->AddImageFilter(meshFilter, &CopyFilter, false, false);
    scene.camera->AddImageFilter(meshFilter, &InvertFilter, true, false);
    scene.camera->AddImageFilter(meshRenderer, &InvertFilter, false, false);
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();
    const imagediff::Image image = scene.Frame();
    EXPECT_EQ(taken, pool.GetTakenCount());
    ASSERT_EQ(3u, s_FilterCalls.size());
    const std::vector<FilterCall> calls = s_FilterCalls;
    scene.camera->RemoveImageFilter(meshFilter, &CopyFilter);
    scene.camera->RemoveImageFilter(meshFilter, &InvertFilter);
    scene.camera->RemoveImageFilter(meshRenderer, &InvertFilter);
    const imagediff::Image plain = scene.Frame();
    EXPECT_EQ(hdr, calls[0].sourceFormat) << "the camera renders in HDR";
    EXPECT_EQ(hdr, calls[0].targetFormat);
    EXPECT_EQ(hdr, calls[1].sourceFormat);
    EXPECT_EQ(ldr, calls[1].targetFormat) << "the filter that turns the chain to LDR";
    EXPECT_FALSE(calls[1].previousSourceTaken) << "the HDR spare was swapped for an LDR one";
    EXPECT_TRUE(calls[1].sourceTaken);
    EXPECT_EQ(ldr, calls[2].sourceFormat);
    EXPECT_EQ(scene.target, calls[2].destination);
    EXPECT_FALSE(calls[2].previousSourceTaken) << "the HDR texture went back right after the filter that read it";
    EXPECT_NEAR(Channel(plain, -2.5f, 0.0f, 0), Channel(image, -2.5f, 0.0f, 0), 2)
        << "inverted twice: the red quad again";
}

// A filter that destroys its own component ends the chain for its camera: the filters after it are not
// called, what it wrote reaches the camera target, every filter texture goes back to the pool, and the
// next frame runs without it.
TEST(ImageFilterInvert, AFilterThatDestroysItsComponentEndsTheChain)
{
    FilterScene scene;
    const imagediff::Image plain = scene.Frame();
    Object* meshFilter = scene.Component(2);
    const int32_t meshFilterID = meshFilter->GetInstanceID();
    scene.camera->AddImageFilter(meshFilter, &InvertAndDestroyFilter, false, false);
    scene.camera->AddImageFilter(scene.Component(3), &CopyFilter, false, false);
    RenderTexturePool& pool = *GetRenderTexturePool();
    const size_t taken = pool.GetTakenCount();
    const imagediff::Image image = scene.Frame();
    EXPECT_EQ(nullptr, Object::IDToPointer(meshFilterID));
    ASSERT_EQ(1u, s_FilterCalls.size()) << "the chain ends at the filter that destroyed its component";
    EXPECT_EQ(taken, pool.GetTakenCount()) << "the chain's textures go back to the pool";
    EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, 0), Channel(image, -2.5f, 0.0f, 0), 2)
        << "the inverted image reached the target";

    s_FilterCalls.clear();
    scene.Frame();
    ASSERT_EQ(1u, s_FilterCalls.size()) << "the next frame runs the remaining filter";
    EXPECT_EQ(scene.Component(2), s_FilterCalls[0].component);
    scene.camera->RemoveImageFilter(scene.Component(2), &CopyFilter);

    // A filter (on the camera, component 1) that destroys the component of the last one (the mesh
    // renderer, now component 2): the last is skipped, the image still reaches the target (inverted
    // once) and the textures go back.
    ASSERT_EQ(3, scene.host->GetComponentCount());
    Object* first = scene.Component(1);
    s_DoomedComponent = scene.Component(2);
    scene.camera->AddImageFilter(first, &InvertAndDestroyTheNextFilter, false, false);
    scene.camera->AddImageFilter(s_DoomedComponent, &InvertFilter, false, false);
    s_FilterCalls.clear();
    const imagediff::Image skipped = scene.Frame();
    EXPECT_EQ(1u, s_FilterCalls.size()) << "the destroyed component's filter is not called";
    EXPECT_EQ(taken, pool.GetTakenCount());
    EXPECT_NEAR(255 - Channel(plain, -2.5f, 0.0f, 0), Channel(skipped, -2.5f, 0.0f, 0), 2)
        << "the image reached the target";
    scene.camera->RemoveImageFilter(first, &InvertAndDestroyTheNextFilter);
}

namespace
{
// A GUI texture element on its own game object at viewport position (x, y), depth z and scale.
GUITexture* MakeGUITexture(FrameObjects& scene, Texture* texture, float x, float y, float z, float scale,
                           const Rectf& inset)
{
    const char* const names[] = {"Transform", "GUITexture", nullptr};
    GameObject* object = CreateGameObject("Badge", names);
    scene.objects.push_back(object);
    object->GetTransform()->SetPosition(Vector3f(x, y, z));
    object->GetTransform()->SetLocalScale(Vector3f(scale, scale, 1.0f));
    GUITexture* element = object->QueryComponent<GUITexture>();
    element->SetTexture(texture);
    element->SetPixelInset(inset);
    return element;
}

// A 20 x 20 texture: a 4-texel red frame around a green middle.
Texture2D* MakeFramedTexture(FrameObjects& scene)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    scene.targets.push_back(texture);
    EXPECT_TRUE(texture->InitTexture(20, 20, kTexFormatRGBA32));
    std::vector<ColorRGBA32> texels;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            const bool frame = x < 4 || x >= 16 || y < 4 || y >= 16;
            texels.push_back(frame ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 255, 0, 255));
        }
    EXPECT_TRUE(texture->SetPixels32(0, texels.data(), (int32_t)texels.size()));
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    return texture;
}
} // namespace

// The element's screen rectangle: viewport position and scale over the camera's pixel rectangle, moved
// and resized by the pixel inset.
TEST(GuiTextureNineSlice, TheScreenRectangleComesFromPositionScaleAndInset)
{
    FrameObjects scene;
    Texture2D* texture = MakeFramedTexture(scene);
    struct Case
    {
        float x, y, scale;
        Rectf inset;
        TextRenderingPrivate::TextRect expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, Rectf{-32, -32, 64, 64}, {288, 208, 64, 64}},
        {0.25f, 0.5f, 0.5f, Rectf{0, 0, 0, 0}, {0, 120, 320, 240}},
        {1.0f, 0.0f, 0.0f, Rectf{-70, 10, 60, 30}, {570, 10, 60, 30}},
    };
    for (const Case& c : cases)
    {
        GUITexture* element = MakeGUITexture(scene, texture, c.x, c.y, 0.0f, c.scale, c.inset);
        const TextRenderingPrivate::TextRect r = element->GetCameraScreenRect({0, 0, 640, 480});
        EXPECT_FLOAT_EQ(c.expected.x, r.x) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.y, r.y) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.width, r.width) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.height, r.height) << c.x << ", " << c.y;
    }
}

// A bordered GUI texture over the camera's image through the camera's GUI layer: the 4-texel frame stays
// 4 pixels wide on every side at two sizes (only the middle stretches); the element draws above the
// scene. Against a stored image.
TEST(GuiTextureNineSlice, ABorderedTextureDrawsOverTheSceneWithUnstretchedBorders)
{
    FilterScene filtered;
    ASSERT_NE(nullptr, AddComponent(*filtered.host, GUILayer::kClassID));
    Texture2D* texture = MakeFramedTexture(filtered.objects);
    // 40 x 24 pixels at the target's lower left, from pixel (8, 8).
    GUITexture* badge = MakeGUITexture(filtered.objects, texture, 0.0f, 0.0f, 1.0f, 0.0f, Rectf{8, 8, 40, 24});
    badge->SetBorders(4, 4, 4, 4);
    const imagediff::Image image = filtered.Frame();
    Compare(image, "GuiTextureNineSlice.png", 8, 0.5);
    // Rows of the read-back count from the top: pixel row y from the bottom is row 63 - y.
    auto at = [&](int32_t x, int32_t y) { return &image.rgba[((size_t)(63 - y) * 64 + (size_t)x) * 4]; };
    for (const auto& [x, y] : {std::pair{8, 20}, std::pair{11, 20}, std::pair{44, 20}, std::pair{47, 20},
                               std::pair{30, 8}, std::pair{30, 11}, std::pair{30, 28}, std::pair{30, 31}})
    {
        EXPECT_EQ(255, at(x, y)[0]) << "frame at " << x << ", " << y;
        EXPECT_EQ(0, at(x, y)[1]) << "frame at " << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{12, 20}, std::pair{43, 20}, std::pair{30, 12}, std::pair{30, 27}})
    {
        EXPECT_EQ(0, at(x, y)[0]) << "middle at " << x << ", " << y;
        EXPECT_EQ(255, at(x, y)[1]) << "middle at " << x << ", " << y;
    }
    EXPECT_EQ(Channel(image, 0.0f, 4.0f, 2), 64) << "the background outside the badge";

    // Larger: the frame keeps its 4 pixels.
    badge->SetPixelInset(Rectf{8, 8, 20, 20});
    const imagediff::Image small = filtered.Frame();
    auto atSmall = [&](int32_t x, int32_t y) { return &small.rgba[((size_t)(63 - y) * 64 + (size_t)x) * 4]; };
    EXPECT_EQ(255, atSmall(11, 18)[0]);
    EXPECT_EQ(0, atSmall(12, 18)[0]) << "the middle of a 20 x 20 badge starts after 4 pixels";
    EXPECT_EQ(0, atSmall(23, 18)[0]);
    EXPECT_EQ(255, atSmall(24, 18)[0]);
}

// The GUI layer's registry and hit test: queued changes wait for the next render (added and removed
// before it: not registered; added twice: once); the highest z wins, at equal z the lower instance ID;
// an element on layer 2 is drawn but never hit; outside the viewport nothing is hit.
TEST(GuiTextureNineSlice, HitTestsPickTheHighestZThenTheLowerInstanceID)
{
    FrameObjects scene;
    const char* const names[] = {"Transform", "Camera", "GUILayer", nullptr};
    GameObject* cameraObject = CreateGameObject("GUI Camera", names);
    scene.objects.push_back(cameraObject);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    // The camera's pixel rectangle is its 64 x 64 target's (the test player has no screen).
    camera->SetTargetTextureID(MakeTarget(scene, 64)->GetInstanceID());
    GUILayer* layer = cameraObject->QueryComponent<GUILayer>();
    ASSERT_NE(nullptr, layer);
    Texture2D* texture = MakeFramedTexture(scene);
    GUITexture* first = MakeGUITexture(scene, texture, 0.5f, 0.5f, 0.0f, 1.0f, Rectf{0, 0, 0, 0});
    GUITexture* second = MakeGUITexture(scene, texture, 0.5f, 0.5f, 0.0f, 1.0f, Rectf{0, 0, 0, 0});
    // `first` is the one with the lower instance ID.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    layer->Render(*camera);
    const Rectf pixels = camera->GetPixelRect();
    const Vector3f middle(pixels.x + pixels.width / 2, pixels.y + pixels.height / 2, 0);
    EXPECT_EQ(first, layer->HitTest(middle)) << "equal z: the lower instance ID";

    second->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0.5f, 0.5f, 2.0f));
    EXPECT_EQ(second, layer->HitTest(middle)) << "the higher z";
    second->GetGameObjectPtr()->SetLayer(2);
    EXPECT_EQ(first, layer->HitTest(middle)) << "layer 2 is never hit";
    EXPECT_EQ(nullptr, layer->HitTest(Vector3f(pixels.x + pixels.width, middle.y, 0))) << "outside the viewport";

    // Disabled and enabled again before a render: still registered once; disabled: gone after the render.
    first->SetEnabled(false);
    first->SetEnabled(true);
    const std::vector<int32_t> registered = gui_elements::ApplyChanges();
    EXPECT_EQ(1, std::count(registered.begin(), registered.end(), first->GetInstanceID()));
    first->SetEnabled(false);
    second->SetEnabled(false);
    second->SetEnabled(true);
    layer->Render(*camera);
    EXPECT_EQ(nullptr, layer->HitTest(middle)) << "the disabled element left; the other is on layer 2";
    const std::vector<int32_t> after = gui_elements::ApplyChanges();
    EXPECT_EQ(0, std::count(after.begin(), after.end(), first->GetInstanceID()));
    EXPECT_EQ(1, std::count(after.begin(), after.end(), second->GetInstanceID()));
}

// DrawGUITexture without a texture says so and draws nothing.
TEST(GuiTextureNineSlice, DrawingANullTextureIsReported)
{
    objects_test::LogCapture log;
    DrawGUITexture(Rectf{0, 0, 10, 10}, nullptr, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(1u, log.Count("DrawGUITexture: texture is null"));
}

namespace
{
// A lit scene: a grey floor and two cubes under a dim directional light, an important warm point light
// near the floor (the additive pass) and four unimportant coloured point lights (vertex lights), seen by
// a perspective camera from above and in front, into a 128 x 128 target.
struct LitScene
{
    FrameObjects objects;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    Light* lamp = nullptr;
    static constexpr int32_t kPixels = 128;

    Material* MakeLit(float r, float g, float b)
    {
        Material* material = Material::CreateMaterial(s_LitShader, 0);
        objects.objects.push_back(material);
        const float color[4] = {r, g, b, 1};
        material->SetColor(FastPropertyName("_Color"), color);
        return material;
    }
    void AddMesh(const char* meshName, Material& material, const Vector3f& position, const Vector3f& scale,
                 float yaw)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        objects.objects.push_back(mesh);
        ASSERT_TRUE(BuildBuiltinMesh(meshName, *mesh));
        const char* const names[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        GameObject* object = CreateGameObject(meshName, names);
        objects.objects.push_back(object);
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetLocalScale(scale);
        object->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw * kDeg2Rad));
        object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
    }
    Light* AddLight(LightType type, const Vector3f& position, const ColorRGBAf& color, float intensity,
                    float range, int32_t renderMode)
    {
        const char* const names[] = {"Transform", "Light", nullptr};
        GameObject* object = CreateGameObject("Light", names);
        objects.objects.push_back(object);
        object->GetTransform()->SetPosition(position);
        // Directional lights shine down and forward.
        object->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
        Light* light = object->QueryComponent<Light>();
        light->SetType(type);
        light->SetColor(color);
        light->SetIntensity(intensity);
        light->SetRange(range);
        light->SetRenderMode(renderMode);
        return light;
    }

    // The camera and target, and with `full` the floor, cubes and lights.
    explicit LitScene(bool full = true)
    {
        target = MakeTarget(objects, kPixels);
        const char* const names[] = {"Transform", "Camera", nullptr};
        GameObject* host = CreateGameObject("Lit Camera", names);
        objects.objects.push_back(host);
        host->GetTransform()->SetPosition(Vector3f(0, 3.5f, -7));
        host->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 25.0f * kDeg2Rad));
        camera = host->QueryComponent<Camera>();
        camera->SetFieldOfView(50.0f);
        camera->SetAspect(1.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.1f, 1.0f));
        camera->SetTargetTextureID(target->GetInstanceID());
        if (!full)
            return;

        AddMesh("Plane.fbx", *MakeLit(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
        AddMesh("Cube.fbx", *MakeLit(0.9f, 0.3f, 0.2f), Vector3f(-1.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), 30.0f);
        AddMesh("Cube.fbx", *MakeLit(0.2f, 0.4f, 0.9f), Vector3f(1.8f, 0.75f, 1.5f), Vector3f(1.5f, 1.5f, 1.5f),
                -20.0f);
        AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 0.9f, 1), 0.5f, 10.0f, 0);
        lamp = AddLight(kLightPoint, Vector3f(0.5f, 0.6f, -1.5f), ColorRGBAf(1, 0.6f, 0.2f, 1), 2.0f, 3.0f, 1);
        const ColorRGBAf colors[4] = {{0.2f, 1, 0.2f, 1}, {0.2f, 0.3f, 1, 1}, {1, 0.2f, 0.8f, 1}, {1, 1, 0.2f, 1}};
        const Vector3f places[4] = {{-3.5f, 1, -1}, {3.5f, 1, -1}, {-2.5f, 1.5f, 3}, {2.5f, 1.5f, 3}};
        for (int32_t i = 0; i < 4; ++i)
            AddLight(kLightPoint, places[i], colors[i], 1.0f, 4.0f, 2);
    }
    struct Frame
    {
        imagediff::Image image;
        int32_t draws = 0;
        int32_t setPassCalls = 0;
    };
    Frame Render()
    {
        Frame frame;
        const GfxDrawCounters before = GetGfxDevice().GetFrameStats().GetDrawCounters();
        PlayerLoop();
        const GfxDrawCounters after = GetGfxDevice().GetFrameStats().GetDrawCounters();
        frame.draws = after.calls - before.calls;
        frame.setPassCalls = after.setPassCalls - before.setPassCalls;
        frame.image = Read(*target, kPixels);
        return frame;
    }
    // The pixel where a world point lands in the frame.
    const uint8_t* PixelAt(const imagediff::Image& image, const Vector3f& world)
    {
        const Vector3f p = camera->WorldToScreenPoint(world);
        const int32_t x = std::clamp((int32_t)p.x, 0, kPixels - 1);
        const int32_t y = std::clamp(kPixels - 1 - (int32_t)p.y, 0, kPixels - 1);
        return &image.rgba[((size_t)y * kPixels + (size_t)x) * 4];
    }
    // The red channel there.
    int32_t RedAt(const imagediff::Image& image, const Vector3f& world) { return *PixelAt(image, world); }
    // The average of the colour channels there.
    float LuminanceAt(const imagediff::Image& image, const Vector3f& world)
    {
        const uint8_t* p = PixelAt(image, world);
        return (p[0] + p[1] + p[2]) / 3.0f;
    }
};
} // namespace

namespace
{
// Puts the job system's worker count back when a test that changes it ends.
struct WorkerCountScope
{
    int32_t count;
    WorkerCountScope()
    {
        JobQueue* queue = GetJobQueue();
        count = queue != nullptr ? (int32_t)queue->GetWorkerCount() : 0;
    }
    ~WorkerCountScope() { UseWorkers(count); }
};
} // namespace

// The forward path with lights: the directional light and the ambient harmonics in the base pass, the
// four unimportant lights as vertex lights, and the important point light in one additive pass per
// object it reaches, which lights a warm pool on the floor under it. The picture is the same with 0, 1
// and 7 job workers; turning the point light off takes its additive draws away, as the draw and SetPass
// counts show.
TEST(ForwardLitScene, LightsTheFloorAndCubesWithBaseAdditiveAndVertexLights)
{
    const WorkerCountScope workers;

    LitScene scene;
    UseWorkers(0);
    const LitScene::Frame lit = scene.Render();
    Compare(lit.image, "ForwardLitScene.png", 8, 0.5);
    for (int32_t count : {1, 7})
    {
        UseWorkers(count);
        const LitScene::Frame again = scene.Render();
        EXPECT_EQ(lit.image.rgba, again.image.rgba) << count << " workers";
        EXPECT_EQ(lit.draws, again.draws) << count << " workers";
    }
    UseWorkers(0);

    // The pool: the floor under the lamp is much redder than the floor away from it.
    const Vector3f under(0.5f, 0.0f, -1.5f), away(-3.0f, 0.0f, -2.5f);
    const int32_t pool = scene.RedAt(lit.image, under);
    EXPECT_GT(pool, scene.RedAt(lit.image, away) + 60) << "the point light's pool of light";

    scene.lamp->SetEnabled(false);
    const LitScene::Frame dark = scene.Render();
    EXPECT_LT(scene.RedAt(dark.image, under) + 60, pool) << "no pool without the lamp";
    // The lamp reaches all three objects: one additive draw each, over their three base draws.
    EXPECT_EQ(6, lit.draws) << "three base draws and three additive ones";
    EXPECT_EQ(3, dark.draws);
    EXPECT_LT(dark.setPassCalls, lit.setPassCalls);
    scene.lamp->SetEnabled(true);
}

namespace
{
// A cube on the floor seen from above and in front, under a sun with hard shadows that shines down at
// 40 degrees from the vertical towards +x: the shadow falls to the right of the cube, in view.
Light* AddCubeUnderTheSun(LitScene& scene)
{
    scene.camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 7, -5));
    scene.camera->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(1, 0, 0), 55.0f * kDeg2Rad));
    scene.AddMesh("Plane.fbx", *scene.MakeLit(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
    scene.AddMesh("Cube.fbx", *scene.MakeLit(0.9f, 0.3f, 0.2f), Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 0.0f);
    Light* sun = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f, 0);
    sun->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0f * kDeg2Rad) *
        AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
    sun->SetShadows(1);
    sun->SetShadowStrength(1.0f);
    return sun;
}

// The current quality level's shadow values for one test, put back when it ends.
struct QualityShadowScope
{
    QualitySetting saved;
    QualityShadowScope(int32_t shadows, float distance, int32_t cascades, int32_t projection)
    {
        QualitySettings& quality = *GetQualitySettingsPtr();
        QualitySetting& level = quality.GetLevels()[(size_t)quality.GetCurrentIndex()];
        saved = level;
        level.shadows = shadows;
        level.shadowDistance = distance;
        level.shadowCascades = cascades;
        level.shadowProjection = projection;
    }
    ~QualityShadowScope()
    {
        QualitySettings& quality = *GetQualitySettingsPtr();
        quality.GetLevels()[(size_t)quality.GetCurrentIndex()] = saved;
    }
};
} // namespace

// Hard shadows: a cube on the floor under one directional light with shadow type 1, shadows to 40
// units and no cascades. The cube's shadow darkens the floor behind it (away from the light) to below
// 0.6 of the open floor, the shadow map counts its casters, and the picture is the same with 0, 1 and
// 7 job workers.
TEST(ShadowHard, ACubeCastsItsShadowOnTheFloor)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    const WorkerCountScope workers;
    QualityShadowScope quality(1, 40.0f, 1, 1);

    LitScene scene(false);
    Light* sun = AddCubeUnderTheSun(scene);

    UseWorkers(0);
    const int32_t castersBefore = GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters;
    const LitScene::Frame frame = scene.Render();
    EXPECT_GT(GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters, castersBefore)
        << "the shadow map drew its casters";
    Compare(frame.image, "ShadowHard.png", 8, 0.5);
    for (int32_t count : {1, 7})
    {
        UseWorkers(count);
        const LitScene::Frame again = scene.Render();
        EXPECT_EQ(frame.image.rgba, again.image.rgba) << count << " workers";
    }
    UseWorkers(0);

    const Vector3f under(1.0f, 0.0f, 0.0f), beside(-1.5f, 0.0f, 0.0f);
    const float shadowed = scene.LuminanceAt(frame.image, under);
    const float open = scene.LuminanceAt(frame.image, beside);
    EXPECT_LT(shadowed, 0.6f * open) << "the floor in the cube's shadow, against the open floor";

    // Without shadows the same floor is lit.
    sun->SetShadows(0);
    const LitScene::Frame unshadowed = scene.Render();
    EXPECT_GT(scene.LuminanceAt(unshadowed.image, under), 0.9f * open);
}

// Cascaded shadow maps (the tier's switch on, two cascades) are received through the screen-space mask:
// the map is still drawn, but without the bundle's screen-space shadow shader the mask cannot be made,
// so the light warns once and the floor stays lit.
TEST(ShadowCascaded, WithoutTheMaskShaderTheFloorStaysLitAndOneWarningSaysSo)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    QualityShadowScope quality(1, 40.0f, 2, 1);
    GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
    const bool saved[2] = {graphics.GetTierSettings(0).useCascadedShadowMaps,
                           graphics.GetTierSettings(1).useCascadedShadowMaps};
    graphics.GetTierSettingsForEdit(0).useCascadedShadowMaps = true;
    graphics.GetTierSettingsForEdit(1).useCascadedShadowMaps = true;
    objects_test::LogCapture log;
    ClearReportedOnceMessages();
    {
        LitScene scene(false);
        AddCubeUnderTheSun(scene);
        const int32_t castersBefore = GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters;
        const LitScene::Frame first = scene.Render();
        scene.Render();
        EXPECT_GT(GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters, castersBefore);
        const float open = scene.LuminanceAt(first.image, Vector3f(-1.5f, 0, 0));
        EXPECT_GT(scene.LuminanceAt(first.image, Vector3f(1.0f, 0, 0)), 0.9f * open);
    }
    EXPECT_EQ(1u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    graphics.GetTierSettingsForEdit(0).useCascadedShadowMaps = saved[0];
    graphics.GetTierSettingsForEdit(1).useCascadedShadowMaps = saved[1];
}

namespace
{
// The tier's cascaded shadow maps switch on, and the graphics settings' screen-space shadow shader
// set to the collector, for one test.
struct CascadedShadowScope
{
    bool savedTiers[2];
    ShaderObjectRef savedShader;
    CascadedShadowScope()
    {
        GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
        for (int32_t tier = 0; tier < 2; ++tier)
        {
            savedTiers[tier] = graphics.GetTierSettings(tier).useCascadedShadowMaps;
            graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = true;
        }
        BuiltinShaderSettings& screenSpace = graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        savedShader = screenSpace.m_Shader;
        screenSpace.m_Shader.ref = PPtr<Object>(s_CollectorShader);
    }
    ~CascadedShadowScope()
    {
        GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
        for (int32_t tier = 0; tier < 2; ++tier)
            graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = savedTiers[tier];
        graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = savedShader;
    }
};
} // namespace

// Cascaded shadows through the screen-space mask: the camera renders its depth texture for the
// collector, which resolves the cascades into the mask the floor's receivers read. With 2 and with 4
// cascades the cube's shadow falls on the floor as under a single map, against stored images. A frame
// with hard shadows comes first and each scene renders twice: every shadowed frame after the first
// must give the same picture (the depth texture drawn through the caster passes took the last map's
// shadow bias, and a mask new from the pool sampled its edges otherwise than a reused one).
TEST(ShadowCascaded, TheCascadesDarkenTheFloorThroughTheMaskInEveryFrame)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    {
        QualityShadowScope quality(1, 40.0f, 1, 1);
        LitScene scene(false);
        AddCubeUnderTheSun(scene);
        Compare(scene.Render().image, "ShadowHard.png", 8, 0.5);
    }
    const CascadedShadowScope cascaded;
    objects_test::LogCapture log;
    ClearReportedOnceMessages();
    const struct
    {
        int32_t cascades;
        const char* golden;
    } cases[] = {{2, "ShadowCascaded2.png"}, {4, "ShadowCascaded4.png"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        QualityShadowScope quality(1, 40.0f, c.cascades, 1);
        LitScene scene(false);
        AddCubeUnderTheSun(scene);
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame == 0 ? "the first frame" : "the second frame");
            const LitScene::Frame shown = scene.Render();
            Compare(shown.image, c.golden, 8, 0.5);
            const float shadowed = scene.LuminanceAt(shown.image, Vector3f(1.0f, 0, 0));
            const float open = scene.LuminanceAt(shown.image, Vector3f(-1.5f, 0, 0));
            EXPECT_LT(shadowed, 0.6f * open) << "the floor in the cube's shadow, against the open floor";
            EXPECT_GT(open, 80.0f) << "the open floor is lit, not shadowed with the rest";
        }
    }
    EXPECT_EQ(0u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
}

// Soft cascaded shadows: the collector's soft-filter sub-shader averages 5 x 5 map comparisons, so the
// shadow's edge is graded where hard shadows step. Against a stored image; the floor under the cube
// stays dark and the open floor lit, and the picture differs from the hard one (by more than 16 levels)
// only near the edges.
TEST(ShadowCascaded, SoftShadowsGradeTheEdgesOfTheMask)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    const CascadedShadowScope cascaded;
    imagediff::Image hard;
    {
        QualityShadowScope quality(2, 40.0f, 2, 1);
        LitScene scene(false);
        AddCubeUnderTheSun(scene);
        hard = scene.Render().image;
        Compare(hard, "ShadowCascaded2.png", 8, 0.5);
    }
    QualityShadowScope quality(2, 40.0f, 2, 1);
    LitScene scene(false);
    AddCubeUnderTheSun(scene)->SetShadows(2);
    const LitScene::Frame shown = scene.Render();
    Compare(shown.image, "ShadowCascadedSoft.png", 8, 0.5);
    const float shadowed = scene.LuminanceAt(shown.image, Vector3f(1.0f, 0, 0));
    const float open = scene.LuminanceAt(shown.image, Vector3f(-1.5f, 0, 0));
    EXPECT_LT(shadowed, 0.6f * open) << "the floor in the cube's shadow, against the open floor";
    EXPECT_GT(open, 80.0f);
    int32_t differing = 0;
    for (size_t i = 0; i < hard.rgba.size(); i += 4)
        differing += std::abs((int32_t)hard.rgba[i] - (int32_t)shown.image.rgba[i]) > 16 ? 1 : 0;
    EXPECT_GT(differing, 0) << "the soft edges";
    EXPECT_LT(differing, (int32_t)(hard.rgba.size() / 4 / 50)) << "only the edges change: no self-shadowing";
}

// Shadows of additional lights in the additive pass: a spot light reads its perspective depth map
// (FORWARD_ADD with SHADOWS_DEPTH), a point light its cube of distances, which the caster pass writes
// in colour (FORWARD_ADD with SHADOWS_CUBE). Each light alone lights the cube on the floor from the
// left and above: the cube's shadow on the floor to its right, against a stored image, is darker than
// the same floor with the light's shadows off.
TEST(ShadowLocalLights, ASpotAndAPointLightCastTheCubesShadowOnTheFloor)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    QualityShadowScope quality(1, 40.0f, 1, 1);
    const struct
    {
        LightType type;
        Vector3f position;
        const char* golden;
    } cases[] = {{kLightSpot, Vector3f(-2.5f, 3.0f, 0.0f), "ShadowSpot.png"},
                 {kLightPoint, Vector3f(-1.5f, 2.5f, 0.0f), "ShadowPoint.png"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.golden);
        LitScene scene(false);
        scene.camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 7, -5));
        scene.camera->GetGameObject().GetTransform()->SetLocalRotation(
            AxisAngleToQuaternion(Vector3f(1, 0, 0), 55.0f * kDeg2Rad));
        scene.AddMesh("Plane.fbx", *scene.MakeLit(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
        scene.AddMesh("Cube.fbx", *scene.MakeLit(0.9f, 0.3f, 0.2f), Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 0.0f);
        // Drawn per pixel: the additive pass.
        Light* light = scene.AddLight(c.type, c.position, ColorRGBAf(1, 1, 1, 1), 2.0f, 10.0f, 1);
        // A spot light looks towards +x and down, at the cube.
        light->GetGameObject().GetTransform()->SetLocalRotation(
            AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0f * kDeg2Rad) *
            AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
        light->SetSpotAngle(70.0f);
        light->SetShadows(1);
        light->SetShadowStrength(1.0f);

        const int32_t castersBefore = GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters;
        const LitScene::Frame frame = scene.Render();
        EXPECT_GT(GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters, castersBefore)
            << "the light's shadow map drew its casters";
        Compare(frame.image, c.golden, 8, 0.5);

        const Vector3f behind(1.0f, 0.0f, 0.0f);
        light->SetShadows(0);
        const LitScene::Frame unshadowed = scene.Render();
        const float open = scene.LuminanceAt(unshadowed.image, behind);
        EXPECT_GT(open, 40.0f) << "the light reaches the floor behind the cube";
        EXPECT_LT(scene.LuminanceAt(frame.image, behind), 0.6f * open)
            << "the floor in the cube's shadow, against the same floor without the light's shadows";
        const Vector3f beside(-1.5f, 0.0f, -1.0f);
        EXPECT_GT(scene.LuminanceAt(frame.image, beside), 0.9f * scene.LuminanceAt(unshadowed.image, beside))
            << "the floor the light sees stays lit";
    }
}

// Without a screen-space shadow shader in the graphics settings (the tests' bundle sets none) a cascaded map
// cannot be resolved into a mask: the first try warns, later ones stay quiet, and each gives a mono
// camera's shadow map back to the pool; a stereo camera keeps its map for the other eye.
TEST(ScreenSpaceShadowMask, WithoutTheCollectorShaderTheLightLosesItsShadowsWithOneWarning)
{
    RenderTexturePool& pool = *GetRenderTexturePool();
    LitScene scene(false);
    objects_test::LogCapture log;
    ClearReportedOnceMessages();
    GlobalShaderState state;
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        RenderTexture* map = pool.GetTempBuffer(64, 64, 1, 3, 0, kRenderTextureReadWriteLinear, 0, 1);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(nullptr, RenderScreenSpaceShadowMask(*scene.camera, false, map, 1, 1, state));
        EXPECT_FALSE(pool.IsTaken(map->GetInstanceID())) << attempt;
    }
    EXPECT_EQ(1u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    RenderTexture* kept = pool.GetTempBuffer(64, 64, 1, 3, 0, kRenderTextureReadWriteLinear, 0, 1);
    EXPECT_EQ(nullptr, RenderScreenSpaceShadowMask(*scene.camera, true, kept, 1, 1, state));
    EXPECT_TRUE(pool.IsTaken(kept->GetInstanceID()));
    pool.ReleaseTempBuffer(kept);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        if (MakeGlesPlayerScratch("torvo-cameraframe", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}

namespace
{
int32_t s_LightEvents = 0;
void CountLightEvent(int32_t)
{
    ++s_LightEvents;
}
} // namespace

// A light's command buffers run at its four events, as a table: 0 after the shadow map's clear and 1 after
// its casters (hard shadows), 2 before the screen-space mask's collection and 3 after it (two cascades).
// The first event of each pair runs once per frame; a buffer at the second that clears its target (the
// map, then the mask) takes the cube's shadow off the floor, and the shadow is back once it is removed.
// Destroying a light drops its buffers.
TEST(ShadowCascaded, TheLightsCommandBuffersRunAtTheirEvents)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    const struct
    {
        int32_t cascades;
        int32_t counted, clearing;
        uint32_t clearFlags;
        const char* target;
    } cases[] = {{1, 0, 1, kGfxClearAll, "the shadow map"}, {2, 2, 3, kGfxClearColor, "the mask"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        std::optional<CascadedShadowScope> cascaded;
        if (c.cascades > 1)
            cascaded.emplace();
        QualityShadowScope quality(1, 40.0f, c.cascades, 1);
        LitScene scene(false);
        Light* sun = AddCubeUnderTheSun(scene);
        const Vector3f under(1.0f, 0, 0), beside(-1.5f, 0, 0);
        const LitScene::Frame shadowed = scene.Render();
        const float open = scene.LuminanceAt(shadowed.image, beside);
        ASSERT_LT(scene.LuminanceAt(shadowed.image, under), 0.6f * open);

        auto* counting = new RenderingCommandBuffer("counting");
        CommandBufferWriter(*counting).IssuePluginEvent(&CountLightEvent, c.counted);
        auto* clearing = new RenderingCommandBuffer("clearing");
        const float white[4] = {1, 1, 1, 1};
        CommandBufferWriter(*clearing).ClearRenderTarget(c.clearFlags, white, 1.0f, 0);
        AddLightCommandBuffer(sun->GetInstanceID(), c.counted, counting);
        AddLightCommandBuffer(sun->GetInstanceID(), c.clearing, clearing);
        counting->Release();
        clearing->Release();
        EXPECT_EQ(1, GetLightCommandBufferCount(sun->GetInstanceID(), c.clearing));
        s_LightEvents = 0;
        const LitScene::Frame cleared = scene.Render();
        EXPECT_GT(scene.LuminanceAt(cleared.image, under), 0.9f * open) << "the target cleared after the draw";
        EXPECT_EQ(1, s_LightEvents);
        RemoveLightCommandBuffers(sun->GetInstanceID(), c.clearing);
        EXPECT_LT(scene.LuminanceAt(scene.Render().image, under), 0.6f * open) << "without it the shadow is back";
        RemoveLightCommandBuffers(sun->GetInstanceID(), -1);
    }

    const char* const names[] = {"Transform", "Light", nullptr};
    GameObject* lamp = CreateGameObject("Lamp", names);
    ASSERT_NE(nullptr, lamp);
    const int32_t id = lamp->QueryComponent<Light>()->GetInstanceID();
    auto* buffer = new RenderingCommandBuffer("lamp");
    AddLightCommandBuffer(id, 0, buffer);
    buffer->Release();
    EXPECT_EQ(1, GetLightCommandBufferCount(id, 0));
    DestroyObject(lamp);
    EXPECT_EQ(0, GetLightCommandBufferCount(id, 0)) << "the destroyed light's buffers went with it";
}

namespace
{
// The deferred shading shader: pass 0 lights the G-buffer's albedo by the light's direction and colour
// into the light buffer with the blend the loop chooses; pass 1 copies the light buffer into the camera's
// target, which the loop keeps to the pixels a deferred object covers (stencil bit 128).
const char* const kDeferredShadingText = R"(Shader "Test/Deferred Shading" {
SubShader {
  Pass { ZTest Always ZWrite Off Cull Off Blend [_SrcBlend] [_DstBlend]
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { ZTest Always ZWrite Off Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kDeferredLightGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
out vec4 fragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 albedo = texelFetch(_CameraGBufferTexture0, p, 0).rgb;
    vec3 n = texelFetch(_CameraGBufferTexture2, p, 0).rgb * 2.0 - 1.0;
    float d = max(0.0, dot(n, -_LightDir.xyz));
    fragColor = vec4(albedo * _LightColor.rgb * d, 1.0);
}
#endif
)";

const char* const kDeferredShadingGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _LightBuffer;
out vec4 fragColor;
void main() { fragColor = texelFetch(_LightBuffer, ivec2(gl_FragCoord.xy), 0); }
#endif
)";

// A surface with a deferred pass only: albedo, specular, normal and the light buffer's start (its
// colour at half, as its ambient and emission).
const char* const kDeferredSurfaceText = R"(Shader "Test/Deferred Surface" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Tags { "LightMode"="Deferred" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// (Target 1 holds the world position, a tenth of it around 0.5, for the test's point lights.)
const char* const kDeferredSurfaceGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
out vec3 world;
void main()
{
    world = (torvo_ObjectToWorld * _glesVertex).xyz;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
in vec3 world;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 position;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 light;
void main()
{
    albedo = _Color;
    position = vec4(world * 0.1 + 0.5, 1.0);
    normal = vec4(0.5, 0.5, 0.0, 1.0);
    light = vec4(_Color.rgb * 0.5, 1.0);
}
#endif
)";

// A point light's pass 0 for the G-buffer above: 1 - (distance / range)^2 from "_LightPos".
const char* const kDeferredPointLightGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture1;
uniform vec4 _LightPos;
uniform vec4 _LightColor;
out vec4 fragColor;
void main()
{
    vec3 world = (texelFetch(_CameraGBufferTexture1, ivec2(gl_FragCoord.xy), 0).xyz - 0.5) * 10.0;
    vec3 d = world - _LightPos.xyz;
    float attenuation = clamp(1.0 - dot(d, d) * _LightPos.w, 0.0, 1.0);
    fragColor = vec4(_LightColor.rgb * attenuation, 1.0);
}
#endif
)";

// The reflections shader: pass 0 draws a grey reflection (0.5) into the reflections target, pass 1 lays
// the reflections target into the light buffer with the blend the loop chooses.
const char* const kReflectionsText = R"(Shader "Test/Deferred Reflections" {
SubShader {
  Pass { ZTest Always ZWrite Off Cull Off Blend [_SrcBlend] [_DstBlend]
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { ZTest Always ZWrite Off Cull Off Blend [_SrcBlend] [_DstBlend]
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kGreyReflectionGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.5, 0.5, 1.0); }
#endif
)";

const char* const kAddReflectionsGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraReflectionsTexture;
out vec4 fragColor;
void main() { fragColor = texelFetch(_CameraReflectionsTexture, ivec2(gl_FragCoord.xy), 0); }
#endif
)";

// The depth-normals combine shader: the G-buffer's normals where a deferred object wrote them; elsewhere
// it discards, and the target keeps its clear.
const char* const kCombineText = R"(Shader "Hidden/Internal-CombineDepthNormals" {
SubShader { Pass { ZTest Always ZWrite Off Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kCombineGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture2;
out vec4 fragColor;
void main()
{
    vec4 n = texelFetch(_CameraGBufferTexture2, ivec2(gl_FragCoord.xy), 0);
    if (n.a == 0.0)
        discard;
    fragColor = vec4(n.rgb, 1.0);
}
#endif
)";

// One of the graphics settings' built-in shaders for one test, the previous one back after it.
struct DeferredShaderSetting
{
    BuiltinShaderSettings& entry;
    ShaderObjectRef saved;
    DeferredShaderSetting(GraphicsSettings& graphics, Shader* shader, int32_t type = kBuiltinShaderDeferred)
        : entry(graphics.GetBuiltinShaderSettings(type)), saved(entry.m_Shader)
    {
        entry.m_Shader.ref = PPtr<Object>(shader);
    }
    ~DeferredShaderSetting() { entry.m_Shader = saved; }
};

// The frame of the deferred paths: a perspective camera (60 degrees) on a 64 x 64 target over a dark blue
// background, on rendering path `path`.
Camera* MakePerspectiveCameraOnTarget(FrameObjects& scene, RenderTexture& target, int32_t path)
{
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    if (camera == nullptr)
        return nullptr;
    camera->SetOrthographic(false);
    camera->SetFieldOfView(60.0f);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
    camera->SetTargetTextureID(target.GetInstanceID());
    camera->SetRenderingPath(path);
    return camera;
}

// Two quads of `half` a side: a white one of `left` at x -2.5 and a green one of `right` at `rightX`.
struct QuadPair
{
    MeshRenderer* left;
    MeshRenderer* right;
};
QuadPair AddQuadPair(FrameObjects& scene, Material& left, Material& right, float half, float rightX)
{
    const uint8_t white[4] = {255, 255, 255, 255}, green[4] = {0, 255, 0, 255};
    QuadPair pair;
    pair.left = AddQuadRenderer(*MakeQuadMesh(half, half, white, scene.objects), left, Vector3f(-2.5f, 0, 0), false,
                                0, scene.objects);
    pair.right = AddQuadRenderer(*MakeQuadMesh(half, half, green, scene.objects), right, Vector3f(rightX, 0, 0),
                                 false, 0, scene.objects);
    return pair;
}
} // namespace

// A camera on rendering path 3 draws its deferred object through the G-buffer and the light buffer, and
// its object without a deferred pass forward after it; the background keeps the camera's clear colour. A
// directional light is added into the light buffer by the deferred shading material's first pass, and the
// deferred reflections into it by the reflections material. Without the deferred shading shader the same
// camera draws everything forward.
TEST(RenderLoopShareFrame, DeferredCamerasDrawTheGBufferAndHandTheRestToTheForwardLoop)
{
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading) << "OpenGL ES 3 on the software rasteriser has 4 targets";
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    const WorkerCountScope workers;
    // Outlives the camera: at the end of the final pass it copies the G-buffer's normals target (slot 12)
    // into `normals`, and records the camera events of the render.
    RenderingCommandBuffer copyNormals("normals"), copyDepthNormals("depth-normals");
    std::vector<std::unique_ptr<RenderingCommandBuffer>> eventBuffers;
    FrameObjects scene;
    RenderTexture* normals = MakeTarget(scene, 64);
    Material* shading = MakeGlslShaderMaterialOfSources(kDeferredShadingText,
                                                        {kDeferredLightGlsl, kDeferredShadingGlsl}, scene.objects);
    ASSERT_NE(nullptr, shading);
    Material* surface = MakeGlslShaderMaterial(kDeferredSurfaceText, kDeferredSurfaceGlsl, scene.objects);
    ASSERT_NE(nullptr, surface);
    const float orange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    surface->SetColor(FastPropertyName("_Color"), orange);
    Material* forward = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, forward);
    AddQuadPair(scene, *surface, *forward, 2.0f, 2.5f);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakePerspectiveCameraOnTarget(scene, *target, 3);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(3, camera->CalculateRenderingPath());

    CommandBufferWriter(copyNormals)
        .Blit(BuiltinTarget(kBuiltinTargetGBuffer2), TextureTarget(normals->GetInstanceID()));
    CameraBuffersGuard guard{camera};
    camera->AddCommandBuffer(kCameraEventAfterFinalPass, &copyNormals);
    for (int32_t event = 0; event < kCameraEventCount; ++event)
    {
        eventBuffers.push_back(std::make_unique<RenderingCommandBuffer>("event"));
        CommandBufferWriter(*eventBuffers.back()).IssuePluginEvent(&RecordEvent, event);
        camera->AddCommandBuffer(event, eventBuffers.back().get());
    }
    {
        DeferredShaderSetting setting(*graphics, shading->GetShader());
        UseWorkers(0);
        s_Events.clear();
        PlayerLoop();
        // The G-buffer, lighting and final events (the G-buffer gives the depth texture: no depth texture
        // events), then the leftovers' forward events and the rest (no reflections, no skybox).
        EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20}), s_Events);
        const imagediff::Image image = Read(*target, 64);
        Compare(image, "DeferredGBufferAndLeftovers.png", 2, 0.5);
        // The normals the deferred quad wrote, (0.5, 0.5, 0, 1); nothing elsewhere.
        const imagediff::Image normalsImage = Read(*normals, 64);
        Compare(normalsImage, "DeferredNormalsTarget.png", 2, 0.5);
        const uint8_t* normal = &normalsImage.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(128, normal[0], 2);
        EXPECT_NEAR(128, normal[1], 2);
        EXPECT_EQ(0, normal[2]);
        EXPECT_EQ(0, normalsImage.rgba[((size_t)32 * 64 + 48) * 4 + 1]) << "the forward quad writes no normals";
        for (int32_t count : {1, 7})
        {
            UseWorkers(count);
            PlayerLoop();
            EXPECT_EQ(image.rgba, Read(*target, 64).rgba) << count << " workers";
        }
        UseWorkers(0);
        // The deferred quad shows its light buffer (half its colour), the forward quad its vertex colour
        // (0.9 at its middle), the background the clear colour.
        const uint8_t* left = &image.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(128, left[0], 2);
        EXPECT_NEAR(77, left[1], 2);
        EXPECT_NEAR(26, left[2], 2);
        const uint8_t* right = &image.rgba[((size_t)32 * 64 + 48) * 4];
        EXPECT_EQ(0, right[0]);
        EXPECT_GT(right[1], 200);
        const uint8_t* corner = &image.rgba[((size_t)2 * 64 + 2) * 4];
        EXPECT_EQ(0, corner[0]);
        EXPECT_NEAR(64, corner[2], 1);
    }
    // A directional light along the view adds its light: in LDR it multiplies the buffer, so the quad
    // shows its ambient start times albedo times the light (orange squared, at half).
    {
        DeferredShaderSetting setting(*graphics, shading->GetShader());
        const char* const names[] = {"Transform", "Light", nullptr};
        GameObject* lamp = CreateGameObject("Deferred Sun", names);
        scene.objects.insert(scene.objects.begin(), lamp);
        Light* light = lamp->QueryComponent<Light>();
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        Compare(image, "DeferredDirectionalLight.png", 2, 0.5);
        const uint8_t* left = &image.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(128, left[0], 2);
        EXPECT_NEAR(46, left[1], 2);
        EXPECT_NEAR(5, left[2], 2);
        EXPECT_GT(image.rgba[((size_t)32 * 64 + 48) * 4 + 1], 200) << "the forward quad";
        EXPECT_NEAR(64, image.rgba[((size_t)2 * 64 + 2) * 4 + 2], 1) << "the background";
        // A culling mask without the quads' layer 0: the layer gets a stencil bit and the light skips it.
        light->SetCullingMask(~1u);
        PlayerLoop();
        const imagediff::Image culled = Read(*target, 64);
        const uint8_t* unlit = &culled.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(128, unlit[0], 2);
        EXPECT_NEAR(77, unlit[1], 2);
        EXPECT_NEAR(26, unlit[2], 2);
        DestroyObject(lamp);
        scene.objects.erase(scene.objects.begin());
    }
    // A point light in front of the deferred quad is drawn as its sphere, over the pixels whose surface
    // lies inside the sphere alone (the stencil marks them first): it lights the quad by its falloff
    // there, and the pixels outside keep the light buffer as the G-buffer left it, those inside its
    // screen rectangle too.
    {
        Material* pointShading = MakeGlslShaderMaterialOfSources(
            kDeferredShadingText, {kDeferredPointLightGlsl, kDeferredShadingGlsl}, scene.objects);
        ASSERT_NE(nullptr, pointShading);
        DeferredShaderSetting setting(*graphics, pointShading->GetShader());
        const char* const names[] = {"Transform", "Light", nullptr};
        GameObject* lamp = CreateGameObject("Deferred Lamp", names);
        scene.objects.insert(scene.objects.begin(), lamp);
        lamp->GetTransform()->SetPosition(Vector3f(-2.5f, 0.0f, -0.5f));
        Light* light = lamp->QueryComponent<Light>();
        light->SetType(kLightPoint);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        light->SetRange(1.0f);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        Compare(image, "DeferredPointLight.png", 2, 0.5);
        // The perspective camera sees 5.77 units either side at the quads. Under the light (x -2.4, 0.52
        // away: 1 - 0.27 of the light buffer's start, the positions stored at 8 bits).
        const uint8_t* under = &image.rgba[((size_t)32 * 64 + 18) * 4];
        EXPECT_NEAR(0.73f * 127.5f, under[0], 5);
        EXPECT_NEAR(0.73f * 76.5f, under[1], 4);
        // The light-type keywords are the lights' own: none stays on for what draws after the loop.
        for (const char* keyword : {"POINT", "SPOT", "DIRECTIONAL"})
        {
            if (const int32_t k = ShaderKeywords::GetKeywordIndex(keyword); k >= 0)
            {
                EXPECT_FALSE(GetGlobalShaderState().keywords.IsEnabled(k)) << keyword;
            }
        }
        // The quad's lower left corner (-4.3, -1.8) lies outside the light's rectangle: the start, unlit.
        const uint8_t* corner = &image.rgba[((size_t)42 * 64 + 8) * 4];
        EXPECT_NEAR(128, corner[0], 2);
        EXPECT_NEAR(77, corner[1], 2);
        // (-1.7, 0.8) on the quad is in the rectangle but 1.24 from the light: outside its sphere, the
        // start (a rectangle would have multiplied it by the falloff's 0).
        const uint8_t* beside = &image.rgba[((size_t)27 * 64 + 22) * 4];
        EXPECT_NEAR(128, beside[0], 2);
        EXPECT_NEAR(77, beside[1], 2);
        DestroyObject(lamp);
        scene.objects.erase(scene.objects.begin());
    }
    // Deferred reflections: the grey reflection multiplies the LDR light buffer, halving the quad.
    {
        Material* reflections = MakeGlslShaderMaterialOfSources(
            kReflectionsText, {kGreyReflectionGlsl, kAddReflectionsGlsl}, scene.objects);
        ASSERT_NE(nullptr, reflections);
        DeferredShaderSetting setting(*graphics, shading->GetShader());
        DeferredShaderSetting reflectionSetting(*graphics, reflections->GetShader(),
                                                kBuiltinShaderDeferredReflections);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        const uint8_t* left = &image.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(64, left[0], 2);
        EXPECT_NEAR(38, left[1], 2);
        EXPECT_NEAR(13, left[2], 2);
        EXPECT_GT(image.rgba[((size_t)32 * 64 + 48) * 4 + 1], 200) << "the forward quad";
        EXPECT_NEAR(64, image.rgba[((size_t)2 * 64 + 2) * 4 + 2], 1) << "the background";
    }
    // A camera asking for depth-normals gets them combined from the G-buffer: the quad's normals, the
    // clear (0.5, 0.5, 1, 1) where no deferred object lies. An end-of-camera command buffer copies them.
    {
        Material* combine = MakeGlslShaderMaterial(kCombineText, kCombineGlsl, scene.objects);
        ASSERT_NE(nullptr, combine);
        GetScriptMapperPtr()->AddShader(PPtr<Shader>(combine->GetShader()), "Hidden/Internal-CombineDepthNormals");
        DeferredShaderSetting setting(*graphics, shading->GetShader());
        RenderTexture* depthNormals = MakeTarget(scene, 64);
        CommandBufferWriter(copyDepthNormals)
            .Blit(BuiltinTarget(kBuiltinTargetDepthNormals), TextureTarget(depthNormals->GetInstanceID()));
        camera->AddCommandBuffer(kCameraEventAfterEverything, &copyDepthNormals);
        camera->SetDepthTextureMode(kDepthTextureDepthNormals);
        PlayerLoop();
        camera->SetDepthTextureMode(0);
        const imagediff::Image image = Read(*depthNormals, 64);
        const uint8_t* quad = &image.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_NEAR(128, quad[0], 2);
        EXPECT_NEAR(128, quad[1], 2);
        EXPECT_EQ(0, quad[2]);
        const uint8_t* elsewhere = &image.rgba[((size_t)32 * 64 + 48) * 4];
        EXPECT_NEAR(128, elsewhere[0], 1);
        EXPECT_NEAR(128, elsewhere[1], 1);
        EXPECT_EQ(255, elsewhere[2]);
    }
    // No deferred shading shader: both quads are drawn forward (the deferred-only quad has no forward
    // pass and draws nothing), the forward quad as before.
    {
        DeferredShaderSetting setting(*graphics, nullptr);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        const uint8_t* left = &image.rgba[((size_t)32 * 64 + 16) * 4];
        EXPECT_EQ(0, left[0]);
        EXPECT_NEAR(64, left[2], 1);
        const uint8_t* right = &image.rgba[((size_t)32 * 64 + 48) * 4];
        EXPECT_GT(right[1], 200);
    }
}

namespace
{
// A deferred surface that casts shadows: albedo, the world position (a tenth of it around 0.5), the
// normal from the surface's slope (towards the camera) and the light buffer's start, a fifth of its colour
// as ambient, which the LDR buffer holds as 2^-light ("_DeferredHDR" 0) and the HDR one as it is.
const char* const kDeferredLitSurfaceText = R"(Shader "Test/Deferred Lit Surface" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Tags { "LightMode"="Deferred" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="ShadowCaster" }
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kDeferredLitSurfaceGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
out vec3 world;
void main()
{
    world = (torvo_ObjectToWorld * _glesVertex).xyz;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _WorldSpaceCameraPos;
uniform float _DeferredHDR;
in vec3 world;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 position;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 light;
void main()
{
    vec3 n = normalize(cross(dFdx(world), dFdy(world)));
    if (dot(n, _WorldSpaceCameraPos.xyz - world) < 0.0)
        n = -n;
    albedo = _Color;
    position = vec4(world * 0.1 + 0.5, 1.0);
    normal = vec4(n * 0.5 + 0.5, 1.0);
    vec3 ambient = _Color.rgb * 0.2;
    light = _DeferredHDR > 0.5 ? vec4(ambient, 1.0) : vec4(exp2(-ambient), 1.0);
}
#endif
)";

// A forward-only surface in its own colour.
const char* const kForwardColourText = R"(Shader "Test/Forward Colour" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "RenderType"="Opaque" }
  Pass {
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kForwardColourGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// The caster: depth pushed away from the light by its bias.
const char* const kDeferredCasterGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform vec4 torvo_LightShadowBias;
void main()
{
    vec4 clip = glstate_matrix_mvp * _glesVertex;
    clip.z += clamp(torvo_LightShadowBias.x / clip.w, 0.0, 1.0);
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#endif
)";

// The lights of the scene below over that G-buffer: the sun (its one light drawn as a rectangle) by its
// direction, dimmed by its screen-space shadow mask; the point lights by their falloff and direction. Pass
// 1 decodes the LDR buffer into the camera's target.
const char* const kDeferredSceneLightGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture1;
uniform highp sampler2D _CameraGBufferTexture2;
uniform highp sampler2D _ShadowMapTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform float _DeferredHDR;
out vec4 fragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 albedo = texelFetch(_CameraGBufferTexture0, p, 0).rgb;
    vec3 world = (texelFetch(_CameraGBufferTexture1, p, 0).xyz - 0.5) * 10.0;
    vec3 n = normalize(texelFetch(_CameraGBufferTexture2, p, 0).xyz * 2.0 - 1.0);
    vec3 light;
    if (_LightAsQuad > 0.5)
        light = _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz)) * texelFetch(_ShadowMapTexture, p, 0).r;
    else
    {
        vec3 d = _LightPos.xyz - world;
        float attenuation = clamp(1.0 - dot(d, d) * _LightPos.w, 0.0, 1.0);
        light = _LightColor.rgb * attenuation * max(0.0, dot(n, normalize(d)));
    }
    vec3 c = albedo * light;
    fragColor = _DeferredHDR > 0.5 ? vec4(c, 1.0) : vec4(exp2(-c), 1.0);
}
#endif
)";

const char* const kDeferredSceneFinalGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _LightBuffer;
out vec4 fragColor;
void main()
{
    vec3 encoded = texelFetch(_LightBuffer, ivec2(gl_FragCoord.xy), 0).rgb;
    fragColor = vec4(-log2(max(encoded, vec3(1.0 / 1024.0))), 1.0);
}
#endif
)";
} // namespace

// The deferred scene: a floor and two cubes drawn deferred, a cube of a forward-only shader and a blended
// quad drawn forward after them; the sun casts the first cube's shadow on the floor
// through its shadow map and screen-space mask, a warm point light between the clip planes lights the floor
// inside its sphere, a red spot light the floor inside its pyramid, and a blue point light around the
// camera (crossing the near plane) the near floor through its sphere's far faces. LDR and HDR each against a
// stored image, with 0, 1 and 7 workers.
TEST(RenderLoopShareFrame, DeferredScene)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredHDR) << "the light buffer is the camera's half-float target";
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    const WorkerCountScope workers;
    QualityShadowScope quality(1, 40.0f, 1, 1);
    CascadedShadowScope collector;

    LitScene scene(false);
    Material* shading = MakeGlslShaderMaterialOfSources(
        kDeferredShadingText, {kDeferredSceneLightGlsl, kDeferredSceneFinalGlsl}, scene.objects.objects);
    ASSERT_NE(nullptr, shading);
    DeferredShaderSetting setting(*graphics, shading->GetShader());
    const auto deferredMaterial = [&](float r, float g, float b)
    {
        Material* material = MakeGlslShaderMaterialOfSources(
            kDeferredLitSurfaceText, {kDeferredLitSurfaceGlsl, kDeferredCasterGlsl}, scene.objects.objects);
        EXPECT_NE(nullptr, material);
        const float color[4] = {r, g, b, 1};
        material->SetColor(FastPropertyName("_Color"), color);
        return material;
    };
    scene.camera->SetRenderingPath(3);
    scene.AddMesh("Plane.fbx", *deferredMaterial(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                  0.0f);
    scene.AddMesh("Cube.fbx", *deferredMaterial(0.9f, 0.3f, 0.2f), Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1),
                  0.0f);
    scene.AddMesh("Cube.fbx", *deferredMaterial(0.2f, 0.9f, 0.3f), Vector3f(2.2f, 0.5f, 2.5f),
                  Vector3f(1, 1, 1), 30.0f);
    Material* unlit = MakeGlslShaderMaterial(kForwardColourText, kForwardColourGlsl, scene.objects.objects);
    ASSERT_NE(nullptr, unlit);
    const float blue[4] = {0.2f, 0.4f, 0.9f, 1.0f};
    unlit->SetColor(FastPropertyName("_Color"), blue);
    scene.AddMesh("Cube.fbx", *unlit, Vector3f(-2.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), -20.0f);
    const uint8_t glass[4] = {255, 255, 0, 128};
    AddQuadRenderer(*MakeQuadMesh(0.6f, 0.6f, glass, scene.objects.objects),
                    *MakeVertexColorMaterial(true, scene.objects.objects), Vector3f(2.5f, 1.2f, -1.5f), false,
                    0, scene.objects.objects);
    Light* sun = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f, 0);
    sun->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0f * kDeg2Rad) *
        AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
    sun->SetShadows(1);
    sun->SetShadowStrength(1.0f);
    scene.AddLight(kLightPoint, Vector3f(-2.0f, 0.4f, 2.5f), ColorRGBAf(1, 0.5f, 0.1f, 1), 3.0f, 1.8f, 1);
    Light* around =
        scene.AddLight(kLightPoint, Vector3f(0, 3.5f, -7), ColorRGBAf(0.2f, 0.4f, 1, 1), 1.5f, 7.0f, 1);
    // A red spot light straight down onto the near floor, its cone 30 degrees wide.
    Light* spot =
        scene.AddLight(kLightSpot, Vector3f(-1.5f, 2.6f, -2.6f), ColorRGBAf(1, 0, 0.2f, 1), 3.0f, 3.2f, 1);
    spot->GetGameObject().GetTransform()->SetLocalRotation(
        AxisAngleToQuaternion(Vector3f(1, 0, 0), 90.0f * kDeg2Rad));
    spot->SetSpotAngle(30.0f);

    for (const bool hdr : {false, true})
    {
        scene.camera->SetHDR(hdr);
        GetGlobalShaderState().properties.SetFloat(FastPropertyName("_DeferredHDR"), hdr ? 1.0f : 0.0f);
        UseWorkers(0);
        const LitScene::Frame frame = scene.Render();
        ASSERT_EQ(hdr, scene.camera->IsUsingHDR());
        Compare(frame.image, hdr ? "DeferredSceneHDR.png" : "DeferredScene.png", 8, 0.5);
        for (int32_t count : {1, 7})
        {
            UseWorkers(count);
            EXPECT_EQ(frame.image.rgba, scene.Render().image.rgba) << count << " workers, hdr " << hdr;
        }
        UseWorkers(0);
        const imagediff::Image& image = frame.image;
        // The floor in the cube's shadow against the open floor beside it.
        EXPECT_LT(scene.LuminanceAt(image, Vector3f(1.0f, 0, 0)),
                  0.6f * scene.LuminanceAt(image, Vector3f(1.0f, 0, -1.8f)))
            << "hdr " << hdr;
        // The warm light's pool, and the floor outside its sphere without its warmth.
        const uint8_t* pool = scene.PixelAt(image, Vector3f(-2.0f, 0, 2.5f));
        EXPECT_GT(pool[0] - pool[2], 40) << "hdr " << hdr;
        const uint8_t* outside = scene.PixelAt(image, Vector3f(-2.0f, 0, -1.0f));
        EXPECT_LT(std::abs(outside[0] - outside[2]), 40) << "hdr " << hdr;
        // The near floor takes the blue light around the camera.
        const uint8_t* near = scene.PixelAt(image, Vector3f(0.0f, 0, -3.2f));
        EXPECT_GT(near[2] - near[0], 25) << "hdr " << hdr;
        // The spot light's pyramid: red on the floor under it, none beside it although that floor lies
        // within its range.
        const uint8_t* underSpot = scene.PixelAt(image, Vector3f(-1.5f, 0, -2.6f));
        EXPECT_GT(underSpot[0] - underSpot[1], 60) << "hdr " << hdr;
        const uint8_t* besideSpot = scene.PixelAt(image, Vector3f(-1.5f, 0, -1.3f));
        EXPECT_LT(besideSpot[0] - besideSpot[1], 20) << "hdr " << hdr;
        // The forward cube's top (its own blue) and the blended quad over the floor.
        const uint8_t* forward = scene.PixelAt(image, Vector3f(-2.5f, 1.0f, 0.6f));
        EXPECT_GT(forward[2], forward[0] + 25) << "hdr " << hdr;
        const uint8_t* glassPixel = scene.PixelAt(image, Vector3f(2.5f, 1.2f, -1.5f));
        EXPECT_GT(glassPixel[1], glassPixel[2] + 60) << "hdr " << hdr;
    }
    // Without the light around the camera the near floor loses its blue.
    around->SetEnabled(false);
    scene.camera->SetHDR(false);
    GetGlobalShaderState().properties.SetFloat(FastPropertyName("_DeferredHDR"), 0.0f);
    const LitScene::Frame dark = scene.Render();
    const uint8_t* near = scene.PixelAt(dark.image, Vector3f(0.0f, 0, -3.2f));
    EXPECT_LT(std::abs(near[2] - near[0]), 15);
}

// Many point lights over a deferred floor, each lighting its own pool, and rows of small cubes in three
// materials at its far edge: handed to the device in groups (a flush after a few lights, then after more
// each time, and after the G-buffer's batches once enough objects are drawn, as a software rasteriser gets
// them) they give the same picture with the same draws as all at once, near and far lights alike (fine and
// coarse spheres, each marked in the stencil first), into the LDR light buffer and into the HDR camera
// target.
TEST(RenderLoopShareFrame, DeferredGBufferAndLightsHandedOverInGroupsDrawTheSamePicture)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredHDR);
    LitScene scene(false);
    Material* shading = MakeGlslShaderMaterialOfSources(
        kDeferredShadingText, {kDeferredSceneLightGlsl, kDeferredSceneFinalGlsl}, scene.objects.objects);
    ASSERT_NE(nullptr, shading);
    DeferredShaderSetting setting(*graphics, shading->GetShader());
    Material* floor = MakeGlslShaderMaterialOfSources(
        kDeferredLitSurfaceText, {kDeferredLitSurfaceGlsl, kDeferredCasterGlsl}, scene.objects.objects);
    ASSERT_NE(nullptr, floor);
    const float grey[4] = {0.8f, 0.8f, 0.8f, 1};
    floor->SetColor(FastPropertyName("_Color"), grey);
    scene.camera->SetRenderingPath(3);
    scene.AddMesh("Plane.fbx", *floor, Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
    // 150 cubes, 50 a material: the G-buffer goes to the device after its second and third materials.
    Material* tints[3] = {};
    for (int32_t m = 0; m < 3; ++m)
    {
        tints[m] = MakeGlslShaderMaterialOfSources(
            kDeferredLitSurfaceText, {kDeferredLitSurfaceGlsl, kDeferredCasterGlsl}, scene.objects.objects);
        ASSERT_NE(nullptr, tints[m]);
        const float tint[4] = {m == 0 ? 0.9f : 0.3f, m == 1 ? 0.9f : 0.3f, m == 2 ? 0.9f : 0.3f, 1};
        tints[m]->SetColor(FastPropertyName("_Color"), tint);
    }
    for (int32_t i = 0; i < 150; ++i)
        scene.AddMesh("Cube.fbx", *tints[i % 3],
                      Vector3f(-4.5f + 0.3f * (i % 30), 0.1f, 4.2f + 0.3f * (i / 30)),
                      Vector3f(0.2f, 0.2f, 0.2f), 10.0f * i);
    // 18 lights: the first group of 8 and a part of the second, of 12.
    std::vector<Vector3f> pools;
    for (const float z : {-1.5f, 1.0f, 3.5f})
        for (const float x : {-3.75f, -2.25f, -0.75f, 0.75f, 2.25f, 3.75f})
        {
            pools.push_back(Vector3f(x, 0, z));
            scene.AddLight(kLightPoint, Vector3f(x, 0.3f, z), ColorRGBAf(1, 0.7f, 0.4f, 1), 2.0f, 1.0f, 1);
        }

    struct GroupsScope
    {
        bool saved = GetGraphicsCaps().drawsFlushedWorkEarly;
        ~GroupsScope() { GetGraphicsCaps().drawsFlushedWorkEarly = saved; }
    } groups;
    for (const bool hdr : {false, true})
    {
        scene.camera->SetHDR(hdr);
        GetGlobalShaderState().properties.SetFloat(FastPropertyName("_DeferredHDR"), hdr ? 1.0f : 0.0f);
        GetGraphicsCaps().drawsFlushedWorkEarly = true;
        const LitScene::Frame grouped = scene.Render();
        GetGraphicsCaps().drawsFlushedWorkEarly = false;
        const LitScene::Frame whole = scene.Render();
        EXPECT_EQ(whole.image.rgba, grouped.image.rgba) << "hdr " << hdr;
        EXPECT_EQ(whole.draws, grouped.draws) << "hdr " << hdr;
        // Between the pools, out of every light's reach, the floor keeps its unlit shade; each pool is
        // brighter.
        const float unlit = scene.LuminanceAt(grouped.image, Vector3f(-3.0f, 0, -0.25f));
        EXPECT_EQ(unlit, scene.LuminanceAt(grouped.image, Vector3f(1.5f, 0, 2.25f))) << "hdr " << hdr;
        for (size_t i = 0; i < pools.size(); ++i)
            EXPECT_GT(scene.LuminanceAt(grouped.image, pools[i]), unlit + 30.0f)
                << "light " << i << ", hdr " << hdr;
    }
    GetGlobalShaderState().properties.SetFloat(FastPropertyName("_DeferredHDR"), 0.0f);
}

// The deferred lights keep their shadow maps in the camera's cache when objects left to the forward pass
// receive shadows: the forward pass takes the sun's mask from there instead of drawing its casters again, so
// a frame with a shadow-receiving forward cube draws as many casters as one where it receives none.
TEST(RenderLoopShareFrame, DeferredShadowMapsServeTheForwardReceivers)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    const WorkerCountScope workers;
    QualityShadowScope quality(1, 40.0f, 1, 1);
    CascadedShadowScope collector;

    LitScene scene(false);
    Material* shading = MakeGlslShaderMaterialOfSources(
        kDeferredShadingText, {kDeferredSceneLightGlsl, kDeferredSceneFinalGlsl}, scene.objects.objects);
    ASSERT_NE(nullptr, shading);
    DeferredShaderSetting setting(*graphics, shading->GetShader());
    Material* surface = MakeGlslShaderMaterialOfSources(
        kDeferredLitSurfaceText, {kDeferredLitSurfaceGlsl, kDeferredCasterGlsl}, scene.objects.objects);
    ASSERT_NE(nullptr, surface);
    scene.camera->SetRenderingPath(3);
    scene.AddMesh("Plane.fbx", *surface, Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
    scene.AddMesh("Cube.fbx", *surface, Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 0.0f);
    // The forward cube: a shader without a deferred pass, receiving shadows.
    Material* unlit = MakeGlslShaderMaterial(kForwardColourText, kForwardColourGlsl, scene.objects.objects);
    ASSERT_NE(nullptr, unlit);
    scene.AddMesh("Cube.fbx", *unlit, Vector3f(-2.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), -20.0f);
    auto* forwardCube = dynamic_cast<GameObject*>(scene.objects.objects.back());
    ASSERT_NE(nullptr, forwardCube);
    MeshRenderer* forwardRenderer = forwardCube->QueryComponent<MeshRenderer>();
    Light* sun = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f, 0);
    sun->SetShadows(1);
    sun->SetShadowStrength(1.0f);

    UseWorkers(0);
    const auto castersOfAFrame = [&]
    {
        const int32_t before = GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters;
        scene.Render();
        return GetGfxDevice().GetFrameStats().GetDrawCounters().shadowCasters - before;
    };
    const int32_t receiving = castersOfAFrame();
    forwardRenderer->SetReceiveShadows(false);
    const int32_t notReceiving = castersOfAFrame();
    EXPECT_GT(notReceiving, 0) << "the deferred sun drew its casters";
    EXPECT_EQ(receiving, notReceiving) << "the forward pass drew the sun's casters again";
}

namespace
{
// The pre-pass lighting shader: a light over the normals target, multiplied into the LDR light buffer as
// 2^-light (pass 0) and added to the HDR one (pass 1).
const char* const kPrepassLightingText = R"(Shader "Test/Prepass Lighting" {
SubShader {
  Pass { ZTest Always ZWrite Off Cull Off Blend DstColor Zero
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { ZTest Always ZWrite Off Cull Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

std::string PrepassLightGlsl(const char* encode)
{
    return std::string(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraNormalsTexture;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
out vec4 fragColor;
void main()
{
    vec3 n = texelFetch(_CameraNormalsTexture, ivec2(gl_FragCoord.xy), 0).rgb * 2.0 - 1.0;
    vec3 light = _LightColor.rgb * max(0.0, dot(n, -_LightDir.xyz));
    fragColor = )") + encode + R"(;
}
#endif
)";
}

// A surface with pre-pass passes only: the base pass writes its normal (towards the camera), the final
// pass its colour times half plus the light the buffer holds at its pixel.
const char* const kPrepassSurfaceText = R"(Shader "Test/Prepass Surface" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader { Tags { "RenderType"="Opaque" }
  Pass { Tags { "LightMode"="PrepassBase" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Tags { "LightMode"="PrepassFinal" } Cull Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kPrepassBaseGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.5, 0.0, 1.0); }
#endif
)";

const char* const kPrepassFinalGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform highp sampler2D _LightBuffer;
out vec4 fragColor;
void main()
{
    vec3 encoded = texelFetch(_LightBuffer, ivec2(gl_FragCoord.xy) % textureSize(_LightBuffer, 0), 0).rgb;
    vec3 light = -log2(max(encoded, vec3(1.0 / 1024.0)));
    fragColor = vec4(_Color.rgb * (0.5 + light), 1.0);
}
#endif
)";
} // namespace

// Both deferred paths with the bundle's shaders (the lit shader's pre-pass and deferred passes, the
// pre-pass lighting and deferred shading shaders): the sun's shadow through its map and screen-space mask,
// and a warm point light between the clip planes drawn as its sphere, whose vertices give the rays to the
// surfaces it lights. LDR and HDR each against a stored image, with 0, 1 and 7 workers; without its
// shadows the floor behind the cube is lit.
TEST(RenderLoopShareFrame, DeferredPathsWithTheBundleShaders)
{
    if (!GetGraphicsCaps().hasNativeShadowMap || !GetGraphicsCaps().hasNativeDepthTexture)
        GTEST_SKIP() << "not on this machine: native shadow maps";
    ASSERT_TRUE(GetGraphicsCaps().hasLightPrepass);
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    const WorkerCountScope workers;
    QualityShadowScope quality(1, 40.0f, 1, 1);
    CascadedShadowScope collector;
    struct Case
    {
        int32_t path;
        Shader* shader;
        int32_t setting;
        const char* ldr;
        const char* hdr;
    };
    const Case cases[] = {
        {2, s_PrepassLightingShader, kBuiltinShaderLegacyDeferred, "PrePassShadows.png",
         "PrePassShadowsHDR.png"},
        {3, s_DeferredShadingShader, kBuiltinShaderDeferred, "DeferredBundleShaders.png",
         "DeferredBundleShadersHDR.png"},
    };
    for (const Case& c : cases)
    {
        LitScene scene(false);
        DeferredShaderSetting setting(*graphics, c.shader, c.setting);
        scene.camera->SetRenderingPath(c.path);
        scene.AddMesh("Plane.fbx", *scene.MakeLit(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
                      0.0f);
        scene.AddMesh("Cube.fbx", *scene.MakeLit(0.9f, 0.3f, 0.2f), Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1),
                      0.0f);
        scene.AddMesh("Cube.fbx", *scene.MakeLit(0.2f, 0.9f, 0.3f), Vector3f(2.2f, 0.5f, 2.5f),
                      Vector3f(1, 1, 1), 30.0f);
        Light* sun =
            scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 1, 1), 0.6f, 10.0f, 0);
        sun->GetGameObject().GetTransform()->SetLocalRotation(
            AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0f * kDeg2Rad) *
            AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
        sun->SetShadows(1);
        sun->SetShadowStrength(1.0f);
        scene.AddLight(kLightPoint, Vector3f(-2.0f, 0.4f, 2.5f), ColorRGBAf(1, 0.5f, 0.1f, 1), 3.0f, 1.8f, 1);
        for (const bool hdr : {false, true})
        {
            scene.camera->SetHDR(hdr);
            UseWorkers(0);
            const LitScene::Frame frame = scene.Render();
            ASSERT_EQ(hdr, scene.camera->IsUsingHDR());
            ASSERT_EQ(c.path, scene.camera->CalculateRenderingPath());
            Compare(frame.image, hdr ? c.hdr : c.ldr, 8, 0.5);
            for (int32_t count : {1, 7})
            {
                UseWorkers(count);
                EXPECT_EQ(frame.image.rgba, scene.Render().image.rgba)
                    << count << " workers, " << c.ldr << " hdr " << hdr;
            }
            UseWorkers(0);
            const imagediff::Image& image = frame.image;
            EXPECT_LT(scene.LuminanceAt(image, Vector3f(1.0f, 0, 0)),
                      0.6f * scene.LuminanceAt(image, Vector3f(1.0f, 0, -1.8f)))
                << "the cube's shadow, " << c.ldr << " hdr " << hdr;
            const uint8_t* pool = scene.PixelAt(image, Vector3f(-2.0f, 0, 2.5f));
            EXPECT_GT(pool[0] - pool[2], 40) << "the warm light's pool, " << c.ldr << " hdr " << hdr;
            const uint8_t* outside = scene.PixelAt(image, Vector3f(-2.0f, 0, -1.0f));
            EXPECT_LT(std::abs(outside[0] - outside[2]), 40)
                << "outside its sphere, " << c.ldr << " hdr " << hdr;
        }
        scene.camera->SetHDR(false);
        sun->SetShadows(0);
        const LitScene::Frame open = scene.Render();
        EXPECT_GT(scene.LuminanceAt(open.image, Vector3f(1.0f, 0, 0)),
                  0.9f * scene.LuminanceAt(open.image, Vector3f(1.0f, 0, -1.8f)))
            << c.ldr;
    }
}

// The deferred scene on rendering path 2: the pre-pass quad writes its normals, the lights go into the
// light buffer from them, and its final pass reads that buffer; the quad without pre-pass passes draws
// forward after it. Without any light the final pass still reads a light buffer (the fake one, no light).
// Without the pre-pass lighting shader the camera draws forward.
TEST(RenderLoopShareFrame, PrePassScene)
{
    ASSERT_TRUE(GetGraphicsCaps().hasLightPrepass) << "OpenGL ES 3 on the software rasteriser has native depth";
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    const WorkerCountScope workers;
    RenderingCommandBuffer copyNormals("normals"), copyLight("light");
    std::vector<std::unique_ptr<RenderingCommandBuffer>> eventBuffers;
    FrameObjects scene;
    RenderTexture* normals = MakeTarget(scene, 64);
    RenderTexture* light = MakeTarget(scene, 16);
    const std::string ldr = PrepassLightGlsl("vec4(exp2(-light), 1.0)");
    const std::string hdr = PrepassLightGlsl("vec4(light, 1.0)");
    Material* lighting =
        MakeGlslShaderMaterialOfSources(kPrepassLightingText, {ldr.c_str(), hdr.c_str()}, scene.objects);
    ASSERT_NE(nullptr, lighting);
    Material* surface = MakeGlslShaderMaterialOfSources(kPrepassSurfaceText, {kPrepassBaseGlsl, kPrepassFinalGlsl},
                                                        scene.objects);
    ASSERT_NE(nullptr, surface);
    const float orange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    surface->SetColor(FastPropertyName("_Color"), orange);
    Material* forward = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, forward);
    AddQuadPair(scene, *surface, *forward, 2.0f, 2.5f);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakePerspectiveCameraOnTarget(scene, *target, 2);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(2, camera->CalculateRenderingPath());
    CommandBufferWriter(copyNormals)
        .Blit(BuiltinTarget(kBuiltinTargetPrepassNormalsSpec), TextureTarget(normals->GetInstanceID()));
    CommandBufferWriter(copyLight).Blit(BuiltinTarget(kBuiltinTargetPrepassLight), TextureTarget(light->GetInstanceID()));
    CameraBuffersGuard guard{camera};
    camera->AddCommandBuffer(kCameraEventAfterFinalPass, &copyNormals);
    camera->AddCommandBuffer(kCameraEventAfterFinalPass, &copyLight);
    for (int32_t event = 0; event < kCameraEventCount; ++event)
    {
        eventBuffers.push_back(std::make_unique<RenderingCommandBuffer>("event"));
        CommandBufferWriter(*eventBuffers.back()).IssuePluginEvent(&RecordEvent, event);
        camera->AddCommandBuffer(event, eventBuffers.back().get());
    }
    DeferredShaderSetting setting(*graphics, lighting->GetShader(), kBuiltinShaderLegacyDeferred);
    // Without lights: the fake light buffer (no light, 1 in LDR) leaves the quad at half its colour.
    {
        UseWorkers(0);
        s_Events.clear();
        PlayerLoop();
        EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20}), s_Events);
        const imagediff::Image image = Read(*target, 64);
        const uint8_t* left = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f);
        EXPECT_NEAR(128, left[0], 2);
        EXPECT_NEAR(77, left[1], 2);
        EXPECT_NEAR(26, left[2], 2);
        const imagediff::Image fake = Read(*light, 16);
        EXPECT_EQ(255, fake.rgba[0]) << "the fake light buffer holds no light";
        EXPECT_EQ(255, fake.rgba[(size_t)(8 * 16 + 8) * 4 + 1]);
        const imagediff::Image normalsImage = Read(*normals, 64);
        Compare(normalsImage, "PrePassNormalsTarget.png", 2, 0.5);
        const uint8_t* normal = PixelAtWorldPoint(normalsImage.rgba, 64, -2.5f, 0.0f);
        EXPECT_NEAR(128, normal[0], 2);
        EXPECT_EQ(0, normal[2]);
        EXPECT_EQ(0, PixelAtWorldPoint(normalsImage.rgba, 64, 2.5f, 0.0f)[1]) << "the forward quad writes none";
    }
    // A directional light along the view: 2^-1 in the buffer, the quad at one and a half its colour; the
    // forward quad and the background as before, with 0, 1 and 7 workers.
    {
        const char* const names[] = {"Transform", "Light", nullptr};
        GameObject* lamp = CreateGameObject("Prepass Sun", names);
        scene.objects.insert(scene.objects.begin(), lamp);
        Light* sun = lamp->QueryComponent<Light>();
        sun->SetType(kLightDirectional);
        sun->SetColor(ColorRGBAf(1, 1, 1, 1));
        sun->SetIntensity(1.0f);
        UseWorkers(0);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        Compare(image, "PrePassScene.png", 2, 0.5);
        const uint8_t* left = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f);
        EXPECT_EQ(255, left[0]);
        EXPECT_NEAR(228, left[1], 3);
        EXPECT_NEAR(76, left[2], 3);
        const uint8_t* right = PixelAtWorldPoint(image.rgba, 64, 2.5f, 0.0f);
        EXPECT_EQ(0, right[0]);
        EXPECT_GT(right[1], 200) << "the forward quad";
        EXPECT_NEAR(64, image.rgba[((size_t)2 * 64 + 2) * 4 + 2], 1) << "the background";
        for (int32_t count : {1, 7})
        {
            UseWorkers(count);
            PlayerLoop();
            EXPECT_EQ(image.rgba, Read(*target, 64).rgba) << count << " workers";
        }
        UseWorkers(0);
        // A culling mask without the quads' layer: the layer's stencil bit keeps the light off the quad.
        sun->SetCullingMask(~1u);
        PlayerLoop();
        const imagediff::Image culled = Read(*target, 64);
        const uint8_t* unlit = PixelAtWorldPoint(culled.rgba, 64, -2.5f, 0.0f);
        EXPECT_NEAR(128, unlit[0], 2);
        EXPECT_NEAR(77, unlit[1], 2);
        DestroyObject(lamp);
        scene.objects.erase(scene.objects.begin());
    }
    // No pre-pass lighting shader: everything forward (the pre-pass-only quad draws nothing).
    {
        DeferredShaderSetting none(*graphics, nullptr, kBuiltinShaderLegacyDeferred);
        PlayerLoop();
        const imagediff::Image image = Read(*target, 64);
        const uint8_t* left = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f);
        EXPECT_EQ(0, left[0]);
        EXPECT_NEAR(64, left[2], 1);
        EXPECT_GT(PixelAtWorldPoint(image.rgba, 64, 2.5f, 0.0f)[1], 200);
    }
}

namespace
{
// Whether the pool made a temporary of that name (it is free again after the render).
bool PoolHoldsTemporaryNamed(const char* name)
{
    for (const FreeTempBuffer& entry : GetRenderTexturePool()->GetFreeList())
        if (const RenderTexture* texture = entry.texture;
            texture != nullptr && std::string(texture->GetName()) == name)
            return true;
    return false;
}

// Destroys the pool's free temporaries, so that a later check sees only what one render made.
void EmptyThePool()
{
    GetRenderTexturePool()->ReleaseUnused(-1);
}

// The device's renderer code for one block, with the caps a device of that code reports about deferred
// depth (only from OpenGL ES level 2 on do the deferred paths give it), the real ones back after it.
struct RendererScope
{
    int32_t saved = GetGfxDevice().GetRenderer();
    bool savedFromGBuffer = GetGraphicsCaps().readsDepthFromGBuffer;
    explicit RendererScope(int32_t renderer)
    {
        GetGfxDevice().SetRenderer(renderer);
        GetGraphicsCaps().readsDepthFromGBuffer = renderer != kGfxRendererOpenGLES20;
    }
    ~RendererScope()
    {
        GetGfxDevice().SetRenderer(saved);
        GetGraphicsCaps().readsDepthFromGBuffer = savedFromGBuffer;
    }
};

// The depth texture seen through a full-view transparent quad on the 64 x 64 deferred frames.
std::string DepthView64Glsl()
{
    std::string glsl = kDepthViewGlsl;
    glsl.replace(glsl.find("256.0"), 5, "64.0");
    return glsl;
}
} // namespace

// The deferred paths hand the shaders their own depth as "_CameraDepthTexture". Where the device samples a
// copy (OpenGL ES at level 2 and up) the loop copies the depth buffer into "Deferred Depth": the deferred
// quad's depth is in it, and the forward quad's (a leftover with a shadow caster) only when the camera asks
// for a depth texture, which adds the leftovers' depth first; the camera then renders no depth texture of
// its own. At OpenGL ES level 1 no copy is made and the shaders keep the camera's own depth texture of
// every opaque object, the forward quad too. The legacy pre-pass does the same, and at level 1 draws the
// base passes' depth into "Deferred BasePassDepth".
TEST(RenderLoopShareFrame, DeferredPathsHandTheShadersTheirDepth)
{
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading && GetGraphicsCaps().hasNativeDepthTexture);
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    FrameObjects scene;
    Material* shading = MakeGlslShaderMaterialOfSources(
        kDeferredShadingText, {kDeferredLightGlsl, kDeferredShadingGlsl}, scene.objects);
    Material* deferredSurface =
        MakeGlslShaderMaterial(kDeferredSurfaceText, kDeferredSurfaceGlsl, scene.objects);
    const std::string ldr = PrepassLightGlsl("vec4(exp2(-light), 1.0)");
    const std::string hdr = PrepassLightGlsl("vec4(light, 1.0)");
    Material* lighting =
        MakeGlslShaderMaterialOfSources(kPrepassLightingText, {ldr.c_str(), hdr.c_str()}, scene.objects);
    Material* prepassSurface = MakeGlslShaderMaterialOfSources(
        kPrepassSurfaceText, {kPrepassBaseGlsl, kPrepassFinalGlsl}, scene.objects);
    Material* caster = MakeVertexColorShaderMaterial(kCasterText, scene.objects);
    const std::string viewGlsl = DepthView64Glsl();
    Material* view = MakeGlslShaderMaterial(kDepthViewText, viewGlsl.c_str(), scene.objects);
    ASSERT_TRUE(shading && deferredSurface && lighting && prepassSurface && caster && view);
    const QuadPair pair = AddQuadPair(scene, *deferredSurface, *caster, 2.0f, 2.5f);
    const uint8_t white[4] = {255, 255, 255, 255};
    AddQuadRenderer(*MakeQuadMesh(5.0f, 5.0f, white, scene.objects), *view, Vector3f(0.0f, 0.0f, -9.0f),
                    false, 0, scene.objects);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakePerspectiveCameraOnTarget(scene, *target, 3);
    ASSERT_NE(nullptr, camera);
    DeferredShaderSetting deferred(*graphics, shading->GetShader());
    DeferredShaderSetting prepass(*graphics, lighting->GetShader(), kBuiltinShaderLegacyDeferred);

    struct Case
    {
        int32_t path;
        int32_t renderer;
        uint32_t depthMode;
        const char* made; // the loop's own depth temporary, or null
        bool leftHasDepth, rightHasDepth;
    };
    const Case cases[] = {
        {3, kGfxRendererOpenGLESFurther, kDepthTextureDepth, "Deferred Depth", true, true},
        {3, kGfxRendererOpenGLESFurther, 0, "Deferred Depth", true, false},
        {3, kGfxRendererOpenGLES3x, 0, "Deferred Depth", true, false},
        {3, kGfxRendererOpenGLES20, 0, nullptr, true, true},
        {2, kGfxRendererOpenGLESFurther, kDepthTextureDepth, "Deferred Depth", true, true},
        {2, kGfxRendererOpenGLESFurther, 0, "Deferred Depth", true, false},
        {2, kGfxRendererOpenGLES20, kDepthTextureDepth, "Deferred BasePassDepth", true, true},
    };
    int32_t quadDepth = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "path " << c.path << ", renderer " << c.renderer << ", depth mode " << c.depthMode);
        pair.left->SetMaterial((c.path == 3 ? deferredSurface : prepassSurface)->GetInstanceID(), 0);
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.depthMode);
        EmptyThePool();
        {
            const RendererScope renderer(c.renderer);
            PlayerLoop();
        }
        ASSERT_EQ(c.path, camera->CalculateRenderingPath());
        for (const char* name : {"Deferred Depth", "Deferred BasePassDepth"})
            EXPECT_EQ(c.made != nullptr && std::string(c.made) == name, PoolHoldsTemporaryNamed(name))
                << name;
        EXPECT_EQ(c.renderer == kGfxRendererOpenGLES20, PoolHoldsTemporaryNamed("Camera DepthTexture"))
            << "the camera's own depth texture";
        const imagediff::Image image = Read(*target, 64);
        const int32_t left = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f)[0];
        const int32_t right = PixelAtWorldPoint(image.rgba, 64, 2.5f, 0.0f)[0];
        EXPECT_EQ(255, image.rgba[((size_t)2 * 64 + 2) * 4]) << "the background keeps the cleared depth";
        // Both quads lie at the same distance: where their depth is, it is the same value.
        for (const auto& [hasDepth, value] :
             {std::pair{c.leftHasDepth, left}, std::pair{c.rightHasDepth, right}})
        {
            if (!hasDepth)
            {
                EXPECT_EQ(255, value);
                continue;
            }
            EXPECT_LT(value, 250);
            if (quadDepth < 0)
                quadDepth = value;
            EXPECT_NEAR(quadDepth, value, 2);
        }
    }
    camera->SetDepthTextureMode(0);
}

namespace
{
// The halo and lens-flare shaders: the vertex colour times the texture's alpha at the first UV, added.
const char* const kGlowText = R"(Shader "Test/Glow" {
SubShader { Tags { "Queue"="Transparent" }
  Pass { ZTest Always ZWrite Off Cull Off Blend One One
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

std::string GlowGlsl(const char* texture)
{
    return std::string(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
out vec4 colour;
out vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    colour = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D )") + texture + R"(;
in vec4 colour;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = vec4(colour.rgb * texture()" + texture + R"(, uv).a, 1.0); }
#endif
)";
}

// A blob shadow: the projected texture's alpha darkens what lies under it (multiplied in), outside the
// projected square nothing.
const char* const kBlobText = R"(Shader "Test/Blob Projector" {
Properties { _ShadowTex ("Cookie", 2D) = "white" {} }
SubShader { Tags { "Queue"="Transparent" }
  Pass { ZWrite Off Cull Off Blend DstColor Zero Offset -1, -1
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kBlobGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_Projector;
out vec4 projected;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    projected = torvo_Projector * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _ShadowTex;
in vec4 projected;
out vec4 fragColor;
void main()
{
    vec2 uv = projected.xy / projected.w;
    float a = all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))) ? texture(_ShadowTex, uv).a : 0.0;
    fragColor = vec4(vec3(1.0 - 0.8 * a), 1.0);
}
#endif
)";

// A 16 x 16 texture whose alpha falls off from its centre.
Texture2D* MakeGlowTexture(FrameObjects& scene)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    scene.targets.push_back(texture);
    EXPECT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32));
    std::vector<ColorRGBA32> texels;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            const float dx = (x + 0.5f - 8.0f) / 8.0f, dy = (y + 0.5f - 8.0f) / 8.0f;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            texels.push_back(ColorRGBA32(255, 255, 255, (uint8_t)(a * 255.0f)));
        }
    EXPECT_TRUE(texture->SetPixels32(0, texels.data(), (int32_t)texels.size()));
    texture->Apply(false, false);
    return texture;
}

Light* MakePointLight(FrameObjects& scene, const char* name, const Vector3f& position, const ColorRGBAf& colour)
{
    const char* const names[] = {"Transform", "Light", nullptr};
    GameObject* lamp = CreateGameObject(name, names);
    scene.objects.insert(scene.objects.begin(), lamp);
    lamp->GetTransform()->SetPosition(position);
    Light* light = lamp->QueryComponent<Light>();
    light->SetType(kLightPoint);
    light->SetColor(colour);
    light->SetRange(2.0f);
    return light;
}
} // namespace

// The fade of a flare's brightness for a camera over five steps of a steppable clock (fade speed 3, a
// tenth of a second each): up by the step where the camera sees it, down by half the step where it does
// not, and a flare exactly on the viewport's edge counts as unseen.
TEST(FlareFade, BrightnessStepsTowardsWhatTheCameraSees)
{
    struct Case
    {
        const char* why;
        float x;               // of the flare, seen by the orthographic camera over -5..5
        float start;           // the brightness before the steps
        float expected[5];
    };
    const Case cases[] = {
        {"seen: rises by 0.3 to 1", 0.0f, 0.0f, {0.3f, 0.6f, 0.9f, 1.0f, 1.0f}},
        {"outside: falls by 0.15 to 0", 8.0f, 0.7f, {0.55f, 0.4f, 0.25f, 0.1f, 0.0f}},
        {"on the left edge (x = 0): unseen", -5.0f, 0.3f, {0.15f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    FrameObjects scene;
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target);
    ASSERT_NE(nullptr, camera);
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(camera->GetInstanceID());
    for (const Case& c : cases)
    {
        const int32_t handle = flares.AddFlare();
        flares.UpdateFlare(handle, 0, Vector3f(c.x, 0, 0), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 3.0f);
        // A new slot starts dark for every camera: one seen step of the right speed brings it to the start.
        ASSERT_EQ(0.0f, flares.GetBrightness(camera->GetInstanceID(), handle)) << c.why;
        flares.UpdateFlare(handle, 0, Vector3f(0, 0, 0), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, c.start * 10.0f);
        flares.UpdateVisibility(*camera, 0.1f);
        ASSERT_NEAR(c.start, flares.GetBrightness(camera->GetInstanceID(), handle), 1e-5f) << c.why;
        flares.UpdateFlare(handle, 0, Vector3f(c.x, 0, 0), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1.0f, 3.0f);
        for (int32_t step = 0; step < 5; ++step)
        {
            flares.UpdateVisibility(*camera, 0.1f);
            EXPECT_NEAR(c.expected[step], flares.GetBrightness(camera->GetInstanceID(), handle), 1e-4f)
                << c.why << ", step " << step + 1;
        }
        flares.DeleteFlare(handle);
        // A handle kept past its delete names nothing, also once the slot is in use again.
        const int32_t again = flares.AddFlare();
        EXPECT_EQ(handle & 0xFFFF, again & 0xFFFF) << "the first free slot is reused";
        EXPECT_EQ(nullptr, flares.GetSlot(handle)) << c.why;
        EXPECT_NE(nullptr, flares.GetSlot(again));
        flares.DeleteFlare(again);
    }
    flares.RemoveCamera(camera->GetInstanceID());
}

// A halo on a point light and a lens flare on another, drawn after the scene by a camera with a flare
// layer, and a blob projector on the ground, against a stored image: the halo a soft disc of the light's
// colour at its position, the flare's elements along the line from its light through the view's centre,
// the blob the projected texture darkening the ground under the projector.
TEST(RenderLoopShareFrame, FlareHaloProjector)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    FrameObjects scene;
    const std::string haloGlsl = GlowGlsl("_HaloFalloff"), flareGlsl = GlowGlsl("_FlareTexture");
    Material* haloMaterial = MakeGlslShaderMaterial(kGlowText, haloGlsl.c_str(), scene.objects);
    Material* flareMaterial = MakeGlslShaderMaterial(kGlowText, flareGlsl.c_str(), scene.objects);
    ASSERT_NE(nullptr, haloMaterial);
    ASSERT_NE(nullptr, flareMaterial);
    DeferredShaderSetting haloSetting(*graphics, haloMaterial->GetShader(), kBuiltinShaderLightHalo);
    DeferredShaderSetting flareSetting(*graphics, flareMaterial->GetShader(), kBuiltinShaderLensFlare);
    Texture2D* glow = MakeGlowTexture(scene);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, opaque);
    const uint8_t grey[4] = {60, 60, 60, 255};
    AddQuadRenderer(*MakeQuadMesh(5.0f, 1.0f, grey, scene.objects), *opaque, Vector3f(0, -3.5f, 0), false, 0,
                    scene.objects);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target);
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, AddComponent(camera->GetGameObject(), FlareLayer::kClassID));

    Flare* flare = CreateObjectOfClass<Flare>();
    scene.objects.push_back(flare);
    flare->SetTexture(glow->GetInstanceID());
    flare->SetTextureLayout(2); // one image over the whole texture
    flare->SetUseFog(false);
    FlareElement element;
    element.m_Size = 20.0f;
    element.m_Color = ColorRGBAf(0.2f, 0.6f, 1.0f, 1.0f);
    element.m_UseLightColor = false;
    element.m_Zoom = false;
    flare->GetElements().push_back(element);
    element.m_Position = 1.5f; // mirrored through the centre, smaller
    element.m_Size = 10.0f;
    flare->GetElements().push_back(element);

    // An orthographic projector of size 1 in front of the ground, looking along the view: a blob 2 x 2
    // around (0, -3.5) on the ground and nowhere else.
    Material* blob = MakeGlslShaderMaterial(kBlobText, kBlobGlsl, scene.objects);
    ASSERT_NE(nullptr, blob);
    blob->SetTexture(FastPropertyName("_ShadowTex"), glow->GetInstanceID());
    const char* const projectorNames[] = {"Transform", "Projector", nullptr};
    GameObject* projectorObject = CreateGameObject("Blob Projector", projectorNames);
    scene.objects.insert(scene.objects.begin(), projectorObject);
    projectorObject->GetTransform()->SetPosition(Vector3f(0, -3.5f, -2.0f));
    Projector* projector = projectorObject->QueryComponent<Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(1.0f);
    projector->SetNearClipPlane(0.5f);
    projector->SetFarClipPlane(5.0f);
    projector->SetMaterial(blob->GetInstanceID());

    Light* warm = MakePointLight(scene, "Halo Lamp", Vector3f(-2.5f, 1.5f, 0), ColorRGBAf(1.0f, 0.6f, 0.2f, 1));
    warm->SetDrawHalo(true);
    Light* bright = MakePointLight(scene, "Flare Lamp", Vector3f(2.0f, 2.0f, 0), ColorRGBAf(1, 1, 1, 1));
    bright->SetFlare(flare->GetInstanceID());
    // The flare fades in over frames (fade speed 3 times each frame's time): frames until it is at full
    // brightness, so that the image does not depend on how long the frames took.
    PlayerLoop();
    for (int32_t frame = 0; frame < 2000 && GetFlareManager().GetBrightness(camera->GetInstanceID(),
                                                                            bright->m_FlareSlot) < 1.0f;
         ++frame)
        PlayerLoop();
    ASSERT_EQ(1.0f, GetFlareManager().GetBrightness(camera->GetInstanceID(), bright->m_FlareSlot));
    const imagediff::Image image = Read(*target, 64);
    Compare(image, "FlareHaloProjector.png", 2, 0.5);
    const uint8_t* halo = PixelAtWorldPoint(image.rgba, 64, -2.5f, 1.5f);
    EXPECT_GT(halo[0], 60) << "the halo's centre in the light's colour";
    EXPECT_GT(halo[0], halo[2]);
    const uint8_t* rim = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.55f);
    EXPECT_LT(rim[0], halo[0] / 2) << "falling off towards its rim";
    const uint8_t* flareCentre = PixelAtWorldPoint(image.rgba, 64, 2.0f, 2.0f);
    EXPECT_GT(flareCentre[2], 100) << "the flare's first element at its light";
    const uint8_t* mirrored = PixelAtWorldPoint(image.rgba, 64, -1.0f, -1.0f);
    EXPECT_GT(mirrored[2], 50) << "its second element mirrored through the centre";
    // The blob darkens the ground under the projector's centre to about a fifth; outside the projected
    // square the ground keeps its colour, the same either side.
    const int32_t ground = PixelAtWorldPoint(image.rgba, 64, 3.0f, -3.5f)[0];
    EXPECT_GT(ground, 40);
    EXPECT_NEAR(ground, PixelAtWorldPoint(image.rgba, 64, -3.0f, -3.5f)[0], 2) << "outside the projected square";
    EXPECT_LT(PixelAtWorldPoint(image.rgba, 64, 0.0f, -3.5f)[0], ground / 3) << "the blob's centre";
    // A projector on a layer the camera does not draw adds nothing.
    camera->SetCullingMask(~(1u << 5));
    projectorObject->SetLayer(5);
    PlayerLoop();
    const imagediff::Image unprojected = Read(*target, 64);
    EXPECT_NEAR(ground, PixelAtWorldPoint(unprojected.rgba, 64, 0.0f, -3.5f)[0], 3);
    projectorObject->SetLayer(0);
    camera->SetCullingMask(~0u);
    // Without the flare layer the camera draws no flare; the halo stays.
    camera->GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(false);
    PlayerLoop();
    const imagediff::Image unflared = Read(*target, 64);
    EXPECT_LT(PixelAtWorldPoint(unflared.rgba, 64, 2.0f, 2.0f)[2], 10);
    EXPECT_GT(PixelAtWorldPoint(unflared.rgba, 64, -2.5f, 1.5f)[0], 60);
    // A halo nearer to the camera than its size is not drawn.
    warm->GetGameObject().GetTransform()->SetPosition(Vector3f(-2.5f, 1.5f, -9.5f));
    PlayerLoop();
    const imagediff::Image near = Read(*target, 64);
    EXPECT_LT(PixelAtWorldPoint(near.rgba, 64, -2.5f, 1.5f)[0], 10);
}

namespace
{
// The motion-vector shader: pass 0 draws an object's motion (its screen position now minus before, in
// viewport units); passes 1 and 2 the camera's own motion, none for the test's still camera.
const char* const kMotionText = R"(Shader "Test/Motion Vectors" {
SubShader {
  Pass { Tags { "LightMode"="MotionVectors" } Cull Off ZTest LEqual ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } }
  Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } }
  Pass { Cull Off ZTest Always ZWrite Off
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 2 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 3 } } } }
})";

const char* const kObjectMotionGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
uniform mat4 torvo_ObjectToWorld;
uniform mat4 _NonJitteredVP;
uniform mat4 _PreviousVP;
uniform mat4 _PreviousM;
out vec4 now;
out vec4 before;
void main()
{
    now = _NonJitteredVP * (torvo_ObjectToWorld * _glesVertex);
    before = _PreviousVP * (_PreviousM * _glesVertex);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
precision highp float;
in vec4 now;
in vec4 before;
out vec4 fragColor;
void main() { fragColor = vec4((now.xy / now.w - before.xy / before.w) * 0.5, 0.0, 1.0); }
#endif
)";

const char* const kCameraMotionGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
)";

// A transparent quad over the whole view that shows the motion texture: 0.5 + 5 x the motion.
const char* const kMotionViewText = R"(Shader "Test/Motion View" {
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

const char* const kMotionViewGlsl = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraMotionVectorsTexture;
out vec4 fragColor;
void main()
{
    vec2 m = texelFetch(_CameraMotionVectorsTexture, ivec2(gl_FragCoord.xy), 0).xy;
    fragColor = vec4(0.5 + 5.0 * m, 0.0, 1.0);
}
#endif
)";
} // namespace

// A camera with depth and motion-vector texture modes draws the motion of its opaque objects: a quad moved
// by half a unit to the right between two frames reads the screen motion 0.05 in x (a tenth of the
// camera's ten units, halved into viewport units), the still quad beside it and the background read none.
TEST(RenderLoopShareFrame, MotionVectorsMovingCube)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_NE(nullptr, graphics);
    FrameObjects scene;
    Material* motion = MakeGlslShaderMaterialOfSources(kMotionText, {kObjectMotionGlsl, kCameraMotionGlsl},
                                                       scene.objects);
    ASSERT_NE(nullptr, motion);
    Material* view = MakeGlslShaderMaterial(kMotionViewText, kMotionViewGlsl, scene.objects);
    ASSERT_NE(nullptr, view);
    Material* opaque = MakeVertexColorMaterial(false, scene.objects);
    ASSERT_NE(nullptr, opaque);
    MeshRenderer* moving = AddQuadPair(scene, *opaque, *opaque, 1.5f, 2.0f).right;
    const uint8_t white[4] = {255, 255, 255, 255};
    AddQuadRenderer(*MakeQuadMesh(5.0f, 5.0f, white, scene.objects), *view, Vector3f(0, 0, -1), false, 0,
                    scene.objects);
    RenderTexture* target = MakeTarget(scene, 64);
    Camera* camera = MakeCameraOnTarget(scene, *target);
    ASSERT_NE(nullptr, camera);
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);

    BuiltinShaderSettings& entry = graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    const ShaderObjectRef saved = entry.m_Shader;
    entry.m_Shader.ref = PPtr<Object>(motion->GetShader());
    PlayerLoop();
    moving->GetGameObject().GetTransform()->SetPosition(Vector3f(2.5f, 0, 0));
    PlayerLoop();
    entry.m_Shader = saved;

    const imagediff::Image image = Read(*target, 64);
    Compare(image, "MotionVectorsMovingCube.png", 2, 0.5);
    const uint8_t* still = PixelAtWorldPoint(image.rgba, 64, -2.5f, 0.0f);
    const uint8_t* moved = PixelAtWorldPoint(image.rgba, 64, 2.5f, 0.0f);
    const uint8_t* background = PixelAtWorldPoint(image.rgba, 64, 0.0f, 4.0f);
    for (const uint8_t* pixel : {still, background})
    {
        EXPECT_NEAR(128, pixel[0], 1);
        EXPECT_NEAR(128, pixel[1], 1);
    }
    EXPECT_NEAR(0.75f * 255.0f, moved[0], 1.5f) << "0.5 + 5 x 0.05";
    EXPECT_NEAR(128, moved[1], 1);
    EXPECT_EQ(1u, GetLastMotionVectorObjectCount()) << "the still quad is left to the camera's motion";
}
