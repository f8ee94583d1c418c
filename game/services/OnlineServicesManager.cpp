#include "game/services/OnlineServicesManager.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/core/TestDevice.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Nimbrel/source/push/PushNotifications.h"
#include "Nimbrel/source/session/Session.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "game/services/Ads.h"
#include "game/services/CloudStorage.h"
#include "game/services/LocalAssetService.h"
#include "game/services/LocalTimeService.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesSdk.h"
#include "game/services/Payment.h"
#include "game/services/PlayerIdentity.h"
#include "platform/runtime/ClassBuilder.h"

bool OnlineServicesManager::get_IsUnavailable()
{
    return s_isUnavailable ||
           TorvoEngine::Object::RtIsNull(TorvoEngine::Object::FindObjectOfType<OnlineServicesManager>());
}

void OnlineServicesManager::NotifyReady()
{
    s_isStarted = true;
    s_isUnavailable = false;
    if (GameAction* ready = s_servicesReady)
        ready->Invoke();
    // Without the SDK, or with it offline, the session flag is the started flag: it has just become true.
    if (!s_sdkInitialized || get_IsOffline())
        RaiseSessionReady();
    // A start-up that fetched no remote configuration ends the request: the loaders go on with the
    // downloaded and built-in copies.
    if (!s_remoteConfigEnded && !s_remoteConfigFetching)
        FailRemoteConfig();
}

void OnlineServicesManager::NotifyFailed()
{
    s_isUnavailable = true;
    if (GameAction* failed = s_servicesFailed)
        failed->Invoke();
    // A configuration request under way ends by itself, once.
    if (!s_remoteConfigEnded && !s_remoteConfigFetching)
        FailRemoteConfig();
}

void OnlineServicesManager::PumpServices()
{
    // The SDK's completions (the cloud analytics service's among them) run here, on the main thread.
    if (s_cloudAnalytics != nullptr && !s_sdkInitialized)
        hxn::Services::update();
    if (s_assets != nullptr)
        s_assets->pump();
    if (s_networkTime != nullptr)
        s_networkTime->pump();
    if (game::Payment* payment = get_Payment())
        payment->pump();
    PumpCloudAnswers();
}

void OnlineServicesManager::RaiseSessionStarting()
{
    if (s_sessionStarting != nullptr)
        s_sessionStarting->Invoke();
}

void OnlineServicesManager::GetCloudValue(rt::String* key, CloudValueCallback* onValue, CloudErrorCallback* onError)
{
    if (s_cloudStorage == nullptr)
        return;
    if (s_pendingReads == nullptr)
        s_pendingReads = rt::NewObject<rt::List<CloudRead*>>();
    auto* read = rt::New<CloudRead>();
    read->m_key = key;
    read->m_onValue = onValue;
    read->m_onError = onError;
    s_pendingReads->Add(read);
}

void OnlineServicesManager::SetCloudValue(rt::String* key, rt::String* value, rt::Object*, rt::Object*, rt::Object*)
{
    if (s_cloudStorage != nullptr && key != nullptr)
        s_cloudStorage->set_Item(key, value);
}

void OnlineServicesManager::PumpCloudAnswers()
{
    rt::List<CloudRead*>* reads = s_pendingReads;
    s_pendingReads = nullptr;
    for (int32_t i = 0; reads != nullptr && i < reads->get_Count(); ++i)
    {
        CloudRead* read = reads->get_Item(i);
        rt::String* text = nullptr;
        const bool found = s_cloudStorage != nullptr && !s_cloudFails && read->m_key != nullptr &&
                           s_cloudStorage->TryGetValue(read->m_key, &text);
        if (found && read->m_onValue != nullptr)
            read->m_onValue->Invoke(read->m_key, text);
        else if (!found && read->m_onError != nullptr)
            read->m_onError->Invoke();
    }
}

namespace services_manager
{
std::optional<std::thread::id>& MainThread()
{
    static std::optional<std::thread::id> thread;
    return thread;
}
} // namespace services_manager

bool OnlineServicesManager::IsMainThread()
{
    const std::optional<std::thread::id>& main = services_manager::MainThread();
    return main.has_value() && *main == std::this_thread::get_id();
}

