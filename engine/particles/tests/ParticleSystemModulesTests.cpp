/*
 * Sends the particle modules through the stream writer and reader, the type-tree reader and the
 * reference remapper, and checks what each leaves behind. All of them drive the same templated
 * Transfer methods, so one list of fields decides the stored order, the version and the order in
 * which references are visited. Writing also clamps the record being written, while remapping
 * changes nothing but references. Small wrapper structs play the enclosing system, in the current
 * version or in version 1. The remaining tests cover the starting state, reseeding and the corpus
 * records.
 */
#include "engine/particles/ParticleSystemModules.h"
#include "engine/particles/ParticleSystemRecord.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/PPtrRemapper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace particle_tests;

// The modules inside a record of the system's type and version.
template <int32_t kVersion> struct SystemRecord
{
    ParticleSystemModules modules;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(kVersion);
        modules.Transfer(transfer);
    }
};

// Three modules start on: initial, emission and shape. The nine in the list start off, so a
// default system emits from its shape without any over-lifetime effect, collision or trigger.
TEST(ParticleSystemModulesTests, OnlyTheEmissionAndInitialModulesStartEnabled)
{
    ParticleSystemModules m;
    EXPECT_TRUE(m.initialModule.enabled);
    EXPECT_TRUE(m.emissionModule.enabled);
    EXPECT_TRUE(m.shapeModule.enabled);
    for (const ParticleSystemModule* module : std::initializer_list<const ParticleSystemModule*>{
             &m.sizeModule, &m.rotationModule, &m.colorModule, &m.uvModule, &m.velocityModule, &m.forceModule,
             &m.collisionModule, &m.triggerModule, &m.subModule})
        EXPECT_FALSE(module->enabled);
}

TEST(ParticleSystemModulesTests, WriteThenReadIsByteIdenticalAndClamps)
{
    SystemRecord<kParticleSystemVersion> record;
    record.modules.settings.looping = false;
    // Burst count 9, shape type 20 and bounce 5 lie outside their limits and should end as 4, the
    // skinned mesh shape and 2. The tile count of 4 is within its limits and must come through
    // unchanged.
    record.modules.emissionModule.m_BurstCount = 9;
    record.modules.shapeModule.type = 20;
    record.modules.uvModule.tilesX = 4;
    record.modules.collisionModule.m_Bounce.scalar = 5.0f;
    // Writing runs the clamps too, after the values went out; the next write holds clamped values.
    WriteStream(record);
    EXPECT_EQ(record.modules.emissionModule.m_BurstCount, 4);
    // This second write is the reference for the byte comparison. The first one still held the raw
    // 9, so comparing against it would set unclamped bytes against clamped ones.
    const dynamic_array<uint8_t> bytes = WriteStream(record);
    SystemRecord<kParticleSystemVersion> read;
    ReadStream(read, bytes);
    EXPECT_FALSE(read.modules.settings.looping);
    EXPECT_EQ(read.modules.shapeModule.type, kShapeFromSkinnedMeshRenderer);
    EXPECT_EQ(read.modules.uvModule.tilesX, 4);
    EXPECT_EQ(read.modules.collisionModule.m_Bounce.scalar, 2.0f);
    // Everything in the copy is within its limits by now, so clamping has nothing left to change
    // and the bytes must match exactly. A field that is written but not read back would show up
    // here if its value differs from the default.
    const dynamic_array<uint8_t> again = WriteStream(read);
    EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()));

    // The type-tree reader over the current form reads the same values.
    SystemRecord<kParticleSystemVersion> safe;
    // The type-tree reader finds fields by name and type instead of by position, so it takes a
    // separate path through the same Transfer methods and needs its own check.
    SafeRead(record, safe);
    EXPECT_EQ(safe.modules.shapeModule.type, kShapeFromSkinnedMeshRenderer);
    EXPECT_EQ(safe.modules.emissionModule.m_BurstCount, 4);
}

