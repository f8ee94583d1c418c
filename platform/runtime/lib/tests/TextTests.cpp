/*
 * Checks the string functions, the StringBuilder and the culture-aware comparison rules of the
 * runtime library. Tables give the input as UTF-8 literals, S makes managed strings of them, and U
 * turns results back for comparison. The comparison mode or the current culture decides many
 * outcomes, so the same pair of strings often appears with several modes. One test changes the
 * current culture and must put it back, because culture-dependent calls in later tests read it.
 */
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;
using rt::StringComparison;

// One search with its results from four functions, so that they are held to the same idea of a
// match.
struct SearchCase
{
    const char* s;
    const char* value;
    StringComparison comparison;
    int32_t indexOf;
    int32_t lastIndexOf;
    bool startsWith;
    bool endsWith;
};

TEST(StringOps, SearchTable)
{
    // Matches may overlap: "aa" in "aaa" is found first at 0 and last at 1. An empty value is
    // found at 0 and, from the back, at the length 3. Ignoring case reaches beyond ASCII, as the
    // row with the accented A shows.
    const SearchCase cases[] = {
        {"Hello World", "o", StringComparison::Ordinal, 4, 7, false, false},
        {"Hello World", "WORLD", StringComparison::Ordinal, -1, -1, false, false},
        {"Hello World", "WORLD", StringComparison::OrdinalIgnoreCase, 6, 6, false, true},
        {"Hello World", "hello", StringComparison::CurrentCultureIgnoreCase, 0, 0, true, false},
        {"abc", "", StringComparison::Ordinal, 0, 3, true, true},
        {"", "a", StringComparison::Ordinal, -1, -1, false, false},
        {"aaa", "aa", StringComparison::Ordinal, 0, 1, true, true},
        {"\xC3\x84rger", "\xC3\xA4R", StringComparison::OrdinalIgnoreCase, 0, 0, true, false},
    };
    for (const SearchCase& c : cases)
    {
        // Carries both strings into the failure report, as all rows share the four checks below.
        SCOPED_TRACE(std::string(c.s) + " / " + c.value);
        EXPECT_EQ(rt::StringIndexOf(S(c.s), S(c.value), 0, c.comparison), c.indexOf);
        EXPECT_EQ(rt::StringLastIndexOf(S(c.s), S(c.value), c.comparison), c.lastIndexOf);
        EXPECT_EQ(rt::StringStartsWith(S(c.s), S(c.value), c.comparison), c.startsWith);
        EXPECT_EQ(rt::StringEndsWith(S(c.s), S(c.value), c.comparison), c.endsWith);
    }
    // The search starts at index 2, past the first point, but the result still counts from the
    // beginning of the string.
    EXPECT_EQ(rt::StringIndexOf(S("a.b.c"), S("."), 2), 3);
    EXPECT_EQ(rt::StringIndexOfChar(S("a.b.c"), u'.', 2), 3);
    EXPECT_EQ(rt::StringLastIndexOfChar(S("a.b.c"), u'.'), 3);
    EXPECT_EQ(ThrownClass([] { rt::StringIndexOf(S("abc"), nullptr); }), "ArgumentNullException");
    // Start index 4 lies beyond the length 3.
    EXPECT_EQ(ThrownClass([] { rt::StringIndexOf(S("abc"), S("a"), 4); }), "ArgumentOutOfRangeException");
    // A null string being searched fails like a method call on null, while a null value to look
    // for is an argument error.
    EXPECT_EQ(ThrownClass([] { rt::StringIndexOf(nullptr, S("a")); }), "NullReferenceException");
}

