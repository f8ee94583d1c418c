// The lightmap settings: the stored record, the slot limit, scenes loaded additively and unloaded with
// the renderers' indices moved, and the snapshot render jobs hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/PerRendererLightLists.h"
#include "engine/camera/tests/LightProbeCells.h"
#include "engine/camera/tests/RecordCorpus.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/DestroyObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
class SlotRenderer : public BaseRenderer
{
public:
    SlotRenderer(uint16_t index, uint16_t dynamicIndex) : BaseRenderer(kRendererDefault)
    {
        m_LightmapIndex = index;
        m_LightmapIndexDynamic = dynamicIndex;
    }

protected:
    void UpdateTransformInfo() override {}
};

// Stand-in renderer objects: any object the lookup answers a renderer for.
std::map<Object*, BaseRenderer*> s_Renderers;

BaseRenderer* LookUpRenderer(Object& object)
{
    const auto found = s_Renderers.find(&object);
    return found != s_Renderers.end() ? found->second : nullptr;
}

std::vector<LightmapData> Slots(int32_t count, int32_t firstTextureID = 0)
{
    std::vector<LightmapData> slots((size_t)count);
    for (int32_t i = 0; i < count && firstTextureID != 0; ++i)
        slots[(size_t)i].m_Lightmap.SetInstanceID(firstTextureID + i);
    return slots;
}

// An active manager in slot 25 for the test's time.
struct ActiveManager
{
    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
    Object* previous = GetManagerFromContext(kLightmapSettings);
    ActiveManager() { SetManagerPtrInContext(kLightmapSettings, settings); }
    ~ActiveManager()
    {
        SetManagerPtrInContext(kLightmapSettings, previous);
        DestroyObject(settings);
    }
};
} // namespace

// The record reads back as written (the mapping's records, the probe asset reference, the slots, the
// mode kept in the snapshot, the GI settings); construction values are those of a fresh manager. The
// record, byte-swapped and through the type tree, is the starting corpus of fuzz_lightmap_settings
// (written to TORVO_LIGHTMAP_SETTINGS_CORPUS when it names a folder).
TEST(LightmapSettings, TheRecordReadsBackAndSeedsTheFuzzCorpus)
{
    LightmapSettings* stored = CreateObjectOfClass<LightmapSettings>();
    EXPECT_EQ(25, stored->GetRuntimeCPUUsage());
    EXPECT_EQ(1, stored->GetLightmapsMode());
    EXPECT_TRUE(stored->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_EQ(1.0f, stored->GetGISettings().m_IndirectOutputScale);

    EnlightenSceneMapping& mapping = stored->GetEnlightenSceneMapping();
    EnlightenRendererInformation renderer;
    renderer.renderer = 0;
    renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 2.0f);
    renderer.systemId = 0;
    renderer.instanceHash.bytes[4] = 9;
    mapping.m_Renderers.push_back(renderer);
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.atlasOffsetY = 7;
    system.radiositySystemHash.bytes[15] = 3;
    mapping.m_Systems.push_back(system);
    mapping.m_Probesets.push_back(system.radiositySystemHash);
    mapping.m_SystemAtlases.push_back({64, {}, 0});
    mapping.m_TerrainChunks.push_back({0, 2, 3});
    stored->SetLightmaps(Slots(2));
    stored->SetLightmapsMode(2);
    stored->GetGISettings().m_IndirectOutputScale = 0.5f;
    stored->GetGISettings().m_EnvironmentLightingMode = 1;
    stored->GetGISettings().m_EnableRealtimeLightmaps = false;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored, bytes, kNoTransferFlags));
    LightmapSettings* read = CreateObjectOfClass<LightmapSettings>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferFlags));
    const EnlightenSceneMapping& back = read->GetEnlightenSceneMapping();
    ASSERT_EQ(1u, back.m_Renderers.size());
    EXPECT_EQ(0.125f, back.m_Renderers[0].dynamicLightmapSTInSystem.z);
    EXPECT_EQ(9, back.m_Renderers[0].instanceHash.bytes[4]);
    ASSERT_EQ(1u, back.m_Systems.size());
    EXPECT_EQ(1, back.m_Systems[0].rendererSize);
    EXPECT_EQ(7, back.m_Systems[0].atlasOffsetY);
    ASSERT_EQ(1u, back.m_Probesets.size());
    EXPECT_EQ(3, back.m_Probesets[0].bytes[15]);
    ASSERT_EQ(1u, back.m_SystemAtlases.size());
    EXPECT_EQ(64, back.m_SystemAtlases[0].atlasSize);
    ASSERT_EQ(1u, back.m_TerrainChunks.size());
    EXPECT_EQ(3, back.m_TerrainChunks[0].numChunksInY);
    EXPECT_EQ(2u, read->GetLightmaps().size());
    read->AfterLoad(0);
    EXPECT_EQ(2, read->GetSharedData().GetLightmapCount())
        << "after loading the texture IDs follow the slots";
    EXPECT_EQ(2, read->GetLightmapsMode());
    EXPECT_EQ(0.5f, read->GetGISettings().m_IndirectOutputScale);
    EXPECT_EQ(1u, read->GetGISettings().m_EnvironmentLightingMode);
    EXPECT_FALSE(read->GetGISettings().m_EnableRealtimeLightmaps);

    KeepRecordCorpus(*stored, bytes, 0, "TORVO_LIGHTMAP_SETTINGS_CORPUS",
                     KeptCorpusFolder(__FILE__, 3, "lightmap_settings"), "settings");
    DestroyObject(read);
    DestroyObject(stored);
}

