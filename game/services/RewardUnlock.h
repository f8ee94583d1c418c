// The services' reward unlock that a collected online reward calls. No services client is linked on
// this platform: the call records what a client would be told (the last value and how many calls came).
#pragma once

#include "platform/runtime/Runtime.h"

struct RewardUnlock : rt::Object
{
    static inline bool s_unlocked = false;
    static inline int32_t s_calls = 0;

    static void Unlock(bool value)
    {
        s_unlocked = value;
        ++s_calls;
    }
    static void RegisterClass(rt::Image* image);
};
