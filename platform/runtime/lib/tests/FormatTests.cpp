/*
 * Checks how numbers, Booleans and composite format strings turn into text and back, and how Math
 * and Convert round and reject. Most tests run a table of inputs through one or two library
 * functions and compare text, value or exception class. The current culture is state that outlives
 * a test: calls that do not ask for invariant behaviour read it, so tests that change it do so
 * through CultureScope. Table rows for failing input carry the expected exception name, with an
 * empty string for success.
 */
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;

// Brings the UTF-16 results of the low-level formatters into the std::string form used by the
// tables, by way of a managed string.
std::string U16(const std::u16string& s)
{
    return U(rt::StringFromUtf16(s));
}
// Widens byte by byte, one char to one UTF-16 unit, so it suits ASCII format strings only.
std::u16string F(const char* f)
{
    return std::u16string(f, f + std::char_traits<char>::length(f));
}

// Restores the invariant culture after a test that changes it.
struct CultureScope
{
    explicit CultureScope(const char* name) { rt::CultureSetCurrent(name); }
    // Sets the invariant culture and not the one found on entry, so an inner scope would also end
    // the effect of an outer one. As a destructor it runs even when a failed ASSERT leaves the
    // test early.
    ~CultureScope() { rt::CultureSetCurrent(""); }
};

TEST(NumberFormat, FloatTable)
{
    // Floats are stored widened to double, and `single` tells the formatter to treat the value as
    // one. By default that means 7 significant digits in place of 15, so a third prints as
    // 0.3333333 or 0.333333333333333.
    struct Case
    {
        double value;
        bool single;
        const char* format;
        const char* expected;
    };
    // In the default form the exponent appears once the value needs more digits than the
    // precision: 1234567 fits a float's 7 digits, 123456789 becomes 1.234568E+08, and 1e15 is the
    // first power of ten past a double's 15. On the small side 0.0001 stays plain and 0.00001
    // becomes 1E-05. "R" uses more digits when reading back needs them: 0.1 stays short, 1.0 / 3.0
    // takes 17. For 1000000000000005 the sixteenth digit is a 5, a half that rounds up to
    // 1.00000000000001E+15.
    const Case cases[] = {
        {1.0f / 3.0f, true, "", "0.3333333"},
        {1.0f / 3.0f, true, "G7", "0.3333333"},
        {123456789.0f, true, "", "1.234568E+08"},
        {1234567.0f, true, "", "1234567"},
        {0.0001f, true, "", "0.0001"},
        {0.00001f, true, "", "1E-05"},
        {1e20f, true, "", "1E+20"},
        {-2.5f, true, "", "-2.5"},
        {0.1f, true, "", "0.1"},
        {3.4028235e38f, true, "", "3.402823E+38"},
        {0.0, false, "", "0"},
        {-0.0, false, "", "0"},
        {0.1, false, "", "0.1"},
        {1.0 / 3.0, false, "", "0.333333333333333"},
        {1e15, false, "", "1E+15"},
        {123456789012345.0, false, "", "123456789012345"},
        {0.125, false, "F2", "0.13"}, // a midpoint of the decimal expansion rounds away from zero
        {2.675, false, "F2", "2.67"}, // 2.67499999... in binary
        {-0.125, false, "F2", "-0.13"},
        {-0.001, false, "F2", "0.00"}, // rounded to zero: no sign
        {1.5, false, "F0", "2"},
        {2.5, false, "F0", "3"},
        {1234.5678, false, "F", "1234.57"},
        {1234567.891, false, "N0", "1,234,568"},
        {1234567.891, false, "N2", "1,234,567.89"},
        {-999.5, false, "N0", "-1,000"},
        {0.5, false, "P0", "50 %"},
        {12345.6789, false, "E3", "1.235E+004"},
        {12345.6789, false, "e", "1.234568e+004"},
        {3.14159, false, "0.00", "3.14"},
        {3.0, false, "0.##", "3"},
        {3.5, false, "0.##", "3.5"},
        {1234567.0, false, "#,##0.0", "1,234,567.0"},
        {7.0, false, "000", "007"},
        {0.25, false, "#.##", ".25"},
        {0.456, false, "0%", "46%"},
        {-5.0, false, "0.0;(0.0)", "(5.0)"},
        {NAN, false, "", "NaN"},
        {INFINITY, false, "F2", "Infinity"},
        {-INFINITY, true, "", "-Infinity"},
        {0.1f, true, "R", "0.1"},
        {0.1, false, "R", "0.1"},
        {1.0 / 3.0, false, "R", "0.33333333333333331"},
        // The general form: digits, signs, where the exponent starts, and values whose shortest digits
        // are more than the precision (rounded from the exact value, a half away from zero).
        {37.5, false, "", "37.5"},
        {-37.5, false, "", "-37.5"},
        {999999999999999.0, false, "", "999999999999999"},
        {1000000000000005.0, false, "", "1.00000000000001E+15"},
        {0.1 + 0.2, false, "", "0.3"},
        {1.234e-5, false, "", "1.234E-05"},
        {1.5e300, false, "", "1.5E+300"},
        {-2.5e-300, false, "", "-2.5E-300"},
        {1e21, false, "g", "1e+21"},
        {1.7976931348623157e308, false, "", "1.79769313486232E+308"},
        {2.2250738585072014e-308, false, "", "2.2250738585072E-308"},
        {4.9406564584124654e-324, false, "", "4.94065645841247E-324"}, // the least denormal
        {0.125, false, "G2", "0.13"},
        {0.125, false, "G3", "0.125"},
        {123.456, false, "G5", "123.46"},
        {-0.0, false, "R", "0"},
        {1e21, false, "R", "1E+21"},
        {0.1 + 0.2, false, "R", "0.30000000000000004"},
        {-INFINITY, false, "R", "-Infinity"},
        {NAN, false, "G5", "NaN"},
    };
    for (const Case& c : cases)
    {
        // Names the failing row in the report by its format and value, since the loop runs all
        // rows through the same line.
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(U16(rt::FormatDouble(c.value, F(c.format), true, c.single)), c.expected);
    }
}

