// The channel's text and time functions and its analytics events, as tables of cases.
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/Format.h"
#include "reelwix/channel/ChannelAnalyticsLogger.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/channel/VideoInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace reelwix;
using Parameters = std::map<std::string, std::string>;

// The prefix is taken at its first occurrence and the end character at its last, so inner
// parentheses survive: after "open(" the text up to the final ')' of "open(a(b)c)" is "a(b)c". A
// missing prefix, a missing end and an end before the prefix give the empty string, just as an
// empty argument such as "f()" does, so a caller can't tell these apart by the result.
TEST(ChannelText, TextBetweenTakesTheFirstPrefixAndTheLastEnd)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        char end;
        const char* expected;
    } cases[] = {
        {"f(x)", "f(", ')', "x"},
        {"f(x", "f(", ')', ""},
        {"open(a(b)c)", "open(", ')', "a(b)c"},
        {"f()", "f(", ')', ""},
        {"x)f(", "f(", ')', ""}, // the end lies before the prefix
        {"abc)", "", ')', "abc"},
        {"", "f(", ')', ""},
        {"g(x)", "f(", ')', ""},
        // Web-page messages: the argument of a named message, nested parentheses and all.
        {R"m(Tazel.Platform.Channel.openVideo({"id":"a(1)"}))m", "Tazel.Platform.Channel.openVideo(", ')',
         R"m({"id":"a(1)"})m"},
        {"Tazel.Platform.Channel.close()", "Tazel.Platform.Channel.openVideo(", ')', ""},
        {"Tazel.Platform.Channel.openVideo(", "Tazel.Platform.Channel.openVideo(", ')', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textBetween(c.text, c.prefix, c.end), c.expected) << c.text << " / " << c.prefix;
}

// A piece between two '&' counts when it holds exactly one '=': "c" and "a=1=2" are dropped, while
// "=x" gives an empty key and "y=" an empty value. A second '?' makes the whole address yield
// nothing.
TEST(ChannelText, QueryParametersComeFromTheOneQuery)
{
    struct Case
    {
        const char* address;
        Parameters expected;
    } cases[] = {
        {"http://h/p?a=1&b=2&c", {{"a", "1"}, {"b", "2"}}},
        {"http://h/p?a=1=2", {}},
        {"http://h/p?a=1?b=2", {}}, // two "?"
        {"http://h/p", {}},
        {"?a=%2F&a=3&=x&y=", {{"", "x"}, {"a", "3"}, {"y", ""}}}, // a later key wins; nothing decoded
    };
    for (const Case& c : cases)
    {
        // A fresh map for every case keeps the entries of an earlier address out of the
        // comparison.
        Parameters found;
        parseQueryParameters(c.address, found);
        EXPECT_EQ(found, c.expected) << c.address;
    }
    // The caller's map may already hold entries; a key found in the query overwrites the old
    // value, here "v" with "w".
    Parameters kept{{"k", "v"}};
    parseQueryParameters("x?k=w", kept);
    EXPECT_EQ(kept.at("k"), "w");
}

// The search goes on behind the inserted text. In "aaa" each of the three original letters becomes
// "aa", which makes six; searching the inserted letters again would find a match forever. An empty
// search string matches nothing and leaves the text as it was, and an empty replacement deletes
// the matches.
TEST(ChannelText, ReplaceAllNeverSearchesAReplacementAgain)
{
    struct Case
    {
        std::string text;
        const char* search;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"a%2Fb%2Fc", "%2F", "/", "a/b/c"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"%2F%2F", "%2F", "", ""},
        {"x", "xy", "z", "x"},
    };
    for (Case& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected) << c.search;
}

// Parsing skips leading blanks, takes one sign and stops at the first character that is no digit,
// so "12.9" gives 12 and "3x" gives 3. Text without digits gives 0, which can't be told from a
// real "0".
TEST(ChannelText, NumbersAndTimeStamps)
{
    EXPECT_EQ(formatTimestamp(0), "0");
    EXPECT_EQ(formatTimestamp(-5), "-5");
    EXPECT_EQ(formatTimestamp(1420070400), "1420070400");
    struct Case
    {
        const char* text;
        int64_t value;
    } cases[] = {{"3x", 3}, {"abc", 0}, {"", 0}, {"  -2", -2}, {"+7", 7}, {"12.9", 12}, {"9999999999", 9999999999}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(parseLong(c.text), c.value) << c.text;
        // parseInt has to keep the low 32 bits of the 64-bit value instead of clamping it:
        // 9999999999 less twice 4294967296 is 1410065407. The casts through unsigned types express
        // that reduction, and -2 comes through them as -2 again.
        EXPECT_EQ(parseInt(c.text), int32_t(uint32_t(uint64_t(c.value)))) << c.text;
    }
}

