// The achievement backend of builds without a platform service: it answers that the service is
// available and does nothing with any call, but keeps what it was told (the last percent and the number
// of reports per achievement, the last score per leaderboard), so a run's achievements can be read back
// and stored. When it wakes it becomes the manager's backend unless a platform backend is installed.
#pragma once

#include "game/ui/AchievementManager.h"
#include "platform/runtime/lib/Collections.h"

struct InertAchievementBackend : Singleton<InertAchievementBackend>
{
    rt::Dictionary<rt::String*, double>* m_progress;
    rt::Dictionary<rt::String*, int32_t>* m_reportCounts;
    rt::Dictionary<rt::String*, int64_t>* m_scores;
    int32_t m_achievementLoads; // the times the achievements were asked for again

    void Ctor();
    // Becomes the persistent instance and the manager's backend when the manager has none.
    void Awake();

    bool get_IsAvailable() { return true; }
    void Authenticate() {}
    void ShowAchievements() {}
    void ShowLeaderboards() {}
    void LoadAchievements() { ++m_achievementLoads; }
    void LoadLeaderboardScores() {}
    void OnResetFinished(bool) {}
    void ReportProgress(rt::String* achievementId, double percent);
    void ReportScore(rt::String* leaderboardId, int64_t score,
                     TorvoEngine::SocialPlatforms::BoolCallback* done);
    void ResetAchievements() {}
    void ShowSignInPrompt() {}
    // Destroys the backend's game object.
    void Shutdown();
    rt::Object* get_Achievements() { return nullptr; }

    // What it was told: the last percent reported for the achievement (0 when none), the number of its
    // reports, the last score of the leaderboard (0 when none).
    double GetProgress(rt::String* achievementId);
    int32_t GetReportCount(rt::String* achievementId);
    int64_t GetScore(rt::String* leaderboardId);
    // Forgets every report (a new application run's view).
    void Clear();

    AchievementBackend* AsBackend()
    {
        return static_cast<AchievementBackend*>(static_cast<rt::Object*>(this));
    }

    static void RegisterClass(rt::Image* image);
};
