// Which levels of an episode may be played: the first always, any other once the previous regular
// level has stars. Locking by the progressive-unlock build option comes with the level files.
#pragma once

#include <cstdint>

struct LevelUnlocks
{
    static bool IsLevelLocked(int32_t episodeIndex, int32_t levelIndex);
    static bool IsLevelUnlocked(int32_t episodeIndex, int32_t levelIndex);
};
