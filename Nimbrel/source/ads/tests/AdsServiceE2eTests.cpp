// The ads service against the fake cloud with the virtual clock: placements drawn by the game's renderer
// from request to screen, the one fetch in flight, sessions, waits after failures, the view factory's
// choices, show arbitration and banner rotation (with a scripted view in the rich-media slot).
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/RendererView.h"
#include "Nimbrel/source/ads/VideoView.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/BrowserController.h"
#include "platform/appkit/Presenter.h"
#include "Nimbrel/source/ads/tests/AdsTestSupport.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Uptime.h"

#include <optional>
#include <sstream>

namespace
{

using namespace adstest;
using State = hxn::Ads::State;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(600, 'p');

// Moves the virtual clock and the event processor on by whole seconds, then lets answers arrive.
void advanceSeconds(int seconds)
{
    lang::advanceUptime(int64_t(seconds) * 1000);
    lang::event::EventProcessor::updateDefault(float(seconds));
    hxn::Services::update();
}

// A view of the rich-media slot whose outcomes the test scripts: it reports Ready from load (or NotReady
// when failLoad), shows when acceptShow and hides when acceptHide.
struct ScriptedView : hxn::ads::View
{
    explicit ScriptedView(const hxn::ads::ViewArguments& a) : View(a.listener), arguments(a) {}
    void load(const hxn::ads::AdDescription&) override
    {
        ready = !failLoad;
        listener->onViewStateChanged(this, ready ? State::Ready : State::NotReady, "");
    }
    bool show(const std::string& name) override
    {
        placement = name;
        if (!acceptShow || visible)
            return false;
        visible = true;
        shows.push_back(name);
        listener->onViewStateChanged(this, State::Visible, name);
        return true;
    }
    bool hide(const std::string& name) override
    {
        placement = name;
        hideAsks += 1;
        if (!acceptHide || !visible)
            return false;
        visible = false;
        listener->onViewStateChanged(this, State::Closed, name);
        return true;
    }
    bool isVisible() override { return visible; }
    void unload() override { ready = false; }
    bool isLoading() override { return false; }
    bool isReady() override { return ready; }

    hxn::ads::ViewArguments arguments;
    bool ready = false, visible = false, failLoad = false, acceptShow = true, acceptHide = true;
    int hideAsks = 0;
    std::vector<std::string> shows;
};

class AdsRendererE2e : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::RichMedia,
                                               [this](const hxn::ads::ViewArguments& a)
                                               {
                                                   auto view = std::make_shared<ScriptedView>(a);
                                                   view->acceptHide = nextAcceptsHide;
                                                   built.push_back(view);
                                                   return view;
                                               });
        server().addAsset("banner.png", kPng);
        m_ads = std::make_unique<hxn::Ads>(m_session);
        m_ads->setHandler([this](const std::string& p, State s) { states.push_back(p + ":" + std::to_string(s)); });
        // The install tracker's and the conversion's requests first.
        ASSERT_TRUE(pumpUntil([&] { return !impl().config->hasInstallTracker() && impl().getConversionState() == 2; }));
    }
    void TearDown() override
    {
        m_ads.reset();
        built.clear();
        hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::RichMedia, nullptr);
        AdsServerTest::TearDown();
    }
    hxn::Ads::Impl& impl() { return *m_ads->getImpl(); }
    std::string content() const { return server().httpsUrl("/cdn/banner.png"); }
    std::string rendererAd(const std::string& extra = "") const
    {
        return R"({"type":"ad","adType":"banner","contentType":"image","adId":"ad1","linkId":"l1",)"
               R"("content":")" + content() + "\"" + extra + "}";
    }
    hxn::Ads::Renderer renderer(bool accept = true)
    {
        return [this, accept](const std::string& p, const std::string& type, const std::vector<uint8_t>& bytes)
        {
            rendered.push_back(p + " " + type + " " + std::to_string(bytes.size()));
            return accept;
        };
    }
    bool waitForState(const std::string& placement, State state)
    {
        return pumpUntil([&] { return m_ads->getState(placement) == state; });
    }

    std::unique_ptr<hxn::Ads> m_ads;
    std::vector<std::string> states;
    std::vector<std::string> rendered;
    std::vector<std::shared_ptr<ScriptedView>> built;
    bool nextAcceptsHide = true;
};

