// The channel view's state machine over the headless web view and video player: the page flow from the
// front address to the channel state, loading failures, the page's messages, the origin rule for the
// token, videos with pre-rolls and mid-rolls, a single video without a page, and a listener that lets
// the view go inside its callbacks.
#include "reelwix/channel/ChannelView.h"

#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "platform/appkit/MediaPlayer.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelModel.h"

#include <algorithm>
#include <cstdio>

namespace
{

using namespace reelwix;
using util::JSON;

// Matches a whole recorded line, not part of one, so numbers and double spaces in the expected
// text count. It says nothing about order; tests that need order compare the full vector or its
// last line.
bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Flattens each callback into one line of text, so a test can compare a whole run of callbacks
// with a vector of strings. It also holds the view: when dropOn names a callback, the recorder
// gives that reference up in the middle of it.
struct ViewRecorder : ChannelViewListener
{
    void onViewOpened(bool success) override
    {
        // The line is stored before the reference goes, because clearing view can destroy the
        // ChannelView that is making this call.
        add(success ? "opened 1" : "opened 0");
        if (dropOn == "opened")
            view = nullptr;
    }
    void onShowCredits() override { add("credits"); }
    void onViewClosed() override
    {
        add("closed");
        if (dropOn == "closed")
            view = nullptr;
    }
    void onViewData(const JSON& data) override { add("data " + data.toString()); }
    void onCurrentChannelChanged(const std::string& channel) override { add("channel " + channel); }
    void onVideoRequested(const VideoInfo& v) override { add("requested " + v.id); }
    void onVideoStarted(const VideoInfo& v) override { add("started " + v.id); }
    void onVideoFinished(const VideoInfo& v, bool failed, bool, float position, float) override
    {
        char b[96];
        // The order is id, failed flag, position, so s1 failing at its start gives "finished s1 1
        // 0". %g drops trailing zeros and prints 20.0 as 20. The second bool and the last float
        // are left out, so no expectation here depends on them.
        std::snprintf(b, sizeof b, "finished %s %d %g", v.id.c_str(), int(failed), double(position));
        add(b);
        if (dropOn == "finished")
            view = nullptr;
    }
    void onQuartileReached(const VideoInfo& v, const pf::VideoPlayerListener::CuePoint& c) override
    {
        add("quartile " + v.id + " " + c.name);
    }
    void onAllVideosWatched() override { add("allVideos"); }
    void onAllEpisodesWatched() override { add("allEpisodes"); }
    void onLogEvent(const std::string& name, const std::map<std::string, std::string>& p) override
    {
        // A std::map is ordered by key, so the JSON text comes out the same on every run.
        add("event " + name + " " + JSON(p).toString());
    }
    void onPromotionCuePoint(const pf::VideoPlayerListener::CuePoint& c, const std::map<std::string, PromoViewParams>&,
                             const std::string& id, const std::string&, const std::string&) override
    {
        add("promotion " + id + " " + c.name);
    }
    void add(std::string s) { events.push_back(std::move(s)); }

