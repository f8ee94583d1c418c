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
    if (expression == m_expression)
        return;
    m_expression = expression;
    ++m_changes;
    if (m_frameNames != nullptr && expression >= 0 && expression < m_frameNames->get_Count() &&
        TE::Object::op_Implicit(m_face))
        m_face->FindSprite(m_frameNames->get_Item(expression));
    if (m_sounds != nullptr && expression >= 0 && expression < m_sounds->get_Count() &&
        AudioManager::IsInstantiated())
        if (auto* clip = rt::As<TE::AudioClip>(m_sounds->get_Item(expression)); TE::Object::op_Implicit(clip))
            AudioManager::get_Instance()->Play(clip);
}

rt::Iterator CharacterExpressions::PlayFor(int32_t expression, float seconds)
{
    const int32_t before = m_expression;
    SetExpression(expression);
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
        .field("m_expression", &C::m_expression, rt::FieldAttr::Public)
        .field("m_followPointer", &C::m_followPointer, rt::FieldAttr::Public)
        .field("m_face", &C::m_face, rt::FieldAttr::Public)
        .field("m_frameNames", &C::m_frameNames, rt::FieldAttr::Public)
        .field("m_sounds", &C::m_sounds, rt::FieldAttr::Public)
        .field("m_changes", &C::m_changes, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .method<&C::get_Current>("get_Current")
        .method<&C::get_FollowPointer>("get_FollowPointer")
        .method<&C::set_FollowPointer>("set_FollowPointer")
        .method<&C::SetExpression>("SetExpression")
        .method<&C::PlayFor>("PlayFor")
        .method<&C::PlaySequence>("PlaySequence")
        .method<&C::PlayThenReturn>("PlayThenReturn");
}
