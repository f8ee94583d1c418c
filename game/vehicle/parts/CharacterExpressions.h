// The character's expression component as the dessert screen drives it: the current expression (0 to 12),
// setting one, playing one for a while and then returning to another, and the follow-pointer flag.
// What an expression looks like (its sprite and sound) is the character's own.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"

struct CharacterExpressions : TorvoEngine::MonoBehaviour
{
    int32_t m_expression;
    bool m_followPointer;
    // Expressions set so far (the screens' pilots read it).
    int32_t m_changes;

    void Ctor() { MonoBehaviour::Ctor(); }
    int32_t get_Current() { return m_expression; }
    bool get_FollowPointer() { return m_followPointer; }
    void set_FollowPointer(bool on) { m_followPointer = on; }
    void SetExpression(int32_t expression)
    {
        if (expression == m_expression)
            return;
        m_expression = expression;
        ++m_changes;
    }
    // Shows the expression for the seconds, then `next`.
    rt::Iterator PlayThenReturn(int32_t expression, float seconds, int32_t next)
    {
        SetExpression(expression);
        for (float t = seconds; t > 0.0f; t -= TorvoEngine::Time::get_deltaTime())
            co_yield nullptr;
        SetExpression(next);
    }

    static void RegisterClass(rt::Image* image)
    {
        using C = CharacterExpressions;
        rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "CharacterExpressions",
                                                        rt::TypeAttr::Public)
            .field("m_expression", &C::m_expression, rt::FieldAttr::Public)
            .field("m_followPointer", &C::m_followPointer, rt::FieldAttr::Public)
            .field("m_changes", &C::m_changes, rt::FieldAttr::Private)
            .constructor<&C::Ctor>()
            .method<&C::get_Current>("get_Current")
            .method<&C::get_FollowPointer>("get_FollowPointer")
            .method<&C::set_FollowPointer>("set_FollowPointer")
            .method<&C::SetExpression>("SetExpression");
    }
};
