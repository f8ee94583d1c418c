#include "game/services/OnlineServicesManager.h"

#include <filesystem>
#include <system_error>

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "game/services/LocalAssetService.h"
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

void OnlineServicesManager::Awake()
{
    if (s_assets != nullptr)
        return;
    namespace fs = std::filesystem;
    const fs::path server = fs::path(rt::StringToUtf8(TorvoEngine::Application::get_streamingAssetsPath())) /
                            game::kAssetServerFolder;
    std::error_code error;
    if (!fs::is_directory(server, error))
        return;
    const fs::path downloads =
        fs::path(rt::StringToUtf8(TorvoEngine::Application::get_persistentDataPath())) /
        game::kAssetDownloadFolder;
    auto* service = new LocalAssetService(server.string(), downloads.string());
    m_ownedAssets = service;
    s_assets = service;
}

void OnlineServicesManager::OnDestroy()
{
    if (m_ownedAssets == nullptr)
        return;
    auto* service = static_cast<LocalAssetService*>(m_ownedAssets);
    if (s_assets == service)
        s_assets = nullptr;
    delete service;
    m_ownedAssets = nullptr;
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
        .field("m_ownedAssets", &M::m_ownedAssets, P)
        .method<&M::get_IsSecondaryFlag>("get_IsSecondaryFlag", S)
        .method<&M::add_ServicesReady>("add_ServicesReady", S)
        .method<&M::remove_ServicesReady>("remove_ServicesReady", S)
        .method<&M::add_ServicesFailed>("add_ServicesFailed", S)
        .method<&M::remove_ServicesFailed>("remove_ServicesFailed", S)
        .method<&M::NotifyReady>("NotifyReady", S)
        .method<&M::NotifyFailed>("NotifyFailed", S)
        .method<&M::Awake>("Awake")
        .method<&M::Start>("Start")
        .method<&M::Update>("Update")
        .method<&M::OnDestroy>("OnDestroy");
}
