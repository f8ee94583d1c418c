#include "Nimbrel/source/core/Request.h"

#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Utils.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace hxn
{

struct Request::Data
{
    std::string url;
    // The parameters as the URL carries them: name "=" value, each URL-encoded, joined by "&".
    std::string query;
    size_t parameterCount = 0;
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

// The separator, when there is one, and the kept query after the URL's text.
std::string joinQuery(std::string url, char separator, const std::string& query)
{
    url.reserve(url.size() + 1 + query.size());
    if (separator != '\0')
        url += separator;
    url += query;
    return url;
}

// Decodes one name or value as addParameter encoded it ("%XX" escapes; every other byte stands for itself).
std::string decoded(std::string_view text)
{
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    return out;
}

} // namespace

// The same text as folding the pairs through Utils::appendFormPair.
std::string Request::getUrl() const&
{
    const Data& d = view();
    if (d.parameterCount == 0)
        return d.url;
    std::string url;
    url.reserve(d.url.size() + 1 + d.query.size());
    url += d.url;
    return joinQuery(std::move(url), querySeparator(d.url), d.query);
}

std::string Request::getUrl() &&
{
    if (!m_data)
        return std::string();
    Data& d = *m_data;
    std::string url = std::move(d.url);
    if (d.parameterCount == 0)
        return url;
    const char separator = querySeparator(url);
    return joinQuery(std::move(url), separator, d.query);
}

size_t Request::getQueryRoom() const
{
    const Data& d = view();
    return d.parameterCount == 0 ? 0 : 1 + d.query.size();
}

const std::string& Request::getBaseUrl() const
{
    return view().url;
}

void Request::addParameter(const StringPair& parameter)
{
    addParameter(std::string_view(parameter.first), std::string_view(parameter.second));
}

void Request::addParameter(StringPair&& parameter)
{
    addParameter(std::string_view(parameter.first), std::string_view(parameter.second));
}

// Encoded in place at the end of the kept text: room for every byte escaped, then cut to what was written.
void Request::addParameter(std::string_view name, std::string_view value)
{
    Data& d = edit();
    std::string& query = d.query;
    const size_t at = query.size();
    const size_t room = 2 + 3 * (name.size() + value.size());
    if (query.capacity() < at + room)
        query.reserve(std::max(at + room, 2 * query.capacity()));
    query.resize(at + room);
    char* out = query.data() + at;
    if (d.parameterCount != 0)
        *out++ = '&';
    out = Utils::writeUrlEncoded(out, name);
    *out++ = '=';
    out = Utils::writeUrlEncoded(out, value);
    query.resize(size_t(out - query.data()));
    ++d.parameterCount;
}

void Request::addEncodedParameters(std::string_view encodedPairs, size_t count)
{
    if (count == 0)
        return;
    Data& d = edit();
    if (d.parameterCount != 0)
        d.query += '&';
    d.query.append(encodedPairs);
    d.parameterCount += count;
}

void Request::addEncodedParameters(std::string&& encodedPairs, size_t count)
{
    if (count == 0)
        return;
    Data& d = edit();
    if (d.parameterCount != 0)
    {
        addEncodedParameters(std::string_view(encodedPairs), count);
        return;
    }
    d.query = std::move(encodedPairs);
    d.parameterCount = count;
}

void Request::reserveParameters(size_t count)
{
    static constexpr size_t kUsualPairRoom = 24;
    edit().query.reserve(count * kUsualPairRoom);
}

StringPairs Request::getParameters() const
{
    const Data& d = view();
    StringPairs pairs;
    pairs.reserve(d.parameterCount);
    std::string_view rest = d.query;
    for (size_t i = 0; i < d.parameterCount; ++i)
    {
        const size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        const size_t equals = pair.find('=');
        pairs.emplace_back(decoded(pair.substr(0, equals)), decoded(pair.substr(equals + 1)));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return pairs;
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
