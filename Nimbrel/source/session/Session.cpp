#include "Nimbrel/source/session/Session.h"

#include "Nimbrel/source/core/ServerLogger.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <ctime>

namespace hxn
{

namespace
{

int64_t expiryFromNow(int64_t expiresInSeconds)
{
    return expiresInSeconds > 0 ? lang::uptimeMillis() + expiresInSeconds * 1000 : 0;
}

} // namespace

Session::Session(IdentitySessionParameters parameters, std::string accessToken, std::string refreshToken,
                 int64_t expiresInSeconds)
    : m_parameters(std::move(parameters)), m_token(std::move(accessToken), expiryFromNow(expiresInSeconds)),
      m_refreshToken(std::move(refreshToken)), m_refreshQueue(std::make_unique<net::HttpTaskQueue>())
{
    util::JSON environment(util::JSON::Type::Object);
    environment["appId"] = m_parameters.appId;
    environment["clientVersion"] = m_parameters.clientVersion;
    environment["locale"] = m_parameters.locale;
    environment["distributionChannel"] = m_parameters.distributionChannel;
    environment["buildId"] = m_parameters.buildId;
    m_appEnvironment = environment.toString(false);
    m_refreshThread = std::thread([this] { m_refreshQueue->run(); });
    m_refreshThreadId = m_refreshThread.get_id();
}

Session::~Session()
{
    if (ServerLogger::hasInstance())
        ServerLogger::getInstance().detach(this);
    m_refreshQueue->stop();
    if (m_refreshThread.joinable())
        m_refreshThread.join();
    m_refreshQueue.reset();
}

void Session::applyDeviceLogLevel(const std::string& answerBody)
{
    std::string level = "OFF";
    try
    {
        const util::JSON answer = util::JSON::parse(answerBody);
        if (const util::JSON* member = answer.tryGetString("deviceLogLevel"))
            level = member->getString();
    }
    catch (const std::exception&)
    {
    }
    ServerLogger::getInstance().setup(weak_from_this(), level);
}

std::vector<std::string> Session::getHttpHeaders()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return {"Tazel-Access-Token: " + m_token.getToken(), "Tazel-App-Env: " + getAppEnvironmentEncoded()};
}

std::string Session::getPlayerId()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_playerId;
}

std::string Session::getAccountId()
{
    return getPlayerId();
}

std::string Session::getAccessTokenString()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_token.getToken();
}

const IdentitySessionParameters& Session::getParameters() const
{
    return m_parameters;
}

AccessToken Session::getAccessToken()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_token;
}

std::string Session::getAppEnvironmentEncoded()
{
    return util::BaseN<3, 4>::encode(m_appEnvironment);
}

void Session::setPlayerId(const std::string& playerId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_playerId = playerId;
}

void Session::setAccessToken(const std::string& token, int64_t expiresInSeconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_token = AccessToken(token, expiryFromNow(expiresInSeconds));
}

std::string Session::getRefreshToken()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_refreshToken;
}

void Session::setRefreshTimeout(int timeoutMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_refreshTimeout = timeoutMs > 0 ? timeoutMs : 20000;
}

int Session::getRefreshTimeout() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_refreshTimeout;
}

void Session::updateAccessToken()
{
    auto done = std::make_shared<lang::Signal>();
    int timeout = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_refreshToken.empty())
        {
            LANG_LOG("Session", lang::log::INFO, "updateAccessToken() error: %d (refreshToken is empty)", -1);
            return;
        }
        if (std::this_thread::get_id() == m_refreshThreadId)
        {
            // Only refresh completions run here; a renewal started from one could never be delivered.
            LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() called on the refresh thread");
            return;
        }
        timeout = m_refreshTimeout;
        util::JSON body(util::JSON::Type::Object);
        body["refreshToken"] = m_refreshToken;
        net::AsyncHttpRequest request = net::AsyncHttpRequest::post(
            m_parameters.serverUrl + "/session/1/apps/" + m_parameters.appId + "/sessions/refresh", timeout);
        request.addHeader("Content-type: application/json");
        request.addHeader("Tazel-App-Env: " + getAppEnvironmentEncoded());
        request.appendBody(body.toString(false));
        request.onComplete(
            [this, done](net::HttpResponse&& response)
            {
                applyDeviceLogLevel(response.body);
                if (response.statusCode == 200)
                {
                    try
                    {
                        const IdentityAuth auth = parseAccessResponse(response.body);
                        const int64_t left =
                            auth.getExpiresAt() > 0 ? auth.getExpiresAt() - int64_t(std::time(nullptr)) : 0;
                        std::lock_guard<std::recursive_mutex> lock(m_mutex);
                        m_token = AccessToken(auth.getAccessToken(), expiryFromNow(left));
                        m_refreshToken = auth.getRefreshToken();
                    }
                    catch (const std::exception& e)
                    {
                        LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() error: %s", e.what());
                    }
                }
                else
                    LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() error: %d",
                             response.statusCode);
                done->set();
            });
        request.onFail(
            [done](net::HttpError&& error)
            {
                LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() error: %d (%s)", error.code,
                         error.message.c_str());
                done->set();
            });
        request.execute(*m_refreshQueue);
    }
    if (!done->wait(uint32_t(timeout + kRefreshWaitMarginMs)))
    {
        LANG_LOG("Session", lang::log::WARNING, "updateAccessToken() timed out after %d ms",
                 timeout + kRefreshWaitMarginMs);
        return;
    }
    LANG_LOG("Session", lang::log::INFO, "updateAccessToken() synchronous finished");
}

} // namespace hxn
