// The game's side of the online services, as far as the game flow and the progress facade need it:
// whether the services have finished starting, their ready and failed notifications, the notification
// raised when a session starts being created, the asset-download service (absent when the game runs
// without one), the per-account cloud key-value storage (read and write of texts; absent unless a storage
// service is installed) and the per-frame pump in which the services deliver their answers (cloud answers
// included: on the main thread, after the call that asked).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/OnlineSessionInfo.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/lib/Collections.h"

namespace hxn
{
class Analytics;
class Channel;
class Ads;
class Assets;
class AppTrack;
class Payment;
class TestDevice;
} // namespace hxn

namespace TorvoEngine
{
struct AudioSource;
struct AudioClip;
} // namespace TorvoEngine

namespace game
{
class Storage;
class Ads;
class Assets;
class Payment;
class NetworkTimeService;
}

struct CloudValueCallback : rt::TypedDelegate<void(rt::String*, rt::String*)>
{
};
struct CloudErrorCallback : rt::TypedDelegate<void()>
{
};
struct ServicesNotification : rt::TypedDelegate<void()>
{
};
// The video channel's result (hxn::Channel::LoadResult as its number).
struct ChannelResultHandler : rt::TypedDelegate<void(int32_t)>
{
};

// A pending cloud read: its key and the two callbacks, one of which the pump calls.
struct CloudRead : rt::Object
{
    rt::String* m_key;
    CloudValueCallback* m_onValue;
    CloudErrorCallback* m_onError;
};

struct PlayerIdentity;
struct CloudSyncEvent;

// The video channel's progress codes (see OnlineServicesManager::OpenChannel).
struct ChannelEventHandler : rt::TypedDelegate<void(int32_t)>
{
};

struct OnlineServicesManager : TorvoEngine::MonoBehaviour
{
    // The current online session: the texts of the maker session's player (null before a login flow
    // has a session). The backend login reads the same object, and names the player in it.
    static inline OnlineSessionInfo* s_session = nullptr;
    // The maker's analytics service of the SDK (native: owned by whoever made it, null until it exists),
    // the cloud sink of the game's analytics events.
    static inline hxn::Analytics* s_cloudAnalytics = nullptr;
    static hxn::Analytics* get_Analytics() { return s_cloudAnalytics; }
    // The cloud key-value storage service (native, owned by whoever set it up): the SDK's when a server is
    // named (made with the services), else null unless a test installs one; `CloudStorage` checks.
    static inline game::Storage* s_storage = nullptr;
    static game::Storage* get_Storage() { return s_storage; }
    static void SetStorage(game::Storage* storage) { s_storage = storage; }
    static void SetAnalytics(hxn::Analytics* analytics) { s_cloudAnalytics = analytics; }
    static OnlineSessionInfo* get_Session() { return s_session; }

    static inline GameAction* s_servicesReady = nullptr;
    static inline GameAction* s_servicesFailed = nullptr;
    static inline bool s_isStarted = false;
    // Native: owned by whoever set it up (the start-up or a test); null = no asset service.
    static inline game::Assets* s_assets = nullptr;

