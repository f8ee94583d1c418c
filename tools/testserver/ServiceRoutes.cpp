// The service routes of the test server: signed server time, token refresh and session configuration.
// The signature is made with OpenSSL here, independently of the SDK's own HMAC and Base64 code.
#include "tools/testserver/ServiceState.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace testserver
{

namespace
{

// Signed time answers are built here from settings that tests change through the setters, and the
// state behind all service routes is created and reset here. installServiceRoutes must run first,
// because the setters and the other route groups use the ServiceState it makes. For a time request
// the handler pads the key, chooses the time, has signTime sign it and then bends the answer as
// timeAnswer asks. Handlers run on requests while tests call setters, so both sides take the
// state's mutex.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Keeps the "=" padding; the time route decides whether it is taken off.
std::string urlSafeBase64(const unsigned char* data, size_t length)
{
    // Four characters for every three bytes begun, plus the zero byte that EVP_EncodeBlock writes
    // at the end. A 32-byte digest needs 4 * 11 + 1 = 45; the returned count of 44 leaves the zero
    // byte out, and the resize drops it.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(length));
    out.resize(size_t(written));
    for (char& c : out)
    {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

} // namespace

// Signs the decimal digits of the seconds, the same text that the answer carries as "time". The
// key is used as given, so a short one must be padded by the caller first.
std::string TestServer::signTime(const std::string& preparedKey, uint64_t seconds)
{
    const std::string message = std::to_string(seconds);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), preparedKey.data(), int(preparedKey.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    return urlSafeBase64(digest, length);
}

void TestServer::installServiceRoutes()
{
    // Has to come before the install calls, since installMessagingRoutes, for one, keeps a raw
    // pointer to this object.
    m_services = std::make_unique<ServiceState>();
    ServiceState* state = m_services.get();
    installAnalyticsRoutes();
    installCloudRoutes();
    installIdentityRoutes();
    installStorageRoutes();
    installAppConfigRoutes();
    installAssetRoutes();
    installLeaderboardRoutes();
    installMessagingRoutes();
    installChannelRoutes();
    installAdsRoutes();
    state->apps[sampleAppId()] = sampleAppSecret();
    addRefreshToken("refresh-0", "player-0");

    route("GET", "/session/1/apps/*",
          requireAccessToken(
              [state](const Request& req, Response& res)
              {
                  if (!endsWith(req.path, "/time"))
                  {
                      res.status = 404;
                      res.body = "no such session route";
                      return;
                  }
                  std::lock_guard<std::mutex> lock(state->mutex);
                  // Set before the kind of answer is chosen, so the 503 is delayed as well.
                  res.stallBeforeHeadersMs = state->timeStallMs;
                  if (state->timeAnswer == TimeAnswer::Unavailable)
                  {
                      res.status = 503;
                      res.contentType = "text/html";
                      res.body = "<html><body><h1>503 Service Unavailable</h1></body></html>";
                      return;
                  }
                  // A copy is padded and the stored secret stays as set. A key of 3 characters
                  // gets 29 fillers, one of 32 or more is used whole.
                  std::string key = state->timeKey;
                  if (key.size() < 32)
                      key.append(32 - key.size(), state->keyFiller);
                  // Epoch wins over a fixed time, and a fixed time of 0 means the real clock.
                  const uint64_t now = state->timeAnswer == TimeAnswer::Epoch ? 0
                                       : state->fixedTime                    ? state->fixedTime
                                                                             : uint64_t(std::time(nullptr));
                  // A forged answer signs the next second but states the current one, so its
                  // signature does not fit the time beside it.
                  std::string signature =
                      signTime(key, state->timeAnswer == TimeAnswer::Forged ? now + 1 : now);
                  // The 44 characters of a signature end in one "=", so all answers but Padded
                  // carry 43.
                  if (state->timeAnswer != TimeAnswer::Padded)
                      while (!signature.empty() && signature.back() == '=')
                          signature.pop_back();
                  res.contentType = "application/json";
                  // Needs no JSON escaping, as the time is digits and the signature holds only
                  // letters, digits, "-", "_" and "=".
                  res.body = "{\"time\":" + std::to_string(now) + ",\"signature\":\"" + signature + "\"}";
                  // With a fixed time of 1000 and a step of 5, answers give 1000, 1005, 1010. The
                  // test keeps a step from switching the real clock to a fixed time.
                  if (state->fixedTime != 0)
                      state->fixedTime += state->timeStep;
              }));

    route("POST", "/session/1/apps/*",
          [this](const Request& req, Response& res)
          {
              // The session handler is asked only when the cloud handler declines, and the 404
              // follows when both do.
              if (handleCloudPost(req, res) || handleSessionPost(req, res))
                  return;
              res.status = 404;
              res.body = "no such session route";
          });

    route("PUT", "/session/1/apps/*",
          [this](const Request& req, Response& res)
          {
              if (handlePlayerRoute(req, res))
                  return;
              res.status = 404;
              res.body = "no such session route";
          });

    route("GET", "/configuration/1.0/sessions/my",
          requireAccessToken(
              [state](const Request&, Response& res)
              {
                  std::lock_guard<std::mutex> lock(state->mutex);
                  res.status = state->configurationStatus;
                  res.contentType = "application/json";
                  res.body = state->configurationBody;
              }));
}

void TestServer::setTimeKey(std::string secret)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->timeKey = std::move(secret);
}

// Read when a time is signed, so it may be set before or after the key. It has no effect on keys
// of 32 characters or more.
void TestServer::setTimeKeyFiller(char filler)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->keyFiller = filler;
}

// Zero goes back to the real clock.
void TestServer::setFixedTime(uint64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->fixedTime = seconds;
}

void TestServer::setTimeStep(uint64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->timeStep = seconds;
}

void TestServer::setTimeStallMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->timeStallMs = ms;
}

