// The small timed and utility behaviours: the time-limit prop's test in whole hundredths, the flags
// object that goes once every flag is set, the delayed destruction on game time, the renderer shown for
// a while (two shows leave two waits, the first to end hides it), the object that goes when its sound
// ends, and the platform facts.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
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
    // Both values are compared as whole hundredths: 12.349 counts as 1234 and still meets a limit
    // of 12.34, while 12.35 counts as 1235 and does not.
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
    // Asked through a base pointer, so the answer shows that the call is virtual. The plain
    // behaviour below answers false.
    MeshPropBehaviour* base = prop;
    EXPECT_TRUE(base->get_HasCompletionTest()) << "answered by the prop's own body";
    EXPECT_FLOAT_EQ(prop->get_TimeLimit(), 3.5f);
    auto* plain = gametest::Create<MeshPropBehaviour>();
    EXPECT_FALSE(plain->get_HasCompletionTest());
}

TEST_F(SmallBehaviourTest, AnObjectGoesOnceAllItsFlagsAreSet)
{
    // An empty list and a missing one differ: with no flag left to wait for the object goes, but
    // without a list it stays.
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
        // Taken before Update, because a destroyed component may no longer be asked for its game
        // object.
        TE::GameObject* host = object->get_gameObject();
        object->Update();
        // The pointer itself stays non-null. RtIsNull also reports a destroyed engine object as
        // null, so it is the test to use here.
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
    // Timed waits are off in this fixture, so one step ends the wait whatever its length. The
    // length itself is tested with TimedBehaviourTest.
    gametest::StepCoroutines();
    EXPECT_TRUE(TE::Object::RtIsNull(host));
    auto* silent = gametest::Create<DestroyWhenSilent>();
    TE::GameObject* silentHost = silent->get_gameObject();
    silent->Update();
    EXPECT_FALSE(TE::Object::RtIsNull(silentHost)) << "without an audio source the object stays";
    EXPECT_EQ(DeviceInfo::get_ActivePlatform(), 0);
    EXPECT_FALSE(DeviceInfo::get_HasPlatformFlag());
}
// The renderers' and audio sources' engine side.
std::map<gametest::NativeObject*, bool> g_rendererOn;
// A lookup adds a missing entry as false, so a source that was never marked counts as silent.
std::map<gametest::NativeObject*, bool> g_sourcePlaying;

class TimedBehaviourTest : public SmallBehaviourTest
{
protected:
    void SetUp() override
    {
        // The base set-up resets the engine, so it has to come before the bodies and settings
        // below, which it could otherwise undo.
        SmallBehaviourTest::SetUp();
        g_rendererOn.clear();
        g_sourcePlaying.clear();
        using TE::icall::Id;
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                        { g_rendererOn[gametest::NativeOf(r)] = on; });
        gametest::ReplaceBody<Id::Renderer_get_enabled>([](TE::Renderer* r) -> bool
                                                        { return g_rendererOn[gametest::NativeOf(r)]; });
        gametest::ReplaceBody<Id::AudioSource_get_isPlaying>(
            [](TE::AudioSource* s) -> bool { return g_sourcePlaying[gametest::NativeOf(s)]; });
        // Makes coroutine waits last their length in game time, so RunUntil can look at the
        // moments just before and just after an end.
        gametest::Engine().timedWaits = true;
        gametest::Engine().deltaTime = 0.1f;
    }
    // Frames of 0.1 s until game time reaches the given second.
    static void RunUntil(float second)
    {
        // Steps of 0.1f do not add up exactly to 1.0, so without the small tolerance a sum just
        // short of the target would run one frame too many.
        while (gametest::Engine().time < second - 1e-4f)
            gametest::AdvanceFrame();
    }
};

TEST_F(TimedBehaviourTest, ADelayedObjectWaitsItsDelayInGameTime)
{
    auto* object = gametest::Create<DestroyAfterDelay>();
    object->Ctor();
    // Set after Ctor, which would put the default of 1 s back, and before Start, which begins the
    // wait.
    object->m_delay = 0.5f;
    TE::GameObject* host = object->get_gameObject();
    object->Start();
    RunUntil(0.4f);
    EXPECT_FALSE(TE::Object::RtIsNull(host)) << "0.4 s of 0.5";
    RunUntil(0.5f);
    EXPECT_TRUE(TE::Object::RtIsNull(host));
}

TEST_F(TimedBehaviourTest, TheRendererHidesAfterItsDurationAndTheFirstOfTwoShowsToEndHidesIt)
{
    auto* timed = gametest::Create<TimedRenderer>();
    timed->Ctor();
    EXPECT_FLOAT_EQ(timed->m_duration, 1.0f);
    // The renderer has to be on the same game object before Start, where the behaviour begins its
    // first wait.
    auto* renderer = static_cast<TE::Renderer*>(gametest::AddSibling(timed, rt::ClassOf<TE::Renderer>()));
    renderer->set_enabled(true);
    timed->Start();
    RunUntil(0.9f);
    EXPECT_TRUE(renderer->get_enabled()) << "shown for its duration";
    RunUntil(1.0f);
    EXPECT_FALSE(renderer->get_enabled());
    timed->Show(); // at 1.0: a wait until 2.0
    EXPECT_TRUE(renderer->get_enabled()) << "shown again at once";
    RunUntil(1.5f);
    // A new show does not cancel or extend a wait that is running. Code that needs the full
    // duration after a second show cannot rely on it: here the renderer goes at 2.0 and not at
    // 2.5.
    timed->Show(); // at 1.5: a second wait, until 2.5; the first keeps running
    RunUntil(1.9f);
    EXPECT_TRUE(renderer->get_enabled());
    RunUntil(2.0f);
    EXPECT_FALSE(renderer->get_enabled()) << "the first wait to end hides it";
}

TEST_F(TimedBehaviourTest, AnObjectGoesWhenItsSoundHasEnded)
{
    auto* silent = gametest::Create<DestroyWhenSilent>();
    auto* source = gametest::AddSibling(silent, rt::ClassOf<TE::AudioSource>());
    TE::GameObject* host = silent->get_gameObject();
    // Marked as playing before the first Update, since a silent source would make the object go at
    // once.
    g_sourcePlaying[gametest::NativeOf(source)] = true;
    silent->Update();
    EXPECT_FALSE(TE::Object::RtIsNull(host)) << "still playing";
    g_sourcePlaying[gametest::NativeOf(source)] = false;
    silent->Update();
    EXPECT_TRUE(TE::Object::RtIsNull(host));
}
} // namespace
