// The level-result code, as far as a completed level stores its outcome: the stars (clamped to 0
// to 3) under the level name with the star suffix and the level's completed flag, in the local
// progress store (the next automatic save writes them to the file).
#pragma once

#include "platform/runtime/Runtime.h"

struct LevelResult : rt::Object
{
    static void StoreResult(rt::String* levelName, int32_t stars);
    static void RegisterClass(rt::Image* image);
};
