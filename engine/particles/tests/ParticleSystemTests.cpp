#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
dynamic_array<uint8_t> Write(ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    system.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

void Read(ParticleSystem& system, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes);
    StreamedBinaryReader in(0, kMemDefault);
    in.GetCachedReader().BeginReading(&reader, 0, bytes.size());
    system.TransferStreamRead(in);
    EXPECT_EQ(in.GetCachedReader().EndReading(), bytes.size());
}

class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { m_System = CreateObjectOfClass<ParticleSystem>(); }
    void TearDown() override { DestroyObject(m_System); }
    ParticleSystem* m_System = nullptr;
};

// The component's record is the component base, then the settings and all eighteen modules: a write of a
// read is the same bytes, and the read marks the system for the procedural test and the transform.
TEST_F(ParticleSystemTest, TheRecordRoundTripsAndTheReadSetsTheAfterReadFlags)
{
    ParticleSystemModules& m = m_System->GetModules();
    m.settings.lengthInSec = 2.0f;
    m.settings.looping = false;
    m.settings.scalingMode = kParticleScalingHierarchy;
    m.settings.randomSeed = 7;
    m.collisionModule.enabled = true;
    m.emissionModule.m_BurstCount = 2;
    m.emissionModule.time[1] = 2.0f;
    m.emissionModule.cnt[1] = 10;
    m.emissionModule.cntmax[1] = 20;
    const dynamic_array<uint8_t> bytes = Write(*m_System);

    ParticleSystem* copy = CreateObjectOfClass<ParticleSystem>();
    ASSERT_EQ(copy->GetModules().settings.scalingMode, kParticleScalingLocal);
    EXPECT_TRUE(copy->GetRunState().canUseProcedural);
    EXPECT_FALSE(copy->GetRunState().proceduralInvalid);
    Read(*copy, bytes);
    EXPECT_EQ(copy->GetDuration(), 2.0f);
    EXPECT_FALSE(copy->GetLooping());
    EXPECT_EQ(copy->GetModules().settings.randomSeed, 7u);
    EXPECT_EQ(copy->GetModules().emissionModule.cntmax[1], 20);
    EXPECT_FALSE(copy->GetRunState().canUseProcedural); // the collision module is on
    EXPECT_TRUE(copy->GetRunState().proceduralInvalid);
    EXPECT_TRUE(copy->GetRunState().scalingModeChanged);
    const dynamic_array<uint8_t> again = Write(*copy);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()),
              std::vector<uint8_t>(bytes.begin(), bytes.end()));

    // Reading the same scaling mode again does not mark a change.
    copy->GetRunState().scalingModeChanged = false;
    Read(*copy, bytes);
    EXPECT_FALSE(copy->GetRunState().scalingModeChanged);
    DestroyObject(copy);
}

TEST(ParticleSystemProcedural, OnlyClosedFormModulesAllowIt)
{
    const struct
    {
        const char* name;
        void (*change)(ParticleSystemModules&);
        bool expected;
    } cases[] = {
        {"defaults", [](ParticleSystemModules&) {}, true},
        {"world simulation", [](ParticleSystemModules& m) { m.settings.moveWithTransform = false; }, false},
        {"rate over distance",
         [](ParticleSystemModules& m) { m.emissionModule.m_Type = kEmissionRateOverDistance; }, false},
        {"external forces", [](ParticleSystemModules& m) { m.externalForcesModule.enabled = true; }, false},
        {"clamp velocity", [](ParticleSystemModules& m) { m.clampVelocityModule.enabled = true; }, false},
        {"rotation by speed", [](ParticleSystemModules& m) { m.rotationBySpeedModule.enabled = true; },
         false},
        {"trigger", [](ParticleSystemModules& m) { m.triggerModule.enabled = true; }, false},
        {"sub-emitters", [](ParticleSystemModules& m) { m.subModule.enabled = true; }, false},
        {"constant velocity and rotation",
         [](ParticleSystemModules& m)
         {
             m.velocityModule.enabled = true;
             m.rotationModule.enabled = true;
             m.rotationModule.separateAxes = true;
         },
         true},
        {"force randomized each frame",
         [](ParticleSystemModules& m)
         {
             m.forceModule.enabled = true;
             m.forceModule.randomizePerFrame = true;
         },
         false},
        {"constant force", [](ParticleSystemModules& m) { m.forceModule.enabled = true; }, true},
    };
    for (const auto& c : cases)
    {
        ParticleSystemModules m;
        c.change(m);
        EXPECT_EQ(CanUseProceduralSimulation(m), c.expected) << c.name;
    }
}

