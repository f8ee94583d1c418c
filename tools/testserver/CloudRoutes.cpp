// The fake cloud's test-device routes: registration, removal and the remote device log.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace testserver
{

namespace
{

// The size test comes first because the subtraction would wrap round for a text shorter than the
// tail.
bool hasSuffix(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The part after "/session/1/apps/<app>/", or empty when the path is not app-scoped.
std::string appRelative(const std::string& path)
{
    static const std::string prefix = "/session/1/apps/";
    if (path.rfind(prefix, 0) != 0)
        return {};
    // "/session/1/apps/demo/test_devices/7" gives "test_devices/7". With nothing after the app
    // name there is no slash to find, and the result is empty.
    const size_t slash = path.find('/', prefix.size());
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// The test-device body: exactly the four string members.
bool isDeviceBody(const std::string& body)
{
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    // A size of four together with the four names checked below leaves no room for an extra
    // member.
    if (j.is_discarded() || !j.is_object() || j.size() != 4)
        return false;
    for (const char* name : {"name", "os", "osVersion", "type"})
        if (!j.contains(name) || !j[name].is_string())
            return false;
    return true;
}

// The device-log body: {"logs": [...]} of entries with the string members level, message and tag and the
// number time.
bool isLogsBody(const std::string& body)
{
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 1 || !j.contains("logs") || !j["logs"].is_array())
        return false;
    // An empty "logs" array passes, since there is no entry to reject.
    for (const nlohmann::json& entry : j["logs"])
    {
        if (!entry.is_object() || entry.size() != 4 || !entry.contains("time") || !entry["time"].is_number())
            return false;
        for (const char* name : {"level", "message", "tag"})
            if (!entry.contains(name) || !entry[name].is_string())
                return false;
    }
    return true;
}

} // namespace

// Computes the signature a client should send, for comparison with the real one. The secret
// followed by the decoded salt is hashed repeatedly with SHA-1, the 20-byte result keys an
// HMAC-SHA1 over the client id, and the MAC is returned as 40 uppercase hex digits. A salt that is
// not exactly 40 hex digits gives an empty string.
std::string TestServer::expectedClientSignature(const std::string& clientSecret, const std::string& clientId,
                                                const std::string& saltHex)
{
    if (saltHex.size() != 40)
        return {};
    std::string salt;
    for (size_t i = 0; i < 40; i += 2)
    {
        int byte = 0;
        for (size_t j = i; j < i + 2; ++j)
        {
            const char c = saltHex[j];
            // Each digit shifts the earlier one up by four bits: "A7" goes from 10 to 160 and then
            // 167. Both letter cases are accepted.
            byte <<= 4;
            if (c >= '0' && c <= '9')
                byte |= c - '0';
            else if (c >= 'A' && c <= 'F')
                byte |= c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                byte |= c - 'a' + 10;
            else
                return {};
        }
        salt += char(byte);
    }
    unsigned char key[20];
    unsigned int size = 0;
    const std::string first = clientSecret + salt;
    EVP_Digest(first.data(), first.size(), key, &size, EVP_sha1(), nullptr);
    // Counting starts at 1 because the digest above was the first pass. Input and output may share
    // the key buffer, since the digest is written only after all the input has been consumed.
    for (int pass = 1; pass < hxn::protocol::kClientSignatureSha1Passes; ++pass)
        EVP_Digest(key, sizeof key, key, &size, EVP_sha1(), nullptr);
    unsigned char mac[20];
    HMAC(EVP_sha1(), key, int(sizeof key), reinterpret_cast<const unsigned char*>(clientId.data()),
         clientId.size(), mac, &size);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char b : mac)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void TestServer::scriptCloudAnswers(CloudRoute route, std::vector<CloudAnswer> answers)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    // New answers go behind those still waiting, so several calls build up one queue for the
    // route.
    auto& script = m_services->cloudScripts[route];
    for (CloudAnswer& answer : answers)
        script.push_back(std::move(answer));
}

std::vector<Request> TestServer::cloudRequests(CloudRoute route) const
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    // Uses find rather than the index operator, which would add an entry and cannot be used on a
    // map that is const here. The caller gets a copy that later requests do not change.
    auto it = m_services->cloudRequests.find(route);
    return it == m_services->cloudRequests.end() ? std::vector<Request>() : it->second;
}

