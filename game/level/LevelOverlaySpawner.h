// Puts the game data's level overlay into a level at start: a clone of the overlay prefab at the level
// controller's overlay position, named "LevelOverlay" and placed under the controller, showing the
// controller's overlay texture on its GUI texture when the level sets one. Without a prefab (or outside a
// level) nothing changes.
#pragma once

#include "game/core/GameBehaviour.h"

struct LevelOverlaySpawner : GameBehaviour
{
    static constexpr const char* kOverlayName = "LevelOverlay";

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    static void RegisterClass(rt::Image* image);
};
