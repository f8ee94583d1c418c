// The response-header map's parse of the shell's header text, the status holder's reading of status codes and
// the result codes of error codes.
#include <gtest/gtest.h>

#include <string>
#include <strings.h>
#include <vector>

#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/WWWRequest.h"

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries Parse(const std::string& text, HeaderMap map = HeaderMap())
{
    map.ParseHeaders(text.data(), text.size());
    return Entries(map.begin(), map.end());
}

// A script's request headers: of two names that differ only in letter case, the one first in byte order
// goes with its own value, whatever order the script gave them in; an exact repeat replaces.
TEST(HeaderMap, ScriptHeadersKeepTheNameFirstInByteOrderWithItsOwnValue)
{
    struct Case
    {
        const char* what;
        Entries pairs;
        Entries sent;
    };
    const Case cases[] = {
        {"capitalised first", {{"X-Token", "a"}, {"x-token", "b"}}, {{"X-Token", "a"}}},
        {"capitalised last", {{"x-token", "b"}, {"X-Token", "a"}}, {{"X-Token", "a"}}},
        {"three letter cases", {{"x-a", "1"}, {"X-a", "2"}, {"X-A", "3"}}, {{"X-A", "3"}}},
        {"an exact repeat replaces", {{"Accept", "a"}, {"Accept", "b"}}, {{"Accept", "b"}}},
        {"other names stay apart", {{"B", "2"}, {"A", "1"}}, {{"A", "1"}, {"B", "2"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const WWWHeaderMap map = RequestHeadersFromPairs(c.pairs);
        EXPECT_EQ(Entries(map.begin(), map.end()), c.sent);
    }
}

TEST(HeaderMap, ParsesTheShellsHeaderText)
{
    struct Case
    {
        const char* what;
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"a status line and two fields",
         "Status: HTTP/1.1 200 OK\r\nContent-Length: 4\r\nX-A: b\r\n",
         {{"Content-Length", "4"}, {"Status", "HTTP/1.1 200 OK"}, {"X-A", "b"}}},
        {"a line without a colon between two", "A: 1\ngarbage line\nB: 2", {{"A", "1"}, {"B", "2"}}},
        {"repeats in another letter case join",
         "Set-Cookie: a=1\r\nset-cookie: b=2\r\nSET-COOKIE: c=3\r\n",
         {{"Set-Cookie", "a=1,b=2,c=3"}}},
        {"nothing after the colon empties the value", "A: 1\nA:   \nB: 2\nB:", {{"A", ""}, {"B", ""}}},
        {"names keep spaces, values trailing spaces", "Name : value  \r\n", {{"Name ", "value  "}}},
        {"only white space", " \r\n\t ", {}},
        {"no colon at all", "just text", {}},
        {"a line without a name", ": x\nA: 1", {{"A", "1"}}},
        {"a colon inside the value", "Location: http://h:1/x\n", {{"Location", "http://h:1/x"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse(c.text), c.entries);
    }
}

TEST(HeaderMap, AddHeaderReplacesOrJoins)
{
    HeaderMap map;
    map.AddHeader("Accept", "a", false);
    map.AddHeader("accept", "b", false);
    EXPECT_EQ(map.find("ACCEPT")->second, "a,b");
    map.AddHeader("ACCEPT", "c", true);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.find("Accept")->second, "c");
}

// Names order as their ASCII case-folded bytes, as strcasecmp orders them: equal runs of eight bytes and
// more, a difference in the last byte, one name a prefix of the other, letters against the punctuation
// between the two letter ranges.
TEST(HeaderMap, NamesOrderAsTheirCaseFoldedBytes)
{
    const std::vector<std::string> names = {"",
                                            "a",
                                            "A",
                                            "X-Header-1",
                                            "x-header-10",
                                            "X-HEADER-2",
                                            "X-Header-27",
                                            "Content-Length",
                                            "content-length ",
                                            "Content-Lengthy",
                                            "Content-Type",
                                            "X-Custom-Header-Name-That-Is-Long-A",
                                            "x-custom-header-name-that-is-long-b",
                                            "_",
                                            "[",
                                            "Z",
                                            "z"};
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const std::string& a : names)
        for (const std::string& b : names)
        {
            SCOPED_TRACE(a + " | " + b);
            EXPECT_EQ(sign(WWWHeaderNameLess::Compare(a, b)), sign(strcasecmp(a.c_str(), b.c_str())));
        }
}

// A text parsed into a map that already holds entries joins and replaces line by line, as into an empty
// one; the name first seen keeps its letter case.
TEST(HeaderMap, AParseIntoAFilledMapJoinsLikeOneIntoAnEmptyMap)
{
    const std::string text = "a: 1\nB: 2\nA:\nA: 3\nb: 4\n";
    EXPECT_EQ(Parse(text), (Entries{{"a", ",3"}, {"B", "2,4"}}));
    HeaderMap filled;
    filled.AddHeader("A", "0", false);
    filled.AddHeader("C", "5", false);
    EXPECT_EQ(Parse(text, filled), (Entries{{"A", ",3"}, {"B", "2,4"}, {"C", "5"}}));
    // The map's own look-ups and edits.
    HeaderMap map{{"Content-Type", "text/plain"}, {"content-type", "ignored"}, {"Accept", "*/*"}};
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map["CONTENT-TYPE"], "text/plain");
    EXPECT_EQ(map.count("accept"), 1u);
    map["X-New"] = "1";
    EXPECT_EQ(Entries(map.begin(), map.end()),
              (Entries{{"Accept", "*/*"}, {"Content-Type", "text/plain"}, {"X-New", "1"}}));
    EXPECT_EQ(map.erase("content-TYPE"), 1u);
    EXPECT_EQ(map.erase("content-type"), 0u);
    EXPECT_EQ(map.find("Content-Type"), map.end());
}

// A text parsed into an empty map (its lines sorted at once) gives what adding its lines one by one gives
// (a map holding an entry that sorts last): names sharing long prefixes, names that are prefixes of
// others, letter cases, bytes of 128 and more, a zero byte inside a name, repeats.
template <size_t N>
std::string WithZeros(const char (&text)[N])
{
    return std::string(text, N - 1);
}

TEST(HeaderMap, ASortedParseMatchesAddingLineByLine)
{
    const std::string texts[] = {
        "X-Header-1: a\nX-Header-10: b\nx-header-2: c\nX-HEADER-1: d\nStatus: 200\n",
        "X-Very-Long-Common-Prefix-Name-A: 1\nx-very-long-common-prefix-name-a: 2\n"
        "X-Very-Long-Common-Prefix-Name: 3\nX-Very-Long-Common-Prefix-Name-AB: 4\n",
        WithZeros("ab\0: 1\nab: 2\nAB\0: 3\na: 4\nabcdefgh: 5\nABCDEFGHI: 6\nabcdefg: 7\n"),
        "\xc3\x84rger: 1\n\xc3\xa4rger: 2\n[: 3\n_: 4\n`: 5\nZ: 6\nz: 7\n@: 8\n",
        "A:\na: 1\nA: 2\nB: x\nb:\n",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        HeaderMap last;
        last.AddHeader("\xff", "last", false);
        Entries oneByOne = Parse(text, last);
        ASSERT_EQ(oneByOne.back(), (Entries::value_type{"\xff", "last"}));
        oneByOne.pop_back();
        const Entries sorted = Parse(text);
        EXPECT_EQ(sorted, oneByOne);
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            EXPECT_LT(WWWHeaderNameLess::Compare(sorted[i - 1].first, sorted[i].first), 0);
        }
    }
}

