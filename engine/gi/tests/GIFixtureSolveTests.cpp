// The GI runtime over the fixture system (two points that see each other with F = 0.5, albedo 0x80 from
// its precomputed texture, a 2 x 1 output at (1, 2) of a 4 x 4 atlas, one probe), installed as the
// engine's GI module: a scene load syncs the folder, a white directional light from above lights both
// points, and after each solve k the atlas texture, the flags and counters and the 27 probe floats hold
// B_k = sum_{i<k} (rho * 0.5)^i. Lights swap under their digests; unloading the scene frees every record
// and every block the manager took from the kit's allocator.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Light.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/GIChangeDetection.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/gi/GITextureDebugView.h"
#include "engine/gi/GIDataReaders.h"
#include "engine/gi/GIFixtureWriter.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/textures/Texture2D.h"
#include "platform/gikit/UpdateManager.h"

namespace
{
std::string s_Scratch;

void BeforeStart()
{
    char scratch[] = "/tmp/torvo-gi-solve-XXXXXX";
    if (mkdtemp(scratch) != nullptr)
        s_Scratch = scratch;
}

void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterRenderSettingsClassCallbacks();
    RegisterLightProbesClassCallbacks();
    RegisterLightmapSettingsClassCallbacks();
    RegisterLightClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterTransformClassCallbacks();
}

void AfterStop()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_Scratch, ignored);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = &BeforeStart;
    startup.registerClasses = &RegisterClasses;
    startup.afterStop = &AfterStop;
    return startup;
}

namespace
{
constexpr uint8_t kSystemGuidByte = 0x42;
constexpr uint8_t kProbeSetGuidByte = 0x43;

Hash128 MakeHash(uint8_t first)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(first + i);
    return hash;
}

SceneHash128 Scene(const Hash128& hash)
{
    SceneHash128 out;
    std::memcpy(out.bytes, hash.bytes, 16);
    return out;
}

// Writes every fixture file under the folder: the system's under its data hash, the probe set's under
// its own.
void WriteFixtureFolder(const std::string& folder, const Hash128& system, const Hash128& probeSet)
{
    for (const auto& file : gi::WriteGIFixtureFiles())
    {
        const bool probe = file.first.rfind("rpc", 0) == 0 || file.first == "pos";
        const std::string path = folder + "/" + gi::GetGIDataRelativePath((probe ? probeSet : system).bytes, file.first);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.second.data()), std::streamsize(file.second.size()));
    }
}

float DecodeRgbm(const uint8_t* texel)
{
    return float(texel[0]) / 255.0f * float(texel[3]) / 255.0f * Enlighten::kRgbmRange;
}

// The sum of the bounce series after k solves: B_1 = E = 1, B_{k+1} = 1 + rho * 0.5 * B_k.
float Bounce(int k, float rho)
{
    float b = 0.0f;
    for (int i = 0; i < k; ++i)
        b = 1.0f + rho * 0.5f * b;
    return b;
}