// The slots of all loaded scenes are capped at 65533: a scene that would pass the cap is refused with
// the error, adds no slot and records no range.
TEST(LightmapSettings, SlotsPastTheLimitAreRefusedWithTheError)
{
    const struct
    {
        int32_t existing, added;
        bool accepted;
    } cases[] = {{0, 65533, true}, {65532, 1, true}, {65533, 1, false}, {0, 65534, false}, {10, 0, true}};
    for (const auto& c : cases)
    {
        LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
        ASSERT_TRUE(settings->AppendLightmaps(1, Slots(c.existing)));
        objects_test::LogCapture log;
        EXPECT_EQ(c.accepted, settings->AppendLightmaps(2, Slots(c.added))) << c.existing << " + " << c.added;
        EXPECT_EQ((size_t)(c.accepted ? c.existing + c.added : c.existing), settings->GetLightmaps().size());
        EXPECT_EQ((size_t)((c.existing > 0) + (c.accepted && c.added > 0)),
                  settings->GetSceneLightmapRanges().size());
        EXPECT_EQ(c.accepted ? 0u : 1u,
                  log.CountExact("Can't append " + std::to_string(c.added) +
                                 " lightmaps, since that would exceed the 65533 lightmaps limit. "));
        EXPECT_EQ((int32_t)settings->GetLightmaps().size(), settings->GetSharedData().GetLightmapCount());
        DestroyObject(settings);
    }
}

// Unloading a scene takes its slots out; the later scenes' ranges and renderer indices move down by its
// slot count, markers stay, and unloading the last scene moves nothing.
TEST(LightmapSettings, UnloadingAScenesSlotsMovesTheLaterIndicesDown)
{
    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>();
    settings->AppendLightmaps(1, Slots(2));
    settings->AppendLightmaps(2, Slots(3));
    settings->AppendLightmaps(3, Slots(4));
    const LightmapIndexShift none = settings->RemoveSceneLightmaps(99);
    EXPECT_FALSE(none.moves);
    const LightmapIndexShift middle = settings->RemoveSceneLightmaps(2);
    EXPECT_TRUE(middle.moves);
    EXPECT_EQ(5, middle.start);
    EXPECT_EQ(3, middle.count);
    ASSERT_EQ(2u, settings->GetSceneLightmapRanges().size());
    EXPECT_EQ(2, settings->GetSceneLightmapRanges()[1].firstIndex);
    EXPECT_EQ(6u, settings->GetLightmaps().size());
    EXPECT_FALSE(settings->RemoveSceneLightmaps(3).moves) << "the last scene's slots move nothing";
    EXPECT_EQ(2u, settings->GetLightmaps().size());
    DestroyObject(settings);
}

// The GI settings a caller reaches without a manager at hand are the current manager's own record, and a
// reset brings that record back to its defaults.
TEST(LightmapSettings, TheGISettingsQueryAnswersTheCurrentManagersRecord)
{
    ActiveManager active;
    GISettings& record = active.settings->GetGISettings();
    EXPECT_EQ(&GetGISettings(), &record);
    record.m_AlbedoBoost = 3.0f;
    record.m_EnvironmentLightingMode = 1;
    record.m_EnableBakedLightmaps = false;
    EXPECT_TRUE(UsesRealtimeEnvironmentLighting(GetGISettings())) << "baked off: realtime lighting";
    active.settings->Reset();
    EXPECT_EQ(1.0f, record.m_AlbedoBoost);
    EXPECT_EQ(0u, record.m_EnvironmentLightingMode);
    EXPECT_TRUE(record.m_EnableBakedLightmaps);
    {
        ActiveManager other;
        EXPECT_EQ(&GetGISettings(), &other.settings->GetGISettings()) << "the query follows the context";
    }
}

