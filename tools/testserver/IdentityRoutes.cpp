// The fake cloud's older identity service (identity sessions, account and external logins, the
// existence check), the social network's graph query and the session service's migrate route. Written
// with OpenSSL and nlohmann-json only, independently of the SDK's own code.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <string>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;
using server_detail::decodeComponent;

namespace
{

// Hashes the random bytes and keeps two characters of the digest text per byte asked for, so
// randomText(8) yields at most 16 characters and randomText(16) at most 32.
std::string randomText(size_t bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes));
    return digestHex(raw).substr(0, bytes * 2);
}

// New identity tokens for an account ("" anonymous), the refresh token paired with its access token.
std::pair<std::string, std::string> issueIdentityTokens(TestServer::ServiceState& state, const std::string& account)
{
    // Both tokens of one call carry the same serial, and the counter moves on with each call, so
    // the tokens of two calls differ in their prefix whatever the random part is. The counter has
    // no lock of its own; callers hold the state's mutex.
    const std::string serial = std::to_string(++state.identitySerial);
    const std::string access = "iat-" + serial + "-" + randomText(8);
    const std::string refresh = "irt-" + serial + "-" + randomText(16);
    // The maps are keyed by digest, not by token text, so a lookup has to pass the presented token
    // through digestHex first. The plain tokens leave only in the returned pair.
    state.identityAccessTokens[digestHex(access)] = account;
    state.identityRefreshTokens[digestHex(refresh)] = account;
    // The migrate route reads this link to check that a refresh token and an access token came
    // from the same call.
    state.identityAccessOfRefresh[digestHex(refresh)] = digestHex(access);
    return {access, refresh};
}

// The exact member count is what keeps unexpected members out: once a caller has also checked that
// each of its names is present, the object holds those names and no others. Values that are null,
// numbers or nested objects fail as well.
bool isStringObject(const json& value, size_t members)
{
    if (!value.is_object() || value.size() != members)
        return false;
    for (const auto& item : value.items())
        if (!item.value().is_string())
            return false;
    return true;
}

// The account of external attributes: Facebook {"accessToken", "userId"} (the token must be the user's),
// Game Center {"userId"}; false for attributes of another shape.
bool externalAccountKey(const TestServer::ServiceState& state, const json& provider, const json& attributes,
                        std::string& key)
{
    if (!provider.is_string())
        return false;
    if (provider == "facebook")
    {
        // isStringObject has to come first, because it proves that attributes is an object and
        // that both values are strings before they are read with get<std::string>() below.
        if (!isStringObject(attributes, 2) || !attributes.contains("accessToken") || !attributes.contains("userId"))
            return false;
        // A known token is not enough: it must belong to the userId sent beside it. If the token
        // was registered for user "100", attributes naming "200" are refused.
        auto user = state.facebookUsers.find(digestHex(attributes["accessToken"].get<std::string>()));
        if (user == state.facebookUsers.end() || user->second != attributes["userId"].get<std::string>())
            return false;
    }
    else if (provider == "gamecenter")
    {
        if (!isStringObject(attributes, 1) || !attributes.contains("userId"))
            return false;
    }
    else
        return false;
    // The key has the form addIdentityExternalAccount stores, for example "gamecenter/G1", so both
    // places must change together. It is written only on success.
    key = provider.get<std::string>() + "/" + attributes["userId"].get<std::string>();
    return true;
}

// The login routes put the tokens at the top level of the answer, while the identity session route
// nests the same three members under "userAuth".
void answerTokens(Response& res, const std::pair<std::string, std::string>& tokens)
{
    res.contentType = "application/json";
    res.body = json{{"accessToken", tokens.first}, {"expiresIn", 3600}, {"refreshToken", tokens.second}}.dump();
}

