// The rich-media web view's controller in the headless web view: MRAID close and resize in each state,
// expansion in one and two parts, the page's events, the tap a page needs to open a link, hostile pages,
// the close button, timers and the presenting animations.
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/ads/tests/AdsScreenTest.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/AVPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::CRVWebViewController;

// Appends one line per callback in order of arrival. The tests compare the whole log, so a
// repeated, missing or reordered callback fails them as surely as a wrong one.
struct Reports : hxn::ads::CRVWebViewControllerDelegate
{
    void onWebViewHidden() override { log.push_back("hidden"); }
    void onWebViewExpanded() override { log.push_back("expanded"); }
    void onWebViewCollapsed() override { log.push_back("collapsed"); }
    void onWebViewLinkClicked(const std::string& url) override { log.push_back("link " + url); }
    void onTazelTrackEvent(const std::string& type, const std::string& id) override
    {
        log.push_back("track " + type + " " + id);
    }
    void onVideoEnded(const std::string& id, float percent) override
    {
        // The percentage is cut, not rounded: 99.9 would be logged as 99. With an empty id two
        // spaces stand side by side, as in "video ended  100".
        log.push_back("video ended " + id + " " + std::to_string(int(percent)));
    }
    void onVideoStarted() override { log.push_back("video started"); }
    void onWebViewPageLoaded(bool success) override { log.push_back(success ? "loaded" : "failed"); }
    std::vector<std::string> log;
};

// Collects log warnings for as long as the object lives. The log is handed this object's own
// pointer, so the destructor has to take it back. Records of another level are dropped, which lets
// a test compare the exact list or count.
struct Warnings : lang::log::Listener
{
    Warnings() { lang::log::addListener(this); }
    ~Warnings() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.level == lang::log::WARNING)
            messages.push_back(r.message);
    }
    std::vector<std::string> messages;
};

// An MRAID page that records the events it receives in window.seen.
const char* const kMraidPage = "<html><head><script>"
                               "window.seen = [];"
                               "mraid.addEventListener('ready', function () { seen.push('ready ' + mraid.getState()); });"
                               "mraid.addEventListener('stateChange', function (s) { seen.push('state ' + s); });"
                               "mraid.addEventListener('viewableChange', function (v) { seen.push('viewable ' + v); });"
                               "</script></head><body>ad</body></html>";

// Holds one controller at a time together with the log it reports to. m_reports is declared before
// m_controller, so it is constructed first and destroyed last; the controller is given a raw
// pointer to it.
class AdsWebViewTest : public adstest::AdsScreenTest
{
protected:
    void TearDown() override
    {
        // The fixture's hold on the controller goes before the base class takes its screen down,
        // so the order of these calls matters.
        m_controller.reset();
        // The scripts are static state: without this, the default set by twoSecondVideos() would
        // reach the tests that run later.
        ak::AVScripts::Reset();
        AdsScreenTest::TearDown();
    }
    // The videos a page starts play for 2 seconds on the headless player.
    static void twoSecondVideos()
    {
        // Sets the default script, so it has to run before the page starts its video. Waits of 3
        // seconds or more in the tests are then long enough to pass the end of a video.
        ak::AVItemScript script;
        script.duration = 2;
        ak::AVScripts::SetDefault(script);
    }
    // Lets the seconds pass in tenths.
    void playFor(double seconds)
    {
        // Adding 0.5 rounds to the nearest step, so a product just below a whole number loses
        // none: 0.5 seconds gives 5 steps, 3 seconds gives 30. Less than 0.05 seconds gives no
        // step at all.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i)
            settle(0.1);
    }
    // A 320 x 50 point banner at (10, 20) with the MRAID page loaded and on screen.
    CRVWebViewController& banner(const char* page = kMraidPage)
    {
        // Replaces the controller of an earlier call, so a reference returned before must not be
        // used after calling banner() again.
        m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
        // The numbers given here are twice the points of the resulting frame: 20, 40, 640, 100
        // becomes (10, 20) and 320 x 50. This call is also what makes the ad a banner; the tests
        // that want a full-screen ad leave it out.
        m_controller->setX(20, 40, 640, 100);
        // Has to come before the load: the page's head script calls mraid.addEventListener while
        // it is being parsed, and needs the mraid object by then.
        m_controller->setRichMediaStandard("mraid");
        m_controller->setUIProperties(R"({"animation":"none"})");
        m_controller->loadHTML(page, "");
        // Lets the load finish before the banner is presented, so "loaded" is the first entry of
        // the log and the page is ready before it becomes viewable.
        settle();
        m_controller->present();
        settle();
        return *m_controller;
    }
    // Works only with a page that defines window.seen as an array, as kMraidPage does.
    std::string seen() { return m_controller->webView().EvaluateJavaScript("seen.join(',')"); }
    // Hands the command straight to the controller, past the page and its navigation. The check
    // for a recent tap still applies on this path, as the expansion test shows. m_controller must
    // be set first.
    void call(const std::string& command) { m_controller->mraidProcessCommand(command); }

