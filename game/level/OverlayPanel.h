// Whether a full-screen overlay panel is open: set when one opens, cleared when it closes. Screens that
// take drags by themselves ignore them while it shows.
#pragma once

struct OverlayPanel
{
    static inline bool s_isOpen = false;
    static bool get_IsOpen() { return s_isOpen; }
    static void MarkOpen(bool open) { s_isOpen = open; }
};
