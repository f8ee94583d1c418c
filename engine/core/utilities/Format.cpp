/*
 * Turns printf-style formats, numbers, byte counts and hashes into text, and offers small helpers
 * that parse, compare, join, trim and split byte strings. The general formatters share one bounded
 * helper that writes to a stack buffer and reports how many characters it really stored, so
 * results are built without scanning for the end. Comparisons work on unsigned bytes and fold only
 * ASCII letters, which keeps their order independent of the locale. Splitting has a single
 * implementation that appends to a caller's vector.
 */
#include "engine/core/utilities/Format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/utilities/EngineString.h"

static_assert(kMemTempAlloc == 1, "TempString's forward declaration names label 1");

namespace
{
constexpr size_t kFormatBufferSize = 10240;
const char kHexDigits[] = "0123456789abcdef";

inline unsigned char ToLowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// vsnprintf returns the length the full text would have had, so the count is clamped to what fits:
// a 12000-character result yields 10239, the last index being kept for the terminator. A
// formatting error yields an empty string. The array reference ties the buffer to the expected
// size at compile time. args is used up here, and the caller still owns its va_end.
size_t FormatInto(char (&buffer)[kFormatBufferSize], const char* format, va_list args)
{
    const int n = std::vsnprintf(buffer, kFormatBufferSize, format, args);
    if (n < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < kFormatBufferSize ? static_cast<size_t>(n) : kFormatBufferSize - 1;
}
} // namespace

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const size_t n = FormatInto(buffer, format, args);
    return std::string(buffer, n);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

LabeledString FormatLabeled(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const size_t n = FormatInto(buffer, format, args);
    va_end(args);
    return LabeledString(buffer, n, kMemTempAlloc);
}

std::string IntToString(int32_t value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return std::string(buffer);
}

std::string UnsignedToString(uint32_t value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%u", value);
    return std::string(buffer);
}

// Each unit takes over at half of the next one: 512 prints as "0.5 KB", 524288 as "0.5 MB" and
// 536870912 as "0.50 GB".
LabeledString FormatBytes(int64_t count)
{
    if (count < 0)
        return LabeledString("Unknown", 7, kMemString);
    if (count <= 511)
        return FormatLabeled("%lld B", static_cast<long long>(count));
    if (count < 524288)
        return FormatLabeled("%01.1f KB", static_cast<double>(static_cast<float>(count) * (1.0f / 1024.0f)));
    // The integer division drops the part below 1 KB before the float conversion: 1572864 becomes
    // 1536, then 1.5.
    if (count <= 536870911)
        return FormatLabeled("%01.1f MB",
                             static_cast<double>(static_cast<float>(count / 1024) * (1.0f / 1024.0f)));
    return FormatLabeled("%01.2f GB",
                         static_cast<double>(static_cast<float>(count / 1048576) * (1.0f / 1024.0f)));
}

std::string BytesToHex(const void* bytes, size_t n)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::string result(n * 2, '\0');
    for (size_t i = 0; i < n; ++i)
    {
        result[2 * i] = kHexDigits[in[i] >> 4];
        result[2 * i + 1] = kHexDigits[in[i] & 0xF];
    }
    return result;
}

// text must hold 2n characters and out must have room for n bytes; no terminator is looked for.
void HexToBytes(const char* text, size_t n, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    auto digit = [](unsigned char c) -> unsigned
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        // 'A' is 65, so subtracting 55 gives 10; for lower case, 'a' is 97 and subtracting 87
        // gives 10 as well.
        if (c >= 'A' && c <= 'Z')
            return c - 55u;
        return c - 87u;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned hi = digit(static_cast<unsigned char>(text[2 * i]));
        const unsigned lo = digit(static_cast<unsigned char>(text[2 * i + 1]));
        bytes[i] = static_cast<unsigned char>((hi << 4) | (lo & 0xF));
    }
}

std::string Hash128ToHex(const uint8_t* bytes16)
{
    // 32 digits plus a terminator. Each snprintf writes two digits and a zero that the next round
    // overwrites; the last zero lands at index 32.
    char buffer[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(buffer + 2 * i, 3, "%02hhx", bytes16[i]);
    return std::string(buffer, 32);
}

// strtoll skips leading white space, stops at the first character that is no digit, gives 0 when
// there are no digits and saturates on overflow.
int64_t StringToInt(const char* text)
{
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
}

// Sums in double and narrows once at the end. "-2.5e3" gives -2.5 with 4 characters consumed.
// White space is not skipped, and text without digits gives 0, though a lone sign or point still
// counts as consumed.
float StringToFloat(const char* text, size_t* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        // Weight of the next fraction digit: "0.25" adds 2 * 0.1, then 5 * 0.01.
        double f = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * f;
            f *= 0.1;
            ++p;
        }
    }
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(p - text);
    return static_cast<float>(negative ? -value : value);
}

bool BeginsWith(const char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return std::strncmp(text, prefix, n) == 0;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // This test must come first, or the pointer below would start before text.
    if (suffixLength > textLength)
        return false;
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

// Unlike EndsWith, the comparison runs to a zero byte instead of a count, so both strings must be
// terminated exactly at their given lengths.
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (suffixLength > textLength)
        return false;
    return StrICmp(text + textLength - suffixLength, suffix) == 0;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Testing only pa for the end is enough: if b ends first, the bytes differ and the loop stops
    // there.
    while (*pa != 0 && *pa == *pb)
    {
        ++pa;
        ++pb;
    }
    return static_cast<int>(*pa) - static_cast<int>(*pb);
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && ToLowerAscii(*pa) == ToLowerAscii(*pb))
    {
        ++pa;
        ++pb;
    }
    return static_cast<int>(ToLowerAscii(*pa)) - static_cast<int>(ToLowerAscii(*pb));
}

std::string Concat(const char* a, const char* b)
{
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    std::string result;
    result.reserve(na + nb);
    result.append(a, na);
    result.append(b, nb);
    return result;
}

std::string Concat(const std::string& a, const char* b)
{
    const size_t nb = std::strlen(b);
    std::string result;
    result.reserve(a.size() + nb);
    result.append(a);
    result.append(b, nb);
    return result;
}

TempString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b)
{
    TempString result;
    result.reserve(a.size() + separator.size() + b.size());
    result.append(a);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

std::string Trim(std::string_view text, std::string_view characters)
{
    // If this finds nothing, the text is empty or consists only of trimmed bytes; otherwise the
    // search from the back must also succeed. Trimming spaces from "  ab " finds 2 and 3, so two
    // characters are kept.
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    Split(std::string_view(text, length), separator, pieces, 0);
    return pieces;
}

// Empty pieces are neither stored nor counted, but the remainder is taken verbatim: "a,,b,c" with
// maxPieces 2 gives "a" and ",b,c". Existing entries of out stay and do not count towards the
// limit.
void Split(std::string_view text, char separator, std::vector<std::string>& out, int32_t maxPieces)
{
    if (maxPieces == 1)
    {
        if (!text.empty())
            out.emplace_back(text);
        return;
    }
    int32_t pieces = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t end = text.find(separator, pos);
        const size_t pieceEnd = end == std::string_view::npos ? text.size() : end;
        if (pieceEnd > pos)
        {
            out.emplace_back(text.substr(pos, pieceEnd - pos));
            ++pieces;
            if (maxPieces >= 2 && pieces == maxPieces - 1)
            {
                // The rest of the text, from the byte after this separator.
                if (pieceEnd + 1 < text.size())
                    out.emplace_back(text.substr(pieceEnd + 1));
                return;
            }
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
}
