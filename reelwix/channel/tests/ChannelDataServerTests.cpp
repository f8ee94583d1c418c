// The channel's data road against the fake cloud over HTTPS: the session configuration, group and
// single-video content into the model, deep-linked videos, playback events re-issued with their raw
// tokens, failing answers, and an owner destroyed while its workers still run.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/Session.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/platform/PlatformQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace reelwix;
using Route = testserver::TestServer::CloudRoute;
using roadtest::pumpUntil;

// Collects what a content request reported. With neither field set no callable has run yet, so a
// timeout can be told from a failure.
struct Outcome
{
    // Presence counts, not length: an empty 200 answer stores "" here and done() is still true.
    std::optional<std::string> body;
    bool failed = false;
    bool done() const { return body || failed; }
};

// Each test drives one ChannelRequests against the fake cloud with a pinned device and screen
// size, so addresses and queries can be compared as literal text.
class ChannelDataServer : public roadtest::ScratchTest
{
protected:
    // The literals expected in the tests come from here: iOS, 12.4 and iPhone10,3 with 1334 by 750
    // give "on=iOS&ov=12.4&dm=iPhone10%2C3&sw=1334&sh=750". Changing one value means changing
    // those expectations.
    void SetUp() override
    {
        ScratchTest::SetUp();
        // Kept before the change, because the current device is shared with other tests and
        // TearDown has to put this profile back.
        savedProfile = ak::Device::Current().Profile();
        ak::DeviceProfile profile = savedProfile;
        profile.systemName = "iOS";
        profile.systemVersion = "12.4";
        profile.machine = "iPhone10,3";
        ak::Device::Current().SetProfile(profile);
        server().resetServiceRoutes();
        server().clearRequests();
        server().setChannelFolder(TORVO_CHANNEL_SAMPLES);
        server().setAccessToken("channel-token");
        session = roadtest::makeSession(server().httpsUrl(""), "channel-token");
        configuration = std::make_unique<hxn::Configuration>(session);
        // ChannelConfig gets a raw pointer to the configuration, so the configuration must outlive
        // it. No callbacks are passed, since these tests do not wait for this object's own fetch.
        config = std::make_unique<ChannelConfig>(configuration.get(), nullptr, nullptr);
        ChannelSettings settings;
        settings.width = 1334;
        settings.height = 750;
        config->setSettings(settings);
        requests = lang::Ptr<ChannelRequests>(new ChannelRequests(config.get(), session));
    }
    // The order follows the raw pointers: requests go first, then their workers run out, and only
    // then are the config, the configuration under it and the session released.
    void TearDown() override
    {
        requests = nullptr;
        // Dropping the requests does not end their workers. The count is static, not per object,
        // so a worker left over here would also disturb the next test that reads it.
        EXPECT_TRUE(pumpUntil([] { return ChannelRequests::getLiveWorkerCount() == 0; }));
        config.reset();
        configuration.reset();
        session.reset();
        ak::Device::Current().SetProfile(savedProfile);
        server().releaseStalls();
        server().resetServiceRoutes();
        ScratchTest::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }

    // Runs one content request to its end. An empty videoId asks for the whole group, a filled one
    // for that single video. Both callables write into a local by reference, so the pump has to
    // see one of them run before the function returns.
    Outcome content(const std::string& groupId, const std::string& videoId = "")
    {
        Outcome outcome;
        requests->requestVideo(
            videoId, groupId, [&](const std::string& body) { outcome.body = body; }, [&] { outcome.failed = true; });
        EXPECT_FALSE(outcome.done()) << "never inside the call";
        EXPECT_TRUE(pumpUntil([&] { return outcome.done(); }));
        return outcome;
    }
    // The optional keeps "no answer yet" apart from "failed". If the pump gives up, the
    // expectation fails and the result reads as false.
    bool playback(const std::string& url, const std::string& event)
    {
        std::optional<bool> sent;
        requests->sendPlaybackEvent(url, event, [&] { sent = true; }, [&] { sent = false; });
        EXPECT_TRUE(pumpUntil([&] { return sent.has_value(); }));
        return sent.value_or(false);
    }
    // The recorder lives as long as the test, so this is a running total. To judge a single step,
    // take the difference before and after it.
    size_t reelwixErrors()
    {
        size_t count = 0;
        for (const auto& entry : log.entries())
            count += entry.tag == "Reelwix" && entry.level == lang::log::ERROR;
        return count;
    }