// The account of an "X-Access-Token" line that belongs to an anonymous identity session.
bool anonymousAccess(const TestServer::ServiceState& state, const Request& req)
{
    // An access token issued for a named account is refused here, just like an unknown one. A
    // client therefore opens a session with a null refresh token first and then logs in with the
    // access token it received.
    auto it = state.identityAccessTokens.find(digestHex(req.header("X-Access-Token")));
    return it != state.identityAccessTokens.end() && it->second.empty();
}

} // namespace

namespace server_detail
{
// Splits a form body into decoded name and value pairs, keeping their order and any duplicates,
// since the login route checks names by position. "a=1&b=2" gives (a, 1) and (b, 2), and an empty
// body gives no pairs.
std::vector<std::pair<std::string, std::string>> formPairs(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // The bound is inclusive, so a trailing '&' counts as one more, empty pair: in "a=1&" start
    // becomes 4, equal to the size, and ("", "") is added. That makes the pair count differ from
    // the one a strict caller expects.
    while (start <= body.size() && !body.empty())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        // Splitting comes before decoding, so a separator that appears only after decoding stays
        // part of the value. Only the first '=' divides: "a=b=c" gives (a, b=c), and a piece
        // without '=' becomes a name with an empty value.
        pairs.emplace_back(decodeComponent(pair.substr(0, eq)),
                           eq == std::string::npos ? std::string() : decodeComponent(pair.substr(eq + 1)));
        start = end + 1;
    }
    return pairs;
}
} // namespace server_detail

// Only the refresh token is registered, with no access token paired to it. The migrate route
// therefore does not accept a token known only from here; it must first be exchanged at the
// session route, which issues a linked pair.
void TestServer::addIdentityAccount(const std::string& accountId, const std::string& refreshToken)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->identityRefreshTokens[digestHex(refreshToken)] = accountId;
}

// The login route compares password digests, so the password is stored through the same digestHex.
// Adding an email again replaces its password and account.
void TestServer::addIdentityEmailAccount(const std::string& accountId, const std::string& email,
                                         const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->identityEmails[email] = {digestHex(password), accountId};
}

// The provider must be spelled as externalAccountKey expects it, "facebook" or "gamecenter", or no
// request can ever form this key.
void TestServer::addIdentityExternalAccount(const std::string& accountId, const std::string& provider,
                                            const std::string& userId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->identityExternal[provider + "/" + userId] = accountId;
}

// One registration serves two routes: the graph query answers with this userId, and a Facebook
// login must send the same userId along with the token.
void TestServer::addFacebookUser(const std::string& accessToken, const std::string& userId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->facebookUsers[digestHex(accessToken)] = userId;
}

// Sets a mark and leaves the account's tokens in their maps. The session route reads the mark
// after it has recognised a refresh token, which is why a deleted account gets 403
// "account_deleted" and not 401 "invalid_grant".
void TestServer::deleteIdentityAccount(const std::string& accountId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->identityDeleted[accountId] = true;
}

// The migrate route uses this map to translate the publicAccountIds a client sends into player
// ids.
void TestServer::addPublicAccount(const std::string& publicAccountId, const std::string& playerId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->publicAccounts[publicAccountId] = playerId;
}

// Returns an empty string for an account that has not been migrated. The lookup uses find because
// operator[] would add an empty entry and is not available on a const map.
std::string TestServer::migratedPlayer(const std::string& accountId) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto it = m_services->migratedPlayers.find(accountId);
    return it == m_services->migratedPlayers.end() ? std::string() : it->second;
}

