// The particle sample, samples/particles.txt, through the player's start-up stages and its own frame loop
// in this process: the cone fountain under gravity settles near rate × lifetime live particles, the loop
// of bursts gives its bursts once per loop, a system the camera stops seeing stops updating until it is
// seen again, systems of the 3D and 2D worlds collide within a shared raycast budget, and a script goes
// through the particle script face while a legacy clip animates a setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/PlayerStartup.h"
#include "tools/player/ParticleProbe.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace
{
std::string s_Scratch;
bool s_Ready = false;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(
            BuildSampleBundle(TORVO_SAMPLES "/particles.txt", s_Scratch, s_Scratch + "/databuilder.log"));
        ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
        LoadFirstSceneEntry();
        s_Ready = true;
    }
    void TearDown() override { StopPlayerStages(); }
};

// Player loops of a given length on a clock the test moves.
class Frames
{
public:
    void Run(double seconds)
    {
        m_time.Advance(seconds);
        PlayerLoop();
    }

private:
    SteppedPlayerTime m_time;
};

// The scene's particle system on the game object of that name.
ParticleSystem* System(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ParticleSystem::kClassID, objects, true);
    for (Object* object : objects)
        if (auto* system = dynamic_cast<ParticleSystem*>(object);
            system != nullptr && !system->IsPersistent() &&
            std::strcmp(system->GetGameObject().GetName(), name) == 0)
            return system;
    return nullptr;
}

TEST(ParticleSample, ParticleFountainSettlesNearRateTimesLifetime)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* fountain = System("Fountain");
    ASSERT_NE(fountain, nullptr);
    EXPECT_TRUE(fountain->IsPlaying()); // on awake
    Frames frames;
    for (int frame = 0; frame < 600; ++frame)
        frames.Run(1.0 / 60.0);
    EXPECT_TRUE(fountain->IsPlaying());
    EXPECT_NEAR(double(fountain->GetParticleCount()), 50.0, 8.0);
    // The fountain points up: in its own space gravity pulls back along the cone's axis.
    EXPECT_LT(fountain->GetRunState().gravity.z, 0.0f);
}

TEST(ParticleSample, ParticleLoopBurstsGiveTheirBurstsOncePerLoop)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* bursts = System("Loop Bursts");
    ASSERT_NE(bursts, nullptr);
    Frames frames;
    // Up to a loop's start: the next frame wraps the loop.
    for (int frame = 0; frame < 40 && bursts->GetTime() < 1.95f; ++frame)
        frames.Run(0.1);
    std::vector<size_t> births;
    for (int frame = 0; frame < 60; ++frame) // three loops of 2 s
    {
        const size_t before = bursts->GetParticleCount();
        frames.Run(0.1);
        if (before == 0 && bursts->GetParticleCount() > 0)
            births.push_back(bursts->GetParticleCount());
    }
    ASSERT_EQ(births.size(), 3u);
    // At each wrap the end-of-loop burst of 10 to 19 and the start burst of 30.
    for (size_t count : births)
    {
        EXPECT_GE(count, 40u);
        EXPECT_LE(count, 49u);
    }
}

