// Channel settings over a session configuration that holds given values: defaults, value rules, the
// brand rules, the device query, content paths and the re-issue of playback addresses.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/channel/tests/ChannelConfigFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace reelwix;
using util::JSON;

// Follows settings from the session configuration through the getters into the requests built from
// them. The fixture creates one ChannelConfig, and use() replaces the values beneath it, so the
// getters must read the current values on each call. The brand tests show how a group id selects
// the keys that apply. The request tests take a snapshot of the settings and build content paths
// and parameters from it, while playback requests are built from an address alone.
class ChannelConfigTest : public channeltest::ChannelConfigFixture
{
};

TEST_F(ChannelConfigTest, DefaultsWithoutRemoteValues)
{
    EXPECT_EQ(config->getPrerollPlacement(), "ChannelInterstitial");
    EXPECT_EQ(config->getMidrollPlacement(), "ChannelMidroll");
    EXPECT_EQ(config->getVideoAdsRatio(), 1);
    EXPECT_EQ(config->getPromoReferenceWidth(), 2048);
    EXPECT_EQ(config->getPromoReferenceHeight(), 1536);
    EXPECT_EQ(config->getServiceName(), "channel");
    EXPECT_EQ(config->getServiceVersion(), "1.2.1");
    EXPECT_EQ(config->getFrontUrl(), "https://cloud.tazel.net/channelfront/1.2/cinemaPanel");
    EXPECT_EQ(config->getEnvironmentUrl(), "https://cloud.tazel.net/");
    EXPECT_EQ(config->getSharingUrl("reelwix"), "https://cloud.tazel.net/channel/1.2/social/metadata/");
    EXPECT_EQ(config->getRedirectUrl("nobrand"), "https://channel.tazel.net");
    // The main group is on unless a value turns it off, whereas an empty group id is off by
    // default.
    EXPECT_TRUE(config->isChannelEnabled("reelwix"));
    EXPECT_FALSE(config->isChannelEnabled(""));
    EXPECT_FALSE(config->isAgeRatingEnabled());
    EXPECT_FALSE(config->isPromoIosEnabled());
    // The fixture passes null for both callables, so there is no source for a default group and
    // the id stays empty.
    EXPECT_EQ(config->getDefaultGroupId(), "") << "nothing read without callables";
}

TEST_F(ChannelConfigTest, ValueRules)
{
    struct Case
    {
        const char* values;
        int32_t ratio;
        bool enabled;
    } cases[] = {
        {R"({"channel.videoAdsRatio":"3x","channel.enabled":"1"})", 3, true},
        {R"({"channel.videoAdsRatio":"-2","channel.enabled":"0"})", -2, false},
        {R"({"channel.videoAdsRatio":"","channel.enabled":""})", 1, true}, // empty counts as missing
        {R"({"channel.videoAdsRatio":"abc","channel.enabled":true})", 0, false}, // a Bool reads "true"
        {R"({"channel.videoAdsRatio":7,"channel.enabled":1})", 7, true},          // a Number its digits
        {R"({"channel.videoAdsRatio":"99999999999"})", 2147483647, true},
    };
    for (const Case& c : cases)
    {
        use(c.values);
        EXPECT_EQ(config->getVideoAdsRatio(), c.ratio) << c.values;
        EXPECT_EQ(config->isChannelEnabled("reelwix"), c.enabled) << c.values;
    }
}

