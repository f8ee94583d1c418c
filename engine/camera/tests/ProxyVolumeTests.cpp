// Light-probe proxy volumes through the player's start-up: the box from the renderers below the volume,
// the grid resolution, the sample box, the probes sampled into the grid, and which volume serves a
// renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/tests/LightProbeCells.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
GameObject* MakeVolumeObject(const char* name, bool volume, bool renderer)
{
    std::vector<const char*> names = {"Transform"};
    if (renderer)
        names.push_back("MeshRenderer");
    if (volume)
        names.push_back("LightProbeProxyVolume");
    names.push_back(nullptr);
    GameObject* gameObject = CreateGameObject(name, names.data());
    EXPECT_NE(nullptr, gameObject);
    if (renderer)
    {
        Mesh* box = CreateObjectOfClass<Mesh>();
        box->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        MeshRenderer* meshRenderer = gameObject->QueryComponent<MeshRenderer>();
        meshRenderer->SetSharedMeshID(box->GetInstanceID());
        meshRenderer->SetLightProbeUsage(2);
    }
    return gameObject;
}

// Probes in slot 25's settings (one inner cell at the origin, corner coefficients 1..4 in L0 red) and
// the caps a volume needs, for the test's time.
struct ProbeScene
{
    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    Object* previous = GetManagerFromContext(kLightmapSettings);
    GraphicsCaps caps = GetGraphicsCaps();
    ProbeScene()
    {
        probes->GetData() = light_probe_cells::MakeData(0);
        for (int32_t i = 0; i < 4; ++i)
        {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            sh.sh[0] = 1.0f + (float)i; // red L0
            sh.sh[9 + 3] = 0.5f;        // green L1 x
            probes->GetBakedCoefficients().push_back(sh);
        }
        settings->SetLightProbesID(probes->GetInstanceID());
        SetManagerPtrInContext(kLightmapSettings, settings);
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().shaderLevel = 45;
    }
    ~ProbeScene()
    {
        GetGraphicsCaps() = caps;
        SetManagerPtrInContext(kLightmapSettings, previous);
        DestroyObject(settings);
        DestroyObject(probes);
    }
};
} // namespace

// Automatic resolution: trunc(size x density + 0.5), the closest power of two (ties up), at least 1, at
// most 32; custom values of 0 and 1 give 1 and a negative one is past the limit.
TEST(ProxyVolume, ResolutionFromTheBoxAndTheDensity)
{
    const struct
    {
        float size, density;
        int32_t custom;
        int32_t expected;
    } cases[] = {{3, 1, -2, 4}, {1, 1, -2, 1},  {0.1f, 1, -2, 1}, {100, 1, -2, 32},   {6, 0.5f, -2, 4},
                 {5, 1, -2, 4}, {7, 1, -2, 8},  {3, 5, -2, 4},    {3, 0.001f, -2, 1}, {3, 1, 0, 1},
                 {3, 1, 1, 1},  {3, 1, 17, 17}, {3, 1, -1, 32}};
    GameObject* gameObject = MakeVolumeObject("Volume", true, false);
    LightProbeProxyVolume* volume = gameObject->QueryComponent<LightProbeProxyVolume>();
    volume->SetBoundingBoxMode(2);
    for (const auto& c : cases)
    {
        volume->SetCustomBox(Vector3f(c.size, c.size, c.size), Vector3f(0, 0, 0));
        volume->SetProbeDensity(c.density);
        volume->SetResolutionMode(c.custom != -2 ? 1 : 0);
        volume->SetCustomResolution(c.custom, c.custom, c.custom);
        volume->UpdateBounds();
        volume->UpdateResolution();
        EXPECT_EQ(c.expected, volume->GetResolution(0))
            << c.size << " at " << c.density << ", custom " << c.custom;
    }
    EXPECT_EQ(4u, LightProbeProxyVolume::ClosestPowerOfTwo(3));
    EXPECT_EQ(0u, LightProbeProxyVolume::ClosestPowerOfTwo(0));
    EXPECT_EQ(8u, LightProbeProxyVolume::ClosestPowerOfTwo(6));
    DestroyObject(gameObject);
}

