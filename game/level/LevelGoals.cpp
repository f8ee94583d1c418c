#include "game/level/LevelGoals.h"

#include "game/audio/SoundEffectPlayer.h"
#include "game/core/GameConstants.h"

void LevelGoal::Ctor(int32_t id, int32_t kind)
{
    m_id = id;
    m_kind = kind;
    m_satisfied = false;
}

void LevelEndScreen::Ctor()
{
    MonoBehaviour::Ctor();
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

bool LevelEndScreen::AllKind4GoalsPass()
{
    for (int32_t i = 0; i < m_goals->get_Count(); ++i)
    {
        LevelGoal* goal = m_goals->get_Item(i);
        if (IsKind4Goal(goal) && !GoalTest(goal))
            return false;
    }
    return true;
}

void LevelGoal::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<LevelGoal>(image, game::kGameNamespace, "LevelGoal", rt::TypeAttr::Public)
        .field("m_id", &LevelGoal::m_id, rt::FieldAttr::Public)
        .field("m_kind", &LevelGoal::m_kind, rt::FieldAttr::Private)
        .field("m_satisfied", &LevelGoal::m_satisfied, rt::FieldAttr::Private)
        .field("m_focusTarget", &LevelGoal::m_focusTarget, rt::FieldAttr::Private)
        .constructor<&LevelGoal::Ctor>()
        .method<&LevelGoal::get_FocusTarget>("get_FocusTarget")
        .method<&LevelGoal::set_FocusTarget>("set_FocusTarget")
        .method<&LevelGoal::GetKindBody>("GetKind", V)
        .method<&LevelGoal::TestBody>("Test", V);
}

void LevelEndScreen::RegisterClass(rt::Image* image)
{
    using L = LevelEndScreen;
    rt::ClassBuilder<L, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "LevelEndScreen",
                                                    rt::TypeAttr::Public)
        .field("m_goals", &L::m_goals, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .method<&L::IsKind4Goal>("IsKind4Goal")
        .method<&L::GoalTest>("GoalTest")
        .method<&L::HighlightIndicator>("HighlightIndicator")
        .method<&L::AllKind4GoalsPass>("AllKind4GoalsPass");
}
