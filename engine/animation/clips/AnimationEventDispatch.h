#pragma once
// Dispatch of one animation event to the script components of a component's game object: the method of
// the event's name on every script component (disabled ones included), with the argument its one
// parameter asks for.
#include "engine/animation/clips/AnimationEvent.h"

#include <functional>

class AnimationClip;

namespace Torvo
{
class Component;
}
namespace TorvoEngine
{
struct AnimationEvent;
}

// False when the game object is not active in the hierarchy (nothing is called), else true.
bool FireAnimationEvent(AnimationEvent& event, Torvo::Component* component, AnimationState* sendingState,
                        const TorvoEngine::AnimatorStateInfo* stateInfo,
                        const TorvoEngine::AnimatorClipInfo* clipInfo);

// The animator's choice of a clip's events between two clip times: forward (from < to, not reversed) the
// events with from < time + k·length ≤ to, backward (to < from) those with to ≤ time + k·length < from, for
// each cycle k of a looping clip up to the one holding `to`. A length ≤ 0 or a cycle count that is not
// finite counts one cycle; at most kMaxEventSpanCycles are walked.
constexpr int32_t kMaxEventSpanCycles = 1000;
void SelectEventsInSpan(const std::vector<AnimationEvent>& events, float length, bool loops, bool reverse,
                        float from, float to, const std::function<void(const AnimationEvent&)>& fire);
// The clip's events between the two clip times, each fired to the component's scripts with the animator's
// state and clip information.
void FireEventsInSpan(AnimationClip& clip, Torvo::Component* component,
                      const TorvoEngine::AnimatorStateInfo* stateInfo,
                      const TorvoEngine::AnimatorClipInfo* clipInfo, bool reverse, float from, float to);

// Fills the script-side event from a native event and its current context (the sender of a legacy state
// counts as source 1, animator clip information as source 2).
void MakeScriptAnimationEvent(const AnimationEvent& event, TorvoEngine::AnimationEvent& out);

// The message logged for a method whose parameter an event cannot fill.
constexpr const char* kAnimationEventCallError =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";