class GIFixtureSolve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = s_Scratch + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        WriteFixtureFolder(m_Folder, m_SystemHash, m_ProbeSetHash);
        m_PreviousLightmaps = GetManagerFromContext(kLightmapSettings);
        m_PreviousRender = GetManagerFromContext(kRenderSettings);
        m_Lightmaps = CreateObjectOfClass<LightmapSettings>();
        m_Render = CreateObjectOfClass<RenderSettings>();
        SetManagerPtrInContext(kLightmapSettings, m_Lightmaps);
        SetManagerPtrInContext(kRenderSettings, m_Render);
        // Flat black ambient: the environment adds nothing.
        m_Render->SetAmbientMode(3);
        m_Render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
        m_Probes = CreateObjectOfClass<LightProbes>();
        m_Probes->GetData().positions.push_back(Vector3f(0.5f, 0.5f, 0.5f));
        ProbeSetIndex set;
        set.hash = Scene(m_ProbeSetHash);
        set.offset = 0;
        set.size = 1;
        m_Probes->GetProbeSets().push_back(set);
        m_Lightmaps->SetLightProbesID(m_Probes->GetInstanceID());
        gi::InitializeEnlightenModule();
        m_Manager = gi::GetEnlightenRuntimeManager();
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->SetProcessorCount(8); // 25 % of 8: two threads
    }

    // The fixture scene synced from a folder without its files first: the update manager and its threads
    // are made and nothing is loaded; what the kit's allocator holds then (after one frame: the
    // environment buffer and the kit's copy of it) is the baseline an unload returns to.
    void MakeBaseline()
    {
        MapFixtureScene();
        m_Manager->SyncSceneData(s_Scratch + "/nowhere");
        ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
        m_Manager->Update();
        m_Baseline = SettledLiveCount();
    }

    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObject(object);
        gi::CleanupEnlightenModule();
        SetManagerPtrInContext(kLightmapSettings, m_PreviousLightmaps);
        SetManagerPtrInContext(kRenderSettings, m_PreviousRender);
        DestroyObject(m_Lightmaps);
        DestroyObject(m_Render);
        DestroyObject(m_Probes);
    }

    void MapFixtureScene()
    {
        EnlightenSceneMapping& mapping = m_Lightmaps->GetEnlightenSceneMapping();
        EnlightenSystemInformation system;
        system.inputSystemHash.bytes[0] = kSystemGuidByte;
        system.radiositySystemHash = Scene(m_SystemHash);
        system.atlasOffsetX = 1;
        system.atlasOffsetY = 2;
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 4;
        atlas.atlasHash = Scene(MakeHash(0x70));
        mapping.m_SystemAtlases.push_back(atlas);
        mapping.m_Probesets.push_back(Scene(m_ProbeSetHash));
        mapping.RebuildRendererLookup();
    }

    Light* AddSun(const ColorRGBAf& colour)
    {
        const char* components[] = {"Transform", "Light", nullptr};
        GameObject* object = CreateGameObject("Sun", components);
        m_Objects.push_back(object);
        // Forward (0, 0, 1) turned 90 degrees about x faces straight down.
        object->GetTransform()->SetRotation(Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)));
        Light* light = object->QueryComponent<Light>();
        light->SetType(kLightDirectional);
        light->SetColor(colour);
        return light;
    }

    // Frames until the kit has finished at least `solves` solves and none is running; answers the count.
    int RunUntilSolved(int solves)
    {
        Enlighten::MultithreadCpuUpdateManager* kit = m_Manager->GetUpdateManager();
        for (int frame = 0; frame < 2000; ++frame)
        {
            while (kit->IsBusy())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (kit->GetSolveCount() >= solves)
                return kit->GetSolveCount();
            m_Manager->Update();
        }
        return kit->GetSolveCount();
    }

    // The blocks the kit's allocator holds once the worker is idle and stopped (a command's queue
    // memory is freed after it ran; the next Update starts the worker again).
    int64_t SettledLiveCount()
    {
        RunUntilSolved(0);
        m_Manager->GetUpdateManager()->Flush();
        m_Manager->GetUpdateManager()->Stop();
        return Geo::GetAllocator().GetLiveAllocationCount();
    }

    Hash128 m_SystemHash = MakeHash(0x0a);
    Hash128 m_ProbeSetHash = MakeHash(0x30);
    std::string m_Folder;
    Object* m_PreviousLightmaps = nullptr;
    Object* m_PreviousRender = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
    RenderSettings* m_Render = nullptr;
    LightProbes* m_Probes = nullptr;
    gi::EnlightenRuntimeManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
    int64_t m_Baseline = 0;
};
} // namespace