    // Declared first, so it is built before the other members and destroyed after them; lines
    // logged while they go away still find a recorder.
    roadtest::LogRecorder log;
    ak::DeviceProfile savedProfile;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<hxn::Configuration> configuration;
    // Holds a raw pointer to configuration and is itself handed to requests as one. Declaration
    // order and TearDown both release the user before the used.
    std::unique_ptr<ChannelConfig> config;
    lang::Ptr<ChannelRequests> requests;
};

TEST_F(ChannelDataServer, GroupContentFillsTheModelWithCategoriesAndCuePoints)
{
    const Outcome answer = content("reelwix");
    ASSERT_TRUE(answer.body);
    const auto sent = server().cloudRequests(Route::ChannelContent);
    ASSERT_EQ(sent.size(), 1u);
    // The group "reelwix" is served under the path segment "content", whereas other groups appear
    // under their own id, such as "/channel/1.2.1/abc/videos".
    EXPECT_EQ(sent[0].path, "/channel/1.2.1/content/videos");
    // The raw query shows the comma encoded as %2C; the next check reads the same parameter
    // decoded.
    EXPECT_EQ(sent[0].query, "on=iOS&ov=12.4&dm=iPhone10%2C3&sw=1334&sh=750");
    EXPECT_EQ(sent[0].param("dm"), "iPhone10,3");

    lang::Ptr<ChannelModel> model(new ChannelModel(""));
    ASSERT_TRUE(model->setGroupContent("reelwix", *answer.body, "1700000000"));
    EXPECT_EQ(model->getCategories("reelwix").size(), 2u);
    ASSERT_EQ(model->getVideos("reelwix").size(), 3u);
    const VideoInfo intro = parseVideoInfo("reelwix", model->findVideo("reelwix", "intro"), true, 2048, 1536);
    EXPECT_EQ(intro.length, 60000);
    ASSERT_EQ(intro.cuePoints.size(), 2u);
    EXPECT_EQ(intro.cuePoints[0].type, "midroll");
    // Cue points are timed in seconds while the video's length is in milliseconds: 20.0 here lies
    // a third of the way into a length of 60000.
    EXPECT_FLOAT_EQ(intro.cuePoints[0].time, 20.0f);
    ASSERT_EQ(intro.cuePointMetadata.count("mainView"), 1u);
    EXPECT_FLOAT_EQ(intro.cuePointMetadata.at("mainView").heightFactor, 0.15f);
    EXPECT_EQ(intro.category, "cats");
    // The time passed to setGroupContent must survive in the saved text, because a later resume
    // judges from it whether the content is old enough to fetch again.
    EXPECT_NE(model->toString().find("lastGroupContentUpdatedTimestamp"), std::string::npos);
    EXPECT_EQ(reelwixErrors(), 0u);
    roadtest::writeAnswerCorpus(server().answers("/channel/"), "channel_content", "group");
}