void OnlineServicesManager::OnNotificationPayload(rt::String* payload)
{
    s_pendingNotification = payload;
    if (s_notificationReceived != nullptr)
        s_notificationReceived->Invoke();
}

void OnlineServicesManager::Awake()
{
    SetUpLocalServices();
    Initialize();
}

void OnlineServicesManager::Start()
{
    if (s_sdkOwner == this)
        StartLoginFlow();
}

void OnlineServicesManager::Update()
{
    PumpServices();
    PumpChannel();
    if (s_sdkInitialized && s_sdkOwner == this)
        UpdateServices();
}

void OnlineServicesManager::SetUpLocalServices()
{
    services_manager::MainThread() = std::this_thread::get_id();
    // Without the online services, the server time is this machine's clock.
    if (s_networkTime == nullptr)
    {
        auto* time = new LocalTimeService();
        m_ownedTime = time;
        s_networkTime = time;
    }
    if (s_ads == nullptr)
    {
        auto* ads = new game::LocalAds();
        m_ownedAds = ads;
        s_ads = ads;
    }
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

namespace services_payment
{
std::unique_ptr<game::Payment>& Current()
{
    static std::unique_ptr<game::Payment> payment;
    return payment;
}
game::PaymentFactory& Factory()
{
    static game::PaymentFactory factory;
    return factory;
}
const void*& Owner()
{
    static const void* owner = nullptr;
    return owner;
}
} // namespace services_payment

void game::SetPaymentFactory(PaymentFactory factory)
{
    services_payment::Factory() = std::move(factory);
}

game::Payment* OnlineServicesManager::get_Payment()
{
    return services_payment::Current().get();
}

game::Payment* OnlineServicesManager::CreatePayment(const std::string& provider, const std::string& catalog,
                                                    const void* owner)
{
    DropPayment();
    if (services_payment::Factory())
        services_payment::Current().reset(services_payment::Factory()(provider, catalog));
    if (services_payment::Current() != nullptr)
        services_payment::Owner() = owner;
    return services_payment::Current().get();
}

void OnlineServicesManager::DropPayment()
{
    services_payment::Current().reset();
    services_payment::Owner() = nullptr;
}

void OnlineServicesManager::DropPaymentOf(const void* owner)
{
    if (owner != nullptr && services_payment::Current() != nullptr && services_payment::Owner() == owner)
        DropPayment();
}

void OnlineServicesManager::OnApplicationPause(bool paused)
{
    if (s_cloudAnalytics == nullptr && !s_servicesCreated)
        return;
    if (paused)
        hxn::Services::dispatchBackgroundEvent();
    else
        hxn::Services::dispatchGlobalEvent();
}

void OnlineServicesManager::DisposeServices()
{
    // The slots are cleared before the services go, so nothing reaches a released service afterwards
    // (the analytics events then skip the cloud sink).
    s_cloudAnalytics = nullptr;
    rt::EventRemove(GameProgress::s_autoSaved,
                    rt::NewDelegate<ProgressNotification, &OnlineServicesManager::OnProgressSaved>());
    s_storage = nullptr;
    CloudStorage::s_service = nullptr;
    s_testDeviceId = nullptr;
    s_channelAudioSource = nullptr;
    s_channelSounds = nullptr;
    services_sdk::State& sdk = services_sdk::Sdk();
    if (sdk.timeFront != nullptr && s_networkTime == sdk.timeFront.get())
        s_networkTime = nullptr;
    if (sdk.assetsFront != nullptr && s_assets == sdk.assetsFront.get())
        s_assets = nullptr;
    if (sdk.adsFront != nullptr && s_ads == sdk.adsFront.get())
        s_ads = nullptr;
    services_sdk::ReleaseServices();
    s_servicesCreated = false;
    // No login is tried again for services that are gone.
    s_loginRetryIn = 0.0f;
    s_loginRetryDelay = 0.0f;
}

void OnlineServicesManager::OnApplicationQuit()
{
    const bool sdkServices = s_cloudAnalytics != nullptr || s_sdkInitialized;
    DisposeServices();
    if (!sdkServices)
        return;
    hxn::Services::dispatchQuitEvent();
    if (s_sdkOwner != this)
        return;
    // The process ends: the session and the services that outlive the others go last.
    services_sdk::State& sdk = services_sdk::Sdk();
    sdk.appConfiguration.reset();
    sdk.push.reset();
    sdk.migration.reset();
    sdk.session.reset();
    hxn::Analytics::waitForPendingDeletions(hxn::Analytics::kQuitWaitMs);
}

void OnlineServicesManager::OnDestroy()
{
    if (m_ownedAds != nullptr)
    {
        auto* ads = static_cast<game::LocalAds*>(m_ownedAds);
        if (s_ads == ads)
            s_ads = nullptr;
        delete ads;
        m_ownedAds = nullptr;
    }
    if (m_ownedTime != nullptr)
    {
        auto* time = static_cast<LocalTimeService*>(m_ownedTime);
        if (s_networkTime == time)
            s_networkTime = nullptr;
        delete time;
        m_ownedTime = nullptr;
    }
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
    const char* ns = game::kGameNamespace;
    rt::RegisterDelegate<CloudValueCallback>(image, ns, "CloudValueCallback");
    rt::RegisterDelegate<CloudErrorCallback>(image, ns, "CloudErrorCallback");
    rt::RegisterDelegate<ServicesNotification>(image, ns, "ServicesNotification");
    rt::RegisterDelegate<ChannelResultHandler>(image, ns, "ChannelResultHandler");
    rt::ClassBuilder<CloudRead>(image, ns, "CloudRead", rt::TypeAttr::Public)
        .field("m_key", &CloudRead::m_key, rt::FieldAttr::Public)
        .field("m_onValue", &CloudRead::m_onValue, rt::FieldAttr::Public)
        .field("m_onError", &CloudRead::m_onError, rt::FieldAttr::Public);
    using M = OnlineServicesManager;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "OnlineServicesManager",
                                                    rt::TypeAttr::Public)
        .staticField("s_servicesReady", &M::s_servicesReady, P)
        .staticField("s_servicesFailed", &M::s_servicesFailed, P)
        .staticField("s_isStarted", &M::s_isStarted, P)
        .staticField("s_remoteConfigText", &M::s_remoteConfigText, P)
        .staticField("s_remoteConfigReceived", &M::s_remoteConfigReceived, P)
        .staticField("s_remoteConfigFailed", &M::s_remoteConfigFailed, P)
        .field("m_ownedAssets", &M::m_ownedAssets, P)
        .field("m_ownedTime", &M::m_ownedTime, P)
        .field("m_ownedAds", &M::m_ownedAds, P)
        .staticField("s_sessionStarting", &M::s_sessionStarting, P)
        .staticField("s_signedIn", &M::s_signedIn, P)
        .staticField("s_pendingNotification", &M::s_pendingNotification, P)
        .staticField("s_notificationReceived", &M::s_notificationReceived, P)
        .staticField("s_session", &M::s_session, P)
        .method<&M::get_Session>("get_Session", S)
        .method<&M::get_IsSecondaryFlag>("get_IsSecondaryFlag", S)
        .method<&M::get_IsInitialized>("get_IsInitialized", S)
        .method<&M::add_SessionStarting>("add_SessionStarting", S)
        .method<&M::remove_SessionStarting>("remove_SessionStarting", S)
        .method<&M::GetCloudValue>("GetCloudValue", S)
        .method<&M::SetCloudValue>("SetCloudValue", S)
        .method<&M::add_ServicesReady>("add_ServicesReady", S)
        .method<&M::remove_ServicesReady>("remove_ServicesReady", S)
        .method<&M::add_ServicesFailed>("add_ServicesFailed", S)
        .method<&M::remove_ServicesFailed>("remove_ServicesFailed", S)
        .method<&M::NotifyReady>("NotifyReady", S)
        .method<&M::NotifyFailed>("NotifyFailed", S)
        .method<&M::Awake>("Awake")
        .method<&M::Start>("Start")
        .method<&M::Update>("Update")
        .method<&M::OnDestroy>("OnDestroy")
        .method<&M::OnApplicationPause>("OnApplicationPause")
        .method<&M::IsMainThread>("IsMainThread", S)
        .method<&M::get_PendingNotification>("get_PendingNotification", S)
        .method<&M::set_PendingNotification>("set_PendingNotification", S)
        .method<&M::add_NotificationReceived>("add_NotificationReceived", S)
        .method<&M::remove_NotificationReceived>("remove_NotificationReceived", S)
        .method<&M::OnNotificationPayload>("OnNotificationPayload", S)
        .method<&M::OnApplicationQuit>("OnApplicationQuit")
        .staticField("s_sdkOwner", &M::s_sdkOwner, P)
        .staticField("s_currentPlayer", &M::s_currentPlayer, P)
        .staticField("s_identityLinked", &M::s_identityLinked, P)
        .staticField("s_loginFlowAborted", &M::s_loginFlowAborted, P)
        .staticField("s_notificationCleared", &M::s_notificationCleared, P)
        .staticField("s_backendLoggedIn", &M::s_backendLoggedIn, P)
        .staticField("s_testDeviceId", &M::s_testDeviceId, P)
        .staticField("s_channelResult", &M::s_channelResult, P)
        .staticField("s_channelAudioSource", &M::s_channelAudioSource, P)
        .staticField("s_channelSounds", &M::s_channelSounds, P)
        .method<&M::OpenChannel>("OpenChannel", S)
        .method<&M::add_ChannelResult>("add_ChannelResult", S)
        .method<&M::remove_ChannelResult>("remove_ChannelResult", S)
        .method<&M::RaiseChannelResult>("RaiseChannelResult", S)
        .method<&M::ChannelAudioCallback>("ChannelAudioCallback", S)
        .field("m_deviceToken", &M::m_deviceToken, P)
        .field("m_pushRegistered", &M::m_pushRegistered, P)
        .field("m_refreshTimer", &M::m_refreshTimer, P)
        .method<&M::get_IsLoginAborted>("get_IsLoginAborted", S)
        .method<&M::get_CurrentPlayer>("get_CurrentPlayer", S)
        .method<&M::set_CurrentPlayer>("set_CurrentPlayer", S)
        .method<&M::get_TestDeviceId>("get_TestDeviceId", S)
        .method<&M::add_IdentityLinked>("add_IdentityLinked", S)
        .method<&M::remove_IdentityLinked>("remove_IdentityLinked", S)
        .method<&M::add_LoginFlowAborted>("add_LoginFlowAborted", S)
        .method<&M::remove_LoginFlowAborted>("remove_LoginFlowAborted", S)
        .method<&M::add_NotificationCleared>("add_NotificationCleared", S)
        .method<&M::remove_NotificationCleared>("remove_NotificationCleared", S)
        .method<&M::add_BackendLoggedIn>("add_BackendLoggedIn", S)
        .method<&M::remove_BackendLoggedIn>("remove_BackendLoggedIn", S)
        .method<&M::OnDeviceTokenReceived>("OnDeviceTokenReceived")
        .method<&M::OnPushRegistered>("OnPushRegistered")
        .method<&M::OnConnectionChecked>("OnConnectionChecked")
        .method<&M::OnFacebookLoginFinished>("OnFacebookLoginFinished")
        .method<&M::OnFacebookLoggedOut>("OnFacebookLoggedOut")
        .method<&M::OnBackendLoggedIn>("OnBackendLoggedIn")
        .method<&M::OnBackendStateEvent>("OnBackendStateEvent")
        .method<&M::ResetToDeviceSession>("ResetToDeviceSession")
        .method<&M::EndWithoutNotification>("EndWithoutNotification", S);
    PlayerIdentity::RegisterClass(image);
}

void OnlineServicesManager::ReceiveRemoteConfig(rt::String* text)
{
    s_remoteConfigText = text;
    s_remoteConfigEnded = true;
    if (GameAction* handlers = s_remoteConfigReceived)
        handlers->Invoke();
}

void OnlineServicesManager::FailRemoteConfig()
{
    s_remoteConfigEnded = true;
    if (GameAction* handlers = s_remoteConfigFailed)
        handlers->Invoke();
}
