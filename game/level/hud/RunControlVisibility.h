// A HUD control that works only while the level is being built or run (the pause button): its renderer
// and collider are on in those two states and off in every other one (the results, the pause panel, the
// previews and overlays), so the control is never drawn where a press on it would do nothing. It follows
// the level's state changes and takes the state the level is in when it starts.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

struct RunControlVisibility : GameBehaviour
{
    void Awake();
    void OnDestroy();
    void Start();
    void OnGameStateChanged(GameStateChangedEvent event);
    // Whether the control shows in the level state.
    static bool ShowsIn(int32_t state);
    // Switches the object's renderer and collider (none of either is fine).
    void Show(bool shown);

    static void RegisterClass(rt::Image* image);
};
