// A legacy animation state on a clip made in code: time under each wrap mode, fades and the automatic
// fade-out, stopping, the refresh when its clip changes, and the events its time steps select.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Owns one clip for the length of a test. Tests declare it before their states, so the states are
// destroyed first. A test that destroys the clip itself must set the pointer to null, or the
// destructor would destroy it a second time.
struct ClipHolder
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ~ClipHolder()
    {
        if (clip != nullptr)
            DestroyObject(clip);
    }
    AnimationClip* operator->() const { return clip; }
};

// A clip over [0, length] with events at the given times (named by their index).
void FillClip(AnimationClip& clip, float length, const std::vector<float>& eventTimes)
{
    // The last key lies at the wanted length and so sets where the clip stops. Events can push
    // that further: one at 3 on a clip of length 1 moves the stop to 3.
    Vector3Curve curve;
    curve.path = "Arm";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
    clip.GetPositionCurves().push_back(curve);
    // The curve was pushed straight into the clip's list, which tells the clip nothing, so it has
    // to be notified before its range is read.
    clip.NotifyChanged();
    for (size_t i = 0; i < eventTimes.size(); ++i)
    {
        AnimationEvent event;
        event.time = eventTimes[i];
        event.functionName = std::to_string(i).c_str();
        clip.AddEvent(event);
    }
}

// Records the times of the events a state fires.
struct Recorder
{
    std::vector<float> fired;
    std::function<void(AnimationState&, const AnimationEvent&)> handler;
    // The returned function captures this recorder by pointer, so the recorder must outlive every
    // update that uses it. The time is stored before the handler runs, so an event is recorded
    // whatever the handler then does to the state.
    AnimationEventDispatch Dispatch()
    {
        return [this](const AnimationEvent& event, AnimationState& state) {
            fired.push_back(event.time);
            if (handler)
                handler(state, event);
        };
    }
};

void StartState(AnimationState& state, AnimationClip* clip, int32_t wrapMode)
{
    // Init leaves a state disabled, hence the enabling and the full weight set here. The final 0.0
    // is the clock time from which the first update measures its step: later updates pass absolute
    // clock times, not step lengths.
    state.Init("Take", clip, wrapMode, false, 0.0);
    state.SetEnabled(true);
    state.SetWeight(false, 1.0f);
}
} // namespace

TEST(AnimationStateTest, WrapTimeMapsEachMode)
{
    struct Case
    {
        int32_t mode;
        float start, stop, t, expected;
    };
    // Loop folds -0.25 up to 0.75, and 1.0 lands on the start, not on the end. Ping-pong runs back
    // after the stop, so 1.25 gives 2 - 1.25 = 0.75, while 1.0 stays 1.0. Once and clamp-forever
    // hold at the nearer end, and the default mode passes time through unchanged.
    const Case cases[] = {
        {kWrapLoop, 0, 1, 2.25f, 0.25f},       {kWrapLoop, 0, 1, 1.0f, 0.0f},
        {kWrapLoop, 0, 1, -0.25f, 0.75f},      {kWrapPingPong, 0, 1, 1.25f, 0.75f},
        {kWrapPingPong, 0, 1, 2.0f, 0.0f},     {kWrapPingPong, 0, 1, -0.25f, 0.25f},
        {kWrapPingPong, 0, 1, 1.0f, 1.0f},     {kWrapOnce, 0, 1, 3.0f, 1.0f},
        {kWrapOnce, 0, 1, -1.0f, 0.0f},        {kWrapClampForever, 0, 1, 7.0f, 1.0f},
        {kWrapDefault, 0, 1, 3.0f, 3.0f},      {kWrapDefault, 0, 1, -2.0f, -2.0f},
        // A one-key clip: no NaN, the start.
        {kWrapLoop, 0.5f, 0.5f, 3.0f, 0.5f},   {kWrapPingPong, 0.5f, 0.5f, 3.0f, 0.5f},
        {kWrapLoop, 0.5f, 0.5f, -3.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.start, c.stop, c.mode, c.t), c.expected)
            << "mode " << c.mode << " range " << c.start << ".." << c.stop << " t " << c.t;
}