TEST_F(GIFixtureSolve, TheModuleIsTheEnginesGIAndOwnsHook36)
{
    EXPECT_EQ(GetEnlightenModule(), static_cast<IEnlighten*>(m_Manager));
    EXPECT_NE(GetPlayerLoopHooks().m_Slots[36], nullptr);
    // A scene without GI data makes no update manager (no threads, nothing per frame).
    m_Manager->SyncSceneData("");
    EXPECT_EQ(m_Manager->GetUpdateManager(), nullptr);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateCount(), 0u);
    MapFixtureScene();
    m_Manager->SyncSceneData(m_Folder);
    ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
    EXPECT_EQ(m_Manager->GetWorkerThreadCount(), 2);
    const Enlighten::WorkerProperties& p = m_Manager->GetWorkerProperties();
    EXPECT_EQ(p.mode, 2) << "pushed once, forced, when the update manager was made";
    EXPECT_FLOAT_EQ(p.convergenceStep, 0.2f);
    EXPECT_FLOAT_EQ(p.bounceScale, 1.0f);
}

TEST_F(GIFixtureSolve, SolvesTheSceneIntoTheAtlasAndTheProbes)
{
    MapFixtureScene();
    AddSun(ColorRGBAf(1, 1, 1, 1));
    m_Manager->SyncSceneData(m_Folder);
    ASSERT_EQ(m_Manager->GetSystemSet().Size(), 1u);
    ASSERT_EQ(m_Manager->GetProbeSetSet().Size(), 1u);
    ASSERT_EQ(m_Manager->GetAtlasTextures().size(), 1u);
    const gi::AtlasTextureRecord& record = *m_Manager->GetAtlasTextures().begin()->second;
    EXPECT_EQ(record.references.load(), 2);
    EXPECT_EQ(m_Manager->FindDataHashByGuid({kSystemGuidByte, 0}), m_SystemHash);
    EXPECT_EQ(m_Manager->FindDataHashByGuid({kProbeSetGuidByte, 0}), m_ProbeSetHash);
    EXPECT_EQ(m_Lightmaps->GetSharedData().GetRealtimeLightmapCount(), 1) << "one atlas published";
    Texture2D* output = m_Manager->FindSystemAtlasTexture(m_SystemHash, 0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetDataWidth(), 4);
    // The static texture holds the system's RGBX albedo at its offset.
    Texture2D* rgbx = m_Manager->FindSystemAtlasTexture(m_SystemHash, 2);
    ASSERT_NE(rgbx, nullptr);
    ImageView view;
    ASSERT_TRUE(rgbx->GetWritableImageView(0, 0, &view));
    EXPECT_EQ(view.data[(2 * 4 + 1) * 4], 0x80);
    EXPECT_EQ(view.data[(2 * 4 + 1) * 4 + 3], 0xff);
    EXPECT_EQ(view.data[(2 * 4 + 0) * 4 + 3], 0) << "nothing outside the system's rectangle";

    const float rho = float(0x80) / 255.0f;
    const int before = RunUntilSolved(0); // the solves of the empty scene
    for (int wanted = 1; wanted <= 4; ++wanted)
    {
        const int k = RunUntilSolved(before + wanted) - before;
        ASSERT_GE(k, wanted);
        const int32_t uploadsBefore = m_Manager->GetOutputTextureUpdateCount();
        m_Manager->Update(); // writes solve k's output and uploads it
        EXPECT_EQ(m_Manager->GetOutputTextureUpdateCount(), uploadsBefore + 1) << k;
        EXPECT_EQ(record.changed[0].load(), 0) << "the flags are cleared once uploaded";
        ASSERT_TRUE(output->GetWritableImageView(0, 0, &view));
        const float b = Bounce(k, rho);
        for (int texel = 0; texel < 2; ++texel)
            EXPECT_NEAR(DecodeRgbm(&view.data[(2 * 4 + 1 + texel) * 4]), b, 0.03f) << k << " texel " << texel;
        EXPECT_EQ(view.data[(2 * 4 + 3) * 4 + 3], 0) << "nothing past the rectangle";
        const SphericalHarmonicsL2& probe = m_Manager->GetProbeOutput().at(0);
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(probe.sh[i], i % 9 == 0 ? 0.5f * b : 0.0f, 1e-4f) << k << " float " << i;
    }
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &m_Manager->GetProbeOutput()) << "lent to the light probes";
    EXPECT_EQ(m_Manager->GetAlbedoUpdateCount(), 1) << "the albedo was sent once, with the first update";
}