    Reports m_reports;
    std::shared_ptr<CRVWebViewController> m_controller;
};

// Follows a banner from load to close and checks both sides at once: what the page saw through its
// events and what the delegate was told.
TEST_F(AdsWebViewTest, ABannerLoadsReadiesAndSeesItsViewability)
{
    CRVWebViewController& c = banner();
    EXPECT_EQ(c.GetView()->Frame(), (ak::Rect{{10, 20}, {320, 50}}));
    EXPECT_FALSE(c.fullScreen());
    EXPECT_TRUE(c.visible());
    EXPECT_EQ(c.mraidState(), hxn::ads::kMraidDefault);
    // "loading" to "default" is silent; the ready event follows, then viewability once on screen.
    EXPECT_EQ(seen(), "ready default,viewable true");
    // A banner counts as "inline"; the full-screen ad in the timer test gets "interstitial" from
    // the same call.
    EXPECT_EQ(c.webView().EvaluateJavaScript("mraid.getPlacementType()"), "inline");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded"}));
    call("close");
    EXPECT_EQ(c.mraidState(), hxn::ads::kMraidHidden);
    EXPECT_FALSE(c.visible());
    // The page hears of the new state before it hears that it is no longer viewable.
    EXPECT_EQ(seen(), "ready default,viewable true,state hidden,viewable false");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "hidden"}));
}

// Each row starts with a fresh banner, runs the commands in before to reach a state, then sends
// the one under test. The ignored rows expect the state, visibility and reports to stay as the
// earlier commands left them.
TEST_F(AdsWebViewTest, CloseAndResizeInEachState)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> before; // commands that lead to the state
        const char* command;
        int32_t state;
        bool onScreen;
        // Joined by spaces and covering the whole row, including what the commands in before
        // reported: collapsing an expanded ad gives "expanded collapsed". A resize reports
        // nothing, hence the empty texts.
        const char* reports; // after "loaded"
    };
    const char* resize = "resize?width=100&height=60&offsetX=5&offsetY=5&customClosePosition=center&allowOffscreen=false";
    const Case cases[] = {
        {"close from default", {}, "close", hxn::ads::kMraidHidden, false, "hidden"},
        {"close from resized", {resize}, "close", hxn::ads::kMraidHidden, false, "hidden"},
        {"close from one-part expanded", {"expand?url=&useCustomClose=false"}, "close", hxn::ads::kMraidDefault,
         true, "expanded collapsed"},
        {"close from hidden is ignored", {"close"}, "close", hxn::ads::kMraidHidden, false, "hidden"},
        {"resize from default", {}, resize, hxn::ads::kMraidResized, true, ""},
        {"resize from resized", {resize}, resize, hxn::ads::kMraidResized, true, ""},
        {"resize while expanded is ignored", {"expand?url=&useCustomClose=false"}, resize, hxn::ads::kMraidExpanded,
         true, "expanded"},
        {"resize when hidden is ignored", {"close"}, resize, hxn::ads::kMraidHidden, false, "hidden"},
        {"expand from resized", {resize}, "expand?url=&useCustomClose=true", hxn::ads::kMraidExpanded, true,
         "expanded"},
        {"an unknown command", {}, "unload", hxn::ads::kMraidDefault, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log is shared by the rows. Clearing it before banner() puts that banner's "loaded"
        // at index 0, which the loop below relies on when it starts at 1.
        m_reports.log.clear();
        CRVWebViewController& v = banner();
        for (const char* command : c.before)
            call(command);
        call(c.command);
        EXPECT_EQ(v.mraidState(), c.state);
        EXPECT_EQ(v.visible(), c.onScreen);
        std::string reports;
        for (size_t i = 1; i < m_reports.log.size(); ++i)
            reports += (reports.empty() ? "" : " ") + m_reports.log[i];
        EXPECT_EQ(reports, c.reports);
    }
}

