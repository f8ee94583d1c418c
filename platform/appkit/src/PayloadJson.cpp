/*
 * Converts between JSON text and Value trees. Reading is a strict recursive descent over one
 * string: Reader moves a single cursor forward, each parsing step reports failure by returning
 * false, and the caller's value is replaced only after the whole text has been accepted. Writing
 * walks the tree and appends to one output string, spelling reals so that they are read back as
 * reals. Dates and raw bytes have no JSON form of their own, so they come back as numbers and as
 * arrays of integers.
 */
#include "platform/appkit/PayloadJson.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ak
{
namespace
{
// Bounds the recursion of Parse, and with it the stack that nested input can use. The outermost
// value has depth 0, so a 64th nested array is accepted when empty, but an item inside it would
// have depth 64 and is refused.
constexpr int kMaxDepth = 64;

// The cursor m_Pos is shared by all the steps and is not put back after most failures, so a false
// result must end the whole read. The text is held by reference and has to outlive the reader.
class Reader
{
public:
    explicit Reader(const std::string& text) : m_Text(text) {}

    bool Document(Value* out)
    {
        if (!Parse(out, 0))
            return false;
        SkipSpace();
        // White space may follow the value, but anything else is refused, so "1 2" fails.
        return m_Pos == m_Text.size();
    }

private:
    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t' ||
                                         m_Text[m_Pos] == '\n' || m_Text[m_Pos] == '\r'))
            ++m_Pos;
    }
    // Moves the cursor only on a full match, which lets Parse try one word after another from the
    // same place. What follows the word is left to the caller: in "truex" the x is refused as
    // trailing text.
    bool Literal(const char* word)
    {
        size_t i = 0;
        for (; word[i] != '\0'; ++i)
            if (m_Pos + i >= m_Text.size() || m_Text[m_Pos + i] != word[i])
                return false;
        m_Pos += i;
        return true;
    }
    // Encodes one code point in one to four bytes. U+20AC takes the three-byte branch and gives E2
    // 82 AC. Surrogates must be combined or refused beforehand, as String does, because nothing
    // here checks for them.
    static void AppendUtf8(std::string& out, uint32_t c)
    {
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800)
        {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
        else
        {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    // Needs exactly four digits in either case, each shifting the value left by four bits: "20aC"
    // gives 0x20AC. The output is written only on success.
    bool Hex4(uint32_t* out)
    {
        if (m_Pos + 4 > m_Text.size())
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = m_Text[m_Pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= (uint32_t)(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= (uint32_t)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= (uint32_t)(c - 'A' + 10);
            else
                return false;
        }
        *out = v;
        return true;
    }
    // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, surrogates or values past
    // U+10FFFF), appended to out.
    bool Utf8Sequence(std::string* out)
    {
        const unsigned char lead = (unsigned char)m_Text[m_Pos];
        int length;
        uint32_t c;
        // Leads C0 and C1 could only begin overlong forms, and those above F4 would pass U+10FFFF;
        // a continuation byte cannot lead either. The mask keeps the payload bits of the lead.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, c = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, c = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, c = lead & 0x07;
        else
            return false;
        if (m_Pos + (size_t)length > m_Text.size())
            return false;
        for (int i = 1; i < length; ++i)
        {
            const unsigned char next = (unsigned char)m_Text[m_Pos + (size_t)i];
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        // The lead byte alone does not settle the range. E0 80 80 has the right shape but decodes
        // to 0, which belongs in one byte, so it is refused here.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        // The original bytes are copied; the decoded value served only for the range test.
        out->append(m_Text, m_Pos, (size_t)length);
        m_Pos += (size_t)length;
        return true;
    }
    // Expects the cursor on the opening quote and leaves it after the closing one. Text is
    // appended to out as it is read, so after a failure out may hold a part of the string.
    bool String(std::string* out)
    {
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
            return false;
        ++m_Pos;
        while (m_Pos < m_Text.size())
        {
            const char c = m_Text[m_Pos++];
            if (c == '"')
                return true;
            // JSON requires control characters to be escaped, so a raw line break or tab inside a
            // string is refused. The cast keeps bytes from 0x80 up from comparing as negative.
            if ((unsigned char)c < 0x20)
                return false;
            if ((unsigned char)c >= 0x80)
            {
                // Payloads are UTF-8: a byte sequence that is not is refused, not passed on.
                --m_Pos;
                if (!Utf8Sequence(out))
                    return false;
                continue;
            }
            if (c != '\\')
            {
                *out += c;
                continue;
            }
            if (m_Pos >= m_Text.size())
                return false;
            const char e = m_Text[m_Pos++];
            switch (e)
            {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u':
            {
                uint32_t c1;
                if (!Hex4(&c1))
                    return false;
                // A high surrogate must be followed directly by an escaped low one. D83D and DE00
                // give 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
                if (c1 >= 0xD800 && c1 < 0xDC00)
                {
                    uint32_t c2;
                    if (!Literal("\\u") || !Hex4(&c2) || c2 < 0xDC00 || c2 >= 0xE000)
                        return false;
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                }
                else if (c1 >= 0xDC00 && c1 < 0xE000)
                    return false;
                AppendUtf8(*out, c1);
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    // Checks the JSON grammar by hand before converting, since strtoll and strtod accept more than
    // JSON does, such as leading zeros or a plus sign. A number without fraction or exponent
    // becomes an integer if it fits; the others become reals.
    bool Number(Value* out)
    {
        const size_t start = m_Pos;
        bool integer = true;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '-')
            ++m_Pos;
        const size_t digits = m_Pos;
        while (m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9')
            ++m_Pos;
        // Refuses a missing integer part, as in "-" or ".5", and a leading zero, as in "01"; "0"
        // and "-0" pass. This is also where a character that starts no JSON value ends up failing.
        if (m_Pos == digits || (m_Text[digits] == '0' && m_Pos - digits > 1))
            return false;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '.')
        {
            integer = false;
            const size_t fraction = ++m_Pos;
            while (m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9')
                ++m_Pos;
            if (m_Pos == fraction)
                return false;
        }
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == 'e' || m_Text[m_Pos] == 'E'))
        {
            integer = false;
            ++m_Pos;
            if (m_Pos < m_Text.size() && (m_Text[m_Pos] == '+' || m_Text[m_Pos] == '-'))
                ++m_Pos;
            const size_t exponent = m_Pos;
            while (m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9')
                ++m_Pos;
            if (m_Pos == exponent)
                return false;
        }
        const std::string token = m_Text.substr(start, m_Pos - start);
        if (integer)
        {
            // strtoll reports overflow only through errno, which has to be cleared first because
            // success does not reset it.
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(token.c_str(), &end, 10);
            if (errno == 0 && end != nullptr && *end == '\0')
            {
                *out = Value((int64_t)v);
                return true;
            }
        }
        // Reached also by integers outside the 64-bit range: 9223372036854775808 is one too large
        // and becomes a real.
        const double d = std::strtod(token.c_str(), nullptr);
        // An exponent too large for a double, as in 1e400, gives infinity and is refused.
        if (!std::isfinite(d))
            return false;
        *out = Value(d);
        return true;
    }
    // Chooses the kind of value by its first character and calls itself one level deeper for each
    // member or item. Leading white space is skipped here, but trailing space is left to the
    // caller, which is why the loops skip it before looking for a comma or bracket.
    bool Parse(Value* out, int depth)
    {
        if (depth >= kMaxDepth)
            return false;
        SkipSpace();
        if (m_Pos >= m_Text.size())
            return false;
        const char c = m_Text[m_Pos];
        if (c == '{')
        {
            ++m_Pos;
            *out = Value::Dictionary();
            SkipSpace();
            // The empty object is handled apart because the loop insists on a key. That also
            // refuses a trailing comma: after it, String finds the brace instead of a quote.
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}')
            {
                ++m_Pos;
                return true;
            }
            for (;;)
            {
                SkipSpace();
                std::string key;
                if (!String(&key))
                    return false;
                SkipSpace();
                if (m_Pos >= m_Text.size() || m_Text[m_Pos] != ':')
                    return false;
                ++m_Pos;
                Value item;
                if (!Parse(&item, depth + 1))
                    return false;
                out->Set(key, std::move(item));
                SkipSpace();
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == ',')
                {
                    ++m_Pos;
                    continue;
                }
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}')
                {
                    ++m_Pos;
                    return true;
                }
                return false;
            }
        }
        if (c == '[')
        {
            ++m_Pos;
            *out = Value::Array();
            SkipSpace();
            // Likewise for the empty array: in the loop a closing bracket is not a value, so
            // "[1,]" fails.
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']')
            {
                ++m_Pos;
                return true;
            }
            for (;;)
            {
                Value item;
                if (!Parse(&item, depth + 1))
                    return false;
                out->Append(std::move(item));
                SkipSpace();
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == ',')
                {
                    ++m_Pos;
                    continue;
                }
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']')
                {
                    ++m_Pos;
                    return true;
                }
                return false;
            }
        }
        if (c == '"')
        {
            // Read into a local first, so a string that fails midway does not reach out.
            std::string text;
            if (!String(&text))
                return false;
            *out = Value(std::move(text));
            return true;
        }
        if (Literal("true"))
        {
            *out = Value(true);
            return true;
        }
        if (Literal("false"))
        {
            *out = Value(false);
            return true;
        }
        if (Literal("null"))
        {
            *out = Value();
            return true;
        }
        // Whatever is left must be a number; Number refuses it otherwise.
        return Number(out);
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
};

void WriteString(std::string& out, const std::string& text)
{
    out += '"';
    // Read as unsigned, so the bytes of UTF-8 sequences are not taken for control characters and
    // pass through unchanged.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char)c;
        }
        else if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
            out += buffer;
        }
        else
            out += (char)c;
    }
    out += '"';
}

