#include "Nimbrel/source/core/Request.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Utils.h"

namespace hxn
{

struct Request::Data
{
    std::string url;
    StringPairs parameters;
    HeaderLines headers;
    std::string body;
    int timeout = 0;

    bool operator==(const Data&) const = default;
};

Request::Request(const std::string& url) : m_data(std::make_unique<Data>())
{
    m_data->url = url;
}

Request::Request(const Request& other) : m_data(std::make_unique<Data>(*other.m_data)) {}

Request& Request::operator=(const Request& other)
{
    if (this != &other)
        *m_data = *other.m_data;
    return *this;
}

Request::~Request() = default;

void Request::setUrl(const std::string& url)
{
    m_data->url = url;
}

std::string Request::getUrl() const
{
    const Data& d = *m_data;
    if (d.parameters.empty())
        return d.url;
    std::string query;
    for (const StringPair& p : d.parameters)
        query = Utils::appendFormPair(std::move(query), p);
    // A URL that already has a query gets the parameters appended to it.
    const size_t question = d.url.find('?');
    if (question == std::string::npos)
        return d.url + "?" + query;
    const char last = d.url.back();
    return d.url + (last == '?' || last == '&' ? "" : "&") + query;
}

const std::string& Request::getBaseUrl() const
{
    return m_data->url;
}

void Request::addParameter(const StringPair& parameter)
{
    m_data->parameters.push_back(parameter);
}

const StringPairs& Request::getParameters() const
{
    return m_data->parameters;
}

void Request::addHeader(const std::string& line)
{
    m_data->headers.insert(line);
}

const HeaderLines& Request::getHeaders() const
{
    return m_data->headers;
}

void Request::setBody(const Body& body)
{
    const HeaderLines lines = body.getHeaders();
    m_data->headers.insert(lines.begin(), lines.end());
    m_data->body += body.getContent();
}

std::string Request::getBody() const
{
    return m_data->body;
}

void Request::setTimeout(int timeoutMs)
{
    m_data->timeout = timeoutMs;
}

int Request::getTimeout() const
{
    return m_data->timeout;
}

bool Request::operator==(const Request& other) const
{
    return *m_data == *other.m_data;
}

} // namespace hxn
