// The record of a function call placed on a clip's timeline, which the engine fills (its fields after
// the object header as one block, so their order and widths are fixed) and hands to scripts when
// the event fires, with the legacy animation state or the animator information that fired it.
#pragma once

#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/BaseTypes.h"

namespace TorvoEngine
{
struct AnimationEvent;

struct AnimationClip : TorvoEngine::Object
{
    float get_length();
    // A null event raises the argument-null exception.
    void AddEvent(AnimationEvent* event);
    // Copies of the clip's events in time order (an empty array for none).
    rt::Array<AnimationEvent*>* get_events();
};

// One named state of a legacy animation component; address 0 counts as null.
struct AnimationState : TrackedNativeReference
{
    void set_enabled(bool value);
    void set_weight(float value);
    float get_time();
    void set_time(float value);
    void set_normalizedTime(float value);
    void set_speed(float value);
    float get_length();
    AnimationClip* get_clip();
};

struct AnimationEvent : rt::Object
{
    float m_Time;
    rt::String* m_FunctionName;
    rt::String* m_StringParameter;
    TorvoEngine::Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_FiredBy; // 0 not fired, 1 by a legacy animation state, 2 by an animator
    AnimationState* m_LegacyState;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    static constexpr int32_t kFiredByLegacy = 1;
    static constexpr int32_t kFiredByAnimator = 2;

    void Ctor()
    {
        m_FunctionName = rt::StringEmpty();
        m_StringParameter = rt::StringEmpty();
    }
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    rt::String* get_functionName() { return m_FunctionName; }
    void set_functionName(rt::String* value) { m_FunctionName = value; }
    rt::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(rt::String* value) { m_StringParameter = value; }
    TorvoEngine::Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(TorvoEngine::Object* value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_FiredBy == kFiredByLegacy; }
    bool get_isFiredByAnimator() { return m_FiredBy == kFiredByAnimator; }
    AnimationState* get_animationState() { return m_LegacyState; }
    AnimatorStateInfo get_animatorStateInfo() { return m_AnimatorStateInfo; }
    AnimatorClipInfo get_animatorClipInfo() { return m_AnimatorClipInfo; }
};

void RegisterAnimationEventClasses(rt::Image* image);
} // namespace TorvoEngine
