// The mode object of cake-race levels, as far as the level and its screens test for it: its class
// (the level's counter slots and part counts differ in a cake race).
#pragma once

#include "game/level/LevelGameMode.h"

struct CakeRaceGameMode : LevelGameMode
{
    void Ctor() { LevelGameMode::Ctor(); }
    static void RegisterClass(rt::Image* image);
};
