#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/session/SessionImpl.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/Localization.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/core/Variant.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "Vortel/modules/net/InstallationId.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"
#include "platform/appkit/FileStamp.h"
#include "platform/appkit/FileWatch.h"
#include "platform/appkit/Keychain.h"
#include "platform/appkit/NetworkFacts.h"
#include "platform/appkit/UIKit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace hxn
{

namespace
{

// The installation and device ids every request's environment carries, kept between requests. They come
// from the enciphered registry and the keychain store; reading those on every request costs far more
// than signing it. A kept pair is used while nothing they are read from has changed: the registry's own
// writes and key settings (its change count), a write by another process to either file (its identity,
// modification time and size), the folders they are in, and the platform's vendor identifier. A device
// id read from a Wi-Fi address is not kept, nor a pair that comes out differently when read twice
// (a registry that cannot store the id it makes). Another process's writes are learnt of through a watch
// on the two files, set before the pair is read; the files' stamps are read again only when the watch
// reports something or cannot be set.
struct IdSources
{
    std::string registryPath;
    std::string keychainPath;
    ak::FileStamp registry;
    ak::FileStamp keychain;
    uint64_t registryChanges = 0;
    std::string platformVendor;
    bool operator==(const IdSources&) const = default;
    bool sameBesidesStamps(const IdSources& other) const
    {
        return registryChanges == other.registryChanges && platformVendor == other.platformVendor &&
               registryPath == other.registryPath && keychainPath == other.keychainPath;
    }
    std::vector<std::string> paths() const { return {registryPath, keychainPath}; }
};

std::string registryPathIn(const std::string& appDataRoot)
{
    return io::PathName(appDataRoot, util::registry::kFileName).str();
}

std::string keychainPathIn(const std::string& keychainFolder)
{
    return keychainFolder + "/items";
}

// Everything but the files' stamps, which readStamps adds.
IdSources currentIdSourcesWithoutStamps()
{
    IdSources sources;
    sources.registryChanges = util::registry::changeCount();
    sources.registryPath = registryPathIn(io::getAppDataRoot());
    sources.keychainPath = keychainPathIn(ak::KeychainFolder());
    sources.platformVendor = ak::Device::Current().Profile().identifierForVendor;
    return sources;
}

void readStamps(IdSources& sources)
{
    sources.registry = ak::FileStampOf(sources.registryPath);
    sources.keychain = ak::FileStampOf(sources.keychainPath);
}

IdSources currentIdSources()
{
    IdSources sources = currentIdSourcesWithoutStamps();
    readStamps(sources);
    return sources;
}

struct EnvironmentIds
{
    std::string installationId;
    std::string deviceId;
    bool operator==(const EnvironmentIds&) const = default;
};

EnvironmentIds readEnvironmentIds()
{
    // One registry scope for both ids: the file is read (and, when the vendor identifier is cached into
    // it, written) once instead of once per id.
    util::RegistryAccessor registryScope;
    EnvironmentIds ids;
    ids.installationId = net::getInstallationId();
    ids.deviceId = Utils::getDeviceId();
    return ids;
}

struct KeptIds
{
    std::mutex lock;
    bool valid = false;
    IdSources sources;
    std::vector<std::string> paths; // sources.paths()
    // What the two paths were made from, so that a request compares them without making the paths.
    std::string appDataRoot;
    std::string keychainFolder;
    EnvironmentIds ids;
    // Speaks for the kept pair while its generation is the one it had when the pair was read.
    ak::FileWatch watch;
    uint64_t watchGeneration = 0;
};

KeptIds& keptIds()
{
    static KeptIds* kept = new KeptIds; // requests may still be signed while statics go
    return *kept;
}

EnvironmentIds environmentIds()
{
    if (!ak::WifiInterface().empty())
        return readEnvironmentIds();
    KeptIds& kept = keptIds();
    // The usual request: nothing changed since the pair was kept. The sources are compared as what the
    // paths are made from, and the watch is asked once (one system call, no file metadata).
    const uint64_t registryChanges = util::registry::changeCount();
    const std::string appDataRoot = io::getAppDataRoot();
    const std::string keychainFolder = ak::KeychainFolder();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.valid && kept.sources.registryChanges == registryChanges &&
            kept.appDataRoot == appDataRoot && kept.keychainFolder == keychainFolder &&
            kept.sources.platformVendor == ak::Device::Current().Profile().identifierForVendor &&
            kept.watchGeneration != 0 && kept.watch.generation() == kept.watchGeneration &&
            kept.watch.quiet(kept.paths))
            return kept.ids;
    }
    IdSources sources;
    sources.registryChanges = registryChanges;
    sources.registryPath = registryPathIn(appDataRoot);
    sources.keychainPath = keychainPathIn(keychainFolder);
    sources.platformVendor = ak::Device::Current().Profile().identifierForVendor;
    const std::vector<std::string> paths = sources.paths();
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.valid && kept.sources.sameBesidesStamps(sources) && kept.watchGeneration != 0 &&
            kept.watch.generation() == kept.watchGeneration && kept.watch.quiet(paths))
            return kept.ids;
        // Set before the stamps and the ids are read: a write from here on is reported.
        generation = kept.watch.arm(paths);
        kept.watchGeneration = 0;
    }
    readStamps(sources);
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.valid && kept.sources == sources)
        {
            if (generation != 0 && kept.watch.generation() == generation)
                kept.watchGeneration = generation;
            return kept.ids;
        }
    }
    // Read twice: the first read may store what it made (a new installation id, the vendor identifier
    // copied between the stores); the pair is kept only when the second read finds the same and nothing
    // changed while it read.
    EnvironmentIds ids = readEnvironmentIds();
    sources = currentIdSources();
    const EnvironmentIds again = readEnvironmentIds();
    const IdSources after = currentIdSources();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.valid = again == ids && after == sources && after.registryPath == registryPathIn(appDataRoot) &&
                 after.keychainPath == keychainPathIn(keychainFolder);
    if (kept.valid)
    {
        kept.sources = after;
        kept.paths = after.paths();
        kept.appDataRoot = appDataRoot;
        kept.keychainFolder = keychainFolder;
        kept.ids = again;
        // The watch speaks for this pair only when no other request set it anew after it was set for
        // this one (that would have dropped what it had seen meanwhile).
        if (generation != 0 && kept.watch.generation() == generation)
            kept.watchGeneration = generation;
    }
    return again;
}

