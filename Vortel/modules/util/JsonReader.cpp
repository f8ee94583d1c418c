// JSON text to util::JSON: a counting pass reserves every container, then a building pass fills the
// tree with an explicit stack. Neither pass recurses, so nesting depth is bounded only by memory.
#include "Vortel/modules/util/Json.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace util
{

namespace
{

// Turns one JSON text into a JSON value, or throws JSON::ParseError at the first error it meets.
// Both parse overloads build a temporary JsonReader and call read, which handles a scalar root
// itself and hands an object or array root to readContainers. There countContainers scans ahead
// for capacities, then the cursor m_p goes back to the start and the main loop reads tokens, with
// store placing each nested value in the container on top of m_stack. m_state, m_hasKey and m_key
// carry the grammar from one token to the next. Errors leave through fail, which takes line and
// excerpt from a position in the text.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A number token runs up to one of these characters or the end of the input. A stray character,
// such as the x in 12x, therefore stays in the token and makes its conversion fail.
inline bool endsNumber(char c)
{
    return isSpace(c) || c == ',' || c == ']' || c == '}';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Accepts both letter cases; -1 marks a character that is no hex digit.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The decimal conversion always reads '.' as the separator, whatever the process locale.
locale_t cLocale()
{
    // Created on the first call and kept for the life of the process; C++ makes this
    // initialisation thread-safe. Under a locale with a decimal comma, a plain strtod would stop
    // at the '.' of 1.5.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

// Reads a single text: m_capacities and m_stack are filled without being cleared first, so each
// parse needs a new reader. The text is not copied, so its buffer must outlive the reader.
class JsonReader
{
public:
    JsonReader(const char* text, size_t length) : m_begin(text), m_end(text + length), m_p(text) {}

    JSON read()
    {
        skipSpace();
        if (m_p == m_end)
            fail("Unexpected EOF", m_end);
        const char c = *m_p;
        JSON value;
        switch (c)
        {
        case '{':
        case '[':
            // Returns directly because readContainers does its own check for text after the root.
            return readContainers();
        case '"':
            value = JSON(readString());
            break;
        case 't':
        case 'f':
            value = readBool();
            break;
        case 'n':
            readNull();
            break;
        default:
            if (c == '-' || isDigit(c))
            {
                value = readNumber();
                break;
            }
            fail("Unexpected character", m_p);
        }
        // Only scalar roots get here. Space may follow the value, but anything else is an error,
        // so "1 2" fails at the 2.
        skipSpace();
        if (m_p != m_end)
            fail("Expected EOF", m_p);
        return value;
    }

private:
    // What came last, which decides what may follow. After an opening bracket a value or the
    // closing bracket may come; after a comma a closing bracket is refused, so [1,] fails; after a
    // value only a comma or a closing bracket is accepted.
    enum class State
    {
        BeforeRoot,
        AfterOpen,
        AfterComma,
        AfterValue
    };

    // The position must lie within the text or at its end. Lines are counted only here, so
    // successful parsing pays nothing for them.
    [[noreturn]] void fail(const char* reason, const char* at) const
    {
        const uint64_t line = 1 + static_cast<uint64_t>(std::count(m_begin, at, '\n'));
        std::string input;
        if (at == m_end)
        {
            input = "EOF";
        }
        else
        {
            // The excerpt stops at the end of the line or after 80 bytes, whichever comes first.
            const char* stop = at;
            while (stop != m_end && stop - at < 80 && *stop != '\r' && *stop != '\n')
                ++stop;
            input.assign(at, stop);
        }
        throw JSON::ParseError(reason, line, std::move(input));
    }

    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    // From an opening quote: the position of the closing quote. A backslash and the character
    // after it always go together.
    const char* findClosingQuote(const char* open, bool& escaped) const
    {
        const char* q = open + 1;
        escaped = false;
        while (q != m_end)
        {
            const char c = *q;
            if (c == '"')
                return q;
            if (c == '\\')
            {
                escaped = true;
                // A backslash as the last byte has no partner; stepping over two bytes would move
                // past m_end.
                if (m_end - q < 2)
                    break;
                q += 2;
                continue;
            }
            ++q;
        }
        fail("Unterminated string", open);
    }

    // Expects m_p on the opening quote and leaves it just past the closing one. Text without a
    // backslash is copied in one piece, so raw control characters and bytes above 0x7F pass
    // through unchanged.
    std::string readString()
    {
        const char* open = m_p;
        bool escaped = false;
        const char* close = findClosingQuote(open, escaped);
        m_p = close + 1;
        if (!escaped)
            return std::string(open + 1, close);

        std::string out;
        out.reserve(static_cast<size_t>(close - open - 1));
        const char* r = open + 1;
        while (r < close)
        {
            const char* b = static_cast<const char*>(std::memchr(r, '\\', static_cast<size_t>(close - r)));
            if (!b)
            {
                out.append(r, close);
                break;
            }
            out.append(r, b);
            const char e = b[1]; // a backslash inside the string always has a follower before close
            r = b + 2;
            switch (e)
            {
            case '"':
            case '/':
            case '\\':
                out.push_back(e);
                break;
            case 'b':
                out.push_back('\x08');
                break;
            case 'f':
                out.push_back('\x0C');
                break;
            case 'n':
                out.push_back('\x0A');
                break;
            case 'r':
                out.push_back('\x0D');
                break;
            case 't':
                out.push_back('\x09');
                break;
            case 'u':
            {
                // Measured against the closing quote, not the end of the input, so the four digits
                // cannot be taken from text after the string.
                if (close - r < 4)
                    fail("Truncated escape sequence", b);
                uint32_t unit = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const int h = hexValue(r[i]);
                    if (h < 0)
                        fail("Bad unicode codepoint", b);
                    unit = (unit << 4) | static_cast<uint32_t>(h);
                }
                r += 4;
                // A high surrogate escape directly followed by a low one is one character above
                // U+FFFF, stored as 4-byte UTF-8; a lone half becomes a 3-byte sequence of its own.
                if (unit >= 0xD800 && unit <= 0xDBFF && close - r >= 6 && r[0] == '\\' && r[1] == 'u')
                {
                    uint32_t low = 0;
                    bool hex = true;
                    for (int i = 2; i < 6 && hex; ++i)
                    {
                        const int h = hexValue(r[i]);
                        hex = h >= 0;
                        low = (low << 4) | static_cast<uint32_t>(h);
                    }
                    // If the second escape is malformed or no low half, r has not moved past it,
                    // and the next round of the loop decodes or rejects it on its own.
                    if (hex && low >= 0xDC00 && low <= 0xDFFF)
                    {
                        r += 6;
                        const uint32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                        break;
                    }
                }
                if (unit < 0x80)
                {
                    out.push_back(static_cast<char>(unit));
                }
                else if (unit < 0x800)
                {
                    out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
                    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
                }
                else
                {
                    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
                }
                break;
            }
            default:
                fail("Invalid escape sequence", b);
            }
        }
        return out;
    }

    // Cuts out the token first, then picks a path: integers that fit 64 bits are built digit by
    // digit and stay exact, while tokens with a '.' or an exponent, or too large for int64_t, go
    // through strtod_l.
    JSON readNumber()
    {
        const char* start = m_p;
        const char* end = start;
        while (end != m_end && !endsNumber(*end))
            ++end;
        m_p = end;

        const bool negative = *start == '-';
        const char* digits = start + (negative ? 1 : 0);
        const size_t n = static_cast<size_t>(end - digits);
        bool real = false;
        for (const char* q = start; q != end; ++q)
        {
            if (*q == '.' || *q == 'e' || *q == 'E')
            {
                real = true;
                break;
            }
        }
        // The largest int64_t has 19 digits. With equal lengths, byte order is numeric order, so
        // memcmp finds the overflow: 9223372036854775807 stays an integer, while
        // 9223372036854775808 becomes a double unless a minus sign precedes it.
        if (!real && n == 19)
        {
            const char* limit = negative ? "9223372036854775808" : "9223372036854775807";
            real = std::memcmp(digits, limit, 19) > 0;
        }
        else if (!real && n >= 20)
        {
            real = true;
        }

        if (!real)
        {
            // A lone '-' is no number.
            if (n == 0)
                fail("Bad integer number", start);
            uint64_t magnitude = 0;
            for (const char* q = digits; q != end; ++q)
            {
                if (!isDigit(*q))
                    fail("Bad integer number", start);
                // Cannot overflow, because at most 19 digits reach this loop and 10^19 is below
                // 2^64.
                magnitude = magnitude * 10 + static_cast<uint64_t>(*q - '0');
            }
            // Negating in unsigned arithmetic lets the smallest value through: a magnitude of 2^63
            // has no positive int64_t, but 0 - 2^63 wraps to the bit pattern of INT64_MIN.
            const int64_t value =
                negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
            // Above 2^53 the two fields may differ: 9007199254740993 keeps its exact integer
            // beside the double 9007199254740992.
            return JSON(JSON::NumberPair{value, static_cast<double>(value)});
        }

        // strtod_l needs a terminating zero, which the input may lack. The member string lets
        // later numbers reuse its buffer.
        m_token.assign(start, end);
        char* parsedEnd = nullptr;
        const double value = strtod_l(m_token.c_str(), &parsedEnd, cLocale());
        // The whole token must be consumed; 1.5.2 stops at the second '.' and fails.
        if (parsedEnd != m_token.c_str() + m_token.size())
            fail("Bad floating-point number", start);
        return JSON(JSON::fromReal(value));
    }

    // Does not look at what follows the word; the caller does. For "truex" the x is rejected as
    // the next token. The length tests keep memcmp inside the input.
    bool readBool()
    {
        const char* start = m_p;
        const size_t left = static_cast<size_t>(m_end - m_p);
        if (*m_p == 't' && left >= 4 && std::memcmp(m_p, "true", 4) == 0)
        {
            m_p += 4;
            return true;
        }
        if (*m_p == 'f' && left >= 5 && std::memcmp(m_p, "false", 5) == 0)
        {
            m_p += 5;
            return false;
        }
        fail("Unknown identifier", start);
    }

    void readNull()
    {
        if (static_cast<size_t>(m_end - m_p) >= 4 && std::memcmp(m_p, "null", 4) == 0)
        {
            m_p += 4;
            return;
        }
        fail("Unknown identifier", m_p);
    }

    // Pass 1 from the root's opening bracket to its match: one count per container (commas + 1),
    // in the order of the opening brackets.
    void countContainers()
    {
        const size_t length = static_cast<size_t>(m_end - m_begin);
        // Only a starting guess; a text with more containers makes the vector grow.
        if (length >= 18)
            m_capacities.reserve(length / 18);
        // Indexes into m_capacities of the containers still open, innermost last.
        std::vector<size_t> open;
        open.reserve(16);
        for (const char* q = m_p; q != m_end; ++q)
        {
            switch (*q)
            {
            // Skips strings whole, so commas and brackets inside them are not counted. It uses the
            // same search as readString, so both passes agree on where a string ends.
            case '"':
            {
                bool escaped = false;
                q = findClosingQuote(q, escaped);
                break;
            }
            case '[':
            case '{':
                m_capacities.push_back(0);
                open.push_back(m_capacities.size() - 1);
                break;
            case ',':
                if (!open.empty())
                    ++m_capacities[open.back()];
                break;
            // Bracket kinds are not compared here; [} passes this scan and is refused by
            // readContainers.
            case ']':
            case '}':
                if (open.empty())
                    fail("Unexpected closing brace/bracket", q);
                // The closing bracket adds the last element, which no comma follows.
                // {"a":[1,2,3],"b":{}} gives 2, 3, 1; an empty container also counts as 1.
                ++m_capacities[open.back()];
                open.pop_back();
                if (open.empty())
                    return;
                break;
            default:
                break;
            }
        }
        fail("Unexpected EOF", m_end);
    }

    // Stores a value in the innermost container and returns where it now lives.
    JSON* store(JSON&& value, const char* at)
    {
        JSON& top = *m_stack.back();
        JSON* slot;
        if (top.m_type == JSON::Type::Array)
        {
            slot = &top.m_array.emplace_back(std::move(value));
        }
        else
        {
            if (!m_hasKey)
                fail("Value missing key", at);
            auto& members = top.m_object.storage();
            // Members are written straight into the sorted storage, so this code must keep the
            // order itself. A key above the last one is appended without a search, which makes
            // input with sorted keys cheap.
            if (members.empty() || lang::detail::less()(members.back().first, m_key))
            {
                slot = &members.emplace_back(std::move(m_key), std::move(value)).second;
            }
            else
            {
                // A key equal to the last one also lands here, so every duplicate is found. With b
                // stored, a is inserted before it and later members shift.
                auto it = top.m_object.lower_bound(m_key);
                if (it != members.end() && it->first == m_key)
                    fail("Duplicate key in JSON object", at);
                slot = &members.emplace(it, std::move(m_key), std::move(value))->second;
            }
            // A moved-from string has an unspecified value, so it is cleared before the next key.
            m_key.clear();
            m_hasKey = false;
        }
        m_state = State::AfterValue;
        return slot;
    }

    // Pointers in m_stack stay valid because a container gains values only while it is on top:
    // none of its children is open when its storage shifts or grows. One pending key is enough for
    // all depths, since store consumes it before a nested container opens.
    JSON readContainers()
    {
        countContainers();

        JSON root;
        bool haveRoot = false;
        bool closed = false;
        size_t nextCapacity = 0;
        m_p = m_begin;
        m_state = State::BeforeRoot;
        for (;;)
        {
            skipSpace();
            // The first pass has already found the bracket that closes the root, so the input
            // cannot end here with a container open.
            if (m_p == m_end)
                break;
            if (closed)
                fail("Expecting EOF", m_p);
            const char* at = m_p;
            const char c = *m_p;
            switch (c)
            {
            case '"':
            {
                std::string text = readString();
                // Values are read before this test, so a malformed one reports its own error
                // first: [1 tru] gives "Unknown identifier", not "Expected ','".
                if (m_state == State::AfterValue)
                    fail("Expected ','", at);
                // In an object without a pending key a string is a key, and its colon is consumed
                // here too. With a key pending, or in an array, it is a value.
                if (!m_hasKey && m_stack.back()->m_type == JSON::Type::Object)
                {
                    m_key = std::move(text);
                    m_hasKey = true;
                    skipSpace();
                    if (m_p == m_end || *m_p != ':')
                        fail("Expected ':'", m_p);
                    ++m_p;
                }
                else
                {
                    store(JSON(std::move(text)), at);
                }
                break;
            }
            case ',':
                if (m_state != State::AfterValue)
                    fail("Unexpected delimiter ','", at);
                m_state = State::AfterComma;
                ++m_p;
                break;
            case 't':
            case 'f':
            {
                const bool value = readBool();
                if (m_state == State::AfterValue)
                    fail("Expected ','", at);
                store(JSON(value), at);
                break;
            }
            case 'n':
                readNull();
                if (m_state == State::AfterValue)
                    fail("Expected ','", at);
                store(JSON(), at);
                break;
            case '[':
            case '{':
            {
                if (m_state == State::AfterValue)
                    fail("Expected ','", at);
                const bool isArray = c == '[';
                JSON container(isArray ? JSON::Type::Array : JSON::Type::Object);
                // Containers open in the same order in both passes, so a running index pairs each
                // one with its count.
                const int64_t capacity =
                    nextCapacity < m_capacities.size() ? m_capacities[nextCapacity++] : 0;
                if (capacity > 0)
                {
                    if (isArray)
                        container.m_array.reserve(static_cast<size_t>(capacity));
                    else
                        container.m_object.reserve(static_cast<size_t>(capacity));
                }
                JSON* slot;
                if (!haveRoot)
                {
                    // The root has no parent to be stored in; it lives in the local variable, and
                    // the bottom of m_stack points to it.
                    root = std::move(container);
                    haveRoot = true;
                    slot = &root;
                }
                else
                {
                    slot = store(std::move(container), at);
                }
                m_stack.push_back(slot);
                // Set after store, which leaves AfterValue behind; otherwise the first element
                // would be refused for lack of a comma.
                m_state = State::AfterOpen;
                ++m_p;
                break;
            }
            case ']':
            case '}':
            {
                if (m_state == State::AfterComma)
                    fail("Unexpected closing brace", at);
                const JSON::Type expected = c == ']' ? JSON::Type::Array : JSON::Type::Object;
                if (m_stack.back()->m_type != expected)
                    fail("Mismatched closing brace/bracket", at);
                // A key and its colon need a value before the object closes.
                if (m_hasKey)
                    fail("Unexpected closing brace", at);
                m_stack.pop_back();
                // A closed container counts as a complete value of its parent, so a comma or
                // another closing bracket may follow.
                m_state = State::AfterValue;
                if (m_stack.empty())
                    closed = true;
                ++m_p;
                break;
            }
            default:
                if (c == '-' || isDigit(c))
                {
                    JSON number = readNumber();
                    if (m_state == State::AfterValue)
                        fail("Expected ','", at);
                    store(std::move(number), at);
                    break;
                }
                fail("Unexpected character", at);
            }
        }
        return root;
    }

    const char* m_begin;
    const char* m_end;
    const char* m_p;
    // Filled by countContainers and read once, front to back, by readContainers.
    std::vector<int64_t> m_capacities;
    // The open containers from the root inwards. The pointers do not own; the values belong to the
    // tree.
    std::vector<JSON*> m_stack;
    State m_state = State::BeforeRoot;
    // A separate flag, because an empty string is a valid key and m_key alone could not show that
    // one is pending.
    bool m_hasKey = false;
    std::string m_key;
    std::string m_token;
};

JSON JSON::parse(const std::string& text)
{
    return JsonReader(text.data(), text.size()).read();
}

// The view needs no terminating zero, and neither the result nor a thrown ParseError refers to its
// buffer afterwards.
JSON JSON::parse(std::string_view text)
{
    return JsonReader(text.data(), text.size()).read();
}

} // namespace util
