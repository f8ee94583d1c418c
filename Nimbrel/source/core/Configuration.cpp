/*
 * Keeps a session's configuration as a flat map of strings, filled from the server, from the
 * registry or directly by the caller. Configuration forwards to ConfigurationImpl, a service whose
 * HTTP answers are parsed on its own thread and whose callbacks are posted to the game thread.
 * Server answers and stored text share one form, an object with a "config" member, so parseBody
 * reads both. m_lock guards the values and the fetch time.
 */
#include "Nimbrel/source/core/Configuration.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Nimbrel/source/core/CloudRegistryValues.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/util/Json.h"

#include <mutex>

namespace hxn
{

namespace
{
void storeConfigurationText(const std::string& text)
{
    try
    {
        CloudRegistryValues::setValue(Configuration::kStoredKey, text);
    }
    catch (const std::exception&)
    {
        // A storage failure leaves the values in memory as they are.
    }
}
} // namespace

// Flattens each member to text: {"a": true, "b": 5, "c": "x"} becomes a="true", b="5", c="x". One
// null, array or nested object makes the whole conversion throw, so callers never receive a
// partial map.
std::map<std::string, std::string> Configuration::convert(const util::JSON& object)
{
    std::map<std::string, std::string> values;
    for (const auto& [key, member] : object.getObject())
    {
        switch (member.type())
        {
        case util::JSON::Type::Bool:
            values[key] = member.getBool() ? "true" : "false";
            break;
        case util::JSON::Type::Number:
            values[key] = Utils::numberToString(uint64_t(member.getInt()));
            break;
        case util::JSON::Type::String:
            values[key] = member.getString();
            break;
        default:
            throw Exception(
                "JSON parse error when parsing session configuration: unsupported property value type");
        }
    }
    return values;
}

std::map<std::string, std::string> Configuration::parseBody(const std::string& body)
{
    const util::JSON root = util::JSON::parse(body);
    // Valid JSON without a "config" object yields an empty map, not an error.
    if (root.type() == util::JSON::Type::Object)
        if (const util::JSON* config = root.tryGetObject("config"))
            return convert(*config);
    return {};
}

// Has a service thread of its own even when a poster is given; the poster only changes under whose
// token and mutex the callbacks run. HTTP callbacks capture a raw this, which relies on the
// destructor stopping the thread first.
class Configuration::ConfigurationImpl : public core::AsyncServiceBase
{
public:
    ConfigurationImpl(std::shared_ptr<IdentitySessionBase> session, core::AsyncServiceBase* poster)
        : AsyncServiceBase(poster, poster != nullptr), m_session(std::move(session))
    {
    }
    // Must come before the members go: a completion still running on the service thread may be
    // using m_values and m_lock.
    ~ConfigurationImpl() override { stopThread(); }

    void fetchConfiguration(DoneCallback onSuccess, ErrorCallback onError)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        ServiceRequest request("configuration", "1.0", "sessions/my", false);
        sessionHttpGet(
            m_session, request,
            [this, onSuccess, onError](const net::HttpResponse&& response)
            { handle(response, onSuccess, onError); },
            [this, onError](const net::HttpError&& error)
            {
                // The message is copied out because the callable runs later on the game thread,
                // after the error object may be gone.
                if (onError)
                    postEvent([onError, message = error.message] { onError(message); });
            },
            false);
    }

    void handle(const net::HttpResponse& response, const DoneCallback& onSuccess,
                const ErrorCallback& onError)
    {
        std::string failure;
        try
        {
            // Parsed into a local before the lock is taken, so a body that fails to parse leaves
            // the values, the stored text and the fetch time unchanged.
            std::map<std::string, std::string> values = parseBody(response.body);
            {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                m_values = std::move(values);
                // The response text is stored as received, "config" wrapper included, which is the
                // form loadStoredConfiguration parses.
                storeConfigurationText(response.body);
                m_fetchedAt = std::time(nullptr);
            }
            // Posted after the inner scope has released m_lock.
            if (onSuccess)
                postEvent(onSuccess);
            return;
        }
        catch (const Exception& e)
        {
            failure = e.what();
        }
        catch (const util::JSON::JSONException& e)
        {
            failure = e.what();
        }
        catch (...)
        {
            failure = "Unable to parse configuration response";
        }
        if (onError)
            postEvent([onError, failure] { onError(failure); });
    }

