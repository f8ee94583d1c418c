#include "Nimbrel/source/core/NetworkTime.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Hmac.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <atomic>
#include <mutex>

namespace hxn
{

namespace
{
std::atomic<char> g_keyFiller{'='};
} // namespace

class NetworkTime::Impl : public core::AsyncServiceBase
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> session)
        : AsyncServiceBase(false), m_session(std::move(session)),
          m_key(prepareKey(m_session ? m_session->getParameters().clientSecret : std::string()))
    {
    }
    ~Impl() override { stopThread(); }

    void sync(SuccessCallback onSuccess, ErrorCallback onError)
    {
        ServiceRequest request("session", "1", "time", true);
        sessionHttpGet(
            m_session, request,
            [this, onSuccess, onError](const net::HttpResponse&& response)
            { handleResponse(response, onSuccess, onError); },
            [this, onError](const net::HttpError&& error) { postError(onError, 500, error.message); });
    }

    void handleResponse(const net::HttpResponse& response, const SuccessCallback& onSuccess,
                        const ErrorCallback& onError)
    {
        uint64_t t = 0;
        int code = 0;
        std::string message;
        checkAnswer(m_key, response.body, t, code, message);
        if (code != 0)
        {
            postError(onError, code, message);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_timeMutex);
            m_serverMillis = t * 1000;
            m_uptimeAtSync = lang::uptimeMillis();
        }
        if (onSuccess)
            postEvent([onSuccess, t] { onSuccess(t); });
    }

    void postError(const ErrorCallback& onError, int code, const std::string& message)
    {
        if (onError)
            postEvent([onError, code, message] { onError(code, message); });
    }

    uint64_t getTime() const
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        if (m_serverMillis == 0)
            return 0;
        return (m_serverMillis + uint64_t(lang::uptimeMillis() - m_uptimeAtSync)) / 1000;
    }

    bool isSynced() const
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        return m_serverMillis != 0;
    }

private:
    std::shared_ptr<IdentitySessionBase> m_session;
    mutable std::mutex m_timeMutex;
    uint64_t m_serverMillis = 0;
    int64_t m_uptimeAtSync = 0;
    std::string m_key;
};

NetworkTime::NetworkTime(std::shared_ptr<IdentitySessionBase> session)
    : m_impl(std::make_unique<Impl>(std::move(session)))
{
}

NetworkTime::~NetworkTime() = default;

void NetworkTime::onSuccess(SuccessCallback*, uint64_t) {}
void NetworkTime::onError(ErrorCallback*, int, const std::string&) {}

void NetworkTime::sync(SuccessCallback onSuccess, ErrorCallback onError)
{
    m_impl->sync(std::move(onSuccess), std::move(onError));
}

uint64_t NetworkTime::getTime() const
{
    return m_impl->getTime();
}

bool NetworkTime::isSynced() const
{
    return m_impl->isSynced();
}

void NetworkTime::setKeyFiller(char filler)
{
    g_keyFiller.store(filler);
}

char NetworkTime::getKeyFiller()
{
    return g_keyFiller.load();
}

std::string NetworkTime::prepareKey(const std::string& secret)
{
    std::string key = secret;
    if (key.size() < 32)
        key.append(32 - key.size(), g_keyFiller.load());
    return key;
}

void NetworkTime::checkAnswer(const std::string& key, const std::string& body, uint64_t& time, int& code,
                              std::string& message) noexcept
{
    try
    {
        const util::JSON root = util::JSON::parse(body);
        const uint64_t t = uint64_t(root.at("time").getInt());
        const std::string& s = root.at("signature").getString();
        if (expectedSignature(key, t) != s)
        {
            code = 400;
            message = "Signature didn't match";
            return;
        }
        time = t;
        code = 0;
    }
    catch (const std::exception& e)
    {
        code = 500;
        message = e.what();
    }
}

std::string NetworkTime::expectedSignature(const std::string& key, uint64_t time)
{
    std::string expected = util::BaseN<3, 4>::encode(hmacSha256(key, Utils::numberToString(time)));
    while (!expected.empty() && expected.back() == '=')
        expected.pop_back();
    return expected;
}

} // namespace hxn
