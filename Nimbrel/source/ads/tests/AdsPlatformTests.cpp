// The ads platform layer: the view utilities (command arguments, texts to URLs, the controller to present
// on with the headless presenter's appearance calls, the device tests) and the in-app browser.
#include "Nimbrel/source/ads/EmbeddedBrowser.h"
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/BrowserController.h"
#include "Nimbrel/source/ads/platform/MraidGeometry.h"
#include "Nimbrel/source/ads/tests/AdsScreenTest.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::AdsUtils;
using hxn::ads::UrlArgs;

// The split is at the first question mark and then at each pair's first equals sign, so "b=c=d=="
// gives "c=d==" and "a?b?c=d" gives the key "b?c". Values keep their percent escapes, empty pairs
// between ampersands are skipped, and the last of two equal keys wins.
TEST(AdsUtils, ParseArgsFromURL)
{
    struct Case
    {
        const char* text;
        bool some;
        UrlArgs args;
    };
    const Case cases[] = {
        {"expand?url=&width=320", true, {{"url", ""}, {"width", "320"}}},
        {"close", false, {}},
        {"resize?", false, {}},
        {"", false, {}},
        {"?", false, {}},
        {"open?flag", true, {}},
        {"open?a=1&a=2", true, {{"a", "2"}}},
        {"open?url=http%3A%2F%2Fx%3Fa%3Db&b=c=d==", true, {{"url", "http%3A%2F%2Fx%3Fa%3Db"}, {"b", "c=d=="}}},
        {"track?type=click&&id=7&", true, {{"type", "click"}, {"id", "7"}}},
        {"a?b?c=d", true, {{"b?c", "d"}}},
        {"x?=v", true, {{"", "v"}}},
    };
    for (const Case& c : cases)
    {
        // Having no arguments and having an empty map are different results: "resize?" gives none,
        // while "open?flag" gives a map without entries because the pair has no equals sign. The
        // ASSERT stops the test before a missing map could be read.
        const std::optional<UrlArgs> args = AdsUtils::parseArgsFromURL(c.text);
        ASSERT_EQ(args.has_value(), c.some) << "'" << c.text << "'";
        if (args)
        {
            EXPECT_EQ(*args, c.args) << "'" << c.text << "'";
        }
    }
}

// An absolute path becomes a file URL with its blanks escaped. Any other text must already be a
// valid URL: a blank, a quote or a broken escape such as "%4" gives none instead of being
// repaired, and a text without a scheme comes back as it was.
TEST(AdsUtils, StringToURL)
{
    struct Case
    {
        const char* text;
        const char* url; // nullptr: none
    };
    const Case cases[] = {
        {"", nullptr},
        {"/var/ads/page one.html", "file:///var/ads/page%20one.html"},
        {"/tmp/a.html", "file:///tmp/a.html"},
        {"http://example.test/a?b=c#d", "http://example.test/a?b=c#d"},
        {"http://example.test/a%20b", "http://example.test/a%20b"},
        {"http://example.test/a b", nullptr},
        {"http://example.test/\"><script>", nullptr},
        {"http://example.test/%zz", nullptr},
        {"http://example.test/%4", nullptr},
        {"example.test/page", "example.test/page"},
        {"itms-apps://app/1", "itms-apps://app/1"},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::string> url = AdsUtils::stringToURL(c.text);
        if (c.url == nullptr)
            EXPECT_FALSE(url.has_value()) << "'" << c.text << "'";
        else
        {
            // Dereferencing an empty optional is undefined, so a missing URL ends the test here.
            ASSERT_TRUE(url.has_value()) << "'" << c.text << "'";
            EXPECT_EQ(*url, c.url);
        }
    }
}

