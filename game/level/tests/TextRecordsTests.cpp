// The JSON text records: every value kept as its text, the short record's optional fourth text, the
// errors of a missing key, a null value and an element that is no object (no partial list), and a bad
// JSON text read as no records.
#include <gtest/gtest.h>

#include <string>

#include "game/core/JsonParser.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/TextRecords.h"
#include "platform/runtime/lib/Collections.h"

namespace text_records_tests
{
// A null string reads as "(null)", so a case can tell a text that is absent from one that is
// empty.
std::string Utf8(rt::String* s)
{
    return s == nullptr ? std::string("(null)") : rt::StringToUtf8(s);
}

// The whole chain hands ParseList a decoded array, so a failure seen by a test comes from the
// records and not from the JSON syntax.
rt::ArrayList* List(const char* json)
{
    return rt::As<rt::ArrayList>(JsonParser::Decode(rt::StringNew(json)));
}

// Gives the class name of the managed exception that `body` raises, or "" when it returns
// normally. An exception of another kind passes through and fails the test.
std::string ErrorOf(auto&& body)
{
    try
    {
        body();
    }
    catch (const rt::ManagedException& e)
    {
        return rt::ClassGetName(e.GetClass());
    }
    return "";
}

TEST(TextRecords, KeyedRecordsKeepEveryValueAsItsTextAndShowFiveOfThem)
{
    auto* records = KeyedTextRecord::ParseList(List(
        R"([{"id":12,"name":"Ann","title":"Chief","kind":"a","note":"hidden","link":true},)"
        R"({"id":"x","name":"Bo","title":"T","kind":"b","note":"n","link":"l"}])"));
    ASSERT_EQ(records->get_Count(), 2);
    // The id is the number 12 here and the string "x" in the second record: both kinds of value
    // are accepted for one key.
    KeyedTextRecord* first = records->get_Item(0);
    EXPECT_EQ(Utf8(first->m_text1), "12");
    EXPECT_EQ(Utf8(first->m_text6), "True");
    // The note "hidden" is the one text of the six that this line leaves out.
    EXPECT_EQ(Utf8(first->ToString()), "Ann (a): Chief [True] #12");
    EXPECT_EQ(KeyedTextRecord::ParseList(List("[]"))->get_Count(), 0);
}

TEST(TextRecords, TheShortRecordsFourthTextIsTheOverrideThenTheExtraThenNone)
{
    // The override wins even when an extra is present, and it need not be a string: 2.5 gives
    // "2.5". With neither key the field stays null, which Utf8 shows as "(null)".
    const struct
    {
        const char* json;
        const char* fourth;
    } cases[] = {
        {R"([{"name":"n","value":1,"kind":"k","extra":"e","override":"o"}])", "o"},
        {R"([{"name":"n","value":1,"kind":"k","extra":"e"}])", "e"},
        {R"([{"name":"n","value":1,"kind":"k","override":2.5}])", "2.5"},
        {R"([{"name":"n","value":1,"kind":"k"}])", "(null)"},
    };
    for (const auto& c : cases)
    {
        auto* records = ShortTextRecord::ParseList(List(c.json));
        ASSERT_EQ(records->get_Count(), 1) << c.json;
        EXPECT_EQ(Utf8(records->get_Item(0)->m_text4), c.fourth) << c.json;
        EXPECT_EQ(Utf8(records->get_Item(0)->ToString()), "n = 1 [k]");
    }
}

TEST(TextRecords, AMissingKeyANullValueOrANonObjectFailsTheWholeList)
{
    // The first and the last two cases begin with a good record, so a zero count below also proves
    // that it was not kept.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"([{"name":"n","value":1,"kind":"k"},{"name":"n","kind":"k"}])", "KeyNotFoundException"},
        {R"([{"name":"n","value":null,"kind":"k"}])", "NullReferenceException"},
        {R"([{"name":"n","value":1,"kind":"k"},[1,2]])", "InvalidCastException"},
        {R"([{"name":"n","value":1,"kind":"k"},"text"])", "InvalidCastException"},
    };
    for (const auto& c : cases)
    {
        // The two entries differ on the same text: ParseList lets the exception out, while
        // ParseJson turns it into an empty list.
        EXPECT_EQ(ErrorOf([&] { ShortTextRecord::ParseList(List(c.json)); }), c.error) << c.json;
        EXPECT_EQ(ShortTextRecord::ParseJson(rt::StringNew(c.json))->get_Count(), 0) << c.json;
    }
    // The third text is valid JSON but no array, and "null" decodes to nothing; both count as bad
    // as the broken ones.
    for (const char* bad : {"", "{", R"({"name":"n"})", "[1,", "null"})
        EXPECT_EQ(KeyedTextRecord::ParseJson(rt::StringNew(bad))->get_Count(), 0) << bad;
    // A good text must still give its record, or the zero counts above would prove nothing.
    EXPECT_EQ(ShortTextRecord::ParseJson(rt::StringNew(R"([{"name":"n","value":1,"kind":"k"}])"))->get_Count(),
              1);
}
} // namespace text_records_tests
