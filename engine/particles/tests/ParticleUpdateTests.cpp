// The particle frame: playing, stopping, emitting and fast-forwarding systems through the manager's two
// hooks, the simulation step and spawning, and the state hash across job worker counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/RenderManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Hash.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/WindZone.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleCollisionEvents.h"
#include "engine/particles/ParticleStateHash.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/rendering/ParticleSystemRenderer.h"
#include "engine/particles/tests/ParticleMessageLog.h"
#include "engine/physics/IRaycast.h"
#include "engine/interfaces/ModuleInterfaces.h"

namespace particle_update_tests
{
using objects_test::LogCapture;
}
namespace particle_update_tests
{
float g_dt = 0.1f;
double g_gameTime = 0.0;

ParticleFrameTime TestFrame()
{
    ParticleFrameTime frame;
    frame.gameTime = g_gameTime;
    frame.deltaTime = g_dt;
    frame.fixedDeltaTime = 0.02f;
    return frame;
}

void Frame()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

bool Listed(const ParticleSystem& system)
{
    const auto& systems = GetParticleSystemManagerPtr()->systems;
    return std::find(systems.begin(), systems.end(), &system) != systems.end();
}

// Sub-emitter children: idle, emitting nothing by themselves, bursts (lo, hi) for collision and death
// entries, long-lived particles that stay where they are born unless startSpeed says otherwise.
void MakeIntoChild(ParticleSystem& child, int32_t lo, int32_t hi)
{
    ParticleSystemModules& m = child.GetModules();
    SetMinMaxConstants(m.emissionModule.rate, 0.0f, 0.0f);
    m.emissionModule.m_BurstCount = lo > 0 || hi > 0 ? 1 : 0;
    m.emissionModule.time[0] = 0.0f, m.emissionModule.cnt[0] = lo, m.emissionModule.cntmax[0] = hi;
    SetMinMaxConstants(m.initialModule.startLifetime, 100.0f, 100.0f);
    SetMinMaxConstants(m.initialModule.startSpeed, 0.0f, 0.0f);
    m.initialModule.maxNumParticles = 5000;
}

// Sets particle i of a store already sized to hold it: at x moving at v (no animated velocity), of the size,
// at agePercent age of a 1 s life.
void SetParticle(ParticleStore& store, size_t i, const Vector3f& x, const Vector3f& v, float size, float age)
{
    store.positionX[i] = x.x, store.positionY[i] = x.y, store.positionZ[i] = x.z;
    store.velocityX[i] = v.x, store.velocityY[i] = v.y, store.velocityZ[i] = v.z;
    store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
    store.sizeX[i] = size, store.agePercent[i] = age, store.invStartLifetime[i] = 1.0f;
}

class ParticleUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dt = 0.1f;
        g_gameTime = 0.0;
        ParticleSystemManager::SetFrameTimeSource(&TestFrame);
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        ParticleSystemManager::SetFrameTimeSource(nullptr);
    }

    // An idle system with a fixed seed whose particles start at the emitter, moving along z at the start
    // speed: rate 10 per second, lifetime 5, duration 5, looping.
    ParticleSystem& Make(const char* name = "System")
    {
        static const char* const kSystem[] = {"Transform", "ParticleSystem", nullptr};
        GameObject* go = CreateGameObject(name, kSystem);
        m_Objects.push_back(go);
        ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
        // A system made while the world plays plays on awake: stopped without particles it is idle again.
        system.Stop();
        ParticleSystem::EndUpdateAll();
        ParticleSystemModules& m = system.GetModules();
        m.settings.autoRandomSeed = false;
        m.settings.randomSeed = 7;
        m.shapeModule.enabled = false;
        return system;
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(ParticleUpdate, ANonLoopingSystemStopsAtItsDurationAndRetiresOnceItsParticlesAreGone)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.lengthInSec = 1.0f;
    m.settings.looping = false;
    SetMinMaxConstants(m.initialModule.startLifetime, 0.5f, 0.5f);
    system.Play();
    EXPECT_TRUE(Listed(system));
    for (int frame = 1; frame <= 10; ++frame)
    {
        Frame();
        ASSERT_TRUE(system.IsPlaying()) << frame;
        EXPECT_NEAR(system.GetTime(), 0.1f * float(frame), 1e-4f) << frame;
        if (frame >= 5) // rate × lifetime
        {
            EXPECT_NEAR(double(system.GetParticleCount()), 5.0, 1.0) << frame;
        }
    }
    // Ten frames of 0.1 s add up to a hair under 1 s in float: the stop comes with the tenth or eleventh.
    if (!system.GetRunState().isStopping)
        Frame();
    EXPECT_TRUE(system.GetRunState().isStopping);
    EXPECT_EQ(system.GetTime(), 1.0f);
    int frames = 0;
    while (system.IsPlaying() && frames < 20)
    {
        EXPECT_GT(system.GetParticleCount(), 0u);
        Frame();
        ++frames;
    }
    EXPECT_LE(frames, 6); // the last particle born at 1 s lives 0.5 s
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(Listed(system));
    EXPECT_EQ(system.managerIndex, -1);
}

// Steps of at most 0.03 s of speed-scaled time: a particle at rest falling under gravity ends where that
// many equal steps of semi-implicit integration put it. With speed 0 nothing moves and the bounds stay.
TEST_F(ParticleUpdate, AFrameRunsEqualStepsOfAtMostThreeHundredthsOfASecond)
{
    const struct
    {
        float speed, dt;
        int steps;
    } cases[] = {{1.0f, 0.1f, 4}, {1.0f, 0.03f, 1}, {2.0f, 0.1f, 7}, {0.5f, 0.05f, 1}, {0.0f, 0.1f, 0}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = Make();
        ParticleSystemModules& m = system.GetModules();
        SetMinMaxConstants(m.initialModule.startSpeed, 0.0f, 0.0f);
        SetMinMaxConstants(m.initialModule.startLifetime, 100.0f, 100.0f);
        m.initialModule.gravityModifier = 1.0f;
        m.emissionModule.enabled = false;
        m.settings.speed = c.speed;
        system.GetRunState().canUseProcedural = false; // the bounds of the particle itself
        InitialModule::ResetGravityWarningForTests();
        LogCapture log;
        system.Emit(1);
        std::fill(system.GetRunState().bounds, system.GetRunState().bounds + 6, 42.0f);
        g_dt = c.dt;
        Frame();
        ASSERT_EQ(system.GetParticleCount(), 1u);
        const float gy = system.GetRunState().gravity.y;
        EXPECT_NE(gy, 0.0f);
        const float h = c.steps > 0 ? c.speed * c.dt / float(c.steps) : 0.0f;
        const float expected = gy * h * h * float(c.steps * (c.steps + 1) / 2);
        EXPECT_NEAR(system.GetStore().positionY[0], expected, 1e-6f) << c.speed << " " << c.dt;
        EXPECT_NEAR(system.GetTime(), c.speed * c.dt, 1e-6f);
        EXPECT_EQ(system.GetRunState().bounds[1] == 42.0f, c.steps == 0) << c.speed << " " << c.dt;
    }
}

// A backlog beyond what float precision can step through (an enormous speed) is dropped instead of being
// stepped for ever.
TEST_F(ParticleUpdate, ABacklogFloatPrecisionCannotStepIsDropped)
{
    ParticleSystem& system = Make();
    system.GetModules().settings.speed = 1e30f;
    system.Play();
    Frame();
    EXPECT_EQ(system.GetRunState().accumulatedTime, 0.0f);
    EXPECT_TRUE(system.IsPlaying());
}

TEST_F(ParticleUpdate, AStartDelayHoldsEmissionWhileTheTimeStaysAtZero)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.settings.startDelay, 2.0f, 2.0f);
    g_dt = 0.5f;
    system.Play();
    for (int frame = 1; frame <= 4; ++frame)
    {
        Frame();
        EXPECT_EQ(system.GetParticleCount(), 0u) << frame;
        EXPECT_EQ(system.GetTime(), 0.0f) << frame;
    }
    Frame();
    EXPECT_NEAR(system.GetTime() + system.GetRunState().accumulatedTime, 0.5f, 1e-5f);
    EXPECT_NEAR(double(system.GetParticleCount()), 5.0, 1.0); // 0.5 s at 10 per second
}

// A batch starts on a multiple of 4; particles whose lifetime is shorter than their share of the step
// die within the spawn, and the survivors close the gap after the old particles.
TEST_F(ParticleUpdate, ABatchSpreadOverTheStepKeepsOnlyParticlesThatOutliveTheirShare)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startLifetime, 100.0f, 100.0f);
    system.Emit(3);
    ParticleStore& store = system.GetStore();
    ASSERT_EQ(store.array_size(), 3u);
    const std::vector<uint32_t> oldSeeds(store.randomSeed.begin(), store.randomSeed.begin() + 3);

    SetMinMaxConstants(m.initialModule.startLifetime, 0.3f, 0.3f);
    system.GetRunState().emissionAccumulator = EmissionAccumulator{0.25f, 0.0f};
    // Born 0, 0.25, 0.5 and 0.75 s before the step's end: the last two outlive 0.3 s.
    system.SpawnParticles(4, 4, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(store.array_size(), 5u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(store.randomSeed[i], oldSeeds[i]) << i;
    std::vector<float> ages(store.agePercent.begin() + 3, store.agePercent.begin() + 5);
    std::sort(ages.begin(), ages.end());
    EXPECT_FLOAT_EQ(ages[0], 0.0f);
    EXPECT_NEAR(ages[1], 25.0f / 0.3f, 1e-3f);
}

// With the cap reached, or lowered below the live count, a spawn adds nothing and replaces nothing.
TEST_F(ParticleUpdate, ACapAtOrBelowTheLiveCountSpawnsNothing)
{
    for (int32_t cap : {10, 5, 0})
    {
        ParticleSystem& system = Make();
        ParticleSystemModules& m = system.GetModules();
        system.Emit(10);
        ParticleStore& store = system.GetStore();
        ASSERT_EQ(store.array_size(), 10u);
        const std::vector<uint32_t> seeds(store.randomSeed.begin(), store.randomSeed.begin() + 10);
        m.initialModule.maxNumParticles = cap;
        system.Emit(3);
        system.SpawnParticles(3, 3, 0.0f, 0.1f, 0.0f);
        ASSERT_EQ(store.array_size(), 10u) << cap;
        EXPECT_TRUE(std::equal(seeds.begin(), seeds.end(), store.randomSeed.begin())) << cap;
    }
}

TEST_F(ParticleUpdate, SimulateFastForwardsAndLeavesTheSystemPausedUntilPlay)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.lengthInSec = 1.0f;
    m.settings.looping = false;
    SetMinMaxConstants(m.initialModule.startLifetime, 1.0f, 1.0f);

    // Past duration + lifetime: empty and stopped, without a message.
    LogCapture log;
    system.Simulate(3.0f, true, true);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(Listed(system));
    EXPECT_TRUE(log.Entries().empty());

    system.Simulate(0.5f, true, true);
    // Fixed steps of 0.02 s: what is left below a step waits in the accumulated time.
    const ParticleSystemRunState& rs = system.GetRunState();
    EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, 0.5f, 1e-4f);
    EXPECT_NEAR(double(system.GetParticleCount()), 5.0, 1.0);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(Listed(system));
    // Play continues from the simulated state.
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, 0.5f, 1e-4f);
    EXPECT_TRUE(Listed(system));
    Frame();
    EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, 0.6f, 1e-4f);
}

