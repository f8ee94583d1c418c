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

std::string Request::getUrl() const
{
    const Data& d = view();
    if (d.parameters.empty())
        return d.url;
    // The same text as folding the pairs through Utils::appendFormPair.
    // A URL that already has a query gets the parameters appended to it.
    const char separator = d.url.find('?') == std::string::npos           ? '?'
                           : (d.url.back() != '?' && d.url.back() != '&') ? '&'
                                                                          : '\0';
    // Written into a buffer that holds the longest encoding (every byte escaped) and copied out once: on
    // the stack for the usual few short pairs.
    size_t bound = d.url.size() + 1 + 2 * d.parameters.size();
    for (const StringPair& p : d.parameters)
        bound += 3 * (p.first.size() + p.second.size());
    char stack[512];
    std::unique_ptr<char[]> heap;
    char* const begin =
        bound <= sizeof stack ? stack : (heap = std::make_unique_for_overwrite<char[]>(bound)).get();
    char* out = std::copy(d.url.begin(), d.url.end(), begin);
    if (separator != '\0')
        *out++ = separator;
    bool first = true;
    for (const StringPair& p : d.parameters)
    {
        if (!first)
            *out++ = '&';
        first = false;
        out = Utils::writeUrlEncoded(out, p.first);
        *out++ = '=';
        out = Utils::writeUrlEncoded(out, p.second);
    }
    return std::string(begin, out);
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
