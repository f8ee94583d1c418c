// A part the player switches on and off (a press toggles it). Switching re-evaluates the parts of its
// vehicle component, so the component's power parts follow the switched part.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct TogglePart : BasePart
{
    bool m_enabled;

    void Ctor() { BasePart::Ctor(); }

    // Switches the part to the other state through the virtual enable operation.
    void Toggle() { SetPowered(!m_enabled); }
    // The enable operation: the flag, then the component's group is evaluated again.
    void SetPoweredBody(bool on);
    bool IsActiveBody() { return m_enabled; }
    bool CanBeActivatedBody() { return true; }
    int32_t IsToggleBody() { return 1; }
    void OnPressBody() { Toggle(); }
    bool get_Enabled() { return m_enabled; }

    static void RegisterClass(rt::Image* image);
};
