/*
 * Holds the process-wide limits of web requests and the text checks that go with them. The
 * deadline factor and body cap live in two atomics, so a setting made on one thread can be read on
 * a loading thread without a lock. The parsing functions keep no state: one turns a Content-Length
 * into a bounded number, the others cut the host out of a URL and test its last label.
 */
#include "platform/net/HttpLimits.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace net
{
namespace
{
std::atomic<double> g_DeadlineFactor{4.0};
std::atomic<uint64_t> g_MaxBodyBytes{kDefaultMaxResponseBodyBytes};

char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

void SetRequestDeadlineFactor(double factor)
{
    // The comparison is also false for NaN, so that too becomes 1.0 and the deadline is not
    // shorter than the idle time-out.
    g_DeadlineFactor.store(factor >= 1.0 ? factor : 1.0);
}

double GetRequestDeadlineFactor()
{
    return g_DeadlineFactor.load();
}

int64_t RequestDeadlineMs(int64_t idleTimeoutMs)
{
    const int64_t idle = std::max<int64_t>(1, idleTimeoutMs);
    const double ms = double(idle) * GetRequestDeadlineFactor();
    // A 60000 ms idle time with factor 4.0 gives 240000 ms. The product is tested before rounding
    // because llround has no defined result beyond the 64-bit range.
    return ms >= 9.0e18 ? INT64_MAX : std::max<int64_t>(idle, std::llround(ms));
}

void SetMaxResponseBodyBytes(uint64_t bytes)
{
    g_MaxBodyBytes.store(std::max<uint64_t>(1, bytes));
}

uint64_t GetMaxResponseBodyBytes()
{
    return g_MaxBodyBytes.load();
}

bool ParseContentLength(const std::string& text, uint64_t& out)
{
    constexpr uint64_t kMax = uint64_t(INT64_MAX);
    bool any = false;
    uint64_t first = 0;
    size_t at = 0;
    for (;;)
    {
        // Repeated fields arrive joined by commas, so each item must hold the same number: "10,
        // 10" gives 10, while "10, 11" and "10," are refused. On failure out keeps its old value.
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t begin = item.find_first_not_of(" \t");
        if (begin == std::string::npos)
            return false;
        const size_t end = item.find_last_not_of(" \t");
        uint64_t value = 0;
        for (size_t i = begin; i <= end; ++i)
        {
            const char c = item[i];
            if (c < '0' || c > '9')
                return false;
            const uint64_t digit = uint64_t(c - '0');
            // Tested before multiplying, so value cannot pass INT64_MAX.
            if (value > (kMax - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        if (any && value != first)
            return false;
        first = value;
        any = true;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    out = first;
    return true;
}

std::string UrlHost(const std::string& url)
{
    const size_t scheme = url.find("://");
    size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", begin), url.size());
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= begin && at < end)
        begin = at + 1;
    std::string host = url.substr(begin, end - begin);
    if (!host.empty() && host.front() == '[')
    {
        const size_t close = host.find(']');
        host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    else if (const size_t colon = host.rfind(':'); colon != std::string::npos)
        host.resize(colon);
    for (char& c : host)
        c = FoldCase(c);
    return host;
}

bool IsReservedHostName(const std::string& host)
{
    std::string name = host;
    for (char& c : name)
        c = FoldCase(c);
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    const size_t dot = name.rfind('.');
    const std::string top = dot == std::string::npos ? name : name.substr(dot + 1);
    return top == "example" || top == "invalid" || top == "test";
}

} // namespace net
