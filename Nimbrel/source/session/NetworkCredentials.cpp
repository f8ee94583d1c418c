#include "Nimbrel/source/session/NetworkCredentials.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/util/Json.h"

#include <algorithm>

namespace hxn
{

struct NetworkCredentials::Data
{
    NetworkProvider provider;
    std::string token;
    // Tokens can hold passwords and secrets: wiped when the value goes.
    ~Data() { std::fill(token.begin(), token.end(), '\0'); }
};

NetworkCredentials::NetworkCredentials(NetworkProvider provider, std::string token)
    : m_data(std::make_unique<Data>(Data{provider, std::move(token)}))
{
}

NetworkCredentials::NetworkCredentials(const NetworkCredentials& other)
    : m_data(std::make_unique<Data>(Data{other.m_data->provider, other.m_data->token}))
{
}

NetworkCredentials& NetworkCredentials::operator=(const NetworkCredentials& other)
{
    if (this != &other)
        m_data = std::make_unique<Data>(Data{other.m_data->provider, other.m_data->token});
    return *this;
}

NetworkCredentials::~NetworkCredentials() = default;

NetworkProvider NetworkCredentials::getProvider() const
{
    return m_data->provider;
}

const std::string& NetworkCredentials::getToken() const
{
    return m_data->token;
}

std::string NetworkCredentials::getProviderName() const
{
    return getProviderName(m_data->provider);
}

std::string NetworkCredentials::getProviderName(NetworkProvider provider)
{
    switch (provider)
    {
    case NetworkProvider::FACEBOOK: return "facebook";
    case NetworkProvider::GAMECENTER: return "gamecenter";
    case NetworkProvider::DUMMY: return "dummy";
    case NetworkProvider::TAZEL_ACCOUNT: return "tazelaccount";
    case NetworkProvider::GOOGLE: return "google";
    }
    throw Exception("Invalid network");
}

NetworkCredentials NetworkCredentials::createFacebook(const std::string& accessToken)
{
    return NetworkCredentials(NetworkProvider::FACEBOOK, accessToken);
}

NetworkCredentials NetworkCredentials::createDummy(const std::string& id)
{
    return NetworkCredentials(NetworkProvider::DUMMY, id);
}

NetworkCredentials NetworkCredentials::createGameCenter(const std::string& playerId, const std::string& bundleId,
                                                        const std::string& salt, const std::string& publicKeyUrl,
                                                        const std::string& signature, uint64_t timestamp)
{
    util::JSON token(util::JSON::Type::Object);
    token["bundleId"] = bundleId;
    token["playerId"] = playerId;
    token["publicKeyUrl"] = publicKeyUrl;
    token["salt"] = salt;
    token["signature"] = signature;
    token["timestamp"] = util::JSON(timestamp);
    return NetworkCredentials(NetworkProvider::GAMECENTER, token.toString(false));
}

NetworkCredentials NetworkCredentials::createTazelAccount(const std::string& email, const std::string& password)
{
    util::JSON token(util::JSON::Type::Object);
    token["email"] = email;
    token["password"] = password;
    return NetworkCredentials(NetworkProvider::TAZEL_ACCOUNT, token.toString(false));
}

NetworkCredentials NetworkCredentials::createGoogleWithAuthCode(const std::string& applicationClientId,
                                                                const std::string& clientSecret,
                                                                const std::string& serverAuthCode,
                                                                const std::string& redirectUri)
{
    util::JSON token(util::JSON::Type::Object);
    token["applicationClientId"] = applicationClientId;
    token["clientSecret"] = clientSecret;
    token["serverAuthCode"] = serverAuthCode;
    token["redirectUri"] = redirectUri;
    return NetworkCredentials(NetworkProvider::GOOGLE, token.toString(false));
}

NetworkCredentials NetworkCredentials::createGoogleWithAccessToken(const std::string& applicationClientId,
                                                                   const std::string& accessToken)
{
    util::JSON token(util::JSON::Type::Object);
    token["accessToken"] = accessToken;
    token["applicationClientId"] = applicationClientId;
    return NetworkCredentials(NetworkProvider::GOOGLE, token.toString(false));
}

} // namespace hxn
