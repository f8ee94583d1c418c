#pragma once
// The session the game opens once (register, login, restore or attach) and hands to every service: it
// holds the access token with its expiry, the refresh token (also kept in the registry), the session id
// and the current player, answers the services' header lines and renews the token. hxn::Session is the
// public face; all work is done by its hxn::SessionImpl, which owns the service thread that sends the
// session requests and, separately, a refresh queue and thread, so a service thread that waits for a
// renewal never waits on a thread whose deliveries it needs.
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/session/NetworkCredentials.h"
#include "Nimbrel/source/session/Player.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class SessionImpl;

class Session : public IdentitySessionBase, public RefreshableSession
{
public:
    enum ErrorCode : int32_t
    {
        ErrorInvalidRequest = 0,
        ErrorNotFound = 1,
        ErrorGone = 2,
        ErrorUnauthorized = 3,
        ErrorConnection = 4,
        ErrorAlreadyInitialized = 5,
        ErrorRejected = 6,
        ErrorUnknown = 7
    };
    enum InitializationStatus : int32_t
    {
        NotInitialized = 0,
        InProgress = 1,
        Initialized = 2
    };
    using SuccessCallback = std::function<void()>;
    using ErrorCallback = std::function<void(ErrorCode)>;
    using AccessTokenCallback = std::function<void(const AccessToken&)>;
    using AttachedTokenCallback = std::function<std::string()>;
    enum IdType : int32_t
    {
        ID = 0,
        FACEBOOK_ID = 1,
        GAMECENTER_ID = 2,
        DUMMY_ID = 3
    };
    using PlayersCallback = std::function<void(const std::map<std::string, OtherPlayer>&)>;

    explicit Session(const IdentitySessionParameters& parameters);
    // A session already opened with tokens another component obtained: initialised, with a player that
    // carries only its id (setPlayerId). The access token expires after expiresInSeconds of uptime.
    Session(IdentitySessionParameters parameters, std::string accessToken, std::string refreshToken,
            int64_t expiresInSeconds);
    ~Session() override;

    std::vector<std::string> getHttpHeaders() override;
    std::string getPlayerId() override;
    std::string getAccountId() override;
    std::string getAccessTokenString() override;
    const IdentitySessionParameters& getParameters() const override;
    const IdentitySessionBase* sessionIdentity() const override;

    // Initialisations: exactly one may succeed or run; another is refused with ErrorAlreadyInitialized.
    // Callbacks are posted to the game thread.
    void registerPlayer(SuccessCallback success, ErrorCallback error);
    // Throws hxn::Exception "Invalid network" for a provider without a wire name.
    virtual void login(const NetworkCredentials& credentials, SuccessCallback success, ErrorCallback error);
    // With the refresh token stored in the registry (empty when none).
    virtual void restore(SuccessCallback success, ErrorCallback error);
    void restore(const std::string& refreshToken, SuccessCallback success, ErrorCallback error);
    // Throws hxn::Exception at once for an empty callback.
    void attach(AttachedTokenCallback onAttachedTokenUpdateRequested, ErrorCallback error);

    static bool hasStoredSession();
    static void clearStoredSession();

    // The current player once initialised; before, an INFO record and a placeholder player.
    Player* getCurrentPlayer();
    std::shared_ptr<Player> getCurrentPlayerShared();
    int64_t getSessionId();
    // Looks players up by one kind of id over the authenticated "players/query" (renewed after a 401 like
    // every service request). Before any initialisation: 7 on the game thread; an unknown type: 0 at once,
    // on the calling thread.
    void findPlayers(IdType type, const std::vector<std::string>& ids, PlayersCallback success,
                     ErrorCallback error);
    int32_t getInitializationStatus() const;
    // Why the last register or login request failed ("" before any failure), for the caller's log.
    std::string getLastFailure() const;

    AccessToken getAccessToken() override;
    // Synchronous renewal: returns when the refresh has ended, at the latest after the refresh time-out
    // and a margin; never on the refresh thread.
    void updateAccessToken() override;
    // Asynchronous renewal; the callbacks are posted to the game thread.
    void updateAccessToken(AccessTokenCallback success, ErrorCallback error);
    std::string getAppEnvironmentEncoded() override;
    std::string getEncodedAppEnvironment();
    std::string getRefreshToken();

    // The "env" JSON text of the session requests, and its signature (base64url of HMAC-SHA-256 over the
    // base64url env text, key filled to 32 characters, without "=").
    static std::string buildEnvironment(const IdentitySessionParameters& parameters);
    static std::string signEnvironment(const std::string& clientSecret, const std::string& environment);
    // The one mapping of HTTP statuses to session errors.
    static ErrorCode errorForStatus(int status);

    void setPlayerId(const std::string& playerId);
    // Reads "deviceLogLevel" of a session answer ("OFF" when absent or unreadable) and hands it with this
    // session to the server logger.
    void applyDeviceLogLevel(const std::string& answerBody);
    void setAccessToken(const std::string& token, int64_t expiresInSeconds);
    // Milliseconds a refresh request may take (default 20000); the wait ends 2000 ms after it.
    void setRefreshTimeout(int timeoutMs);
    int getRefreshTimeout() const;
    static constexpr int kRefreshWaitMarginMs = 2000;

    // Binding hooks; the base versions do nothing.
    virtual void callErrorCallback(ErrorCallback* callback, ErrorCode code);
    virtual void callSuccessCallback(SuccessCallback* callback);
    virtual void callAccessTokenCallback(AccessTokenCallback* callback, const AccessToken& token);
    virtual std::string callAttachedTokenCallback(AttachedTokenCallback* callback);

    std::shared_ptr<SessionImpl> getImpl() const { return m_impl; }

private:
    std::shared_ptr<SessionImpl> m_impl;
};

} // namespace hxn
