#pragma once
// The GUI probe of the player's GUI check: a behaviour whose OnGUI draws one button over the whole screen
// and prints what the button sees of the pointer events the touches became, and, each Update, the hot
// control and what is left in the GUI's event queue. What it reads of the native GUI comes through
// GUIProbeSource, which the player fills (the script module does not link the engine).
#include <cstdint>

struct GUIProbeSource
{
    // The type of the event being dispatched to the current display.
    int32_t (*currentEventType)() = nullptr;
    // The queued events as "type@display" words.
    const char* (*queuedEvents)() = nullptr;
    // Queues a pointer event of `type` at (x, y) for display `displayIndex`.
    void (*queueEvent)(int32_t displayIndex, int32_t type, float x, float y) = nullptr;
    // While on, every quad and text the GUI draws is also printed as a "GUIDraw: " line (rectangle,
    // texture name and nine-slice borders of a quad; rectangle of a text), then drawn as before.
    void (*printDraws)(bool on) = nullptr;
};
void SetGUIProbeSource(const GUIProbeSource& source);
// Adds the probe's class, and the stand-in of the script side's GUIUtility pass calls, to the image.
void RegisterGUIProbe();