TEST_F(AdsRendererE2e, ARenderedPlacementFromRequestToScreen)
{
    m_ads->startSession();
    const std::string links =
        R"(,"trackingLinks":"{\"impression\":[\")" + server().httpUrl("/thirdparty/imp?m=[TS]") +
        R"(\"],\"click\":[\")" + server().httpUrl("/thirdparty/click") + R"(\"]}","link":"https://example.org/x")";
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd(links + R"(,"nextAvailableSeconds":"30")")}});
    m_ads->addPlacementWithRenderer("banner", renderer());
    EXPECT_EQ(m_ads->getState("banner"), State::NotReady);
    ASSERT_TRUE(waitForState("banner", State::Ready));

    // The golden "ad" request, with the User-Agent line.
    const auto sent = server().cloudRequests(Route::AdsAd);
    ASSERT_EQ(sent.size(), 1u);
    const std::string cs = hxn::ads::mapToJsonText(hxn::ads::Config::getDeviceParameters());
    EXPECT_EQ(fields(sent[0]), withDeviceFields({{"cs", cs}, {"sd", "0"}, {"si", "1"}, {"ctx", "banner"}}));
    EXPECT_EQ(sent[0].header("User-Agent"), wv::kUserAgent);
    EXPECT_EQ(rendered, std::vector<std::string>{"banner image/png " + std::to_string(kPng.size())});
    EXPECT_EQ(states, std::vector<std::string>{"banner:3"});
    // The content download carried the agent too.
    EXPECT_EQ(server().requests("/cdn/banner.png").back().header("User-Agent"), wv::kUserAgent);
    // A renderer view is never on screen: show is refused and the state stays Ready.
    EXPECT_FALSE(m_ads->show("banner"));
    EXPECT_EQ(m_ads->getState("banner"), State::Ready);

    // The impression: track/image, then the other party's GET with the agent and its macro unchanged.
    m_ads->trackEvent("banner", 0);
    m_ads->trackEvent("banner", 0); // the wait starts once
    m_ads->trackEvent("banner", 2); // nothing
    ASSERT_TRUE(waitForRequests(Route::AdsTrackImage, 2));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackImage)[0]), "adId"), "ad1");
    ASSERT_TRUE(pumpUntil([&] { return server().requests("/thirdparty/imp").size() == 2; }));
    EXPECT_EQ(server().requests("/thirdparty/imp")[0].query, "m=[TS]");
    EXPECT_EQ(server().requests("/thirdparty/imp")[0].header("User-Agent"), wv::kUserAgent);
    EXPECT_TRUE(impl().findPlacement("banner")->nextAvailableTimer.isRunning());

    // A click opens the embeddable-less link with the launcher and tracks the link.
    ak::Application::Shared().SetURLSchemeAllowList({"https"});
    m_ads->handleClick("banner");
    ASSERT_TRUE(waitForRequests(Route::AdsTrackLink, 1));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsTrackLink)[0]), "linkId"), "l1");
    EXPECT_EQ(ak::Application::Shared().OpenedURLs(), std::vector<std::string>{"https://example.org/x"});
    ASSERT_TRUE(pumpUntil([&] { return server().requests("/thirdparty/click").size() == 1; }));

    // refresh fetches again at once.
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    m_ads->refresh("banner");
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 2));
    ASSERT_TRUE(waitForState("banner", State::Ready));
    EXPECT_EQ(rendered.size(), 2u);
    EXPECT_EQ(states, (std::vector<std::string>{"banner:3", "banner:4", "banner:3"}));

    // The new ad has no link: a click on it opens nothing and tracks nothing; a click the game tracks itself
    // still goes out.
    m_ads->handleClick("banner");
    m_ads->trackEvent("banner", 1);
    ASSERT_TRUE(waitForRequests(Route::AdsTrackLink, 2));
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(server().cloudRequests(Route::AdsTrackLink).size(), 2u);
    EXPECT_EQ(ak::Application::Shared().OpenedURLs().size(), 1u);
}

