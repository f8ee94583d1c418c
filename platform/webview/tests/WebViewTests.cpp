// The headless web view: page parsing, URL helpers, scripts and the page model, frame loads asking the
// delegate, timers on the main run loop, cancelled loads and the alpha animation on the virtual clock.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/webview/WebView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace
{

TEST(WebViewPage, ParsesTitleScriptsAndLinks)
{
    // One text packs the parser's edge cases: tag names match in either case, the title's entity
    // is decoded, a script inside an HTML comment or one with a src adds no script text, and an
    // unclosed script runs to the end of the input.
    const wv::ParsedPage p = wv::ParsePage(
        "<html><head><TITLE>A &amp; B</TITLE><script>var a = 1;</script><!-- <script>no</script> -->"
        "<script src='x.js'></script></head><body><a href=\"next.html\">n</a><A "
        "HREF='https://o.example/'>o</A>"
        "<script type='text/javascript'>a = 2;</script><script>unclosed");
    EXPECT_EQ(p.title, "A & B");
    EXPECT_EQ(p.scripts, (std::vector<std::string>{"var a = 1;", "a = 2;", "unclosed"}));
    EXPECT_EQ(p.links, (std::vector<std::string>{"next.html", "https://o.example/"}));
}

TEST(WebViewPage, Urls)
{
    // The host is lowered, the user part and path are dropped and an explicit port is kept. A
    // scheme without "//" gives only itself and its colon, and text without a scheme gives an
    // empty origin.
    EXPECT_EQ(wv::OriginOf("https://User@Example.org:8443/a/b?c"), "https://example.org:8443");
    EXPECT_EQ(wv::OriginOf("file:///bundle/page.html"), "file://");
    EXPECT_EQ(wv::OriginOf("js-call:hello"), "js-call:");
    EXPECT_EQ(wv::OriginOf("no scheme"), "");
    // A relative name replaces what follows the last slash of the base's path, and the base's
    // query does not take part: "/dir/page.html?q" with "next.html" gives "/dir/next.html". A base
    // without a path gains the slash first.
    EXPECT_EQ(wv::ResolveURL("https://a.example/dir/page.html?q", "next.html"),
              "https://a.example/dir/next.html");
    EXPECT_EQ(wv::ResolveURL("https://a.example/dir/page.html", "/top"), "https://a.example/top");
    EXPECT_EQ(wv::ResolveURL("https://a.example", "x"), "https://a.example/x");
    EXPECT_EQ(wv::ResolveURL("file:///b/web/p.html", "q.html"), "file:///b/web/q.html");
    // A reference that brings its own scheme is used as it stands, whatever the base is.
    EXPECT_EQ(wv::ResolveURL("https://a.example/p", "js-call:x"), "js-call:x");
    // Text that is already escaped stays so: "%41" does not become "%2541". The space and the
    // quote are escaped, and "é" becomes one escape for each of its two UTF-8 bytes.
    EXPECT_EQ(wv::EncodeRequestURL("js-call:a b%41\"é"), "js-call:a%20b%41%22%C3%A9");
}

// Turns every delegate call into one line of text, so that a test can compare the calls, their
// arguments and their order in a single expectation.
struct Recorder : wv::WebViewDelegate
{
    bool ShouldStartLoad(wv::WebView&, const std::string& url, int type) override
    {
        events.push_back("ask " + url + " " + std::to_string(type));
        // rfind with position 0 matches at the start only, so this refuses addresses that begin
        // with "js-call:" and lets every other load go ahead.
        return url.rfind("js-call:", 0) != 0;
    }
    void DidFinishLoad(wv::WebView& v) override
    {
        // The title is read by running script inside the callback, so each "finish" line names the
        // page that ended and also shows that the page can evaluate script at that moment.
        events.push_back("finish " + v.EvaluateJavaScript("document.title"));
    }
    void DidFailLoad(wv::WebView&, const std::string& domain, int code) override
    {
        events.push_back("fail " + domain + " " + std::to_string(code));
    }
    std::vector<std::string> events;
};

// Gives each test an empty main run loop, a headless backend with a virtual clock and one view
// that reports to the recorder. Loads and timers move on only when a test turns the backend or
// advances its time.
class WebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        // InstallBackend takes over ownership; m_backend only borrows the object so that the tests
        // can drive it.
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_view->SetDelegate(&m_recorder);
    }
    void TearDown() override
    {
        // The view holds a plain pointer to the recorder, so it is detached before the run loop is
        // reset and the fixture's members are destroyed.
        m_view->SetDelegate(nullptr);
        ak::RunLoop::Main().ResetForTests();
        ak::RemoveBackend();
    }
    // Three turns are what the tests give a load to reach its end. Tests that wait for a single
    // due timer pass 1.
    void turns(int n = 3)
    {
        for (int i = 0; i < n; ++i)
            m_backend->Turn();
    }

    ak::HeadlessBackend* m_backend = nullptr;
    Recorder m_recorder;
    // Built with the fixture, so before SetUp installs the backend. Being declared after
    // m_recorder, the pointer is released before the recorder is destroyed.
    std::shared_ptr<wv::WebView> m_view = wv::WebView::Create(ak::Rect{{0, 0}, {100, 50}});
};

