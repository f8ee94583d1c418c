// The web view's bridge: its scripts byte for byte, bundle pages, link actions, load results, escapes, and
// the origin check that keeps the bridge to the owner's pages.
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"

#include <unistd.h>

namespace
{

using wvtest::Listener;

// Gives each test a fresh view, made at 20, 40 with size 200 by 100, and a listener that records
// what the view reports. Tests drive the view or its controller, run pending work with turns(),
// then compare the recorded events or the page's own state.
class PfWebViewTest : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        m_view = lang::Ptr<pf::WebView>(new pf::WebView(20, 40, 200, 100, true));
        m_view->setListener(&m_listener);
    }
    void TearDown() override
    {
        // The view is released before the base fixture is torn down, the reverse of the order in
        // SetUp.
        m_view = nullptr;
        WebViewFixture::TearDown();
    }
    wv::WebView& page() { return *m_view->controller().webView; }

    // Declared before m_view, so it is destroyed after it; the view is given this object's address
    // in SetUp.
    Listener m_listener;
    lang::Ptr<pf::WebView> m_view;
};

TEST(PfWebViewBridge, ScriptsByteForByte)
{
    // Whole strings are compared, so even a change of spacing fails. Page messages travel as a
    // 'js-call:' address, while the native interface below uses 'wv-call:'.
    EXPECT_STREQ(
        QWWebViewController::kMessageBridgeScript,
        "function callNativeFunction(message) {  var iframe = document.createElement('IFRAME');  "
        "iframe.setAttribute('src', 'js-call:' + message);  document.documentElement.appendChild(iframe);  "
        "iframe.parentNode.removeChild(iframe);  iframe = null;};");
    EXPECT_EQ(
        QWWebViewController::nativeInterfaceScript(),
        "function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
        "iframe.setAttribute('src', 'wv-call:' + functionName);  "
        "document.documentElement.appendChild(iframe);  "
        "iframe.parentNode.removeChild(iframe);  iframe = null;};"
        "if (typeof(Tazel) == 'undefined') { Tazel = {}; };\n"
        "if (typeof(Tazel.Platform) == 'undefined') { Tazel.Platform = {}; };\n"
        "if (typeof(Tazel.Platform.WebView) == 'undefined') { Tazel.Platform.WebView = {}; };\n"
        "Tazel.Platform.WebView.version = 1;\n"
        "Tazel.Platform.WebView.show = function() { callWebViewFunction('Tazel.Platform.WebView.show');};\n"
        "Tazel.Platform.WebView.hide = function() { callWebViewFunction('Tazel.Platform.WebView.hide');};\n");
    // "%20" becomes a space; "%zz" is not hexadecimal and "%4" lacks a digit, so both stay as
    // written.
    EXPECT_EQ(QWWebViewController::replacePercentEscapes("a%20b%zz%4"), "a b%zz%4");
    // The two escapes are the two UTF-8 bytes of one character, and the lone percent sign at the
    // end is kept.
    EXPECT_EQ(QWWebViewController::replacePercentEscapes("%C3%A9%"), "é%");
}

TEST_F(PfWebViewTest, PlacedInPointsInvisibleAndTransparent)
{
    ASSERT_EQ(page().Superview(), m_root->GetView().get());
    // The constructor's numbers are halved on the way to the page: x 20 becomes 10 and height 100
    // becomes 50.
    EXPECT_EQ(page().Frame().origin.x, 10);
    EXPECT_EQ(page().Frame().size.height, 50);
    EXPECT_EQ(page().Alpha(), 0);
    EXPECT_FALSE(page().opaque);
    // The controller's own methods take points, so these values arrive without the halving.
    m_view->controller().resizeWithFrame(ak::Rect{{1, 2}, {3, 4}}, 0);
    EXPECT_EQ(page().CurrentFrame().origin.y, 2);
    // Moving and resizing are separate steps: the x of 5 must survive the resize that follows.
    m_view->controller().relocateWithPoint(ak::Point{5, 6});
    m_view->controller().resize(ak::Size{7, 8});
    EXPECT_EQ(page().Frame().origin.x, 5);
    EXPECT_EQ(page().Frame().size.width, 7);
}

TEST_F(PfWebViewTest, LocalPagesAndTheirPaths)
{
    write("web/index.html", "<title>Web index</title>");
    write("root.html", "<title>Root</title>");
    // The single byte E9 is a letter in Latin-1 but is not valid UTF-8, so this page tests a load
    // that must report nothing.
    write("latin1.html", std::string("<title>\xE9</title>"));
    wvtest::Warnings warnings;
    const std::pair<const char*, const char*> cases[] = {{"web/index.html", "loaded Web index"},
                                                         {"root.html", "loaded Root"}};
    for (const auto& [path, event] : cases)
    {
        m_listener.events.clear();
        m_view->controller().loadLocalUrl(path);
        turns();
        EXPECT_EQ(m_listener.events, std::vector<std::string>{event}) << path;
    }
    m_listener.events.clear();
    // None of the four paths may produce an event, and two warnings are expected in all. The first
    // names "noextension", although two other paths were requested before it.
    for (const char* path : {"web/missing.html", "latin1.html", "noextension", "web/trailingdot."})
        m_view->controller().loadLocalUrl(path);
    turns();
    EXPECT_TRUE(m_listener.events.empty());
    ASSERT_EQ(warnings.lines.size(), 2u);
    EXPECT_EQ(warnings.lines[0],
              "QWWebViewController: No extension in local page path \"noextension\": nothing loaded");
}