TEST_F(AdsRendererE2e, PlacementRegistration)
{
    roadtest::LogRecorder log;
    m_ads->addPlacement("");
    EXPECT_TRUE(impl().placements.empty());
    EXPECT_EQ(m_ads->getState(""), State::NotReady);
    EXPECT_TRUE(log.has("Ads/Manager", "getState() called for an unknown placement"));
    // Fractions of the 1080 by 1920 screen.
    m_ads->setPlacementRectNormalized("slot", 0.5f, 0.25f, 0.5f, 0.1f);
    const hxn::ads::Ad& slot = *impl().findPlacement("slot");
    EXPECT_EQ((std::vector<int>{slot.x, slot.y, slot.width, slot.height}), (std::vector<int>{540, 480, 540, 192}));
    // A known name keeps its first rectangle; its fetch sends the size.
    m_ads->setPlacementRect("slot", 1, 2, 3, 4);
    EXPECT_EQ(slot.x, 540);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 1));
    const Fields f = fields(server().cloudRequests(Route::AdsAd)[0]);
    EXPECT_EQ(field(f, "vw"), "540");
    EXPECT_EQ(field(f, "vh"), "192");
    // Calls for placements drawn by the game refuse others.
    m_ads->trackEvent("slot", 0);
    m_ads->handleClick("nowhere");
    m_ads->refresh("slot");
    EXPECT_TRUE(log.has("Ads/Manager", "trackEvent() called for a placement w/o a renderer"));
    EXPECT_TRUE(log.has("Ads/Manager", "handleClick() called for an unknown placement"));
    EXPECT_TRUE(log.has("Ads/Manager", "refresh() called for a placement w/o a renderer"));
    EXPECT_FALSE(m_ads->show("nowhere"));
    EXPECT_TRUE(log.has("Ads/Manager", "show() called for an unknown placement, 'nowhere'"));
}

TEST_F(AdsRendererE2e, AHandlerThatThrowsIsLoggedNotPropagated)
{
    roadtest::LogRecorder log;
    m_ads->setHandler([](const std::string&, State) { throw std::runtime_error("boom"); });
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    m_ads->addPlacementWithRenderer("banner",
                                    [](const std::string&, const std::string&, const std::vector<uint8_t>&) -> bool
                                    { throw std::runtime_error("no canvas"); });
    ASSERT_TRUE(pumpUntil([&] { return log.has("Ads/Manager", "The renderer failed: no canvas"); }));
    EXPECT_EQ(m_ads->getState("banner"), State::NotReady); // a refusal
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    m_ads->addPlacementWithRenderer("second", renderer());
    ASSERT_TRUE(waitForState("second", State::Ready));
    EXPECT_TRUE(log.has("Ads/Manager", "The state handler failed: boom"));
    // An empty handler silences the reports.
    m_ads->setHandler(nullptr);
    m_ads->refresh("second");
    ASSERT_TRUE(waitForState("second", State::NotReady));
}

TEST_F(AdsRendererE2e, OneFetchInFlightForTheWholeService)
{
    // The first answer stalls; the second placement waits behind it and goes out when it arrives.
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd(), 400}, {200, R"({"nextAvailableSeconds":"0"})"}});
    m_ads->addPlacementWithRenderer("first", renderer());
    m_ads->addPlacementWithRenderer("second", renderer());
    m_ads->addPlacementWithRenderer("second", renderer(false)); // known: nothing changes
    EXPECT_TRUE(impl().isFetchInFlight());
    EXPECT_EQ(impl().pendingFetchCount(), 1u);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 1));
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 1u);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 2));
    const auto sent = server().cloudRequests(Route::AdsAd);
    EXPECT_EQ(field(fields(sent[0]), "ctx"), "first");
    EXPECT_EQ(field(fields(sent[1]), "ctx"), "second");
    ASSERT_TRUE(waitForState("first", State::Ready));
    ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    EXPECT_EQ(impl().pendingFetchCount(), 0u);
    // "nextAvailableSeconds" 0: no fetch of its own.
    advanceSeconds(120);
    advanceSeconds(120);
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 2u);
    EXPECT_EQ(m_ads->getState("second"), State::NotReady);
}

TEST_F(AdsRendererE2e, AFailedAnswerFetchesAgainAfterSixtySeconds)
{
    server().scriptCloudAnswers(Route::AdsAd, {{500, rendererAd()}});
    m_ads->addPlacementWithRenderer("banner", renderer());
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 1));
    ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    EXPECT_EQ(m_ads->getState("banner"), State::NotReady);
    EXPECT_TRUE(rendered.empty());
    advanceSeconds(59);
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 1u);
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    advanceSeconds(2);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 2));
    ASSERT_TRUE(waitForState("banner", State::Ready));
}

TEST_F(AdsRendererE2e, ElevenMinutesInTheBackgroundStartANewSession)
{
    m_ads->startSession();
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"nextAvailableSeconds":"0"})"}});
    m_ads->addPlacementWithRenderer("banner", renderer());
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 1));
    ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    lang::advanceUptime(5000);

    // Nine minutes: nothing.
    hxn::Services::dispatchBackgroundEvent();
    lang::advanceUptime(9 * 60 * 1000);
    hxn::Services::dispatchGlobalEvent();
    hxn::Services::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 1u);

    // Eleven: a new session, "sd" counted from it, the failed placement fetched again.
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    hxn::Services::dispatchBackgroundEvent();
    lang::advanceUptime(11 * 60 * 1000);
    hxn::Services::dispatchGlobalEvent();
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 2));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsAd)[1]), "sd"), "0");
    ASSERT_TRUE(waitForState("banner", State::Ready));
}

