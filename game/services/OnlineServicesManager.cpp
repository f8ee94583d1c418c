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

// True after a reported failure, and also when no manager object can be found in the scene. The
// flag is tested first, so the object search is skipped once a failure is recorded.
bool OnlineServicesManager::get_IsUnavailable()
{
    return s_isUnavailable ||
           TorvoEngine::Object::RtIsNull(TorvoEngine::Object::FindObjectOfType<OnlineServicesManager>());
}

void OnlineServicesManager::NotifyReady()
{
    // Both flags are set before any handler runs, so a handler that asks for the state already
    // sees the services as started and available. This also takes back an earlier NotifyFailed.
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
    // Only the unavailable flag changes: s_isStarted keeps its value, so a failure after a
    // successful start leaves the services both started and unavailable.
    s_isUnavailable = true;
    if (GameAction* failed = s_servicesFailed)
        failed->Invoke();
    // A configuration request under way ends by itself, once.
    if (!s_remoteConfigEnded && !s_remoteConfigFetching)
        FailRemoteConfig();
}

// Cloud answers come last, so a read queued by a callback of an earlier pump in this call is still
// answered in the same frame. A slot may be null at any time, hence the test before each pump.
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

// Queues the read and returns; neither callback runs inside this call, the answer comes from
// PumpCloudAnswers. Without cloud storage nothing is queued and neither callback is ever called. A
// null key is accepted here and ends in onError.
void OnlineServicesManager::GetCloudValue(rt::String* key, CloudValueCallback* onValue, CloudErrorCallback* onError)
{
    if (s_cloudStorage == nullptr)
        return;
    // PumpCloudAnswers takes the whole list away each time, so the first read after a pump makes a
    // new one.
    if (s_pendingReads == nullptr)
        s_pendingReads = rt::NewObject<rt::List<CloudRead*>>();
    auto* read = rt::New<CloudRead>();
    read->m_key = key;
    read->m_onValue = onValue;
    read->m_onError = onError;
    s_pendingReads->Add(read);
}

// The last three arguments are ignored, so a caller gets no word of completion. The call does
// nothing when there is no storage or the key is null; a null value is passed on to the storage.
void OnlineServicesManager::SetCloudValue(rt::String* key, rt::String* value, rt::Object*, rt::Object*, rt::Object*)
{
    if (s_cloudStorage != nullptr && key != nullptr)
        s_cloudStorage->set_Item(key, value);
}

void OnlineServicesManager::PumpCloudAnswers()
{
    rt::List<CloudRead*>* reads = s_pendingReads;
    // The list is detached before any callback runs. A callback that calls GetCloudValue therefore
    // starts a new list instead of growing the one being walked: with two reads queued, a third
    // asked for by the first callback waits for the next pump, and a callback that always asks
    // again cannot hold the loop here.
    s_pendingReads = nullptr;
    for (int32_t i = 0; reads != nullptr && i < reads->get_Count(); ++i)
    {
        CloudRead* read = reads->get_Item(i);
        rt::String* text = nullptr;
        // Storage is looked up again for each read, because it can have gone since the read was
        // queued, or be dropped by the callback before this one. Such reads, like those with a
        // null or unknown key or with s_cloudFails set, count as not found and go to onError.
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
// Empty until the first Awake, which lets IsMainThread tell "not known yet" from a real thread id.
std::optional<std::thread::id>& MainThread()
{
    static std::optional<std::thread::id> thread;
    return thread;
}
} // namespace services_manager

// Answers false on every thread, the main one included, until SetUpLocalServices has stored the
// id.
bool OnlineServicesManager::IsMainThread()
{
    const std::optional<std::thread::id>& main = services_manager::MainThread();
    return main.has_value() && *main == std::this_thread::get_id();
}

void OnlineServicesManager::OnNotificationPayload(rt::String* payload)
{
    // The event carries no argument, so the payload has to be stored before handlers are told.
    // There is one place for it: a second payload replaces one that has not been read.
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
    // Of several instances, only the one recorded as owner of the SDK starts the login.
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

// Fills only slots that are still empty, so a service installed earlier stays in use. For each one
// created here, the m_owned field keeps the pointer that OnDestroy later deletes.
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
    // With an error code passed in, a failed check gives false instead of throwing. A missing
    // folder thus leaves s_assets null, which PumpServices allows for.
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
    // A function-local static is built on first use, so SetPaymentFactory also works when called
    // during another file's static initialisation.
    static std::unique_ptr<game::Payment> payment;
    return payment;
}
game::PaymentFactory& Factory()
{
    static game::PaymentFactory factory;
    return factory;
}
// Identifies who created the current payment. The address is only compared, never followed, so it
// may outlive the object it came from.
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

// The old payment is destroyed before the factory runs, so two never exist at once, and pointers
// from get_Payment are dead after this call. The result is null when no factory is set or the
// factory returns null. The new object belongs to the static slot, not to the caller.
game::Payment* OnlineServicesManager::CreatePayment(const std::string& provider, const std::string& catalog,
                                                    const void* owner)
{
    DropPayment();
    if (services_payment::Factory())
        services_payment::Current().reset(services_payment::Factory()(provider, catalog));
    // The owner is recorded only for a payment that exists; after a failed creation it stays null,
    // as DropPayment left it.
    if (services_payment::Current() != nullptr)
        services_payment::Owner() = owner;
    return services_payment::Current().get();
}

void OnlineServicesManager::DropPayment()
{
    services_payment::Current().reset();
    services_payment::Owner() = nullptr;
}

// Lets an owner clean up late without harming its successor: if A creates a payment and B then
// replaces it, A's call finds B as owner and does nothing. A payment created with a null owner
// can't be dropped this way.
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
    // A slot is emptied only if it still points to the SDK's own object. A local service in the
    // same slot stays, since its owner clears it in OnDestroy. The comparison needs the fronts
    // alive, so it comes before ReleaseServices.
    if (sdk.timeFront != nullptr && s_networkTime == sdk.timeFront.get())
        s_networkTime = nullptr;
    if (sdk.assetsFront != nullptr && s_assets == sdk.assetsFront.get())
        s_assets = nullptr;
    if (sdk.adsFront != nullptr && s_ads == sdk.adsFront.get())
        s_ads = nullptr;
    services_sdk::ReleaseServices();
    // With this flag down and s_cloudAnalytics null, OnApplicationPause no longer passes pause
    // events to the SDK.
    s_servicesCreated = false;
    // No login is tried again for services that are gone.
    s_loginRetryIn = 0.0f;
    s_loginRetryDelay = 0.0f;
}

