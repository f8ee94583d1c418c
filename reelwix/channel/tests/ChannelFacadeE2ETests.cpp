// The game's channel object end to end: the services configuration from the fake cloud over HTTPS, the
// sample front page of samples/channel/front in the headless web view, and the results and analytics events
// the game's side hears.
#include "reelwix/channel/Channel.h"

#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/MediaPlayer.h"
#include "platform/appkit/Presenter.h"
#include "platform/webview/WebView.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/platform/PlatformQueries.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::Channel;

class AnalyticsRecorder : public lang::analytics::Listener
{
public:
    AnalyticsRecorder() { lang::analytics::addListener(this); }
    ~AnalyticsRecorder() override { lang::analytics::removeListener(this); }
    void onEvent(const lang::analytics::Record& record) override { records.push_back(record); }
    const lang::analytics::Record* find(const std::string& name) const
    {
        for (const lang::analytics::Record& r : records)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    std::vector<lang::analytics::Record> records;
};

// The states the channel's ads placements went through, as its ads manager logs them ("Ad placement NAME:
// state N").
class PlacementStates : public lang::log::Listener
{
public:
    PlacementStates() { lang::log::addListener(this); }
    ~PlacementStates() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& record) override
    {
        const std::string prefix = "Ad placement ";
        if (record.tag != "Reelwix" || record.message.rfind(prefix, 0) != 0)
            return;
        const size_t colon = record.message.find(": state ");
        if (colon == std::string::npos)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(record.message.substr(prefix.size(), colon - prefix.size()) + " " +
                      record.message.substr(colon + 8));
    }
    // The placement's last state, -1 before its first.
    int last(const std::string& placement)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind(placement + " ", 0) == 0)
                return std::stoi(it->substr(placement.size() + 1));
        return -1;
    }
    size_t count(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return size_t(std::count(log.begin(), log.end(), entry));
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

// The web view under a view, depth first.
wv::WebView* findWebView(ak::View& view)
{
    if (auto* web = dynamic_cast<wv::WebView*>(&view))
        return web;
    for (const std::shared_ptr<ak::View>& child : view.Subviews())
        if (wv::WebView* web = findWebView(*child))
            return web;
    return nullptr;
}

class ChannelFacadeE2E : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        lang::event::EventProcessor::updateDefault(1000);
        m_savedAppData = io::getAppDataRoot();
        std::filesystem::create_directories(m_bundle / "appdata");
        io::setAppDataRoot((m_bundle / "appdata").string());
        server().resetServiceRoutes();
        server().clearRequests();
        server().setChannelFolder(TORVO_CHANNEL_SAMPLES);
        server().setAccessToken("channel-token");
        session = roadtest::makeSession(server().httpsUrl(""), "channel-token");
    }
    void TearDown() override
    {
        channel.reset();
        // The channel's requests run on detached workers: none may outlive the test (nor the process).
        EXPECT_TRUE(roadtest::pumpUntil([] { return reelwix::ChannelRequests::getLiveWorkerCount() == 0; }));
        lang::event::EventProcessor::updateDefault(1000);
        hxn::Services::pumpUntil([] { return true; }, 0);
        session.reset();
        server().resetServiceRoutes();
        io::setAppDataRoot(m_savedAppData);
        WebViewFixture::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // The channel's front page is the sample, which sends the messages its address names; extra holds more configuration members (each followed by a comma).
    void configure(const std::string& send, const std::string& extra = "")
    {
        front = server().httpUrl("/channelfront/send=" + send + "/index.html");
        server().setConfigurationBody("{\"config\":{" + extra + "\"channel.default.groupId\":\"reelwix\",\"channel.front_url\":" +
                                      util::JSON(front).toString() + "}}");
    }
    wv::WebView* page() { return findWebView(m_window); }
    // Requests of the channel's routes whose path ends with the suffix.
    size_t channelRequests(std::string_view suffix) const
    {
        size_t n = 0;
        for (const testserver::Request& r : server().requests())
            n += r.path.rfind("/channel/", 0) == 0 && r.path.size() >= suffix.size() &&
                 r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0;
        return n;
    }
    // The paths and queries the server was asked for, in order.
    static std::string seen()
    {
        std::string text;
        for (const testserver::Request& r : server().requests())
            text += " " + r.path + (r.query.empty() ? "" : "?" + r.query);
        return text;
    }
    // Pumps the SDK's queue and the main run loop until the predicate holds (a bounded number of turns).
    bool settle(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
        {
            hxn::Services::pumpUntil(done, 20);
            turns(1);
        }
        return done();
    }
    // A new channel past its initialisation (it reads its saved data on a later pump): paused on each turn
    // until it saves that data, then resumed.
    void start()
    {
        channel = std::make_unique<Channel>(session, "client");
        ASSERT_TRUE(settle(
            [&]
            {
                hxn::Services::dispatchBackgroundEvent();
                return !hxn::LocalStorage("channel.data").getData().empty();
            }));
        hxn::Services::dispatchGlobalEvent();
        server().clearRequests();
    }
    void openDefault()
    {
        Channel::Params params;
        params.width = 750;
        params.height = 1334;
        channel->open(params, [this](const Channel::LoadResult& result) { results.push_back(result); });
    }

    std::string m_savedAppData;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<Channel> channel;
    std::vector<int> results;
    std::string front;
    AnalyticsRecorder analytics;
};