TEST(ParticleSystemCapacity, TheFirstReservationEstimatesTheLiveCount)
{
    const struct
    {
        const char* name;
        float rate, lifetime;
        int32_t bursts;
        float times[4];
        int32_t counts[4], maxCounts[4];
        int32_t maxParticles;
        size_t expected;
    } cases[] = {
        {"rate x lifetime", 10.0f, 5.0f, 0, {}, {}, {}, 1000, 64},
        {"rounded up to 64", 13.0f, 5.0f, 0, {}, {}, {}, 1000, 128},
        {"bursts within one lifetime add up", 0.0f, 3.0f, 2, {0.0f, 2.0f}, {30, 10}, {30, 20}, 1000, 64},
        {"a later burst out of reach counts alone",
         0.0f,
         1.0f,
         3,
         {0.0f, 2.0f, 2.5f},
         {30, 40, 40},
         {30, 40, 40},
         1000,
         128},
        {"capped by maxNumParticles", 100.0f, 5.0f, 0, {}, {}, {}, 100, 128},
        {"capped at 50000", 1e9f, 5.0f, 0, {}, {}, {}, 1000000, 50048},
        {"no particles", 0.0f, 5.0f, 0, {}, {}, {}, 1000, 0},
    };
    for (const auto& c : cases)
    {
        ParticleSystemModules m;
        m.emissionModule.rate.scalar = c.rate;
        m.emissionModule.rate.Rebuild();
        m.initialModule.startLifetime.scalar = c.lifetime;
        m.initialModule.startLifetime.Rebuild();
        m.emissionModule.m_BurstCount = c.bursts;
        for (int i = 0; i < 4; ++i)
        {
            m.emissionModule.time[i] = c.times[i];
            m.emissionModule.cnt[i] = c.counts[i];
            m.emissionModule.cntmax[i] = c.maxCounts[i];
        }
        m.initialModule.maxNumParticles = c.maxParticles;
        EXPECT_EQ(EstimateParticleCapacity(m), c.expected) << c.name;
    }
}

namespace
{
// Two particles at (-1, 0, 2) and (3, 4, 2), their box the particles themselves (no closed form, points
// without size), the bounds worked out.
void SizelessPointsAtTwoPlaces(ParticleSystem& system)
{
    ParticleStore& store = system.GetStore();
    store.Resize(2);
    const float positions[2][3] = {{-1.0f, 0.0f, 2.0f}, {3.0f, 4.0f, 2.0f}};
    for (size_t i = 0; i < 2; ++i)
    {
        store.positionX[i] = positions[i][0];
        store.positionY[i] = positions[i][1];
        store.positionZ[i] = positions[i][2];
    }
    system.GetRunState().canUseProcedural = false;
    system.GetModules().initialModule.startSize.scalar = 0.0f;
    system.GetModules().initialModule.startSize.Rebuild();
    system.UpdateBounds();
}
} // namespace

