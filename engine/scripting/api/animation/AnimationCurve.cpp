#include "engine/scripting/api/animation/AnimationCurve.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void AnimationCurve::Init(rt::Array<Keyframe>* keys)
{
    Call<Id::AnimationCurve_Init>(this, keys);
}

void AnimationCurve::Cleanup()
{
    Call<Id::AnimationCurve_Cleanup>(this);
}

float AnimationCurve::Evaluate(float time)
{
    return Call<Id::AnimationCurve_Evaluate>(this, time);
}

rt::Array<Keyframe>* AnimationCurve::GetKeys()
{
    return Call<Id::AnimationCurve_GetKeys>(this);
}

void AnimationCurve::SetKeys(rt::Array<Keyframe>* keys)
{
    Call<Id::AnimationCurve_SetKeys>(this, keys);
}

int32_t AnimationCurve::AddKey(float time, float value)
{
    return Call<Id::AnimationCurve_AddKey>(this, time, value);
}

int32_t AnimationCurve::AddKey_Internal(Keyframe key)
{
    return Call<Id::AnimationCurve_INTERNAL_CALL_AddKey_Internal>(this, &key);
}

int32_t AnimationCurve::MoveKey(int32_t index, Keyframe key)
{
    return Call<Id::AnimationCurve_INTERNAL_CALL_MoveKey>(this, index, &key);
}

void AnimationCurve::RemoveKey(int32_t index)
{
    Call<Id::AnimationCurve_RemoveKey>(this, index);
}

Keyframe AnimationCurve::GetKey_Internal(int32_t index)
{
    Keyframe key{};
    Call<Id::AnimationCurve_INTERNAL_CALL_GetKey_Internal>(this, index, &key);
    return key;
}

int32_t AnimationCurve::get_length()
{
    return Call<Id::AnimationCurve_get_length>(this);
}

void AnimationCurve::SmoothTangents(int32_t index, float weight)
{
    Call<Id::AnimationCurve_SmoothTangents>(this, index, weight);
}

WrapMode AnimationCurve::get_preWrapMode()
{
    return Call<Id::AnimationCurve_get_preWrapMode>(this);
}

void AnimationCurve::set_preWrapMode(WrapMode mode)
{
    Call<Id::AnimationCurve_set_preWrapMode>(this, mode);
}

WrapMode AnimationCurve::get_postWrapMode()
{
    return Call<Id::AnimationCurve_get_postWrapMode>(this);
}

void AnimationCurve::set_postWrapMode(WrapMode mode)
{
    Call<Id::AnimationCurve_set_postWrapMode>(this, mode);
}

AnimationCurve* AnimationCurve::CreateLinear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    auto* keys = rt::NewArray<Keyframe>(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, slope};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, slope, 0.0f};
    return rt::NewObject<AnimationCurve>(keys);
}

AnimationCurve* AnimationCurve::CreateEaseInOut(float timeStart, float valueStart, float timeEnd,
                                                float valueEnd)
{
    auto* keys = rt::NewArray<Keyframe>(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, 0.0f};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, 0.0f, 0.0f};
    return rt::NewObject<AnimationCurve>(keys);
}

void RegisterAnimationCurveClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t P = MethodAttr::Private;
    ClassBuilder<WrapMode>(image, "TorvoEngine", "WrapMode")
        .value("Once", WrapMode::Once)
        .value("Loop", WrapMode::Loop)
        .value("PingPong", WrapMode::PingPong)
        .value("Default", WrapMode::Default)
        .value("ClampForever", WrapMode::ClampForever)
        .value("Clamp", WrapMode::Clamp);
    ClassBuilder<Keyframe>(image, "TorvoEngine", "Keyframe")
        .field("time", &Keyframe::time, FieldAttr::Private)
        .field("value", &Keyframe::value, FieldAttr::Private)
        .field("inSlope", &Keyframe::inSlope, FieldAttr::Private)
        .field("outSlope", &Keyframe::outSlope, FieldAttr::Private)
        .method<&Keyframe::get_time>("get_time")
        .method<&Keyframe::set_time>("set_time")
        .method<&Keyframe::get_value>("get_value")
        .method<&Keyframe::set_value>("set_value")
        .method<&Keyframe::get_inSlope>("get_inSlope")
        .method<&Keyframe::set_inSlope>("set_inSlope")
        .method<&Keyframe::get_outSlope>("get_outSlope")
        .method<&Keyframe::set_outSlope>("set_outSlope")
        .method<&Keyframe::get_slopeMode>("get_slopeMode")
        .method<&Keyframe::set_slopeMode>("set_slopeMode");
    using C = AnimationCurve;
    using K = Array<Keyframe>*;
    ClassBuilder<C>(image, "TorvoEngine", "AnimationCurve", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &C::m_Ptr, FieldAttr::Private)
        .constructor<static_cast<void (C::*)(K)>(&C::Ctor)>()
        .constructor<static_cast<void (C::*)()>(&C::Ctor)>()
        .finalizer<&C::Finalize>()
        .method<&C::Init>("Init", P)
        .method<&C::Cleanup>("Cleanup", P)
        .method<&C::Evaluate>("Evaluate")
        .method<&C::get_keys>("get_keys")
        .method<&C::set_keys>("set_keys")
        .method<&C::GetKeys>("GetKeys", P)
        .method<&C::SetKeys>("SetKeys", P)
        .method<static_cast<int32_t (C::*)(float, float)>(&C::AddKey)>("AddKey")
        .method<static_cast<int32_t (C::*)(Keyframe)>(&C::AddKey)>("AddKey")
        .method<&C::AddKey_Internal>("AddKey_Internal", P)
        .method<&C::MoveKey>("MoveKey")
        .method<&C::RemoveKey>("RemoveKey")
        .method<&C::get_Item>("get_Item")
        .method<&C::GetKey_Internal>("GetKey_Internal", P)
        .method<&C::get_length>("get_length")
        .method<&C::SmoothTangents>("SmoothTangents")
        .method<&C::get_preWrapMode>("get_preWrapMode")
        .method<&C::set_preWrapMode>("set_preWrapMode")
        .method<&C::get_postWrapMode>("get_postWrapMode")
        .method<&C::set_postWrapMode>("set_postWrapMode")
        .method<&C::CreateLinear>("CreateLinear", S)
        .method<&C::CreateEaseInOut>("CreateEaseInOut", S);
}
} // namespace TorvoEngine