    // The SDK was set up (false while no manager lives), and a login flow has identified and linked the
    // player; offline (no server named) the session flag follows the end of the start-up instead. Before
    // any manager woke (tests), both read the started flag.
    static bool get_IsSecondaryFlag();
    static bool get_IsInitialized();
    static game::Assets* get_Assets() { return s_assets; }
    // The ads service (native: owned by whoever set it up; null = none). The scene's services object
    // sets up the one of this machine when none was.
    static inline game::Ads* s_ads = nullptr;
    static game::Ads* get_Ads() { return s_ads; }
    static void SetAds(game::Ads* ads) { s_ads = ads; }
    // The payment service: made by the factory whoever starts the services installed (none: no payment
    // object, as without a session); owned here, replaced by the next CreatePayment. The owner is the
    // object whose callbacks the payment holds: when it goes, DropPaymentOf takes its payment (and the
    // answers still due to it) away, unless a later CreatePayment has replaced that payment already.
    static game::Payment* get_Payment();
    static game::Payment* CreatePayment(const std::string& provider, const std::string& catalog,
                                        const void* owner = nullptr);
    static void DropPayment();
    static void DropPaymentOf(const void* owner);
    // The network-time service (native: owned by whoever set it up; null = none, so no server time): this
    // machine's clock until the services exist, then the SDK's (offline the clock stays), unless whoever
    // started the game installed one.
    static inline game::NetworkTimeService* s_networkTime = nullptr;
    static game::NetworkTimeService* get_NetworkTime() { return s_networkTime; }
    static void SetAssets(game::Assets* assets) { s_assets = assets; }
    // The video channel's front: the screens open it with OpenChannel (below) and close it through here,
    // and hear its progress as codes (0 a video plays, 1 and 2 loading steps, 3 the channel's page is
    // shown, 4 the channel ended). The channel's results give 3 (loaded) or 4 (cancelled, redirected,
    // failed, closed); a channel that cannot open (no services yet) ends with 4 on the next pump, so a
    // screen waiting on it is never left open. PumpChannel runs in the manager's and the channel screen's
    // Update.
    static inline ChannelEventHandler* s_channelEvent = nullptr;
    static inline bool s_channelEndPending = false;
    static inline bool s_channelOpen = false;
    static void add_ChannelEvent(ChannelEventHandler* handler) { rt::EventAdd(s_channelEvent, handler); }
    static void remove_ChannelEvent(ChannelEventHandler* handler) { rt::EventRemove(s_channelEvent, handler); }
    static void RaiseChannelEvent(int32_t code)
    {
        if (code == 4)
            s_channelOpen = false;
        if (s_channelEvent != nullptr)
            s_channelEvent->Invoke(code);
    }
    static void PumpChannel()
    {
        if (!s_channelEndPending)
            return;
        s_channelEndPending = false;
        RaiseChannelEvent(4);
    }
    // The channel is told to close even after it reported its end (a closed channel ignores it).
    static void CloseChannel();
    static bool get_IsChannelOpen() { return s_channelOpen; }
    static void add_ServicesReady(GameAction* handler) { rt::EventAdd(s_servicesReady, handler); }
    static void remove_ServicesReady(GameAction* handler) { rt::EventRemove(s_servicesReady, handler); }
    static void add_ServicesFailed(GameAction* handler) { rt::EventAdd(s_servicesFailed, handler); }
    static void remove_ServicesFailed(GameAction* handler) { rt::EventRemove(s_servicesFailed, handler); }
    // The remote application configuration: its text once the services hold it (null before), and the two
    // notifications of the configuration request's end. Whoever fetches it (the services' start-up) calls
    // ReceiveRemoteConfig or FailRemoteConfig.
    static inline rt::String* s_remoteConfigText = nullptr;
    static inline bool s_remoteConfigEnded = false; // the request ended (received or failed)
    static inline GameAction* s_remoteConfigReceived = nullptr;
    static inline GameAction* s_remoteConfigFailed = nullptr;
    static rt::String* get_RemoteConfigText() { return s_remoteConfigText; }
    static void add_RemoteConfigReceived(GameAction* handler) { rt::EventAdd(s_remoteConfigReceived, handler); }
    static void remove_RemoteConfigReceived(GameAction* handler) { rt::EventRemove(s_remoteConfigReceived, handler); }
    static void add_RemoteConfigFailed(GameAction* handler) { rt::EventAdd(s_remoteConfigFailed, handler); }
    static void remove_RemoteConfigFailed(GameAction* handler) { rt::EventRemove(s_remoteConfigFailed, handler); }
    static void ReceiveRemoteConfig(rt::String* text);
    static void FailRemoteConfig();
    // The services' start-up ended: marks them started and raises the ready notification.
    static void NotifyReady();
    static void NotifyFailed();
    // The services failed to start (cleared when they are ready).
    static inline bool s_isUnavailable = false;
    // True while the game has no online services: no live manager, or their start-up failed.
    static bool get_IsUnavailable();
    // Delivers the answers the services have due (every frame, on the main thread).
    static void PumpServices();

