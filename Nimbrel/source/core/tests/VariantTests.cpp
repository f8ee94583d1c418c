/*
 * Pins down how hxn::Variant stores its kinds, how Utils converts between variant maps and JSON,
 * and the version, UTC offset and query helpers. The conversion tests install a VariantLogCapture
 * first and then check both the result and the log records, because a dropped member shows up only
 * as a missing key and a record. The offset test changes the process-wide TZ variable and puts it
 * back at the end.
 */
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/Utils.h"
#include "Nimbrel/source/core/Variant.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

struct VariantLogCapture : lang::log::Listener
{
    VariantLogCapture() { lang::log::addListener(this); }
    // The destructor body runs before mutex and records are destroyed, so the listener is
    // withdrawn while both still exist.
    ~VariantLogCapture() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& record) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Searching at position 0 only makes this a starts-with test. Records with other tags are
        // left out so that the tests can expect exact counts.
        if (record.tag.rfind("hxn::Utils::", 0) == 0)
            records.push_back({record.level, record.message});
    }
    struct Line
    {
        int level;
        std::string message;
    };
    std::mutex mutex;
    std::vector<Line> records;
};

TEST(Variant, KindsAndTypedGettersNeverConvert)
{
    const hxn::Variant minusFive(-5);
    EXPECT_EQ(minusFive.getType(), hxn::Variant::INTEGER);
    EXPECT_EQ(minusFive.getInteger(), -5);
    try
    {
        (void)minusFive.getDouble();
        FAIL() << "getDouble on an INTEGER must throw";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Invalid type for Variant");
        EXPECT_EQ(e.getErrorCode(), -1);
    }
    EXPECT_THROW((void)hxn::Variant(true).getInteger(), hxn::Exception);
    EXPECT_THROW((void)hxn::Variant().getString(), hxn::Exception);
    // A string literal converts to bool more readily than to std::string, so this check and the
    // kind 1 expected for "a" below catch a literal stored as a bool.
    EXPECT_THROW((void)hxn::Variant("x").getBool(), hxn::Exception);
    EXPECT_EQ(hxn::Variant(int64_t(1) << 40).getInteger(), int64_t(1) << 40);
    EXPECT_EQ(hxn::Variant(2.5).getDouble(), 2.5);
    EXPECT_EQ(hxn::Variant(std::string("t")).getString(), "t");
    EXPECT_TRUE(hxn::Variant(true).getBool());
    // The numeric values of the kinds are fixed here: 0 for none, 1 string, 2 bool, 3 integer, 4
    // double.
    EXPECT_EQ(int(hxn::Variant().getType()), 0);
    EXPECT_EQ(int(hxn::Variant("a").getType()), 1);
    EXPECT_EQ(int(hxn::Variant(false).getType()), 2);
    EXPECT_EQ(int(hxn::Variant(1).getType()), 3);
    EXPECT_EQ(int(hxn::Variant(1.0).getType()), 4);
    hxn::Variant copy = hxn::Variant("deep");
    hxn::Variant other = copy;
    copy = hxn::Variant(1);
    EXPECT_EQ(other.getString(), "deep");
}

TEST(Variant, MapToJsonDropsNoneWithOneInfoRecord)
{
    VariantLogCapture log;
    hxn::VariantMap map{{"a", hxn::Variant(7)},
                        {"b", hxn::Variant(1.5)},
                        {"c", hxn::Variant(true)},
                        {"d", hxn::Variant("x")},
                        {"e", hxn::Variant()}};
    const util::JSON json = hxn::Utils::variantMapToJson(map);
    EXPECT_EQ(json.toString(false), R"({"a":7,"b":1.5,"c":true,"d":"x"})");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, lang::log::INFO);
    EXPECT_EQ(log.records[0].message, "JSON parse error: unsupported property value type for e");
    EXPECT_EQ(hxn::Utils::variantMapToJson({}).toString(false), "{}");
    // The DOUBLE's integer part is the truncated value.
    const util::JSON negative = hxn::Utils::variantMapToJson({{"m", hxn::Variant(-2.75)}});
    // Truncation goes toward zero: -2.75 gives -2, where rounding down would give -3.
    EXPECT_EQ(negative["m"].getNumber().first, -2);
}