TEST_F(AdsRendererE2e, HostileContentNeverReachesTheRenderer)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::vector<testserver::TestServer::CdnAnswer> cdn;
    };
    const std::string secret = m_dir + "/secret.png";
    {
        std::FILE* out = std::fopen(secret.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("secret", out);
        std::fclose(out);
    }
    server().route("GET", "/redirect.png",
                   [secret](const testserver::Request&, testserver::Response& r)
                   {
                       r.status = 302;
                       r.addHeader("Location", "file://" + secret);
                   });
    testserver::TestServer::CdnAnswer cut;
    cut.closeAfterBytes = 100;
    const Case cases[] = {
        {"a file URL", "file://" + secret, {}},
        {"a redirect to a file", server().httpsUrl("/redirect.png"), {}},
        {"a PNG cut mid-body", content(), {cut}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server().scriptCdnAnswers(c.cdn);
        const std::string placement = "banner" + std::to_string(n++);
        server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"banner","contentType":"image",)"
                                                         R"("passback":"p","content":")" + c.content + "\"}"}});
        const size_t before = server().cloudRequests(Route::AdsAd).size();
        m_ads->addPlacementWithRenderer(placement, renderer());
        // The load fails: the passback is fetched at once.
        ASSERT_TRUE(waitForRequests(Route::AdsAd, before + 2));
        EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsAd)[before + 1]), "pi"), "p");
        ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
        EXPECT_EQ(m_ads->getState(placement), State::NotReady);
        EXPECT_TRUE(rendered.empty());
    }

    // A renderer that refuses changes no state.
    server().scriptCloudAnswers(Route::AdsAd, {{200, rendererAd()}});
    m_ads->addPlacementWithRenderer("refusing", renderer(false));
    ASSERT_TRUE(pumpUntil([&] { return rendered.size() == 1; }));
    hxn::Services::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(m_ads->getState("refusing"), State::NotReady);
    EXPECT_FALSE(impl().findPlacement("refusing")->view->isReady());
}

TEST_F(AdsRendererE2e, ViewFactoryChoices)
{
    hxn::ads::Ad record;
    struct Case
    {
        const char* name;
        const char* ad;
        bool renderer;
        int x, y, w, h;
        const char* expected; // "renderer", "none", or the rich-media frame "x y w h scale newsFeed"
        const char* placement;
    };
    const Case cases[] = {
        {"image banner with a renderer", R"({"type":"ad","adType":"banner","contentType":"image"})", true, 0, 0, 0,
         0, "renderer", "p"},
        {"rich-media banner with a renderer", R"({"type":"ad","adType":"banner","contentType":"rich-media"})", true,
         0, 0, 0, 0, "renderer", "p"},
        {"image banner without a renderer: rich media at the top right",
         R"({"type":"ad","adType":"banner","contentType":"image","width":"320","height":"50"})", false, 0, 0, 0, 0,
         "440 0 640 100 1 0", "p"},
        {"centred on the rectangle's point",
         R"({"type":"ad","adType":"banner","contentType":"rich-media","width":"320","height":"50"})", false, 540,
         960, 0, 0, "220 910 640 100 1 0", "p"},
        {"scaled into the rectangle",
         R"({"type":"ad","adType":"banner","contentType":"rich-media","width":"300","height":"250"})", false, 0, 0,
         600, 400, "0 0 600 400 1.6 0", "p"},
        {"an interstitial without any size",
         R"({"type":"ad","adType":"interstitial","contentType":"rich-media"})", false, 0, 0, 0, 0,
         "1080 0 0 0 1 0", "p"},
        {"a news feed", R"({"type":"ad","adType":"banner","contentType":"image","width":"1","height":"1"})", false,
         0, 0, 0, 0, "1078 0 2 2 1 1", "MyNewsFeedSlot"},
        {"an expandable inline banner with a renderer goes to rich media",
         R"({"type":"ad","adType":"expandable","contentType":"inline-rich-media","width":"10","height":"10"})", true,
         0, 0, 0, 0, "1060 0 20 20 1 0", "p"},
        {"a banner without a size", R"({"type":"ad","adType":"banner","contentType":"image"})", false, 0, 0, 0, 0,
         "none", "p"},
        {"an ad-network banner without sdkConfig", R"({"type":"otherSDK","adType":"banner"})", false, 0, 0, 0, 0,
         "none", "p"},
        {"an ad-network banner (kind not built here)", R"({"type":"otherSDK","adType":"banner","sdkConfig":"[]"})",
         false, 0, 0, 0, 0, "none", "p"},
        {"a video interstitial", R"({"type":"ad","adType":"interstitial","contentType":"vast"})", false, 0, 0, 0, 0,
         "video", "p"},
        {"a vast banner", R"({"type":"ad","adType":"banner","contentType":"vast"})", false, 0, 0, 0, 0, "none", "p"},
        {"a cached reference", R"({"type":"cached","adType":"banner","contentType":"image"})", true, 0, 0, 0, 0,
         "none", "p"},
    };
    roadtest::LogRecorder log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        record.ad = hxn::ads::makeAdDescription(c.ad);
        record.renderer = c.renderer ? renderer() : hxn::Ads::Renderer();
        record.x = c.x;
        record.y = c.y;
        record.width = c.w;
        record.height = c.h;
        built.clear();
        const std::shared_ptr<hxn::ads::View> view =
            hxn::ads::ViewFactory::createView(&impl(), c.placement, &impl(), record, impl().config, nullptr);
        std::string got = "none";
        if (std::dynamic_pointer_cast<hxn::ads::RendererView>(view))
            got = "renderer";
        else if (std::dynamic_pointer_cast<hxn::ads::VideoView>(view))
            got = "video";
        else if (auto scripted = std::dynamic_pointer_cast<ScriptedView>(view))
        {
            const hxn::ads::ViewArguments& a = scripted->arguments;
            std::ostringstream text;
            text << a.x << " " << a.y << " " << a.width << " " << a.height << " " << a.scale << " " << a.newsFeed;
            got = text.str();
        }
        EXPECT_EQ(got, c.expected);
        if (!view)
        {
            EXPECT_TRUE(log.has("Ads/ViewFactory", std::string("Failed to create view for ") + c.placement));
        }
    }
}