// Through the scene events: an additive scene's slots land after the active ones and its renderers'
// indices move up (markers 0xFFFE and 0xFFFF stay); a different lightmaps mode warns once and the active
// one wins; a scene without probes leaves the active probes; unloading the first scene moves the second
// scene's renderers back down, while a render job's snapshot keeps the old texture IDs.
TEST(LightmapSettings, AdditiveScenesMergeAndUnloadWithTheirRenderers)
{
    ActiveManager active;
    active.settings->AppendLightmaps(1, Slots(2, 100));
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    active.settings->SetLightProbesID(probes->GetInstanceID());

    LightmapSettings* loaded = CreateObjectOfClass<LightmapSettings>();
    loaded->SetLightmaps(Slots(3, 200));
    loaded->SetLightmapsMode(2);
    LightProbes* holderA = CreateObjectOfClass<LightProbes>();
    LightProbes* holderB = CreateObjectOfClass<LightProbes>();
    LightProbes* holderC = CreateObjectOfClass<LightProbes>();
    SlotRenderer lit(1, 0), unlit(0xFFFE, 0xFFFF), none(0xFFFF, 0xFFFE);
    s_Renderers = {{holderA, &lit}, {holderB, &unlit}, {holderC, &none}};
    SetLightmapRendererLookup(&LookUpRenderer);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (Object* object : std::initializer_list<Object*>{holderA, loaded, holderB, holderC})
        queue.Add(*object);

    Scene second(7, "second.scene", "", -1);
    {
        objects_test::LogCapture log;
        GetGlobalCallbacks().afterSceneAwake.Invoke(&second, queue, 1);
        EXPECT_EQ(1u, log.CountExact("The loaded level has a different lightmaps mode than the current one. "
                                     "Current: 1. Loaded: 2. Will use: 1."));
    }
    EXPECT_EQ(1, active.settings->GetLightmapsMode());
    ASSERT_EQ(5u, active.settings->GetLightmaps().size());
    EXPECT_EQ(200, active.settings->GetLightmaps()[2].m_Lightmap.GetInstanceID());
    EXPECT_EQ(3, lit.m_LightmapIndex);
    EXPECT_EQ(0xFFFE, unlit.m_LightmapIndex);
    EXPECT_EQ(0xFFFF, unlit.m_LightmapIndexDynamic);
    EXPECT_EQ(0xFFFF, none.m_LightmapIndex);
    EXPECT_EQ(probes->GetInstanceID(), active.settings->GetLightProbesID()) << "the scene brought no probes";

    // Unloading the first scene: the later slots move down by its two.
    SharedLightmapSettingsData* held = active.settings->AcquireSharedData();
    ASSERT_EQ(5, held->GetLightmapCount());
    const LightmapIndexShift shift = active.settings->RemoveSceneLightmaps(1);
    EXPECT_TRUE(shift.moves);
    EXPECT_EQ(2, shift.start);
    EXPECT_EQ(2, shift.count);
    EXPECT_EQ(5, held->GetLightmapCount()) << "the render job's snapshot is not changed";
    EXPECT_EQ(3, active.settings->GetSharedData().GetLightmapCount());
    EXPECT_NE(held, &active.settings->GetSharedData());
    held->Release();

    SetLightmapRendererLookup(nullptr);
    s_Renderers.clear();
    for (Object* object : std::initializer_list<Object*>{holderA, holderB, holderC, loaded, probes})
        DestroyObject(object);
}

// The additive scene's own probes replace the active ones; a single load gives the new manager one range
// over all its slots.
TEST(LightmapSettings, AnAdditiveSceneWithProbesBringsThemAndASingleLoadKeepsOneRange)
{
    ActiveManager active;
    active.settings->SetLightmaps(Slots(4));
    Scene first(3, "first.scene", "", -1);
    AwakeFromLoadQueue empty(kMemTempAlloc);
    GetGlobalCallbacks().afterSceneAwake.Invoke(&first, empty, 0);
    ASSERT_EQ(1u, active.settings->GetSceneLightmapRanges().size());
    EXPECT_EQ(3, active.settings->GetSceneLightmapRanges()[0].scene);
    EXPECT_EQ(4, active.settings->GetSceneLightmapRanges()[0].count);

    LightmapSettings* loaded = CreateObjectOfClass<LightmapSettings>();
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    probes->GetData() = light_probe_cells::MakeData(0);
    loaded->SetLightProbesID(probes->GetInstanceID());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    Scene second(4, "second.scene", "", -1);
    GetGlobalCallbacks().afterSceneAwake.Invoke(&second, queue, 5);
    EXPECT_EQ(probes->GetInstanceID(), active.settings->GetLightProbesID());
    EXPECT_TRUE(active.settings->HasLightProbes());
    EXPECT_TRUE(active.settings->HasLightProbeTetrahedra());
    // The cameras' light lists read the same answers.
    const LightListFlags flags = GetLightListFlags(active.settings);
    EXPECT_TRUE(flags.hasLightProbes);
    EXPECT_TRUE(flags.hasLightProbeTetrahedra);
    EXPECT_EQ(1u, active.settings->GetSceneLightmapRanges().size()) << "a scene without slots adds no range";
    DestroyObject(loaded);
    DestroyObject(probes);
}

