// A button that shows or hides the cross-promotion drawer: its press sets the game-state holder's
// state to `m_show` (1 shows the drawer, 0 hides it).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct PressButton;

struct CrossPromoButton : TorvoEngine::MonoBehaviour
{
    int32_t m_show;
    PressButton* m_button;

    void OnEnable();
    void OnDisable();
    // The button's listener: a press (kind 0) passes `m_show` to the live holder; other kinds nothing.
    void OnButton(int32_t kind, rt::Object* data);

    static void RegisterClass(rt::Image* image);
};
