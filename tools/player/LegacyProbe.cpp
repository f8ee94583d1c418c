/*
 * Holds the demo scripts that exercise animation from the script side: a probe that prints what a
 * legacy animation answers, and receivers that record the events, state messages, root motion
 * calls and inverse-kinematics passes they get. The receivers write into function-local statics
 * reached through the getters, which is how tests read the results and set the hold flag and the
 * hook. RegisterLegacyProbe adds the classes to an image so that the runtime can find them by
 * name.
 */
#include "tools/player/LegacyProbe.h"

#include "engine/core/utilities/Format.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// The component's play mode 1 queues the state behind the others of its layer.
constexpr TE::PlayMode kQueued = static_cast<TE::PlayMode>(1);

const char* YesNo(bool value)
{
    return value ? "True" : "False";
}

struct LegacyProbe : TE::MonoBehaviour
{
    int32_t updates;

    // Looked up again on each use, so no pointer is kept between Start and Update; both check the
    // result for null.
    TE::Animation* Legacy() { return get_gameObject()->GetComponent<TE::Animation>(); }

    void ListStates(TE::Animation* animation)
    {
        const int32_t count = animation->GetStateCount();
        std::printf("LegacyProbe: %d states\n", count);
        // Runs one past the end on purpose: with 2 states it asks for 0, 1 and 2, and the last
        // request shows how the script face answers a bad index.
        for (int32_t i = 0; i <= count; ++i)
        {
            try
            {
                TE::AnimationState* state = animation->GetStateAtIndex(i);
                TE::AnimationClip* clip = state->get_clip();
                std::printf("LegacyProbe: state %d: clip '%s', length %.4f, time %.4f\n", i,
                            clip != nullptr ? rt::StringToUtf8(clip->get_name()).c_str() : "(none)",
                            state->get_length(), state->get_time());
            }
            catch (const rt::ManagedException& e)
            {
                // The exception's class and message become part of the log, and the loop goes on
                // with the next index.
                std::printf("LegacyProbe: state %d: %s: %s\n", i, rt::ClassGetName(e.GetClass()),
                            e.Message().c_str());
            }
        }
    }

    void Start()
    {
        TE::Animation* animation = Legacy();
        if (animation == nullptr)
        {
            std::printf("LegacyProbe: no Animation component\n");
            return;
        }
        ListStates(animation);
        std::printf("LegacyProbe: Play('Spin') %s, isPlaying %s\n", YesNo(animation->Play(RT_STR("Spin"))),
                    YesNo(animation->get_isPlaying()));
        // Queued twice so that two clones of the same state wait behind the playing one; the
        // IsPlaying line then shows whether queued states count as playing.
        animation->Play(RT_STR("Slide"), kQueued);
        animation->Play(RT_STR("Slide"), kQueued);
        std::printf("LegacyProbe: queued two clones of 'Slide': IsPlaying('Slide') %s\n",
                    YesNo(animation->IsPlaying(RT_STR("Slide"))));
        animation->CrossFade(RT_STR("Slide"), 0.25f);
        std::printf("LegacyProbe: CrossFade('Slide', 0.25): IsPlaying('Slide') %s, IsPlaying('Spin') %s\n",
                    YesNo(animation->IsPlaying(RT_STR("Slide"))),
                    YesNo(animation->IsPlaying(RT_STR("Spin"))));
        // The time is moved to 0.5 first, so that the value printed after Rewind shows its effect
        // and not merely a state that has not advanced yet.
        animation->get_Item(RT_STR("Spin"))->set_time(0.5f);
        animation->Rewind();
        std::printf("LegacyProbe: rewound: time of 'Spin' %.4f\n",
                    animation->get_Item(RT_STR("Spin"))->get_time());
        std::printf("LegacyProbe: Play('Swim') %s\n", YesNo(animation->Play(RT_STR("Swim"))));
        // Listing again shows what the calls above did to the number of states and their times.
        ListStates(animation);
    }

