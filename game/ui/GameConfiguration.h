// The remote game configuration as far as the game flow reads it: ints of its thresholds section by
// name, -1 when the section or the name is absent.
#pragma once

#include "platform/runtime/lib/Collections.h"

struct GameConfiguration : rt::Object
{
    // The thresholds section (name -> int), null until the configuration arrives.
    static inline rt::Dictionary<rt::String*, int32_t>* s_thresholds = nullptr;

    static int32_t GetThreshold(rt::String* name);
    static void RegisterClass(rt::Image* image);
};
