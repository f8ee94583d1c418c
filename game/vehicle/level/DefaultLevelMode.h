// The mode object of ordinary levels: resolves each requested state and performs its entry actions
// (the preview, building with the vehicle being built shown, the run with a running copy cloned from
// the vehicle being built, assembled and saved, the resume rules, the result, the stock intro), runs
// its command pre-hook before the base table, sets up the level's grid from its cell list, and
// answers the part count of a type while the game plays.
#pragma once

#include "game/level/LevelGameMode.h"

struct DefaultLevelMode : LevelGameMode
{
    int32_t m_transitionCount;
    bool m_promptA;
    bool m_promptB;
    bool m_pendingEventA;
    bool m_pendingEventB;

    // The first prompt comes on the third return to building, the daily prompt on every fifth.
    static constexpr int32_t kFirstPromptEntry = 3;
    static constexpr int32_t kDailyPromptEvery = 5;
    static constexpr int32_t kDailyPromptLimit = 2;
    static constexpr const char* kFirstPromptCountKey = "firstPromptCount";
    static constexpr const char* kDailyPromptCountKey = "dailyPromptCount";
    static constexpr const char* kFirstPromptDoneKey = "firstPromptDone";
    static constexpr const char* kRevealAchievement = "achievement_reveal";
    static constexpr const char* kFinishNoticeA = "level_finish_paused";
    static constexpr const char* kFinishNoticeB = "level_finish_building";
    static constexpr const char* kLeaveNotice = "level_leave";
    static constexpr const char* kBuildNotice = "level_build";

    void Ctor() { LevelGameMode::Ctor(); }

    // The state a request becomes, after the entry actions of the state; requests outside 1 to 21
    // come back unchanged.
    int32_t OnStateRequested(int32_t previous, int32_t requested);
    // The command pre-hook: the mode's part of a command; the base table always runs after it.
    bool OnCommand(int32_t command);
    void UpdateOverride();
    // The grid from the cell list and the stock announced (after the base set-up).
    void SetUpFirstOverride();
    int32_t GetPartCountOverride(int32_t partType);

    // Width and height of the building grid from the cell list: w is one more than the largest
    // width, h one more than the last index of a non-zero entry (both at least 1).
    static void ComputeGridSize(rt::List<int32_t>* cells, int32_t* width, int32_t* height);
    static int32_t FirstColumnOf(int32_t width) { return (1 - width) / 2; }
    static int32_t LastColumnOf(int32_t width) { return width / 2; }

    // The daily keys: a fixed pattern with one word each and the session's mode text.
    static rt::String* GetDailyKeyA();
    static rt::String* GetDailyKeyB();
    // Deletes both daily keys once the configured daily window has passed on the server's clock since
    // the first one was written.
    static void ResetDailyCounters();

    // The level manager's marker flag follows whether its marker object exists; the marker shows by it.
    void RefreshStartMarker();

    // Makes the running copy: a clone of the vehicle being built, which is deactivated; the glue and
    // the core power-ups come off the vehicle being built; the copy is assembled, its boost settled,
    // and its layout saved under the mode's two keys.
    void StartRunningCopy();
    // Shows the vehicle being built again (kinematic) and removes the running copy.
    void ShowProto();

    static void RegisterClass(rt::Image* image);

private:
    void EnterBuilding(int32_t previous);
};
