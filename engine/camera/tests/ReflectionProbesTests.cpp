// Reflection probes through the player's start-up: the per-node choice and blend of up to two probes, the
// update requests with their time slicing, and the probe resolution limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderNode.h"
#include "engine/camera/tests/RecordCorpus.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

namespace
{
ReflectionProbeCullingData Probes(std::initializer_list<std::pair<AABB, int32_t>> boxes)
{
    ReflectionProbeCullingData data;
    const float inf = std::numeric_limits<float>::infinity();
    data.defaults.slots[0].boxExtents = data.defaults.slots[1].boxExtents = Vector3f(inf, inf, inf);
    data.defaults.slots[0].textureID = data.defaults.slots[1].textureID = 99;
    int32_t texture = 1;
    for (const auto& [box, importance] : boxes)
    {
        data.cubeBoxes.push_back(box);
        ReflectionProbeCubeEntry entry;
        entry.textureID = texture++;
        entry.importance = importance;
        entry.position = box.GetCenter();
        data.cubes.push_back(entry);
    }
    return data;
}

AABB Box(float x, float y, float z, float e)
{
    return AABB(Vector3f(x, y, z), Vector3f(e, e, e));
}

// Makes the current quality level's realtime probes setting what the test needs, for the test's time.
struct RealtimeProbes
{
    QualitySettings* quality = GetQualitySettingsPtr();
    bool previous = quality->GetCurrent().realtimeReflectionProbes;
    explicit RealtimeProbes(bool on) { Set(on); }
    ~RealtimeProbes() { Set(previous); }
    void Set(bool on)
    {
        quality->GetLevels()[(size_t)quality->GetCurrentIndex()].realtimeReflectionProbes = on;
    }
};

ReflectionProbe* MakeProbe(const char* name)
{
    const char* const names[] = {"Transform", "ReflectionProbe", nullptr};
    GameObject* gameObject = CreateGameObject(name, names);
    EXPECT_NE(nullptr, gameObject);
    ReflectionProbe* probe = gameObject->QueryComponent<ReflectionProbe>();
    probe->m_Mode = 1;
    return probe;
}
} // namespace

// The blend of the probes overlapping a node's bounds (a 2-unit cube at the origin, volume 8), as a table.
TEST(ReflectionProbes, NodesBlendTheProbesTheirBoundsOverlap)
{
    const AABB node = Box(0, 0, 0, 1);
    const struct
    {
        const char* what;
        ReflectionProbeCullingData data;
        uint32_t usage;
        int32_t explicitIndex;
        int32_t slot0, slot1;
        float blend;
    } cases[] = {
        {"no probes: the defaults", Probes({}), 1, -1, 99, 99, 0.0f},
        {"usage 2, half covered: the rest is the default reflection", Probes({{Box(1, 0, 0, 1), 1}}), 2, -1,
         1, 99, 0.5f},
        {"usage 1, one probe", Probes({{Box(1, 0, 0, 1), 1}}), 1, -1, 1, 99, 1.0f},
        {"equal importance, neither inside: d / (d + e)",
         Probes({{Box(1.5f, 0, 0, 1), 1}, {Box(-1, 0, 0, 1), 1}}), 1, -1, 2, 1, 4.0f / 6.0f},
        {"higher importance first though its overlap is smaller",
         Probes({{Box(-1, 0, 0, 1), 1}, {Box(1.5f, 0, 0, 1), 5}}), 1, -1, 2, 1, 2.0f / 8.0f},
        {"equal overlap: the nearer centre first",
         Probes({{Box(1.5f, 0, 0, 1), 1}, {AABB(Vector3f(-2, 0, 0), Vector3f(1.5f, 1, 1)), 1}}), 1, -1, 1, 2,
         0.5f},
        {"usage 3: the best alone", Probes({{Box(1.5f, 0, 0, 1), 1}, {Box(-1, 0, 0, 1), 1}}), 3, -1, 2, 1,
         1.0f},
        {"a disjoint probe is no candidate", Probes({{Box(10, 0, 0, 1), 1}}), 1, -1, 99, 99, 0.0f},
        {"an explicit probe", Probes({{Box(1, 0, 0, 1), 1}, {Box(10, 0, 0, 1), 1}}), 1, 1, 2, 99, 1.0f},
        {"an explicit index past the probes: the defaults", Probes({{Box(1, 0, 0, 1), 1}}), 1, 5, 99, 99,
         0.0f},
    };
    for (const auto& c : cases)
    {
        const ReflectionProbeBlend blend = BlendReflectionProbes(c.data, node, c.explicitIndex, 0, c.usage);
        EXPECT_EQ(c.slot0, blend.slots[0].textureID) << c.what;
        EXPECT_EQ(c.slot1, blend.slots[1].textureID) << c.what;
        EXPECT_NEAR(c.blend, blend.blend, 1e-5f) << c.what;
    }
    // Box projection grows the slot's box around the node; without it the box stays.
    ReflectionProbeCullingData data = Probes({{Box(1, 0, 0, 1), 1}, {Box(-1, 0, 0, 0.5f), 1}});
    data.cubes[0].boxProjection = 1.0f;
    const ReflectionProbeBlend blend = BlendReflectionProbes(data, node, -1, 0, 1);
    EXPECT_NEAR(-1.0f, blend.slots[0].boxCenter.x - blend.slots[0].boxExtents.x, 1e-6f);
    EXPECT_NEAR(1.0f, blend.slots[0].boxExtents.y, 1e-6f);
    EXPECT_NEAR(0.5f, blend.slots[1].boxExtents.x, 1e-6f);
    // Usage 0 hands back the default blend unchanged.
    RenderNode off;
    ReflectionProbeBlend defaults;
    defaults.blend = 0.25f;
    ReflectionProbeBlend out;
    GetNodeReflectionProbes(data, off, defaults, out);
    EXPECT_EQ(0.25f, out.blend);
}