TEST_F(GIFixtureSolve, LightsAreKnownByTheirDigests)
{
    MapFixtureScene();
    m_Manager->SyncSceneData(m_Folder);
    Light* sun = AddSun(ColorRGBAf(1, 1, 1, 1));
    AddSun(ColorRGBAf(1, 1, 1, 1));
    m_Manager->Update();
    m_Manager->GetUpdateManager()->Flush();
    ASSERT_EQ(m_Manager->GetLights().Size(), 1u) << "two identical lights make one entry";
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetLightCount(), 1u);
    const Hash128 before = m_Manager->GetLights().Entries()[0].first;

    // One of the two changes colour: two entries now, the unchanged one under the old digest.
    sun->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    RunUntilSolved(m_Manager->GetUpdateManager()->GetSolveCount());
    m_Manager->Update();
    m_Manager->GetUpdateManager()->Flush();
    ASSERT_EQ(m_Manager->GetLights().Size(), 2u);
    EXPECT_TRUE(m_Manager->GetLights().Contains(before));
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetLightCount(), 2u);

    // The other goes too: only the changed light's digest is left, the old one removed from the kit.
    DestroyObject(m_Objects.back());
    m_Objects.pop_back();
    RunUntilSolved(m_Manager->GetUpdateManager()->GetSolveCount());
    m_Manager->Update();
    m_Manager->GetUpdateManager()->Flush();
    ASSERT_EQ(m_Manager->GetLights().Size(), 1u);
    EXPECT_FALSE(m_Manager->GetLights().Contains(before));
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetLightCount(), 1u);
}

// An emissive colour set on a mapped renderer goes, linear, into its system's emission buffer and is sent
// with the next update without the albedo being recomputed; an unmapped renderer changes nothing.
TEST_F(GIFixtureSolve, ARenderersEmissiveColourReachesItsSystemsEmissionBuffer)
{
    struct StandInRenderer final : BaseRenderer
    {
        int32_t id;
        explicit StandInRenderer(int32_t instanceID) : BaseRenderer(0), id(instanceID) {}
        int32_t GetRendererInstanceID() const override { return id; }
        void UpdateTransformInfo() override {}
    };
    MapFixtureScene();
    EnlightenSceneMapping& mapping = m_Lightmaps->GetEnlightenSceneMapping();
    EnlightenRendererInformation record;
    record.renderer = 77;
    record.systemId = 0;
    record.instanceHash.bytes[0] = 0x33;
    mapping.m_Renderers.push_back(record);
    mapping.m_Systems[0].rendererSize = 1;
    mapping.RebuildRendererLookup();
    m_Manager->SyncSceneData(m_Folder);
    m_Manager->Update();
    m_Manager->GetUpdateManager()->Flush();
    const int32_t sent = m_Manager->GetAlbedoUpdateCount();

    StandInRenderer unmapped(78);
    const float colour[4] = {0.5f, 1.0f, 0.0f, 1.0f};
    EXPECT_FALSE(m_Manager->UpdateRendererEmission(unmapped, colour));
    StandInRenderer mapped(77);
    ASSERT_TRUE(m_Manager->UpdateRendererEmission(mapped, colour));
    gi::RadiosityData* data = m_Manager->GetDataStore().FindSystem(m_SystemHash);
    ASSERT_NE(data, nullptr);
    const float* emission = static_cast<const float*>(data->GetEmissionBuffer());
    ASSERT_NE(emission, nullptr);
    EXPECT_NEAR(emission[0], 0.21404f, 1e-4f) << "sRGB 0.5 sent as linear";
    EXPECT_NEAR(emission[1], 1.0f, 1e-6f);
    EXPECT_EQ(emission[2], 0.0f);
    RunUntilSolved(m_Manager->GetUpdateManager()->GetSolveCount());
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetAlbedoUpdateCount(), sent + 1) << "sent with the next update";
}

