/*
 * Turns JSON text into a tree of Json values and back again. Parse runs a Reader, a recursive
 * descent parser that moves one byte offset through the text and builds containers with Set and
 * Push; the first failure is kept as the reason, and the caller's value is replaced only on full
 * success. DumpTo goes the other way, appending compact text without white space to one shared
 * string. Objects are lists of members in insertion order, so lookups are linear and members are
 * dumped in the order they were first set.
 */
#include "platform/backend/BackendJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace backend
{
int32_t Json::AsInt() const
{
    // NaN and the infinities give 0 here; NaN would also slip past both range checks below and
    // reach a cast that is undefined for it.
    if (m_kind != Kind::Number || !std::isfinite(m_number))
        return 0;
    if (m_number >= 2147483647.0)
        return INT32_MAX;
    if (m_number <= -2147483648.0)
        return INT32_MIN;
    // The value now lies strictly between the two limits, so the cast is defined and cuts toward
    // zero: 2.9 gives 2 and -2.9 gives -2.
    return int32_t(m_number);
}

// The pointer refers into the member list, so a later Set on this object can leave it dangling.
// Null means either no such member or not an object.
const Json* Json::Find(std::string_view key) const
{
    if (m_kind != Kind::Object)
        return nullptr;
    for (const auto& [name, value] : m_members)
        if (name == key)
            return &value;
    return nullptr;
}

// Replaces the value in place when the name exists, which keeps names unique. Parsing
// {"a":1,"b":2,"a":3} therefore leaves a as 3, still ahead of b.
void Json::Set(const std::string& key, Json value)
{
    m_kind = Kind::Object;
    for (auto& [name, old] : m_members)
        if (name == key)
        {
            old = std::move(value);
            return;
        }
    m_members.emplace_back(key, std::move(value));
}

// A missing member, a member of another kind and an empty string all read as empty text; use Find
// where the difference matters.
std::string Json::Text(std::string_view key) const
{
    const Json* value = Find(key);
    return value != nullptr && value->IsString() ? value->m_text : std::string();
}

namespace
{
void DumpString(const std::string& text, std::string& out)
{
    out += '"';
    // The unsigned type keeps bytes from 0x80 up out of the control range below, so UTF-8
    // sequences pass through unchanged.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            }
            else
                out += char(c);
        }
    }
    out += '"';
}

// The offset never passes text.size(), which the substr calls rely on, as they throw for a start
// beyond the end. After a false result the offset and the output are left part way, so reading
// can't resume.
struct Reader
{
    std::string_view text;
    size_t at = 0;
    std::string reason;

