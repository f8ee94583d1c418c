/*
 * Turns a player's identity account into a session: it gets an identity access and refresh token,
 * from a stored refresh token or through a login, and exchanges the pair at the server's migrate
 * address. The public class forwards to a shared implementation, where each step starts an HTTP
 * request and hands tokens or a failure to the next through callbacks. Continuations that need the
 * implementation hold it weakly, so a chain can end silently once the object is gone. The Facebook
 * graph address is shared by all instances and guarded by a mutex.
 */
#include "Nimbrel/source/identitymigration/IdentityToSessionMigration.h"
#include "Nimbrel/source/identitymigration/IdentityToSessionMigrationImpl.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/core/Variant.h"
#include "Nimbrel/source/session/SessionImpl.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/net/InstallationId.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Registry.h"

#include <exception>
#include <mutex>
#include <utility>

namespace hxn
{

namespace
{

constexpr const char* kTag = "IdentityToSessionMigration";
constexpr const char* kSource = "identitymigration/IdentityToSessionMigration";
constexpr const char* kStoredTokenKey = "TazelIdentityRefreshToken";
// The base library's version number as the identity service is told it.
constexpr const char* kVortelVersionNumber = "67082";
constexpr size_t kLoggedBodyLimit = 256;

// A macro, so that __LINE__ is the line of the call; the function name it passes is the fixed text
// "operator()".
#define MIGRATION_LOG(...) ::lang::log::print(kTag, kSource, "operator()", __LINE__, ::lang::log::INFO, __VA_ARGS__)

// Like the endpoint below, a local static that is built on first use, so it is ready even for a
// call made while other globals are still being initialised.
std::mutex& graphMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the shared string, so the caller must hold graphMutex() for as long as it
// uses it.
std::string& graphEndpoint()
{
    static std::string url = "https://graph.facebook.com";
    return url;
}

// The "id" / "accountUUID" member of the registry, made from the installation identifier when missing.
std::string accountInstallationId()
{
    util::RegistryAccessor access;
    util::JSON& root = access.registry();
    // Each level with a missing or wrong type is replaced by a fresh one instead of throwing. A
    // root that is not an object loses whatever it held.
    if (root.type() != util::JSON::Type::Object)
        root = util::JSON(util::JSON::Type::Object);
    util::JSON& group = root["id"];
    if (group.type() != util::JSON::Type::Object)
        group = util::JSON(util::JSON::Type::Object);
    util::JSON& member = group["accountUUID"];
    // The identifier is written once and then reused: later calls return the stored string as long
    // as it stays a string.
    if (member.type() != util::JSON::Type::String)
        member = util::JSON(net::getInstallationId());
    return member.getString();
}

// A string member of a JSON credentials token; throws the JSON reader's errors.
std::string tokenMember(const std::string& token, const char* name)
{
    const util::JSON object = util::JSON::parse(token);
    return object[name].getString();
}

// Used for the login answers, which accept the whole 2xx range. The other requests here want
// exactly 200, so a 201 completes a login but would fail a migration.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// IdentityToSessionMigration

IdentityToSessionMigration::IdentityToSessionMigration(const IdentitySessionParameters& parameters)
    : m_impl(core::makeSharedService<IdentityToSessionMigrationImpl>(parameters))
{
}

IdentityToSessionMigration::~IdentityToSessionMigration() = default;

// Looks in the registry only and asks no server: true means that a token is stored, not that the
// service still accepts it.
bool IdentityToSessionMigration::hasMigratableIdentity()
{
    return !CloudRegistryValues::getValue(kStoredTokenKey).empty();
}

void IdentityToSessionMigration::restoreMigratableIdentity(SuccessCallback success, ErrorCallback error)
{
    m_impl->restoreMigratableIdentity(std::move(success), std::move(error));
}

void IdentityToSessionMigration::restoreMigratableIdentity(const std::vector<std::string>& publicAccountIds,
                                                           SuccessWithAccountsCallback success,
                                                           ErrorCallback error)
{
    m_impl->restoreMigratableIdentity(publicAccountIds, std::move(success), std::move(error));
}

void IdentityToSessionMigration::loginMigratableIdentity(const NetworkCredentials& credentials,
                                                         SuccessCallback success, ErrorCallback error)
{
    m_impl->loginMigratableIdentity(credentials, std::move(success), std::move(error));
}

void IdentityToSessionMigration::loginMigratableIdentity(const NetworkCredentials& credentials,
                                                         const std::vector<std::string>& publicAccountIds,
                                                         SuccessWithAccountsCallback success,
                                                         ErrorCallback error)
{
    m_impl->loginMigratableIdentity(credentials, publicAccountIds, std::move(success), std::move(error));
}

void IdentityToSessionMigration::isExistingIdentityUser(const NetworkCredentials& credentials,
                                                        ResultCallback result, ErrorCallback error)
{
    m_impl->isExistingIdentityUser(credentials, std::move(result), std::move(error));
}

// Applies to the whole process: every instance uses the new address from its next Facebook query
// on.
void IdentityToSessionMigration::setGraphEndpoint(const std::string& url)
{
    std::lock_guard<std::mutex> lock(graphMutex());
    graphEndpoint() = url;
}

std::string IdentityToSessionMigration::getGraphEndpoint()
{
    // The return value is copied while the lock is held, so the caller can use it without the
    // mutex.
    std::lock_guard<std::mutex> lock(graphMutex());
    return graphEndpoint();
}

void IdentityToSessionMigration::callErrorCallback(ErrorCallback*, Session::ErrorCode) {}
void IdentityToSessionMigration::callResultCallback(ResultCallback*, bool) {}
void IdentityToSessionMigration::callSuccessCallback(SuccessCallback*, std::shared_ptr<Session>) {}
void IdentityToSessionMigration::callSuccessWithAccountsCallback(SuccessWithAccountsCallback*,
                                                                 std::shared_ptr<Session>, const AccountMap&)
{
}

MigratedSessionWrapper::~MigratedSessionWrapper() = default;

// Lets the migration fill a session from an answer it already holds, without the session sending a
// login of its own.
bool MigratedSessionWrapper::applySessionResponse(const std::string& text)
{
    return getImpl()->applySessionResponse(text);
}

// ---------------------------------------------------------------------------------------------------------
// IdentityToSessionMigrationImpl

IdentityToSessionMigrationImpl::IdentityToSessionMigrationImpl(const IdentitySessionParameters& parameters)
    : core::AsyncServiceBase(false), m_parameters(parameters)
{
}

// The thread is stopped here, while the members still exist; left to the base destructor, a
// running task could touch m_parameters after its destruction.
IdentityToSessionMigrationImpl::~IdentityToSessionMigrationImpl()
{
    stopThread();
}

// An empty callback drops the error without a trace. Otherwise the event takes its own copy of the
// callback, so it does not depend on the caller's reference.
void IdentityToSessionMigrationImpl::postError(const ErrorCallback& error, Session::ErrorCode code) const
{
    if (error)
        postEvent([error, code] { error(code); });
}

namespace
{
// The account forms' success callback for a caller that takes the session alone.
IdentityToSessionMigrationImpl::SuccessWithAccountsCallback droppingAccounts(
    IdentityToSessionMigrationImpl::SuccessCallback success)
{
    // An empty callback has to stay empty. Wrapped in the lambda it would look callable, pass the
    // later test for a missing success callback and throw when called.
    if (!success)
        return {};
    return [success](std::shared_ptr<Session> session, const IdentityToSessionMigrationImpl::AccountMap&)
    { success(std::move(session)); };
}
} // namespace

void IdentityToSessionMigrationImpl::restoreMigratableIdentity(SuccessCallback success, ErrorCallback error)
{
    // The empty id list makes migrate leave the ids out of its request, and droppingAccounts fits
    // the simpler callback to the common path.
    restoreWith({}, droppingAccounts(std::move(success)), std::move(error),
                "Unable to restore Identity! Error message: %s");
}

void IdentityToSessionMigrationImpl::restoreMigratableIdentity(const std::vector<std::string>& publicAccountIds,
                                                               SuccessWithAccountsCallback success,
                                                               ErrorCallback error)
{
    restoreWith(publicAccountIds, std::move(success), std::move(error),
                "Unable to restore Identity! Error meassage: %s");
}

// Trades the stored refresh token for a fresh pair and passes that to migrate. failureFormat is
// used as a printf format with one string argument, so it needs exactly one %s; it is captured as
// a bare pointer and must still exist when the answer arrives, as a literal does.
void IdentityToSessionMigrationImpl::restoreWith(const std::vector<std::string>& publicAccountIds,
                                                 SuccessWithAccountsCallback success, ErrorCallback error,
                                                 const char* failureFormat)
{
    // A stored token of another type reads as empty, so it ends here as a failure instead of throwing.
    const std::string stored = CloudRegistryValues::getValue(kStoredTokenKey);
    // This check must come before the request: createIdentitySessionRequest sends an empty token
    // as null, which is how the login steps ask for a session without an earlier one, so nothing
    // would be restored.
    if (stored.empty())
    {
        postError(error, Session::ErrorUnknown);
        return;
    }
    // A strong pointer in the callbacks would keep the implementation alive until the answer. With
    // the weak one it can be destroyed meanwhile, and then neither success nor error is called.
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    identityRegisterOrRestore(
        stored,
        [weak, publicAccountIds, success, error](const std::string& access, const std::string& refresh)
        {
            // The order changes here: the callback delivers access before refresh, while migrate
            // takes refresh first. Both are strings, so the compiler does not notice a swap.
            if (auto self = weak.lock())
                self->migrate(refresh, access, publicAccountIds, success, error);
        },
        [weak, error, failureFormat](Session::ErrorCode code, const std::string& message)
        {
            // Logged before the lock, so the failure is recorded even when the object is already
            // gone.
            MIGRATION_LOG(failureFormat, message.c_str());
            if (auto self = weak.lock())
                self->postError(error, code);
        });
}

void IdentityToSessionMigrationImpl::loginMigratableIdentity(const NetworkCredentials& credentials,
                                                             SuccessCallback success, ErrorCallback error)
{
    loginWith(credentials, {}, droppingAccounts(std::move(success)), std::move(error),
              "Unable to login Identity! Error message: %s. Trying to login to session.");
}

void IdentityToSessionMigrationImpl::loginMigratableIdentity(const NetworkCredentials& credentials,
                                                             const std::vector<std::string>& publicAccountIds,
                                                             SuccessWithAccountsCallback success,
                                                             ErrorCallback error)
{
    loginWith(credentials, publicAccountIds, std::move(success), std::move(error),
              "Unable to login Identity! Error meassage: %s. Trying to login to session.");
}

// Logs in to the identity account and migrates the tokens it gets. Only a failed identity login
// can fall back to a plain session login; once tokens have arrived, a failed migration reports its
// own error and no fallback is tried.
void IdentityToSessionMigrationImpl::loginWith(const NetworkCredentials& credentials,
                                               const std::vector<std::string>& publicAccountIds,
                                               SuccessWithAccountsCallback success, ErrorCallback error,
                                               const char* fallbackFormat)
{
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    identityLoginWithCredentials(
        credentials,
        [weak, publicAccountIds, success, error](const std::string& access, const std::string& refresh)
        {
            if (auto self = weak.lock())
                self->migrate(refresh, access, publicAccountIds, success, error);
        },
        [weak, credentials, publicAccountIds, success, error, fallbackFormat](Session::ErrorCode code,
                                                                             const std::string& message)
        {
            auto self = weak.lock();
            if (!self)
                return;
            // With account ids there is no fallback: a plain session login cannot answer them.
            if (!publicAccountIds.empty())
            {
                // The identity login's own code is lost on this path: an ErrorNotFound from the
                // existence check, for instance, reaches the caller as ErrorUnknown.
                self->postError(error, Session::ErrorUnknown);
                return;
            }
            MIGRATION_LOG(fallbackFormat, message.c_str());
            self->fallbackSessionLoginWithCredentials(
                credentials,
                [success](std::shared_ptr<Session> session)
                {
                    // A plain login migrates nothing, so the account map is empty. The callback is
                    // tested here because the wrapping lambda itself is never empty.
                    if (success)
                        success(std::move(session), AccountMap());
                },
                // The game learns the identity login's code, not the session login's.
                [error, code](Session::ErrorCode sessionCode)
                {
                    MIGRATION_LOG("Unable to login Session! Error code: %d.", int(sessionCode));
                    if (error)
                        error(code);
                });
        });
}

void IdentityToSessionMigrationImpl::isExistingIdentityUser(const NetworkCredentials& credentials,
                                                            ResultCallback result, ErrorCallback error)
{
    const NetworkProvider provider = credentials.getProvider();
    // Only these two providers have external attributes that the service can look up. Testing them
    // first gives the others an answer without starting the chain.
    if (provider != NetworkProvider::FACEBOOK && provider != NetworkProvider::GAMECENTER)
    {
        // Posted as an event like this method's other answers, so the caller gets its error the
        // same way whichever check fails.
        postEvent(
            [error]
            {
                MIGRATION_LOG("Unsupported network type!");
                if (error)
                    error(Session::ErrorUnknown);
            });
        return;
    }
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    checkIdentityUserExists(
        credentials,
        [weak, result](bool exists, const Attributes&)
        {
            // The attributes gathered for the check matter only to a login and are dropped here;
            // the caller learns just the yes or no.
            if (auto self = weak.lock(); self && result)
                self->postEvent([result, exists] { result(exists); });
        },
        [weak, error](Session::ErrorCode code, const std::string&)
        {
            if (auto self = weak.lock())
                self->postError(error, code);
        });
}

// Ends in one call to tokens or failure unless the object goes away first. Failures found without
// a request, such as a malformed token, are reported before this method returns, so callers must
// have their state ready when they call it.
void IdentityToSessionMigrationImpl::identityLoginWithCredentials(const NetworkCredentials& credentials,
                                                                  TokensCallback tokens, FailureCallback failure)
{
    switch (credentials.getProvider())
    {
    case NetworkProvider::FACEBOOK:
    case NetworkProvider::GAMECENTER:
    {
        std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
        const std::string provider = credentials.getProviderName();
        // The existence check comes before the login, so an unknown account ends as ErrorNotFound
        // before any identity session is requested. The attributes it collected are handed on to
        // the login, which saves a second Facebook query.
        checkIdentityUserExists(
            credentials,
            [weak, provider, tokens, failure](bool exists, const Attributes& attributes)
            {
                auto self = weak.lock();
                if (!self)
                    return;
                if (exists)
                    self->identityLoginWithExternalNetwork(provider, attributes, tokens, failure);
                else
                    failure(Session::ErrorNotFound, "No such identity account for given credentials.");
            },
            failure);
        return;
    }
    case NetworkProvider::TAZEL_ACCOUNT:
    {
        std::string email;
        std::string password;
        try
        {
            // For this provider the credentials token is itself a JSON object that holds both
            // values. Only the parsing is inside the try; the login starts after it.
            email = tokenMember(credentials.getToken(), "email");
            password = tokenMember(credentials.getToken(), "password");
        }
        catch (const std::exception&)
        {
            // A malformed token ends the chain as a failure rather than escaping the public call.
            failure(Session::ErrorUnknown, "Malformed account credentials.");
            return;
        }
        identityLoginWithTazelId(email, password, std::move(tokens), std::move(failure));
        return;
    }
    // This is not the end for a login without account ids: the failure callback from loginWith
    // then tries the plain session login with the same credentials.
    default:
        failure(Session::ErrorUnknown, "Unsupported network type!");
        return;
    }
}

// Takes two requests. The empty refresh token first opens an identity session, whose access token
// authorises the login; that session's refresh token is ignored, because the login's answer brings
// its own pair.
void IdentityToSessionMigrationImpl::identityLoginWithTazelId(const std::string& email, const std::string& password,
                                                              TokensCallback tokens, FailureCallback failure)
{
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    identityRegisterOrRestore(
        "",
        [weak, email, password, tokens, failure](const std::string& access, const std::string&)
        {
            if (auto self = weak.lock())
                self->performTazelIdLogin(access, email, password, tokens, failure);
        },
        failure);
}

// Same two steps as the login by email, with the provider's name and attributes in place of the
// address and password.
void IdentityToSessionMigrationImpl::identityLoginWithExternalNetwork(const std::string& provider,
                                                                      const Attributes& attributes,
                                                                      TokensCallback tokens,
                                                                      FailureCallback failure)
{
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    identityRegisterOrRestore(
        "",
        [weak, provider, attributes, tokens, failure](const std::string& access, const std::string&)
        {
            if (auto self = weak.lock())
                self->performLoginWithExternalNetwork(access, provider, attributes, tokens, failure);
        },
        failure);
}

Request IdentityToSessionMigrationImpl::createIdentitySessionRequest(const std::string& refreshToken) const
{
    // Signature and salt come from one call and must travel together; a signature sent with the
    // salt of another call would not match it.
    const auto [signature, salt] = createClientSignature(m_parameters.clientSecret, m_parameters.appId);
    pf::DeviceInfo device;
    util::JSON access(util::JSON::Type::Object);
    access["clientId"] = m_parameters.appId;
    access["clientSalt"] = salt;
    access["clientSignature"] = signature;
    access["clientVersion"] = m_parameters.clientVersion;
    access["deviceType"] = device.getDeviceModel();
    access["distributionChannel"] = m_parameters.distributionChannel;
    access["vortelVersion"] = kVortelVersionNumber;
    // Not a plain read: on the first call this may create the identifier in the registry.
    access["installationId"] = accountInstallationId();
    access["locale"] = m_parameters.locale;
    access["os"] = "iOS";
    access["osVersion"] = device.getOSVersion();
    access["persistentGuid"] = Utils::getDeviceId();
    access["sdkVersion"] = std::to_string(SDK_VERSION_NUMBER);
    access["utcOffset"] = Utils::getUtcOffsetString();
    util::JSON refresh(util::JSON::Type::Object);
    // The one difference between registering and restoring: an empty token is sent as JSON null,
    // any other as the string itself.
    refresh["token"] = refreshToken.empty() ? util::JSON() : util::JSON(refreshToken);
    util::JSON body(util::JSON::Type::Object);
    body["access"] = std::move(access);
    body["refresh"] = std::move(refresh);
    Request request(m_parameters.serverUrl + "/session/1/apps/" + m_parameters.appId + "/sessions");
    request.setBody(JsonBody(body));
    return request;
}

// Gives both a log text and a public code. 400 and 401 differ only in the text; 403 alone becomes
// ErrorGone, which lets a caller tell a deleted player from a bad request. Any other status, 500
// for example, has no text and ErrorUnknown.
std::pair<std::string, Session::ErrorCode> IdentityToSessionMigrationImpl::identityErrorFromStatus(int status)
{
    switch (status)
    {
    case 400:
        return {"Client credentials are not valid", Session::ErrorInvalidRequest};
    case 401:
        return {"Received an HTTP_UNAUTHORIZED (401) from the server.", Session::ErrorInvalidRequest};
    case 403:
        return {"Received HTTP_FORBIDDEN (403) - probably player has been deleted.", Session::ErrorGone};
    default:
        return {"", Session::ErrorUnknown};
    }
}

// Gets an identity token pair from the sessions address, for a new session when the refresh token
// is empty and for the existing one otherwise. It leaves the instance untouched and hands both
// tokens to the callback, so the caller decides what to keep.
void IdentityToSessionMigrationImpl::identityRegisterOrRestore(const std::string& refreshToken,
                                                               TokensCallback tokens, FailureCallback failure)
{
    httpPost(
        createIdentitySessionRequest(refreshToken),
        [tokens, failure](const net::HttpResponse&& response)
        {
            if (response.statusCode != 200)
            {
                const auto [message, code] = identityErrorFromStatus(response.statusCode);
                failure(code, message);
                return;
            }
            std::string access;
            std::string refresh;
            try
            {
                const IdentityAuth auth(util::JSON::parse(response.body));
                access = auth.getAccessToken();
                refresh = auth.getRefreshToken();
            }
            catch (const util::JSON::JSONException&)
            {
                failure(Session::ErrorUnknown, "Identity restore - failed to parse response JSON payload.");
                return;
            }
            // Called after the try block on purpose: this runs the next step of the chain, and an
            // error thrown there must not be reported as an unreadable answer, nor lead to failure
            // after tokens.
            tokens(access, refresh);
        },
        [failure](const net::HttpError&&) { failure(Session::ErrorUnknown, ""); }, true);
}

void IdentityToSessionMigrationImpl::performTazelIdLogin(const std::string& accessToken, const std::string& email,
                                                         const std::string& password, TokensCallback tokens,
                                                         FailureCallback failure)
{
    Request request(m_parameters.serverUrl + "/identity/3.0/xoid/login");
    // The token of the session opened just before; without it the login request would not be tied
    // to that session.
    request.addHeader("X-Access-Token: " + accessToken);
    // This address gets form fields, whereas the external login below sends JSON.
    request.setBody(FormDataBody({{"email", email}, {"password", password}}));
    sendLogin(request, "Failed to parse tazel ID login response JSON payload.", "Player with such email not found.",
              std::move(tokens), std::move(failure));
}

void IdentityToSessionMigrationImpl::performLoginWithExternalNetwork(const std::string& accessToken,
                                                                     const std::string& provider,
                                                                     const Attributes& attributes,
                                                                     TokensCallback tokens, FailureCallback failure)
{
    util::JSON body(util::JSON::Type::Object);
    body["provider"] = provider;
    // What prepareExternalAttributes built: the user id alone for Game Center, the user id and
    // access token for Facebook.
    body["externalAttributes"] = util::JSON(attributes);
    Request request(m_parameters.serverUrl + "/identity/2.0/external/auth");
    request.addHeader("X-Access-Token: " + accessToken);
    request.setBody(JsonBody(body));
    sendLogin(request, "Identity login with external network - failed to parse response JSON payload.",
              "Player with not found.", std::move(tokens), std::move(failure));
}

// The shared end of both logins, which differ only in their texts. Both texts are captured as bare
// pointers and read when the answer comes, so they must be literals or live as long. A 404 becomes
// ErrorNotFound, and every other status outside 2xx ErrorUnknown.
void IdentityToSessionMigrationImpl::sendLogin(const Request& request, const char* parseMessage,
                                               const char* notFoundMessage, TokensCallback tokens,
                                               FailureCallback failure)
{
    httpPost(
        request,
        [tokens, failure, parseMessage, notFoundMessage](const net::HttpResponse&& response)
        {
            if (isSuccess(response.statusCode))
            {
                // Declared outside the try so that the tokens can be passed on after it, and the
                // catch sees parse errors only.
                IdentityAuth auth;
                try
                {
                    auth = parseAccessResponse(response.body);
                }
                catch (const std::exception&)
                {
                    failure(Session::ErrorUnknown, parseMessage);
                    return;
                }
                tokens(auth.getAccessToken(), auth.getRefreshToken());
            }
            else if (response.statusCode == 404)
                failure(Session::ErrorNotFound, notFoundMessage);
            else
                failure(Session::ErrorUnknown, "");
        },
        [failure](const net::HttpError&&) { failure(Session::ErrorUnknown, "Failed to reach server"); }, true);
}

// Builds the attributes by which the identity service knows an external account. Game Center and
// the refusals answer before the method returns; Facebook needs a query first, so its answer comes
// later. Callers must cope with both.
void IdentityToSessionMigrationImpl::prepareExternalAttributes(const NetworkCredentials& credentials,
                                                               AttributesCallback attributes,
                                                               FailureCallback failure)
{
    const NetworkProvider provider = credentials.getProvider();
    if (provider == NetworkProvider::GAMECENTER)
    {
        Attributes result;
        try
        {
            // The name changes on the way: the token's "playerId" is the service's "userId".
            result["userId"] = tokenMember(credentials.getToken(), "playerId");
        }
        catch (const std::exception&)
        {
            // A malformed Game Center token ends the chain as a failure rather than escaping the call.
            failure(Session::ErrorUnknown, "Malformed Game Center credentials.");
            return;
        }
        attributes(result);
        return;
    }
    if (provider != NetworkProvider::FACEBOOK)
    {
        failure(Session::ErrorUnknown, "Unsupported network!");
        return;
    }
    const std::string token = credentials.getToken();
    // Covers building and starting the request; the answer's own parsing errors are caught inside
    // its callback.
    try
    {
        // The token is escaped because a character such as & or + would otherwise change the
        // query. The endpoint is read anew for each query.
        Request request(IdentityToSessionMigration::getGraphEndpoint() + "/v2.7/me?access_token=" +
                        Utils::urlEncode(token));
        httpGet(
            request,
            [token, attributes, failure](const net::HttpResponse&& response)
            {
                if (response.statusCode != 200)
                {
                    failure(Session::ErrorUnknown, "Failed to query Facebook player ID.");
                    return;
                }
                std::string userId;
                try
                {
                    const util::JSON answer = util::JSON::parse(response.body);
                    // An answer that is valid JSON but not an object is treated as one without an
                    // id, so the member lookup is made on objects only.
                    const util::JSON* id =
                        answer.type() == util::JSON::Type::Object ? answer.tryGetString("id") : nullptr;
                    if (!id)
                    {
                        failure(Session::ErrorUnknown, "Missing ID in Facebook response.");
                        return;
                    }
                    userId = id->getString();
                }
                catch (const std::exception&)
                {
                    // A body that is not JSON fails like the graph's other refusals.
                    failure(Session::ErrorUnknown, "Failed to query Facebook player ID.");
                    return;
                }
                Attributes result;
                result["accessToken"] = token;
                result["userId"] = userId;
                attributes(result);
            },
            [failure](const net::HttpError&&) { failure(Session::ErrorUnknown, "Failed to query Facebook player ID."); },
            true);
    }
    catch (const std::exception&)
    {
        failure(Session::ErrorUnknown, "Failed to query Facebook player ID.");
    }
}

// Asks whether an identity account belongs to the credentials. A 404 is a valid answer, false, and
// not a failure; any status but 200 and 404 is a failure, so an outage is not mistaken for an
// unknown player.
void IdentityToSessionMigrationImpl::checkIdentityUserExists(const NetworkCredentials& credentials,
                                                             ExistsCallback result, FailureCallback failure)
{
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    // For any other provider the name stays empty, and it is never sent, because
    // prepareExternalAttributes refuses those credentials first.
    const std::string provider = credentials.getProvider() == NetworkProvider::FACEBOOK ||
                                         credentials.getProvider() == NetworkProvider::GAMECENTER
                                     ? credentials.getProviderName()
                                     : std::string();
    prepareExternalAttributes(
        credentials,
        [weak, provider, result, failure](const Attributes& attributes)
        {
            auto self = weak.lock();
            if (!self)
                return;
            util::JSON body(util::JSON::Type::Object);
            // No identity session exists at this point, so the request identifies itself by the
            // client id and secret instead of an access token.
            body["clientId"] = self->m_parameters.appId;
            body["clientSecret"] = self->m_parameters.clientSecret;
            body["provider"] = provider;
            body["externalAttributes"] = util::JSON(attributes);
            Request request(self->m_parameters.serverUrl + "/identity/3.0/external/exists");
            request.setBody(JsonBody(body));
            self->httpPost(
                request,
                [attributes, result, failure](const net::HttpResponse&& response)
                {
                    if (response.statusCode == 200)
                        result(true, attributes);
                    else if (response.statusCode == 404)
                        result(false, attributes);
                    else
                        failure(Session::ErrorUnknown, "Can't validate network credentials for Identity.");
                },
                [failure](const net::HttpError&&) { failure(Session::ErrorUnknown, "Failed to reach server"); },
                true);
        },
        failure);
}

// Logs in to a new session directly, without the identity account. The answers are posted as
// events, and only while the implementation still exists.
void IdentityToSessionMigrationImpl::fallbackSessionLoginWithCredentials(const NetworkCredentials& credentials,
                                                                         SuccessCallback success,
                                                                         ErrorCallback error)
{
    auto session = std::make_shared<Session>(m_parameters);
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    try
    {
        // The callbacks capture the session although the error path does not use it: once this
        // method returns, its local pointer is gone, and the captures keep the session alive until
        // the login answers.
        session->login(
            credentials,
            [weak, session, success]
            {
                if (auto self = weak.lock(); self && success)
                    self->postEvent([success, session] { success(session); });
            },
            [weak, session, error](Session::ErrorCode code)
            {
                if (auto self = weak.lock(); self && error)
                    self->postEvent([error, code] { error(code); });
            });
    }
    catch (const std::exception&)
    {
        // A provider without a wire name: the session refuses it at once, which ends the chain here.
        if (error)
            postEvent([error] { error(Session::ErrorUnknown); });
    }
}

void IdentityToSessionMigrationImpl::migrate(const std::string& refreshToken, const std::string& accessToken,
                                             SuccessCallback success, ErrorCallback error)
{
    migrate(refreshToken, accessToken, {}, droppingAccounts(std::move(success)), std::move(error));
}

// Exchanges the identity tokens for a session and delivers it with the accounts asked for. The
// refresh token comes first in the parameter list. Every failure, from a missing token to an
// unreadable answer, reaches the caller as ErrorUnknown; the log tells the later ones apart.
void IdentityToSessionMigrationImpl::migrate(const std::string& refreshToken, const std::string& accessToken,
                                             const std::vector<std::string>& publicAccountIds,
                                             SuccessWithAccountsCallback success, ErrorCallback error)
{
    // Both tokens go into the request, so a missing one ends here without asking the server.
    if (refreshToken.empty() || accessToken.empty())
    {
        postError(error, Session::ErrorUnknown);
        return;
    }
    // One string has to feed both lines below: the signature is made over the plain text, while
    // the body carries the same text encoded. Building it twice could give two texts that no
    // longer match.
    const std::string environment = Session::buildEnvironment(m_parameters);
    util::JSON body(util::JSON::Type::Object);
    // Base64: three bytes become four characters, so 30 bytes of text are sent as 40 characters.
    body["env"] = util::BaseN<3, 4>::encode(environment);
    body["signature"] = Session::signEnvironment(m_parameters.clientSecret, environment);
    body["refreshToken"] = refreshToken;
    body["accessToken"] = accessToken;
    // Without ids the member is left out entirely instead of being sent as an empty array.
    if (!publicAccountIds.empty())
    {
        util::JSON ids(util::JSON::Type::Array);
        for (const std::string& id : publicAccountIds)
            ids.append(util::JSON(id));
        body["publicAccountIds"] = std::move(ids);
    }
    Request request(m_parameters.serverUrl + "/session/1/apps/" + m_parameters.appId + "/sessions/migrate");
    request.setBody(JsonBody(body));
    // What the log may see of an answer: never the tokens sent or the client secret.
    const std::vector<std::string> secrets = {refreshToken, accessToken, m_parameters.clientSecret};
    std::weak_ptr<IdentityToSessionMigrationImpl> weak = weak_from_this();
    httpPost(
        request,
        [weak, secrets, success, error](const net::HttpResponse&& response)
        {
            auto self = weak.lock();
            if (!self)
                return;
            if (response.statusCode != 200)
            {
                MIGRATION_LOG("migrate() error: %s", maskedForLog(response.body, secrets).c_str());
                self->postError(error, Session::ErrorUnknown);
                return;
            }
            // Nobody would take the session, so none is built; the error callback is not called
            // either.
            if (!success)
                return;
            auto session = std::make_shared<MigratedSessionWrapper>(self->m_parameters);
            // The wrapper is only needed for this call. An answer it cannot read ends the
            // migration, even though the status was 200.
            if (!session->applySessionResponse(response.body))
            {
                MIGRATION_LOG("Failed to parse migration response");
                self->postError(error, Session::ErrorUnknown);
                return;
            }
            AccountMap accounts;
            // An unreadable account list does not cost the player the session: it is logged, and
            // success still runs with the accounts that were read.
            if (!readAccountMap(response.body, accounts))
                MIGRATION_LOG("Failed to parse public account IDs");
            std::shared_ptr<Session> result = session;
            self->postEvent([success, result, accounts] { success(result, accounts); });
        },
        [weak, secrets, error](const net::HttpError&& failure)
        {
            // A transport error's text goes through the same masking as a server answer, in case
            // it repeats part of the request.
            MIGRATION_LOG("migrate() error: %s", maskedForLog(failure.message, secrets).c_str());
            if (auto self = weak.lock())
                self->postError(error, Session::ErrorUnknown);
        },
        true);
}

bool IdentityToSessionMigrationImpl::readAccountMap(const std::string& body, AccountMap& accounts)
{
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        const util::JSON* ids = answer.type() == util::JSON::Type::Object ? answer.tryGetObject("playerIds") : nullptr;
        // A missing "playerIds" is no error, since the list is only of interest when ids were
        // asked for; the map stays as it was.
        if (!ids)
            return true;
        // A value that is not a string is kept as its JSON text, so true becomes "true" and the
        // entry is not lost.
        for (const auto& [key, value] : ids->getObject())
            accounts[key] = value.type() == util::JSON::Type::String ? value.getString() : value.toString(false);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string IdentityToSessionMigrationImpl::maskedForLog(const std::string& text,
                                                         const std::vector<std::string>& secrets)
{
    std::string masked = text;
    for (const std::string& secret : secrets)
    {
        // An empty secret matches at every position, so the loop below would insert stars without
        // end.
        if (secret.empty())
            continue;
        // The search goes on behind the three stars just written. With the secret abcd, xabcdabcd
        // becomes x***abcd, the search resumes at index 4 and finds the second one there, which
        // gives x******.
        for (size_t at = masked.find(secret); at != std::string::npos; at = masked.find(secret, at + 3))
            masked.replace(at, secret.size(), "***");
    }
    // Cut after masking, so a secret that straddles the limit is never half shown.
    if (masked.size() > kLoggedBodyLimit)
        masked.resize(kLoggedBodyLimit);
    return masked;
}

} // namespace hxn