// Offsets count from the banner's own corner at (10, 20), so 5 and -5 lead to (15, 15). Unlike the
// numbers given to setX, width and height are taken as points, unhalved. A refused resize leaves
// frame and state as they were.
TEST_F(AdsWebViewTest, ResizeFramesAndTheirLimits)
{
    struct Case
    {
        const char* args;
        ak::Rect frame;      // the banner's frame afterwards
        int32_t gravity;
    };
    // The second and third rows differ in allowOffscreen. An offset of 400 puts the left edge at
    // 410 and the right edge at 610, on a screen 480 wide: without permission the ad moves back to
    // 480 - 200 = 280, with it the ad stays at 410.
    const Case cases[] = {
        {"width=100&height=60&offsetX=5&offsetY=-5&customClosePosition=bottom-center&allowOffscreen=false",
         {{15, 15}, {100, 60}}, 18},
        // Beyond the screen's right edge: moved back inside.
        {"width=200&height=60&offsetX=400&offsetY=0&customClosePosition=center&allowOffscreen=false",
         {{280, 20}, {200, 60}}, 48},
        {"width=200&height=60&offsetX=400&offsetY=0&customClosePosition=top-left&allowOffscreen=true",
         {{410, 20}, {200, 60}}, 9},
        // Refused: too large, not a number, not finite, missing.
        {"width=1000000000&height=60&offsetX=0&offsetY=0", {{10, 20}, {320, 50}}, 5},
        {"width=NaN&height=60&offsetX=0&offsetY=0", {{10, 20}, {320, 50}}, 5},
        {"width=Infinity&height=60&offsetX=0&offsetY=0", {{10, 20}, {320, 50}}, 5},
        {"width=100&height=60", {{10, 20}, {320, 50}}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        CRVWebViewController& v = banner();
        call(std::string("resize?") + c.args);
        EXPECT_EQ(v.GetView()->Frame(), c.frame);
        EXPECT_EQ(v.closeGravity(), c.gravity);
        // The width tells accepted rows from refused ones, since 320 is the banner's own. A new
        // row for an accepted resize therefore needs another width, or it would be checked as a
        // refusal.
        if (c.frame.size.width != 320)
        {
            // The ad draws its own close control: the native button is an invisible tap area.
            ASSERT_TRUE(v.closeButton());
            EXPECT_EQ(v.closeButtonImage(), "");
            EXPECT_EQ(v.mraidState(), hxn::ads::kMraidResized);
        }
        else
            EXPECT_EQ(v.mraidState(), hxn::ads::kMraidDefault);
    }
}

// An empty url expands the banner itself; a url opens a second controller and leaves the first as
// its owner. Both ways end with the first controller back in the default state and a "collapsed"
// report.
TEST_F(AdsWebViewTest, OneAndTwoPartExpansion)
{
    CRVWebViewController& v = banner();
    call("expand?url=&width=-1&height=-1&useCustomClose=false");
    EXPECT_EQ(v.GetView()->Frame(), m_root->GetView()->Bounds());
    EXPECT_EQ(v.background(), "black 0.5");
    ASSERT_TRUE(v.closeButton());
    // With useCustomClose=false the button shows an image, unlike the invisible tap area after a
    // resize. It is 50 points square in the top right corner: 480 - 50 = 430.
    EXPECT_EQ(v.closeButtonImage(), "ads_close");
    EXPECT_EQ(v.closeButton()->Frame(), (ak::Rect{{430, 0}, {50, 50}}));
    // The native close button collapses: the frame comes back and the button goes.
    EXPECT_TRUE(v.closeButton()->Tap());
    EXPECT_EQ(v.GetView()->Frame(), (ak::Rect{{10, 20}, {320, 50}}));
    EXPECT_FALSE(v.closeButton());
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidDefault);
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "expanded", "collapsed"}));

    // With a page: a second, full-screen controller after a tap, whose page reports "expanded".
    Warnings warnings;
    // No tap has come before this, so the command is refused with a single warning. The listener
    // was created after the one-part expansion, so the count covers only what happens from here
    // on.
    call("expand?url=http%3A%2F%2F127.0.0.1%3A1%2Fpart2.html&useCustomClose=false");
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidDefault);
    ASSERT_EQ(warnings.messages.size(), 1u);
    // An empty script makes this a tap and nothing more. It serves both commands below, because no
    // virtual time passes between them.
    v.tap("");
    // A tap does not help a file address: the state stays default and no second controller is
    // made. The refusal does not use up the tap either, as the next expansion succeeds.
    call("expand?url=file%3A%2F%2F%2Fetc%2Fpasswd&useCustomClose=false");
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidDefault);
    EXPECT_EQ(v.secondPart(), nullptr);
    call("expand?url=http%3A%2F%2F127.0.0.1%3A1%2Fpart2.html&useCustomClose=false");
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidExpanded);
    CRVWebViewController* second = v.secondPart();
    // Asserted, not expected, because the lines below dereference the pointer.
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->fullScreen());
    EXPECT_EQ(second->rms(), hxn::ads::kRichMediaMraid);
    EXPECT_EQ(hxn::ads::AdsUtils::getCurrentViewController(), second);
    // The load's end is signalled by hand, so the test does not depend on a server answering. Only
    // then is the second page's state checked for "expanded".
    second->DidFinishLoad(second->webView());
    EXPECT_EQ(second->mraidState(), hxn::ads::kMraidExpanded);
    settle(0.3);
    ASSERT_TRUE(second->closeButton());
    // Closing the second part makes the first one let go of it, so second must not be used after
    // this line.
    second->onCloseClicked();
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidDefault);
    EXPECT_EQ(v.secondPart(), nullptr);
    EXPECT_EQ(m_reports.log.back(), "collapsed");
}

