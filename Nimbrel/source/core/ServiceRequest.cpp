#include "Nimbrel/source/core/ServiceRequest.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace hxn
{

ServiceRequest::ServiceRequest(const std::string& serviceName, const std::string& serviceVersion,
                               std::string path, bool appScoped)
    : m_serviceName(serviceName), m_serviceVersion(serviceVersion), m_path(std::move(path)),
      m_appScoped(appScoped), m_request("URL_NOT_SET")
{
}

ServiceRequest::~ServiceRequest() = default;

ServiceRequest& ServiceRequest::addParameter(const StringPair& parameter)
{
    m_request.addParameter(parameter);
    return *this;
}

ServiceRequest& ServiceRequest::addParameter(StringPair&& parameter)
{
    m_request.addParameter(std::move(parameter));
    return *this;
}

ServiceRequest& ServiceRequest::addParameter(std::string_view name, std::string_view value)
{
    m_request.addParameter(name, value);
    return *this;
}

ServiceRequest& ServiceRequest::addEncodedParameters(std::string_view encodedPairs, size_t count)
{
    m_request.addEncodedParameters(encodedPairs, count);
    return *this;
}

ServiceRequest& ServiceRequest::addEncodedParameters(std::string&& encodedPairs, size_t count)
{
    m_request.addEncodedParameters(std::move(encodedPairs), count);
    return *this;
}

ServiceRequest& ServiceRequest::reserveParameters(size_t count)
{
    m_request.reserveParameters(count);
    return *this;
}

ServiceRequest& ServiceRequest::addHeader(const std::string& line)
{
    m_request.addHeader(line);
    return *this;
}

ServiceRequest& ServiceRequest::setBody(const Body& body)
{
    m_request.setBody(body);
    return *this;
}

ServiceRequest& ServiceRequest::setTimeout(int32_t timeoutMs)
{
    m_timeout = timeoutMs;
    return *this;
}

std::string ServiceRequest::composeUrl(const IdentitySessionParameters& parameters) const
{
    // Measured, then written into one string of that length.
    static constexpr std::string_view kApps = "apps/";
    const size_t size = parameters.serverUrl.size() + m_serviceName.size() + m_serviceVersion.size() +
                        m_path.size() + 3 + (m_appScoped ? kApps.size() + parameters.appId.size() + 1 : 0);
    std::string url;
    url.reserve(size + m_request.getQueryRoom());
    url.resize(size);
    char* out = std::copy(parameters.serverUrl.begin(), parameters.serverUrl.end(), url.data());
    *out++ = '/';
    out = std::copy(m_serviceName.begin(), m_serviceName.end(), out);
    *out++ = '/';
    out = std::copy(m_serviceVersion.begin(), m_serviceVersion.end(), out);
    *out++ = '/';
    if (m_appScoped)
    {
        out = std::copy(kApps.begin(), kApps.end(), out);
        out = std::copy(parameters.appId.begin(), parameters.appId.end(), out);
        *out++ = '/';
    }
    std::copy(m_path.begin(), m_path.end(), out);
    return url;
}

Request ServiceRequest::buildUrl(const IdentitySessionParameters& parameters) const&
{
    Request built(m_request);
    built.setUrl(composeUrl(parameters));
    if (m_timeout >= 0)
        built.setTimeout(m_timeout);
    return built;
}

Request ServiceRequest::buildUrl(const IdentitySessionParameters& parameters) &&
{
    std::string url = composeUrl(parameters);
    Request built(std::move(m_request));
    built.setUrl(std::move(url));
    if (m_timeout >= 0)
        built.setTimeout(m_timeout);
    return built;
}

} // namespace hxn