TEST_F(AdsRendererE2e, RendererContentTypes)
{
    struct Case
    {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/c/a.png", "image/png"},         {"/c/a.PNG", "image/png"},       {"/c/a.jpg", "image/jpg"},
        {"/c/a.jpeg", "image/jpg"},        {"/c/a.json", "application/json"}, {"/c/a.jpegx", "application/octet-stream"},
        {"/c/a", "application/octet-stream"}, {"", "application/octet-stream"}, {"/c.d/a", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::RendererView::contentTypeOf(c.path), c.type) << c.path;
}

// Two rich-media placements (scripted views) that compete for the screen.
TEST_F(AdsRendererE2e, ShowArbitrationByPriority)
{
    auto ad = [](int priority)
    {
        return R"({"type":"ad","adType":"interstitial","contentType":"rich-media","priority":")" +
               std::to_string(priority) + "\"}";
    };
    struct Case
    {
        const char* name;
        int visiblePriority;
        bool visibleHides;
        int showPriority;
        bool shown;
        int hideAsks;
    };
    const Case cases[] = {
        {"higher priority: the visible one hides", 3, true, 5, true, 2}, // asked, then hidden as a placement
        {"higher priority, the visible one refuses", 3, false, 5, false, 1},
        {"equal priority is refused", 3, true, 3, false, 0},
        {"lower priority is refused", 5, true, 3, false, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
        ++n;
        server().scriptCloudAnswers(Route::AdsAd, {{200, ad(c.visiblePriority)}, {200, ad(c.showPriority)}});
        nextAcceptsHide = c.visibleHides;
        m_ads->addPlacement(a);
        ASSERT_TRUE(waitForState(a, State::Ready));
        nextAcceptsHide = true;
        m_ads->addPlacement(b);
        ASSERT_TRUE(waitForState(b, State::Ready));
        ASSERT_TRUE(m_ads->show(a));
        EXPECT_EQ(m_ads->getState(a), State::Visible);
        EXPECT_FALSE(m_ads->show(a)); // already visible
        auto visible = std::dynamic_pointer_cast<ScriptedView>(impl().findPlacement(a)->view);
        ASSERT_TRUE(visible);
        const int asksBefore = visible->hideAsks;
        EXPECT_EQ(m_ads->show(b), c.shown);
        EXPECT_EQ(visible->hideAsks - asksBefore, c.hideAsks);
        EXPECT_EQ(m_ads->getState(b), c.shown ? State::Visible : State::Ready);
        // Clear the screen for the next case.
        visible->acceptHide = true;
        m_ads->hide(a);
        m_ads->hide(b);
        ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    }
    EXPECT_FALSE(m_ads->show("unknown"));
}

TEST_F(AdsRendererE2e, ARotatingBannerWaitsForItsInterval)
{
    const std::string banner = R"({"type":"ad","adType":"banner","contentType":"rich-media","width":"320",)"
                               R"("height":"50","adDisplaySeconds":"30","adDisplayIntervalSeconds":"60"})";
    // Another ad was dismissed 20 s before the banner becomes ready.
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"interstitial","contentType":"rich-media"})"}});
    m_ads->addPlacement("inter");
    ASSERT_TRUE(waitForState("inter", State::Ready));
    ASSERT_TRUE(m_ads->show("inter"));
    m_ads->hide("inter"); // no "nextAvailableSeconds": no wait, no fetch
    EXPECT_FALSE(impl().isFetchInFlight());
    lang::advanceUptime(20000);

    server().scriptCloudAnswers(Route::AdsAd, {{200, banner}});
    EXPECT_FALSE(m_ads->show("rot")); // unknown yet
    m_ads->addPlacement("rot");
    EXPECT_FALSE(m_ads->show("rot")); // no view yet: pending
    ASSERT_TRUE(waitForState("rot", State::Ready));
    auto view = std::dynamic_pointer_cast<ScriptedView>(impl().findPlacement("rot")->view);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->shows.empty()); // not at once
    advanceSeconds(39);
    EXPECT_TRUE(view->shows.empty());
    advanceSeconds(1);
    EXPECT_EQ(view->shows.size(), 1u); // 40 s later
    EXPECT_TRUE(view->isVisible());
    advanceSeconds(30);
    EXPECT_FALSE(view->isVisible()); // hidden after 30 s
    EXPECT_TRUE(impl().findPlacement("rot")->displayTimer.isRunning()); // then 60 s
    EXPECT_TRUE(impl().findPlacement("rot")->rotating);
}

