// The JSON reader's tolerance and failures (with their positions), the nesting cap, and the
// writer's exact text.
#include <gtest/gtest.h>

#include <string>

#include "game/core/JsonParser.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
rt::String* J(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::string RoundTrip(const std::string& text)
{
    rt::Object* value = JsonParser::Decode(J(text));
    EXPECT_TRUE(JsonParser::DecodeSucceeded()) << text;
    rt::String* out = JsonParser::Encode(value);
    return out ? rt::StringToUtf8(out) : "<null>";
}

TEST(JsonParser, ReadsTolerantlyAndWritesCompactly)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"[1,,2,]", "[1,2]"},
        {"{,\"a\":1,}", "{\"a\":1}"},
        {" [ true , false , null , \"x\" ] ", "[true,false,null,\"x\"]"},
        {"\"a\\qb\"", "\"ab\""},
        {"\"\\u00e9\\t/\"", "\"\\u00e9\\t/\""},
        {"truefalse", "true"},
        {"[1,5]", "[1,5]"},
        {"[-2.5e3, 0.1]", "[-2500,0.1]"},
        {"{\"a\":{\"b\":[{}]}}", "{\"a\":{\"b\":[{}]}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip(c.in), c.out) << c.in;
}

TEST(JsonParser, FailuresRecordTheirPosition)
{
    const struct
    {
        const char* in;
        int32_t position;
    } cases[] = {
        {"{\"a\" 1}", 6}, // a number where the colon belongs: just past the number
        {"\"open", 5},
        {"tru", 0},
        {"[1,", 3},
        {"\"\\u12\"", 3},
        {"[1e+e]", 5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(JsonParser::Decode(J(c.in)), nullptr) << c.in;
        EXPECT_FALSE(JsonParser::DecodeSucceeded()) << c.in;
        EXPECT_EQ(JsonParser::ErrorPosition(), c.position) << c.in;
    }
    // The excerpt: 5 characters before the error, the one at it and 15 after it.
    JsonParser::Decode(J("[1,2,3,4,5,6,x,7,8,9,10,11,12,13,14]"));
    EXPECT_EQ(JsonParser::ErrorPosition(), 13);
    EXPECT_EQ(rt::StringToUtf8(JsonParser::ErrorExcerpt()), ",5,6,x,7,8,9,10,11,12");
    JsonParser::Decode(J("[]"));
    EXPECT_EQ(rt::StringToUtf8(JsonParser::ErrorExcerpt()), "");
    EXPECT_EQ(JsonParser::ErrorPosition(), -1);
}

TEST(JsonParser, NestingIsCappedAt256)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NE(JsonParser::Decode(J(nested(256))), nullptr);
    EXPECT_EQ(JsonParser::Decode(J(nested(257))), nullptr);
    EXPECT_FALSE(JsonParser::DecodeSucceeded());
    EXPECT_EQ(JsonParser::Decode(J(std::string(100000, '['))), nullptr);
}

TEST(JsonParser, WriterTypes)
{
    auto* table = rt::NewObject<rt::Hashtable>();
    table->set_Item(J("i"), rt::BoxValue<int32_t>(3));
    table->set_Item(J("d"), rt::BoxValue<double>(0.1));
    table->set_Item(J("f"), rt::BoxValue<float>(0.1f));
    table->set_Item(J("c"), rt::BoxValue<char16_t>(u'q'));
    EXPECT_EQ(rt::StringToUtf8(JsonParser::Encode(table)), "{\"i\":3,\"d\":0.1,\"f\":0.100000001490116,\"c\":\"q\"}");
    // Arrays are written as lists, value elements and references alike.
    auto* ints = rt::NewArray<int32_t>(3);
    (*ints)[0] = 1;
    (*ints)[2] = -4;
    EXPECT_EQ(rt::StringToUtf8(JsonParser::Encode(ints)), "[1,0,-4]");
    auto* texts = rt::NewArray<rt::String*>(2);
    (*texts)[0] = J("a");
    EXPECT_EQ(rt::StringToUtf8(JsonParser::Encode(texts)), "[\"a\",null]");
    auto* list = rt::NewObject<rt::ArrayList>();
    list->Add(table);
    list->Add(rt::NewObject<rt::Hashtable>()->m_table); // a type JSON cannot hold, deep inside
    EXPECT_EQ(JsonParser::Encode(list), nullptr);
    EXPECT_FALSE(JsonParser::WriteContainer(J("x"), rt::NewObject<rt::StringBuilder>()));
}

