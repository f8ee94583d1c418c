// The channel's content model: the persisted document, content documents and video entries, watched
// videos and the advertisement countdown.
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace reelwix;
using util::JSON;

// Builds a model from saved text; the empty default stands for a first start with nothing saved.
lang::Ptr<ChannelModel> model(const std::string& text = "")
{
    return lang::Ptr<ChannelModel>(new ChannelModel(text));
}

// Parses one entry with fixed surroundings: group "g1" and a 2048 x 1536 screen, which is where
// the expected groupId and referenceWidth further down come from.
VideoInfo readVideo(const std::string& text, bool promotions = true)
{
    return parseVideoInfo("g1", JSON::parse(text), promotions, 2048, 1536);
}

// The texts fail at different depths: nothing there, not JSON, a root of the wrong type, and a
// valid root whose "g1" entry is a number. The readers must answer defaults for each of them
// without throwing.
TEST(ChannelModel, EmptyOrDamagedSavedTextAnswersDefaults)
{
    for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"g1\":5}"})
    {
        auto m = model(text);
        EXPECT_EQ(m->getLastOpenedTimestamp("g1"), kDefaultTimestamp) << text;
        EXPECT_EQ(m->getLastContentUpdateTimestamp("g1"), kDefaultTimestamp) << text;
        EXPECT_EQ(m->getNewVideosCount("g1"), 0) << text;
        EXPECT_TRUE(m->getVideos("g1").empty()) << text;
        EXPECT_TRUE(m->getWatchedVideos("g1").empty()) << text;
        EXPECT_EQ(m->getGroupContent("g1").type(), JSON::Type::Null) << text;
        // Writing comes after the reads because it changes the document: for {"g1":5} the number
        // has to give way to an object before the count can be stored.
        m->setNewVideosCount("g1", 3, false);
        EXPECT_EQ(m->getNewVideosCount("g1"), 3) << "a writer repairs the group: " << text;
    }
}

TEST(ChannelModel, NewVideosCountIsKeptPerGroup)
{
    auto m = model();
    m->setNewVideosCount("g1", 3, false);
    // Pins the exact member names and nesting of the saved text. Text saved earlier is read by
    // these names, so a renamed member would lose the stored count.
    EXPECT_EQ(m->toString(), R"({"g1":{"newVideos":{"num":3}}})");
    EXPECT_EQ(m->getNewVideosCount("g1"), 3);
    EXPECT_EQ(m->getNewVideosCount("g2"), 0);
    // Tells "no entry" from "a count of 0": getNewVideosCount answers 0 for g2 as well, though
    // nothing was ever stored for it.
    EXPECT_TRUE(m->hasNewVideosEntry("g1"));
    EXPECT_FALSE(m->hasNewVideosEntry("g2"));
    m->setLastOpenedTimestamp("g1", "1500000000");
    EXPECT_EQ(m->getLastOpenedTimestamp("g1"), "1500000000");
    EXPECT_EQ(model(m->toString())->getNewVideosCount("g1"), 3) << "saved and loaded";
    EXPECT_EQ(model(R"({"":{"newVideos":{"lastOpenedTimestamp":"42"}}})")->getLastOpenedTimestamp(""), "42")
        << "this getter also looks up an empty group id";
    EXPECT_EQ(m->getLastOpenedTimestamp(""), kDefaultTimestamp);
}

