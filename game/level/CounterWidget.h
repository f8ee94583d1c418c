// A HUD counter widget, as far as the HUD panel sets it: its text (and that of its extra texts), its
// highlight and its lock object.
#pragma once

#include "game/core/GameBehaviour.h"

struct CounterWidget : GameBehaviour
{
    rt::String* m_text;
    bool m_highlighted;
    TorvoEngine::GameObject* m_lockObject;

    void SetText(rt::String* text) { m_text = text; }
    void SetHighlighted(bool on) { m_highlighted = on; }
    // The lock object shows while the counter is locked.
    void SetUnlocked(bool unlocked);
    static void RegisterClass(rt::Image* image);
};