TEST_F(ChannelFacadeE2E, TheDefaultOpenLoadsAfterOneConfigurationRequest)
{
    configure("ready");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(1u, server().requests("/configuration/1.0/sessions/my").size());
    EXPECT_FALSE(channel->close()); // shown, not loading

    // The page's address: the configured front URL with the device, locale, bundle, group and token.
    hxn::Configuration configuration(session);
    reelwix::ChannelConfig config(&configuration, nullptr, nullptr);
    reelwix::ChannelSettings settings = config.getSettings();
    settings.width = 750;
    settings.height = 1334;
    config.setSettings(settings);
    wv::WebView* web = page();
    ASSERT_NE(nullptr, web);
    EXPECT_EQ(front + "?" + config.getDeviceQuery() + "&locale=en_EN&bundleId=" + reelwix::getBundleIdentifier() +
                  "&groupId=reelwix&accessToken=channel-token",
              web->CurrentURL());
    ASSERT_TRUE(settle([&] { return web->EvaluateJavaScript("calls.length") != "0"; }));
    const std::string initialised = web->EvaluateJavaScript("calls[0]");
    EXPECT_EQ(0u, initialised.find("v2.onInitialized({\"accessToken\":\"channel-token\",\"appEnv\":\"" +
                                   session->getAppEnvironmentEncoded() +
                                   "\",\"clientId\":\"client\",\"groupId\":\"reelwix\",\"lastOpenedTimestamp\":\""))
        << initialised;
    EXPECT_NE(std::string::npos,
              initialised.find("\"platformVersion\":\"3.1\",\"url\":\"https://cloud.tazel.net/channel/1.2.1/\","
                               "\"watchedVideos\":{}})"))
        << initialised;

    // LOADED's two events.
    const lang::analytics::Record* visited = analytics.find("Reelwix_page_visited");
    ASSERT_NE(nullptr, visited);
    EXPECT_EQ("reelwix", visited->parameters.at("group_Id"));
    ASSERT_NE(nullptr, analytics.find("Reelwix_channel_loading_time"));
}

