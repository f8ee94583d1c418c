#pragma once
// A request addressed to a service by name, version and path; the URL is composed only when it is built
// for the session that sends it.
#include "Nimbrel/source/core/IdentitySessionParameters.h"
#include "Nimbrel/source/core/Request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hxn
{

class ServiceRequest
{
public:
    ServiceRequest(const std::string& serviceName, const std::string& serviceVersion, std::string path,
                   bool appScoped);
    ~ServiceRequest();

    ServiceRequest& addParameter(const StringPair& parameter);
    ServiceRequest& addParameter(StringPair&& parameter);
    ServiceRequest& addParameter(std::string_view name, std::string_view value);
    // Pairs already URL-encoded as the request encodes them, `count` of them (Request::addEncodedParameters).
    ServiceRequest& addEncodedParameters(std::string_view encodedPairs, size_t count);
    ServiceRequest& addEncodedParameters(std::string&& encodedPairs, size_t count);
    // Room for this many parameters in all, so that adding them allocates once.
    ServiceRequest& reserveParameters(size_t count);
    ServiceRequest& addHeader(const std::string& line);
    // Copies the body's header lines and content into the inner request.
    ServiceRequest& setBody(const Body& body);
    // Milliseconds; a negative value means "not set".
    ServiceRequest& setTimeout(int32_t timeoutMs);

    // A copy of the inner request whose URL is: server URL "/" service "/" version "/", then "apps/"
    // application id "/" when app-scoped, then the path, joined verbatim. A time-out of 0 or more becomes
    // the copy's.
    Request buildUrl(const IdentitySessionParameters& parameters) const&;
    // The same request made from this one's own, which is left without parameters, headers and body.
    Request buildUrl(const IdentitySessionParameters& parameters) &&;
    // The same for a session, read only through its getParameters().
    template <class Session> Request buildUrl(const Session& session) const
    {
        const IdentitySessionParameters& parameters = session.getParameters();
        return buildUrl(parameters);
    }

    const std::string& getServiceName() const { return m_serviceName; }
    const std::string& getServiceVersion() const { return m_serviceVersion; }
    const std::string& getPath() const { return m_path; }
    bool isAppScoped() const { return m_appScoped; }
    int32_t getTimeout() const { return m_timeout; }
    const Request& getRequest() const { return m_request; }

private:
    // Server URL "/" service "/" version "/", "apps/" application id "/" when app-scoped, then the path;
    // with room for the query of the parameters added, so that the built request's getUrl() && writes
    // it on without growing the text.
    std::string composeUrl(const IdentitySessionParameters& parameters) const;

    std::string m_serviceName;
    std::string m_serviceVersion;
    std::string m_path;
    bool m_appScoped;
    int32_t m_timeout = -1;
    Request m_request;
};

} // namespace hxn