    std::vector<std::string> events;
    // Takes "opened", "closed" or "finished"; while it is empty, no callback lets the view go.
    std::string dropOn;
    // The fixture's owning reference. Tests work with the raw pointer from make(), which is good
    // only while a reference such as this one keeps the view alive.
    lang::Ptr<ChannelView> view;
};

// The page calls sent, besides the real page.
class RecordingWebView : public ChannelWebView
{
public:
    using ChannelWebView::ChannelWebView;
    std::vector<std::string> scripts;

protected:
    void execute(const std::string& script) override
    {
        // Stored at once and before it is passed on, so a test can read the script text without
        // waiting for the page to run it. The base call must stay, or the page itself would get
        // nothing.
        scripts.push_back(script);
        ChannelWebView::execute(script);
    }
};

// Turns each request into a line in calls and never reports a placement as closed. A test ends an
// ad itself by calling onAdFinished on the view.
class FakeAds : public ChannelAdsManager
{
public:
    explicit FakeAds(ChannelAdsManagerListener* listener) : ChannelAdsManager(nullptr, listener) {}
    void addPlacement(const std::string& p) override { calls.push_back("add " + p); }
    bool show(const std::string& p) override
    {
        calls.push_back("show " + p);
        return answer;
    }
    void setTargetingParameters(const std::string& p, const Parameters& m) override
    {
        calls.push_back("target " + p + " " + JSON(m).toString());
    }
    void setPlacementParameters(const std::string& p, const Parameters& m) override
    {
        calls.push_back("params " + p + " " + JSON(m).toString());
    }
    void refresh(const std::string& p) override { calls.push_back("refresh " + p); }
    std::vector<std::string> calls;
    bool answer = true;
};

// Overrides the view's factory methods to get hold of the parts it creates. page and ads are plain
// pointers for looking at: the returned lang::Ptr carries the ownership. Both stay null until the
// view asks for the part, and neither may be used once the view has let it go.
class TestView : public ChannelView
{
public:
    using ChannelView::ChannelView;
    RecordingWebView* page = nullptr;
    FakeAds* ads = nullptr;
    bool adsAnswer = true;
    std::vector<std::string> launched;

protected:
    lang::Ptr<ChannelWebView> createWebView(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        page = new RecordingWebView(x, y, w, h, this);
        return lang::Ptr<ChannelWebView>(page);
    }
    lang::Ptr<ChannelAdsManager> createAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>&) override
    {
        ads = new FakeAds(this);
        // adsAnswer is copied once, here, so a test must set it before the view creates its ads
        // manager. After that the value that counts is ads->answer.
        ads->answer = adsAnswer;
        return lang::Ptr<ChannelAdsManager>(ads);
    }
    void launchUrl(const std::string& url) override { launched.push_back(url); }
};

// Builds what a view needs in order of dependence: session, configuration, config, model. The view
// gets config and model as raw pointers, so both must outlive it. Tests move time by hand, through
// pump() for queued events and time-outs and through m_backend for playback.
class ChannelViewTest : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        // Nothing left queued by an earlier test.
        lang::event::EventProcessor::updateDefault(1000);
        session = roadtest::makeSession("https://127.0.0.1:9", "token");
        configuration = std::make_unique<hxn::Configuration>(session);
        configuration->setConfiguration(JSON::parse("{}"));
        config = std::make_unique<ChannelConfig>(configuration.get(), nullptr, nullptr);
        // This is a copy, so the edits below count only after setSettings. The 60 s time-out is
        // the figure the loading tests work against with 59.9, 60.1 and 61 s.
        ChannelSettings s = config->getSettings();
        s.width = 750;
        s.height = 1334;
        s.loadingTimeoutSeconds = 60;
        s.imagesPath = "reelwixdata/images";
        config->setSettings(s);
        model = lang::Ptr<ChannelModel>(new ChannelModel(""));
        model->setAdsRatio(1);
        // The page declares the nested objects but none of the functions the view calls on them,
        // so these tests judge the calls by page->scripts and not by any effect in the page.
        write("web/front.html", "<title>Front</title><script>var calls = [];"
                                "var Tazel = {Front: {Channel: {API: {v2: {}}}}};</script>");
    }
    void TearDown() override
    {
        // The view goes first, since it was built with raw pointers to config and model. The event
        // queue is then run while both still exist, and the rest is freed in reverse order of
        // creation, because config was built on configuration.
        recorder.view = nullptr;
        lang::event::EventProcessor::updateDefault(1000);
        model = nullptr;
        config.reset();
        configuration.reset();
        session.reset();
        WebViewFixture::TearDown();
    }
    TestView* make(bool withSession = true)
    {
        // Each sound request becomes "action file id". Loading, playing and unloading show up as
        // 0, 1 and 2. Playing and unloading name no file, which leaves two spaces, as in "1
        // reelwix_transition".
        auto sounds = [this](hxn::Channel::AudioAction& a, const std::string& file, const std::string& id)
        { sounds_.push_back(std::to_string(int(a)) + " " + file + " " + id); };
        TestView* v = new TestView(&recorder, sounds, nullptr, config.get(), model.get(), nullptr, nullptr,
                                   withSession ? session : nullptr, false, "client", "", "g1");
        // Storing the new view releases the one from an earlier make(), so a pointer from a
        // previous loop pass must not be used again.
        recorder.view = lang::Ptr<ChannelView>(v);
        return v;
    }
    std::string frontUrl() { return "file://" + (m_bundle / "web/front.html").string(); }
    // Loads the front page through the view's own events and lets it report ready.
    void openPage(TestView* v)
    {
        // Loading has to start before the address event is sent: this call puts the view in
        // LOADING_VIEW and creates the web view that will take the address.
        v->loadChannelView("1420070400", "", "g1", false);
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::frontUrlEvent(), frontUrl(),
                                                          static_cast<ChannelView*>(v));
        // Zero seconds delivers the queued event without using up any of the loading time-out.
        // turns() then lets the web view finish loading, so the script below runs in the front
        // page and its message comes from the right origin.
        pump(0);
        turns();
        page(v).EvaluateJavaScript("callNativeFunction('Tazel.Platform.Channel.ready()')");
    }
    wv::WebView& page(TestView* v) { return *v->webView()->platformView().controller().webView; }
    void pump(float seconds) { lang::event::EventProcessor::updateDefault(seconds); }
    // Null while no player is on screen, for example during a mid-roll. A video must have been
    // opened first, since videoPlayer() is used without a check.
    ak::MoviePlayerController* movie(TestView* v)
    {
        VTVideoPlayerDelegate* p = v->videoPlayer()->platformPlayer().impl().presenter();
        return p ? p->player() : nullptr;
    }
    // The length is in milliseconds and the cue time in seconds: 60000 is one minute, with a
    // mid-roll at 20 s. Playback is scripted through the movie controller, so nothing has to be
    // reachable at contentUrl.
    VideoInfo video(const std::string& id, int32_t length = 60000)
    {
        VideoInfo v;
        v.id = id;
        v.contentUrl = "https://127.0.0.1:9/" + id + ".m3u8";
        v.title = "Title " + id;
        v.category = "cat";
        v.length = length;
        v.cuePoints.push_back({"midroll", "M", 20.0f});
        return v;
    }

    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<hxn::Configuration> configuration;
    std::unique_ptr<ChannelConfig> config;
    lang::Ptr<ChannelModel> model;
    ViewRecorder recorder;
    std::vector<std::string> sounds_;
};