TEST_F(GIFixtureSolve, UnloadingTheSceneFreesEveryRecord)
{
    MakeBaseline();
    AddSun(ColorRGBAf(1, 1, 1, 1));
    m_Manager->SyncSceneData(m_Folder);
    RunUntilSolved(2);
    ASSERT_EQ(m_Manager->GetAtlasTextures().size(), 1u);
    const int32_t textureID = m_Manager->FindSystemAtlasTexture(m_SystemHash, 0)->GetInstanceID();

    // The scene's GI entries go, then the lightmap settings sync with an empty folder.
    m_Lightmaps->GetEnlightenSceneMapping() = EnlightenSceneMapping();
    m_Manager->SyncSceneData("");
    EXPECT_EQ(m_Manager->GetSystemSet().Size(), 0u);
    EXPECT_EQ(m_Manager->GetProbeSetSet().Size(), 0u);
    EXPECT_EQ(m_Manager->GetDataStore().FindSystem(m_SystemHash), nullptr) << "its data dropped";
    EXPECT_EQ(m_Lightmaps->GetSharedData().GetRealtimeLightmapCount(), 0);
    RunUntilSolved(0);
    m_Manager->Update(); // the record without references goes with its textures
    EXPECT_TRUE(m_Manager->GetAtlasTextures().empty());
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_EQ(SettledLiveCount(), m_Baseline);
}

TEST_F(GIFixtureSolve, AFolderWithoutTheFilesLogsAndAddsNothing)
{
    MapFixtureScene();
    objects_test::LogCapture log;
    m_Manager->SyncSceneData(s_Scratch + "/nowhere");
    EXPECT_EQ(log.Count("Failed opening GI file: '0a/0a0b0c0d0e0f10111213141516171819.iws.neo'"), 1u);
    EXPECT_EQ(log.CountExact("Failed loading Enlighten system data for hash: 0x0a0b0c0d0e0f10111213141516171819"), 1u);
    EXPECT_EQ(log.CountExact("Error adding Enlighten system data: 0a0b0c0d0e0f10111213141516171819. RadiosityData "
                             "is missing."),
              1u);
    EXPECT_EQ(log.CountExact("Error adding Enlighten probeset 303132333435363738393a3b3c3d3e3f: Data not available."),
              1u);
    EXPECT_EQ(m_Manager->GetSystemSet().Size(), 0u);
    EXPECT_EQ(log.Count("GI output for inputsystem: 42000000000000000000000000000000 (0a0b0c0d0e0f10111213141516171819) "
                        "is missing."),
              1u);
}

