/*
 * Implements UTF-16 string operations, character case mapping, the process-wide culture setting
 * and the growable string builder. Most string functions check the receiver, look at its
 * characters through StringView, build the result in a native buffer and hand it to
 * StringFromUtf16; the source strings are not modified. The culture state sits behind one lock and
 * affects number formats and the Turkic i mapping, but not comparison or searching. StringBuilder
 * keeps a character array plus a used length, and its growing operations call Reserve before they
 * touch the array. The registration functions at the end describe the two enums and the builder to
 * the core library's class table.
 */
#include "platform/runtime/lib/Text.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/lib/src/LibInternal.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rt
{

// --- culture -------------------------------------------------------------------------------

namespace
{
// Guards the three culture variables below, so that name, Turkic flag and separators change
// together as seen by a reader that takes the lock.
std::mutex g_cultureLock;
std::string g_cultureName;    // "" is the invariant culture
bool g_cultureTurkic = false; // tr, az: dotted and dotless i
// The decimal separator comes first and the group separator second. The initial value matches the
// empty name above, so formatting works before any culture has been set.
NumberFormatInfo g_cultureNumbers{u'.', u',', u'-'};

// Languages whose decimal separator is a comma (with '.' or a space as the group separator).
bool CommaDecimal(const std::string& lang)
{
    // Holds bare lower-case language codes, so the caller must strip the region and fold the case
    // before asking.
    static const char* const kComma[] = {"de", "fr", "es", "it", "pt", "nl", "ru", "tr", "pl", "sv", "da",
                                         "nb", "no", "fi", "cs", "sk", "hu", "ro", "uk", "el", "id", "vi",
                                         "az", "be", "bg", "hr", "sl", "sr", "lt", "lv", "et", "ca", "is"};
    for (const char* c : kComma)
        if (lang == c)
            return true;
    return false;
}
} // namespace

// Stores the name as given but derives the rest from the language part alone, so "pt-BR" and
// "pt_PT" both resolve to "pt" and share one number format. Null and an empty name select the
// invariant culture.
void CultureSetCurrent(const char* name)
{
    std::lock_guard<std::mutex> lock(g_cultureLock);
    std::string n = name ? name : "";
    // These aliases are matched exactly, before any case folding, and all reduce to the empty
    // name.
    if (n == "invariant" || n == "C" || n == "POSIX")
        n.clear();
    g_cultureName = n;
    // Without a '-' or '_' the search yields npos and substr keeps the whole name.
    std::string lang = n.substr(0, n.find_first_of("-_"));
    // Only ASCII letters are folded, which is enough for language codes: "DE" becomes "de".
    for (char& c : lang)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    g_cultureTurkic = lang == "tr" || lang == "az";
    if (CommaDecimal(lang))
    {
        // These languages group digits with a no-break space, so a number is not wrapped in the
        // middle; the other comma languages use '.', giving 1.234,5 for "de".
        const bool spaceGroup = lang == "fr" || lang == "ru" || lang == "sv" || lang == "fi" ||
                                lang == "cs" || lang == "sk" || lang == "pl" || lang == "uk" ||
                                lang == "nb" || lang == "no";
        g_cultureNumbers = {u',', spaceGroup ? u'\u00A0' : u'.', u'-'};
    }
    else
        g_cultureNumbers = {u'.', u',', u'-'};
}

const char* CultureGetCurrent()
{
    std::lock_guard<std::mutex> lock(g_cultureLock);
    return g_cultureName.c_str();
}

// Returns a copy, so a caller keeps a consistent set of separators even if the culture changes
// while it is formatting. The invariant request reads no shared state and needs no lock.
NumberFormatInfo CultureNumberFormat(bool invariant)
{
    if (invariant)
        return {u'.', u',', u'-'};
    std::lock_guard<std::mutex> lock(g_cultureLock);
    return g_cultureNumbers;
}

static bool CultureIsTurkic()
{
    std::lock_guard<std::mutex> lock(g_cultureLock);
    return g_cultureTurkic;
}

// --- characters ----------------------------------------------------------------------------

char16_t CharToUpperInvariant(char16_t c)
{
    // ASCII is settled first, since it is the common case and needs none of the range checks
    // below.
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    // 0xF7 is the division sign; subtracting 32 would turn it into the multiplication sign 0xD7.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    // The capital of 0xFF lies outside Latin-1. The regular offset would give 0xDF, a different
    // letter.
    if (c == 0xFF)
        return 0x178;
    if (c == 0xB5)
        return 0x39C;
    // In this block upper and lower case normally alternate, with the capital on the even code.
    // The excluded codes have no partner next to them and fall through unchanged.
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
    {
        // In these two runs the capital is on the odd code instead. So 0x13A maps down to 0x139
        // here, while outside them 0x101 maps down to 0x100.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper)
            return (c & 1) ? c : static_cast<char16_t>(c - 1);
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Final sigma 0x3C2 is left out because subtracting 32 gives the unassigned 0x3A2. It shares
    // the capital 0x3A3 with the ordinary sigma 0x3C3, so lowering that capital does not bring the
    // final form back.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 32);
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    // This Cyrillic row lies 80 above its capitals, not 32: 0x451 maps to 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

char16_t CharToLowerInvariant(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    // Mirrors the special case in CharToUpperInvariant and must stay ahead of the pair rule, which
    // would treat the even 0x178 as the capital of 0x179.
    if (c == 0x178)
        return 0xFF;
    // 0x130 is excluded here in addition to the codes skipped when raising case, because the pair
    // rule would turn it into 0x131, the dotless i. Only the Turkic path in StringToLower and
    // StringToUpper deals with these letters.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
    {
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper)
            return (c & 1) ? static_cast<char16_t>(c + 1) : c;
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    }
    // 0x3A2 is an unassigned gap in the capitals, the counterpart of final sigma in the lower-case
    // row.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}

bool CharIsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}
bool CharIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool CharIsLetter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // A character whose two case mappings differ is a letter, so the case tables double as the
    // letter test. Scripts without case need explicit ranges: CJK ideographs, kana and Hangul
    // syllables. 0xDF is named separately because the tables leave it unchanged both ways.
    return CharToUpperInvariant(c) != CharToLowerInvariant(c) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3) || c == 0xDF;
}
bool CharIsLetterOrDigit(char16_t c)
{
    return CharIsDigit(c) || CharIsLetter(c);
}

