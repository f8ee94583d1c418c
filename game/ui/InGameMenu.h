// The level's in-game menu, as far as the level controller uses it: the toggle object that the
// completion and snapshot states switch off, its HUD panel, and what its result panel shows (the
// level's goal icon and challenges).
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct LevelHudPanel;
struct LevelChallenge;

struct InGameMenu : GameBehaviour
{
    TorvoEngine::GameObject* m_toggleObject;
    LevelHudPanel* m_hudPanel;
    TorvoEngine::GameObject* m_resultGoalIcon;
    rt::List<LevelChallenge*>* m_resultObjectives;

    // The result panel's goal icon and challenge list.
    void SetResultGoal(TorvoEngine::GameObject* icon, rt::List<LevelChallenge*>* objectives)
    {
        m_resultGoalIcon = icon;
        m_resultObjectives = objectives;
    }

    static void RegisterClass(rt::Image* image);
};
