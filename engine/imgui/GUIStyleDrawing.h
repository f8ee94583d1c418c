#pragma once
// How the native GUI draws and measures with a serialized style record.
#include "engine/scripting/serialization/ScriptFieldValues.h"

#include <cstdint>

// The state indices of a style's eight states, in the record's order.
enum GUIStyleStateIndex : int32_t
{
    kStyleStateNormal = 0,
    kStyleStateHover = 1,
    kStyleStateActive = 2,
    kStyleStateFocused = 3,
    kStyleStateOnNormal = 4,
    kStyleStateOnHover = 5,
    kStyleStateOnActive = 6,
    kStyleStateOnFocused = 7,
};

// The state a control draws with. Only states with a background are taken: hover while hovered, then the
// focused state (or, without a focused background, the hover state even unhovered) with keyboard focus,
// then active while hovered and pressed; otherwise normal (onNormal for an "on" control when it has a
// background).
GUIStyleStateIndex SelectStyleState(const GUIStyle& style, bool isHover, bool isActive, bool on,
                                    bool hasKeyboardFocus);
