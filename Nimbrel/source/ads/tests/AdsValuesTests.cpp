// The ads readings that need no server: the strict integer reading, the ad description of an answer,
// tracking answers and the screen sides in pixels.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/AdsDevice.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/core/Exception.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A reading either succeeds as a whole or gives 0, so callers can't tell bad text from a real
// zero. Leading whitespace and one sign are accepted, but anything after the digits spoils it: "
// 60" gives 60, while "60 " gives 0.
TEST(AdsValues, StrictIntegerReading)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Out-of-range numbers are not clamped: 2147483647 is kept, 2147483648 gives 0. The lowest
    // value is written as a subtraction because 2147483648 alone does not fit a 32-bit int.
    const Case cases[] = {
        {"60", 60},           {" 60", 60},         {"\t-7", -7},       {"+5", 5},
        {"60a", 0},           {"1e3", 0},          {"3000000000", 0},  {"", 0},
        {" ", 0},             {"-", 0},            {"+-5", 0},         {"60 ", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0}, {"0x10", 0},
        {"12.5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::readStrictInt(c.text), c.value) << "'" << c.text << "'";
    const hxn::ads::AdDescription ad{{"nextAvailableSeconds", " 30"}};
    EXPECT_EQ(hxn::ads::readStrictInt(ad, "nextAvailableSeconds"), 30);
    // An absent key reads like malformed text, as 0, and does not throw.
    EXPECT_EQ(hxn::ads::readStrictInt(ad, "missing"), 0);
}

TEST(AdsValues, DescriptionOfAnAnswer)
{
    const hxn::ads::AdDescription ad = hxn::ads::makeAdDescription(
        R"({"type":"ad","rewardable":true,"sdkConfig":[{"sdk":"X","config":{"a":1}}],"width":320,)"
        R"("n":null,"s":"te\"xt","r":1.5,"neg":-3,"f":false,"big":12345678901234})");
    // Strings lose their quotes and escapes, while every other value keeps its JSON text, so null
    // becomes the word "null" and 12345678901234 survives although it exceeds 32 bits. Nested
    // objects are written again with sorted keys: "config" now precedes "sdk".
    const hxn::ads::AdDescription expected{{"type", "ad"},
                                           {"rewardable", "true"},
                                           {"sdkConfig", R"([{"config":{"a":1},"sdk":"X"}])"},
                                           {"width", "320"},
                                           {"n", "null"},
                                           {"s", "te\"xt"},
                                           {"r", "1.5"},
                                           {"neg", "-3"},
                                           {"f", "false"},
                                           {"big", "12345678901234"}};
    EXPECT_EQ(ad, expected);
    // An empty object is a valid answer with nothing in it; other JSON types, cut-off JSON and
    // plain text throw.
    EXPECT_TRUE(hxn::ads::makeAdDescription("{}").empty());
    for (const std::string bad : {"[]", "\"ad\"", "{", "OK", ""})
        EXPECT_ANY_THROW(hxn::ads::makeAdDescription(bad)) << bad;
    // A description beyond the limit is refused before it is read.
    const std::string huge = R"({"type":"ad","content":")" + std::string(10 << 20, 'x') + "\"}";
    // The JSON is well formed, so only its size, just over 10485760 bytes, can cause the throw.
    EXPECT_ANY_THROW(hxn::ads::makeAdDescription(huge));
}

TEST(AdsValues, TrackingAnswers)
{
    struct Case
    {
        const char* body;
        const char* voucher;
        int32_t unseen;
    };
    // Bad bodies do not throw; fields keep their defaults, "" and -1. The voucher is read before
    // the count, so a wrong count type still leaves "v1", while a wrong voucher type also loses
    // the 3. An empty voucher object does not stop the reading, and 4.9 is cut to 4.
    const Case cases[] = {
        {"OK", "", -1},
        {R"({"voucher":{"id":"v1"},"unseenAds":3})", "v1", 3},
        {R"({"voucher":{"id":"v1"},"unseenAds":"3"})", "v1", -1},
        {R"({"voucher":"v1","unseenAds":3})", "", -1}, // reading stops at the first wrong type
        {R"({"voucher":{},"unseenAds":2})", "", 2},
        {"not json", "", -1},
        {"", "", -1},
        {R"({"unseenAds":4.9})", "", 4},
    };
    for (const Case& c : cases)
    {
        const hxn::ads::TrackingAnswer answer = hxn::ads::readTrackingAnswer(c.body);
        EXPECT_EQ(answer.voucherId, c.voucher) << c.body;
        EXPECT_EQ(answer.unseenAds, c.unseen) << c.body;
    }
}

TEST(AdsValues, ScreenSidesInPixels)
{
    struct Case
    {
        double w, h, scale;
        int orientation;
        int width, height;
    };
    // In landscape the longer side becomes the width whichever way the bounds are given: 568 * 2 =
    // 1136. Fractions are rounded, not cut: 414.5 * 1.5 = 621.75 gives 622.
    const Case cases[] = {
        {320, 568, 2.0, ak::kOrientationLandscapeLeft, 1136, 640},
        {320, 568, 2.0, ak::kOrientationLandscapeRight, 1136, 640},
        {320, 568, 2.0, ak::kOrientationPortrait, 640, 1136},
        {568, 320, 2.0, ak::kOrientationLandscapeLeft, 1136, 640}, // bounds already landscape
        {375, 667, 3.0, ak::kOrientationPortrait, 1125, 2001},
        {414.5, 736, 1.5, ak::kOrientationPortrait, 622, 1104},
    };
    for (const Case& c : cases)
    {
        // The last argument picks the side: true for width, false for height.
        EXPECT_EQ(hxn::ads::screenSidePixels(c.w, c.h, c.scale, c.orientation, true), c.width) << c.w;
        EXPECT_EQ(hxn::ads::screenSidePixels(c.w, c.h, c.scale, c.orientation, false), c.height) << c.w;
    }
}

TEST(AdsValues, ConfigurationNeedsASession)
{
    try
    {
        hxn::ads::Config config(nullptr);
        // Reached only if the constructor returns; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "made without a session";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "Identity cannot be null when creating Ads manager");
    }
}

} // namespace
