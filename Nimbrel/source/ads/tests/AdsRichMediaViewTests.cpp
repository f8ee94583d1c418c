// The rich-media view over the headless web view: loading each content type, the display limit, showing
// and hiding banners and interstitials, and the page's reports turned into the service's listener calls.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/AdRecord.h"
#include "Nimbrel/source/ads/RichMediaPage.h"
#include "Nimbrel/source/ads/RichMediaView.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/ads/tests/AdsScreenTest.h"
#include "Vortel/modules/lang/Analytics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::RichMediaView;
using State = hxn::Ads::State;

// Puts the view's listener calls and the analytics events into one log, so a test can check their
// order across both. It registers itself for analytics on construction and must be removed on
// destruction, or the analytics module would keep a dangling pointer.
struct Calls : hxn::ads::ViewListener, lang::analytics::Listener
{
    Calls() { lang::analytics::addListener(this); }
    ~Calls() override { lang::analytics::removeListener(this); }
    void onViewStateChanged(hxn::ads::View*, State s, const std::string& p) override
    {
        // The state is logged as its number. In these tests 3 follows a load, 4 a failed load, 1 a
        // show, 2 an expansion or a running video, and 0 a close. Before a show the placement is
        // empty, which leaves the trailing space in "state 3 ".
        log.push_back("state " + std::to_string(s) + " " + p);
    }
    void onViewSizeChanged(hxn::ads::View*, int w, int h, const std::string& p) override
    {
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h) + " " + p);
    }
    void onViewClicked(hxn::ads::View*, const std::string& id, const std::string& p) override
    {
        log.push_back("click '" + id + "' " + p);
    }
    // Leaves no entry, like onViewTrackUrl below, so an exact log match says nothing about either
    // call.
    void onViewLinkTracked(hxn::ads::View*, int, const std::string&, const std::string&) override {}
    void onViewImpression(hxn::ads::View*, const std::string& id, const std::string& p) override
    {
        log.push_back("impression '" + id + "' " + p);
    }
    void onViewVideoCompleted(hxn::ads::View*, int percent, const std::string& id, const std::string& p) override
    {
        log.push_back("video " + std::to_string(percent) + " '" + id + "' " + p);
    }
    void onViewTrackUrl(hxn::ads::View*, const std::string&, const std::string&) override {}
    void onViewOpenUrl(hxn::ads::View*, const std::string& url, bool embeddable, const std::string& p) override
    {
        log.push_back("open " + url + (embeddable ? " embeddable " : " ") + p);
    }
    void onEvent(const lang::analytics::Record& r) override
    {
        auto placement = r.parameters.find("placement");
        // The question mark tells an event with no placement parameter from one whose placement is
        // empty.
        log.push_back("event " + r.name + " placement='" +
                      (placement == r.parameters.end() ? std::string("?") : placement->second) + "'");
    }
    // Hands over the log and leaves it empty, so each check covers just the calls made since the
    // previous one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class AdsRichMediaViewTest : public adstest::AdsScreenTest
{
protected:
    void TearDown() override
    {
        // The view must go while the back end, run loop and window it was shown on still exist;
        // the base class takes them down next.
        m_view.reset();
        AdsScreenTest::TearDown();
    }
    // Replaces the fixture's view, so a reference from an earlier call must not be used after the
    // next one. Settling with no time turns the run loop without moving the clock, which lets the
    // load finish before the caller looks.
    RichMediaView& loaded(const std::string& json)
    {
        m_view = std::make_shared<RichMediaView>(&m_calls, false, 20, 40, 640, 100, 1.0f);
        m_view->load(hxn::ads::makeAdDescription(json));
        settle();
        return *m_view;
    }
    // Needs a view that still holds its page: webView() is null once the view has unloaded, as
    // after its last allowed show.
    hxn::ads::CRVWebViewController& controller() { return m_view->webView()->controller(); }

    Calls m_calls;
    std::shared_ptr<RichMediaView> m_view;
};

// The JSON object is left open on purpose. Each test appends either a closing brace or a comma,
// more fields and the brace.
const char* const kInline = R"({"type":"ad","adType":"banner","contentType":"inline-rich-media",)"
                            R"("content":"<b>hi</b><a href='https://example.test/x'>x</a>")";

