// Whether a live-event popup is on screen: set by its show step, cleared by its hide step. Screens
// that scroll by themselves keep going while it shows.
#pragma once

struct LiveEventPopup
{
    static inline bool s_isShown = false;
    static bool get_IsShown() { return s_isShown; }
    // The same flag, as the screens that wait for the popup to close ask it.
    static bool get_IsOpen() { return s_isShown; }
    static void Show() { s_isShown = true; }
    static void Hide() { s_isShown = false; }
};
