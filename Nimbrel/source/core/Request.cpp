#include "Nimbrel/source/core/Request.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Utils.h"

#include <algorithm>
#include <tuple>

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

Request::Request(const Request& other) : m_data(std::make_unique<Data>(other.view())) {}

Request::Request(Request&& other) noexcept : m_data(std::move(other.m_data)) {}

Request& Request::operator=(const Request& other)
{
    if (this != &other)
        edit() = other.view();
    return *this;
}

Request& Request::operator=(Request&& other) noexcept
{
    m_data = std::move(other.m_data);
    return *this;
}

Request::~Request() = default;

// A request moved from holds no data until it is changed again; it reads as an empty one.
const Request::Data& Request::view() const
{
    static const Data kEmpty;
    return m_data ? *m_data : kEmpty;
}

Request::Data& Request::edit()
{
    if (!m_data)
        m_data = std::make_unique<Data>();
    return *m_data;
}

void Request::setUrl(const std::string& url)
{
    edit().url = url;
}

void Request::setUrl(std::string&& url)
{
    edit().url = std::move(url);
}

namespace
{

// A URL that already has a query gets the parameters appended to it: "&" unless it ends in "?" or "&"
// (then nothing), "?" when it has none.
char querySeparator(const std::string& url)
{
    return url.find('?') == std::string::npos            ? '?'
           : (url.back() != '?' && url.back() != '&') ? '&'
                                                        : '\0';
}

// Room for the pairs' encoding: each name "=" value, joined by "&", every byte escaped.
size_t pairsRoom(const StringPairs& parameters)
{
    size_t size = parameters.size() * 2 - 1;
    for (const StringPair& p : parameters)
        size += 3 * (p.first.size() + p.second.size());
    return size;
}

// Writes the separator (when there is one) and the encoded pairs at out, which has room for them;
// returns the end of what was written.
char* writeQuery(char* out, char separator, const StringPairs& parameters)
{
    if (separator != '\0')
        *out++ = separator;
    bool first = true;
    for (const StringPair& p : parameters)
    {
        if (!first)
            *out++ = '&';
        first = false;
        out = Utils::writeUrlEncoded(out, p.first);
        *out++ = '=';
        out = Utils::writeUrlEncoded(out, p.second);
    }
    return out;
}

} // namespace

// The same text as folding the pairs through Utils::appendFormPair, written into one string with room for
// the longest encoding, then cut to what was written.
std::string Request::getUrl() const&
{
    const Data& d = view();
    if (d.parameters.empty())
        return d.url;
    std::string url(d.url.size() + 1 + pairsRoom(d.parameters), '\0');
    char* out = std::copy(d.url.begin(), d.url.end(), url.data());
    url.resize(size_t(writeQuery(out, querySeparator(d.url), d.parameters) - url.data()));
    return url;
}

std::string Request::getUrl() &&
{
    if (!m_data)
        return std::string();
    Data& d = *m_data;
    std::string url = std::move(d.url);
    if (d.parameters.empty())
        return url;
    const char separator = querySeparator(url);
    const size_t base = url.size();
    url.resize(base + 1 + pairsRoom(d.parameters));
    url.resize(size_t(writeQuery(url.data() + base, separator, d.parameters) - url.data()));
    return url;
}

size_t Request::getQueryRoom() const
{
    const Data& d = view();
    return d.parameters.empty() ? 0 : 1 + pairsRoom(d.parameters);
}

const std::string& Request::getBaseUrl() const
{
    return view().url;
}

void Request::addParameter(const StringPair& parameter)
{
    edit().parameters.push_back(parameter);
}

void Request::addParameter(StringPair&& parameter)
{
    edit().parameters.push_back(std::move(parameter));
}

void Request::addParameter(std::string_view name, std::string_view value)
{
    edit().parameters.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                                   std::forward_as_tuple(value));
}

void Request::reserveParameters(size_t count)
{
    edit().parameters.reserve(count);
}

const StringPairs& Request::getParameters() const
{
    return view().parameters;
}

void Request::addHeader(const std::string& line)
{
    edit().headers.insert(line);
}

const HeaderLines& Request::getHeaders() const
{
    return view().headers;
}

void Request::setBody(const Body& body)
{
    const HeaderLines lines = body.getHeaders();
    Data& d = edit();
    d.headers.insert(lines.begin(), lines.end());
    d.body += body.getContent();
}

std::string Request::getBody() const
{
    return view().body;
}

void Request::setTimeout(int timeoutMs)
{
    edit().timeout = timeoutMs;
}

int Request::getTimeout() const
{
    return view().timeout;
}

bool Request::operator==(const Request& other) const
{
    return view() == other.view();
}

} // namespace hxn
