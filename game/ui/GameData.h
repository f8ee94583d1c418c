// The game's data object as the game flow reads it: its index property, set to 0 when it starts.
#pragma once

#include "game/core/Singleton.h"

struct GameData : Singleton<GameData>
{
    int32_t m_index;

    void Ctor();
    void Awake();
    int32_t get_Index() { return m_index; }
    void set_Index(int32_t index) { m_index = index; }

    static void RegisterClass(rt::Image* image);
};