constexpr const char* kRegistryGroup = "IdentitySession";
constexpr const char* kRegistryToken = "CurrentPlayerRefreshToken";

std::string base64Url(const std::string& text)
{
    return util::BaseN<3, 4>::encode(text);
}

// The base64url alphabet as a table of character pairs, one per 12 bits: three bytes are two lookups.
struct Base64UrlPairs
{
    char pair[4096][2];
    constexpr Base64UrlPairs() : pair()
    {
        constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (int i = 0; i < 4096; ++i)
        {
            pair[i][0] = kAlphabet[i >> 6];
            pair[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr Base64UrlPairs kBase64UrlPairs;

// The same text as base64Url ("=" kept), in one pass: the signing path encodes the whole env text on
// every session request.
std::string base64UrlBlock(const std::string& text)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    std::string out(4 * ((size + 2) / 3), '=');
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= size; i += 3, o += 4)
    {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        std::memcpy(o, kBase64UrlPairs.pair[v >> 12], 2);
        std::memcpy(o + 2, kBase64UrlPairs.pair[v & 0xfff], 2);
    }
    if (size - i == 1)
        std::memcpy(o, kBase64UrlPairs.pair[uint32_t(in[i]) << 4], 2);
    else if (size - i == 2)
    {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        std::memcpy(o, kBase64UrlPairs.pair[v >> 12], 2);
        o[2] = kBase64UrlPairs.pair[v & 0xfff][0];
    }
    return out;
}

// A 32-bit signed lifetime in seconds, as the answers carry it.
int64_t readLifetime(const util::JSON& answer)
{
    const util::JSON& member = answer["accessTokenExpiresIn"];
    member.checkType(util::JSON::Type::Number);
    const int64_t value = member.getNumber().first;
    return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

std::string storedRefreshToken()
{
    util::RegistryAccessor access;
    util::JSON& root = access.registry();
    if (root.type() != util::JSON::Type::Object)
        root = util::JSON(util::JSON::Type::Object);
    util::JSON& group = root[kRegistryGroup];
    if (group.type() != util::JSON::Type::Object)
        group = util::JSON(util::JSON::Type::Object);
    util::JSON& token = group[kRegistryToken];
    if (token.type() != util::JSON::Type::String)
        token = util::JSON("");
    return token.getString();
}

void storeRefreshToken(const std::string& value)
{
    util::RegistryAccessor access;
    util::JSON& root = access.registry();
    if (root.type() != util::JSON::Type::Object)
        root = util::JSON(util::JSON::Type::Object);
    util::JSON& group = root[kRegistryGroup];
    if (group.type() != util::JSON::Type::Object)
        group = util::JSON(util::JSON::Type::Object);
    group[kRegistryToken] = util::JSON(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// SessionImpl

struct SessionImpl::Flight
{
    lang::Signal done;
    std::vector<std::pair<AccessTokenCallback, ErrorCallback>> waiters;
};

SessionImpl::SessionImpl(const IdentitySessionParameters& parameters)
    : core::AsyncServiceBase(false), m_parameters(parameters),
      m_placeholderPlayer(std::make_shared<Player>(std::make_unique<PlayerImpl>())),
      m_refreshQueue(std::make_unique<net::HttpTaskQueue>())
{
    pf::DeviceInfo device;
    util::JSON environment(util::JSON::Type::Object);
    environment["deviceType"] = device.getDeviceModel();
    environment["clientVersion"] = m_parameters.clientVersion;
    environment["os"] = "iOS";
    environment["osVersion"] = device.getOSVersion();
    environment["distChannel"] = m_parameters.distributionChannel;
    environment["locale"] = m_parameters.locale.empty() ? getLocalizationLanguage() : m_parameters.locale;
    environment["utcOffsetInSeconds"] = Utils::getUtcOffsetString();
    environment["buildId"] = m_parameters.buildId;
    if (!m_parameters.definition.empty())
        environment["definition"] = m_parameters.definition;
    environment["installationId"] = net::getInstallationId();
    m_appEnvironment = environment.toString(false);
    m_appEnvironmentEncoded = base64Url(m_appEnvironment);
    m_refreshThread = std::thread([this] { m_refreshQueue->run(); });
    m_refreshThreadId = m_refreshThread.get_id();
}

bool SessionImpl::isOwnThread() const noexcept
{
    return std::this_thread::get_id() == m_refreshThreadId || isServiceThread();
}

SessionImpl::~SessionImpl()
{
    if (ServerLogger::hasInstance())
        ServerLogger::getInstance().detach(this);
    stopThread();
    m_refreshQueue->stop();
    if (m_refreshThread.joinable())
        m_refreshThread.join();
    m_refreshQueue.reset();
    std::fill(m_refreshToken.begin(), m_refreshToken.end(), '\0');
    std::fill(m_accessToken.begin(), m_accessToken.end(), '\0');
}

std::vector<std::string> SessionImpl::getHttpHeaders()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return {"Tazel-Access-Token: " + m_accessToken, "Tazel-App-Env: " + m_appEnvironmentEncoded};
}

std::string SessionImpl::getPlayerId()
{
    std::shared_ptr<Player> player = currentPlayer();
    return player ? player->getPlayerId() : std::string();
}

std::string SessionImpl::getAccountId()
{
    return getPlayerId();
}

std::string SessionImpl::getAccessTokenString()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_accessToken;
}

const IdentitySessionParameters& SessionImpl::getParameters() const
{
    return m_parameters;
}

AccessToken SessionImpl::getAccessToken()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return AccessToken(m_accessToken, m_accessTokenExpiresAt);
}

std::string SessionImpl::getAppEnvironmentEncoded()
{
    return m_appEnvironmentEncoded;
}

std::shared_ptr<Player> SessionImpl::currentPlayer()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_currentPlayer;
}

Player* SessionImpl::getCurrentPlayer()
{
    if (m_status.load() == Session::Initialized)
        if (std::shared_ptr<Player> player = currentPlayer())
            return player.get();
    LANG_LOG("Session", lang::log::INFO,
             "You cannot get player information until you have initialised the session. You can initialise a "
             "session using: register/login/restore/attach methods.");
    return m_placeholderPlayer.get();
}

std::string SessionImpl::getRefreshToken()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_refreshToken;
}

