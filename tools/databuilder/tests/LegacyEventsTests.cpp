// Animation events of the legacy bundle: the looping muscle clip "Pulse" (event "OnPulse" at 0.5, length
// 1) fires the events of a span of clip times to Drummer's probe, one table of spans; Drummer's legacy
// state of "Beat" (event "OnBeat" at 0.5) fires as the player's frames cross the event, and a handler that
// sets the state's speed to 0 holds it there without firing again until the speed comes back.
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "tools/databuilder/tests/LegacyAnimationBundle.h"
#include "tools/player/LegacyProbe.h"

namespace
{
using namespace legacy_bundle;

AnimationClip* FindClip(const char* name)
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AnimationClip::kClassID, found, true);
    for (Object* object : found)
        if (std::string(object->GetName()) == name)
            return static_cast<AnimationClip*>(object);
    return nullptr;
}

TEST(LegacyEvents, TheEventsOfASpanOfClipTimes)
{
    Rig rig("Drummer");
    ASSERT_NE(rig.native, nullptr);
    AnimationClip* pulse = FindClip("Pulse");
    ASSERT_NE(pulse, nullptr) << "the probe's field holds the muscle clip";
    struct Case
    {
        const char* name;
        bool reverse;
        float from, to;
        int fired;
    };
    const Case cases[] = {
        {"0.9 to 2.1: the second cycle's event", false, 0.9f, 2.1f, 1},
        {"0.4 to 2.6: one event in each of three cycles", false, 0.4f, 2.6f, 3},
        {"2.6 back to 2.1: the third cycle's event", false, 2.6f, 2.1f, 1},
        {"0.4 to 2.6 reversed: none", true, 0.4f, 2.6f, 0},
        {"an event on `from` is not fired going forward", false, 0.5f, 0.9f, 0},
        {"an event on `to` is fired going forward", false, 0.1f, 0.5f, 1},
        {"an empty span", false, 0.5f, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        GetLegacyEventCounts().pulses = 0;
        FireEventsInSpan(*pulse, rig.native, nullptr, nullptr, c.reverse, c.from, c.to);
        EXPECT_EQ(GetLegacyEventCounts().pulses, c.fired) << c.name;
    }
}

TEST(LegacyEvents, ASpeedZeroHandlerHoldsTheStateAndItResumesWithoutFiringAgain)
{
    Rig rig("Drummer");
    ASSERT_NE(rig.native, nullptr);
    LegacyEventCounts& counts = GetLegacyEventCounts();
    Clocked clock(10.0);
    rig.script->Stop();
    ASSERT_TRUE(rig.script->Play(RT_STR("Beat")));
    TorvoEngine::AnimationState* beat = rig.script->get_Item(RT_STR("Beat"));
    counts.beats = 0;
    counts.holdOnBeat = true;
    clock.Frame(0.25);
    EXPECT_EQ(counts.beats, 0);
    clock.Frame(0.5);
    EXPECT_EQ(counts.beats, 1) << "0.25 to 0.75 crosses the event at 0.5";
    EXPECT_FLOAT_EQ(counts.lastBeatTime, 0.5f);
    const float held = beat->get_time();
    for (int i = 0; i < 4; ++i)
        clock.Frame(0.25);
    EXPECT_EQ(counts.beats, 1) << "held: no event fires again";
    EXPECT_EQ(beat->get_time(), held);

    beat->set_speed(1.0f);
    clock.Frame(0.25);
    EXPECT_EQ(counts.beats, 1) << "resumed without firing the held event again";
    EXPECT_NEAR(beat->get_time(), held + 0.25f, 1e-5f);
    clock.Frame(0.75);
    EXPECT_EQ(counts.beats, 2) << "the next cycle's event";
    rig.script->Stop();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<PlayerEnvironment, &s_Scratch, kScratchTemplate>();
}