TEST(AnimationStateTest, PingPongCycleCountsDownBelowStart)
{
    // The cycle number rounds down, not towards zero: -0.5 is in cycle -1 and -1.5 in cycle -2. A
    // range of no length yields cycle 0 in place of a division by zero.
    EXPECT_EQ(PingPongCycle(0, 1, 0.5), 0);
    EXPECT_EQ(PingPongCycle(0, 1, 1.5), 1);
    EXPECT_EQ(PingPongCycle(0, 1, -0.5), -1);
    EXPECT_EQ(PingPongCycle(0, 1, -0.999), -1);
    EXPECT_EQ(PingPongCycle(0, 1, -1.5), -2);
    EXPECT_EQ(PingPongCycle(1, 1, 5.0), 0);
}

TEST(AnimationStateTest, InitSetsTheStartingRecord)
{
    ClipHolder clip;
    FillClip(*clip.clip, 2.0f, {1.0f});
    AnimationState state;
    state.Init("Take", clip.clip, kWrapOnce, true, 5.0);
    EXPECT_EQ(std::string(state.GetName().c_str()), "Take");
    EXPECT_FLOAT_EQ(state.GetClipStop(), 2.0f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kHasEvents));
    EXPECT_TRUE(state.HasFlag(AnimationState::kClone));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetEventIndexMode(), AnimationState::kEventIndexSearch);
    EXPECT_EQ(state.GetChangeMask(), 3);
    EXPECT_EQ(state.GetEventIndex(), -1);
    // The stop time is counted in the state's own time: it is 2, the end of the clip, although the
    // clock passed to Init stood at 5.
    EXPECT_FLOAT_EQ(state.GetStopTime(), 2.0f);
    // Init links the state into the clip's user list, through which later changes to the clip
    // reach the state.
    EXPECT_TRUE(clip->GetClipUserList().IsLinked());

    // Without a clip the range and the name stay.
    state.Init("Other", nullptr, kWrapLoop, false, 0.0);
    EXPECT_EQ(std::string(state.GetName().c_str()), "Take");
    EXPECT_FLOAT_EQ(state.GetClipStop(), 2.0f);
    EXPECT_FALSE(state.HasFlag(AnimationState::kHasEvents));
    // A looping state has no end of its own, so its stop time is infinite and no update can pass
    // it.
    EXPECT_EQ(state.GetStopTime(), std::numeric_limits<float>::infinity());
}

TEST(AnimationStateTest, UpdateAdvancesAndWraps)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {});
    struct Case
    {
        int32_t mode;
        float speed;
        double to;
        float wrapped;
        bool stopped;
    };
    // Each state starts at 0 on a clock at 0, so its time becomes speed times the target: at speed
    // -1 and clock 0.25 it reaches -0.25, which loops to 0.75. The default mode wraps nothing, yet
    // it stops past the clip's end just as once does.
    const Case cases[] = {
        {kWrapLoop, 1, 2.25, 0.25f, false},       {kWrapLoop, -1, 0.25, 0.75f, false},
        {kWrapPingPong, 1, 1.25, 0.75f, false},   {kWrapClampForever, 1, 5.0, 1.0f, false},
        {kWrapDefault, 1, 0.5, 0.5f, false},       {kWrapOnce, 1, 0.5, 0.5f, false},
        // Past the stop time with no fade-out length: stopped at once, time back to 0.
        {kWrapOnce, 1, 1.5, 0.0f, true},          {kWrapDefault, 1, 1.5, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        AnimationState state;
        StartState(state, clip.clip, c.mode);
        state.SetSpeed(c.speed);
        const bool stopped = state.UpdateWithDispatch(c.to, AnimationEventDispatch());
        EXPECT_EQ(stopped, c.stopped) << "mode " << c.mode << " to " << c.to;
        EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrapped) << "mode " << c.mode << " to " << c.to;
        EXPECT_EQ(state.GetEnabled(), !c.stopped) << "mode " << c.mode;
    }
}

