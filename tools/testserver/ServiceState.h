#pragma once
// The settings of the service routes, shared by TestServer.cpp and ServiceRoutes.cpp.
#include "tools/testserver/TestServer.h"

#include "Nimbrel/source/core/ProtocolSettings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace testserver
{

struct TestServer::ServiceState
{
    mutable std::mutex mutex;
    std::string timeKey;
    char keyFiller = hxn::protocol::kKeyFiller;
    uint64_t fixedTime = 0;
    TimeAnswer timeAnswer = TimeAnswer::Signed;
    int refreshStallMs = 0;
    bool refreshSucceeds = true;
    size_t refreshCount = 0;
    uint64_t tokenSerial = 0;
    std::string configurationBody = R"({"config":{}})";
    int configurationStatus = 200;
    std::deque<int> analyticsStatuses;
    std::vector<AnalyticsUpload> analyticsUploads;
    std::map<CloudRoute, std::deque<CloudAnswer>> cloudScripts;
    std::map<CloudRoute, std::vector<Request>> cloudRequests;
    // Catalog products per provider: the JSON array text and the "sendUpdate" flag.
    std::map<std::string, std::pair<std::string, bool>> catalogs;

    // The fake cloud's session state. Tokens and passwords are keyed by their SHA-256 digest (hex).
    struct IssuedToken
    {
        std::string playerId;
        std::chrono::steady_clock::time_point expires;
        bool revoked = false;
    };
    std::map<std::string, std::string> apps;             // id -> client secret
    std::map<std::string, IssuedToken> accessTokens;      // digest -> token
    std::map<std::string, std::string> refreshTokens;     // digest -> player id
    std::map<std::string, std::string> players;           // id -> player object (JSON text)
    std::map<std::string, std::string> networkLinks;      // "<type>/<network id>" -> player id
    std::map<std::string, std::string> accountPasswords;  // email -> digest of the password
    std::string deviceLogLevel;
    int accessTokenLifetime = 3600;
    uint64_t playerSerial = 0;
    uint64_t sessionSerial = 0;
    std::vector<std::string> verifierFaults;
};

// SHA-256 of a text as lower-case hex (SessionRoutes.cpp).
std::string digestHex(const std::string& text);
// MD5 of a text as lower-case hex (SessionRoutes.cpp).
std::string md5Hex(const std::string& text);

namespace server_detail
{
// A query or form component decoded: "+" is a space, "%xx" a byte (TestServer.cpp).
std::string decodeComponent(std::string_view text);
} // namespace server_detail

} // namespace testserver