    // The cloud storage service: key -> text (null: no storage service; reads are dropped).
    static inline rt::Dictionary<rt::String*, rt::String*>* s_cloudStorage = nullptr;
    // When set, every read of the storage service fails.
    static inline bool s_cloudFails = false;
    static inline rt::List<CloudRead*>* s_pendingReads = nullptr;
    static inline ServicesNotification* s_sessionStarting = nullptr;
    // Raised when the player has signed in to the online services.
    static inline ServicesNotification* s_signedIn = nullptr;
    static void add_SignedIn(ServicesNotification* handler) { rt::EventAdd(s_signedIn, handler); }
    static void remove_SignedIn(ServicesNotification* handler) { rt::EventRemove(s_signedIn, handler); }
    static void RaiseSignedIn()
    {
        if (s_signedIn != nullptr)
            s_signedIn->Invoke();
    }

    // The two session events: raised right after the session flag (`get_IsSecondaryFlag`) becomes true,
    // and when the session's player changes to another one.
    static inline ServicesNotification* s_sessionReady = nullptr;
    static inline ServicesNotification* s_playerChanged = nullptr;
    static void add_SessionReady(ServicesNotification* h) { rt::EventAdd(s_sessionReady, h); }
    static void remove_SessionReady(ServicesNotification* h) { rt::EventRemove(s_sessionReady, h); }
    static void add_PlayerChanged(ServicesNotification* h) { rt::EventAdd(s_playerChanged, h); }
    static void remove_PlayerChanged(ServicesNotification* h) { rt::EventRemove(s_playerChanged, h); }
    static void RaiseSessionReady()
    {
        if (s_sessionReady != nullptr)
            s_sessionReady->Invoke();
    }

    static void add_SessionStarting(ServicesNotification* handler) { rt::EventAdd(s_sessionStarting, handler); }
    static void remove_SessionStarting(ServicesNotification* handler)
    {
        rt::EventRemove(s_sessionStarting, handler);
    }
    static void RaiseSessionStarting();
    static void GetCloudValue(rt::String* key, CloudValueCallback* onValue, CloudErrorCallback* onError);
    static void SetCloudValue(rt::String* key, rt::String* value, rt::Object*, rt::Object*, rt::Object*);
    // Answers the reads asked so far: the stored text, or the error when the key is absent or the
    // service fails.
    static void PumpCloudAnswers();

    // A scene's services object: when no asset service was set up and the streaming assets hold a
    // server folder, it serves that folder through the asset service on this machine (downloads into
    // the asset download folder) for as long as it lives; it sets the SDK up (Initialize) and its start
    // runs the login flow, whose end (linked or aborted) ends the services' start-up.
    void Awake();
    void SetUpLocalServices();
    void Start();
    void Update();
    void OnDestroy();
    // While the SDK's services run here (the cloud analytics service): a pause and a resume reach the
    // SDK as its background and foreground events; at quit the services' slots are cleared first (their
    // owner releases them; the analytics events then skip the cloud sink) and the SDK hears the quit.
    void OnApplicationPause(bool paused);
    // The main thread: the one that woke the services object (unset before).
    static bool IsMainThread();
    // The last remote-notification payload and the notification raised when one arrives.
    static inline rt::String* s_pendingNotification = nullptr;
    static inline ServicesNotification* s_notificationReceived = nullptr;
    static rt::String* get_PendingNotification() { return s_pendingNotification; }
    static void set_PendingNotification(rt::String* payload) { s_pendingNotification = payload; }
    static void add_NotificationReceived(ServicesNotification* h) { rt::EventAdd(s_notificationReceived, h); }
    static void remove_NotificationReceived(ServicesNotification* h) { rt::EventRemove(s_notificationReceived, h); }
    static void OnNotificationPayload(rt::String* payload);
    void OnApplicationQuit();
    static void DisposeServices();