// The page opens the group's first video with its own entry: no pre-roll for a first video, Q25, Q50 and
// Q75 reach the server on the re-issued progress path at 15, 30 and 45 s, the end at 60 s sends END, tells
// the page the video was watched and logs the viewed event; the history is saved and a new channel object
// reads it back into the page's start.
TEST_F(ChannelFacadeE2E, AVideoPlaysToItsEndReportsItsQuartilesAndIsRemembered)
{
    configure("ready");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return !results.empty() && channelRequests("/videos") >= 1; }));
    settle([] { return false; }); // the content answer reaches the model
    ASSERT_EQ(std::vector<int>{Channel::LOADED}, results);
    server().clearRequests();
    analytics.records.clear();

    // The sample's first video as the page hands it over, playing from the test server, without the
    // content's own cue points (its mid-roll and promotion have their own cases).
    std::ifstream file(std::filesystem::path(TORVO_CHANNEL_SAMPLES) / "content.json");
    std::stringstream text;
    text << file.rdbuf();
    util::JSON intro = util::JSON::parse(text.str())["content"][0];
    intro["contentUrl"] = server().httpUrl("/web/length");
    intro["cuePoints"] = util::JSON::parse("[]");
    wv::WebView* web = page();
    ASSERT_NE(nullptr, web);
    const size_t before = ak::MoviePlayerController::Players().size();
    // A page percent-encodes what it sends (the web view decodes it once): the entry's own "%3D" stays.
    web->EvaluateJavaScript("callNativeFunction(encodeURIComponent(" +
                            util::JSON("Tazel.Platform.Channel.v2.openVideo(" + intro.toString() + ")").toString() +
                            "))");
    ASSERT_TRUE(settle([&] { return ak::MoviePlayerController::Players().size() > before; }))
        << "no pre-roll: the first video plays at once";
    ak::MoviePlayerController* movie = ak::MoviePlayerController::Players().back();
    movie->ScriptDuration(60);
    movie->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    movie = nullptr; // it ends, and goes, by itself

    const auto progress = [&](const std::string& event)
    {
        size_t n = 0;
        for (const testserver::Request& r : server().requests())
            n += r.path == "/channel/1.2/playback/intro/progress" && r.query == "tk=ab%2B%2Fc%253D&event=" + event;
        return n;
    };
    m_backend->AdvanceTime(0.05);
    for (const char* quartile : {"Q25", "Q50", "Q75"})
    {
        m_backend->AdvanceTime(15.0);
        turns(1);
        EXPECT_TRUE(settle([&] { return progress(quartile) == 1; })) << quartile << seen();
    }
    EXPECT_EQ(0u, progress("END"));
    // The player ends by itself at its duration.
    m_backend->AdvanceTime(15.0);
    turns(1);
    EXPECT_TRUE(settle([&] { return progress("END") == 1; })) << seen();
    ASSERT_TRUE(settle([&] { return web->EvaluateJavaScript("calls.join('|')").find("onVideoWatched(\"intro\", 1)") != std::string::npos; }))
        << web->EvaluateJavaScript("calls.join('|')");
    const lang::analytics::Record* viewed = analytics.find("Reelwix_video_viewed");
    ASSERT_NE(nullptr, viewed);
    EXPECT_EQ("1", viewed->parameters.at("watched_length_%"));
    EXPECT_EQ("60", viewed->parameters.at("watched_length_sec"));
    EXPECT_EQ("reelwix", viewed->parameters.at("group_Id"));

    // Saved with the group's watch history; a new channel object reads it and keeps it through its own save.
    ASSERT_TRUE(settle([&] { return hxn::LocalStorage("channel.data").getData().find("intro") != std::string::npos; }));
    channel.reset();
    for (int i = 0; i < 10; ++i)
        lang::event::EventProcessor::updateDefault(1.0f / 60.0f);
    const std::string saved = hxn::LocalStorage("channel.data").getData();
    channel = std::make_unique<Channel>(session, "client");
    settle([] { return false; }); // reads the saved data
    hxn::Services::dispatchBackgroundEvent(); // and saves it again
    settle([] { return false; });
    hxn::Services::dispatchGlobalEvent();
    const util::JSON watched = util::JSON::parse(saved)["reelwix"]["watchedVideos"];
    ASSERT_EQ(util::JSON::Type::Object, watched.type());
    EXPECT_NE(std::string::npos, watched.toString().find("\"intro\""));
    EXPECT_EQ(watched.toString(),
              util::JSON::parse(hxn::LocalStorage("channel.data").getData())["reelwix"]["watchedVideos"].toString());
}

