/*
 * Stands in for a platform achievement service by writing reports into three dictionaries that can
 * be read back. Awake offers the object to AchievementManager, which then reaches it through the
 * AchievementBackend interface; the Report methods write the dictionaries, the Get methods read
 * them and Clear empties them. Nothing leaves the process.
 */
#include "game/ui/InertAchievementBackend.h"

#include "engine/scripting/api/platform/GameCenter.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void InertAchievementBackend::Ctor()
{
    Singleton<InertAchievementBackend>::Ctor();
    // The dictionaries are created here and only emptied later, never replaced, so the other
    // methods use them without a null test.
    m_progress = rt::NewObject<rt::Dictionary<rt::String*, double>>();
    m_reportCounts = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    m_scores = rt::NewObject<rt::Dictionary<rt::String*, int64_t>>();
}

void InertAchievementBackend::Awake()
{
    SetAsPersistentInstance();
    AchievementManager* manager = AchievementManager::get_Instance();
    // A missing manager counts as having no backend, since there is none to ask; SetBackend is
    // static and needs no instance. A backend that is already installed is left in place.
    if (TE::Object::RtIsNull(manager) || manager->get_Backend() == nullptr)
        AchievementManager::SetBackend(AsBackend());
}

void InertAchievementBackend::ReportProgress(rt::String* achievementId, double percent)
{
    // A null id cannot serve as a dictionary key, so such a report is dropped and not counted.
    if (achievementId == nullptr)
        return;
    // The latest percent wins even when it is lower: reports of 50 and then 30 leave 30, with a
    // report count of 2.
    m_progress->set_Item(achievementId, percent);
    int32_t count = 0;
    // For an id not seen before the count stays 0, so its first report stores 1.
    m_reportCounts->TryGetValue(achievementId, &count);
    m_reportCounts->set_Item(achievementId, count + 1);
}

// Keeps the last score, not the best: 900 followed by 400 reads back as 400. The callback is not
// called, so nobody should wait for it.
void InertAchievementBackend::ReportScore(rt::String* leaderboardId, int64_t score,
                                          TE::SocialPlatforms::BoolCallback*)
{
    if (leaderboardId != nullptr)
        m_scores->set_Item(leaderboardId, score);
}

void InertAchievementBackend::Shutdown()
{
    // Destroys the whole game object, and with it the other components it carries.
    TE::Object::Destroy(get_gameObject());
}

double InertAchievementBackend::GetProgress(rt::String* achievementId)
{
    double percent = 0.0;
    // 0 means either no report or a report of 0 percent; GetReportCount tells the two apart.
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
    // The load counter belongs to the same record, so it restarts together with the reports.
    m_achievementLoads = 0;
}

void InertAchievementBackend::RegisterClass(rt::Image* image)
{
    using B = InertAchievementBackend;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The methods registered with V are those reached through the interface; the readers and Clear
    // are plain methods of this class. AsBackend casts without a check, so it relies on the
    // implements declaration below.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<B>>(image, game::kGameNamespace, "InertAchievementBackend",
                                      rt::TypeAttr::Public)
        .implements<AchievementBackend>()
        .TORVO_RT_FIELD(B, m_progress, P)
        .TORVO_RT_FIELD(B, m_reportCounts, P)
        .TORVO_RT_FIELD(B, m_scores, P)
        .TORVO_RT_FIELD(B, m_achievementLoads, P | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, get_IsAvailable, V)
        .TORVO_RT_METHOD(B, Authenticate, V)
        .TORVO_RT_METHOD(B, ShowAchievements, V)
        .TORVO_RT_METHOD(B, ShowLeaderboards, V)
        .TORVO_RT_METHOD(B, LoadAchievements, V)
        .TORVO_RT_METHOD(B, LoadLeaderboardScores, V)
        .TORVO_RT_METHOD(B, OnResetFinished, V)
        .TORVO_RT_METHOD(B, ReportProgress, V)
        .TORVO_RT_METHOD(B, ReportScore, V)
        .TORVO_RT_METHOD(B, ResetAchievements, V)
        .TORVO_RT_METHOD(B, ShowSignInPrompt, V)
        .TORVO_RT_METHOD(B, Shutdown, V)
        .TORVO_RT_METHOD(B, get_Achievements, V)
        .TORVO_RT_METHOD(B, GetProgress)
        .TORVO_RT_METHOD(B, GetReportCount)
        .TORVO_RT_METHOD(B, GetScore)
        .TORVO_RT_METHOD(B, Clear);
}