    // Returns false so that callers can report and leave in one statement. Only the first reason
    // is kept, with the offset as it stood then.
    bool Fail(const char* why)
    {
        if (reason.empty())
            reason = std::string(why) + " at byte " + std::to_string(at);
        return false;
    }
    void Skip()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    // Compares just the word's own length, so truex passes here and the leftover x is refused by
    // whoever reads on.
    bool Literal(std::string_view word)
    {
        if (text.substr(at, word.size()) != word)
            return Fail("unknown word");
        at += word.size();
        return true;
    }
    // The code must be below 0x110000 and no surrogate, which String sees to. 0xE9 takes the
    // two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80)
            out += char(code);
        else if (code < 0x800)
        {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        else
        {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    bool Hex4(uint32_t& code)
    {
        // Checked once up front so the loop can read four digits without testing for the end.
        if (at + 4 > text.size())
            return Fail("short escape");
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = text[at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= uint32_t(c - 'A' + 10);
            else
                return Fail("bad escape");
        }
        return true;
    }
    // Needs the offset on the opening quote and appends to out without clearing it, so callers
    // pass an empty string. On success the offset stands just past the closing quote.
    bool String(std::string& out)
    {
        ++at; // the opening quote
        while (at < text.size())
        {
            const char c = text[at++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("control character in text");
            if (c != '\\')
            {
                out += c;
                continue;
            }
            // A lone backslash at the end leaves the loop and is reported as unterminated text.
            if (at >= text.size())
                break;
            const char e = text[at++];
            switch (e)
            {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
            {
                uint32_t code = 0;
                if (!Hex4(code))
                    return false;
                // A high surrogate takes its partner from a second escape: D83D then DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Halves that don't pair up become
                // U+FFFD, since valid UTF-8 can't hold a surrogate.
                if (code >= 0xD800 && code < 0xDC00 && text.substr(at, 2) == "\\u")
                {
                    at += 2;
                    uint32_t low = 0;
                    if (!Hex4(low))
                        return false;
                    code = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                }
                else if (code >= 0xD800 && code < 0xE000)
                    code = 0xFFFD;
                AppendUtf8(out, code);
                break;
            }
            default: return Fail("bad escape");
            }
        }
        return Fail("unterminated text");
    }
    bool Value(Json& out, int depth)
    {
        // The top value has depth 0 and each container adds one, which bounds the recursion and so
        // the stack that deeply nested text can use.
        if (depth > Json::kMaxDepth)
            return Fail("nested too deeply");
        Skip();
        if (at >= text.size())
            return Fail("value expected");
        const char c = text[at];
        if (c == '{')
        {
            ++at;
            out = Json::MakeObject();
            Skip();
            // The empty object is settled before the loop, because the loop demands a member name;
            // that is also why a comma right before the closing brace fails.
            if (at < text.size() && text[at] == '}')
            {
                ++at;
                return true;
            }
            for (;;)
            {
                Skip();
                if (at >= text.size() || text[at] != '"')
                    return Fail("member name expected");
                std::string key;
                if (!String(key))
                    return false;
                Skip();
                if (at >= text.size() || text[at] != ':')
                    return Fail("':' expected");
                ++at;
                Json member;
                if (!Value(member, depth + 1))
                    return false;
                out.Set(key, std::move(member));
                Skip();
                if (at < text.size() && text[at] == ',')
                {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == '}')
                {
                    ++at;
                    return true;
                }
                return Fail("',' or '}' expected");
            }
        }
        if (c == '[')
        {
            ++at;
            out = Json::MakeArray();
            Skip();
            if (at < text.size() && text[at] == ']')
            {
                ++at;
                return true;
            }
            for (;;)
            {
                Json item;
                // After a comma another item must follow: a closing bracket starts no value and
                // ends as an unexpected character.
                if (!Value(item, depth + 1))
                    return false;
                out.Push(std::move(item));
                Skip();
                if (at < text.size() && text[at] == ',')
                {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == ']')
                {
                    ++at;
                    return true;
                }
                return Fail("',' or ']' expected");
            }
        }
        if (c == '"')
        {
            std::string value;
            if (!String(value))
                return false;
            out = Json(std::move(value));
            return true;
        }
        // The comma operator stores the value and then yields true, so out changes only when the
        // whole word matched.
        if (c == 't')
            return Literal("true") && (out = Json(true), true);
        if (c == 'f')
            return Literal("false") && (out = Json(false), true);
        if (c == 'n')
            return Literal("null") && (out = Json(), true);
        if (c == '-' || (c >= '0' && c <= '9'))
        {
            const size_t start = at;
            if (text[at] == '-')
                ++at;
            while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.' || text[at] == 'e' ||
                                        text[at] == 'E' || text[at] == '+' || text[at] == '-'))
                ++at;
            // The scan above gathers any mix of number characters and strtod judges it: 1-2 stops
            // at the minus and fails. The copy supplies the terminator that strtod needs and a
            // string_view lacks.
            const std::string number(text.substr(start, at - start));
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            // Overflow such as 1e999 comes back as infinity and is refused, so a parsed number is
            // finite.
            if (end == nullptr || *end != '\0' || number == "-" || !std::isfinite(value))
                return Fail("bad number");
            out = Json(value);
            return true;
        }
        return Fail("unexpected character");
    }
};
} // namespace

void Json::DumpTo(std::string& out) const
{
    switch (m_kind)
    {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += m_bool ? "true" : "false"; break;
    case Kind::Number:
    {
        char buffer[40];
        // Whole numbers below 9.0e15 stay under 2^53, where a double holds each integer exactly,
        // and print without fraction or exponent: 3.0 gives 3. Other finite numbers get 17
        // significant digits, enough to read back the same double.
        if (std::nearbyint(m_number) == m_number && std::fabs(m_number) < 9.0e15)
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(m_number));
        else
            std::snprintf(buffer, sizeof buffer, "%.17g", m_number);
        out += buffer;
        break;
    }
    case Kind::String: DumpString(m_text, out); break;
    case Kind::Array:
        out += '[';
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            if (i > 0)
                out += ',';
            m_items[i].DumpTo(out);
        }
        out += ']';
        break;
    case Kind::Object:
        out += '{';
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (i > 0)
                out += ',';
            DumpString(m_members[i].first, out);
            out += ':';
            m_members[i].second.DumpTo(out);
        }
        out += '}';
        break;
    }
}

std::string Json::Dump() const
{
    std::string out;
    DumpTo(out);
    return out;
}

// The tree is built in a local value and moved to out at the end, so out keeps its old content on
// failure. reason may be null and is written only on failure.
bool Json::Parse(std::string_view text, Json& out, std::string* reason)
{
    Reader reader{text, 0, {}};
    Json value;
    bool ok = reader.Value(value, 0);
    if (ok)
    {
        // White space may follow the value but nothing else: "1 2" fails with text after the value
        // at byte 2.
        reader.Skip();
        if (reader.at != text.size())
            ok = reader.Fail("text after the value");
    }
    if (!ok)
    {
        if (reason != nullptr)
            *reason = reader.reason;
        return false;
    }
    out = std::move(value);
    return true;
}
} // namespace backend
