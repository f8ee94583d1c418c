#include "Vortel/modules/util/JsonWriter.h"

#include "Vortel/modules/lang/Log.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace util
{

namespace detail
{
JsonVisitor::~JsonVisitor() = default;
} // namespace detail

namespace
{

const char kHex[] = "0123456789ABCDEF";

// Escapes one UTF-16 unit (or an ASCII byte, which is the same unit).
inline void appendUnit(std::string& out, uint32_t unit)
{
    switch (unit)
    {
    case 0x08:
        out += "\\b";
        return;
    case 0x09:
        out += "\\t";
        return;
    case 0x0A:
        out += "\\n";
        return;
    case 0x0C:
        out += "\\f";
        return;
    case 0x0D:
        out += "\\r";
        return;
    case 0x22:
        out += "\\\"";
        return;
    case 0x5C:
        out += "\\\\";
        return;
    default:
        break;
    }
    if (unit >= 0x20 && unit <= 0x7E)
    {
        out.push_back(static_cast<char>(unit));
        return;
    }
    const char escape[6] = {
        '\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15]};
    out.append(escape, 6);
}

// Bytes copied as they are: printable ASCII except the quote and the backslash.
struct PlainTable
{
    bool plain[256];
    constexpr PlainTable() : plain()
    {
        for (int c = 0x20; c <= 0x7E; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainTable kPlain;

inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes one well-formed UTF-8 sequence (shortest form, at most U+10FFFF) at p; the 3-byte forms of
// surrogate halves (U+D800 to U+DFFF), which the reader makes of lone \u escapes, are decoded too.
// Returns the sequence's length, or 0 when the bytes at p start no such sequence.
inline size_t decodeUtf8(const unsigned char* p, size_t left, uint32_t& cp)
{
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF)
    {
        if (left < 2 || !isContinuation(p[1]))
            return 0;
        cp = (uint32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF)
    {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]) || (c == 0xE0 && p[1] < 0xA0))
            return 0;
        cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4)
    {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]) ||
            (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0;
        cp = (uint32_t(c & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

inline bool isLowSurrogateSequence(const unsigned char* p, size_t left)
{
    return left >= 3 && p[0] == 0xED && p[1] >= 0xB0 && p[1] <= 0xBF && isContinuation(p[2]);
}

// Doubles with at most four decimals (prices, scores, coordinates) in fixed notation, without the
// general shortest conversion, which costs several times more. A candidate m / 10^k with |m| below 2^52
// is exact to divide and lies alone within one step of the double, so the first k whose quotient is
// the double gives the shortest digits, the same text as the general conversion prints for
// magnitudes from 1e-4 to below 1e6 (where it too prints fixed notation). Returns the length written,
// or 0 when the double is not of this kind.
inline size_t appendShortDecimal(char* buffer, double real)
{
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double magnitude = std::fabs(real);
    if (!(magnitude >= 1e-4 && magnitude < 1e6))
        return 0;
    for (int k = 1; k <= 4; ++k)
    {
        const double scaled = std::nearbyint(magnitude * kScale[k]);
        if (scaled >= 4503599627370496.0) // 2^52
            return 0;
        if (scaled / kScale[k] != magnitude)
            continue;
        const uint64_t m = static_cast<uint64_t>(scaled);
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof(digits), m);
        size_t count = static_cast<size_t>(r.ptr - digits);
        char* p = buffer;
        if (real < 0)
            *p++ = '-';
        const size_t decimals = static_cast<size_t>(k);
        if (count <= decimals)
        {
            *p++ = '0';
            *p++ = '.';
            for (size_t z = count; z < decimals; ++z)
                *p++ = '0';
            std::memcpy(p, digits, count);
            p += count;
        }
        else
        {
            std::memcpy(p, digits, count - decimals);
            p += count - decimals;
            *p++ = '.';
            std::memcpy(p, digits + count - decimals, decimals);
            p += decimals;
        }
        return static_cast<size_t>(p - buffer);
    }
    return 0;
}

} // namespace

JSONWriter::JSONWriter(bool pretty) : m_pretty(pretty ? 1 : 0)
{
    m_stack.push_back(Frame{0, 1});
}

JSONWriter::~JSONWriter() = default;

// Every well-formed character is written as \u escapes (a surrogate pair above U+FFFF), so valid UTF-8
// gives pure ASCII. Nothing is dropped: a byte that starts no well-formed sequence is copied unchanged,
// and so is the 3-byte form of a high surrogate half that a low half follows directly (escaped, the
// two would read back as one 4-byte character). The reader copies such bytes back as they are, so every
// byte string reads back equal, and two keys that differ are never written alike.
void JSONWriter::appendEscaped(std::string& out, const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        size_t run = i;
        while (run < n && kPlain.plain[bytes[run]])
            ++run;
        if (run != i)
            out.append(text.data() + i, run - i);
        if (run == n)
            return;
        i = run;
        const unsigned char c = bytes[i];
        if (c < 0x80)
        {
            appendUnit(out, c);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t length = decodeUtf8(bytes + i, n - i, cp);
        if (length == 0)
        {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            appendUnit(out, 0xD800 + (cp >> 10));
            appendUnit(out, 0xDC00 + (cp & 0x3FF));
        }
        else if (cp >= 0xD800 && cp <= 0xDBFF && isLowSurrogateSequence(bytes + i + 3, n - i - 3))
        {
            out.append(text.data() + i, 3);
        }
        else
        {
            appendUnit(out, cp);
        }
        i += length;
    }
}

// The integer field prints when the double has no fractional part and lies below 2^63, and also when
// the double is the integer field's own conversion (integers near 2^63, whose double rounds up to it);
// other doubles print in the shortest form that reads back to the same double.
bool JSONWriter::appendNumber(std::string& out, int64_t integer, double real)
{
    char buffer[40];
    // NaN and the infinities fail both tests.
    if (static_cast<double>(integer) == real ||
        (std::trunc(real) == real && std::fabs(real) < 9223372036854775808.0))
    {
        const auto r = std::to_chars(buffer, buffer + sizeof(buffer), integer);
        out.append(buffer, r.ptr);
        return true;
    }
    if (std::isnan(real))
    {
        out.push_back('0');
        return true;
    }
    if (std::isinf(real))
        real = std::copysign(std::numeric_limits<double>::max(), real);
    if (const size_t length = appendShortDecimal(buffer, real))
    {
        out.append(buffer, length);
        return true;
    }
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), real, std::chars_format::general);
    if (r.ec != std::errc())
        return false;
    out.append(buffer, r.ptr);
    return true;
}

void JSONWriter::newlineAndIndent(size_t tabs)
{
    m_output.push_back('\n');
    m_output.append(tabs, '\t');
}

void JSONWriter::separatorAndKey(const std::string& key)
{
    Frame& top = m_stack.back();
    if (!top.first)
    {
        m_output.push_back(',');
        if (m_pretty)
            newlineAndIndent(m_stack.size() - 1);
    }
    top.first = 0;
    if (top.kind == 5 || !key.empty())
    {
        m_output.push_back('"');
        appendEscaped(m_output, key);
        m_output.append(m_pretty ? "\": " : "\":");
    }
}

void JSONWriter::visit(const std::string& key, std::nullptr_t)
{
    separatorAndKey(key);
    m_output.append("null");
}

void JSONWriter::visit(const std::string& key, bool value)
{
    separatorAndKey(key);
    m_output.append(value ? "true" : "false");
}

void JSONWriter::visit(const std::string& key, int64_t integer, double real)
{
    separatorAndKey(key);
    if (!appendNumber(m_output, integer, real))
        LANG_LOG("JSONWriter", lang::log::ERROR, "Failed to convert number to string");
}

void JSONWriter::visit(const std::string& key, const std::string& value)
{
    separatorAndKey(key);
    m_output.push_back('"');
    appendEscaped(m_output, value);
    m_output.push_back('"');
}

void JSONWriter::beginObject(const std::string& key)
{
    separatorAndKey(key);
    m_stack.push_back(Frame{5, 1});
    m_output.push_back('{');
    if (m_pretty)
        newlineAndIndent(m_stack.size() - 1);
}

void JSONWriter::endObject()
{
    if (m_stack.size() > 1)
        m_stack.pop_back();
    if (m_pretty)
        newlineAndIndent(m_stack.size() - 1);
    m_output.push_back('}');
}

void JSONWriter::beginArray(const std::string& key)
{
    separatorAndKey(key);
    m_stack.push_back(Frame{4, 1});
    m_output.push_back('[');
    if (m_pretty)
        newlineAndIndent(m_stack.size() - 1);
}

void JSONWriter::endArray()
{
    if (m_stack.size() > 1)
        m_stack.pop_back();
    if (m_pretty)
        newlineAndIndent(m_stack.size() - 1);
    m_output.push_back(']');
}

} // namespace util
