// Keyed integers of the game configuration (its "remote_ints" section): the number under a key, or -1
// when the key is absent. A value that is not a decimal integer counts as absent, with one log line
// naming the key, so its reader falls back to its own default.
#pragma once

#include "platform/runtime/Runtime.h"

struct RemoteIntTable
{
    static constexpr const char* kSection = "remote_ints";
    static constexpr int32_t kAbsent = -1;

    static int32_t Get(rt::String* key);
    // The decimal integer of a text (optional sign, white space around it); false for anything else.
    static bool ParseInt(const char* text, int32_t* value);
};