// Follows a link in the three steps the code needs: the link yields ids only, the ids make a
// single-video request, and the answer's text yields the playable address.
TEST_F(ChannelDataServer, ADeepLinkedVideoResolvesByASingleVideoRequest)
{
    lang::Ptr<ChannelModel> model(new ChannelModel(""));
    lang::Ptr<ChannelDeepLinkHandler> links(new ChannelDeepLinkHandler(model.get()));
    bool ios = true, android = false;
    const VideoInfo fromLink = links->getVideoInfoFromLink("game://reelwix/video/bonus/group/g7", ios, android, 2048, 1536);
    // The id is filled although the model is empty. An empty contentUrl beside a filled id means
    // "known by name, ask the service"; an empty id means the link is refused.
    ASSERT_EQ(fromLink.id, "bonus");
    ASSERT_TRUE(fromLink.contentUrl.empty()) << "not in the model: the service is asked";
    links->setPendingLink(PendingDeepLink("game://reelwix/video/bonus/group/g7", 1334, 750));

    const Outcome answer = content(fromLink.groupId, fromLink.id);
    ASSERT_TRUE(answer.body);
    const auto sent = server().cloudRequests(Route::ChannelContent);
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole target instead of the path, so a device query added to a single-video
    // request would fail here, unlike the group request, which carries one.
    EXPECT_EQ(sent[0].target, "/channel/1.2.1/g7/videos/bonus");
    const VideoInfo video = links->videoInfoFromText("g7", *answer.body, ios, android, 2048, 1536);
    EXPECT_EQ(video.contentUrl, "https://cdn.tazel.net/channel/bonus.ogg");
    EXPECT_EQ(video.groupId, "g7");
    links->clearPendingLink();

    // An id that would leave the content path is not handled, so nothing is asked.
    EXPECT_TRUE(links->getVideoInfoFromLink("game://reelwix/video/..%2Fadmin/group/g7", ios, android, 2048, 1536).id.empty());
    // The group is checked as strictly as the video id: decoded, "a%3Fb" is "a?b", and the
    // question mark would cut the path short and begin a query.
    EXPECT_TRUE(links->getVideoInfoFromLink("game://reelwix/video/v/group/a%3Fb", ios, android, 2048, 1536).id.empty());
}

TEST_F(ChannelDataServer, PlaybackEventsArriveOnTheReissuedPathWithTheRawToken)
{
    const Outcome answer = content("reelwix");
    ASSERT_TRUE(answer.body);
    const VideoInfo intro = parseVideoInfo("reelwix", util::JSON::parse(*answer.body)["content"][size_t(0)], true,
                                           2048, 1536);
    ASSERT_FALSE(intro.playbackProgressUrl.empty());
    EXPECT_TRUE(playback(intro.playbackProgressUrl, "Q25"));
    EXPECT_TRUE(playback(intro.playbackProgressUrl, "END"));
    // The overload without an event name reports the start of playback.
    std::optional<bool> started;
    requests->sendPlaybackEvent(intro.playbackStartUrl, [&] { started = true; }, [&] { started = false; });
    ASSERT_TRUE(pumpUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);

    const auto sent = server().cloudRequests(Route::ChannelPlayback);
    // The order is fixed because each event was waited for before the next was sent: Q25, END,
    // then the start.
    ASSERT_EQ(sent.size(), 3u);
    const char* events[] = {"Q25", "END"};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(sent[i].path, "/channel/1.2/playback/intro/progress");
        // The token is neither decoded nor read as form data: "+" does not become a space and
        // "%3D" does not become "=". Sending then encodes each character once, "+" to %2B, "/" to
        // %2F and "%" to %25, which turns "%3D" into "%253D". Decoding first would send a
        // different token.
        EXPECT_EQ(sent[i].param("tk"), "ab+/c%3D") << "taken as it stands, encoded once";
        EXPECT_EQ(sent[i].query, std::string("tk=ab%2B%2Fc%253D&event=") + events[i]);
    }
    EXPECT_EQ(sent[2].path, "/channel/1.2/playback/intro");
    // The start report names the video where the progress reports name an event.
    EXPECT_EQ(sent[2].query, "tk=ab%2B%2Fc%253D&video=intro");

    // An address of another domain is damaged: one line, the failure path.
    EXPECT_FALSE(playback("https://example.com/channel/1.2/playback/x?a=1", "Q50"));
    // The logged address already has the event joined on, with "&" because the address brought a
    // query of its own.
    EXPECT_TRUE(log.has("Reelwix", "Failed to log PlaybackEvent: the playback address names no channel service: "
                                   "https://example.com/channel/1.2/playback/x?a=1&event=Q50"));
    // Counts over the whole test, so it also shows that the three delivered events logged no
    // error.
    EXPECT_EQ(reelwixErrors(), 1u);
}

