// The online services manager's SDK side: the SDK's process-wide set-up, the session, the services made
// once a login flow has a session (or gave up), the push registration's retry, and the login flow that
// gets the player a session (restored, migrated or registered), ties it to the social account, logs the
// player in to the game backend and opens the player's progress profile.
//
// Every SDK answer runs inside the manager's per-frame pump, on the main thread. Each login flow has a
// number; a social login or logout starts a new flow, and an answer that belongs to an older flow is
// dropped, so two chains never act on the same fields at once.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/appconfiguration/AppConfiguration.h"
#include "Nimbrel/source/apptrack/AppTrack.h"
#include "Nimbrel/source/assets/Assets.h"
#include "Nimbrel/source/core/NetworkTime.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/core/TestDevice.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Nimbrel/source/leaderboard/Leaderboard.h"
#include "Nimbrel/source/messaging/Mailbox.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/push/PushNotifications.h"
#include "Nimbrel/source/session/NetworkCredentials.h"
#include "Nimbrel/source/session/Player.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/storage/Storage.h"
#include "Vortel/modules/net/NetSettings.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/audio/InternetReachability.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/CloudProgressMerge.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/GameBackendSession.h"
#include "game/services/LocalNotifications.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineServicesSdk.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/services/PlayerIdentity.h"
#include "platform/ads/TorvoAds.h"
#include "platform/appkit/Keychain.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"
#include "reelwix/channel/Channel.h"

namespace TE = TorvoEngine;

namespace services_sdk
{
State& Sdk()
{
    static State* state = new State();
    return *state;
}

std::shared_ptr<hxn::Session> CreateSession()
{
    return std::make_shared<hxn::Session>(Sdk().parameters);
}

void ReleaseServices()
{
    State& sdk = Sdk();
    // The leaderboards, the mailbox and the progress's cloud copy go before the storage it writes to.
    sdk.leaderboard.reset();
    sdk.mailbox.reset();
    sdk.cloudSave.reset();
    sdk.storageFront.reset();
    sdk.storage.reset();
    sdk.playerServicesSession.reset();
    sdk.analytics.reset();
    sdk.adsFront.reset();
    sdk.ads.reset();
    sdk.assetsFront.reset();
    sdk.assets.reset();
    sdk.timeFront.reset();
    sdk.networkTime.reset();
    sdk.channel.reset();
    sdk.appTrack.reset();
    sdk.testDevice.reset();
    sdk.payment.reset();
    sdk.handle.reset();
}
} // namespace services_sdk

namespace services_manager
{
std::optional<std::thread::id>& MainThread();
}

