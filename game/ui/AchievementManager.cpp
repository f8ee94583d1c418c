#include "game/ui/AchievementManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void AchievementManager::Ctor()
{
    Singleton<AchievementManager>::Ctor();
    m_progress = rt::NewObject<rt::Dictionary<rt::String*, float>>();
}

void AchievementManager::ReportProgress(rt::String* key, float percent)
{
    m_progress->set_Item(key, percent);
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
        .method<&A::ReportProgress>("ReportProgress")
        .method<&A::GetProgress>("GetProgress");
}