// setGroupContent either stores the text together with its timestamp or changes neither. The
// timestamp therefore serves below as the sign of whether a call was refused.
TEST(ChannelModel, GroupContentIsStoredOnlyForAContentArray)
{
    auto m = model();
    // Entry "b" has no contentUrl on purpose for the checks below: getVideos counts it, findVideo
    // answers Null for it.
    const std::string content =
        R"({"content":[{"id":"a","contentUrl":"u"},{"id":"b"}],"categories":[{"id":"c1","title":"T"}]})";
    EXPECT_TRUE(m->setGroupContent("g1", content, "1600000000"));
    EXPECT_EQ(m->getVideos("g1").size(), 2u);
    EXPECT_EQ(m->getCategories("g1").size(), 1u);
    EXPECT_EQ(m->getLastContentUpdateTimestamp("g1"), "1600000000");
    EXPECT_EQ(m->findVideo("g1", "a")["id"].getString(), "a");
    EXPECT_EQ(m->findVideo("g1", "b").type(), JSON::Type::Null) << "no contentUrl";
    EXPECT_EQ(m->findCategory("g1", "c1")["title"].getString(), "T");
    EXPECT_EQ(m->findCategory("g1", "c9").type(), JSON::Type::Null);

    // The last two rows use valid content. They are refused for the group id, since groups share
    // the top level of the document with the model's own members and content stored there would
    // overwrite them.
    struct Case
    {
        const char* name;
        std::string group;
        std::string text;
    } refused[] = {
        {"not JSON", "g1", "{"},
        {"content not an array", "g1", R"({"content":{}})"},
        {"no content", "g1", R"({"categories":[]})"},
        {"an empty group", "", content},
        {"the watched-videos member", "allWatchedVideos", content},
        {"the last-watched member", "lastWatchedVideo", content},
    };
    for (const Case& c : refused)
    {
        // The refused calls pass 1700000000, a later time than the stored 1600000000, so a partly
        // applied update would show in the next check.
        EXPECT_FALSE(m->setGroupContent(c.group, c.text, "1700000000")) << c.name;
        EXPECT_EQ(m->getLastContentUpdateTimestamp("g1"), "1600000000") << c.name << ": the old content stays";
    }
    // A new model doesn't write the watched-videos member in advance.
    EXPECT_FALSE(model()->toString().find("allWatchedVideos") != std::string::npos);
    // Unlike setNewVideosCount in the first test, which replaces a group entry of the wrong type,
    // setGroupContent leaves it and returns false.
    auto broken = model(R"({"g2":[1]})");
    EXPECT_FALSE(broken->setGroupContent("g2", content, "1")) << "a group entry that is not an object";
}

// The time zone is set first, so that the calendar day of the timestamps doesn't depend on the
// machine. 1700000000 is 22:13:20 in UTC: 60 seconds later is the same day, 86400 seconds later is
// the same time on the next.
TEST(ChannelModel, WatchedVideosAcrossGroupsAndDays)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto m = model();
    // An output argument of markVideoWatched. It starts as false, so the first EXPECT_TRUE shows
    // that the call has set it.
    bool firstToday = false;
    const int64_t day = 1700000000;
    m->markVideoWatched("g1", "a", firstToday, day);
    EXPECT_TRUE(firstToday);
    // "First today" is counted over all groups: g2 has no watched video yet, but g1's from a
    // minute before already used up the day.
    m->markVideoWatched("g2", "b", firstToday, day + 60);
    EXPECT_FALSE(firstToday) << "same day";
    m->markVideoWatched("g2", "c", firstToday, day + 86400);
    EXPECT_TRUE(firstToday) << "next day";

    // The id alone is enough for isVideoWatched; the group comes from the argument, which is why
    // the same record is watched in g1 and not in g2.
    VideoInfo a;
    a.id = "a";
    EXPECT_TRUE(m->isVideoWatched("g1", a));
    EXPECT_FALSE(m->isVideoWatched("g2", a));
    // An empty group id asks for the videos of all groups. Each pair holds the video id first and
    // its group second.
    const auto all = m->getWatchedVideoList("");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], (std::pair<std::string, std::string>("a", "g1")));
    EXPECT_EQ(all[1], (std::pair<std::string, std::string>("b", "g2")));
    EXPECT_EQ(m->getWatchedVideos("g3").size(), 3u) << "an unknown group falls back to every group's";
    // Once a group has watched videos of its own, the fallback to all groups no longer applies: g2
    // answers its b and c, not all three.
    EXPECT_EQ(m->getWatchedVideos("g2").size(), 2u);
    EXPECT_EQ(m->getWatchedVideoList("g2").size(), 2u);
    EXPECT_TRUE(m->hasWatchedVideos("g1"));

    m->markVideoWatched("allWatchedVideos", "x", firstToday, day);
    EXPECT_EQ(m->getWatchedVideoList("").size(), 3u) << "a group id that names the model's own member is refused";
    // A malformed entry inside the watched videos throws, in contrast to the damaged texts of the
    // first test, which read as empty.
    EXPECT_THROW(model(R"({"allWatchedVideos":{"v":{"ts":"1"}}})")->getWatchedVideoList(""), util::JSON::JSONException);
}

