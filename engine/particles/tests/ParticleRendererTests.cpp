// The ParticleSystemRenderer component: its settings' clamps and defaults, its stored form and its place in
// the renderer scene, which it takes only beside a ParticleSystem.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

// Drives a bare renderer through its settings, its serialized bytes and its scene membership,
// reading results back through the same public calls the engine uses. The clamp, default and
// corpus tests create the component without a GameObject, since they touch only its settings and
// its record; the scene test builds GameObjects, because membership depends on the neighbouring
// components. Settings are edited in place through the reference GetSettings returns, then
// CheckConsistency, Reset or a serialize call acts on them. The tests share no objects: each
// creates and destroys its own.
TEST(ParticleSystemRendererComponent, ConsistencyClampsSizesAndNormalDirection)
{
    struct Case
    {
        float minSize, maxSize, normal;
        float wantMin, wantMax, wantNormal;
    };
    // Row by row: a negative minimum rises to 0; a maximum below the minimum is lifted to it (0.6
    // over 0.5 gives 0.6 and 0.6) while a normal direction of 1.5 drops to 1; NaN in the minimum
    // or the normal direction becomes 0. A NaN that survived would fail its check, as NaN equals
    // nothing.
    const Case cases[] = {
        {-1.0f, 0.2f, 0.5f, 0.0f, 0.2f, 0.5f},
        {0.6f, 0.5f, 1.5f, 0.6f, 0.6f, 1.0f},
        {NAN, 0.3f, -2.0f, 0.0f, 0.3f, 0.0f},
        {0.1f, 0.1f, NAN, 0.1f, 0.1f, 0.0f},
    };
    ParticleSystemRenderer* renderer = CreateObjectOfClass<ParticleSystemRenderer>();
    for (const Case& c : cases)
    {
        // One renderer serves all rows, so all three inputs are rewritten before each check and
        // nothing carries over from the row before.
        ParticleRendererSettings& s = renderer->GetSettings();
        s.minParticleSize = c.minSize;
        s.maxParticleSize = c.maxSize;
        s.normalDirection = c.normal;
        renderer->CheckConsistency();
        EXPECT_EQ(s.minParticleSize, c.wantMin) << c.minSize;
        EXPECT_EQ(s.maxParticleSize, c.wantMax) << c.maxSize;
        EXPECT_EQ(s.normalDirection, c.wantNormal) << c.normal;
    }
    DestroyObject(renderer);
}

TEST(ParticleSystemRendererComponent, DefaultsAndTheStoredFormRoundTrip)
{
    ParticleSystemRenderer* renderer = CreateObjectOfClass<ParticleSystemRenderer>();
    ParticleRendererSettings& s = renderer->GetSettings();
    // Two fields are moved off their defaults first, so the checks below pass only if Reset really
    // writes them. The reference s stays in use across the call and sees the new values.
    s.lengthScale = 7.0f;
    s.normalDirection = 0.25f;
    renderer->Reset();
    EXPECT_EQ(s.lengthScale, 2.0f);
    EXPECT_EQ(s.normalDirection, 1.0f);
    EXPECT_EQ(s.maxParticleSize, 0.5f);
    EXPECT_EQ(s.renderMode, kParticleRenderBillboard);
    EXPECT_EQ(renderer->GetCastShadows(), 0u);
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 0u);

    // The values lie inside the clamped ranges (0.05 is below 0.4, and 0.75 is between 0 and 1),
    // so a consistency pass would leave them alone and exact comparison is fair.
    s.renderMode = kParticleRenderStretch;
    s.sortMode = 2;
    s.minParticleSize = 0.05f;
    s.maxParticleSize = 0.4f;
    s.cameraVelocityScale = 0.5f;
    s.velocityScale = 0.25f;
    s.lengthScale = 3.0f;
    s.sortingFudge = -4.0f;
    s.normalDirection = 0.75f;
    s.renderAlignment = kParticleAlignLocal;
    s.pivot = Vector3f(0.1f, -0.2f, 0.3f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*renderer, bytes, kNoTransferInstructionFlags));
    ParticleSystemRenderer* again = CreateObjectOfClass<ParticleSystemRenderer>();
    // Reads into a second object, so a field the transfer skipped would keep that object's own
    // value instead of matching by accident.
    ASSERT_TRUE(DeserializeObjectFromBytes(*again, bytes, kNoTransferInstructionFlags));
    const ParticleRendererSettings& r = again->GetSettings();
    EXPECT_EQ(r.renderMode, kParticleRenderStretch);
    EXPECT_EQ(r.sortMode, 2);
    EXPECT_EQ(r.minParticleSize, 0.05f);
    EXPECT_EQ(r.maxParticleSize, 0.4f);
    EXPECT_EQ(r.cameraVelocityScale, 0.5f);
    EXPECT_EQ(r.velocityScale, 0.25f);
    EXPECT_EQ(r.lengthScale, 3.0f);
    EXPECT_EQ(r.sortingFudge, -4.0f);
    EXPECT_EQ(r.normalDirection, 0.75f);
    EXPECT_EQ(r.renderAlignment, kParticleAlignLocal);
    EXPECT_EQ(r.pivot, Vector3f(0.1f, -0.2f, 0.3f));

    // The type tree names every field in its stored order, and the safe reader reads by it.
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        renderer->TransferTypeTree(writer);
    }
    const std::string dump = DumpTypeTree(tree.Root());
    size_t at = 0;
    for (const char* field : {"m_RenderMode", "m_SortMode", "m_MinParticleSize", "m_MaxParticleSize",
                              "m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale", "m_SortingFudge",
                              "m_NormalDirection", "m_RenderAlignment", "m_Pivot", "m_Mesh", "m_Mesh1", "m_Mesh2",
                              "m_Mesh3"})
    {
        // Each search starts at the previous hit, which makes this a check of order as well as
        // presence: were m_Pivot stored before m_NormalDirection, the search for it would begin
        // past it and return npos.
        const size_t found = dump.find(field, at);
        ASSERT_NE(found, std::string::npos) << field;
        at = found;
    }
    ParticleSystemRenderer* safe = CreateObjectOfClass<ParticleSystemRenderer>();
    {
        // The cache is declared before the reader that points to it, so it is destroyed after it.
        MemoryCacheReader cache(bytes);
        // The tree was built from the object that produced the bytes, so it describes exactly this
        // record; the range runs from 0 to the full byte count.
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
        safe->TransferSafeRead(reader);
        reader.EndReading();
    }
    EXPECT_EQ(safe->GetSettings().pivot, Vector3f(0.1f, -0.2f, 0.3f));
    EXPECT_EQ(safe->GetSettings().sortingFudge, -4.0f);
    DestroyObject(safe);
    DestroyObject(again);
    DestroyObject(renderer);
}