// A looping system asked for 3.25 s from the start ends a quarter into its fourth loop with the particles
// of the last half second (rate 10, lifetime 0.5).
TEST_F(ParticleUpdate, SimulatingALoopingSystemRunsItsLoopsAndKeepsTheRest)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.lengthInSec = 1.0f;
    SetMinMaxConstants(m.initialModule.startLifetime, 0.5f, 0.5f);
    system.Simulate(3.25f, true, true);
    const ParticleSystemRunState& rs = system.GetRunState();
    EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, 0.25f, 1e-3f);
    EXPECT_EQ(rs.loopCount, 3);
    EXPECT_NEAR(double(system.GetParticleCount()), 5.0, 1.0);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(Listed(system));
}

// A start delay is paid once by Simulate: the delay left after it is not evaluated again.
TEST_F(ParticleUpdate, SimulateTakesTheStartDelayOnce)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.looping = false;
    SetMinMaxConstants(m.settings.startDelay, 1.0f, 1.0f);
    system.Simulate(1.5f, true, true);
    EXPECT_NEAR(system.GetTime() + system.GetRunState().accumulatedTime, 0.5f, 1e-4f);
    EXPECT_NEAR(double(system.GetParticleCount()), 5.0, 1.0);
}

TEST_F(ParticleUpdate, APrewarmedLoopStartsAtTimeZeroWithOneLoopOfParticles)
{
    for (bool looping : {true, false})
    {
        ParticleSystem& system = Make();
        ParticleSystemModules& m = system.GetModules();
        m.settings.lengthInSec = 1.0f;
        m.settings.looping = looping;
        m.settings.prewarm = true;
        SetMinMaxConstants(m.emissionModule.rate, 20.0f, 20.0f);
        SetMinMaxConstants(m.initialModule.startLifetime, 1.0f, 1.0f);
        system.Play();
        EXPECT_EQ(system.GetTime(), 0.0f);
        EXPECT_TRUE(system.IsPlaying());
        EXPECT_TRUE(Listed(system));
        if (looping)
            EXPECT_NEAR(double(system.GetParticleCount()), 20.0, 2.0);
        else
            EXPECT_EQ(system.GetParticleCount(), 0u); // prewarm does nothing without looping
    }
}

TEST_F(ParticleUpdate, EmitOnAnIdleSystemSpawnsAtTheTransformAndReturnsToIdle)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.moveWithTransform = false;
    SetMinMaxConstants(m.initialModule.startSpeed, 0.0f, 0.0f);
    SetMinMaxConstants(m.initialModule.startLifetime, 0.5f, 0.5f);
    system.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    system.Emit(0);
    EXPECT_FALSE(system.IsPlaying());
    system.Emit(5);
    ASSERT_EQ(system.GetParticleCount(), 5u);
    const ParticleStore& store = system.GetStore();
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(store.positionX[i], 3.0f);
        EXPECT_EQ(store.positionY[i], 4.0f);
        EXPECT_EQ(store.positionZ[i], 5.0f);
    }
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(Listed(system));
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    EXPECT_EQ(system.GetParticleCount(), 0u); // emitting no more of its own
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(Listed(system));
}

TEST_F(ParticleUpdate, AFrameWithoutDeltaTimePreparesAndSimulatesNothing)
{
    ParticleSystem& system = Make();
    system.Play();
    g_dt = 0.0f;
    Frame();
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.GetRunState().prepared);
    EXPECT_TRUE(Listed(system));
}

// The end of a scene load (its clean-up callbacks) steps the playing systems once, so the scene's first
// frame already shows what they emitted.
TEST_F(ParticleUpdate, TheEndOfASceneLoadStepsThePlayingSystemsOnce)
{
    ParticleSystem& system = Make();
    system.Play();
    GetGlobalCallbacks().afterLoadCleanup.Invoke();
    EXPECT_NEAR(system.GetTime(), 0.1f, 1e-5f);
    EXPECT_EQ(system.GetParticleCount(), 1u) << "10 a second over 0.1 s";
    EXPECT_FALSE(system.GetRunState().prepared) << "the update's end ran too";
}

// Systems whose game objects went inactive are dropped; the system moved into a freed slot is still
// prepared and simulated that frame.
TEST_F(ParticleUpdate, InactiveSystemsAreDroppedAndTheOthersStillStep)
{
    ParticleSystem& a = Make("A");
    ParticleSystem& b = Make("B");
    ParticleSystem& c = Make("C");
    for (ParticleSystem* s : {&a, &b, &c})
        s->Play();
    ASSERT_EQ(a.managerIndex + 1, b.managerIndex);
    a.GetGameObject().SetActive(false);
    b.GetGameObject().SetActive(false);
    Frame();
    EXPECT_FALSE(Listed(a));
    EXPECT_FALSE(Listed(b));
    EXPECT_TRUE(Listed(c));
    EXPECT_NEAR(c.GetTime(), 0.1f, 1e-5f);
    EXPECT_EQ(a.GetParticleCount(), 0u); // stopped and cleared at once
}

// More systems than the frame's lists hold on the stack: every one is still simulated once.
TEST_F(ParticleUpdate, AFrameSimulatesEverySystemOfALongList)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 130; ++i)
    {
        ParticleSystem& system = Make();
        system.GetModules().settings.randomSeed = uint32_t(i);
        system.Play();
        systems.push_back(&system);
    }
    Frame();
    for (ParticleSystem* system : systems)
    {
        EXPECT_NEAR(system->GetTime(), 0.1f, 1e-5f);
        EXPECT_EQ(system->GetParticleCount(), 1u); // 0.1 s at 10 per second
        EXPECT_FALSE(system->GetRunState().prepared);
    }
}

// Once jobs were in flight the finishes run even when the delta time has dropped to 0 meanwhile; a
// finish without a preparation does nothing.
TEST_F(ParticleUpdate, TheFinishesRunOnceJobsRanWhateverTheDeltaTimeIsNow)
{
    ParticleSystem& system = Make();
    system.Play();
    ParticleSystem::BeginUpdateAll();
    EXPECT_TRUE(system.GetRunState().prepared);
    g_dt = 0.0f;
    ParticleSystem::SyncJobs(false);
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsInFlight);
    EXPECT_FALSE(system.GetRunState().prepared);

    system.GetRunState().scalingModeChanged = true;
    system.UpdateFinish();
    EXPECT_TRUE(system.GetRunState().scalingModeChanged);
}

// The render manager's preparation for rendering completes the frame's particle jobs through the
// published particle module.
TEST_F(ParticleUpdate, ThePreparationForRenderingCompletesTheParticleJobs)
{
    const bool madeRenderManager = GetRenderManager() == nullptr;
    if (madeRenderManager)
        RenderManager::Create();
    InitializeParticlesModule();
    ASSERT_NE(GetParticlesModule(), nullptr);
    ParticleSystem& system = Make();
    system.Play();
    ParticleSystem::BeginUpdateAll();
    ASSERT_TRUE(GetParticleSystemManagerPtr()->jobsInFlight);
    GetRenderManager()->PrepareForRender();
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsInFlight);
    EXPECT_FALSE(system.GetRunState().prepared);
    CleanupParticlesModule();
    EXPECT_EQ(GetParticlesModule(), nullptr);
    if (madeRenderManager)
        RenderManager::Destroy();
}

// Destroying a system while the frame's jobs run completes them first and drops the system from the list.
TEST_F(ParticleUpdate, DestroyingASystemWhileJobsRunCompletesThemFirst)
{
    const bool hadQueue = GetJobQueue() != nullptr;
    const uint32_t workers = hadQueue ? GetJobQueue()->GetWorkerCount() : 0;
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount(2);
    ParticleSystem& keep = Make("Keep");
    ParticleSystem& doomed = Make("Doomed");
    for (ParticleSystem* s : {&keep, &doomed})
    {
        SetMinMaxConstants(s->GetModules().emissionModule.rate, 5000.0f, 5000.0f);
        s->Play();
    }
    ParticleSystem::BeginUpdateAll();
    GameObject* go = &doomed.GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
    DestroyObject(go);
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsInFlight);
    ASSERT_EQ(GetParticleSystemManagerPtr()->systems.size(), 1u);
    EXPECT_EQ(GetParticleSystemManagerPtr()->systems[0], &keep);
    ParticleSystem::EndUpdateAll();
    EXPECT_GT(keep.GetParticleCount(), 0u);
    DestroyJobQueue();
    if (hadQueue)
        CreateJobQueueWithWorkerCount(workers);
}

// A 2 s loop with bursts (0 s, 30) and (2 s, 10 to 19) at frames of 0.1 s: 30 at the start, then at every
// wrap the end-of-loop burst and the next loop's start burst together.
TEST_F(ParticleUpdate, ALoopOfBurstsEmitsEachBurstOncePerLoop)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.lengthInSec = 2.0f;
    EmissionModule& e = m.emissionModule;
    SetMinMaxConstants(e.rate, 0.0f, 0.0f);
    e.m_BurstCount = 2;
    e.time[0] = 0.0f, e.cnt[0] = 30, e.cntmax[0] = 30;
    e.time[1] = 2.0f, e.cnt[1] = 10, e.cntmax[1] = 20;
    SetMinMaxConstants(m.initialModule.startLifetime, 0.5f, 0.5f);
    system.Play();
    std::vector<size_t> births;
    for (int frame = 0; frame < 50; ++frame) // 5 s: the start and the wraps at 2 s and 4 s
    {
        const size_t before = system.GetParticleCount();
        Frame();
        if (before == 0 && system.GetParticleCount() > 0)
            births.push_back(system.GetParticleCount());
    }
    ASSERT_EQ(births.size(), 3u);
    EXPECT_EQ(births[0], 30u);
    for (size_t i = 1; i < births.size(); ++i)
    {
        EXPECT_GE(births[i], 40u) << i;
        EXPECT_LE(births[i], 49u) << i;
    }
    EXPECT_EQ(system.GetRunState().loopCount, 2);
}

// Emission by distance: a world-space emitter moving 2 units at 10 particles per unit emits about 20.
TEST_F(ParticleUpdate, EmissionByDistanceFollowsTheEmittersPath)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    m.settings.moveWithTransform = false;
    m.emissionModule.m_Type = kEmissionRateOverDistance;
    SetMinMaxConstants(m.emissionModule.rate, 10.0f, 10.0f);
    Transform& transform = *system.GetGameObject().QueryComponent<Transform>();
    system.Play();
    Frame(); // the first frame has no previous position to move from
    const size_t first = system.GetParticleCount();
    for (int frame = 1; frame <= 20; ++frame)
    {
        transform.SetPosition(Vector3f(0.1f * float(frame), 0.0f, 0.0f));
        Frame();
    }
    EXPECT_EQ(first, 0u);
    EXPECT_NEAR(double(system.GetParticleCount()), 20.0, 1.0);
    // Standing still emits nothing more.
    const size_t moved = system.GetParticleCount();
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(system.GetParticleCount(), moved);
}

