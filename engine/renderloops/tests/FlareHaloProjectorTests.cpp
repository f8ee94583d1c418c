// Camera frames: lens flares fading towards what the camera sees, and halos, flares and a blob projector in
// one frame.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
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
    // The flare fades in over frames (fade speed 3 times each frame's time, a third of a second in all):
    // frames until it is at full brightness, so that the image does not depend on how long the frames
    // took. The bound is in real time: on an idle machine 2,000 frames took less than that third.
    PlayerLoop();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetFlareManager().GetBrightness(camera->GetInstanceID(), bright->m_FlareSlot) < 1.0f &&
           std::chrono::steady_clock::now() < giveUp)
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
