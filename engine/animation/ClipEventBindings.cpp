/*
 * Gives scripts the events stored on an animation clip, as newly made script objects.
 * InstallClipEventBindings queues the registration function, which ties the internal-call id to
 * the native body when it runs. Script and clip share no event record, so a script that sets a
 * returned event's time leaves the stored one as it was.
 */
#include "engine/animation/ClipEventBindings.h"

#include <mutex>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;

// A new script event of each stored event, in the clip's time order; the dispatch fields stay clear.
rt::Array<TE::AnimationEvent*>* AnimationClip_get_events(TE::AnimationClip* self)
{
    const std::vector<AnimationEvent>& events = bindings::Receiver<::AnimationClip>(self)->GetEvents();
    // Sized before the loop, since a managed array does not grow; a clip without events gives an
    // array of length 0.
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

void RegisterClipEventBindings()
{
    icall::Register<icall::Id::AnimationClip_get_events>(&AnimationClip_get_events);
}

void InstallClipEventBindings()
{
    // Later calls find the flag set and return, so the function is added once however often this
    // runs.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterClipEventBindings); });
}
