// The live event's countdown as the screens read it: the seconds left until the running event ends
// (0 when no countdown runs). The countdown is set by whoever receives the event's end time.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct EventTimer : rt::Object
{
    static inline bool s_running = false;
    static inline float s_endTime = 0.0f; // real time at which the event ends

    // Starts a countdown of `seconds` from now.
    static void StartCountdown(float seconds);
    static void StopCountdown() { s_running = false; }
    static float GetRemainingSeconds();

    static void RegisterClass(rt::Image* image);
};