// The emitter's velocity handed to its particles: in initial mode with a constant share once, into the
// velocity of each particle born while the emitter moves, kept after it stops; in current mode only as a
// displacement of the steps in which it moves; in local-space simulation never.
TEST_F(ParticleUpdate, InheritedEmitterVelocityAtBirthOrWhileMoving)
{
    struct Case
    {
        const char* name;
        bool local;
        int32_t mode;
        float bornVelocityX;  // of the particles born while the emitter moves
        float stillTravelX;   // how far those move along x over the frames standing still
    };
    const Case cases[] = {
        {"initial: the velocity at birth, kept", false, kInheritVelocityInitial, 2.0f, 2.0f * 0.5f},
        {"current: carried only while it moves", false, kInheritVelocityCurrent, 0.0f, 0.0f},
        {"local space: nothing", true, kInheritVelocityInitial, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = Make();
        ParticleSystemModules& m = system.GetModules();
        m.settings.moveWithTransform = c.local;
        SetMinMaxConstants(m.initialModule.startSpeed, 0.0f, 0.0f);
        SetMinMaxConstants(m.emissionModule.rate, 20.0f, 20.0f);
        InheritVelocityModule& inherit = m.inheritVelocityModule;
        inherit.enabled = true;
        inherit.m_Mode = c.mode;
        inherit.m_Curve = particle_module_detail::ScalarCurve(1.0f);
        Transform& transform = *system.GetGameObject().QueryComponent<Transform>();
        system.Play();
        Frame();
        // 2 units per second along x: 0.2 in each frame of 0.1 s.
        for (int frame = 1; frame <= 10; ++frame)
        {
            transform.SetPosition(Vector3f(0.2f * float(frame), 0.0f, 0.0f));
            Frame();
        }
        ParticleSystem::SyncJobs(false);
        const ParticleStore& store = system.GetStore();
        const size_t born = store.array_size();
        ASSERT_GT(born, 10u);
        std::vector<float> before(store.positionX.begin(), store.positionX.begin() + born);
        // The last particles were born while moving: their velocity is what they inherited.
        EXPECT_NEAR(store.velocityX[born - 1], c.bornVelocityX, 1e-4f);
        EXPECT_NEAR(store.velocityY[born - 1], 0.0f, 1e-6f);
        if (c.mode == kInheritVelocityCurrent && !c.local)
        {
            EXPECT_GT(store.positionX[born - 1], 0.0f) << "carried along while the emitter moved";
        }
        const size_t last = born - 1;
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        ParticleSystem::SyncJobs(false);
        EXPECT_NEAR(system.GetStore().positionX[last] - before[last], c.stillTravelX, 1e-3f);
        EXPECT_NEAR(system.GetStore().velocityX[last], c.bornVelocityX, 1e-4f);
        system.Stop();
        ParticleSystem::EndUpdateAll();
    }
}

// Play on a playing system restarts its time (the restart flag stays set) but keeps its particles.
TEST_F(ParticleUpdate, PlayOnAPlayingSystemRestartsItsTimeAndKeepsItsParticles)
{
    ParticleSystem& system = Make();
    system.Play();
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    const size_t live = system.GetParticleCount();
    ASSERT_GT(live, 0u);
    EXPECT_GT(system.GetTime(), 0.0f);
    system.Play();
    EXPECT_EQ(system.GetTime(), 0.0f);
    EXPECT_EQ(system.GetParticleCount(), live);
    EXPECT_TRUE(system.GetRunState().needsRestart);
}

// The setters scripts use store the scalar; speed and lifetime bar the closed form until the restart.
TEST_F(ParticleUpdate, TheStartSettersStoreTheScalarAndBarTheClosedForm)
{
    ParticleSystem& system = Make();
    system.Play();
    system.SetStartDelay(0.5f);
    EXPECT_EQ(system.GetModules().settings.startDelay.scalar, 0.5f);
    EXPECT_FALSE(system.GetRunState().proceduralInvalid);
    system.SetStartSpeed(3.0f);
    EXPECT_EQ(system.GetModules().initialModule.startSpeed.scalar, 3.0f);
    EXPECT_TRUE(system.GetRunState().proceduralInvalid);
    system.Play();
    EXPECT_FALSE(system.GetRunState().proceduralInvalid);
    system.SetStartLifetime(2.0f);
    EXPECT_EQ(system.GetStartLifetime(), 2.0f);
    EXPECT_TRUE(system.GetRunState().proceduralInvalid);
}

// A system put under another system's object takes the playOnAwake of the hierarchy's topmost system.
TEST_F(ParticleUpdate, ANewParentHandsTheHierarchysPlayOnAwakeDown)
{
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& child = Make("Child");
    parent.GetModules().settings.playOnAwake = false;
    ASSERT_TRUE(child.GetPlayOnAwake());
    child.GetGameObject().QueryComponent<Transform>()->SetParent(
        parent.GetGameObject().QueryComponent<Transform>());
    m_Objects.erase(
        std::find(m_Objects.begin(), m_Objects.end(), &child.GetGameObject())); // goes with the parent
    EXPECT_FALSE(child.GetPlayOnAwake());
    EXPECT_FALSE(parent.GetPlayOnAwake());
}

// World collision shares the quality settings' raycast budget: high quality always gets its particle count,
// medium and low ones share the total evenly and then what is left in list order; a low-quality system
// takes part one frame in five.
TEST_F(ParticleUpdate, TheRaycastBudgetIsSharedByQuality)
{
    const auto make = [&](int32_t quality, size_t particles)
    {
        ParticleSystem& system = Make();
        CollisionModule& collision = system.GetModules().collisionModule;
        collision.enabled = true;
        collision.type = kCollisionWorld;
        collision.quality = quality;
        system.GetStore().Resize(particles);
        return &system;
    };
    dynamic_array<ParticleSystem*> medium(kMemTempAlloc);
    for (size_t particles : {10u, 100u, 1000u})
        medium.push_back(make(kCollisionQualityMedium, particles));
    ShareParticleRaycastBudget(medium, 256);
    EXPECT_EQ(medium[0]->collisionBudget, 10);
    EXPECT_EQ(medium[1]->collisionBudget, 100);
    EXPECT_EQ(medium[2]->collisionBudget, 146);

    dynamic_array<ParticleSystem*> mixed(kMemTempAlloc);
    mixed.push_back(make(kCollisionQualityHigh, 700));
    mixed.push_back(make(kCollisionQualityLow, 50));
    std::vector<int32_t> high, low;
    for (int frame = 1; frame <= 10; ++frame)
    {
        ShareParticleRaycastBudget(mixed, 20);
        high.push_back(mixed[0]->collisionBudget);
        low.push_back(mixed[1]->collisionBudget);
    }
    EXPECT_EQ(high, std::vector<int32_t>(10, 700));
    EXPECT_EQ(low, (std::vector<int32_t>{0, 0, 0, 0, 20, 0, 0, 0, 0, 20}));
    for (ParticleSystem* system : medium)
        system->GetStore().Resize(0);
    for (ParticleSystem* system : mixed)
        system->GetStore().Resize(0);
}

// The same systems over the same frames give the same particle state with any number of job workers.
TEST_F(ParticleUpdate, TheStateHashIsTheSameForEveryWorkerCount)
{
    const bool hadQueue = GetJobQueue() != nullptr;
    const uint32_t previousWorkers = hadQueue ? GetJobQueue()->GetWorkerCount() : 0;
    struct Run
    {
        uint64_t hash;
        size_t fountain;
        float forcedMeanX;
        float forcedMeanY;
        float forcedMeanSpin;
        float forcedFastestX;
        size_t sparks;
        size_t trail;
    };
    auto run = [&](int32_t workers)
    {
        DestroyJobQueue();
        if (workers > 0)
            CreateJobQueueWithWorkerCount(uint32_t(workers));
        g_dt = 1.0f / 60.0f;
        std::vector<ParticleSystem*> systems;
        // A cone fountain under gravity: 50 per second living 1 s.
        ParticleSystem& fountain = Make("Fountain");
        fountain.GetModules().shapeModule.enabled = true;
        SetMinMaxConstants(fountain.GetModules().emissionModule.rate, 50.0f, 50.0f);
        SetMinMaxConstants(fountain.GetModules().initialModule.startLifetime, 1.0f, 1.0f);
        fountain.GetModules().initialModule.gravityModifier = 1.0f;
        systems.push_back(&fountain);
        // A 2 s loop of bursts only.
        ParticleSystem& bursts = Make("Bursts");
        EmissionModule& e = bursts.GetModules().emissionModule;
        bursts.GetModules().settings.lengthInSec = 2.0f;
        bursts.GetModules().settings.randomSeed = 11;
        SetMinMaxConstants(e.rate, 0.0f, 0.0f);
        e.m_BurstCount = 2;
        e.time[0] = 0.0f, e.cnt[0] = 30, e.cntmax[0] = 30;
        e.time[1] = 1.0f, e.cnt[1] = 10, e.cntmax[1] = 20;
        SetMinMaxConstants(bursts.GetModules().initialModule.startLifetime, 0.7f, 0.7f);
        systems.push_back(&bursts);
        // World-space systems on a moving emitter: by time and by distance.
        for (int32_t type : {kEmissionRateOverTime, kEmissionRateOverDistance})
        {
            ParticleSystem& moving = Make("Moving");
            moving.GetModules().settings.moveWithTransform = false;
            moving.GetModules().settings.randomSeed = uint32_t(20 + type);
            moving.GetModules().emissionModule.m_Type = type;
            moving.GetModules().shapeModule.enabled = true;
            moving.GetModules().shapeModule.type = kShapeSphereVolume;
            SetMinMaxConstants(moving.GetModules().initialModule.startLifetime, 0.8f, 0.8f);
            // The first follows its emitter by half its current velocity, the second is pushed by the wind.
            InheritVelocityModule& inherit = moving.GetModules().inheritVelocityModule;
            inherit.enabled = type == kEmissionRateOverTime;
            inherit.m_Mode = kInheritVelocityCurrent;
            inherit.m_Curve = particle_module_detail::ScalarCurve(0.5f);
            moving.GetModules().externalForcesModule.enabled = type == kEmissionRateOverDistance;
            systems.push_back(&moving);
        }
        // A force drawn anew every step (the module's own generator advances in the job) plus a steady
        // push along x.
        ParticleSystem& forced = Make("Forced");
        ForceModule& force = forced.GetModules().forceModule;
        force.enabled = true;
        force.randomizePerFrame = true;
        SetMinMaxConstants(force.x, 1.0f, 3.0f);
        SetMinMaxConstants(force.y, -1.0f, 1.0f);
        SetMinMaxConstants(force.z, -1.0f, 1.0f);
        forced.GetModules().settings.randomSeed = 5;
        // An upward velocity over lifetime, random per particle: it moves the particles, not their velocity.
        VelocityModule& velocity = forced.GetModules().velocityModule;
        velocity.enabled = true;
        SetMinMaxConstants(velocity.y, 1.0f, 2.0f);
        // Spin over lifetime one way and by speed the other, half of them each way by birth.
        forced.GetModules().rotationModule.enabled = true;
        RotationBySpeedModule& bySpeed = forced.GetModules().rotationBySpeedModule;
        bySpeed.enabled = true;
        bySpeed.range = Vector2f(0.0f, 10.0f);
        SetMinMaxConstants(bySpeed.curve, -0.5f, 0.25f);
        forced.GetModules().initialModule.randomizeRotationDirection = 0.5f;
        // The force's push along x held at 1 per axis, the other axes left free.
        ClampVelocityModule& clamp = forced.GetModules().clampVelocityModule;
        clamp.enabled = true;
        clamp.separateAxis = true;
        clamp.z = clamp.y = clamp.magnitude = particle_module_detail::ScalarCurve(100.0f);
        clamp.x = particle_module_detail::ScalarCurve(1.0f);
        systems.push_back(&forced);
        // A prewarmed loop whose motion has a closed form: its first loop is rebuilt from records.
        ParticleSystem& prewarmed = Make("Prewarmed");
        ParticleSystemModules& pm = prewarmed.GetModules();
        pm.settings.prewarm = true;
        pm.settings.lengthInSec = 1.0f;
        pm.settings.randomSeed = 9;
        SetMinMaxConstants(pm.initialModule.startLifetime, 0.5f, 1.5f);
        pm.velocityModule.enabled = true;
        SetMinMaxConstants(pm.velocityModule.x, -1.0f, 1.0f);
        pm.forceModule.enabled = true;
        SetMinMaxConstants(pm.forceModule.y, 2.0f, 4.0f);
        pm.rotationModule.enabled = true;
        systems.push_back(&prewarmed);
        // A spherical wind zone near the moving systems' path.
        static const char* const kZone[] = {"Transform", "WindZone", nullptr};
        GameObject* windObject = CreateGameObject("Wind", kZone);
        WindZone& wind = *windObject->QueryComponent<WindZone>();
        wind.SetMode(WindZone::kSpherical);
        wind.SetRadius(6.0f);
        wind.SetWindMain(3.0f);
        wind.SetWindPulseMagnitude(0.5f);
        wind.SetWindPulseFrequency(0.2f);
        windObject->QueryComponent<Transform>()->SetPosition(Vector3f(15.0f, 1.0f, 0.0f));
        // Two rocket loops sharing a death child that bursts (3, 8) where each rocket dies, the first with
        // a trail child emitting along its rockets as well; the children draw from copies of their
        // generators in both jobs.
        ParticleSystem& sparks = Make("Sparks");
        MakeIntoChild(sparks, 3, 8);
        SetMinMaxConstants(sparks.GetModules().initialModule.startSpeed, 1.0f, 3.0f);
        SetMinMaxConstants(sparks.GetModules().initialModule.startLifetime, 0.5f, 1.0f);
        sparks.GetModules().settings.randomSeed = 31;
        ParticleSystem& trail = Make("Trail");
        MakeIntoChild(trail, 0, 0);
        SetMinMaxConstants(trail.GetModules().emissionModule.rate, 5.0f, 30.0f);
        SetMinMaxConstants(trail.GetModules().initialModule.startLifetime, 0.3f, 0.3f);
        trail.GetModules().settings.randomSeed = 32;
        for (uint32_t seed : {33u, 34u})
        {
            ParticleSystem& rockets = Make("Rockets");
            ParticleSystemModules& rm = rockets.GetModules();
            rm.settings.lengthInSec = 1.0f;
            rm.settings.randomSeed = seed;
            SetMinMaxConstants(rm.emissionModule.rate, 4.0f, 4.0f);
            rm.emissionModule.m_BurstCount = 1;
            rm.emissionModule.time[0] = 0.5f, rm.emissionModule.cnt[0] = 2, rm.emissionModule.cntmax[0] = 6;
            SetMinMaxConstants(rm.initialModule.startLifetime, 0.4f, 0.9f);
            SetMinMaxConstants(rm.initialModule.startSpeed, 4.0f, 6.0f);
            rm.shapeModule.enabled = true;
            rm.subModule.enabled = true;
            rm.subModule.subEmitterDeath = &sparks;
            if (seed == 33u)
                rm.subModule.subEmitterBirth = &trail;
            systems.push_back(&rockets);
        }
        // Rockets bouncing off a tilted plane, each collision bursting the sparks once more; their
        // collision draws come from the module's own generator in the job.
        ParticleSystem& bouncing = Make("Bouncing");
        ParticleSystemModules& bm = bouncing.GetModules();
        bm.settings.randomSeed = 35;
        SetMinMaxConstants(bm.initialModule.startSpeed, 3.0f, 5.0f);
        bm.initialModule.gravityModifier = 1.0f;
        CollisionModule& collision = bm.collisionModule;
        collision.enabled = true;
        collision.collisionMessages = true;
        SetMinMaxConstants(collision.m_Bounce, 0.3f, 0.8f);
        SetMinMaxConstants(collision.m_EnergyLossOnCollision, 0.1f, 0.3f);
        ParticleSystem& ground = Make("Ground");
        Transform& plane = *ground.GetGameObject().QueryComponent<Transform>();
        plane.SetPosition(Vector3f(0.0f, -0.5f, 2.0f));
        plane.SetRotation(EulerToQuaternion(Vector3f(-1.0f, 0.0f, 0.0f)));
        collision.planes[0] = &plane;
        bm.subModule.enabled = true;
        bm.subModule.subEmitterCollision = &sparks;
        systems.push_back(&bouncing);
        systems.push_back(&sparks);
        systems.push_back(&trail);
        for (ParticleSystem* s : systems)
            if (s != &sparks && s != &trail)
                s->Play();
        EXPECT_GT(prewarmed.GetParticleCount(), 0u);
        EXPECT_FALSE(prewarmed.GetRunState().proceduralRecords.empty());
        InitialModule::ResetGravityWarningForTests();
        LogCapture log;
        for (int frame = 0; frame < 600; ++frame)
        {
            for (size_t i = 2; i < systems.size(); ++i)
                systems[i]->GetGameObject().QueryComponent<Transform>()->SetPosition(
                    Vector3f(0.05f * float(frame), std::sin(0.1f * float(frame)), 0.0f));
            Frame();
        }
        Run result{FNV1a64Begin(), fountain.GetParticleCount(), 0.0f, 0.0f, 0.0f, 0.0f, sparks.GetParticleCount(),
                   trail.GetParticleCount()};
        const float n = float(forced.GetParticleCount());
        for (size_t i = 0; i < forced.GetParticleCount(); ++i)
        {
            result.forcedMeanX += forced.GetStore().velocityX[i] / n;
            result.forcedMeanY += forced.GetStore().positionY[i] / n;
            result.forcedMeanSpin += std::fabs(forced.GetStore().angularVelocityZ[i]) / n;
            result.forcedFastestX =
                std::max(result.forcedFastestX, std::fabs(forced.GetStore().velocityX[i]));
        }
        for (ParticleSystem* s : systems)
            result.hash = HashParticleSystemState(*s, result.hash);
        DestroyObject(windObject);
        // The plane's own system never plays (its generators keep the seeds the manager handed out).
        systems.push_back(&ground);
        for (ParticleSystem* s : systems)
        {
            GameObject* go = &s->GetGameObject();
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
            DestroyObject(go);
        }
        return result;
    };
    const Run reference = run(0);
    EXPECT_NEAR(double(reference.fountain), 50.0, 8.0); // rate × lifetime
    // The force pushes along x by 1 to 3 per second and the clamp holds it at 1; the velocity over
    // lifetime carries the particles up by 1 to 2 per second; they spin at pi/4 over lifetime, less at most
    // 0.5 by speed.
    EXPECT_GT(reference.forcedMeanX, 0.3f);
    EXPECT_LE(reference.forcedFastestX, 1.0f);
    EXPECT_GT(reference.forcedMeanY, 1.0f);
    EXPECT_GT(reference.forcedMeanSpin, 0.2f);
    EXPECT_GT(reference.sparks, 0u);
    EXPECT_GT(reference.trail, 0u);
    for (int32_t workers : {1, 3, 7})
        EXPECT_EQ(run(workers).hash, reference.hash) << workers << " workers";
    DestroyJobQueue();
    if (hadQueue)
        CreateJobQueueWithWorkerCount(previousWorkers);
}
// Closed-form records: the cap bounds the recorded counts; the rebuild keeps the particles still alive in
// record order, spread over the step and aged by the record's age, under gravity; outlived particles spend
// their four draws all the same, a record left without particles at the end is dropped; Clear drops them.
TEST_F(ParticleUpdate, ProceduralRecordsRebuildTheLiveParticlesAtTheirAge)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    SetMinMaxConstants(m.initialModule.startLifetime, 5.0f, 5.0f);
    SetMinMaxConstants(m.initialModule.startSpeed, 2.0f, 2.0f);
    m.initialModule.maxNumParticles = 10;
    rs.gravity = Vector3f(0.0f, -10.0f, 0.0f);

    rs.emissionAccumulator = EmissionAccumulator{0.5f, 0.25f};
    system.AddProceduralRecord(2, 3, 0.0f, 1.0f); // 3 rate particles would be 2 spread + 1 burst
    rs.emissionAccumulator = EmissionAccumulator{1.0f, 0.0f};
    system.AddProceduralRecord(0, 6, 1.0f, 1.0f);
    system.AddProceduralRecord(0, 6, 2.0f, 1.0f); // the cap: room for 1
    system.AddProceduralRecord(0, 6, 3.0f, 1.0f); // no room
    std::vector<ProceduralEmissionRecord>& records = rs.proceduralRecords;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].count, 3);
    EXPECT_FLOAT_EQ(records[0].interval, 0.5f);
    EXPECT_FLOAT_EQ(records[0].remainder, 0.25f);
    EXPECT_EQ(records[1].count, 6);
    EXPECT_EQ(records[2].count, 1);

    records[0].age = 1.0f;
    records[1].age = 6.0f; // outlived
    records[2].age = 4.5f;
    Rand expected = m.initialModule.random;
    system.RebuildFromProceduralRecords();
    const ParticleStore& store = system.GetStore();
    ASSERT_EQ(store.array_size(), 4u);
    // Ages: (0.25 + k) x 0.5 + 1 for the two spread ones, 1 for the burst one, 4.5 for the last record's.
    const float ages[4] = {1.125f, 1.625f, 1.0f, 4.5f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(store.agePercent[i], ages[i] / 5.0f * 100.0f, 1e-3f) << i;
        EXPECT_NEAR(store.positionZ[i], 2.0f * ages[i], 1e-4f) << i;
        EXPECT_NEAR(store.positionY[i], -5.0f * ages[i] * ages[i], 1e-3f) << i;
        EXPECT_NEAR(store.velocityY[i], -10.0f * ages[i], 1e-4f) << i;
        EXPECT_FLOAT_EQ(store.invStartLifetime[i], 0.2f);
    }
    // The last particle's seed is the fifth draw after 3 x 5 + 6 x 4 + 4 others.
    for (int d = 0; d < 3 * 5 + 6 * 4 + 4; ++d)
        expected.Get();
    EXPECT_EQ(store.randomSeed[3], expected.Get());
    EXPECT_EQ(records.size(), 3u); // the empty record is followed by a live one

    records[2].age = 9.0f;
    system.RebuildFromProceduralRecords();
    EXPECT_EQ(system.GetStore().array_size(), 3u);
    ASSERT_EQ(records.size(), 1u); // no particle of the outlived record nor of a later one remains
    system.Clear(false);
    EXPECT_TRUE(records.empty());
}

