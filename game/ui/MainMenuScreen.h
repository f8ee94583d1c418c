// The main menu's screen as the other screens hand control back to it: showing the menu brings its
// menu panel back, hides the panel that covered it, gives the game-state holder the playing state and
// has the achievement manager load the player's achievements again (when it has a backend to ask).
// Nothing happens while the menu is busy.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"

struct MainMenuScreen : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kObjectName = "MainMenu";

    TorvoEngine::GameObject* m_menuPanel;
    TorvoEngine::GameObject* m_coverPanel;

    static inline bool s_isBusy = false;

    void Ctor() { MonoBehaviour::Ctor(); }
    void ShowMenu();
    // The screen on its object of the fixed name shows its menu; false when the scene has none.
    static bool ShowNamedMenu();
    static void RegisterClass(rt::Image* image);
};
