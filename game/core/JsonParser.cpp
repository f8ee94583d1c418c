/*
 * Turns JSON text into a tree of runtime objects and writes such a tree back. Decode runs a Reader
 * by recursive descent: ReadValue peeks at the next token and picks the method for it, and the
 * object and array methods call ReadValue for their contents. A failure clears the success flag
 * and unwinds with the index left where reading stopped; Decode keeps that position and the text
 * in static state for ErrorExcerpt. Encode works the other way: WriteValue picks a writer by the
 * value's class, and one refused value makes the whole result null.
 */
#include "game/core/JsonParser.h"

#include <algorithm>
#include <string>

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace
{
// One decode: the text, the index walking it, the success flag and the nesting depth.
struct Reader
{
    // Points into the runtime string's own characters and copies nothing, so that string must
    // outlive the Reader.
    std::u16string_view text;
    size_t index = 0;
    // Needed beside the returned pointer, because a null pointer is also the proper result for the
    // JSON word null.
    bool success = true;
    int32_t depth = 0;

    bool AtEnd() const { return index >= text.size(); }

    void SkipBlanks()
    {
        while (!AtEnd() &&
               (text[index] == u' ' || text[index] == u'\t' || text[index] == u'\n' || text[index] == u'\r'))
            ++index;
    }

    // Checks the remaining length first, so a word cut off by the end of the text does not match.
    bool Spells(const char16_t* word, size_t length) const
    {
        return text.size() - index >= length &&
               text.substr(index, length) == std::u16string_view(word, length);
    }

    // Skips blanks and consumes one token. Punctuation and the three words are consumed whole, but
    // for a string or a number only the first character is, so their readers must start from a
    // peeked position. None stands for both the end of the text and an unknown character.
    JsonToken TakeToken()
    {
        SkipBlanks();
        if (AtEnd())
            return JsonToken::None;
        const char16_t c = text[index++];
        switch (c)
        {
        case u'{':
            return JsonToken::ObjectOpen;
        case u'}':
            return JsonToken::ObjectClose;
        case u'[':
            return JsonToken::ArrayOpen;
        case u']':
            return JsonToken::ArrayClose;
        case u',':
            return JsonToken::Comma;
        case u'"':
            return JsonToken::String;
        case u':':
            return JsonToken::Colon;
        default:
            break;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return JsonToken::Number;
        // Gives the character back so that the words can be matched from their first letter.
        --index;
        if (Spells(u"false", 5))
        {
            index += 5;
            return JsonToken::False;
        }
        if (Spells(u"true", 4))
        {
            index += 4;
            return JsonToken::True;
        }
        if (Spells(u"null", 4))
        {
            index += 4;
            return JsonToken::Null;
        }
        return JsonToken::None;
    }

    // Restores the index to where it stood before the blanks, which is why ReadString and
    // ReadNumber skip blanks themselves.
    JsonToken PeekToken()
    {
        const size_t saved = index;
        const JsonToken token = TakeToken();
        index = saved;
        return token;
    }

    // Leaves the index alone, since Decode reports it as the error position.
    rt::Object* Fail()
    {
        success = false;
        return nullptr;
    }

    rt::String* ReadString()
    {
        SkipBlanks();
        ++index; // the opening quote
        // Most strings hold no escape: they become a string straight from the text.
        for (size_t end = index; end < text.size(); ++end)
        {
            if (text[end] == u'\\')
                break;
            if (text[end] == u'"')
            {
                rt::String* plain =
                    rt::StringNewUtf16(text.data() + index, static_cast<int32_t>(end - index));
                index = end + 1;
                return plain;
            }
        }
        // Reached on a backslash or when no closing quote was found. The index still stands just
        // after the opening quote, so this loop builds the string from its start.
        std::u16string out;
        while (true)
        {
            if (AtEnd())
                return static_cast<rt::String*>(Fail());
            const char16_t c = text[index++];
            if (c == u'"')
                break;
            if (c != u'\\')
            {
                out += c;
                continue;
            }
            if (AtEnd())
                return static_cast<rt::String*>(Fail());
            const char16_t e = text[index++];
            switch (e)
            {
            case u'"':
            case u'\\':
            case u'/':
                out += e;
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u':
            {
                // All four hex digits must be present before any is read, which keeps the loop
                // below inside the text.
                if (text.size() - index < 4)
                    return static_cast<rt::String*>(Fail());
                uint32_t code = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const char16_t h = text[index++];
                    const int digit = h >= u'0' && h <= u'9'   ? h - u'0'
                                      : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                      : h >= u'A' && h <= u'F' ? h - u'A' + 10
                                                               : -1;
                    if (digit < 0)
                        return static_cast<rt::String*>(Fail());
                    // For the digits 00e9 the code goes 0, 0, 14, then 14 * 16 + 9 = 233.
                    code = code * 16 + static_cast<uint32_t>(digit);
                }
                // Surrogate escapes are taken as UTF-16 units: a high and a low escape make one
                // character, as in the text's own encoding.
                out += static_cast<char16_t>(code);
                break;
            }
            default:
                break; // an unknown escape is dropped with its backslash
            }
        }
        return rt::StringNewUtf16(out.data(), static_cast<int32_t>(out.size()));
    }

    // Gathers the longest run of characters that can occur in a number without checking their
    // order, then lets the fast path or the general parse judge it. A run such as "1-2" is
    // therefore taken as one piece.
    rt::Object* ReadNumber()
    {
        SkipBlanks();
        const size_t start = index;
        while (!AtEnd())
        {
            const char16_t c = text[index];
            if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E')
                ++index;
            else
                break;
        }
        double value = 0;
        // A plain integer of up to 15 digits is exact as a double: no text to parse.
        const size_t digitsFrom = start + (index > start && text[start] == u'-' ? 1 : 0);
        // The minus sign does not count towards the 15 digits, and so few digits cannot overflow
        // the 64-bit sum. For "-42" the sum goes 4, 42 and the result is -42. A lone "-" has no
        // digits and goes to the general parse.
        if (index > digitsFrom && index - digitsFrom <= 15)
        {
            bool plain = true;
            int64_t whole = 0;
            for (size_t i = digitsFrom; i < index && plain; ++i)
            {
                // At a character that is not a digit the sum becomes meaningless, but plain turns
                // false, which ends the loop and discards it. "3.5" leaves the fast path this way.
                plain = text[i] >= u'0' && text[i] <= u'9';
                whole = whole * 10 + (text[i] - u'0');
            }
            // The sign is applied after the conversion to double, so "-0" keeps its negative zero.
            if (plain)
                return rt::BoxValue<double>(digitsFrom > start ? -static_cast<double>(whole)
                                                               : static_cast<double>(whole));
        }
        if (!rt::DoubleTryParse(rt::StringNewUtf16(text.data() + start, static_cast<int32_t>(index - start)),
                                &value, true))
            return Fail();
        return rt::BoxValue<double>(value);
    }

    rt::Object* ReadObject()
    {
        // Counts the containers now open; the closing bracket lowers it again. With a limit of 256
        // the 257th nested container fails, which bounds the recursion. Failing paths leave the
        // count raised, as the whole decode ends there.
        if (++depth > JsonParser::kMaxDepth)
            return Fail();
        auto* table = rt::NewObject<rt::Hashtable>();
        // Consumes the opening bracket, which ReadValue has only peeked at.
        TakeToken();
        while (true)
        {
            const JsonToken token = PeekToken();
            if (token == JsonToken::None)
                return Fail();
            // Commas are skipped wherever an entry could start, so repeated and trailing ones are
            // accepted.
            if (token == JsonToken::Comma)
            {
                TakeToken();
                continue;
            }
            if (token == JsonToken::ObjectClose)
            {
                TakeToken();
                --depth;
                return table;
            }
            rt::String* key = ReadString();
            if (key == nullptr)
                return Fail();
            if (TakeToken() != JsonToken::Colon)
                return Fail();
            rt::Object* value = ReadValue();
            // Tests the flag and not the pointer: {"a":null} is valid and stores a null under "a".
            if (!success)
                return nullptr;
            // Setting replaces an existing entry, so the last of several equal keys wins:
            // {"a":1,"a":2} gives 2.
            table->set_Item(key, value);
        }
    }

    // Follows the same scheme as ReadObject, without keys, and shares its depth count. Items keep
    // the order of the text and nulls take a place, so [1,null] gives a list of two.
    rt::Object* ReadArray()
    {
        if (++depth > JsonParser::kMaxDepth)
            return Fail();
        auto* list = rt::NewObject<rt::ArrayList>();
        TakeToken();
        while (true)
        {
            const JsonToken token = PeekToken();
            if (token == JsonToken::None)
                return Fail();
            if (token == JsonToken::Comma)
            {
                TakeToken();
                continue;
            }
            if (token == JsonToken::ArrayClose)
            {
                TakeToken();
                --depth;
                return list;
            }
            rt::Object* value = ReadValue();
            if (!success)
                return nullptr;
            list->Add(value);
        }
    }

    // Only peeks, so the string, number and container readers find their token still unread. The
    // three words are complete values in themselves and are consumed here. A closing bracket,
    // comma, colon or None cannot start a value and fails, as in {"a":}.
    rt::Object* ReadValue()
    {
        switch (PeekToken())
        {
        case JsonToken::String:
            return ReadString();
        case JsonToken::Number:
            return ReadNumber();
        case JsonToken::ObjectOpen:
            return ReadObject();
        case JsonToken::ArrayOpen:
            return ReadArray();
        case JsonToken::True:
            TakeToken();
            return rt::BoxValue<bool>(true);
        case JsonToken::False:
            TakeToken();
            return rt::BoxValue<bool>(false);
        case JsonToken::Null:
            TakeToken();
            return nullptr;
        default:
            return Fail();
        }
    }
};

// Writes printable ASCII alone, whatever the text holds. The text must not be null, because its
// length and characters are read directly.
void WriteString(rt::StringBuilder* out, rt::String* text)
{
    static const char* digits = "0123456789abcdef";
    out->AppendChar(u'"');
    const char16_t* s = text->Chars();
    for (int32_t i = 0; i < text->m_length; ++i)
    {
        const char16_t c = s[i];
        switch (c)
        {
        case u'\b':
            out->AppendUtf16(u"\\b");
            continue;
        case u'\t':
            out->AppendUtf16(u"\\t");
            continue;
        case u'\n':
            out->AppendUtf16(u"\\n");
            continue;
        case u'\f':
            out->AppendUtf16(u"\\f");
            continue;
        case u'\r':
            out->AppendUtf16(u"\\r");
            continue;
        case u'"':
            out->AppendUtf16(u"\\\"");
            continue;
        case u'\\':
            out->AppendUtf16(u"\\\\");
            continue;
        default:
            break;
        }
        if (c >= 32 && c <= 126)
            out->AppendChar(c);
        else
        {
            const char16_t escape[6] = {u'\\',
                                        u'u',
                                        static_cast<char16_t>(digits[(c >> 12) & 15]),
                                        static_cast<char16_t>(digits[(c >> 8) & 15]),
                                        static_cast<char16_t>(digits[(c >> 4) & 15]),
                                        static_cast<char16_t>(digits[c & 15])};
            out->AppendUtf16(std::u16string_view(escape, 6));
        }
    }
    out->AppendChar(u'"');
}

void WriteNumber(rt::StringBuilder* out, double value)
{
    // G15 keeps at most 15 significant digits, so 0.1 is written as 0.1 and not as
    // 0.10000000000000001.
    out->AppendUtf16(rt::FormatDouble(value, u"G15", true));
}

// Declared ahead because the table and list writers call it and it calls them.
bool WriteValue(rt::Object* value, rt::StringBuilder* out, int32_t depth);

bool WriteTable(rt::Hashtable* table, rt::StringBuilder* out, int32_t depth)
{
    out->AppendChar(u'{');
    bool first = true;
    for (auto kv : *table->m_table)
    {
        // The comma goes before each entry except the first, so none trails.
        if (!first)
            out->AppendChar(u',');
        first = false;
        // JSON keys are strings, so a key of another class is written as its text form.
        WriteString(out, rt::ObjectToString(kv.Key));
        out->AppendChar(u':');
        if (!WriteValue(kv.Value, out, depth + 1))
            return false;
    }
    out->AppendChar(u'}');
    return true;
}

bool WriteList(rt::ArrayList* list, rt::StringBuilder* out, int32_t depth)
{
    out->AppendChar(u'[');
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (i > 0)
            out->AppendChar(u',');
        if (!WriteValue(list->get_Item(i), out, depth + 1))
            return false;
    }
    out->AppendChar(u']');
    return true;
}

