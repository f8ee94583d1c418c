#include "Vortel/modules/lang/String.h"

#include "Vortel/modules/lang/UTFConverter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace lang
{

std::string toString(int value)
{
    return printfToString("%d", value);
}
std::string toString(long value)
{
    return printfToString("%ld", value);
}
std::string toString(long long value)
{
    return printfToString("%lld", value);
}
std::string toString(unsigned value)
{
    return printfToString("%u", value);
}
std::string toString(unsigned long value)
{
    return printfToString("%lu", value);
}
std::string toString(unsigned long long value)
{
    return printfToString("%llu", value);
}

int vprintfIntoString(std::string& out, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(out.empty() ? nullptr : out.data(), out.size(), format, copy);
    va_end(copy);
    if (n < 0)
    {
        out.clear();
        return n;
    }
    if (size_t(n) + 1 > out.size())
    {
        try
        {
            out.resize(size_t(n) + 1);
        }
        catch (const std::bad_alloc&)
        {
            return -1;
        }
        va_copy(copy, args);
        n = std::vsnprintf(out.data(), out.size(), format, copy);
        va_end(copy);
        if (n < 0)
        {
            out.clear();
            return n;
        }
    }
    out.resize(size_t(n));
    return n;
}

int printfIntoString(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vprintfIntoString(out, format, args);
    va_end(args);
    return n;
}

std::string vprintfToString(const char* format, va_list args)
{
    std::string out;
    vprintfIntoString(out, format, args);
    return out;
}

std::string printfToString(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    vprintfIntoString(out, format, args);
    va_end(args);
    return out;
}

unsigned long toUnsignedLong(const std::string& text, size_t* consumed, int base)
{
    errno = 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    const unsigned long value = std::strtoul(begin, &end, base);
    if (end == begin)
        throw std::invalid_argument(printfToString("could not convert '%s' to number", begin));
    if (errno == ERANGE)
        throw std::out_of_range(printfToString("data type cannot represent '%s'", begin));
    if (consumed)
        *consumed = size_t(end - begin);
    return value;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string toUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    if (separator.empty() || text.size() < separator.size() || text.find(separator) == std::string::npos)
    {
        parts.push_back(text);
        return parts;
    }
    size_t cut = 0;
    for (;;)
    {
        const size_t at = text.find(separator, cut);
        if (at == std::string::npos)
        {
            parts.push_back(text.substr(cut));
            return parts;
        }
        parts.push_back(text.substr(cut, at - cut));
        cut = at + separator.size();
    }
}

std::u16string toUTF16(std::string_view text)
{
    const UTFConverter utf8(UTFConverter::UTF8);
    const UTFConverter utf16(UTFConverter::UTF16);
    std::u16string out;
    out.reserve(text.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    while (p < end)
    {
        size_t consumed = 0;
        uint32_t codePoint = 0;
        if (!utf8.decode(p, end, consumed, codePoint))
        {
            ++p;
            continue;
        }
        uint8_t units[4];
        size_t written = 0;
        if (utf16.encode(units, units + 4, written, codePoint))
        {
            for (size_t i = 0; i + 1 < written; i += 2)
                out.push_back(char16_t(units[i] | (units[i + 1] << 8)));
        }
        p += consumed;
    }
    return out;
}

} // namespace lang
