/*
 * Switches a character between numbered expressions: the setter records the number, counts the
 * change, then shows the face frame and plays the sound stored under that index. The three
 * coroutines work through the setter, holding an expression by counting frame time down before
 * they set the next. The frame and sound lists run parallel to the expression numbers, and either
 * may be missing or too short without stopping the change itself.
 */
#include "game/vehicle/parts/CharacterExpressions.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "platform/runtime/ClassBuilder.h"

void CharacterExpressions::SetExpression(int32_t expression)
{
    namespace TE = TorvoEngine;
    // Setting the current expression again neither restarts its sound nor raises the counter.
    if (expression == m_expression)
        return;
    m_expression = expression;
    ++m_changes;
    // The number is already stored here, so one beyond the list still becomes current: with 13
    // frames, expression 13 counts as a change but leaves the face as it was.
    if (m_frameNames != nullptr && expression >= 0 && expression < m_frameNames->get_Count() &&
        TE::Object::op_Implicit(m_face))
        m_face->FindSprite(m_frameNames->get_Item(expression));
    if (m_sounds != nullptr && expression >= 0 && expression < m_sounds->get_Count() &&
        GameAudioManager::IsInstantiated())
        if (auto* clip = rt::As<TE::AudioClip>(m_sounds->get_Item(expression)); TE::Object::op_Implicit(clip))
            GameAudioManager::get_Instance()->Play(clip);
}

rt::Iterator CharacterExpressions::PlayFor(int32_t expression, float seconds)
{
    const int32_t before = m_expression;
    SetExpression(expression);
    // Zero or negative seconds yield no frame at all; 1 s at 0.25 s a frame yields four times.
    for (float t = seconds; t > 0.0f; t -= TorvoEngine::Time::get_deltaTime())
        co_yield nullptr;
    SetExpression(before);
}

rt::Iterator CharacterExpressions::PlaySequence(rt::List<int32_t>* expressions, float seconds)
{
    const int32_t before = m_expression;
    for (int32_t i = 0; expressions != nullptr && i < expressions->get_Count(); ++i)
    {
        SetExpression(expressions->get_Item(i));
        for (float t = seconds; t > 0.0f; t -= TorvoEngine::Time::get_deltaTime())
            co_yield nullptr;
    }
    // After a null or empty list this is still the current expression, so the call changes
    // nothing.
    SetExpression(before);
}

rt::Iterator CharacterExpressions::PlayThenReturn(int32_t expression, float seconds, int32_t next)
{
    SetExpression(expression);
    for (float t = seconds; t > 0.0f; t -= TorvoEngine::Time::get_deltaTime())
        co_yield nullptr;
    SetExpression(next);
}

void CharacterExpressions::RegisterClass(rt::Image* image)
{
    using C = CharacterExpressions;
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "CharacterExpressions",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_expression, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_followPointer, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_face, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_frameNames, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_sounds, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_changes, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Current)
        .TORVO_RT_METHOD(C, get_FollowPointer)
        .TORVO_RT_METHOD(C, set_FollowPointer)
        .TORVO_RT_METHOD(C, SetExpression)
        .TORVO_RT_METHOD(C, PlayFor)
        .TORVO_RT_METHOD(C, PlaySequence)
        .TORVO_RT_METHOD(C, PlayThenReturn);
}