// Simulate with restart on a system whose motion has a closed form records the window's emissions and
// rebuilds the survivors at its end, each where its age puts it (the velocity module's drift included, from
// birth); the same system with a stepping-only module (a clamp that never bites) steps the window and keeps
// no records. Both end with as many particles, a rate's worth over the window.
TEST_F(ParticleUpdate, SimulateBuildsAClosedFormSystemFromItsRecords)
{
    ParticleSystem* systems[2] = {&Make("Closed"), &Make("Stepped")};
    for (ParticleSystem* system : systems)
    {
        ParticleSystemModules& m = system->GetModules();
        m.settings.looping = false;
        SetMinMaxConstants(m.initialModule.startSpeed, 3.0f, 3.0f);
        m.velocityModule.enabled = true;
        m.velocityModule.x = particle_module_detail::ScalarCurve(1.0f);
    }
    systems[1]->GetModules().clampVelocityModule.enabled = true;
    systems[1]->GetModules().clampVelocityModule.magnitude = particle_module_detail::ScalarCurve(1e6f);
    for (ParticleSystem* system : systems)
        system->Simulate(2.0f, true, true);
    EXPECT_FALSE(systems[0]->GetRunState().proceduralRecords.empty());
    EXPECT_TRUE(systems[1]->GetRunState().proceduralRecords.empty());

    const ParticleStore& closed = systems[0]->GetStore();
    EXPECT_NEAR(float(closed.array_size()), 20.0f, 1.0f);
    EXPECT_EQ(systems[1]->GetStore().array_size(), closed.array_size());
    std::vector<float> ages;
    for (size_t i = 0; i < closed.array_size(); ++i)
    {
        const float age = closed.agePercent[i] * 0.01f * 5.0f;
        ages.push_back(age);
        EXPECT_NEAR(closed.positionX[i], age, 1e-4f) << i;
        EXPECT_NEAR(closed.positionZ[i], 3.0f * age, 1e-4f) << i;
        EXPECT_FLOAT_EQ(closed.animatedVelocityX[i], 1.0f) << i;
    }
    // One particle per tenth of a second over the window.
    std::sort(ages.begin(), ages.end());
    for (size_t k = 1; k < ages.size(); ++k)
        EXPECT_NEAR(ages[k] - ages[k - 1], 0.1f, 1e-3f) << k;
    EXPECT_LE(ages.back(), 2.0f + 1e-4f);
}

