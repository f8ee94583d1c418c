// Whether the live events' loot wheel is on screen: set when it shows, cleared when it hides. Screens
// that take drags by themselves ignore them while it shows.
#pragma once

struct LootWheel
{
    static inline bool s_isShown = false;
    static bool get_IsShown() { return s_isShown; }
    static void MarkShown(bool shown) { s_isShown = shown; }
};