// Clear empties the store and stops a stopping system; the world bounds follow the emitter matrix only
// while the particles move with the transform.
TEST_F(ParticleSystemTest, ClearAndWorldBounds)
{
    SizelessPointsAtTwoPlaces(*m_System);
    ParticleSystemRunState& run = m_System->GetRunState();
    run.localToWorld.Get(0, 3) = 10.0f; // a translation by (10, 0, 0)
    float center[3], extents[3];
    m_System->GetWorldBounds(center, extents);
    EXPECT_EQ(center[0], 11.0f);
    EXPECT_EQ(center[1], 2.0f);
    EXPECT_EQ(center[2], 2.0f);
    EXPECT_EQ(extents[0], 2.0f);
    EXPECT_EQ(extents[1], 2.0f);
    EXPECT_EQ(extents[2], 0.0f);
    m_System->GetModules().settings.moveWithTransform = false;
    m_System->GetWorldBounds(center, extents);
    EXPECT_EQ(center[0], 1.0f);

    run.isPlaying = true;
    run.isStopping = true;
    run.stopTime = 4.0;
    m_System->Clear(true);
    EXPECT_EQ(m_System->GetParticleCount(), 0u);
    EXPECT_FALSE(run.isPlaying);
    EXPECT_EQ(run.stopTime, 0.0);
    for (float b : run.bounds)
        EXPECT_EQ(b, 0.0f);
}
} // namespace

namespace
{
TEST(ParticlePrewarmWindow, StartTimeAndFailures)
{
    const struct
    {
        const char* name;
        float x, duration, step, chain, maxLifetime;
        bool looping, prewarm;
        bool ok;
        float start, length, time;
    } cases[] = {
        // A prewarm asks for time 0: the window reaches one chain lifetime back, into the loop before.
        {"prewarm at 0", 0.0f, 5.0f, 0.25f, 2.0f, 2.0f, true, true, true, 3.0f, 2.0f, 3.0f},
        {"prewarm past whole loops", 0.0f, 1.0f, 0.25f, 2.5f, 2.5f, true, true, true, 0.5f, 2.5f, 0.5f},
        {"simulate 3 s", 3.0f, 5.0f, 0.25f, 1.0f, 1.0f, true, true, true, 2.0f, 1.0f, 2.0f},
        {"without prewarm from 0", 1.0f, 5.0f, 0.25f, 2.0f, 2.0f, true, false, true, 0.0f, 1.0f, 0.0f},
        {"the part beyond a step", 1.1f, 5.0f, 0.25f, 0.5f, 0.5f, true, false, true, 0.5f, 0.6f, 0.5f},
        {"non-looping past duration and lifetime", 7.5f, 5.0f, 0.25f, 2.0f, 2.0f, false, false, false, 0, 0, 0},
        {"non-looping up to duration and lifetime", 7.0f, 5.0f, 0.25f, 2.0f, 2.0f, false, false, true, 5.0f, 2.0f,
         0.0f},
    };
    for (const auto& c : cases)
    {
        const ParticlePrewarmWindow w =
            ComputePrewarmWindow(c.x, c.duration, c.step, c.chain, c.maxLifetime, c.looping, c.prewarm);
        EXPECT_EQ(w.ok, c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_NEAR(w.start, c.start, 1e-5f) << c.name;
        EXPECT_NEAR(w.length, c.length, 1e-5f) << c.name;
        EXPECT_NEAR(w.time, c.time, 1e-5f) << c.name;
    }
}

TEST(ParticlePrewarmWindow, AWindowFloatsCannotStepThroughLogsAndFails)
{
    objects_test::LogCapture log;
    const ParticlePrewarmWindow w = ComputePrewarmWindow(0.0f, 100000.0f, 0.02f, 1e9f, 1e9f, true, true);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(log.CountExact("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' "
                             "is likely a too large value."),
              1u);
}

// Sub-emitter chains may come back round (A -> B -> C -> A, B -> B): the walk ends there instead of
// recursing for ever, and a shared sub-emitter counts on every chain through it.
TEST_F(ParticleSystemTest, SubEmitterChainsEndAtASystemAlreadyOnThem)
{
    ParticleSystem* b = CreateObjectOfClass<ParticleSystem>();
    ParticleSystem* c = CreateObjectOfClass<ParticleSystem>();
    ParticleSystem* d = CreateObjectOfClass<ParticleSystem>();
    ParticleSystem* systems[] = {m_System, b, c, d};
    const float lifetimes[] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int i = 0; i < 4; ++i)
    {
        MinMaxCurve& lifetime = systems[i]->GetModules().initialModule.startLifetime;
        lifetime.minMaxState = kMinMaxScalar;
        lifetime.scalar = lifetimes[i];
        lifetime.Rebuild();
    }
    EXPECT_EQ(d->GetSubEmitterChainLifetime(), 4.0f); // no sub-emitters: its own lifetime
    m_System->GetModules().subModule.subEmitterBirth = b;
    b->GetModules().subModule.subEmitterDeath = c;
    b->GetModules().subModule.subEmitterBirth = b;
    c->GetModules().subModule.subEmitterCollision1 = m_System;
    EXPECT_EQ(m_System->GetSubEmitterChainLifetime(), 6.0f);
    EXPECT_EQ(b->GetSubEmitterChainLifetime(), 6.0f);
    EXPECT_EQ(c->GetSubEmitterChainLifetime(), 6.0f);
    // A and C both lead to D: A -> B -> C -> D and A -> D.
    c->GetModules().subModule.subEmitterDeath1 = d;
    m_System->GetModules().subModule.subEmitterDeath = d;
    EXPECT_EQ(m_System->GetSubEmitterChainLifetime(), 10.0f);
    DestroyObject(b);
    DestroyObject(c);
    DestroyObject(d);
}
} // namespace

