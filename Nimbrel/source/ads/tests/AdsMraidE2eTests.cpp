// MRAID ads through the ads service against the fake cloud, on the headless back end's virtual clock: an
// inline MRAID banner from its "ad" request to the page's commands, the tap an ad needs to open a link,
// the close and the refetch, a video the page starts, one fetch at a time, and an image interstitial closed
// by its link.
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/EmbeddedBrowser.h"
#include "Nimbrel/source/ads/RichMediaView.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/BrowserController.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/ads/tests/AdsTestSupport.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Presenter.h"

namespace
{

using namespace adstest;
using State = hxn::Ads::State;

// The page records what the bridge tells it in window.seen.
const char* const kMraidFragment = "<script src=\"mraid.js\"></script><script>"
                                   "window.seen = [];"
                                   "mraid.addEventListener('ready', function () { seen.push('ready'); });"
                                   "mraid.addEventListener('viewableChange', function (v) { seen.push('viewable ' + v); });"
                                   "mraid.addEventListener('stateChange', function (s) { seen.push('state ' + s); });"
                                   "</script><div>MRAID ad</div>";

class AdsMraidE2e : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        ak::RunLoop::Main().ResetForTests();
        ak::Presenter::Shared().ResetForTests();
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        applyDeviceSettings(DeviceSettings{});
        m_root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {540, 960}}));
        m_window->SetRootViewController(m_root);
        ak::Presenter::Shared().AddWindow(m_window);
        m_window->MakeKeyAndVisible();
        // The view factory's rich-media kind is the shipped one.
        hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::RichMedia, nullptr);
        m_ads = std::make_unique<hxn::Ads>(m_session);
        m_ads->setHandler([this](const std::string& p, State s) { states.push_back(p + ":" + std::to_string(s)); });
        m_ads->setSizeHandler([this](const std::string& p, int w, int h)
                              { sizes.push_back(p + " " + std::to_string(w) + "x" + std::to_string(h)); });
        ASSERT_TRUE(pump([&] { return !impl().config->hasInstallTracker() && impl().getConversionState() == 2; }));
    }
    void TearDown() override
    {
        m_ads.reset();
        ak::AVScripts::Reset();
        ak::Presenter::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().SetKeyWindow(nullptr);
        ak::Application::Shared().SetURLSchemeAllowList({});
        ak::RemoveBackend();
        AdsServerTest::TearDown();
    }
    hxn::Ads::Impl& impl() { return *m_ads->getImpl(); }
    // Pumps the services and the main run loop until the condition holds.
    template <class C> bool pump(C condition)
    {
        return pumpUntil([&] {
            m_backend->Turn();
            return bool(condition());
        });
    }
    // The virtual clock and the service's waits move on together.
    void advance(double seconds)
    {
        m_backend->AdvanceTime(seconds);
        lang::advanceUptime(int64_t(seconds * 1000));
        lang::event::EventProcessor::updateDefault(float(seconds));
        hxn::Services::update();
        m_backend->Turn();
    }
    bool waitForState(const std::string& placement, State state)
    {
        return pump([&] { return m_ads->getState(placement) == state; });
    }
    hxn::ads::CRVWebViewController& controllerOf(const std::string& placement)
    {
        auto view = std::dynamic_pointer_cast<hxn::ads::RichMediaView>(impl().findPlacement(placement)->view);
        EXPECT_NE(view, nullptr);
        return view->webView()->controller();
    }
    std::string seen(const std::string& placement)
    {
        return controllerOf(placement).webView().EvaluateJavaScript("seen.join(',')");
    }
    std::string mraidBanner() const
    {
        util::JSON ad = util::JSON::parse("{}");
        ad["type"] = "ad";
        ad["adType"] = "banner";
        ad["contentType"] = "inline-rich-media";
        ad["richMediaStandard"] = "mraid";
        ad["adId"] = "m1";
        ad["linkId"] = "ml";
        ad["track"] = "true";
        ad["linkEmbeddable"] = "true";
        ad["nextAvailableSeconds"] = "30";
        ad["uiProperties"] = R"({"animation":"fade"})";
        ad["trackingLinks"] = R"({"impression":[")" + server().httpUrl("/thirdparty/imp") + R"("]})";
        ad["content"] = kMraidFragment;
        return ad.toString();
    }

    ak::HeadlessBackend* m_backend = nullptr;
    std::shared_ptr<ak::Window> m_window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {540, 960}});
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
    std::unique_ptr<hxn::Ads> m_ads;
    std::vector<std::string> states;
    std::vector<std::string> sizes;
};

