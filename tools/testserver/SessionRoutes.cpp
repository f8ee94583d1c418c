// The fake cloud's session routes (register, login, refresh), its applications and issued tokens, and the
// verifiers of the env signature and of the two environment texts. Written with OpenSSL and nlohmann-json
// only, independently of the SDK's own code, so a fault on one side is not mirrored on the other.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>

namespace testserver
{

using nlohmann::json;

namespace
{
// Each digest byte becomes two lower-case digits, high half first, so 0xAF gives "af". A SHA-256
// digest is therefore 64 characters and an MD5 digest 32.
std::string hexDigest(const std::string& text, const EVP_MD* md)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, md, nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i)
    {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}
} // namespace

std::string digestHex(const std::string& text)
{
    return hexDigest(text, EVP_sha256());
}

std::string md5Hex(const std::string& text)
{
    return hexDigest(text, EVP_md5());
}

namespace
{

// The encoder writes the standard alphabet with padding. The loops below then turn it into the URL
// form: '+' becomes '-', '/' becomes '_', and trailing '=' characters go.
std::string base64UrlUnpadded(const unsigned char* data, size_t length)
{
    // EVP_EncodeBlock writes four characters per started group of three bytes plus a terminating
    // NUL, hence the extra 1. A 32-byte MAC needs 44 + 1; the resize drops the NUL and stripping
    // the one '=' leaves 43.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(length));
    out.resize(size_t(written));
    for (char& c : out)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

// The result has two characters per requested byte, so 8 gives 16. It is cut from a SHA-256
// digest, so a request above 32 bytes would still yield just 64 characters.
std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), int(bytes));
    return digestHex(raw).substr(0, bytes * 2);
}

// The member names, sorted, must be exactly these (nlohmann keeps objects sorted).
bool hasExactlyMembers(const json& object, std::initializer_list<const char*> names)
{
    // Equal size plus the presence of each name rules out extra members without comparing lists.
    // This holds only while the names passed in are distinct.
    if (!object.is_object() || object.size() != names.size())
        return false;
    for (const char* name : names)
        if (!object.contains(name))
            return false;
    return true;
}

bool isNonEmptyString(const json& object, const char* name)
{
    // A missing member, a member of another type and an empty string all give false, so callers
    // need no separate presence test.
    auto it = object.find(name);
    return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

// The text must be the compact form in key order, which is what nlohmann writes for a parsed value.
std::string parseCompact(const std::string& text, json& out)
{
    // With exceptions turned off, bad input gives a discarded value instead of a throw, and that
    // value must be tested before anything else is read from it.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded())
        return "not JSON";
    if (!out.is_object())
        return "not an object";
    // Writing the value back and comparing catches whatever parsing forgives: spaces, another
    // member order, repeated keys or different escapes. The text {"a": 1} parses, but dumps as
    // {"a":1} and is refused.
    if (out.dump() != text)
        return "not compact JSON in key order";
    return {};
}

} // namespace

namespace server_detail
{
// For "/session/1/apps/app1/sessions/login" app becomes "app1" and rest "sessions/login". A path
// without the prefix, or without a slash after the app, returns false and leaves both outputs
// untouched.
bool splitAppPath(const std::string& path, std::string& app, std::string& rest)
{
    static const std::string prefix = "/session/1/apps/";
    if (path.rfind(prefix, 0) != 0)
        return false;
    const size_t slash = path.find('/', prefix.size());
    if (slash == std::string::npos)
        return false;
    app = path.substr(prefix.size(), slash - prefix.size());
    rest = path.substr(slash + 1);
    return true;
}
} // namespace server_detail

namespace
{

// "app/<app>/sessions/<name>" -> app and name; false for other paths.
bool splitSessionPath(const std::string& path, std::string& app, std::string& name)
{
    std::string rest;
    if (!server_detail::splitAppPath(path, app, rest) || rest.rfind("sessions/", 0) != 0)
        return false;
    // 9 is the length of "sessions/". The name is written even when it is none of the three
    // accepted ones, so callers must go by the return value.
    name = rest.substr(9);
    return name == "register" || name == "login" || name == "refresh";
}

void answerJson(Response& res, int status, const std::string& error)
{
    res.status = status;
    res.contentType = "application/json";
    res.body = json{{"error", error}}.dump();
}

// Gives the member of the player record that holds a network's id, or nullptr for an unknown type.
// The types match those readNetwork accepts, so after a successful readNetwork the result is not
// null; a type taken from a path has to be tested.
const char* networkIdKey(const std::string& type)
{
    if (type == "facebook")
        return "facebookNetworkId";
    if (type == "gamecenter")
        return "gameCenterNetworkId";
    if (type == "dummy")
        return "dummyNetworkId";
    if (type == "tazelaccount")
        return "tazelAccountNetworkId";
    if (type == "google")
        return "googleNetworkId";
    return nullptr;
}

} // namespace

