// Video ads against the fake cloud on the virtual clocks: the video view with a recording listener (plain
// videos cached or streamed, wrapper chains and their failures, shows, hides and display limits, end
// cards and the page's tracking calls, a player that refuses its file or fails), and rewarded VAST videos
// through the ads service from the "ad" request to the reward and the third party's tracking calls.
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/VideoView.h"
#include "Nimbrel/source/ads/platform/VideoPlayerController.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/ads/tests/AdsTestSupport.h"
#include "Nimbrel/source/ads/tests/AdsVideoTestPlatform.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/Services.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace adstest;
using State = hxn::Ads::State;
using Log = std::vector<std::string>;

const std::string kMp4 = std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(4000, 'v');

std::string sink(const std::string& name)
{
    return server().httpUrl("/thirdparty/" + name);
}

// An inline ad: its media file (MP4, progressive), impression and the five playback events to the sink.
std::string inlineVast(const std::string& media)
{
    std::string events;
    for (const char* e : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete"})
        events += std::string("<Tracking event=\"") + e + "\">" + sink(e) + "</Tracking>";
    return "<VAST version=\"2.0\"><Ad><InLine><Impression>" + sink("imp") + "</Impression><Error>" + sink("error") +
           "</Error><Creatives><Creative><Linear><TrackingEvents>" + events +
           "</TrackingEvents><VideoClicks><ClickThrough>https://inline.example.org/land</ClickThrough>"
           "<ClickTracking>" + sink("click") + "</ClickTracking></VideoClicks><MediaFiles>"
           "<MediaFile type=\"video/mp4\" delivery=\"progressive\">" + media +
           "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

std::string wrapperVast(const std::string& next, const std::string& impression)
{
    return "<VAST version=\"2.0\"><Ad><Wrapper><Impression>" + sink(impression) + "</Impression><VASTAdTagURI>" +
           next + "</VASTAdTagURI><Creatives><Creative><Linear><VideoClicks><ClickThrough>"
           "https://wrapper.example.org/land</ClickThrough></VideoClicks></Linear></Creative></Creatives>"
           "</Wrapper></Ad></VAST>";
}

std::string cdn(const std::string& name)
{
    return server().httpUrl("/cdn/" + name);
}

// The paths of the third party's tracking calls, in the order they arrived.
Log sinkCalls()
{
    Log calls;
    for (const auto& r : server().requests())
        if (r.path.rfind("/thirdparty/", 0) == 0)
            calls.push_back(r.path.substr(12));
    return calls;
}

// A JSON string of a text.
std::string quoted(const std::string& text)
{
    return util::JSON(text).toString();
}

struct Recorder : hxn::ads::ViewListener
{
    void onViewStateChanged(hxn::ads::View*, State state, const std::string& p) override
    {
        log.push_back("state:" + std::to_string(int(state)) + ":" + p);
    }
    void onViewSizeChanged(hxn::ads::View*, int, int, const std::string&) override {}
    void onViewClicked(hxn::ads::View*, const std::string& id, const std::string& p) override
    {
        log.push_back("clicked:" + id + ":" + p);
    }
    void onViewLinkTracked(hxn::ads::View*, int percent, const std::string&, const std::string& p) override
    {
        log.push_back("linkTracked:" + std::to_string(percent) + ":" + p);
    }
    void onViewImpression(hxn::ads::View*, const std::string& id, const std::string& p) override
    {
        log.push_back("impression:" + id + ":" + p);
    }
    void onViewVideoCompleted(hxn::ads::View*, int percent, const std::string&, const std::string& p) override
    {
        log.push_back("completed:" + std::to_string(percent) + ":" + p);
    }
    void onViewTrackUrl(hxn::ads::View*, const std::string& url, const std::string&) override
    {
        log.push_back("track:" + url.substr(url.rfind('/') + 1));
    }
    void onViewOpenUrl(hxn::ads::View* view, const std::string& url, bool embeddable, const std::string& p) override
    {
        log.push_back("open:" + url + ":" + std::to_string(int(embeddable)) + ":" + p);
        if (hideOnOpen)
            hidden = view->hide(p);
    }
    bool hideOnOpen = false;
    bool hidden = false;
    Log log;
};

// Virtual seconds on the platform, the game's events pumped at each step until `settled` holds (answers,
// tracking calls).
void playFor(VideoPlatform& platform, double seconds, const std::function<bool()>& settled = [] { return true; })
{
    platform.run(seconds, [&] { pumpUntil([&] { return settled(); }); });
    hxn::Services::update();
}

// Pumps the game's events and the platform's run loop until the condition holds.
bool pumpPlatformUntil(VideoPlatform& platform, const std::function<bool()>& condition)
{
    return pumpUntil(
        [&]
        {
            platform.turn();
            return condition();
        });
}

// ---- The view with a recording listener

class AdsVideoViewE2e : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        m_platform = std::make_unique<VideoPlatform>();
        m_owner = std::make_unique<hxn::core::AsyncServiceBase>(false);
        m_cache = new hxn::ContentCache(m_owner.get(), hxn::ads::kAdsContentCacheFolder, 1 << 24);
        m_view = std::make_shared<hxn::ads::VideoView>(&m_events, m_cache.get());
        server().addAsset("ad.mp4", kMp4);
    }
    void TearDown() override
    {
        m_view.reset();
        m_cache = nullptr;
        m_owner.reset();
        m_platform.reset();
        wv::WebView::ClearScriptedLoads();
        hxn::ads::VideoView::setVastFetchTimeoutForTests(0);
        AdsServerTest::TearDown();
    }
    hxn::ads::AdDescription video(const std::string& extra = "")
    {
        return hxn::ads::makeAdDescription(R"({"type":"ad","adType":"interstitial","contentType":"video",)"
                                           R"("content":)" + quoted(cdn("ad.mp4")) + extra + "}");
    }
    hxn::ads::AdDescription vast(const std::string& document, const std::string& extra = "")
    {
        return hxn::ads::makeAdDescription(R"({"type":"ad","adType":"interstitial","contentType":"vast",)"
                                           R"("content":)" + quoted(document) + extra + "}");
    }
    bool waitFor(const std::string& entry)
    {
        return pumpPlatformUntil(*m_platform, [&]
                                 { return std::find(m_events.log.begin(), m_events.log.end(), entry) != m_events.log.end(); });
    }
    hxn::ads::CRVVideoPlayerController& controller() { return m_view->getPlayer()->getController(); }

    std::unique_ptr<VideoPlatform> m_platform;
    std::unique_ptr<hxn::core::AsyncServiceBase> m_owner;
    lang::Ptr<hxn::ContentCache> m_cache;
    Recorder m_events;
    std::shared_ptr<hxn::ads::VideoView> m_view;
};

