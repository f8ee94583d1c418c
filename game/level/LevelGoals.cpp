/*
 * Holds a level's goals and, when the level reaches its completed state, checks the goals of kind
 * 4 and reports an achievement if they pass. The end screen gets the goal list from its caller and
 * listens for state changes only between enable and disable. Both the state event and the enable
 * step lead into the same completion sequence. That sequence asks each goal for its kind and
 * result through virtual calls, so a subclass can change either answer without any change to the
 * screen.
 */
#include "game/level/LevelGoals.h"

#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/ui/AchievementManager.h"
#include "game/vehicle/common/CoroutineRunner.h"

void LevelGoal::Ctor(int32_t id, int32_t kind)
{
    m_id = id;
    m_kind = kind;
    m_satisfied = false;
}

void LevelEndScreen::Ctor()
{
    MonoBehaviour::Ctor();
    // The loops over the goals use this list without a null check, so it has to exist even if no
    // goals are ever handed over.
    m_goals = rt::NewObject<rt::List<LevelGoal*>>();
}

bool LevelEndScreen::IsKind4Goal(LevelGoal* goal)
{
    return rt::NullCheck(goal)->GetKind() == 4;
}

bool LevelEndScreen::GoalTest(LevelGoal* goal)
{
    return rt::NullCheck(goal)->Test();
}

void LevelEndScreen::HighlightIndicator()
{
    rt::NullCheck(SoundEffectPlayer::get_Instance())->SetHighlight(true);
}

void LevelEndScreen::OnEnable()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelEndScreen::OnStateEvent>(this));
    // A screen shown as its level ends (the completed state's own screen) missed the state's event: it
    // runs the sequence as it appears.
    auto* level = TorvoEngine::Object::FindObjectOfType<LevelManager>();
    // The search may find no level, so the object test must come first; the state is read only
    // when it succeeds.
    if (TorvoEngine::Object::op_Implicit(level) && level->get_GameState() == LevelState::Completed)
        RunCompletionSequence();
}

void LevelEndScreen::OnDisable()
{
    // Names the same method and object as the registration in OnEnable, so the two must be changed
    // together.
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelEndScreen::OnStateEvent>(this));
}

void LevelEndScreen::OnStateEvent(GameStateChangedEvent event)
{
    if (event.state == LevelState::Completed)
        RunCompletionSequence();
}

void LevelEndScreen::SetGoals(rt::List<LevelGoal*>* goals)
{
    // Null becomes an empty list, which keeps the field non-null. Otherwise the caller's list is
    // shared, and goals added to it later count in the next check.
    m_goals = goals != nullptr ? goals : rt::NewObject<rt::List<LevelGoal*>>();
}

void LevelEndScreen::RunCompletionSequence()
{
    // The delegates are static, so the first sequence of any screen creates them and other screens
    // reuse them.
    if (s_isKind4Goal == nullptr)
        s_isKind4Goal = rt::NewDelegate<LevelGoalPredicate, &LevelEndScreen::IsKind4Goal>();
    if (s_goalTest == nullptr)
        s_goalTest = rt::NewDelegate<LevelGoalPredicate, &LevelEndScreen::GoalTest>();
    if (s_highlightIndicator == nullptr)
        s_highlightIndicator = rt::NewDelegate<GameAction, &LevelEndScreen::HighlightIndicator>();
    // Counted before the goals are tested, so a run whose goals fail counts too.
    ++m_sequences;
    bool all = true;
    // Stops at the first failing goal of kind 4. With kinds 4, 2, 4 and results true, false,
    // false, the second goal is passed over, and the third sets the flag to false.
    for (int32_t i = 0; i < m_goals->get_Count() && all; ++i)
        if (LevelGoal* goal = m_goals->get_Item(i); s_isKind4Goal->Invoke(goal))
            all = s_goalTest->Invoke(goal);
    if (all && AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kGoalsAchievement), 100.0);
    // Outside the achievement condition, so the highlight is scheduled even when a goal failed.
    CoroutineRunner::get_Instance()->StartDelayedCall(s_highlightIndicator, false, kHighlightDelay);
}

bool LevelEndScreen::AllKind4GoalsPass()
{
    for (int32_t i = 0; i < m_goals->get_Count(); ++i)
    {
        LevelGoal* goal = m_goals->get_Item(i);
        // The kind is checked first, so a goal of another kind is never tested and cannot make the
        // result false.
        if (IsKind4Goal(goal) && !GoalTest(goal))
            return false;
    }
    return true;
}

void LevelGoal::RegisterClass(rt::Image* image)
{
    // The base bodies are registered as virtual under the plain names, which are the names
    // subclasses use for their own bodies.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<LevelGoal>(image, game::kGameNamespace, "LevelGoal", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelGoal, m_id, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(LevelGoal, m_kind, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(LevelGoal, m_satisfied, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(LevelGoal, m_focusTarget, rt::FieldAttr::Private)
        .constructor<&LevelGoal::Ctor>()
        .TORVO_RT_METHOD(LevelGoal, get_FocusTarget)
        .TORVO_RT_METHOD(LevelGoal, set_FocusTarget)
        .method<&LevelGoal::GetKindBody>("GetKind", V)
        .method<&LevelGoal::TestBody>("Test", V);
}

void LevelEndScreen::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<LevelGoalPredicate>(image, game::kGameNamespace, "LevelGoalPredicate");
    using L = LevelEndScreen;
    rt::ClassBuilder<L, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "LevelEndScreen",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_goals, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(L, m_sequences, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, s_isKind4Goal,
                     rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(L, s_goalTest, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(L, s_highlightIndicator,
                     rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, SetGoals)
        .TORVO_RT_METHOD(L, RunCompletionSequence)
        .TORVO_RT_METHOD(L, IsKind4Goal)
        .TORVO_RT_METHOD(L, GoalTest)
        .TORVO_RT_METHOD(L, HighlightIndicator)
        .TORVO_RT_METHOD(L, AllKind4GoalsPass);
}
