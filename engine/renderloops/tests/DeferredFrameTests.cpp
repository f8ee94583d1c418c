// Camera frames: the deferred paths (rendering path 3, and the legacy pre-pass, path 2): the G-buffer, the
// light buffer and the objects handed to the forward loop, with the tests' shaders and with the bundle's,
// their shadows and the depth they give the shaders.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/Blit.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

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
