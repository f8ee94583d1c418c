#include "Vortel/modules/util/Json.h"

#include "Vortel/modules/util/JsonWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace
{

using util::JSON;
using Type = JSON::Type;

struct ErrorCase
{
    std::string input;
    const char* reason;
    uint64_t line;
    std::string excerpt;
};

TEST(JsonReader, ErrorTable)
{
    const std::string longLine = "[" + std::string(100, '1') + "x]";
    const ErrorCase cases[] = {
        {"", "Unexpected EOF", 1, "EOF"},
        {" \n ", "Unexpected EOF", 2, "EOF"},
        {"[[1]", "Unexpected EOF", 1, "EOF"},
        {"42 x", "Expected EOF", 1, "x"},
        {"\"s\" ,", "Expected EOF", 1, ","},
        {"true]", "Expected EOF", 1, "]"},
        {"1,2", "Expected EOF", 1, ",2"},
        {"[1] x", "Expecting EOF", 1, "x"},
        {"[1]]", "Expecting EOF", 1, "]"},
        {"{}{}", "Expecting EOF", 1, "{}"},
        {"[1,]", "Unexpected closing brace", 1, "]"},
        {"{\"a\":1,}", "Unexpected closing brace", 1, "}"},
        {"{\"a\":}", "Unexpected closing brace", 1, "}"},
        {"[1 2]", "Expected ','", 1, "2]"},
        {"[true false]", "Expected ','", 1, "false]"},
        {"[[] {}]", "Expected ','", 1, "{}]"},
        {"{\"a\":1 \"b\":2}", "Expected ','", 1, "\"b\":2}"},
        {"[,1]", "Unexpected delimiter ','", 1, ",1]"},
        {"[1,,2]", "Unexpected delimiter ','", 1, ",2]"},
        {"[}", "Mismatched closing brace/bracket", 1, "}"},
        {"{\"a\":[1}}", "Mismatched closing brace/bracket", 1, "}}"},
        {"{1}", "Value missing key", 1, "1}"},
        {"{1 :2}", "Value missing key", 1, "1 :2}"},
        {"{1:2}", "Bad integer number", 1, "1:2}"}, // ':' does not end a number token
        {"{\"a\":1,[]}", "Value missing key", 1, "[]}"},
        {"{\"a\":1,\"a\":2}", "Duplicate key in JSON object", 1, "2}"},
        {"{\"b\":1,\"a\":2,\"b\":{}}", "Duplicate key in JSON object", 1, "{}}"},
        {"{\"a\" 1}", "Expected ':'", 1, "1}"},
        {"[1.5e]", "Bad floating-point number", 1, "1.5e]"},
        {"[1.2.3]", "Bad floating-point number", 1, "1.2.3]"},
        {"[12a]", "Bad integer number", 1, "12a]"},
        {"[-]", "Bad integer number", 1, "-]"},
        {"-", "Bad integer number", 1, "-"},
        {"[tru]", "Unknown identifier", 1, "tru]"},
        {"nul", "Unknown identifier", 1, "nul"},
        {"[nil]", "Unknown identifier", 1, "nil]"},
        {"[truex]", "Unexpected character", 1, "x]"},
        {"x", "Unexpected character", 1, "x"},
        {"+1", "Unexpected character", 1, "+1"},
        {"[+1]", "Unexpected character", 1, "+1]"},
        {"]", "Unexpected character", 1, "]"},
        {"[\"abc]", "Unterminated string", 1, "\"abc]"},
        {"\"abc\\\"", "Unterminated string", 1, "\"abc\\\""},
        {"[\"\\x\"]", "Invalid escape sequence", 1, "\\x\"]"},
        {"[\"\\u12\"]", "Truncated escape sequence", 1, "\\u12\"]"},
        {"[\"\\u12G4\"]", "Bad unicode codepoint", 1, "\\u12G4\"]"},
        {"[1]\n\n x", "Expecting EOF", 3, "x"},
        {"[1,\r\n2,\n  x]", "Unexpected character", 3, "x]"},
        {"[1,\n2 3\r\n]", "Expected ','", 2, "3"},
        {longLine, "Bad floating-point number", 1, longLine.substr(1, 80)}, // 20 digits or more: real
    };
    for (const ErrorCase& c : cases)
    {
        try
        {
            JSON::parse(c.input);
            ADD_FAILURE() << "accepted: " << c.input;
        }
        catch (const JSON::ParseError& e)
        {
            EXPECT_EQ(e.m_reason, c.reason) << c.input;
            EXPECT_EQ(e.m_line, c.line) << c.input;
            EXPECT_EQ(e.m_input, c.excerpt) << c.input;
        }
    }
}

TEST(JsonReader, ErrorMessageTemplate)
{
    try
    {
        JSON::parse("42 x");
        FAIL();
    }
    catch (const JSON::JSONException& e)
    {
        EXPECT_STREQ(e.what(), "Parsing JSON failed!\nReason: Expected EOF\nInput: \"x\" on line 1");
    }
    try
    {
        JSON::parse("{\n\"a\":{x}}");
        FAIL();
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(),
                     "Parsing JSON failed!\nReason: Unexpected character\nInput: \"x}}\" on line 2");
    }
}

