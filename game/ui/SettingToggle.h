// A two-state setting the HUD's switches drive: on or off, busy while it is being changed elsewhere, and
// a drag that a switch reports while the player slides its knob (the drag value's sign is the side).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct SettingToggle : TorvoEngine::MonoBehaviour
{
    bool m_isOn;
    bool m_isBusy;
    bool m_dragging;

    void Ctor() { MonoBehaviour::Ctor(); }
    bool get_IsOn() { return m_isOn; }
    bool get_IsBusy() { return m_isBusy; }
    void BeginDrag() { m_dragging = true; }
    // While dragged: a positive value turns it on, a negative one off (0 keeps it).
    void SetDragValue(float value)
    {
        if (!m_dragging)
            return;
        if (value > 0.0f)
            m_isOn = true;
        else if (value < 0.0f)
            m_isOn = false;
    }
    // The drag ends; a tap flips the setting.
    void EndDrag(bool tap)
    {
        m_dragging = false;
        if (tap)
            m_isOn = !m_isOn;
    }

    static void RegisterClass(rt::Image* image);
};
