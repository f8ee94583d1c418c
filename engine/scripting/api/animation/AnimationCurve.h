// TorvoEngine.Keyframe (time, value, in and out slope: the native key record byte for byte) and
// TorvoEngine.AnimationCurve, the script-side owner of one native keyframe curve whose address it
// keeps in m_Ptr (0 when gone). Every member but the two shape constructors is an internal call.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"

namespace TorvoEngine
{
// Wrap modes of the script library; curves keep four internal codes and read 1, 3 and any unknown
// value back as ClampForever (8).
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

struct Keyframe
{
    float time;
    float value;
    float inSlope;
    float outSlope;

    static Keyframe Make(float t, float v) { return Keyframe{t, v, 0.0f, 0.0f}; }
    static Keyframe Make(float t, float v, float in, float out) { return Keyframe{t, v, in, out}; }
    float get_time() const { return time; }
    void set_time(float v) { time = v; }
    float get_value() const { return value; }
    void set_value(float v) { value = v; }
    float get_inSlope() const { return inSlope; }
    void set_inSlope(float v) { inSlope = v; }
    float get_outSlope() const { return outSlope; }
    void set_outSlope(float v) { outSlope = v; }
    // Kept for scripts that set it: always 0, writes do nothing.
    int32_t get_slopeMode() const { return 0; }
    void set_slopeMode(int32_t) {}
};
static_assert(sizeof(Keyframe) == 16);

struct AnimationCurve : rt::Object
{
    void* m_Ptr;

    void Ctor(rt::Array<Keyframe>* keys) { Init(keys); }
    void Ctor() { Init(nullptr); }
    void Finalize() { Cleanup(); }

    void Init(rt::Array<Keyframe>* keys);
    void Cleanup();
    float Evaluate(float time);
    rt::Array<Keyframe>* get_keys() { return GetKeys(); }
    void set_keys(rt::Array<Keyframe>* keys) { SetKeys(keys); }
    rt::Array<Keyframe>* GetKeys();
    void SetKeys(rt::Array<Keyframe>* keys);
    int32_t AddKey(float time, float value);
    int32_t AddKey(Keyframe key) { return AddKey_Internal(key); }
    int32_t AddKey_Internal(Keyframe key);
    int32_t MoveKey(int32_t index, Keyframe key);
    void RemoveKey(int32_t index);
    Keyframe get_Item(int32_t index) { return GetKey_Internal(index); }
    Keyframe GetKey_Internal(int32_t index);
    int32_t get_length();
    void SmoothTangents(int32_t index, float weight);
    WrapMode get_preWrapMode();
    void set_preWrapMode(WrapMode mode);
    WrapMode get_postWrapMode();
    void set_postWrapMode(WrapMode mode);

    // Two keys joined by a straight line (slopes from single-precision division).
    static AnimationCurve* CreateLinear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Two keys with flat slopes.
    static AnimationCurve* CreateEaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

void RegisterAnimationCurveClasses(rt::Image* image);
} // namespace TorvoEngine