TEST(StringOps, TrimTable)
{
    struct Case
    {
        const char* s;
        const char16_t* chars; // null: whitespace
        const char* both;
        const char* start;
        const char* end;
    };
    // The characters form a set and not a sequence, so "/\\" trims either slash in any order.
    // Whitespace includes the no-break space (C2 A0) and the ideographic space (E3 80 80). The
    // literal is cut before "a" because the letter would otherwise be read as another digit of the
    // hex escape.
    const Case cases[] = {
        {"  a b \t\n", nullptr, "a b", "a b \t\n", "  a b"},
        {"xxaxbxx", u"x", "axb", "axbxx", "xxaxb"},
        {"/path/", u"/\\", "path", "path/", "/path"},
        {"    ", nullptr, "", "", ""},
        {"", u"x", "", "", ""},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         nullptr, "a", "a\xE3\x80\x80",
         "\xC2\xA0"
         "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.s);
        // A null array, unlike one holding characters, asks for whitespace trimming.
        rt::Array<char16_t>* chars = c.chars ? rt::CharArray(c.chars) : nullptr;
        EXPECT_EQ(U(rt::StringTrim(S(c.s), chars)), c.both);
        EXPECT_EQ(U(rt::StringTrimStart(S(c.s), chars)), c.start);
        EXPECT_EQ(U(rt::StringTrimEnd(S(c.s), chars)), c.end);
    }
}

// Shows the parts in one line, with "|" between them so that empty parts stay visible. An empty
// array and an array with one empty string both print as "[]".
std::string Joined(rt::Array<rt::String*>* parts)
{
    std::string out;
    for (int32_t i = 0; i < parts->Length(); ++i)
        out += (i ? "|" : "") + U(parts->Data()[i]);
    return "[" + out + "]";
}