// The fireworks: both launchers name the one spark system as their death sub-emitter; their rockets climb
// high enough to pass the ceiling plane but bounce off it, and the sparks appear only once rockets die
// (the spark system plays by no means of its own). The rockets' collisions and the sparks' trigger exits
// reach the scripts of the objects as one message per collider and update and one a frame.
TEST(ParticleSample, ParticleFireworks)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* launchers[2] = {System("Rockets"), System("Rockets 2")};
    ParticleSystem* sparks = System("Sparks");
    ASSERT_NE(launchers[0], nullptr);
    ASSERT_NE(launchers[1], nullptr);
    ASSERT_NE(sparks, nullptr);
    for (ParticleSystem* launcher : launchers)
    {
        EXPECT_TRUE(launcher->GetModules().subModule.enabled);
        EXPECT_EQ(launcher->GetModules().subModule.subEmitterDeath.Dereference(), sparks);
        EXPECT_TRUE(launcher->GetModules().collisionModule.enabled);
    }
    EXPECT_TRUE(sparks->GetModules().triggerModule.enabled);
    EXPECT_FALSE(sparks->GetModules().settings.playOnAwake);

    Frames frames;
    float highest = -1e9f;
    size_t mostSparks = 0;
    std::map<std::string, ParticleMessageCounts>& heard = GetParticleMessageCounts();
    heard.clear();
    int collisionFrames = 0, triggerFrames = 0;
    for (int frame = 0; frame < 300; ++frame) // 5 s: two and a half loops of each launcher
    {
        frames.Run(1.0 / 60.0);
        // One "OnParticleCollision" per launcher and collider in an update, to the launcher with the
        // ceiling and to the ceiling with the launcher; one "OnParticleTrigger" to the sparks a frame.
        for (const char* launcher : {"Rockets", "Rockets 2"})
        {
            EXPECT_LE(heard[launcher].collisions, 1) << launcher << ", frame " << frame;
            for (const std::string& other : heard[launcher].others)
                EXPECT_EQ(other, "Ceiling") << launcher << ", frame " << frame;
        }
        const std::vector<std::string>& ceiling = heard["Ceiling"].others;
        EXPECT_EQ(heard["Ceiling"].collisions, heard["Rockets"].collisions + heard["Rockets 2"].collisions) << frame;
        EXPECT_EQ(std::set<std::string>(ceiling.begin(), ceiling.end()).size(), ceiling.size()) << frame;
        EXPECT_LE(heard["Sparks"].triggers, 1) << frame;
        collisionFrames += heard["Ceiling"].collisions > 0 ? 1 : 0;
        triggerFrames += heard["Sparks"].triggers;
        heard.clear();
        for (ParticleSystem* launcher : launchers)
        {
            const ParticleStore& store = launcher->GetStore();
            const Matrix4x4f& toWorld = launcher->GetRunState().localToWorld;
            for (size_t i = 0; i < store.array_size(); ++i)
            {
                const Vector3f p = toWorld.MultiplyPoint3(
                    Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]));
                highest = std::max(highest, p.y);
            }
        }
        mostSparks = std::max(mostSparks, sparks->GetParticleCount());
    }
    // The ceiling is at 1.5; without it the fastest rockets would climb past 2.
    EXPECT_GT(highest, 1.3f);
    EXPECT_LE(highest, 1.5f + 1e-3f);
    EXPECT_TRUE(sparks->GetRunState().isSubEmitter);
    EXPECT_GE(mostSparks, 5u);
    EXPECT_GT(collisionFrames, 0);
    EXPECT_GT(triggerFrames, 0);
}

// The scene's camera.
Camera* SceneCamera()
{
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::kClassID, objects, true);
    for (Object* object : objects)
        if (auto* camera = dynamic_cast<Camera*>(object); camera != nullptr && !camera->IsPersistent())
            return camera;
    return nullptr;
}

// The camera turned away from both systems for 10.3 s: each stops updating at the frame it is no longer
// seen, and the loop of bursts (a 2 s loop) seen again runs 0.3 s before it plays on, so its loop time is
// where an uninterrupted run would have put it.
TEST(ParticleSample, ParticleCullingCatchUp)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* bursts = System("Loop Bursts");
    Camera* camera = SceneCamera();
    ASSERT_NE(bursts, nullptr);
    ASSERT_NE(camera, nullptr);
    Transform& eye = *camera->GetGameObject().QueryComponent<Transform>();
    const Vector3f seeing = eye.GetPosition();
    Frames frames;
    for (int frame = 0; frame < 5; ++frame)
        frames.Run(0.1);
    ASSERT_FALSE(bursts->GetRunState().isCulled);

    // Far behind the camera's old place, still looking the same way: nothing is in view.
    eye.SetPosition(seeing + Vector3f(0.0f, 0.0f, 1000.0f));
    // The scene reports a renderer unseen at the end of the first frame no camera saw it in.
    for (int frame = 0; frame < 3 && !bursts->GetRunState().isCulled; ++frame)
        frames.Run(0.1);
    ASSERT_TRUE(bursts->GetRunState().isCulled);
    const float timeAtCull = bursts->GetTime();
    const double cullTime = bursts->GetRunState().cullTime;
    for (int frame = 0; frame < 103; ++frame)
    {
        frames.Run(0.1);
        ASSERT_EQ(bursts->GetTime(), timeAtCull) << frame;
    }

    eye.SetPosition(seeing);
    frames.Run(0.1);
    EXPECT_FALSE(bursts->GetRunState().isCulled);
    EXPECT_TRUE(bursts->IsPlaying());
    const double unseen = ParticleSystemManager::GetFrameTime().gameTime - cullTime;
    // The catch-up covers the loop's share of the time unseen; the frame that saw it again may step it once
    // more.
    const double expected = std::fmod(double(timeAtCull) + unseen, 2.0);
    const double got = double(bursts->GetTime() + bursts->GetRunState().accumulatedTime);
    EXPECT_NEAR(std::remainder(got - expected, 2.0), 0.0, 0.11) << "unseen " << unseen;
}

