// The boost's timer: whether a boost runs (its end lies ahead of the real time since start-up), the time
// it has left, and the notification when one starts.
#pragma once

#include "game/flow/AssetBundleRecords.h"

struct BoostTimer : rt::Object
{
    static inline float s_endTime = 0.0f;
    static inline GameAction* s_started = nullptr;

    static bool get_IsActive();
    static float get_RemainingTime();
    // A boost of `seconds` from now; tells the started handlers.
    static void Begin(float seconds);
    static void add_Started(GameAction* h) { s_started = rt::Combine(s_started, h); }
    static void remove_Started(GameAction* h) { s_started = rt::Remove(s_started, h); }
    static void RegisterClass(rt::Image* image);
};