namespace
{
// The manager's list: a leaving system's slot takes the last one, and a destroyed system leaves it (a
// destroyed system left listed would be updated after it is gone).
TEST(ParticleSystemManagerList, JoinLeaveAndDestroy)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    ASSERT_NE(manager, nullptr);
    const size_t before = manager->systems.size();
    ParticleSystem* systems[3];
    for (ParticleSystem*& s : systems)
    {
        s = CreateObjectOfClass<ParticleSystem>();
        manager->Join(*s);
        manager->Join(*s); // a listed system is not added twice
    }
    ASSERT_EQ(manager->systems.size(), before + 3);
    EXPECT_EQ(systems[2]->managerIndex, int32_t(before + 2));

    DestroyObject(systems[0]);
    ASSERT_EQ(manager->systems.size(), before + 2);
    EXPECT_EQ(systems[2]->managerIndex, int32_t(before));
    EXPECT_EQ(manager->systems[before], systems[2]);
    manager->Leave(*systems[1]);
    EXPECT_EQ(systems[1]->managerIndex, -1);
    manager->Leave(*systems[1]); // not listed: nothing
    EXPECT_EQ(manager->systems.size(), before + 1);
    DestroyObject(systems[1]);
    DestroyObject(systems[2]);
    EXPECT_EQ(manager->systems.size(), before);
}

// The manager's seeds come from its generator, seeded from the wall-clock seconds.
TEST(ParticleSystemManagerList, SeedsFollowTheClockSeededGenerator)
{
    ParticleSystemManager::SetSeedClock([]() -> uint32_t { return 0; });
    ParticleSystemManager manager;
    ParticleSystemManager::SetSeedClock(nullptr);
    const uint32_t expected[] = {0x714AC516u, 0x714AC336u, 0x215638C0u};
    for (uint32_t e : expected)
        EXPECT_EQ(manager.NextRandomSeed(), e);
}
} // namespace

