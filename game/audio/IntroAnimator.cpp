/*
 * Sets the time of one named animation state on two objects and plays both, keeping the last
 * request and a play count on the component. SetStateTime and PlayBoth are independent calls that
 * share the AnimationOf lookup: setting a time does not call Play, and playing neither reads nor
 * changes the stored name and time.
 */
#include "game/audio/IntroAnimator.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Folds a failed engine truth test on the object or its component into a plain nullptr, so callers
// need only one pointer check.
TorvoEngine::Animation* AnimationOf(TorvoEngine::GameObject* object)
{
    if (!TorvoEngine::Object::op_Implicit(object))
        return nullptr;
    auto* animation = object->GetComponent<TorvoEngine::Animation>();
    return TorvoEngine::Object::op_Implicit(animation) ? animation : nullptr;
}
} // namespace

void IntroAnimator::SetStateTime(rt::String* stateName, float time)
{
    m_stateName = stateName;
    m_stateTime = time;
    for (TorvoEngine::GameObject* object : {m_first, m_second})
        if (TorvoEngine::Animation* animation = AnimationOf(object); animation != nullptr)
            if (TorvoEngine::AnimationState* state = animation->get_Item(stateName); state != nullptr)
                state->set_time(time);
}

void IntroAnimator::PlayBoth()
{
    // Counts calls, not successful plays: it rises even when neither object has an animation.
    ++m_playCount;
    for (TorvoEngine::GameObject* object : {m_first, m_second})
        if (TorvoEngine::Animation* animation = AnimationOf(object); animation != nullptr)
            animation->Play();
}

void IntroAnimator::RegisterClass(rt::Image* image)
{
    using A = IntroAnimator;
    rt::ClassBuilder<A, GameBehaviour>(image, game::kGameNamespace, "IntroAnimator", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_first, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_second, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(A, m_stateName, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_stateTime, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_playCount, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(A, SetStateTime)
        .TORVO_RT_METHOD(A, PlayBoth);
}
