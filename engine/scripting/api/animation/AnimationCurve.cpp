/*
 * Gives scripts an object that owns a native keyframe curve, and forwards its operations to the
 * engine. Both constructors run Init and the finalizer runs Cleanup, so these two bracket the
 * lifetime of the curve behind m_Ptr. Single keys cross to the engine by address, whole key sets
 * as script arrays. The two shape functions build a two-key array on the script side and pass it
 * to the constructor, so they take the same path as a curve made by a script.
 */
#include "engine/scripting/api/animation/AnimationCurve.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// The parameterless constructor arrives here with null keys, so null is a normal input.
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

// Serves the AddKey overload that takes a whole key, slopes included; the time and value overload
// has an internal call of its own.
int32_t AnimationCurve::AddKey_Internal(Keyframe key)
{
    // The engine receives the address of this function's own copy, which is valid only during the
    // call. MoveKey passes its key in the same way.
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
    // The engine writes the key through the pointer. Zeroing it first means a call that writes
    // nothing yields an all-zero key instead of indeterminate values.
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

// The value read back can differ from the one written: Once and Clamp are both 1, which a curve
// reports as ClampForever (8). The same holds for the mode after the last key.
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
    // Rise over run: from (0, 1) to (2, 5) the slope is (5 - 1) / (2 - 0) = 2. The two times must
    // differ, because their difference is the divisor.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    // Only the sides that face each other carry the slope: the first key's out slope and the
    // second key's in slope. The outer sides stay 0.
    auto* keys = rt::NewArray<Keyframe>(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, slope};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, slope, 0.0f};
    return rt::NewObject<AnimationCurve>(keys);
}

AnimationCurve* AnimationCurve::CreateEaseInOut(float timeStart, float valueStart, float timeEnd,
                                                float valueEnd)
{
    // All four slopes are 0, so the curve leaves the first key and reaches the second one flat.
    // Nothing is derived from the times here.
    auto* keys = rt::NewArray<Keyframe>(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, 0.0f};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, 0.0f, 0.0f};
    return rt::NewObject<AnimationCurve>(keys);
}

void RegisterAnimationCurveClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // For the forwarding targets: scripts use get_keys, set_keys, get_Item and AddKey, which call
    // these private methods.
    constexpr uint32_t P = MethodAttr::Private;
    // Once and Clamp are two names for the value 1, and both are registered so that scripts can
    // use either.
    ClassBuilder<WrapMode>(image, "TorvoEngine", "WrapMode")
        .value("Once", WrapMode::Once)
        .value("Loop", WrapMode::Loop)
        .value("PingPong", WrapMode::PingPong)
        .value("Default", WrapMode::Default)
        .value("ClampForever", WrapMode::ClampForever)
        .value("Clamp", WrapMode::Clamp);
    // The fields follow the struct's order, four floats making 16 bytes. That order is shared with
    // the native key record and with the brace initialisers above, so moving a field would mix up
    // times, values and slopes.
    ClassBuilder<Keyframe>(image, "TorvoEngine", "Keyframe")
        .TORVO_RT_FIELD(Keyframe, time, FieldAttr::Private)
        .TORVO_RT_FIELD(Keyframe, value, FieldAttr::Private)
        .TORVO_RT_FIELD(Keyframe, inSlope, FieldAttr::Private)
        .TORVO_RT_FIELD(Keyframe, outSlope, FieldAttr::Private)
        .TORVO_RT_METHOD(Keyframe, get_time)
        .TORVO_RT_METHOD(Keyframe, set_time)
        .TORVO_RT_METHOD(Keyframe, get_value)
        .TORVO_RT_METHOD(Keyframe, set_value)
        .TORVO_RT_METHOD(Keyframe, get_inSlope)
        .TORVO_RT_METHOD(Keyframe, set_inSlope)
        .TORVO_RT_METHOD(Keyframe, get_outSlope)
        .TORVO_RT_METHOD(Keyframe, set_outSlope)
        .TORVO_RT_METHOD(Keyframe, get_slopeMode)
        .TORVO_RT_METHOD(Keyframe, set_slopeMode);
    using C = AnimationCurve;
    using K = Array<Keyframe>*;
    // The casts choose between the two Ctor overloads, whose address alone would be ambiguous. The
    // finalizer entry is what ties Cleanup to the end of the script object; without it the native
    // curve would not be released with its owner.
    ClassBuilder<C>(image, "TorvoEngine", "AnimationCurve", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(C, m_Ptr, FieldAttr::Private)
        .constructor<static_cast<void (C::*)(K)>(&C::Ctor)>()
        .constructor<static_cast<void (C::*)()>(&C::Ctor)>()
        .finalizer<&C::Finalize>()
        .TORVO_RT_METHOD(C, Init, P)
        .TORVO_RT_METHOD(C, Cleanup, P)
        .TORVO_RT_METHOD(C, Evaluate)
        .TORVO_RT_METHOD(C, get_keys)
        .TORVO_RT_METHOD(C, set_keys)
        .TORVO_RT_METHOD(C, GetKeys, P)
        .TORVO_RT_METHOD(C, SetKeys, P)
        .TORVO_RT_OVERLOAD(C, AddKey, (int32_t (C::*)(float, float)))
        .TORVO_RT_OVERLOAD(C, AddKey, (int32_t (C::*)(Keyframe)))
        .TORVO_RT_METHOD(C, AddKey_Internal, P)
        .TORVO_RT_METHOD(C, MoveKey)
        .TORVO_RT_METHOD(C, RemoveKey)
        .TORVO_RT_METHOD(C, get_Item)
        .TORVO_RT_METHOD(C, GetKey_Internal, P)
        .TORVO_RT_METHOD(C, get_length)
        .TORVO_RT_METHOD(C, SmoothTangents)
        .TORVO_RT_METHOD(C, get_preWrapMode)
        .TORVO_RT_METHOD(C, set_preWrapMode)
        .TORVO_RT_METHOD(C, get_postWrapMode)
        .TORVO_RT_METHOD(C, set_postWrapMode)
        .TORVO_RT_METHOD(C, CreateLinear, S)
        .TORVO_RT_METHOD(C, CreateEaseInOut, S);
}
} // namespace TorvoEngine
