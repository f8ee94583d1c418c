#pragma once
// The session the services are given: it answers the session queries from its parameters and its current
// access token, and renews the token synchronously over "sessions/refresh" on a task queue and thread of
// its own, so a wait for the renewal never waits on a thread whose deliveries it needs.
#include "Nimbrel/source/core/IdentitySessionBase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lang
{
class Thread;
}
namespace net
{
class HttpTaskQueue;
}

namespace hxn
{

class Session : public IdentitySessionBase, public RefreshableSession, public std::enable_shared_from_this<Session>
{
public:
    // The access token expires after expiresInSeconds of uptime (0 or less: already expired).
    Session(IdentitySessionParameters parameters, std::string accessToken, std::string refreshToken,
            int64_t expiresInSeconds);
    ~Session() override;

    std::vector<std::string> getHttpHeaders() override;
    std::string getPlayerId() override;
    std::string getAccountId() override;
    std::string getAccessTokenString() override;
    const IdentitySessionParameters& getParameters() const override;

    AccessToken getAccessToken() override;
    // Without a refresh token: logs and returns at once. Otherwise posts the refresh and waits for it,
    // at most the refresh time-out plus a margin.
    void updateAccessToken() override;
    std::string getAppEnvironmentEncoded() override;

    void setPlayerId(const std::string& playerId);
    // Reads "deviceLogLevel" of a session answer ("OFF" when absent or unreadable) and hands it with this
    // session to the server logger. Done after every refresh answer.
    void applyDeviceLogLevel(const std::string& answerBody);
    void setAccessToken(const std::string& token, int64_t expiresInSeconds);
    std::string getRefreshToken();
    // Milliseconds the refresh request may take (default 20000); the wait ends 2000 ms after it.
    void setRefreshTimeout(int timeoutMs);
    int getRefreshTimeout() const;
    static constexpr int kRefreshWaitMarginMs = 2000;

private:
    IdentitySessionParameters m_parameters;
    std::string m_appEnvironment; // compact JSON text
    mutable std::recursive_mutex m_mutex;
    AccessToken m_token;
    std::string m_refreshToken;
    std::string m_playerId;
    int m_refreshTimeout = 20000;
    std::unique_ptr<net::HttpTaskQueue> m_refreshQueue;
    std::thread m_refreshThread;
    std::thread::id m_refreshThreadId;
};

} // namespace hxn
