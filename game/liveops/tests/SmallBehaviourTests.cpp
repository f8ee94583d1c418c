// The small timed and utility behaviours: the time-limit prop's test in whole hundredths, the flags
// object that goes once every flag is set, the delayed destruction, and the platform facts.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DeviceInfo.h"
#include "game/liveops/SmallBehaviours.h"

namespace
{
namespace TE = TorvoEngine;

class SmallBehaviourTest : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override { gametest::ResetEngine(); }
};

TEST_F(SmallBehaviourTest, TheTimeLimitCountsWholeHundredthsRoundedDown)
{
    struct Case
    {
        float limit, time;
        bool met;
    } cases[] = {{12.34f, 12.349f, true}, {12.34f, 12.35f, false}, {12.34f, 12.34f, true},
                 {12.34f, 0.0f, true},    {0.0f, 0.009f, true},    {0.0f, 0.01f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeLimitProp::IsWithinLimit(c.limit, c.time), c.met) << c.limit << " against " << c.time;
    auto* prop = gametest::Create<TimeLimitProp>();
    prop->Ctor();
    prop->m_timeLimit = 3.5f;
    MeshPropBehaviour* base = prop;
    EXPECT_TRUE(base->get_HasCompletionTest()) << "answered by the prop's own body";
    EXPECT_FLOAT_EQ(prop->get_TimeLimit(), 3.5f);
    auto* plain = gametest::Create<MeshPropBehaviour>();
    EXPECT_FALSE(plain->get_HasCompletionTest());
}

TEST_F(SmallBehaviourTest, AnObjectGoesOnceAllItsFlagsAreSet)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> flags;
        bool missing;
        bool destroyed;
    } cases[] = {{"all set", {1, 2}, false, true},
                 {"one not set", {1, 0}, false, false},
                 {"an empty list", {}, false, true},
                 {"no list", {}, true, false}};
    for (const Case& c : cases)
    {
        auto* object = gametest::Create<DestroyWhenAllSet>();
        if (!c.missing)
        {
            object->m_flags = rt::NewArray<int32_t>(static_cast<int32_t>(c.flags.size()));
            for (size_t i = 0; i < c.flags.size(); ++i)
                object->m_flags->Data()[i] = c.flags[i];
        }
        TE::GameObject* host = object->get_gameObject();
        object->Update();
        EXPECT_EQ(TE::Object::RtIsNull(host), c.destroyed) << c.name;
    }
}

TEST_F(SmallBehaviourTest, ADelayedObjectGoesWhenItsWaitEnds)
{
    auto* object = gametest::Create<DestroyAfterDelay>();
    object->Ctor();
    EXPECT_FLOAT_EQ(object->m_delay, 1.0f);
    TE::GameObject* host = object->get_gameObject();
    object->Start();
    EXPECT_FALSE(TE::Object::RtIsNull(host)) << "waiting";
    gametest::StepCoroutines();
    EXPECT_TRUE(TE::Object::RtIsNull(host));
    auto* silent = gametest::Create<DestroyWhenSilent>();
    TE::GameObject* silentHost = silent->get_gameObject();
    silent->Update();
    EXPECT_FALSE(TE::Object::RtIsNull(silentHost)) << "without an audio source the object stays";
    EXPECT_EQ(DeviceInfo::get_ActivePlatform(), 0);
    EXPECT_FALSE(DeviceInfo::get_HasPlatformFlag());
}
} // namespace