TEST_F(ChannelFacadeE2E, CloseWhileLoadingCancels)
{
    configure(""); // the page never reports ready
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return channel->isOpen(); }));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(channel->close());
    EXPECT_EQ(std::vector<int>{Channel::CANCELLED}, results);
    const lang::analytics::Record* cancel = analytics.find("Reelwix_page_cancel");
    ASSERT_NE(nullptr, cancel);
    EXPECT_EQ("reelwix", cancel->parameters.at("group_Id"));
    lang::advanceUptime(100);
    ASSERT_TRUE(settle([&] { return !channel->isOpen(); }));
}

TEST_F(ChannelFacadeE2E, NoReadyFailsAfterSixtySecondsAndTheViewGoesAFrameLater)
{
    configure("");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return page() != nullptr && !page()->CurrentURL().empty(); }));
    lang::event::EventProcessor::updateDefault(59.0f);
    lang::event::EventProcessor::updateDefault(0.5f);
    EXPECT_TRUE(results.empty());
    lang::event::EventProcessor::updateDefault(0.6f);
    lang::event::EventProcessor::updateDefault(0.0f);
    EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
    EXPECT_TRUE(channel->isOpen()); // released on a pump at least 1/60 s later
    lang::event::EventProcessor::updateDefault(0.0f);
    EXPECT_TRUE(channel->isOpen());
    for (int i = 0; i < 3; ++i)
        lang::event::EventProcessor::updateDefault(1.0f / 60.0f);
    EXPECT_FALSE(channel->isOpen());
    EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
}

TEST_F(ChannelFacadeE2E, ASwitchedOffChannelWithARedirectOpensTheLauncher)
{
    configure("ready", "\"channel.enabled\":\"0\",\"channel.redirect_enabled\":\"1\","
                       "\"channel.redirect_url\":\"https://channel.example/elsewhere\",");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::REDIRECTED}, results);
    EXPECT_EQ(std::vector<std::string>{"https://channel.example/elsewhere"}, ak::Application::Shared().OpenedURLs());
    EXPECT_FALSE(channel->isOpen());
}

TEST_F(ChannelFacadeE2E, AnUnsafeLinkIsRefused)
{
    configure("");
    start();
    openDefault(); // the callback the links report to, closed while loading
    ASSERT_TRUE(settle([&] { return channel->isOpen(); }));
    EXPECT_TRUE(channel->close());
    lang::advanceUptime(100);
    ASSERT_TRUE(settle([&] { return !channel->isOpen(); }));
    results.clear();
    server().clearRequests();

    // A link that climbs out of its folder is refused before any request.
    channel->openLink("myapp://reelwix/video/../group/reelwix", 750, 1334);
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(Channel::FAILED, results.back());
    EXPECT_EQ(0u, channelRequests("/.."));
}

// A video link the game opens: the video by a single-video request on the content path of its group,
// played at once, with the deep-link event saying no channel page was open. (The link used to be read
// after the pending copy it came from was cleared: every such link failed without a request.)
TEST_F(ChannelFacadeE2E, AVideoLinkPlaysItsVideoFromASingleVideoRequest)
{
    configure("");
    start();
    openDefault(); // the callback the links report to, closed while loading
    ASSERT_TRUE(settle([&] { return channel->isOpen(); }));
    EXPECT_TRUE(channel->close());
    lang::advanceUptime(100);
    ASSERT_TRUE(settle([&] { return !channel->isOpen(); }));
    results.clear();
    server().clearRequests();
    analytics.records.clear();
    const size_t before = ak::MoviePlayerController::Players().size();
    channel->openLink("myapp://reelwix/video/bonus/group/reelwix", 750, 1334);
    ASSERT_TRUE(settle([&] { return ak::MoviePlayerController::Players().size() > before; }))
        << (results.empty() ? -1 : results[0]) << seen();
    EXPECT_EQ(1u, server().requests("/channel/1.2.1/content/videos/bonus").size()) << seen();
    const lang::analytics::Record* linked = analytics.find("Reelwix_playing_video_from_deep_linking");
    ASSERT_NE(nullptr, linked);
    EXPECT_EQ("false", linked->parameters.at("is_channel_view_opened"));
    EXPECT_EQ("bonus", linked->parameters.at("video_id"));
}