// Success is not simply any 2xx status: 204 takes the failure path, while a 200 with an empty body
// succeeds and delivers "".
TEST_F(ChannelDataServer, FailingAnswersEndInTheFailureCallable)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        bool succeeds;
    } cases[] = {
        {"no content", 204, "", false},
        {"a server error", 500, "{\"error\":\"boom\"}", false},
        {"an empty 200", 200, "", true},
    };
    for (const Case& c : cases)
    {
        server().scriptCloudAnswers(Route::ChannelContent, {{c.status, c.body, 0, false}});
        // Earlier cases have logged errors already, so each case is judged by the increase: one
        // line for a failure, none for a success.
        const size_t errorsBefore = reelwixErrors();
        const Outcome outcome = content("abc");
        EXPECT_EQ(outcome.body.has_value(), c.succeeds) << c.name;
        EXPECT_EQ(outcome.failed, !c.succeeds) << c.name;
        if (c.succeeds)
        {
            EXPECT_EQ(*outcome.body, "") << c.name;
        }
        EXPECT_EQ(reelwixErrors() - errorsBefore, c.succeeds ? 0u : 1u) << c.name;
    }
    EXPECT_EQ(server().cloudRequests(Route::ChannelContent).back().path, "/channel/1.2.1/abc/videos");
    bool named = false;
    // The 204 case left an error line too, so all entries are searched for the one that carries
    // the 500 answer's body.
    for (const auto& entry : log.entries())
        named |= entry.tag == "Reelwix" && entry.function == "getVideosContentRequest" &&
                 entry.message == "ChannelRequests::getVideosContentRequest failed: {\"error\":\"boom\"}";
    EXPECT_TRUE(named) << "the failure line names the worker and carries the answer's body";

    // A refused token is refreshed once and the request repeated.
    server().setAccessToken("rotated");
    // The session still holds "channel-token" while the server now accepts only "rotated", so the
    // next request is refused first. Exactly one more refresh proves that the repeat succeeded
    // without a loop.
    const size_t refreshes = server().refreshCount();
    EXPECT_TRUE(content("reelwix").body);
    EXPECT_EQ(server().refreshCount(), refreshes + 1);

    // Without an access token nothing is sent.
    auto anonymous = roadtest::makeSession(server().httpsUrl(""), "");
    lang::Ptr<ChannelRequests> offline(new ChannelRequests(config.get(), anonymous));
    bool failed = false;
    // A missing token must still end in the failure callable, or the caller would wait for an
    // answer that cannot come.
    offline->requestVideos("reelwix", [](const std::string&) {}, [&] { failed = true; });
    EXPECT_TRUE(pumpUntil([&] { return failed; }));
}

TEST_F(ChannelDataServer, FrontPageAddressNeedsNoNetwork)
{
    // Changes a copy and sets it back whole, so the width and height from SetUp stay in the
    // expected address.
    ChannelSettings settings = config->getSettings();
    settings.locale = "de_DE";
    config->setSettings(settings);
    Outcome outcome;
    requests->requestChannelFrontUrl("g1", [&](const std::string& url) { outcome.body = url; },
                                     [&] { outcome.failed = true; });
    ASSERT_TRUE(pumpUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.body);
    EXPECT_EQ(*outcome.body, "https://cloud.tazel.net/channelfront/1.2/cinemaPanel?on=iOS&ov=12.4&dm=iPhone10%2C3"
                             "&sw=1334&sh=750&locale=de_DE&bundleId=" +
                                 getBundleIdentifier() + "&groupId=g1&accessToken=channel-token");
    // Requests were cleared in SetUp, so zero covers the entire test: settings, bundle identifier
    // and the session's token are enough to build the address.
    EXPECT_EQ(server().requestCount(), 0u);
}

