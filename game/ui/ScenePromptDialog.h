// A modal yes/no dialog over a scene: yes hands over to the menu scene's controller (in the first mode,
// with a controller in the scene) or loads the main menu through the loading screen; no lets the
// controller replay its intro (first mode only) and otherwise just closes. The dialog tells the bus when
// it opens (UICommandEvent 60) and when it has released its input locks (61), and removes its own object
// once it has closed, by any path.
#pragma once

#include "game/ui/DialogWindow.h"

struct ScenePromptDialog : DialogWindow
{
    static constexpr int32_t kOpenedCommand = 60;
    static constexpr int32_t kClosedCommand = 61;
    static constexpr int32_t kMenuMode = 1;
    static constexpr int32_t kObjectRegistryEntry = 2;

    bool m_confirmed;

    void Ctor();
    void Awake();
    void OnDestroy();
    void OpenModalBody();
    void CloseModalBody();
    void OnYes();
    void Finish();
    void YesAction();
    void NoAction();
    void DestroySelf();

    static void RegisterClass(rt::Image* image);
};