// Setting a ratio of 3 puts the countdown at 3 - 1 = 2. It then falls to 0, and the next step
// starts again at 2, so 0 comes up once in every three steps.
TEST(ChannelModel, AdsCountdownFollowsTheRatio)
{
    auto m = model();
    EXPECT_EQ(m->getAdsCountdown(), 1);
    m->setAdsRatio(3);
    // The braces make a vector with one element, the current countdown; parentheses would make a
    // vector of that size.
    std::vector<int> seen{m->getAdsCountdown()};
    for (int i = 0; i < 4; ++i)
    {
        m->countDownAds();
        seen.push_back(m->getAdsCountdown());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, 2, 1}));
    // With a ratio of 0 the restart value would be -1; the countdown has to stay at 0 instead.
    m->setAdsRatio(0);
    m->countDownAds();
    EXPECT_EQ(m->getAdsCountdown(), 0);
}

TEST(ChannelVideoEntry, FieldsCategoriesAndSharing)
{
    const VideoInfo v = readVideo(R"({"id":"v1","contentUrl":"c","playbackStartUrl":"s","playbackProgressUrl":"p",
        "categories":["kids","comedy"],"title":"T","marketingName":"M","thumbnailUrl":"th","ageRating":"12",
        "noAds":true,"length":60000.7,"sharingDescription":"d"})");
    EXPECT_EQ(v.id, "v1");
    // With several categories the last one counts. A single `category` is cut at its slash in the
    // same spirit: "shows/comedy" gives "comedy".
    EXPECT_EQ(v.category, "comedy");
    EXPECT_EQ(v.groupId, "g1");
    EXPECT_TRUE(v.noAds);
    // The entry has no `shareable` member, so a parsed entry is shareable unless it says
    // otherwise.
    EXPECT_TRUE(v.shareable);
    // The fraction is cut off, not rounded: 60000.7 becomes 60000.
    EXPECT_EQ(v.length, 60000);
    // Built from the video id and the group because the entry has no sharingUrl. One that the
    // entry brings itself is kept as it is, as "x" shows below.
    EXPECT_EQ(v.sharingUrl, "https://cloud.tazel.net/channel/1.2.1/social/metadata/reelwix/video/v1/group/g1");
    EXPECT_EQ(readVideo(R"({"category":"shows/comedy"})").category, "comedy");
    EXPECT_EQ(readVideo(R"({"categories":[]})").category, "");
    EXPECT_EQ(readVideo(R"({"sharingUrl":"x","shareable":false})").sharingUrl, "x");
    EXPECT_FALSE(readVideo(R"({"shareable":false})").shareable);
    EXPECT_EQ(readVideo(R"({"length":1e400})").length, 0) << "a length that is not finite";
    EXPECT_EQ(readVideo(R"({"title":5})").title, "") << "a wrong type is ignored";
    // Here a wrong type does throw, in contrast to the title above. This covers the length, the
    // members of the lists, and each level of a cue point down to its images, so callers of
    // parseVideoInfo must expect a JSONException.
    for (const char* bad : {R"({"length":"60"})", R"({"categories":[1]})", R"({"cuePoints":[1]})",
                            R"({"cuePoints":[{"name":1}]})", R"({"cuePoints":[{"metadata":[]}]})",
                            R"({"cuePoints":[{"metadata":{"images":{}}}]})"})
        EXPECT_THROW(readVideo(bad), util::JSON::JSONException) << bad;
}

