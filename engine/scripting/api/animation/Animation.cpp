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
    if (state == nullptr || state->m_NativeAddress == nullptr)
        return nullptr;
    return state->get_clip();
}
bool Animation::Play(rt::String* name, PlayMode mode)
{
    return Call<Id::Animation_Play>(this, name, mode);
}
bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    return Call<Id::Animation_PlayDefaultAnimation>(this, mode);
}
void Animation::CrossFade(rt::String* name, float fadeLength, PlayMode mode)
{
    Call<Id::Animation_CrossFade>(this, name, fadeLength, mode);
}
void Animation::AddClip(AnimationClip* clip, rt::String* newName, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    Call<Id::Animation_AddClip>(this, clip, newName, firstFrame, lastFrame, addLoopFrame);
}
rt::IEnumerator* Animation::GetEnumerator()
{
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

rt::Object* AnimationEnumerator::get_Current()
{
    return Deref(m_Outer)->GetStateAtIndex(m_CurrentIndex);
}

bool AnimationEnumerator::MoveNext()
{
    const int32_t count = Deref(m_Outer)->GetStateCount();
    return ++m_CurrentIndex < count;
}

void RegisterAnimationClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    const char* ns = "TorvoEngine";
    ClassBuilder<PlayMode>(image, ns, "PlayMode")
        .value("StopSameLayer", PlayMode::StopSameLayer)
        .value("StopAll", PlayMode::StopAll);
    using A = Animation;
    ClassBuilder<A, Behaviour>(image, ns, "Animation", TypeAttr::Public | TypeAttr::Sealed)
        .implements<IEnumerable>()
        .method<&A::get_clip>("get_clip")
        .method<&A::set_clip>("set_clip")
        .method<&A::set_playAutomatically>("set_playAutomatically")
        .method<&A::set_wrapMode>("set_wrapMode")
        .method<&A::Stop>("Stop")
        .method<&A::Rewind>("Rewind")
        .method<&A::Sample>("Sample")
        .method<&A::INTERNAL_CALL_Stop>("INTERNAL_CALL_Stop", PS)
        .method<&A::INTERNAL_CALL_Rewind>("INTERNAL_CALL_Rewind", PS)
        .method<&A::INTERNAL_CALL_Sample>("INTERNAL_CALL_Sample", PS)
        .method<&A::get_isPlaying>("get_isPlaying")
        .method<&A::IsPlaying>("IsPlaying")
        .method<&A::get_Item>("get_Item")
        .method<&A::GetState>("GetState", MethodAttr::Private)
        .method<&A::GetStateClip>("GetStateClip")
        .method<static_cast<bool (A::*)()>(&A::Play)>("Play")
        .method<static_cast<bool (A::*)(PlayMode)>(&A::Play)>("Play")
        .method<static_cast<bool (A::*)(rt::String*)>(&A::Play)>("Play")
        .method<static_cast<bool (A::*)(rt::String*, PlayMode)>(&A::Play)>("Play")
        .method<&A::PlayDefaultAnimation>("PlayDefaultAnimation", MethodAttr::Private)
        .method<static_cast<void (A::*)(rt::String*, float)>(&A::CrossFade)>("CrossFade")
        .method<static_cast<void (A::*)(rt::String*, float, PlayMode)>(&A::CrossFade)>("CrossFade")
        .method<static_cast<void (A::*)(AnimationClip*, rt::String*)>(&A::AddClip)>("AddClip")
        .method<static_cast<void (A::*)(AnimationClip*, rt::String*, int32_t, int32_t)>(&A::AddClip)>(
            "AddClip")
        .method<static_cast<void (A::*)(AnimationClip*, rt::String*, int32_t, int32_t, bool)>(&A::AddClip)>(
            "AddClip")
        .method<&A::GetEnumerator>("GetEnumerator", V)
        .method<&A::GetStateAtIndex>("GetStateAtIndex")
        .method<&A::GetStateCount>("GetStateCount");
    using E = AnimationEnumerator;
    ClassBuilder<E>(image, ns, "Enumerator", TypeAttr::NestedPublic | TypeAttr::Sealed)
        .nestedIn<Animation>()
        .implements<IEnumerator>()
        .field("m_Outer", &E::m_Outer, FieldAttr::Private)
        .field("m_CurrentIndex", &E::m_CurrentIndex, FieldAttr::Private)
        .constructor<&E::Ctor>()
        .method<&E::get_Current>("get_Current", V)
        .method<&E::MoveNext>("MoveNext", V)
        .method<&E::Reset>("Reset", V);
}
} // namespace TorvoEngine