TEST(JsonReader, ScalarsAsWholeText)
{
    EXPECT_EQ(JSON::parse("42").getInt(), 42);
    EXPECT_EQ(JSON::parse(" \"s\" \n").getString(), "s");
    EXPECT_TRUE(JSON::parse("true").getBool());
    EXPECT_FALSE(JSON::parse("\tfalse").getBool());
    EXPECT_EQ(JSON::parse("null").type(), Type::Null);
    EXPECT_EQ(JSON::parse("-0").getInt(), 0);
}

TEST(JsonReader, IntegerLimitsAndRealPath)
{
    struct Case
    {
        const char* token;
        int64_t integer;
        double real;
    };
    const Case cases[] = {
        {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
        {"9223372036854775808", INT64_MAX, 9223372036854775808.0},
        {"-9223372036854775808", INT64_MIN, -9223372036854775808.0},
        {"-9223372036854775809", INT64_MIN, -9223372036854775809.0},
        {"-123456789012345678", -123456789012345678, -123456789012345678.0},
        {"123456789012345678901", INT64_MAX, 123456789012345678901.0},
        {"1.5e3", 1500, 1500.0},
        {"2.50", 2, 2.5},
        {"-2.9", -2, -2.9},
        {"007", 7, 7.0},
        {"1E2", 100, 100.0},
        {"1e400", INT64_MAX, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases)
    {
        const JSON v = JSON::parse(std::string("[") + c.token + "]").getArray()[0];
        EXPECT_EQ(v.getInt(), c.integer) << c.token;
        EXPECT_EQ(v.getDouble(), c.real) << c.token;
        EXPECT_EQ(JSON::parse(c.token).getNumber(), v.getNumber()) << c.token;
    }
    // The integer path is exact where the double is not.
    EXPECT_EQ(JSON::parse("9007199254740993").getInt(), 9007199254740993);
}

TEST(JsonReader, StringsAndEscapes)
{
    struct Case
    {
        std::string text;
        std::string value;
    };
    const Case cases[] = {
        {R"(["a\\"])", "a\\"},
        {R"(["\"\/\\\b\f\n\r\t"])", "\"/\\\b\f\n\r\t"},
        {R"(["\u00e9"])", "\xc3\xa9"},
        {R"(["\u0041\u07FF\uFFFF"])", "A\xdf\xbf\xef\xbf\xbf"},
        // A surrogate pair is one character in 4-byte UTF-8; lone halves are 3-byte sequences each.
        {R"(["\ud83d\ude00"])", "\xf0\x9f\x98\x80"},
        {R"(["\uDBFF\uDFFF"])", "\xf4\x8f\xbf\xbf"},
        {R"(["\ud83dx"])", "\xed\xa0\xbdx"},
        {R"(["\ude00\ud83d"])", "\xed\xb8\x80\xed\xa0\xbd"},
        {R"(["\ud83d\ud83d\ude00"])", "\xed\xa0\xbd\xf0\x9f\x98\x80"},
        {R"(["\ud83d\u0041"])", "\xed\xa0\xbd" "A"},
        {R"(["\u0000"])", std::string(1, '\0')},
        {"[\"raw\ttab\x01\xff\"]", "raw\ttab\x01\xff"},
        {R"(["a]b,c}d"])", "a]b,c}d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSON::parse(c.text).getArray()[0].getString(), c.value) << c.text;
}

