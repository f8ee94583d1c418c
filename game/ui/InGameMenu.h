// The level's in-game menu, as far as the level controller uses it: the toggle object that the
// completion and snapshot states switch off.
#pragma once

#include "game/core/GameBehaviour.h"

struct InGameMenu : GameBehaviour
{
    TorvoEngine::GameObject* m_toggleObject;

    static void RegisterClass(rt::Image* image);
};