// --- strings -------------------------------------------------------------------------------

String* StringFromUtf16(std::u16string_view text)
{
    if (text.empty())
        return StringEmpty();
    return StringNewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

std::u16string_view StringView(const String* s)
{
    // A null string reads as empty text. Join, Concat, Append and the null-or-blank test rely on
    // this to accept null without checks of their own.
    if (!s)
        return {};
    // The view points into the string's own characters and owns nothing, so it must not outlive
    // the string.
    return {s->Chars(), static_cast<size_t>(s->m_length)};
}

static bool IgnoreCase(StringComparison c)
{
    return c == StringComparison::CurrentCultureIgnoreCase ||
           c == StringComparison::InvariantCultureIgnoreCase || c == StringComparison::OrdinalIgnoreCase;
}

// Compares code unit by code unit, and a string that is a prefix of the other sorts first: "ab"
// against "abc" gives -1. Null sorts before everything, including the empty string.
int32_t StringCompareOrdinal(const String* a, const String* b, bool ignoreCase)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const int32_t n = a->m_length < b->m_length ? a->m_length : b->m_length;
    for (int32_t i = 0; i < n; ++i)
    {
        char16_t x = a->Chars()[i], y = b->Chars()[i];
        if (ignoreCase)
        {
            // Folding to upper case decides where the punctuation between 'Z' and 'a' lands: '_'
            // (0x5F) sorts after 'a', which is compared as 'A' (0x41).
            x = CharToUpperInvariant(x);
            y = CharToUpperInvariant(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a->m_length == b->m_length ? 0 : (a->m_length < b->m_length ? -1 : 1);
}

static char16_t CultureKey(char16_t c)
{
    // Raising first merges letters that share a capital, and lowering then gives one key for them.
    // Final sigma 0x3C2 goes to 0x3A3 and on to 0x3C3, the same key as the ordinary sigma.
    return CharToLowerInvariant(CharToUpperInvariant(c));
}

// Culture comparisons run in two passes: first by case-folded keys and length, then by case as a
// tie-break. So "a" sorts before "B", although 'B' has the smaller code. The current and invariant
// variants behave alike, since the culture setting is not consulted.
int32_t StringCompare(const String* a, const String* b, StringComparison comparison)
{
    if (comparison == StringComparison::Ordinal || comparison == StringComparison::OrdinalIgnoreCase)
    {
        const int32_t r = StringCompareOrdinal(a, b, IgnoreCase(comparison));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const int32_t n = a->m_length < b->m_length ? a->m_length : b->m_length;
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t x = CultureKey(a->Chars()[i]), y = CultureKey(b->Chars()[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a->m_length != b->m_length)
        return a->m_length < b->m_length ? -1 : 1;
    if (IgnoreCase(comparison))
        return 0;
    // Reached only when the strings have equal keys and equal length, so the first differing unit
    // settles the order.
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t x = a->Chars()[i], y = b->Chars()[i];
        if (x == y)
            continue;
        // Lower case sorts before upper case here, the reverse of ordinal order: "a" against "A"
        // gives -1. When both units are of the same kind, as with the two sigmas, the code value
        // decides.
        const bool xLower = CharToUpperInvariant(x) != x, yLower = CharToUpperInvariant(y) != y;
        if (xLower != yLower)
            return xLower ? -1 : 1;
        return x < y ? -1 : 1;
    }
    return 0;
}

bool StringEqualsComparison(const String* a, const String* b, StringComparison comparison)
{
    // Two nulls are equal, and null never equals a string, not even an empty one.
    if (!a || !b)
        return a == b;
    // Case mapping works on single units and never changes the length, so differing lengths rule
    // out equality before any character is read. Culture modes are treated as ordinal here.
    return a->m_length == b->m_length && StringCompareOrdinal(a, b, IgnoreCase(comparison)) == 0;
}

static bool MatchAt(std::u16string_view s, size_t at, std::u16string_view v, bool ignoreCase)
{
    // An empty v matches at any position up to and including the end of s, which gives the search
    // functions their results for an empty value.
    if (at + v.size() > s.size())
        return false;
    for (size_t i = 0; i < v.size(); ++i)
    {
        char16_t x = s[at + i], y = v[i];
        if (x == y)
            continue;
        if (!ignoreCase || CharToUpperInvariant(x) != CharToUpperInvariant(y))
            return false;
    }
    return true;
}

static String* CheckThis(String* s)
{
    return NullCheck(s);
}

int32_t StringIndexOf(String* s, String* value, int32_t startIndex, StringComparison comparison)
{
    CheckThis(s);
    if (!value)
        RaiseArgumentNullException("value");
    // A start equal to the length is allowed. Searching for an empty value from there returns the
    // length; anything else returns -1.
    if (startIndex < 0 || startIndex > s->m_length)
        RaiseArgumentOutOfRangeException("startIndex", "Index was out of range.");
    const auto sv = StringView(s), vv = StringView(value);
    const bool ic = IgnoreCase(comparison);
    for (size_t i = static_cast<size_t>(startIndex); i + vv.size() <= sv.size(); ++i)
        if (MatchAt(sv, i, vv, ic))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t StringIndexOfChar(String* s, char16_t c, int32_t startIndex)
{
    CheckThis(s);
    if (startIndex < 0 || startIndex > s->m_length)
        RaiseArgumentOutOfRangeException("startIndex", "Index was out of range.");
    for (int32_t i = startIndex; i < s->m_length; ++i)
        if (s->Chars()[i] == c)
            return i;
    return -1;
}

int32_t StringIndexOfAny(String* s, Array<char16_t>* anyOf, int32_t startIndex)
{
    CheckThis(s);
    if (!anyOf)
        RaiseArgumentNullException("anyOf");
    for (int32_t i = startIndex; i < s->m_length; ++i)
        for (char16_t c : *anyOf)
            if (s->Chars()[i] == c)
                return i;
    return -1;
}

int32_t StringLastIndexOf(String* s, String* value, StringComparison comparison)
{
    CheckThis(s);
    if (!value)
        RaiseArgumentNullException("value");
    const auto sv = StringView(s), vv = StringView(value);
    // Must come before the loop, whose unsigned subtraction would wrap around for a value longer
    // than the text.
    if (vv.size() > sv.size())
        return -1;
    // The index is decremented in the test, so position 0 is still visited and the unsigned
    // counter does not run below it in the body. With 5 units of text and a value of 2, the first
    // position tried is 3. An empty value is found at the length.
    for (size_t i = sv.size() - vv.size() + 1; i-- > 0;)
        if (MatchAt(sv, i, vv, IgnoreCase(comparison)))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t StringLastIndexOfChar(String* s, char16_t c)
{
    CheckThis(s);
    for (int32_t i = s->m_length; i-- > 0;)
        if (s->Chars()[i] == c)
            return i;
    return -1;
}

bool StringContains(String* s, String* value)
{
    return StringIndexOf(s, value) >= 0;
}

bool StringStartsWith(String* s, String* value, StringComparison comparison)
{
    CheckThis(s);
    if (!value)
        RaiseArgumentNullException("value");
    return MatchAt(StringView(s), 0, StringView(value), IgnoreCase(comparison));
}

bool StringEndsWith(String* s, String* value, StringComparison comparison)
{
    CheckThis(s);
    if (!value)
        RaiseArgumentNullException("value");
    // Keeps the start position computed below from being negative before it is cast to an unsigned
    // type.
    if (value->m_length > s->m_length)
        return false;
    return MatchAt(StringView(s), static_cast<size_t>(s->m_length - value->m_length), StringView(value),
                   IgnoreCase(comparison));
}

String* StringSubstring(String* s, int32_t startIndex)
{
    CheckThis(s);
    // A start beyond the end makes this length negative, but the overload checks startIndex first,
    // so the error names the right argument.
    return StringSubstring(s, startIndex, s->m_length - startIndex);
}

String* StringSubstring(String* s, int32_t startIndex, int32_t length)
{
    CheckThis(s);
    if (startIndex < 0 || startIndex > s->m_length)
        RaiseArgumentOutOfRangeException("startIndex",
                                         "StartIndex cannot be less than zero or larger than the "
                                         "length of the string.");
    // Written as a subtraction because startIndex + length could overflow; with both values known
    // to be non-negative, m_length - length cannot.
    if (length < 0 || startIndex > s->m_length - length)
        RaiseArgumentOutOfRangeException("length",
                                         "Index and length must refer to a location within the string.");
    // The full range returns the same object, which also lets the trim functions return their
    // input when there is nothing to cut.
    if (startIndex == 0 && length == s->m_length)
        return s;
    return StringFromUtf16(
        StringView(s).substr(static_cast<size_t>(startIndex), static_cast<size_t>(length)));
}

// A null or empty set stands for white space. StringSplit uses this test for its separators too,
// so splitting without separators breaks on white space.
static bool InTrimSet(char16_t c, Array<char16_t>* chars)
{
    if (!chars || chars->Length() == 0)
        return CharIsWhiteSpace(c);
    for (char16_t t : *chars)
        if (t == c)
            return true;
    return false;
}

static String* TrimImpl(String* s, Array<char16_t>* chars, bool start, bool end)
{
    CheckThis(s);
    // b and e bound the kept range [b, e). For "  ab " they end at 2 and 4, so two units are kept;
    // for text made only of trimmed characters they meet and the result is empty.
    int32_t b = 0, e = s->m_length;
    if (start)
        while (b < e && InTrimSet(s->Chars()[b], chars))
            ++b;
    if (end)
        while (e > b && InTrimSet(s->Chars()[e - 1], chars))
            --e;
    return StringSubstring(s, b, e - b);
}

String* StringTrim(String* s, Array<char16_t>* trimChars)
{
    return TrimImpl(s, trimChars, true, true);
}
String* StringTrimStart(String* s, Array<char16_t>* trimChars)
{
    return TrimImpl(s, trimChars, true, false);
}
String* StringTrimEnd(String* s, Array<char16_t>* trimChars)
{
    return TrimImpl(s, trimChars, false, true);
}

String* StringReplace(String* s, String* oldValue, String* newValue)
{
    CheckThis(s);
    if (!oldValue)
        RaiseArgumentNullException("oldValue");
    // An empty pattern would match at every position without advancing i, so the loop below would
    // not end.
    if (oldValue->m_length == 0)
        RaiseArgumentException("oldValue", "String cannot be of zero length.");
    const auto sv = StringView(s), ov = StringView(oldValue), nv = StringView(newValue);
    std::u16string out;
    bool changed = false;
    for (size_t i = 0; i < sv.size();)
    {
        if (MatchAt(sv, i, ov, false))
        {
            out.append(nv);
            // Skips the matched text, so matches do not overlap and inserted text is not searched
            // again: replacing "aa" with "b" in "aaa" gives "ba". A null newValue simply deletes
            // the matches.
            i += ov.size();
            changed = true;
        }
        else
            out.push_back(sv[i++]);
    }
    return changed ? StringFromUtf16(out) : s;
}

String* StringReplaceChar(String* s, char16_t oldChar, char16_t newChar)
{
    CheckThis(s);
    std::u16string out(StringView(s));
    for (char16_t& c : out)
        if (c == oldChar)
            c = newChar;
    return StringFromUtf16(out);
}

String* StringRemove(String* s, int32_t startIndex, int32_t count)
{
    CheckThis(s);
    // A negative count means everything up to the end: removing from index 2 of "abcdef" gives
    // count 4 and leaves "ab". A start past the end leaves count negative and is rejected below.
    if (count < 0)
        count = s->m_length - startIndex;
    if (startIndex < 0 || count < 0 || startIndex > s->m_length - count)
        RaiseArgumentOutOfRangeException("startIndex", "Index and count must refer to a location within the "
                                                       "string.");
    std::u16string out(StringView(s));
    out.erase(static_cast<size_t>(startIndex), static_cast<size_t>(count));
    return StringFromUtf16(out);
}

String* StringInsert(String* s, int32_t startIndex, String* value)
{
    CheckThis(s);
    if (!value)
        RaiseArgumentNullException("value");
    if (startIndex < 0 || startIndex > s->m_length)
        RaiseArgumentOutOfRangeException("startIndex", "Index was out of range.");
    std::u16string out(StringView(s));
    out.insert(static_cast<size_t>(startIndex), StringView(value));
    return StringFromUtf16(out);
}

// Parts are collected as ranges and turned into strings only when the result array exists:
// native containers are not scanned by the collector, so they never hold managed references.
using Ranges = std::vector<std::pair<size_t, size_t>>;

static Array<String*>* ToArray(std::u16string_view text, const Ranges& parts)
{
    // Each pair holds a start and a length within text, not a start and an end.
    auto* a = NewArray<String*>(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        a->Data()[i] = StringFromUtf16(text.substr(parts[i].first, parts[i].second));
    return a;
}

// Splits on any single character of the set into at most count parts, the last of which takes the
// unsplit remainder. "a,b,c" with count 2 gives "a" and "b,c".
Array<String*>* StringSplit(String* s, Array<char16_t>* separators, StringSplitOptions options, int32_t count)
{
    CheckThis(s);
    if (count < 0)
        RaiseArgumentOutOfRangeException("count", "Count cannot be less than zero.");
    const bool removeEmpty = options == StringSplitOptions::RemoveEmptyEntries;
    const auto sv = StringView(s);
    Ranges parts;
    // Handled apart because count - 1 would be -1, which the size tests below never equal, so zero
    // would act as no limit.
    if (count == 0)
        return ToArray(sv, parts);
    size_t begin = 0;
    // Running up to and including the end treats the end of the text as a closing separator, so
    // the last piece is added by the same code.
    for (size_t i = 0; i <= sv.size(); ++i)
    {
        if (i < sv.size() && !InTrimSet(sv[i], separators))
            continue;
        // Stops while one slot is still free and leaves begin at the start of the remainder. This
        // has to precede adding the part, or the limit would be used up with text left over.
        if (static_cast<int32_t>(parts.size()) == count - 1)
            break;
        // Two adjacent separators give i == begin, an empty piece. Skipped pieces do not count
        // towards the limit.
        if (!(removeEmpty && i == begin))
            parts.emplace_back(begin, i - begin);
        begin = i + 1;
    }
    // When the loop ran to its natural end, begin is one past the text size, so this condition
    // fails and no extra part is added.
    if (begin <= sv.size() && static_cast<int32_t>(parts.size()) == count - 1)
    {
        // The rest of the text is the last part (empty entries at its start are skipped).
        size_t b = begin;
        if (removeEmpty)
            while (b < sv.size() && InTrimSet(sv[b], separators))
                ++b;
        if (!(removeEmpty && b == sv.size()))
            parts.emplace_back(b, sv.size() - b);
    }
    return ToArray(sv, parts);
}

Array<String*>* StringSplitString(String* s, String* separator, StringSplitOptions options)
{
    CheckThis(s);
    const bool removeEmpty = options == StringSplitOptions::RemoveEmptyEntries;
    const auto sv = StringView(s), sep = StringView(separator);
    Ranges parts;
    // A null or empty separator does not fall back to white space as in StringSplit; the whole
    // text becomes the single part.
    if (sep.empty())
    {
        if (!(removeEmpty && sv.empty()))
            parts.emplace_back(0, sv.size());
        return ToArray(sv, parts);
    }
    size_t begin = 0;
    for (size_t i = 0; i <= sv.size();)
    {
        // The end of the text closes the last piece, so "a--b--" split on "--" gives "a", "b" and
        // an empty string unless empty entries are removed.
        if (i == sv.size() || MatchAt(sv, i, sep, false))
        {
            if (!(removeEmpty && i == begin))
                parts.emplace_back(begin, i - begin);
            if (i == sv.size())
                break;
            i += sep.size();
            begin = i;
        }
        else
            ++i;
    }
    return ToArray(sv, parts);
}

// Maps each UTF-16 unit on its own, so the length stays the same and surrogate pairs pass through
// the case tables unchanged.
static String* MapChars(String* s, char16_t (*map)(char16_t))
{
    CheckThis(s);
    std::u16string out(StringView(s));
    for (char16_t& c : out)
        c = map(c);
    return StringFromUtf16(out);
}

String* StringToUpperInvariant(String* s)
{
    return MapChars(s, &CharToUpperInvariant);
}
String* StringToLowerInvariant(String* s)
{
    return MapChars(s, &CharToLowerInvariant);
}
String* StringToUpper(String* s)
{
    // The flag is read once per call, so a culture change during the mapping cannot mix two rules
    // in one result. Only 'i' differs for Turkic languages, becoming U+0130 instead of 'I'.
    if (!CultureIsTurkic())
        return StringToUpperInvariant(s);
    return MapChars(s,
                    [](char16_t c) -> char16_t { return c == u'i' ? u'\u0130' : CharToUpperInvariant(c); });
}
String* StringToLower(String* s)
{
    // Counterpart of StringToUpper: under a Turkic culture 'I' becomes the dotless U+0131.
    if (!CultureIsTurkic())
        return StringToLowerInvariant(s);
    return MapChars(s,
                    [](char16_t c) -> char16_t { return c == u'I' ? u'\u0131' : CharToLowerInvariant(c); });
}

String* StringPadLeft(String* s, int32_t totalWidth, char16_t padding)
{
    CheckThis(s);
    if (totalWidth < 0)
        RaiseArgumentOutOfRangeException("totalWidth", "Non-negative number required.");
    // Padding never truncates. Text that already fills the width comes back as the same object.
    if (totalWidth <= s->m_length)
        return s;
    std::u16string out(static_cast<size_t>(totalWidth - s->m_length), padding);
    out.append(StringView(s));
    return StringFromUtf16(out);
}

String* StringPadRight(String* s, int32_t totalWidth, char16_t padding)
{
    CheckThis(s);
    if (totalWidth < 0)
        RaiseArgumentOutOfRangeException("totalWidth", "Non-negative number required.");
    if (totalWidth <= s->m_length)
        return s;
    std::u16string out(StringView(s));
    out.append(static_cast<size_t>(totalWidth - s->m_length), padding);
    return StringFromUtf16(out);
}

String* StringJoin(String* separator, Array<String*>* values)
{
    if (!values)
        RaiseArgumentNullException("value");
    std::u16string out;
    // Null elements add no text but still get their separators: "a", null, "b" joined with ","
    // gives "a,,b".
    for (int32_t i = 0; i < values->Length(); ++i)
    {
        if (i > 0)
            out.append(StringView(separator));
        out.append(StringView(values->Data()[i]));
    }
    return StringFromUtf16(out);
}

String* StringConcat(String* a, String* b)
{
    std::u16string out(StringView(a));
    out.append(StringView(b));
    return StringFromUtf16(out);
}

bool StringIsNullOrEmpty(String* s)
{
    return !s || s->m_length == 0;
}

bool StringIsNullOrWhiteSpace(String* s)
{
    // Null reads as an empty view, so the loop does not run and the answer is true.
    for (char16_t c : StringView(s))
        if (!CharIsWhiteSpace(c))
            return false;
    return true;
}

Array<char16_t>* CharArray(std::u16string_view chars)
{
    auto* a = NewArray<char16_t>(static_cast<int32_t>(chars.size()));
    // A view of a null string has a null data pointer, which must not be passed to memcpy even for
    // zero bytes.
    if (!chars.empty())
        std::memcpy(a->Data(), chars.data(), 2 * chars.size());
    return a;
}

Array<char16_t>* StringToCharArray(String* s)
{
    return CharArray(StringView(CheckThis(s)));
}

// --- StringBuilder -------------------------------------------------------------------------

void StringBuilder::Reserve(int32_t needed)
{
    if (needed < 0)
        RaiseOutOfMemoryException();
    // The array is created on the first request for space, so m_chars may be null as long as
    // m_length is 0.
    const int32_t capacity = m_chars ? m_chars->Length() : 0;
    if (needed <= capacity)
        return;
    int32_t c = capacity < 16 ? 16 : capacity;
    // Doubling keeps repeated appends cheap: needing 20 units with a capacity of 16 allocates 32.
    // Near the int32 limit it takes exactly the needed size, since another doubling would
    // overflow.
    while (c < needed)
        c = c > INT32_MAX / 2 ? needed : c * 2;
    auto* a = NewArray<char16_t>(c);
    if (m_length > 0)
        std::memcpy(a->Data(), m_chars->Data(), 2 * static_cast<size_t>(m_length));
    m_chars = a;
}

void StringBuilder::CtorCapacity(int32_t capacity)
{
    if (capacity < 0)
        RaiseArgumentOutOfRangeException("capacity", "Capacity must be positive.");
    Reserve(capacity);
}

void StringBuilder::CtorString(String* value)
{
    Append(value);
}

void StringBuilder::set_Length(int32_t length)
{
    if (length < 0)
        RaiseArgumentOutOfRangeException("value", "Length cannot be less than zero.");
    Reserve(length);
    // Units past the old length may hold text left by Remove, Clear or an earlier truncation, so
    // growth zeroes them. The test also keeps a builder without an array from being dereferenced
    // when the length stays 0.
    if (length > m_length)
        std::memset(m_chars->Data() + m_length, 0, 2 * static_cast<size_t>(length - m_length));
    m_length = length;
}

char16_t StringBuilder::get_Chars(int32_t index)
{
    // The unsigned comparison rejects negative indexes as well, since they turn into large values.
    // An empty builder fails it for every index, so m_chars is not null below.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_length))
        RaiseIndexOutOfRangeException();
    return m_chars->Data()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t c)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_length))
        RaiseArgumentOutOfRangeException("index", "Index was out of range.");
    m_chars->Data()[index] = c;
}

StringBuilder* StringBuilder::AppendUtf16(std::u16string_view text)
{
    if (text.empty())
        return this;
    // Reserve may replace m_chars, so the destination pointer must be computed after it.
    Reserve(m_length + static_cast<int32_t>(text.size()));
    std::memcpy(m_chars->Data() + m_length, text.data(), 2 * text.size());
    m_length += static_cast<int32_t>(text.size());
    return this;
}

StringBuilder* StringBuilder::Append(String* value)
{
    return AppendUtf16(StringView(value));
}

StringBuilder* StringBuilder::AppendChar(char16_t c)
{
    return AppendUtf16(std::u16string_view(&c, 1));
}

StringBuilder* StringBuilder::AppendCharRepeat(char16_t c, int32_t count)
{
    if (count < 0)
        RaiseArgumentOutOfRangeException("repeatCount", "Count cannot be less than zero.");
    return AppendUtf16(std::u16string(static_cast<size_t>(count), c));
}

StringBuilder* StringBuilder::AppendInt(int32_t value)
{
    const std::string t = std::to_string(value);
    // The digits and sign are ASCII, so widening each char gives correct UTF-16. The culture's
    // separators play no part.
    return AppendUtf16(std::u16string(t.begin(), t.end()));
}

StringBuilder* StringBuilder::AppendObject(Object* value)
{
    return value ? Append(ObjectToString(value)) : this;
}

StringBuilder* StringBuilder::AppendLine(String* value)
{
    Append(value);
    // The line end is a single '\n' on every platform.
    return AppendChar(u'\n');
}

StringBuilder* StringBuilder::Insert(int32_t index, String* value)
{
    if (index < 0 || index > m_length)
        RaiseArgumentOutOfRangeException("index", "Index was out of range.");
    const int32_t n = StringLength(value);
    if (n == 0)
        return this;
    Reserve(m_length + n);
    // The tail moves before the value is written, or it would be overwritten, and memmove is
    // needed because the ranges can overlap. Inserting "XY" at 1 into "abcd" moves three units
    // from 1 to 3, giving "aXYbcd".
    std::memmove(m_chars->Data() + index + n, m_chars->Data() + index,
                 2 * static_cast<size_t>(m_length - index));
    std::memcpy(m_chars->Data() + index, value->Chars(), 2 * static_cast<size_t>(n));
    m_length += n;
    return this;
}

StringBuilder* StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || length < 0 || startIndex > m_length - length)
        RaiseArgumentOutOfRangeException("startIndex", "Index was out of range.");
    // Closes the gap by sliding the tail down: removing 2 units at 1 from "abcdef" moves three
    // units from 3 to 1 and leaves "adef". The capacity is unchanged.
    std::memmove(m_chars->Data() + startIndex, m_chars->Data() + startIndex + length,
                 2 * static_cast<size_t>(m_length - startIndex - length));
    m_length -= length;
    return this;
}

StringBuilder* StringBuilder::Replace(String* oldValue, String* newValue)
{
    // StringReplace checks its arguments before the length is reset, so a rejected oldValue leaves
    // the builder's text intact.
    String* now = StringReplace(ToString(), oldValue, newValue);
    m_length = 0;
    return Append(now);
}

StringBuilder* StringBuilder::Clear()
{
    // The array is kept for reuse; only the used length is reset.
    m_length = 0;
    return this;
}

String* StringBuilder::ToString()
{
    // Covers a builder that has no array yet, which the line below would dereference.
    if (m_length == 0)
        return StringEmpty();
    return StringNewUtf16(m_chars->Data(), m_length);
}

// RegisterClassLibrary calls this inside its call_once, which keeps the enums from being
// registered twice by that path.
void RegisterTextEnums()
{
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    ClassBuilder<StringComparison>(GetCorlib(), "System", "StringComparison", PS)
        .value("CurrentCulture", StringComparison::CurrentCulture)
        .value("CurrentCultureIgnoreCase", StringComparison::CurrentCultureIgnoreCase)
        .value("InvariantCulture", StringComparison::InvariantCulture)
        .value("InvariantCultureIgnoreCase", StringComparison::InvariantCultureIgnoreCase)
        .value("Ordinal", StringComparison::Ordinal)
        .value("OrdinalIgnoreCase", StringComparison::OrdinalIgnoreCase)
        .Commit();
    ClassBuilder<StringSplitOptions>(GetCorlib(), "System", "StringSplitOptions", PS)
        .value("None", StringSplitOptions::None)
        .value("RemoveEmptyEntries", StringSplitOptions::RemoveEmptyEntries)
        .Commit();
}

Class* StringBuilder::RtInstantiate()
{
    using B = StringBuilder;
    // The static local builds the class on the first call and returns the same one afterwards.
    // AppendChar, AppendInt and AppendObject are registered as "Append", so managed callers see
    // overloads told apart by parameter type. The cast on Ctor selects the parameterless form.
    // AppendCharRepeat and AppendUtf16 are not registered and stay native helpers.
    static Class* const s_class =
        ClassBuilder<B>(GetCorlib(), "System.Text", "StringBuilder",
                        TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable)
            .field("m_ChunkChars", &B::m_chars, FieldAttr::Private)
            .field("m_ChunkLength", &B::m_length, FieldAttr::Private)
            .constructor<static_cast<void (B::*)()>(&B::Ctor)>()
            .constructor<&B::CtorCapacity>()
            .constructor<&B::CtorString>()
            .TORVO_RT_METHOD(B, get_Length)
            .TORVO_RT_METHOD(B, set_Length)
            .TORVO_RT_METHOD(B, get_Chars)
            .TORVO_RT_METHOD(B, set_Chars)
            .TORVO_RT_METHOD(B, Append)
            .method<&B::AppendChar>("Append")
            .method<&B::AppendInt>("Append")
            .method<&B::AppendObject>("Append")
            .TORVO_RT_METHOD(B, AppendLine)
            .TORVO_RT_METHOD(B, Insert)
            .TORVO_RT_METHOD(B, Remove)
            .TORVO_RT_METHOD(B, Replace)
            .TORVO_RT_METHOD(B, Clear)
            .TORVO_RT_METHOD(B, ToString, MethodAttr::Public | MethodAttr::Virtual)
            .Commit();
    return s_class;
}

} // namespace rt
