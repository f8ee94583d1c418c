// Reads arbitrary bytes as the lines of a response head and of the cookie storage, through the checks the
// HTTP layer makes on every line it gets: a status line is taken only with a three-digit status, a
// Content-Length only as a number within the signed 64-bit range that every listed value agrees on, a
// cookie line only with its seven fields. Nothing crashes, and what is taken holds those rules.
#include "Vortel/modules/net/platform/CurlSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void checkLine(const std::string& line)
{
    if (net::platform::isStatusLine(line))
    {
        const size_t space = line.find(' ');
        if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || line.size() < space + 4)
            std::abort();
        for (size_t i = space + 1; i < space + 4; ++i)
            if (line[i] < '0' || line[i] > '9')
                std::abort();
    }
    uint64_t length = 0;
    if (net::platform::parseContentLength(line, length))
    {
        if (length > static_cast<uint64_t>(INT64_MAX) ||
            line.find_first_of("0123456789") == std::string::npos)
            std::abort();
    }
    net::platform::Cookie cookie;
    bool tailMatch = false;
    if (net::platform::parseCurlCookieLine(line, cookie, tailMatch))
    {
        if (cookie.domain.empty() || cookie.path.empty() || cookie.expires < 0)
            std::abort();
        for (const char* host : {"example.com", "a.example.com", "127.0.0.1", ""})
            for (const char* path : {"/", "/a/b", ""})
                net::platform::cookieMatchesUrl(cookie, tailMatch, "https", host, path, 1.7e9);
        net::platform::cookieMatchesUrl(cookie, tailMatch, "http", cookie.domain, cookie.path, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (256u << 10))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        checkLine(line);
        at = end + 1;
    }
    return 0;
}