// Demo.ParticleProbe on "Probe System": each of the sixteen calls of the script face answers what the
// system holds, and the legacy clip "ProbeLife" sets the start lifetime through the particle bindings
// (1 to 3 over its first second, held at 3), overriding the probe's own write.
TEST(ParticleSample, ParticleScriptCalls)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* probed = System("Probe System");
    ASSERT_NE(probed, nullptr);
    const std::vector<std::string>& log = GetParticleProbeLog();
    Frames frames;
    for (int frame = 0; frame < 200 && log.size() < 8; ++frame)
        frames.Run(1.0 / 60.0);
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0], "own EmissionModule: NullReferenceException: Do not create your own module instances, get "
                      "them from a ParticleSystem instance");
    EXPECT_EQ(log[1], "Stop: isPlaying False, particleCount 0");
    EXPECT_EQ(log[2], "startLifetime 2.5000, duration 3.0000");
    // One second at 2 to 6 a second, then the time past the duration stored as it is.
    int simulated = -1;
    char playing[8] = {};
    ASSERT_EQ(std::sscanf(log[3].c_str(), "Simulate(1, restart): time 1.0000, isPlaying %5[a-zA-Z], particleCount %d",
                          playing, &simulated),
              2)
        << log[3];
    EXPECT_STREQ(playing, "False");
    EXPECT_GE(simulated, 1);
    EXPECT_LE(simulated, 6);
    EXPECT_EQ(log[4], "set_time(7.5): time 7.5000");
    EXPECT_EQ(log[5], "Play: isPlaying True");
    EXPECT_EQ(log[6], "Emit(4): 4 more, Emit(0): 0 more");
    EXPECT_EQ(log[7], "after 90 updates: startLifetime 3.0000, isPlaying True, particles some");

    // The probe's writes reached the native system.
    const ParticleSystemModules& modules = probed->GetModules();
    EXPECT_TRUE(modules.settings.playOnAwake);
    EXPECT_EQ(modules.initialModule.startSpeed.scalar, 3.0f);
    EXPECT_TRUE(modules.emissionModule.enabled);
    EXPECT_EQ(modules.emissionModule.rate.minMaxState, 3);
    EXPECT_EQ(modules.emissionModule.rate.scalar, 6.0f);
    EXPECT_EQ(probed->GetStartLifetime(), 3.0f);
}

// The world's lowest point of a system's particles.
float Lowest(ParticleSystem& system)
{
    const ParticleStore& store = system.GetStore();
    const Matrix4x4f& toWorld = system.GetRunState().localToWorld;
    float lowest = 1e9f;
    for (size_t i = 0; i < store.array_size(); ++i)
        lowest = std::min(lowest, toWorld.MultiplyPoint3(Vector3f(store.positionX[i], store.positionY[i],
                                                                  store.positionZ[i]))
                                      .y);
    return lowest;
}

