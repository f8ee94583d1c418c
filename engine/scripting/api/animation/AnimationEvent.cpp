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
    if (event == nullptr)
        rt::RaiseArgumentNullException("evt");
    icall::Call<icall::Id::AnimationClip_AddEventInternal>(this, event);
}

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
        .method<&AnimationClip::get_length>("get_length")
        .method<&AnimationClip::AddEvent>("AddEvent")
        .method<&AnimationClip::get_events>("get_events");
    using S = AnimationState;
    ClassBuilder<S, TrackedNativeReference>(image, ns, "AnimationState", TypeAttr::Public | TypeAttr::Sealed)
        .method<&S::set_enabled>("set_enabled")
        .method<&S::set_weight>("set_weight")
        .method<&S::get_time>("get_time")
        .method<&S::set_time>("set_time")
        .method<&S::set_normalizedTime>("set_normalizedTime")
        .method<&S::set_speed>("set_speed")
        .method<&S::get_length>("get_length")
        .method<&S::get_clip>("get_clip");
    using E = AnimationEvent;
    ClassBuilder<E>(image, ns, "AnimationEvent", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Time", &E::m_Time, FieldAttr::Private)
        .field("m_FunctionName", &E::m_FunctionName, FieldAttr::Private)
        .field("m_StringParameter", &E::m_StringParameter, FieldAttr::Private)
        .field("m_ObjectReferenceParameter", &E::m_ObjectReferenceParameter, FieldAttr::Private)
        .field("m_FloatParameter", &E::m_FloatParameter, FieldAttr::Private)
        .field("m_IntParameter", &E::m_IntParameter, FieldAttr::Private)
        .field("m_MessageOptions", &E::m_MessageOptions, FieldAttr::Private)
        .field("m_FiredBy", &E::m_FiredBy, FieldAttr::Private)
        .field("m_LegacyState", &E::m_LegacyState, FieldAttr::Private)
        .field("m_AnimatorStateInfo", &E::m_AnimatorStateInfo, FieldAttr::Private)
        .field("m_AnimatorClipInfo", &E::m_AnimatorClipInfo, FieldAttr::Private)
        .constructor<&E::Ctor>()
        .method<&E::get_time>("get_time")
        .method<&E::set_time>("set_time")
        .method<&E::get_functionName>("get_functionName")
        .method<&E::set_functionName>("set_functionName")
        .method<&E::get_stringParameter>("get_stringParameter")
        .method<&E::set_stringParameter>("set_stringParameter")
        .method<&E::get_stringParameter>("get_data")
        .method<&E::set_stringParameter>("set_data")
        .method<&E::get_objectReferenceParameter>("get_objectReferenceParameter")
        .method<&E::set_objectReferenceParameter>("set_objectReferenceParameter")
        .method<&E::get_floatParameter>("get_floatParameter")
        .method<&E::set_floatParameter>("set_floatParameter")
        .method<&E::get_intParameter>("get_intParameter")
        .method<&E::set_intParameter>("set_intParameter")
        .method<&E::get_messageOptions>("get_messageOptions")
        .method<&E::set_messageOptions>("set_messageOptions")
        .method<&E::get_isFiredByLegacy>("get_isFiredByLegacy")
        .method<&E::get_isFiredByAnimator>("get_isFiredByAnimator")
        .method<&E::get_animationState>("get_animationState")
        .method<&E::get_animatorStateInfo>("get_animatorStateInfo")
        .method<&E::get_animatorClipInfo>("get_animatorClipInfo");
}
} // namespace TorvoEngine