TEST(StatusHelper, ClassifiesStatusCodes)
{
    struct Case
    {
        int64_t code;
        bool error, redirect, final;
    };
    const Case cases[] = {
        {100, false, false, false},  {101, false, false, false}, {200, false, false, true},
        {300, false, true, false},   {302, false, true, false},  {304, false, false, true},
        {306, false, false, true},   {307, false, true, false},  {308, false, false, true},
        {399, false, false, true},   {400, true, false, true},   {404, true, false, true},
        {-1004, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.code), 0);
        EXPECT_EQ(status.GetStatusCode(), c.code);
        EXPECT_EQ(status.IsError(), c.error);
        EXPECT_EQ(status.IsRedirect(), c.redirect);
        EXPECT_EQ(status.IsFinalResponse(), c.final);
    }
}
} // namespace

namespace
{
TEST(WebRequestResult, ErrorCodesMapOntoResultCodes)
{
    const std::pair<int64_t, int32_t> cases[] = {
        {-999, 17},  {-1003, 7},   {-1004, 8},  {-1007, 18}, {-1009, 38}, {-1010, 30}, {-1015, 26},
        {-1016, 26}, {-1102, 12},  {-1200, 16}, {-1201, 23}, {-1202, 23}, {-1206, 23}, {-1207, 2},
        {-3003, 11}, {-72007, 14}, {122, 27},   {300, 20},   {303, 32},   {305, 5},    {306, 6},
        {302, 2},    {404, 2},     {500, 2},    {-1001, 2},  {-1011, 2},  {-1, 2},     {0, 2},
    };
    for (const auto& [code, result] : cases)
        EXPECT_EQ(WebRequestResultFromCode(code), result) << code;
}
} // namespace