TEST_F(ChannelFacadeE2E, ContentADayOldIsFetchedAgainOnResume)
{
    configure("ready");
    start();
    openDefault();
    // The open's own content request may reach the server after its result: wait for it first.
    ASSERT_TRUE(settle([&] { return !results.empty() && channelRequests("/videos") >= 1; }));
    settle([] { return false; });
    server().clearRequests();
    // Fresh content: a resume asks for nothing.
    hxn::Services::dispatchBackgroundEvent();
    hxn::Services::dispatchGlobalEvent();
    settle([] { return false; });
    EXPECT_EQ(0u, channelRequests("/videos"));

    // The group's content stamped a day and a second ago, as the saved data carries it.
    channel.reset();
    util::JSON saved = util::JSON::parse(hxn::LocalStorage("channel.data").getData());
    const std::string old = std::to_string(int64_t(std::time(nullptr)) - 86401);
    saved["reelwix"]["contentVideos"]["lastGroupContentUpdatedTimestamp"] = old;
    {
        hxn::LocalStorage storage("channel.data");
        storage.setData(saved.toString());
        storage.save();
    }
    channel = std::make_unique<Channel>(session, "client");
    settle([] { return false; }); // reads the saved data
    server().clearRequests();
    hxn::Services::dispatchBackgroundEvent();
    hxn::Services::dispatchGlobalEvent();
    EXPECT_TRUE(settle([&] { return channelRequests("/videos") == 1; }));
}

TEST_F(ChannelFacadeE2E, AReadyPageWhilePausedIsLoadedOnResume)
{
    configure("ready");
    start();
    openDefault();
    hxn::Services::dispatchBackgroundEvent();
    for (int i = 0; i < 50; ++i)
    {
        hxn::Services::pumpUntil([] { return false; }, 20);
        turns(1);
    }
    EXPECT_TRUE(channel->isOpen());
    EXPECT_TRUE(results.empty());
    hxn::Services::dispatchGlobalEvent();
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
}

TEST_F(ChannelFacadeE2E, DestroyedInsideItsLoadedCallback)
{
    configure("ready");
    start();
    Channel::Params params;
    params.width = 750;
    params.height = 1334;
    channel->open(params,
                  [this](const Channel::LoadResult& result)
                  {
                      channel.reset();
                      results.push_back(result);
                  });
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
    lang::advanceUptime(1000);
    for (int i = 0; i < 10; ++i)
    {
        hxn::Services::pumpUntil([] { return false; }, 20);
        turns(1);
    }
    EXPECT_EQ(1u, results.size());
    EXPECT_FALSE(hxn::LocalStorage("channel.data").getData().empty()); // saved on the way out
}

