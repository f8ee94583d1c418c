/*
 * Converts numbers, times and addresses with free functions that keep no state apart from the
 * sharing base address. That address lives in one function-local string which setSharingBaseUrl
 * overwrites, so a link carries the base in force when buildSharingUrl runs.
 */
#include "reelwix/channel/ChannelUtils.h"

#include "Vortel/modules/lang/Format.h"
#include "Vortel/modules/lang/String.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/VideoInfo.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace reelwix
{

namespace
{

std::string& sharingBaseUrl()
{
    static std::string url = std::string(kCloudServicesBaseUrl) + std::string(kInitialSharingPath);
    return url;
}

} // namespace

std::string formatTimestamp(int64_t seconds)
{
    // The longest value, the lowest int64_t, takes 20 characters and the ending null.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, seconds);
    return text;
}

int64_t parseLong(const std::string& text)
{
    // Reading stops at the first character that does not fit, so "12abc" gives 12; an overflow
    // clamps to the 64-bit limits.
    return int64_t(std::strtoll(text.c_str(), nullptr, 10));
}

// Larger numbers wrap instead of clamping: "4294967297", one more than 2 to the power 32, gives 1.
int32_t parseInt(const std::string& text)
{
    // strtol's 32-bit value: the low 32 bits of the long reading.
    return int32_t(uint32_t(uint64_t(parseLong(text))));
}

std::string formatNumber(int32_t value)
{
    // From seven digits on "%g" rounds to six significant ones and turns to exponents: 1000000
    // becomes "1e+06".
    if (value > -1000000 && value < 1000000)
    {
        char digits[16];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        return std::string(digits, written.ptr);
    }
    return lang::format(lang::Format("{0}", value));
}

std::string_view formatNumber(int32_t value, char (&digits)[16], std::string& spill)
{
    if (value > -1000000 && value < 1000000)
    {
        // The digits from the end of the buffer backwards, then the sign.
        char* at = digits + sizeof digits;
        // The range test keeps out the lowest int32_t, whose negation would overflow. The view
        // returned below starts inside the buffer, so digits must outlive it.
        uint32_t rest = value < 0 ? uint32_t(-value) : uint32_t(value);
        do
        {
            *--at = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (value < 0)
            *--at = '-';
        return std::string_view(at, size_t(digits + sizeof digits - at));
    }
    spill = formatNumber(value);
    return spill;
}

bool isSameDay(int64_t first, int64_t second)
{
    const time_t a = time_t(first);
    const time_t b = time_t(second);
    std::tm dayA{};
    std::tm dayB{};
    if (localtime_r(&a, &dayA) == nullptr || localtime_r(&b, &dayB) == nullptr)
        return false;
    // Fields are compared, not seconds: 23:59 and 00:01 are two minutes apart but on different
    // days.
    return dayA.tm_mday == dayB.tm_mday && dayA.tm_mon == dayB.tm_mon && dayA.tm_year == dayB.tm_year;
}

std::string getSharingBaseUrl()
{
    return sharingBaseUrl();
}

void setSharingBaseUrl(const std::string& url)
{
    sharingBaseUrl() = url;
}

std::string buildSharingUrl(const std::string& groupId, const std::string& videoId)
{
    return sharingBaseUrl() + "reelwix/video/" + videoId + "/group/" + groupId;
}

std::string buildSharingUrl(const std::string& groupId, const VideoInfo& video)
{
    return buildSharingUrl(groupId, video.id);
}

void appendContentUrlQuery(VideoInfo& video, const std::string& query)
{
    video.contentUrl += (video.contentUrl.find('?') == std::string::npos ? "?" : "&") + query;
}

void parseQueryParameters(const std::string& address, std::map<std::string, std::string>& parameters)
{
    const std::vector<std::string> pieces = lang::split(address, "?");
    if (pieces.size() != 2)
        return;
    for (const std::string& pair : lang::split(pieces[1], "&"))
    {
        const std::vector<std::string> parts = lang::split(pair, "=");
        // A pair like "a=b=c" has three parts and is left out; a repeated key keeps its last
        // value.
        if (parts.size() == 2)
            parameters[parts[0]] = parts[1];
    }
}

std::string textBetween(const std::string& text, const std::string& prefix, char end)
{
    const size_t start = text.find(prefix);
    const size_t last = text.rfind(end);
    // Without the last test the unsigned length below would wrap when the end character stands
    // only before the prefix's end.
    if (start == std::string::npos || last == std::string::npos || last < start + prefix.size())
        return {};
    return text.substr(start + prefix.size(), last - start - prefix.size());
}

std::string& replaceAll(std::string& text, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return text;
    // The search resumes behind the inserted text, so replacing "a" by "aa" ends: "aba" becomes
    // "aabaa".
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + replacement.size()))
        text.replace(at, search.size(), replacement);
    return text;
}

} // namespace reelwix
