// Which levels count as the fifth of their group: those whose index plus one divides by 5 (indexes 4,
// 9, 14, ...; the remainder is taken on signed integers, so index -1 counts too).
#pragma once

#include "platform/runtime/Runtime.h"

struct LevelNumbering : rt::Object
{
    static bool IsFifthLevel(int32_t levelIndex) { return (levelIndex + 1) % 5 == 0; }

    static void RegisterClass(rt::Image* image);
};
