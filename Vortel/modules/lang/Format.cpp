#include "Vortel/modules/lang/Format.h"

#include "Vortel/modules/lang/Exception.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace lang
{

Format& Format::add(Argument argument)
{
    if (m_count < kMaxArguments)
        m_arguments[m_count++] = std::move(argument);
    return *this;
}

namespace
{

// Conversions of a double to a 32-bit integer that saturate (and give 0 for NaN) instead of leaving the
// result undefined.
uint32_t toUint32(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(v);
}

int32_t toInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// Writes into a fixed buffer and counts every byte asked for, also past its end, so that the caller
// knows how much room a full rendering needs.
class Output
{
public:
    Output(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void put(char c)
    {
        if (m_length < m_capacity)
            m_buffer[m_length] = c;
        ++m_length;
    }
    void put(const std::string& text)
    {
        for (char c : text)
            put(c);
    }
    template <class... A> void print(const char* fmt, A... args)
    {
        const size_t room = m_length < m_capacity ? m_capacity - m_length : 0;
        const int n = std::snprintf(room ? m_buffer + m_length : nullptr, room, fmt, args...);
        if (n > 0)
            m_length += size_t(n);
    }
    size_t length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
};

[[noreturn]] void fail(const char* message, const std::string& templ, size_t position)
{
    throw FormatException(Format(message, templ, position));
}

void renderNumber(Output& out, double value, const std::string& templ, size_t specBegin, size_t specEnd)
{
    bool inFraction = false;
    bool fixed = false;
    int width = 0;
    int decimals = 0;
    for (size_t i = specBegin; i < specEnd; ++i)
    {
        const char c = templ[i];
        switch (c)
        {
        case 'x':
            out.print("%x", unsigned(toUint32(value)));
            return;
        case 'X':
            out.print("%X", unsigned(toUint32(value)));
            return;
        case 'd':
        case 'i':
            out.print("%d", int(toInt32(value)));
            return;
        case '.':
            inFraction = true;
            break;
        case '0':
            if (inFraction)
                ++decimals;
            else
            {
                ++width;
                fixed = true;
            }
            break;
        case '#':
            if (inFraction)
                ++decimals;
            else
                fixed = true;
            break;
        default:
            break;
        }
    }
    if (decimals == 0 && !fixed)
        out.print("%g", value);
    else if (width == 0)
        out.print("%.*f", decimals, value);
    else
        out.print("%0*.*f", width, decimals, value);
}

// Renders the whole template; returns the length the rendering needs (which may exceed the capacity).
size_t render(const Format& f, char* buffer, size_t capacity)
{
    const std::string& templ = f.getTemplate();
    const size_t n = templ.size();
    Output out(buffer, capacity);
    size_t i = 0;
    while (i < n)
    {
        const char c = templ[i];
        if (c == '\\')
        {
            if (i + 1 < n)
                out.put(templ[i + 1]);
            i += 2;
            continue;
        }
        if (c != '{' || i + 1 == n)
        {
            out.put(c);
            ++i;
            continue;
        }
        const size_t start = i + 1;
        const size_t close = templ.find('}', start);
        if (close == std::string::npos)
            fail("Failed to format \"{0}\", '}' not found after {1}", templ, start);
        if (close == start)
            fail("Failed to format \"{0}\", argument index not found at {1}", templ, start);
        const char digit = templ[start];
        if (digit < '0' || digit > '9')
            fail("Failed to format \"{0}\", digit expected at {1}", templ, start);
        const size_t index = size_t(digit - '0');
        if (index >= f.getArgumentCount())
            fail("Failed to format \"{0}\", invalid argument index at {1}", templ, start);
        size_t specBegin = start + 1;
        if (specBegin < close && templ[specBegin] == ',')
            ++specBegin;
        const Format::Argument& arg = f.getArgument(index);
        if (arg.kind == Format::Argument::Text)
            out.put(arg.text);
        else if (arg.kind == Format::Argument::Number)
            renderNumber(out, arg.number, templ, specBegin, close);
        i = close + 1;
    }
    return out.length();
}

} // namespace

std::string format(const Format& f)
{
    std::vector<char> buffer(512);
    for (;;)
    {
        const size_t length = render(f, buffer.data(), buffer.size());
        if (length + 1 <= buffer.size())
            return std::string(buffer.data(), length);
        size_t capacity = buffer.size();
        while (capacity < length + 1)
            capacity *= 2;
        buffer.assign(capacity, 0);
    }
}

} // namespace lang
