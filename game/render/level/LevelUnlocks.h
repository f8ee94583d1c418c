// Which levels of an episode may be played: the first always, any other once the previous regular
// level has stars. With the progressive-unlock build option, regular levels past the episode's
// stored unlock count are locked as well.
#pragma once

#include <cstdint>

struct LevelUnlocks
{
    // The build configuration's progressive-unlock option (off without a configuration).
    static bool IsProgressiveUnlockOn();
    // Locked by the progressive unlock: never a bonus level (index + 1 a multiple of 5); a regular
    // level when its regular position + 1 reaches the stored unlock count. When the position + 2
    // equals the count and the level before has 3 stars, the count is raised by one first.
    static bool IsLevelLocked(int32_t episodeIndex, int32_t levelIndex);
    static bool IsLevelUnlocked(int32_t episodeIndex, int32_t levelIndex);
};