// Renderable only beside a ParticleSystem; the system's bounds become the renderer's world bounds.
TEST(ParticleSystemRendererComponent, InTheSceneOnlyBesideAParticleSystem)
{
    // The name lists end with nullptr, which marks their end in place of a count.
    const char* const alone[] = {"Transform", "ParticleSystemRenderer", nullptr};
    GameObject* lone = CreateGameObject("Lone", alone);
    // The renderer is listed ahead of the ParticleSystem here, so it must enter the scene even
    // when its partner comes later in the list.
    const char* const paired[] = {"Transform", "ParticleSystemRenderer", "ParticleSystem", nullptr};
    GameObject* pair = CreateGameObject("Pair", paired);
    // Scene changes are queued, so membership is read only after this flush.
    Renderer::FlushPendingSceneUpdates(true);
    EXPECT_FALSE(lone->QueryComponent<ParticleSystemRenderer>()->IsInScene());
    ParticleSystemRenderer* renderer = pair->QueryComponent<ParticleSystemRenderer>();
    EXPECT_TRUE(renderer->IsInScene());
    const float center[3] = {1, 2, 3}, extents[3] = {4, 5, 6};
    // The bounds are set by hand, with no simulation step, and read back as the same centre and
    // extents.
    renderer->SetWorldBounds(center, extents);
    EXPECT_EQ(renderer->GetWorldBounds().GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(renderer->GetWorldBounds().GetExtent(), Vector3f(4, 5, 6));
    DestroyObject(pair);
    DestroyObject(lone);
}

// The fuzz corpus of the renderer's record (fuzz_particle_renderers): a stretched and a sorted renderer,
// streamed and by type tree, each file the reader mode byte then the record. Written only when
// TORVO_PARTICLE_RENDERER_CORPUS names a folder.
TEST(ParticleSystemRendererComponent, CorpusEntriesReadBack)
{
    ParticleSystemRenderer* stretched = CreateObjectOfClass<ParticleSystemRenderer>();
    // Reset gives both renderers the same baseline, so the two records differ only in the fields
    // set here.
    stretched->Reset();
    stretched->GetSettings().renderMode = kParticleRenderStretch;
    stretched->GetSettings().velocityScale = 0.5f;
    ParticleSystemRenderer* sorted = CreateObjectOfClass<ParticleSystemRenderer>();
    sorted->Reset();
    sorted->GetSettings().sortMode = 1;
    sorted->GetSettings().renderAlignment = kParticleAlignLocal;
    sorted->GetSettings().pivot = Vector3f(0.5f, 0.0f, 1.0f);
    // Null when the variable is unset; the round trip below runs either way.
    const char* folder = std::getenv("TORVO_PARTICLE_RENDERER_CORPUS");
    for (const auto& [name, renderer] : {std::pair<const char*, ParticleSystemRenderer*>{"stretched", stretched},
                                         std::pair<const char*, ParticleSystemRenderer*>{"sorted", sorted}})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*renderer, bytes, kNoTransferInstructionFlags));
        ParticleSystemRenderer* read = CreateObjectOfClass<ParticleSystemRenderer>();
        ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferInstructionFlags));
        // The render mode distinguishes the stretched record and the pivot the sorted one.
        EXPECT_EQ(read->GetSettings().renderMode, renderer->GetSettings().renderMode) << name;
        EXPECT_EQ(read->GetSettings().pivot, renderer->GetSettings().pivot) << name;
        DestroyObject(read);
        // Reached only once the record has been read back, so bytes the reader rejects end the
        // test before they are written as an entry.
        particle_tests::WriteCorpusEntries(folder, name, bytes);
    }
    DestroyObject(sorted);
    DestroyObject(stretched);
}
