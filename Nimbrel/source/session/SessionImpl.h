#pragma once
// The work of hxn::Session: state, the session requests (register, login, refresh), the token renewal and
// the header lines. Always owned through a shared pointer, so players, authenticated requests and the
// server logger can hold weak references to it.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/session/Session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net
{
class HttpTaskQueue;
}

namespace hxn
{

class SessionImpl : public IdentitySessionBase,
                    public RefreshableSession,
                    public core::AsyncServiceBase,
                    public std::enable_shared_from_this<SessionImpl>
{
public:
    using ErrorCode = Session::ErrorCode;
    using SuccessCallback = Session::SuccessCallback;
    using ErrorCallback = Session::ErrorCallback;
    using AccessTokenCallback = Session::AccessTokenCallback;

    explicit SessionImpl(const IdentitySessionParameters& parameters);
    ~SessionImpl() override;
    // The refresh thread and the service thread: made with core::makeSharedService, the session is never
    // destroyed on them.
    bool isOwnThread() const noexcept override;

    std::vector<std::string> getHttpHeaders() override;
    std::string getPlayerId() override;
    std::string getAccountId() override;
    std::string getAccessTokenString() override;
    const IdentitySessionParameters& getParameters() const override;
    AccessToken getAccessToken() override;
    void updateAccessToken() override;
    std::string getAppEnvironmentEncoded() override;

    void registerPlayer(SuccessCallback success, ErrorCallback error);
    void login(const NetworkCredentials& credentials, SuccessCallback success, ErrorCallback error);
    void restore(const std::string& refreshToken, SuccessCallback success, ErrorCallback error);
    void attach(Session::AttachedTokenCallback callback, ErrorCallback error);
    void updateAccessToken(AccessTokenCallback success, ErrorCallback error);
    void findPlayers(Session::IdType type, const std::vector<std::string>& ids, Session::PlayersCallback success,
                     ErrorCallback error);

    // Reads a session answer into the state; throws the JSON reader's errors (nothing stored then).
    void parseSessionResponse(const std::string& text);
    // parseSessionResponse; true and Initialized, or false and NotInitialized.
    bool applySessionResponse(const std::string& text);
    // Why the last session request (register, login) failed, in words: the transport's error, the HTTP
    // status, or what the answer lacked. Empty before any failure.
    std::string getLastFailure() const;
    void setLastFailure(const std::string& reason);
    void applyDeviceLogLevel(const std::string& body);

    std::shared_ptr<Player> currentPlayer();
    Player* getCurrentPlayer();
    int64_t getSessionId() const { return m_sessionId.load(); }
    int32_t getInitializationStatus() const { return m_status.load(); }
    std::string getRefreshToken();
    void setAccessToken(const std::string& token, int64_t lifetimeSeconds);
    // Opens the session from known tokens (the legacy constructor of hxn::Session).
    void openWithTokens(const std::string& accessToken, const std::string& refreshToken, int64_t lifetimeSeconds);
    void setPlayerId(const std::string& playerId);
    void setRefreshTimeout(int timeoutMs);
    int getRefreshTimeout() const;

private:
    // A refresh on its way: later askers join it instead of sending their own.
    struct Flight;
    // The initialisation rule: false (and the error posted) when one ran or runs.
    bool setInitializationStatusToInProgress(const ErrorCallback& error);
    void sendSessionRequest(const std::string& name, const std::string& networkJson, SuccessCallback success,
                            ErrorCallback error);
    // The refresh request; the callbacks run on the refresh thread.
    void refresh(const std::string& refreshToken, std::function<void(const std::string&)> success,
                 std::function<void(ErrorCode)> error);
    // Joins the running renewal or starts one; called with m_stateMutex held.
    std::shared_ptr<Flight> startRenewalLocked(AccessTokenCallback success, ErrorCallback error);
    void setRefreshTokenLocked(const std::string& token);
    void postError(const ErrorCallback& error, ErrorCode code);

    std::atomic<int32_t> m_status{Session::NotInitialized};
    IdentitySessionParameters m_parameters;
    std::string m_appEnvironment; // compact JSON text
    std::string m_appEnvironmentEncoded;
    mutable std::recursive_mutex m_stateMutex;
    std::recursive_mutex m_refreshMutex;
    std::string m_accessToken;
    std::string m_refreshToken;
    std::string m_lastFailure; // under m_stateMutex
    int64_t m_accessTokenExpiresAt = 0;
    std::shared_ptr<Player> m_currentPlayer; // under m_stateMutex
    std::shared_ptr<Player> m_placeholderPlayer;
    Session::AttachedTokenCallback m_attachedTokenCallback; // under m_stateMutex
    std::atomic<int64_t> m_sessionId{0};
    int m_refreshTimeout = 20000;
    std::shared_ptr<Flight> m_flight; // under m_refreshMutex
    std::unique_ptr<net::HttpTaskQueue> m_refreshQueue;
    std::thread m_refreshThread;
    std::thread::id m_refreshThreadId;
};

} // namespace hxn