    void Update()
    {
        // Testing for equality makes the rest run in one update only, while the counter goes on
        // past 15.
        if (++updates != 15)
            return;
        TE::Animation* animation = Legacy();
        if (animation == nullptr)
            return;
        std::printf(
            "LegacyProbe: after 15 updates: IsPlaying('Slide') %s, IsPlaying('Spin') %s, isPlaying %s\n",
            YesNo(animation->IsPlaying(RT_STR("Slide"))), YesNo(animation->IsPlaying(RT_STR("Spin"))),
            YesNo(animation->get_isPlaying()));
        // Stop comes before the second Play so that the last line tells whether a stopped
        // animation can be started again.
        animation->Stop();
        std::printf("LegacyProbe: stopped: isPlaying %s\n", YesNo(animation->get_isPlaying()));
        animation->Play(RT_STR("Spin"));
        std::printf("LegacyProbe: Play('Spin') again: IsPlaying('Spin') %s\n",
                    YesNo(animation->IsPlaying(RT_STR("Spin"))));
    }
};
struct LegacyEventProbe : TE::MonoBehaviour
{
    TE::AnimationClip* pulse;

    // Counts each beat and keeps the time of the latest one, whatever fired it.
    void OnBeat(TE::AnimationEvent* event)
    {
        LegacyEventCounts& counts = GetLegacyEventCounts();
        ++counts.beats;
        counts.lastBeatTime = event->get_time();
        // The animation state is asked for only when the legacy animation fired the event. A beat
        // from another origin leaves the flag set for a later one; a held beat clears it, so one
        // request stops one state.
        if (counts.holdOnBeat && event->get_isFiredByLegacy())
        {
            counts.holdOnBeat = false;
            event->get_animationState()->set_speed(0.0f);
        }
    }
    void OnPulse() { ++GetLegacyEventCounts().pulses; }
};
// State machine behaviours whose message methods take the accepted parameters or others: the method cache
// keeps only the accepted ones (the bodies are never run by the tests that build their caches).
struct StateProbe : TE::StateMachineBehaviour
{
    // Compared with StateLogger below, OnStateEnter and OnStateMachineEnter take the same
    // parameters, OnStateExit has a float in place of the layer, and OnStateUpdate stops after the
    // animator. The parameter lists are the test data here, so do not tidy them.
    void OnStateEnter(TE::Animator*, TE::AnimatorStateInfo, int32_t) {}
    void OnStateExit(TE::Animator*, TE::AnimatorStateInfo, float) {}
    void OnStateUpdate(TE::Animator*) {}
    void OnStateIK(TE::Animator*, TE::AnimatorStateInfo, int32_t, TE::Animator*) {}
    void OnStateMachineEnter(TE::Animator*, int32_t) {}
    void OnStateMachineExit(TE::Animator*, float) {}
};
void LogState(TE::Animator* animator, const char* message, const TE::AnimatorStateInfo& info, int32_t layer)
{
    // The hash is printed as eight unsigned hex digits: animator 12 entering hash 0x1a2b on layer
    // 0 gives "12: enter 00001a2b layer 0". A null animator is logged with ID 0.
    GetStateLoggerLog().push_back(Format("%d: %s %08x layer %d",
                                         animator != nullptr ? animator->GetInstanceID() : 0, message,
                                         uint32_t(info.m_NameHash), layer));
}

