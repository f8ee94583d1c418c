/*
 * Forwards the script-side animation component's calls to the engine through typed internal calls
 * and describes its classes to the script runtime. The short overloads in the header end in the
 * full forms here, so defaults are settled before the engine is reached. Enumeration is built on
 * top of that: GetEnumerator makes an object that pairs the component with an index and asks the
 * component for its state count and states as it advances.
 */
#include "engine/scripting/api/animation/Animation.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

AnimationClip* Animation::get_clip()
{
    return Call<Id::Animation_get_clip>(this);
}
void Animation::set_clip(AnimationClip* value)
{
    Call<Id::Animation_set_clip>(this, value);
}
void Animation::set_playAutomatically(bool value)
{
    Call<Id::Animation_set_playAutomatically>(this, value);
}
void Animation::set_wrapMode(WrapMode value)
{
    Call<Id::Animation_set_wrapMode>(this, value);
}
// Static with an explicit self: the instance method Stop passes its own object here. Rewind and
// Sample are split in the same way.
void Animation::INTERNAL_CALL_Stop(Animation* self)
{
    Call<Id::Animation_INTERNAL_CALL_Stop>(self);
}
void Animation::INTERNAL_CALL_Rewind(Animation* self)
{
    Call<Id::Animation_INTERNAL_CALL_Rewind>(self);
}
void Animation::INTERNAL_CALL_Sample(Animation* self)
{
    Call<Id::Animation_INTERNAL_CALL_Sample>(self);
}
bool Animation::get_isPlaying()
{
    return Call<Id::Animation_get_isPlaying>(this);
}
bool Animation::IsPlaying(rt::String* name)
{
    return Call<Id::Animation_IsPlaying>(this, name);
}
AnimationState* Animation::GetState(rt::String* name)
{
    return Call<Id::Animation_GetState>(this, name);
}
AnimationClip* Animation::GetStateClip(rt::String* name)
{
    AnimationState* state = GetState(name);
    // A wrapper can outlive its engine state, so a non-null result is not enough: the native
    // address is checked too before get_clip is called on it.
    if (state == nullptr || state->m_NativeAddress == nullptr)
        return nullptr;
    return state->get_clip();
}
bool Animation::Play(rt::String* name, PlayMode mode)
{
    return Call<Id::Animation_Play>(this, name, mode);
}
// Reached by the Play overloads without a name: Play() arrives with StopSameLayer (0),
// Play(PlayMode::StopAll) with 4.
bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    return Call<Id::Animation_PlayDefaultAnimation>(this, mode);
}
void Animation::CrossFade(rt::String* name, float fadeLength, PlayMode mode)
{
    Call<Id::Animation_CrossFade>(this, name, fadeLength, mode);
}
// The overload without a frame range arrives with INT32_MIN to INT32_MAX, so no frame is cut off;
// both shorter overloads pass false for the loop frame.
void Animation::AddClip(AnimationClip* clip, rt::String* newName, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    Call<Id::Animation_AddClip>(this, clip, newName, firstFrame, lastFrame, addLoopFrame);
}
rt::IEnumerator* Animation::GetEnumerator()
{
    // The cast is needed because AnimationEnumerator derives only from rt::Object in C++; the
    // interface is attached to it at registration. Each call makes a new enumerator starting at
    // -1, so nested walks don't disturb each other.
    return reinterpret_cast<rt::IEnumerator*>(rt::NewObject<AnimationEnumerator>(this));
}
AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    return Call<Id::Animation_GetStateAtIndex>(this, index);
}
int32_t Animation::GetStateCount()
{
    return Call<Id::Animation_GetStateCount>(this);
}

// Fetches the state anew at each call and passes the index on unchecked, so it is meaningful only
// after MoveNext has returned true.
rt::Object* AnimationEnumerator::get_Current()
{
    return Deref(m_Outer)->GetStateAtIndex(m_CurrentIndex);
}

