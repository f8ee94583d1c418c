// A developer shortcut: in builds whose configuration sets option 4 or 5, one immediate-mode button at a
// fixed screen rectangle (x 0, y 80, 120 x 100 GUI units, never scaled) that loads the shortcut scene
// (scene kind 6) through the game session.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

struct SceneShortcutButton : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kCaption = "Shortcut";
    static constexpr TorvoEngine::Rect kRect{0.0f, 80.0f, 120.0f, 100.0f};

    void Ctor() { MonoBehaviour::Ctor(); }
    // Whether this build shows the button: option 4 or option 5 of the build configuration.
    static bool IsShown();
    void OnGUI();
    // The button's action: the shortcut scene loads when the game session exists.
    static void Press();

    static void RegisterClass(rt::Image* image);
};
