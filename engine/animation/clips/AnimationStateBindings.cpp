/*
 * Lets scripts read and drive a native animation state through plain functions registered under
 * internal-call ids. A call arrives with the script wrapper as its receiver, StateReceiver turns
 * that into the native state or raises the script error, and the value is then passed on or
 * returned. The functions keep no state of their own and are handed to the scripting layer by
 * RegisterAnimationStateBindings.
 */
#include "engine/animation/clips/AnimationStateBindings.h"

#include "engine/animation/clips/AnimationState.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The native state behind a script state; a null wrapper or a dead state raises the null-reference error.
::AnimationState& StateReceiver(TE::AnimationState* self)
{
    // The wrapper is tested before its address because the second test reads through the first
    // pointer.
    if (self == nullptr || self->m_NativeAddress == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *static_cast<::AnimationState*>(self->m_NativeAddress);
}

void AnimationState_set_enabled(TE::AnimationState* self, bool value)
{
    StateReceiver(self).SetEnabled(value);
}
void AnimationState_set_weight(TE::AnimationState* self, float value)
{
    StateReceiver(self).SetWeightValue(value);
}
float AnimationState_get_time(TE::AnimationState* self)
{
    return static_cast<float>(StateReceiver(self).GetTime());
}
void AnimationState_set_time(TE::AnimationState* self, float value)
{
    StateReceiver(self).SetTime(value);
}
void AnimationState_set_normalizedTime(TE::AnimationState* self, float value)
{
    StateReceiver(self).SetNormalizedTime(value);
}
void AnimationState_set_speed(TE::AnimationState* self, float value)
{
    StateReceiver(self).SetSpeed(value);
}
float AnimationState_get_length(TE::AnimationState* self)
{
    // The length is the clip's stop time as it stands; no start time is subtracted here.
    return StateReceiver(self).GetClipStop();
}
TE::AnimationClip* AnimationState_get_clip(TE::AnimationState* self)
{
    return bindings::Result<TE::AnimationClip>(StateReceiver(self).GetClip());
}
} // namespace

void RegisterAnimationStateBindings()
{
    // The functions above have internal linkage, so a new one stays out of reach of scripts until
    // it gets its own line here with the matching Id.
    icall::Register<Id::AnimationState_set_enabled>(&AnimationState_set_enabled);
    icall::Register<Id::AnimationState_set_weight>(&AnimationState_set_weight);
    icall::Register<Id::AnimationState_get_time>(&AnimationState_get_time);
    icall::Register<Id::AnimationState_set_time>(&AnimationState_set_time);
    icall::Register<Id::AnimationState_set_normalizedTime>(&AnimationState_set_normalizedTime);
    icall::Register<Id::AnimationState_set_speed>(&AnimationState_set_speed);
    icall::Register<Id::AnimationState_get_length>(&AnimationState_get_length);
    icall::Register<Id::AnimationState_get_clip>(&AnimationState_get_clip);
}