TEST_F(GIFixtureSolve, TheAmbientBecomesTheEnvironmentCube)
{
    m_Render->SetAmbientMode(1);
    m_Render->SetAmbientSkyColor(ColorRGBAf(1, 0, 0, 1));
    m_Render->SetAmbientEquatorColor(ColorRGBAf(0, 1, 0, 1));
    m_Render->SetAmbientGroundColor(ColorRGBAf(0, 0, 1, 1));
    for (float intensity : {1.0f, 2.0f})
    {
        m_Render->SetAmbientIntensity(intensity);
        std::vector<float> cube(2 * 2 * 6 * 4, -1.0f);
        ASSERT_TRUE(gi::CaptureGIEnvironment(2, cube.data()));
        const float faces[6][4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
        for (int f = 0; f < 6; ++f)
            for (int t = 0; t < 4; ++t)
                for (int c = 0; c < 4; ++c)
                    EXPECT_FLOAT_EQ(cube[size_t((f * 4 + t) * 4 + c)], faces[f][c])
                        << "intensity " << intensity << " face " << f << " channel " << c;
    }
    // Flat: the sky colour times the intensity, to linear, in every texel.
    m_Render->SetAmbientMode(3);
    m_Render->SetAmbientIntensity(1.0f);
    m_Render->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    std::vector<float> cube(8 * 8 * 6 * 4);
    ASSERT_TRUE(gi::CaptureGIEnvironment(8, cube.data()));
    EXPECT_NEAR(cube[0], 0.21404f, 1e-5f);
    EXPECT_NEAR(cube.back(), 1.0f, 1e-6f);
}

TEST_F(GIFixtureSolve, EnvironmentAndLightDigests)
{
    MapFixtureScene();
    m_Manager->SyncSceneData(m_Folder);
    m_Render->SetAmbientIntensity(0.0f);
    EXPECT_EQ(gi::ComputeEnvironmentHash().h1 | gi::ComputeEnvironmentHash().h2, 0u) << "no ambient, no environment";
    m_Render->SetAmbientIntensity(1.0f);
    m_Render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
    const gi::Digest black = gi::ComputeEnvironmentHash();
    EXPECT_NE(black.h1 | black.h2, 0u) << "black flat ambient still has its intensity and constant";
    m_Render->SetAmbientSkyColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1));
    EXPECT_NE(gi::ComputeEnvironmentHash().h1, black.h1);

    // The environment is sent once per digest change.
    m_Manager->Update();
    const auto sent = m_Manager->GetEnvironmentHash();
    EXPECT_EQ(sent.first, gi::ComputeEnvironmentHash().h1);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetEnvironmentHash(), sent);

    Light* sun = AddSun(ColorRGBAf(1, 1, 1, 1));
    const gi::Digest first = gi::ComputeLightHash(*sun);
    sun->GetGameObject().GetTransform()->SetPosition(Vector3f(3, 4, 5));
    const gi::Digest moved = gi::ComputeLightHash(*sun);
    EXPECT_EQ(moved.h1, first.h1) << "moving a directional light leaves its digest";
    EXPECT_EQ(moved.h2, first.h2);
    sun->GetGameObject().GetTransform()->SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    EXPECT_NE(gi::ComputeLightHash(*sun).h1, first.h1) << "turning it changes it";
    sun->SetType(kLightPoint);
    const gi::Digest point = gi::ComputeLightHash(*sun);
    sun->GetGameObject().GetTransform()->SetPosition(Vector3f(3, 4, 6));
    EXPECT_NE(gi::ComputeLightHash(*sun).h1, point.h1) << "a point light's digest follows its position";
}