TEST_F(ChannelConfigTest, BrandRulesMapGroupsToTheirKeys)
{
    // Family has no enabled or redirect_enabled key here, and gaming has no sharing address, so
    // the table shows both the flags' defaults and the fallbacks between brands.
    use(R"({"channel.gaming.groupId":"games","channel.gaming.enabled":"1","channel.gaming.redirect_enabled":"1",
            "channel.gaming.redirect_url":"https://games","channel.family.groupId":"fam",
            "channel.family.redirect_url":"https://fam","channel.family.sharing_url":"https://famshare/",
            "channel.sharing_url":"https://share/","channel.redirect_enabled":"1"})");
    // "games" has no sharing address of its own and gets the main one. "fam" finds its own
    // addresses, but its missing flags read as off. A group that matches no brand gets the default
    // redirect address, yet the family's sharing address.
    struct Case
    {
        const char* group;
        bool enabled, redirect;
        const char* redirectUrl;
        const char* sharingUrl;
    } cases[] = {
        {"reelwix", true, true, "https://channel.tazel.net", "https://share/"},
        {"games", true, true, "https://games", "https://share/"},
        {"fam", false, false, "https://fam", "https://famshare/"},
        {"other", false, false, "https://channel.tazel.net", "https://famshare/"},
        {"", false, false, "https://channel.tazel.net", "https://famshare/"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(config->isChannelEnabled(c.group), c.enabled) << c.group;
        EXPECT_EQ(config->isRedirectEnabled(c.group), c.redirect) << c.group;
        EXPECT_EQ(config->getRedirectUrl(c.group), c.redirectUrl) << c.group;
        EXPECT_EQ(config->getSharingUrl(c.group), c.sharingUrl) << c.group;
    }
    // The second brand is the one whose settings start with "channel.gaming".
    EXPECT_TRUE(config->isSecondBrandEnabled());

    // With the second brand's group unset, an empty group id matches it.
    use(R"({"channel.gaming.redirect_enabled":"1"})");
    // The unset group id reads as empty and so equals the empty group passed in, which makes the
    // gaming redirect flag apply. The enabled flag on the next line stays off because its key is
    // missing, unlike the main group's.
    EXPECT_TRUE(config->isRedirectEnabled(""));
    EXPECT_FALSE(config->isChannelEnabled(""));
    use("{}");
    EXPECT_FALSE(config->isRedirectEnabled(""));
}

TEST_F(ChannelConfigTest, DeviceQueryAndContentPaths)
{
    ak::DeviceProfile profile = ak::Device::Current().Profile();
    // The profile belongs to the whole process, so it is kept here and put back below; otherwise
    // later tests would see this device.
    const ak::DeviceProfile saved = profile;
    profile.systemVersion = "12.4";
    profile.machine = "iPhone10,3";
    ak::Device::Current().SetProfile(profile);
    ChannelSettings settings;
    settings.width = 2048;
    settings.height = 1536;
    config->setSettings(settings);
    // The comma in the model is escaped because this text goes into a URL as it is.
    EXPECT_EQ(config->getDeviceQuery(), "on=iOS&ov=12.4&dm=iPhone10%2C3&sw=2048&sh=1536");
    // Texts long enough to be written off the stack, every byte escaped, and numbers of the template
    // renderer's own form.
    const std::string model(300, ',');
    std::string escaped;
    for (size_t i = 0; i < model.size(); ++i)
        escaped += "%2C";
    // Numbers keep six significant digits, so 1234567 becomes 1.23457e+06, while -999999 below has
    // just six and stays whole. Usual screen sizes such as 2048 are unaffected.
    EXPECT_EQ(ChannelConfig::deviceQuery("", model, -7, 1234567),
              "on=iOS&ov=&dm=" + escaped + "&sw=-7&sh=1.23457e+06");
    // A space becomes %20, not a plus sign.
    EXPECT_EQ(ChannelConfig::deviceQuery("1 2", "", 0, -999999), "on=iOS&ov=1%202&dm=&sw=0&sh=-999999");

    lang::Ptr<ChannelRequests> requests(new ChannelRequests(config.get(), session));
    // The values are taken while the test profile is in force. Everything below works on this
    // copy, so restoring the real profile does not change the expected system version or model.
    ChannelRequests::ContentValues values = requests->takeContentValues();
    EXPECT_EQ(values.deviceModel, "iPhone10,3");
    ak::Device::Current().SetProfile(saved);

    // The main group maps to "content". The second brand's group maps to "gaming", but only while
    // that brand is enabled; otherwise a group id is used as the path's first part. That is why
    // "games" gives "games/videos" when the brand is off, and why an empty group gives
    // "gaming/videos" when the brand is on with no group set.
    struct Case
    {
        bool secondEnabled;
        const char* secondGroup;
        const char* group;
        const char* video;
        const char* path;
    } cases[] = {
        {false, "", "reelwix", "", "content/videos"},
        {false, "", "reelwix", "clip1", "content/videos/clip1"},
        {false, "", "abc", "", "abc/videos"},
        {false, "", "g7", "clip9", "g7/videos/clip9"},
        {false, "", "", "", "/videos"},
        {true, "", "", "", "gaming/videos"},
        {true, "games", "games", "v", "gaming/videos/v"},
        {false, "games", "games", "", "games/videos"},
    };
    for (const Case& c : cases)
    {
        values.secondBrandEnabled = c.secondEnabled;
        values.secondBrandGroupId = c.secondGroup;
        EXPECT_EQ(ChannelRequests::contentPath(c.group, c.video, values), c.path) << c.group << "/" << c.video;
    }
    const hxn::ServiceRequest request = ChannelRequests::contentRequest("reelwix", "", values);
    EXPECT_EQ(request.getServiceName(), "channel");
    EXPECT_EQ(request.getServiceVersion(), "1.2.1");
    EXPECT_FALSE(request.isAppScoped());
    // Parameters hold the raw text, with the comma unescaped, in contrast to the device query
    // above; the order is part of the comparison.
    const hxn::StringPairs expected{{"on", "iOS"}, {"ov", "12.4"}, {"dm", "iPhone10,3"}, {"sw", "2048"}, {"sh", "1536"}};
    EXPECT_EQ(request.getRequest().getParameters(), expected);
}