// Works on a copy mapped back to the standard alphabet. A '+' or '/' in the input is refused,
// because it shows that the sender did not use the URL form.
bool TestServer::decodeBase64Url(const std::string& text, std::string& out)
{
    std::string standard = text;
    for (char& c : standard)
    {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (c == '+' || c == '/')
            return false;
    }
    // EVP_DecodeBlock takes whole groups of four, so the stripped padding is put back first: "QQ"
    // becomes "QQ==". That decodes to three bytes, and the loop further down takes off two for the
    // padding, leaving the single byte "A".
    while (standard.size() % 4 != 0)
        standard += '=';
    out.assign(standard.size() / 4 * 3 + 1, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(standard.data()),
                                        int(standard.size()));
    if (written < 0)
        return false;
    size_t size = size_t(written);
    for (size_t i = standard.size(); i > 0 && standard[i - 1] == '='; --i)
        --size; // EVP_DecodeBlock counts the padding as zero bytes
    out.resize(size);
    return true;
}

// The MAC covers the env text exactly as sent, still encoded, so no JSON is read here. An empty
// result means a match; checkSignedEnv compares the other result, "signature", literally to choose
// its error code.
std::string TestServer::checkSignature(const std::string& env, const std::string& signature,
                                       const std::string& clientSecret)
{
    std::string key = clientSecret;
    // Short secrets are filled up to 32 bytes, so "secret" gets 26 filler characters. Longer
    // secrets are used whole. A signer must pad the same way or no signature will match.
    if (key.size() < 32)
        key.append(32 - key.size(), hxn::protocol::kKeyFiller);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(env.data()),
         env.size(), mac, &size);
    // Overwrites the padded key copy before its memory is released. OPENSSL_cleanse is used
    // because a plain overwrite just before destruction may be optimised away.
    OPENSSL_cleanse(key.data(), key.size());
    return base64UrlUnpadded(mac, size) == signature ? std::string() : std::string("signature");
}

// Returns the first fault found, or an empty string when the text passes. The member check comes
// before the value checks at each level, because nlohmann's operator[] on a const object requires
// the key to exist.
std::string TestServer::checkEnvironment(const std::string& envJson, const std::string& appId)
{
    json env;
    if (std::string fault = parseCompact(envJson, env); !fault.empty())
        return "env: " + fault;
    if (!hasExactlyMembers(env, {"app", "device"}))
        return "env: members are not app and device";
    const json& app = env["app"];
    if (!hasExactlyMembers(app, {"appId", "buildId", "definition", "distributionChannel", "installationId",
                                 "plimbSdkVersion", "version"}))
        return "env: app members";
    for (const auto& [name, value] : app.items())
        if (!value.is_string())
            return "env: app " + name + " is not a string";
    // Ties the signed text to the app named in the path, so an env made for one app is refused on
    // another app's route.
    if (app["appId"] != appId)
        return "env: appId is not the route's";
    if (app["plimbSdkVersion"] != "3.5.2.0")
        return "env: plimbSdkVersion";
    if (!isNonEmptyString(app, "installationId"))
        return "env: installationId empty";
    const json& device = env["device"];
    if (!hasExactlyMembers(device, {"deviceType", "id", "os", "osVersion", "utcOffset"}))
        return "env: device members";
    // utcOffset is left out of this list because it must be a number, which is tested below.
    for (const char* name : {"deviceType", "id", "os", "osVersion"})
        if (!device[name].is_string())
            return std::string("env: device ") + name + " is not a string";
    if (device["os"] != "iOS")
        return "env: os";
    // True for negative and positive whole numbers. The string "3600" and the fraction 3600.0 are
    // both refused.
    if (!device["utcOffset"].is_number_integer())
        return "env: utcOffset is not an integer";
    return {};
}