namespace
{
class BoundsRenderer : public BaseRenderer
{
public:
    explicit BoundsRenderer(const Vector3f& centre) : BaseRenderer(kRendererDefault), m_Centre(centre)
    {
        SetLightProbeUsage(1);
    }

protected:
    void UpdateTransformInfo() override { m_WorldAABB = AABB(m_Centre, Vector3f(0.01f, 0.01f, 0.01f)); }

private:
    Vector3f m_Centre;
};

int s_ProbeUpdates = 0;
void CountProbeUpdate()
{
    ++s_ProbeUpdates;
}
} // namespace

// The frame's probe context comes from the active lightmap settings' asset (with the GI weight of the
// realtime set and the ambient in use); a renderer's node fill walks it from its last cell and keeps the
// cell it found for the next frame. Without settings or asset the context is empty and the walk finds no
// cell.
TEST(LightmapSettings, RenderNodesFindTheirProbeCellsThroughTheActiveSettings)
{
    UpdateFrameLightProbeContext();
    EXPECT_FALSE(GetFrameLightProbeContext().HasProbes()) << "no settings, no probes";
    ActiveManager active;
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    probes->GetData() = light_probe_cells::MakeData(0);
    for (int32_t i = 0; i < 4; ++i)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = 1.0f + (float)i;
        probes->GetBakedCoefficients().push_back(sh);
    }
    active.settings->GetGISettings().m_IndirectOutputScale = 0.25f;
    UpdateFrameLightProbeContext();
    EXPECT_FALSE(GetFrameLightProbeContext().HasProbes()) << "the settings name no asset yet";
    active.settings->SetLightProbesID(probes->GetInstanceID());
    EXPECT_EQ(probes, GetLightProbes());
    UpdateFrameLightProbeContext();
    const LightProbeContext& context = GetFrameLightProbeContext();
    EXPECT_TRUE(context.HasTetrahedra());
    EXPECT_EQ(0.25f, context.realtimeWeight);

    BoundsRenderer renderer(Vector3f(0.25f, 0.25f, 0.25f));
    renderer.GetWorldAABB();
    RenderNode node;
    node.rendererData = renderer.GetRendererData();
    renderer.FillProbeData(node);
    EXPECT_EQ(0, node.lightProbeWeights.tetIndex);
    EXPECT_NEAR(0.25f, node.lightProbeWeights.weights[0], 1e-6f);
    EXPECT_NEAR(0.25f, node.lightProbeWeights.weights[3], 1e-6f);
    EXPECT_EQ(0, renderer.GetLastLightProbeTetIndex());
    SphericalHarmonicsL2 blended;
    InterpolateLightProbeCoefficients(context, node.lightProbeWeights, blended);
    EXPECT_NEAR(0.25f * (1 + 2 + 3 + 4), blended.sh[0], 1e-5f);

    active.settings->SetLightProbesID(0);
    UpdateFrameLightProbeContext();
    renderer.FillProbeData(node);
    EXPECT_EQ(-1, node.lightProbeWeights.tetIndex);
    EXPECT_EQ(-1, renderer.GetLastLightProbeTetIndex());
    DestroyObject(probes);
}

// Reading, writing or remapping the asset and an accepted realtime set run lightProbesUpdated; a refused
// realtime set does not.
TEST(LightmapSettings, TheProbeAssetTellsWhenItChanges)
{
    GetGlobalCallbacks().lightProbesUpdated.Register(&CountProbeUpdate);
    LightProbes* probes = CreateObjectOfClass<LightProbes>();
    probes->GetData() = light_probe_cells::MakeData(0);
    s_ProbeUpdates = 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*probes, bytes, kNoTransferFlags));
    EXPECT_EQ(1, s_ProbeUpdates);
    ASSERT_TRUE(DeserializeObjectFromBytes(*probes, bytes, kNoTransferFlags));
    EXPECT_EQ(2, s_ProbeUpdates);
    std::vector<SphericalHarmonicsL2> wrong(3), right(4);
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(2, s_ProbeUpdates);
    probes->SetRealtimeCoefficients(&right);
    EXPECT_EQ(3, s_ProbeUpdates);
    EXPECT_EQ(&right, probes->GetRealtimeCoefficients());
    GetGlobalCallbacks().lightProbesUpdated.Unregister(&CountProbeUpdate);
    DestroyObject(probes);
}