// The request estimate counts the frame's steps (0.07 s of 0.02 s steps: three) on a scratch accumulator:
// 4 live particles and a burst of 10 at time 0 give n 14 and h 14 + 14 + 14, so two entries hold
// 2 x (42 + 14 + 5); the emission generator advances, the accumulator does not; a huge rate is capped at
// 1024 and a stopped clock (speed 0) or no entry estimates nothing.
TEST_F(ParticleUpdate, TheRequestEstimateCountsTheFramesStepsUpTo1024)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    EmissionModule& e = m.emissionModule;
    SetMinMaxConstants(e.rate, 0.0f, 0.0f);
    e.m_BurstCount = 1;
    e.time[0] = 0.0f, e.cnt[0] = 10, e.cntmax[0] = 10;
    system.GetStore().Resize(4);
    system.GetRunState().time = 0.0f;
    system.GetRunState().emissionAccumulator = EmissionAccumulator{0.5f, 0.25f};
    Rand expected = e.random;
    EXPECT_EQ(system.EstimateEmitRequests(true, 2, 0.07f), 2 * (42 + 14 + 5));
    for (int call = 0; call < 3; ++call)
        expected.Get();
    EXPECT_EQ(e.random.Get(), expected.Get());
    EXPECT_FLOAT_EQ(system.GetRunState().emissionAccumulator.interval, 0.5f);
    EXPECT_FLOAT_EQ(system.GetRunState().emissionAccumulator.fraction, 0.25f);

    SetMinMaxConstants(e.rate, 1e6f, 1e6f);
    EXPECT_EQ(system.EstimateEmitRequests(false, 1, 0.1f), 1024);
    EXPECT_EQ(system.EstimateEmitRequests(false, 0, 0.1f), 0);
    m.settings.speed = 0.0f;
    EXPECT_EQ(system.EstimateEmitRequests(false, 1, 0.1f), 0);
    system.GetStore().Resize(0);
}


// A parent whose particles (given by Emit) die within the next frame: lifetime 0.05 s, no own emission.
void MakeShortLivedParent(ParticleSystem& parent)
{
    ParticleSystemModules& m = parent.GetModules();
    SetMinMaxConstants(m.emissionModule.rate, 0.0f, 0.0f);
    SetMinMaxConstants(m.initialModule.startLifetime, 0.05f, 0.05f);
    m.initialModule.maxNumParticles = 5000;
    m.subModule.enabled = true;
}

class ParticleSubEmitters : public ParticleUpdate
{
protected:
    ParticleSystem& Child(const char* name, int32_t lo, int32_t hi)
    {
        ParticleSystem& child = Make(name);
        MakeIntoChild(child, lo, hi);
        return child;
    }
};

// The lists: entries that resolve, in entry order; a missing reference, the owner itself and a child whose
// own sub-emitters lead back to the owner are left out (a loop would make the owner its own sub-emitter).
TEST_F(ParticleSubEmitters, TheListsHoldTheResolvingEntriesInOrderWithoutLoops)
{
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& a = Make("A");
    ParticleSystem& b = Make("B");
    ParticleSystem& back = Make("Back");
    back.GetModules().subModule.subEmitterCollision1 = &parent;
    SubModule& sub = parent.GetModules().subModule;
    sub.subEmitterBirth1 = &a;
    sub.subEmitterCollision = PPtr<ParticleSystem>::FromInstanceID(0x7ffffff0); // names nothing
    sub.subEmitterCollision1 = &b;
    sub.subEmitterDeath = &parent;
    sub.subEmitterDeath1 = &back;

    ParticleSystem* two[2] = {};
    EXPECT_EQ(sub.GetBirthSubEmitters(two), 1);
    EXPECT_EQ(two[0], &a);
    EXPECT_EQ(sub.GetCollisionSubEmitters(two), 1);
    EXPECT_EQ(two[0], &b);
    EXPECT_EQ(sub.GetDeathSubEmitters(two), 2); // without an owner nothing counts as a loop
    EXPECT_EQ(sub.GetDeathSubEmitters(two, &parent), 0);
    ParticleSystem* six[6] = {};
    EXPECT_EQ(sub.GetSubEmitters(six, &parent), 2);
    const ParticleSystem* expected[6] = {&a, &b, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(six[i], expected[i]) << i;
    EXPECT_EQ(sub.GetSubEmitters(six), 4);
    EXPECT_EQ(six[2], &parent);
    EXPECT_EQ(six[3], &back);

    // The preparation takes only the two children; neither the parent nor the looping system turns into a
    // sub-emitter.
    sub.enabled = true;
    parent.Play();
    Frame();
    EXPECT_TRUE(a.GetRunState().isSubEmitter);
    EXPECT_TRUE(b.GetRunState().isSubEmitter);
    EXPECT_FALSE(parent.GetRunState().isSubEmitter);
    EXPECT_FALSE(back.GetRunState().isSubEmitter);
}

// Death requests: one per dying particle and death entry, five particles each for bursts (5, 5), none for a
// child without bursts; the child starts playing as a stopping sub-emitter; the batch is placed at the
// parent particle in world space although the parent simulates in its local space, and then in the
// child's local space.
TEST_F(ParticleSubEmitters, EachDyingParticleMakesItsDeathChildrenBurstWhereItDied)
{
    ParticleSystem& parent = Make("Parent");
    MakeShortLivedParent(parent);
    parent.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    ParticleSystem& sparks = Child("Sparks", 5, 5);
    ParticleSystem& silent = Child("Silent", 0, 0);
    parent.GetModules().subModule.subEmitterDeath = &sparks;
    parent.GetModules().subModule.subEmitterDeath1 = &silent;
    // The idle child moved since it last updated: its particles, in its local space, are placed from
    // where it is now.
    sparks.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    parent.Emit(3);
    Frame();
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(sparks.GetParticleCount(), 15u);
    EXPECT_EQ(silent.GetParticleCount(), 0u);
    const ParticleSystemRunState& rs = sparks.GetRunState();
    EXPECT_TRUE(rs.isPlaying && rs.isStopping && rs.isSubEmitter);
    EXPECT_TRUE(Listed(sparks));
    for (size_t i = 0; i < sparks.GetParticleCount(); ++i)
    {
        EXPECT_NEAR(sparks.GetStore().positionX[i], 10.0f, 0.5f) << i;
        EXPECT_NEAR(sparks.GetStore().positionY[i], -5.0f, 0.5f) << i;
    }
    // The tables and the buffer live for one frame.
    EXPECT_TRUE(parent.GetRunState().deathSubEmitters.empty());
    EXPECT_EQ(parent.GetRunState().emitRequests.Capacity(), 0u);
}

// A parent's buffer holds at most 1024 requests a frame: 1500 deaths serve 1024, silently.
TEST_F(ParticleSubEmitters, FifteenHundredDeathsServeTheFirst1024)
{
    ParticleSystem& parent = Make("Parent");
    MakeShortLivedParent(parent);
    ParticleSystem& sparks = Child("Sparks", 1, 1);
    parent.GetModules().subModule.subEmitterDeath = &sparks;
    parent.Emit(1500);
    LogCapture log;
    Frame();
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_EQ(sparks.GetParticleCount(), 1024u);
    EXPECT_TRUE(log.Entries().empty());
}

// A birth sub-emitter with a start delay of 2 s makes a particle emit only from its age of 2 s on; a
// non-looping child of 1 s stops receiving requests from it at 3 s. The requests of the only entry, set in
// the second slot, carry index 0.
TEST_F(ParticleSubEmitters, ABirthChildEmitsAlongTheParticleBetweenItsDelayAndItsEnd)
{
    ParticleSystem& parent = Make("Parent");
    MakeShortLivedParent(parent);
    SetMinMaxConstants(parent.GetModules().initialModule.startLifetime, 10.0f, 10.0f);
    ParticleSystem& trail = Child("Trail", 0, 0);
    ParticleSystemModules& tm = trail.GetModules();
    SetMinMaxConstants(tm.emissionModule.rate, 10.0f, 10.0f);
    tm.settings.looping = false;
    tm.settings.lengthInSec = 1.0f;
    SetMinMaxConstants(tm.settings.startDelay, 2.0f, 2.0f);
    parent.GetModules().subModule.subEmitterBirth1 = &trail;
    parent.Emit(1);
    std::vector<size_t> counts;
    for (int frame = 1; frame <= 40; ++frame)
    {
        Frame();
        if (frame == 19 || frame == 25 || frame == 35 || frame == 40)
            counts.push_back(trail.GetParticleCount());
    }
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0], 0u);                     // age 1.9 s
    EXPECT_NEAR(double(counts[1]), 5.0, 1.0);     // age 2.5 s: half a second at 10 per second
    EXPECT_NEAR(double(counts[2]), 10.0, 1.0);    // age 3.5 s: the child's second ended at 3 s
    EXPECT_EQ(counts[3], counts[2]);
    EXPECT_EQ(parent.GetStore().subEmitterAccumulatorCount, 1);
}

// The batch is turned along the parent particle's motion: a parent whose local z looks along world x,
// its particles moving along it, gives children moving along world x.
TEST_F(ParticleSubEmitters, AChildEmitsAlongTheParentParticlesDirectionOfMotion)
{
    ParticleSystem& parent = Make("Parent");
    MakeShortLivedParent(parent);
    SetMinMaxConstants(parent.GetModules().initialModule.startSpeed, 5.0f, 5.0f);
    parent.GetGameObject().QueryComponent<Transform>()->SetRotation(
        EulerToQuaternion(Vector3f(0.0f, 0.5f * 3.14159265f, 0.0f)));
    ParticleSystem& sparks = Child("Sparks", 3, 3);
    SetMinMaxConstants(sparks.GetModules().initialModule.startSpeed, 2.0f, 2.0f);
    parent.GetModules().subModule.subEmitterDeath = &sparks;
    parent.Emit(2);
    Frame();
    ASSERT_EQ(sparks.GetParticleCount(), 6u);
    const ParticleStore& store = sparks.GetStore();
    for (size_t i = 0; i < store.array_size(); ++i)
    {
        EXPECT_NEAR(store.velocityX[i], 2.0f, 1e-3f) << i;
        EXPECT_NEAR(store.velocityY[i], 0.0f, 1e-3f) << i;
        EXPECT_NEAR(store.velocityZ[i], 0.0f, 1e-3f) << i;
        EXPECT_GT(store.positionX[i], 0.1f) << i; // the parent particle travelled before it died
    }
}

