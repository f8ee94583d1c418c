#include "game/ui/AchievementManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void AchievementManager::Ctor()
{
    Singleton<AchievementManager>::Ctor();
    m_progress = rt::NewObject<rt::Dictionary<rt::String*, float>>();
    m_thresholds = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
}

void AchievementManager::ReportProgress(rt::String* key, float percent)
{
    m_progress->set_Item(key, percent);
}

bool AchievementManager::ReportProgressIfTracked(rt::String* key, float value, bool strictlyAbove, float percent)
{
    int32_t threshold = 0;
    if (!m_thresholds->TryGetValue(key, &threshold))
        return false;
    const float limit = static_cast<float>(threshold);
    if (strictlyAbove ? !(value > limit) : !(value >= limit))
        return false;
    ReportProgress(key, percent);
    return true;
}

float AchievementManager::GetProgress(rt::String* key)
{
    float percent = 0.0f;
    return m_progress->TryGetValue(key, &percent) ? percent : 0.0f;
}

void AchievementManager::RegisterClass(rt::Image* image)
{
    using A = AchievementManager;
    rt::ClassOf<Singleton<A>>();
    rt::ClassBuilder<A, Singleton<A>>(image, game::kGameNamespace, "AchievementManager", rt::TypeAttr::Public)
        .field("m_progress", &A::m_progress, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .field("m_thresholds", &A::m_thresholds, rt::FieldAttr::Private)
        .method<&A::ReportProgress>("ReportProgress")
        .method<&A::SetThreshold>("SetThreshold")
        .method<&A::ReportProgressIfTracked>("ReportProgressIfTracked")
        .method<&A::GetProgress>("GetProgress");
}
