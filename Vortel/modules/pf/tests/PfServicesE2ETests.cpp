// An alert shown from a worker thread reaches the screen through the main run loop; its answer arrives on
// the main thread, and an alert that outlives its box answers nobody.
#include "Vortel/modules/pf/AlertBox.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Foundation.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct Answers : pf::AlertBoxListener
{
    void onAlertBoxButtonPressed(pf::AlertBox*, int code) override
    {
        codes.push_back(code);
        onMain.push_back(ak::IsMainThread());
    }
    std::vector<int> codes;
    std::vector<bool> onMain;
};

std::shared_ptr<ak::AlertView> showFromWorker(pf::AlertBox& box, int set, pf::AlertBoxListener* listener)
{
    std::thread([&] { box.show("Purchase", "Succeed?", set, listener); }).join();
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty()); // not on screen before the main loop turns
    ak::RunLoop::Main().RunOnce();
    auto alerts = ak::AlertView::VisibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

TEST(PfAlertE2E, RetryOfAbortRetryIgnoreReachesTheListenerOnTheMainThread)
{
    ak::MarkCurrentThreadAsMain();
    ak::AlertView::DismissAllForTests();
    lang::Ptr<Answers> answers(new Answers);
    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> alert = showFromWorker(*box, 2, answers.get());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->ButtonTitles()[1], "Retry");
    alert->PressButton(1);
    EXPECT_EQ(answers->codes, std::vector<int>{4});
    EXPECT_EQ(answers->onMain, std::vector<bool>{true});

    lang::Ptr<Answers> late(new Answers);
    lang::Ptr<pf::AlertBox> gone(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> orphan = showFromWorker(*gone, 2, late.get());
    ASSERT_NE(orphan, nullptr);
    gone = nullptr;
    orphan->PressButton(1);
    EXPECT_TRUE(late->codes.empty());
}

} // namespace

// ---- The web view over bundle pages and a page of another origin ----

#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "tools/testserver/TestServer.h"

#include <chrono>

namespace
{

class PfWebViewE2E : public wvtest::WebViewFixture
{
};

TEST_F(PfWebViewE2E, BundlePageBridgeAndAnotherOriginWithout)
{
    testserver::TestServer server;
    server.start();
    testserver::Response other;
    other.contentType = "text/html";
    other.body = "<title>Other</title><script>var f = document.createElement('IFRAME');"
                 "f.setAttribute('src', 'js-call:stolen'); var hasBridge = typeof callNativeFunction;</script>";
    server.script("GET", "/other.html", other);

    write("web/index.html",
          "<title>Index</title><script>var seen = [];</script><a href='" + server.httpUrl("/other.html") + "'>x</a>");
    wvtest::Listener listener;
    lang::Ptr<pf::WebView> view(new pf::WebView(0, 0, 750, 400, false));
    view->setListener(&listener);
    wv::WebView& page = *view->controller().webView;
    view->controller().loadLocalUrl("web/index.html");
    turns();
    ASSERT_EQ(listener.events, std::vector<std::string>{"loaded Index"});

    page.EvaluateJavaScript("callNativeFunction('a b')");
    EXPECT_EQ(listener.events.back(), "call a b");
    EXPECT_FALSE(page.Requests().back().allowed);

    view->show();
    m_backend->AdvanceTime(0.5);
    EXPECT_EQ(page.Alpha(), 1);
    turns(1);
    page.EvaluateJavaScript("Tazel.Platform.WebView.onVisibilityChanged = function (v) { seen.push(v); };"
                            "Tazel.Platform.WebView.hide(); seen.push('after');");
    EXPECT_EQ(page.Alpha(), 0);
    turns(1);
    EXPECT_EQ(page.EvaluateJavaScript("seen.join()"), "after,false");

    // A link to another origin: the page loads but gets no bridge, and its own "js-call:" is ignored.
    wvtest::Warnings warnings;
    listener.events.clear();
    page.ClickLink(server.httpUrl("/other.html"));
    for (int i = 0; i < 500 && listener.events.size() < 2; ++i)
    {
        turns(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(listener.events, (std::vector<std::string>{"link " + server.httpUrl("/other.html"), "loaded Other"}));
    EXPECT_EQ(page.EvaluateJavaScript("hasBridge"), "undefined");
    EXPECT_EQ(page.EvaluateJavaScript("typeof Tazel"), "undefined");
    bool logged = false;
    for (const std::string& line : warnings.lines)
        logged = logged || line.find("Ignoring js-call: request from page " + server.httpUrl("/other.html")) != std::string::npos;
    EXPECT_TRUE(logged);
    view = nullptr;
    server.stop();
}

} // namespace
