// The owner of one stored counter, as far as its change notification goes: adding an amount clamped
// to 0 to 200 to the counter, then calling the static change callbacks and announcing the new value.
#pragma once

#include "game/flow/AssetBundleRecords.h"

struct StoredCounter : rt::Object
{
    // The stored counter this class owns (the first counter of the progress store).
    static constexpr int32_t kCounter = 0;
    static constexpr int32_t kMaxAmount = 200;
    static inline GameAction* s_changed = nullptr;

    static void add_Changed(GameAction* handler) { rt::EventAdd(s_changed, handler); }
    static void remove_Changed(GameAction* handler) { rt::EventRemove(s_changed, handler); }
    // Adds the amount (clamped to 0 to 200) and reports the change with the reason.
    static void Add(int32_t amount, int32_t reason);
    static void RegisterClass(rt::Image* image);
};