// Version-1 data: the initial module of version 1 carries the legacy value.
struct OldInitial : InitialModule
{
    template <class T> void Transfer(T& transfer)
    {
        InitialModule::Transfer(transfer);
        // The version is set after the base call, so 1 is the last version given for this type,
        // whatever the base call set. The legacy field follows the fields of the base.
        transfer.SetVersion(1);
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};
// Holds just a few fields of a version-1 system under the type name the current record uses. The
// type-tree reader can cope with the fields that are absent; a plain stream read, which goes by
// position, could not.
struct OldSystem
{
    ParticleSystemSettings settings;
    float startDelay = 0.0f;
    OldInitial initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(settings.lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(initial, "InitialModule");
    }
};

// The old single float turns into a module with a curve. A positive value switches the module on
// and becomes its scalar, so 0.4 gives an enabled module with 0.4. Zero and negative values leave
// it off with scalar 0, so the -1 is not carried over.
TEST(ParticleSystemModulesTests, VersionOneInheritVelocityBecomesItsModule)
{
    struct Case
    {
        float legacy;
        bool wantEnabled;
        float wantScalar;
    };
    for (const Case& c : {Case{0.4f, true, 0.4f}, Case{0.0f, false, 0.0f}, Case{-1.0f, false, 0.0f}})
    {
        OldSystem old;
        old.initial.inheritVelocity = c.legacy;
        SystemRecord<kParticleSystemVersion> read;
        SafeRead(old, read);
        EXPECT_EQ(read.modules.inheritVelocityModule.enabled, c.wantEnabled) << c.legacy;
        EXPECT_EQ(read.modules.inheritVelocityModule.m_Curve.scalar, c.wantScalar) << c.legacy;
        // Version-1 data has no scaling mode in it, so the reader has to supply this one, whatever
        // the legacy velocity was.
        EXPECT_EQ(read.modules.settings.scalingMode, kParticleScalingShapeOnly) << c.legacy;
    }
}

TEST(ParticleSystemModulesTests, RestartsReseedFromTheSystemSeedButNotTheForceModule)
{
    ParticleSystemModules m;
    m.settings.randomSeed = 7;
    // One draw moves the force generator away from its starting state, so a reset that reseeded it
    // would be noticed below.
    m.forceModule.random.Get();
    uint32_t forceBefore[4];
    m.forceModule.random.GetState(forceBefore);
    m.ResetSeeds();
    // The four generators receive the system seed itself, with nothing added per module, so each
    // of them must begin with the same draw as a plain Rand(7).
    const uint32_t expected = Rand(7).Get();
    EXPECT_EQ(m.initialModule.random.Get(), expected);
    EXPECT_EQ(m.emissionModule.random.Get(), expected);
    EXPECT_EQ(m.shapeModule.random.Get(), expected);
    EXPECT_EQ(m.collisionModule.random.Get(), expected);
    uint32_t forceAfter[4];
    m.forceModule.random.GetState(forceAfter);
    EXPECT_TRUE(std::equal(forceBefore, forceBefore + 4, forceAfter));
}

// Writer output of a few systems as the fuzz target's starting corpus: each entry is a reader byte (0
// streamed, 2 by type tree) and the record. Written only when TORVO_PARTICLE_SYSTEM_CORPUS names a folder.
TEST(ParticleSystemModulesTests, CorpusEntriesReadBack)
{
    ParticleSystemRecord plain;
    ParticleSystemRecord bursts;
    bursts.modules.settings.lengthInSec = 2.0f;
    // A count of 2 puts entries 0 and 1 in use. Entry 0 keeps its defaults, while entry 1 has a
    // real range from 10 to 20 and a time equal to the system length, right at the end of the
    // cycle.
    bursts.modules.emissionModule.m_BurstCount = 2;
    bursts.modules.emissionModule.cnt[1] = 10;
    bursts.modules.emissionModule.cntmax[1] = 20;
    bursts.modules.emissionModule.time[1] = 2.0f;
    ParticleSystemRecord fountain;
    fountain.modules.initialModule.gravityModifier = 1.0f;
    fountain.modules.initialModule.size3D = true;
    fountain.modules.shapeModule.type = kShapeHemisphereVolume;
    fountain.modules.sizeModule.enabled = true;
    // Short-lived particles bouncing off planes and dying, with the sub module and triggers on (the fuzz
    // target gives it a death and a collision child, and the planes).
    ParticleSystemRecord fireworks;
    fireworks.modules.emissionModule.m_BurstCount = 1;
    fireworks.modules.emissionModule.cnt[0] = 5;
    fireworks.modules.emissionModule.cntmax[0] = 5;
    // Equal minimum and maximum give each particle the same lifetime of 0.3 seconds, just as the
    // equal burst counts above always give five particles.
    SetMinMaxConstants(fireworks.modules.initialModule.startLifetime, 0.3f, 0.3f);
    CollisionModule& collision = fireworks.modules.collisionModule;
    collision.enabled = true;
    collision.collisionMessages = true;
    collision.m_Bounce.scalar = 0.5f;
    collision.m_EnergyLossOnCollision.scalar = 0.2f;
    fireworks.modules.subModule.enabled = true;
    fireworks.modules.triggerModule.enabled = true;
    fireworks.modules.triggerModule.enter = kTriggerCallback;
    fireworks.modules.triggerModule.exit = kTriggerKill;
    const std::pair<const char*, ParticleSystemRecord*> entries[] = {
        {"default", &plain}, {"bursts", &bursts}, {"fountain", &fountain}, {"fireworks", &fireworks}};
    // getenv returns null when the variable is not set. The round trip below runs either way, so
    // the records are checked even when no corpus is wanted.
    const char* folder = std::getenv("TORVO_PARTICLE_SYSTEM_CORPUS");
    for (const auto& [name, record] : entries)
    {
        // There is no settling write first, unlike in the clamping test: these records hold values
        // within their limits from the start, so their very first bytes must survive a read and a
        // second write.
        const dynamic_array<uint8_t> bytes = WriteStream(*record);
        ParticleSystemRecord read;
        ReadStream(read, bytes);
        const dynamic_array<uint8_t> again = WriteStream(read);
        EXPECT_TRUE(again.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), again.begin()))
            << name;
        particle_tests::WriteCorpusEntries(folder, name, bytes);
    }
}