TEST_F(WebViewTest, ScriptsRunInOrderAndAThrowingOneStopsOnlyItself)
{
    m_view->LoadHTMLString("<title>T</title><script>var log = ['a'];</script><script>log.push('b'); null.x; "
                           "log.push('never');</script><script>log.push('c');</script>",
                           "https://a.example/index.html");
    // The load is asynchronous: it is still running when LoadHTMLString returns, and the events
    // appear only after the turns.
    EXPECT_TRUE(m_view->IsLoading());
    turns();
    // "null.x" throws, so "never" is not pushed, yet the third script still runs and sees the same
    // global log.
    EXPECT_EQ(m_view->EvaluateJavaScript("log.join(',')"), "a,b,c");
    // The list holds no "ask" line: markup handed over directly does not go through
    // ShouldStartLoad.
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"finish T"});
    EXPECT_EQ(m_view->EvaluateJavaScript("window.location.href"), "https://a.example/index.html");
    // A script that throws answers with an empty string; the exception does not reach the C++
    // caller.
    EXPECT_EQ(m_view->EvaluateJavaScript("undefinedName"), "");
    EXPECT_EQ(m_view->EvaluateJavaScript("1 + 1"), "2");
}

TEST_F(WebViewTest, AFreshViewEvaluatesInAnEmptyPageThatKnowsTheAgent)
{
    // No load and no turn come before the evaluation, so a new view must already have a page to
    // run script in.
    auto fresh = wv::WebView::Create(ak::Rect{{0, 0}, {1, 1}});
    EXPECT_EQ(fresh->EvaluateJavaScript("navigator.userAgent"), wv::kUserAgent);
    EXPECT_EQ(fresh->EvaluateJavaScript("window.location.href"), "about:blank");
    m_view->LoadHTMLString("<script>var agent = navigator.userAgent;</script>", "https://a.example/");
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("agent"), wv::kUserAgent);
}

TEST_F(WebViewTest, FrameSourcesAskTheDelegateAndTimersRunLater)
{
    m_view->LoadHTMLString("", "https://a.example/");
    turns();
    // Drops the "finish" of the load above, leaving only what the script causes.
    m_recorder.events.clear();
    // The frame is added and removed within one script, and its request is still asked. The space
    // reaches the delegate as "%20", and the type is 5, the one for loads that are not link
    // clicks.
    m_view->EvaluateJavaScript(
        "var f = document.createElement('IFRAME'); f.setAttribute('src', 'js-call:' + 'a b');"
        "document.documentElement.appendChild(f); f.parentNode.removeChild(f);"
        "var order = []; setTimeout(function () { order.push('timer'); }, 0); order.push('script');");
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"ask js-call:a%20b 5"});
    EXPECT_EQ(m_view->EvaluateJavaScript("document.documentElement.childNodes.length"), "1"); // only BODY
    // A timer with a delay of 0 does not run inside the evaluation that sets it; it waits for the
    // next turn, so "script" comes first.
    EXPECT_EQ(m_view->EvaluateJavaScript("order.join()"), "script");
    turns(1);
    EXPECT_EQ(m_view->EvaluateJavaScript("order.join()"), "script,timer");
}

TEST_F(WebViewTest, ANewLoadCancelsTheRunningOne)
{
    // Both loads start before any turn. The second ends the first with -999, the cancelled code,
    // and the first page never finishes.
    m_view->LoadHTMLString("<title>first</title>", "https://a.example/1");
    m_view->LoadHTMLString("<title>second</title>", "https://a.example/2");
    turns();
    EXPECT_EQ(m_recorder.events, (std::vector<std::string>{"fail NSURLErrorDomain -999", "finish second"}));
}