// Two parents sharing one child: each job draws from its own copy of the child's generator, and the
// finishes write the copies back in list order, so the child's generator is the later parent's copy: four
// death bursts of (1, 10) advance it by four words, not by the eight of both parents.
TEST_F(ParticleSubEmitters, TwoParentsSharingAChildDrawFromCopiesOfItsGenerator)
{
    ParticleSystem& first = Make("First");
    ParticleSystem& second = Make("Second");
    ParticleSystem& sparks = Child("Sparks", 1, 10);
    for (ParticleSystem* parent : {&first, &second})
    {
        MakeShortLivedParent(*parent);
        parent->GetModules().subModule.subEmitterDeath = &sparks;
        parent->Emit(4);
    }
    Rand expected = sparks.GetModules().emissionModule.random;
    Frame();
    EXPECT_EQ(first.GetParticleCount() + second.GetParticleCount(), 0u);
    for (int draw = 0; draw < 4; ++draw)
        expected.Get();
    EXPECT_EQ(sparks.GetModules().emissionModule.random.Get(), expected.Get());
    EXPECT_GE(sparks.GetParticleCount(), 8u);
}

// Plane collisions, one particle at a time against the plane z = 1 facing -z (a point p is on it when
// -p.z + 1 = 0): the particle is 0.05 past it after a step of 0.1 s and has no size, so its radius is 0.
TEST_F(ParticleUpdate, APlaneCollisionReflectsDampsAgesAndKillsByTheSettings)
{
    struct Case
    {
        const char* name;
        float bounce, loss, dampen, minKill, maxKill;
        Vector3f velocity;
        float age;
        bool dies;
        Vector3f after; // velocity after, when it lives
        float ageAfter;
    };
    const Case cases[] = {
        {"bounce 1 reverses the normal speed", 1.0f, 0.0f, 0.0f, 0.0f, 10000.0f, {1, 0, 2}, 10, false, {1, 0, -2}, 10},
        {"bounce 0 removes it", 0.0f, 0.0f, 0.0f, 0.0f, 10000.0f, {1, 0, 2}, 10, false, {1, 0, 0}, 10},
        {"dampen halves both parts", 1.0f, 0.0f, 0.5f, 0.0f, 10000.0f, {1, 0, 2}, 10, false, {0.5f, 0, -1}, 10},
        {"lifetime loss 0.2 ages by 20", 1.0f, 0.2f, 0.0f, 0.0f, 10000.0f, {1, 0, 2}, 10, false, {1, 0, -2}, 30},
        {"lifetime loss 1 kills an aged particle", 1.0f, 1.0f, 0.0f, 0.0f, 10000.0f, {1, 0, 2}, 10, true, {}, 0},
        {"faster than the maximum dies", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, {1, 0, 2}, 10, true, {}, 0},
        {"slower than the minimum dies", 1.0f, 0.0f, 0.0f, 5.0f, 10000.0f, {1, 0, 2}, 10, true, {}, 0},
        {"a negative minimum kills nothing", 1.0f, 0.0f, 0.0f, -5.0f, 10000.0f, {1, 0, 2}, 10, false, {1, 0, -2}, 10},
        {"parallel to the plane never collides", 1.0f, 0.0f, 0.0f, 0.0f, 10000.0f, {1, 0, 0}, 10, false, {1, 0, 0}, 10},
    };
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    ParticleStore& store = system.GetStore();
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    rs.collisionPlanes = {CollisionPlane{{0.0f, 0.0f, -1.0f}, 1.0f, 4242}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        collision.m_Bounce = particle_module_detail::ScalarCurve(c.bounce);
        collision.m_EnergyLossOnCollision = particle_module_detail::ScalarCurve(c.loss);
        collision.m_Dampen = particle_module_detail::ScalarCurve(c.dampen);
        collision.minKillSpeed = c.minKill;
        collision.maxKillSpeed = c.maxKill;
        store.Reserve(64);
        store.Resize(1);
        SetParticle(store, 0, Vector3f(0.0f, 0.0f, 1.05f), c.velocity, 0.0f, c.age);
        Rand expected = collision.random;
        const bool meets = c.velocity.z != 0.0f;
        collision.Update(m.settings, rs, store, 0, 0.1f);
        for (int draw = 0; draw < (meets ? 3 : 0); ++draw)
            expected.Get();
        EXPECT_EQ(collision.random.Get(), expected.Get()) << "three draws a collision";
        ASSERT_EQ(store.array_size(), c.dies ? 0u : 1u);
        if (c.dies)
            continue;
        EXPECT_NEAR(store.velocityX[0], c.after.x, 1e-5f);
        EXPECT_NEAR(store.velocityZ[0], c.after.z, 1e-5f);
        EXPECT_NEAR(store.agePercent[0], c.ageAfter, 1e-4f);
        if (meets)
        {
            EXPECT_LE(store.positionZ[0], 1.0f + 1e-5f) << "back on the near side";
        }
    }
    store.Resize(0);
}

// The planes of an update: from the plane transforms that resolve, their up axis as the normal; moved into
// the system's local space when the particles move with the transform; events recorded for messages carry
// the plane's transform, sorted; collision sub-emitters get a request per collision.
TEST_F(ParticleUpdate, PlanesComeFromTransformsAndCollisionsRecordEventsAndRequests)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    collision.collisionMessages = true;
    ParticleSystem& wall = Make("Wall");
    Transform& plane = *wall.GetGameObject().QueryComponent<Transform>();
    plane.SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
    plane.SetRotation(EulerToQuaternion(Vector3f(-0.5f * 3.14159265f, 0.0f, 0.0f)));
    collision.planes[0] = PPtr<Transform>::FromInstanceID(0x7ffffff0); // names nothing
    collision.planes[3] = &plane;
    collision.BuildPlanes(m.settings, rs);
    ASSERT_EQ(rs.collisionPlanes.size(), 1u);
    EXPECT_NEAR(rs.collisionPlanes[0].normal[2], -1.0f, 1e-5f);
    EXPECT_NEAR(rs.collisionPlanes[0].distance, 1.0f, 1e-5f);
    EXPECT_EQ(rs.collisionPlanes[0].transformInstanceID, plane.GetInstanceID());
    // A system at z = 0.5 sees the plane half a unit ahead.
    system.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 0.5f));
    system.UpdateEmitterMatrix();
    collision.PlanesToSimulationSpace(m.settings, rs);
    EXPECT_NEAR(rs.collisionPlanes[0].distance, 0.5f, 1e-5f);

    ParticleSystem& sparks = Make("Sparks");
    MakeIntoChild(sparks, 2, 2);
    m.subModule.enabled = true;
    m.subModule.subEmitterCollision1 = &sparks;
    system.PrepareSubEmitters();
    rs.emitRequests.Allocate(8);
    ParticleStore& store = system.GetStore();
    store.Reserve(64);
    store.Resize(3);
    for (size_t i = 0; i < 3; ++i)
        SetParticle(store, i, Vector3f(float(i), 0.0f, i == 1 ? 0.0f : 0.6f), Vector3f(0.0f, 0.0f, 2.0f), 0.0f, 0.0f);
    collision.Update(m.settings, rs, store, 0, 0.1f);
    ASSERT_EQ(store.collisionEvents.size(), 2u); // particle 1 is still ahead of the plane
    for (const ParticleCollisionEvent& event : store.collisionEvents)
    {
        EXPECT_EQ(event.componentInstanceID, plane.GetInstanceID());
        EXPECT_EQ(event.colliderInstanceID, plane.GetInstanceID());
        EXPECT_NEAR(event.intersection[2], 1.0f, 1e-5f); // in world space
        EXPECT_NEAR(event.velocity[2], 2.0f, 1e-5f);     // before the collision
    }
    ASSERT_EQ(rs.emitRequests.Used(), 2u);
    EXPECT_EQ(rs.emitRequests[0].kind, int32_t(SubEmitterType::Collision));
    EXPECT_EQ(rs.emitRequests[0].index, 0);
    EXPECT_EQ(rs.emitRequests[0].count, 2);
    EXPECT_NEAR(rs.emitRequests[0].velocity[2], -2.0f, 1e-5f); // after the collision
    store.Resize(0);
}

// A frame loop against a plane: the particles never pass it and the bounced ones come back.
TEST_F(ParticleUpdate, ParticlesInAFrameLoopBounceOffAPlane)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startSpeed, 4.0f, 4.0f);
    SetMinMaxConstants(m.initialModule.startSize, 0.0f, 0.0f);
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    collision.m_Bounce = particle_module_detail::ScalarCurve(0.5f);
    collision.m_EnergyLossOnCollision = particle_module_detail::ScalarCurve(0.2f);
    ParticleSystem& wall = Make("Wall");
    Transform& plane = *wall.GetGameObject().QueryComponent<Transform>();
    plane.SetPosition(Vector3f(0.0f, 0.0f, 2.0f));
    plane.SetRotation(EulerToQuaternion(Vector3f(-0.5f * 3.14159265f, 0.0f, 0.0f)));
    collision.planes[0] = &plane;
    system.Play();
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    const ParticleStore& store = system.GetStore();
    ASSERT_GT(store.array_size(), 0u);
    size_t back = 0;
    for (size_t i = 0; i < store.array_size(); ++i)
    {
        EXPECT_LE(store.positionZ[i], 2.0f + 1e-4f) << i;
        back += store.velocityZ[i] < 0.0f ? 1 : 0;
    }
    EXPECT_GT(back, 0u);
}

// A 3D world of one wall at z = 1 facing -z: every sphere cast that reaches it hits it where it starts
// across; the calls and their arguments are kept.
class WallRaycast : public IRaycast
{
public:
    int32_t BatchSphereCast(const SphereCastQuery* queries, size_t count, SphereCastHit* hits, uint32_t layerMask,
                            bool includeDynamic, int32_t maxCandidates, int32_t triggerMode,
                            bool allowInitialOverlap) override
    {
        ++calls;
        queried += count;
        lastMask = layerMask, lastDynamic = includeDynamic, lastMax = maxCandidates, lastTrigger = triggerMode;
        lastOverlap = allowInitialOverlap;
        int32_t n = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (queries[i].to.z < 1.0f)
                continue;
            SphereCastHit& hit = hits[n++];
            hit.index = uint32_t(i);
            hit.point = Vector3f(queries[i].from.x, queries[i].from.y, 1.0f);
            hit.normal = Vector3f(0.0f, 0.0f, -1.0f);
            hit.colliderId = 77;
            hit.ownerId = 78;
        }
        return n;
    }
    // Beyond the wall counts as inside the trigger.
    void BatchSphereTouch(SphereTouchQuery* queries, size_t count, Collider* const*, size_t colliderCount) override
    {
        touchColliders = colliderCount;
        for (size_t i = 0; i < count; ++i)
            queries[i].touched = queries[i].to.z >= 1.0f;
    }
    bool Raycast(const Ray&, uint32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, uint32_t, int32_t, std::vector<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }

    int32_t calls = 0;
    size_t queried = 0;
    uint32_t lastMask = 0;
    bool lastDynamic = false;
    int32_t lastMax = 0;
    int32_t lastTrigger = -1;
    bool lastOverlap = false;
    size_t touchColliders = 0;
};

// A system in the stand-in world of one wall, installed as the raycaster for the test.
class ParticleWallWorld : public ParticleUpdate
{
protected:
    void SetUp() override
    {
        ParticleUpdate::SetUp();
        m_Previous = GetRaycastModule();
        SetRaycastModule(&wall);
    }
    void TearDown() override
    {
        SetRaycastModule(m_Previous);
        ParticleUpdate::TearDown();
    }

    WallRaycast wall;

private:
    IRaycast* m_Previous = nullptr;
};