// The age of a tap is measured in virtual time: commands sent without a settle in between share
// one tap, and settling for more than a second makes it stale.
TEST_F(AdsWebViewTest, OpeningNeedsARecentTapInTheAd)
{
    Warnings warnings;
    CRVWebViewController& v = banner();
    v.webView().EvaluateJavaScript("mraid.open('https://example.test/offer')");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded"}));
    EXPECT_EQ(warnings.messages, std::vector<std::string>({"open refused: no tap in the ad within the last second"}));
    // A page that fires 10,000 frames at once opens nothing either.
    v.webView().EvaluateJavaScript("for (var i = 0; i < 10000; ++i) {"
                                   " var f = document.createElement('iframe');"
                                   " f.setAttribute('src', 'js-call:open?url=itms-apps%3A%2F%2Fapp'); }");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded"}));
    // The script runs as part of the tap, so its open is accepted.
    v.tap("mraid.open('https://example.test/offer')");
    v.webView().EvaluateJavaScript("mraid.open('file:///etc/passwd')");
    // Takes the tap past its one second, so the open that follows is refused for its timing and
    // shows nothing about its scheme.
    settle(1.5);
    v.webView().EvaluateJavaScript("mraid.open('javascript:alert(1)')");
    // The native side hands links on; where they may go is the service's decision.
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "link https://example.test/offer",
                                                       "link file:///etc/passwd"}));
    // A command above 8 KiB is refused whatever it is.
    v.tap("");
    // A fresh tap comes first, so size is the only ground left for refusal: 1 << 20 is 1,048,576
    // characters against a limit of 8,192. The log stays at three entries, "loaded" and the two
    // links.
    call("open?url=" + std::string(1 << 20, 'a'));
    EXPECT_EQ(m_reports.log.size(), 3u);
    // close, resize and useCustomClose need no tap.
    settle(2);
    // Two seconds without a tap have passed, so these commands succeed on their own.
    call("useCustomClose?useCustomClose=true");
    EXPECT_TRUE(v.customClose());
    call("close");
    EXPECT_EQ(v.mraidState(), hxn::ads::kMraidHidden);
}