// Returns false for a path it does not serve, before anything is locked or recorded, so the caller
// can go on to other handlers. Once the path matches it returns true, for error answers too,
// because res is then filled.
bool TestServer::handleIdentityPost(const Request& req, Response& res)
{
    std::string app;
    std::string rest;
    if (!server_detail::splitAppPath(req.path, app, rest) || (rest != "sessions" && rest != "sessions/migrate"))
        return false;
    ServiceState& state = *m_services;
    // Held to the end of the request, so checking tokens and issuing new ones is one step for
    // other threads. std::mutex is not recursive: calling one of the public add methods from in
    // here would deadlock.
    std::lock_guard<std::mutex> lock(state.mutex);
    const bool migrate = rest == "sessions/migrate";
    const CloudRoute route = migrate ? CloudRoute::SessionMigrate : CloudRoute::IdentitySession;
    // Recorded before any check, so requests that are refused later are counted too.
    state.cloudRequests[route].push_back(req);
    auto appIt = state.apps.find(app);
    if (appIt == state.apps.end())
    {
        answerError(res, 404, "unknown_app");
        return true;
    }
    // With exceptions turned off, a body that is not JSON becomes a discarded value, so the shape
    // checks below begin with is_discarded.
    const json body = json::parse(req.body, nullptr, false);

    if (!migrate)
    {
        // The list has 14 names, and the count passed to isStringObject below must stay equal to
        // it; adding a name means changing both.
        static const char* const accessMembers[] = {
            "clientId",   "clientSalt", "clientSignature", "clientVersion",  "deviceType",
            "distributionChannel", "installationId", "locale", "os", "osVersion",
            "persistentGuid", "sdkVersion", "utcOffset", "vortelVersion"};
        // The order of the tests matters: operator[] on a const json has undefined behaviour for a
        // missing key, so each contains call must come before the access that relies on it.
        bool shapeOk = !body.is_discarded() && body.is_object() && body.size() == 2 && body.contains("access") &&
                       body.contains("refresh") && isStringObject(body["access"], 14) &&
                       body["refresh"].is_object() && body["refresh"].size() == 1 &&
                       body["refresh"].contains("token") &&
                       (body["refresh"]["token"].is_null() || body["refresh"]["token"].is_string());
        // shapeOk stands first in the condition, so body["access"] is not touched once an earlier
        // test has failed.
        for (const char* name : accessMembers)
            shapeOk = shapeOk && body["access"].contains(name);
        if (!shapeOk)
        {
            answerError(res, 400, "malformed_body");
            return true;
        }
        const json& access = body["access"];
        // The clientId in the body must repeat the app from the path, so a client cannot open a
        // session under one app with another app's id.
        if (access["clientId"] != app || access["sdkVersion"] != "3050200" || access["vortelVersion"] != "67082" ||
            access["os"] != "iOS")
        {
            state.verifierFaults.push_back("identity access");
            answerError(res, 400, "invalid_access");
            return true;
        }
        const std::string expected =
            expectedClientSignature(appIt->second, app, access["clientSalt"].get<std::string>());
        // An empty expected signature is refused explicitly; otherwise a request with an empty
        // clientSignature would compare equal to it.
        if (expected.empty() || expected != access["clientSignature"].get<std::string>())
        {
            state.verifierFaults.push_back("client signature");
            answerError(res, 401, "invalid_client");
            return true;
        }
        // Scripted answers are taken only after the request has been verified and before any token
        // is issued. A malformed request does not use one up, and a scripted failure leaves the
        // token maps unchanged.
        if (server_detail::takeScriptedAnswer(state, route, res))
            return true;
        // Stays empty when the refresh token is null, which makes the new session anonymous.
        // Exchanging an anonymous refresh token also ends with an empty account.
        std::string account;
        if (!body["refresh"]["token"].is_null())
        {
            auto known = state.identityRefreshTokens.find(digestHex(body["refresh"]["token"].get<std::string>()));
            if (known == state.identityRefreshTokens.end())
            {
                answerError(res, 401, "invalid_grant");
                return true;
            }
            account = known->second;
            // operator[] adds a false entry for an account seen for the first time, which reads as
            // not deleted.
            if (state.identityDeleted[account])
            {
                answerError(res, 403, "account_deleted");
                return true;
            }
        }
        // The refresh token that was presented is not erased, so it can be exchanged again.
        const auto tokens = issueIdentityTokens(state, account);
        res.contentType = "application/json";
        res.body = json{{"segments", json::array({1, 4})},
                        {"userAuth", {{"accessToken", tokens.first}, {"expiresIn", 3600}, {"refreshToken", tokens.second}}}}
                       .dump();
        return true;
    }

    // A fifth member is accepted only if it is publicAccountIds, and that must be a non-empty
    // array. The types of its elements are checked later, in the loop that looks them up.
    const bool shapeOk =
        !body.is_discarded() && body.is_object() &&
        (body.size() == 4 || (body.size() == 5 && body.contains("publicAccountIds"))) &&
        body.contains("env") && body.contains("signature") && body.contains("accessToken") &&
        body.contains("refreshToken") && body["env"].is_string() && body["signature"].is_string() &&
        body["accessToken"].is_string() && body["refreshToken"].is_string() &&
        (!body.contains("publicAccountIds") ||
         (body["publicAccountIds"].is_array() && !body["publicAccountIds"].empty()));
    if (!shapeOk)
    {
        answerError(res, 400, "malformed_body");
        return true;
    }
    if (!server_detail::checkSignedEnv(state, app, appIt->second, body["env"].get<std::string>(),
                                      body["signature"].get<std::string>(), res))
        return true;
    if (server_detail::takeScriptedAnswer(state, route, res))
        return true;
    const std::string refreshDigest = digestHex(body["refreshToken"].get<std::string>());
    const std::string accessDigest = digestHex(body["accessToken"].get<std::string>());
    auto refresh = state.identityRefreshTokens.find(refreshDigest);
    auto pair = state.identityAccessOfRefresh.find(refreshDigest);
    // Three cases share one answer: an unknown refresh token, an anonymous one, and one whose
    // access token came from another call. For example, the refresh token with serial 7 sent
    // beside the access token with serial 8 fails on the last comparison.
    if (refresh == state.identityRefreshTokens.end() || refresh->second.empty() ||
        pair == state.identityAccessOfRefresh.end() || pair->second != accessDigest)
    {
        answerError(res, 401, "invalid_identity_tokens");
        return true;
    }
    // operator[] creates an empty entry on the first migration and the reference fills it in
    // place. Later migrations of the account find the same player, so repeating the request does
    // not create a second one.
    std::string& player = state.migratedPlayers[refresh->second];
    if (player.empty())
        player = server_detail::makePlayer(state);
    // The session answer arrives as JSON text and is parsed again so that playerIds can be added
    // to it.
    json answer = json::parse(server_detail::makeSessionAnswer(state, player));
    if (body.contains("publicAccountIds"))
    {
        json ids = json::object();
        for (const json& id : body["publicAccountIds"])
        {
            if (!id.is_string())
            {
                answerError(res, 400, "malformed_body");
                return true;
            }
            // Unknown ids are left out and raise no error. If none is known, playerIds is still
            // present as an empty object.
            auto known = state.publicAccounts.find(id.get<std::string>());
            if (known != state.publicAccounts.end())
                ids[known->first] = known->second;
        }
        answer["playerIds"] = ids;
    }
    res.contentType = "application/json";
    res.body = answer.dump();
    return true;
}