TEST_F(AdsVideoViewE2e, PlainVideosCachedOrStreamed)
{
    // Without content an ad is ignored: nothing loads and nothing is reported.
    m_view->load(hxn::ads::makeAdDescription(R"({"type":"ad","adType":"interstitial","contentType":"video"})"));
    EXPECT_FALSE(m_view->isLoading());
    playFor(*m_platform, 0.5);
    EXPECT_TRUE(m_events.log.empty());

    // Cached by default: Ready once the file is in the cache, never from inside load.
    m_view->load(video(R"(,"trackingLinks":"{\"start\":[\")" + sink("s1") + R"(\"]}")"));
    EXPECT_TRUE(m_events.log.empty());
    EXPECT_TRUE(m_view->isLoading());
    ASSERT_TRUE(waitFor("state:3:"));
    EXPECT_TRUE(m_view->isReady());
    EXPECT_TRUE(m_view->isCacheable());
    EXPECT_FALSE(m_cache->getPath(cdn("ad.mp4")).empty());
    // A second ad on the same view: its links replace the first one's.
    m_view->load(video(R"(,"cacheable":"false","trackingLinks":"{\"start\":[\")" + sink("s2") + R"(\"]}")"));
    EXPECT_EQ(m_view->getTrackingTable(), (std::multimap<std::string, std::string>{{"start", sink("s2")}}));
    // Streamed: Ready at once without a landing page.
    EXPECT_EQ(m_events.log.back(), "state:3:");
    EXPECT_FALSE(m_view->isCacheable());
    // Bad links keep loading and what was read.
    m_view->load(video(R"(,"cacheable":"false","trackingLinks":"{\"start\":[\")" + sink("s3") + R"(\", 7]}")"));
    EXPECT_EQ(m_view->getTrackingTable(), (std::multimap<std::string, std::string>{{"start", sink("s3")}}));
    // An MP4 cut in the middle of its body is refused by the cache: an "Error" before any show sends
    // nothing, then NotReady.
    m_events.log.clear();
    server().addAsset("cut.mp4", kMp4);
    server().scriptCdnAnswers({[] {
        testserver::TestServer::CdnAnswer a;
        a.closeAfterBytes = 1000;
        return a;
    }()});
    m_view->load(hxn::ads::makeAdDescription(R"({"type":"ad","adType":"interstitial","contentType":"video",)"
                                             R"("content":)" + quoted(cdn("cut.mp4")) + "}"));
    ASSERT_TRUE(waitFor("state:4:"));
    EXPECT_EQ(m_events.log, Log{"state:4:"});
    EXPECT_FALSE(m_view->isReady());
}

TEST_F(AdsVideoViewE2e, ShowsHidesAndTheDisplayLimit)
{
    m_view->load(video(R"(,"adDisplayTimes":"2","link":"https://land.example.org/","linkEmbeddable":"true",)"
                       R"("trackingLinks":"{\"ClickTracking\":[\")" + sink("ct") + R"(\"],\"complete\":[\")" +
                       sink("done") + R"(\"]}")"));
    ASSERT_TRUE(waitFor("state:3:"));
    ASSERT_TRUE(m_view->show("slot"));
    EXPECT_TRUE(m_view->isVisible());
    EXPECT_FALSE(m_view->show("slot")); // already on screen
    // The service's hide is refused while the video plays.
    EXPECT_FALSE(m_view->hide("slot"));
    playFor(*m_platform, 2);
    // The link: the click tracking, the link report, then the open, during which a hide is honoured.
    m_events.hideOnOpen = true;
    controller().overlay()->linkButton().SendActions(ak::kControlEventTouchUpInside);
    EXPECT_TRUE(m_events.hidden);
    EXPECT_FALSE(m_view->isVisible());
    playFor(*m_platform, 1);
    m_events.hideOnOpen = false;
    const Log firstShow(m_events.log.begin() + 1, m_events.log.end());
    // The player starts 0.2 seconds after the show (its asset and item load on the next turns).
    EXPECT_EQ(firstShow, (Log{"state:1:slot", "track:ct", "linkTracked:18:slot",
                              "open:https://land.example.org/:1:slot", "state:0:slot"}));
    // The second show plays to its end, which unloads the view; a third is refused.
    m_events.log.clear();
    ASSERT_TRUE(m_view->show("slot"));
    playFor(*m_platform, 11);
    EXPECT_EQ(m_events.log, (Log{"state:1:slot", "track:done", "completed:100:slot", "state:0:slot"}));
    EXPECT_FALSE(m_view->isReady());
    EXPECT_FALSE(m_view->show("slot"));
}

TEST_F(AdsVideoViewE2e, APlayerThatRefusesItsFileEndsTheShow)
{
    m_view->load(hxn::ads::makeAdDescription(
        R"({"type":"ad","adType":"interstitial","contentType":"video","cacheable":"false","content":"file:///etc/passwd"})"));
    ASSERT_EQ(m_events.log, Log{"state:3:"});
    EXPECT_FALSE(m_view->show("slot"));
    EXPECT_FALSE(m_view->isVisible());
    EXPECT_EQ(m_events.log, (Log{"state:3:", "state:0:slot", "state:4:"}));
}

TEST_F(AdsVideoViewE2e, EndCardsAndPlaybackFailures)
{
    // The landing page keeps the view loading until its card is ready.
    m_view->load(video(R"(,"landingPage":"<a href='https://offer.example.org/'>offer</a>","richMediaStandard":"mraid","rewardable":"true")"));
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return m_cache->getReferences(cdn("ad.mp4")) > 0; }));
    ASSERT_TRUE(waitFor("state:3:"));
    ASSERT_NE(controller().endCard(), nullptr);
    EXPECT_EQ(controller().endCard()->webView().Links(), Log{"https://offer.example.org/"});
    // A rewarded ad without a percentage passes -1: every end that is not an error is complete.
    EXPECT_EQ(controller().videoCompletionThreshold(), -1.0f);
    // A card that cannot load fails the ad even though the video is there.
    m_events.log.clear();
    m_view->load(video(R"(,"landingPage":"file:///etc/passwd")"));
    ASSERT_TRUE(waitFor("state:4:"));
    EXPECT_EQ(m_events.log, Log{"state:4:"});

    // A player that fails after 3 seconds: one "Error", the end at 30 percent.
    m_events.log.clear();
    ak::AVItemScript failing;
    failing.failAfter = 3;
    ak::AVScripts::SetDefault(failing);
    m_view->load(video(R"(,"trackingLinks":"{\"Error\":[\")" + sink("err") + R"(\"]}")"));
    ASSERT_TRUE(waitFor("state:3:"));
    ASSERT_TRUE(m_view->show("slot"));
    playFor(*m_platform, 5);
    EXPECT_EQ(m_events.log, (Log{"state:3:", "state:1:slot", "track:err", "completed:30:slot", "state:0:slot"}));
}

TEST_F(AdsVideoViewE2e, ALegacyEndCardTracksAndOpensThroughTheView)
{
    const std::string card = "https://offer.example.org/card";
    wv::WebView::ScriptLoad(card, 0, "<html><body><a href='https://offer.example.org/buy'>buy</a></body></html>");
    ak::AVItemScript twoSeconds;
    twoSeconds.duration = 2;
    ak::AVScripts::SetDefault(twoSeconds);
    m_view->load(video(R"(,"landingPage":")" + card + R"(","richMediaStandard":"tazel","linkEmbeddable":"true")"));
    ASSERT_TRUE(waitFor("state:3:"));
    hxn::ads::CRVWebViewController* endCard = controller().endCard();
    ASSERT_NE(endCard, nullptr);
    EXPECT_EQ(endCard->rms(), hxn::ads::kRichMediaTazel);
    EXPECT_TRUE(endCard->isEndCard());
    // Before a show the card's tracking calls have no placement to go to.
    endCard->tap("Tazel.Corvane.Ads.trackImpression('early')");
    EXPECT_EQ(m_events.log, Log{"state:3:"});
    m_events.log.clear();
    ASSERT_TRUE(m_view->show("slot"));
    playFor(*m_platform, 3);
    ASSERT_TRUE(controller().endCardIsVisible());
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(endCard), &controller());
    // The page's tracking calls and its link reach the service through the view.
    endCard->tap("Tazel.Corvane.Ads.trackImpression('E1'); Tazel.Corvane.Ads.trackClick('L1');");
    endCard->webView().ClickLink("https://offer.example.org/buy");
    EXPECT_EQ(m_events.log, (Log{"state:1:slot", "impression:E1:slot", "clicked:L1:slot",
                                 "open:https://offer.example.org/buy:1:slot"}));
    // Its close button takes it away unanimated; the player under it then reports the end and leaves.
    m_events.log.clear();
    endCard->closeButton()->SendActions(ak::kControlEventTouchUpInside);
    playFor(*m_platform, 1);
    EXPECT_EQ(m_events.log, (Log{"completed:100:slot", "state:0:slot"}));
    EXPECT_EQ(controller().endCard(), nullptr);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(&controller()), nullptr);
}

// ---- Rewarded VAST videos through the ads service

class AdsRewardedVastE2e : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        m_platform = std::make_unique<VideoPlatform>();
        server().addAsset("ad.mp4", kMp4);
        server().addAsset("inline.xml", inlineVast(cdn("ad.mp4")));
        startService();
    }
    // A fresh service: its install tracker's and conversion's requests done, the tracking calls counted.
    void startService()
    {
        m_ads.reset();
        m_ads = std::make_unique<hxn::Ads>(m_session);
        m_ads->setRewardHandler([this](const std::string& p, hxn::Ads::RewardResult r, const std::string& id)
                                { rewards.push_back(p + " " + std::to_string(r) + " " + id); });
        auto sender = std::make_unique<CountingSender>();
        m_sender = sender.get();
        impl().trackingSender = std::move(sender);
        ASSERT_TRUE(pumpUntil([&] { return !impl().config->hasInstallTracker() && impl().getConversionState() == 2; }));
    }
    // Every tracking call the service sent has reached the sink.
    bool trackingArrived() { return sinkCalls().size() == size_t(m_sender->sent.load()); }
    void TearDown() override
    {
        m_ads.reset();
        m_platform.reset();
        AdsServerTest::TearDown();
    }
    hxn::Ads::Impl& impl() { return *m_ads->getImpl(); }
    std::string vastAd(const std::string& id, const std::string& document)
    {
        return R"({"type":"ad","adType":"interstitial","contentType":"vast","rewardable":"true","adId":")" + id +
               R"(","content":)" + quoted(document) + "}";
    }
    bool waitForState(const std::string& placement, State state)
    {
        return pumpPlatformUntil(*m_platform, [&] { return m_ads->getState(placement) == state; });
    }

    struct CountingSender : hxn::ads::DefaultTrackingEventSender
    {
        void track3rdParty(const std::string& url) override
        {
            ++sent;
            DefaultTrackingEventSender::track3rdParty(url);
        }
        std::atomic<int> sent{0};
    };

    std::unique_ptr<VideoPlatform> m_platform;
    std::unique_ptr<hxn::Ads> m_ads;
    CountingSender* m_sender = nullptr;
    Log rewards;
};

TEST_F(AdsRewardedVastE2e, AWrappedRewardedVideoFromRequestToReward)
{
    server().scriptCloudAnswers(Route::AdsAd, {{200, vastAd("va1", wrapperVast(cdn("inline.xml"), "wimp"))},
                                               {200, R"({"nextAvailableSeconds":"3600"})"}});
    server().setAdsAnswer(Route::AdsTrackVideo, R"({"voucher":{"id":"v1"}})");
    m_ads->addPlacement("RewardVideo1");
    ASSERT_TRUE(waitForState("RewardVideo1", State::Ready));
    // The wrapper, then the inline document and the MP4 through the content cache.
    EXPECT_EQ(server().requests("/cdn/inline.xml").size(), 1u);
    EXPECT_EQ(server().requests("/cdn/inline.xml")[0].header("User-Agent"), wv::kUserAgent);
    EXPECT_EQ(server().requests("/cdn/ad.mp4").size(), 1u);

    // A second rewarded placement offers the held video.
    m_ads->addPlacement("RewardVideo2");
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return server().cloudRequests(Route::AdsAd).size() == 2; }));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsAd)[1]), "cad"), "va1");
    EXPECT_EQ(impl().cachedViews.count("va1"), 1u);
    // The merged table: outer levels first, so the wrapper's click-through is the link.
    auto view = std::dynamic_pointer_cast<hxn::ads::VideoView>(impl().findPlacement("RewardVideo1")->view);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getLink(), "https://wrapper.example.org/land");
    const auto [from, to] = view->getTrackingTable().equal_range("Impression");
    EXPECT_EQ(Log({from->second, std::next(from)->second}), (Log{sink("wimp"), sink("imp")}));
    EXPECT_EQ(std::distance(from, to), 2);

    ASSERT_TRUE(m_ads->show("RewardVideo1"));
    // Ten virtual seconds of playback, each tracking call arrived before the clock goes on.
    const Log expected{"wimp", "imp", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete"};
    playFor(*m_platform, 11, [&] { return trackingArrived(); });
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return sinkCalls().size() >= expected.size(); }));
    Log calls = sinkCalls();
    // The three calls of the start leave together: their order among themselves is the network's.
    std::sort(calls.begin(), calls.begin() + 3);
    Log start(expected.begin(), expected.begin() + 3);
    std::sort(start.begin(), start.end());
    EXPECT_EQ(Log(calls.begin(), calls.begin() + 3), start);
    EXPECT_EQ(Log(calls.begin() + 3, calls.end()), Log(expected.begin() + 3, expected.end()));

    // 100 percent: Rewarded, then the video tracking's voucher confirms it.
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return rewards.size() == 2; }));
    EXPECT_EQ(rewards, (Log{"RewardVideo1 1 ", "RewardVideo1 2 v1"}));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackVideo)[0]), "percentComplete"), "100");
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackVideo)[0]), "adId"), "va1");
    EXPECT_EQ(m_ads->getState("RewardVideo1"), State::Closed);
    EXPECT_EQ(impl().cachedViews.count("va1"), 0u);
}

