/*
 * Carries script calls on clips and legacy animation states into the engine, and declares those
 * two classes and the event record to the script runtime. Every clip and state method passes its
 * own object to one icall::Id and hands back what the engine answers, so no playback value is
 * stored on this side. AnimationEvent works the other way: its accessors are inline in the header
 * and touch the record's own fields, so only its registration is found here.
 */
#include "engine/scripting/api/animation/AnimationEvent.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
float AnimationClip::get_length()
{
    return icall::Call<icall::Id::AnimationClip_get_length>(this);
}

void AnimationClip::AddEvent(AnimationEvent* event)
{
    // The null check has to come ahead of the engine call, which therefore gets no null event from
    // here. The reported parameter name is "evt", not the C++ name of the parameter.
    if (event == nullptr)
        rt::RaiseArgumentNullException("evt");
    icall::Call<icall::Id::AnimationClip_AddEventInternal>(this, event);
}

// Nothing is cached: each call asks the engine again, so a caller that walks the events should
// fetch the array once and keep it for the walk.
rt::Array<AnimationEvent*>* AnimationClip::get_events()
{
    return icall::Call<icall::Id::AnimationClip_get_events>(this);
}

void AnimationState::set_enabled(bool value)
{
    icall::Call<icall::Id::AnimationState_set_enabled>(this, value);
}
void AnimationState::set_weight(float value)
{
    icall::Call<icall::Id::AnimationState_set_weight>(this, value);
}
float AnimationState::get_time()
{
    return icall::Call<icall::Id::AnimationState_get_time>(this);
}
void AnimationState::set_time(float value)
{
    icall::Call<icall::Id::AnimationState_set_time>(this, value);
}
// Scripts can set this value but not read it, as with enabled, weight and speed; of the values
// that can be set here, only time has a getter as well.
void AnimationState::set_normalizedTime(float value)
{
    icall::Call<icall::Id::AnimationState_set_normalizedTime>(this, value);
}
void AnimationState::set_speed(float value)
{
    icall::Call<icall::Id::AnimationState_set_speed>(this, value);
}
float AnimationState::get_length()
{
    return icall::Call<icall::Id::AnimationState_get_length>(this);
}
AnimationClip* AnimationState::get_clip()
{
    return icall::Call<icall::Id::AnimationState_get_clip>(this);
}

void RegisterAnimationEventClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    ClassBuilder<AnimationClip, TorvoEngine::Object>(image, ns, "AnimationClip",
                                                     TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(AnimationClip, get_length)
        .TORVO_RT_METHOD(AnimationClip, AddEvent)
        .TORVO_RT_METHOD(AnimationClip, get_events);
    using S = AnimationState;
    ClassBuilder<S, TrackedNativeReference>(image, ns, "AnimationState", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(S, set_enabled)
        .TORVO_RT_METHOD(S, set_weight)
        .TORVO_RT_METHOD(S, get_time)
        .TORVO_RT_METHOD(S, set_time)
        .TORVO_RT_METHOD(S, set_normalizedTime)
        .TORVO_RT_METHOD(S, set_speed)
        .TORVO_RT_METHOD(S, get_length)
        .TORVO_RT_METHOD(S, get_clip);
    using E = AnimationEvent;
    // The fields are private to scripts, which go through the accessors. "get_data" and "set_data"
    // are second names for the stringParameter accessors, so both pairs work on m_StringParameter
    // and a write through one is seen through the other. m_FiredBy, m_LegacyState and the two
    // animator records get no setter.
    ClassBuilder<E>(image, ns, "AnimationEvent", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(E, m_Time, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_FunctionName, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_StringParameter, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_ObjectReferenceParameter, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_FloatParameter, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_IntParameter, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_MessageOptions, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_FiredBy, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_LegacyState, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_AnimatorStateInfo, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_AnimatorClipInfo, FieldAttr::Private)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_time)
        .TORVO_RT_METHOD(E, set_time)
        .TORVO_RT_METHOD(E, get_functionName)
        .TORVO_RT_METHOD(E, set_functionName)
        .TORVO_RT_METHOD(E, get_stringParameter)
        .TORVO_RT_METHOD(E, set_stringParameter)
        .method<&E::get_stringParameter>("get_data")
        .method<&E::set_stringParameter>("set_data")
        .TORVO_RT_METHOD(E, get_objectReferenceParameter)
        .TORVO_RT_METHOD(E, set_objectReferenceParameter)
        .TORVO_RT_METHOD(E, get_floatParameter)
        .TORVO_RT_METHOD(E, set_floatParameter)
        .TORVO_RT_METHOD(E, get_intParameter)
        .TORVO_RT_METHOD(E, set_intParameter)
        .TORVO_RT_METHOD(E, get_messageOptions)
        .TORVO_RT_METHOD(E, set_messageOptions)
        .TORVO_RT_METHOD(E, get_isFiredByLegacy)
        .TORVO_RT_METHOD(E, get_isFiredByAnimator)
        .TORVO_RT_METHOD(E, get_animationState)
        .TORVO_RT_METHOD(E, get_animatorStateInfo)
        .TORVO_RT_METHOD(E, get_animatorClipInfo);
}
} // namespace TorvoEngine