void SessionImpl::setAccessToken(const std::string& token, int64_t lifetimeSeconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_accessToken = token;
    m_accessTokenExpiresAt = lifetimeSeconds > 0 ? lang::uptimeMillis() + lifetimeSeconds * 1000 : 0;
}

void SessionImpl::setRefreshTokenLocked(const std::string& token)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_refreshToken = token;
    storeRefreshToken(token);
}

void SessionImpl::openWithTokens(const std::string& accessToken, const std::string& refreshToken,
                                 int64_t lifetimeSeconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    setAccessToken(accessToken, lifetimeSeconds);
    m_refreshToken = refreshToken;
    m_currentPlayer = std::make_shared<Player>(std::make_unique<PlayerImpl>());
    m_status = Session::Initialized;
}

void SessionImpl::setPlayerId(const std::string& playerId)
{
    auto impl = std::make_unique<PlayerImpl>();
    impl->id = playerId;
    impl->session = weak_from_this();
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_currentPlayer = std::make_shared<Player>(std::move(impl));
}

void SessionImpl::setRefreshTimeout(int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_refreshTimeout = timeoutMs > 0 ? timeoutMs : 20000;
}

int SessionImpl::getRefreshTimeout() const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_refreshTimeout;
}

void SessionImpl::postError(const ErrorCallback& error, ErrorCode code)
{
    if (error)
        postEvent([error, code] { error(code); });
}