TEST(AdsUtils, WebAddresses)
{
    struct Case
    {
        const char* text;
        bool web;
    };
    const Case cases[] = {
        {"http://a", true},    {"https://a", true},  {"HTTPS://a", true},  {"hTtP://", true},
        {"https://", true},    {"http:/a", false},   {"https:/", false},   {"httpss://a", false},
        {"http", false},       {"", false},          {"ftp://a", false},   {"file:///x", false},
        {"gopher://a", false}, {" http://a", false}, {"httpx://a", false}, {"http:://a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdsUtils::isWebAddress(c.text), c.web) << "'" << c.text << "'";
}

// The button is 50 points wide on a phone and 60 on a pad, and its place follows from what the
// view leaves over. In 320 x 480 the phone's right edge gives 320 - 50 = 270, the centre (320 -
// 50) / 2 = 135 and the bottom 480 - 50 = 430. An unknown or empty name falls back to the top
// right.
TEST(AdsMraidGeometry, CloseGravity)
{
    struct Case
    {
        const char* name;
        int32_t gravity;
        ak::Point phone; // in a 320 x 480 view
        ak::Point pad;
    };
    const Case cases[] = {
        {"top-right", 5, {270, 0}, {260, 0}},       {"top-left", 9, {0, 0}, {0, 0}},
        {"top-center", 17, {135, 0}, {130, 0}},     {"center", 48, {135, 215}, {130, 210}},
        {"bottom-right", 6, {270, 430}, {260, 420}}, {"bottom-left", 10, {0, 430}, {0, 420}},
        {"bottom-center", 18, {135, 430}, {130, 420}}, {"middle", 5, {270, 0}, {260, 0}},
        {"", 5, {270, 0}, {260, 0}},
    };
    for (const Case& c : cases)
    {
        const int32_t g = hxn::ads::closeGravityFromName(c.name);
        EXPECT_EQ(g, c.gravity) << c.name;
        const ak::Rect phone = hxn::ads::closeButtonFrame(g, {320, 480}, false);
        const ak::Rect pad = hxn::ads::closeButtonFrame(g, {320, 480}, true);
        EXPECT_EQ(phone.origin.x, c.phone.x) << c.name;
        EXPECT_EQ(phone.origin.y, c.phone.y) << c.name;
        EXPECT_EQ(phone.size.width, 50);
        EXPECT_EQ(pad.origin.x, c.pad.x) << c.name;
        EXPECT_EQ(pad.origin.y, c.pad.y) << c.name;
        EXPECT_EQ(pad.size.height, 60);
    }
}

// Fractions are dropped, the size is held between 1 and the screen, and the origin is then limited
// by that size. A frame at 300 with width 100 moves to 320 - 100 = 220, and one at 1e9 with width
// 0 becomes 1 wide and lands at 319.
TEST(AdsMraidGeometry, ClampToScreenBounds)
{
    struct Case
    {
        ak::Rect frame;
        ak::Rect clamped; // on a 320 x 480 screen
    };
    // Every ordered comparison with NaN is false, so a limit written as plain comparisons could
    // let it through. The expected frame is the smallest one, 1 x 1 at the origin.
    const double nan = std::nan("");
    const Case cases[] = {
        {{{10, 20}, {300, 50}}, {{10, 20}, {300, 50}}},
        {{{10.7, 20.2}, {300.9, 50.5}}, {{10, 20}, {300, 50}}},
        {{{-5, -7}, {100, 100}}, {{0, 0}, {100, 100}}},
        {{{300, 470}, {100, 100}}, {{220, 380}, {100, 100}}},
        {{{0, 0}, {1e9, 1e9}}, {{0, 0}, {320, 480}}},
        {{{1e9, 1e9}, {0, -4}}, {{319, 479}, {1, 1}}},
        {{{nan, nan}, {nan, nan}}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
    {
        const ak::Rect r = hxn::ads::clampToScreenBounds(c.frame, {320, 480});
        EXPECT_EQ(r.origin.x, c.clamped.origin.x) << c.frame.origin.x;
        EXPECT_EQ(r.origin.y, c.clamped.origin.y) << c.frame.origin.y;
        EXPECT_EQ(r.size.width, c.clamped.size.width) << c.frame.size.width;
        EXPECT_EQ(r.size.height, c.clamped.size.height) << c.frame.size.height;
    }
}

TEST(AdsUtils, DeviceTests)
{
    // The device is shared by the whole process, so its profile is kept here and put back before
    // the test ends.
    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    struct Case
    {
        const char* model;
        bool pad;
        bool simulator;
    };
    const Case cases[] = {
        {"iPhone", false, false},
        {"iPad", true, false},
        {"iPhone Simulator", false, true},
        {"iPad Simulator", true, true},
    };
    for (const Case& c : cases)
    {
        ak::DeviceProfile profile = saved;
        profile.model = c.model;
        ak::Device::Current().SetProfile(profile);
        // The idiom is cached, so without this call each case after the first would get the first
        // one's answer.
        AdsUtils::forgetIdiomForTests();
        EXPECT_EQ(AdsUtils::interfaceIdiomIsIpad(), c.pad) << c.model;
        EXPECT_EQ(AdsUtils::isSimulator(), c.simulator) << c.model;
    }

    // The idiom is read once: a later change of the device is not seen.
    ak::DeviceProfile pad = saved;
    pad.model = "iPad";
    ak::Device::Current().SetProfile(pad);
    AdsUtils::forgetIdiomForTests();
    EXPECT_TRUE(AdsUtils::interfaceIdiomIsIpad());
    // The device is no longer the iPad set above, yet the reads below must still answer from the
    // cache.
    ak::Device::Current().SetProfile(saved);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(AdsUtils::interfaceIdiomIsIpad());
    // The four cases above read the idiom too, so a count of 1 also shows that forgetting resets
    // the counter.
    EXPECT_EQ(AdsUtils::idiomReadsForTests(), 1);
    // Leaves no cached iPad answer behind for the tests that follow.
    AdsUtils::forgetIdiomForTests();
}

// A controller that records its appearance calls.
class Recording : public ak::ViewController
{
public:
    Recording(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    // The animated flag is not logged, so animated and immediate changes leave the same entries
    // and differ only in when these arrive.
    void ViewWillAppear(bool) override { m_log.push_back(m_name + " willAppear"); }
    void ViewDidAppear(bool) override { m_log.push_back(m_name + " didAppear"); }
    void ViewWillDisappear(bool) override { m_log.push_back(m_name + " willDisappear"); }
    void ViewDidDisappear(bool) override { m_log.push_back(m_name + " didDisappear"); }

private:
    std::string m_name;
    // Held by reference, so the log must outlive each controller that writes to it.
    std::vector<std::string>& m_log;
};

// Nothing in these tests waits for real time: an animation moves on only when a test calls settle,
// which lets them look at the state halfway through.
class AdsPresentingTest : public adstest::AdsScreenTest
{
protected:
    // The game's window has a recording root; an alert window lies above it.
    void SetUp() override
    {
        // Set before the base's SetUp runs, so that the base can use the recording controller as
        // the game window's root, which the tests below expect to find there.
        m_root = m_gameRoot;
        AdsScreenTest::SetUp();
        m_alert->SetRootViewController(m_alertRoot);
        ak::Presenter::Shared().AddWindow(m_alert, ak::kWindowLevelAlert);
        // Comes last so that each test starts with the game's window as the key window, although
        // the alert window lies above it.
        m_game->MakeKeyAndVisible();
    }
    // Runs the loop without moving the clock: queued work is delivered, but a running animation
    // gets no further.
    void turns(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            m_backend->Turn();
    }
    // Lets the animation time pass and the run loop deliver what is due, in one turn.
    void settle(double seconds)
    {
        m_backend->AdvanceTime(seconds);
        m_backend->Turn();
    }

    // Declared before the controllers, since members are built in this order and destroyed in
    // reverse, and both controllers hold a reference to it.
    std::vector<std::string> m_log;
    std::shared_ptr<ak::Window> m_alert = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<Recording> m_gameRoot = std::make_shared<Recording>("game", m_log);
    std::shared_ptr<Recording> m_alertRoot = std::make_shared<Recording>("alert", m_log);
};

TEST_F(AdsPresentingTest, TheRootIsTheKeyWindowsUnlessAnOverlayIsKey)
{
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
    // Being key is not enough: at the alert level the window is passed over and the game's root is
    // still the answer.
    m_alert->MakeKeyAndVisible();
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
    // The same key window at the normal level is accepted, so it was the level that ruled it out.
    ak::Presenter::Shared().SetWindowLevel(m_alert.get(), ak::kWindowLevelNormal);
    EXPECT_EQ(AdsUtils::getRootViewController(), m_alertRoot.get());
    ak::Application::Shared().SetKeyWindow(nullptr);
    EXPECT_EQ(AdsUtils::getRootViewController(), m_gameRoot.get());
}

TEST_F(AdsPresentingTest, PresentingFollowsTheStackAndTheAnimationTime)
{
    // Drops what making the windows visible may have logged, so that the exact comparisons below
    // see only the browser's calls.
    m_log.clear();
    auto browser = std::make_shared<Recording>("browser", m_log);
    AdsUtils::presentViewController(browser, true);
    // The new controller counts as current at once, before its animation has ended.
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());
    EXPECT_EQ(AdsUtils::getPresentedViewController(m_gameRoot.get()), browser.get());
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willAppear"}));
    settle(ak::kPresentationAnimationSeconds / 2);
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_TRUE(ak::Presenter::Shared().IsTransitioning(browser.get()));
    // Together with the half above this makes one and a half animation times, safely past the end.
    settle(ak::kPresentationAnimationSeconds);
    EXPECT_EQ(m_log.back(), "browser didAppear");
    EXPECT_FALSE(ak::Presenter::Shared().IsTransitioning(browser.get()));

    // A second controller goes on top of the first; dismissing the top one by itself returns to the first.
    auto endCard = std::make_shared<Recording>("endCard", m_log);
    AdsUtils::presentViewController(endCard, false);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), endCard.get());
    // Dismissing a controller that presents nothing removes that controller itself; further down,
    // the call on the game's root removes what the root presents.
    AdsUtils::dismissViewController(*endCard, false);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());

    // Dismissing through the presenting controller waits for the animation.
    m_log.clear();
    AdsUtils::dismissViewController(*m_gameRoot, true);
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willDisappear"}));
    // Until the animation ends the browser is still the current controller, so code asking for a
    // place to present gets one that is about to go.
    EXPECT_EQ(AdsUtils::getCurrentViewController(), browser.get());
    settle(ak::kPresentationAnimationSeconds * 1.5);
    EXPECT_EQ(m_log, std::vector<std::string>({"browser willDisappear", "browser didDisappear"}));
    EXPECT_EQ(AdsUtils::getCurrentViewController(), m_gameRoot.get());
    // Nothing presented: dismissing the root does nothing.
    AdsUtils::dismissViewController(*m_gameRoot, false);
    EXPECT_EQ(m_log.size(), 2u);
}

// The block drops the test's own reference while the appearance animation is still due. The log
// outlives the controller, so a late call would show up as an entry.
TEST_F(AdsPresentingTest, AControllerThatGoesDuringItsAnimationIsNotCalled)
{
    {
        auto browser = std::make_shared<Recording>("browser", m_log);
        AdsUtils::presentViewController(browser, true);
        m_gameRoot->DismissPresentedViewController();
    }
    m_log.clear();
    settle(1.0);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(AdsUtils::getCurrentViewController(), m_gameRoot.get());
}

TEST_F(AdsPresentingTest, TheBrowserKeepsTheAddressAsTyped)
{
    hxn::ads::EmbeddedBrowser browser(nullptr);
    browser.load("example.test/offer?a=1");
    EXPECT_EQ(browser.getUrl(), "example.test/offer?a=1");
    ASSERT_FALSE(browser.controller().webView().Requests().empty());
    // The scheme is added only for the request; the address shown and the one copied below stay
    // without it.
    EXPECT_EQ(browser.controller().webView().Requests().front().url, "http://example.test/offer?a=1");
    EXPECT_EQ(browser.controller().pendingLoads(), 1);
    EXPECT_TRUE(browser.controller().spinnerRunning());

    // The button list depends on the idiom, and one cached earlier could take "Cancel" away.
    AdsUtils::forgetIdiomForTests();
    browser.controller().actionTapped();
    ASSERT_NE(browser.controller().actionSheetButtons(), nullptr);
    EXPECT_EQ(*browser.controller().actionSheetButtons(),
              std::vector<std::string>({"Open in Safari", "Copy link", "Cancel"}));
    // The index counts the buttons in the order listed above, so 1 is "Copy link".
    browser.controller().actionSheetDismissed(1);
    EXPECT_EQ(ak::Pasteboard::General().String(), "example.test/offer?a=1");
    EXPECT_EQ(browser.controller().actionSheetButtons(), nullptr);

    // A cancelled load shows no alert and stops the spinner.
    browser.controller().DidFailLoad(browser.controller().webView(), wv::kURLErrorDomain, wv::kURLErrorCancelled);
    // A cancelled load still has to be counted off, from 1 to 0, or the spinner would run on.
    EXPECT_EQ(browser.controller().pendingLoads(), 0);
    EXPECT_FALSE(browser.controller().spinnerRunning());
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty());
}

