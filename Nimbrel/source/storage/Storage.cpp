#include "Nimbrel/source/storage/Storage.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/storage/StorageFormats.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

#include <utility>

namespace hxn
{

namespace
{

constexpr const char* kServiceName = "storage";
constexpr const char* kServiceVersion = "1.0";

// Bytes below 0x20 and DEL: their escapes (one hex digit below 0x10) would be ambiguous with the escape
// of another byte followed by a digit, so such keys are refused.
bool hasControlByte(const std::string& key)
{
    for (const char c : key)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool isUsableKey(const std::string& key)
{
    return !key.empty() && !hasControlByte(key);
}

} // namespace

class Storage::Impl : public core::AsyncServiceBase
{
public:
    Impl(std::shared_ptr<IdentitySessionBase> session, uint32_t keyScheme)
        : AsyncServiceBase(false), m_prefix(keyScheme <= PrefixedEscaped ? "[my]/[client]/" : ""),
          m_session(std::move(session)), m_escape(keyScheme != Verbatim)
    {
    }
    ~Impl() override
    {
        stopThread();
        m_session.reset();
    }

    std::string buildServiceKey(const std::string& key) const
    {
        return m_escape ? m_prefix + storage::escapeKey(key) : key;
    }

    void postError(const ErrorCallback& onError, const std::string& key, ErrorCode code)
    {
        if (onError)
            postEvent([onError, key, code] { onError(key, code); });
    }

    void set(const std::string& key, const std::string& value, SetSuccessCallback onSuccess, ErrorCallback onError,
             ResolveConflictCallback resolveConflict, int32_t mode)
    {
        if (!isUsableKey(key) || value.empty())
        {
            postError(onError, key, InvalidParameters);
            return;
        }
        // Runs on the game thread (posted): one resolution per set, the forced write reports straight back.
        ErrorCallback conflictHandler =
            [this, value, onSuccess, onError, resolveConflict, mode](const std::string& failedKey, ErrorCode code)
        {
            if (code != Conflict || !resolveConflict)
            {
                if (onError)
                    onError(failedKey, code);
                return;
            }
            get(
                failedKey,
                [this, value, onSuccess, onError, resolveConflict, mode](const std::string& k,
                                                                         const std::string& remote)
                { sendKeyValue(k, resolveConflict(k, value, remote), true, mode, onSuccess, onError); },
                [this, value, onSuccess, onError, resolveConflict, mode](const std::string& k, ErrorCode code2)
                {
                    if (code2 != NotFound)
                    {
                        if (onError)
                            onError(k, code2);
                        return;
                    }
                    const std::string merged = resolveConflict(k, value, "");
                    if (!merged.empty())
                    {
                        sendKeyValue(k, merged, true, mode, onSuccess, onError);
                        return;
                    }
                    storage::removeHash(storage::hashFileName(*m_session), buildServiceKey(k));
                    if (onSuccess)
                        postEvent([onSuccess, k] { onSuccess(k); });
                });
        };
        sendKeyValue(key, value, false, mode, std::move(onSuccess), std::move(conflictHandler));
    }

    void sendKeyValue(const std::string& key, const std::string& value, bool force, int32_t mode,
                      SetSuccessCallback onSuccess, ErrorCallback onError)
    {
        const std::string fileName = storage::hashFileName(*m_session);
        const std::string encoding = mode == SDKv1 ? "SDKv1" : "SDKv2";
        const std::string serviceKey = buildServiceKey(key);
        const std::string hash = storage::readHash(fileName, serviceKey);
        ServiceRequest request(kServiceName, kServiceVersion, "state", false);
        request.setBody(FormDataBody({{"key", serviceKey},
                                      {"value", storage::encodeValue(value, encoding)},
                                      {"encoding", encoding},
                                      {"hash", hash},
                                      {"force", force ? "true" : "false"}}));
        sessionHttpPost(
            m_session, request,
            [this, key, fileName, serviceKey, onSuccess, onError](const net::HttpResponse&& response)
            {
                if (response.statusCode != 200)
                {
                    postError(onError, key, toErrorCode(response.statusCode));
                    return;
                }
                std::string newHash;
                try
                {
                    newHash = StorageJsonParser::parseSetResponse(response.body);
                }
                catch (const Exception& e)
                {
                    postError(onError, key, toErrorCode(e.getErrorCode()));
                    return;
                }
                storage::storeHash(fileName, serviceKey, newHash);
                if (onSuccess)
                    postEvent([onSuccess, key] { onSuccess(key); });
            },
            [this, key, onError](const net::HttpError&&) { postError(onError, key, RequestFailed); });
    }