TEST(AnimationStateTest, OnceFadesOutOverItsFadeOutLengthThenStops)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {});
    AnimationState state;
    StartState(state, clip.clip, kWrapOnce);
    state.SetFadeOutLength(0.5f);
    // The clip ends at 1 and the fade-out takes 0.5, so fading starts at 0.5. An update that lands
    // exactly there still leaves the weight at 1.
    EXPECT_FALSE(state.UpdateWithDispatch(0.5, AnimationEventDispatch()));
    EXPECT_FLOAT_EQ(state.GetWeight(), 1.0f);
    // 0.25 past the start of the fade-out: the fade steps by that, then by the frame's 0.25.
    EXPECT_FALSE(state.UpdateWithDispatch(0.75, AnimationEventDispatch()));
    EXPECT_TRUE(state.HasFlag(AnimationState::kAutoFadeOutStarted));
    // The rate is the weight still to go over the fade length: (0 - 1) / 0.5 = -2 per second. At
    // 1.0 the weight has reached 0, and the state stops and rewinds.
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), -2.0f);
    EXPECT_TRUE(state.UpdateWithDispatch(1.0, AnimationEventDispatch()));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.0);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
}

TEST(AnimationStateTest, WeightTargetRates)
{
    AnimationState state;
    state.SetWeight(false, 0.5f);
    // A fade to the current weight finishes on the next step.
    state.SetWeightTarget(false, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 100000.0f);

    state.SetWeight(false, 0.0f);
    state.SetWeightTarget(false, 1.0f, 0.25f);
    // The rate is the weight difference over the fade length: (1 - 0) / 0.25 = 4 per second.
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 4.0f);
    // The same target with a slower rate keeps the faster fade.
    state.SetWeightTarget(false, 1.00005f, 1.0f);
    // 1.00005 is close enough to the current target of 1 to count as the same. A fade over one
    // second would run at about 1 per second, so the rate of 4 already under way is kept.
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), 4.0f);
    // A short fade uses the instant rate.
    state.SetWeight(false, 0.5f);
    state.SetWeightTarget(false, 0.0f, 0.001f);
    // A plain division would give -0.5 / 0.001 = -500. The instant rate is 100000 times the
    // difference, which makes -50000 and ends the fade on the next step.
    EXPECT_FLOAT_EQ(state.GetWeightDelta(), -50000.0f);
    EXPECT_TRUE(state.HasFlag(AnimationState::kFading));
}

TEST(AnimationStateTest, SpeedSignChangesMakeTheEventIndexSearch)
{
    AnimationState state;
    // The mode is forced to valid so that a change shows. Going to speed 2 keeps the direction and
    // with it the index; going to -1 reverses the direction, so the next event has to be searched
    // for again.
    state.SetEventIndexMode(AnimationState::kEventIndexValid);
    state.SetSpeed(2.0f);
    EXPECT_EQ(state.GetEventIndexMode(), AnimationState::kEventIndexValid);
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetEventIndexMode(), AnimationState::kEventIndexSearch);
    EXPECT_FLOAT_EQ(state.GetEffectiveSpeed(), -1.0f);
}

TEST(AnimationStateTest, FinalSampleSwapsTimesAndWeighsJustAboveActive)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {});
    AnimationState state;
    StartState(state, clip.clip, kWrapDefault);
    // This fades to 0 at -2 per second, and the state stops when the fade ends. The step to 0.25
    // leaves a weight of 0.5; the step to 0.75 would overshoot 0, so the state stops there, short
    // of the clip's end.
    state.SetWeightTarget(true, 0.0f, 0.5f);
    state.UpdateWithDispatch(0.25, AnimationEventDispatch());
    EXPECT_TRUE(state.UpdateWithDispatch(0.75, AnimationEventDispatch()));
    // Stopping has already set the time back to 0 and the weight to 0. For one last sample the
    // pose time 0.75 is put back with a tiny weight that still counts as active, and the state
    // reads as enabled. EndFinalSample undoes this, so the two calls belong together.
    state.BeginFinalSample();
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.75f);
    EXPECT_EQ(state.GetWeight(), 0.0001001f);
    EXPECT_TRUE(state.GetEnabled());
    state.EndFinalSample();
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_FALSE(state.GetEnabled());
}

