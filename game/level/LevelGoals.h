// A level goal with its kind and its test (virtual: each kind of goal answers its own), and the level
// end screen's goal filters and its delayed indicator call.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"

struct LevelGoal : rt::Object
{
    int32_t m_id;
    int32_t m_kind;   // answered by the base kind query
    bool m_satisfied; // answered by the base test
    // What the level's camera turns to when the player picks the goal in the goals panel.
    TorvoEngine::GameObject* m_focusTarget;

    void Ctor(int32_t id, int32_t kind);
    // Virtual in the script image: subclasses register their own bodies under these names.
    int32_t GetKind() { return rt::Virtual<&LevelGoal::GetKindBody>(this); }
    bool Test() { return rt::Virtual<&LevelGoal::TestBody>(this); }
    int32_t GetKindBody() { return m_kind; }
    bool TestBody() { return m_satisfied; }
    TorvoEngine::GameObject* get_FocusTarget() { return m_focusTarget; }
    void set_FocusTarget(TorvoEngine::GameObject* value) { m_focusTarget = value; }

    static void RegisterClass(rt::Image* image);
};

struct LevelEndScreen : TorvoEngine::MonoBehaviour
{
    rt::List<LevelGoal*>* m_goals;

    void Ctor();
    // The goal filters of the completion sequence; a null goal raises the null-reference error.
    static bool IsKind4Goal(LevelGoal* goal);
    static bool GoalTest(LevelGoal* goal);
    // Highlights the indicator singleton; raises the null-reference error without one.
    static void HighlightIndicator();
    // The goals of kind 4, and whether each of them passes (true when there is none).
    bool AllKind4GoalsPass();

    static void RegisterClass(rt::Image* image);
};
