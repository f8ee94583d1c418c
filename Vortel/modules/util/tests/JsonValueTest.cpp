#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using util::JSON;
using Type = JSON::Type;

template <class F> std::string messageOf(F&& f)
{
    try
    {
        f();
    }
    catch (const JSON::JSONException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

std::vector<std::string> keysOf(const JSON& v)
{
    std::vector<std::string> keys;
    for (const auto& member : v.getObject())
        keys.push_back(member.first);
    return keys;
}

TEST(JsonValue, KindsFromConstructors)
{
    EXPECT_EQ(JSON().type(), Type::Null);
    EXPECT_EQ(JSON(true).type(), Type::Bool);
    EXPECT_EQ(JSON(3).type(), Type::Number);
    EXPECT_EQ(JSON(2.5f).type(), Type::Number);
    EXPECT_EQ(JSON("x").type(), Type::String);
    EXPECT_EQ(JSON(std::string("x")).type(), Type::String);
    EXPECT_EQ(JSON(JSON::array_type{1, 2}).type(), Type::Array);
    EXPECT_EQ(JSON(JSON::object_type{}).type(), Type::Object);

    // From a kind: an empty payload; tags outside 1 to 5 give Null.
    EXPECT_FALSE(JSON(Type::Bool).getBool());
    EXPECT_EQ(JSON(Type::Number).getNumber(), (JSON::NumberPair{0, 0.0}));
    EXPECT_EQ(JSON(Type::String).getString(), "");
    EXPECT_TRUE(JSON(Type::Array).getArray().empty());
    EXPECT_TRUE(JSON(Type::Object).getObject().empty());
    EXPECT_EQ(JSON(static_cast<Type>(9)).type(), Type::Null);
}

TEST(JsonValue, NumberRuleKeepsBothFields)
{
    struct Case
    {
        JSON value;
        int64_t integer;
        double real;
    };
    const Case cases[] = {
        {JSON(2.9), 2, 2.9},
        {JSON(-2.9), -2, -2.9},
        {JSON(7), 7, 7.0},
        {JSON(2.5f), 2, 2.5},
        {JSON(int64_t(-9000000000)), -9000000000, -9e9},
        {JSON(1e30), INT64_MAX, 1e30},
        {JSON(-1e30), INT64_MIN, -1e30},
        {JSON(uint64_t(18446744073709551615u)), INT64_MAX, 18446744073709551615.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.getInt(), c.integer);
        EXPECT_EQ(c.value.getDouble(), c.real);
    }
}

TEST(JsonValue, KeyOperatorTurnsNullIntoObject)
{
    JSON v;
    JSON& member = v["a"];
    EXPECT_EQ(member.type(), Type::Null);
    EXPECT_EQ(v.type(), Type::Object);
    EXPECT_TRUE(v.hasKey("a"));
    EXPECT_EQ(v.getObject().size(), 1u);
}

TEST(JsonValue, BadTypeAndKeyNotFoundMessages)
{
    JSON text("s");
    JSON null;
    JSON object(Type::Object);
    const JSON& constObject = object;
    JSON array(Type::Array);

    EXPECT_EQ(messageOf([&] { text["a"]; }), "Expected type: Object, got: String");
    EXPECT_EQ(messageOf([&] { null.at("a"); }), "Expected type: Object, got: Null");
    EXPECT_EQ(messageOf([&] { object.at("missing"); }), "Key \"missing\" not found");
    EXPECT_EQ(messageOf([&] { constObject["missing"]; }), "Key \"missing\" not found");
    EXPECT_TRUE(object.getObject().empty()); // reading accesses never insert
    EXPECT_EQ(messageOf([&] { array.erase("a"); }), "Expected type: Object, got: Array");
    EXPECT_EQ(messageOf([&] { null.checkType(static_cast<Type>(7)); }),
              "Expected type: (invalid), got: Null");
    EXPECT_EQ(messageOf([&] { text.getInt(); }), "Expected type: Number, got: String");
    EXPECT_EQ(messageOf([&] { JSON(1).getString(); }), "Expected type: String, got: Number");
    EXPECT_EQ(messageOf([&] { JSON(true)[size_t(0)]; }), "Expected type: Array, got: Bool");
    EXPECT_EQ(text.getString(), "s"); // unchanged by the failed access

    try
    {
        object.at("k");
        FAIL();
    }
    catch (const JSON::KeyNotFound&)
    {
    }
    try
    {
        text.getBool();
        FAIL();
    }
    catch (const lang::Exception&)
    {
    }
}

TEST(JsonValue, QueriesNeverThrow)
{
    JSON object;
    object["s"] = "x";
    object["n"] = 4;
    object["o"]["inner"] = true;
    object["a"].append(1);
    for (const JSON& other : {JSON(), JSON(1), JSON("a"), JSON(Type::Array)})
    {
        EXPECT_FALSE(other.hasKey("a"));
        EXPECT_EQ(other.tryGet("a"), nullptr);
        EXPECT_EQ(other.tryGetObject("a"), nullptr);
    }
    EXPECT_NE(object.tryGet("s"), nullptr);
    EXPECT_EQ(object.tryGet("zz"), nullptr);
    EXPECT_NE(object.tryGetString("s"), nullptr);
    EXPECT_EQ(object.tryGetString("n"), nullptr);
    EXPECT_NE(object.tryGetObject("o"), nullptr);
    EXPECT_EQ(object.tryGetObject("s"), nullptr);
    EXPECT_NE(object.tryGetArray("a"), nullptr);
    ASSERT_NE(object.tryGetNumber("n"), nullptr);
    EXPECT_EQ(object.tryGetNumber("n")->first, 4);
    EXPECT_EQ(object.tryGetNumber("s"), nullptr);
    EXPECT_EQ(object.tryGet<Type::Bool>("o"), nullptr);
    EXPECT_NE(object.tryGet<Type::Object>("o"), nullptr);
}

TEST(JsonValue, IndexOperatorGrowsWithNulls)
{
    JSON v(Type::Array);
    v[3] = "fourth";
    ASSERT_EQ(v.getArray().size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.getArray()[i].type(), Type::Null);
    EXPECT_EQ(v.getArray()[3].getString(), "fourth");
    JSON n;
    n[size_t(0)] = 1;
    EXPECT_EQ(n.type(), Type::Array);
}

TEST(JsonValue, MembersInByteOrder)
{
    JSON v;
    for (const char* key : {"b", "a", "B", "ab", "\xc3\xa9", "", "a\x01"})
        v[key] = 1;
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"", "B", "a", "a\x01", "ab", "b", "\xc3\xa9"}));
    EXPECT_FALSE(v.erase("zz"));
    EXPECT_EQ(v.getObject().size(), 7u);
    EXPECT_TRUE(v.erase("a"));
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"", "B", "a\x01", "ab", "b", "\xc3\xa9"}));
    // Finding an existing key never adds a second member.
    v["b"] = 2;
    EXPECT_EQ(v.getObject().size(), 6u);
    EXPECT_EQ(v.at("b").getInt(), 2);
}