void OnlineServicesManager::OnApplicationQuit()
{
    // Read before DisposeServices, which clears s_cloudAnalytics; tested afterwards, a run with
    // cloud analytics alone would miss the quit event.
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

// Each service is deleted only by the instance that made it, and its shared slot is cleared only
// if it still holds that service, so a replacement installed since then is left alone. The slot is
// emptied before the delete, and the assets come last because their early return ends the method.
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
        .TORVO_RT_FIELD(CloudRead, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CloudRead, m_onValue, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CloudRead, m_onError, rt::FieldAttr::Public);
    using M = OnlineServicesManager;
    // S goes with the static methods; instance methods such as Awake and Update are listed without
    // it. The macros take the member itself, so a renamed or removed member must be changed here
    // too.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "OnlineServicesManager",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(M, s_servicesReady, P)
        .TORVO_RT_STATIC_FIELD(M, s_servicesFailed, P)
        .TORVO_RT_STATIC_FIELD(M, s_isStarted, P)
        .TORVO_RT_STATIC_FIELD(M, s_remoteConfigText, P)
        .TORVO_RT_STATIC_FIELD(M, s_remoteConfigReceived, P)
        .TORVO_RT_STATIC_FIELD(M, s_remoteConfigFailed, P)
        .TORVO_RT_FIELD(M, m_ownedAssets, P)
        .TORVO_RT_FIELD(M, m_ownedTime, P)
        .TORVO_RT_FIELD(M, m_ownedAds, P)
        .TORVO_RT_STATIC_FIELD(M, s_sessionStarting, P)
        .TORVO_RT_STATIC_FIELD(M, s_signedIn, P)
        .TORVO_RT_STATIC_FIELD(M, s_pendingNotification, P)
        .TORVO_RT_STATIC_FIELD(M, s_notificationReceived, P)
        .TORVO_RT_STATIC_FIELD(M, s_session, P)
        .TORVO_RT_METHOD(M, get_Session, S)
        .TORVO_RT_METHOD(M, get_IsSecondaryFlag, S)
        .TORVO_RT_METHOD(M, get_IsInitialized, S)
        .TORVO_RT_METHOD(M, add_SessionStarting, S)
        .TORVO_RT_METHOD(M, remove_SessionStarting, S)
        .TORVO_RT_METHOD(M, GetCloudValue, S)
        .TORVO_RT_METHOD(M, SetCloudValue, S)
        .TORVO_RT_METHOD(M, add_ServicesReady, S)
        .TORVO_RT_METHOD(M, remove_ServicesReady, S)
        .TORVO_RT_METHOD(M, add_ServicesFailed, S)
        .TORVO_RT_METHOD(M, remove_ServicesFailed, S)
        .TORVO_RT_METHOD(M, NotifyReady, S)
        .TORVO_RT_METHOD(M, NotifyFailed, S)
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, Update)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnApplicationPause)
        .TORVO_RT_METHOD(M, IsMainThread, S)
        .TORVO_RT_METHOD(M, get_PendingNotification, S)
        .TORVO_RT_METHOD(M, set_PendingNotification, S)
        .TORVO_RT_METHOD(M, add_NotificationReceived, S)
        .TORVO_RT_METHOD(M, remove_NotificationReceived, S)
        .TORVO_RT_METHOD(M, OnNotificationPayload, S)
        .TORVO_RT_METHOD(M, OnApplicationQuit)
        .TORVO_RT_STATIC_FIELD(M, s_sdkOwner, P)
        .TORVO_RT_STATIC_FIELD(M, s_currentPlayer, P)
        .TORVO_RT_STATIC_FIELD(M, s_identityLinked, P)
        .TORVO_RT_STATIC_FIELD(M, s_loginFlowAborted, P)
        .TORVO_RT_STATIC_FIELD(M, s_notificationCleared, P)
        .TORVO_RT_STATIC_FIELD(M, s_backendLoggedIn, P)
        .TORVO_RT_STATIC_FIELD(M, s_testDeviceId, P)
        .TORVO_RT_STATIC_FIELD(M, s_channelResult, P)
        .TORVO_RT_STATIC_FIELD(M, s_channelAudioSource, P)
        .TORVO_RT_STATIC_FIELD(M, s_channelSounds, P)
        .TORVO_RT_METHOD(M, OpenChannel, S)
        .TORVO_RT_METHOD(M, add_ChannelResult, S)
        .TORVO_RT_METHOD(M, remove_ChannelResult, S)
        .TORVO_RT_METHOD(M, RaiseChannelResult, S)
        .TORVO_RT_METHOD(M, ChannelAudioCallback, S)
        .TORVO_RT_FIELD(M, m_deviceToken, P)
        .TORVO_RT_FIELD(M, m_pushRegistered, P)
        .TORVO_RT_FIELD(M, m_refreshTimer, P)
        .TORVO_RT_METHOD(M, get_IsLoginAborted, S)
        .TORVO_RT_METHOD(M, get_CurrentPlayer, S)
        .TORVO_RT_METHOD(M, set_CurrentPlayer, S)
        .TORVO_RT_METHOD(M, get_TestDeviceId, S)
        .TORVO_RT_METHOD(M, add_IdentityLinked, S)
        .TORVO_RT_METHOD(M, remove_IdentityLinked, S)
        .TORVO_RT_METHOD(M, add_LoginFlowAborted, S)
        .TORVO_RT_METHOD(M, remove_LoginFlowAborted, S)
        .TORVO_RT_METHOD(M, add_NotificationCleared, S)
        .TORVO_RT_METHOD(M, remove_NotificationCleared, S)
        .TORVO_RT_METHOD(M, add_BackendLoggedIn, S)
        .TORVO_RT_METHOD(M, remove_BackendLoggedIn, S)
        .TORVO_RT_METHOD(M, OnDeviceTokenReceived)
        .TORVO_RT_METHOD(M, OnPushRegistered)
        .TORVO_RT_METHOD(M, OnConnectionChecked)
        .TORVO_RT_METHOD(M, OnFacebookLoginFinished)
        .TORVO_RT_METHOD(M, OnFacebookLoggedOut)
        .TORVO_RT_METHOD(M, OnBackendLoggedIn)
        .TORVO_RT_METHOD(M, OnBackendStateEvent)
        .TORVO_RT_METHOD(M, ResetToDeviceSession)
        .TORVO_RT_METHOD(M, EndWithoutNotification, S);
    PlayerIdentity::RegisterClass(image);
}

void OnlineServicesManager::ReceiveRemoteConfig(rt::String* text)
{
    // The text and the flag are in place before handlers run, since the event passes no argument.
    // The flag also keeps a later NotifyReady or NotifyFailed from reporting a failure after this
    // success.
    s_remoteConfigText = text;
    s_remoteConfigEnded = true;
    if (GameAction* handlers = s_remoteConfigReceived)
        handlers->Invoke();
}

void OnlineServicesManager::FailRemoteConfig()
{
    // Set before the handlers run, so a handler that leads back into NotifyReady or NotifyFailed
    // does not raise the failure again. This method doesn't test the flag itself; the two callers
    // above do.
    s_remoteConfigEnded = true;
    if (GameAction* handlers = s_remoteConfigFailed)
        handlers->Invoke();
}
