// The order in which the special reward parts (custom parts of tier 4 that the reward draws may hand
// out) are given: a configuration section lists their names under the keys "0", "1", ... The screens ask
// how many are still to collect and which comes next; the meter that earns one holds 3000 points.
#pragma once

#include "platform/runtime/List.h"

struct BasePart;
struct GameAction;

struct RewardPartSequence : rt::Object
{
    static constexpr const char* kSection = "reward_part_order";
    static constexpr int32_t kMeterCapacity = 3000;
    static constexpr int32_t kTier = 4;

    static inline bool s_ready = false;
    static inline rt::List<BasePart*>* s_parts = nullptr;
    static inline GameAction* s_build = nullptr; // the handler given to the configuration's loaded event

    // Builds now when the configuration is loaded, else once it arrives.
    static void Initialise();
    // Reads the section once: for i below its key count, the first candidate named by key i (keys past
    // the count are never read). Without the section nothing is built and a later call tries again.
    static void Build();
    static bool get_IsReady() { return s_ready; }
    static bool HasUncollected() { return CountUncollected() > 0; }
    static int32_t CountUncollected();
    static bool TryGetNext(BasePart** part);
    static int32_t get_MeterCapacity() { return kMeterCapacity; }

    static void RegisterClass(rt::Image* image);
};
