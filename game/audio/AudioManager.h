// The game's audio singleton, as far as the level holds it: the level keeps a reference to it.
#pragma once

#include "game/core/Singleton.h"

struct AudioManager : Singleton<AudioManager>
{
    // At most this many sources play at once.
    static constexpr int32_t kMaxLiveSources = 20;

    static void RegisterClass(rt::Image* image);
};
