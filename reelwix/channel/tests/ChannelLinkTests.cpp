// Deep links: video links, channel links with "%2F", ads links, ids that are not handled, and the model
// look-ups behind them.
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{

using namespace reelwix;

// parseVideoLink is a static call, so these rows need no handler and no model. An id that the link
// doesn't hold comes back as an empty string, not as an error.
TEST(ChannelLinks, VideoLinks)
{
    // In the "video/" form the id runs to the next slash, and the group is looked for on its own:
    // "video/clip1/x/group/g2/y" gives clip1 and g2 although "x" stands between them. In the
    // "channels/" form the first segment is passed over and the second is the video, so
    // "channels/c1/v7" gives v7 and "channels/c1/" gives nothing.
    struct Case
    {
        const char* link;
        const char* videoId;
        const char* groupId;
    } cases[] = {
        {"myapp://reelwix/video/clip1/group/g1", "clip1", "g1"},
        {"myapp://reelwix/video/clip1", "clip1", ""},
        {"reelwix/video/clip1/x/group/g2/y", "clip1", "g2"},
        {"reelwix/video/clip1/", "clip1", ""},
        {"reelwix/video/", "", ""},
        {"https://channel.tazel.net/channels/c1/v7", "v7", ""},
        {"https://channel.tazel.net/channels/c1/", "", ""},
        {"https://cloud.tazel.net/channel/v8", "v8", ""},
        {"reelwix/channels/a/b", "b", ""},
        {"nothing here", "", ""},
    };
    for (const Case& c : cases)
    {
        // New strings for each row, so an id found in one row can't pass for a result of the next.
        std::string videoId, groupId;
        ChannelDeepLinkHandler::parseVideoLink(c.link, videoId, groupId);
        EXPECT_EQ(videoId, c.videoId) << c.link;
        EXPECT_EQ(groupId, c.groupId) << c.link;
    }
}

// The two ids are extracted by separate calls on the same link, so a link can yield a group
// without a channel, as "group/g1/" does.
TEST(ChannelLinks, ChannelLinksDecodeSlashes)
{
    // A group id counts once a slash closes it: "group/g1" gives nothing, "group/g1/" gives g1. A
    // channel id may end the link. Encoded slashes work in both letter cases, and "%2fmore" after
    // c1 shows that a decoded slash ends the id too. With "other" in place of "reelwix" neither id
    // is found.
    struct Case
    {
        const char* link;
        const char* groupId;
        const char* channelId;
    } cases[] = {
        {"myapp://reelwix/group/g1/channel/c1", "g1", "c1"},
        {"myapp:%2F%2Freelwix%2Fgroup%2Fg1%2Fchannel%2Fc1", "g1", "c1"},
        {"myapp:%2f%2freelwix%2fgroup%2fg1%2fchannel%2fc1%2fmore", "g1", "c1"},
        {"myapp://reelwix/group/g1", "", ""},
        {"myapp://reelwix/group/g1/", "g1", ""},
        {"myapp://reelwix/group/", "", ""},
        {"myapp://reelwix/group/g1/channel/", "g1", ""},
        {"myapp://other/group/g1/channel/c1", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChannelDeepLinkHandler::extractGroupId(c.link), c.groupId) << c.link;
        EXPECT_EQ(ChannelDeepLinkHandler::extractChannelId(c.link), c.channelId) << c.link;
    }
}

// parseAdsLink reports through its result whether the link is an ads link at all, and through the
// struct which ids it had.
TEST(ChannelLinks, AdsLinks)
{
    // A bare "OpenReelwix" is taken with no ids, while a prefix before the word makes it another
    // link. One bad segment refuses the whole link: in "OpenReelwix/g1/c2/a?b" the first two ids
    // are fine, yet none of the three is handed out.
    struct Case
    {
        const char* link;
        bool taken;
        const char *groupId, *channelId, *videoId;
    } cases[] = {
        {"OpenReelwix/g1/c2/clip3", true, "g1", "c2", "clip3"},
        {"OpenReelwix/g1", true, "g1", "", ""},
        {"OpenReelwix", true, "", "", ""},
        {"xOpenReelwix/g1", false, "", "", ""},
        {"OpenReelwix/../c/v", false, "", "", ""},
        {"OpenReelwix/g1/c2/a?b", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        // A new struct for each row: the refused rows expect empty ids, which a struct kept from
        // an earlier row could still hold.
        AdsLink link;
        EXPECT_EQ(ChannelDeepLinkHandler::parseAdsLink(c.link, link), c.taken) << c.link;
        EXPECT_EQ(link.groupId, c.groupId) << c.link;
        EXPECT_EQ(link.channelId, c.channelId) << c.link;
        EXPECT_EQ(link.videoId, c.videoId) << c.link;
    }
}

// Counts error records with the "Reelwix" tag while it lives. The constructor registers the object
// and the destructor removes it, so the log keeps no pointer to a listener that has left its
// scope.
class ReelwixErrors : public lang::log::Listener
{
public:
    ReelwixErrors() { lang::log::addListener(this); }
    ~ReelwixErrors() override { lang::log::removeListener(this); }
    // The comparison is a bool, so a matching record adds 1 and others add 0.
    void onRecord(const lang::log::Record& r) override { count += r.tag == "Reelwix" && r.level == lang::log::ERROR; }
    // Reading also resets the count, so each check covers just the errors since the previous
    // take().
    size_t take() { return std::exchange(count, 0); }
    size_t count = 0;
};

TEST(ChannelLinks, LinksResolveThroughTheModelAndRefuseUnsafeIds)
{
    ReelwixErrors errors;
    lang::Ptr<ChannelModel> model(new ChannelModel(""));
    // An ASSERT, because the look-ups below have nothing to find if this content is refused.
    ASSERT_TRUE(model->setGroupContent(
        "g1",
        R"({"content":[{"id":"clip1","contentUrl":"https://cdn/c1","title":"One"}],
            "categories":[{"id":"c1","title":"Cats","marketingName":"M","content":["clip1"]}]})",
        "1"));
    // The handler gets a raw pointer. `model` is declared first, so its Ptr is released after the
    // handler's.
    lang::Ptr<ChannelDeepLinkHandler> handler(new ChannelDeepLinkHandler(model.get()));
    bool ios = true, android = false;

    // The link holds two ids and nothing else; title and contentUrl can come only from the model's
    // entry for clip1.
    const VideoInfo known = handler->getVideoInfoFromLink("app://reelwix/video/clip1/group/g1", ios, android, 2048, 1536);
    EXPECT_EQ(known.title, "One");
    EXPECT_EQ(known.contentUrl, "https://cdn/c1");
    // clip9 isn't in g1's content, so the answer is built from the link: both ids are set and the
    // content fields stay empty.
    const VideoInfo unknown = handler->getVideoInfoFromLink("app://reelwix/video/clip9/group/g1", ios, android, 2048, 1536);
    EXPECT_EQ(unknown.id, "clip9");
    EXPECT_EQ(unknown.groupId, "g1");
    EXPECT_TRUE(unknown.contentUrl.empty());
    EXPECT_FALSE(unknown.shareable) << "a record from the link alone has every other field empty";
    // A video id without a group gives an empty record, even for clip1, which the model knows
    // under g1.
    EXPECT_TRUE(handler->getVideoInfoFromLink("app://reelwix/video/clip1", ios, android, 2048, 1536).id.empty());
    EXPECT_TRUE(handler->getVideoInfoFromLink("https://channel.tazel.net/channels/c1/v", ios, android, 2048, 1536).id.empty());

    EXPECT_EQ(errors.take(), 0u) << "links of no form, or without a group, are not damaged";
    // Each link has one id that is refused after decoding: the video in three of them, the group
    // in the one ending in "..". The result is an empty record, not one made from the link alone
    // as for clip9.
    for (const char* unsafe : {"app://reelwix/video/..%2F..%2Fadmin/group/g1", "app://reelwix/video/a?b/group/g1",
                               "app://reelwix/video/clip1/group/..", "app://reelwix/video/cl%20ip/group/g1"})
    {
        EXPECT_TRUE(handler->getVideoInfoFromLink(unsafe, ios, android, 2048, 1536).id.empty()) << unsafe;
        EXPECT_EQ(errors.take(), 1u) << unsafe << ": a damaged link is one line";
    }

    const ChannelLinkInfo channel = handler->getChannelInfoFromLink("app://reelwix/group/g1/channel/c1");
    EXPECT_EQ(channel.title, "Cats");
    EXPECT_EQ(channel.groupId, "g1");
    EXPECT_EQ(channel.content, std::vector<std::string>{"clip1"});
    // As with videos, a channel id that is well formed but not in the model gives a record with
    // the id and no title.
    const ChannelLinkInfo absent = handler->getChannelInfoFromLink("app://reelwix/group/g1/channel/c9");
    EXPECT_EQ(absent.id, "c9");
    EXPECT_TRUE(absent.title.empty());
    EXPECT_TRUE(handler->getChannelInfoFromLink("app://reelwix/group/g1/channel/..").id.empty());
    // Wrong types are treated differently by member: a number inside `content` throws to the
    // caller, a number as `id` just leaves the id empty.
    EXPECT_THROW(ChannelDeepLinkHandler::parseChannelInfo(util::JSON::parse(R"({"id":"c","content":[1]})")),
                 util::JSON::BadType);
    EXPECT_TRUE(ChannelDeepLinkHandler::parseChannelInfo(util::JSON::parse(R"({"id":1})")).id.empty());

    // Drops whatever the channel look-ups above have logged, so that the count of 2 below belongs
    // to the two texts alone.
    errors.take();
    // The first text doesn't parse; the second parses but has a string for `length`. Both end in
    // an empty record and a log line, so the caller of videoInfoFromText sees no exception.
    EXPECT_TRUE(handler->videoInfoFromText("g1", "{", ios, android, 2048, 1536).id.empty());
    EXPECT_TRUE(handler->videoInfoFromText("g1", R"({"id":"v","length":"x"})", ios, android, 2048, 1536).id.empty());
    EXPECT_EQ(errors.take(), 2u) << "one line for each damaged answer";
    EXPECT_EQ(handler->videoInfoFromText("g1", R"({"id":"v","contentUrl":"u"})", ios, android, 2048, 1536).id, "v");

    EXPECT_FALSE(handler->hasPendingLink());
    // The pending link keeps the screen size beside the link. After the clear, getPendingLink()
    // can still be called and answers a height of 0 instead of the 480 stored here.
    handler->setPendingLink(PendingDeepLink("app://reelwix/video/v/group/g1", 640, 480));
    EXPECT_TRUE(handler->hasPendingLink());
    EXPECT_EQ(handler->getPendingLink().width, 640);
    handler->clearPendingLink();
    EXPECT_FALSE(handler->hasPendingLink());
    EXPECT_EQ(handler->getPendingLink().height, 0);
}

} // namespace
