#pragma once
// The application's remote configuration: fetched from the "configmaster" service with the session's
// application variables as the player's profile, accepted only when its signature (an HMAC under the
// application secret) matches, and handed to the game as the decoded document text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hxn
{

class IdentitySessionBase;

class AppConfiguration
{
public:
    enum ErrorCode : int32_t
    {
        SignatureMismatch = 0,
        RequestFailed = 1
    };
    using SuccessCallback = std::function<void(const std::string& configuration)>;
    using ErrorCallback = std::function<void(ErrorCode code, const std::string& message)>;

    explicit AppConfiguration(std::shared_ptr<IdentitySessionBase> session);
    virtual ~AppConfiguration();
    AppConfiguration(const AppConfiguration&) = delete;
    AppConfiguration& operator=(const AppConfiguration&) = delete;

    // One fetch; exactly one callback runs on the game thread unless the service is destroyed first.
    void fetch(SuccessCallback onSuccess, ErrorCallback onError);

    // Binding hooks; the base versions do nothing.
    virtual void onFetchSuccess(SuccessCallback* callback, const std::string& configuration);
    virtual void onFetchError(ErrorCallback* callback, ErrorCode code, const std::string& message);

    // The signature the answer must carry for a "configuration" text: base64url of HMAC-SHA-256 of the
    // text as received under the secret (filled with "=" to 32 characters), without its trailing "=".
    static std::string expectedSignature(const std::string& clientSecret, const std::string& configuration);
    // Reads a configmaster answer: true and the decoded document, or false with the error and its message.
    // Never throws.
    static bool readAnswer(const std::string& clientSecret, const std::string& body, std::string& document,
                           ErrorCode& code, std::string& message);
    // Equal lengths, then every byte, compared in time that does not depend on where they differ.
    static bool signaturesMatch(const std::string& expected, const std::string& received);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
