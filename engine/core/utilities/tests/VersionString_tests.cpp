/*
 * Checks that version texts parse into five numeric fields, that malformed texts report an error
 * on the console, and that versions order by those fields. Parse() and Fields() turn a text into a
 * value the tests can compare; the error table calls ParseVersion directly so that it can capture
 * the console.
 */
#include "engine/core/utilities/VersionString.h"

#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
std::array<int32_t, 5> Fields(const Version& v)
{
    return {v.m_Major, v.m_Minor, v.m_Revision, v.m_ReleaseType, v.m_ReleaseNumber};
}

Version Parse(const char* text)
{
    Version v;
    ParseVersion(v, text);
    return v;
}
} // namespace

TEST(VersionString, ParseTable)
{
    struct Case
    {
        const char* text;
        std::array<int32_t, 5> fields;
        const char* error; // expected console text, or null for no error
    };
    // Release types a, b, f, p and x map to 0 to 4 in either case, and a text that ends early gets
    // f with number 0. Digits after x are not taken, and text after the release number is ignored.
    // On an error the fields read so far stay and the type remains 0, as "3,8" shows.
    const Case cases[] = {
        {"3.8.6f1", {3, 8, 6, 2, 1}, nullptr},
        {"3.8", {3, 8, 0, 2, 0}, nullptr},
        {"3.8.6", {3, 8, 6, 2, 0}, nullptr},
        {"3.8.6B7", {3, 8, 6, 1, 7}, nullptr},
        {"3.8.6a12", {3, 8, 6, 0, 12}, nullptr},
        {"3.8.6p3", {3, 8, 6, 3, 3}, nullptr},
        {"3.8.6x5", {3, 8, 6, 4, 0}, nullptr},
        {"3.8.6f1rc", {3, 8, 6, 2, 1}, nullptr},
        {"2017.4.10f1", {2017, 4, 10, 2, 1}, nullptr},
        {"", {0, 0, 0, 2, 0}, nullptr},
        {"3,8", {3, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"3.8.6q1",
         {3, 8, 6, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"v3",
         {0, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"3..1",
         {3, 0, 0, 0, 0},
         "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
    };
    for (const Case& c : cases)
    {
        Version v;
        v.m_Major = 99; // parsing starts from a cleared record
        const std::string console = CaptureConsole([&] { ParseVersion(v, c.text); });
        EXPECT_EQ(Fields(v), c.fields) << c.text;
        if (c.error)
            EXPECT_NE(console.find(c.error), std::string::npos) << c.text << ": " << console;
        else
            EXPECT_EQ(console.find("Invalid version"), std::string::npos) << c.text << ": " << console;
    }
}

TEST(VersionString, LessComparesFieldByField)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // The first differing field decides: 3.8.6a9 is below 3.8.6b1 because type 0 < 1, whatever the
    // numbers 9 and 1 say. Fields compare as numbers, so 10 is above 9. "3.8" and "3.8.0f0" parse
    // to equal fields, so neither is less.
    const Case cases[] = {
        {"3.8.6a9", "3.8.6b1", true},   {"3.8.6b1", "3.8.6a9", false}, {"3.8.6f1", "3.8.6f1", false},
        {"3.8.6b9", "3.8.6f1", true},   {"3.8.6f9", "3.8.6p1", true},  {"3.8.6p9", "3.8.6x1", true},
        {"3.8.6f1", "3.8.6f2", true},   {"3.8.6f2", "3.8.6f1", false}, {"3.8.9f1", "3.9.0a1", true},
        {"3.10.0f1", "3.9.0f1", false}, {"2.9.9p9", "3.0.0a1", true},  {"3.8", "3.8.0f0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionLess(Parse(c.a), Parse(c.b)), c.less) << c.a << " < " << c.b;
}

TEST(VersionString, EngineVersion)
{
    EXPECT_EQ(Fields(GetEngineVersion()), (std::array<int32_t, 5>{3, 8, 6, 2, 1}));
}
