#pragma once
// The session configuration: named text values the "configuration" service returns for the session,
// kept in memory and, as the last response text, in the registry so a later run can load them offline.
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class IdentitySessionBase;
namespace core
{
class AsyncServiceBase;
}

class Configuration
{
public:
    using ValueCallback = std::function<void(const std::string& name, const std::string& value)>;
    using DoneCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    explicit Configuration(std::shared_ptr<IdentitySessionBase> session);
    // Posts through the given service (not owned), under its lock and liveness.
    Configuration(std::shared_ptr<IdentitySessionBase> session, core::AsyncServiceBase* poster);
    virtual ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // The value in memory; starts a fetch while none has succeeded.
    virtual std::string fetch(const std::string& name);
    virtual std::string getCachedValue(const std::string& name);
    // The value through onSuccess on the game thread, after a fetch while none has succeeded.
    virtual void fetch(const std::string& name, ValueCallback onSuccess, ErrorCallback onError);
    // Always sends a request.
    virtual void fetchConfiguration(DoneCallback onSuccess, ErrorCallback onError);
    virtual void loadStoredConfiguration();
    // Raises util::JSON::BadType for a non-object, hxn::Exception for a member it cannot hold.
    virtual void setConfiguration(const util::JSON& config);

    // The value texts of an object's members; raises hxn::Exception for Null, Array or Object members.
    static std::map<std::string, std::string> convert(const util::JSON& object);
    // The values a response body gives: "config" when it is an object, else none. Raises for a body
    // that is not JSON and for members convert refuses.
    static std::map<std::string, std::string> parseBody(const std::string& body);
    static constexpr const char* kStoredKey = "session_configuration";

    class ConfigurationImpl;

private:
    std::unique_ptr<ConfigurationImpl> m_impl;
};

} // namespace hxn
