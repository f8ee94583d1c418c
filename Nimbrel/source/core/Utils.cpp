#include "Nimbrel/source/core/Utils.h"

#include "Vortel/modules/pf/Device.h"

#include <ctime>

namespace hxn::Utils
{

namespace
{

// Whether each byte is kept as it is: A-Z, a-z, 0-9, "-", "_", ".", "~".
struct UnreservedTable
{
    bool kept[256] = {};
    constexpr UnreservedTable()
    {
        for (int c = 0; c < 256; ++c)
            kept[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    }
};
constexpr UnreservedTable kUnreserved;

} // namespace

char* writeUrlEncoded(char* out, std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (kUnreserved.kept[c])
            *out++ = ch;
        else
        {
            out[0] = '%';
            out[1] = hex[c >> 4];
            out[2] = hex[c & 0x0f];
            out += 3;
        }
    }
    return out;
}

void appendUrlEncoded(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    // Each run of kept bytes is appended at once, then the escape of the byte that ends it.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end)
    {
        const char* const run = at;
        while (at != end && kUnreserved.kept[static_cast<unsigned char>(*at)])
            ++at;
        out.append(run, size_t(at - run));
        if (at == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*at++);
        const char escaped[3] = {'%', hex[c >> 4], hex[c & 0x0f]};
        out.append(escaped, 3);
    }
}

std::string urlEncode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    appendUrlEncoded(out, text);
    return out;
}

std::string appendQueryParameter(std::string text, const StringPair& pair)
{
    if (!text.empty())
        text += '&';
    appendUrlEncoded(text, pair.first);
    text += '=';
    appendUrlEncoded(text, pair.second);
    return text;
}

std::string numberToString(uint64_t value)
{
    char digits[20];
    size_t n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::string out;
    out.reserve(n);
    while (n > 0)
        out += digits[--n];
    return out;
}

std::string toString(bool value)
{
    return value ? "true" : "false";
}

std::string getDeviceId()
{
    pf::DeviceID id;
    return id.getUniqueId();
}

int64_t getUtcOffsetSeconds()
{
    const time_t now = time(nullptr);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    int64_t offset = local.tm_gmtoff;
    if (local.tm_isdst > 0)
        offset -= 3600;
    return offset;
}

std::string getUtcOffsetString()
{
    return std::to_string(getUtcOffsetSeconds());
}

std::string quoteBody(const std::string& body, size_t maxBytes)
{
    if (body.size() <= maxBytes)
        return body;
    return body.substr(0, maxBytes) + "...";
}

} // namespace hxn::Utils
