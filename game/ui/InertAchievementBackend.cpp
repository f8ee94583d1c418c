#include "game/ui/InertAchievementBackend.h"

#include "engine/scripting/api/platform/GameCenter.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void InertAchievementBackend::Ctor()
{
    Singleton<InertAchievementBackend>::Ctor();
    m_progress = rt::NewObject<rt::Dictionary<rt::String*, double>>();
    m_reportCounts = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    m_scores = rt::NewObject<rt::Dictionary<rt::String*, int64_t>>();
}

void InertAchievementBackend::Awake()
{
    SetAsPersistentInstance();
    AchievementManager* manager = AchievementManager::get_Instance();
    if (TE::Object::RtIsNull(manager) || manager->get_Backend() == nullptr)
        AchievementManager::SetBackend(AsBackend());
}

void InertAchievementBackend::ReportProgress(rt::String* achievementId, double percent)
{
    if (achievementId == nullptr)
        return;
    m_progress->set_Item(achievementId, percent);
    int32_t count = 0;
    m_reportCounts->TryGetValue(achievementId, &count);
    m_reportCounts->set_Item(achievementId, count + 1);
}

void InertAchievementBackend::ReportScore(rt::String* leaderboardId, int64_t score,
                                          TE::SocialPlatforms::BoolCallback*)
{
    if (leaderboardId != nullptr)
        m_scores->set_Item(leaderboardId, score);
}

void InertAchievementBackend::Shutdown()
{
    TE::Object::Destroy(get_gameObject());
}

double InertAchievementBackend::GetProgress(rt::String* achievementId)
{
    double percent = 0.0;
    return achievementId != nullptr && m_progress->TryGetValue(achievementId, &percent) ? percent : 0.0;
}

int32_t InertAchievementBackend::GetReportCount(rt::String* achievementId)
{
    int32_t count = 0;
    return achievementId != nullptr && m_reportCounts->TryGetValue(achievementId, &count) ? count : 0;
}

int64_t InertAchievementBackend::GetScore(rt::String* leaderboardId)
{
    int64_t score = 0;
    return leaderboardId != nullptr && m_scores->TryGetValue(leaderboardId, &score) ? score : 0;
}

void InertAchievementBackend::Clear()
{
    m_progress->Clear();
    m_reportCounts->Clear();
    m_scores->Clear();
    m_achievementLoads = 0;
}

void InertAchievementBackend::RegisterClass(rt::Image* image)
{
    using B = InertAchievementBackend;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<B>>(image, game::kGameNamespace, "InertAchievementBackend",
                                      rt::TypeAttr::Public)
        .implements<AchievementBackend>()
        .field("m_progress", &B::m_progress, P)
        .field("m_reportCounts", &B::m_reportCounts, P)
        .field("m_scores", &B::m_scores, P)
        .field("m_achievementLoads", &B::m_achievementLoads, P | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .method<&B::Awake>("Awake")
        .method<&B::get_IsAvailable>("get_IsAvailable", V)
        .method<&B::Authenticate>("Authenticate", V)
        .method<&B::ShowAchievements>("ShowAchievements", V)
        .method<&B::ShowLeaderboards>("ShowLeaderboards", V)
        .method<&B::LoadAchievements>("LoadAchievements", V)
        .method<&B::LoadLeaderboardScores>("LoadLeaderboardScores", V)
        .method<&B::OnResetFinished>("OnResetFinished", V)
        .method<&B::ReportProgress>("ReportProgress", V)
        .method<&B::ReportScore>("ReportScore", V)
        .method<&B::ResetAchievements>("ResetAchievements", V)
        .method<&B::ShowSignInPrompt>("ShowSignInPrompt", V)
        .method<&B::Shutdown>("Shutdown", V)
        .method<&B::get_Achievements>("get_Achievements", V)
        .method<&B::GetProgress>("GetProgress")
        .method<&B::GetReportCount>("GetReportCount")
        .method<&B::GetScore>("GetScore")
        .method<&B::Clear>("Clear");
}