TEST(JsonReader, ContainersAndWhitespace)
{
    const JSON v = JSON::parse(" {\r\n\t\"b\" : [ 1 , 2 ] ,\"a\":true, \"c\":{\"\":null}, \"d\":[] } ");
    EXPECT_EQ(v.toString(), R"({"a":true,"b":[1,2],"c":{"":null},"d":[]})");
    EXPECT_EQ(v.at("b").getArray().size(), 2u);
    EXPECT_EQ(JSON::parse("[]").getArray().size(), 0u);
    EXPECT_EQ(JSON::parse("{}").getObject().size(), 0u);
    // Capacities come from the counting pass: one allocation per container.
    EXPECT_EQ(JSON::parse("[1,2,3]").getArray().capacity(), 3u);
    EXPECT_EQ(JSON::parse(R"({"z":1,"y":2})").getObject().capacity(), 2u);
}

TEST(JsonWriter, CompactAndPrettyLayouts)
{
    JSON v;
    v["a"] = 1;
    v["b"].append(true);
    v["b"].append(JSON());
    v["c"] = "x";
    EXPECT_EQ(v.toString(), R"({"a":1,"b":[true,null],"c":"x"})");
    EXPECT_EQ(v.toString(false), v.toString());

    JSON w;
    w["a"].append(1);
    w["a"].append(2);
    EXPECT_EQ(w.toString(true), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t]\n}");
    EXPECT_EQ(JSON(Type::Object).toString(true), "{\n\t\n}");
    EXPECT_EQ(JSON(Type::Array).toString(), "[]");
    EXPECT_EQ(JSON("top").toString(), "\"top\"");
    EXPECT_EQ(JSON().toString(), "null");
}

TEST(JsonWriter, Numbers)
{
    struct Case
    {
        JSON value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {JSON(0.5), "0.5"},
        {JSON(1e20), "1e+20"},
        {JSON(1.0 / 3.0), "0.3333333333333333"},
        {JSON(DBL_MAX), "1.7976931348623157e+308"},
        {JSON(-inf), "-1.7976931348623157e+308"},
        {JSON(inf), "1.7976931348623157e+308"},
        {JSON(0.1 + 0.2), "0.30000000000000004"},
        {JSON(std::nan("")), "0"},
        {JSON(1e15), "1000000000000000"},
        {JSON(-0.0), "0"},
        {JSON(9.3e18), "9.3e+18"},
        {JSON(-9223372036854775808.0), "-9223372036854775808"},
        {JSON(0.0001), "0.0001"},
        {JSON(0.00001), "1e-05"},
        {JSON(INT64_MIN), "-9223372036854775808"},
        {JSON(INT64_MAX), "9223372036854775807"},         // the double rounds up to 2^63
        {JSON(INT64_MAX - 1), "9223372036854775806"},
        {JSON(UINT64_MAX), "1.8446744073709552e+19"},   // beyond the integer field
        {JSON(JSON::NumberPair{7, 3.0}), "7"},       // integral double: the integer field is printed
        {JSON(JSON::NumberPair{7, 3.25}), "3.25"},   // otherwise the double
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toString(), c.text);
    EXPECT_EQ(JSON::parse("[1.5e3,2.50,007]").toString(), "[1500,2.5,7]");
}

TEST(JsonWriter, StringEscaping)
{
    struct Case
    {
        std::string value;
        std::string text;
    };
    const Case cases[] = {
        {"\b\t\n\f\r\"\\/", R"("\b\t\n\f\r\"\\/")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001F\u007F")"},
        {std::string(1, '\0'), R"("\u0000")"},
        {"\xc3\xa9", R"("\u00E9")"},
        {"\xe2\x82\xac", R"("\u20AC")"},
        {"\xf0\x9f\x98\x80", R"("\uD83D\uDE00")"},
        {"a\xff"
         "b",
         "\"a\xff"
         "b\""}, // a byte that starts no sequence is kept as it is
        {"\xc0\xaf", "\"\xc0\xaf\""},           // so is an overlong form
        {"\xed\xa0\xbd", R"("\uD83D")"},          // a lone surrogate half is escaped
        {"\xed\xa0\xbd\xed\xb8\x80", "\"\xed\xa0\xbd\\uDE00\""}, // two halves must not read as one
        {" ~", R"(" ~")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSON(c.value).toString(), c.text);

    JSON keyed;
    keyed["a\"b"] = 1;
    keyed["\xc3\xa9"] = 2;
    const std::string text = keyed.toString();
    EXPECT_EQ(text, R"({"a\"b":1,"\u00E9":2})");
    EXPECT_EQ(JSON::parse(text), keyed);
}