TEST_F(AdsRewardedVastE2e, TheRewardFollowsThePercentWatched)
{
    // Two streamed rewarded videos of 100 seconds, one skipped after 95 percent, one after 96.
    ak::AVItemScript script;
    script.duration = 100;
    ak::AVScripts::SetDefault(script);
    struct Case
    {
        const char* placement;
        float skipAt;
        const char* reward;
    };
    const Case cases[] = {{"RewardVideoA", 95.05f, "RewardVideoA 0 "}, {"RewardVideoB", 96.05f, "RewardVideoB 1 "}};
    std::vector<Answer> answers;
    for (const Case& c : cases)
        answers.push_back({200, std::string(R"({"type":"ad","adType":"interstitial","contentType":"video",)"
                                            R"("rewardable":"true","cacheable":"false","adId":")") +
                                    c.placement + R"(","content":)" + quoted(cdn("ad.mp4")) + "}"});
    server().scriptCloudAnswers(Route::AdsAd, answers);
    server().scriptCloudAnswers(Route::AdsTrackVideo, {{503, "{}"}, {503, "{}"}});
    for (const Case& c : cases)
    {
        m_ads->addPlacement(c.placement);
        ASSERT_TRUE(waitForState(c.placement, State::Ready)) << c.placement;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placement);
        rewards.clear();
        ASSERT_TRUE(m_ads->show(c.placement));
        auto view = std::dynamic_pointer_cast<hxn::ads::VideoView>(impl().findPlacement(c.placement)->view);
        ASSERT_TRUE(view);
        hxn::ads::CRVVideoPlayerController& player = view->getPlayer()->getController();
        for (int i = 0; i < 1100 && player.percentCompleted() < c.skipAt; ++i)
            playFor(*m_platform, 0.1);
        player.overlay()->skipButton().SendActions(ak::kControlEventTouchUpInside);
        playFor(*m_platform, 0.5); // the player leaves the screen
        ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return !rewards.empty(); }));
        EXPECT_EQ(rewards[0], c.reward);
    }
}

