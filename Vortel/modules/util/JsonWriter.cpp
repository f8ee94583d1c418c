#include "Vortel/modules/util/JsonWriter.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

inline bool isPlain(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

} // namespace

JSONWriter::JSONWriter(bool pretty) : m_pretty(pretty ? 1 : 0)
{
    m_stack.push_back(Frame{0, 1});
}

JSONWriter::~JSONWriter() = default;

void JSONWriter::appendEscaped(std::string& out, const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    bool ascii = true;
    for (size_t i = 0; i < n; ++i)
    {
        if (bytes[i] >= 0x80)
        {
            ascii = false;
            break;
        }
    }
    if (ascii)
    {
        // ASCII bytes are their own UTF-16 units: copy plain runs in one go.
        size_t i = 0;
        while (i < n)
        {
            size_t run = i;
            while (run < n && isPlain(bytes[run]))
                ++run;
            out.append(text, i, run - i);
            if (run < n)
                appendUnit(out, bytes[run++]);
            i = run;
        }
        return;
    }
    // Bytes that start no decodable UTF-8 sequence are dropped by the conversion.
    const std::u16string units = lang::toUTF16(text);
    for (char16_t unit : units)
        appendUnit(out, unit);
}

bool JSONWriter::appendNumber(std::string& out, int64_t integer, double real)
{
    if (std::isnan(real))
    {
        out.push_back('0');
        return true;
    }
    if (std::isinf(real))
        real = std::copysign(std::numeric_limits<double>::max(), real);
    char buffer[40];
    if (std::trunc(real) == real && std::fabs(real) < 9223372036854775808.0)
    {
        const auto r = std::to_chars(buffer, buffer + sizeof(buffer), integer);
        out.append(buffer, r.ptr);
        return true;
    }
    const int length = std::snprintf(buffer, sizeof(buffer), "%.16g", real);
    if (length <= 0 || length >= static_cast<int>(sizeof(buffer)))
        return false;
    out.append(buffer, static_cast<size_t>(length));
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