TEST_F(AdsPresentingTest, TheBrowserLayout)
{
    hxn::ads::EmbeddedBrowser browser(nullptr);
    hxn::ads::CRVBrowserController& c = browser.controller();
    c.GetView()->SetFrame(ak::Rect{{0, 0}, {480, 320}});
    // The browser is not presented here, so the layout is asked for directly after the frame is
    // set.
    c.doLayout();
    EXPECT_EQ(c.toolbar()->Frame().size.height, 44);
    EXPECT_EQ(c.webView().Frame().origin.y, 44);
    EXPECT_EQ(c.webView().Frame().size.height, 320 - 44);
    // Five controls are placed from the right edge and one from the left, which at width 480 gives
    // 15, 260, 300, 345, 390 and 435. Their height of 30 in a bar of 44 leaves (44 - 30) / 2 = 7
    // above.
    const double xs[] = {15, 480 - 45 * 4 - 40, 480 - 45 * 4, 480 - 45 * 3, 480 - 45 * 2, 480 - 45};
    ASSERT_EQ(c.controlFrames().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(c.controlFrames()[i].origin.x, xs[i]) << i;
        EXPECT_EQ(c.controlFrames()[i].origin.y, 7);
        EXPECT_EQ(c.controlFrames()[i].size.width, 30);
        EXPECT_EQ(c.controlFrames()[i].size.height, 30);
    }
}