// Same scheme as checkEnvironment, but for a flat object in which every value is a string, the UTC
// offset included.
std::string TestServer::checkAppEnvironment(const std::string& appEnvJson)
{
    json env;
    if (std::string fault = parseCompact(appEnvJson, env); !fault.empty())
        return "app env: " + fault;
    // definition may be absent, but when present it must not be empty. The exact member list
    // therefore has ten names with it and nine without.
    const bool withDefinition = env.contains("definition");
    if (withDefinition ? !hasExactlyMembers(env, {"buildId", "clientVersion", "definition", "deviceType",
                                                 "distChannel", "installationId", "locale", "os", "osVersion",
                                                 "utcOffsetInSeconds"})
                       : !hasExactlyMembers(env, {"buildId", "clientVersion", "deviceType", "distChannel",
                                                 "installationId", "locale", "os", "osVersion",
                                                 "utcOffsetInSeconds"}))
        return "app env: members";
    for (const auto& [name, value] : env.items())
        if (!value.is_string())
            return "app env: " + name + " is not a string";
    if (withDefinition && env["definition"] == "")
        return "app env: empty definition";
    if (env["os"] != "iOS")
        return "app env: os";
    if (!isNonEmptyString(env, "locale"))
        return "app env: empty locale";
    const std::string offset = env["utcOffsetInSeconds"];
    char* end = nullptr;
    // The number itself is discarded; what counts is where strtol stopped. "3600" ends at the
    // terminator and passes, "3600s" stops at the 's' and fails. An empty text also ends at the
    // terminator, so it needs its own test.
    std::strtol(offset.c_str(), &end, 10);
    if (offset.empty() || *end != '\0')
        return "app env: utcOffsetInSeconds is not an integer";
    return {};
}

std::string TestServer::sampleAppId()
{
    return "app1";
}

std::string TestServer::sampleAppSecret()
{
    const char* setting = std::getenv("TORVO_TESTSERVER_SECRET");
    // A variable that is set but empty counts as unset and gives the default.
    return setting && *setting ? setting : "secret";
}

void TestServer::addApp(std::string appId, std::string clientSecret)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    // Adding an app id a second time replaces its secret.
    m_services->apps[std::move(appId)] = std::move(clientSecret);
}

// The values are read when a session answer is built, so tokens already issued keep their expiry.
// An empty log level leaves the deviceLogLevel member out of the answer.
void TestServer::setSessionAnswer(std::string deviceLogLevel, int accessTokenLifetimeSeconds)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->deviceLogLevel = std::move(deviceLogLevel);
    m_services->accessTokenLifetime = accessTokenLifetimeSeconds;
}

// Issued tokens are marked rather than erased, so their owner can still be looked up while
// tokenAccepted refuses them. The inner block releases the mutex before setAccessToken is called,
// the same order handleSessionPost keeps.
void TestServer::revokeAccessTokens()
{
    {
        std::lock_guard<std::mutex> lock(m_services->mutex);
        for (auto& [digest, token] : m_services->accessTokens)
            token.revoked = true;
    }
    // tokenAccepted compares with this single token before it looks at the issued ones, so it has
    // to be cleared too or it would outlive the revocation.
    setAccessToken("");
}

void TestServer::addRefreshToken(const std::string& refreshToken, const std::string& playerId)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    // The map is keyed by the token's digest, so lookups must hash the token first, as the refresh
    // route does.
    m_services->refreshTokens[digestHex(refreshToken)] = playerId;
    // sessionAnswer parses the stored record of the token's player, so a record must exist by the
    // time the token is used. An existing record is left as it is.
    if (!m_services->players.count(playerId))
        m_services->players[playerId] =
            json{{"customerId", 0}, {"data", {{"private", json::object()}, {"public", json::object()}}},
                 {"id", playerId}}
                .dump();
}

std::vector<std::string> TestServer::verifierFaults() const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    // The copy is made while the lock is still held, so the caller can read it without racing a
    // request.
    return m_services->verifierFaults;
}

std::string TestServer::playerJson(const std::string& playerId) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto it = m_services->players.find(playerId);
    // An unknown player gives an empty string, which no stored record can be, since records are
    // JSON objects.
    return it == m_services->players.end() ? std::string() : it->second;
}

// A token passes either as the single one set with setAccessToken, which has no expiry here, or as
// an issued one that is neither revoked nor expired.
bool TestServer::tokenAccepted(const std::string& token) const
{
    // accessToken() is empty when no single token is set, so without this test a request without a
    // token would match it.
    if (token.empty())
        return false;
    if (token == accessToken())
        return true;
    std::lock_guard<std::mutex> lock(m_services->mutex);
    auto it = m_services->accessTokens.find(digestHex(token));
    // The steady clock keeps expiry independent of changes to the system time. The comparison is
    // strict, so a lifetime of 0 makes a token that is expired from the start.
    return it != m_services->accessTokens.end() && !it->second.revoked &&
           std::chrono::steady_clock::now() < it->second.expires;
}

