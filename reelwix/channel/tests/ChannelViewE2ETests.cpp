// The channel view end to end: the front address from the channel's requests, the sample front page of
// samples/channel/front served by the fake cloud's channel routes in the headless web view (it sends the
// messages its address asks for and records the calls it gets), the headless player, and the SDK audio
// output's capture for the page's sounds.
#include "reelwix/channel/ChannelView.h"

#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/AudioOutput.h"
#include "Vortel/modules/io/BundleInputStream.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "platform/appkit/MediaPlayer.h"
#include "reelwix/channel/ChannelAdsManager.h"
#include "reelwix/channel/ChannelAudioEngine.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/platform/PlatformQueries.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/channel/tests/ChannelViewTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace
{

using namespace reelwix;
using util::JSON;

struct Opened : channeltest::SilentViewListener
{
    void onViewOpened(bool success) override { events.push_back(success ? "LOADED" : "FAILED"); }
    void onViewClosed() override { events.push_back("CLOSED"); }
    std::vector<std::string> events;
};

// The ads manager the view makes, recording the placements it is asked to show (each shows: its state 0
// comes when the test says so, through the view's own ads listener entry).
class RecordingAds : public ChannelAdsManager
{
public:
    explicit RecordingAds(ChannelAdsManagerListener* listener) : ChannelAdsManager(nullptr, listener) {}
    void addPlacement(const std::string&) override {}
    bool show(const std::string& placement) override
    {
        shown.push_back(placement);
        return true;
    }
    void setTargetingParameters(const std::string&, const Parameters&) override {}
    void setPlacementParameters(const std::string&, const Parameters&) override {}
    void refresh(const std::string&) override {}
    std::vector<std::string> shown;
};

class RecordingAdsView : public ChannelView
{
public:
    using ChannelView::ChannelView;
    // Not owned: the view holds the manager through the pointer returned below. Null until the
    // view has asked for its manager, and not to be used after the view is gone.
    RecordingAds* ads = nullptr;

protected:
    // The view has to call this after its construction, because a virtual call from the
    // ChannelView constructor would not reach this override.
    lang::Ptr<ChannelAdsManager> createAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>&) override
    {
        ads = new RecordingAds(this);
        return lang::Ptr<ChannelAdsManager>(ads);
    }
};

