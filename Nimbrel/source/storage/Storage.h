#pragma once
// The client of the cloud key-value storage: string values under string keys of the signed-in player's
// account, written with the version hash last seen for the key (a refused write, 409, is resolved once by
// the caller's resolver and written again with force), read back, and one key read of several accounts.
// Every operation returns at once and reports through one of its callbacks on the game thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Storage
{
public:
    enum ErrorCode : int32_t
    {
        InvalidParameters = 0,
        NotFound = 1,
        Conflict = 2,
        RequestFailed = 3,
        InternalError = 4,
        InvalidResponse = 5
    };
    enum UploadMode : int32_t
    {
        SDKv1 = 1,
        SDKv2 = 2
    };
    // 0 the key as given; 1 "[my]/[client]/" and the escaped key; 2 and above the escaped key alone.
    enum KeyScheme : uint32_t
    {
        Verbatim = 0,
        PrefixedEscaped = 1,
        Escaped = 2
    };
    using SetSuccessCallback = std::function<void(const std::string& key)>;
    using ErrorCallback = std::function<void(const std::string& key, ErrorCode code)>;
    using ResolveConflictCallback =
        std::function<std::string(const std::string& key, const std::string& local, const std::string& remote)>;
    using GetSuccessCallback = std::function<void(const std::string& key, const std::string& value)>;
    using AccountValues = std::map<std::string, std::string>;
    using GetFromAccountsSuccessCallback = std::function<void(const std::string& key, const AccountValues& values)>;

    // Throws hxn::Exception "Storage: Identity is null." (code -1) without a session.
    explicit Storage(std::shared_ptr<IdentitySessionBase> session, uint32_t keyScheme = PrefixedEscaped);
    virtual ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // An empty key or value, or a key with a control byte, is refused with InvalidParameters.
    void set(const std::string& key, const std::string& value, SetSuccessCallback onSuccess, ErrorCallback onError,
             ResolveConflictCallback resolveConflict, int32_t mode = SDKv2);
    void get(const std::string& key, GetSuccessCallback onSuccess, ErrorCallback onError);
    void getFromAccounts(const std::vector<std::string>& accountIds, const std::string& key,
                         GetFromAccountsSuccessCallback onSuccess, ErrorCallback onError);

    // The service key a caller's key is sent as.
    std::string buildServiceKey(const std::string& key) const;
    // 400 -> 0, 404 -> 1, 409 -> 2, -1 -> 4, -2 -> 5, anything else -> 3.
    static ErrorCode toErrorCode(int32_t statusOrCode);

    // Binding hooks; the service never calls them. The base versions do nothing (the resolver's returns "").
    virtual void onGetError(void* handle, const std::string& key, ErrorCode code);
    virtual void onGetFromAccountsSuccess(void* handle, const std::string& key, const AccountValues& values);
    virtual std::string onResolveConflict(void* handle, const std::string& key, const std::string& local,
                                          const std::string& remote);
    virtual void onGetSuccess(void* handle, const std::string& key, const std::string& value);
    virtual void onSetError(void* handle, const std::string& key, ErrorCode code);
    virtual void onSetSuccess(void* handle, const std::string& key);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