namespace
{

// Common end of the cloud routes: records the request, refuses a malformed body, then plays the
// next scripted answer. A malformed request is recorded but uses up no scripted answer, so the
// script stays in step with the well-formed ones.
void answerCloud(TestServer::ServiceState& state, TestServer::CloudRoute route, const Request& req,
                 Response& res, bool shapeOk)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.cloudRequests[route].push_back(req);
    res.contentType = "application/json";
    if (!shapeOk)
    {
        res.status = 400;
        res.body = "{\"error\":\"malformed_body\"}";
        return;
    }
    // With no script waiting, the default-constructed answer is sent.
    TestServer::CloudAnswer answer;
    auto& script = state.cloudScripts[route];
    if (!script.empty())
    {
        answer = std::move(script.front());
        script.pop_front();
    }
    res.status = answer.status;
    // A dropped answer needs a body to cut short, so an empty one is filled with 256 blanks and
    // the connection is closed after 128 of them.
    res.body = answer.body.empty() && answer.drop ? std::string(256, ' ') : answer.body;
    res.stallBeforeHeadersMs = answer.stallMs;
    if (answer.drop)
        res.closeAfterBytes = res.body.size() / 2;
}

} // namespace

// Returns false, with the response untouched, when the path is not one of its own. Once a path
// matches it returns true, even if the token check refuses the request.
bool TestServer::handleCloudPost(const Request& req, Response& res)
{
    const std::string relative = appRelative(req.path);
    CloudRoute route;
    bool shapeOk = false;
    if (relative == "test_devices")
    {
        route = CloudRoute::RegisterDevice;
        shapeOk = isDeviceBody(req.body);
    }
    else if (relative.rfind("test_devices/", 0) == 0 && hasSuffix(relative, "/logs") &&
             relative.size() > std::string("test_devices//logs").size())
    {
        // The size test demands a device id. "test_devices/logs" has both the prefix and the
        // suffix because they share a slash, but its 17 characters are not more than the 18 of
        // "test_devices//logs".
        route = CloudRoute::DeviceLogs;
        shapeOk = isLogsBody(req.body);
    }
    else
        return false;
    // The body's shape was worked out above but is acted on only inside the wrapped handler, so
    // the token check has its say before a malformed body is reported.
    requireAccessToken([this, route, shapeOk](const Request& r, Response& out)
                       { answerCloud(*m_services, route, r, out, shapeOk); })(req, res);
    return true;
}

void TestServer::installCloudRoutes()
{
    route("POST", "/push2/1/apps/*",
          requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  static const std::string prefix = "/push2/1/apps/";
                  const size_t slash = req.path.find('/', prefix.size());
                  const std::string relative = slash == std::string::npos ? std::string() : req.path.substr(slash + 1);
                  // An unparsable body gives a discarded value, for which is_object() is false, so
                  // the register and feedback routes report it as malformed. Unregister ignores
                  // this value and wants an empty body.
                  const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
                  if (relative == "devices/register")
                      answerCloud(*m_services, CloudRoute::PushRegister, req, res,
                                  body.is_object() && body.size() == 2 && body.contains("messageToken") &&
                                      body["messageToken"].is_string() && body.contains("type") &&
                                      body["type"] == "APNS");
                  else if (relative == "devices/unregister")
                      answerCloud(*m_services, CloudRoute::PushUnregister, req, res, req.body.empty());
                  else if (relative.rfind("campaigns/", 0) == 0 && hasSuffix(relative, "/feedback") &&
                           relative.size() > std::string("campaigns//feedback").size())
                      answerCloud(*m_services, CloudRoute::PushFeedback, req, res,
                                  body.is_object() && body.size() == 1 && body.contains("providerType") &&
                                      body["providerType"] == "APNS");
                  else
                  {
                      res.status = 404;
                      res.body = "no such push route";
                  }
              }));

    Handler devices = requireAccessToken(
              [this](const Request& req, Response& res)
              {
                  const std::string relative = appRelative(req.path);
                  // 13 is the length of "test_devices/", so a path that ends there has no device
                  // id and is refused.
                  if (relative.rfind("test_devices/", 0) != 0 || relative.size() == 13)
                  {
                      res.status = 404;
                      res.body = "no such session route";
                      return;
                  }
                  answerCloud(*m_services, CloudRoute::UnregisterDevice, req, res, true);
              });
    // The player routes share this pattern and get the first try, outside the token wrapper. The
    // device handler runs only when they decline the path.
    route("DELETE", "/session/1/apps/*",
          [this, devices](const Request& req, Response& res)
          {
              if (!handlePlayerRoute(req, res))
                  devices(req, res);
          });
}

} // namespace testserver