// Logs the state messages it gets; its "OnStateMove" takes the animator's root motion over.
struct StateLogger : TE::StateMachineBehaviour
{
    void OnStateEnter(TE::Animator* animator, TE::AnimatorStateInfo info, int32_t layer)
    {
        LogState(animator, "enter", info, layer);
    }
    void OnStateExit(TE::Animator* animator, TE::AnimatorStateInfo info, int32_t layer)
    {
        LogState(animator, "exit", info, layer);
    }
    void OnStateUpdate(TE::Animator* animator, TE::AnimatorStateInfo info, int32_t layer)
    {
        LogState(animator, "update", info, layer);
    }
    void OnStateMove(TE::Animator* animator, TE::AnimatorStateInfo info, int32_t layer)
    {
        LogState(animator, "move", info, layer);
    }
    // The path hash is printed as a signed decimal, unlike the state hashes: -1 reads "-1" here
    // but "ffffffff" in LogState.
    void OnStateMachineEnter(TE::Animator* animator, int32_t pathHash)
    {
        GetStateLoggerLog().push_back(
            Format("%d: machine enter %d", animator != nullptr ? animator->GetInstanceID() : 0, pathHash));
    }
};
// Takes its animator's root motion over: it only counts the calls.
struct RootMoveProbe : TE::MonoBehaviour
{
    void OnAnimatorMove() { ++GetLegacyEventCounts().animatorMoves; }
};
// The inverse-kinematics pass of each layer that asks for one.
struct IKProbe : TE::MonoBehaviour
{
    void OnAnimatorIK(int32_t layer)
    {
        // The layer is stored before the hook runs, so a hook that reads the list finds its own
        // layer as the last entry.
        GetIKProbeLayers().push_back(layer);
        if (IKProbeHook hook = GetIKProbeHook())
            hook(layer);
    }
};
} // namespace

std::vector<int32_t>& GetIKProbeLayers()
{
    static std::vector<int32_t> layers;
    return layers;
}

// Returned by reference, so a test sets the hook by assigning to the call's result and removes it
// by assigning nullptr.
IKProbeHook& GetIKProbeHook()
{
    static IKProbeHook hook = nullptr;
    return hook;
}

// The log is created on the first call and lives until the program ends. Nothing here empties it,
// so a test that wants only its own entries must clear it first.
std::vector<std::string>& GetStateLoggerLog()
{
    static std::vector<std::string> log;
    return log;
}

// One set of counts serves all instances of LegacyEventProbe and RootMoveProbe, so two probes in a
// scene add to the same numbers.
LegacyEventCounts& GetLegacyEventCounts()
{
    static LegacyEventCounts counts;
    return counts;
}

// A new message method needs a line here as well as its body in the struct. StateProbe's methods
// are listed whatever their parameters, since the method cache is what has to sort them out.
void RegisterLegacyProbe(rt::Image* image)
{
    rt::ClassBuilder<LegacyEventProbe, TE::MonoBehaviour>(image, "Demo", "LegacyEventProbe",
                                                          rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LegacyEventProbe, pulse)
        .TORVO_RT_METHOD(LegacyEventProbe, OnBeat)
        .TORVO_RT_METHOD(LegacyEventProbe, OnPulse);
    rt::ClassBuilder<StateProbe, TE::StateMachineBehaviour>(image, "Demo", "StateProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(StateProbe, OnStateEnter)
        .TORVO_RT_METHOD(StateProbe, OnStateExit)
        .TORVO_RT_METHOD(StateProbe, OnStateUpdate)
        .TORVO_RT_METHOD(StateProbe, OnStateIK)
        .TORVO_RT_METHOD(StateProbe, OnStateMachineEnter)
        .TORVO_RT_METHOD(StateProbe, OnStateMachineExit);
    rt::ClassBuilder<StateLogger, TE::StateMachineBehaviour>(image, "Demo", "StateLogger",
                                                             rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(StateLogger, OnStateEnter)
        .TORVO_RT_METHOD(StateLogger, OnStateExit)
        .TORVO_RT_METHOD(StateLogger, OnStateUpdate)
        .TORVO_RT_METHOD(StateLogger, OnStateMove)
        .TORVO_RT_METHOD(StateLogger, OnStateMachineEnter);
    rt::ClassBuilder<RootMoveProbe, TE::MonoBehaviour>(image, "Demo", "RootMoveProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(RootMoveProbe, OnAnimatorMove);
    rt::ClassBuilder<IKProbe, TE::MonoBehaviour>(image, "Demo", "IKProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(IKProbe, OnAnimatorIK);
    rt::ClassBuilder<LegacyProbe, TE::MonoBehaviour>(image, "Demo", "LegacyProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LegacyProbe, updates, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(LegacyProbe, Start)
        .TORVO_RT_METHOD(LegacyProbe, Update);
}