    // The maker's SDK session and services (OnlineServicesLogin.cpp), set up in every run. The setting
    // TORVO_SERVICES_SERVER names the services' server; without it the SDK talks to the production address
    // (GetServerUrl), a reserved name no machine serves, so every request fails at once as on a device
    // without network and the login flow aborts. Awake configures the SDK, builds the session parameters
    // and the session; Start runs the login flow
    // (restore, migration or registration, the social link, the backend login, the progress profile);
    // Update pumps every SDK answer on the main thread and retries the push registration every 20 s. With a
    // named server the services also keep the progress in the cloud storage, read the mailbox and send
    // each level's score; a login given up for want of the server is tried again (s_loginRetryIn).
    static inline bool s_sdkInitialized = false; // the SDK was set up (never cleared)
    static inline bool s_servicesCreated = false;
    static inline bool s_identityReady = false;
    static inline bool s_loginAborted = false;
    static inline int32_t s_sessionOrigin = 0; // 0 no flow yet, 1 this device's own, 2 tied to the social account
    // Counts login flows: answers of an older flow are dropped (a social login or logout starts a new one).
    static inline int32_t s_flowGeneration = 0;
    static inline int32_t s_droppedAnswers = 0; // answers of older flows dropped so far
    static inline int32_t s_lastAbortCode = 0;
    // With a named server a login flow that gave up for want of the server (no connection, no answer, an
    // error answer) is tried again while the game plays: after kLoginRetrySeconds of real time, doubling
    // after each failure up to kLoginRetryMaxSeconds. 0: no retry is due.
    static inline float s_loginRetryIn = 0.0f;
    static inline float s_loginRetryDelay = 0.0f;
    static inline int32_t s_loginRetries = 0;
    static constexpr float kLoginRetrySeconds = 5.0f;
    static constexpr float kLoginRetryMaxSeconds = 60.0f;
    static inline OnlineServicesManager* s_sdkOwner = nullptr;
    static inline PlayerIdentity* s_currentPlayer = nullptr;
    static inline ServicesNotification* s_identityLinked = nullptr;
    static inline ServicesNotification* s_loginFlowAborted = nullptr;
    static inline ServicesNotification* s_notificationCleared = nullptr;
    static inline ServicesNotification* s_backendLoggedIn = nullptr;
    static inline bool s_remoteConfigFetching = false;
    // A fetch was made again after a late login.
    static inline bool s_remoteConfigRefetched = false;
    // Asks the SDK for the remote configuration (nothing while a request is on its way).
    static void FetchRemoteConfiguration();
    // The cloud storage with the progress's copy, the mailbox and the leaderboards for the current session
    // (none offline), made anew in place of any made before.
    static void CreatePlayerServices();
    static inline rt::String* s_testDeviceId = nullptr;
    static constexpr int32_t kNetworkTimeoutMs = 20000;
    static constexpr float kPushRetrySeconds = 20.0f;
    static constexpr const char* kPublisherName = "Torvo";
    static constexpr const char* kProductName = "Torvo Cakes";
    static constexpr const char* kBackendIdKey = "backendId";
    static constexpr const char* kProfilePreference = "ServicesProgressProfile";
    static constexpr const char* kLegacyDeviceSessionPreference = "ServicesDeviceSession";
    static constexpr const char* kKeychainService = "com.torvo.services";
    static constexpr const char* kKeychainAccount = "device-session";
    // Why a login flow gave up.
    static constexpr int32_t kAbortNoSession = -1, kAbortMigration = -2, kAbortRegistration = -3,
                             kAbortNoBackendId = -4, kAbortOffline = -5, kAbortSocialLogin = -6,
                             kAbortRestore = -7;
    // What a failed restore, migration or social link leads to (the SDK's error values).
    enum class Next
    {
        Register,
        Abort,
        Nothing,
        LoginAsLinkedPlayer,
        DeviceSession,
    };
    static Next AfterRestoreFailed(int32_t sessionError);
    // The progress store saved: the cloud save sends it up (with a named server).
    static void OnProgressSaved();
    // A level's result (stars and the run's time) as a score on the level's leaderboard (with a named
    // server; nothing otherwise, nor for a result without stars). Its points rank more stars first, then
    // the quicker run: stars times kScoreTimeSpan, plus what the time in hundredths leaves of the span.
    static void SubmitLevelScore(rt::String* level, int32_t stars, float seconds);
    static int64_t LevelScorePoints(int32_t stars, float seconds);
    static constexpr int64_t kScoreTimeSpan = 1000000;
    static Next AfterMigrationFailed(int32_t sessionError);
    static Next AfterLinkFailed(int32_t playerError);