TEST_F(ChannelViewTest, FromTheFrontAddressToTheChannelPage)
{
    TestView* v = make();
    // The constructor alone loads the three sounds; loadChannelView has not run yet.
    EXPECT_EQ(sounds_, (std::vector<std::string>{"0 reelwixdata/audio/channel_toggle_button.ogg channel_toggle_button",
                                                 "0 reelwixdata/audio/channel_swipe.ogg channel_swipe",
                                                 "0 reelwixdata/audio/reelwix_transition.ogg reelwix_transition"}));
    v->loadChannelView("1420070400", "c1", "g1", true);
    EXPECT_EQ(v->getState(), ChannelView::LOADING_VIEW);
    EXPECT_EQ(v->prerollPlacement(), "ChannelInterstitial");
    EXPECT_EQ(v->midrollPlacement(), "ChannelMidroll");
    // A link tapped while loading is followed.
    EXPECT_EQ(v->onLinkClicked("https://x"), 1);
    // A front address addressed to another view is not this one's.
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::frontUrlEvent(), frontUrl(),
                                                      static_cast<ChannelView*>(nullptr));
    pump(0);
    turns();
    // The event carried a null view, so the web view still has no address. The same event with
    // this view's pointer is what starts the load below.
    EXPECT_EQ(v->webView()->currentUrl(), "");
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::frontUrlEvent(), frontUrl(),
                                                      static_cast<ChannelView*>(v));
    pump(0);
    turns();
    EXPECT_EQ(v->webView()->currentUrl(), frontUrl());
    page(v).EvaluateJavaScript("callNativeFunction('Tazel.Platform.Channel.ready()')");
    EXPECT_EQ(v->getState(), ChannelView::CHANNEL_VIEW);
    // The order matters: the page is initialised first, then told which channel to open, then
    // given its back button, and shown last. The channel call comes from "c1" and the back button
    // from the final true passed to loadChannelView. The size is asserted because the lines below
    // index into the list.
    ASSERT_EQ(v->page->scripts.size(), 4u);
    // rfind with position 0 is a prefix test; the token that follows is not spelled out.
    EXPECT_EQ(v->page->scripts[0].rfind("Tazel.Front.Channel.API.v2.onInitialized({\"accessToken\":\"", 0), 0u);
    EXPECT_NE(v->page->scripts[0].find("\"appEnv\":\"" + session->getAppEnvironmentEncoded() + "\""), std::string::npos);
    EXPECT_NE(v->page->scripts[0].find("\"lastOpenedTimestamp\":\"1420070400\""), std::string::npos);
    EXPECT_EQ(v->page->scripts[1], "Tazel.Front.Channel.API.openChannel({\"channelId\":\"c1\",\"groupId\":\"g1\"})");
    EXPECT_EQ(v->page->scripts[2], "Tazel.Front.Channel.API.showBackButton()");
    EXPECT_EQ(v->page->scripts[3], "Tazel.Front.Channel.API.show()");
    EXPECT_EQ(recorder.events, std::vector<std::string>{"opened 1"});
    EXPECT_EQ(sounds_.back(), "1  reelwix_transition");
    ASSERT_NE(v->ads, nullptr);
    EXPECT_EQ(v->ads->calls, (std::vector<std::string>{"add ChannelInterstitial", "add ChannelMidroll"}));
    // The answer changes with the state: 1 while loading lets the web view follow the link, 0 on
    // the channel page keeps it there.
    EXPECT_EQ(v->onLinkClicked("https://x"), 0);

    // A second ready, and the loading time-out after the page became ready, do nothing.
    page(v).EvaluateJavaScript("callNativeFunction('Tazel.Platform.Channel.ready()')");
    // 61 s is past the 60 s time-out. The extra pump(0) delivers anything that update has put in
    // the queue.
    pump(61);
    pump(0);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"opened 1"});
    EXPECT_EQ(v->page->scripts.size(), 4u);

    // Each of the two calls sends one script, so the back key is the last but one and the
    // activation the last.
    v->onBackPressed();
    v->setActive(false);
    EXPECT_EQ(v->page->scripts.back(), "Tazel.Front.Channel.API.onActivated(false)");
    EXPECT_EQ(v->page->scripts[v->page->scripts.size() - 2], "Tazel.Front.Channel.API.onBackKeyUp()");
}

