// The level-progression questions of the game, answered from the game data of the session (its
// episode list and its set-B collection of special levels) and from the progress store: level
// names, completion, star sums, the unlock rule and the all-completed checks. What it reads of the
// store (completions, stars, the debug flags) it keeps until the store changes.
//
// Levels are addressed by 0-based episode and level index. Every level whose index + 1 is a multiple
// of 5 (4, 9, 14, ...) is a fifth level: the stars of the four levels before it open it, and the
// chain of ordinary levels passes over it.
//
// Beside these rules sits the progressive unlock of the build option 08 (`IsLevelLocked`), which the
// next-level step of the game flow reads.
#pragma once

#include <cstdint>

#include "platform/runtime/List.h"

struct EpisodeRecord;

struct LevelUnlocks
{
    // --- the unlock and completion rules ---

    // The episode record at that index of the game data's episode list.
    static EpisodeRecord* GetEpisode(int32_t episodeIndex);
    // A new list with the name of every level entry of the episode, in order.
    static rt::List<rt::String*>* GetLevelNames(int32_t episodeIndex);
    // The episode's level count and the name of one of its levels, without a list.
    static int32_t GetLevelCount(int32_t episodeIndex);
    static rt::String* GetLevelName(int32_t episodeIndex, int32_t levelIndex);
    static bool IsEpisodeIndexValid(int32_t episodeIndex);
    static bool IsLevelIndexValid(int32_t episodeIndex, int32_t levelIndex);
    // Only a stored completion value of exactly 1 counts.
    static bool IsLevelCompleted(int32_t episodeIndex, int32_t levelIndex);
    // i - 1, or i - 2 when i is a multiple of 5 (passing over the fifth level at i - 1).
    static int32_t GetPreviousLevelIndex(int32_t levelIndex);
    static bool IsFifthLevel(int32_t levelIndex) { return (levelIndex + 1) % 5 == 0; }
    // Element levelIndex / 5 of the episode's star-limit list.
    static int32_t GetStarRequirement(int32_t episodeIndex, int32_t levelIndex);
    // The star values of the four levels before the given one, summed; the requirement of its group
    // through `required` and as the result.
    static int32_t GetStarSums(int32_t episodeIndex, int32_t levelIndex, int32_t* sum, int32_t* required);
    // The first level; either debug flag (the second only with build option 04); with build option 08
    // every ordinary level; else an ordinary level once its previous level is completed, a fifth level
    // once the four levels before it hold the stars of its group.
    static bool IsLevelUnlocked(int32_t episodeIndex, int32_t levelIndex);
    // --- rows of five ---

    // Whether the row of the level is open for play or for an offer: the first row always, a later
    // row once the first level of the row before is unlocked or bought.
    static bool IsRowOpen(int32_t episodeIndex, int32_t levelIndex);
    // Whether a row-unlock offer belongs on the level's button: the first level of a later row whose
    // row is not bought yet.
    static bool GetRowOfferFlag(int32_t episodeIndex, int32_t levelIndex);
    // A row is bought when its first level carries the level flag.
    static bool IsRowBought(int32_t episodeIndex, int32_t levelIndex);
    // The stars of the four levels before a special level and its row's requirement.
    static void GetRowStars(int32_t episodeIndex, int32_t levelIndex, int32_t* collected, int32_t* required)
    {
        GetStarSums(episodeIndex, levelIndex, collected, required);
    }
    static bool AreAllOrdinaryLevelsCompleted();
    // Every level completed and every special level with stars.
    static bool AreAllLevelsCompleted();
    // Every level completed, and no special level of the fixed identifier without stars.
    static bool AreAllLevelsDone();

    // The identifier of the special level that `AreAllLevelsDone` requires stars on.
    static constexpr const char* kRequiredSpecialIdentifier = "finale";

    // The star value of a level name (progress, local store, default 0).
    static int32_t GetStars(rt::String* levelName);

    // --- the progressive unlock ---

    // The build configuration's progressive-unlock option (off without a configuration).
    static bool IsProgressiveUnlockOn();
    // Locked by the progressive unlock: never a bonus level (index + 1 a multiple of 5); a regular
    // level when its regular position + 1 reaches the stored unlock count. When the position + 2
    // equals the count and the level before has 3 stars, the count is raised by one first.
    static bool IsLevelLocked(int32_t episodeIndex, int32_t levelIndex);
    // The notice of a level the progressive unlock keeps closed: the level data helper's hint (the
    // popup with the option on, UI command 31 with it off).
    static void ShowUnlockNotice();
};
