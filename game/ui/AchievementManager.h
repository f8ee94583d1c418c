// The achievement manager: the game's one entry point to the platform's achievements and leaderboards.
// A persistent singleton that forwards every call to the achievement backend installed at start-up
// (SetBackend), operation for operation. Tracked reports first ask the achievement table for the key's
// unlock count and report only when the caller's condition accepts it.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine::SocialPlatforms
{
struct BoolCallback;
}

// The platform's achievement and leaderboard service, thirteen operations in a fixed order (the manager
// forwards each to the operation of the same position).
struct AchievementBackend : rt::Object
{
    static inline rt::Method* s_ops[13] = {};

    // 0: the service can be used now (callers pick operation 1 or 2 by it).
    bool get_IsAvailable();
    // 1: used while the service is not available: sign the player in.
    void Authenticate();
    // 2: used while it is available: the platform's achievements screen.
    void ShowAchievements();
    // 3 to 5.
    void ShowLeaderboards();
    void LoadAchievements();
    void LoadLeaderboardScores();
    // 6: the completion of a reset (its outcome).
    void OnResetFinished(bool success);
    // 7: an achievement's progress in percent (100: complete).
    void ReportProgress(rt::String* achievementId, double percent);
    // 8: a score on a leaderboard; the handler gets whether the platform took it.
    void ReportScore(rt::String* leaderboardId, int64_t score,
                     TorvoEngine::SocialPlatforms::BoolCallback* done);
    // 9 to 11.
    void ResetAchievements();
    void ShowSignInPrompt();
    // Ends the backend: it takes no more calls.
    void Shutdown();
    // 12: the platform's achievements as last loaded (null when there are none).
    rt::Object* get_Achievements();

    static void RegisterClass(rt::Image* image);
};

// The condition of a tracked report: answers, for the achievement's unlock count, whether to report.
struct AchievementCondition : rt::TypedDelegate<bool(int32_t)>
{
};

// The small closure the reporters build: one count, tested against each achievement's unlock count.
struct AchievementCount : rt::Object
{
    int32_t m_count;

    void Ctor() {}
    static AchievementCount* Make(int32_t count);
    bool IsAtLeast(int32_t limit) { return m_count >= limit; }
    bool IsAbove(int32_t limit) { return m_count > limit; }
    // A new condition over this count: count >= limit, or count > limit.
    AchievementCondition* AtLeast();
    AchievementCondition* Above();

    static void RegisterClass(rt::Image* image);
};

// The same over a measured value (a run statistic): value > limit.
struct AchievementMeasure : rt::Object
{
    float m_value;

    void Ctor() {}
    static AchievementMeasure* Make(float value);
    bool IsAbove(int32_t limit) { return m_value > static_cast<float>(limit); }
    AchievementCondition* Above();

    static void RegisterClass(rt::Image* image);
};

struct AchievementManager : Singleton<AchievementManager>
{
    AchievementBackend* m_backend;
    // A report was dropped for want of a backend (logged once per application run).
    static inline bool s_missingBackendLogged = false;

    void Ctor() { Singleton<AchievementManager>::Ctor(); }
    // Becomes the persistent instance.
    void Awake();
    // Stores the backend in the manager instance (found, or made on a game object of its own).
    static void SetBackend(AchievementBackend* backend);
    AchievementBackend* get_Backend() { return m_backend; }

    // The forwarding operations, in the backend's order. Without a backend each raises the null
    // reference error, but ReportProgress, which drops the report and logs once.
    bool get_IsAvailable();
    void Authenticate();
    void ShowAchievements();
    void ShowLeaderboards();
    void LoadAchievements();
    void LoadLeaderboardScores();
    void OnResetFinished(bool success);
    void ReportProgress(rt::String* achievementId, double percent);
    void ReportScore(rt::String* leaderboardId, int64_t score,
                     TorvoEngine::SocialPlatforms::BoolCallback* done);
    void ResetAchievements();
    void ShowSignInPrompt();
    void Shutdown();
    rt::Object* get_Achievements();

    // Asks the achievement table for the key's unlock count (the debug count in a debug build), calls
    // the condition with it and reports the percent when it answers true; answers whether it reported.
    // A key the table does not define, or no table at all, answers false and reports nothing.
    bool ReportProgressIfTracked(rt::String* achievementId, AchievementCondition* condition, double percent);

    static void RegisterClass(rt::Image* image);

private:
    AchievementBackend* Backend();
};