namespace
{

// Reads the login's network account: the network's id for the player link, or a fault (status, error).
struct NetworkAccount
{
    std::string type;
    // Joined with the type as "type/id", for example "dummy/bob", this is the key in networkLinks.
    std::string id;
    // Empty for the other networks, which makes the login route skip its password handling.
    std::string passwordDigest; // tazelaccount only
};

// Returns false for any bad shape and leaves the error code to the caller: login answers
// invalid_credentials, adding a network answers malformed_body. The account may be partly filled
// on false, so it must not be used then.
bool readNetwork(const json& network, NetworkAccount& account)
{
    if (!hasExactlyMembers(network, {"credentials", "type"}) || !network["type"].is_string() ||
        !network["credentials"].is_string())
        return false;
    account.type = network["type"];
    const std::string credentials = network["credentials"];
    if (credentials.empty())
        return false;
    if (account.type == "dummy")
    {
        account.id = credentials;
        return true;
    }
    if (account.type == "facebook")
    {
        // The id is derived from the credentials, so the same text leads to the same player at
        // each login and a different text to another one.
        account.id = "fb-" + digestHex(credentials).substr(0, 12);
        return true;
    }
    // From here on the credentials are a JSON text carried inside a JSON string, which needs a
    // second parse. An unknown type also gets this far and ends in the final return false.
    const json token = json::parse(credentials, nullptr, false);
    if (token.is_discarded() || !token.is_object())
        return false;
    if (account.type == "tazelaccount")
    {
        if (!hasExactlyMembers(token, {"email", "password"}) || !isNonEmptyString(token, "email") ||
            !isNonEmptyString(token, "password"))
            return false;
        account.id = token["email"];
        // Only the digest leaves this function; the login route compares digests, not passwords.
        account.passwordDigest = digestHex(token["password"].get<std::string>());
        return true;
    }
    if (account.type == "gamecenter")
    {
        if (!hasExactlyMembers(token, {"bundleId", "playerId", "publicKeyUrl", "salt", "signature", "timestamp"}))
            return false;
        for (const char* name : {"bundleId", "playerId", "publicKeyUrl", "salt", "signature"})
            if (!isNonEmptyString(token, name))
                return false;
        // nlohmann parses a whole number without a minus sign as unsigned, so 0 passes while -1,
        // 1.5 and "1" are refused.
        if (!token["timestamp"].is_number_unsigned())
            return false;
        account.id = token["playerId"];
        return true;
    }
    if (account.type == "google")
    {
        if (!isNonEmptyString(token, "applicationClientId"))
            return false;
        // Two forms are accepted, one with an access token and one with a server auth code. The
        // member lists are exact, so mixing the two matches neither.
        const bool byToken = hasExactlyMembers(token, {"accessToken", "applicationClientId"}) &&
                             isNonEmptyString(token, "accessToken");
        const bool byCode = hasExactlyMembers(token, {"applicationClientId", "clientSecret", "redirectUri",
                                                      "serverAuthCode"}) &&
                            isNonEmptyString(token, "serverAuthCode");
        if (!byToken && !byCode)
            return false;
        // The digest covers the whole credentials text, so a new token or code gives a new id even
        // with the same client id.
        account.id = "g-" + digestHex(credentials).substr(0, 12);
        return true;
    }
    return false;
}

// The caller must hold the state's mutex. The serial is raised first and shared by the id and
// customerId: from 6, the next player is "player-7" with customerId 7. The record is stored before
// welcomePlayer runs, so it can already be found there.
std::string newPlayer(TestServer::ServiceState& state)
{
    const std::string id = "player-" + std::to_string(++state.playerSerial);
    // Records are kept as JSON text, not as objects, so each change is a parse, an edit and a dump
    // back into the map.
    state.players[id] = json{{"customerId", state.playerSerial},
                             {"data", {{"private", json::object()}, {"public", json::object()}}},
                             {"id", id}}
                            .dump();
    server_detail::welcomePlayer(state, id);
    return id;
}

// A session response for the player; the refresh token is issued anew unless one is given.
std::string sessionAnswer(TestServer::ServiceState& state, const std::string& playerId, std::string refreshToken)
{
    // One serial marks everything issued together: with 12 the tokens start "at-12-" and "rt-12-"
    // and sessionId is 12. The caller must hold the mutex, since the counters and token maps
    // change here.
    const std::string serial = std::to_string(++state.sessionSerial);
    const std::string accessToken = "at-" + serial + "-" + randomHex(8);
    // A refresh passes its own token in and gets the same one back, so that token stays valid.
    // Register and login pass an empty string and get a new one.
    if (refreshToken.empty())
    {
        refreshToken = "rt-" + serial + "-" + randomHex(16);
        state.refreshTokens[digestHex(refreshToken)] = playerId;
    }
    TestServer::ServiceState::IssuedToken issued;
    issued.playerId = playerId;
    // The same lifetime is recorded on two clocks: the steady one, which tokenAccepted compares,
    // and the wall clock as seconds since the epoch.
    issued.expires = std::chrono::steady_clock::now() + std::chrono::seconds(state.accessTokenLifetime);
    issued.wallExpires = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         state.accessTokenLifetime;
    state.accessTokens[digestHex(accessToken)] = issued;
    // The player must already have a record. An unknown id would insert an empty text here, and
    // parsing that throws.
    json answer{{"accessToken", accessToken},
                {"accessTokenExpiresIn", state.accessTokenLifetime},
                {"player", json::parse(state.players[playerId])},
                {"refreshToken", refreshToken},
                {"sessionId", state.sessionSerial}};
    if (!state.deviceLogLevel.empty())
        answer["deviceLogLevel"] = state.deviceLogLevel;
    return answer.dump();
}

} // namespace

