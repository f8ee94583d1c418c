// A level goal with its kind and its test (virtual: each kind of goal answers its own), and the level
// end screen: its completion sequence, which reports the goals' achievement when every goal of kind 4
// passes and highlights the indicator a moment later.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Delegate.h"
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

struct GameAction;

// A test of one level goal.
struct LevelGoalPredicate : rt::TypedDelegate<bool(LevelGoal*)>
{
};

struct LevelEndScreen : TorvoEngine::MonoBehaviour
{
    rt::List<LevelGoal*>* m_goals;
    // Completion sequences run (one per completed state).
    int32_t m_sequences;

    // The three calls of the sequence, made on its first run and kept for later ones.
    static inline LevelGoalPredicate* s_isKind4Goal = nullptr;
    static inline LevelGoalPredicate* s_goalTest = nullptr;
    static inline GameAction* s_highlightIndicator = nullptr;
    // The achievement the sequence reports complete, and the delay of the indicator's highlight
    // (seconds of game time).
    static constexpr const char* kGoalsAchievement = "achievement_level_goals";
    static constexpr float kHighlightDelay = 1.0f;

    void Ctor();
    void OnEnable();
    void OnDisable();
    void OnStateEvent(GameStateChangedEvent event);
    // The level's goals, handed over as the level sets up (the list is kept, not copied).
    void SetGoals(rt::List<LevelGoal*>* goals);
    // The goals of kind 4 kept; when each passes (also when there is none), the goals' achievement is
    // reported 100 % complete (with an achievement manager); the indicator's highlight is scheduled on
    // the coroutine runner.
    void RunCompletionSequence();
    // The goal filters of the completion sequence; a null goal raises the null-reference error.
    static bool IsKind4Goal(LevelGoal* goal);
    static bool GoalTest(LevelGoal* goal);
    // Highlights the indicator singleton; raises the null-reference error without one.
    static void HighlightIndicator();
    // The goals of kind 4, and whether each of them passes (true when there is none).
    bool AllKind4GoalsPass();

    static void RegisterClass(rt::Image* image);
};