// Ads whose link is the channel's command: a click on the placement opens the link's group, channel and
// video through the ads service's link handler (a group of no brand fails); another command stays with the
// ads service and opens nothing.
TEST_F(ChannelFacadeE2E, AnAdsClickOnTheChannelsLinkPlaysItsVideo)
{
    configure("");
    start();
    openDefault(); // the callback the links report to, closed while loading
    ASSERT_TRUE(settle([&] { return channel->isOpen(); }));
    EXPECT_TRUE(channel->close());
    lang::advanceUptime(100);
    ASSERT_TRUE(settle([&] { return !channel->isOpen(); }));

    server().addAsset("promo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'p'));
    hxn::Ads ads(session);
    channel->setAds(ads);
    auto adWith = [&](const std::string& link)
    {
        return R"({"type":"ad","adType":"banner","contentType":"image","adId":"ad1","linkId":"l1","content":")" +
               server().httpsUrl("/cdn/promo.png") + R"(","link":")" + link + "\"}";
    };
    using Route = testserver::TestServer::CloudRoute;
    server().scriptCloudAnswers(Route::AdsAd, {{200, adWith("tazel://OpenSomethingElse")},
                                               {200, adWith("tazel://OpenReelwix/g1/c2/bonus")},
                                               {200, adWith("tazel://OpenReelwix/reelwix/c2/bonus")}});
    auto drawn = [](const std::string&, const std::string&, const std::vector<uint8_t>&) { return true; };
    for (const char* placement : {"other", "nobrand", "promo"})
    {
        ads.addPlacementWithRenderer(placement, drawn);
        ASSERT_TRUE(settle([&] { return ads.getState(placement) == hxn::Ads::State::Ready; })) << placement << seen();
    }

    results.clear();
    server().clearRequests();
    analytics.records.clear();
    const size_t before = ak::MoviePlayerController::Players().size();
    ads.handleClick("other");
    for (int i = 0; i < 5; ++i)
    {
        hxn::Services::pumpUntil([] { return false; }, 20);
        turns(1);
    }
    EXPECT_TRUE(results.empty());
    ads.handleClick("nobrand");
    ASSERT_TRUE(settle([&] { return !results.empty(); })) << seen();
    EXPECT_EQ(std::vector<int>{Channel::FAILED}, results);
    EXPECT_EQ(0u, channelRequests("/videos/bonus")) << seen();
    EXPECT_EQ(before, ak::MoviePlayerController::Players().size());

    ads.handleClick("promo");
    ASSERT_TRUE(settle([&] { return ak::MoviePlayerController::Players().size() > before; }))
        << (results.empty() ? -1 : results.back()) << seen();
    EXPECT_EQ(1u, server().requests("/channel/1.2.1/content/videos/bonus").size()) << seen();
    const lang::analytics::Record* linked = analytics.find("Reelwix_playing_video_from_deep_linking");
    ASSERT_NE(nullptr, linked);
    EXPECT_EQ("bonus", linked->parameters.at("video_id"));
    channel.reset(); // before the ads service it listens to
}