TEST_F(WebViewTest, LinksAndScriptedNavigationLoadThroughTheDelegate)
{
    const std::string dir = ::testing::TempDir();
    // Only page 2 is written to disk. Page 1 is just the base address that the link is resolved
    // against.
    std::ofstream(dir + "/wv_page2.html") << "<title>Two</title>";
    m_view->LoadHTMLString("<a href='wv_page2.html'>x</a>", "file://" + dir + "/wv_page1.html");
    turns();
    m_view->ClickLink("wv_page2.html");
    turns();
    EXPECT_EQ(m_recorder.events.back(), "finish Two");
    // Entry 0 is the first page's "finish", so entry 1 is the question asked for the click, with
    // type 0 for a link.
    EXPECT_EQ(m_recorder.events[1], "ask file://" + dir + "/wv_page2.html 0");
    m_view->EvaluateJavaScript("location.href = 'missing.html'");
    turns();
    // Navigation by script is asked with type 5. The delegate allows it, and only then does the
    // missing file fail with -1100, hence the last two entries.
    EXPECT_EQ(m_recorder.events[m_recorder.events.size() - 2], "ask file://" + dir + "/missing.html 5");
    EXPECT_EQ(m_recorder.events.back(), "fail NSURLErrorDomain -1100");
    // A file address's query and fragment are the page's, not part of the file's path.
    m_view->LoadRequest("file://" + dir + "/wv_page2.html?a=1&b=2#top");
    turns();
    EXPECT_EQ(m_recorder.events.back(), "finish Two");
    EXPECT_EQ(m_view->EvaluateJavaScript("location.href"), "file://" + dir + "/wv_page2.html?a=1&b=2#top");
    std::remove((dir + "/wv_page2.html").c_str());
}

TEST_F(WebViewTest, AlphaAnimatesOnTheVirtualClock)
{
    m_view->SetAlpha(0);
    m_view->AnimateAlpha(1, 0.5, "show");
    // Starting the animation does not move the value. Progress is linear over the 0.5 seconds, so
    // advancing by 0.25 gives an alpha of 0.5.
    EXPECT_DOUBLE_EQ(m_view->Alpha(), 0);
    m_backend->AdvanceTime(0.25);
    EXPECT_NEAR(m_view->Alpha(), 0.5, 1e-6);
    m_backend->AdvanceTime(0.25);
    EXPECT_DOUBLE_EQ(m_view->Alpha(), 1);
    m_view->SetAlpha(0);
    EXPECT_DOUBLE_EQ(m_view->Alpha(), 0);
}

TEST_F(WebViewTest, TheScriptBeforeLoadRunsInEveryNewPageBeforeItsOwn)
{
    // The counter tells new pages from reused ones: were the window object kept between loads, the
    // second page would read 2 instead of 1.
    static const char* const kBridge = "window.bridged = (window.bridged || 0) + 1; var before = 'yes';";
    m_view->SetScriptBeforeLoad(kBridge);
    m_view->LoadHTMLString("<script>var seenBefore = typeof before;</script>", "https://a.example/1");
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("seenBefore + ' ' + bridged"), "string 1");
    m_view->LoadHTMLString("<script>var again = before;</script>", "https://a.example/2");
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("again + ' ' + bridged"), "yes 1");
    // An empty script removes the earlier one, so the third page does not define "before".
    m_view->SetScriptBeforeLoad({});
    m_view->LoadHTMLString("", "https://a.example/3");
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("typeof before"), "undefined");
}

TEST_F(WebViewTest, TapsAreUserActivationsAndFramesAreAskedAfterTheScript)
{
    m_view->LoadHTMLString("<a href='https://b.example/'>b</a>", "https://a.example/");
    turns();
    // Before the first tap or click the time since activation is infinite, so a "within so many
    // seconds" test fails without a special case.
    EXPECT_TRUE(std::isinf(m_view->SecondsSinceUserActivation()));
    m_recorder.events.clear();
    m_view->Tap("var f = document.createElement('iframe'); f.setAttribute('src', 'js-call:tapped');"
                "window.afterFrame = 'set';");
    EXPECT_EQ(m_view->SecondsSinceUserActivation(), 0);
    m_backend->AdvanceTime(0.5);
    EXPECT_NEAR(m_view->SecondsSinceUserActivation(), 0.5, 1e-9);
    // The frame's request is asked once the handler has returned, as a frame (not a link click).
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"ask js-call:tapped 5"});
    // The click is asked at once, without a turn, and restarts the activation time that had
    // reached 0.5.
    m_view->ClickLink("https://b.example/");
    EXPECT_EQ(m_view->SecondsSinceUserActivation(), 0);
    EXPECT_EQ(m_recorder.events.back(), "ask https://b.example/ 0");
}

