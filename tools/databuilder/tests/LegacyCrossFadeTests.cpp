// The legacy bundle's Fader cross-fades its Arm from "Low" (x = 1) to "High" (x = 3) over half a second:
// half way the arm is at 2, at the end at 3 with "Low" still fading at weight 0, and on the next tick
// "Low" gives its final sample (weight 0.0001001) and stops.
#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace
{
using namespace legacy_bundle;

TEST(LegacyCrossFade, HalfWayTheArmIsBetweenTheClipsAndTheFadedStateStopsAfterItsFinalSample)
{
    Rig rig("Fader");
    ASSERT_NE(rig.native, nullptr);
    ASSERT_NE(rig.arm, nullptr);
    EXPECT_FALSE(rig.script->get_isPlaying()) << "Fader does not play on load";

    // Ticks at 0, 0.5 and 1.0 of the clip, then the fade from 1.0 on.
    Clocked clock(10.0);
    ASSERT_DOUBLE_EQ(clock.Now(), 10.0);
    ASSERT_TRUE(rig.script->Play(RT_STR("Low")));
    clock.Frame(0.5);
    clock.Frame(0.5);
    EXPECT_DOUBLE_EQ(clock.Now(), 11.0);
    EXPECT_FLOAT_EQ(rig.arm->GetLocalPosition().x, 1.0f);

    rig.script->CrossFade(RT_STR("High"), 0.5f);
    clock.Frame(0.25);
    EXPECT_FLOAT_EQ(rig.arm->GetLocalPosition().x, 2.0f);
    clock.Frame(0.25);
    EXPECT_FLOAT_EQ(rig.arm->GetLocalPosition().x, 3.0f);
    EXPECT_TRUE(rig.script->IsPlaying(RT_STR("Low"))) << "still fading, at weight 0";
    clock.Frame(0.1);
    EXPECT_FLOAT_EQ(rig.arm->GetLocalPosition().x, 2.9997998f);
    EXPECT_FALSE(rig.script->IsPlaying(RT_STR("Low")));
    EXPECT_TRUE(rig.script->IsPlaying(RT_STR("High")));
    rig.script->Stop();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