// Separates two kinds of missing value. A readable answer without the key makes the channel ready
// with an empty default group; a refused answer reports an error and leaves the built-in
// "reelwix".
TEST_F(ChannelDataServer, ConfigurationAnswersReachTheSettings)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool ready;
        const char* defaultGroup;
    } cases[] = {
        {"a configured group", R"({"config":{"channel.default.groupId":"g5","channel.videoAdsRatio":"3"}})", true, "g5"},
        {"no default group", R"({"config":{"channel.enabled":"1"}})", true, ""},
        {"no config member", R"({"other":1})", true, ""},
        {"a null refuses the whole answer", R"({"config":{"channel.default.groupId":"g5","x":null}})", false, "reelwix"},
        {"an array refuses it too", R"({"config":{"channel.videoAdsRatio":"3","y":[1]}})", false, "reelwix"},
    };
    for (const Case& c : cases)
    {
        // Has to be set before the ChannelConfig below is built, since its constructor starts the
        // fetch.
        server().setConfigurationBody(c.body);
        // A new configuration for each case, so no value can remain from the previous answer.
        hxn::Configuration fresh(session);
        bool ready = false;
        std::optional<std::string> error;
        ChannelConfig channel(&fresh, [&] { ready = true; }, [&](const std::string& m) { error = m; });
        EXPECT_TRUE(pumpUntil([&] { return ready || error; })) << c.name;
        EXPECT_EQ(ready, c.ready) << c.name;
        EXPECT_EQ(channel.getDefaultGroupId(), c.defaultGroup) << c.name;
        if (!c.ready)
        {
            // The array case does offer a ratio of "3", yet 1 is read: one unusable member drops
            // the good ones beside it as well.
            EXPECT_EQ(channel.getVideoAdsRatio(), 1) << c.name << ": nothing of a refused answer is kept";
            EXPECT_TRUE(log.has("Reelwix", "Failed to fetch configuration information for key "
                                           "channel.default.groupId, using default value reelwix"))
                << c.name;
        }
    }

    // A channel configuration destroyed before the answer: the answer writes nothing and calls nothing.
    server().setConfigurationBody(cases[0].body);
    hxn::Configuration fresh(session);
    bool called = false;
    auto early = std::make_unique<ChannelConfig>(&fresh, [&] { called = true; }, [&](const std::string&) { called = true; });
    // Destroyed before any pump has run, so its answer can only arrive after it is gone.
    early.reset();
    bool probe = false;
    // Checking the flag right after the reset would prove nothing. This second fetch on the same
    // configuration shows when answers are being delivered, which gives the abandoned one its
    // chance to call back.
    fresh.fetch("channel.default.groupId", [&](const std::string&, const std::string&) { probe = true; }, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return probe; }));
    EXPECT_FALSE(called);
}

// Content and playback differ once the owner is gone: content callables are dropped, whereas a
// playback completion still runs. Callables given to sendPlaybackEvent therefore must not rely on
// the owner being alive.
TEST_F(ChannelDataServer, AnOwnerDestroyedInFlightGetsNoCallbacks)
{
    server().scriptCloudAnswers(Route::ChannelContent, {{200, "{\"content\":[]}", 400, false},
                                                        {200, "{\"content\":[]}", 400, false}});
    server().scriptCloudAnswers(Route::ChannelPlayback, {{200, "{}", 400, false}});
    // All six content callables, success and failure alike, raise this one counter, so a single
    // stray call of either kind shows.
    int contentCallbacks = 0;
    bool playbackDone = false;
    requests->requestVideos("reelwix", [&](const std::string&) { ++contentCallbacks; }, [&] { ++contentCallbacks; });
    requests->requestVideo("intro", "reelwix", [&](const std::string&) { ++contentCallbacks; },
                           [&] { ++contentCallbacks; });
    requests->requestChannelFrontUrl("g1", [&](const std::string&) { ++contentCallbacks; }, [&] { ++contentCallbacks; });
    // Either callable sets the flag: the test judges that the event completes, not how.
    requests->sendPlaybackEvent("https://api.tazel.net/channel/1.2/playback/intro?tk=1", "END", [&] { playbackDone = true; },
                                [&] { playbackDone = true; });
    // Only a lower bound, because the number of workers running at this instant depends on timing.
    EXPECT_GE(ChannelRequests::getLiveWorkerCount(), 1u);
    // Kept as an address to look up later and never dereferenced, since the object is gone by
    // then.
    const void* owner = requests.get();
    requests = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return ChannelRequests::getLiveWorkerCount() == 0 && playbackDone; }));
    // The predicate never holds, so this pumps for its full limit and lets a callback queued by
    // the last worker come out before the counter is read.
    hxn::Services::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(contentCallbacks, 0);
    EXPECT_TRUE(playbackDone) << "playback completions always run";
    // Were the owner listed again by a late completion, the hook list would keep the address of a
    // destroyed object.
    EXPECT_FALSE(hxn::core::isHookOwnerLive(owner)) << "a late completion does not list the owner again";
}

} // namespace