// A followed link is reported to the delegate and not loaded, so the ad's page stays in place. The
// calls to ShouldStartLoad ask for the decision directly: true lets the navigation go on, false
// means that the controller has dealt with it.
TEST_F(AdsWebViewTest, LinksTheUserFollowsLeaveThroughTheNativeSide)
{
    CRVWebViewController& v = banner("<html><body><a href='https://example.test/x'>x</a>"
                                      "<script>window.seen = [];</script></body></html>");
    v.webView().ClickLink("https://example.test/x");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "link https://example.test/x"}));
    EXPECT_EQ(v.webView().CurrentURL(), "about:blank");
    // With no bridge a "js-call:" address is an ordinary navigation.
    auto plain = CRVWebViewController::initWithDelegate(&m_reports, false);
    plain->setRichMediaStandard("html");
    EXPECT_TRUE(plain->ShouldStartLoad(plain->webView(), "js-call:close", wv::kNavigationOther));
    EXPECT_TRUE(plain->ShouldStartLoad(plain->webView(), "https://example.test/frame", wv::kNavigationOther));
    // The legacy standard: tracking calls.
    plain->setRichMediaStandard("tazel");
    // The values are percent-decoded before they are reported: a%20b arrives as "a b".
    EXPECT_FALSE(plain->ShouldStartLoad(plain->webView(), "js-call:track?type=click&id=a%20b", wv::kNavigationOther));
    EXPECT_EQ(m_reports.log.back(), "track click a b");
}

