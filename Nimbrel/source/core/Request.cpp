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
    // One string, reserved for the pairs with some room for their escapes, the pairs encoded into it in
    // place (the same text as folding them through Utils::appendFormPair).
    size_t size = d.url.size() + 1;
    for (const StringPair& p : d.parameters)
        size += p.first.size() + p.second.size() + 2;
    std::string url;
    url.reserve(size + size / 2);
    url += d.url;
    // A URL that already has a query gets the parameters appended to it.
    if (d.url.find('?') == std::string::npos)
        url += '?';
    else if (d.url.back() != '?' && d.url.back() != '&')
        url += '&';
    bool first = true;
    for (const StringPair& p : d.parameters)
    {
        if (!first)
            url += '&';
        first = false;
        Utils::appendUrlEncoded(url, p.first);
        url += '=';
        Utils::appendUrlEncoded(url, p.second);
    }
    return url;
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