TEST_F(AdsRendererE2e, CommandLinksAndHandlers)
{
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"interstitial","contentType":"rich-media"})"}});
    m_ads->addPlacement("inter");
    ASSERT_TRUE(waitForState("inter", State::Ready));
    ASSERT_TRUE(m_ads->show("inter"));
    std::vector<std::string> commands;
    bool handles = false;
    m_ads->addLinkHandler([&](const std::string& p, const std::string& c)
                          {
                              commands.push_back(p + " " + c);
                              return handles;
                          });
    m_ads->addLinkHandler([&](const std::string&, const std::string& c) -> bool
                          {
                              if (c == "boom")
                                  throw std::runtime_error("handler fault");
                              return false;
                          });
    ak::Application::Shared().SetURLSchemeAllowList({"https", "market"});
    auto* view = impl().findPlacement("inter")->view.get();
    struct Case
    {
        const char* url;
        bool embeddable;
        bool handlerTrue;
        const char* opened;  // by the launcher, "" for none
        const char* browsed; // loaded in the browser, "" for none
    };
    const Case cases[] = {
        {"tazel://reward;https://example.org/a", false, false, "https://example.org/a", ""},
        {"tazel://reward;market://details", false, false, "", ""},
        {"tazel://reward;file:///etc/passwd", true, false, "", ""},
        {"tazel://boom;https://example.org/b", true, false, "", "https://example.org/b"},
        {"market://details?id=x", true, false, "market://details?id=x", ""},
        {"https://example.org/c", true, false, "", "https://example.org/c"},
        {"https://example.org/d", false, false, "https://example.org/d", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        ak::Application::Shared().ResetForTests();
        ak::Application::Shared().SetURLSchemeAllowList({"https", "market"});
        handles = c.handlerTrue;
        impl().browser = nullptr;
        impl().onViewOpenUrl(view, c.url, c.embeddable, "inter");
        const auto opened = ak::Application::Shared().OpenedURLs();
        EXPECT_EQ(opened.empty() ? std::string() : opened.back(), c.opened);
        EXPECT_EQ(impl().getBrowser() ? impl().getBrowser()->getUrl() : std::string(), c.browsed);
    }
    // A handler that takes the command hides the placement and opens nothing.
    ak::Application::Shared().ResetForTests();
    handles = true;
    impl().onViewOpenUrl(view, "tazel://reward;https://example.org/a", false, "inter");
    EXPECT_TRUE(ak::Application::Shared().OpenedURLs().empty());
    EXPECT_EQ(m_ads->getState("inter"), State::Closed);
    EXPECT_EQ(commands.back(), "inter reward");
}

