// The legacy bundle's Root slides its Arm on the looping clip "Slide" (x = 2t over one second), played on
// load, ticked by the player's frame hook: a quarter second in the arm is at 0.5, one and a half seconds
// in at 1.0 (the loop's second pass); played once, it ends on the last key, stops and then writes nothing.
#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace
{
using namespace legacy_bundle;
namespace TE = TorvoEngine;

float ArmX(const Rig& rig)
{
    return rig.arm->GetLocalPosition().x;
}

TEST(LegacySlide, TheArmFollowsTheLoopingClipPlayedOnLoad)
{
    Rig rig("Root");
    ASSERT_NE(rig.native, nullptr);
    ASSERT_NE(rig.arm, nullptr);
    EXPECT_TRUE(rig.native->GetPlayAutomatically());
    EXPECT_TRUE(rig.script->IsPlaying(RT_STR("Slide"))) << "played on load";

    Clocked clock(10.0);
    ASSERT_DOUBLE_EQ(clock.Now(), 10.0);
    // From the start of the clip at 10.0.
    rig.script->Stop();
    ASSERT_TRUE(rig.script->Play(RT_STR("Slide")));
    clock.Frame(0.25);
    EXPECT_NEAR(ArmX(rig), 0.5f, 1e-5f);
    clock.Frame(1.25);
    EXPECT_NEAR(ArmX(rig), 1.0f, 1e-5f) << "11.5: the loop's second pass, half way";
    EXPECT_TRUE(rig.script->IsPlaying(RT_STR("Slide")));
}

TEST(LegacySlide, PlayedOnceTheArmEndsOnTheLastKeyAndTheNextTickWritesNothing)
{
    Rig rig("Root");
    ASSERT_NE(rig.native, nullptr);
    ASSERT_NE(rig.arm, nullptr);
    Clocked clock(10.0);
    ASSERT_DOUBLE_EQ(clock.Now(), 10.0);
    rig.script->Stop();
    rig.script->set_wrapMode(TE::WrapMode::Once);
    ASSERT_TRUE(rig.script->Play(RT_STR("Slide")));
    // At 11.5 the state has passed its end: it writes its last key and stops.
    clock.Frame(1.5);
    EXPECT_NEAR(ArmX(rig), 2.0f, 1e-5f);
    EXPECT_FALSE(rig.script->IsPlaying(RT_STR("Slide")));
    EXPECT_FALSE(rig.script->get_isPlaying());
    rig.arm->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    clock.Frame(0.25);
    EXPECT_EQ(ArmX(rig), 7.0f);

    rig.script->set_wrapMode(TE::WrapMode::Loop);
    rig.script->Play(RT_STR("Slide"));
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