TEST_F(AdsMraidE2e, AnInlineMraidBannerFromRequestToClose)
{
    server().scriptCloudAnswers(Route::AdsAd, {{200, mraidBanner()}});
    m_ads->setPlacementRect("banner", 100, 200, 640, 100);
    ASSERT_TRUE(waitForState("banner", State::Ready));
    // The golden "ad" request.
    const auto sent = server().cloudRequests(Route::AdsAd);
    ASSERT_EQ(sent.size(), 1u);
    const std::string cs = hxn::ads::mapToJsonText(hxn::ads::Config::getDeviceParameters());
    EXPECT_EQ(fields(sent[0]), withDeviceFields({{"cs", cs}, {"si", "1"}, {"ctx", "banner"},
                                                 {"vw", "640"}, {"vh", "100"}}));
    hxn::ads::CRVWebViewController& c = controllerOf("banner");
    EXPECT_EQ(c.rms(), hxn::ads::kRichMediaMraid);
    EXPECT_EQ(c.GetView()->Frame(), (ak::Rect{{50, 100}, {320, 50}}));
    EXPECT_EQ(seen("banner"), "ready");
    EXPECT_EQ(states, std::vector<std::string>{"banner:3"});

    // Visible, the size, the impression on both sides; the page sees itself viewable once on screen.
    ASSERT_TRUE(m_ads->show("banner"));
    EXPECT_EQ(m_ads->getState("banner"), State::Visible);
    EXPECT_EQ(sizes, std::vector<std::string>{"banner 640x100"});
    ASSERT_TRUE(waitForRequests(Route::AdsTrackImage, 1));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackImage)[0]), "adId"), "m1");
    ASSERT_TRUE(pump([&] { return server().requests("/thirdparty/imp").size() == 1; }));
    advance(0.5);
    EXPECT_EQ(seen("banner"), "ready,viewable true");

    // mraid.open without a tap opens nothing; after a tap the embeddable link opens in the browser.
    c.webView().EvaluateJavaScript("mraid.open('https://example.org/offer')");
    EXPECT_EQ(impl().getBrowser(), nullptr);
    c.tap("mraid.open('https://example.org/offer')");
    ASSERT_NE(impl().getBrowser(), nullptr);
    EXPECT_EQ(impl().getBrowser()->getUrl(), "https://example.org/offer");
    ASSERT_TRUE(waitForRequests(Route::AdsTrackLink, 1));
    // Other addresses the page opens after a tap never reach the browser, nor the launcher for a scheme
    // no application takes.
    ak::Application::Shared().SetURLSchemeAllowList({"https"});
    const size_t opened = ak::Application::Shared().OpenedURLs().size();
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)"})
    {
        SCOPED_TRACE(url);
        advance(0.1);
        c.tap(std::string("mraid.open('") + url + "')");
        EXPECT_EQ(impl().getBrowser()->getUrl(), "https://example.org/offer");
        EXPECT_EQ(ak::Application::Shared().OpenedURLs().size(), opened);
    }
    // Closed during its presenting animation, it leaves once that has run.
    impl().getBrowser()->controller().closeTapped();
    advance(0.5);
    advance(0.5);
    EXPECT_TRUE(pump([&] { return impl().getBrowser() == nullptr; }));

    // mraid.close(): Closed, and the next fetch after nextAvailableSeconds.
    c.webView().EvaluateJavaScript("mraid.close()");
    EXPECT_EQ(seen("banner"), "ready,viewable true,state hidden");
    advance(0.5);
    EXPECT_EQ(states, (std::vector<std::string>{"banner:3", "banner:1", "banner:0"}));
    EXPECT_EQ(sizes.back(), "banner 0x0");
    server().scriptCloudAnswers(Route::AdsAd, {{200, mraidBanner()}});
    advance(10);
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 1u);
    advance(21);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 2));
    ASSERT_TRUE(waitForState("banner", State::Ready));
}

TEST_F(AdsMraidE2e, AVideoThePageStartsPlaysOverTheGameAndIsTracked)
{
    ak::AVItemScript twoSeconds;
    twoSeconds.duration = 2;
    ak::AVScripts::SetDefault(twoSeconds);
    server().scriptCloudAnswers(Route::AdsAd, {{200, mraidBanner()}});
    m_ads->setPlacementRect("banner", 100, 200, 640, 100);
    ASSERT_TRUE(waitForState("banner", State::Ready));
    ASSERT_TRUE(m_ads->show("banner"));
    advance(0.5);
    hxn::ads::CRVWebViewController& c = controllerOf("banner");
    // The page's video plays full screen over the game; its start expands the placement.
    c.webView().EvaluateJavaScript("mraid.playVideo('https://cdn.example.org/v.mp4')");
    ASSERT_NE(c.videoPlayer(), nullptr);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(c.videoPlayer()), m_root.get());
    for (int i = 0; i < 5; ++i)
        advance(0.1);
    EXPECT_TRUE(c.videoPlayer()->playing());
    EXPECT_EQ(states, (std::vector<std::string>{"banner:3", "banner:1", "banner:2"}));
    // Played to its end, the player leaves; the banner is back to Visible and the service tracks the video
    // under the ad's id.
    for (int i = 0; i < 30; ++i)
        advance(0.1);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(c.videoPlayer()), nullptr);
    EXPECT_EQ(states, (std::vector<std::string>{"banner:3", "banner:1", "banner:2", "banner:1"}));
    ASSERT_TRUE(waitForRequests(Route::AdsTrackVideo, 1));
    const auto video = fields(server().cloudRequests(Route::AdsTrackVideo)[0]);
    EXPECT_EQ(field(video, "adId"), "m1");
    EXPECT_EQ(field(video, "percentComplete"), "100");
    EXPECT_TRUE(c.visible());
}