TEST_F(AdsRichMediaViewTest, LoadingEachContentType)
{
    struct Case
    {
        const char* name;
        std::string json;
        std::string html;  // the view's record
        std::string page;  // what the web view shows: its links
        const char* state; // the report after loading
    };
    // The record is the wrapped page for an inline fragment, but for an image or a page address it
    // stays the content string as given.
    const Case cases[] = {
        {"inline fragment", std::string(kInline) + "}", hxn::ads::wrapHtml("<b>hi</b><a href='https://example.test/x'>x</a>", false),
         "https://example.test/x", "state 3 "},
        {"image without link",
         R"({"type":"ad","adType":"banner","contentType":"image","content":"https://cdn.test/a.png"})",
         "https://cdn.test/a.png", "", "state 3 "},
        {"image with a hostile link",
         R"({"type":"ad","adType":"banner","contentType":"image","content":"https://cdn.test/a.png",)"
         R"("link":"https://x.test/\"><script>window.alerted=1</script>"})",
         // One link whose address holds the text as it was: no markup or attribute of its own.
         "https://cdn.test/a.png", "https://x.test/\"><script>window.alerted=1</script>", "state 3 "},
        {"a page that does not load",
         R"({"type":"ad","adType":"banner","contentType":"rich-media","content":"file:///nonexistent/ad.html"})",
         "file:///nonexistent/ad.html", "", "state 4 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RichMediaView& v = loaded(c.json);
        EXPECT_EQ(v.html(), c.html);
        // Addresses are joined without a separator, which is enough because no case expects more
        // than one. An empty address and no link at all look the same here.
        std::string links;
        for (const std::string& l : controller().webView().Links())
            links += l;
        EXPECT_EQ(links, c.page);
        // Had the hostile link's script run, it would have set this variable to a number.
        EXPECT_EQ(controller().webView().EvaluateJavaScript("typeof window.alerted"), "undefined");
        EXPECT_EQ(m_calls.take(), Log({c.state}));
        EXPECT_FALSE(v.isLoading());
    }
    // No content type or no content: nothing changes.
    RichMediaView& v = loaded(std::string(kInline) + "}");
    // Drops the report of the good load, so the empty log below proves that the two incomplete
    // descriptions were ignored silently.
    m_calls.take();
    v.load(hxn::ads::makeAdDescription(R"({"type":"ad","adType":"banner","contentType":"image"})"));
    v.load(hxn::ads::makeAdDescription(R"({"type":"ad","adType":"banner","content":"x"})"));
    EXPECT_TRUE(v.isReady());
    EXPECT_FALSE(v.isLoading());
    EXPECT_TRUE(m_calls.take().empty());
    // Both the ad type and the content type have to fit: "video" in either place is refused.
    EXPECT_TRUE(RichMediaView::isSupported(
        hxn::ads::makeAdDescription(R"({"type":"ad","adType":"expandable","contentType":"image"})")));
    EXPECT_FALSE(RichMediaView::isSupported(
        hxn::ads::makeAdDescription(R"({"type":"ad","adType":"video","contentType":"image"})")));
    EXPECT_FALSE(RichMediaView::isSupported(
        hxn::ads::makeAdDescription(R"({"type":"ad","adType":"banner","contentType":"video"})")));
}

TEST_F(AdsRichMediaViewTest, TheDisplayLimit)
{
    struct Case
    {
        const char* times;
        int shows; // shows accepted of three
    };
    // A negative limit allows no show. Zero, text that is not a number and a value too large for a
    // 32-bit int all let the three attempts through, while "2" refuses the third.
    const Case cases[] = {{"-1", 0}, {"0", 3}, {"x2", 3}, {"99999999999", 3}, {"2", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.times);
        RichMediaView& v = loaded(std::string(kInline) + R"(,"adDisplayTimes":")" + c.times + "\"}");
        int shown = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (v.show("slot"))
            {
                ++shown;
                // Each show is closed before the next attempt, since a view that is already
                // visible refuses to show again and would spoil the count.
                EXPECT_TRUE(v.hide("slot"));
                settle(1);
            }
        }
        EXPECT_EQ(shown, c.shows);
        if (std::string(c.times) == "2")
        {
            EXPECT_FALSE(v.isReady()); // unloaded after the second close
        }
        m_calls.take();
    }
}

TEST_F(AdsRichMediaViewTest, ABannerShownTrackedAndClosed)
{
    RichMediaView& v = loaded(std::string(kInline) + R"(,"track":"true","linkEmbeddable":"true"})");
    // Before a show the placement name is empty: calls that need it are skipped, a custom event is not.
    v.onTrackEvent(v.webView(), "custom", "opened");
    v.onTrackEvent(v.webView(), "impression", "i0");
    EXPECT_EQ(m_calls.take(), Log({"state 3 ", "event opened placement=''"}));
    ASSERT_TRUE(v.show("slot"));
    EXPECT_FALSE(v.show("slot"));
    EXPECT_TRUE(v.isVisible());
    // The refused second show added nothing. A banner reports its size first, then its state, then
    // an impression with an empty id that comes from the show itself.
    EXPECT_EQ(m_calls.take(), Log({"size 640x100 slot", "state 1 slot", "impression '' slot"}));
    settle(1);
    controller().webView().ClickLink("https://example.test/x");
    v.onTrackEvent(v.webView(), "click", "c7");
    v.onTrackEvent(v.webView(), "other", "z");
    // The followed link gives a click with an empty id and then the open request; the page's own
    // click event keeps its id. The "other" event leaves no entry.
    EXPECT_EQ(m_calls.take(), Log({"click '' slot", "open https://example.test/x embeddable slot", "click 'c7' slot"}));
    // A page that navigates again while visible reports nothing.
    v.onWebViewPageLoaded(v.webView(), true);
    // A video from the page.
    v.onVideoStarted(v.webView());
    // The percentage is cut, not rounded: 99.9 is reported as 99. The report falls between state 2
    // from the start of the video and the return to state 1.
    v.onVideoEnded(v.webView(), "", 99.9f);
    EXPECT_EQ(m_calls.take(), Log({"state 2 slot", "video 99 '' slot", "state 1 slot"}));
    // An MRAID-less page closes through hide.
    EXPECT_TRUE(v.hide("slot"));
    settle(1);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(m_calls.take(), Log({"size 0x0 slot", "state 0 slot"}));
}