bool SessionImpl::setInitializationStatusToInProgress(const ErrorCallback& error)
{
    int32_t expected = Session::NotInitialized;
    if (!m_status.compare_exchange_strong(expected, Session::InProgress))
    {
        LANG_LOG("Session", lang::log::INFO,
                 "You cannot initialise again if previous initialise(register/login/restore/attach) succeeded or "
                 "is in progress.");
        postError(error, Session::ErrorAlreadyInitialized);
        return false;
    }
    return true;
}

void SessionImpl::applyDeviceLogLevel(const std::string& body)
{
    std::string level = "OFF";
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        if (answer.type() == util::JSON::Type::Object)
            if (const util::JSON* member = answer.tryGetString("deviceLogLevel"))
                level = member->getString();
    }
    catch (const std::exception&)
    {
    }
    ServerLogger::getInstance().setup(weak_from_this(), level);
}

void SessionImpl::parseSessionResponse(const std::string& text)
{
    const util::JSON answer = util::JSON::parse(text);
    const std::string accessToken = answer["accessToken"].getString();
    bool attached = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        attached = bool(m_attachedTokenCallback);
    }
    const std::string refreshToken = attached ? std::string() : answer["refreshToken"].getString();
    int64_t sessionId = 0;
    if (const util::JSON* member = answer.tryGet("sessionId"))
    {
        member->checkType(util::JSON::Type::Number);
        sessionId = std::max<int64_t>(member->getNumber().first, 0);
    }
    const util::JSON& playerObject = answer["player"];
    playerObject.checkType(util::JSON::Type::Object);
    const int64_t lifetime = readLifetime(answer);
    auto player = std::make_shared<Player>(std::make_unique<PlayerImpl>(playerObject, weak_from_this()));

    m_sessionId = sessionId;
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_currentPlayer = std::move(player);
    setAccessToken(accessToken, lifetime);
    setRefreshTokenLocked(refreshToken);
}

bool SessionImpl::applySessionResponse(const std::string& text)
{
    try
    {
        parseSessionResponse(text);
        m_status = Session::Initialized;
        return true;
    }
    catch (const std::exception& e)
    {
        LANG_LOG("Session", lang::log::WARNING, "Unreadable session response: %s", e.what());
        setLastFailure(std::string("unreadable session answer: ") + e.what());
        m_status = Session::NotInitialized;
        return false;
    }
}

std::string SessionImpl::getLastFailure() const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_lastFailure;
}

void SessionImpl::setLastFailure(const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_lastFailure = reason;
}

void SessionImpl::sendSessionRequest(const std::string& name, const std::string& networkJson,
                                     SuccessCallback success, ErrorCallback error)
{
    // One text for both: built twice, an offset or id changing in between would break the signature.
    const std::string environment = Session::buildEnvironment(m_parameters);
    util::JSON body(util::JSON::Type::Object);
    body["env"] = base64Url(environment);
    body["signature"] = Session::signEnvironment(m_parameters.clientSecret, environment);
    if (!networkJson.empty())
        body["network"] = util::JSON::parse(networkJson);
    net::AsyncHttpRequest request = net::AsyncHttpRequest::post(
        m_parameters.serverUrl + "/session/1/apps/" + m_parameters.appId + "/sessions/" + name, getRefreshTimeout());
    request.addHeader("Content-type: application/json");
    request.appendBody(body.toString(false));
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    request.onComplete(
        [weak, success, error](net::HttpResponse&& response)
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            self->applyDeviceLogLevel(response.body);
            if (self->applySessionResponse(response.body))
            {
                if (success)
                    self->postEvent([success] { success(); });
                return;
            }
            if (response.statusCode != 200)
                self->setLastFailure("HTTP status " + std::to_string(response.statusCode));
            self->postError(error, response.statusCode == 200 ? Session::ErrorUnknown
                                                              : Session::errorForStatus(response.statusCode));
        });
    request.onFail(
        [weak, error](net::HttpError&& failure)
        {
            if (std::shared_ptr<SessionImpl> self = weak.lock())
            {
                self->m_status = Session::NotInitialized;
                self->setLastFailure("no answer: " + (failure.message.empty() ? "error " + std::to_string(failure.code)
                                                                              : failure.message));
                self->postError(error, Session::ErrorUnknown);
            }
        });
    request.execute(getHttpQueue());
}