// Compares the exact class, so the unboxing below matches the boxed type. Integers pass through
// double as well; those of up to 15 digits come out exactly.
template <class T> bool WriteIfNumber(rt::Object* value, rt::StringBuilder* out)
{
    if (rt::ObjectGetClass(value) != rt::ClassOf<T>())
        return false;
    WriteNumber(out, static_cast<double>(rt::UnboxValue<T>(value)));
    return true;
}

bool WriteValue(rt::Object* value, rt::StringBuilder* out, int32_t depth)
{
    // A tree deeper than the reader accepts (or a cycle) is refused.
    if (depth > JsonParser::kMaxDepth)
        return false;
    // Must come before the class lookup, which needs an object.
    if (value == nullptr)
    {
        out->AppendUtf16(u"null");
        return true;
    }
    rt::Class* klass = rt::ObjectGetClass(value);
    if (rt::ClassIsArray(klass))
    {
        // An array is written as the list of its elements (value elements boxed, one at a time).
        auto* array = static_cast<rt::ArrayBase*>(value);
        rt::Class* element = rt::ArrayGetElementClass(array);
        // Value elements lie in the array as raw bytes of the given size and need a box to become
        // objects; reference elements are already object pointers.
        const bool boxed = rt::ClassIsValueType(element);
        const int32_t size = rt::ClassGetArrayElementSize(klass);
        auto* list = rt::NewObject<rt::ArrayList>();
        for (int32_t i = 0; i < rt::ArrayGetLength(array); ++i)
            list->Add(boxed ? rt::Box(element, rt::ArrayElementAddress(array, i, size))
                            : rt::ArrayGetPointer(array, i));
        // The temporary list stands in for the array itself, so the depth is not raised here.
        return WriteList(list, out, depth);
    }
    if (klass == rt::ClassOf<rt::String>())
    {
        WriteString(out, static_cast<rt::String*>(value));
        return true;
    }
    // JSON has no character type, so a single character becomes a string of length one.
    if (klass == rt::ClassOf<char16_t>())
    {
        const char16_t c = rt::UnboxValue<char16_t>(value);
        WriteString(out, rt::StringNewUtf16(&c, 1));
        return true;
    }
    if (auto* table = rt::As<rt::Hashtable>(value))
        return WriteTable(table, out, depth);
    // Only a map from string to string is taken here. Its values cannot nest, so they are written
    // directly without a depth check.
    if (auto* map = rt::As<rt::Dictionary<rt::String*, rt::String*>>(value))
    {
        out->AppendChar(u'{');
        bool first = true;
        for (auto kv : *map)
        {
            if (!first)
                out->AppendChar(u',');
            first = false;
            WriteString(out, kv.Key);
            out->AppendChar(u':');
            if (kv.Value)
                WriteString(out, kv.Value);
            else
                out->AppendUtf16(u"null");
        }
        out->AppendChar(u'}');
        return true;
    }
    if (auto* list = rt::As<rt::ArrayList>(value))
        return WriteList(list, out, depth);
    if (klass == rt::ClassOf<bool>())
    {
        out->AppendUtf16(rt::UnboxValue<bool>(value) ? u"true" : u"false");
        return true;
    }
    // Each attempt writes only when the class matches, and the chain stops at the first match. A
    // value of no listed type writes nothing and gives false, which the callers pass upwards.
    return WriteIfNumber<double>(value, out) || WriteIfNumber<float>(value, out) ||
           WriteIfNumber<int32_t>(value, out) || WriteIfNumber<int64_t>(value, out) ||
           WriteIfNumber<uint32_t>(value, out) || WriteIfNumber<uint64_t>(value, out) ||
           WriteIfNumber<int16_t>(value, out) || WriteIfNumber<uint16_t>(value, out) ||
           WriteIfNumber<int8_t>(value, out) || WriteIfNumber<uint8_t>(value, out);
}
} // namespace