class ChannelViewE2E : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        // Moves the default event processor far ahead, so that timers left over from earlier tests
        // run out now and not in the middle of this one.
        lang::event::EventProcessor::updateDefault(1000);
        // The bundle root is global, so the old one is kept here and put back in TearDown.
        m_savedBundle = io::getBundleRoot();
        io::setBundleRoot(m_bundle.string());
        const std::filesystem::path samples = TORVO_CHANNEL_SAMPLES;
        // copy_file creates no folders and throws when the target exists, so the folder has to
        // come first and the bundle must not hold these files yet. The samples are stored under
        // the names by which the channel asks for its sounds.
        std::filesystem::create_directories(m_bundle / "reelwixdata/audio");
        std::filesystem::copy_file(samples / "click.ogg", m_bundle / "reelwixdata/audio/channel_toggle_button.ogg");
        std::filesystem::copy_file(samples / "open.ogg", m_bundle / "reelwixdata/audio/channel_swipe.ogg");
        std::filesystem::copy_file(samples / "close.ogg", m_bundle / "reelwixdata/audio/reelwix_transition.ogg");
        // The front page comes from the fake cloud's channel routes.
        nettest::server().setChannelFolder(TORVO_CHANNEL_SAMPLES);
        // The token given here is expected again in the front address and in the arguments of
        // onInitialized.
        session = roadtest::makeSession("https://127.0.0.1:9", "channel-token");
        configuration = std::make_unique<hxn::Configuration>(session);
        output.setEnabled(true);
        audio = lang::Ptr<ChannelVortelAudioEngine>(new ChannelVortelAudioEngine(&output));
    }
    void TearDown() override
    {
        // Objects go in the reverse order of their dependence. The view was given bare pointers to
        // the audio engine, config, model and requests, so it is first; the update after it lets
        // queued events run while the requests and config still exist. Requests were built on the
        // config, the config on the configuration, and that on the session.
        view = nullptr;
        lang::event::EventProcessor::updateDefault(1000);
        requests = nullptr;
        audio = nullptr;
        config.reset();
        configuration.reset();
        session.reset();
        io::setBundleRoot(m_savedBundle);
        WebViewFixture::TearDown();
    }
    // The front page asks, through its address, for the messages named.
    void open(const std::string& send, bool recordingAds = false)
    {
        const std::string front = nettest::server().httpUrl("/channelfront/send=" + send + "/index.html");
        // The address passes through JSON to be quoted and escaped, since the text around it is
        // put together by hand.
        configuration->setConfiguration(JSON::parse("{\"channel.front_url\":" + JSON(front).toString() + "}"));
        config = std::make_unique<ChannelConfig>(configuration.get(), nullptr, nullptr);
        // This is a copy, so the changes count only after setSettings, and that has to happen
        // before the view is made and loads. The 60-second timeout is what the failure test
        // measures, and the locale returns in the front address.
        ChannelSettings s = config->getSettings();
        s.width = 750;
        s.height = 1334;
        s.loadingTimeoutSeconds = 60;
        s.locale = "de_DE";
        config->setSettings(s);
        requests = lang::Ptr<ChannelRequests>(new ChannelRequests(config.get(), session));
        model = lang::Ptr<ChannelModel>(new ChannelModel(""));
        if (recordingAds)
        {
            // The same object is kept twice: view owns it, while adsView gives access to the
            // recording manager.
            adsView = new RecordingAdsView(&listener, nullptr, audio.get(), config.get(), model.get(), requests.get(),
                                           nullptr, session, false, "client", "", "g1");
            view = lang::Ptr<ChannelView>(adsView);
        }
        else
            view = lang::Ptr<ChannelView>(new ChannelView(&listener, nullptr, audio.get(), config.get(), model.get(),
                                                          requests.get(), nullptr, session, false, "client", "", "g1"));
        view->loadChannelView("1420070400", "", "g1", false);
        // The expected address is spelled out in full, so the order of its parameters matters too:
        // device query, locale, bundle, group, token.
        frontUrl = front + "?" + config->getDeviceQuery() + "&locale=de_DE&bundleId=" +
                   getBundleIdentifier() + "&groupId=g1&accessToken=channel-token";
    }
    // Pumps the SDK's queue and the main run loop until the predicate holds (a bounded number of turns).
    bool settle(const std::function<bool()>& done)
    {
        // Work in one queue may post work to the other, so both are pumped in turn until the
        // predicate holds. After 100 rounds the loop gives up, and the predicate is asked once
        // more for the result, so a timeout shows as false instead of a hang.
        for (int i = 0; i < 100 && !done(); ++i)
        {
            hxn::Services::pumpUntil(done, 20);
            turns(1);
        }
        return done();
    }
    // Goes through the view on every call, so a view must be open.
    wv::WebView& page() { return *view->webView()->platformView().controller().webView; }

    std::string m_savedBundle;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<hxn::Configuration> configuration;
    std::unique_ptr<ChannelConfig> config;
    lang::Ptr<ChannelRequests> requests;
    lang::Ptr<ChannelModel> model;
    // Declared before the audio engine, which is given its address and must be destroyed first.
    audio::AudioOutput output;
    lang::Ptr<ChannelVortelAudioEngine> audio;
    Opened listener;
    lang::Ptr<ChannelView> view;
    // Stays null unless open() was asked for recording ads, and dangles once TearDown has released
    // the view.
    RecordingAdsView* adsView = nullptr;
    std::string frontUrl;
};