namespace
{
// The store's optional attributes follow the settings; 3D rotation and size go again when nothing asks.
TEST_F(ParticleSystemTest, TheStoreGetsTheAttributesTheSettingsAskFor)
{
    ParticleSystemModules& m = m_System->GetModules();
    ParticleStore& store = m_System->GetStore();
    m_System->ConfigureStore(false);
    EXPECT_FALSE(store.uses3DRotation || store.uses3DSize || store.usesAngularVelocity ||
                 store.usesEmitterVelocity || store.usesAxisOfRotation);

    m.rotationModule.enabled = true;
    m.rotationModule.separateAxes = true;
    m.sizeBySpeedModule.enabled = true;
    m.sizeBySpeedModule.separateAxes = true;
    m.inheritVelocityModule.enabled = true;
    m.inheritVelocityModule.m_Curve.minMaxState = kMinMaxOneCurve;
    m_System->ConfigureStore(true);
    EXPECT_TRUE(store.uses3DRotation && store.uses3DSize && store.usesAngularVelocity &&
                store.usesEmitterVelocity && store.usesAxisOfRotation);
    store.Resize(3);
    EXPECT_EQ(store.sizeZ.size(), 3u);

    m.rotationModule.enabled = false;
    m.sizeBySpeedModule.enabled = false;
    m.inheritVelocityModule.enabled = false;
    m_System->ConfigureStore(false);
    EXPECT_FALSE(store.uses3DRotation);
    EXPECT_FALSE(store.uses3DSize);
    EXPECT_TRUE(store.usesAngularVelocity && store.usesEmitterVelocity && store.usesAxisOfRotation);
    store.Resize(5);
    EXPECT_EQ(store.sizeZ.size(), 0u);
    EXPECT_EQ(store.rotationX.size(), 0u);
    EXPECT_EQ(store.angularVelocityZ.size(), 5u);

    m.initialModule.size3D = true; // the initial module's 3D start size asks for it alone
    m_System->ConfigureStore(false);
    EXPECT_TRUE(store.uses3DSize);
}
} // namespace

namespace
{
// playOnAwake is one setting of a whole hierarchy: from any system, the topmost system (reached through
// parents that have one) and everything below it change; a parent without a system bounds the walk up.
TEST(ParticleSystemPlayOnAwake, ChangesTheWholeHierarchyBelowTheTopmostSystem)
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    static const char* const kPlain[] = {"Transform", nullptr};
    const struct
    {
        const char* name;
        int parent;
        bool system;
        bool changes;
    } nodes[] = {
        {"Top", -1, false, false}, {"Root", 0, true, true}, {"A", 1, true, true},
        {"A1", 2, true, true},     {"B", 1, false, false},  {"B1", 4, true, true},
        {"Other", 0, true, false},
    };
    std::vector<GameObject*> made;
    for (const auto& n : nodes)
    {
        GameObject* go = CreateGameObject(n.name, n.system ? kSystem : kPlain);
        if (n.parent >= 0)
            go->QueryComponent<Transform>()->SetParent(made[size_t(n.parent)]->QueryComponent<Transform>());
        made.push_back(go);
    }
    made[3]->QueryComponent<ParticleSystem>()->SetPlayOnAwake(false);
    for (size_t i = 0; i < made.size(); ++i)
        if (nodes[i].system)
        {
            EXPECT_EQ(made[i]->QueryComponent<ParticleSystem>()->GetPlayOnAwake(), !nodes[i].changes) << nodes[i].name;
        }
    DestroyObject(made[0]);
}
} // namespace

namespace
{
// Moving the emitter hands the renderer the box carried to the new pose at once; the stored emitter matrix
// is left for the next update.
TEST(ParticleSystemTransformChange, TheRendererBoundsFollowTheEmitterBeforeTheNextUpdate)
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* go = CreateGameObject("System", kSystem);
    ParticleSystem* system = go->QueryComponent<ParticleSystem>();
    auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    SizelessPointsAtTwoPlaces(*system);

    const struct
    {
        bool moveWithTransform;
        Vector3f position;
        Vector3f center;
    } cases[] = {
        {true, Vector3f(10, 0, 0), Vector3f(11, 2, 2)},
        {true, Vector3f(0, -5, 1), Vector3f(1, -3, 3)},
        // Particles simulated in the world move with the emitter too until the next update.
        {false, Vector3f(0, 0, 3), Vector3f(1, 2, 5)},
    };
    for (const auto& c : cases)
    {
        system->GetModules().settings.moveWithTransform = c.moveWithTransform;
        go->QueryComponent<Transform>()->SetPosition(c.position);
        const AABB bounds = renderer->GetWorldBounds();
        EXPECT_EQ(bounds.GetCenter(), c.center) << c.position.x << " " << c.position.y << " " << c.position.z;
        EXPECT_EQ(bounds.GetExtent(), Vector3f(2, 2, 0));
        EXPECT_EQ(system->GetRunState().localToWorld.Get(0, 3), 0.0f);
        EXPECT_EQ(system->GetRunState().localToWorld.Get(1, 3), 0.0f);
    }
    DestroyObject(go);
}
} // namespace