TEST(StringOps, SplitTable)
{
    struct Case
    {
        const char* s;
        const char16_t* separators;
        rt::StringSplitOptions options;
        // The highest number of parts. The last one keeps the rest unsplit: with 2, "a,b,c,d"
        // gives "a" and "b,c,d".
        int32_t count;
        const char* expected;
    };
    const auto None = rt::StringSplitOptions::None;
    const auto Remove = rt::StringSplitOptions::RemoveEmptyEntries;
    // Separators at either end produce empty parts, so ",a;b," has four. Null separators split at
    // whitespace.
    const Case cases[] = {
        {"a,b,,c", u",", None, INT32_MAX, "[a|b||c]"},
        {"a,b,,c", u",", Remove, INT32_MAX, "[a|b|c]"},
        {",a;b,", u",;", None, INT32_MAX, "[|a|b|]"},
        {",a;b,", u",;", Remove, INT32_MAX, "[a|b]"},
        {"a b\tc", nullptr, None, INT32_MAX, "[a|b|c]"},
        {"", u",", None, INT32_MAX, "[]"},
        {"", u",", Remove, INT32_MAX, "[]"},
        {"a,b,c,d", u",", None, 2, "[a|b,c,d]"},
        {"abc", u",", None, INT32_MAX, "[abc]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.s);
        rt::Array<char16_t>* seps = c.separators ? rt::CharArray(c.separators) : nullptr;
        EXPECT_EQ(Joined(rt::StringSplit(S(c.s), seps, c.options, c.count)), c.expected);
    }
    // An empty string splits into one empty part unless empty parts are removed.
    EXPECT_EQ(rt::StringSplit(S(""), rt::CharArray(u","))->Length(), 1);
    // The length has to be checked directly here, since Joined prints the same text for no parts
    // and for one empty part.
    EXPECT_EQ(rt::StringSplit(S(""), rt::CharArray(u","), Remove)->Length(), 0);
    // The four colons are two separators with an empty part between them, which the option then
    // removes.
    EXPECT_EQ(Joined(rt::StringSplitString(S("a::b::::c"), S("::"))), "[a|b||c]");
    EXPECT_EQ(Joined(rt::StringSplitString(S("a::b::::c"), S("::"), Remove)), "[a|b|c]");
}

TEST(StringOps, ReplaceCaseAndMisc)
{
    struct Case
    {
        const char* s;
        const char* from;
        const char* to;
        const char* expected;
    };
    // Scanning goes on behind each match, so "aaaa" holds "aa" twice and not three times. S passes
    // null through, and a null replacement deletes the match.
    const Case cases[] = {
        {"a.b.c", ".", "::", "a::b::c"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "x", "y", "abc"},
        {"abc", "b", nullptr, "ac"},
        {"line\r\nline", "\r\n", "\n", "line\nline"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(rt::StringReplace(S(c.s), S(c.from), S(c.to))), c.expected) << c.s;
    EXPECT_EQ(ThrownClass([] { rt::StringReplace(S("abc"), S(""), S("x")); }), "ArgumentException");
    EXPECT_EQ(U(rt::StringReplaceChar(S("a/b/c"), u'/', u'\\')), "a\\b\\c");

    // The sharp s stays as it is, because its capital form in full would be two letters. The
    // literal is cut after its bytes, where the "e" would extend the hex escape.
    EXPECT_EQ(U(rt::StringToUpperInvariant(S("stra\xC3\x9F"
                                             "e \xC3\xA9t\xC3\xA9 \xD0\xB6"))),
              "STRA\xC3\x9F"
              "E \xC3\x89T\xC3\x89 \xD0\x96");
    EXPECT_EQ(U(rt::StringToLowerInvariant(S("\xC3\x84\xC3\x96\xC3\x9C ABC"))),
              "\xC3\xA4\xC3\xB6\xC3\xBC abc");
    rt::CultureSetCurrent("tr-TR");
    EXPECT_EQ(U(rt::StringToUpper(S("istanbul"))), "\xC4\xB0STANBUL");
    EXPECT_EQ(U(rt::StringToLower(S("I"))), "\xC4\xB1");
    rt::CultureSetCurrent("en-US");
    EXPECT_EQ(U(rt::StringToUpper(S("istanbul"))), "ISTANBUL");
    // Back to the invariant culture by hand, as later tests compare and convert by the current
    // one.
    rt::CultureSetCurrent("");

    EXPECT_EQ(U(rt::StringSubstring(S("abcdef"), 2, 3)), "cde");
    // Start 2 plus length 2 ends at 4, past the length 3; the call raises and does not shorten the
    // result.
    EXPECT_EQ(ThrownClass([] { rt::StringSubstring(S("abc"), 2, 2); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(U(rt::StringPadLeft(S("7"), 3, u'0')), "007");
    EXPECT_EQ(U(rt::StringPadRight(S("ab"), 4)), "ab  ");
    EXPECT_EQ(U(rt::StringRemove(S("abcdef"), 1, 2)), "adef");
    EXPECT_EQ(U(rt::StringInsert(S("ad"), 1, S("bc"))), "abcd");
    // Element 1 is left null on purpose. Join treats it as empty text but still writes both
    // separators around it.
    auto* parts = rt::NewArray<rt::String*>(3);
    parts->Data()[0] = S("x");
    parts->Data()[2] = S("z");
    EXPECT_EQ(U(rt::StringJoin(S(", "), parts)), "x, , z");
    EXPECT_TRUE(rt::StringIsNullOrWhiteSpace(S(" \t")));
    EXPECT_FALSE(rt::StringIsNullOrWhiteSpace(S(" x")));
    EXPECT_LT(rt::StringCompareOrdinal(S("a"), S("b")), 0);
    EXPECT_EQ(rt::StringCompareOrdinal(S("ABC"), S("abc"), true), 0);
    EXPECT_TRUE(rt::StringEqualsComparison(S("ABC"), S("abc"), StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(rt::StringEqualsComparison(S("ABC"), S("abc"), StringComparison::Ordinal));
}

TEST(StringBuilder, AppendInsertRemoveAndGrowth)
{
    auto* sb = rt::NewObject<rt::StringBuilder>();
    // A hundred single appends push the builder through its growth path; the length must count
    // them all.
    for (int i = 0; i < 100; ++i)
        sb->AppendInt(i % 10);
    EXPECT_EQ(sb->get_Length(), 100);
    sb->Clear();
    // These calls return the builder, which allows the chain. Insert at 0 shifts "world" back, and
    // AppendLine ends with "\n" alone.
    sb->Append(S("world"))->Insert(0, S("hello "))->AppendChar(u'!')->AppendLine();
    EXPECT_EQ(U(sb->ToString()), "hello world!\n");
    sb->Remove(0, 6);
    sb->Replace(S("o"), S("0"));
    EXPECT_EQ(U(sb->ToString()), "w0rld!\n");
    // Shortening cuts the end off: "w0rld!\n" becomes "w0r".
    sb->set_Length(3);
    EXPECT_EQ(U(sb->ToString()), "w0r");
    sb->set_Chars(0, u'W');
    EXPECT_EQ(sb->get_Chars(0), u'W');
    // Index 3 equals the current length, so it is out of range even where the buffer behind it is
    // larger.
    EXPECT_EQ(ThrownClass([&] { sb->get_Chars(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(ThrownClass([&] { sb->Remove(2, 5); }), "ArgumentOutOfRangeException");
    // A boxed value is appended as its text, a null object adds nothing, and the repeat count
    // gives two dashes.
    sb->AppendObject(rt::BoxValue<int32_t>(42))->AppendObject(nullptr)->AppendCharRepeat(u'-', 2);
    EXPECT_EQ(U(sb->ToString()), "W0r42--");
    EXPECT_NE(rt::ClassFromName("System.Text", "StringBuilder"), nullptr);
    EXPECT_EQ(U(rt::NewObject<rt::StringBuilder>(S("start"))->AppendChar(u'.')->ToString()), "start.");
    // An integer argument reserves room and leaves the content alone, unlike the string argument
    // above. The check reads the buffer itself because the length would not show it.
    EXPECT_GE(rt::NewObject<rt::StringBuilder>(100)->m_chars->Length(), 100);
}

} // namespace

namespace
{
// Results built from many allocations stay intact across collections.
TEST(StringOps, SplitSurvivesCollections)
{
    std::string text;
    // The text ends in a comma, which would give a 3001st, empty part; the option in the split
    // below removes it.
    for (int i = 0; i < 3000; ++i)
        text += "part" + std::to_string(i) + ",";
    for (int round = 0; round < 3; ++round)
    {
        rt::Array<rt::String*>* parts = rt::StringSplit(libtest::S(text.c_str()), rt::CharArray(u","),
                                                        rt::StringSplitOptions::RemoveEmptyEntries);
        // After the split only the array refers to the parts, so the collector has to find the
        // array and then the strings inside it.
        rt::CollectGarbage();
        ASSERT_EQ(parts->Length(), 3000);
        // A step of 499 samples seven parts, from 0 to 2994, spread over the whole array.
        for (int i = 0; i < 3000; i += 499)
            EXPECT_EQ(libtest::U(parts->Data()[i]), "part" + std::to_string(i));
    }
}
} // namespace

TEST(StringOps, CultureComparisonTable)
{
    using C = StringComparison;
    // Expected results of comparing a with b. They are exact values of -1, 0 or 1 and not just
    // signs, so the reversed comparison can be checked by negation.
    struct Case
    {
        const char* a;
        const char* b;
        int culture;   // CurrentCulture and InvariantCulture
        int cultureIc; // their IgnoreCase forms
        int ordinal;   // Ordinal, for contrast
    };
    // Letters are compared without case over the whole string first, and case counts only on a
    // tie. So "abc" comes before "ABD" because c precedes d, although ordinal order puts the
    // capital A first. For "aB" and "Ab" the letters tie, and the small a at the front decides.
    const Case cases[] = {
        {"a", "B", -1, -1, 1}, // letters case-insensitively first, unlike ordinal
        {"a", "A", -1, 0, 1},  // then lower before upper
        {"A", "a", 1, 0, -1},
        {"Apple", "apple", 1, 0, -1},
        {"apple", "Apricot", -1, -1, 1},
        {"abc", "ABD", -1, -1, 1}, // a letter difference outranks an earlier case difference
        {"aB", "Ab", -1, 0, 1},    // the first case difference decides
        {"ab", "abc", -1, -1, -1}, // a shorter prefix first
        {"ABC", "abc", 1, 0, -1},
        {"_a", "a", -1, -1, -1}, // punctuation between 'Z' and 'a' sorts before letters
        {"Z", "_", 1, 1, -1},
        {"1", "a", -1, -1, -1},
        {"", "a", -1, -1, -1},
        {"same", "same", 0, 0, 0},
        {"\xC3\xA9", "\xC3\x89", -1, 0, 1}, // é and É: the same rule beyond ASCII
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        rt::String* a = S(c.a);
        rt::String* b = S(c.b);
        EXPECT_EQ(rt::StringCompare(a, b, C::CurrentCulture), c.culture);
        EXPECT_EQ(rt::StringCompare(a, b, C::InvariantCulture), c.culture);
        EXPECT_EQ(rt::StringCompare(a, b, C::CurrentCultureIgnoreCase), c.cultureIc);
        EXPECT_EQ(rt::StringCompare(a, b, C::InvariantCultureIgnoreCase), c.cultureIc);
        EXPECT_EQ(rt::StringCompare(a, b, C::Ordinal), c.ordinal);
        // Antisymmetric, and equal exactly when StringEqualsComparison says so.
        EXPECT_EQ(rt::StringCompare(b, a, C::CurrentCulture), -c.culture);
        EXPECT_EQ(rt::StringCompare(b, a, C::InvariantCultureIgnoreCase), -c.cultureIc);
        EXPECT_EQ(rt::StringEqualsComparison(a, b, C::CurrentCultureIgnoreCase), c.cultureIc == 0);
        EXPECT_EQ(rt::StringEqualsComparison(a, b, C::InvariantCulture), c.culture == 0);
    }
    // Null sorts before everything, even the empty string, and equals only itself.
    EXPECT_EQ(rt::StringCompare(nullptr, S(""), C::CurrentCulture), -1);
    EXPECT_EQ(rt::StringCompare(S(""), nullptr, C::InvariantCultureIgnoreCase), 1);
    EXPECT_EQ(rt::StringCompare(nullptr, nullptr, C::CurrentCulture), 0);

    // Sorting by the culture rule.
    std::vector<rt::String*> words;
    for (const char* w : {"banana", "Apple", "apple", "_x", "Banana", "apricot", "10"})
        words.push_back(S(w));
    // std::sort needs a strict order, so only a negative result means "before"; equal words must
    // give false.
    std::sort(words.begin(), words.end(),
              [](rt::String* x, rt::String* y) { return rt::StringCompare(x, y, C::CurrentCulture) < 0; });
    std::vector<std::string> sorted;
    for (rt::String* w : words)
        sorted.push_back(U(w));
    // Digits come first, then the underscore, then letters. "Apple" stands before "apricot"
    // because p precedes r, and directly after "apple" because their letters tie.
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"10", "_x", "apple", "Apple", "apricot", "banana", "Banana"}));
}

TEST(StringOps, CultureComparers)
{
    rt::StringComparer* culture = rt::StringComparer::get_CurrentCulture();
    rt::StringComparer* cultureIc = rt::StringComparer::get_InvariantCultureIgnoreCase();
    rt::StringComparer* ordinal = rt::StringComparer::get_Ordinal();
    EXPECT_EQ(culture->Compare(S("a"), S("B")), -1);
    EXPECT_EQ(culture->Compare(S("a"), S("A")), -1);
    // For the ordinal comparer only the sign is checked, not a particular number.
    EXPECT_GT(ordinal->Compare(S("a"), S("B")), 0);
    EXPECT_EQ(cultureIc->Compare(S("a"), S("A")), 0);
    EXPECT_TRUE(cultureIc->Equals(S("Key"), S("kEY")));
    // Keys that compare equal must hash alike, or a hash table using this comparer would look for
    // "kEY" in the wrong place and miss "Key".
    EXPECT_EQ(cultureIc->GetHashCode(S("Key")), cultureIc->GetHashCode(S("kEY")));
    EXPECT_FALSE(culture->Equals(S("Key"), S("kEY")));
}
