#pragma once
// The eight texts the game gives a session; the first two start every service URL.
#include <string>

namespace hxn
{

struct IdentitySessionParameters
{
    std::string serverUrl; // the environment's base URL, without a trailing slash
    std::string appId;
    std::string clientVersion;
    std::string clientSecret;
    std::string locale;
    std::string distributionChannel;
    std::string definition;
    std::string buildId;
};

} // namespace hxn