rt::Object* JsonParser::Decode(rt::String* text)
{
    // Returns before the static state is touched, so the error position still describes the
    // previous decode.
    if (text == nullptr)
        return nullptr;
    s_lastInput = text;
    Reader reader;
    reader.text = std::u16string_view(text->Chars(), static_cast<size_t>(text->m_length));
    rt::Object* value = reader.ReadValue();
    // The value -1 marks success. It tells a decoded JSON null from a failure, as both return a
    // null pointer.
    s_errorPosition = reader.success ? -1 : static_cast<int32_t>(reader.index);
    return reader.success ? value : nullptr;
}

rt::Hashtable* JsonParser::DecodeTable(rt::String* text)
{
    // Valid JSON of another kind, such as "[1]", also gives null here while DecodeSucceeded is
    // true.
    return rt::As<rt::Hashtable>(Decode(text));
}

rt::ArrayList* JsonParser::DecodeList(rt::String* text)
{
    return rt::As<rt::ArrayList>(Decode(text));
}

rt::String* JsonParser::Encode(rt::Object* value)
{
    auto* builder = rt::NewObject<rt::StringBuilder>(2000);
    // A refused value may leave half-written text in the builder, so the builder is dropped and
    // null is returned.
    return WriteValue(value, builder, 0) ? builder->ToString() : nullptr;
}