namespace
{
using M = OnlineServicesManager;
using services_sdk::Sdk;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

void Log(const std::string& text)
{
    TE::Debug::Log(S("Services: " + text));
}

// The progress store's file as it was last saved; empty without one.
std::string ReadProgressFile()
{
    SecureKeyValueStore* store = GameProgress::s_store;
    rt::String* path = store != nullptr ? store->get_FilePath() : nullptr;
    if (path == nullptr)
        return std::string();
    std::ifstream in(rt::StringToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The progress store as its cloud copy meets it: its file, the merge of a cloud copy into it, and the
// copy the two last agreed on, kept beside the store's file (per profile, as the file is).
class StoreProgress final : public services_sdk::CloudSave::Progress
{
public:
    std::string Read() override { return ReadProgressFile(); }

    bool Merge(const std::string& cloud, const std::string& base, std::string& outcome) override
    {
        SecureKeyValueStore* store = GameProgress::s_store;
        if (store == nullptr)
        {
            outcome = "no progress store to merge into";
            return false;
        }
        SecureKeyValueStore* copy = nullptr;
        try
        {
            copy = store->ParsedCopy(Bytes(cloud));
        }
        catch (const rt::ManagedException& e)
        {
            outcome = std::string(rt::ClassGetName(e.GetClass())) + ": " + e.Message();
            return false;
        }
        SecureKeyValueStore* agreed = nullptr;
        if (!base.empty())
        {
            try
            {
                agreed = store->ParsedCopy(Bytes(base));
            }
            catch (const rt::ManagedException&)
            {
                // A damaged base only makes every difference a merge.
                agreed = nullptr;
            }
        }
        const services_sdk::ProgressMerge merge = services_sdk::MergeProgress(store, copy, agreed);
        outcome = merge.Described();
        if (merge.Changed())
            GameProgress::Save();
        return true;
    }

    std::string ReadBase() override
    {
        const std::string path = BasePath();
        if (path.empty())
            return std::string();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteBase(const std::string& file) override
    {
        const std::string path = BasePath();
        if (path.empty())
            return;
        try
        {
            rt::File::WriteAllBytesDurable(rt::StringNew(path.c_str()), Bytes(file));
        }
        catch (const rt::ManagedException& e)
        {
            Log("the cloud save's base not kept: " + e.Message());
        }
    }

private:
    static rt::Array<uint8_t>* Bytes(const std::string& bytes)
    {
        auto* data = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data->Data());
        return data;
    }

    static std::string BasePath()
    {
        SecureKeyValueStore* store = GameProgress::s_store;
        rt::String* path = store != nullptr ? store->get_FilePath() : nullptr;
        return path != nullptr ? rt::StringToUtf8(path) + ".cloud" : std::string();
    }
};

void Raise(ServicesNotification* handlers)
{
    if (handlers != nullptr)
        handlers->Invoke();
}

// The live manager that set the SDK up (null once it is gone).
OnlineServicesManager* Live()
{
    return TE::Object::RtIsNull(M::s_sdkOwner) ? nullptr : M::s_sdkOwner;
}

// An SDK answer for the current flow: it reaches the live manager only while no newer flow began.
template <class F> auto ForThisFlow(F step)
{
    const int32_t generation = M::s_flowGeneration;
    return [generation, step](auto&&... args)
    {
        if (generation != M::s_flowGeneration)
        {
            ++M::s_droppedAnswers;
            Log("an answer of an earlier login flow is dropped");
            return;
        }
        if (OnlineServicesManager* manager = Live())
            step(manager, args...);
    };
}

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The environment selector of the application ids and client secrets: the build's environment name
// picks the first pair (0) or the second (1); no name or another name takes the second.
int32_t EnvironmentPair()
{
    BuildConfig* config = BuildConfig::get_Instance();
    rt::String* name = config != nullptr ? config->get_ServicesProfile() : nullptr;
    if (name == nullptr)
        return 1;
    const std::string text = Utf8(name);
    if (text == "live" || text == "review")
        return 0;
    // "sandbox" and every other name.
    return 1;
}

bool Text3Matches()
{
    BuildConfig* config = BuildConfig::get_Instance();
    return config != nullptr && config->IsText3Matching();
}

std::string BuildText(rt::String* (BuildConfig::*get)())
{
    BuildConfig* config = BuildConfig::get_Instance();
    return config != nullptr ? Utf8((config->*get)()) : std::string();
}

std::string CurrentPlayerId()
{
    return Sdk().session != nullptr ? Sdk().session->getPlayerId() : std::string();
}
} // namespace

M::Next OnlineServicesManager::AfterRestoreFailed(int32_t sessionError)
{
    // The server does not know the session (not found, gone) or gave no answer: a new player.
    if (sessionError == hxn::Session::ErrorNotFound || sessionError == hxn::Session::ErrorGone ||
        sessionError == hxn::Session::ErrorConnection)
        return Next::Register;
    return Next::Abort;
}

M::Next OnlineServicesManager::AfterMigrationFailed(int32_t sessionError)
{
    if (sessionError == hxn::Session::ErrorInvalidRequest)
        return Next::Register;
    if (sessionError >= 1 && sessionError <= 7)
        return Next::Abort;
    return Next::Nothing;
}

M::Next OnlineServicesManager::AfterLinkFailed(int32_t playerError)
{
    return playerError == hxn::Player::ErrorConflict ? Next::LoginAsLinkedPlayer : Next::DeviceSession;
}

bool OnlineServicesManager::ServicesConfigured()
{
    return !Setting("TORVO_SERVICES_SERVER").empty();
}

std::string OnlineServicesManager::GetServerUrl()
{
    const std::string server = Setting("TORVO_SERVICES_SERVER");
    return server.empty() ? std::string(hxn::Services::kProductionUrl) : server;
}

std::string OnlineServicesManager::GetAppId()
{
    static const char* const kIds[2][2] = {{"torvo.live.demo", "torvo.live"}, {"app1.demo", "app1"}};
    return kIds[EnvironmentPair()][Text3Matches() ? 0 : 1];
}

std::string OnlineServicesManager::GetClientSecret()
{
    // The secrets are settings of the deployment, never texts of the build.
    static const char* const kSettings[2][2] = {
        {"TORVO_SERVICES_SECRET_LIVE_DEMO", "TORVO_SERVICES_SECRET_LIVE"},
        {"TORVO_SERVICES_SECRET_DEMO", "TORVO_SERVICES_SECRET"}};
    return Setting(kSettings[EnvironmentPair()][Text3Matches() ? 0 : 1]);
}

bool OnlineServicesManager::IsAlternateEnvironment()
{
    BuildConfig* config = BuildConfig::get_Instance();
    rt::String* name = config != nullptr ? config->get_ServicesProfile() : nullptr;
    return name != nullptr && Utf8(name) == kAlternateEnvironment;
}

bool OnlineServicesManager::UsesPrimaryEnvironment()
{
    BuildConfig* config = BuildConfig::get_Instance();
    rt::String* name = config != nullptr ? config->get_ServicesProfile() : nullptr;
    return name != nullptr && Utf8(name) == kPrimaryEnvironment;
}

bool OnlineServicesManager::IsPlatformOptionEnabled()
{
    const int32_t variant = DeviceInfo::get_ActivePlatform();
    if (variant == 5 || variant == 1)
        return false;
    BuildConfig* config = BuildConfig::get_Instance();
    return config != nullptr && config->get_Option11();
}

bool OnlineServicesManager::get_IsInitialized()
{
    if (!s_sdkInitialized)
        return s_isStarted;
    // Offline the services count as initialised once their start-up has ended (see get_IsSecondaryFlag):
    // what asks (the banner, the menus' online parts) then waits for the same moment as the flag's users.
    return Live() != nullptr && (!get_IsOffline() || s_isStarted);
}

bool OnlineServicesManager::get_IsSecondaryFlag()
{
    if (!s_sdkInitialized)
        return s_isStarted;
    if (Live() == nullptr)
        return false;
    // Without a named server no player is ever linked: the flag follows the end of the start-up (the
    // flow aborted, the services made), so what waits for it (the ads' placements, the payment, the
    // configuration loaders) goes on offline.
    return get_IsOffline() ? s_isStarted : s_identityReady;
}

bool OnlineServicesManager::get_IsLoginAborted()
{
    return Live() == nullptr || s_loginAborted;
}

rt::String* OnlineServicesManager::get_TestDeviceId()
{
    return s_testDeviceId != nullptr ? s_testDeviceId : rt::StringEmpty();
}

void OnlineServicesManager::Initialize()
{
    if (s_sdkInitialized || Live() != nullptr)
    {
        // A second manager (a later scene's) leaves the first one's state alone.
        TE::Object::Destroy(this);
        return;
    }
    services_manager::MainThread() = std::this_thread::get_id();
    s_sdkOwner = this;
    TE::Object::DontDestroyOnLoad(this);
    hxn::Services::initialize(kPublisherName, kProductName);
    hxn::Services::disableStdoutLogging();
    PlatformServices::add_DeviceTokenReceived(
        rt::NewDelegate<TextHandler, &OnlineServicesManager::OnDeviceTokenReceived>(this));
    PlatformServices::add_RemoteNotificationReceived(
        rt::NewDelegate<TextHandler, &OnlineServicesManager::OnNotificationPayload>());
    hxn::Services::setNetworkTimeout(kNetworkTimeoutMs);
    hxn::IdentitySessionParameters& parameters = Sdk().parameters;
    parameters = hxn::IdentitySessionParameters();
    parameters.appId = GetAppId();
    parameters.clientSecret = GetClientSecret();
    parameters.clientVersion = BuildText(&BuildConfig::get_AppVersion);
    parameters.buildId = BuildText(&BuildConfig::get_BuildLabel);
    parameters.serverUrl = GetServerUrl();
    parameters.distributionChannel = BuildText(&BuildConfig::get_Text3);
    Sdk().session = services_sdk::CreateSession();
    Sdk().handle = Sdk().session;
    s_sdkInitialized = true;
    m_refreshTimer = kPushRetrySeconds;
    FacebookIntegration::add_LoginFinished(
        rt::NewDelegate<SocialLoginHandler, &OnlineServicesManager::OnFacebookLoginFinished>(this));
    FacebookIntegration::add_LoggedOut(
        rt::NewDelegate<SocialEventHandler, &OnlineServicesManager::OnFacebookLoggedOut>(this));
    Log("set up for " + parameters.serverUrl + " as " + parameters.appId);
}

void OnlineServicesManager::UpdateServices()
{
    hxn::Services::update();
    if (Sdk().cloudSave != nullptr)
        Sdk().cloudSave->Update(GameTime::get_RealDeltaTime());
    // The server was out of reach when the last flow ran: the game plays on offline, and a new flow runs
    // when the retry is due, so the player is logged in once the server answers again.
    if (s_loginRetryIn > 0.0f)
    {
        s_loginRetryIn -= GameTime::get_RealDeltaTime();
        if (s_loginRetryIn <= 0.0f)
        {
            s_loginRetryIn = 0.0f;
            ++s_loginRetries;
            Log("trying the login again (" + std::to_string(s_loginRetries) + ")");
            StartLoginFlow();
        }
    }
    if (m_pushRegistered)
        return;
    m_refreshTimer -= GameTime::get_RealDeltaTime();
    if (m_refreshTimer <= 0.0f)
    {
        PeriodicRefresh();
        m_refreshTimer = kPushRetrySeconds;
    }
}

void OnlineServicesManager::CreateServices()
{
    if (s_servicesCreated)
        return;
    const std::shared_ptr<hxn::IdentitySessionBase> session = Sdk().session;
    // The attribution provider's name, then its app token and publisher id (build settings).
    hxn::AppTrack::Params track;
    track.name = kAttributionName;
    track.appToken = Setting("TORVO_ATTRIBUTION_TOKEN");
    track.publisherId = Setting("TORVO_ATTRIBUTION_PUBLISHER");
    Sdk().appTrack = std::make_unique<hxn::AppTrack>(session, track, false);
    // The analytics events' cloud sink, unless the start-up gave them one already.
    Sdk().analytics = std::make_unique<hxn::Analytics>(session);
    if (s_cloudAnalytics == nullptr)
        s_cloudAnalytics = Sdk().analytics.get();
    Sdk().ads = std::make_unique<hxn::Ads>(session);
    // With a named server the game's placements go to the SDK's ads service (in place of this machine's
    // ad network), unless whoever started the game installed an ads service of its own. Without one the
    // SDK's ads service has nowhere to get an ad from: the placements stay on this machine's ad network.
    // The ad network in its test mode (a developer's run) keeps the placements: it fills every one, where
    // the server's ads service may have no ad to give.
    Sdk().adsFront = std::make_unique<services_sdk::AdsFront>(*Sdk().ads);
    const bool testAds = ::ads::torvoads::TorvoAds::TestAdsSeconds() > 0.0 && m_ownedAds != nullptr;
    if (s_ads == nullptr || (s_ads == m_ownedAds && !get_IsOffline() && !testAds))
        s_ads = Sdk().adsFront.get();
    Sdk().assets = std::make_unique<hxn::Assets>(session, hxn::Assets::SEGMENT_BACKEND_NIGHTJAR);
    Sdk().networkTime = std::make_unique<hxn::NetworkTime>(session);
    // With a named server the game asks it for its time through the SDK from now on (in place of this
    // machine's clock), unless whoever started the game installed a time service of its own; offline the
    // SDK's network time has no answer but its failure, and the timed offers, rewards and live events run
    // on this machine's clock as before. The downloads go to the SDK's asset service unless an asset
    // service already serves them (one installed, or the asset server folder the bundle ships).
    Sdk().timeFront = std::make_unique<services_sdk::NetworkTimeFront>(*Sdk().networkTime);
    if (s_networkTime == nullptr || (s_networkTime == m_ownedTime && !get_IsOffline()))
        s_networkTime = Sdk().timeFront.get();
    Sdk().assetsFront = std::make_unique<services_sdk::AssetsFront>(*Sdk().assets);
    // Without a named server the SDK's asset service holds its requests for a session that never opens:
    // the game's downloads stay with what serves them on this machine (or with none).
    if (s_assets == nullptr && !get_IsOffline())
        s_assets = Sdk().assetsFront.get();
    // With a named server the progress store's saves go up to the SDK's cloud storage (CloudSave.h), and
    // the storage facade reaches the same service; offline there is none, and the facade does nothing.
    CreatePlayerServices();
    if (Sdk().cloudSave != nullptr)
        rt::EventAdd(GameProgress::s_autoSaved,
                     rt::NewDelegate<ProgressNotification, &OnlineServicesManager::OnProgressSaved>());
    Sdk().appConfiguration = std::make_unique<hxn::AppConfiguration>(session);
    BuildConfig* config = BuildConfig::get_Instance();
    if (config != nullptr && config->get_Option04())
    {
        Sdk().testDevice = std::make_unique<hxn::TestDevice>(session);
        s_testDeviceId = S(hxn::TestDevice::getDeviceCode());
    }
    PeriodicRefresh();
    // The video channel, its ads links through the ads service and its sounds through the engine.
    Sdk().channel = std::make_unique<hxn::Channel>(session, GetAppId());
    Sdk().channel->setAds(*Sdk().ads);
    s_channelAudioSource = get_gameObject()->AddComponent<TE::AudioSource>();
    Sdk().channel->setAudioCallback(
        [](const hxn::Channel::AudioAction& action, const std::string&, const std::string& identifier)
        { ChannelAudioCallback(action, S(identifier)); });
    s_channelSounds = rt::NewObject<rt::Dictionary<rt::String*, TE::AudioClip*>>();
    s_servicesCreated = true;
    // Offline the request cannot be answered: the start-up's end ends it at once (the loaders go on with
    // their own copies in the same frame), and the SDK's failure, when it comes, is dropped.
    FetchRemoteConfiguration();
    Log("services created");
}

void OnlineServicesManager::CreatePlayerServices()
{
    const std::shared_ptr<hxn::IdentitySessionBase> session = Sdk().session;
    services_sdk::State& sdk = Sdk();
    sdk.leaderboard.reset();
    sdk.mailbox.reset();
    sdk.cloudSave.reset();
    sdk.storageFront.reset();
    sdk.storage.reset();
    sdk.playerServicesSession = session;
    s_storage = nullptr;
    if (get_IsOffline() || session == nullptr)
        return;
    sdk.storage = std::make_unique<hxn::Storage>(session);
    sdk.storageFront = std::make_unique<services_sdk::StorageFront>(*sdk.storage);
    s_storage = sdk.storageFront.get();
    sdk.cloudSave = std::make_unique<services_sdk::CloudSave>(*s_storage, std::make_unique<StoreProgress>(), Log);
    sdk.leaderboard = std::make_unique<hxn::Leaderboard>(session);
    sdk.mailbox = std::make_unique<hxn::Mailbox>(session);
    sdk.mailbox->setHandler(
        [](hxn::Mailbox::StateType state)
        {
            // An empty mailbox is no news.
            if (state != hxn::Mailbox::Synchronized || Sdk().mailbox == nullptr || Sdk().mailbox->getMessages().empty())
                return;
            const auto& messages = Sdk().mailbox->getMessages();
            Log("mailbox read: " + std::to_string(messages.size()) + " messages, the last from " +
                messages.back().getSender() + ": \"" + messages.back().getContent() + "\"");
        });
}

void OnlineServicesManager::FetchRemoteConfiguration()
{
    if (Sdk().appConfiguration == nullptr || s_remoteConfigFetching)
        return;
    s_remoteConfigFetching = !get_IsOffline();
    Sdk().appConfiguration->fetch(
        [](const std::string& configuration)
        {
            s_remoteConfigFetching = false;
            Log("remote configuration received: " + std::to_string(configuration.size()) + " bytes");
            ReceiveRemoteConfig(S(configuration));
        },
        [](hxn::AppConfiguration::ErrorCode, const std::string& message)
        {
            s_remoteConfigFetching = false;
            if (s_remoteConfigEnded)
            {
                // A later fetch (after a late login) that fails leaves the game with what it has.
                if (s_remoteConfigRefetched)
                    Log("remote configuration failed again: " + message);
                return;
            }
            Log("remote configuration failed: " + message);
            FailRemoteConfig();
        });
}

hxn::Ads* OnlineServicesManager::get_SdkAds()
{
    return Sdk().ads.get();
}

hxn::Assets* OnlineServicesManager::get_SdkAssets()
{
    return Sdk().assets.get();
}

hxn::AppTrack* OnlineServicesManager::get_AppTrack()
{
    return Sdk().appTrack.get();
}

hxn::Payment* OnlineServicesManager::get_SdkPayment()
{
    return Sdk().payment.get();
}

hxn::Channel* OnlineServicesManager::get_Channel()
{
    return Sdk().channel.get();
}

hxn::TestDevice* OnlineServicesManager::get_TestDevice()
{
    return Sdk().testDevice.get();
}

int32_t OnlineServicesManager::InitializePayment(const std::string& provider, const std::string& catalog,
                                                 std::function<void(const std::string&)> onInitialized,
                                                 std::function<void(int32_t, const std::string&)> onError,
                                                 std::function<void(const std::string&)> onChange)
{
    if (Sdk().session == nullptr)
        return kPaymentNoSession;
    Sdk().payment.reset();
    Sdk().payment = std::make_unique<hxn::Payment>(Sdk().session, hxn::Payment::CATALOG, catalog, provider);
    hxn::Payment::ErrorCallback error;
    if (onError)
        error = [onError](hxn::Payment::ErrorCode code, const std::string& message) { onError(code, message); };
    hxn::Payment::InfoCallback change;
    if (onChange)
        change = [onChange](const hxn::Payment::Info& info) { onChange(info.getProductId()); };
    return Sdk().payment->initialize(std::move(onInitialized), std::move(error), std::move(change));
}

void OnlineServicesManager::OpenChannel(rt::String* argument)
{
    if (argument == nullptr)
        rt::RaiseNullReferenceException();
    s_channelOpen = true;
    hxn::Channel* channel = get_Channel();
    if (channel == nullptr)
    {
        Log("no video channel to open");
        s_channelEndPending = true;
        return;
    }
    hxn::Channel::Params params;
    if (rt::StringLength(argument) > 0)
        params.entryPoint = Utf8(argument);
    channel->open(params,
                  [](const hxn::Channel::LoadResult& result)
                  {
                      RaiseChannelResult(result);
                      // The page shown tells the screens at once; an end reaches them at the next pump,
                      // never inside the opening that caused it.
                      if (result == hxn::Channel::LOADED)
                          RaiseChannelEvent(3);
                      else
                          s_channelEndPending = true;
                  });
}

void OnlineServicesManager::CloseChannel()
{
    s_channelOpen = false;
    s_channelEndPending = false;
    if (hxn::Channel* channel = get_Channel())
        channel->close();
}

void OnlineServicesManager::ChannelAudioCallback(int32_t kind, rt::String* name)
{
    if (s_channelSounds == nullptr || name == nullptr)
        return;
    TE::AudioClip* clip = nullptr;
    switch (kind)
    {
    case hxn::Channel::LOAD:
    {
        rt::String* path = S(std::string(kChannelSoundFolder) + Utf8(name));
        TE::Object* loaded = TE::Resources::Load(path, rt::ClassGetTypeObject(rt::ClassOf<TE::AudioClip>()));
        if (!TE::Object::op_Implicit(loaded))
            return;
        s_channelSounds->set_Item(name, rt::Cast<TE::AudioClip>(loaded));
        return;
    }
    case hxn::Channel::PLAY:
        if (s_channelSounds->TryGetValue(name, &clip) && !TE::Object::RtIsNull(s_channelAudioSource))
            s_channelAudioSource->PlayOneShot(clip, 1.0f);
        return;
    case hxn::Channel::UNLOAD:
        s_channelSounds->Remove(name);
        return;
    default:
        return;
    }
}

void OnlineServicesManager::PeriodicRefresh()
{
    std::string token = Utf8(PlatformServices::GetDeviceToken());
    if (token.empty())
        token = Utf8(m_deviceToken);
    if (Sdk().push == nullptr && !token.empty() && Sdk().session != nullptr)
        Sdk().push = std::make_unique<hxn::PushNotifications>(Sdk().session, token);
    if (Sdk().push == nullptr || m_pushRegistered)
        return;
    Sdk().push->registerDevice(
        []()
        {
            if (OnlineServicesManager* manager = Live())
            {
                manager->OnPushRegistered();
                Log("push registered");
            }
        },
        // A failure is silent: the next retry tries again.
        [](int, const std::string&) {});
}

void OnlineServicesManager::StartLoginFlow()
{
    ++s_flowGeneration;
    // A server under a reserved name (the production address, when none is named) answers no device:
    // the flow is offline at once, as the connectivity checker would find, without asking the SDK.
    if (net::isReservedHostName(net::urlHost(Sdk().parameters.serverUrl)))
        return OnConnectionChecked(false);
    InternetReachability::CheckConnection(
        rt::NewDelegate<ConnectivityCallback, &OnlineServicesManager::OnConnectionChecked>(this));
}

namespace
{
// "<step> failed: <the SDK's error>[, <what the server answered>]".
std::string SessionFailure(const char* step, hxn::Session::ErrorCode error)
{
    static const char* const kNames[] = {"invalid request", "not found", "gone",     "unauthorized",
                                         "no connection",   "already initialised", "rejected", "unknown"};
    const int32_t index = int32_t(error);
    std::string reason = std::string(step) + " failed: " +
                         (index >= 0 && index < int32_t(std::size(kNames)) ? kNames[index] : "error " + std::to_string(index));
    if (Sdk().session != nullptr)
        if (const std::string answer = Sdk().session->getLastFailure(); !answer.empty())
            reason += ", " + answer;
    return reason;
}
} // namespace

void OnlineServicesManager::OnConnectionChecked(bool connected)
{
    if (!connected)
        return AbortLoginFlow(kAbortOffline);
    OpenSession(rt::StringEmpty());
}

void OnlineServicesManager::OpenSession(rt::String* token)
{
    s_identityReady = false;
    if (Sdk().session == nullptr)
        return AbortLoginFlow(kAbortNoSession);
    auto opened = ForThisFlow([](OnlineServicesManager* m) { m->OnSessionOpened(); });
    auto failed = ForThisFlow(
        [](OnlineServicesManager* m, hxn::Session::ErrorCode error)
        {
            Log("restore failed: " + std::to_string(int32_t(error)));
            if (AfterRestoreFailed(error) == Next::Register)
                m->RegisterPlayer();
            else
                m->AbortLoginFlow(kAbortRestore, SessionFailure("the restore", error));
        });
    if (rt::StringLength(token) > 0)
    {
        s_sessionOrigin = 1;
        Log("restoring the device session");
        Sdk().session->restore(Utf8(token), opened, failed);
        return;
    }
    if (hxn::Session::hasStoredSession())
    {
        Log("restoring the stored session");
        Sdk().session->restore(opened, failed);
        return;
    }
    if (hxn::IdentityToSessionMigration::hasMigratableIdentity())
    {
        Log("migrating the older identity");
        Sdk().migration = std::make_unique<hxn::IdentityToSessionMigration>(Sdk().parameters);
        Sdk().migration->restoreMigratableIdentity(
            ForThisFlow(
                [](OnlineServicesManager* m, std::shared_ptr<hxn::Session> session)
                {
                    if (session != nullptr)
                        Sdk().session = std::move(session);
                    m->CreateServices();
                    m->OnSessionReady(true);
                }),
            ForThisFlow(
                [](OnlineServicesManager* m, hxn::Session::ErrorCode error)
                {
                    const Next next = AfterMigrationFailed(error);
                    if (next == Next::Register)
                        m->RegisterPlayer();
                    else if (next == Next::Abort)
                        m->AbortLoginFlow(kAbortMigration);
                }));
        return;
    }
    s_sessionOrigin = 1;
    RegisterPlayer();
}

void OnlineServicesManager::RegisterPlayer()
{
    Log("registering a new player");
    Sdk().session->registerPlayer(ForThisFlow([](OnlineServicesManager* m) { m->OnSessionOpened(); }),
                                  ForThisFlow([](OnlineServicesManager* m, hxn::Session::ErrorCode error)
                                              { m->AbortLoginFlow(kAbortRegistration, SessionFailure("the registration", error)); }));
}

void OnlineServicesManager::LoginWithFacebook()
{
    RaiseSessionStarting();
    Sdk().session = services_sdk::CreateSession();
    const std::optional<social::AccessToken> token = FacebookIntegration::get_AccessToken();
    if (!token.has_value())
        return;
    Log("logging in as the social account's player");
    Sdk().session->login(hxn::NetworkCredentials::createFacebook(token->tokenString),
                         ForThisFlow([](OnlineServicesManager* m) { m->OnSessionOpened(); }),
                         ForThisFlow([](OnlineServicesManager* m, hxn::Session::ErrorCode error)
                                     { m->AbortLoginFlow(kAbortSocialLogin, SessionFailure("the social login", error)); }));
}

void OnlineServicesManager::ResetToDeviceSession()
{
    RaiseSessionStarting();
    Sdk().session = services_sdk::CreateSession();
    s_sessionOrigin = 1;
    rt::String* token = ReadDeviceSessionToken();
    Log(rt::StringLength(token) == 0 ? "back to a new device player" : "back to the device's own player");
    if (rt::StringLength(token) == 0)
        RegisterPlayer();
    else
        OpenSession(token);
}

void OnlineServicesManager::OnSessionOpened()
{
    Log("session open for player " + CurrentPlayerId());
    s_loginRetryIn = 0.0f;
    s_loginRetryDelay = 0.0f;
    s_loginAborted = false;
    // The services made for an earlier session (a login as the social account's player replaces it) would
    // keep acting for the player before: the cloud copy, the mailbox and the scores follow the new one,
    // and what this device's progress holds goes up to it.
    if (s_servicesCreated && Sdk().playerServicesSession != nullptr &&
        Sdk().playerServicesSession != std::shared_ptr<hxn::IdentitySessionBase>(Sdk().session))
    {
        Log("the player's services follow the new session");
        CreatePlayerServices();
        if (Sdk().cloudSave != nullptr)
            Sdk().cloudSave->ProgressSaved();
    }
    CreateServices();
    OnSessionReady(true);
}

void OnlineServicesManager::OnFacebookLoginFinished(bool success)
{
    if (!success)
        return;
    ++s_flowGeneration;
    s_sessionOrigin = 2;
    CreateServices();
    OnSessionReady(true);
}

void OnlineServicesManager::OnFacebookLoggedOut()
{
    ++s_flowGeneration;
    ResetToDeviceSession();
}

void OnlineServicesManager::OnSessionReady(bool link)
{
    hxn::Session* session = Sdk().session.get();
    const std::string playerId = CurrentPlayerId();
    if (s_currentPlayer == nullptr || Utf8(s_currentPlayer->get_PlayerId()) != playerId)
    {
        const bool another = s_currentPlayer != nullptr;
        hxn::Player* player = session != nullptr ? session->getCurrentPlayer() : nullptr;
        s_currentPlayer = rt::New<PlayerIdentity>();
        s_currentPlayer->Ctor(S(playerId), S(player != nullptr ? player->getCustomerId() : ""));
        if (another)
            Raise(s_playerChanged);
    }
    // The menus' account line and the backend login read the session's player.
    RefreshSessionInfo();
    if (s_sessionOrigin == 1 && session != nullptr && rt::StringLength(ReadDeviceSessionToken()) == 0)
    {
        const std::string refresh = session->getRefreshToken();
        if (!refresh.empty())
            StoreDeviceSessionToken(S(refresh));
    }
    if (!link)
        return EndWithoutNotification();
    if (Sdk().cloudSave != nullptr)
        Sdk().cloudSave->SessionOpened();
    if (Sdk().mailbox != nullptr)
        Sdk().mailbox->synchronize();
    // The configuration asked for while no session was open (the server away at the start) is asked for
    // again now that one is: the loaders that start from here on read it, and whatever listens hears it.
    if (s_servicesCreated && rt::StringLength(s_remoteConfigText) == 0 && !s_remoteConfigFetching &&
        !get_IsOffline())
    {
        s_remoteConfigRefetched = true;
        Log("asking for the remote configuration again");
        FetchRemoteConfiguration();
    }
    if (FacebookIntegration::get_IsLoggedIn())
        return LinkFacebookAccount();
    if (GameBackendSession* backend = GameBackendSession::get_Instance())
        backend->ResetLogin();
    if (rt::StringLength(GetFacebookNetworkId()) == 0)
        LinkBackendAccount();
    else
        ResetToDeviceSession();
}

void OnlineServicesManager::LinkFacebookAccount()
{
    const std::string linked = Utf8(GetFacebookNetworkId());
    const std::optional<social::AccessToken> token = FacebookIntegration::get_AccessToken();
    if (!linked.empty())
    {
        if (!token.has_value())
            return;
        if (token->userId != linked)
            return ResetToDeviceSession();
        s_currentPlayer->SetFacebook(S(token->tokenString), S(token->userId));
        s_sessionOrigin = 2;
        return LinkBackendAccount();
    }
    if (!token.has_value())
        return;
    hxn::Player* player = Sdk().session->getCurrentPlayer();
    Log("linking the social account");
    const std::string text = token->tokenString;
    const std::string userId = token->userId;
    player->addNetwork(hxn::NetworkCredentials::createFacebook(text),
                       ForThisFlow(
                           [text, userId](OnlineServicesManager* m)
                           {
                               Log("social account linked");
                               s_currentPlayer->SetFacebook(S(text), S(userId));
                               s_sessionOrigin = 2;
                               StoreDeviceSessionToken(rt::StringEmpty());
                               m->LinkBackendAccount();
                           }),
                       ForThisFlow(
                           [](OnlineServicesManager* m, hxn::Player::ErrorCode error)
                           {
                               if (AfterLinkFailed(error) == Next::LoginAsLinkedPlayer)
                               {
                                   Log("the social account belongs to another player");
                                   if (GameBackendSession* backend = GameBackendSession::get_Instance())
                                       backend->ResetLogin();
                                   s_sessionOrigin = 2;
                                   m->LoginWithFacebook();
                               }
                               else
                               {
                                   Log("social link failed: " + std::to_string(int32_t(error)));
                                   m->ResetToDeviceSession();
                               }
                           }));
}

void OnlineServicesManager::LinkBackendAccount()
{
    GameBackendSession* backend = GameBackendSession::get_Instance();
    if (backend == nullptr)
    {
        // No game backend in this build: the player is linked as far as it goes.
        return FinishLinking();
    }
    auto* handler = rt::NewDelegate<BackendLoginFinished, &OnlineServicesManager::OnBackendLoggedIn>(this);
    backend->remove_LoginFinished(handler);
    backend->add_LoginFinished(handler);
    // A new identity replaces an earlier backend login.
    if (backend->get_IsLoggedIn())
        backend->ResetLogin();
    backend->Login(RefreshSessionInfo());
}

OnlineSessionInfo* OnlineServicesManager::RefreshSessionInfo()
{
    // A new player gets a new session object; the same player keeps its object (and the display name
    // the backend gave it) with the ids and token brought up to date.
    rt::String* playerId = s_currentPlayer->get_PlayerId();
    if (s_session == nullptr || !rt::StringEquals(s_session->get_PlayerId(), playerId))
        s_session = rt::New<OnlineSessionInfo>();
    s_session->m_accountId = playerId;
    s_session->m_shortId = S(Utf8(playerId).substr(0, 8));
    s_session->m_playerId = playerId;
    s_session->m_backendId = s_currentPlayer->get_BackendId();
    s_session->m_facebookToken = s_currentPlayer->get_FacebookToken();
    return s_session;
}

void OnlineServicesManager::OnBackendLoggedIn(rt::String* backendId, rt::String* backendValue)
{
    if (GameBackendSession* backend = GameBackendSession::get_Instance())
        backend->remove_LoginFinished(
            rt::NewDelegate<BackendLoginFinished, &OnlineServicesManager::OnBackendLoggedIn>(this));
    if (rt::StringLength(backendId) == 0)
        return AbortLoginFlow(kAbortNoBackendId);
    Raise(s_backendLoggedIn);
    hxn::Player* player = Sdk().session->getCurrentPlayer();
    hxn::PlayerData data = player->getData();
    const std::string id = Utf8(backendId);
    const auto stored = data.getPublicData().find(kBackendIdKey);
    s_currentPlayer->set_BackendId(backendId);
    // The second text the backend's login reports (the linked social account's name, or the player id).
    s_currentPlayer->set_BackendValue(backendValue);
    if (stored != data.getPublicData().end() && stored->second == id)
        return FinishLinking();
    data.setPublicValue(kBackendIdKey, id);
    Log("saving the backend id " + id);
    player->setData(data, ForThisFlow([](OnlineServicesManager* m) { m->FinishLinking(); }),
                    ForThisFlow([](OnlineServicesManager* m, hxn::Player::ErrorCode) { m->FinishLinking(); }));
}

void OnlineServicesManager::FinishLinking()
{
    // The progress store switches players only between the backend's uploads: an upload under way
    // belongs to the store being left, so the switch waits for the end of its run.
    GameBackendSession* backend = GameBackendSession::get_Instance();
    EventManager::RemoveListener<CloudSyncEvent>(
        EventManager::Handler<CloudSyncEvent, &OnlineServicesManager::OnBackendStateEvent>(this));
    if (backend != nullptr && backend->get_UploadInFlight())
    {
        Log("waiting for the backend's upload before switching players");
        EventManager::AddListener<CloudSyncEvent>(
            EventManager::Handler<CloudSyncEvent, &OnlineServicesManager::OnBackendStateEvent>(this));
        return;
    }
    rt::String* profile = s_currentPlayer != nullptr && s_currentPlayer->HasFacebookUserId()
                              ? s_currentPlayer->get_FacebookUserId()
                              : rt::StringEmpty();
    GameProgress::SetProfile(profile);
    TE::PlayerPrefs::SetString(S(kProfilePreference), profile);
    const bool wasReady = s_identityReady;
    s_identityReady = true;
    Log("identity linked: player " + Utf8(s_currentPlayer->get_PlayerId()) + ", origin " +
        std::to_string(s_sessionOrigin) + ", profile \"" + Utf8(profile) + "\"");
    Raise(s_identityLinked);
    if (!wasReady)
        RaiseSessionReady();
    RaiseSignedIn();
    if (!s_isStarted)
        NotifyReady();
}

void OnlineServicesManager::OnBackendStateEvent(CloudSyncEvent e)
{
    if (e.code != kUploadRunEnded)
        return;
    FinishLinking();
}

int64_t OnlineServicesManager::LevelScorePoints(int32_t stars, float seconds)
{
    const int64_t hundredths = std::clamp<int64_t>(std::llround(double(seconds) * 100.0), 0, kScoreTimeSpan - 1);
    return int64_t(std::clamp(stars, 0, 3)) * kScoreTimeSpan + (kScoreTimeSpan - 1 - hundredths);
}

void OnlineServicesManager::SubmitLevelScore(rt::String* level, int32_t stars, float seconds)
{
    const std::string name = Utf8(level);
    if (Sdk().leaderboard == nullptr || name.empty() || stars <= 0 || !std::isfinite(seconds))
        return;
    hxn::Leaderboard::Score score(name);
    const int64_t points = LevelScorePoints(stars, seconds);
    score.setPoints(points);
    score.setProperty("stars", std::to_string(stars));
    score.setProperty("hundredths", std::to_string(std::llround(double(seconds) * 100.0)));
    // The SDK keeps a score the server did not take and sends it again with the next one.
    Sdk().leaderboard->submitScore(
        score, [name, points] { Log("score submitted: " + name + ", " + std::to_string(points) + " points"); },
        [name](hxn::Leaderboard::ErrorCode code)
        { Log("score of " + name + " not taken yet (error " + std::to_string(int32_t(code)) + ")"); });
}

void OnlineServicesManager::OnProgressSaved()
{
    if (Sdk().cloudSave != nullptr)
        Sdk().cloudSave->ProgressSaved();
}

void OnlineServicesManager::AbortLoginFlow(int32_t code, const std::string& reason)
{
    Log("login flow aborted: " + std::to_string(code) + (reason.empty() ? std::string() : " (" + reason + ")"));
    s_lastAbortCode = code;
    // Without the server's answer (or with its error) the next try may fare better; a flow of the social
    // account, or one without a session object, would end the same way again.
    if (ServicesConfigured() &&
        (code == kAbortOffline || code == kAbortRegistration || code == kAbortRestore || code == kAbortMigration))
    {
        s_loginRetryDelay = s_loginRetryDelay <= 0.0f ? kLoginRetrySeconds
                                                       : std::min(s_loginRetryDelay * 2.0f, kLoginRetryMaxSeconds);
        s_loginRetryIn = s_loginRetryDelay;
    }
    CreateServices();
    OnSessionReady(false);
    if (code == kAbortOffline)
        GameProgress::SetProfile(TE::PlayerPrefs::GetString(S(kProfilePreference), rt::StringEmpty()));
    Raise(s_loginFlowAborted);
    s_loginAborted = true;
    // The start-up has ended: the services exist (with the session there is), so the game goes on with
    // them, as after a linked login.
    if (!s_isStarted)
        NotifyReady();
}

rt::String* OnlineServicesManager::GetFacebookNetworkId()
{
    if (Sdk().session == nullptr)
        return rt::StringEmpty();
    hxn::Player* player = Sdk().session->getCurrentPlayer();
    if (player == nullptr)
        return rt::StringEmpty();
    return S(player->getNetworkId(hxn::NetworkProvider::FACEBOOK));
}

void OnlineServicesManager::EndWithoutNotification()
{
    s_pendingNotification = rt::StringEmpty();
    Raise(s_notificationCleared);
}

rt::String* OnlineServicesManager::ReadDeviceSessionToken()
{
    ak::KeychainItem item;
    if (ak::KeychainCopyMatching(kKeychainService, kKeychainAccount, &item) == ak::kKeychainSuccess)
        return S(item.data);
    // Installations from before the secure store kept it in the player preferences.
    return TE::PlayerPrefs::GetString(S(kLegacyDeviceSessionPreference), rt::StringEmpty());
}

void OnlineServicesManager::StoreDeviceSessionToken(rt::String* token)
{
    const std::string text = Utf8(token);
    if (text.empty())
    {
        ak::KeychainDelete(kKeychainService, kKeychainAccount);
        TE::PlayerPrefs::SetString(S(kLegacyDeviceSessionPreference), rt::StringEmpty());
        return;
    }
    ak::KeychainItem item;
    item.service = kKeychainService;
    item.account = kKeychainAccount;
    item.data = text;
    if (ak::KeychainAdd(item) == ak::kKeychainDuplicateItem)
        ak::KeychainUpdate(kKeychainService, kKeychainAccount, text, ak::kKeychainAccessibleWhenUnlocked);
}

void PlayerIdentity::RegisterClass(rt::Image* image)
{
    using P = PlayerIdentity;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PlayerIdentity", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_playerId, F)
        .TORVO_RT_FIELD(P, m_customerId, F)
        .TORVO_RT_FIELD(P, m_backendId, F)
        .TORVO_RT_FIELD(P, m_backendValue, F)
        .TORVO_RT_FIELD(P, m_facebookToken, F)
        .TORVO_RT_FIELD(P, m_facebookUserId, F)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, get_PlayerId)
        .TORVO_RT_METHOD(P, get_CustomerId)
        .TORVO_RT_METHOD(P, get_BackendId)
        .TORVO_RT_METHOD(P, set_BackendId)
        .TORVO_RT_METHOD(P, get_FacebookToken)
        .TORVO_RT_METHOD(P, get_FacebookUserId)
        .TORVO_RT_METHOD(P, SetFacebook)
        .TORVO_RT_METHOD(P, HasBackendId)
        .TORVO_RT_METHOD(P, HasFacebookUserId);
}