void SessionImpl::registerPlayer(SuccessCallback success, ErrorCallback error)
{
    if (!setInitializationStatusToInProgress(error))
        return;
    sendSessionRequest("register", {}, std::move(success), std::move(error));
}

void SessionImpl::login(const NetworkCredentials& credentials, SuccessCallback success, ErrorCallback error)
{
    // Throws "Invalid network" outside the enumeration.
    const std::string type = credentials.getProviderName();
    if (!setInitializationStatusToInProgress(error))
        return;
    util::JSON network(util::JSON::Type::Object);
    network["type"] = type;
    network["credentials"] = credentials.getToken();
    sendSessionRequest("login", network.toString(false), std::move(success), std::move(error));
}

void SessionImpl::restore(const std::string& refreshToken, SuccessCallback success, ErrorCallback error)
{
    if (!setInitializationStatusToInProgress(error))
        return;
    if (refreshToken.empty())
    {
        m_status = Session::NotInitialized;
        postError(error, Session::ErrorUnknown);
        return;
    }
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    refresh(
        refreshToken,
        [weak, success, error](const std::string& body)
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            if (self->applySessionResponse(body))
            {
                if (success)
                    self->postEvent([success] { success(); });
            }
            else
                self->postError(error, Session::ErrorInvalidRequest);
        },
        [weak, error](ErrorCode code)
        {
            if (std::shared_ptr<SessionImpl> self = weak.lock())
            {
                self->m_status = Session::NotInitialized;
                self->postError(error, code);
            }
        });
}

void SessionImpl::attach(Session::AttachedTokenCallback callback, ErrorCallback error)
{
    if (!setInitializationStatusToInProgress(error))
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        m_attachedTokenCallback = callback;
        m_refreshToken.clear();
    }
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    postEvent(
        [weak, callback, error]
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            if (!self->applySessionResponse(callback()) && error)
                error(Session::ErrorInvalidRequest);
        });
}

void SessionImpl::refresh(const std::string& refreshToken, std::function<void(const std::string&)> success,
                          std::function<void(ErrorCode)> error)
{
    const std::string environment = Session::buildEnvironment(m_parameters);
    util::JSON body(util::JSON::Type::Object);
    body["env"] = base64Url(environment);
    body["refreshToken"] = refreshToken;
    body["signature"] = Session::signEnvironment(m_parameters.clientSecret, environment);
    net::AsyncHttpRequest request = net::AsyncHttpRequest::post(
        m_parameters.serverUrl + "/session/1/apps/" + m_parameters.appId + "/sessions/refresh", getRefreshTimeout());
    request.addHeader("Content-type: application/json");
    request.appendBody(body.toString(false));
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    request.onComplete(
        [weak, success, error](net::HttpResponse&& response)
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            self->applyDeviceLogLevel(response.body);
            if (response.statusCode == 200)
                success(response.body);
            else
                error(Session::errorForStatus(response.statusCode));
        });
    request.onFail([error](net::HttpError&&) { error(Session::ErrorUnknown); });
    request.execute(*m_refreshQueue);
}

std::shared_ptr<SessionImpl::Flight> SessionImpl::startRenewalLocked(AccessTokenCallback success,
                                                                     ErrorCallback error)
{
    std::lock_guard<std::recursive_mutex> refreshLock(m_refreshMutex);
    if (m_flight)
    {
        m_flight->waiters.emplace_back(std::move(success), std::move(error));
        return m_flight;
    }
    auto flight = std::make_shared<Flight>();
    flight->waiters.emplace_back(std::move(success), std::move(error));
    m_flight = flight;
    setAccessToken("", 0);
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    // Ends the flight: the waiters are taken under the locks and called after.
    auto finish = [weak, flight](bool ok)
    {
        std::shared_ptr<SessionImpl> self = weak.lock();
        std::vector<std::pair<AccessTokenCallback, ErrorCallback>> waiters;
        AccessToken token;
        if (self)
        {
            std::lock_guard<std::recursive_mutex> lock(self->m_stateMutex);
            std::lock_guard<std::recursive_mutex> refreshLock(self->m_refreshMutex);
            waiters.swap(flight->waiters);
            if (self->m_flight == flight)
                self->m_flight.reset();
            if (!ok)
                self->m_accessTokenExpiresAt = 0;
            token = self->getAccessToken();
        }
        flight->done.set();
        return std::make_pair(std::move(waiters), token);
    };
    refresh(
        m_refreshToken,
        [weak, finish](const std::string& body)
        {
            bool ok = false;
            if (std::shared_ptr<SessionImpl> self = weak.lock())
            {
                try
                {
                    const util::JSON answer = util::JSON::parse(body);
                    const std::string token = answer["accessToken"].getString();
                    self->setAccessToken(token, readLifetime(answer));
                    ok = true;
                }
                catch (const std::exception& e)
                {
                    LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() error: %d (%s)",
                             int(Session::ErrorUnknown), e.what());
                }
            }
            auto [waiters, token] = finish(ok);
            for (auto& [onSuccess, onError] : waiters)
            {
                if (ok && onSuccess)
                    onSuccess(token);
                else if (!ok && onError)
                    onError(Session::ErrorUnknown);
            }
        },
        [finish](ErrorCode code)
        {
            LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() error: %d", int(code));
            auto [waiters, token] = finish(false);
            for (auto& [onSuccess, onError] : waiters)
                if (onError)
                    onError(code);
        });
    return flight;
}