// Ads ratio 3 over four videos the page opens, with the channel's own ads service: its two placements ask
// the fake cloud's "ad" route, which answers inline VAST videos (an MP4 from the cloud's content route).
// A closed placement's next ad comes a second later. The first video is a first-time use (no pre-roll); from then on every other video's pre-roll plays on the
// platform clock to its close before the video starts; every video's mid-roll at 20 s closes the player,
// and the mid-roll's close brings the video back at 20 s.
TEST_F(ChannelFacadeE2E, RatioThreeOverFourVideosWithPreRollsAndMidrolls)
{
    ak::Presenter::Shared().ResetForTests();
    ak::AVScripts::Reset();
    server().addAsset("channelad.mp4", std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(4000, 'v'));
    const auto vast = [&](int n)
    {
        const std::string document =
            "<VAST version=\"2.0\"><Ad><InLine><Impression>" + server().httpUrl("/thirdparty/imp") +
            "</Impression><Creatives><Creative><Linear><MediaFiles><MediaFile type=\"video/mp4\" "
            "delivery=\"progressive\">" + server().httpUrl("/cdn/channelad.mp4") +
            "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
        return R"({"type":"ad","adType":"interstitial","contentType":"vast","adId":"cad)" + std::to_string(n) +
               R"(","nextAvailableSeconds":"1","content":)" +
               util::JSON(document).toString() + "}";
    };
    std::vector<testserver::TestServer::CloudAnswer> answers;
    for (int n = 0; n < 32; ++n)
        answers.push_back({200, vast(n)});
    server().scriptCloudAnswers(testserver::TestServer::CloudRoute::AdsAd, answers);
    PlacementStates placements;

    configure("ready", "\"channel.videoAdsRatio\":\"3\",");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return !results.empty(); })) << seen();
    ASSERT_EQ(std::vector<int>{Channel::LOADED}, results);
    // The page hands over its videos whole: the group's content answer, whenever it comes, is not needed.
    settle([&] { return channelRequests("/videos") >= 1; });
    wv::WebView* web = page();
    ASSERT_NE(nullptr, web);
    // Both placements ready: the ads service's answer and its video in the content cache.
    const auto ready = [&] { return placements.last("ChannelInterstitial") == 3 && placements.last("ChannelMidroll") == 3; };
    // Virtual time in tenths, the SDK's queue pumped at each, until the placement's ad has closed.
    const auto playAdToItsClose = [&](const std::string& placement)
    {
        const size_t closes = placements.count(placement + " 0");
        for (int i = 0; i < 400 && placements.count(placement + " 0") == closes; ++i)
        {
            m_backend->AdvanceTime(0.1);
            m_backend->Turn();
            hxn::Services::pumpUntil([] { return false; }, 2);
        }
        return placements.count(placement + " 0") > closes;
    };

    std::vector<std::string> prerolls;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // A closed placement asks for its next ad a second later (the answers' "nextAvailableSeconds").
        lang::event::EventProcessor::updateDefault(2.0f);
        ASSERT_TRUE(settle(ready)) << seen();
        const std::string id = "v" + std::to_string(i);
        const std::string video = "{\"id\":\"" + id + "\",\"title\":\"T" + id + "\",\"contentUrl\":\"" +
                                  server().httpUrl("/web/length") +
                                  "\",\"length\":60000,\"cuePoints\":[{\"milliseconds\":20000,"
                                  "\"name\":\"break\",\"type\":\"midroll\"}]}";
        const size_t players = ak::MoviePlayerController::Players().size();
        const size_t prerollShows = placements.count("ChannelInterstitial 1");
        web->EvaluateJavaScript("callNativeFunction(encodeURIComponent(" +
                                util::JSON("Tazel.Platform.Channel.v2.openVideo(" + video + ")").toString() + "))");
        turns();
        if (placements.count("ChannelInterstitial 1") > prerollShows)
        {
            prerolls.push_back("ad");
            EXPECT_EQ(players, ak::MoviePlayerController::Players().size()) << "no video before the ad's close";
            ASSERT_TRUE(playAdToItsClose("ChannelInterstitial"));
        }
        else
            prerolls.push_back("skip");
        ASSERT_TRUE(settle([&] { return ak::MoviePlayerController::Players().size() > players; }));
        ak::MoviePlayerController* movie = ak::MoviePlayerController::Players().back();
        movie->ScriptDuration(60);
        movie->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
        // The player polls ten times a second; the clock moves past one point at a time (Q25, then the
        // mid-roll), as it does then.
        m_backend->AdvanceTime(15.05);
        turns(1);
        m_backend->AdvanceTime(5.0);
        turns(1);
        EXPECT_EQ(1, placements.last("ChannelMidroll")) << "the mid-roll is on screen";
        EXPECT_EQ(players, ak::MoviePlayerController::Players().size()) << "the mid-roll closed the player";
        ASSERT_TRUE(playAdToItsClose("ChannelMidroll"));
        ASSERT_TRUE(settle([&] { return ak::MoviePlayerController::Players().size() > players; }));
        movie = ak::MoviePlayerController::Players().back();
        EXPECT_EQ(20.0, movie->initialPlaybackTime);
        movie->ScriptDuration(60);
        movie->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
        for (int step = 0; step < 4; ++step) // Q50, Q75, then the end
        {
            m_backend->AdvanceTime(10.05);
            turns(1);
        }
        ASSERT_TRUE(settle([&] { return web->EvaluateJavaScript("calls.join('|')").find("onVideoWatched(\"" + id + "\", 1)") != std::string::npos; }));
    }
    EXPECT_EQ((std::vector<std::string>{"skip", "ad", "skip", "ad"}), prerolls);
    // Each placement's ads came from the ads route; each of the six shown sent its impression.
    EXPECT_GE(server().cloudRequests(testserver::TestServer::CloudRoute::AdsAd).size(), 6u);
    EXPECT_TRUE(settle([&] { return server().requests("/thirdparty/imp").size() == 6; })) << seen();
    channel.reset();
    ak::Presenter::Shared().ResetForTests();
    ak::AVScripts::Reset();
}

} // namespace