TEST(ChannelVideoEntry, CuePointsAndPromotionRecords)
{
    // A cue point without metadata; it adds to `cuePoints` and leaves `cuePointMetadata` alone.
    const std::string midroll = R"({"name":"m1","type":"midroll","milliseconds":20000})";
    const std::string promotion = R"({"name":"p1","type":"promotion","milliseconds":5000,"metadata":{"name":"banner",
        "type":"mainView","position":{"x":"left","y":"top"},"scaleFactor":{"normal":{"width":0.4,"height":0},
        "pressed":{"width":0.5,"height":0.2}},"images":[{"id":"low-res","url":"L"},{"id":"high-res","url":"H"},
        {"id":"medium-res","size":"big","url":"M"}],"animation":{"type":"slide","direction":"left"},
        "actions":[{"id":"appstore","url":"A"},{"id":"redirect","url":"R"}],"durationMillis":3000,
        "timerShowPermanentElementMillis":4000}})";
    const VideoInfo v = readVideo(R"({"length":60000,"cuePoints":[)" + midroll + "," + promotion + "]}");
    ASSERT_EQ(v.cuePoints.size(), 2u);
    EXPECT_EQ(v.cuePoints[0].name, "m1");
    // Milliseconds in the text, seconds in the record: 20000 / 1000 = 20.
    EXPECT_FLOAT_EQ(v.cuePoints[0].time, 20.0f);
    EXPECT_EQ(v.cuePoints[1].type, "promotion");
    EXPECT_FLOAT_EQ(v.cuePoints[1].time, 5.0f);
    // The map's key is the name inside the metadata, "banner", not the cue point's own name, "p1".
    ASSERT_EQ(v.cuePointMetadata.count("banner"), 1u);
    const PromoViewParams& p = v.cuePointMetadata.at("banner");
    EXPECT_EQ(p.positionX, "left");
    EXPECT_EQ(p.positionY, "top");
    EXPECT_FLOAT_EQ(p.widthFactor, 0.4f);
    EXPECT_FLOAT_EQ(p.heightFactor, 0.2f) << "a zero height is half the width";
    EXPECT_FLOAT_EQ(p.pressedHeightFactor, 0.2f);
    EXPECT_EQ(p.lowResUrl, "L");
    EXPECT_EQ(p.highResUrl, "H");
    EXPECT_EQ(p.mediumResUrl, "") << "a member sorted between \"id\" and \"url\" makes the entry not count";
    EXPECT_EQ(p.appStoreUrl, "A");
    EXPECT_EQ(p.redirectUrl, "R");
    EXPECT_EQ(p.animationType, "slide");
    EXPECT_FLOAT_EQ(p.durationSeconds, 3.0f);
    EXPECT_FLOAT_EQ(p.timerShowPermanentElement, 4.0f);

    // The promotion comes first here, so the test also shows that dropping it doesn't end the
    // list: the midroll after it is still read. Its metadata goes with it.
    const VideoInfo off = readVideo(R"({"length":60000,"cuePoints":[)" + promotion + "," + midroll + "]}", false);
    ASSERT_EQ(off.cuePoints.size(), 1u) << "a switched-off promotion is dropped";
    EXPECT_EQ(off.cuePoints[0].name, "m1");
    EXPECT_EQ(off.cuePointMetadata.count("banner"), 0u);

    // Times far outside any video (one found by the content fuzz target) keep their values without an
    // undefined conversion.
    const VideoInfo far = readVideo(R"({"length":60000,"cuePoints":[{"name":"f","type":"x","milliseconds":1e300,
        "metadata":{"name":"far","durationMillis":-1e300}}]})");
    // Even 1e300 / 1000 is far above the largest float, about 3.4e38, so the time becomes
    // infinite. The cue point is kept although it lies past the video's 60 seconds.
    ASSERT_EQ(far.cuePoints.size(), 1u);
    EXPECT_TRUE(std::isinf(far.cuePoints[0].time));
    EXPECT_TRUE(std::isinf(far.cuePointMetadata.at("far").durationSeconds)) << "not taken for the video's end";

    // The cue point starts at 50000 of 60000 ms. With 9000 it would end at 59000, close to the
    // video's end, and the duration becomes the marker -1; with 8000 it ends at 58000 and stays 8
    // seconds. A given -1 is the marker already and isn't divided by 1000.
    struct Case
    {
        int durationMillis;
        float expected;
    } ends[] = {{9000, -1.0f}, {8000, 8.0f}, {-1, -1.0f}};
    for (const Case& c : ends)
    {
        const VideoInfo e = readVideo(R"({"length":60000,"cuePoints":[{"name":"e","type":"promotion",
            "milliseconds":50000,"metadata":{"name":"end","durationMillis":)" +
                                      std::to_string(c.durationMillis) + "}}]}");
        EXPECT_FLOAT_EQ(e.cuePointMetadata.at("end").durationSeconds, c.expected) << c.durationMillis;
        // Taken from the screen width that readVideo passes, not from the text.
        EXPECT_EQ(e.cuePointMetadata.at("end").referenceWidth, 2048);
    }
}

} // namespace