void SessionImpl::updateAccessToken()
{
    std::shared_ptr<Flight> flight;
    int timeout = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        if (m_refreshToken.empty())
        {
            if (m_attachedTokenCallback)
            {
                const std::string text = m_attachedTokenCallback();
                try
                {
                    const util::JSON answer = util::JSON::parse(text);
                    setAccessToken(answer["accessToken"].getString(), readLifetime(answer));
                }
                catch (const std::exception&)
                {
                    m_accessTokenExpiresAt = 0;
                }
                return;
            }
            LANG_LOG("Session", lang::log::INFO, "updateAccessToken() error: %d (refreshToken is empty)",
                     int(Session::ErrorUnknown));
            m_accessTokenExpiresAt = 0;
            return;
        }
        if (std::this_thread::get_id() == m_refreshThreadId)
        {
            // Only refresh answers run here; a renewal waited for here could never be delivered.
            LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() called on the refresh thread");
            return;
        }
        timeout = m_refreshTimeout;
        flight = startRenewalLocked(nullptr, nullptr);
    }
    if (!flight->done.wait(uint32_t(timeout + Session::kRefreshWaitMarginMs)))
    {
        LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() timed out after %d ms",
                 timeout + Session::kRefreshWaitMarginMs);
        return;
    }
    LANG_LOG("Session", lang::log::INFO, "updateAccessToken() synchronous finished");
}

void SessionImpl::updateAccessToken(AccessTokenCallback success, ErrorCallback error)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    if (!m_refreshToken.empty())
    {
        startRenewalLocked(
            [weak, success](const AccessToken& token)
            {
                if (auto self = weak.lock(); self && success)
                    self->postEvent([success, token] { success(token); });
            },
            [weak, error](ErrorCode code)
            {
                if (auto self = weak.lock())
                    self->postError(error, code);
            });
        return;
    }
    postEvent(
        [weak, success, error]
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            Session::AttachedTokenCallback callback;
            {
                std::lock_guard<std::recursive_mutex> state(self->m_stateMutex);
                callback = self->m_attachedTokenCallback;
            }
            if (callback)
            {
                try
                {
                    const util::JSON answer = util::JSON::parse(callback());
                    self->setAccessToken(answer["accessToken"].getString(), readLifetime(answer));
                    if (success)
                        success(self->getAccessToken());
                }
                catch (const std::exception&)
                {
                    {
                        std::lock_guard<std::recursive_mutex> state(self->m_stateMutex);
                        self->m_accessTokenExpiresAt = 0;
                    }
                    if (error)
                        error(Session::ErrorInvalidRequest);
                }
                return;
            }
            LANG_LOG("Session", lang::log::INFO, "updateAccessToken() error: %d (refreshToken is empty)",
                     int(Session::ErrorUnknown));
            {
                std::lock_guard<std::recursive_mutex> state(self->m_stateMutex);
                self->m_accessTokenExpiresAt = 0;
            }
            if (error)
                error(Session::ErrorUnknown);
        });
}