TEST_F(ChannelViewTest, LoadingFailsOnceByTimeOutFailedAddressOrFailedPage)
{
    for (int c = 0; c < 3; ++c)
    {
        recorder.events.clear();
        TestView* v = make();
        v->loadChannelView("", "", "g1", false);
        if (c == 0)
        {
            // 59.9 s is just short of the limit and 0.2 s more makes 60.1. The failure is checked
            // only after another pump(0), which delivers what the time-out queued.
            pump(59.9f);
            EXPECT_EQ(v->getState(), ChannelView::LOADING_VIEW);
            pump(0.2f);
            pump(0);
        }
        else if (c == 1)
        {
            lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::loadFailedEvent(),
                                                              static_cast<ChannelView*>(v));
            pump(0);
        }
        else
        {
            v->webView()->loadUrl("file://" + (m_bundle / "web/missing.html").string());
            turns();
        }
        EXPECT_EQ(v->getState(), ChannelView::FAILED) << c;
        // In the event and missing-page cases the time-out had not yet run out when loading
        // failed. Letting it pass shows that the listener still hears a single "opened 0".
        pump(61);
        pump(0);
        EXPECT_EQ(recorder.events, std::vector<std::string>{"opened 0"}) << c;
        // Loading again keeps the same web view.
        RecordingWebView* first = v->page;
        v->loadChannelView("", "", "g1", false);
        EXPECT_EQ(v->page, first);
        EXPECT_EQ(v->getState(), ChannelView::LOADING_VIEW);
    }
}