namespace
{

// Takes the next scripted answer of the route into the response; false without one.
bool takeScripted(TestServer::ServiceState& state, TestServer::CloudRoute route, Response& res)
{
    // Indexing creates an empty queue for a route that was never scripted, which then counts as no
    // script. The caller must hold the mutex.
    auto& script = state.cloudScripts[route];
    if (script.empty())
        return false;
    // Each scripted answer is used once, in the order queued; when the queue is empty the route
    // behaves normally again.
    TestServer::CloudAnswer answer = std::move(script.front());
    script.pop_front();
    res.status = answer.status;
    res.contentType = "application/json";
    // A connection that is to be dropped partway needs some body to cut. An empty one becomes 256
    // spaces, so closeAfterBytes is 128.
    res.body = answer.body.empty() && answer.drop ? std::string(256, ' ') : answer.body;
    res.stallBeforeHeadersMs = answer.stallMs;
    if (answer.drop)
        res.closeAfterBytes = res.body.size() / 2;
    return true;
}

// Holds the mutex for the whole query. The request is recorded before it is checked, so malformed
// ones are kept as well.
void answerPlayersQuery(TestServer::ServiceState& state, const Request& req, Response& res)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.cloudRequests[TestServer::CloudRoute::PlayersQuery].push_back(req);
    const json body = json::parse(req.body, nullptr, false);
    // Maps the query type to the network part of a link key. The empty string for "ID" means the
    // values are player ids already and no link is looked up.
    static const std::map<std::string, std::string> kinds = {
        {"ID", ""}, {"DUMMY_ID", "dummy"}, {"GAMECENTER_ID", "gamecenter"}, {"FACEBOOK_ID", "facebook"}};
    if (body.is_discarded() || !hasExactlyMembers(body, {"type", "values"}) || !body["type"].is_string() ||
        !kinds.count(body["type"].get<std::string>()) || !body["values"].is_array())
    {
        answerJson(res, 400, "malformed_body");
        return;
    }
    for (const json& value : body["values"])
        if (!value.is_string())
        {
            answerJson(res, 400, "malformed_body");
            return;
        }
    // Comes after the checks, so a malformed request gets its 400 and does not use up a scripted
    // answer.
    if (takeScripted(state, TestServer::CloudRoute::PlayersQuery, res))
        return;
    const std::string network = kinds.at(body["type"].get<std::string>());
    json players = json::object();
    for (const json& value : body["values"])
    {
        const std::string asked = value;
        std::string id = asked;
        if (!network.empty())
        {
            // For type DUMMY_ID and value "bob" the key is "dummy/bob", and the linked player's id
            // replaces the value for the lookup below.
            auto link = state.networkLinks.find(network + "/" + asked);
            id = link == state.networkLinks.end() ? std::string() : link->second;
        }
        auto player = state.players.find(id);
        // Unknown values are left out of the answer; they do not fail the query.
        if (player == state.players.end())
            continue;
        json object = json::parse(player->second);
        // Works on a parsed copy, so the private data is kept from the answer but stays in the
        // stored record.
        object["data"].erase("private");
        // Keyed by the value asked for, which for a network query is the network's id and not the
        // player's. A value given twice yields one entry.
        players[asked] = object;
    }
    res.contentType = "application/json";
    res.body = json{{"players", players}}.dump();
}

} // namespace