bool AnimationEnumerator::MoveNext()
{
    const int32_t count = Deref(m_Outer)->GetStateCount();
    // The increment comes before the comparison, which is why the start value is -1. With two
    // states the index goes 0 (true), 1 (true), 2 (false). As the count is fresh, a state appended
    // during the walk is still reached.
    return ++m_CurrentIndex < count;
}

void RegisterAnimationClasses(rt::Image* image)
{
    using namespace rt;
    // For the methods that implement the IEnumerable and IEnumerator interfaces, which must be
    // virtual to be called through them.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    const char* ns = "TorvoEngine";
    ClassBuilder<PlayMode>(image, ns, "PlayMode")
        .value("StopSameLayer", PlayMode::StopSameLayer)
        .value("StopAll", PlayMode::StopAll);
    using A = Animation;
    // Overloaded names need the signature spelled out, since the bare member name would be
    // ambiguous; a new overload of Play, CrossFade or AddClip needs its own entry.
    ClassBuilder<A, Behaviour>(image, ns, "Animation", TypeAttr::Public | TypeAttr::Sealed)
        .implements<IEnumerable>()
        .TORVO_RT_METHOD(A, get_clip)
        .TORVO_RT_METHOD(A, set_clip)
        .TORVO_RT_METHOD(A, set_playAutomatically)
        .TORVO_RT_METHOD(A, set_wrapMode)
        .TORVO_RT_METHOD(A, Stop)
        .TORVO_RT_METHOD(A, Rewind)
        .TORVO_RT_METHOD(A, Sample)
        .TORVO_RT_METHOD(A, INTERNAL_CALL_Stop, PS)
        .TORVO_RT_METHOD(A, INTERNAL_CALL_Rewind, PS)
        .TORVO_RT_METHOD(A, INTERNAL_CALL_Sample, PS)
        .TORVO_RT_METHOD(A, get_isPlaying)
        .TORVO_RT_METHOD(A, IsPlaying)
        .TORVO_RT_METHOD(A, get_Item)
        .TORVO_RT_METHOD(A, GetState, MethodAttr::Private)
        .TORVO_RT_METHOD(A, GetStateClip)
        .TORVO_RT_OVERLOAD(A, Play, (bool (A::*)()))
        .TORVO_RT_OVERLOAD(A, Play, (bool (A::*)(PlayMode)))
        .TORVO_RT_OVERLOAD(A, Play, (bool (A::*)(rt::String*)))
        .TORVO_RT_OVERLOAD(A, Play, (bool (A::*)(rt::String*, PlayMode)))
        .TORVO_RT_METHOD(A, PlayDefaultAnimation, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(A, CrossFade, (void (A::*)(rt::String*, float)))
        .TORVO_RT_OVERLOAD(A, CrossFade, (void (A::*)(rt::String*, float, PlayMode)))
        .TORVO_RT_OVERLOAD(A, AddClip, (void (A::*)(AnimationClip*, rt::String*)))
        .TORVO_RT_OVERLOAD(A, AddClip, (void (A::*)(AnimationClip*, rt::String*, int32_t, int32_t)))
        .TORVO_RT_OVERLOAD(A, AddClip, (void (A::*)(AnimationClip*, rt::String*, int32_t, int32_t, bool)))
        .TORVO_RT_METHOD(A, GetEnumerator, V)
        .TORVO_RT_METHOD(A, GetStateAtIndex)
        .TORVO_RT_METHOD(A, GetStateCount);
    using E = AnimationEnumerator;
    // Scripts see this class as Enumerator nested in Animation, hence the nested visibility flag;
    // the C++ name differs.
    ClassBuilder<E>(image, ns, "Enumerator", TypeAttr::NestedPublic | TypeAttr::Sealed)
        .nestedIn<Animation>()
        .implements<IEnumerator>()
        .TORVO_RT_FIELD(E, m_Outer, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_CurrentIndex, FieldAttr::Private)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, get_Current, V)
        .TORVO_RT_METHOD(E, MoveNext, V)
        .TORVO_RT_METHOD(E, Reset, V);
}
} // namespace TorvoEngine
