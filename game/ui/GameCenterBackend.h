// The game centre backend of the achievement manager: it signs the player in the first time a scene of
// game mode 1 starts, re-sends every stored achievement progress after each successful sign-in, sends the
// reports one at a time through the native achievement reporter (its receiver sits on the same object,
// named GameCenterManager, where the reporter's answers arrive), shows the game's achievement popup the
// first time an achievement is confirmed complete, and opens the platform's achievement and leaderboard
// screens. Progress lives in the achievement table (KeyedDataTable): the highest percent, the completed
// flag of the last report and the notified flag.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/level/AchievementPopup.h"
#include "game/ui/AchievementManager.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct TextMesh;
}

namespace TorvoEngine::SocialPlatforms
{
struct BoolCallback;
struct SocialAchievement;
struct SocialAchievementDescription;
struct SocialLeaderboard;
} // namespace TorvoEngine::SocialPlatforms

// The platform's view of one achievement after a load.
struct AchievementState : rt::Object
{
    rt::String* m_title;
    rt::String* m_description;
    double m_percentCompleted;
    bool m_completed;
    bool m_hidden;
    static void RegisterClass(rt::Image* image);
};

struct PendingAchievementReport : rt::Object
{
    rt::String* m_id;
    double m_percent;
    static void RegisterClass(rt::Image* image);
};

struct LeaderboardEntryState : rt::Object
{
    rt::String* m_title;
    int32_t m_rank;
    int64_t m_score;
    static void RegisterClass(rt::Image* image);
};

// Routes achievement reports and their answers; one lives on the game object named GameCenterManager,
// where the native reporter's answers arrive. ReportProgress keeps the caller's callback under the id and
// hands the report to the native reporter when it is active (a callback already waiting for that id stays
// and the new one is dropped), else reports through the engine's social API with the callback.
struct GameCenterManager : TorvoEngine::MonoBehaviour
{
    static inline rt::Dictionary<rt::String*, TorvoEngine::SocialPlatforms::BoolCallback*>* s_pending = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    static rt::Dictionary<rt::String*, TorvoEngine::SocialPlatforms::BoolCallback*>* Pending();
    static void ReportProgress(rt::String* id, TorvoEngine::SocialPlatforms::BoolCallback* callback, float percent);
    // Straight to the native reporter, with no callback waiting.
    static void ReportAchievementNative(rt::String* id, float percent);
    // The answer: "id" (taken) or "id|error". An empty id, or one without a waiting callback, is
    // logged and dropped.
    void GKReportAchievementCallback(rt::String* message);
    static void RegisterClass(rt::Image* image);
};

struct GameCenterBackend : TorvoEngine::MonoBehaviour
{
    static constexpr float kPumpInterval = 3.0f;
    static constexpr float kSignInDelay = 2.0f;

    AchievementPopup* m_achievementPopup;
    rt::Dictionary<rt::String*, AchievementState*>* m_achievements;
    rt::Dictionary<rt::String*, LeaderboardEntryState*>* m_leaderboardScores;
    rt::List<PendingAchievementReport*>* m_pendingReports;
    bool m_reportInFlight;
    bool m_authStarted;
    rt::String* m_reportingId;
    rt::List<rt::String*>* m_leaderboardIds;

    static inline TorvoEngine::SocialPlatforms::BoolCallback* s_authenticationFinished = nullptr;

    void Ctor();
    static bool get_IsAuthenticated();
    static void add_AuthenticationFinished(TorvoEngine::SocialPlatforms::BoolCallback* handler);
    static void remove_AuthenticationFinished(TorvoEngine::SocialPlatforms::BoolCallback* handler);

    // The backend's operations.
    bool get_IsAvailable() { return get_IsAuthenticated(); }
    void Authenticate();
    void ShowAchievements();
    void ShowLeaderboards();
    void LoadAchievements();
    void LoadLeaderboardScores();
    void OnResetFinished(bool) {}
    void ReportProgress(rt::String* achievementId, double percent);
    void ReportScore(rt::String* leaderboardId, int64_t score,
                     TorvoEngine::SocialPlatforms::BoolCallback* done);
    void ResetAchievements();
    void ShowSignInPrompt() {}
    void Shutdown() {}
    rt::Object* get_Achievements() { return m_achievements; }

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnGameModeEvent(CurrentModeEvent event);
    rt::Iterator AuthenticateWhenReady();
    rt::Iterator PumpReports();
    void OnAuthenticated(bool success);
    void OnProgressReported(bool success);
    void OnAchievementsLoaded(rt::Array<TorvoEngine::SocialPlatforms::SocialAchievement*>* achievements);
    void OnDescriptionsLoaded(
        rt::Array<TorvoEngine::SocialPlatforms::SocialAchievementDescription*>* descriptions);
    void OnLeaderboardLoaded(TorvoEngine::SocialPlatforms::SocialLeaderboard* board);
    int32_t get_PendingCount() { return m_pendingReports->get_Count(); }

    AchievementBackend* AsBackend()
    {
        return static_cast<AchievementBackend*>(static_cast<rt::Object*>(this));
    }
    static void RegisterClass(rt::Image* image);

private:
    // Running in the editor: the platform is never asked.
    static bool Blocked();
};

// One leaderboard query's completion: the backend and the board it asked for.
struct LeaderboardLoad : rt::Object
{
    GameCenterBackend* m_backend;
    TorvoEngine::SocialPlatforms::SocialLeaderboard* m_board;
    void Ctor() {}
    void OnLoaded(bool) { m_backend->OnLeaderboardLoaded(m_board); }
    static void RegisterClass(rt::Image* image);
};

void RegisterGameCenterBackendClasses(rt::Image* image);