// Records the references the remapper visits and moves each by 1000.
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID + 1000;
    }
};

// The order matters as much as the set of references, since it follows the order in which Transfer
// names the fields. Moving a reference field, or leaving one out of Transfer, changes the recorded
// list.
TEST(ParticleSystemModulesTests, TheRemapperVisitsEveryReferenceInStoredOrder)
{
    ParticleSystemRecord record;
    ParticleSystemModules& m = record.modules;
    m.shapeModule.m_Mesh.SetInstanceID(1);
    m.shapeModule.m_MeshRenderer.SetInstanceID(2);
    m.shapeModule.m_SkinnedMeshRenderer.SetInstanceID(3);
    for (int i = 0; i < 6; ++i)
    {
        // Planes and trigger shapes are set in turn here but are expected as two runs, 10 to 15
        // and then 20 to 25: the visits follow the stored order, not the order of assignment.
        m.collisionModule.planes[i].SetInstanceID(10 + i);
        m.triggerModule.collisionShapes[i].SetInstanceID(20 + i);
    }
    // Only the first and last of the six sub-emitter references are set. The four between them
    // stay null and are still visited, which accounts for the four zeros between 30 and 35.
    m.subModule.subEmitterBirth.SetInstanceID(30);
    m.subModule.subEmitterDeath1.SetInstanceID(35);
    // The remapper changes nothing but references.
    m.emissionModule.m_BurstCount = 9;
    RecordingFunctor functor;
    PPtrRemapper remapper(0, true, &functor);
    record.Transfer(remapper);
    const std::vector<int32_t> expected = {1,  2,  3,  10, 11, 12, 13, 14, 15, 20, 21,
                                           22, 23, 24, 25, 30, 0,  0,  0,  0,  35};
    EXPECT_EQ(functor.seen, expected);
    EXPECT_EQ(m.shapeModule.m_Mesh.GetInstanceID(), 1001);
    EXPECT_EQ(m.subModule.subEmitterDeath1.GetInstanceID(), 1035);
    // Writing this record would have cut the 9 down to 4. It stays 9 because a remapping pass must
    // not run the clamps.
    EXPECT_EQ(m.emissionModule.m_BurstCount, 9);
}
} // namespace