TEST_F(ChannelViewE2E, TheFrontPageLoadsReportsReadyAndIsInitialised)
{
    open("ready");
    ASSERT_TRUE(settle([&] { return view->getState() == ChannelView::CHANNEL_VIEW; }))
        << view->getState() << " " << view->webView()->currentUrl();
    EXPECT_EQ(view->webView()->currentUrl(), frontUrl);
    EXPECT_EQ(listener.events, std::vector<std::string>{"LOADED"});
    // The state changes before the page has received its calls, so this is a second wait.
    // EvaluateJavaScript returns text, hence the "3" in quotes.
    ASSERT_TRUE(settle([&] { return page().EvaluateJavaScript("calls.length") == "3"; }));
    // Compared as exact text, in which the keys stand in alphabetical order. Group, client, token
    // and timestamp are the values open() passed in, and watchedVideos is empty because the model
    // is new.
    EXPECT_EQ(page().EvaluateJavaScript("calls[0]"),
              "v2.onInitialized({\"accessToken\":\"channel-token\",\"appEnv\":\"" +
                  session->getAppEnvironmentEncoded() +
                  "\",\"clientId\":\"client\",\"groupId\":\"g1\",\"lastOpenedTimestamp\":\"1420070400\","
                  "\"platformVersion\":\"3.1\",\"url\":\"https://cloud.tazel.net/channel/1.2.1/\","
                  "\"watchedVideos\":{}})");
    EXPECT_EQ(page().EvaluateJavaScript("calls.slice(1).join('|')"), "v2.openDefaultView({\"groupId\":\"g1\"})|show()");

    // The transition sound of entering the channel page reached the output.
    audio::AudioCapture capture(output);
    // One non-zero sample is enough here; which sound it is gets checked further down, on the
    // page's own request.
    capture.pull(2048);
    bool sound = false;
    for (int16_t s : capture.samples())
        sound = sound || s != 0;
    EXPECT_TRUE(sound);

    // Once it has played out, the page's sound request plays the clip's own samples.
    capture.pull(44100);
    capture.clear();
    // No turn of the main loop comes between this call and the pull, so the sound must have
    // started by the time the call returns.
    page().EvaluateJavaScript("callNativeFunction('Tazel.Platform.Channel.playSound(\"channel_swipe\")')");
    capture.pull(2048);
    // The expected samples are made by playing the same file on a second output with nothing else
    // on it. Any other sound still running on the first output would break the equality.
    audio::AudioOutput alone;
    alone.setEnabled(true);
    lang::Ptr<io::InputStream> stream(new io::BundleInputStream("reelwixdata/audio/channel_swipe.ogg"));
    alone.play(lang::Ptr<audio::AudioClip>(new audio::AudioClip(stream, 19)), false, 0, 0, 1, 1, 0, 0, 0);
    audio::AudioCapture reference(alone);
    reference.pull(2048);
    EXPECT_EQ(capture.samples(), reference.samples());
    // Two silent captures would be equal as well, so this demands at least one sample that isn't
    // zero.
    EXPECT_NE(std::count(capture.samples().begin(), capture.samples().end(), int16_t(0)),
              std::ptrdiff_t(capture.samples().size()));
}

// Ads ratio 3 over four videos the page opens: the first is a first-time use (no pre-roll), and from then
// on the policy's pre-rolls dim the page and wait for their placement's state 0; every video's mid-roll at
// 20 s closes the player, and state 0 brings the video back at 20 s.
TEST_F(ChannelViewE2E, RatioThreeOverFourVideosWithPreRollsAndMidrolls)
{
    open("ready", true);
    // open() creates the model, so the ratio can be set only after it, and it has to be in place
    // before the first video is requested.
    model->setAdsRatio(3);
    ASSERT_TRUE(settle([&] { return view->getState() == ChannelView::CHANNEL_VIEW; }));
    ASSERT_NE(nullptr, adsView->ads);
    std::vector<std::string> prerolls;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const std::string id = "v" + std::to_string(i);
        const std::string video = "{\"id\":\"" + id + "\",\"title\":\"T" + id +
                                  "\",\"contentUrl\":\"https://127.0.0.1:9/" + id +
                                  ".m3u8\",\"length\":60000,\"cuePoints\":[{\"milliseconds\":20000,"
                                  "\"name\":\"break\",\"type\":\"midroll\"}]}";
        // Emptied along with the page's calls, so that the checks below see what this video caused
        // and nothing from the previous round.
        adsView->ads->shown.clear();
        page().EvaluateJavaScript("calls = []");
        // The yardstick for this round: the list has this size again when no video is open, and is
        // larger while one is playing.
        const size_t players = ak::MoviePlayerController::Players().size();
        // The message is wrapped twice. JSON turns it into a script string literal with its quotes
        // escaped, and encodeURIComponent then encodes it for the way to the native side.
        page().EvaluateJavaScript("callNativeFunction(encodeURIComponent(" +
                                  JSON("Tazel.Platform.Channel.v2.openVideo(" + video + ")").toString() + "))");
        turns();
        // Both ways are legal for a single video; the one taken is noted, and the whole sequence
        // is judged after the loop.
        if (view->getState() == ChannelView::ADS_VIEW)
        {
            prerolls.push_back("ad");
            EXPECT_EQ(std::vector<std::string>{"ChannelInterstitial"}, adsView->ads->shown);
            // The dim call reaches the page later than the state change, so it is waited for.
            ASSERT_TRUE(settle([&] { return page().EvaluateJavaScript("calls.join('|')").find("dim()") != std::string::npos; }));
            EXPECT_EQ(players, ak::MoviePlayerController::Players().size()) << "no video before the ad's state 0";
            view->onAdFinished("ChannelInterstitial");
        }
        else
            prerolls.push_back("skip");
        ASSERT_EQ(ChannelView::VIDEO_VIEW, view->getState());
        ASSERT_GT(ak::MoviePlayerController::Players().size(), players);
        ak::MoviePlayerController* movie = ak::MoviePlayerController::Players().back();
        movie->ScriptDuration(60);
        movie->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
        // The player polls ten times a second; the clock moves past one point at a time (Q25, then the
        // mid-roll), as it does then.
        m_backend->AdvanceTime(15.05);
        turns(1);
        // With a length of 60000 ms, Q25 lies at 15 s and was passed at 15.05. This step reaches
        // 20.05 and passes the mid-roll at 20. In a single step both would fall into one batch, of
        // which the player adapter reports just the last.
        m_backend->AdvanceTime(5.0);
        turns(1);
        // The empty check comes first because back() on an empty vector is undefined.
        EXPECT_EQ("ChannelMidroll", adsView->ads->shown.empty() ? "" : adsView->ads->shown.back());
        EXPECT_EQ(players, ak::MoviePlayerController::Players().size()) << "the mid-roll closed the player";
        view->onAdFinished("ChannelMidroll");
        ASSERT_GT(ak::MoviePlayerController::Players().size(), players);
        // The earlier pointer is stale, as the mid-roll closed that player and a new one was made.
        // It starts at the cue point's 20 s, not at the 20.05 s the clock had reached.
        movie = ak::MoviePlayerController::Players().back();
        EXPECT_EQ(20.0, movie->initialPlaybackTime);
        movie->ScriptDuration(60);
        movie->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
        // From 20 the clock reads 30.05, 40.1, 50.15 and 60.2, so the points at 30 and 45 fall
        // into different polls and the last step passes the end at 60.
        for (int step = 0; step < 4; ++step) // Q50, Q75, then the end
        {
            m_backend->AdvanceTime(10.05);
            turns(1);
        }
        // The next round asks for a new video from the channel page, so the view must be back
        // there first.
        ASSERT_TRUE(settle([&] { return view->getState() == ChannelView::CHANNEL_VIEW; }));
    }
    // Checks the pattern over the whole run, since the decision for one video depends on those
    // before it.
    EXPECT_EQ((std::vector<std::string>{"skip", "ad", "skip", "ad"}), prerolls);
}