    void get(const std::string& key, GetSuccessCallback onSuccess, ErrorCallback onError)
    {
        if (!isUsableKey(key))
        {
            postError(onError, key, InvalidParameters);
            return;
        }
        const std::string serviceKey = buildServiceKey(key);
        ServiceRequest request(kServiceName, kServiceVersion, "state", false);
        request.addParameter({"key", serviceKey});
        sessionHttpGet(
            m_session, request,
            [this, key, serviceKey, onSuccess, onError](const net::HttpResponse&& response)
            {
                if (response.statusCode != 200)
                {
                    postError(onError, key, toErrorCode(response.statusCode));
                    return;
                }
                try
                {
                    const auto [hash, value] = StorageJsonParser::parseGetResponse(response.body);
                    storage::storeHash(storage::hashFileName(*m_session), serviceKey, hash);
                    if (!onSuccess)
                        return;
                    std::string decoded =
                        storage::decodeValue(value, StorageJsonParser::parseEncoding(response.body));
                    postEvent([onSuccess, key, decoded = std::move(decoded)] { onSuccess(key, decoded); });
                }
                catch (const Exception& e)
                {
                    postError(onError, key, toErrorCode(e.getErrorCode()));
                }
            },
            [this, key, onError](const net::HttpError&&) { postError(onError, key, RequestFailed); });
    }

    void getFromAccounts(const std::vector<std::string>& accountIds, const std::string& key,
                         GetFromAccountsSuccessCallback onSuccess, ErrorCallback onError)
    {
        lang::log::print("", "storage/Storage", "getFromAccounts", __LINE__, lang::log::INFO,
                         "getFromAccounts: accountIds size : %ld", long(accountIds.size()));
        if (accountIds.empty() || !isUsableKey(key))
        {
            postError(onError, key, InvalidParameters);
            return;
        }
        util::JSON keys(util::JSON::Type::Array);
        keys.append(util::JSON(buildServiceKey(key)));
        util::JSON ids(util::JSON::Type::Array);
        for (const std::string& id : accountIds)
            ids.append(util::JSON(id));
        util::JSON body(util::JSON::Type::Object);
        body["keys"] = std::move(keys);
        body["accountIds"] = std::move(ids);
        ServiceRequest request(kServiceName, kServiceVersion, "states/query", false);
        request.setBody(JsonBody(body));
        sessionHttpPost(
            m_session, request,
            [this, key, onSuccess, onError](const net::HttpResponse&& response)
            {
                if (response.statusCode != 200)
                {
                    postError(onError, key, toErrorCode(response.statusCode));
                    return;
                }
                if (!onSuccess)
                    return;
                try
                {
                    AccountValues values;
                    for (const auto& [accountId, state] : StorageJsonParser::parseQueryResponse(response.body))
                        values[accountId] = storage::decodeValue(state.value, state.encoding);
                    postEvent([onSuccess, key, values = std::move(values)] { onSuccess(key, values); });
                }
                catch (const Exception& e)
                {
                    postError(onError, key, toErrorCode(e.getErrorCode()));
                }
            },
            [this, key, onError](const net::HttpError&&) { postError(onError, key, RequestFailed); });
    }

private:
    const std::string m_prefix;
    std::shared_ptr<IdentitySessionBase> m_session;
    const bool m_escape;
};

Storage::Storage(std::shared_ptr<IdentitySessionBase> session, uint32_t keyScheme)
{
    if (!session)
        throw Exception("Storage: Identity is null.", -1);
    m_impl = std::make_unique<Impl>(std::move(session), keyScheme);
}

Storage::~Storage() = default;

void Storage::set(const std::string& key, const std::string& value, SetSuccessCallback onSuccess,
                  ErrorCallback onError, ResolveConflictCallback resolveConflict, int32_t mode)
{
    m_impl->set(key, value, std::move(onSuccess), std::move(onError), std::move(resolveConflict), mode);
}

void Storage::get(const std::string& key, GetSuccessCallback onSuccess, ErrorCallback onError)
{
    m_impl->get(key, std::move(onSuccess), std::move(onError));
}

void Storage::getFromAccounts(const std::vector<std::string>& accountIds, const std::string& key,
                              GetFromAccountsSuccessCallback onSuccess, ErrorCallback onError)
{
    m_impl->getFromAccounts(accountIds, key, std::move(onSuccess), std::move(onError));
}

std::string Storage::buildServiceKey(const std::string& key) const
{
    return m_impl->buildServiceKey(key);
}

Storage::ErrorCode Storage::toErrorCode(int32_t statusOrCode)
{
    switch (statusOrCode)
    {
    case 400:
        return InvalidParameters;
    case 404:
        return NotFound;
    case 409:
        return Conflict;
    case -1:
        return InternalError;
    case -2:
        return InvalidResponse;
    default:
        return RequestFailed;
    }
}

void Storage::onGetError(void*, const std::string&, ErrorCode) {}
void Storage::onGetFromAccountsSuccess(void*, const std::string&, const AccountValues&) {}
std::string Storage::onResolveConflict(void*, const std::string&, const std::string&, const std::string&)
{
    return "";
}
void Storage::onGetSuccess(void*, const std::string&, const std::string&) {}
void Storage::onSetError(void*, const std::string&, ErrorCode) {}
void Storage::onSetSuccess(void*, const std::string&) {}

} // namespace hxn