// A close during the presenting animation is put off until that animation ends, and only then does
// the dismissing one begin. That is why two settles are needed before the callback runs, and why
// it has not run after the first.
TEST_F(AdsPresentingTest, ClosingDuringThePresentingAnimation)
{
    int hidden = 0;
    hxn::ads::EmbeddedBrowser browser([&] { ++hidden; });
    browser.present();
    EXPECT_EQ(AdsUtils::getCurrentViewController(), &browser.controller());
    browser.controller().closeTapped();
    EXPECT_EQ(AdsUtils::getCurrentViewController(), &browser.controller());
    settle(ak::kPresentationAnimationSeconds * 1.1);
    EXPECT_EQ(hidden, 0);
    settle(ak::kPresentationAnimationSeconds * 1.1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(AdsUtils::getCurrentViewController(), m_gameRoot.get());
}

TEST_F(AdsPresentingTest, OtherSchemesNeverLoadInTheBrowser)
{
    // The list decides which schemes can be opened, so "fungame" stands for an installed
    // application here.
    ak::Application::Shared().SetURLSchemeAllowList({"http", "https", "fungame"});
    int hidden = 0;
    hxn::ads::EmbeddedBrowser browser([&] { ++hidden; });
    browser.present();
    // The presenting animation is over before any link is clicked, so the close at the end takes
    // one animation time and not two.
    settle(ak::kPresentationAnimationSeconds * 1.1);
    wv::WebView& web = browser.controller().webView();
    web.LoadHTMLString(R"x(<a href="file:///etc/passwd">f</a><a href="javascript:alert(1)">j</a>)x"
                       R"x(<a href="fungame://open">g</a>)x",
                       "http://example.test/");
    turns();
    // The application's list of opened addresses is shared, so the checks compare with its length
    // at this point.
    const size_t opened = ak::Application::Shared().OpenedURLs().size();
    web.ClickLink("file:///etc/passwd");
    web.ClickLink("javascript:alert(1)");
    turns();
    EXPECT_EQ(ak::Application::Shared().OpenedURLs().size(), opened);
    EXPECT_EQ(web.CurrentURL(), "http://example.test/");
    EXPECT_EQ(hidden, 0);

    // An installed application's scheme goes to it, and the browser closes after its animation.
    web.ClickLink("fungame://open");
    ASSERT_EQ(ak::Application::Shared().OpenedURLs().size(), opened + 1);
    EXPECT_EQ(ak::Application::Shared().OpenedURLs().back(), "fungame://open");
    EXPECT_EQ(hidden, 0);
    settle(ak::kPresentationAnimationSeconds * 1.1);
    EXPECT_EQ(hidden, 1);
    // The allow list belongs to the shared application and would otherwise carry over to later
    // tests.
    ak::Application::Shared().SetURLSchemeAllowList({"http", "https", "mailto", "itms-apps"});
}

TEST_F(AdsPresentingTest, OneLoadErrorAlertAtATime)
{
    hxn::ads::EmbeddedBrowser browser(nullptr);
    hxn::ads::CRVBrowserController& c = browser.controller();
    // This error and the cancelled one are passed over without an alert; both the domain and the
    // code differ between them.
    c.DidFailLoad(c.webView(), "WebKitErrorDomain", 102);
    c.DidFailLoad(c.webView(), wv::kURLErrorDomain, wv::kURLErrorCancelled);
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty());
    c.DidFailLoad(c.webView(), wv::kURLErrorDomain, -1004);
    // The second error arrives while the first alert is still visible and adds none. Once that one
    // is answered, the next error may show an alert again.
    c.DidFailLoad(c.webView(), wv::kURLErrorDomain, -1001);
    ASSERT_EQ(ak::AlertView::VisibleAlerts().size(), 1u);
    EXPECT_EQ(ak::AlertView::VisibleAlerts()[0]->Title(), "Error");
    EXPECT_EQ(ak::AlertView::VisibleAlerts()[0]->ButtonTitles(), std::vector<std::string>({"OK"}));
    ak::AlertView::VisibleAlerts()[0]->PressButton(0);
    c.DidFailLoad(c.webView(), wv::kURLErrorDomain, -1004);
    EXPECT_EQ(ak::AlertView::VisibleAlerts().size(), 1u);
    ak::AlertView::DismissAllForTests();
    // Five failures were reported without a single load being started, and the count stays at zero
    // instead of going negative.
    EXPECT_EQ(c.pendingLoads(), 0);
}

TEST_F(AdsPresentingTest, OnAnIpadTheActionSheetHasNoCancel)
{
    const ak::DeviceProfile saved = ak::Device::Current().Profile();
    ak::DeviceProfile pad = saved;
    pad.model = "iPad";
    ak::Device::Current().SetProfile(pad);
    AdsUtils::forgetIdiomForTests();
    hxn::ads::EmbeddedBrowser browser(nullptr);
    browser.controller().actionTapped();
    ASSERT_NE(browser.controller().actionSheetButtons(), nullptr);
    EXPECT_EQ(*browser.controller().actionSheetButtons(), std::vector<std::string>({"Open in Safari", "Copy link"}));
    // The address is loaded after the sheet was opened, so the choice below must use the address
    // current when the sheet is dismissed.
    browser.load("https://example.test/a");
    browser.controller().actionSheetDismissed(0);
    ASSERT_FALSE(ak::Application::Shared().OpenedURLs().empty());
    EXPECT_EQ(ak::Application::Shared().OpenedURLs().back(), "https://example.test/a");
    ak::Device::Current().SetProfile(saved);
    AdsUtils::forgetIdiomForTests();
}

} // namespace
