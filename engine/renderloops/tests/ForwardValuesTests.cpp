// Camera frames: what forward objects read: the render settings' ambient harmonics, the ambient texture and
// the per-draw values; changes of shader support wait for the end of the frame.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/SphericalHarmonicsL2.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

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
