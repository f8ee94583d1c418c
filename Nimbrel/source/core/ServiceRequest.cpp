#include "Nimbrel/source/core/ServiceRequest.h"

namespace hxn
{

ServiceRequest::ServiceRequest(const std::string& serviceName, const std::string& serviceVersion,
                               const std::string& path, bool appScoped)
    : m_serviceName(serviceName), m_serviceVersion(serviceVersion), m_path(path), m_appScoped(appScoped),
      m_request("URL_NOT_SET")
{
}

ServiceRequest::~ServiceRequest() = default;

ServiceRequest& ServiceRequest::addParameter(const StringPair& parameter)
{
    m_request.addParameter(parameter);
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

Request ServiceRequest::buildUrl(const IdentitySessionParameters& parameters) const
{
    std::string url = parameters.serverUrl;
    url += '/';
    url += m_serviceName;
    url += '/';
    url += m_serviceVersion;
    url += '/';
    if (m_appScoped)
    {
        url += "apps/";
        url += parameters.appId;
        url += '/';
    }
    url += m_path;
    Request built(m_request);
    built.setUrl(url);
    if (m_timeout >= 0)
        built.setTimeout(m_timeout);
    return built;
}

} // namespace hxn
