// The character's expression component as the dessert screen drives it: the current expression (0 to 12),
// setting one (its face frame shown and its sound played), playing one for a while, a sequence of them,
// one and then another, and the follow-pointer flag.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct SpriteFrameSelector;

struct CharacterExpressions : TorvoEngine::MonoBehaviour
{
    int32_t m_expression;
    bool m_followPointer;
    // The face that shows the expressions, the face frame of each expression and the sound each plays
    // (an AudioClip; none: silent), expression by expression.
    SpriteFrameSelector* m_face;
    rt::List<rt::String*>* m_frameNames;
    rt::List<TorvoEngine::Object*>* m_sounds;
    // Expressions set so far (the screens' pilots read it).
    int32_t m_changes;

    void Ctor() { MonoBehaviour::Ctor(); }
    int32_t get_Current() { return m_expression; }
    bool get_FollowPointer() { return m_followPointer; }
    void set_FollowPointer(bool on) { m_followPointer = on; }
    // Nothing when it is the current one; else the face shows the expression's frame and its sound plays.
    void SetExpression(int32_t expression);
    // Shows the expression for the seconds, then the one shown before.
    rt::Iterator PlayFor(int32_t expression, float seconds);
    // Shows each expression of the list for the seconds in turn, then the one shown before.
    rt::Iterator PlaySequence(rt::List<int32_t>* expressions, float seconds);
    // Shows the expression for the seconds, then `next`.
    rt::Iterator PlayThenReturn(int32_t expression, float seconds, int32_t next);

    static void RegisterClass(rt::Image* image);
};