TEST_F(AdsRendererE2e, AnEmbeddableLinkPresentsTheBrowserOverTheGame)
{
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"interstitial","contentType":"rich-media"})"}});
    m_ads->addPlacement("inter");
    ASSERT_TRUE(waitForState("inter", State::Ready));
    auto window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    auto root = std::make_shared<ak::ViewController>();
    window->SetRootViewController(root);
    ak::Presenter::Shared().AddWindow(window);
    window->MakeKeyAndVisible();
    auto* view = impl().findPlacement("inter")->view.get();
    impl().onViewOpenUrl(view, "https://example.org/offer", true, "inter");
    ASSERT_NE(impl().getBrowser(), nullptr);
    EXPECT_EQ(hxn::ads::AdsUtils::getCurrentViewController(), &impl().getBrowser()->controller());
    // The service goes with the browser on screen: the browser leaves, and no hidden callback reaches the
    // service afterwards.
    m_ads.reset();
    EXPECT_EQ(hxn::ads::AdsUtils::getCurrentViewController(), root.get());
    ak::Presenter::Shared().ResetForTests();
    ak::Application::Shared().SetKeyWindow(nullptr);
}

TEST_F(AdsRendererE2e, RewardsFollowTheirTrackingResults)
{
    std::vector<std::string> rewards;
    m_ads->setRewardHandler([&](const std::string& p, hxn::Ads::RewardResult r, const std::string& id)
                            { rewards.push_back(p + " " + std::to_string(r) + " " + id); });
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"type":"ad","adType":"interstitial","contentType":"rich-media",)"
                                                     R"("rewardable":true,"adId":"r1"})"}});
    m_ads->addPlacement("RewardVideoSlot");
    ASSERT_TRUE(waitForState("RewardVideoSlot", State::Ready));
    ASSERT_TRUE(m_ads->show("RewardVideoSlot"));
    auto* view = impl().findPlacement("RewardVideoSlot")->view.get();
    // A rewardable rich-media ad: the impression waits for the close, then Rewarded, then the confirmation.
    impl().onViewImpression(view, "", "RewardVideoSlot");
    hxn::Services::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(server().cloudRequests(Route::AdsTrackImage).empty());
    server().scriptCloudAnswers(Route::AdsTrackImage, {{503, R"({"voucher":{"id":"v1"}})"}});
    server().scriptCloudAnswers(Route::AdsAd, {{200, R"({"nextAvailableSeconds":"0"})"}});
    m_ads->hide("RewardVideoSlot");
    EXPECT_EQ(rewards, std::vector<std::string>{"RewardVideoSlot 1 "});
    ASSERT_TRUE(pumpUntil([&] { return rewards.size() == 2; }));
    EXPECT_EQ(rewards[1], "RewardVideoSlot 3 "); // a 503 confirms nothing

    // Videos: below the threshold nothing is earned, at it the reward is confirmed with the voucher.
    hxn::ads::Ad& record = *impl().findPlacement("RewardVideoSlot");
    record.ad["rewardable"] = "true";
    record.ad["adId"] = "r1";
    record.ad["contentType"] = "video";
    rewards.clear();
    // The next tracking result (the first video call's) confirms it.
    server().setAdsAnswer(Route::AdsTrackVideo, R"({"voucher":{"id":"v2"},"unseenAds":2})");
    std::vector<int> unseen;
    m_ads->setUnseenAdsHandler([&](const std::string&, int count) { unseen.push_back(count); });
    impl().onViewVideoCompleted(view, 95, "", "RewardVideoSlot");
    impl().onViewVideoCompleted(view, 96, "", "RewardVideoSlot");
    ASSERT_TRUE(pumpUntil([&] { return rewards.size() == 3 && unseen.size() == 2; }));
    EXPECT_EQ(rewards, (std::vector<std::string>{"RewardVideoSlot 0 ", "RewardVideoSlot 1 ", "RewardVideoSlot 2 v2"}));
    EXPECT_EQ(unseen, (std::vector<int>{2, 2}));
}