TEST_F(ChannelViewTest, APageOfAnotherOriginNeverGetsTheToken)
{
    TestView* v = make();
    v->loadChannelView("", "", "g1", false);
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::frontUrlEvent(), frontUrl(),
                                                      static_cast<ChannelView*>(v));
    pump(0);
    turns();
    // The user followed a link to another site inside the view, and that page sends the messages.
    page(v).LoadHTMLString("<title>Elsewhere</title>", "https://elsewhere.example/");
    turns();
    // The recorder must exist before the two calls, since the test counts one log entry for each
    // refused message.
    roadtest::LogRecorder log;
    v->onJavaScriptCall("Tazel.Platform.Channel.ready()");
    v->onJavaScriptCall("Tazel.Platform.Channel.v2.launchURL(\"https://elsewhere.example/phish\")");
    // Refusing a message leaves the view loading, not failed, which is why the same view can still
    // become ready once the front page is back. No script at all was sent, so the initialisation
    // object with the token stayed here.
    EXPECT_EQ(v->getState(), ChannelView::LOADING_VIEW);
    EXPECT_TRUE(v->page->scripts.empty());
    EXPECT_TRUE(v->launched.empty());
    EXPECT_EQ(log.entries().size(), 2u);
    // Back on the front page both are honoured.
    v->webView()->loadUrl(frontUrl());
    turns();
    v->onJavaScriptCall("Tazel.Platform.Channel.ready()");
    EXPECT_EQ(v->getState(), ChannelView::CHANNEL_VIEW);
    v->onJavaScriptCall("Tazel.Platform.Channel.v2.launchURL(\"https://maker.example/store\")");
    EXPECT_EQ(v->launched, std::vector<std::string>{"https://maker.example/store"});
}

TEST_F(ChannelViewTest, PageMessages)
{
    TestView* v = make();
    openPage(v);
    ASSERT_EQ(v->getState(), ChannelView::CHANNEL_VIEW);
    recorder.events.clear();
    v->ads->calls.clear();
    // The messages mix good and bad input. Unreadable view data and a log event whose name is a
    // number produce no callback, and in the event e1 the parameter b is dropped because its value
    // is not a string. logDebug, share and unknown text also leave no trace in the recorder.
    for (const char* m : {"Tazel.Platform.Channel.playSound(\"channel_swipe\")",
                          "Tazel.Platform.Channel.playSound(\"\")",
                          "Tazel.Platform.Channel.setViewData({\"a\":[1]})",
                          "Tazel.Platform.Channel.setViewData({\"a\":)",
                          "Tazel.Platform.Channel.logEvent({\"name\":\"e1\",\"params\":{\"a\":\"x\",\"b\":2}})",
                          "Tazel.Platform.Channel.logEvent({\"name\":3})",
                          "Tazel.Platform.Channel.allVideosWatched()",
                          "Tazel.Platform.Channel.allEpisodesWatched()",
                          "Tazel.Platform.Channel.v2.setCurrentChannel(\"group/g1/channel/c1\")",
                          "Tazel.Platform.Channel.v2.setCurrentChannel(\"group/g1/channel/c1\")",
                          "Tazel.Platform.Channel.v2.setCurrentChannel(\"channels\")",
                          "Tazel.Platform.Channel.v2.logDebug(\"x\")", "Tazel.Platform.Channel.v2.share()",
                          "nothing at all"})
        v->onJavaScriptCall(m);
    EXPECT_EQ(sounds_.back(), "1  channel_swipe");
    // The listener hears each setCurrentChannel, the repeated c1 included, and gets the last piece
    // of the path.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"data {\"a\":[1]}", "event e1 {\"a\":\"x\"}", "allVideos", "allEpisodes",
                                        "channel c1", "channel c1", "channel channels"}));
    const std::string target = "{\"channel\":\"c1\",\"group\":\"g1\",\"videoId\":\"\"}";
    // One round of targeting and refreshing for three channel messages: the repeated c1 and the
    // plain "channels" add nothing. Both placements get their targets before either is refreshed.
    EXPECT_EQ(v->ads->calls, (std::vector<std::string>{"target ChannelInterstitial " + target,
                                                       "target ChannelMidroll " + target,
                                                       "refresh ChannelInterstitial", "refresh ChannelMidroll"}));
    // The back key outside the channel page stays native.
    v->onJavaScriptCall("Tazel.Platform.Channel.showCredits()");
    EXPECT_EQ(v->getState(), ChannelView::HIDDEN);
    EXPECT_EQ(recorder.events.back(), "credits");
    const size_t scripts = v->page->scripts.size();
    v->onBackPressed();
    EXPECT_EQ(v->page->scripts.size(), scripts);
    v->onJavaScriptCall("Tazel.Platform.Channel.close()");
    // Closing is delayed. It has not happened after 0.05 s but has after 0.11 s, so code that
    // calls close must not expect CLOSED at once.
    pump(0.05f);
    EXPECT_EQ(v->getState(), ChannelView::HIDDEN);
    pump(0.06f);
    pump(0);
    EXPECT_EQ(v->getState(), ChannelView::CLOSED);
    EXPECT_EQ(recorder.events.back(), "closed");
    EXPECT_EQ(ChannelView::stateName(ChannelView::VIDEO_VIEW), "VIDEO_VIEW");
    EXPECT_EQ(ChannelView::stateName(ChannelView::HIDDEN), "");
}