void SessionImpl::findPlayers(Session::IdType type, const std::vector<std::string>& ids,
                              Session::PlayersCallback success, ErrorCallback error)
{
    if (m_status.load() == Session::NotInitialized)
    {
        postError(error, Session::ErrorUnknown);
        return;
    }
    static const char* const kTypes[] = {"ID", "FACEBOOK_ID", "GAMECENTER_ID", "DUMMY_ID"};
    if (int32_t(type) < 0 || int32_t(type) > 3)
    {
        if (error)
            error(Session::ErrorInvalidRequest);
        return;
    }
    util::JSON::array_type values;
    for (const std::string& id : ids)
        values.emplace_back(id);
    util::JSON body(util::JSON::Type::Object);
    body["type"] = kTypes[type];
    body["values"] = util::JSON(std::move(values));
    ServiceRequest request("session", "1", "apps/" + m_parameters.appId + "/players/query", false);
    request.setBody(JsonBody(body));
    std::weak_ptr<SessionImpl> weak = weak_from_this();
    sessionHttpPost(
        weak_from_this(), request,
        [weak, success, error](const net::HttpResponse&& response)
        {
            std::shared_ptr<SessionImpl> self = weak.lock();
            if (!self)
                return;
            if (response.statusCode != 200)
            {
                self->postError(error, Session::errorForStatus(response.statusCode));
                return;
            }
            if (!success)
                return;
            std::map<std::string, OtherPlayer> players;
            try
            {
                players = readPlayersAnswer(response.body);
            }
            catch (const std::exception& e)
            {
                LANG_LOG("Session", lang::log::WARNING, "findPlayers: unreadable answer: %s", e.what());
                self->postError(error, Session::ErrorUnknown);
                return;
            }
            self->postEvent([success, players = std::move(players)] { success(players); });
        },
        [weak, error](const net::HttpError&&)
        {
            if (std::shared_ptr<SessionImpl> self = weak.lock())
                self->postError(error, Session::ErrorUnknown);
        });
}

// ---------------------------------------------------------------------------------------------------------
// Session

Session::Session(const IdentitySessionParameters& parameters)
    : m_impl(core::makeSharedService<SessionImpl>(parameters))
{
}

Session::Session(IdentitySessionParameters parameters, std::string accessToken, std::string refreshToken,
                 int64_t expiresInSeconds)
    : m_impl(core::makeSharedService<SessionImpl>(parameters))
{
    m_impl->openWithTokens(accessToken, refreshToken, expiresInSeconds);
}

Session::~Session()
{
    // The logger may be bound to this face; the inner session detaches itself when it goes.
    if (ServerLogger::hasInstance())
        ServerLogger::getInstance().detach(this);
}

std::vector<std::string> Session::getHttpHeaders()
{
    return m_impl->getHttpHeaders();
}

std::string Session::getPlayerId()
{
    return m_impl->getAccountId();
}

std::string Session::getAccountId()
{
    return m_impl->getAccountId();
}

std::string Session::getAccessTokenString()
{
    return m_impl->getAccessTokenString();
}

const IdentitySessionParameters& Session::getParameters() const
{
    return m_impl->getParameters();
}

const IdentitySessionBase* Session::sessionIdentity() const
{
    return m_impl.get();
}

void Session::registerPlayer(SuccessCallback success, ErrorCallback error)
{
    m_impl->registerPlayer(std::move(success), std::move(error));
}

void Session::login(const NetworkCredentials& credentials, SuccessCallback success, ErrorCallback error)
{
    m_impl->login(credentials, std::move(success), std::move(error));
}

void Session::restore(SuccessCallback success, ErrorCallback error)
{
    m_impl->restore(storedRefreshToken(), std::move(success), std::move(error));
}

void Session::restore(const std::string& refreshToken, SuccessCallback success, ErrorCallback error)
{
    m_impl->restore(refreshToken, std::move(success), std::move(error));
}

void Session::attach(AttachedTokenCallback onAttachedTokenUpdateRequested, ErrorCallback error)
{
    if (!onAttachedTokenUpdateRequested)
        throw Exception("Cannot attach a session without a valid onAttachedTokenUpdateRequested callback!");
    m_impl->attach(std::move(onAttachedTokenUpdateRequested), std::move(error));
}

bool Session::hasStoredSession()
{
    return !storedRefreshToken().empty();
}

void Session::clearStoredSession()
{
    storeRefreshToken("");
}

Player* Session::getCurrentPlayer()
{
    return m_impl->getCurrentPlayer();
}

std::shared_ptr<Player> Session::getCurrentPlayerShared()
{
    return m_impl->currentPlayer();
}

int64_t Session::getSessionId()
{
    return m_impl->getSessionId();
}

void Session::findPlayers(IdType type, const std::vector<std::string>& ids, PlayersCallback success,
                          ErrorCallback error)
{
    m_impl->findPlayers(type, ids, std::move(success), std::move(error));
}

int32_t Session::getInitializationStatus() const
{
    return m_impl->getInitializationStatus();
}

std::string Session::getLastFailure() const
{
    return m_impl->getLastFailure();
}

AccessToken Session::getAccessToken()
{
    return m_impl->getAccessToken();
}

void Session::updateAccessToken()
{
    m_impl->updateAccessToken();
}

void Session::updateAccessToken(AccessTokenCallback success, ErrorCallback error)
{
    m_impl->updateAccessToken(std::move(success), std::move(error));
}

