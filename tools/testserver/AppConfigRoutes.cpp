// The fake cloud's remote configuration: the configured document, signed with the application's secret
// by OpenSSL, independently of the SDK's own signing.
#include "tools/testserver/ServiceState.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace testserver
{

using nlohmann::json;
using server_detail::answerError;

namespace
{

// Encodes with the URL alphabet but keeps the '=' padding; the caller strips it where it is not
// wanted.
std::string base64Url(const unsigned char* data, size_t length)
{
    // The extra byte is for the terminating NUL that EVP_EncodeBlock writes but does not count.
    // For 5 bytes the buffer is 4 * 2 + 1 = 9, and the resize below cuts it to the 8 characters
    // written.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(length));
    out.resize(size_t(written));
    for (char& c : out)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

} // namespace

std::string TestServer::signedConfiguration(const std::string& document, const std::string& clientSecret,
                                            bool lineBreaks)
{
    std::string configuration =
        base64Url(reinterpret_cast<const unsigned char*>(document.data()), document.size());
    // Each step is 16 characters plus the 2 just inserted. A text of 40 characters is broken at 16
    // and 34, giving lines of 16, 16 and 8; one of exactly 32 gets no break at its end.
    if (lineBreaks)
        for (size_t at = 16; at < configuration.size(); at += 18)
            configuration.insert(at, "\r\n");
    // A short secret is filled up with '=' to 32 bytes, so one of 20 gets 12 of them; a longer one
    // is used whole. The verifying side must build the key in the same way.
    std::string key = clientSecret;
    if (key.size() < 32)
        key.append(32 - key.size(), '=');
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The MAC covers the encoded text, line breaks included, and not the document, so it has to be
    // checked before the breaks are removed.
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(configuration.data()),
         configuration.size(), mac, &size);
    // The 32 bytes of SHA-256 encode to 44 characters ending in one '=', which leaves 43. The
    // configuration itself keeps its padding.
    std::string signature = base64Url(mac, size);
    while (!signature.empty() && signature.back() == '=')
        signature.pop_back();
    return json{{"configuration", configuration}, {"signature", signature}}.dump();
}

void TestServer::setAppConfiguration(std::string document)
{
    std::lock_guard<std::mutex> lock(m_services->mutex);
    m_services->appConfiguration = std::move(document);
}

void TestServer::installAppConfigRoutes()
{
    ServiceState* state = m_services.get();
    route("POST", "/configmaster/1/apps/*",
          requireAccessToken(
              [state](const Request& req, Response& res)
              {
                  static const std::string prefix = "/configmaster/1/apps/";
                  // The rest of the path from this slash must be exactly "/config", so a deeper
                  // path is refused and the application id cannot contain a slash.
                  const size_t slash = req.path.find('/', prefix.size());
                  if (slash == std::string::npos || req.path.substr(slash) != "/config")
                  {
                      answerError(res, 404, "no_such_route");
                      return;
                  }
                  const std::string app = req.path.substr(prefix.size(), slash - prefix.size());
                  std::lock_guard<std::mutex> lock(state->mutex);
                  state->cloudRequests[CloudRoute::AppConfig].push_back(req);
                  // With exceptions off, a bad body gives a discarded value, which the shape check
                  // turns into 400.
                  const json body = json::parse(req.body, nullptr, false);
                  // The order matters: each level is known to be an object holding the key before
                  // it is indexed, because indexing a const json with a missing key is undefined.
                  // Each level may hold just the one member, and "app" may be null.
                  const bool shapeOk = !body.is_discarded() && body.is_object() && body.size() == 1 &&
                                       body.contains("request") && body["request"].is_object() &&
                                       body["request"].size() == 1 && body["request"].contains("variables") &&
                                       body["request"]["variables"].is_object() &&
                                       body["request"]["variables"].size() == 1 &&
                                       body["request"]["variables"].contains("app") &&
                                       (body["request"]["variables"]["app"].is_object() ||
                                        body["request"]["variables"]["app"].is_null());
                  if (!shapeOk)
                  {
                      answerError(res, 400, "malformed_body");
                      return;
                  }
                  // Comes before the lookup of the application, so a scripted answer is given even
                  // for an unknown id.
                  if (server_detail::takeScriptedAnswer(*state, CloudRoute::AppConfig, res))
                      return;
                  auto secret = state->apps.find(app);
                  if (secret == state->apps.end())
                  {
                      answerError(res, 404, "unknown_app");
                      return;
                  }
                  res.contentType = "application/json";
                  // Signed anew for each request with this application's own secret, so a document
                  // set in between takes effect at once.
                  res.body = signedConfiguration(state->appConfiguration, secret->second);
              }));
}

} // namespace testserver