TEST_F(PfWebViewTest, LinkActions)
{
    write("web/a.html", "<title>A</title><a href='b.html'>b</a>");
    write("web/b.html", "<title>B</title>");
    ak::Application::Shared().SetURLSchemeAllowList({"file"});
    struct Case
    {
        int action;
        const char* finalTitle;
        size_t opened;
    };
    // Action 0 stays on A and opens nothing, and 2 stays on A but hands one address to the
    // application. Action 1 follows the link inside the view, and 7 shows that a value outside
    // these does the same.
    for (const Case& c : {Case{0, "A", 0}, Case{2, "A", 1}, Case{7, "B", 0}, Case{1, "B", 0}})
    {
        // The count of opened addresses is compared per case, so the application is reset each
        // time, and its key window and allow list are then set again.
        ak::Application::Shared().ResetForTests();
        ak::Application::Shared().SetKeyWindow(&m_window);
        ak::Application::Shared().SetURLSchemeAllowList({"file"});
        m_view->controller().loadLocalUrl("web/a.html");
        turns();
        m_listener.linkAction = c.action;
        page().ClickLink("b.html");
        turns();
        EXPECT_EQ(page().EvaluateJavaScript("document.title"), c.finalTitle) << c.action;
        EXPECT_EQ(ak::Application::Shared().OpenedURLs().size(), c.opened) << c.action;
    }
    // Scripted navigation and reloads load without asking.
    m_listener.events.clear();
    page().EvaluateJavaScript("location.href = 'a.html'");
    turns();
    page().Reload();
    turns();
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"loaded A", "loaded A"}));
}

TEST_F(PfWebViewTest, LoadResults)
{
    write("web/a.html", "<title>First</title>");
    m_view->controller().loadLocalUrl("web/a.html");
    turns();
    m_listener.events.clear();
    m_listener.views.clear();
    // A load cancelled by a new one is a success with the title of the page shown.
    m_view->loadUrl("file://" + (m_bundle / "web/a.html").string());
    // Requested before turns() runs, so the first load is still pending and gets cancelled. It
    // reports "First", the title already on show; the missing page then fails with an empty title.
    m_view->loadUrl("file://" + (m_bundle / "web/nothing.html").string());
    turns();
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"loaded First", "failed "}));
    EXPECT_EQ(m_listener.views, (std::vector<pf::WebView*>{m_view.get(), m_view.get()}));
}

TEST_F(PfWebViewTest, BridgeCallsAndInjectionIntoAnExistingNamespace)
{
    // The page declares the namespace itself, with a member of its own. The injected script must
    // add version and show beside it and leave the 5 in place.
    write("web/p.html", "<title>P</title><script>var Tazel = {Platform: {WebView: {mine: 5}}};</script>");
    m_view->controller().loadLocalUrl("web/p.html");
    turns();
    EXPECT_EQ(page().EvaluateJavaScript(
                  "Tazel.Platform.WebView.mine + ',' + Tazel.Platform.WebView.version + ',' + "
                  "typeof Tazel.Platform.WebView.show"),
              "5,1,function");
    m_listener.events.clear();
    // No turns() follows, so the message has to reach the listener while the script runs. Its
    // malformed escape arrives unchanged, and the unknown function name adds no event.
    page().EvaluateJavaScript(
        "callNativeFunction('x%zz y'); callWebViewFunction('Tazel.Platform.WebView.nothing');");
    EXPECT_EQ(m_listener.events, std::vector<std::string>{"call x%zz y"});
    // The bridge address is only a signal: the navigation must be refused or the frame would try
    // to load it.
    EXPECT_FALSE(page().Requests().back().allowed);
    // Without a listener the message is dropped, and still refused.
    m_view->setListener(nullptr);
    page().EvaluateJavaScript("callNativeFunction('lost')");
    EXPECT_FALSE(page().Requests().back().allowed);
    EXPECT_EQ(m_listener.events.size(), 1u);
}

TEST_F(PfWebViewTest, ShowAndHide)
{
    write("web/v.html", "<script>var seen = [];</script>");
    m_view->controller().loadLocalUrl("web/v.html");
    turns();
    page().EvaluateJavaScript("Tazel.Platform.WebView.onVisibilityChanged = function (v) { seen.push(v); };");
    m_view->show();
    EXPECT_EQ(page().LastAnimationName(), "show");
    // The page has not heard of the change yet; its callback runs one turn after show().
    EXPECT_EQ(page().EvaluateJavaScript("seen.join()"), "");
    turns(1);
    EXPECT_EQ(page().EvaluateJavaScript("seen.join()"), "true");
    // Half of a half-second fade: alpha is 0.5 after 0.25 seconds and 1 after 0.5.
    m_backend->AdvanceTime(0.25);
    EXPECT_NEAR(page().Alpha(), 0.5, 1e-6);
    m_backend->AdvanceTime(0.25);
    EXPECT_EQ(page().Alpha(), 1);
    m_view->hide();
    // Hiding has no fade, so alpha drops at once, but the page's callback still waits for the next
    // turn.
    EXPECT_EQ(page().Alpha(), 0);
    turns(1);
    EXPECT_EQ(page().EvaluateJavaScript("seen.join()"), "true,false");
}

} // namespace