    static bool get_IsLoginAborted();
    // The SDK runs against the production address (no server is named): every request fails at once, no
    // player can be linked, the login flow ends by aborting.
    static bool get_IsOffline() { return s_sdkInitialized && !ServicesConfigured(); }
    static bool get_IdentityReady() { return s_identityReady; }
    static int32_t get_SessionOrigin() { return s_sessionOrigin; }
    static PlayerIdentity* get_CurrentPlayer() { return s_currentPlayer; }
    static void set_CurrentPlayer(PlayerIdentity* player) { s_currentPlayer = player; }
    static rt::String* get_TestDeviceId();
    static bool ServicesConfigured();
    static std::string GetServerUrl();
    static std::string GetAppId();
    static std::string GetClientSecret();
    // The build's environment name is the one that selects the second application id ("sandbox").
    static constexpr const char* kAlternateEnvironment = "sandbox";
    static bool IsAlternateEnvironment();
    // The build's environment name is the live one: the game backend's title is its primary one.
    static constexpr const char* kPrimaryEnvironment = "live";
    static bool UsesPrimaryEnvironment();
    // Raised after the game backend's login outcome has been handled (a success or a failure).
    static inline ServicesNotification* s_backendLoginFinished = nullptr;
    static void add_BackendLoginFinished(ServicesNotification* h) { rt::EventAdd(s_backendLoginFinished, h); }
    static void remove_BackendLoginFinished(ServicesNotification* h)
    {
        rt::EventRemove(s_backendLoginFinished, h);
    }
    static void RaiseBackendLoginFinished()
    {
        if (s_backendLoginFinished != nullptr)
            s_backendLoginFinished->Invoke();
    }
    // False on platform variants 1 and 5; otherwise the build's eleventh option.
    static bool IsPlatformOptionEnabled();
    static void add_IdentityLinked(ServicesNotification* h) { rt::EventAdd(s_identityLinked, h); }
    static void remove_IdentityLinked(ServicesNotification* h) { rt::EventRemove(s_identityLinked, h); }
    static void add_LoginFlowAborted(ServicesNotification* h) { rt::EventAdd(s_loginFlowAborted, h); }
    static void remove_LoginFlowAborted(ServicesNotification* h) { rt::EventRemove(s_loginFlowAborted, h); }
    static void add_NotificationCleared(ServicesNotification* h) { rt::EventAdd(s_notificationCleared, h); }
    static void remove_NotificationCleared(ServicesNotification* h) { rt::EventRemove(s_notificationCleared, h); }
    static void add_BackendLoggedIn(ServicesNotification* h) { rt::EventAdd(s_backendLoggedIn, h); }
    static void remove_BackendLoggedIn(ServicesNotification* h) { rt::EventRemove(s_backendLoggedIn, h); }