TEST(AnimationStateTest, ClipChangesRefreshTheStatesPlayingIt)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {});
    AnimationState a, b;
    a.Init("A", clip.clip, kWrapLoop, false, 0.0);
    b.Init("B", clip.clip, kWrapLoop, false, 0.0);
    // Both masks are cleared first, so the equality check below shows exactly what the clip change
    // sets and nothing left over from Init.
    a.ClearChangeMask();
    b.ClearChangeMask();
    AnimationEvent event;
    event.time = 3.0f;
    clip->AddEvent(event);
    for (AnimationState* s : {&a, &b})
    {
        EXPECT_FLOAT_EQ(s->GetClipStop(), 3.0f);
        EXPECT_TRUE(s->HasFlag(AnimationState::kHasEvents));
        EXPECT_EQ(s->GetChangeMask(), AnimationState::kRebindCurves);
    }
    // Destroying a clip detaches the states that play it: their clip becomes null and they lose
    // the events flag, so none of them keeps a dangling pointer.
    DestroyObject(clip.clip);
    clip.clip = nullptr;
    for (AnimationState* s : {&a, &b})
    {
        EXPECT_EQ(s->GetClip(), nullptr);
        EXPECT_FALSE(s->HasFlag(AnimationState::kHasEvents));
        EXPECT_NE(s->GetChangeMask() & AnimationState::kRebindCurves, 0);
    }
}

TEST(AnimationStateTest, UnknownWrapModeLogsAndAdvancesWithoutWrapping)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {0.5f});
    AnimationState state;
    StartState(state, clip.clip, 3);
    Recorder recorder;
    objects_test::LogCapture log;
    // With a mode the update does not know, time runs on to 1.5 unwrapped. The event at 0.5 lies
    // inside the step but is not fired, and the message is logged once.
    state.UpdateWithDispatch(1.5, recorder.Dispatch());
    EXPECT_EQ(log.CountExact("Unknown wrapMode"), 1u);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
    EXPECT_TRUE(recorder.fired.empty());
}

TEST(AnimationStateTest, TimeStepsFireTheEventsTheyCross)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        std::vector<float> events;
        std::vector<double> ticks;
        std::vector<float> fired;
    };
    // The loop case fires 0.25 on the way to 0.5. The step to 1.3 then fires 0.75 and 1.0, wraps,
    // and fires 0.25 again. Ping-pong fires an event on the turning point once, not once per
    // direction. In the last case the first step also fires the event at 0, where the state
    // starts.
    const Case cases[] = {
        {"once, from 0.3 to 0.6", kWrapOnce, {0.2f, 0.5f}, {0.3, 0.6}, {0.2f, 0.5f}},
        {"once, landing on an event", kWrapOnce, {0.2f, 0.5f}, {0.3, 0.5}, {0.2f, 0.5f}},
        {"loop across the end", kWrapLoop, {0.25f, 0.75f, 1.0f}, {0.5, 1.3}, {0.25f, 0.75f, 1.0f, 0.25f}},
        {"ping-pong turning on an event at stop", kWrapPingPong, {0.5f, 1.0f}, {0.8, 1.2, 1.4}, {0.5f, 1.0f}},
        {"ping-pong back to the start", kWrapPingPong, {0.0f, 0.5f}, {0.9, 1.7, 2.2}, {0.0f, 0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        ClipHolder clip;
        FillClip(*clip.clip, 1.0f, c.events);
        AnimationState state;
        StartState(state, clip.clip, c.mode);
        Recorder recorder;
        for (double t : c.ticks)
            state.UpdateWithDispatch(t, recorder.Dispatch());
        EXPECT_EQ(recorder.fired, c.fired) << c.name;
    }
}

TEST(AnimationStateTest, OnceStepStartingPastAnEventFiresOnlyTheLaterOne)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {0.2f, 0.5f});
    AnimationState state;
    StartState(state, clip.clip, kWrapOnce);
    state.SetTime(0.3);
    // This step has no length on the clock and settles the state at 0.3. The next one goes from
    // 0.3 to 0.6, so the event at 0.2 lies behind it and 0.5 is the one it crosses.
    state.UpdateWithDispatch(0.0, AnimationEventDispatch());
    Recorder recorder;
    state.UpdateWithDispatch(0.3, recorder.Dispatch());
    EXPECT_EQ(recorder.fired, std::vector<float>({0.5f}));
}