// The volume box: a unit cube without renderers; the renderers below in local space; a custom box never
// set is taken from the renderers once and kept; the sample box widens by N / (N - 1) unless N is 1.
TEST(ProxyVolume, TheBoxComesFromTheRenderersBelow)
{
    GameObject* root = MakeVolumeObject("Volume", true, false);
    LightProbeProxyVolume* volume = root->QueryComponent<LightProbeProxyVolume>();
    volume->UpdateBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), volume->GetBoxCenter());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), volume->GetBoxHalfSize());

    GameObject* child = MakeVolumeObject("Child", false, true);
    child->GetTransform()->SetParent(root->GetTransform());
    child->GetTransform()->SetPosition(Vector3f(2, 0, 0));
    root->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    volume->UpdateBounds();
    EXPECT_NEAR(2.0f, volume->GetBoxCenter().x, 1e-4f) << "the child's box in the volume's space";
    EXPECT_NEAR(1.0f, volume->GetBoxHalfSize().y, 1e-4f);

    volume->SetBoundingBoxMode(2);
    volume->SetCustomBox(Vector3f(std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::infinity()),
                         Vector3f(0, 0, 0));
    volume->UpdateBounds();
    EXPECT_NEAR(2.0f, volume->GetCustomBoxSize().x, 1e-4f);
    EXPECT_NEAR(2.0f, volume->GetCustomBoxOrigin().x, 1e-4f);
    child->GetTransform()->SetPosition(Vector3f(50, 0, 0));
    volume->UpdateBounds();
    EXPECT_NEAR(2.0f, volume->GetCustomBoxOrigin().x, 1e-4f) << "set once, then kept";

    volume->SetResolutionMode(1);
    volume->SetCustomResolution(4, 1, 2);
    volume->UpdateResolution();
    Vector3f center, half;
    volume->GetSampleBox(center, half);
    EXPECT_NEAR(1.0f * 4 / 3, half.x, 1e-5f);
    EXPECT_NEAR(1.0f, half.y, 1e-5f) << "one cell on this axis";
    EXPECT_NEAR(2.0f, half.z, 1e-5f);
    volume->SetProbePositionMode(1);
    volume->GetSampleBox(center, half);
    EXPECT_NEAR(1.0f, half.x, 1e-5f);
    DestroyObject(child);
    DestroyObject(root);
}