// False means the path or method is not one of the player routes, and handleSessionPost goes on to
// try others. True means the response is settled, refusals included.
bool TestServer::handlePlayerRoute(const Request& req, Response& res)
{
    static const std::string prefix = "/session/1/apps/";
    if (req.path.rfind(prefix, 0) != 0)
        return false;
    const size_t appEnd = req.path.find('/', prefix.size());
    // 9 is the length of "/players/", which must follow the app directly.
    if (appEnd == std::string::npos || req.path.compare(appEnd, 9, "/players/") != 0)
        return false;
    // The id is one segment of the path as sent; the decoded path may hold a "/" of an encoded id.
    const std::string rest = req.path.substr(appEnd + 9);
    std::string playerId = rest;
    std::string tail;
    // The last "/networks" splits the rest: "p1/networks/dummy" gives player "p1" and tail
    // "networks/dummy". Position 0 is not split, as it would leave an empty player id.
    const size_t networks = rest.rfind("/networks");
    if (networks != std::string::npos && networks > 0)
    {
        playerId = rest.substr(0, networks);
        tail = rest.substr(networks + 1);
    }
    CloudRoute route;
    // Method and tail together choose the route. A POST to "/players/query" has an empty tail,
    // matches none of these and is left to handleSessionPost. A DELETE needs a network name after
    // the 9 characters of "networks/".
    if (req.method == "PUT" && tail.empty())
        route = CloudRoute::PlayerUpdate;
    else if (req.method == "POST" && tail == "networks")
        route = CloudRoute::PlayerAddNetwork;
    else if (req.method == "DELETE" && tail.rfind("networks/", 0) == 0 && tail.size() > 9)
        route = CloudRoute::PlayerRemoveNetwork;
    else
        return false;
    // requireAccessToken returns a handler that is run at once on req and res. The mutex is taken
    // inside the lambda and not before, because tokenAccepted locks the same mutex and std::mutex
    // cannot be locked twice by one thread.
    requireAccessToken(
        [this, route, playerId, tail](const Request& r, Response& out)
        {
            ServiceState& state = *m_services;
            std::lock_guard<std::mutex> lock(state.mutex);
            state.cloudRequests[route].push_back(r);
            // An issued token may act only for its own player. A token without an entry, such as
            // one set through setAccessToken, has no known owner, so no comparison is made.
            auto token = state.accessTokens.find(digestHex(r.header(kAccessTokenHeader)));
            if (token != state.accessTokens.end() && token->second.playerId != playerId)
            {
                answerJson(out, 403, "not_your_player");
                return;
            }
            const json body = json::parse(r.body, nullptr, false);
            if (route == CloudRoute::PlayerUpdate)
            {
                // data must be an object; gender and birthday may be missing but must be strings
                // when sent. A body that failed to parse is not an object and fails here too.
                const bool ok = body.is_object() && body.contains("data") && body["data"].is_object() &&
                                body.size() <= 3 && (!body.contains("gender") || body["gender"].is_string()) &&
                                (!body.contains("birthday") || body["birthday"].is_string());
                if (!ok)
                {
                    answerJson(out, 400, "malformed_body");
                    return;
                }
            }
            NetworkAccount account;
            if (route == CloudRoute::PlayerAddNetwork && (body.is_discarded() || !readNetwork(body, account)))
            {
                answerJson(out, 400, "malformed_body");
                return;
            }
            // Placed before the player lookup, so a scripted answer also works for an unknown
            // player and leaves the stored record unchanged.
            if (takeScripted(state, route, out))
                return;
            auto player = state.players.find(playerId);
            if (player == state.players.end())
            {
                answerJson(out, 404, "unknown_player");
                return;
            }
            json object = json::parse(player->second);
            out.contentType = "application/json";
            // Default answer for an update or a removal; adding a network replaces it with the
            // network id.
            out.body = "{}";
            if (route == CloudRoute::PlayerUpdate)
            {
                // A member that is not sent keeps its stored value, unlike the two data sides
                // below.
                for (const char* member : {"gender", "birthday"})
                    if (body.contains(member))
                        object[member] = body[member];
                // Both sides are replaced whole, not merged. Sending just
                // {"data":{"public":{"a":1}}} therefore resets private to an empty object.
                for (const char* side : {"public", "private"})
                    object["data"][side] = body["data"].contains(side) && body["data"][side].is_object()
                                               ? body["data"][side]
                                               : json::object();
            }
            else if (route == CloudRoute::PlayerAddNetwork)
            {
                const std::string link = account.type + "/" + account.id;
                // Adding a link the same player already has succeeds again; one held by another
                // player gives 409 before anything is changed.
                if (state.networkLinks.count(link) && state.networkLinks[link] != playerId)
                {
                    answerJson(out, 409, "linked_elsewhere");
                    return;
                }
                state.networkLinks[link] = playerId;
                object[networkIdKey(account.type)] = account.id;
                out.body = json{{"networkId", account.id}}.dump();
            }
            else
            {
                // Skips "networks/" to get the type. It comes straight from the path, so it may be
                // unknown and the null test is needed.
                const char* key = networkIdKey(tail.substr(9));
                if (!key)
                {
                    answerJson(out, 400, "unknown_network");
                    return;
                }
                // The link key is rebuilt from the id in the record, so it has to be erased before
                // that member is. Removing a network the player does not have still answers "{}".
                if (object.contains(key))
                {
                    state.networkLinks.erase(tail.substr(9) + "/" + object[key].get<std::string>());
                    object.erase(key);
                }
            }
            // Reached only on success; the error returns above leave the stored record as it was.
            player->second = object.dump();
        })(req, res);
    return true;
}