void TestServer::installIdentityRoutes()
{
    // The handlers keep this raw pointer, so the state must live as long as the routes can be
    // called.
    ServiceState* state = m_services.get();
    route("POST", "/identity/3.0/xoid/login",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              state->cloudRequests[CloudRoute::IdentityAccountLogin].push_back(req);
              // The token is checked before the body, so a request with both a bad token and a bad
              // body gets 401.
              if (!anonymousAccess(*state, req))
              {
                  answerError(res, 401, "invalid_token");
                  return;
              }
              const auto pairs = server_detail::formPairs(req.body);
              // The check is literal: email must come first and password second, with nothing
              // else, and a Content-Type with an added charset parameter does not match.
              if (req.header("Content-Type") != "application/x-www-form-urlencoded" || pairs.size() != 2 ||
                  pairs[0].first != "email" || pairs[1].first != "password")
              {
                  answerError(res, 400, "malformed_body");
                  return;
              }
              if (server_detail::takeScriptedAnswer(*state, CloudRoute::IdentityAccountLogin, res))
                  return;
              auto account = state->identityEmails.find(pairs[0].second);
              if (account == state->identityEmails.end())
              {
                  answerError(res, 404, "not_found");
                  return;
              }
              // An unknown email gives 404 and a wrong password 401, so a client test can tell the
              // two apart.
              if (account->second.first != digestHex(pairs[1].second))
              {
                  answerError(res, 401, "wrong_password");
                  return;
              }
              answerTokens(res, issueIdentityTokens(*state, account->second.second));
          });
    route("POST", "/identity/2.0/external/auth",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              state->cloudRequests[CloudRoute::IdentityExternalAuth].push_back(req);
              if (!anonymousAccess(*state, req))
              {
                  answerError(res, 401, "invalid_token");
                  return;
              }
              const json body = json::parse(req.body, nullptr, false);
              std::string key;
              // externalAccountKey is called last because it needs both members to exist. A
              // Facebook token that is unknown or belongs to another user also makes it fail, so
              // that case is answered with 400, not 401.
              if (body.is_discarded() || !body.is_object() || body.size() != 2 || !body.contains("provider") ||
                  !body.contains("externalAttributes") ||
                  !externalAccountKey(*state, body["provider"], body["externalAttributes"], key))
              {
                  answerError(res, 400, "malformed_body");
                  return;
              }
              if (server_detail::takeScriptedAnswer(*state, CloudRoute::IdentityExternalAuth, res))
                  return;
              auto account = state->identityExternal.find(key);
              if (account == state->identityExternal.end())
              {
                  answerError(res, 404, "not_found");
                  return;
              }
              answerTokens(res, issueIdentityTokens(*state, account->second));
          });
    route("POST", "/identity/3.0/external/exists",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              state->cloudRequests[CloudRoute::IdentityExternalExists].push_back(req);
              const json body = json::parse(req.body, nullptr, false);
              std::string key;
              // This route reads no access token; the client identifies itself with clientId and
              // clientSecret in the body. The four members are exactly these two, provider and
              // externalAttributes.
              if (body.is_discarded() || !body.is_object() || body.size() != 4 || !body.contains("clientId") ||
                  !body.contains("clientSecret") || !body["clientId"].is_string() ||
                  !body["clientSecret"].is_string() || !body.contains("provider") ||
                  !body.contains("externalAttributes") ||
                  !externalAccountKey(*state, body["provider"], body["externalAttributes"], key))
              {
                  answerError(res, 400, "malformed_body");
                  return;
              }
              auto app = state->apps.find(body["clientId"].get<std::string>());
              if (app == state->apps.end() || app->second != body["clientSecret"].get<std::string>())
              {
                  answerError(res, 401, "invalid_client");
                  return;
              }
              if (server_detail::takeScriptedAnswer(*state, CloudRoute::IdentityExternalExists, res))
                  return;
              // Only looks the key up: no tokens are issued, and the status alone carries the
              // answer, with an empty object as the body on success.
              if (!state->identityExternal.count(key))
                  answerError(res, 404, "not_found");
              else
                  res.body = "{}";
          });
    route("GET", "/v2.7/me",
          [state](const Request& req, Response& res)
          {
              std::lock_guard<std::mutex> lock(state->mutex);
              state->cloudRequests[CloudRoute::GraphMe].push_back(req);
              // Runs before the token lookup, so a scripted answer applies whether or not the
              // access token is known.
              if (server_detail::takeScriptedAnswer(*state, CloudRoute::GraphMe, res))
                  return;
              auto user = state->facebookUsers.find(digestHex(req.param("access_token")));
              if (user == state->facebookUsers.end())
              {
                  answerError(res, 400, "invalid_token");
                  return;
              }
              res.contentType = "application/json";
              res.body = json{{"id", user->second}, {"name", "Player"}}.dump();
          });
}

} // namespace testserver
