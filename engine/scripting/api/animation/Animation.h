// TorvoEngine.Animation: the legacy animation component's script face. It plays, cross-fades, queues,
// stops and samples named states, adds clips under new names and walks its states with an enumerator
// that reads the state count at every step. Every member that touches the engine is an internal call;
// the short overloads pass the declared defaults.
#pragma once

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

struct Animation : Behaviour
{
    static constexpr float kDefaultFadeLength = 0.3f;

    AnimationClip* get_clip();
    void set_clip(AnimationClip* value);
    void set_playAutomatically(bool value);
    void set_wrapMode(WrapMode value);
    void Stop() { INTERNAL_CALL_Stop(this); }
    void Rewind() { INTERNAL_CALL_Rewind(this); }
    void Sample() { INTERNAL_CALL_Sample(this); }
    static void INTERNAL_CALL_Stop(Animation* self);
    static void INTERNAL_CALL_Rewind(Animation* self);
    static void INTERNAL_CALL_Sample(Animation* self);
    bool get_isPlaying();
    bool IsPlaying(rt::String* name);
    AnimationState* get_Item(rt::String* name) { return GetState(name); }
    AnimationState* GetState(rt::String* name);
    // The clip of the named state; null when there is no such state or it is gone.
    AnimationClip* GetStateClip(rt::String* name);

    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    bool Play(rt::String* name) { return Play(name, PlayMode::StopSameLayer); }
    bool Play(rt::String* name, PlayMode mode);
    bool PlayDefaultAnimation(PlayMode mode);
    void CrossFade(rt::String* name, float fadeLength)
    {
        CrossFade(name, fadeLength, PlayMode::StopSameLayer);
    }
    void CrossFade(rt::String* name, float fadeLength, PlayMode mode);
    void AddClip(AnimationClip* clip, rt::String* newName)
    {
        AddClip(clip, newName, INT32_MIN, INT32_MAX, false);
    }
    void AddClip(AnimationClip* clip, rt::String* newName, int32_t firstFrame, int32_t lastFrame)
    {
        AddClip(clip, newName, firstFrame, lastFrame, false);
    }
    void AddClip(AnimationClip* clip, rt::String* newName, int32_t firstFrame, int32_t lastFrame,
                 bool addLoopFrame);
    rt::IEnumerator* GetEnumerator();
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
};

// TorvoEngine.Animation/Enumerator: walks the states, reading the state count at every step.
struct AnimationEnumerator : rt::Object
{
    Animation* m_Outer;
    int32_t m_CurrentIndex;

    void Ctor(Animation* outer)
    {
        m_Outer = outer;
        m_CurrentIndex = -1;
    }
    rt::Object* get_Current();
    bool MoveNext();
    void Reset() { m_CurrentIndex = -1; }
};

void RegisterAnimationClasses(rt::Image* image);
} // namespace TorvoEngine