TEST_F(AdsRichMediaViewTest, InterstitialsLeaveByTheirOwnControls)
{
    const std::string page = R"({"type":"ad","adType":"interstitial","contentType":"inline-rich-media",)"
                             R"("content":"<a href='https://example.test/x'>x</a>"})";
    RichMediaView& v = loaded(page);
    ASSERT_TRUE(v.show("inter"));
    // The first entry is left from loading. Unlike a banner, this interstitial reports neither a
    // size nor an impression when shown.
    EXPECT_EQ(m_calls.take(), Log({"state 3 ", "state 1 inter"}));
    settle(0.3);
    // An inline page refuses to be hidden from outside and stays up; the image interstitial
    // further down accepts it.
    EXPECT_FALSE(v.hide("inter"));
    EXPECT_TRUE(v.isVisible());
    // A link closes it and asks the service to open the link with the embeddable flag.
    controller().webView().ClickLink("https://example.test/x");
    EXPECT_FALSE(v.isVisible());
    // The close is reported before the open request. The word "embeddable" is missing because this
    // ad does not set linkEmbeddable.
    EXPECT_EQ(m_calls.take(), Log({"state 0 inter", "open https://example.test/x inter"}));

    // An image interstitial is dismissed by hide.
    RichMediaView& image = loaded(R"({"type":"ad","adType":"interstitial","contentType":"image","content":"https://cdn.test/a.png"})");
    ASSERT_TRUE(image.show("inter"));
    settle(0.3);
    EXPECT_TRUE(image.hide("inter"));
    settle(0.5);
    EXPECT_FALSE(image.isVisible());
}

TEST_F(AdsRichMediaViewTest, AnMraidBannerExpandsAndCollapsesAway)
{
    // uiProperties is a string that itself holds JSON, so its inner quotes need the backslashes.
    // With the animation set to none, the checks after each command need no settling.
    RichMediaView& v = loaded(R"({"type":"ad","adType":"expandable","contentType":"inline-rich-media",)"
                              R"("richMediaStandard":"mraid","uiProperties":"{\"animation\":\"none\"}",)"
                              R"("content":"<script src='mraid.js'></script><div>ad</div>"})");
    ASSERT_TRUE(v.show("slot"));
    m_calls.take();
    controller().webView().EvaluateJavaScript("mraid.expand()");
    EXPECT_EQ(m_calls.take(), Log({"state 2 slot"}));
    // The collapse takes the banner off screen.
    controller().webView().EvaluateJavaScript("mraid.close()");
    EXPECT_FALSE(v.isVisible());
    // Closing from the expanded state does not go back to state 1: the size drops to zero and the
    // view reports state 0 at once.
    EXPECT_EQ(m_calls.take(), Log({"size 0x0 slot", "state 0 slot"}));
}

TEST_F(AdsRichMediaViewTest, TheViewFactoryBuildsItOnceInstalled)
{
    // Clears any builder left by earlier code, so the created view can only come from the
    // registration on the next line. The builder table outlives the test, which is why it is
    // cleared again at the end.
    hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::RichMedia, nullptr);
    RichMediaView::registerWithViewFactory();
    hxn::ads::Ad record;
    record.ad = hxn::ads::makeAdDescription(R"({"type":"ad","adType":"interstitial","contentType":"rich-media"})");
    const std::shared_ptr<hxn::ads::View> view =
        hxn::ads::ViewFactory::createView(nullptr, "p", &m_calls, record, nullptr, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<RichMediaView>(view), nullptr);
    hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::RichMedia, nullptr);
}

TEST_F(AdsRichMediaViewTest, ThePageClosesTheLastShowItIsAllowed)
{
    // The close unloads the view from inside the page's own command: the web view and its controller go
    // while the command is still being answered.
    RichMediaView& v = loaded(R"({"type":"ad","adType":"banner","contentType":"inline-rich-media",)"
                              R"("richMediaStandard":"mraid","adDisplayTimes":"1","uiProperties":"{\"animation\":\"none\"}",)"
                              R"("content":"<div>ad</div>"})");
    // With adDisplayTimes at 1 this show uses up the limit, so the close that follows also unloads
    // the view.
    ASSERT_TRUE(v.show("slot"));
    m_calls.take();
    controller().webView().EvaluateJavaScript("mraid.close()");
    EXPECT_EQ(v.webView(), nullptr);
    EXPECT_FALSE(v.isReady());
    // The closing reports still arrive complete, in the usual order and with their placement,
    // although the web view is already gone.
    EXPECT_EQ(m_calls.take(), Log({"size 0x0 slot", "state 0 slot"}));
}

} // namespace