// A document of every kind, deterministic.
JSON makeDocument(std::mt19937& rng, int depth)
{
    static const char* const words[] = {"alpha",      "\xc3\xa9t\xc3\xa9", "tab\there",
                                        "q\"uote",    "\xe2\x82\xac",      "",
                                        "line\nfeed", "back\\slash",       "\x01"};
    const int kind = depth > 4 ? static_cast<int>(rng() % 4) : static_cast<int>(rng() % 6);
    switch (kind)
    {
    case 0:
        return JSON();
    case 1:
        return JSON(rng() % 2 == 0);
    case 2:
        return rng() % 2 ? JSON(static_cast<int64_t>(rng()) - 2000000000)
                         : JSON(static_cast<int>(rng() % 1000) / 8.0);
    case 3:
        return JSON(words[rng() % 9]);
    case 4:
    {
        JSON a(Type::Array);
        const int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i)
            a.append(makeDocument(rng, depth + 1));
        return a;
    }
    default:
    {
        JSON o(Type::Object);
        const int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i)
            o[std::string(words[rng() % 9]) + std::to_string(i)] = makeDocument(rng, depth + 1);
        return o;
    }
    }
}

TEST(JsonReadWrite, RoundTrips)
{
    std::mt19937 rng(12345);
    for (int i = 0; i < 300; ++i)
    {
        const JSON doc = makeDocument(rng, 0);
        const std::string compact = doc.toString();
        const JSON back = JSON::parse(compact);
        ASSERT_EQ(back, doc) << compact;
        ASSERT_EQ(back.toString(), compact);
        ASSERT_EQ(JSON::parse(doc.toString(true)), doc);
        for (unsigned char c : compact)
            ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << compact;
    }
    // Text from outside comes back in writer form, which is a fixed point.
    const std::string outside = R"({"z":[1.0,2e0,"\ud83d\ude00"],"a":{"y":false,"x":-0.25}})";
    const std::string written = JSON::parse(outside).toString();
    EXPECT_EQ(written, R"({"a":{"x":-0.25,"y":false},"z":[1,2,"\uD83D\uDE00"]})");
    EXPECT_EQ(JSON::parse(written).toString(), written);
}