TEST(JsonValue, StringMapGivesStringMembers)
{
    const std::map<std::string, std::string> map = {{"x", "1"}, {"B", "b"}, {"a", ""}};
    JSON v(map);
    EXPECT_EQ(v.at("x").type(), Type::String);
    EXPECT_EQ(v.at("x").getString(), "1");
    EXPECT_EQ(keysOf(v), (std::vector<std::string>{"B", "a", "x"}));
}

TEST(JsonValue, CopyIsDeepAndMoveEmptiesTheSource)
{
    JSON original;
    original["list"].append("a");
    original["list"].append(JSON(Type::Object));
    original["list"][1]["k"] = 1.5;
    JSON copy(original);
    EXPECT_EQ(copy, original);
    copy["list"][1]["k"] = 2;
    EXPECT_EQ(original["list"][1]["k"].getDouble(), 1.5);
    EXPECT_NE(copy, original);

    JSON moved(std::move(copy));
    EXPECT_EQ(copy.type(), Type::Object); // kind kept, payload empty
    EXPECT_TRUE(copy.getObject().empty());
    EXPECT_EQ(moved["list"][1]["k"].getInt(), 2);

    JSON s("text");
    JSON t(std::move(s));
    EXPECT_EQ(s.type(), Type::String);
    EXPECT_EQ(s.getString(), "");
    JSON n(5);
    JSON m(std::move(n));
    EXPECT_EQ(n.getInt(), 5);

    JSON a(1), b("two");
    a.swap(b);
    EXPECT_EQ(a.getString(), "two");
    EXPECT_EQ(b.getInt(), 1);
    a = b;
    EXPECT_EQ(a.getInt(), 1);
}

} // namespace