    // Does not wait for the server: the first call starts a request and returns what the map holds
    // at that moment, perhaps a stored value or "". The answer serves later calls. The methods
    // called here lock m_lock again, which works because it is recursive.
    std::string fetch(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_fetchedAt == 0)
            fetchConfiguration([] {}, [](const std::string&) {});
        return getCachedValue(name);
    }

    std::string getCachedValue(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto found = m_values.find(name);
        return found == m_values.end() ? std::string() : found->second;
    }

    // Answers from the map once a fetch time is set, otherwise after a request. A name that is
    // absent still reaches onSuccess, with an empty value; onError is for failed requests and
    // parsing.
    void fetch(const std::string& name, ValueCallback onSuccess, ErrorCallback onError)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        try
        {
            if (m_fetchedAt != 0)
            {
                if (onSuccess)
                    postEvent([onSuccess, name, value = getCachedValue(name)] { onSuccess(name, value); });
                return;
            }
            fetchConfiguration(
                [this, name, onSuccess]
                {
                    // The value is read here, after handle has replaced the map, and not when the
                    // request was made. This lambda already runs as a posted callable, so
                    // onSuccess arrives one post later.
                    if (onSuccess)
                        postEvent([onSuccess, name, value = getCachedValue(name)]
                                  { onSuccess(name, value); });
                },
                onError);
        }
        catch (const Exception& e)
        {
            if (onError)
                postEvent([onError, message = std::string(e.what())] { onError(message); });
        }
        catch (const util::JSON::JSONException& e)
        {
            if (onError)
                postEvent([onError, message = std::string(e.what())] { onError(message); });
        }
    }

    void loadStoredConfiguration()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        try
        {
            const std::string stored = CloudRegistryValues::getValue(kStoredKey);
            if (stored.empty())
                return;
            // m_fetchedAt is left alone: stored values can be read at once, yet while it is 0 the
            // next fetch still asks the server. If parseBody throws, the assignment does not
            // happen.
            m_values = parseBody(stored);
        }
        catch (...)
        {
            // Nothing usable stored: the values stay as they are.
        }
    }

    void setConfiguration(const util::JSON& config)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The check and the conversion both come before any member changes, so an exception from
        // either reaches the caller with the old values still in place.
        config.checkType(util::JSON::Type::Object);
        std::map<std::string, std::string> values = convert(config);
        m_values = std::move(values);
        m_fetchedAt = std::time(nullptr);
        // Wrapped to match a server answer: {"a": 1} is stored as {"config": {"a": 1}}, because
        // parseBody looks only under "config".
        util::JSON wrapper(util::JSON::Type::Object);
        wrapper["config"] = config;
        storeConfigurationText(wrapper.toString(false));
    }

private:
    // Held strongly, so the session lives at least as long as this object; the HTTP calls receive
    // it as a weak reference.
    std::shared_ptr<IdentitySessionBase> m_session;
    std::recursive_mutex m_lock;
    std::map<std::string, std::string> m_values;
    // 0 means that neither a server answer nor setConfiguration has supplied values yet; the fetch
    // methods test only for that.
    time_t m_fetchedAt = 0;
};

// Without a poster the service posts for itself, and its callbacks run without the service mutex
// held.
Configuration::Configuration(std::shared_ptr<IdentitySessionBase> session)
    : m_impl(std::make_unique<ConfigurationImpl>(std::move(session), nullptr))
{
}

// With a poster, callbacks run on the game thread with the poster's mutex held, and only while
// both services are live. The poster is not owned.
Configuration::Configuration(std::shared_ptr<IdentitySessionBase> session, core::AsyncServiceBase* poster)
    : m_impl(std::make_unique<ConfigurationImpl>(std::move(session), poster))
{
}

Configuration::~Configuration() = default;

std::string Configuration::fetch(const std::string& name)
{
    return m_impl->fetch(name);
}

// Never starts a request; an unknown name gives "".
std::string Configuration::getCachedValue(const std::string& name)
{
    return m_impl->getCachedValue(name);
}

void Configuration::fetch(const std::string& name, ValueCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetch(name, std::move(onSuccess), std::move(onError));
}

void Configuration::fetchConfiguration(DoneCallback onSuccess, ErrorCallback onError)
{
    m_impl->fetchConfiguration(std::move(onSuccess), std::move(onError));
}

void Configuration::loadStoredConfiguration()
{
    m_impl->loadStoredConfiguration();
}

// Counts as a fetch, so later fetch calls answer from these values without asking the server.
void Configuration::setConfiguration(const util::JSON& config)
{
    m_impl->setConfiguration(config);
}

} // namespace hxn