std::string Session::getAppEnvironmentEncoded()
{
    return m_impl->getAppEnvironmentEncoded();
}

std::string Session::getEncodedAppEnvironment()
{
    return m_impl->getAppEnvironmentEncoded();
}

std::string Session::getRefreshToken()
{
    return m_impl->getRefreshToken();
}

std::string Session::buildEnvironment(const IdentitySessionParameters& parameters)
{
    // The text of the previous request, used again while everything it is made of is the same.
    struct Inputs
    {
        std::string appId, clientVersion, distributionChannel, buildId, definition;
        std::string installationId, deviceId, deviceModel, osVersion;
        int64_t utcOffset = 0;
        bool operator==(const Inputs&) const = default;
    };
    struct KeptText
    {
        std::mutex lock;
        bool valid = false;
        Inputs inputs;
        std::string text;
    };
    static KeptText* kept = new KeptText; // requests may still be signed while statics go

    pf::DeviceInfo device;
    EnvironmentIds ids = environmentIds();
    Inputs inputs{parameters.appId,
                  parameters.clientVersion,
                  parameters.distributionChannel,
                  parameters.buildId,
                  parameters.definition,
                  std::move(ids.installationId),
                  std::move(ids.deviceId),
                  device.getDeviceModel(),
                  device.getOSVersion(),
                  Utils::getUtcOffsetSeconds()};
    {
        std::lock_guard<std::mutex> guard(kept->lock);
        if (kept->valid && kept->inputs == inputs)
            return kept->text;
    }
    util::JSON app(util::JSON::Type::Object);
    app["appId"] = inputs.appId;
    app["version"] = inputs.clientVersion;
    app["distributionChannel"] = inputs.distributionChannel;
    app["buildId"] = inputs.buildId;
    app["plimbSdkVersion"] = SDK_VERSION.text;
    app["definition"] = inputs.definition;
    app["installationId"] = inputs.installationId;
    util::JSON deviceObject(util::JSON::Type::Object);
    deviceObject["deviceType"] = inputs.deviceModel;
    deviceObject["os"] = "iOS";
    deviceObject["osVersion"] = inputs.osVersion;
    deviceObject["id"] = inputs.deviceId;
    deviceObject["utcOffset"] = util::JSON(inputs.utcOffset);
    util::JSON environment(util::JSON::Type::Object);
    environment["app"] = std::move(app);
    environment["device"] = std::move(deviceObject);
    std::string text = environment.toString(false);
    std::lock_guard<std::mutex> guard(kept->lock);
    kept->valid = true;
    kept->inputs = std::move(inputs);
    kept->text = text;
    return text;
}

std::string Session::signEnvironment(const std::string& clientSecret, const std::string& environment)
{
    // A secret of 32 characters or more is used unchanged; a shorter one is filled to 32.
    std::string key = clientSecret;
    if (key.size() < 32)
        key.append(32 - key.size(), protocol::kKeyFiller);
    std::string mac = hmacSha256(key, base64UrlBlock(environment));
    std::fill(key.begin(), key.end(), '\0');
    std::string signature = base64UrlBlock(mac);
    while (!signature.empty() && signature.back() == '=')
        signature.pop_back();
    return signature;
}

Session::ErrorCode Session::errorForStatus(int status)
{
    switch (status)
    {
    case 400: return ErrorInvalidRequest;
    case 401:
    case 403: return ErrorUnauthorized;
    case 404: return ErrorNotFound;
    case 410: return ErrorGone;
    case 460: return ErrorRejected;
    case -1: return ErrorConnection;
    default: return ErrorUnknown;
    }
}

void Session::setPlayerId(const std::string& playerId)
{
    m_impl->setPlayerId(playerId);
}

void Session::applyDeviceLogLevel(const std::string& answerBody)
{
    m_impl->applyDeviceLogLevel(answerBody);
}

void Session::setAccessToken(const std::string& token, int64_t expiresInSeconds)
{
    m_impl->setAccessToken(token, expiresInSeconds);
}

void Session::setRefreshTimeout(int timeoutMs)
{
    m_impl->setRefreshTimeout(timeoutMs);
}

int Session::getRefreshTimeout() const
{
    return m_impl->getRefreshTimeout();
}

void Session::callErrorCallback(ErrorCallback*, ErrorCode) {}
void Session::callSuccessCallback(SuccessCallback*) {}
void Session::callAccessTokenCallback(AccessTokenCallback*, const AccessToken&) {}
std::string Session::callAttachedTokenCallback(AttachedTokenCallback*)
{
    return {};
}

} // namespace hxn