// World collision: High casts every particle in one batched query and reflects the ones that hit; Medium
// casts only the budget's window of particles, remembers the planes found by cell and direction, and serves
// the particles outside the window from them; Low leaves out dynamic colliders.
TEST_F(ParticleWallWorld, WorldCollisionCastsTheBudgetsWindowAndServesTheRestFromTheCache)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    ParticleStore& store = system.GetStore();
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    collision.type = kCollisionWorld;
    collision.collisionMessages = true;
    collision.collidesWith = 0x5u;
    collision.maxCollisionShapes = 12;
    const auto place = [&](size_t n)
    {
        store.Reserve(64);
        store.Resize(n);
        for (size_t i = 0; i < n; ++i)
            SetParticle(store, i, Vector3f(0.01f * float(i), 0.0f, 1.05f), Vector3f(0.0f, 0.0f, 2.0f), 0.0f, 0.0f);
    };

    place(3);
    rs.collisionBudget = 3;
    collision.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(wall.calls, 1);
    EXPECT_EQ(wall.queried, 3u);
    EXPECT_EQ(wall.lastMask, 0x5u);
    EXPECT_TRUE(wall.lastDynamic);
    EXPECT_EQ(wall.lastMax, 12);
    EXPECT_EQ(wall.lastTrigger, 0);
    EXPECT_TRUE(wall.lastOverlap);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(store.velocityZ[i], -2.0f, 1e-5f) << i;
    ASSERT_EQ(store.collisionEvents.size(), 3u);
    EXPECT_EQ(store.collisionEvents[0].colliderInstanceID, 77);
    EXPECT_EQ(store.collisionEvents[0].componentInstanceID, 78);
    EXPECT_EQ(rs.collisionBudget, 0);

    // Medium with a budget of 1: one cast, the others from the cache the cast fills.
    collision.quality = kCollisionQualityMedium;
    place(3);
    rs.collisionBudget = 1;
    rs.collisionWindowStart = 0;
    store.collisionEvents.clear();
    collision.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(wall.calls, 2);
    EXPECT_EQ(wall.queried, 4u);
    EXPECT_EQ(rs.collisionWindowStart, 1);
    EXPECT_EQ(rs.collisionBudget, 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(store.velocityZ[i], -2.0f, 1e-5f) << i;
    // A frame without budget casts nothing and still collides from the cache.
    place(3);
    store.collisionEvents.clear();
    collision.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(wall.queried, 4u);
    EXPECT_EQ(store.collisionEvents.size(), 3u);
    // Low leaves the dynamic colliders out.
    collision.quality = kCollisionQualityLow;
    place(1);
    rs.collisionBudget = 1;
    collision.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_FALSE(wall.lastDynamic);
    store.Resize(0);
}

// A step that starts inside a collider and moves further in (a particle resting on it, or one that sank
// between casts) is put back onto the surface along the normal. With High's exact casts at any depth; a
// plane of Medium's cache only for a start less than a radius deep (a deeper one may lie on the plane's far
// side), which otherwise goes on. The wall's face is at z = 1; radius 0.05, so touching at z = 0.95.
TEST_F(ParticleWallWorld, AStartInsideMovingInIsPutBackOntoTheSurface)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    ParticleStore& store = system.GetStore();
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    collision.type = kCollisionWorld;
    const struct
    {
        int32_t quality;
        float startZ; // where the step starts; it moves 0.05 further in
        bool putBack;
    } cases[] = {
        {kCollisionQualityHigh, 1.2f, true},    // the centre 0.2 past the face
        {kCollisionQualityMedium, 0.97f, true}, // the sphere 0.02 in
        {kCollisionQualityMedium, 1.2f, false}, // deeper than the radius: not from a cached plane
    };
    for (const auto& c : cases)
    {
        collision.quality = c.quality;
        store.Reserve(8);
        store.Resize(1);
        SetParticle(store, 0, Vector3f(0.0f, 0.0f, c.startZ + 0.05f), Vector3f(0.0f, 0.0f, 0.5f), 0.1f, 0.0f);
        rs.collisionBudget = 1;
        rs.collisionWindowStart = 0;
        collision.Update(m.settings, rs, store, 0, 0.1f);
        ASSERT_EQ(store.array_size(), 1u);
        if (c.putBack)
        {
            EXPECT_LE(store.positionZ[0], 0.95f + 1e-5f) << c.quality << " " << c.startZ;
            EXPECT_LT(store.velocityZ[0], 0.0f) << c.quality << " " << c.startZ;
        }
        else
        {
            EXPECT_FLOAT_EQ(store.positionZ[0], c.startZ + 0.05f) << c.quality;
            EXPECT_FLOAT_EQ(store.velocityZ[0], 0.5f) << c.quality;
        }
    }
    store.Resize(0);
}

// Triggers: the colliders come from the six references on the main thread; each action applies to its
// condition (inside: beyond z = 1 in the stand-in world); the enter and exit conditions compare with the
// bit kept from the last test; with every collider gone the particles inside at the last test leave;
// the finish removes what the pass killed, at exactly 100 too.
TEST_F(ParticleWallWorld, TheTriggerPassAppliesEachActionToItsCondition)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    ParticleStore& store = system.GetStore();
    TriggerModule& trigger = m.triggerModule;
    trigger.enabled = true;
    // References to nothing and to an object without a collider give no collider; this program has no
    // physics classes, so the pass runs on a stand-in collider the stand-in world never reads.
    static const char* const kPlain[] = {"Transform", nullptr};
    GameObject* plain = CreateGameObject("Plain", kPlain);
    m_Objects.push_back(plain);
    trigger.collisionShapes[2] = plain->QueryComponent<Transform>();
    trigger.collisionShapes[4] = PPtr<Torvo::Component>::FromInstanceID(0x7ffffff0);
    trigger.GatherColliders(rs);
    EXPECT_TRUE(rs.triggerColliders.empty());
    Collider* const standIn = reinterpret_cast<Collider*>(plain);
    rs.triggerColliders = {standIn};

    const float zs[4] = {0.5f, 1.5f, 0.5f, 1.5f};
    store.Reserve(64);
    store.Resize(4);
    for (size_t i = 0; i < 4; ++i)
        SetParticle(store, i, Vector3f(0.0f, 0.0f, zs[i]), Vector3f(0.0f, 0.0f, 0.0f), 0.1f, 10.0f);
    const auto list = [&](int k) { return std::vector<uint32_t>(store.triggerEvents[k].begin(), store.triggerEvents[k].end()); };
    using L = std::vector<uint32_t>;
    trigger.inside = kTriggerCallback;
    trigger.outside = kTriggerCallback;
    trigger.enter = kTriggerCallback;
    trigger.exit = kTriggerCallback;
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(wall.touchColliders, 1u);
    EXPECT_EQ(list(0), (L{1, 3}));
    EXPECT_EQ(list(1), (L{0, 2}));
    EXPECT_EQ(list(2), (L{1, 3}));
    EXPECT_TRUE(list(3).empty());
    EXPECT_TRUE(store.usesTriggerBits);
    // Particle 1 leaves, particle 0 enters: enter and exit lists keep what the frame's earlier steps added.
    store.positionZ[1] = 0.5f, store.positionZ[0] = 1.5f;
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(list(0), (L{0, 3}));
    EXPECT_EQ(list(2), (L{1, 3, 0}));
    EXPECT_EQ(list(3), (L{1}));
    store.ClearTriggerEvents();

    // Exit Kill: the particle that leaves is aged to 100; enter Kill kills what is inside.
    trigger.inside = trigger.outside = trigger.enter = kTriggerIgnore;
    trigger.exit = kTriggerKill;
    store.positionZ[3] = 0.5f;
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_FLOAT_EQ(store.agePercent[3], 100.0f);
    EXPECT_FLOAT_EQ(store.agePercent[0], 10.0f);
    trigger.exit = kTriggerIgnore;
    trigger.enter = kTriggerKill;
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_FALSE(store.usesTriggerBits); // enter Kill alone keeps no bit
    EXPECT_FLOAT_EQ(store.agePercent[0], 100.0f);
    EXPECT_FLOAT_EQ(store.agePercent[1], 10.0f);

    // The finish sends the message and removes the two at 100 (exactly).
    FinishTriggerPass(system, store, m.settings, rs);
    EXPECT_EQ(store.array_size(), 2u);

    // Every collider gone: the particles inside at the last test are reported as leaving, once.
    trigger.enter = kTriggerCallback;
    trigger.exit = kTriggerCallback;
    store.positionZ[0] = 1.5f;
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    store.ClearTriggerEvents();
    rs.triggerColliders.clear();
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(list(3), (L{0}));
    trigger.Update(m.settings, rs, store, 0, 0.1f);
    EXPECT_EQ(list(3), (L{0})) << "reported once";
    store.Resize(0);
}

// Wind zones push the particles by their snapshot of the frame's preparation: a directional zone along its
// forward axis everywhere, a spherical one towards its centre fading out at its radius, skipped when it
// does not reach the particles' bounds; a local-space system sees the zones in its own space; a zone made
// after the preparation waits for the next frame.
TEST_F(ParticleUpdate, WindZonesPushTheParticlesFromTheFramesSnapshot)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    ParticleSystemRunState& rs = system.GetRunState();
    ParticleStore& store = system.GetStore();
    m.externalForcesModule.enabled = true;
    m.externalForcesModule.multiplier = 0.5f;
    static const char* const kZone[] = {"Transform", "WindZone", nullptr};
    const auto zone = [&](int32_t mode, const Vector3f& at, float radius, float strength)
    {
        GameObject* go = CreateGameObject("Wind", kZone);
        m_Objects.push_back(go);
        WindZone& wind = *go->QueryComponent<WindZone>();
        wind.SetMode(mode);
        wind.SetRadius(radius);
        wind.SetWindMain(strength);
        go->QueryComponent<Transform>()->SetPosition(at);
        // Forward (z) turned onto +x.
        go->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.5f * 3.14159265f, 0.0f)));
        return &wind;
    };
    const auto step = [&](const Vector3f& systemAt)
    {
        system.GetGameObject().QueryComponent<Transform>()->SetPosition(systemAt);
        system.UpdatePrepare(false, 0.1f);
        store.Reserve(64);
        store.Resize(1);
        SetParticle(store, 0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
        std::fill(rs.bounds, rs.bounds + 6, 0.0f);
        m.externalForcesModule.Update(m.settings, rs, store, 0, 1, 0.1f);
        const Vector3f v(store.velocityX[0], store.velocityY[0], store.velocityZ[0]);
        system.UpdateFinish();
        return v;
    };
    EXPECT_EQ(step(Vector3f(0, 0, 0)).x, 0.0f) << "no zone";
    WindZone* directional = zone(WindZone::kDirectional, Vector3f(50, 0, 0), 1.0f, 2.0f);
    EXPECT_NEAR(step(Vector3f(0, 0, 0)).x, 0.1f, 1e-5f) << "strength 2 x multiplier 0.5 x dt";
    directional->GetGameObject().SetActive(false);
    zone(WindZone::kSpherical, Vector3f(3, 0, 0), 5.0f, 1.0f);
    EXPECT_NEAR(step(Vector3f(0, 0, 0)).x, 0.05f * (1.0f - 0.36f), 1e-5f) << "towards the centre";
    EXPECT_NEAR(step(Vector3f(5, 0, 0)).x, -0.05f * (1.0f - 0.16f), 1e-5f) << "local space: 2 behind";
    EXPECT_EQ(step(Vector3f(100, 0, 0)).x, 0.0f) << "out of reach";

    // A zone made between the preparation and the step is not in this frame's snapshot.
    system.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
    system.UpdatePrepare(false, 0.1f);
    const size_t before = rs.windRecords.size();
    zone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f, 1.0f);
    EXPECT_EQ(rs.windRecords.size(), before);
    system.UpdateFinish();
    EXPECT_TRUE(rs.windRecords.empty());
    store.Resize(0);
}