namespace
{
// Mesh particles carry their axis of rotation from birth: particles emitted before the renderer first
// draws take the shape's axis, not the default one the renderer's late switch-on would give them.
TEST(ParticleSystemMeshParticles, ParticlesBornBeforeTheFirstDrawCarryTheirAxis)
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    const struct
    {
        uint16_t mode;
        bool axis;
    } cases[] = {{kParticleRenderBillboard, false}, {kParticleRenderMesh, true}};
    for (const auto& c : cases)
    {
        GameObject* go = CreateGameObject("System", kSystem);
        ParticleSystem* system = go->QueryComponent<ParticleSystem>();
        go->QueryComponent<ParticleSystemRenderer>()->SetRenderMode(c.mode);
        system->Emit(4);
        const ParticleStore& store = system->GetStore();
        ASSERT_EQ(store.array_size(), 4u) << c.mode;
        EXPECT_EQ(store.usesAxisOfRotation, c.axis) << c.mode;
        if (c.axis)
        {
            // The shape's axes lie in the xy plane, unit length, across the particles' directions; the
            // renderer's late switch-on would give every particle (0, 1, 0).
            bool anyOther = false;
            for (size_t i = 0; i < 4; ++i)
            {
                const Vector3f a(store.axisOfRotationX[i], store.axisOfRotationY[i], store.axisOfRotationZ[i]);
                EXPECT_NEAR(Magnitude(a), 1.0f, 1e-4f) << i;
                EXPECT_EQ(a.z, 0.0f) << i;
                anyOther = anyOther || a.y != 1.0f;
            }
            EXPECT_TRUE(anyOther);
        }
        DestroyObject(go);
    }
}
} // namespace

namespace
{
// Reset gives the game object its renderer and restores every setting, with a new seed from the manager.
TEST(ParticleSystemReset, AddsTheRendererAndRestoresTheDefaultsWithANewSeed)
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* go = CreateGameObject("System", kSystem);
    auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), 0);

    ParticleSystem* system = go->QueryComponent<ParticleSystem>();
    ParticleSystemModules& m = system->GetModules();
    m.settings.lengthInSec = 9.0f;
    m.collisionModule.enabled = true;
    m.initialModule.maxNumParticles = 3;
    Rand next = GetParticleSystemManagerPtr()->random;
    system->Reset();
    EXPECT_EQ(m.settings.lengthInSec, 5.0f);
    EXPECT_FALSE(m.collisionModule.enabled);
    EXPECT_EQ(m.initialModule.maxNumParticles, 1000);
    EXPECT_EQ(m.settings.randomSeed, next.Get());
    EXPECT_EQ(go->QueryComponent<ParticleSystemRenderer>(), renderer); // not added twice
    DestroyObject(go);
}
} // namespace

namespace
{
// After a load the modules draw from the stored seed again, and an active system may use the closed form.
TEST(ParticleSystemAfterLoad, ReseedsTheModulesAndClearsTheProceduralBar)
{
    static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
    GameObject* go = CreateGameObject("System", kSystem);
    ParticleSystem* system = go->QueryComponent<ParticleSystem>();
    ParticleSystemModules& m = system->GetModules();
    m.settings.randomSeed = 7;
    m.settings.playOnAwake = false; // playing would restart with a new seed
    m.initialModule.random.Get();
    m.emissionModule.random.Get();
    system->GetRunState().proceduralInvalid = true;
    system->AfterLoad(kDidLoadFromDisk);
    Rand fresh(7);
    const uint32_t first = fresh.Get();
    EXPECT_EQ(m.emissionModule.random.Get(), first);
    EXPECT_EQ(m.collisionModule.random.Get(), first);
    EXPECT_FALSE(system->GetRunState().proceduralInvalid);

    system->GetRunState().proceduralInvalid = true;
    go->SetActive(false);
    system->AfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(system->GetRunState().proceduralInvalid); // inactive: stays barred
    DestroyObject(go);
}
} // namespace