void TestServer::setTimeAnswer(TimeAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->timeAnswer = answer;
}

void TestServer::setRefreshStallMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->refreshStallMs = ms;
}

void TestServer::setRefreshSucceeds(bool succeeds)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->refreshSucceeds = succeeds;
}

size_t TestServer::refreshCount() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    return m_services->refreshCount;
}

// Body and status change under one lock, so no request sees the new body with the old status.
void TestServer::setConfigurationBody(std::string body, int status)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->configurationBody = std::move(body);
    m_services->configurationStatus = status;
}

// Brings the settings back to the initial values in ServiceState, so a changed default there has
// to be changed here too. Serial counters run on, which keeps new message ids from repeating those
// given before the reset. The inner block releases the mutex before the token calls at the end.
void TestServer::resetServiceRoutes()
{
    {
        std::lock_guard<std::mutex> lock(m_services->mutex);
        ServiceState& d = *m_services;
        d.timeKey.clear();
        d.keyFiller = hxn::protocol::kKeyFiller;
        d.fixedTime = 0;
        d.timeStep = 0;
        d.timeStallMs = 0;
        d.timeAnswer = TimeAnswer::Signed;
        d.refreshStallMs = 0;
        d.refreshSucceeds = true;
        d.refreshCount = 0;
        d.configurationBody = R"({"config":{}})";
        d.configurationStatus = 200;
        d.analyticsStatuses.clear();
        d.analyticsUploads.clear();
        d.wallets.clear();
        d.walletConsumed.clear();
        d.rewardCodes.clear();
        d.redeemedCodes.clear();
        d.rewards.clear();
        d.deliveredRewards.clear();
        d.rewardGifts.clear();
        d.checkedReceipts.clear();
        d.claimedTransactions.clear();
        d.cloudScripts.clear();
        d.cloudRequests.clear();
        d.catalogs.clear();
        d.deviceLogLevel.clear();
        d.accessTokenLifetime = 3600;
        d.verifierFaults.clear();
        d.identityRefreshTokens.clear();
        d.identityAccessTokens.clear();
        d.identityAccessOfRefresh.clear();
        d.identityEmails.clear();
        d.identityExternal.clear();
        d.facebookUsers.clear();
        d.identityDeleted.clear();
        d.migratedPlayers.clear();
        d.publicAccounts.clear();
        d.storage.clear();
        d.appConfiguration = R"({"feature":true})";
        // Must run before the names are cleared, and removes only files recorded there. The error
        // code overload keeps a file that is already gone from throwing.
        for (const std::string& name : d.writtenAssets)
        {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(d.assetFolder) / name, ignored);
        }
        d.writtenAssets.clear();
        d.cdnScript.clear();
        d.leaderboard.clear();
        d.submittedScores.clear();
        d.messagingActors.clear();
        d.adsAnswers.clear();
    }
    setAccessToken("");
    // The refresh token the service-road tests' sessions start with.
    addRefreshToken("refresh-0", "player-0");
}

} // namespace testserver