TEST_F(ChannelViewE2E, NoReadyFailsAfterSixtySeconds)
{
    // With an empty list the page loads but sends no message, so the view keeps waiting.
    open("");
    ASSERT_TRUE(settle([&] { return !view->webView()->currentUrl().empty(); }));
    // The steps add up to 59.5 seconds, just below the limit of 60, where the view must still be
    // loading. The next 0.6 makes 60.1 and goes over it.
    lang::event::EventProcessor::updateDefault(59.0f);
    lang::event::EventProcessor::updateDefault(0.5f);
    EXPECT_EQ(view->getState(), ChannelView::LOADING_VIEW);
    lang::event::EventProcessor::updateDefault(0.6f);
    // A further pass without any time, for events queued while the timeout was being handled.
    lang::event::EventProcessor::updateDefault(0.0f);
    EXPECT_EQ(view->getState(), ChannelView::FAILED);
    // One failure is reported, with neither a second event nor a close after it.
    EXPECT_EQ(listener.events, std::vector<std::string>{"FAILED"});
}

TEST_F(ChannelViewE2E, AFollowedLinkToAnotherOriginThatSendsReadyGetsNothing)
{
    open("");
    // Waits until the front address is in place, so that the page loaded next replaces it and not
    // the other way round.
    ASSERT_TRUE(settle([&] { return !view->webView()->currentUrl().empty(); }));
    // The foreign page offers the same onInitialized function as the front page and records its
    // calls. If the view answered it, the session's access token would end up in that list.
    page().LoadHTMLString("<title>Elsewhere</title><script>var calls = []; var Tazel = {Front: {Channel: {API: "
                          "{v2: {onInitialized: function (a) { calls.push(a); }}}}}};</script>",
                          "https://elsewhere.example/");
    turns();
    // The ready message is handed straight to the view, as if the foreign page had sent it. Since
    // that page's origin is not the front page's, the view must go on waiting, with no state
    // change and no event to the listener.
    view->onJavaScriptCall("Tazel.Platform.Channel.ready()");
    turns();
    EXPECT_EQ(view->getState(), ChannelView::LOADING_VIEW);
    EXPECT_EQ(page().EvaluateJavaScript("calls.length"), "0");
    EXPECT_TRUE(listener.events.empty());
}

} // namespace
