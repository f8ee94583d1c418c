// The play counter the game flow compares with a configured threshold before its one-time prompt.
#pragma once

#include "game/core/Singleton.h"

struct PlayCounter : Singleton<PlayCounter>
{
    int32_t m_count;

    int32_t get_Count() { return m_count; }
    static void RegisterClass(rt::Image* image);
};
