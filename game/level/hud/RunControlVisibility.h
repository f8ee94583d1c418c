// A HUD control that works only while the level is being built or run (the pause button): its renderer
// and collider are on in those two states and off in every other one (the results, the pause panel, the
// previews and overlays), so the control is never drawn where a press on it would do nothing. It follows
// the level's state changes and takes the state the level is in when it starts. A HUD label (m_label, the
// level's name) shows in every state but the results, whose panel stands over the HUD's top line: there
// the label would peek out above the panel's edge.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

struct RunControlVisibility : GameBehaviour
{
    bool m_label;

    void Awake();
    void OnDestroy();
    void Start();
    void OnGameStateChanged(GameStateChangedEvent event);
    // Whether a control (or a label) shows in the level state.
    static bool ShowsIn(int32_t state, bool label = false);
    // Switches the object's renderer and collider (none of either is fine).
    void Show(bool shown);

    static void RegisterClass(rt::Image* image);
};
