// The persistent host of the promotion panel the results screen opens: it keeps one dialog across
// scene loads and shows it in front of the tagged anchor (the main camera), active only while the host
// component is enabled.
#pragma once

#include "game/core/Singleton.h"

struct DialogWindow;

struct PromoPanelHost : Singleton<PromoPanelHost>
{
    DialogWindow* m_panel;

    // The object the panel is shown in front of, and how far along its forward axis.
    static constexpr const char* kAnchorTag = "MainCamera";
    static constexpr float kPanelDistance = 5.0f;

    void Ctor();
    void Awake();
    // Places the panel in front of the anchor (where it stands when there is none), activates it as the
    // host's enabled state says and opens it when active; nothing without a panel.
    void ShowPanel();

    static void RegisterClass(rt::Image* image);
};
