// The spring part on the game's test engine: the squash curve and the push's rise and fall as tables;
// the cooldown of a normal and a quick-cycle spring (a trigger exactly at the cycle length accepted);
// the push along the turned direction in the push window only; the squash in a fixed update; the link
// state from the component's part count; the quick-cycle counter over start and destruction.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/ParticleSystem.h"
#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/SpringPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace spring_tests
{
using namespace part_test;

// The expected scales fall from 1 to 0.3 over the first 0.5 s, hold until 0.8 and climb back by
// 1.1; elapsed times outside 0 to 1.1 give 1. At 0.95 half of the 0.3 s return is done, so the
// scale is 1 - 0.7 x 0.5 = 0.65, the same as halfway down at 0.25.
TEST(SpringLaws, TheSquashCompressesHoldsAndReturnsOverTheCycle)
{
    // The quick-cycle count is static, so one left over from another test would show here; the
    // assertion stops the test before the table for the normal cycle is tried.
    ASSERT_FALSE(SpringPart::get_AnyQuickCycle());
    struct Case
    {
        float elapsed, scale;
    } cases[] = {{0.0f, 1.0f},
                 {0.25f, 0.65f},
                 {0.5f, 0.3f},
                 {0.79f, 0.3f},
                 {0.8f, 0.3f},
                 {0.95f, 1.0f - 0.7f * 0.5f},
                 {1.0f, 1.0f - 0.7f * (1.0f - 0.2f / 0.3f)},
                 {1.1f, 1.0f},
                 {-1.0f, 1.0f},
                 {5.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SpringPart::SquashScale(c.elapsed), c.scale, 1e-5f) << c.elapsed;
    EXPECT_NEAR(SpringPart::SquashScale(1.0f), 0.767f, 1e-3f);
    // The push is a parabola over 0.5 s with its peak in the middle. At 0.125 s a quarter of the
    // window has passed: 4 x 0.25 x 0.75 x 10 = 7.5, and 0.375 s mirrors it.
    const float pushes[][2] = {{0.0f, 0.0f}, {0.25f, 10.0f}, {0.5f, 0.0f}, {0.125f, 7.5f}, {0.375f, 7.5f}};
    for (const auto& p : pushes)
        EXPECT_NEAR(SpringPart::PushMagnitude(p[0], 10.0f), p[1], 1e-5f) << p[0];
}

class Spring : public PartSuite
{
protected:
    void SetUp() override
    {
        PartSuite::SetUp();
        audio = gametest::Create<GameAudioManager>();
        GameBehaviour::s_gameData = gametest::Create<GameData>();
    }
    void TearDown() override
    {
        // These statics outlive a test, so they are reset by hand; a quick-cycle count left above
        // zero would carry over into the tests that expect none.
        GameAudioManager::s_instance = nullptr;
        GameBehaviour::s_gameData = nullptr;
        SpringPart::s_quickCycleCount = 0;
        PartSuite::TearDown();
    }
    // A spring in a component of `parts` parts, started at game time 0.
    SpringPart* Make(bool quick, int32_t parts = 2)
    {
        auto* spring = gametest::Create<SpringPart>();
        // Set before Start, because a quick-cycle spring is expected in the static count as soon
        // as Make returns.
        spring->m_quickCycle = quick;
        spring->m_contraption = vehicle;
        spring->m_assignedIndex = 0;
        body = static_cast<Rigidbody*>(gametest::AddSibling(spring, rt::ClassOf<Rigidbody>()));
        burst = gametest::Create<ParticleSystem>();
        spring->m_burstParticles = burst;
        auto* c = rt::New<ConnectedComponent>();
        c->partCount = parts;
        c->partsOfType23 = rt::NewObject<rt::List<BasePart*>>();
        // The list is emptied first so that the new component lands at index 0, the index assigned
        // to the spring above. body and burst likewise belong to the latest spring made.
        vehicle->m_connectedComponents->Clear();
        vehicle->m_connectedComponents->Add(c);
        spring->Start();
        spring->OnVehicleBuilt();
        return spring;
    }
    void At(float time) { gametest::Engine().time = time; }

    GameAudioManager* audio = nullptr;
    Rigidbody* body = nullptr;
    ParticleSystem* burst = nullptr;
};

TEST_F(Spring, ACycleMustEndBeforeTheNextTriggerAndExactlyItsLengthIsEnough)
{
    struct Case
    {
        bool quick;
        float second;
        bool accepted;
    } cases[] = {{false, 1.0f, false},
                 {true, 1.0f, true},
                 {false, 1.1f, true},
                 {true, 0.95f, true},
                 {true, 0.9f, false}};
    for (const Case& c : cases)
    {
        SpringPart* spring = Make(c.quick);
        // 0.5 and 0.5 + 1.1 are such that their difference is the cycle length exactly.
        At(0.5f);
        spring->OnPress();
        EXPECT_FLOAT_EQ(spring->m_lastTriggerTime, 0.5f);
        EXPECT_EQ(g_partEmitted[NativeOf(burst)], 1);
        At(0.5f + c.second);
        spring->OnPress();
        // A refused press leaves the trigger time at 0.5, so any other value means the second
        // press was accepted.
        EXPECT_EQ(spring->m_lastTriggerTime != 0.5f, c.accepted) << c.quick << " " << c.second;
        EXPECT_EQ(g_partEmitted[NativeOf(burst)], c.accepted ? 2 : 1);
        // Takes a quick spring out of the static count again before the next case makes its own.
        spring->OnDestroy();
    }
}

TEST_F(Spring, ItPushesAlongItsTurnedDirectionInThePushWindowAndSquashesUntilTheCycleEnds)
{
    SpringPart* spring = Make(false);
    // Turned a quarter about forward: the local up push points along -x.
    NativeOf(spring->get_gameObject())->rotation =
        Quaternion{0, 0, std::sin(-0.785398f), std::cos(-0.785398f)};
    NativeOf(spring->get_gameObject())->position = Vector3{1, 1, 0};
    At(1.0f);
    spring->OnPress();
    struct Case
    {
        float elapsed;
        bool pushes;
        float force;
    } cases[] = {{0.0f, true, 0.0f},
                 {0.25f, true, 10.0f},
                 {0.49f, true, SpringPart::PushMagnitude(0.49f, 10.0f)},
                 {0.5f, false, 0.0f},
                 {1.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        // Clearing per case leaves just this step's force to count. At 0 s a force of zero is
        // still recorded, while at 0.5 s none is, so the window includes its start and excludes
        // its end.
        g_partForces.clear();
        At(1.0f + c.elapsed);
        spring->FixedUpdate();
        EXPECT_TRUE(spring->IsActive()) << "pushing until the cycle ends, " << c.elapsed;
        EXPECT_EQ(g_partForces[NativeOf(body)].size(), c.pushes ? 1u : 0u) << c.elapsed;
        if (c.pushes)
        {
            // The quaternion holds half of a -90 degree turn about z, which takes (0, 1, 0) to (1,
            // 0, 0): the whole push shows as positive x and y stays 0.
            EXPECT_NEAR(g_partForces[NativeOf(body)][0].x, c.force, 1e-4f) << c.elapsed;
            EXPECT_NEAR(g_partForces[NativeOf(body)][0].y, 0.0f, 1e-4f) << c.elapsed;
        }
        EXPECT_NEAR(g_partScales[NativeOf(spring->get_gameObject())].y, SpringPart::SquashScale(c.elapsed),
                    1e-5f);
    }
    // Past the cycle: no longer pushing, the scale left as it was.
    g_partScales[NativeOf(spring->get_gameObject())] = Vector3{1, 0.5f, 1};
    // The curve gives 1 at 1.2 s, so a scale still at 0.5 proves that nothing was written.
    At(1.0f + 1.2f);
    spring->FixedUpdate();
    EXPECT_FALSE(spring->IsActive());
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(spring->get_gameObject())].y, 0.5f);
}

TEST_F(Spring, AQuickCycleSpringAtOneSecondHasEndedAndLeavesItsScale)
{
    SpringPart* quick = Make(true);
    EXPECT_TRUE(SpringPart::get_AnyQuickCycle());
    At(1.0f);
    quick->OnPress();
    // A marker value: a normal spring would still be at about 0.767 one second in, but the quick
    // cycle is over by then and must leave 0.5 alone.
    g_partScales[NativeOf(quick->get_gameObject())] = Vector3{1, 0.5f, 1};
    At(2.0f);
    quick->FixedUpdate();
    EXPECT_FLOAT_EQ(g_partScales[NativeOf(quick->get_gameObject())].y, 0.5f);
    quick->OnDestroy();
    EXPECT_FALSE(SpringPart::get_AnyQuickCycle());
}

TEST_F(Spring, AnUnlinkedSpringNeverTriggers)
{
    // A component of no parts or of the spring alone gives it nothing to push against, so the
    // press must leave the trigger time at its idle value.
    for (int32_t parts : {0, 1})
    {
        SpringPart* spring = Make(false, parts);
        EXPECT_FALSE(spring->CanBeActivated());
        At(5.0f);
        spring->OnPress();
        EXPECT_FLOAT_EQ(spring->m_lastTriggerTime, SpringPart::kIdleTime);
    }
    SpringPart* loose = Make(false, 3);
    loose->m_assignedIndex = -1;
    // The link state is worked out when the vehicle is built, so it has to run again after the
    // index changes; -1 means no component, whatever the part count of 3 says.
    loose->OnVehicleBuilt();
    EXPECT_FALSE(loose->CanBeActivated());
    // Two parts are the smallest component that counts as linked.
    SpringPart* linked = Make(false, 2);
    EXPECT_TRUE(linked->CanBeActivated());
    EXPECT_EQ(linked->IsToggle(), 0);
    linked->m_rotation = 6;
    EXPECT_EQ(linked->GetFacingDirection(), 2);
}
} // namespace spring_tests
