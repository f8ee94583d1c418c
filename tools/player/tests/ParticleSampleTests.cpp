// The particle sample, samples/particles.txt, through the player's start-up stages and its own frame loop
// in this process: the cone fountain under gravity settles near rate × lifetime live particles, and the
// loop of bursts gives its bursts once per loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/startup/PlayerStartup.h"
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

constexpr char kScratchTemplate[] = "/tmp/torvo-particle-sample-XXXXXX";
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