// The typed decodes answer only their own kind; a null text decodes to null without touching the
// error state; a text-to-text dictionary is written as an object of strings, in insertion order.
TEST(JsonParser, TypedDecodesNullTextAndTextMaps)
{
    EXPECT_NE(JsonParser::DecodeTable(J("{\"a\":1}")), nullptr);
    EXPECT_EQ(JsonParser::DecodeTable(J("[1]")), nullptr);
    EXPECT_TRUE(JsonParser::DecodeSucceeded()); // a list is a good decode, only not a table
    EXPECT_NE(JsonParser::DecodeList(J("[1]")), nullptr);
    EXPECT_EQ(JsonParser::DecodeList(J("{}")), nullptr);
    EXPECT_EQ(JsonParser::DecodeList(J("\"x\"")), nullptr);

    JsonParser::Decode(J("[1,"));
    EXPECT_EQ(JsonParser::ErrorPosition(), 3);
    EXPECT_EQ(JsonParser::Decode(nullptr), nullptr);
    EXPECT_EQ(JsonParser::ErrorPosition(), 3);
    EXPECT_EQ(rt::StringToUtf8(JsonParser::ErrorExcerpt()), "[1,");

    auto* map = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    map->set_Item(J("z"), J("1\"2"));
    map->set_Item(J("a"), J("x/y"));
    EXPECT_EQ(rt::StringToUtf8(JsonParser::Encode(map)), "{\"z\":\"1\\\"2\",\"a\":\"x/y\"}");
}
} // namespace

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Seeds of the JSON fuzz target, made by the writer, written into TORVO_WRITE_GAME_JSON_CORPUS when
// it names a folder (otherwise only checked).
TEST(JsonParser, Corpus)
{
    const char* texts[] = {
        "{\"items\":[{\"id\":\"a\",\"price\":12,\"tags\":[\"x\",\"y\"]},{\"id\":\"b\",\"price\":0.5}]}",
        "[true,false,null,-1.5e-7,\"\\u00e9\\t\\\"\"]",
        "{\"nested\":{\"deeper\":{\"deepest\":[[[]]]}}}",
        // The game configuration's file: sections of text entries.
        "{\"shop\":{\"price\":\"1,5\",\"count\":\"12\"},\"daily\":{\"window_seconds\":\"60\"}}",
        // The shop's sales (a start, a start and an end, dates that match no format) and badges.
        "{\"sales\":{\"PowerUp1Single_a\":\"01.03.2026-03.03.2026\",\"CoinPackB3_b\":\"05.03.2026 09:00\","
        "\"StarterOffer_c\":\"2026/03/01 12:30:15-1.4.2026\",\"Bundle_d\":\"31.02.2026\",\"PowerUp2_e\":\"\"},"
        "\"shop_badges\":{\"badge/Offers/UnlockA\":\"1\",\"badge/Coins\":\"x\"}}",
    };
    const char* folder = std::getenv("TORVO_WRITE_GAME_JSON_CORPUS");
    int index = 0;
    for (const char* text : texts)
    {
        rt::String* encoded = JsonParser::Encode(JsonParser::Decode(J(text)));
        ASSERT_NE(encoded, nullptr) << text;
        if (folder && *folder)
            std::ofstream(std::filesystem::path(folder) / ("json-" + std::to_string(index++)), std::ios::binary)
                << rt::StringToUtf8(encoded);
    }
}
} // namespace