// A load is reported to the delegate at most once, while each real failure is logged. A cancelled
// load causes neither a report nor a warning.
TEST_F(AdsWebViewTest, LoadResults)
{
    Warnings warnings;
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->DidFailLoad(m_controller->webView(), wv::kURLErrorDomain, wv::kURLErrorCancelled);
    EXPECT_TRUE(m_reports.log.empty());
    EXPECT_TRUE(warnings.messages.empty());
    m_controller->DidFailLoad(m_controller->webView(), wv::kURLErrorDomain, -1100);
    // A second failure of the same load: it adds a warning but no second "failed".
    m_controller->DidFailLoad(m_controller->webView(), wv::kURLErrorDomain, -1001);
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"failed"}));
    EXPECT_EQ(warnings.messages.size(), 2u);
    EXPECT_EQ(warnings.messages[0], "webView didFailLoadOrNavigation: NSURLErrorDomain -1100");
    // A text that is no address fails its load.
    m_reports.log.clear();
    // The space makes the address invalid. The failure is reported during the call, with no settle
    // needed, and shows that a new load may report again after the earlier one has.
    m_controller->load("http://example.test/a b");
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"failed"}));

    // Loads the web view ends as scripted: a cancelled one is ignored, a page is reported once.
    struct Case
    {
        int code;
        std::vector<std::string> reports;
    };
    // Code 0 stands for success. This row has to stay last, because the reload below needs a page
    // that has loaded and been reported.
    const Case cases[] = {{wv::kURLErrorCancelled, {}}, {-1004, {"failed"}}, {0, {"loaded"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        wv::WebView::ScriptLoad("https://ads.example.test/page.html", c.code, "<html></html>");
        m_reports.log.clear();
        m_controller->load("https://ads.example.test/page.html");
        settle();
        EXPECT_EQ(m_reports.log, c.reports);
    }
    // The log still holds the "loaded" of the last row. Finding one entry afterwards shows that a
    // reload does not report the page again.
    m_controller->reload();
    settle();
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded"}));
    // Scripted loads are static and TearDown does not clear them, so the test removes its own.
    wv::WebView::ClearScriptedLoads();
}

// Without setX the first ad is full screen. The controller is replaced twice, and the log is
// cleared before each replacement so that every ad is compared from its own "loaded".
TEST_F(AdsWebViewTest, UiPropertiesTimersAndAnimations)
{
    // A full-screen ad: the close button comes 3 seconds after it is on screen.
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->setRichMediaStandard("mraid");
    m_controller->setUIProperties(R"({"animation":"fade-in","minViewTimeSeconds":3,"autoHideSeconds":10})");
    EXPECT_EQ(m_controller->animation(), hxn::ads::kAnimationFadeIn);
    m_controller->loadHTML(kMraidPage, "");
    settle();
    m_controller->present();
    EXPECT_FALSE(m_controller->closeButton());
    EXPECT_TRUE(m_controller->closeButtonTimerPending());
    settle(0.3);
    EXPECT_EQ(m_controller->webView().EvaluateJavaScript("mraid.getPlacementType()"), "interstitial");
    // With the 0.3 above this makes 3.1 seconds since present(), just past the 3 second minimum.
    // The button has appeared but is still fading in, so its alpha is below 1 until the next tenth
    // has passed.
    settle(2.8);
    ASSERT_TRUE(m_controller->closeButton());
    EXPECT_EQ(m_controller->closeButtonImage(), "ads_close");
    EXPECT_LT(m_controller->closeButtonAlpha(), 1.0);
    settle(0.1);
    EXPECT_EQ(m_controller->closeButtonAlpha(), 1.0);
    // A tap stops the auto-hide timer.
    EXPECT_TRUE(m_controller->hideTimerPending());
    m_controller->tap("");
    EXPECT_FALSE(m_controller->hideTimerPending());
    // A presented controller's view is in no window here: the button's action is sent as a tap would.
    m_controller->closeButton()->SendActions(ak::kControlEventTouchUpInside);
    settle(0.3);
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "hidden"}));

    // A banner with fade-in fades in and leaves without animation.
    m_reports.log.clear();
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->setX(0, 0, 640, 100);
    m_controller->setUIProperties(R"({"animation":"fade-in"})");
    m_controller->loadHTML("<html></html>", "");
    settle();
    m_controller->present();
    EXPECT_EQ(m_controller->lastAnimation(), "fade in");
    EXPECT_LT(m_controller->viewAlpha(), 1.0);
    settle(0.3);
    // The banner goes at once although animation is asked for: it is invisible and "hidden" is
    // reported with no settle in between.
    m_controller->dismissAnimated(true);
    EXPECT_EQ(m_controller->lastAnimation(), "none");
    EXPECT_FALSE(m_controller->visible());
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "hidden"}));

    // Properties that stop parsing keep what was read before them.
    m_controller->setUIProperties(R"({"animation":"fade","minViewTimeSeconds":"3","autoHideSeconds":4})");
    EXPECT_EQ(m_controller->animation(), hxn::ads::kAnimationFade);
    EXPECT_EQ(m_controller->closeButtonTimeoutSeconds(), 0);
    EXPECT_EQ(m_controller->hideTimeoutSeconds(), 0);
    // The animation becomes slide and does not stay at the fade set above: each call starts again
    // from the defaults.
    m_controller->setUIProperties("{not json");
    EXPECT_EQ(m_controller->animation(), hxn::ads::kAnimationSlide);
    EXPECT_FALSE(m_controller->scrollable());
    m_controller->setUIProperties(R"({"scrollable":true,"userClosable":false})");
    EXPECT_TRUE(m_controller->scrollable());
    EXPECT_FALSE(m_controller->closable());

    // A full-screen ad its user may not close gets no close button.
    m_reports.log.clear();
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->setUIProperties(R"({"userClosable":false})");
    m_controller->loadHTML("<html></html>", "");
    settle();
    m_controller->present();
    // Half a second gives a button time to appear. The pending check then rules out one that is
    // merely late.
    settle(0.5);
    EXPECT_FALSE(m_controller->closeButton());
    EXPECT_FALSE(m_controller->closeButtonTimerPending());
}

// The visibility check follows the dismissal directly. A settle between the two would let an
// animated exit pass as well.
TEST_F(AdsWebViewTest, AnEndCardLeavesUnanimated)
{
    m_controller = CRVWebViewController::initEndCardWithDelegate(&m_reports);
    m_controller->loadHTML("<html></html>", "");
    settle();
    m_controller->present();
    settle(0.3);
    m_controller->dismissAnimated(true);
    // No dismissing animation: the controller has gone at once.
    EXPECT_FALSE(m_controller->visible());
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "hidden"}));
}