// World collisions: the three medium systems of 10, 100 and 1000 particles share the bundle's raycast
// budget of 256 as 10, 100 and 146 (an even share of 85 each, capped by the count, and what is left in list
// order); on the one frame in five the low system takes part it is shared four ways (64 each: 10, 100, 126
// and the low system's 20). The floors stop every fall, the 2D one a box of the 2D world.
TEST(ParticleSample, ParticleWorldCollision)
{
    ASSERT_TRUE(s_Ready) << "the player did not start on the particle bundle";
    ParticleSystem* medium[3] = {System("World 10"), System("World 100"), System("World 1000")};
    ParticleSystem* low = System("World Low");
    ParticleSystem* flat = System("World 2D");
    for (ParticleSystem* system : medium)
        ASSERT_NE(system, nullptr);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetModules().collisionModule.collisionMode, kCollision2D);

    // Each burst anew, whatever frames ran before.
    for (ParticleSystem* system : {medium[0], medium[1], medium[2], low, flat})
    {
        system->Stop();
        system->Clear(true);
        system->Play();
    }
    Frames frames;
    frames.Run(1.0 / 60.0);
    ASSERT_EQ(medium[0]->GetParticleCount(), 10u);
    ASSERT_EQ(medium[1]->GetParticleCount(), 100u);
    ASSERT_EQ(medium[2]->GetParticleCount(), 1000u);
    ASSERT_EQ(low->GetParticleCount(), 20u);
    std::vector<int> lowFrames;
    for (int frame = 0; frame < 20; ++frame)
    {
        frames.Run(1.0 / 60.0);
        const bool lowCasts = low->collisionBudget > 0;
        if (lowCasts)
            lowFrames.push_back(frame);
        const int32_t expected[3] = {10, 100, lowCasts ? 126 : 146};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(medium[i]->collisionBudget, expected[i]) << "system " << i << ", frame " << frame;
        EXPECT_EQ(low->collisionBudget, lowCasts ? 20 : 0) << frame;
    }
    ASSERT_EQ(lowFrames.size(), 4u);
    for (size_t i = 1; i < lowFrames.size(); ++i)
        EXPECT_EQ(lowFrames[i] - lowFrames[i - 1], 5);

    // The floors stop the fall: the 3D floor's top is at -13.5, the 2D floor's at -23.5. The systems fall
    // 2.5 units and meet their floors about 0.7 s after their burst.
    const struct
    {
        ParticleSystem* system;
        size_t count;
        float floorTop;
    } falling[] = {{medium[0], 10, -13.5f}, {medium[1], 100, -13.5f}, {medium[2], 1000, -13.5f},
                   {low, 20, -13.5f},       {flat, 50, -23.5f}};
    float lowest[std::size(falling)];
    std::fill(std::begin(lowest), std::end(lowest), 1e9f);
    for (int frame = 0; frame < 40; ++frame)
    {
        frames.Run(1.0 / 60.0);
        for (size_t k = 0; k < std::size(falling); ++k)
            lowest[k] = std::min(lowest[k], Lowest(*falling[k].system));
    }
    for (size_t k = 0; k < std::size(falling); ++k)
    {
        const char* name = falling[k].system->GetGameObject().GetName();
        EXPECT_EQ(falling[k].system->GetParticleCount(), falling[k].count) << name;
        EXPECT_GT(lowest[k], falling[k].floorTop - 0.1f) << name;
        EXPECT_LT(lowest[k], falling[k].floorTop + 0.1f) << name; // the particles reach it
    }

    // At rest on the floors over ten more seconds: no particle sinks into its box (the 3D systems collide
    // from inside shapes too), none falls through, and the resting heights hold still. The particles'
    // radius is 0.05: resting, their centres are that far above the floor's top.
    float settled[std::size(falling)];
    std::fill(std::begin(settled), std::end(settled), 1e9f);
    for (int frame = 0; frame < 600; ++frame)
    {
        frames.Run(1.0 / 60.0);
        for (size_t k = 0; k < std::size(falling); ++k)
        {
            const float now = Lowest(*falling[k].system);
            if (frame == 60)
                settled[k] = now;
            lowest[k] = std::min(lowest[k], now);
        }
    }
    for (size_t k = 0; k < std::size(falling); ++k)
    {
        const char* name = falling[k].system->GetGameObject().GetName();
        EXPECT_EQ(falling[k].system->GetParticleCount(), falling[k].count) << name;
        EXPECT_GT(lowest[k], falling[k].floorTop + 0.05f - 0.005f) << name;
        EXPECT_NEAR(Lowest(*falling[k].system), settled[k], 0.002f) << name;
    }
}

constexpr char kScratchTemplate[] = "/tmp/torvo-particle-sample-XXXXXX";
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
