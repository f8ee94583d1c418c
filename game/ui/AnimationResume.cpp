/*
 * A single float, m_savedTime, carries the position from OnDisable to the next OnEnable. Both
 * reach the clip through DefaultState, so a missing animation, clip or state makes either of them
 * do nothing.
 */
#include "game/ui/AnimationResume.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The state of the animation's default clip (named after the clip), or null.
TE::AnimationState* DefaultState(TE::Animation* animation)
{
    if (!TE::Object::op_Implicit(animation))
        return nullptr;
    TE::AnimationClip* clip = animation->get_clip();
    if (!TE::Object::op_Implicit(clip))
        return nullptr;
    TE::AnimationState* state = animation->get_Item(clip->get_name());
    // A state wrapper that counts as null is turned into a plain nullptr, so callers can test the
    // pointer directly.
    return TE::TrackedNativeReference::RtIsNull(state) ? nullptr : state;
}
} // namespace

void AnimationResume::OnEnable()
{
    m_animation = GetComponent<TE::Animation>();
    TE::AnimationState* state = DefaultState(m_animation);
    if (state == nullptr)
        return;
    // Set before Play, so that playback starts from the saved position.
    state->set_time(m_savedTime);
    m_animation->Play();
}

void AnimationResume::OnDisable()
{
    // An animation that is not playing keeps the earlier value: with 1.5 saved and the clip
    // stopped at the next disable, the following enable starts from 1.5 again.
    if (!TE::Object::op_Implicit(m_animation) || !m_animation->get_isPlaying())
        return;
    if (TE::AnimationState* state = DefaultState(m_animation))
        m_savedTime = state->get_time();
}

void AnimationResume::RegisterClass(rt::Image* image)
{
    using A = AnimationResume;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "AnimationResume",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_animation, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(A, m_savedTime, rt::FieldAttr::Public)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, OnEnable)
        .TORVO_RT_METHOD(A, OnDisable);
}
