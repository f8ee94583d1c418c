#include "engine/imgui/GUIStyleDrawing.h"

GUIStyleStateIndex SelectStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on,
                                    bool hasKeyboardFocus)
{
    const auto hasBackground = [&](GUIStyleStateIndex index) { return style.states[index].background != 0; };
    const GUIStyleStateIndex hover = on ? kStyleStateOnHover : kStyleStateHover;
    const GUIStyleStateIndex focused = on ? kStyleStateOnFocused : kStyleStateFocused;
    const GUIStyleStateIndex active = on ? kStyleStateOnActive : kStyleStateActive;

    int32_t selected = -1;
    if (isHover && hasBackground(hover))
        selected = hover;
    if (hasKeyboardFocus)
    {
        if (hasBackground(focused))
            selected = focused;
        else if (hasBackground(hover))
            selected = hover;
    }
    if (isHover && isActive && hasBackground(active))
        selected = active;
    if (selected >= 0)
        return GUIStyleStateIndex(selected);
    return on && hasBackground(kStyleStateOnNormal) ? kStyleStateOnNormal : kStyleStateNormal;
}