TEST_F(ChannelViewTest, PreRollQuartilesMidrollAndTheEnd)
{
    bool first = false;
    // A group's first video skips its pre-roll, so one video has to be marked as watched before
    // the pre-roll can be tested.
    model->markVideoWatched("g1", "old", first);
    TestView* v = make();
    openPage(v);
    recorder.events.clear();
    v->ads->calls.clear();
    v->onJavaScriptCall("Tazel.Platform.Channel.v2.openVideo({\"id\":\"v1\",\"contentUrl\":\"https://127.0.0.1:9/v1.m3u8\"})");
    // The page is dimmed and the pre-roll waits for its placement to close.
    EXPECT_EQ(v->getState(), ChannelView::ADS_VIEW);
    EXPECT_EQ(v->page->scripts.back(), "Tazel.Front.Channel.API.dim()");
    ASSERT_EQ(v->ads->calls.size(), 2u);
    EXPECT_EQ(v->ads->calls[0], "show ChannelInterstitial");
    EXPECT_EQ(v->currentVideo().id, "v1");
    // Another open while the ad shows is ignored; the mid-roll name does not end a pre-roll.
    v->onJavaScriptCall("Tazel.Platform.Channel.openVideo(\"https://127.0.0.1:9/v2.m3u8?id=v2\")");
    v->onAdFinished("ChannelMidroll");
    EXPECT_EQ(v->getState(), ChannelView::ADS_VIEW);

    // The core's openVideo is not ignored: one video of 60 s with a mid-roll at 20 s.
    v->openVideo(video("v3"));
    EXPECT_EQ(v->getState(), ChannelView::ADS_VIEW);
    EXPECT_EQ(v->currentVideo().contentUrl.rfind("https://127.0.0.1:9/v3.m3u8?on=iOS&", 0), 0u)
        << v->currentVideo().contentUrl;
    v->onAdFinished("ChannelInterstitial");
    EXPECT_EQ(v->getState(), ChannelView::VIDEO_VIEW);
    ASSERT_NE(v->videoPlayer(), nullptr);
    const auto& cues = v->currentVideo().cuePoints;
    // The caller's mid-roll comes first, then three quartiles worked out from the length: 60000 ms
    // is 60 s, so they fall at 15, 30 and 45 s.
    ASSERT_EQ(cues.size(), 4u);
    EXPECT_EQ(cues[1].name, "Q25");
    EXPECT_EQ(cues[1].time, 15.0f);
    EXPECT_EQ(cues[3].time, 45.0f);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"requested v3"});
    ASSERT_NE(movie(v), nullptr);
    // Nothing counts as started until the movie reports that it can play through. That report
    // triggers both the started callback and the script that undims the page.
    movie(v)->ScriptDuration(60);
    movie(v)->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    EXPECT_EQ(recorder.events.back(), "started v3");
    EXPECT_EQ(v->page->scripts.back(), "Tazel.Front.Channel.API.show()");
    // A second start report for the same video must not reach the listener again; the count below
    // stays at 1.
    v->onVideoPlaybackStarted();
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "started v3"), 1);

    // 15.05 s lies just past the first quartile at 15 s and well before the mid-roll. The 5 s
    // added below make 20.05, just past the cue at 20 s.
    m_backend->AdvanceTime(15.05);
    turns(1);
    EXPECT_EQ(recorder.events.back(), "quartile v3 Q25");
    // The mid-roll: the player closes and the video comes back where it stopped.
    m_backend->AdvanceTime(5.0);
    turns(1);
    EXPECT_EQ(v->ads->calls.back(), "show ChannelMidroll");
    EXPECT_EQ(v->videoPlayer()->platformPlayer().impl().presenter(), nullptr);
    v->onAdFinished("ChannelMidroll");
    ASSERT_NE(movie(v), nullptr);
    // The video resumes from the cue's own time, 20 s, and not from the 20.05 s that had passed.
    // This is a new movie controller, so its duration and load state have to be scripted again.
    EXPECT_EQ(movie(v)->initialPlaybackTime, 20.0);
    movie(v)->ScriptDuration(60);
    movie(v)->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    movie(v)->ScriptFinish(0);
    // The id and the failed flag 0 are what count here; any position is accepted.
    EXPECT_TRUE(has(recorder.events, "finished v3 0 20") || has(recorder.events, "finished v3 0 60") ||
                std::any_of(recorder.events.begin(), recorder.events.end(),
                            [](const std::string& e) { return e.rfind("finished v3 0 ", 0) == 0; }));
    EXPECT_TRUE(has(v->page->scripts, "Tazel.Front.Channel.API.onVideoWatched(\"v3\", 1)"));
    EXPECT_TRUE(model->hasWatchedVideos("g1"));
    // The player's end of list returns to the channel page.
    EXPECT_EQ(v->getState(), ChannelView::CHANNEL_VIEW);
}