// Runs the same player under both standards. An MRAID video has neither id nor link; a legacy one
// has both, and its overlay accepts the link.
TEST_F(AdsWebViewTest, VideosFromThePage)
{
    twoSecondVideos();
    CRVWebViewController& v = banner();
    // The page's video plays full screen over the game, its overlay without a link; an empty address
    // starts nothing.
    call("playVideo?url=");
    EXPECT_EQ(v.videoPlayer(), nullptr);
    call("playVideo?url=https%3A%2F%2Fcdn.test%2Fa.mp4");
    ASSERT_NE(v.videoPlayer(), nullptr);
    hxn::ads::CRVVideoPlayerController* player = v.videoPlayer();
    // A banner is not itself a presented controller, so the root controller presents the player.
    // In the interstitial test below, the ad does so.
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(player), m_root.get());
    ASSERT_NE(player->overlay(), nullptr);
    EXPECT_TRUE(player->overlay()->linkDisabled());
    playFor(0.5);
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "video started"}));
    // An MRAID video has no id: it ends with an empty one once the player has left the screen.
    playFor(3);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(player), nullptr);
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "video started", "video ended  100"}));

    // A legacy video carries an id and a link: a second one waits until it ends; its link is followed.
    m_reports.log.clear();
    v.setRichMediaStandard("tazel");
    EXPECT_FALSE(v.ShouldStartLoad(v.webView(),
                                   "js-call:playVideo?url=https%3A%2F%2Fcdn.test%2Fb.mp4&id=v%201"
                                   "&link=https%3A%2F%2Fx.test&linkId=L",
                                   wv::kNavigationOther));
    player = v.videoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->overlay()->linkDisabled());
    // The request is consumed, as the false shows, but the player on screen is not replaced.
    EXPECT_FALSE(v.ShouldStartLoad(v.webView(), "js-call:playVideo?url=https%3A%2F%2Fcdn.test%2Fc.mp4&id=v2",
                                   wv::kNavigationOther));
    EXPECT_EQ(v.videoPlayer(), player);
    playFor(0.5);
    // The link and its tracking call are reported at once, in that order, and the video plays on:
    // it still ends at 100 percent.
    player->onLinkTapped();
    playFor(3);
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"video started", "link https://x.test", "track click L",
                                                       "video ended v 1 100"}));
}

// A dismissal asked for while the video covers the ad is kept, not lost. It is carried out after
// the player has gone, without a second call.
TEST_F(AdsWebViewTest, AnInterstitialClosedDuringItsVideoLeavesWhenTheVideoHasGone)
{
    twoSecondVideos();
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->setRichMediaStandard("mraid");
    m_controller->loadHTML(kMraidPage, "");
    settle();
    m_controller->present();
    settle(0.5);
    call("playVideo?url=https%3A%2F%2Fcdn.test%2Fa.mp4");
    settle(0.5);
    ASSERT_NE(m_controller->videoPlayer(), nullptr);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(m_controller->videoPlayer()), m_controller.get());
    // Covered by its video, the interstitial waits.
    m_controller->dismissAnimated(true);
    settle(0.5);
    // Half a second after the dismissal there is still no "hidden".
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "video started"}));
    playFor(4);
    EXPECT_FALSE(m_controller->visible());
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(m_controller.get()), nullptr);
    // The order matters: the video's end is reported before the ad's "hidden".
    EXPECT_EQ(m_reports.log, std::vector<std::string>({"loaded", "video started", "video ended  100", "hidden"}));
}

// A legacy page has no mraid object; it learns of its visibility through a function it assigns
// itself. With animation "none" both changes arrive without a settle, true on presenting and false
// on dismissal.
TEST_F(AdsWebViewTest, ALegacyPageHearsItsVisibility)
{
    m_controller = CRVWebViewController::initWithDelegate(&m_reports, false);
    m_controller->setX(0, 0, 640, 100);
    m_controller->setRichMediaStandard("tazel");
    m_controller->setUIProperties(R"({"animation":"none"})");
    m_controller->loadHTML("<script>window.seen = [];"
                           "Tazel.Platform.WebView.onVisibilityChanged = function (v) { seen.push(v); };</script>",
                           "");
    settle();
    m_controller->present();
    m_controller->dismissAnimated(true);
    EXPECT_EQ(m_controller->webView().EvaluateJavaScript("typeof mraid + ' ' + seen.join(',')"), "undefined true,false");
}

} // namespace