TEST_F(AdsMraidE2e, ASecondPlacementInTheSameFrameWaitsItsTurn)
{
    server().scriptCloudAnswers(Route::AdsAd, {{200, mraidBanner()}, {200, mraidBanner()}});
    m_ads->setPlacementRect("top", 0, 0, 640, 100);
    m_ads->setPlacementRect("bottom", 0, 1800, 640, 100);
    EXPECT_EQ(impl().pendingFetchCount(), 1u);
    ASSERT_TRUE(waitForState("top", State::Ready));
    ASSERT_TRUE(waitForState("bottom", State::Ready));
    EXPECT_EQ(impl().pendingFetchCount(), 0u);
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 2u);
}

TEST_F(AdsMraidE2e, AnImageInterstitialClosedByItsLink)
{
    const std::string ad = R"({"type":"ad","adType":"interstitial","contentType":"image","adId":"i1","linkId":"il",)"
                           R"("content":"https://cdn.example.org/i.png","link":"https://example.org/offer",)"
                           R"("linkEmbeddable":"true"})";
    server().scriptCloudAnswers(Route::AdsAd, {{200, ad}});
    m_ads->addPlacement("inter");
    ASSERT_TRUE(waitForState("inter", State::Ready));
    ASSERT_TRUE(m_ads->show("inter"));
    hxn::ads::CRVWebViewController& c = controllerOf("inter");
    EXPECT_TRUE(c.fullScreen());
    advance(0.5);
    c.webView().ClickLink("https://example.org/offer");
    // The interstitial has gone and the service opened its link in the browser, over the game.
    EXPECT_NE(std::find(states.begin(), states.end(), "inter:0"), states.end());
    ASSERT_NE(impl().getBrowser(), nullptr);
    EXPECT_EQ(impl().getBrowser()->getUrl(), "https://example.org/offer");
}

TEST_F(AdsMraidE2e, AnEndlessPageReportsNotReady)
{
    if (!wv::ScriptBudgetEnforced())
        GTEST_SKIP() << "not on this machine: a timer signal that reaches the script engine's own code";
    // The web view's execution budget ends the page: its load fails.
    util::JSON ad = util::JSON::parse(mraidBanner());
    ad["content"] = "<script>while (1) {}</script>";
    server().scriptCloudAnswers(Route::AdsAd, {{200, ad.toString()}});
    m_ads->setPlacementRect("banner", 0, 0, 640, 100);
    ASSERT_TRUE(pump([&] {
        const hxn::ads::Ad* record = impl().findPlacement("banner");
        return record && record->view && !record->view->isLoading();
    }));
    EXPECT_FALSE(impl().findPlacement("banner")->view->isReady());
    EXPECT_EQ(m_ads->getState("banner"), State::NotReady);
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(m_ads->show("banner"));
}

TEST_F(AdsMraidE2e, TheBrowserGoesBackAndForwardAndCountsItsLoads)
{
    server().addAsset("page1.html", "<title>one</title>");
    server().addAsset("page2.html", "<title>two</title>");
    hxn::ads::EmbeddedBrowser browser(nullptr);
    hxn::ads::CRVBrowserController& c = browser.controller();
    browser.load(server().httpUrl("/cdn/page1.html"));
    EXPECT_EQ(c.pendingLoads(), 1);
    EXPECT_TRUE(c.spinnerRunning());
    ASSERT_TRUE(pump([&] { return c.pendingLoads() == 0; }));
    EXPECT_FALSE(c.spinnerRunning());
    EXPECT_FALSE(c.backEnabled());
    browser.load(server().httpUrl("/cdn/page2.html"));
    ASSERT_TRUE(pump([&] { return c.pendingLoads() == 0; }));
    EXPECT_TRUE(c.backEnabled());
    EXPECT_FALSE(c.forwardEnabled());
    c.backTapped();
    ASSERT_TRUE(pump([&] { return c.pendingLoads() == 0; }));
    EXPECT_EQ(c.webView().EvaluateJavaScript("document.title"), "one");
    EXPECT_FALSE(c.backEnabled());
    EXPECT_TRUE(c.forwardEnabled());
    c.fwdTapped();
    ASSERT_TRUE(pump([&] { return c.pendingLoads() == 0; }));
    EXPECT_EQ(c.webView().EvaluateJavaScript("document.title"), "two");
    // A frame request is no page load of its own.
    c.webView().EvaluateJavaScript("document.createElement('iframe').setAttribute('src', 'https://example.test/f')");
    EXPECT_EQ(c.pendingLoads(), 0);
}

} // namespace