TEST(ChannelPlayback, AddressesAreReissuedAsServiceRequests)
{
    EXPECT_EQ(ChannelRequests::appendEventParameter("https://h/p", "Q25"), "https://h/p&event=Q25");
    EXPECT_EQ(ChannelRequests::appendEventParameter("https://h/p?x=1", "END"), "https://h/p?x=1&event=END");
    // Service and version are the first two parts of the address path, and the rest after one
    // slash is kept, so "/s/v//p" leaves "/p". A query part counts only if it has exactly one "=":
    // "a=" is kept with an empty value, while "flag", "a=b=c" and "t=a+b/c=" are dropped. Escapes
    // such as %2B stay as written.
    struct Case
    {
        const char* url;
        const char* service;
        const char* version;
        const char* path;
        hxn::StringPairs parameters;
    } cases[] = {
        {"https://api.tazel.net/channel/1.2/a/b?x=1&event=Q25", "channel", "1.2", "a/b", {{"x", "1"}, {"event", "Q25"}}},
        {"https://x.tazel.net/channel/1.2/p?t=a+b/c=&a=&flag&a=b=c", "channel", "1.2", "p", {{"a", ""}}},
        {"https://x.tazel.net/channel/1.2/p?t=a%2Bb", "channel", "1.2", "p", {{"t", "a%2Bb"}}},
        {"https://x.tazel.net/channel/1.2/playback/v1", "channel", "1.2", "playback/v1", {}},
        {"https://x.tazel.net/s/v//p?", "s", "v", "/p", {}},
    };
    for (const Case& c : cases)
    {
        const hxn::ServiceRequest r = ChannelRequests::playbackRequest(c.url);
        EXPECT_EQ(r.getServiceName(), c.service) << c.url;
        EXPECT_EQ(r.getServiceVersion(), c.version) << c.url;
        EXPECT_EQ(r.getPath(), c.path) << c.url;
        EXPECT_EQ(r.getRequest().getParameters(), c.parameters) << c.url;
    }
    // The first address has a foreign host; the others lack a path after the version, or more.
    // Each is refused with an exception, so no request is made from a partial address.
    for (const char* bad : {"https://example.com/channel/1.2/p?a=1", "https://x.tazel.net/channel", "https://x.tazel.net/channel/1.2", ""})
        EXPECT_THROW(ChannelRequests::playbackRequest(bad), hxn::Exception) << bad;
}

TEST_F(ChannelConfigTest, RequestsRefuseAMissingConfigOrSession)
{
    try
    {
        // Both arguments are null, and the message names the config, so that check comes first.
        // The exception is caught by hand because its text is compared too.
        ChannelRequests requests(nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "ChannelRequests::ChannelRequests: Invalid 'config' argument.");
    }
    try
    {
        ChannelRequests requests(config.get(), nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ(e.what(), "ChannelRequests::ChannelRequests: Invalid 'identity' in config.");
    }
}

} // namespace