TEST_F(AdsRewardedVastE2e, ChainsThatNeverEnd)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> documents; // served by /cdn/
        std::string first;
        const char* reason;
    };
    std::vector<std::pair<std::string, std::string>> six; // w1 to w6 wrap the next, w7 is inline
    for (int i = 1; i <= 6; ++i)
        six.push_back({"w" + std::to_string(i) + ".xml", wrapperVast(cdn("w" + std::to_string(i + 1) + ".xml"), "w")});
    six.push_back({"w7.xml", inlineVast(cdn("ad.mp4"))});
    // The ad's own document is the first wrapper: with w2 to w6 six wrappers, with w3 to w6 five.
    const std::vector<std::pair<std::string, std::string>> five(six.begin() + 2, six.end());
    six.erase(six.begin());
    const Case cases[] = {
        {"a loop", {{"a.xml", wrapperVast(cdn("b.xml"), "a")}, {"b.xml", wrapperVast(cdn("a.xml"), "b")}},
         wrapperVast(cdn("a.xml"), "first"), "Duplicate URIs found - possible loop detected"},
        {"six wrappers", six, wrapperVast(cdn("w2.xml"), "first"), "More than 5 wrappers"},
        {"five wrappers", five, wrapperVast(cdn("w3.xml"), "first"), nullptr},
        {"only 3gpp", {}, "<VAST><Ad><InLine><Creatives><Creative><Linear><MediaFiles><MediaFile type=\"video/3gpp\">" +
                              cdn("ad.mp4") + "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>",
         "No MediaFile provided"},
        {"a missing wrapper", {}, wrapperVast(cdn("gone.xml"), "first"), "HTTP status 404"},
        {"2 MiB", {{"big.xml", "<VAST>" + std::string(2 * 1024 * 1024, ' ') + "</VAST>"}},
         wrapperVast(cdn("big.xml"), "first"), "VAST document above 1 MiB"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        startService();
        for (const auto& [name, document] : c.documents)
            server().addAsset(name, document);
        roadtest::LogRecorder log;
        const std::string placement = "Slot" + std::to_string(++n);
        server().scriptCloudAnswers(Route::AdsAd, {{200, vastAd("c" + std::to_string(n), c.first)}});
        m_ads->addPlacement(placement);
        const State outcome = c.reason ? State::NotReady : State::Ready;
        ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return !impl().isFetchInFlight() && m_ads->getState(placement) == outcome &&
                                                   (!c.reason || log.has("Ads/VideoView", std::string("Failed to get video URI: ") + c.reason)); }));
    }
}

TEST_F(AdsRewardedVastE2e, AWrapperFetchThatStallsPastItsLimit)
{
    hxn::ads::VideoView::setVastFetchTimeoutForTests(300);
    server().addAsset("slow.xml", inlineVast(cdn("ad.mp4")));
    testserver::TestServer::CdnAnswer slow;
    slow.stallAfterBytes = 10;
    slow.stallMs = 20000;
    server().scriptCdnAnswers({slow});
    roadtest::LogRecorder log;
    server().scriptCloudAnswers(Route::AdsAd, {{200, vastAd("s1", wrapperVast(cdn("slow.xml"), "first"))}});
    m_ads->addPlacement("RewardVideoSlow");
    auto logged = [&]
    {
        for (const auto& e : log.entries())
            if (e.tag == "Ads/VideoView" && e.message.rfind("Failed to get video URI: ", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, logged));
    ASSERT_TRUE(pumpPlatformUntil(*m_platform, [&] { return m_ads->getState("RewardVideoSlow") == State::NotReady && !impl().isFetchInFlight(); }));
    EXPECT_EQ(server().requests("/cdn/ad.mp4").size(), 0u);
    hxn::ads::VideoView::setVastFetchTimeoutForTests(0);
}

} // namespace
