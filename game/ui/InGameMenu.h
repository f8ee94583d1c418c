// The level's in-game menu, as far as the level controller uses it: the toggle object that the
// completion and snapshot states switch off, and its HUD panel.
#pragma once

#include "game/core/GameBehaviour.h"

struct LevelHudPanel;

struct InGameMenu : GameBehaviour
{
    TorvoEngine::GameObject* m_toggleObject;
    LevelHudPanel* m_hudPanel;

    static void RegisterClass(rt::Image* image);
};
