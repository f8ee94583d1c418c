#pragma once
// The authenticated session every service is given: header lines, access token, player and parameters
// come from the session implementation; the base keeps the game's application variables.
#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "Nimbrel/source/core/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase
{
public:
    IdentitySessionBase();
    virtual ~IdentitySessionBase();
    IdentitySessionBase(const IdentitySessionBase&) = delete;
    IdentitySessionBase& operator=(const IdentitySessionBase&) = delete;

    virtual std::vector<std::string> getHttpHeaders() = 0;
    virtual std::string getPlayerId() = 0;
    virtual std::string getAccountId() = 0;
    virtual std::string getAccessTokenString() = 0;
    virtual const IdentitySessionParameters& getParameters() const = 0;
    // The object that does the session's work: a public face that forwards answers its inner session, so
    // the two compare as one session (the server logger binds to either).
    virtual const IdentitySessionBase* sessionIdentity() const { return this; }

    // Application variables, from any thread.
    void setVariable(const std::string& key, const Variant& value);
    void setVariables(const VariantMap& variables);
    void clearVariables();
    // Compact JSON object text of the variables, converted again only after a change.
    std::string getVariablesJson();

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// An access token and its expiry on the uptime clock (milliseconds).
class AccessToken
{
public:
    AccessToken() = default;
    AccessToken(std::string token, int64_t expiresAtUptimeMs)
        : m_token(std::move(token)), m_expiresAt(expiresAtUptimeMs)
    {
    }
    const std::string& getToken() const noexcept { return m_token; }
    int64_t getExpiresAt() const noexcept { return m_expiresAt; }
    // True when the uptime is at or past the expiry.
    bool isExpired() const noexcept;
    // Milliseconds left until the expiry; 0 once it has passed, never negative.
    int64_t getExpiresIn() const noexcept;

private:
    std::string m_token;
    int64_t m_expiresAt = 0;
};

// The three operations of a session that can renew its token. The authenticated clients ask a session
// for this interface (not for one concrete class) before they refresh after a 401.
class RefreshableSession
{
public:
    virtual ~RefreshableSession();
    virtual AccessToken getAccessToken() = 0;
    // Renews the token and returns when the renewal has ended, at the latest after its time-out and a
    // margin; never waits on the calling thread's own deliveries.
    virtual void updateAccessToken() = 0;
    virtual std::string getAppEnvironmentEncoded() = 0;
};

// Tokens, segment and expiry (seconds since 1970, 0 without a positive lifetime) of an identity answer.
class IdentityAuth
{
public:
    IdentityAuth() = default;
    IdentityAuth(std::string accessToken, std::string refreshToken, int64_t expiresAt, std::string segment)
        : m_accessToken(std::move(accessToken)), m_refreshToken(std::move(refreshToken)),
          m_segment(std::move(segment)), m_expiresAt(expiresAt)
    {
    }
    // Reads an identity response: "segments" (array of numbers, joined with ", "), and "userAuth" with
    // "accessToken", "refreshToken" (strings) and "expiresIn" (number, seconds from now). A missing
    // member or one of another type throws the JSON exception (KeyNotFound or BadType).
    explicit IdentityAuth(const util::JSON& response);
    std::string getAccessToken() const { return m_accessToken; }
    std::string getRefreshToken() const { return m_refreshToken; }
    const std::string& getSegment() const noexcept { return m_segment; }
    const std::string& getSegments() const noexcept { return m_segment; }
    int64_t getExpiresAt() const noexcept { return m_expiresAt; }

private:
    std::string m_accessToken;
    std::string m_refreshToken;
    std::string m_segment;
    int64_t m_expiresAt = 0;
};
using AccessResponse = IdentityAuth;

// Reads "accessToken", "refreshToken" (strings), "segment" (optional string) and "expiresIn" (number).
// Throws hxn::Exception "JSON parse error when parsing access response" for text that is not JSON or a
// member missing or of another type, "Server responded with empty access token" for an empty token.
IdentityAuth parseAccessResponse(const std::string& text);

} // namespace hxn