// Update requests: mode 0 takes three frames (faces, convolve, finish), mode 1 eight (a face per frame);
// a pending probe asked again without force answers the same render ID and queues nothing; with realtime
// probes off in the quality level nothing runs and the steps wait; a disabled probe warns and is left
// without a pending update (its steps are dropped), so a later request is served anew.
TEST(ReflectionProbes, UpdatesRunOneStepPerFrameAndDisabledProbesStayIdle)
{
    RealtimeProbes on(true);
    ReflectionProbes& probes = *GetReflectionProbesPtr();
    ReflectionProbe* probe = MakeProbe("Probe");
    ASSERT_TRUE(probes.IsEnabled(*probe));
    const int32_t id = probes.RenderProbe(*probe, 0, 0, false);
    EXPECT_TRUE(probe->m_UpdatePending);
    EXPECT_EQ(3u, probes.GetQueuedStepCount());
    EXPECT_EQ(id, probes.RenderProbe(*probe, 0, 0, false));
    EXPECT_EQ(3u, probes.GetQueuedStepCount()) << "nothing more queued";
    {
        RealtimeProbes off(false);
        EXPECT_FALSE(probes.Update());
        EXPECT_EQ(3u, probes.GetQueuedStepCount());
    }
    EXPECT_FALSE(probes.Update());
    EXPECT_FALSE(probes.Update());
    EXPECT_TRUE(probes.Update()) << "the finish ran in the third frame";
    EXPECT_FALSE(probe->m_UpdatePending);

    probes.RenderProbe(*probe, 1, 0, false);
    EXPECT_EQ(8u, probes.GetQueuedStepCount());
    int32_t frames = 0;
    while (!probes.Update() && frames < 20)
        ++frames;
    EXPECT_EQ(7, frames) << "finished in the eighth frame";

    probes.RenderProbe(*probe, 2, 0, false);
    EXPECT_EQ(1u, probes.GetImmediateStepCount());
    EXPECT_TRUE(probe->m_UpdatePending);
    probes.Update();
    EXPECT_FALSE(probe->m_UpdatePending) << "at once, in the next update";

    probe->SetEnabled(false);
    ASSERT_FALSE(probes.IsEnabled(*probe));
    {
        objects_test::LogCapture log;
        probes.RenderProbe(*probe, 0, 0, false);
        EXPECT_EQ(
            1u, log.CountExact("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    }
    EXPECT_FALSE(probe->m_UpdatePending) << "no step was queued";
    EXPECT_EQ(0u, probes.GetQueuedStepCount());
    probe->SetEnabled(true);
    probes.RenderProbe(*probe, 0, 0, false);
    EXPECT_EQ(3u, probes.GetQueuedStepCount()) << "the enabled probe's request is served, not a stale one";
    DestroyObject(&probe->GetGameObject());
    EXPECT_EQ(0u, probes.GetQueuedStepCount()) << "a probe that goes takes its steps along";
}

// Probe textures are made at 16..2048 per face, with a warning naming the probe outside that range.
TEST(ReflectionProbes, ResolutionsOutsideTheLimitsAreClampedWithAWarning)
{
    ReflectionProbe* probe = MakeProbe("Mirror Probe");
    const struct
    {
        int32_t resolution, expected;
        const char* warning;
    } cases[] = {{8, 16,
                  "The minimum cubemap resolution is 16. The reflection probe 'Mirror Probe' will use this "
                  "resolution instead when baking the cubemap."},
                 {4096, 2048,
                  "The maximum cubemap resolution is 2048. The reflection probe 'Mirror Probe' will use "
                  "this resolution instead when baking the cubemap."},
                 {16, 16, nullptr},
                 {2048, 2048, nullptr},
                 {128, 128, nullptr}};
    for (const auto& c : cases)
    {
        probe->m_Resolution = c.resolution;
        objects_test::LogCapture log;
        EXPECT_EQ(c.expected, ClampProbeResolution(*probe));
        EXPECT_EQ(c.warning != nullptr ? 1u : 0u, log.Entries().size()) << c.resolution;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(1u, log.CountExact(c.warning));
        }
    }
    DestroyObject(&probe->GetGameObject());
}

// A renderer's anchor picks its reflection probe: the anchor's own cube probe by its culling index and
// importance, else the renderer's bounds moved to the anchor; without an anchor, the bounds and no probe.
TEST(ReflectionProbes, AnAnchorNamesItsProbeOrMovesTheBounds)
{
    const AABB world(Vector3f(5, 0, 0), Vector3f(1, 2, 3));
    AABB bounds;
    int32_t index = 0, importance = 0;
    FindAnchorReflectionProbe(nullptr, world, bounds, index, importance);
    EXPECT_EQ(-1, index);
    EXPECT_EQ(Vector3f(5, 0, 0), bounds.GetCenter());

    ReflectionProbe* probe = MakeProbe("Anchor Probe");
    probe->m_Importance = 7;
    GetReflectionProbesPtr()->RebuildCullingData();
    Transform* anchor = probe->GetGameObject().GetTransform();
    anchor->SetPosition(Vector3f(0, 10, 0));
    FindAnchorReflectionProbe(anchor, world, bounds, index, importance);
    EXPECT_EQ(probe->m_CullingIndex, index);
    EXPECT_EQ(7, importance);
    EXPECT_EQ(Vector3f(5, 0, 0), bounds.GetCenter());

    probe->m_Type = 1; // a card is no anchor probe
    FindAnchorReflectionProbe(anchor, world, bounds, index, importance);
    EXPECT_EQ(-1, index);
    EXPECT_EQ(Vector3f(0, 10, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.GetExtent());
    DestroyObject(&probe->GetGameObject());
}

// The probe's stored record reads back as written; the record, byte-swapped and through the type tree, is
// part of the starting corpus of fuzz_lightmap_settings (bit 2 of the first byte; written to
// TORVO_LIGHTMAP_SETTINGS_CORPUS when it names a folder).
TEST(ReflectionProbes, TheRecordReadsBackAndSeedsTheFuzzCorpus)
{
    // Standalone components, so that the record names no game object (the corpus stays the same whatever
    // objects other tests made).
    ReflectionProbe* stored = CreateObjectOfClass<ReflectionProbe>();
    stored->m_Type = 0;
    stored->m_Mode = 2;
    stored->m_TimeSlicingMode = 1;
    stored->m_Resolution = 64;
    stored->m_Importance = 3;
    stored->m_BoxSize = Vector3f(4, 5, 6);
    stored->m_BoxOffset = Vector3f(0, 1, 0);
    stored->m_BackgroundColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    stored->m_Intensity = 0.5f;
    stored->m_BoxProjection = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*stored, bytes, kNoTransferFlags));
    ReflectionProbe* read = CreateObjectOfClass<ReflectionProbe>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferFlags));
    EXPECT_EQ(2, read->m_Mode);
    EXPECT_EQ(1, read->m_TimeSlicingMode);
    EXPECT_EQ(64, read->m_Resolution);
    EXPECT_EQ(3, read->m_Importance);
    EXPECT_EQ(Vector3f(4, 5, 6), read->m_BoxSize);
    EXPECT_EQ(0.75f, read->m_BackgroundColor.b);
    EXPECT_EQ(0.5f, read->m_Intensity);
    EXPECT_TRUE(read->m_BoxProjection);

    KeepRecordCorpus(*stored, bytes, 4, "TORVO_LIGHTMAP_SETTINGS_CORPUS",
                     KeptCorpusFolder(__FILE__, 3, "lightmap_settings"), "probe");
    DestroyObject(read);
    DestroyObject(stored);
}
