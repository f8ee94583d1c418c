// The legacy bundle's Root slides its Arm on the looping clip "Slide" (x = 2t over one second), played on
// load, ticked by the player's frame hook: a quarter second in the arm is at 0.5, one and a half seconds
// in at 1.0 (the loop's second pass); played once, it ends on the last key, stops and then writes nothing.
// Each tick that writes the arm tells its game object once, with the position bit only.
#include <vector>

#include "engine/meshes/MeshFilter.h"
#include "engine/objects/MessageRegistry.h"
#include "tools/databuilder/tests/LegacyAnimationBundle.h"

namespace
{
using namespace legacy_bundle;
namespace TE = TorvoEngine;

float ArmX(const Rig& rig)
{
    return rig.arm->GetLocalPosition().x;
}

// The transform change notices the game objects of mesh filters received, with their flags. The arms
// that draw carry a mesh filter, and their game objects already listen for changes (the renderer does),
// so the filter hears every notice its game object is sent.
struct Notice
{
    GameObject* object;
    int32_t flags;
};
std::vector<Notice> s_Notices;

void RecordNotice(Object* receiver, int32_t, MessageData& data)
{
    s_Notices.push_back(Notice{static_cast<Torvo::Component*>(receiver)->GetGameObjectPtr(), data.GetInt()});
}

// Registered with the player's modules, before the message tables are built.
void RegisterNoticeListener()
{
    RegisterMessageCallback(MeshFilter::kClassID, kOnTransformChanged, &RecordNotice, kMessageParamInt);
}

// The flags of the notices the arm's game object received since the last call.
std::vector<int32_t> TakeArmNotices(const Rig& rig)
{
    std::vector<int32_t> flags;
    for (const Notice& notice : s_Notices)
        if (notice.object == rig.arm->GetGameObjectPtr())
            flags.push_back(notice.flags);
    s_Notices.clear();
    return flags;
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
    TakeArmNotices(rig);
    clock.Frame(0.25);
    EXPECT_NEAR(ArmX(rig), 0.5f, 1e-5f);
    EXPECT_EQ(TakeArmNotices(rig), std::vector<int32_t>{kChangedPosition}) << "one notice, position only";
    clock.Frame(1.25);
    EXPECT_NEAR(ArmX(rig), 1.0f, 1e-5f) << "11.5: the loop's second pass, half way";
    EXPECT_EQ(TakeArmNotices(rig), std::vector<int32_t>{kChangedPosition});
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
    TakeArmNotices(rig);
    // At 11.5 the state has passed its end: it writes its last key and stops.
    clock.Frame(1.5);
    EXPECT_NEAR(ArmX(rig), 2.0f, 1e-5f);
    EXPECT_FALSE(rig.script->IsPlaying(RT_STR("Slide")));
    EXPECT_FALSE(rig.script->get_isPlaying());
    EXPECT_EQ(TakeArmNotices(rig), std::vector<int32_t>{kChangedPosition}) << "the last key's write";
    rig.arm->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
    TakeArmNotices(rig);
    clock.Frame(0.25);
    EXPECT_EQ(ArmX(rig), 7.0f);
    EXPECT_EQ(TakeArmNotices(rig), std::vector<int32_t>()) << "a stopped state tells nobody";

    rig.script->set_wrapMode(TE::WrapMode::Loop);
    rig.script->Play(RT_STR("Slide"));
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    AddEngineModuleRegistrar(&RegisterNoticeListener);
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
