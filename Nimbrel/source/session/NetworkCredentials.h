#pragma once
// A linked network account as the identity service knows it: a provider and a provider-specific token,
// immutable once built. The factories write each provider's token form.
#include <cstdint>
#include <memory>
#include <string>

namespace hxn
{

enum class NetworkProvider : int32_t
{
    FACEBOOK = 0,
    GAMECENTER = 1,
    DUMMY = 2,
    TAZEL_ACCOUNT = 3,
    GOOGLE = 4
};

class NetworkCredentials
{
public:
    // Takes any provider value and any token unchecked.
    NetworkCredentials(NetworkProvider provider, std::string token);
    NetworkCredentials(const NetworkCredentials& other);
    NetworkCredentials& operator=(const NetworkCredentials& other);
    virtual ~NetworkCredentials();

    NetworkProvider getProvider() const;
    const std::string& getToken() const;
    // The wire name ("facebook", "gamecenter", "dummy", "tazelaccount", "google"); throws hxn::Exception
    // "Invalid network" for a value outside the enumeration.
    std::string getProviderName() const;
    static std::string getProviderName(NetworkProvider provider);

    static NetworkCredentials createFacebook(const std::string& accessToken);
    static NetworkCredentials createDummy(const std::string& id);
    // Compact JSON in key order; "timestamp" is the bare integer.
    static NetworkCredentials createGameCenter(const std::string& playerId, const std::string& bundleId,
                                               const std::string& salt, const std::string& publicKeyUrl,
                                               const std::string& signature, uint64_t timestamp);
    static NetworkCredentials createTazelAccount(const std::string& email, const std::string& password);
    static NetworkCredentials createGoogleWithAuthCode(const std::string& applicationClientId,
                                                       const std::string& clientSecret,
                                                       const std::string& serverAuthCode,
                                                       const std::string& redirectUri);
    static NetworkCredentials createGoogleWithAccessToken(const std::string& applicationClientId,
                                                          const std::string& accessToken);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace hxn
