// The camera-frame tests' player: started once per test process through the player's own start-up on
// the OpenGL ES device, with the sample shaders baked and added to the script mapper; and the bodies of
// the helpers CameraFrameSupport.h declares.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/SampleShaderSupport.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/text/GUITexture.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace camera_frames
{

// The shader slots stay null until AddSampleShaders fills them during the environment's SetUp, and
// TearDown destroys what they hold. Every test in the process shares the same shaders, so a change
// a test makes to one is seen by the tests that run after it.
Shader* s_InvertShader = nullptr;
Shader* s_LitShader = nullptr;
Shader* s_CollectorShader = nullptr;
Shader* s_PrepassLightingShader = nullptr;
Shader* s_DeferredShadingShader = nullptr;

// The texture joins the scene's targets even when Create fails: the failure is recorded with
// EXPECT, so the caller still gets a non-null pointer and the test runs on.
RenderTexture* MakeTarget(FrameObjects& scene, int32_t size)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(size);
    texture->SetHeight(size);
    EXPECT_TRUE(texture->Create());
    scene.targets.push_back(texture);
    return texture;
}

// Returns the target's pixels with the top row first. The size has to be the target's own width
// and height, since it sets both the area read and the row stride. No render texture is active
// afterwards, whatever was active before.
imagediff::Image Read(RenderTexture& target, int32_t size)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<uint8_t> pixels((size_t)size * size * 4);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, size, size, pixels.data()));
    imagediff::Image image;
    image.width = image.height = size;
    image.rgba.resize(pixels.size());
    // The device reads rows from the bottom up, while the image and the stored pictures start at
    // the top, so the rows are copied in reverse: at size 64, image row 0 comes from read row 63.
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&image.rgba[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                    (size_t)size * 4);
    RenderTexture::SetActive(nullptr);
    return image;
}

// Gives the red byte only, which is enough for grey output such as the depth view. The image must
// have been read at kSize, because the pixel's position is worked out from that size.
int32_t Probe(const imagediff::Image& image, float x, float y)
{
    return *PixelAtWorldPoint(image.rgba, kSize, x, y);
}

void Compare(const imagediff::Image& image, const char* name, int32_t maxTolerance, double meanTolerance)
{
    gles_test::ExpectMatchesGolden(image, TORVO_RENDERLOOPS_TEST_DATA, name, maxTolerance, meanTolerance,
                                   "renderloops-golden-failures");
}

// The camera refers to its target by instance ID, so the target has to exist before the camera is
// made. Null comes back when the camera could not be made.
Camera* MakeCameraOnTarget(FrameObjects& scene, RenderTexture& target, float depth,
                           const ColorRGBAf& background)
{
    Camera* camera = MakeOrthographicCamera(5.0f, scene.objects);
    if (camera == nullptr)
        return nullptr;
    camera->SetDepth(depth);
    camera->SetBackgroundColor(background);
    camera->SetTargetTextureID(target.GetInstanceID());
    return camera;
}

// Both passes run the same two programs; the LightMode tag is what marks the second as the pass a
// depth texture is drawn from. With Cull Off the quads draw whichever way they face.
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

// The Transparent queue (3000) puts this quad after the opaque objects, and ZTest Always lets it
// cover them even where they are nearer. It writes no depth of its own.
const char* const kDepthViewText = R"(Shader "Test/Depth View" {
SubShader { Tags { "Queue"="Transparent" }
  Pass { Cull Off ZWrite Off ZTest Always
    Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
    Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Dividing by 256 maps pixels to texture coordinates only on a 256 x 256 target. The depth goes to
// red, green and blue alike, so Probe reads it as a byte: with near 0.5 and far 20.5, distance 5
// gives 4.5 / 20 = 0.225, about 57.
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

// Grows across frames and tests, so a test clears it just before the frame whose events it checks.
std::vector<int32_t> s_Events;

void RecordEvent(int32_t eventID)
{
    s_Events.push_back(eventID);
}

// Holds plain pointers. Record follows the last entry's source, so the list has to be emptied
// before that texture is destroyed.
std::vector<FilterCall> s_FilterCalls;

Material* s_InvertMaterial = nullptr;

// Notes the pool's state at the moment a filter is called. A format of -1 means the object is null
// or not a render texture. previousSourceTaken tells whether the source of the call before this
// one is still taken from the pool; it is false for the first call.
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
    // Added last, because back() above must still be the previous call.
    s_FilterCalls.push_back(call);
}

// Records before it blits, so the entry shows the pool as the filter found it. A destination that
// is not a render texture reaches Blit as null.
void CopyFilter(Object* component, Object* source, Object* destination)
{
    Record(component, source, destination);
    Blit(dynamic_cast<Texture*>(source), dynamic_cast<RenderTexture*>(destination));
}

// Works only on images read at size 64; channels 0 to 3 are red, green, blue and alpha.
int32_t Channel(const imagediff::Image& image, float x, float y, int32_t channel)
{
    return PixelAtWorldPoint(image.rgba, 64, x, y)[channel];
}

// The left quad is white and fixed at x = -2.5, the right one green, so the two can be told apart
// even when both use the same material.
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
} // namespace camera_frames

namespace
{
// An empty scratch path after the start hook means the folders could not be made, which afterStart
// reports as a failed start.
std::string s_Scratch;
std::string s_DataFolder;
Shader* s_BlitCopyShader = nullptr;
Shader* s_GUITextureShader = nullptr;
Shader* s_StencilWriteShader = nullptr;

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
    // A null mapper name leaves the shader out of the script mapper, so it is reached only through
    // its slot.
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
        // The collector only has to bake; its support on the device is not checked here.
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
    // The order matters: the start-up loads the script mapper that AddSampleShaders adds to, and a
    // failed start returns before anything is baked.
    void SetUp() override
    {
        ASSERT_TRUE(StartPlayerOnGLES(s_DataFolder));
        ResolveStaticVertexFormats();
        AddSampleShaders();
        ASSERT_TRUE(sample_shaders::InstallLightShapeMeshes());
    }
    // Runs the set-up backwards: shaders and skybox buffers go while the player and device still
    // exist, then the player stops, and the device goes last.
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
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        // The environment is registered only once the data folder exists, since SetUp starts the
        // player from it. The test framework takes ownership of the object and deletes it.
        if (MakeGlesPlayerScratch("torvo-cameraframe", &s_Scratch, &s_DataFolder))
            ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = [] { RemoveGlesPlayerScratch(s_Scratch); };
    return startup;
}
