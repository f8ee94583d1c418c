#pragma once
// Dispatch of one animation event to the script components of a component's game object: the method of
// the event's name on every script component (disabled ones included), with the argument its one
// parameter asks for.
#include "engine/animation/clips/AnimationEvent.h"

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
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);

// Fills the script-side event from a native event and its current context (the sender of a legacy state
// counts as source 1, animator clip information as source 2).
void MakeScriptAnimationEvent(const AnimationEvent& event, TorvoEngine::AnimationEvent& out);

// The message logged for a method whose parameter an event cannot fill.
constexpr const char* kAnimationEventCallError =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";