// The finish's messages: two particles hitting one plane send one "OnParticleCollision" pair (to the
// system's object with the plane's, and back); a plane destroyed before the finish sends nothing; a system
// with triggers gets "OnParticleTrigger" once per frame.
TEST_F(ParticleUpdate, CollisionsAndTriggersSendTheirMessagesInTheFinish)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startSize, 0.0f, 0.0f);
    SetMinMaxConstants(m.emissionModule.rate, 0.0f, 0.0f);
    CollisionModule& collision = m.collisionModule;
    collision.enabled = true;
    collision.collisionMessages = true;
    static const char* const kPlane[] = {"Transform", nullptr};
    GameObject* planes[3];
    for (int i = 0; i < 3; ++i)
    {
        planes[i] = CreateGameObject("Plane", kPlane);
        m_Objects.push_back(planes[i]);
        collision.planes[i] = planes[i]->QueryComponent<Transform>();
    }
    // The particles fly along z from the origin: a plane facing -z at z = 0.05 in their way, and planes
    // facing -x at x = 10 and x at x = -10 that they never reach.
    const float h = 0.5f * 3.14159265f;
    const struct
    {
        Vector3f at;
        Vector3f angles;
    } places[3] = {{{0, 0, 0.05f}, {-h, 0, 0}}, {{10, 0, 0}, {0, 0, h}}, {{-10, 0, 0}, {0, 0, -h}}};
    for (int i = 0; i < 3; ++i)
    {
        planes[i]->QueryComponent<Transform>()->SetPosition(places[i].at);
        planes[i]->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(places[i].angles));
    }
    system.Emit(2);
    ParticleMessageLog().clear();
    Frame();
    GameObject* own = &system.GetGameObject();
    ASSERT_EQ(ParticleMessageLog().size(), 2u) << "one pair for the one plane met twice";
    EXPECT_EQ(ParticleMessageLog()[0].messageID, kOnParticleCollision.messageID);
    EXPECT_EQ(ParticleMessageLog()[0].receiver, own);
    EXPECT_EQ(ParticleMessageLog()[0].argument, planes[0]);
    EXPECT_EQ(ParticleMessageLog()[1].receiver, planes[0]);
    EXPECT_EQ(ParticleMessageLog()[1].argument, own);

    // The plane is destroyed after the job and before the finish.
    system.Emit(2);
    ParticleMessageLog().clear();
    ParticleSystem::BeginUpdateAll();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), planes[0]));
    DestroyObject(planes[0]);
    ParticleSystem::EndUpdateAll();
    EXPECT_TRUE(ParticleMessageLog().empty());

    collision.enabled = false;
    m.triggerModule.enabled = true;
    system.Emit(1);
    ParticleMessageLog().clear();
    Frame();
    ASSERT_EQ(ParticleMessageLog().size(), 1u);
    EXPECT_EQ(ParticleMessageLog()[0].messageID, kOnParticleTrigger.messageID);
    EXPECT_EQ(ParticleMessageLog()[0].receiver, own);
}

} // namespace particle_update_tests

namespace particle_update_tests
{
// Culling: a system whose renderer leaves every camera stops updating and, seen again, catches up on the
// time it was unseen. A looping 2 s system unseen for 10.3 s runs 0.3 s; a non-looping one that ended
// meanwhile is empty and stopped; a stretched renderer, a renderer outside the scene or settings without a
// closed form never cull.
TEST_F(ParticleUpdate, ACulledSystemStopsUpdatingAndCatchesUpWhenSeenAgain)
{
    struct Case
    {
        const char* name;
        bool looping;
        uint16_t renderMode;
        bool inScene;
        bool closedForm;
        bool culled;
        bool playsOn;
    };
    const Case cases[] = {
        {"looping", true, kParticleRenderBillboard, true, true, true, true},
        {"ended meanwhile", false, kParticleRenderBillboard, true, true, true, false},
        {"stretched", true, kParticleRenderStretch, true, true, false, true},
        {"outside the scene", true, kParticleRenderBillboard, false, true, false, true},
        {"no closed form", true, kParticleRenderBillboard, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_gameTime = 0.0;
        ParticleSystem& system = Make(c.name);
        ParticleSystemModules& m = system.GetModules();
        m.settings.lengthInSec = 2.0f;
        m.settings.looping = c.looping;
        SetMinMaxConstants(m.initialModule.startLifetime, 1.0f, 1.0f);
        m.clampVelocityModule.enabled = !c.closedForm;
        ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        renderer.SetRenderMode(c.renderMode);
        renderer.SetEnabled(c.inScene);
        Renderer::FlushPendingSceneUpdates(true);
        ASSERT_EQ(renderer.IsInScene(), c.inScene);
        system.Play();
        for (int frame = 0; frame < 5; ++frame, g_gameTime += g_dt)
            Frame();
        const float timeAtCull = system.GetTime();
        const size_t countAtCull = system.GetParticleCount();
        renderer.BecameInvisible();
        EXPECT_EQ(system.GetRunState().isCulled, c.culled);
        EXPECT_EQ(Listed(system), !c.culled);
        if (!c.culled)
            continue;
        EXPECT_EQ(system.GetRunState().cullTime, g_gameTime);
        // Unseen, the frames leave it alone.
        for (int frame = 0; frame < 3; ++frame)
            Frame();
        EXPECT_EQ(system.GetTime(), timeAtCull);
        EXPECT_EQ(system.GetParticleCount(), countAtCull);

        g_gameTime += 10.3;
        renderer.BecameVisible();
        EXPECT_FALSE(system.GetRunState().isCulled);
        EXPECT_EQ(system.IsPlaying(), c.playsOn);
        EXPECT_EQ(Listed(system), c.playsOn);
        if (c.playsOn)
        {
            const ParticleSystemRunState& rs = system.GetRunState();
            EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, timeAtCull + 0.3f, 1e-3f);
            EXPECT_FALSE(rs.isStopping);
            // Three more at ten a second, none old enough to have died.
            EXPECT_NEAR(double(system.GetParticleCount()), double(countAtCull) + 3.0, 1.0);
        }
        else
            EXPECT_EQ(system.GetParticleCount(), 0u);
    }
}

// The renderer draws past the particles' centres: a stretched particle's tail trails behind it by
// velocity x (velocity scale + size x length scale / speed), a mesh particle reaches its mesh's extent
// times its size, and every particle is moved by the pivot. The world bounds the renderer culls with hold
// all of it: one particle of size 1 at z after a frame, moving along z at 10.
TEST_F(ParticleUpdate, TheWorldBoundsHoldStretchedTailsMeshExtentsAndThePivot)
{
    // A triangle whose bounds have an extent of length 5.
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    mesh->ResizeVertices(3, 0x01u);
    SharedMeshData& data = mesh->GetWritableSharedData();
    SubMesh sub;
    sub.indexCount = 3;
    data.m_IndexBuffer.clear();
    for (uint8_t index : {0, 0, 1, 0, 2, 0})
        data.m_IndexBuffer.push_back(index);
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(sub);
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(3, 4, 0)));
    struct Case
    {
        const char* name;
        uint16_t renderMode;
        bool withMesh;
        Vector3f pivot;
        float margin;   // around the particle's position
        float tailBack; // how far behind the position (along -z) the box reaches besides
    };
    const Case cases[] = {
        {"billboard", kParticleRenderBillboard, false, Vector3f(0, 0, 0), 0.71f, 0.0f},
        // Behind by 10 x (0.5 + 1 x 2 / 10).
        {"stretched", kParticleRenderStretch, false, Vector3f(0, 0, 0), 0.71f, 7.0f},
        {"mesh", kParticleRenderMesh, true, Vector3f(0, 0, 0), 0.71f * 5.0f, 0.0f},
        {"mesh mode without a mesh", kParticleRenderMesh, false, Vector3f(0, 0, 0), 0.71f, 0.0f},
        {"pivot", kParticleRenderBillboard, false, Vector3f(0.5f, -3.0f, 1.0f), 0.71f + 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = Make(c.name);
        ParticleSystemModules& m = system.GetModules();
        system.GetRunState().canUseProcedural = false; // the box of the particle itself
        SetMinMaxConstants(m.emissionModule.rate, 0.0f, 0.0f);
        SetMinMaxConstants(m.initialModule.startSpeed, 10.0f, 10.0f);
        SetMinMaxConstants(m.initialModule.startSize, 1.0f, 1.0f);
        SetMinMaxConstants(m.initialModule.startLifetime, 100.0f, 100.0f);
        ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        ParticleRendererSettings& settings = renderer.GetSettings();
        settings.renderMode = c.renderMode;
        settings.velocityScale = 0.5f;
        settings.lengthScale = 2.0f;
        settings.pivot = c.pivot;
        if (c.withMesh)
            renderer.SetMesh(0, mesh->GetInstanceID());
        system.Emit(1);
        Frame();
        ASSERT_EQ(system.GetParticleCount(), 1u);
        const ParticleStore& store = system.GetStore();
        const float z = store.positionZ[0];
        ASSERT_NEAR(z, 1.0f, 1e-4f);
        ASSERT_EQ(store.velocityZ[0], 10.0f);
        const AABB bounds = renderer.GetWorldBounds();
        const Vector3f lo = bounds.GetCenter() - bounds.GetExtent();
        const Vector3f hi = bounds.GetCenter() + bounds.GetExtent();
        EXPECT_NEAR(lo.x, -c.margin, 1e-4f);
        EXPECT_NEAR(hi.x, c.margin, 1e-4f);
        EXPECT_NEAR(lo.y, -c.margin, 1e-4f);
        EXPECT_NEAR(hi.y, c.margin, 1e-4f);
        EXPECT_NEAR(lo.z, z - c.tailBack - c.margin, 1e-4f);
        EXPECT_NEAR(hi.z, z + c.margin, 1e-4f);
    }
    DestroyObject(mesh);
}

// A system stopped while culled emits up to its stop, then plays out stopping: culled and played again
// (its loop restarts, it stays culled), stopped 0.3 s later and seen 0.4 s after that, it has run 0.7 s,
// holds the particles born before the stop and is still stopping.
TEST_F(ParticleUpdate, AStopWhileCulledEndsTheEmissionAtTheStop)
{
    ParticleSystem& system = Make();
    ParticleSystemModules& m = system.GetModules();
    SetMinMaxConstants(m.initialModule.startLifetime, 1.0f, 1.0f);
    ParticleSystemRenderer& renderer = *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    Renderer::FlushPendingSceneUpdates(true);
    system.Play();
    Frame();
    g_gameTime = 1.0;
    renderer.BecameInvisible();
    ASSERT_TRUE(system.GetRunState().isCulled);
    // Play restarts the loop and keeps the system suspended.
    system.Play();
    EXPECT_TRUE(system.GetRunState().isCulled);
    EXPECT_FALSE(Listed(system));
    EXPECT_EQ(system.GetTime(), 0.0f);
    g_gameTime = 1.3;
    system.Stop();
    g_gameTime = 1.7;
    renderer.BecameVisible();
    const ParticleSystemRunState& rs = system.GetRunState();
    EXPECT_TRUE(rs.isStopping);
    EXPECT_EQ(rs.stopTime, 1.3);
    EXPECT_NEAR(system.GetTime() + rs.accumulatedTime, 0.7f, 1e-3f);
    EXPECT_NEAR(double(system.GetParticleCount()), 4.0, 1.0);
    EXPECT_TRUE(Listed(system));
}
} // namespace particle_update_tests