TEST(Variant, JsonToMapKindsAndDroppedMembers)
{
    VariantLogCapture log;
    // Nine members go in and six come out. 4.0 has no fraction and must equal the integer Variant
    // 4; big is -(2^53 + 1), which a double cannot hold, so it must be read as an integer.
    const hxn::VariantMap map = hxn::Utils::jsonToMapOfVariant(
        R"({"n":3,"w":4.0,"f":2.5,"s":"t","z":null,"o":{},"l":[1],"b":false,"big":-9007199254740993})");
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map.at("n"), hxn::Variant(3));
    EXPECT_EQ(map.at("w"), hxn::Variant(4));
    EXPECT_EQ(map.at("f"), hxn::Variant(2.5));
    EXPECT_EQ(map.at("s"), hxn::Variant("t"));
    EXPECT_EQ(map.at("b"), hxn::Variant(false));
    EXPECT_EQ(map.at("big").getInteger(), -9007199254740993LL);
    std::vector<std::string> messages;
    for (const auto& r : log.records)
    {
        EXPECT_EQ(r.level, lang::log::INFO);
        messages.push_back(r.message);
    }
    // Members come in key order: l, o, z.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "JSON parse error: property value not supported for l. Ignoring the property",
                            "JSON parse error: property value not supported for o. Ignoring the property",
                            "JSON parse error: Ignoring Null value for z."}));
}

TEST(Variant, JsonToMapOfBadTextIsEmptyWithOneError)
{
    // The first and last texts are valid JSON but not objects, the other three do not parse. Each
    // gets a fresh capture, so the single record is counted per text.
    for (const char* text : {"[1,2]", "not json", "", "{\"a\":", "\"s\""})
    {
        VariantLogCapture log;
        EXPECT_TRUE(hxn::Utils::jsonToMapOfVariant(text).empty()) << text;
        ASSERT_EQ(log.records.size(), 1u) << text;
        EXPECT_EQ(log.records[0].level, lang::log::ERROR);
        EXPECT_EQ(log.records[0].message.rfind("JSON object parsing failed: '", 0), 0u) << text;
    }
}

TEST(Variant, VersionRecords)
{
    EXPECT_EQ(hxn::SDK_VERSION.text, "3.5.2.0");
    EXPECT_EQ(hxn::SDK_VERSION.number(), 3050200);
    EXPECT_EQ(hxn::SDK_VERSION_NUMBER, 3050200);
    EXPECT_EQ(hxn::SECONDARY_VERSION.text, "1.6.10.0");
    EXPECT_EQ(hxn::SECONDARY_VERSION.minor, 6);
}

TEST(Utils, UtcOffsetIsStandardTime)
{
    const char* saved = std::getenv("TZ");
    // Copied before the loop because setenv may overwrite the text getenv points to. Afterwards
    // saved only tells whether TZ was set at all.
    const std::string savedTz = saved ? saved : "";
    struct Case
    {
        const char* tz;
        int64_t offset;
    };
    // Central European and New York time in both halves of the year give their standard offsets.
    for (const Case& c : {Case{"Europe/Berlin", 3600}, Case{"America/New_York", -18000}, Case{"UTC", 0},
                          Case{"Asia/Kolkata", 19800}})
    {
        setenv("TZ", c.tz, 1);
        tzset();
        // Both checks are non-fatal, so the restore below is reached even after a mismatch.
        EXPECT_EQ(hxn::Utils::getUtcOffsetSeconds(), c.offset) << c.tz;
        EXPECT_EQ(hxn::Utils::getUtcOffsetString(), std::to_string(c.offset)) << c.tz;
    }
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Utils, QueryFoldKeepsListOrder)
{
    std::string query;
    for (const auto& pair : {hxn::StringPair{"b", "2"}, hxn::StringPair{"a", "x y"}})
        query = hxn::Utils::appendQueryParameter(query, pair);
    EXPECT_EQ(query, "b=2&a=x%20y");
    EXPECT_EQ(hxn::Utils::appendQueryParameter("", {"k", ""}), "k=");
    // The two UTF-8 bytes of é are escaped one by one as C3 and A9. The plus sign must be escaped
    // because form decoding reads a bare one as a space.
    EXPECT_EQ(hxn::Utils::appendFormPair("a=1", {"+/", "é\n"}), "a=1&%2B%2F=%C3%A9%0A");
    EXPECT_EQ(hxn::Utils::toString(UINT64_MAX), "18446744073709551615");
    EXPECT_FALSE(hxn::Utils::getDeviceId().empty());
}

} // namespace