TEST_F(ChannelViewTest, AVideoPlayerErrorAndAVideoWithoutAds)
{
    TestView* v = make();
    openPage(v);
    bool first = false;
    // With a video already watched, a missing pre-roll can only come from noAds and not from the
    // rule for a group's first video.
    model->markVideoWatched("g1", "old", first);
    VideoInfo quiet = video("q1");
    quiet.noAds = true;
    v->ads->calls.clear();
    v->openVideo(quiet);
    EXPECT_EQ(v->getState(), ChannelView::VIDEO_VIEW);
    ASSERT_NE(movie(v), nullptr);
    movie(v)->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    // Passes the cue at 20 s, where a video with ads would stop for its mid-roll.
    m_backend->AdvanceTime(20.05);
    turns(1);
    // No pre-roll and no mid-roll for a video without ads.
    EXPECT_TRUE(v->ads->calls.empty());
    // A playback error goes two ways: the page gets the player error code 4, and the listener gets
    // a finish with the failed flag set. The view then goes back to the channel page and does not
    // close.
    movie(v)->ScriptFinish(1, "MediaPlayerErrorDomain", -1009);
    EXPECT_TRUE(has(v->page->scripts, "Tazel.Front.Channel.API.onVideoPlayerError(4)"));
    EXPECT_TRUE(std::any_of(recorder.events.begin(), recorder.events.end(),
                            [](const std::string& e) { return e.rfind("finished q1 1 ", 0) == 0; }));
    EXPECT_EQ(v->getState(), ChannelView::CHANNEL_VIEW);
}

TEST_F(ChannelViewTest, ASingleVideoWithoutAPage)
{
    for (int reason : {0, 6})
    {
        recorder.events.clear();
        TestView* v = make();
        v->openVideo(video("s1", 0));
        // The group's first video skips its pre-roll; no quartiles for a video without length.
        EXPECT_EQ(v->getState(), ChannelView::VIDEO_VIEW);
        // The one cue is the caller's own mid-roll.
        EXPECT_EQ(v->currentVideo().cuePoints.size(), 1u);
        ASSERT_NE(movie(v), nullptr);
        if (reason == 0)
        {
            movie(v)->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
            movie(v)->ScriptFinish(0);
            // Without a page, the view counts as opened when playback starts, so "opened 1" comes
            // after "started". The listener hears "closed" twice on this path and must be able to
            // take the second one.
            EXPECT_EQ(recorder.events,
                      (std::vector<std::string>{"requested s1", "started s1", "opened 1", "finished s1 0 0", "closed",
                                                "closed"}));
        }
        else
        {
            // Failing before playback starts: reported failed, and the view closes.
            movie(v)->ScriptFinish(1);
            // No "opened" comes at all when the video fails before it starts, so a listener must
            // not wait for one before it handles the close.
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"requested s1", "finished s1 1 0", "closed"}));
        }
        EXPECT_EQ(v->getState(), ChannelView::CLOSED);
    }
}