TEST(ChannelText, NumbersAreWrittenAsTheFormatRendererWrites)
{
    // The values lie on both sides of a million and include the largest int32_t, because large
    // numbers are written in scientific form and small ones digit by digit.
    for (const int32_t value : {0, 7, -5, 750, 1334, 2048, 999999, -999999, 1000000, -1000000, 1234567, 2147483647})
    {
        EXPECT_EQ(formatNumber(value), lang::format(lang::Format("{0}", value))) << value;
        // The three-argument form works with a buffer and a string supplied by the caller; both
        // live until the comparison is done, and the text must equal that of the one-argument
        // form.
        char digits[16];
        std::string spill;
        EXPECT_EQ(formatNumber(value, digits, spill), formatNumber(value)) << value;
    }
    // The loop compares two functions with each other and would still pass if both changed alike.
    // This literal pins the text itself: six significant digits, so 1234567 is rounded to
    // 1.23457e+06.
    EXPECT_EQ(formatNumber(1234567), "1.23457e+06");
}

// The time zone belongs to the whole process, so the test changes it, checks, and puts it back.
// The checks are EXPECT and not ASSERT, since an early return would skip the restoring lines and
// leave later tests in New York time.
TEST(ChannelText, SameDayFollowsTheLocalCalendar)
{
    const char* saved = std::getenv("TZ");
    // The value is copied at once because setenv may overwrite or release the string that getenv
    // pointed to. From here on the pointer serves just to tell whether TZ was set at all.
    const std::string savedZone = saved ? saved : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // 2024-03-10 23:59 and 2024-03-11 00:01 New York time (UTC-4 after the switch that day).
    const int64_t lateEvening = 1710129540; // 2024-03-11 03:59 UTC
    const int64_t justAfter = lateEvening + 120;
    // Both moments fall on 11 March in UTC, at 03:59 and 04:01, so a comparison of UTC days would
    // wrongly answer true.
    EXPECT_FALSE(isSameDay(lateEvening, justAfter));
    // 10:00 and 22:00 New York of one day lie in two UTC days.
    const int64_t morning = 1710165600; // 2024-03-11 10:00 local = 14:00 UTC
    // Twelve hours after 14:00 UTC is 02:00 UTC on 12 March, yet still 22:00 on 11 March in New
    // York.
    EXPECT_TRUE(isSameDay(morning, morning + 12 * 3600));
    // An unset TZ and an empty one mean different things, so the variable is removed when it
    // wasn't there before. The tzset that follows makes the C library take up the restored zone.
    if (saved)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// The base address is state shared by the process: the first check expects its default value, and
// the calls after it build on whatever was set last. buildSharingUrl accepts either a VideoInfo,
// from which it takes the id, or the id itself.
TEST(ChannelText, SharingAddressesAndContentQueries)
{
    EXPECT_EQ(getSharingBaseUrl(), "https://cloud.tazel.net/channel/1.2.1/social/metadata/");
    VideoInfo video;
    video.id = "abc";
    const std::string built = buildSharingUrl("g1", video);
    EXPECT_EQ(built, "https://cloud.tazel.net/channel/1.2.1/social/metadata/reelwix/video/abc/group/g1");
    // The base is put in front unchanged, so it has to bring its own closing slash.
    setSharingBaseUrl("https://other/");
    EXPECT_EQ(buildSharingUrl("g2", "v"), "https://other/reelwix/video/v/group/g2");
    setSharingBaseUrl("https://cloud.tazel.net/channel/1.2.1/social/metadata/");

    video.contentUrl = "https://cdn/v.mp4";
    // The video's address is changed in place. The first query is joined with '?', and the second
    // with '&' because the address then has a query already.
    appendContentUrlQuery(video, "on=iOS");
    EXPECT_EQ(video.contentUrl, "https://cdn/v.mp4?on=iOS");
    appendContentUrlQuery(video, "sw=1");
    EXPECT_EQ(video.contentUrl, "https://cdn/v.mp4?on=iOS&sw=1");
}

// Registers its own address on construction and removes it on destruction, so it hears all
// analytics events sent in its lifetime, whoever sends them, and must not be moved in memory
// meanwhile.
class AnalyticsRecorder : public lang::analytics::Listener
{
public:
    AnalyticsRecorder() { lang::analytics::addListener(this); }
    ~AnalyticsRecorder() override { lang::analytics::removeListener(this); }
    void onEvent(const lang::analytics::Record& record) override { records.push_back(record); }
    std::vector<lang::analytics::Record> records;
};

// The maps are compared as a whole, so a missing, extra or differently spelled key fails;
// "group_Id", "loading time" and "watched_length_%" are meant literally. Numbers arrive as text in
// the short form: 0.25f is "0.25", 1.0f is "1", and 1234567 seconds lose their last digits as
// "1.23457e+06".
TEST(ChannelAnalytics, EventsCarryTheirExactNamesAndParameters)
{
    AnalyticsRecorder recorder;
    lang::Ptr<ChannelAnalyticsLogger> logger(new ChannelAnalyticsLogger());
    struct Case
    {
        std::function<void()> send;
        const char* name;
        Parameters parameters;
    } cases[] = {
        {[&] { logger->logPageVisited("menu", "g1"); }, "Reelwix_page_visited", {{"entry_point", "menu"}, {"group_Id", "g1"}}},
        {[&] { logger->logPageCancel("g1"); }, "Reelwix_page_cancel", {{"group_Id", "g1"}}},
        {[&] { logger->logVideoFirstTimeStarted("Intro", "g1"); }, "Reelwix_video_first_time_started",
         {{"group_Id", "g1"}, {"video_name", "Intro"}}},
        {[&] { logger->logVideoFirstTimeCompleted("Intro", "g1"); }, "Reelwix_video_first_time_completed",
         {{"group_Id", "g1"}, {"video_name", "Intro"}}},
        {[&] { logger->logVideoViewedDaily("Intro", "g1"); }, "Reelwix_video_viewed_daily",
         {{"group_Id", "g1"}, {"video_name", "Intro"}}},
        {[&] { logger->logVideoViewed("Intro", 30, "g1", 0.25f); }, "Reelwix_video_viewed",
         {{"group_Id", "g1"}, {"video_name", "Intro"}, {"watched_length_%", "0.25"}, {"watched_length_sec", "30"}}},
        {[&] { logger->logVideoViewed("Long", 1234567, "g1", 1.0f); }, "Reelwix_video_viewed",
         {{"group_Id", "g1"}, {"video_name", "Long"}, {"watched_length_%", "1"}, {"watched_length_sec", "1.23457e+06"}}},
        {[&] { logger->logAllEpisodesViewed("g1"); }, "Reelwix_all_episodes_viewed", {{"group_Id", "g1"}}},
        {[&] { logger->logAllVideosViewed("g1"); }, "Reelwix_all_videos_viewed", {{"group_Id", "g1"}}},
        {[&] { logger->logVideoAdSkipped("g1", "c1", "Intro", "AdsRatio"); }, "Reelwix_video_ad_skipped",
         {{"channel_id", "c1"}, {"group_Id", "g1"}, {"reason", "AdsRatio"}, {"video_name", "Intro"}}},
        {[&] { logger->logEvent("front_event", {}); }, "front_event", {}},
        {[&] { logger->logPlayingVideoFromDeepLinking("v1", "Intro", false, "g1"); },
         "Reelwix_playing_video_from_deep_linking",
         {{"group_Id", "g1"}, {"is_channel_view_opened", "false"}, {"video_id", "v1"}, {"video_name", "Intro"}}},
        {[&] { logger->logChannelLoadingTime("3", "c1", "g1"); }, "Reelwix_channel_loading_time",
         {{"channel_id", "c1"}, {"group_Id", "g1"}, {"loading time", "3"}}},
        {[&] { logger->logVideoPlayStartTime("2", "v1", "Intro", "g1"); }, "Reelwix_video_play_start_time",
         {{"group_Id", "g1"}, {"start time", "2"}, {"video_id", "v1"}, {"video_name", "Intro"}}},
        {[&] { logger->logTargetChannelChange("c2", "g1"); }, "Reelwix_target_channel_change",
         {{"channel_id", "c2"}, {"group_Id", "g1"}}},
    };
    for (const Case& c : cases)
    {
        // Cleared before the call so that the count of one below belongs to this case alone.
        recorder.records.clear();
        c.send();
        // This must stop the test on failure, because the next lines read the first record.
        ASSERT_EQ(recorder.records.size(), 1u) << c.name;
        EXPECT_EQ(recorder.records[0].name, c.name);
        EXPECT_EQ(recorder.records[0].parameters, c.parameters) << c.name;
    }
    recorder.records.clear();
    logger->logEvent("", {{"a", "b"}});
    EXPECT_TRUE(recorder.records.empty()) << "an empty name sends nothing";
    logger->logPageCancel("g1");
    logger->logPageCancel("g1");
    EXPECT_EQ(recorder.records.size(), 2u) << "two calls, two events";
}

} // namespace