rt::String* JsonParser::ErrorExcerpt()
{
    if (s_errorPosition == -1 || s_lastInput == nullptr || s_lastInput->m_length == 0)
        return rt::StringNew("");
    // Takes up to 5 characters before the position and 15 after it, cut to the text. Both ends are
    // included: position 20 in a text of 100 gives 15 to 35, 21 characters. A failure at the end
    // of a 10-character text gives 5 to 9.
    const int32_t from = std::max(0, s_errorPosition - 5);
    const int32_t to = std::min(s_lastInput->m_length - 1, s_errorPosition + 15);
    if (to < from)
        return rt::StringNew("");
    return rt::StringNewUtf16(s_lastInput->Chars() + from, to - from + 1);
}

// Accepts a table or a list as the root and gives false for anything else, null included, before
// writing. The builder is the caller's, so when an inner value is refused it already holds the
// text written up to there.
bool JsonParser::WriteContainer(rt::Object* value, rt::StringBuilder* builder)
{
    if (rt::As<rt::Hashtable>(value) == nullptr && rt::As<rt::ArrayList>(value) == nullptr)
        return false;
    return WriteValue(value, builder, 0);
}

void JsonParser::RegisterClass(rt::Image* image)
{
    using J = JsonParser;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Abstract and registered without a constructor, because every method is static.
    rt::ClassBuilder<J>(image, game::kGameNamespace, "JsonParser",
                        rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_STATIC_FIELD(J, s_errorPosition, P)
        .TORVO_RT_STATIC_FIELD(J, s_lastInput, P)
        .TORVO_RT_METHOD(J, Decode, S)
        .TORVO_RT_METHOD(J, DecodeTable, S)
        .TORVO_RT_METHOD(J, DecodeList, S)
        .TORVO_RT_METHOD(J, Encode, S)
        .TORVO_RT_METHOD(J, EncodeTable, S)
        .TORVO_RT_METHOD(J, EncodeList, S)
        .TORVO_RT_METHOD(J, DecodeSucceeded, S)
        .TORVO_RT_METHOD(J, ErrorPosition, S)
        .TORVO_RT_METHOD(J, ErrorExcerpt, S)
        .TORVO_RT_METHOD(J, WriteContainer, S);
}
