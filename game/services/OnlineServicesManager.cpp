#include "game/services/OnlineServicesManager.h"

#include "game/core/GameConstants.h"
#include "game/services/Assets.h"
#include "platform/runtime/ClassBuilder.h"

void OnlineServicesManager::NotifyReady()
{
    s_isStarted = true;
    if (GameAction* ready = s_servicesReady)
        ready->Invoke();
}

void OnlineServicesManager::NotifyFailed()
{
    if (GameAction* failed = s_servicesFailed)
        failed->Invoke();
}

void OnlineServicesManager::PumpServices()
{
    if (s_assets != nullptr)
        s_assets->pump();
}

void OnlineServicesManager::RegisterClass(rt::Image* image)
{
    using M = OnlineServicesManager;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "OnlineServicesManager",
                                                    rt::TypeAttr::Public)
        .staticField("s_servicesReady", &M::s_servicesReady, P)
        .staticField("s_servicesFailed", &M::s_servicesFailed, P)
        .staticField("s_isStarted", &M::s_isStarted, P)
        .method<&M::get_IsSecondaryFlag>("get_IsSecondaryFlag", S)
        .method<&M::add_ServicesReady>("add_ServicesReady", S)
        .method<&M::remove_ServicesReady>("remove_ServicesReady", S)
        .method<&M::add_ServicesFailed>("add_ServicesFailed", S)
        .method<&M::remove_ServicesFailed>("remove_ServicesFailed", S)
        .method<&M::NotifyReady>("NotifyReady", S)
        .method<&M::NotifyFailed>("NotifyFailed", S)
        .method<&M::Update>("Update");
}