// Appends to one string throughout the recursion and adds no white space.
void Write(std::string& out, const Value& v)
{
    switch (v.GetKind())
    {
    case Value::Kind::None:
        out += "null";
        break;
    case Value::Kind::Bool:
        out += v.AsBool() ? "true" : "false";
        break;
    case Value::Kind::Integer:
        out += std::to_string(v.AsInteger());
        break;
    case Value::Kind::Real:
    case Value::Kind::Date: // JSON has no dates: a date is written as its seconds since 2001-01-01 UTC
    {
        char buffer[32];
        // Seventeen significant digits are enough to get the same double back, and the longest
        // such text fits in the buffer.
        std::snprintf(buffer, sizeof(buffer), "%.17g",
                      v.GetKind() == Value::Kind::Date ? v.AsDate() : v.AsReal());
        std::string text = buffer;
        // Keeps a real a real when read back.
        if (text.find_first_of(".eEn") == std::string::npos)
            text += ".0";
        out += text;
        break;
    }
    case Value::Kind::String:
        WriteString(out, v.AsString());
        break;
    case Value::Kind::Data: // nor bytes: data is written as an array of its byte values
        out += '[';
        for (size_t i = 0; i < v.AsBytes().size(); ++i)
        {
            if (i > 0)
                out += ',';
            out += std::to_string(v.AsBytes()[i]);
        }
        out += ']';
        break;
    case Value::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.Items().size(); ++i)
        {
            if (i > 0)
                out += ',';
            Write(out, v.Items()[i]);
        }
        out += ']';
        break;
    case Value::Kind::Dictionary:
        out += '{';
        // Keys and items are parallel lists: the key at i belongs to the item at i.
        for (size_t i = 0; i < v.Keys().size(); ++i)
        {
            if (i > 0)
                out += ',';
            WriteString(out, v.Keys()[i]);
            out += ':';
            Write(out, v.Items()[i]);
        }
        out += '}';
        break;
    }
}
} // namespace

bool ReadPayloadJson(const std::string& text, Value* out)
{
    // Parsed into a local because a failed read can leave a half-filled tree; the caller's value
    // then stays as it was. Empty text is a failure, not a null value.
    Value value;
    Reader reader(text);
    if (!reader.Document(&value))
        return false;
    *out = std::move(value);
    return true;
}

std::string WritePayloadJson(const Value& value)
{
    std::string out;
    Write(out, value);
    return out;
}
} // namespace ak