TEST(AnimationStateTest, SpeedZeroHandlerHoldsAndResumesWithoutRefiring)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {0.25f, 0.5f, 0.75f});
    AnimationState state;
    StartState(state, clip.clip, kWrapOnce);
    Recorder recorder;
    recorder.handler = [](AnimationState& s, const AnimationEvent& event) {
        if (event.time == 0.5f)
            s.SetSpeed(0.0f);
    };
    // The handler sets the speed to 0 at the event at 0.5, which cuts the step short: the state
    // stays at 0.5 instead of reaching 0.6, and its event index is marked as held.
    state.UpdateWithDispatch(0.6, recorder.Dispatch());
    EXPECT_EQ(recorder.fired, std::vector<float>({0.25f, 0.5f}));
    EXPECT_EQ(state.GetEventIndexMode(), AnimationState::kEventIndexHeld);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);
    EXPECT_DOUBLE_EQ(state.GetTime(), 0.5);
    state.UpdateWithDispatch(0.8, recorder.Dispatch());
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.5f);

    recorder.handler = nullptr;
    state.SetSpeed(1.0f);
    // The clock moved from 0.8 to 1.1, so the state goes from 0.5 to 0.8. The time spent at speed
    // 0 is not caught up, and the event at 0.5 on which it waited does not fire again.
    state.UpdateWithDispatch(1.1, recorder.Dispatch());
    EXPECT_EQ(recorder.fired, std::vector<float>({0.25f, 0.5f, 0.75f}));
}

TEST(AnimationStateTest, HandlerAddingEventsDuringTheStepIsSafe)
{
    ClipHolder clip;
    FillClip(*clip.clip, 1.0f, {0.25f, 0.5f});
    AnimationState state;
    StartState(state, clip.clip, kWrapOnce);
    AnimationClip* owner = clip.clip;
    Recorder recorder;
    recorder.handler = [owner](AnimationState&, const AnimationEvent& event) {
        // The list reallocates while the dispatched event is still in use.
        for (int i = 0; i < 64; ++i)
        {
            AnimationEvent extra;
            // 0.9 lies beyond the end of the step at 0.6, so none of the 128 added events (64 in
            // each of two handler calls) fires here and the record stays at the two original ones.
            extra.time = 0.9f;
            owner->AddEvent(extra);
        }
        EXPECT_TRUE(event.time == 0.25f || event.time == 0.5f);
    };
    state.UpdateWithDispatch(0.6, recorder.Dispatch());
    EXPECT_EQ(recorder.fired, std::vector<float>({0.25f, 0.5f}));
}

TEST(AnimationEventSpanTest, SelectsTheEventsOfEachCycle)
{
    struct Case
    {
        const char* name;
        float length;
        bool loops, reverse;
        float from, to;
        size_t fired;
    };
    // The start of a span is left out and its end is included. Looping from 0.4 to 2.6 meets the
    // event at 0.5, 1.5 and 2.5, hence 3. The reverse flag on a forward span selects nothing, and
    // for a tiny length the count of cycles is held at 1000.
    const Case cases[] = {
        {"looping, 0.9 to 2.1", 1.0f, true, false, 0.9f, 2.1f, 1},
        {"looping, 0.4 to 2.6", 1.0f, true, false, 0.4f, 2.6f, 3},
        {"not looping, 0.4 to 2.6", 1.0f, false, false, 0.4f, 2.6f, 1},
        {"looping, back from 2.6 to 2.1", 1.0f, true, false, 2.6f, 2.1f, 1},
        {"forward but reversed", 1.0f, true, true, 0.4f, 2.6f, 0},
        {"empty span", 1.0f, true, false, 0.5f, 0.5f, 0},
        {"an event on from is not fired going forward", 1.0f, false, false, 0.5f, 0.9f, 0},
        {"an event on to is fired going forward", 1.0f, false, false, 0.1f, 0.5f, 1},
        // A clip of no length never loops: one cycle, not infinitely many.
        {"length 0", 0.0f, true, false, 0.4f, 2.6f, 1},
        {"tiny length", 1e-30f, true, false, 0.4f, 2.6f, 1000},
    };
    // With a single event in the list, the number of calls equals the number of cycles in which
    // the event was selected.
    AnimationEvent event;
    event.time = 0.5f;
    const std::vector<AnimationEvent> events = {event};
    for (const Case& c : cases)
    {
        size_t fired = 0;
        SelectEventsInSpan(events, c.length, c.loops, c.reverse, c.from, c.to,
                           [&](const AnimationEvent&) { ++fired; });
        EXPECT_EQ(fired, c.fired) << c.name;
    }
}

TORVO_ENGINE_TEST_STARTUP()
{
    // The events in these tests go to plain C++ functions, so the clip classes suffice and no
    // script runtime is started.
    return animation_test::ClipClassesStartup();
}