TEST_F(AdsRendererE2e, CachedAdsAreOfferedAndReused)
{
    hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::Video,
                                           [this](const hxn::ads::ViewArguments& a)
                                           {
                                               auto view = std::make_shared<ScriptedView>(a);
                                               built.push_back(view);
                                               return view;
                                           });
    server().scriptCloudAnswers(
        Route::AdsAd,
        {{200, R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1","passback":"pv"})"},
         {200, R"({"type":"cached","adId":"v1","unseenAds":"2"})"},
         {200, R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v2"})"},
         {200, R"({"type":"cached","adId":"gone"})"},
         {200, R"({"nextAvailableSeconds":"0"})"}});
    std::vector<int> unseen;
    m_ads->setUnseenAdsHandler([&](const std::string&, int count) { unseen.push_back(count); });
    m_ads->addPlacement("RewardVideoA");
    ASSERT_TRUE(waitForState("RewardVideoA", State::Ready));
    ASSERT_EQ(built.size(), 1u);
    // A placement named with the prefix offers the held video; the reference reuses it, already loaded.
    m_ads->addPlacement("RewardVideoB");
    ASSERT_TRUE(waitForState("RewardVideoB", State::Ready));
    EXPECT_EQ(built.size(), 1u); // no new view
    const auto sent = server().cloudRequests(Route::AdsAd);
    EXPECT_EQ(field(fields(sent[1]), "cad"), "v1");
    const hxn::ads::Ad& reused = *impl().findPlacement("RewardVideoB");
    EXPECT_EQ(reused.view, impl().findPlacement("RewardVideoA")->view);
    EXPECT_EQ(hxn::ads::valueOf(reused.ad, "type"), "ad");          // restored
    EXPECT_EQ(hxn::ads::valueOf(reused.ad, "contentType"), "video"); // copied over
    EXPECT_EQ(hxn::ads::valueOf(reused.ad, "unseenAds"), "2");      // its own kept
    EXPECT_EQ(unseen, std::vector<int>{2});
    // A name that holds the prefix later offers nothing.
    m_ads->addPlacement("MyRewardVideo");
    ASSERT_TRUE(waitForState("MyRewardVideo", State::Ready));
    EXPECT_EQ(field(fields(server().cloudRequests(Route::AdsAd)[2]), "cad"), "<absent>");
    // A reference to a view that is not held fetches again one second later.
    m_ads->addPlacement("RewardVideoC");
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 4));
    ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 4u);
    advanceSeconds(1);
    ASSERT_TRUE(waitForRequests(Route::AdsAd, 5));
    hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::Video, nullptr);
}

TEST_F(AdsRendererE2e, TheConfigCounterFetchesThePassbackAtTheThirdDismissal)
{
    const std::string ad = R"({"type":"ad","adType":"interstitial","contentType":"rich-media","configCounter":"3",)"
                           R"("passback":"pb","nextAvailableSeconds":"0","sdkConfig":"[{\"sdk\":\"Net\"}]"})";
    server().setAdsAnswer(Route::AdsAd, ad);
    m_ads->addPlacement("inter");
    for (int dismissal = 1; dismissal <= 3; ++dismissal)
    {
        SCOPED_TRACE(dismissal);
        ASSERT_TRUE(waitForState("inter", State::Ready));
        ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
        EXPECT_EQ(impl().findPlacement("inter")->sdkName, "Net");
        ASSERT_TRUE(m_ads->show("inter"));
        const size_t before = server().cloudRequests(Route::AdsAd).size();
        m_ads->hide("inter");
        EXPECT_EQ(m_ads->getState("inter"), State::Closed);
        if (dismissal < 3)
        {
            EXPECT_FALSE(impl().isFetchInFlight()); // the server's wait (none) instead
            m_ads->refreshPlacement("inter");
        }
        else
        {
            EXPECT_TRUE(impl().isFetchInFlight()); // at once, with the passback
            ASSERT_TRUE(waitForRequests(Route::AdsAd, before + 1));
            const Fields f = fields(server().cloudRequests(Route::AdsAd).back());
            EXPECT_EQ(field(f, "pi"), "pb");
            EXPECT_EQ(field(f, "ps"), "true");
        }
    }
    // Another network resets the counter.
    hxn::ads::Ad& record = *impl().findPlacement("inter");
    ASSERT_TRUE(waitForState("inter", State::Ready));
    ASSERT_TRUE(pumpUntil([&] { return !impl().isFetchInFlight(); }));
    EXPECT_EQ(record.configRemaining, 3);
    record.configRemaining = 1;
    server().setAdsAnswer(Route::AdsAd, R"({"type":"ad","adType":"interstitial","contentType":"rich-media",)"
                                        R"("configCounter":"3","sdkConfig":"[{\"sdk\":\"Other\"}]"})");
    m_ads->refreshPlacement("inter");
    ASSERT_TRUE(pumpUntil([&] { return record.sdkName == "Other"; }));
    EXPECT_EQ(record.configRemaining, 3);
}

} // namespace
