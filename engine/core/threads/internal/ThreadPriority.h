#pragma once
// The platform priority an engine priority maps to, given the scheduling policy's range and the
// priority the thread had when it was created.
#include <cstdint>

inline int32_t ComputePlatformPriority(int32_t priority, int32_t defaultPriority, int32_t minimum,
                                       int32_t maximum)
{
    switch (priority)
    {
    case 4:
        return maximum;
    case 2:
        return defaultPriority;
    case 1:
        return minimum + (defaultPriority - minimum) / 2;
    default:
        return minimum;
    }
}
