// A two-state setting the HUD's switches drive: on or off (kept in the user settings under its key),
// busy while it is being changed elsewhere, and a drag that a switch reports while the player slides
// its knob (the drag value's sign is the side). Its own looks show the state.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SettingToggle : TorvoEngine::MonoBehaviour
{
    bool m_isOn;
    bool m_isBusy;
    bool m_dragging;
    // The user setting the state is stored under (scene setting; empty: the state is not stored).
    rt::String* m_settingKey;
    // The objects shown while the setting is on and while it is off (scene settings, optional).
    TorvoEngine::GameObject* m_onLook;
    TorvoEngine::GameObject* m_offLook;
    // The knob fraction of the running drag (-1 off to 1 on).
    float m_dragValue;

    void Ctor() { MonoBehaviour::Ctor(); }
    // The stored state (the scene's when none is stored), shown.
    void Awake();
    bool get_IsOn() { return m_isOn; }
    bool get_IsBusy() { return m_isBusy; }
    void BeginDrag() { m_dragging = true; }
    // While dragged: the fraction is kept; a positive one turns the setting on, a negative one off (0
    // keeps it).
    void SetDragValue(float value);
    // The drag ends; unless busy, a tap flips the setting.
    void EndDrag(bool tap);
    // Turns the setting to `on`: stored under its key and shown by its looks.
    void Set(bool on);

    static void RegisterClass(rt::Image* image);
};
