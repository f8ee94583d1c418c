#pragma once
// Server time: one signed answer of the session service's "time" path, then the device uptime elapsed
// since it. An answer counts only when its signature (HMAC-SHA256 of the decimal time under the
// application's shared secret) matches.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hxn
{

class IdentitySessionBase;

class NetworkTime
{
public:
    using SuccessCallback = std::function<void(uint64_t seconds)>;
    using ErrorCallback = std::function<void(int code, const std::string& message)>;

    explicit NetworkTime(std::shared_ptr<IdentitySessionBase> session);
    virtual ~NetworkTime();
    NetworkTime(const NetworkTime&) = delete;
    NetworkTime& operator=(const NetworkTime&) = delete;

    // Hooks a language binding overrides; they do nothing here.
    virtual void onSuccess(SuccessCallback* callback, uint64_t seconds);
    virtual void onError(ErrorCallback* callback, int code, const std::string& message);

    // Starts one time request; the callbacks run on the game thread during the pump.
    void sync(SuccessCallback onSuccess, ErrorCallback onError);
    // Seconds of server time now; 0 before the first verified answer.
    uint64_t getTime() const;
    bool isSynced() const;

    // The character a key shorter than 32 characters is padded with; the server pads the same way.
    static void setKeyFiller(char filler);
    static char getKeyFiller();
    // The key as the signature check uses it.
    static std::string prepareKey(const std::string& secret);
    // The Base64 text of HMAC-SHA256(key, decimal time) without its trailing '='.
    static std::string expectedSignature(const std::string& key, uint64_t time);
    // Checks an answer body: code 0 with the time when it verifies, 400 "Signature didn't match", or 500
    // with the reader's message for a body that is not the expected JSON. Raises nothing.
    static void checkAnswer(const std::string& key, const std::string& body, uint64_t& time, int& code,
                            std::string& message) noexcept;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