// Each frame's update resamples a dirty volume: every cell's texels hold the L0/L1 terms of the probes
// blended at its centre, per channel in its own block of the row; a probes update dirties it again; the
// renderer below finds its volume, and a renderer elsewhere finds it through its override.
TEST(ProxyVolume, TheFrameUpdateSamplesTheProbesIntoTheGrid)
{
    ProbeScene scene;
    GameObject* root = MakeVolumeObject("Volume", true, false);
    LightProbeProxyVolume* volume = root->QueryComponent<LightProbeProxyVolume>();
    volume->SetBoundingBoxMode(2);
    volume->SetCustomBox(Vector3f(0.4f, 0.4f, 0.4f), Vector3f(0.25f, 0.25f, 0.25f));
    volume->SetResolutionMode(1);
    volume->SetCustomResolution(2, 2, 2);
    volume->SetProbePositionMode(1);
    GameObject* child = MakeVolumeObject("Child", false, true);
    child->GetTransform()->SetParent(root->GetTransform());
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManagerPtr();
    ASSERT_EQ(1, manager.GetVolumeCount());
    manager.Update();
    ASSERT_TRUE(manager.IsEnabled());
    EXPECT_FALSE(volume->IsDirty());
    const std::vector<float>& texels = volume->GetFrontTexels();
    ASSERT_EQ((size_t)4 * 2 * 2 * 2 * 4, texels.size());
    LightProbeContext context;
    context.Init(scene.settings, nullptr);
    for (int32_t z = 0; z < 2; ++z)
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
            {
                const Vector3f at(0.15f + 0.2f * (float)x, 0.15f + 0.2f * (float)y, 0.15f + 0.2f * (float)z);
                int32_t hint = 0;
                LightProbeWeights weights;
                ASSERT_TRUE(GetLightProbeWeights(context, at, hint, weights));
                SphericalHarmonicsL2 sh;
                InterpolateLightProbeCoefficients(context, weights, sh);
                const size_t row = (size_t)(z * (4 * 2 * 2) + y * 4 * 2);
                const float* red = &texels[(row + 0 * 2 + (size_t)x) * 4];
                const float* green = &texels[(row + 1 * 2 + (size_t)x) * 4];
                EXPECT_NEAR(sh.sh[0], red[3], 1e-5f) << x << y << z;
                EXPECT_NEAR(0.5f, green[0], 1e-5f) << "green L1 x first";
            }
    // The grid went to the device as a Texture3D of 4X x Y x Z, which the volume's record names.
    EXPECT_NE(0, volume->GetFrontTextureID());
    ASSERT_EQ(1u, manager.GetRenderRecords().size());
    EXPECT_TRUE(manager.GetRenderRecords()[0].localSpace);
    EXPECT_NEAR(0.2f, manager.GetRenderRecords()[0].sampleBoxHalfSize.x, 1e-6f);
    manager.Update();
    EXPECT_FALSE(volume->IsDirty());
    GetGlobalCallbacks().lightProbesUpdated.Invoke();
    EXPECT_TRUE(volume->IsDirty());

    // A renderer takes the volume of its own game object, else that of its override object.
    MeshRenderer* below = child->QueryComponent<MeshRenderer>();
    EXPECT_EQ(-1, manager.FindVolumeForRenderer(*below)) << "a volume above is no volume of its own";
    below->m_LightProbeVolumeOverride = root->GetInstanceID();
    EXPECT_EQ(0, manager.FindVolumeForRenderer(*below));
    below->SetLightProbeUsage(1);
    EXPECT_EQ(-1, manager.FindVolumeForRenderer(*below)) << "only usage 2 asks for a volume";
    GameObject* own = MakeVolumeObject("Own", true, true);
    manager.Update();
    ASSERT_EQ(2u, manager.GetRenderRecords().size());
    EXPECT_EQ(1, manager.FindVolumeForRenderer(*own->QueryComponent<MeshRenderer>()));
    DestroyObject(own);
    DestroyObject(child);
    DestroyObject(root);
    EXPECT_EQ(0, manager.GetVolumeCount());
}

// A renderer that blends probes looks them up at its probe anchor when it has one, else at the centre of
// its bounds; its last cell is kept for the next walk.
TEST(ProxyVolume, BlendedProbesAreLookedUpAtTheAnchor)
{
    ProbeScene scene;
    UpdateFrameLightProbeContext();
    GameObject* gameObject = MakeVolumeObject("Lit", false, true);
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    renderer->SetLightProbeUsage(1);
    gameObject->GetTransform()->SetPosition(Vector3f(0.25f, 0.25f, 0.25f));
    GameObject* anchor = MakeVolumeObject("Anchor", false, false);
    anchor->GetTransform()->SetPosition(Vector3f(0.7f, 0.1f, 0.1f));
    auto fill = [&]
    {
        renderer->GetWorldAABB();
        RenderNode node;
        node.rendererData = renderer->GetRendererData();
        renderer->FillProbeData(node);
        return node.lightProbeWeights;
    };
    const LightProbeWeights centre = fill();
    EXPECT_EQ(0, centre.tetIndex);
    EXPECT_NEAR(0.25f, centre.weights[0], 1e-5f) << "the inner cell's corner weights at the centre";
    renderer->m_ProbeAnchor = anchor->GetTransform()->GetInstanceID();
    const LightProbeWeights anchored = fill();
    EXPECT_EQ(0, anchored.tetIndex);
    EXPECT_NEAR(0.7f, anchored.weights[0], 1e-5f) << "the weights at the anchor";
    EXPECT_EQ(0, renderer->GetLastLightProbeTetIndex());
    DestroyObject(anchor);
    DestroyObject(gameObject);
}
