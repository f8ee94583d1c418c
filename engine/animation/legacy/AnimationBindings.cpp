/*
 * Turns calls from script code into calls on the native legacy animation component. An entry
 * resolves the script object through Component, converts strings with Name and enums with a cast,
 * forwards the call, and wraps what comes back. Animation states go out through StateResult, the
 * clip through bindings::Result. The entries keep no state of their own, so what a call changes
 * lives in the component. RegisterLegacyAnimationBindings ties them to their Ids, and a new entry
 * needs a line there as well as its body.
 */
#include "engine/animation/legacy/AnimationBindings.h"

#include "engine/animation/legacy/Animation.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

::Animation& Component(TE::Animation* self)
{
    // The result of Receiver is dereferenced at once, so the entries below have no branch of their
    // own for a missing component.
    return *bindings::Receiver<::Animation>(self);
}

EngineString Name(rt::String* name)
{
    // Only the character pointer is handed on, not the length, so a name containing a zero
    // character ends there.
    return EngineString(bindings::ToEngine(name).c_str());
}

TE::AnimationState* StateResult(::AnimationState* state)
{
    // A failed lookup reaches the script as null; without the test the wrapper would be read
    // through a null state.
    return state != nullptr ? reinterpret_cast<TE::AnimationState*>(state->GetScriptWrapper()) : nullptr;
}

TE::AnimationClip* Animation_get_clip(TE::Animation* self)
{
    return bindings::Result<TE::AnimationClip>(Component(self).GetClip());
}
void Animation_set_clip(TE::Animation* self, TE::AnimationClip* clip)
{
    Component(self).SetClip(bindings::Argument<::AnimationClip>(clip));
}
void Animation_set_playAutomatically(TE::Animation* self, bool value)
{
    Component(self).SetPlayAutomatically(value);
}
void Animation_set_wrapMode(TE::Animation* self, TE::WrapMode mode)
{
    // The mode crosses as its plain number, so the script enum and the component must agree on the
    // values. The PlayMode arguments below travel the same way.
    Component(self).SetWrapMode(static_cast<int32_t>(mode));
}
void Animation_INTERNAL_CALL_Stop(TE::Animation* self)
{
    Component(self).Stop();
}
void Animation_INTERNAL_CALL_Rewind(TE::Animation* self)
{
    Component(self).Rewind();
}
void Animation_INTERNAL_CALL_Sample(TE::Animation* self)
{
    Component(self).Sample();
}
bool Animation_get_isPlaying(TE::Animation* self)
{
    // Asks about the component as a whole, while Animation_IsPlaying asks about one named state.
    return Component(self).IsAnyStatePlaying();
}
bool Animation_IsPlaying(TE::Animation* self, rt::String* name)
{
    return Component(self).IsPlaying(Name(name));
}
bool Animation_Play(TE::Animation* self, rt::String* name, TE::PlayMode mode)
{
    return Component(self).Play(Name(name), static_cast<int32_t>(mode));
}
void Animation_CrossFade(TE::Animation* self, rt::String* name, float fadeLength, TE::PlayMode mode)
{
    Component(self).CrossFade(Name(name), fadeLength, static_cast<int32_t>(mode));
}
void Animation_AddClip(TE::Animation* self, TE::AnimationClip* clip, rt::String* newName, int32_t firstFrame,
                       int32_t lastFrame, bool addLoopFrame)
{
    ::Animation& component = Component(self);
    // The component is resolved in a statement of its own, ahead of the clip and the name; C++
    // leaves the order of those two conversions open.
    component.AddClip(bindings::Receiver<::AnimationClip>(clip), Name(newName), firstFrame, lastFrame,
                      addLoopFrame);
}
bool Animation_PlayDefaultAnimation(TE::Animation* self, TE::PlayMode mode)
{
    return Component(self).PlayDefaultAnimation(static_cast<int32_t>(mode));
}
TE::AnimationState* Animation_GetState(TE::Animation* self, rt::String* name)
{
    return StateResult(Component(self).GetState(Name(name)));
}
TE::AnimationState* Animation_GetStateAtIndex(TE::Animation* self, int32_t index)
{
    ::Animation& component = Component(self);
    // With 3 states, 0 to 2 pass, while 3 and -1 raise the script exception. The index is tested
    // here, before it becomes unsigned for the component.
    if (index < 0 || static_cast<size_t>(index) >= component.GetStateCount())
        Scripting::RaiseTorvoException("Animation State out of bounds!");
    return StateResult(component.GetStateAtIndex(static_cast<size_t>(index)));
}
int32_t Animation_GetStateCount(TE::Animation* self)
{
    return static_cast<int32_t>(Component(self).GetStateCount());
}
} // namespace

void RegisterLegacyAnimationBindings()
{
    // The Id is a template argument, so a misspelt one fails to compile instead of failing at run
    // time.
    icall::Register<Id::Animation_get_clip>(&Animation_get_clip);
    icall::Register<Id::Animation_set_clip>(&Animation_set_clip);
    icall::Register<Id::Animation_set_playAutomatically>(&Animation_set_playAutomatically);
    icall::Register<Id::Animation_set_wrapMode>(&Animation_set_wrapMode);
    icall::Register<Id::Animation_INTERNAL_CALL_Stop>(&Animation_INTERNAL_CALL_Stop);
    icall::Register<Id::Animation_INTERNAL_CALL_Rewind>(&Animation_INTERNAL_CALL_Rewind);
    icall::Register<Id::Animation_INTERNAL_CALL_Sample>(&Animation_INTERNAL_CALL_Sample);
    icall::Register<Id::Animation_get_isPlaying>(&Animation_get_isPlaying);
    icall::Register<Id::Animation_IsPlaying>(&Animation_IsPlaying);
    icall::Register<Id::Animation_Play>(&Animation_Play);
    icall::Register<Id::Animation_CrossFade>(&Animation_CrossFade);
    icall::Register<Id::Animation_AddClip>(&Animation_AddClip);
    icall::Register<Id::Animation_PlayDefaultAnimation>(&Animation_PlayDefaultAnimation);
    icall::Register<Id::Animation_GetState>(&Animation_GetState);
    icall::Register<Id::Animation_GetStateAtIndex>(&Animation_GetStateAtIndex);
    icall::Register<Id::Animation_GetStateCount>(&Animation_GetStateCount);
}
