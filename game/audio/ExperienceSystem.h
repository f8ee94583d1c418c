// The player's level and the experience collected towards the next one. Game code reports actions with
// Award; what each action is worth and what each level needs come from the game configuration. Reaching
// a threshold does not raise the level at once: the level-up waits until it is claimed, and experience
// earned meanwhile goes to an overflow. A running timed boost of kind 1 doubles awards. Every change is
// saved to the local progress store and announced (RankProgressEvent: level, shown experience,
// threshold, overflow; RankUpEvent on a claimed level-up); awards and level-ups are reported to
// analytics.
#pragma once

#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/lib/Collections.h"

// The actions that earn experience, by the name the configuration's award section uses. Refresh (-1)
// earns nothing and only re-sends the state.
#define TORVO_EXPERIENCE_ACTIONS(X)                                                                          \
    X(LevelCompleted, 0)                                                                                     \
    X(LevelThreeStars, 1)                                                                                    \
    X(PartPlaced, 2)                                                                                         \
    X(RunStarted, 3)                                                                                         \
    X(GoalReached, 4)                                                                                        \
    X(ChallengeCompleted, 5)                                                                                 \
    X(EpisodeCompleted, 6)                                                                                   \
    X(RewardCollected, 7)                                                                                    \
    X(CollectibleFound, 9)                                                                                   \
    X(CollectiblesCompleted, 10)                                                                             \
    X(SecondCollectibleFound, 11)                                                                            \
    X(SecondCollectiblesCompleted, 12)                                                                       \
    X(CustomPartFirstUse, 16)                                                                                \
    X(RareCustomPartFirstUse, 17)                                                                            \
    X(EpicCustomPartFirstUse, 18)                                                                            \
    X(DailyPieceFirst, 22)                                                                                   \
    X(DailyPieceSecond, 23)                                                                                  \
    X(DailyPieceThird, 24)                                                                                   \
    X(LegendaryCustomPartFirstUse, 26)

namespace ExperienceAction
{
enum : int32_t
{
    Refresh = -1,
#define TORVO_EXPERIENCE_ACTION_VALUE(name, value) name = value,
    TORVO_EXPERIENCE_ACTIONS(TORVO_EXPERIENCE_ACTION_VALUE)
#undef TORVO_EXPERIENCE_ACTION_VALUE
};
// The member name of an action (null for a value that names none).
const char* Name(int32_t action);
} // namespace ExperienceAction

struct ExperienceSystem : Singleton<ExperienceSystem>
{
    rt::Dictionary<int32_t, int32_t>* m_levelThresholds; // level -> experience from the level before
    bool m_flag;
    int32_t m_level;
    int32_t m_experience;
    int32_t m_pendingOverflow; // -1: no level-up waits
    int32_t m_maxTableLevel;
    GameAction* m_loadThresholds; // given to the configuration's ready event

    // Actions recorded before the table could be read; replayed at every table load.
    static inline rt::Dictionary<int32_t, int32_t>* s_queuedActions = nullptr;

    static constexpr const char* kThresholdSection = "experience_levels";
    static constexpr const char* kAwardSection = "experience_awards";
    static constexpr const char* kLevelKey = "ExperienceLevel";
    static constexpr const char* kExperienceKey = "ExperiencePoints";
    static constexpr const char* kOverflowKey = "ExperienceOverflow";
    static constexpr const char* kAwardEvent = "ExperienceAwarded";
    static constexpr const char* kLevelUpEvent = "PlayerLevelUp";
    // The extra value of the award report: the levels completed so far.
    static constexpr const char* kReportExtraKey = "LevelsCompleted";

    void Ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void OnProgressOwnerChanged(PlayerProfileChangedEvent* event);

    int32_t get_Level() { return m_level; }
    void set_Level(int32_t value) { m_level = value; }
    int32_t get_Experience() { return m_experience; }
    void set_Experience(int32_t value) { m_experience = value; }
    int32_t get_PendingOverflow() { return m_pendingOverflow; }
    void set_PendingOverflow(int32_t value) { m_pendingOverflow = value; }
    int32_t get_MaxTableLevel() { return m_maxTableLevel; }
    void set_MaxTableLevel(int32_t value) { m_maxTableLevel = value; }
    bool get_Flag() { return m_flag; }
    void set_Flag(bool value) { m_flag = value; }
    bool get_HasPendingLevelUp() { return m_pendingOverflow >= 0; }

    // The experience given (0 for Refresh, which re-checks the threshold, saves and re-sends the state).
    int32_t Award(int32_t action);
    int32_t AwardAll(rt::Array<int32_t>* actions);
    void Refresh() { Award(ExperienceAction::Refresh); }
    // Applies a waiting level-up: the level rises and the overflow counts towards the next one.
    void ClaimLevelUp();
    void RestoreState(int32_t level, int32_t experience, int32_t pendingOverflow);
    static void QueueActions(rt::Dictionary<int32_t, int32_t>* counts);
    // The experience the next level needs: the table's entry of the next level, else its last level's,
    // else (no table) the experience held.
    int32_t GetThreshold();
    static int32_t GetActionExperience(int32_t action);
    void LoadThresholds();
    void Load();
    void Save();

    static void RegisterClass(rt::Image* image);

private:
    void AddExperience(int32_t amount);
    void ReportAward(int32_t action, int32_t amount);
};