// Keys and numbers that must come back from one write and read exactly as they were, alone and all in
// one object: keys that differ in memory (a character and its 3-byte surrogate halves, a key with a
// byte that forms no character and the key without it, an overlong form and its character) stay
// different members.
TEST(JsonReadWrite, KeysAndNumbersRoundTrip)
{
    const std::string keys[] = {
        "",
        std::string(1, '\0'),
        "plain",
        "q\"uote\\",
        "\xc3\xa9",                         // U+00E9
        "\xef\xbf\xbf",                     // U+FFFF
        "\xf0\x9f\x98\x80",                 // U+1F600, above the Basic Multilingual Plane
        "\xf4\x8f\xbf\xbf",                 // U+10FFFF
        "\xed\xa0\xbd\xed\xb8\x80",         // U+1F600 as two 3-byte surrogate halves
        "\xed\xa0\xbd",                     // a lone high half
        "\xed\xb8\x80",                     // a lone low half
        "\xed\xa0\xbd\xed\xa0\xbd\xed\xb8\x80", // high, high, low
        "a",
        "a\xff",
        "a\x80",
        "\xc3",                             // a truncated sequence
        "/",
        "\xc0\xaf",                         // overlong slash
        "\xe0\x80\xaf",                     // overlong slash, 3 bytes
        "\xf4\x90\x80\x80",                 // above U+10FFFF
        "\xf0\x9f\x98",                     // a 4-byte sequence cut short
    };
    JSON all(JSON::Type::Object);
    for (const std::string& key : keys)
    {
        JSON one;
        one[key] = key;
        const std::string text = one.toString();
        EXPECT_EQ(JSON::parse(text), one) << text;
        EXPECT_EQ(JSON::parse(one.toString(true)), one) << text;
        all[key] = static_cast<int64_t>(all.getObject().size());
    }
    ASSERT_EQ(all.getObject().size(), std::size(keys));
    const JSON back = JSON::parse(all.toString());
    EXPECT_EQ(back, all);
    EXPECT_EQ(back.toString(), all.toString());

    const double numbers[] = {0.0,
                              0.1,
                              0.1 + 0.2,
                              1.0 / 3.0,
                              -2.5e-7,
                              123456789.125,
                              9007199254740993.0,
                              1e300,
                              -1e-300,
                              DBL_MAX,
                              -DBL_MAX,
                              DBL_MIN,
                              std::numeric_limits<double>::denorm_min(),
                              9223372036854775808.0,
                              -9223372036854775808.0,
                              18446744073709551616.0};
    for (const double d : numbers)
    {
        const JSON value(d);
        const std::string text = value.toString();
        const JSON read = JSON::parse(text);
        EXPECT_EQ(read.getDouble(), d) << text;
        EXPECT_EQ(read.getInt(), value.getInt()) << text;
    }
    // Doubles with few decimals and doubles of every magnitude print as the shortest round-trip form.
    std::mt19937_64 rng(99);
    for (int i = 0; i < 20000; ++i)
    {
        const double d = i % 2 ? static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) /
                                     std::pow(10.0, static_cast<double>(rng() % 7))
                               : std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 100);
        if (std::trunc(d) == d)
            continue;
        char expected[40];
        const auto r = std::to_chars(expected, expected + sizeof(expected), d, std::chars_format::general);
        const std::string text = JSON(d).toString();
        ASSERT_EQ(text, std::string(expected, r.ptr)) << d;
        ASSERT_EQ(JSON::parse(text).getDouble(), d) << text;
    }
    const int64_t integers[] = {0,
                                -1,
                                9007199254740993,
                                INT64_MAX,
                                INT64_MAX - 1,
                                INT64_MAX - 1000,
                                INT64_MIN,
                                INT64_MIN + 1};
    for (const int64_t i : integers)
    {
        const JSON value(i);
        const std::string text = value.toString();
        EXPECT_EQ(text, std::to_string(i));
        EXPECT_EQ(JSON::parse(text), value) << text;
    }
}

class CountingVisitor : public util::detail::JsonVisitor
{
public:
    void visit(const std::string& key, std::nullptr_t) override { log += "N(" + key + ")"; }
    void visit(const std::string& key, bool) override { log += "B(" + key + ")"; }
    void visit(const std::string& key, int64_t, double) override { log += "#(" + key + ")"; }
    void visit(const std::string& key, const std::string&) override { log += "S(" + key + ")"; }
    void beginObject(const std::string& key) override { log += "{" + key + ":"; }
    void endObject() override { log += "}"; }
    void beginArray(const std::string& key) override { log += "[" + key + ":"; }
    void endArray() override { log += "]"; }
    std::string log;
};

TEST(JsonReadWrite, AcceptWalksInMemberOrder)
{
    CountingVisitor visitor;
    JSON::accept(JSON::parse(R"({"b":[1,"s",null],"a":{"t":true}})"), "root", visitor);
    EXPECT_EQ(visitor.log, "{root:{a:B(t)}[b:#()S()N()]}");
}

// A million nested brackets: read, written, copied, compared and destroyed without recursion.
TEST(JsonReadWrite, MillionNestedContainersDoNotExhaustTheStack)
{
    const size_t depth = 1000000;
    std::string text(depth, '[');
    text.append(depth, ']');
    {
        JSON v = JSON::parse(text);
        EXPECT_EQ(v.toString(), text);
        JSON copy(v);
        EXPECT_EQ(copy, v);
    }

    std::string objects;
    objects.reserve(depth * 6);
    for (size_t i = 0; i < depth; ++i)
        objects += "{\"a\":";
    objects += "1";
    objects.append(depth, '}');
    {
        JSON v = JSON::parse(objects);
        EXPECT_EQ(v.toString(), objects);
    }

    // Unbalanced deep input fails cleanly, freeing what was built.
    std::string broken(depth, '[');
    broken += "]";
    EXPECT_THROW(JSON::parse(broken), JSON::ParseError);
    std::string mismatched(depth, '[');
    mismatched.append(depth - 1, ']');
    mismatched += "}";
    EXPECT_THROW(JSON::parse(mismatched), JSON::ParseError);
}

} // namespace