    // The SDK's service objects the services make with a session (OnlineServicesLogin.cpp): null before
    // CreateServices and again after DisposeServices. The game calls its ads, assets and payment through
    // its own interfaces above; these are the SDK's own objects behind the attribution, the channel's ads
    // links and InitializePayment.
    static hxn::Ads* get_SdkAds();
    static hxn::Assets* get_SdkAssets();
    static hxn::AppTrack* get_AppTrack();
    static hxn::Payment* get_SdkPayment();
    // The video channel (null until the services are made).
    static hxn::Channel* get_Channel();
    // The test-device service (null until the services are made, and with the test-device option off).
    static hxn::TestDevice* get_TestDevice();
    // The name this device registers as a test device under: its short device code.
    static rt::String* get_TestDeviceName() { return get_TestDeviceId(); }
    // Makes the SDK's payment service over the session (catalog backend 1, bundle `catalog`, provider
    // `provider`) and starts it with the three callbacks: 6 without a session (nothing made), otherwise
    // what the payment's initialize answers. A later call replaces the service.
    static constexpr int32_t kPaymentNoSession = 6;
    static int32_t InitializePayment(const std::string& provider, const std::string& catalog,
                                     std::function<void(const std::string&)> onInitialized,
                                     std::function<void(int32_t, const std::string&)> onError,
                                     std::function<void(const std::string&)> onChange);
    // Opens the video channel; a non-empty argument is the opening's entry point. Its result raises
    // ChannelResult. A null argument raises NullReferenceException; without a channel nothing opens.
    static void OpenChannel(rt::String* argument);
    static inline ChannelResultHandler* s_channelResult = nullptr;
    static void add_ChannelResult(ChannelResultHandler* h) { rt::EventAdd(s_channelResult, h); }
    static void remove_ChannelResult(ChannelResultHandler* h) { rt::EventRemove(s_channelResult, h); }
    static void RaiseChannelResult(int32_t value)
    {
        if (s_channelResult != nullptr)
            s_channelResult->Invoke(value);
    }
    // The channel's interface sounds, played through the engine: kind 0 loads the resource
    // kChannelSoundFolder + name as an audio clip (kept under the name, replacing an earlier one), 1 plays
    // a loaded one once on the manager's audio source at volume 1, 2 forgets it; other kinds do nothing.
    static constexpr const char* kChannelSoundFolder = "ChannelSounds/";
    // The attribution provider's name given to the SDK's attribution service.
    static constexpr const char* kAttributionName = "torvo-attribution";
    static inline TorvoEngine::AudioSource* s_channelAudioSource = nullptr;
    static inline rt::Dictionary<rt::String*, TorvoEngine::AudioClip*>* s_channelSounds = nullptr;
    static void ChannelAudioCallback(int32_t kind, rt::String* name);

    void Initialize();
    void StartLoginFlow();
    void UpdateServices();
    void CreateServices();
    void PeriodicRefresh();
    void OnDeviceTokenReceived(rt::String* token) { m_deviceToken = token; }
    void OnPushRegistered() { m_pushRegistered = true; }
    // The login flow's steps.
    void OnConnectionChecked(bool connected);
    void OpenSession(rt::String* token);
    void RegisterPlayer();
    void LoginWithFacebook();
    void ResetToDeviceSession();
    void LinkFacebookAccount();
    void LinkBackendAccount();
    // The session texts of the current player (made when the player is new, else brought up to date).
    static OnlineSessionInfo* RefreshSessionInfo();
    void FinishLinking();
    // Ends the login flow with its code and, when known, why (the SDK's error and what the server answered).
    void AbortLoginFlow(int32_t code, const std::string& reason = std::string());
    void OnSessionReady(bool link);
    void OnSessionOpened();
    void OnFacebookLoginFinished(bool success);
    void OnFacebookLoggedOut();
    void OnBackendLoggedIn(rt::String* backendId, rt::String* backendValue);
    // The backend's sync events: 2 ends an upload run.
    static constexpr int32_t kUploadRunEnded = 2;
    void OnBackendStateEvent(CloudSyncEvent e);
    static rt::String* GetFacebookNetworkId();
    static void EndWithoutNotification();
    static rt::String* ReadDeviceSessionToken();
    static void StoreDeviceSessionToken(rt::String* token);

    static void RegisterClass(rt::Image* image);

    // The services this object made (native, deleted with the object): the asset service of the
    // streaming server folder and, when none was set up, this machine's clock as the network time and its
    // ad network as the ads service.
    void* m_ownedAssets;
    void* m_ownedTime;
    void* m_ownedAds;
    // The push device token the platform delivered, whether the push registration went through, and the
    // count-down to its next retry.
    rt::String* m_deviceToken;
    bool m_pushRegistered;
    float m_refreshTimer;
};