namespace server_detail
{
// Gives code outside this file access to the file-local helper. It takes no lock, so the caller
// must hold the state's mutex; the same goes for the next two functions.
std::string makePlayer(TestServer::ServiceState& state)
{
    return newPlayer(state);
}

std::string makeSessionAnswer(TestServer::ServiceState& state, const std::string& playerId)
{
    // The empty refresh token makes sessionAnswer issue a new one along with the access token.
    return sessionAnswer(state, playerId, std::string());
}

bool takeScriptedAnswer(TestServer::ServiceState& state, TestServer::CloudRoute route, Response& res)
{
    return takeScripted(state, route, res);
}

void answerError(Response& res, int status, const std::string& error)
{
    answerJson(res, status, error);
}

// Checks the signature first (401) and decodes and checks the content only if it matches (400). On
// false the response is already filled in and the caller just returns. The caller must hold the
// mutex, as a fault is appended to the shared list.
bool checkSignedEnv(TestServer::ServiceState& state, const std::string& app, const std::string& clientSecret,
                    const std::string& env, const std::string& signature, Response& res)
{
    std::string fault = TestServer::checkSignature(env, signature, clientSecret);
    int faultStatus = 401;
    if (fault.empty())
    {
        std::string decoded;
        fault = TestServer::decodeBase64Url(env, decoded) ? TestServer::checkEnvironment(decoded, app)
                                                          : "env: not base64url";
        faultStatus = 400;
    }
    if (fault.empty())
        return true;
    // The exact fault text goes to the list that verifierFaults returns, while the client sees
    // just one of two general codes.
    state.verifierFaults.push_back(fault);
    answerJson(res, faultStatus, fault == "signature" ? "invalid_signature" : "invalid_env");
    return false;
}
} // namespace server_detail