TEST_F(WebViewTest, AnEndlessScriptEndsItsPage)
{
    if (!wv::ScriptBudgetEnforced())
        GTEST_SKIP() << "not on this machine: a timer signal that reaches the script engine's own code";
    // A fifth of a second of script time keeps the test short; the heap cap stays at its default.
    m_view->SetScriptLimits(0.2, wv::kDefaultHeapCapBytes);
    // In a loading page: the load fails.
    m_view->LoadHTMLString("<title>loop</title><script>var a = 1;</script><script>while (1) {}</script>"
                           "<script>var never = 1;</script>",
                           "https://a.example/");
    turns();
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"fail NSURLErrorDomain -1001"});
    // The page is dead after its script was stopped: even "1 + 1" answers with an empty string
    // until another load.
    EXPECT_EQ(m_view->EvaluateJavaScript("1 + 1"), "");
    // In a page that loaded: the page runs nothing more; the next load is a fresh page.
    m_recorder.events.clear();
    m_view->LoadHTMLString("<title>ok</title>", "https://a.example/2");
    turns();
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"finish ok"});
    // The loop catches every exception a script can see, so the stop must end it without being
    // catchable.
    EXPECT_EQ(m_view->EvaluateJavaScript("for (;;) { try { var x = [1, 2, 3].join(); } catch (e) {} }"), "");
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "");
    m_view->LoadHTMLString("<title>again</title>", "https://a.example/3");
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "again");
    // A timer's endless callback likewise.
    m_view->EvaluateJavaScript("setTimeout(function () { while (true) {} }, 0)");
    turns(1);
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "");
}

TEST_F(WebViewTest, AHeapCapFailsTheAllocationsBeyondIt)
{
    // The time limit is generous, so that the 4 MiB heap cap is the limit under test.
    m_view->SetScriptLimits(5.0, size_t(4) << 20);
    m_view->LoadHTMLString("<title>big</title>", "https://a.example/");
    turns();
    // A 1 MiB text fits; growing past 4 MiB throws in the script, and the page goes on.
    EXPECT_EQ(m_view->EvaluateJavaScript("var s = new Array(1 << 20).join('x'); s.length"), "1048575");
    // Eight texts of about 1 MiB each cannot fit under 4 MiB, so a push fails partway and the
    // script's own catch names the error.
    EXPECT_EQ(m_view->EvaluateJavaScript("try { var parts = []; for (var i = 0; i < 8; ++i) "
                                         "parts.push(new Array(1 << 20).join(String(i % 10))); 'kept' }"
                                         "catch (e) { e.name }"),
              "Error");
    EXPECT_EQ(m_view->EvaluateJavaScript("parts = null; document.title"), "big");
}

TEST_F(WebViewTest, BackAndForwardFollowTheHistory)
{
    const std::string dir = ::testing::TempDir();
    for (const char* name : {"one", "two", "three"})
        std::ofstream(dir + "/wv_hist_" + name + ".html") << "<title>" << name << "</title>";
    const std::string base = "file://" + dir + "/wv_hist_";
    EXPECT_FALSE(m_view->CanGoBack());
    m_view->LoadRequest(base + "one.html");
    turns();
    m_view->LoadRequest(base + "two.html");
    turns();
    // A reload adds no history entry. If it did, the GoBack below would land on "two" again and
    // CanGoBack would still be true.
    m_view->Reload();
    turns();
    EXPECT_TRUE(m_view->CanGoBack());
    EXPECT_FALSE(m_view->CanGoForward());
    m_view->GoBack();
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "one");
    EXPECT_EQ(m_view->Requests().back().navigationType, wv::kNavigationBackForward);
    EXPECT_FALSE(m_view->CanGoBack());
    EXPECT_TRUE(m_view->CanGoForward());
    m_view->GoForward();
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "two");
    m_view->GoBack();
    turns();
    // A new page drops what was ahead.
    m_view->LoadRequest(base + "three.html");
    turns();
    EXPECT_FALSE(m_view->CanGoForward());
    // The history is now "one", "three": loading "three" from "one" dropped "two", so one step
    // back reaches "one".
    m_view->GoBack();
    turns();
    EXPECT_EQ(m_view->EvaluateJavaScript("document.title"), "one");
    for (const char* name : {"one", "two", "three"})
        std::remove((dir + "/wv_hist_" + name + ".html").c_str());
}

TEST_F(WebViewTest, ScriptedLoadResults)
{
    struct Case
    {
        const char* url;
        int code;
        const char* event;
    };
    const Case cases[] = {
        {"https://scripted.example/ok", 0, "finish ok"},
        {"https://scripted.example/refused", -1004, "fail NSURLErrorDomain -1004"},
        {"https://scripted.example/cancelled", wv::kURLErrorCancelled, "fail NSURLErrorDomain -999"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Sets the result for the address without a network: code 0 delivers the markup, another
        // code fails the load with it.
        wv::WebView::ScriptLoad(c.url, c.code, "<title>ok</title>");
        m_recorder.events.clear();
        m_view->LoadRequest(c.url);
        EXPECT_TRUE(m_view->IsLoading());
        turns();
        EXPECT_EQ(m_recorder.events, (std::vector<std::string>{std::string("ask ") + c.url + " 5", c.event}));
    }
    // The scripted results belong to the class, not to this view, so they are cleared for the
    // tests that follow.
    wv::WebView::ClearScriptedLoads();
}

} // namespace