// The sky's digest follows the sun's direction: the render settings' sun, or without one the brightest
// directional light of the scene.
TEST_F(GIFixtureSolve, TheSkyDigestFollowsTheSunOrTheBrightestDirectionalLight)
{
    MapFixtureScene();
    ASSERT_EQ(m_Render->GetSunID(), 0);
    const gi::Digest noSun = gi::ComputeSkyboxHash(*m_Render);
    Light* light = AddSun(ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(m_Render->GetSun(), light) << "no sun named: the brightest directional light";
    const gi::Digest down = gi::ComputeSkyboxHash(*m_Render);
    EXPECT_NE(down.h1, noSun.h1) << "a light facing down is not the default direction";
    light->GetGameObject().GetTransform()->SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    EXPECT_NE(gi::ComputeSkyboxHash(*m_Render).h1, down.h1) << "turning it changes the sky";

    // A named sun wins over a brighter light.
    Light* dim = AddSun(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    light->SetIntensity(4.0f);
    m_Render->SetSunID(dim->GetInstanceID());
    EXPECT_EQ(m_Render->GetSun(), dim);
    EXPECT_EQ(gi::ComputeSkyboxHash(*m_Render).h1, down.h1) << "the named sun faces down";
    m_Render->SetSunID(0);
}

// A system the mapping gives no atlas gets no output and no solution space: it is reported, taken out of
// the kit again (not left there unrecorded, holding its record), and tried again at the next sync.
TEST_F(GIFixtureSolve, ASystemWithoutAnAtlasIsTakenOutAgain)
{
    MapFixtureScene();
    m_Lightmaps->GetEnlightenSceneMapping().m_SystemAtlases.clear();
    objects_test::LogCapture log;
    m_Manager->SyncSceneData(m_Folder);
    const std::string message =
        "Error adding Enlighten system 0a0b0c0d0e0f10111213141516171819: Failed to allocate system solution space.";
    // Tried by the sync with the wanted systems and once more by the re-sync from the store.
    EXPECT_EQ(log.CountExact(message), 2u);
    EXPECT_EQ(m_Manager->GetSystemSet().Size(), 0u);
    EXPECT_TRUE(m_Manager->GetAtlasTextures().empty());
    m_Manager->GetUpdateManager()->Flush();
    EXPECT_NE(m_Manager->GetDataStore().FindSystem(m_SystemHash), nullptr) << "its data stays for the retry";
    m_Manager->SyncSceneData(m_Folder);
    EXPECT_EQ(log.CountExact(message), 4u) << "tried again";
    EXPECT_EQ(log.Count("Failed to add system to manager"), 0u) << "the kit no longer held it";
}

// The debug view: made at engine start; from its initial state (cycle off) it selects and makes nothing;
// cycling steps one renderer per interval through the mapping's renderers and wraps; its texture is made
// again only when its key changes.
TEST_F(GIFixtureSolve, TheDebugViewCyclesThroughTheRenderersAndKeepsAnUnchangedTexture)
{
    ASSERT_TRUE(gi::GITextureDebugView::Exists());
    gi::GITextureDebugView view;
    MapFixtureScene();
    EnlightenSceneMapping& mapping = m_Lightmaps->GetEnlightenSceneMapping();
    const int32_t before = int32_t(gi::GITextureDebugView::BuildSelectionList().size());
    EXPECT_EQ(before, 0) << "the fixture maps no renderers";
    view.Step(1);
    EXPECT_EQ(view.selectionIndex, 0) << "an empty list leaves the selection";
    for (int i = 0; i < 5; ++i)
    {
        const char* components[] = {"Transform", nullptr};
        GameObject* object = CreateGameObject("Shown", components);
        m_Objects.push_back(object);
        EnlightenRendererInformation record;
        record.renderer = object->GetInstanceID();
        record.systemId = 0;
        mapping.m_Renderers.push_back(record);
    }
    mapping.RebuildRendererLookup();
    m_Manager->SyncSceneData(m_Folder);
    ASSERT_EQ(gi::GITextureDebugView::BuildSelectionList().size(), 5u);

    view.OnCameraRenderedAt(10.0);
    EXPECT_EQ(view.renderer, 0) << "cycle off: nothing selected";
    EXPECT_EQ(view.textureCreations, 0);

    view.cycle = true;
    view.textureType = gi::kGITextureAlbedo;
    std::vector<int32_t> seen;
    for (double now = 10.0; now < 22.5; now += 0.5)
    {
        view.OnCameraRenderedAt(now);
        if (seen.empty() || seen.back() != view.selectionIndex)
            seen.push_back(view.selectionIndex);
    }
    // 10.0, 12.5, 15.0, 17.5, 20.0 and 22.0 switch (each after more than 2 s): 1, 2, 3, 4, 0.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(view.renderer, mapping.m_Renderers[0].renderer);
    EXPECT_EQ(view.textureCreations, 1) << "the albedo key did not change: one texture for the system";
    EXPECT_NE(view.texture, 0);
    view.paused = true;
    view.OnCameraRenderedAt(100.0);
    EXPECT_EQ(view.selectionIndex, 0) << "paused";
    view.textureType = gi::kGITextureInputLighting;
    view.OnCameraRenderedAt(101.0);
    EXPECT_EQ(view.textureCreations, 2) << "another type, another key";
    view.Step(-6);
    EXPECT_EQ(view.selectionIndex, 4) << "-6 steps back from 0 in five";
}

// A terrain of 2 x 2 chunk systems with 16 x 16 outputs: the debug fetch of its first system reads 31 x 31
// texels of the atlas (chunks share their edge texels) and lays the chunks' albedo out as a 32 x 32 image,
// chunk j at column j mod 2 and row j div 2.
TEST_F(GIFixtureSolve, ATerrainsDebugTexturesCoverAllItsChunks)
{
    EnlightenSceneMapping& mapping = m_Lightmaps->GetEnlightenSceneMapping();
    auto toScene = [](const Hash128& hash)
    {
        SceneHash128 out;
        std::memcpy(out.bytes, hash.bytes, 16);
        return out;
    };
    std::vector<Geo::GeoGuid> guids;
    for (int j = 0; j < 4; ++j)
    {
        gi::GISurface surface;
        surface.albedo[0] = 0.2f * float(j + 1);
        surface.albedo[1] = surface.albedo[2] = 0.0f;
        uint8_t guid[16] = {uint8_t(0x60 + j)};
        const Hash128 dataHash = MakeHash(uint8_t(0x80 + 0x10 * j));
        for (const auto& [extension, bytes] : gi::WriteGISystemFiles({surface}, 16, guid).files)
        {
            const std::string path = m_Folder + "/" + gi::GetGIDataRelativePath(dataHash.bytes, extension);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EnlightenSystemInformation system;
        system.inputSystemHash.bytes[0] = guid[0];
        system.radiositySystemHash = toScene(dataHash);
        system.atlasOffsetX = 16 * (j % 2);
        system.atlasOffsetY = 16 * (j / 2);
        mapping.m_Systems.push_back(system);
        guids.push_back(gi::GuidFromBytes(system.inputSystemHash.bytes));
    }
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 64;
    atlas.atlasHash = toScene(MakeHash(0x71));
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 2;
    mapping.m_TerrainChunks.push_back(terrain);
    m_Manager->SyncSceneData(m_Folder);
    ASSERT_EQ(m_Manager->GetSystemSet().Size(), 4u);
    m_Manager->Update(); // the albedo of every system from its precomputed texture

    Texture2D* output = m_Manager->CreateGIDebugTexture(guids[0], gi::kGITextureOutput0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetDataWidth(), 31);
    EXPECT_EQ(output->GetDataHeight(), 31);
    Texture2D* albedo = m_Manager->CreateGIDebugTexture(guids[0], gi::kGITextureAlbedo);
    ASSERT_NE(albedo, nullptr);
    ASSERT_EQ(albedo->GetDataWidth(), 32);
    ASSERT_EQ(albedo->GetDataHeight(), 32);
    ImageView view;
    ASSERT_TRUE(albedo->GetWritableImageView(0, 0, &view));
    auto red = [&](int x, int y) { return int(view.data[(size_t(y) * 32 + size_t(x)) * 4]); };
    EXPECT_EQ(red(3, 3), 51) << "chunk 0";
    EXPECT_EQ(red(20, 3), 102) << "chunk 1: column 1, row 0";
    EXPECT_EQ(red(3, 20), 153) << "chunk 2: column 0, row 1";
    EXPECT_EQ(red(20, 20), 204) << "chunk 3";
    Texture2D* alone = m_Manager->CreateGIDebugTexture(guids[1], gi::kGITextureAlbedo);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetDataWidth(), 16) << "a chunk system asked for itself is one chunk";
    DestroyObject(output);
    DestroyObject(albedo);
    DestroyObject(alone);
}