TEST_F(ChannelViewTest, AListenerThatLetsTheViewGoInsideItsCallbacks)
{
    struct Case
    {
        const char* dropOn;
        int steps;
    };
    // Each case releases the last reference inside a different callback, with the view's own code
    // still on the call stack. After the release v points to a destroyed object, so the checks
    // read just the recorder and the sound list.
    for (const Case& c : {Case{"opened", 0}, Case{"closed", 1}, Case{"finished", 2}})
    {
        recorder.events.clear();
        sounds_.clear();
        recorder.dropOn = c.dropOn;
        TestView* v = make();
        if (c.steps == 0)
        {
            openPage(v);
            // Released inside onViewOpened: no transition sound and no channel state afterwards.
            EXPECT_EQ(recorder.view, nullptr);
            EXPECT_FALSE(has(sounds_, "1  reelwix_transition"));
        }
        else if (c.steps == 1)
        {
            v->onJavaScriptCall("Tazel.Platform.Channel.close()");
            // 0.2 s is longer than the delay before closing, so onViewClosed runs inside these two
            // calls.
            pump(0.2f);
            pump(0);
            EXPECT_EQ(recorder.view, nullptr);
        }
        else
        {
            v->openVideo(video("s1", 0));
            movie(v)->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
            movie(v)->ScriptFinish(0);
            EXPECT_EQ(recorder.view, nullptr);
            // The view would normally close after a single video. Once it is released in the
            // finished callback, it must make no further callbacks.
            EXPECT_FALSE(has(recorder.events, "closed"));
        }
        // The sounds were unloaded: the view is gone.
        EXPECT_TRUE(has(sounds_, "2  reelwix_transition")) << c.dropOn;
        recorder.dropOn.clear();
    }
}

TEST_F(ChannelViewTest, PlacementsByBrandAndTheAgeBadge)
{
    struct Case
    {
        const char* values;
        const char* group;
        const char* preroll;
        const char* midroll;
    };
    // The gaming placements need both the matching group and the enabled flag. With the flag at 0
    // the default names return. In the last row no gaming group is configured, and an empty group
    // must not count as a match for it.
    const Case cases[] = {
        {R"({"channel.gaming.groupId":"games","channel.gaming.enabled":"1"})", "games", "ChannelGamingPreroll",
         "ChannelGamingMidroll"},
        {R"({"channel.gaming.groupId":"games","channel.gaming.enabled":"0"})", "games", "ChannelInterstitial",
         "ChannelMidroll"},
        {R"({"channel.placements.preroll":"P","channel.placements.midroll":"M"})", "g1", "P", "M"},
        {R"({"channel.gaming.enabled":"1"})", "", "ChannelInterstitial", "ChannelMidroll"},
    };
    for (const Case& c : cases)
    {
        // The values must be in place before the view loads, because the placement names are
        // checked straight after loadChannelView.
        configuration->setConfiguration(JSON::parse(c.values));
        TestView* v = make();
        v->loadChannelView("", "", c.group, false);
        EXPECT_EQ(v->prerollPlacement(), c.preroll) << c.values;
        EXPECT_EQ(v->midrollPlacement(), c.midroll) << c.values;
    }

    configuration->setConfiguration(JSON::parse(R"({"channel.videoAgeRating":"1"})"));
    // Codes match exactly and with case: FI_7 gives the image for 7, while fi_7 falls back to the
    // plain name without suffix or extension.
    const std::pair<const char*, const char*> badges[] = {{"FI_S", "/age_rate_s.png"}, {"FI_7", "/age_rate_7.png"},
                                                          {"FI_12", "/age_rate_12.png"}, {"FI_16", "/age_rate_16.png"},
                                                          {"FI_18", "/age_rate_18.png"}, {"fi_7", "/age_rate"},
                                                          {"", "/age_rate"}};
    for (const auto& [code, image] : badges)
    {
        TestView* v = make();
        VideoInfo vid = video("a1");
        vid.ageRating = code;
        // Nothing has been watched in this group, so there is no pre-roll and the player exists as
        // soon as openVideo returns.
        v->openVideo(vid);
        ASSERT_NE(v->videoPlayer(), nullptr);
        const auto& layers = v->videoPlayer()->platformPlayer().impl().extraLayers();
        ASSERT_EQ(layers.size(), 1u) << code;
        EXPECT_EQ(layers[0].image, std::string("reelwixdata/images") + image) << code;
        EXPECT_EQ(layers[0].position, 3);
        EXPECT_EQ(layers[0].seconds, 3.0f);
    }
}

} // namespace