bool TestServer::handleSessionPost(const Request& req, Response& res)
{
    // Tried before the mutex is taken below, since handlePlayerRoute locks it itself.
    if (handlePlayerRoute(req, res) || handleIdentityPost(req, res))
        return true;
    std::string app;
    std::string name;
    static const std::string prefix = "/session/1/apps/";
    // 14 is the length of "/players/query". The size test demands at least one character of app
    // name, and the last condition demands that the first slash after the app starts this suffix,
    // so the app is a single segment.
    if (req.path.rfind(prefix, 0) == 0 && req.path.size() > prefix.size() + 14 &&
        req.path.compare(req.path.size() - 14, 14, "/players/query") == 0 &&
        req.path.find('/', prefix.size()) == req.path.size() - 14)
    {
        requireAccessToken([this](const Request& r, Response& out) { answerPlayersQuery(*m_services, r, out); })(
            req, res);
        return true;
    }
    if (!splitSessionPath(req.path, app, name))
        return false;
    // splitSessionPath lets through just these three names, so the last case can only be refresh.
    const CloudRoute route = name == "register" ? CloudRoute::SessionRegister
                             : name == "login"  ? CloudRoute::SessionLogin
                                                : CloudRoute::SessionRefresh;
    ServiceState& state = *m_services;
    // A unique_lock, because the refresh case has to release it before the function ends.
    std::unique_lock<std::mutex> lock(state.mutex);
    state.cloudRequests[route].push_back(req);
    if (route == CloudRoute::SessionRefresh)
    {
        // Counts each refresh request, also those refused below. The stall likewise applies to
        // refusals, but a scripted answer later overwrites it with its own.
        ++state.refreshCount;
        res.stallBeforeHeadersMs = state.refreshStallMs;
        if (!state.refreshSucceeds)
        {
            answerJson(res, 400, "invalid_grant");
            return true;
        }
    }

    const json body = json::parse(req.body, nullptr, false);
    // The member check guards the lookups after it, since body is const and its keys must exist.
    // The network member's type is not tested here; readNetwork does that for login.
    const bool shapeOk =
        !body.is_discarded() &&
        (route == CloudRoute::SessionRegister ? hasExactlyMembers(body, {"env", "signature"})
         : route == CloudRoute::SessionLogin  ? hasExactlyMembers(body, {"env", "network", "signature"})
                                              : hasExactlyMembers(body, {"env", "refreshToken", "signature"})) &&
        body["env"].is_string() && body["signature"].is_string() &&
        (route != CloudRoute::SessionRefresh || body["refreshToken"].is_string());
    if (!shapeOk)
    {
        answerJson(res, 400, "malformed_body");
        return true;
    }
    auto appIt = state.apps.find(app);
    if (appIt == state.apps.end())
    {
        answerJson(res, 404, "unknown_app");
        return true;
    }
    // Runs before the scripted answers, so even a scripted route records faults in the signature
    // or env and refuses the request.
    if (!server_detail::checkSignedEnv(state, app, appIt->second, body["env"].get<std::string>(),
                                      body["signature"].get<std::string>(), res))
        return true;

    // A scripted answer goes out as it stands.
    if (takeScripted(state, route, res))
        return true;

    std::string playerId;
    std::string refreshToken;
    if (route == CloudRoute::SessionRegister)
        playerId = newPlayer(state);
    else if (route == CloudRoute::SessionLogin)
    {
        NetworkAccount account;
        if (!readNetwork(body["network"], account))
        {
            answerJson(res, 400, "invalid_credentials");
            return true;
        }
        const std::string link = account.type + "/" + account.id;
        auto linked = state.networkLinks.find(link);
        // A known account logs in to its linked player; for accounts with a password the digest
        // must match the stored one first.
        if (linked != state.networkLinks.end())
        {
            if (!account.passwordDigest.empty() && state.accountPasswords[account.id] != account.passwordDigest)
            {
                answerJson(res, 401, "wrong_password");
                return true;
            }
            playerId = linked->second;
        }
        else
        {
            // The first login of an account creates its player, links it and, where there is a
            // password, stores its digest for later logins.
            playerId = newPlayer(state);
            state.networkLinks[link] = playerId;
            if (!account.passwordDigest.empty())
                state.accountPasswords[account.id] = account.passwordDigest;
            // newPlayer has already stored the record, so it is read back, given the network id
            // and written again before sessionAnswer copies it into the response.
            json player = json::parse(state.players[playerId]);
            player[networkIdKey(account.type)] = account.id;
            state.players[playerId] = player.dump();
        }
    }
    else
    {
        refreshToken = body["refreshToken"];
        // An unknown token gives 401, whereas the switched-off refresh above gives 400 with the
        // same error text.
        auto known = state.refreshTokens.find(digestHex(refreshToken));
        if (known == state.refreshTokens.end())
        {
            answerJson(res, 401, "invalid_grant");
            return true;
        }
        playerId = known->second;
    }
    res.contentType = "application/json";
    res.body = sessionAnswer(state, playerId, refreshToken);
    if (route == CloudRoute::SessionRefresh)
    {
        // A single accepted token set with setAccessToken follows the refresh.
        const std::string issued = json::parse(res.body)["accessToken"];
        // Released first so that accessToken and setAccessToken are called without the services
        // mutex held.
        lock.unlock();
        // With no single token set nothing is changed, and the new token is accepted through its
        // entry in accessTokens.
        if (!accessToken().empty())
            setAccessToken(issued);
    }
    return true;
}

} // namespace testserver
