/*
 * Lets scripts read a clip's length, add an event and list the events, by copying fields between
 * the script-side event object and the native AnimationEvent. One converter serves the way in and
 * the events getter does the way out, so a new stored field has to be added to both.
 * InstallAnimationClipBindings only queues the registration; when that runs, it registers the
 * clip's own calls and then those of the states, the legacy component, the playables and the
 * animator.
 */
#include "engine/animation/clips/AnimationClipBindings.h"

#include <mutex>

#include "engine/animation/animator/AnimatorScriptBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationStateBindings.h"
#include "engine/animation/director/PlayableBindings.h"
#include "engine/animation/legacy/AnimationBindings.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

float AnimationClip_get_length(TE::AnimationClip* self)
{
    return bindings::Receiver<::AnimationClip>(self)->GetLength();
}

void AnimationClip_AddEventInternal(TE::AnimationClip* self, TE::AnimationEvent* event)
{
    ::AnimationClip* clip = bindings::Receiver<::AnimationClip>(self);
    if (event == nullptr)
        return;
    // AddEvent inserts a copy of the converted event, so a later change to the script object does
    // not reach the clip.
    clip->AddEvent(AnimationEventFromScript(*event));
}

// A new script event of each stored event, in the clip's time order; the dispatch fields stay clear.
rt::Array<TE::AnimationEvent*>* AnimationClip_get_events(TE::AnimationClip* self)
{
    const std::vector<AnimationEvent>& events = bindings::Receiver<::AnimationClip>(self)->GetEvents();
    // One slot per event, so a clip without events gives an array of length 0.
    rt::Array<TE::AnimationEvent*>* out =
        rt::NewArray<TE::AnimationEvent*>(static_cast<int32_t>(events.size()));
    for (size_t i = 0; i < events.size(); ++i)
    {
        const AnimationEvent& event = events[i];
        TE::AnimationEvent* script = rt::NewObject<TE::AnimationEvent>();
        script->m_Time = event.time;
        script->m_FunctionName = bindings::ToScript(event.functionName.c_str());
        script->m_StringParameter = bindings::ToScript(event.stringParameter.c_str());
        script->m_ObjectReferenceParameter =
            bindings::Result<TE::Object>(static_cast<Object*>(event.objectReferenceParameter));
        script->m_FloatParameter = event.floatParameter;
        script->m_IntParameter = event.intParameter;
        script->m_MessageOptions = event.messageOptions;
        (*out)[static_cast<int32_t>(i)] = script;
    }
    return out;
}
} // namespace

AnimationEvent AnimationEventFromScript(const TorvoEngine::AnimationEvent& script)
{
    AnimationEvent event;
    event.time = script.m_Time;
    // A null script string is stored as an empty one. A temporary made by ToEngine lives until the
    // end of the whole assignment, so the c_str() pointer is still valid while functionName reads
    // it.
    event.functionName =
        script.m_FunctionName != nullptr ? bindings::ToEngine(script.m_FunctionName).c_str() : "";
    event.stringParameter =
        script.m_StringParameter != nullptr ? bindings::ToEngine(script.m_StringParameter).c_str() : "";
    event.objectReferenceParameter =
        PPtr<Object>(bindings::Argument<Object>(script.m_ObjectReferenceParameter));
    event.floatParameter = script.m_FloatParameter;
    event.intParameter = script.m_IntParameter;
    event.messageOptions = script.m_MessageOptions;
    return event;
}

void RegisterAnimationClipBindings()
{
    icall::Register<Id::AnimationClip_get_length>(&AnimationClip_get_length);
    icall::Register<Id::AnimationClip_AddEventInternal>(&AnimationClip_AddEventInternal);
    icall::Register<Id::AnimationClip_get_events>(&AnimationClip_get_events);
    RegisterAnimationStateBindings();
    RegisterLegacyAnimationBindings();
    RegisterPlayableBindings();
    RegisterAnimatorScriptBindings();
}

void InstallAnimationClipBindings()
{
    // Repeated or simultaneous calls share this flag and add the registration function to the list
    // a single time.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterAnimationClipBindings); });
}