TEST(NumberFormat, IntegerTable)
{
    struct Case
    {
        int64_t value;
        const char* format;
        const char* expected;
    };
    // The width in "D5" counts digits and not the sign, so -42 becomes -00042. INT64_MIN has no
    // positive counterpart in 64 bits, so its digits cannot come from simply negating it. The case
    // of "X" or "x" decides the case of the hex letters, and a negative number prints as its
    // 64-bit pattern.
    const Case cases[] = {
        {0, "", "0"},
        {-42, "", "-42"},
        {INT64_MIN, "", "-9223372036854775808"},
        {42, "D5", "00042"},
        {-42, "D5", "-00042"},
        {1234567, "N0", "1,234,567"},
        {1234, "N", "1,234.00"},
        {255, "X", "FF"},
        {255, "x4", "00ff"},
        {-1, "X", "FFFFFFFFFFFFFFFF"},
        {5, "F2", "5.00"},
        {1234, "00000", "01234"},
        {1234, "#,#", "1,234"},
        {12, "G", "12"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(U16(rt::FormatInt64(c.value, F(c.format), true)), c.expected);
    }
    // The pattern must stay 32 bits wide; widening -1 to 64 bits first would print sixteen Fs, as
    // the table above expects for int64_t.
    EXPECT_EQ(U(rt::Int32ToString(-1, S("X"))), "FFFFFFFF");
    EXPECT_EQ(U(rt::Int32ToString(-1, S("X8"))), "FFFFFFFF");
    // Read as signed, the same bits would print as -294967296.
    EXPECT_EQ(U(rt::UInt32ToString(4000000000u)), "4000000000");
    // "Q" is no known format, while "D" and "X" are known but accept integers only.
    EXPECT_EQ(ThrownClass([] { rt::FormatInt64(1, u"Q", true); }), "FormatException");
    EXPECT_EQ(ThrownClass([] { rt::FormatDouble(1.5, u"D", true); }), "FormatException");
    EXPECT_EQ(ThrownClass([] { rt::FormatDouble(1.5, u"X", true); }), "FormatException");
}

TEST(NumberFormat, Int32Text)
{
    struct Case
    {
        int32_t value;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {0, "", "0"},
        {7, "", "7"},
        {-42, "", "-42"},
        {INT32_MAX, "", "2147483647"},
        {INT32_MIN, "", "-2147483648"},
        {7, "D3", "007"},
        {-1, "X", "FFFFFFFF"},
    };
    // An empty format is passed as null here, which covers the call without a format; the int64_t
    // table passes an empty string for it.
    for (const Case& c : cases)
        EXPECT_EQ(U(rt::Int32ToString(c.value, c.format[0] ? S(c.format) : nullptr, true)), c.expected)
            << c.value;
}

TEST(NumberFormat, CurrentCultureSeparators)
{
    // German text uses a comma for decimals and a point for groups, the reverse of the invariant
    // culture, so a mix-up of the two shows at once.
    CultureScope culture("de-DE");
    EXPECT_EQ(U(rt::SingleToString(1.5f)), "1,5");
    // The final true selects the invariant culture, whatever the current one is.
    EXPECT_EQ(U(rt::SingleToString(1.5f, nullptr, true)), "1.5");
    EXPECT_EQ(U(rt::DoubleToString(1234567.891, S("N2"))), "1.234.567,89");
    EXPECT_FLOAT_EQ(rt::SingleParse(S("2,25")), 2.25f);
    EXPECT_FLOAT_EQ(rt::SingleParse(S("2.25"), true), 2.25f);
    // The point is skipped as a group separator and the comma starts the fraction, giving 1000.5.
    EXPECT_FLOAT_EQ(rt::SingleParse(S("1.000,5")), 1000.5f);
    // Text written in the culture reads back to the same float.
    const float values[] = {0.1f, 123.456f, -7.25e-7f, 3.4e38f, 1.0f / 3.0f};
    for (float v : values)
    {
        const float back = rt::SingleParse(rt::SingleToString(v));
        // Seven digits can be off by up to 5e-7 of the value, so the tolerance is relative. A
        // fixed one would be meaningless across 7.25e-7 and 3.4e38.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f) << v;
    }
}

TEST(NumberParse, IntegersAndErrors)
{
    struct Case
    {
        const char* text;
        int32_t expected;
        const char* error; // "" for success
    };
    // Blanks are allowed around the number but not inside it. Overflow is reported only for
    // well-formed digits, however many there are; text that is not a plain integer gives
    // FormatException. Group separators are refused here although the floating-point parser
    // accepts them.
    const Case cases[] = {
        {"0", 0, ""},
        {"  -17  ", -17, ""},
        {"+5", 5, ""},
        {"2147483647", INT32_MAX, ""},
        {"-2147483648", INT32_MIN, ""},
        {"2147483648", 0, "OverflowException"},
        {"-2147483649", 0, "OverflowException"},
        {"99999999999999999999999", 0, "OverflowException"},
        {"", 0, "FormatException"},
        {" ", 0, "FormatException"},
        {"12a", 0, "FormatException"},
        {"1 2", 0, "FormatException"},
        {"1.0", 0, "FormatException"},
        {"1,000", 0, "FormatException"},
        {"-", 0, "FormatException"},
        {"0x10", 0, "FormatException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at a value no successful row expects, so a result that was never written cannot
        // pass for a parsed 0.
        int32_t got = -1;
        const std::string thrown = ThrownClass([&] { got = rt::Int32Parse(S(c.text), true); });
        EXPECT_EQ(thrown, c.error);
        // Starts at -1 to show that a failed TryParse really writes 0 and does not just leave the
        // variable alone.
        int32_t tried = -1;
        EXPECT_EQ(rt::Int32TryParse(S(c.text), &tried, true), *c.error == 0);
        if (*c.error == 0)
        {
            EXPECT_EQ(got, c.expected);
            EXPECT_EQ(tried, c.expected);
        }
        else
            EXPECT_EQ(tried, 0);
    }
    EXPECT_EQ(ThrownClass([] { rt::Int32Parse(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(rt::Int64Parse(S("-9223372036854775808")), INT64_MIN);
    // The text is a proper number that an unsigned type cannot hold, hence overflow and not a
    // format error.
    EXPECT_EQ(ThrownClass([] { rt::UInt32Parse(S("-1")); }), "OverflowException");
    EXPECT_EQ(rt::Int32ParseHex(S("ff")), 255);
    // Eight hex digits are taken as the raw 32-bit pattern, so FFFFFFFF is -1. A ninth digit no
    // longer fits.
    EXPECT_EQ(rt::Int32ParseHex(S("FFFFFFFF")), -1);
    EXPECT_EQ(ThrownClass([] { rt::Int32ParseHex(S("1FFFFFFFF")); }), "OverflowException");
}

TEST(NumberParse, FloatsAndBooleans)
{
    struct Case
    {
        const char* text;
        double expected;
        const char* error;
    };
    // A value too large for a double raises instead of becoming infinity, although the word
    // "Infinity" is accepted. A point needs digits on one side only, but an exponent mark without
    // digits is an error.
    const Case cases[] = {
        {"1.5", 1.5, ""},
        {" -2.5e3 ", -2500.0, ""},
        {".5", 0.5, ""},
        {"5.", 5.0, ""},
        {"1E-05", 1e-05, ""},
        {"1,234.5", 1234.5, ""},
        {"Infinity", INFINITY, ""},
        {"-Infinity", -INFINITY, ""},
        {"1e400", 0, "OverflowException"},
        {"abc", 0, "FormatException"},
        {"1.5.2", 0, "FormatException"},
        {"", 0, "FormatException"},
        {"1e", 0, "FormatException"},
        {"1,5", 15.0, ""}, // a group separator in the invariant culture
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        double got = 0;
        EXPECT_EQ(ThrownClass([&] { got = rt::DoubleParse(S(c.text), true); }), c.error);
        if (*c.error == 0)
        {
            // Compared exactly: the parser must arrive at the same double the compiler made from
            // the literal.
            EXPECT_EQ(got, c.expected);
        }
    }
    // Kept out of the table because NaN is not equal to itself and would fail the comparison
    // there.
    EXPECT_TRUE(std::isnan(rt::DoubleParse(S("NaN"), true)));
    // 1e39 is an ordinary double but lies above the largest float, about 3.4e38, so the range
    // check must use the narrower type.
    EXPECT_EQ(ThrownClass([] { rt::SingleParse(S("1e39"), true); }), "OverflowException");
    // Set to 1 first, so the 0 below proves that the failed parse wrote it.
    float f = 1;
    EXPECT_FALSE(rt::SingleTryParse(S("x"), &f, true));
    EXPECT_EQ(f, 0.0f);

    // The number is the expected value, with -1 for text that is no Boolean. Case and outer blanks
    // do not matter, but "1" and "yes" are refused.
    const std::pair<const char*, int> bools[] = {{"True", 1}, {"false", 0}, {"  TRUE ", 1}, {"fAlSe", 0},
                                                 {"yes", -1}, {"1", -1},    {"", -1},       {"truee", -1}};
    for (const auto& entry : bools)
    {
        const char* const text = entry.first;
        const int expected = entry.second;
        bool v = false;
        EXPECT_EQ(rt::BooleanTryParse(S(text), &v), expected >= 0) << text;
        if (expected >= 0)
            EXPECT_EQ(v, expected == 1) << text;
        else
            EXPECT_EQ(ThrownClass([&] { rt::BooleanParse(S(text)); }), "FormatException") << text;
    }
    EXPECT_EQ(U(rt::BooleanToString(true)), "True");
}

TEST(CompositeFormat, PlaceholdersAlignmentAndErrors)
{
    rt::Object* i = rt::BoxValue<int32_t>(42);
    rt::Object* f = rt::BoxValue<float>(2.5f);
    EXPECT_EQ(U(rt::StringFormat(S("{0} and {1}"), {i, S("x")}, true)), "42 and x");
    // The number after the comma is a minimum width: positive pads on the left, negative on the
    // right. "42" gets three blanks either way.
    EXPECT_EQ(U(rt::StringFormat(S("[{0,5}][{0,-5}]"), {i}, true)), "[   42][42   ]");
    // An argument can be used several times with different formats; 42 is 2A in hex, padded to
    // four digits.
    EXPECT_EQ(U(rt::StringFormat(S("{0:F2} {0:0.0} {1:X4}"), {f, i}, true)), "2.50 2.5 002A");
    // Doubled braces stand for literal ones, so this reads as "{", the placeholder {0}, then "}".
    EXPECT_EQ(U(rt::StringFormat(S("{{{0}}}"), {i}, true)), "{42}");
    // A null argument adds nothing and raises nothing.
    EXPECT_EQ(U(rt::StringFormat(S("{0}{1}"), {nullptr, rt::BoxValue<bool>(true)}, true)), "True");
    // Only one argument is supplied, so "{1}" points past the end and counts as a format error
    // like the broken braces.
    const char* bad[] = {"{", "}", "{1}", "{a}", "{0", "{0,}", "x}y"};
    for (const char* b : bad)
        EXPECT_EQ(ThrownClass([&] { rt::StringFormat(S(b), {i}, true); }), "FormatException") << b;
    EXPECT_EQ(ThrownClass([] { rt::StringFormat(nullptr, {}); }), "ArgumentNullException");
    // Placed after the invariant checks because it lasts to the end of the test. The call below
    // omits the invariant flag and so picks up the French comma.
    CultureScope culture("fr-FR");
    EXPECT_EQ(U(rt::StringFormat(S("{0}"), {f})), "2,5");
}

TEST(MathLib, BankersRoundingAndConversions)
{
    struct Case
    {
        double value;
        double toEven;
        double awayFromZero;
    };
    // The two modes differ only on halves: 2.5 goes to the even 2 or away to 3, while 1.5 gives 2
    // in both. The -0.0 row compares equal to 0.0, so the sign of a zero result is not checked.
    const Case cases[] = {
        {0.5, 0, 1},    {1.5, 2, 2}, {2.5, 2, 3}, {-0.5, -0.0, -1}, {-1.5, -2, -2},
        {-2.5, -2, -3}, {2.4, 2, 2}, {2.6, 3, 3}, {-2.6, -3, -3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(rt::Math::Round(c.value), c.toEven) << c.value;
        EXPECT_EQ(rt::Math::Round(c.value, rt::MidpointRounding::AwayFromZero), c.awayFromZero) << c.value;
    }
    // 0.125 and 1.125 are exact in binary, so these are true midpoints at two digits. Both end in
    // the even 2 by default, and the second reaches 1.13 when rounding away.
    EXPECT_DOUBLE_EQ(rt::Math::Round(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(rt::Math::Round(1.125, 2), 1.12);
    EXPECT_DOUBLE_EQ(rt::Math::Round(1.125, 2, rt::MidpointRounding::AwayFromZero), 1.13);
    EXPECT_EQ(ThrownClass([] { rt::Math::Round(1.0, 16); }), "ArgumentOutOfRangeException");
    // The conversion rounds halves to even as well and does not cut off the fraction: 3.5 becomes
    // 4.
    EXPECT_EQ(rt::ConvertToInt32(2.5), 2);
    EXPECT_EQ(rt::ConvertToInt32(3.5), 4);
    EXPECT_EQ(rt::ConvertToInt32(-2.5), -2);
    EXPECT_EQ(ThrownClass([] { rt::ConvertToInt32(3e9); }), "OverflowException");
    EXPECT_EQ(ThrownClass([] { rt::ConvertToInt32(NAN); }), "OverflowException");
    EXPECT_EQ(rt::Math::Clamp(5, 0, 3), 3);
    // The limits are given the wrong way round, minimum 3 above maximum 0.
    EXPECT_EQ(ThrownClass([] { rt::Math::Clamp(1, 3, 0); }), "ArgumentException");
    // The positive counterpart, 2147483648, does not fit in 32 bits.
    EXPECT_EQ(ThrownClass([] { rt::Math::Abs(INT32_MIN); }), "OverflowException");
    EXPECT_EQ(ThrownClass([] { rt::Math::Sign(NAN); }), "ArithmeticException");
    // Convert turns null into 0, where Int32Parse raises ArgumentNullException.
    EXPECT_EQ(rt::Convert::ToInt32(nullptr), 0);
    EXPECT_EQ(rt::Convert::ToInt32(S(" 12 ")), 12);
    EXPECT_EQ(rt::Convert::ToInt32(S("ff"), 16), 255);
    // With base 16 the "0x" prefix is accepted, which the plain integer parser refuses.
    EXPECT_EQ(rt::Convert::ToInt32(S("0x10"), 16), 16);
    EXPECT_EQ(rt::Convert::ToInt32(S("101"), 2), 5);
    // A digit outside the base is a format error; an unsupported base is an argument error.
    EXPECT_EQ(ThrownClass([] { rt::Convert::ToInt32(S("12"), 2); }), "FormatException");
    EXPECT_EQ(ThrownClass([] { rt::Convert::ToInt32(S("1"), 3); }), "ArgumentException");
    EXPECT_FALSE(rt::Convert::ToBoolean(nullptr));
    int32_t rem = 0;
    // Division truncates toward zero and the remainder takes the sign of the dividend: -3 * 2 + -1
    // is -7.
    EXPECT_EQ(rt::Math::DivRem(-7, 2, &rem), -3);
    EXPECT_EQ(rem, -1);
    EXPECT_EQ(ThrownClass([&] { rt::Math::DivRem(1, 0, &rem); }), "DivideByZeroException");
}

} // namespace
