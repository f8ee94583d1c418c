// Camera frames: shadows on the lit scene: hard shadows, cascaded shadows through the screen-space mask, the
// shadows of spot and point lights, the mask without its shader and a light's command buffers at its shadow
// events (the suites share the sun over the cube and the quality and cascade scopes).
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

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
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/Material.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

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
    bool saved[3];
    for (int32_t tier = 0; tier < 3; ++tier)
    {
        saved[tier] = graphics.GetTierSettings(tier).useCascadedShadowMaps;
        graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = true;
    }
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
    for (int32_t tier = 0; tier < 3; ++tier)
        graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = saved[tier];
}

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
